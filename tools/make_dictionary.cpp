// make_dictionary: compiles a plain word list (one word a line) or a
// Hunspell dictionary into a compiled dictionary file that NLP_FN_OPEN_DICT
// opens, optionally with the break points of a libhyphen pattern file, by
// the pipeline of tools/dict_compile.h. The example host and the
// benchmarks use the files it makes.
//
//   make_dictionary <word-list.txt | stems.dic> <out.dic> [--affixes stems.aff]
//                   [--language-index N] [--hyphenation hyph.dic] [--hyphen-min L,R]
//                   [--block-size N] [--key-length N] [--sync-every N] [--kind N]
//                   [--no-suggestion-data] [--engine-section FILE] [--short-words N]
//                   [--variants FILE [--variant-affixes FILE]] [--sound-rules FILE]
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
// repeated words are kept once. A line of words separated by blanks is a
// phrase: the phrases (and those of a grammar's phrase statements) make the
// phrase list, a secondary sub-dictionary whose entries join their words
// by hyphens, that code 26 finds over the records of the words. The writer orders the words itself, so the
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
// The lower-case words of up to three characters (--short-words sets the
// length) also make the short-word table, which verification searches
// before the word list (not for a dictionary with an engine).
// --variants names a second source of the language (a word list, or a
// Hunspell .dic with --variant-affixes): the variant spellings it gives of
// the dictionary's words (tools/spelling_variants.h; en_US against en_GB:
// color for colour) make the secondary word list, which verification
// accepts and suggestion never offers.
// --engine-section appends FILE as the dictionary's engine data (the
// automaton sections of tools/th_automaton.py, with --language-index 1 or
// 34, and the sections of the other converters in tools/). When the
// language's engine analyses words (see AnaEngineAnalyses), the dictionary
// is marked for the lookup services (header byte 1: 0x20 and 0x04), so that
// codes 17 and 5 analyse through the engine; when the engine marks morpheme
// boundaries (the inflection engine of language index 10, 26 and 31 to 33,
// with the block of tools/hunspell_to_inflection), it is marked for
// hyphenation too (0x01), so that code 3 breaks the engine's words at
// them. --sound-rules compiles a phonetic rule set in the format of
// Aspell's *_phonet.dat (tools/sound_rules.h) into the dictionary's sound
// rules: suggestion ranks first the candidates that sound like the word.
// The word list is still the
// dictionary's own and holds at least one word that the writer can spell:
// the word lookup of a dictionary with an engine asks the engine, and only
// the services that keep to the word list read it (a Thai dictionary's list
// may hold its Latin words).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dict/dict_format.h"
#include "tools/command_line.h"
#include "tools/dict_compile.h"

