// make_dictionary: compiles a plain word list (one word a line) into a
// compiled dictionary file that NLP_FN_OPEN_DICT opens, with the writer of
// tools/dict_builder.h. The example host's verify mode and the
// verification benchmark use the files it makes.
//
//   make_dictionary <word-list.txt> <out.dic> [--language-index N]
//                   [--block-size N] [--key-length N] [--sync-every N]
//                   [--kind N] [--engine-section FILE]
//   make_dictionary [word-list.txt] <out.dic> --grammar <grammar.txt> [options]
//
// With --grammar the dictionary also carries the grammar of the text
// (tools/grammar_text.h describes it): its words with the forms of their
// paradigms, the paradigms, classes, values and related entries; the words
// of a word list are added without grammar. A grammar makes a main
// dictionary (kind 0) only.
//
// Lines that are not words (see tools/word_file.h) are skipped and counted;
// repeated words are kept once. The writer orders the words itself, so the
// list may come in any order. The language index (header byte 3) is 2, UK
// English, unless given: a plain word list with no language engine. The
// layout is the first of tools/dict_layout.h that the list fits, unless
// given (--sync-every 0: an undated file without sync points). The file is
// a main dictionary (kind 0) unless --kind gives 4 or 5: a compiled word
// list, which the open request writes out as a text list beside it (give
// it another extension than "add" or "stw", which the text list takes).
// --engine-section appends FILE as the dictionary's engine data (the
// automaton sections of tools/th_automaton.py, with --language-index 1 or
// 34). The word list is still the dictionary's own and holds at least one
// word that the writer can spell: the word lookup of a dictionary with an
// engine asks the engine, and only the services that keep to the word
// list read it (a Thai dictionary's list may hold its Latin words).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "dict/dict_format.h"
#include "tools/dict_builder.h"
#include "tools/dict_layout.h"
#include "tools/grammar_builder.h"
#include "tools/grammar_text.h"
#include "tools/word_file.h"

