// The main of the seed writers of the fuzz targets that read compiled
// dictionaries (make_seed_corpus.cpp, make_export_seeds.cpp): writes each
// seed as DIRECTORY/seed-N.dic.
#ifndef NLP_FUZZ_SEED_FILES_H
#define NLP_FUZZ_SEED_FILES_H

#include <cstdio>
#include <string>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::fuzz {

inline int WriteSeedFiles(int argc, char** argv, const std::vector<nlp::test::BuiltDictionary>& seeds) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    int n = 0;
    for (const nlp::test::BuiltDictionary& seed : seeds) {
        std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++) + ".dic";
        if (!seed.Write(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%d seeds written to %s\n", n, argv[1]);
    return 0;
}

}  // namespace nlp::fuzz

#endif  // NLP_FUZZ_SEED_FILES_H
