// make_hu_lexicon: writes a Hungarian engine lexicon file from a
// morphology source (tools/hu_morphology.h gives its statements) and/or a
// word list (one word a line, UTF-8, each stored as a whole-word stem).
//
//   make_hu_lexicon OUT.lex [--morphology FILE]... [--words FILE]...
//                   [--block-size N] [--no-links] [--file-prefix]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/hu_lexicon_writer.h"
#include "tools/hu_morphology.h"

int main(int argc, char** argv) {
    using namespace nlp::tools;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.lex [--morphology FILE]... [--words FILE]... [--block-size N] [--no-links] "
                             "[--file-prefix]\n", argv[0]);
        return 2;
    }
    HuMorphologyBuilder builder;
    HuLexiconLayout layout;
    layout.block_size = 1024;
    size_t added = 0, skipped = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--morphology" && hasValue) {
            std::ifstream in(argv[++i]);
            std::string error;
            if (!in || !builder.Read(in, &error)) {
                std::fprintf(stderr, "%s: %s\n", argv[i], in ? error.c_str() : "cannot be read");
                return 1;
            }
        } else if (arg == "--words" && hasValue) {
            std::ifstream in(argv[++i]);
            if (!in) {
                std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
                return 1;
            }
            builder.AddWords(in, &added, &skipped);
        } else if (arg == "--block-size" && hasValue) {
            layout.block_size = static_cast<uint32_t>(std::stoul(argv[++i]));
        } else if (arg == "--no-links") {
            layout.links = false;
        } else if (arg == "--file-prefix") {
            layout.file_prefix = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!HuWriteLexicon(builder.source(), layout, &image, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "%s: %zu bytes, %zu stems, %zu inner morphemes, %zu endings (%zu words added, %zu skipped)\n",
                 argv[1], image.size(), builder.source().tables[0].size(), builder.source().tables[1].size(),
                 builder.source().tables[2].size(), added, skipped);
    return 0;
}