namespace {

constexpr uint8_t kDefaultLanguageIndex = 2;
constexpr uint32_t kMaxBlocks = UINT16_MAX;  // block numbers of the index are 16 bits wide

int Usage() {
    std::fprintf(stderr,
                 "usage: make_dictionary <word-list.txt> <out.dic> [--language-index N]\n"
                 "                       [--block-size N] [--key-length N] [--sync-every N] [--kind 0|4|5]\n"
                 "                       [--engine-section FILE]\n"
                 "       make_dictionary [word-list.txt] <out.dic> --grammar <grammar.txt> [options]\n");
    return 2;
}

bool ParseNumber(const char* text, unsigned long limit, unsigned long* out) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value > limit) return false;
    *out = value;
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->insert(out->end(), buffer, buffer + n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input;
    std::string output;
    uint8_t languageIndex = kDefaultLanguageIndex;
    uint8_t kind = nlp::kKindDic;
    nlp::tools::DictLayout layout = nlp::tools::kDictLayouts[0];
    bool layoutGiven = false;
    bool languageGiven = false;
    std::string grammarPath;
    std::string engineSection;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--engine-section") {
            if (++i >= argc) return Usage();
            engineSection = argv[i];
            continue;
        }
        unsigned long value = 0;
        if (arg == "--grammar") {
            if (i + 1 >= argc) return Usage();
            grammarPath = argv[++i];
            continue;
        }
        const bool number = arg.rfind("--", 0) == 0;
        if (number && (i + 1 >= argc || !ParseNumber(argv[i + 1], UINT32_MAX, &value))) return Usage();
        if (arg == "--language-index") {
            if (value > UINT8_MAX) return Usage();
            languageIndex = static_cast<uint8_t>(value);
            languageGiven = true;
        } else if (arg == "--kind") {
            if (value != nlp::kKindDic && value != nlp::kKindAdd && value != nlp::kKindStw) return Usage();
            kind = static_cast<uint8_t>(value);
        } else if (arg == "--block-size") {
            if (value == 0 || value > nlp::kMaxBlockSize) return Usage();
            layout.blockSize = static_cast<uint16_t>(value);
            layoutGiven = true;
        } else if (arg == "--key-length") {
            if (value > nlp::kMaxKeyLength) return Usage();
            layout.keyLength = static_cast<uint16_t>(value);
            layoutGiven = true;
        } else if (arg == "--sync-every") {
            layout.syncEvery = static_cast<uint32_t>(value);
            layoutGiven = true;
        } else if (number) {
            return Usage();
        } else if (input.empty()) {
            input = arg;
            continue;
        } else if (output.empty()) {
            output = arg;
            continue;
        } else {
            return Usage();
        }
        ++i;
    }
    if (output.empty() && !grammarPath.empty()) output.swap(input);
    if ((input.empty() && grammarPath.empty()) || output.empty()) return Usage();
    if (!grammarPath.empty() && kind != nlp::kKindDic) return Usage();  // only a main dictionary has a grammar

    nlp::test::GrammarRecipe grammar;
    std::string grammarError;
    if (!grammarPath.empty() && !nlp::tools::ReadGrammarFile(grammarPath, &grammar, &grammarError)) {
        std::fprintf(stderr, "make_dictionary: %s: %s\n", grammarPath.c_str(), grammarError.c_str());
        return 1;
    }
    if (!grammarPath.empty() && !languageGiven) languageIndex = grammar.layout.languageIndex;

    nlp::tools::WordFile list;
    if (!input.empty() && !nlp::tools::ReadWordFile(input, &list)) {
        std::fprintf(stderr, "make_dictionary: cannot read %s\n", input.c_str());
        return 1;
    }
    if (list.skipped > 0) {
        std::fprintf(stderr, "make_dictionary: skipped %zu line(s) that are not words, e.g.", list.skipped);
        for (const std::string& line : list.skippedExamples) std::fprintf(stderr, " \"%s\"", line.c_str());
        std::fprintf(stderr, "\n");
    }
    std::vector<uint8_t> engineData;
    if (!engineSection.empty() && !ReadWholeFile(engineSection, &engineData)) {
        std::fprintf(stderr, "make_dictionary: cannot read %s\n", engineSection.c_str());
        return 1;
    }
    if (list.words.empty() && grammarPath.empty()) {
        std::fprintf(stderr, "make_dictionary: %s holds no words\n", input.c_str());
        return 1;
    }

    nlp::test::DictRecipe recipe = grammar.layout;
    recipe.languageIndex = languageIndex;
    recipe.kind = kind;
    recipe.words.reserve(list.words.size());
    for (std::string& word : list.words) recipe.words.push_back(nlp::test::WordEntry{std::move(word), {}});
    // The given layout, else the first of the defaults the list fits.
    std::vector<nlp::tools::DictLayout> layouts(std::begin(nlp::tools::kDictLayouts), std::end(nlp::tools::kDictLayouts));
    if (layoutGiven) layouts.assign(1, layout);
    nlp::test::BuiltDictionary built;
    std::string failure;
    for (const nlp::tools::DictLayout& candidate : layouts) {
        nlp::tools::ApplyLayout(candidate, recipe);
        try {
            if (grammarPath.empty()) {
                built = nlp::test::BuildDictionary(recipe);
            } else {
                grammar.layout = recipe;
                built = nlp::test::BuildGrammarDictionary(grammar);
            }
            if (!engineSection.empty()) built.AppendEngineSection(engineData);
        } catch (const std::exception& e) {
            failure = e.what();
            continue;
        }
        if (built.headerBlocks + built.wordListBlocks > kMaxBlocks) {
            failure = std::to_string(built.headerBlocks + built.wordListBlocks) + " blocks are more than the format's " +
                      std::to_string(kMaxBlocks);
            continue;
        }
        layout = candidate;
        failure.clear();
        break;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "make_dictionary: cannot build the dictionary: %s\n", failure.c_str());
        return 1;
    }
    if (!built.Write(output)) {
        std::fprintf(stderr, "make_dictionary: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %zu words (%zu lines skipped, %zu duplicates), %u header and %u word-list blocks, %zu bytes; "
                "%s\n",
                output.c_str(), built.fileOrder.size(), list.skipped, list.duplicates,
                static_cast<unsigned>(built.headerBlocks), static_cast<unsigned>(built.wordListBlocks), built.bytes.size(),
                nlp::tools::DescribeLayout(layout).c_str());
    return 0;
}
