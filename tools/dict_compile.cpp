// The compile pipeline of make_dictionary and the benchmarks
// (dict_compile.h).
#include "tools/dict_compile.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <set>
#include <unordered_set>

#include "services/lookup_services.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/engine_frame.h"
#include "tools/grammar_builder.h"
#include "tools/grammar_text.h"
#include "tools/hunspell_source.h"
#include "tools/hyphen_patterns.h"
#include "tools/hyphen_rules.h"
#include "tools/hyphen_sections.h"
#include "tools/spelling_variants.h"
#include "tools/suggest_data.h"
#include "tools/text_encoding.h"
#include "tools/word_file.h"

namespace nlp::tools {

namespace {

constexpr uint32_t kMaxBlocks = UINT16_MAX;  // block numbers of the format are 16 bits wide

uint32_t BlockCount(const BuiltDictionary& built) {
    return static_cast<uint32_t>(built.bytes.size() / built.blockSize);
}

// The words of a plain list, each an entry without forms, and its phrases,
// each an entry of the phrase list.
bool ReadPlainList(const CompileOptions& options, std::vector<WordEntry>* words, std::vector<WordEntry>* phrases,
                   CompileReport* report, std::string* error) {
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
    for (const std::string& phrase : list.phrases) phrases->push_back(PhraseEntry(phrase));
    return true;
}

// The break points of every entry from the patterns, into the hyphenation
// sections (with the kinds of the breaks that change the spelling), and
// the patterns as the dictionary's hyphenation rules for the words it
// does not list; false when the file would pass the format's block
// numbers.
bool AddHyphenationSection(const HyphenPatterns& patterns, const CompileOptions& options, uint8_t languageIndex,
                           BuiltDictionary& built, CompileReport* report, std::string* error) {
    std::vector<EntryBreaks> entries(built.fileOrder.size());
    report->hyphenatedEntries = 0;
    report->breaks = 0;
    report->droppedBreaks = 0;
    for (size_t n = 0; n < built.fileOrder.size(); ++n) {
        const std::u32string lower = LowerCodePoints(built.fileOrder[n]);
        HyphenPatterns::Breaks breaks = patterns.HyphenateWithKinds(lower);
        if (breaks.at.empty()) continue;
        entries[n].breaks = std::move(breaks.at);
        // The kinds stand in section 11, which only version-23 files (the
        // dated layouts) have: an undated file's breaks are all plain.
        const bool kinds = built.bytes[hdr::kVersion] == kDatedVersion;
        if (kinds && std::any_of(breaks.kinds.begin(), breaks.kinds.end(), [](uint8_t k) { return k != 0; })) {
            entries[n].kinds = std::move(breaks.kinds);
        }
        report->droppedBreaks +=
            DropUncodableBreaks(Codes(built.fileOrder[n]), languageIndex, &entries[n]);
        report->breaks += entries[n].breaks.size();
        report->hyphenatedEntries += entries[n].breaks.empty() ? 0 : 1;
    }
    try {
        AddEntryBreaks(built, entries, languageIndex, options.hyphenEntriesPerBlock, true);
        HyphenRuleReport rules;
        const std::vector<uint8_t> section = HyphenRuleSection(patterns, &rules);
        const size_t blocks = (section.size() + built.blockSize - 1) / built.blockSize;
        if (blocks > kMaxBlocks) throw std::invalid_argument("hyphenation rules of too many blocks");
        built.Set16(hdr::kRuleSection, built.AppendBlocks(section, static_cast<uint16_t>(blocks)));
        built.bytes[hdr::kMarker] |= kDictMarkerHyphenationRules;
        report->hyphenationRules = rules.rules;
        report->patternsLeftOut = rules.patternsLeftOut;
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
    report->compoundClasses = source.compoundClasses;
    report->sourceNote = std::to_string(source.stems) + " stems give " + std::to_string(source.forms) +
                         " words; " + std::to_string(source.notWords) +
                         " affixed forms are words only inside compounds, forbidden or need more affixes";
    if (!source.ignored.empty()) report->sourceNote += "; left to the library: " + source.ignored;
    *words = std::move(source.entries);
    return true;
}

// The short-word table: the lower-case words (letters and apostrophes) of
// at most `length` characters, and the forms of their ending lists.
std::vector<std::string> ShortWords(const std::vector<WordEntry>& words, const std::vector<GrammarWord>& more,
                                    uint32_t length) {
    std::set<std::string> shorts;
    auto take = [&](const std::string& word, uint8_t cls) {
        // a part of compounds only is no word alone
        if (cls == kClassLastOnly || cls == kClassPartOnly) return;
        const std::vector<uint8_t> codes = Codes(word);
        if (codes.empty() || codes.size() > length) return;
        for (uint8_t c : codes) {
            if (c >= kCodeCapitalBit || (c >= kCodeDigitZero && c <= kCodeDigitNine) || c == kCodeSeparator) return;
        }
        shorts.insert(word);
    };
    for (const WordEntry& w : words) {
        take(w.word, w.caseClass);
        for (size_t k = 0; k < w.forms.size(); ++k) take(w.forms[k], k < w.formClasses.size() ? w.formClasses[k] : w.caseClass);
    }
    for (const GrammarWord& w : more) take(w.word, 0);
    return std::vector<std::string>(shorts.begin(), shorts.end());
}

// Every word of a plain list, or every form of a Hunspell dictionary.
bool ReadAllWords(const std::string& list, const std::string& affixes, std::vector<std::string>* out,
                  std::string* error) {
    if (affixes.empty()) {
        WordFile file;
        if (!ReadWordFile(list, &file)) {
            *error = "cannot read " + list;
            return false;
        }
        *out = std::move(file.words);
        return true;
    }
    HunspellWords source;
    if (!ReadHunspell(list, affixes, &source, error)) return false;
    for (WordEntry& entry : source.entries) {
        out->push_back(std::move(entry.word));
        for (std::string& form : entry.forms) out->push_back(std::move(form));
    }
    return true;
}

// The variant spellings of the main words that the variant source gives.
bool ReadVariants(const CompileOptions& options, uint8_t languageIndex, const std::vector<WordEntry>& words,
                  const std::vector<GrammarWord>& more, std::vector<WordEntry>* out, std::string* error) {
    if (!HasSpellingPairs(languageIndex)) {
        *error = "--variants: no spelling pairs for language index " + std::to_string(languageIndex) +
                 " (English: 1, 2 or 24)";
        return false;
    }
    std::vector<std::string> candidates;
    if (!ReadAllWords(options.variants, options.variantAffixes, &candidates, error)) return false;
    std::unordered_set<std::string> main;
    for (const WordEntry& w : words) {
        main.insert(w.word);
        main.insert(w.forms.begin(), w.forms.end());
    }
    for (const GrammarWord& w : more) main.insert(w.word);
    for (std::string& variant : SpellingVariants(main, candidates, languageIndex)) {
        out->push_back(WordEntry{std::move(variant), {}});
    }
    return true;
}

}  // namespace

WordEntry PhraseEntry(const std::string& words) {
    WordEntry entry{words, {}};
    for (char& c : entry.word) {
        if (c == ' ') c = '-';
    }
    entry.phraseValue = kPhraseEntryValue;
    return entry;
}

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
    std::vector<WordEntry> phrases;
    if (!options.wordList.empty()) {
        const bool read = options.affixes.empty() ? ReadPlainList(options, &words, &phrases, report, error)
                                                  : ReadHunspellSource(options, &words, report, error);
        if (!read) return false;
    }
    if (words.empty() && options.grammar.empty()) {
        *error = options.wordList + " holds no words";
        return false;
    }
    const uint8_t language =
        options.grammar.empty() || options.languageGiven ? options.languageIndex : grammar.layout.languageIndex;
    HyphenPatterns patterns;
    if (!options.hyphenation.empty()) {
        if (!patterns.Load(options.hyphenation, error, language)) return false;
        report->changingPatterns = patterns.changing;
        report->skippedPatterns = patterns.skipped;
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
    recipe.languageIndex = language;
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
    // An engine answers for its words: its dictionary's list is no word list
    // of the language, and its words take no short cut.
    if (options.shortWordLength > 0 && engineData.empty()) {
        recipe.shortWords = ShortWords(words, grammar.words, options.shortWordLength);
        report->shortWords = recipe.shortWords.size();
    }
    std::vector<WordEntry> variants;
    if (!options.variants.empty() &&
        !ReadVariants(options, recipe.languageIndex, words, grammar.words, &variants, error)) {
        return false;
    }
    report->variants = variants.size();
    // Where the source tells where its words may stand in compounds, the
    // case section carries the class of each entry and form.
    if (report->compoundClasses && recipe.kind == kKindDic) {
        recipe.caseSection = true;
        recipe.marker |= kDictMarkerCaseClasses;
    }
    recipe.words = std::move(words);
    for (const WordEntry& w : recipe.words) report->forms += w.forms.size();
    // The phrases make the secondary sub-dictionary of phrase entries, which
    // the multi-word lookup consults; a compiled word list has none.
    recipe.secondaryWords.insert(recipe.secondaryWords.end(), phrases.begin(), phrases.end());
    if (!recipe.secondaryWords.empty() && recipe.kind != kKindDic) {
        report->leftOutPhrases = recipe.secondaryWords.size();
        recipe.secondaryWords.clear();
    }
    recipe.secondaryPhrases = !recipe.secondaryWords.empty();
    report->phrases = recipe.secondaryWords.size();
    // The variant spellings share the secondary sub-dictionary (a phrase
    // lookup finds them alone, without a value).
    if (!variants.empty() && recipe.kind != kKindDic) {
        *error = "--variants makes a main dictionary (kind 0)";
        return false;
    }
    recipe.secondaryWords.insert(recipe.secondaryWords.end(), variants.begin(), variants.end());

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
