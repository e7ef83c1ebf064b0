// The main of the seed writers of the fuzz targets: writes each seed as
// DIRECTORY/seed-N plus an extension (compiled dictionaries: ".dic"), as
// the one argument names.
#ifndef NLP_FUZZ_SEED_FILES_H
#define NLP_FUZZ_SEED_FILES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::fuzz {

inline int WriteSeedFiles(int argc, char** argv, const std::vector<std::vector<uint8_t>>& seeds,
                          const std::string& extension) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    int n = 0;
    for (const std::vector<uint8_t>& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++) + extension;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file != nullptr && std::fwrite(seed.data(), 1, seed.size(), file) == seed.size();
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%d seeds written to %s\n", n, argv[1]);
    return 0;
}

inline int WriteSeedFiles(int argc, char** argv, const std::vector<nlp::tools::BuiltDictionary>& seeds) {
    std::vector<std::vector<uint8_t>> files;
    for (const nlp::tools::BuiltDictionary& seed : seeds) files.push_back(seed.bytes);
    return WriteSeedFiles(argc, argv, files, ".dic");
}

}  // namespace nlp::fuzz

#endif  // NLP_FUZZ_SEED_FILES_H