namespace {

constexpr char kUsage[] =
    "usage: make_dictionary <word-list.txt | stems.dic> <out.dic> [--affixes stems.aff]\n"
    "                       [--language-index N] [--hyphenation hyph.dic] [--hyphen-min L,R]\n"
    "                       [--block-size N] [--key-length N] [--sync-every N] [--kind 0|4|5]\n"
    "                       [--no-suggestion-data] [--engine-section FILE] [--short-words N]\n"
    "                       [--variants FILE [--variant-affixes FILE]]\n"
    "                       [--sound-rules FILE]\n"
    "       make_dictionary [word-list.txt] <out.dic> --grammar <grammar.txt> [options]\n"
    "\n"
    "Compiles a word list (one word or phrase a line) or a Hunspell dictionary into a dictionary file.\n"
    "\n"
    "  --affixes FILE        the Hunspell .aff: the first file is its .dic\n"
    "  --language-index N    header byte 3, 0-255 (default 2, UK English; a grammar's own)\n"
    "  --hyphenation FILE    the break points of a libhyphen pattern file\n"
    "  --hyphen-min L,R      fewest characters before and after a break, 0-16 each\n"
    "  --block-size N        the layout: bytes of a block, 1-512\n"
    "  --key-length N        the layout: bytes of an index key, 0-64\n"
    "  --sync-every N        the layout: blocks between sync points (0: an undated file)\n"
    "  --kind 0|4|5          a main dictionary (0) or a compiled word list (4, 5)\n"
    "  --no-suggestion-data  leave out the first-letter alternates of suggestion\n"
    "  --short-words N       the short-word table: lower-case words up to N characters, 0-8\n"
    "                        (default 3; 0: none)\n"
    "  --engine-section FILE append FILE as the dictionary's engine data\n"
    "  --sound-rules FILE    the sound rules of suggestion, from an Aspell phonet file\n"
    "  --grammar FILE        a grammar text (a main dictionary of kind 0, without --affixes)\n"
    "  --variants FILE       keep the variant spellings of the words that FILE (a word list, or a\n"
    "                        Hunspell .dic with --variant-affixes) gives, e.g. en_US against en_GB\n"
    "  --variant-affixes FILE the Hunspell .aff of the --variants .dic\n"
    "  -h, --help            print this and exit\n";

// "L,R": the fewest characters before and after a break.
bool TakeMinimums(const char* text, int* left, int* right, std::string* problem) {
    const std::string t = text;
    const size_t comma = t.find(',');
    uint64_t l = 0;
    uint64_t r = 0;
    using nlp::tools::CommandLine;
    if (comma == std::string::npos || !CommandLine::Decimal(t.substr(0, comma).c_str(), 0, 16, &l, problem) ||
        !CommandLine::Decimal(t.substr(comma + 1).c_str(), 0, 16, &r, problem)) {
        *problem = "\"" + t + "\" is not two numbers L,R from 0 to 16";
        return false;
    }
    *left = static_cast<int>(l);
    *right = static_cast<int>(r);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    nlp::tools::CompileOptions options;
    std::vector<std::string> files;
    bool noSuggestionData = false;
    nlp::tools::CommandLine commandLine("make_dictionary", kUsage);
    commandLine.Operands(&files, 1, 2, "[word list] and the dictionary to write");
    commandLine.Number("--language-index", 0, UINT8_MAX, &options.languageIndex);
    commandLine.Value("--kind", [&](const char* text, std::string* problem) {
        uint64_t value = 0;
        if (!nlp::tools::CommandLine::Decimal(text, 0, UINT8_MAX, &value, problem) ||
            (value != nlp::kKindDic && value != nlp::kKindAdd && value != nlp::kKindStw)) {
            *problem = "\"" + std::string(text) + "\" is not 0, 4 or 5";
            return false;
        }
        options.kind = static_cast<uint8_t>(value);
        return true;
    });
    commandLine.Number("--block-size", 1, nlp::kMaxBlockSize, &options.layout.blockSize);
    commandLine.Number("--key-length", 0, nlp::kMaxKeyLength, &options.layout.keyLength);
    commandLine.Number("--sync-every", 0, UINT32_MAX, &options.layout.syncEvery);
    commandLine.Text("--affixes", &options.affixes);
    commandLine.Text("--hyphenation", &options.hyphenation);
    commandLine.Text("--engine-section", &options.engineSection);
    commandLine.Text("--grammar", &options.grammar);
    commandLine.Text("--variants", &options.variants);
    commandLine.Text("--variant-affixes", &options.variantAffixes);
    commandLine.Text("--sound-rules", &options.soundRules);
    commandLine.Value("--hyphen-min", [&](const char* text, std::string* problem) {
        return TakeMinimums(text, &options.leftMin, &options.rightMin, problem);
    });
    commandLine.Flag("--no-suggestion-data", &noSuggestionData);
    commandLine.Number("--short-words", 0, nlp::tools::kMaxShortWordLength, &options.shortWordLength);
    int status = 0;
    if (!commandLine.Parse(argc, argv, &status)) return status;
    options.languageGiven = commandLine.Given("--language-index");
    options.layoutGiven =
        commandLine.Given("--block-size") || commandLine.Given("--key-length") || commandLine.Given("--sync-every");
    options.suggestionData = !noSuggestionData;
    std::string output = files.back();
    if (files.size() == 2) options.wordList = files[0];
    if (files.size() == 1 && options.grammar.empty()) {
        return commandLine.Fail("missing operand: takes a word list and the dictionary to write (or --grammar)");
    }
    if (!options.variantAffixes.empty() && options.variants.empty()) {
        return commandLine.Fail("--variant-affixes needs --variants");
    }
    if (!options.grammar.empty() && (options.kind != nlp::kKindDic || !options.affixes.empty())) {
        // only a main dictionary has a grammar; its words come from a plain list
        return commandLine.Fail("--grammar makes a main dictionary from a plain word list: not with --kind 4 or 5 "
                                "or --affixes");
    }

    nlp::tools::BuiltDictionary built;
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
    if (report.leftOutPhrases > 0) {
        std::fprintf(stderr, "make_dictionary: left out %zu phrase(s): a compiled word list holds no phrases\n",
                     report.leftOutPhrases);
    }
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
    if (report.phrases > 0) std::printf("  phrases: %zu entries of the phrase list\n", report.phrases);
    if (report.compoundClasses) std::printf("  case section: the compound class of every entry and form\n");
    if (report.variants > 0) std::printf("  variants: %zu spellings of the secondary word list\n", report.variants);
    if (report.shortWords > 0) std::printf("  short words: %zu in the short-word table\n", report.shortWords);
    if (report.alternates > 0) std::printf("  suggestion data: %zu first-letter alternate records\n", report.alternates);
    if (!options.soundRules.empty()) {
        std::printf("  sound rules: %zu rules of the set (%zu left out) as %zu rules of the section", report.sound.rules,
                    report.sound.skipped, report.sound.sectionRules);
        if (report.sound.approximated > 0) std::printf(", %zu applied as they stand", report.sound.approximated);
        std::printf("\n");
    }
    if (!options.hyphenation.empty()) {
        std::printf("  hyphenation: %zu entries with %zu breaks (at least %u characters before a break, %u after)",
                    report.hyphenatedEntries, report.breaks, static_cast<unsigned>(report.leftMin),
                    static_cast<unsigned>(report.rightMin));
        if (report.droppedBreaks > 0) std::printf(", %zu breaks left out that the section cannot code", report.droppedBreaks);
        std::printf("\n  hyphenation rules: %zu, for the words the list does not hold", report.hyphenationRules);
        if (report.patternsLeftOut > 0) std::printf(" (%zu patterns with other letters left out)", report.patternsLeftOut);
        std::printf("\n");
        if (report.changingPatterns + report.skippedPatterns > 0) {
            std::printf("  breaks that change the spelling: %zu patterns kept, %zu left out\n", report.changingPatterns,
                        report.skippedPatterns);
        }
    }
    return 0;
}
