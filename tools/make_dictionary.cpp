// make_dictionary: compiles a plain word list (one word a line) or a
// Hunspell dictionary into a compiled dictionary file that NLP_FN_OPEN_DICT
// opens, optionally with the break points of a libhyphen pattern file, by
// the pipeline of tools/dict_compile.h. The example host and the
// benchmarks use the files it makes.
//
//   make_dictionary <word-list.txt | stems.dic> <out.dic> [--affixes stems.aff]
//                   [--language-index N] [--hyphenation hyph.dic] [--hyphen-min L,R]
//                   [--block-size N] [--key-length N] [--sync-every N] [--kind N]
//                   [--no-suggestion-data] [--engine-section FILE]
//   make_dictionary [word-list.txt] <out.dic> --grammar <grammar.txt> [options]
//
// With --grammar the dictionary also carries the grammar of the text
// (tools/grammar_text.h describes it): its words with the forms of their
// paradigms, the paradigms, classes, values and related entries; the words
// of a word list are added without grammar. A grammar makes a main
// dictionary (kind 0) only, in the grammar's language unless
// --language-index gives another.
//
// Lines that are not words (see tools/word_file.h) are skipped and counted;
// repeated words are kept once. The writer orders the words itself, so the
// list may come in any order. With --affixes the first file is the .dic of a
// Hunspell dictionary and every stem is written with the forms its affixes
// give. The language index (header byte 3) is 2, UK English, unless given:
// a word list with no language engine. The layout is the first of
// tools/dict_layout.h that the words fit, unless given (--sync-every 0: an
// undated file without sync points). --hyphen-min overrides the pattern
// file's LEFTHYPHENMIN and RIGHTHYPHENMIN. The file is a main dictionary
// (kind 0) unless --kind gives 4 or 5: a compiled word list, which the open
// request writes out as a text list beside it (give it another extension
// than "add" or "stw", which the text list takes).
// --engine-section appends FILE as the dictionary's engine data (the
// automaton sections of tools/th_automaton.py, with --language-index 1 or
// 34, and the sections of the other converters in tools/). When the
// language's engine analyses words (see AnaEngineAnalyses), the dictionary
// is marked for the lookup services (header byte 1: 0x20 and 0x04), so that
// codes 17 and 5 analyse through the engine. The word list is still the
// dictionary's own and holds at least one word that the writer can spell:
// the word lookup of a dictionary with an engine asks the engine, and only
// the services that keep to the word list read it (a Thai dictionary's list
// may hold its Latin words).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dict/dict_format.h"
#include "tools/dict_compile.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: make_dictionary <word-list.txt | stems.dic> <out.dic> [--affixes stems.aff]\n"
                 "                       [--language-index N] [--hyphenation hyph.dic] [--hyphen-min L,R]\n"
                 "                       [--block-size N] [--key-length N] [--sync-every N] [--kind 0|4|5]\n"
                 "                       [--no-suggestion-data] [--engine-section FILE]\n"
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

bool ParseMinimums(const std::string& text, int* left, int* right) {
    const size_t comma = text.find(',');
    unsigned long l = 0;
    unsigned long r = 0;
    if (comma == std::string::npos || !ParseNumber(text.substr(0, comma).c_str(), 16, &l) ||
        !ParseNumber(text.substr(comma + 1).c_str(), 16, &r)) {
        return false;
    }
    *left = static_cast<int>(l);
    *right = static_cast<int>(r);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    nlp::tools::CompileOptions options;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        unsigned long value = 0;
        auto text = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto number = [&](unsigned long limit) {
            const char* t = text();
            return t != nullptr && ParseNumber(t, limit, &value);
        };
        if (arg == "--language-index") {
            if (!number(UINT8_MAX)) return Usage();
            options.languageIndex = static_cast<uint8_t>(value);
            options.languageGiven = true;
        } else if (arg == "--kind") {
            if (!number(UINT8_MAX) || (value != nlp::kKindDic && value != nlp::kKindAdd && value != nlp::kKindStw)) {
                return Usage();
            }
            options.kind = static_cast<uint8_t>(value);
        } else if (arg == "--block-size") {
            if (!number(nlp::kMaxBlockSize) || value == 0) return Usage();
            options.layout.blockSize = static_cast<uint16_t>(value);
            options.layoutGiven = true;
        } else if (arg == "--key-length") {
            if (!number(nlp::kMaxKeyLength)) return Usage();
            options.layout.keyLength = static_cast<uint16_t>(value);
            options.layoutGiven = true;
        } else if (arg == "--sync-every") {
            if (!number(UINT32_MAX)) return Usage();
            options.layout.syncEvery = static_cast<uint32_t>(value);
            options.layoutGiven = true;
        } else if (arg == "--affixes" || arg == "--hyphenation" || arg == "--engine-section" || arg == "--grammar") {
            const char* t = text();
            if (t == nullptr) return Usage();
            (arg == "--affixes"       ? options.affixes
             : arg == "--hyphenation" ? options.hyphenation
             : arg == "--grammar"     ? options.grammar
                                      : options.engineSection) = t;
        } else if (arg == "--hyphen-min") {
            const char* t = text();
            if (t == nullptr || !ParseMinimums(t, &options.leftMin, &options.rightMin)) return Usage();
        } else if (arg == "--no-suggestion-data") {
            options.suggestionData = false;
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else if (options.wordList.empty()) {
            options.wordList = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (output.empty() && !options.grammar.empty()) output.swap(options.wordList);
    if ((options.wordList.empty() && options.grammar.empty()) || output.empty()) return Usage();
    if (!options.grammar.empty() && (options.kind != nlp::kKindDic || !options.affixes.empty())) {
        return Usage();  // only a main dictionary has a grammar; its words come from a plain list
    }

    nlp::test::BuiltDictionary built;
    nlp::tools::CompileReport report;
    std::string error;
    if (!nlp::tools::CompileDictionary(options, &built, &report, &error)) {
        std::fprintf(stderr, "make_dictionary: %s\n", error.c_str());
        return 1;
    }
    if (report.skipped > 0) {
        std::fprintf(stderr, "make_dictionary: skipped %zu line(s) that are not words, e.g.", report.skipped);
        for (const std::string& line : report.skippedExamples) std::fprintf(stderr, " \"%s\"", line.c_str());
        std::fprintf(stderr, "\n");
    }
    if (!report.sourceNote.empty()) std::fprintf(stderr, "make_dictionary: %s\n", report.sourceNote.c_str());
    if (!built.Write(output)) {
        std::fprintf(stderr, "make_dictionary: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %zu entries", output.c_str(), report.words);
    if (report.forms > 0) std::printf(" with %zu forms of their ending lists", report.forms);
    std::printf(" (%zu lines skipped, %zu duplicates), %u header and %u word-list blocks, %zu bytes; %s\n",
                report.skipped, report.duplicates, static_cast<unsigned>(built.headerBlocks),
                static_cast<unsigned>(built.wordListBlocks), built.bytes.size(),
                nlp::tools::DescribeLayout(report.layout).c_str());
    if (report.alternates > 0) std::printf("  suggestion data: %zu first-letter alternate records\n", report.alternates);
    if (!options.hyphenation.empty()) {
        std::printf("  hyphenation: %zu entries with %zu breaks (at least %u characters before a break, %u after)",
                    report.hyphenatedEntries, report.breaks, static_cast<unsigned>(report.leftMin),
                    static_cast<unsigned>(report.rightMin));
        if (report.droppedBreaks > 0) std::printf(", %zu breaks left out that the section cannot code", report.droppedBreaks);
        std::printf("\n");
    }
    return 0;
}
