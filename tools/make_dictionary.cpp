// make_dictionary: compiles a plain word list (one word a line) into a
// compiled dictionary file that NLP_FN_OPEN_DICT opens, with the writer of
// tests/support/dict_builder.h. The example host's verify mode and the
// verification benchmark use the files it makes.
//
//   make_dictionary <word-list.txt> <out.dic> [--language-index N]
//
// Lines that are not words (see tools/word_file.h) are skipped and counted;
// repeated words are kept once. The writer orders the words itself, so the
// list may come in any order. The language index (header byte 3) is 2, UK
// English, unless given: a plain word list with no language engine.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "dict/dict_format.h"
#include "support/dict_builder.h"
#include "tools/word_file.h"

namespace {

constexpr uint8_t kDefaultLanguageIndex = 2;
constexpr uint32_t kMaxBlocks = UINT16_MAX;  // block numbers of the index are 16 bits wide

int Usage() {
    std::fprintf(stderr, "usage: make_dictionary <word-list.txt> <out.dic> [--language-index N]\n");
    return 2;
}

bool ParseIndex(const char* text, uint8_t* index) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value > UINT8_MAX) return false;
    *index = static_cast<uint8_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input;
    std::string output;
    uint8_t languageIndex = kDefaultLanguageIndex;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--language-index") {
            if (i + 1 >= argc || !ParseIndex(argv[i + 1], &languageIndex)) return Usage();
            ++i;
        } else if (input.empty()) {
            input = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (input.empty() || output.empty()) return Usage();

    nlp::tools::WordFile list;
    if (!nlp::tools::ReadWordFile(input, &list)) {
        std::fprintf(stderr, "make_dictionary: cannot read %s\n", input.c_str());
        return 1;
    }
    if (list.skipped > 0) {
        std::fprintf(stderr, "make_dictionary: skipped %zu line(s) that are not words, e.g.", list.skipped);
        for (const std::string& line : list.skippedExamples) std::fprintf(stderr, " \"%s\"", line.c_str());
        std::fprintf(stderr, "\n");
    }
    if (list.words.empty()) {
        std::fprintf(stderr, "make_dictionary: %s holds no words\n", input.c_str());
        return 1;
    }

    nlp::test::DictRecipe recipe;
    recipe.languageIndex = languageIndex;
    recipe.words.reserve(list.words.size());
    for (std::string& word : list.words) recipe.words.push_back(nlp::test::WordEntry{std::move(word), {}});
    nlp::test::BuiltDictionary built;
    try {
        built = nlp::test::BuildDictionary(recipe);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_dictionary: cannot build the dictionary: %s\n", e.what());
        return 1;
    }
    if (built.headerBlocks + built.wordListBlocks > kMaxBlocks) {
        std::fprintf(stderr, "make_dictionary: %u blocks are more than the format's %u\n",
                     static_cast<unsigned>(built.headerBlocks + built.wordListBlocks), static_cast<unsigned>(kMaxBlocks));
        return 1;
    }
    if (!built.Write(output)) {
        std::fprintf(stderr, "make_dictionary: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %zu words (%zu lines skipped, %zu duplicates), %u header and %u word-list blocks of %u bytes, "
                "%zu bytes\n",
                output.c_str(), built.fileOrder.size(), list.skipped, list.duplicates,
                static_cast<unsigned>(built.headerBlocks), static_cast<unsigned>(built.wordListBlocks),
                static_cast<unsigned>(built.blockSize), built.bytes.size());
    return 0;
}
