// Writes the seed corpus of the Hungarian lexicon fuzz target
// (hu_lexicon_fuzz.cpp): each seed a word's length byte, the word in
// Windows-1250 and a lexicon of the test morphology
// (tests/support/hu_fixture_morphology.h) in several layouts: small and
// large blocks, with and without links, with the 28-byte prefix.
//
//   hu_lexicon_seed_corpus DIRECTORY
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/hu_fixture_morphology.h"
#include "tools/hu_lexicon_writer.h"
#include "tools/hu_morphology.h"

int main(int argc, char** argv) {
    using namespace nlp::tools;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    HuMorphologyBuilder builder;
    std::istringstream in(nlp::test::kHuFixtureMorphology);
    std::string error;
    if (!builder.Read(in, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Words in Windows-1250.
    const std::vector<std::string> words = {"h\xE1zakra", "legnagyobb", "kar\xF3ra", "5-\xF6t", "20-szal",
                                            "kacag\xF3mesebeli", "meg\xEDr", "(alma),"};
    struct Layout {
        uint32_t block{};
        bool links{}, prefix{};
    };
    int n = 0;
    for (const Layout l : {Layout{16, true, false}, Layout{24, false, false}, Layout{256, true, true},
                           Layout{1024, true, false}}) {
        HuLexiconLayout layout;
        layout.block_size = l.block;
        layout.links = l.links;
        layout.file_prefix = l.prefix;
        std::vector<uint8_t> image;
        if (!HuWriteLexicon(builder.source(), layout, &image, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (const std::string& w : words) {
            const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(++n);
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr) return 1;
            std::fputc(static_cast<int>(w.size() | 0x40), f);
            std::fwrite(w.data(), 1, w.size(), f);
            std::fwrite(image.data(), 1, image.size(), f);
            std::fclose(f);
        }
    }
    return 0;
}
