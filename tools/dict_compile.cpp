// The compile pipeline of make_dictionary and the benchmarks
// (dict_compile.h).
#include "tools/dict_compile.h"

#include <exception>
#include <iterator>

#include "services/lookup_services.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/engine_frame.h"
#include "tools/grammar_builder.h"
#include "tools/grammar_text.h"
#include "tools/hunspell_source.h"
#include "tools/hyphen_patterns.h"
#include "tools/hyphen_sections.h"
#include "tools/suggest_data.h"
#include "tools/text_encoding.h"
#include "tools/word_file.h"

namespace nlp::tools {

namespace {

constexpr uint32_t kMaxBlocks = UINT16_MAX;  // block numbers of the format are 16 bits wide

uint32_t BlockCount(const BuiltDictionary& built) {
    return static_cast<uint32_t>(built.bytes.size() / built.blockSize);
}

// The words of a plain list, each an entry without forms.
bool ReadPlainList(const CompileOptions& options, std::vector<WordEntry>* words, CompileReport* report,
                   std::string* error) {
    WordFile list;
    if (!ReadWordFile(options.wordList, &list)) {
        *error = "cannot read " + options.wordList;
        return false;
    }
    report->skipped = list.skipped;
    report->duplicates = list.duplicates;
    report->skippedExamples = list.skippedExamples;
    words->reserve(list.words.size());
    for (std::string& word : list.words) words->push_back(WordEntry{std::move(word), {}});
    return true;
}

// The break points of every entry from the patterns, into the hyphenation
// section; false when the file would pass the format's block numbers.
bool AddHyphenationSection(const HyphenPatterns& patterns, const CompileOptions& options, uint8_t languageIndex,
                           BuiltDictionary& built, CompileReport* report, std::string* error) {
    std::vector<EntryBreaks> entries(built.fileOrder.size());
    report->hyphenatedEntries = 0;
    report->breaks = 0;
    report->droppedBreaks = 0;
    for (size_t n = 0; n < built.fileOrder.size(); ++n) {
        const std::u32string lower = LowerCodePoints(built.fileOrder[n]);
        entries[n].breaks = patterns.Hyphenate(lower);
        if (entries[n].breaks.empty()) continue;
        report->droppedBreaks +=
            DropUncodableBreaks(Codes(built.fileOrder[n]), languageIndex, &entries[n]);
        report->breaks += entries[n].breaks.size();
        report->hyphenatedEntries += entries[n].breaks.empty() ? 0 : 1;
    }
    try {
        AddEntryBreaks(built, entries, languageIndex, options.hyphenEntriesPerBlock, true);
    } catch (const std::exception& e) {
        *error = std::string("hyphenation section: ") + e.what();
        return false;
    }
    if (BlockCount(built) > kMaxBlocks) {
        *error = std::to_string(BlockCount(built)) + " blocks with the hyphenation section";
        return false;
    }
    return true;
}

// The entries of a Hunspell dictionary.
bool ReadHunspellSource(const CompileOptions& options, std::vector<WordEntry>* words, CompileReport* report,
                        std::string* error) {
    HunspellWords source;
    if (!ReadHunspell(options.wordList, options.affixes, &source, error)) return false;
    report->skipped = source.leftOut;
    report->skippedExamples = source.leftOutExamples;
    report->sourceNote = std::to_string(source.stems) + " stems give " + std::to_string(source.forms) +
                         " words; " + std::to_string(source.notWords) +
                         " affixed forms are words only inside compounds, forbidden or need more affixes";
    if (!source.ignored.empty()) report->sourceNote += "; left to the library: " + source.ignored;
    *words = std::move(source.entries);
    return true;
}

}  // namespace

std::u32string LowerCodePoints(const std::string& spelling) {
    std::vector<uint8_t> codes = Codes(spelling);
    for (uint8_t& c : codes) c = kCaseFold[c];
    std::u32string out;
    DecodeUtf8(Spelling(codes.data(), codes.size()), &out);
    return out;
}

bool CompileDictionary(const CompileOptions& options, BuiltDictionary* out, CompileReport* report,
                       std::string* error) {
    *report = CompileReport{};
    GrammarRecipe grammar;
    if (!options.grammar.empty()) {
        std::string grammarError;
        if (!ReadGrammarFile(options.grammar, &grammar, &grammarError)) {
            *error = options.grammar + ": " + grammarError;
            return false;
        }
    }
    std::vector<WordEntry> words;
    if (!options.wordList.empty()) {
        const bool read = options.affixes.empty() ? ReadPlainList(options, &words, report, error)
                                                  : ReadHunspellSource(options, &words, report, error);
        if (!read) return false;
    }
    if (words.empty() && options.grammar.empty()) {
        *error = options.wordList + " holds no words";
        return false;
    }
    HyphenPatterns patterns;
    if (!options.hyphenation.empty()) {
        if (!patterns.Load(options.hyphenation, error)) return false;
        if (options.leftMin >= 0) patterns.leftMin = static_cast<uint32_t>(options.leftMin);
        if (options.rightMin >= 0) patterns.rightMin = static_cast<uint32_t>(options.rightMin);
        report->leftMin = patterns.leftMin;
        report->rightMin = patterns.rightMin;
    }
    std::vector<uint8_t> soundRules;
    if (!options.soundRules.empty() && !CompileSoundRules(options.soundRules, &soundRules, &report->sound, error)) {
        return false;
    }
    std::string engineData;
    if (!options.engineSection.empty() && (!ReadFileBytes(options.engineSection, &engineData) || engineData.empty())) {
        *error = "cannot read " + options.engineSection;
        return false;
    }

    DictRecipe recipe = grammar.layout;
    recipe.languageIndex = options.grammar.empty() || options.languageGiven ? options.languageIndex
                                                                           : grammar.layout.languageIndex;
    recipe.kind = options.kind;
    // A main dictionary whose engine analyses is marked for the lookup
    // services, so that codes 17 and 5 consult it; the services ask the
    // engine and read only the grammar sections that are there. One whose
    // engine marks morpheme boundaries is marked for hyphenation, which
    // then breaks the engine's words at those boundaries.
    if (!engineData.empty() && recipe.kind == kKindDic) {
        if (AnaEngineAnalyses(recipe.languageIndex)) recipe.marker |= kDictMarkerGrammar | kDictMarkerRelated;
        if (DicEngineOps(recipe.languageIndex).marks != nullptr) recipe.marker |= kDictMarkerEngineMarks;
    }
    if (options.suggestionData) {
        std::vector<WordEntry> all = words;
        for (const GrammarWord& w : grammar.words) all.push_back(WordEntry{w.word, {}});
        recipe.firstLetterAlternates = FirstLetterAlternates(all);
        report->alternates = recipe.firstLetterAlternates.size();
    }
    recipe.words = std::move(words);
    for (const WordEntry& w : recipe.words) report->forms += w.forms.size();

    // The given layout, else the first of the defaults the words fit.
    std::vector<DictLayout> layouts(std::begin(kDictLayouts), std::end(kDictLayouts));
    if (options.layoutGiven) layouts.assign(1, options.layout);
    std::string failure;
    for (const DictLayout& layout : layouts) {
        ApplyLayout(layout, recipe);
        failure.clear();
        try {
            if (options.grammar.empty()) {
                *out = BuildDictionary(recipe);
            } else {
                grammar.layout = recipe;
                *out = BuildGrammarDictionary(grammar);
            }
        } catch (const std::exception& e) {
            failure = e.what();
            continue;
        }
        if (BlockCount(*out) > kMaxBlocks) {
            failure = std::to_string(BlockCount(*out)) + " blocks are more than the format's " + std::to_string(kMaxBlocks);
            continue;
        }
        if (!options.hyphenation.empty() &&
            !AddHyphenationSection(patterns, options, recipe.languageIndex, *out, report, &failure)) {
            continue;
        }
        if (!soundRules.empty() && !AppendSoundRuleSection(*out, soundRules, &failure)) continue;
        if (!engineData.empty()) {
            try {
                out->AppendEngineSection(std::vector<uint8_t>(engineData.begin(), engineData.end()));
            } catch (const std::exception& e) {
                failure = e.what();
                continue;
            }
        }
        report->layout = layout;
        report->words = out->fileOrder.size();
        return true;
    }
    *error = "cannot build the dictionary: " + failure;
    return false;
}

}  // namespace nlp::tools
