// Writes the seed corpus of inf_load_fuzz into the directory given: control
// blocks made by the section writer (tools/inflection_writer.h): the
// smallest one, the engine tests' fixture, and the fixture with kept tables.
//
//   inf_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "tools/inflection_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    nlp::tools::InfLexicon kept = nlp::tools::InflectionFixture();
    kept.auxSize = 6;
    kept.kept = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<std::vector<uint8_t>> seeds = {
        nlp::tools::WriteInflectionBlock(nlp::tools::EmptyInflectionLexicon()),
        nlp::tools::WriteInflectionBlock(nlp::tools::InflectionFixture()),
        nlp::tools::WriteInflectionBlock(kept),
    };
    int n = 0;
    for (const auto& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++) + ".bin";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(seed.data(), 1, seed.size(), file) != seed.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
    }
    std::printf("%d seeds written to %s\n", n, argv[1]);
    return 0;
}
