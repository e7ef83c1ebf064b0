// Magvon95, the factory create_engine with its locale string, and
// the checker adapter HungarianChecker (hungarian/hu_engine.h). The request
// handler (hungarian/hu_route.cpp) makes one checker per engine handle.
#include "hungarian/hu_engine.h"

#include <set>
#include <string>

namespace nlp::hu {

namespace {

// The analyser's options: every table caches all its blocks; tables 2 and
// 3 are read whole at open.
constexpr uint32_t kLexiconOptions[6] = {0, 0, 0, 0, 1, 1};

// The enumerators stand in the order in which the parts may appear, and their values index the
// five strings that ParseLocale fills.
enum class Part { kLanguage, kCountry, kScript, kVariant, kEdition };

// True for the codes with which the checker, the lexicon, the analyser or the
// suggester say that memory ran out.
bool IsNoMemory(int code) {
    // A code left out of this list makes an engine that ran out of memory look like a plain open
    // failure, because the Magvon95 constructor sets out_of_memory_ from this answer alone.
    switch (code) {
        case kHuChNoMemory: case kHuChSetupNoMemory:
        case kHuLexDirNoMemory: case kHuLexMatNoMemory: case kHuLexTabNoMemory: case kHuLexRecNoMemory:
        case kHuAnaNoMemory: case kHuAnaListNoMemory:
        case kHuSuggestNoMemory:
            return true;
        default:
            return false;
    }
}

// Splits a locale string; false when it is malformed.
bool ParseLocale(const char* desc, std::string parts[5]) {
    // Text before the first separator is the language. "hu_HU.LAT#95" gives "hu", "HU", "LAT", an
    // empty variant and "95". An empty string passes with five empty parts, and create_engine then
    // refuses the empty language.
    Part state = Part::kLanguage;
    for (const char* p = desc; *p != 0; ++p) {
        Part next = state;
        switch (*p) {
            case '_': next = Part::kCountry; break;
            case '.': next = Part::kScript; break;
            case ';': next = Part::kVariant; break;
            case '#': next = Part::kEdition; break;
            default:
                parts[static_cast<int>(state)].push_back(*p);
                // Inside the switch this continue belongs to the for loop, so an ordinary
                // character skips the order test below.
                continue;
        }
        // Separators must move strictly forward but may skip parts: "hu#95" goes from 0 to 4 and
        // passes, "hu.LAT_HU" fails because 1 comes after 2, and "hu__HU" fails on the repeated 1.
        if (static_cast<int>(next) <= static_cast<int>(state)) return false;
        state = next;
    }
    return true;
}

// The context of one suggestion call, handed to both callbacks of the
// suggester.
struct SuggestionRun {
    Analyzer* analyzer = nullptr;
    CorrectionTargetBaseW* sink = nullptr;
    const UserDictList* dicts = nullptr;
    std::set<std::string> emitted;  // the suggestions so far, for both runs
    const uint8_t* word = nullptr;
    int length = 0;
    int core_start = 0;
    int core_end = 0;
    int after = 0;  // where the piece after the candidate starts
};

// The suggester's test of a candidate: the analyser's count when it knows
// the whole candidate as a word, 1 when an attached dictionary does, else
// 0; a negative analyser code ends the run.
int check_candidate(void* context, const char* candidate, uint32_t mode) {
    auto& run = *static_cast<SuggestionRun*>(context);
    AnalysisRecord record;
    record.word = reinterpret_cast<const uint8_t*>(candidate);
    record.length = static_cast<int32_t>(bounded_length(candidate, kHuMaxCheckLength + 1));
    record.mode = mode | kHuAnaCheck;
    const int found = analyze_word(run.analyzer, &record);
    if (found < 0) return found;
    // The core must span the whole candidate. A narrower core means that the analyser recognised
    // only a part of it, which does not make the candidate itself a word.
    if (found > 0 && record.flags != kHuFlagNotAWord && record.core_start == 0 && record.core_end == record.length) {
        return found;
    }
    if (run.dicts == nullptr || run.dicts->empty()) return 0;
    std::u16string units;
    for (int32_t i = 0; i < record.length; ++i) {
        const char16_t u = from_engine_byte(static_cast<uint8_t>(candidate[i]));
        // A byte without a UTF-16 unit cannot be part of a dictionary word, so the candidate
        // counts as unknown.
        if (u == 0) return 0;
        units.push_back(u);
    }
    return lookup_user_dicts(*run.dicts, units) ? 1 : 0;
}

// Appends until the first byte that has no unit. On false, `out` keeps the units before that byte,
// so the caller has to discard the text.
bool AppendUnits(std::u16string& out, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = from_engine_byte(bytes[i]);
        if (u == 0) return false;
        out.push_back(u);
    }
    return true;
}

// The suggester's emit: the word with its core replaced by the accepted
// candidate goes to the sink once (the set holds whole suggestions, so a
// suggestion that both runs produce counts once); 0 when the sink wants no
// more.
int emit_candidate(void* context, const char* candidate, uint32_t kinds) {
    (void)kinds;
    if (candidate == nullptr) return 1;
    auto& run = *static_cast<SuggestionRun*>(context);
    std::string bytes(reinterpret_cast<const char*>(run.word), static_cast<size_t>(run.core_start));
    bytes += candidate;
    // For a word of 7 bytes with core 1 to 5, the first run has after = 5 and keeps the last two
    // bytes. If byte 5 is a period, the second run has after = 6 and keeps one, since its
    // candidate replaces the period too.
    bytes.append(reinterpret_cast<const char*>(run.word) + run.after, static_cast<size_t>(run.length - run.after));
    // A repeated suggestion answers 1, so the run goes on and the sink never sees it twice.
    if (!run.emitted.insert(bytes).second) return 1;
    std::u16string text;
    // A suggestion that cannot be written in UTF-16 is dropped without ending the run.
    if (!AppendUnits(text, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return 1;
    return run.sink->accept(text.data(), static_cast<int>(text.size())) ? 1 : 0;
}

}  // namespace

// Failure to open shows only in ready_ and out_of_memory_, so the caller must ask is_ready()
// before checking words. Each early return releases what was created before it, because the
// destructor does nothing for an engine that is not ready.
Magvon95::Magvon95(const char* lexicon_path, uint32_t language_id, const char* language_name, uint32_t mode,
                   UserDictLists lists)
    : lists_(lists), mode_(mode) {
    (void)language_name;
    int rc = chartables_create(&tables_);
    if (rc != 0) {
        out_of_memory_ = IsNoMemory(rc);
        return;
    }
    // The low nine bits are the primary language: 1038 & 0x1FF = 14, which is Hungarian.
    const uint32_t primary = language_id & 0x1FF;
    if (primary != kHuLanguageHungarian) {
        chartables_free(tables_);
        tables_ = nullptr;
        return;
    }
    CharTableOptions options{};
    options.extra_letter = 0;
    options.decimal = ',';
    options.hyphen = '-';
    options.minus = '-';
    options.second_hyphen = '-';
    options.language_id = primary;
    options.code_page = mode == kHuEngineModeCodePage1852 ? kHuCodePage1852 : kHuCodePage1250;
    rc = chartables_setup(tables_, options);
    // The analyser is opened only over tables that were set up without error; both failures then
    // share the clean-up below.
    if (rc == 0) rc = analyzer_create(&analyzer_, tables_, lexicon_path, kLexiconOptions);
    if (rc != 0) {
        out_of_memory_ = IsNoMemory(rc);
        chartables_free(tables_);
        tables_ = nullptr;
        analyzer_ = nullptr;
        return;
    }
    rc = suggester_create(&suggester_, tables_, kHuSuggestAll);
    if (rc != 0) {
        out_of_memory_ = IsNoMemory(rc);
        // Release runs in reverse order of creation: the analyser was created over the tables, so
        // it goes first.
        analyzer_free(analyzer_);
        chartables_free(tables_);
        tables_ = nullptr;
        analyzer_ = nullptr;
        return;
    }
    // Set last, so a ready engine has its tables, analyser and suggester.
    ready_ = true;
}

Magvon95::~Magvon95() {
    if (!ready_) return;
    suggester_free(suggester_);
    analyzer_free(analyzer_);
    chartables_free(tables_);
}

// Turns the analyser's count and flags into one result code. It does not test ready_, so the
// caller must have a ready engine. The core starts as the whole word, which is what a word over
// the length limit reports.
int Magvon95::check(const uint8_t* word, int length, int* core_start, int* core_end, bool any_mark) {
    *core_start = 0;
    *core_end = length;
    if (length > static_cast<int>(kHuMaxCheckLength)) return kHuCheckTooLong;
    AnalysisRecord record;
    record.word = word;
    record.length = length;
    record.mode = kHuAnaCheck;
    const int found = analyze_word(analyzer_, &record);
    *core_start = record.core_start;
    *core_end = record.core_end;
    if (found < 0) return kHuCheckUnknown;
    const uint32_t flags = record.flags;
    if (found > 0) {
        // The order matters: a flagged word gives 0 even when its core ends in a period.
        if ((flags & kHuFlagNotAWord) != 0) return kHuCheckFlagged;
        // The first test keeps an empty core from reading before the word. "stb." with core 0 to 4
        // ends in a period and gives 2; with core 0 to 3 it gives 1.
        if (record.core_end > record.core_start && word[record.core_end - 1] == '.') return kHuCheckPeriod;
        return kHuCheckFound;
    }
    // Tested before the rejection marks, so a word that carries both kinds of flag is unknown (8)
    // and not rejected (7).
    if ((flags & (kHuFlagBadShape | 4 | kHuFlagNotFound)) != 0) return kHuCheckUnknown;
    // With any_mark only the bits 0x20, 0x40 and 0x80 count. Without it the flags are compared as
    // a number, so a higher bit than kHuFlagMark1 rejects as well.
    if (any_mark ? (flags & 0xE0) != 0 : flags >= kHuFlagMark1) return kHuCheckRejected;
    if ((flags & kHuFlagUnmapped) != 0) return kHuCheckUnmapped;
    return kHuCheckUnknown;
}

int Magvon95::check_word(const uint8_t* word, int length, int* core_start, int* core_end) {
    return check(word, length, core_start, core_end, false);
}

int Magvon95::check_word_ex(const uint8_t* word, int length, int* core_start, int* core_end, uint32_t) {
    return check(word, length, core_start, core_end, true);
}

void Magvon95::suggest(const uint8_t* word, int length, CorrectionTargetBaseW* sink) {
    if (!ready_ || sink == nullptr || length <= 0 || length > static_cast<int>(kHuMaxCheckLength)) return;
    AnalysisRecord record;
    record.word = word;
    record.length = length;
    record.mode = kHuAnaCheck;
    // Only a count of 0 goes on: a known word needs no suggestions, and after a negative code the
    // analysis is not used.
    if (analyze_word(analyzer_, &record) != 0) return;
    SuggestionRun run{analyzer_, sink, lists_.utf16, {}, word, length, record.core_start, record.core_end,
                      record.core_end};
    // The suggester takes a zero-terminated string, while the core is a slice of `word`, so it is
    // copied out.
    const std::string core(reinterpret_cast<const char*>(word) + record.core_start,
                           static_cast<size_t>(record.core_end - record.core_start));
    if (core.empty()) return;
    const int go = suggest_run(suggester_, &run, &run, check_candidate, emit_candidate, core.c_str(), record.flags,
                               kHuSuggestAll);
    // The second run needs a positive answer from the first and a period right after the core. For
    // "stb." with core 0 to 3, byte 3 is the period, and "stb." is tried with after = 4.
    if (go <= 0 || record.core_end >= length || word[record.core_end] != '.') return;
    // The core with its period: the piece after it starts after the period.
    run.after = record.core_end + 1;
    suggest_run(suggester_, &run, &run, check_candidate, emit_candidate, (core + '.').c_str(), record.flags,
                kHuSuggestAll);
}

std::unique_ptr<Magvon9xBase> create_engine(const char* lexicon_path, const char* locale, uint32_t mode,
                                            UserDictLists lists) {
    if (locale == nullptr) return nullptr;
    std::string parts[5];
    if (!ParseLocale(locale, parts)) return nullptr;
    const std::string& language = parts[0];
    const std::string& country = parts[1];
    const std::string& script = parts[2];
    const std::string& variant = parts[3];
    const std::string& edition = parts[4];
    // The comparisons are exact and mind the case: "hun_HU" passes, "HU_hu" is refused.
    if (language != "hu" && language != "hun") return nullptr;
    if (!country.empty() && country != "HU" && country != "HUN") return nullptr;
    if (!script.empty() && script != "LAT") return nullptr;
    if (!variant.empty()) return nullptr;
    if (!edition.empty() && edition != "95") return nullptr;
    return std::make_unique<Magvon95>(lexicon_path, kHuWindowsLanguageHungarian, "Hungarian", mode, lists);
}

bool lookup_user_dicts(const UserDictList& list, const std::u16string& word) {
    // The loop does not stop at the first hit, because a later dictionary overrules an earlier
    // one. If the first has flags 1 and the last 0x11, then 0x11 & 0x11 is not 1, and a word in
    // both is not accepted.
    const UserDictRef* last = nullptr;
    for (const UserDictRef& ref : list) {
        if (ref.dict != nullptr && ref.dict->lookup(word)) last = &ref;
    }
    return last != nullptr && (last->flags & kHuUserDictFlagMask) == kHuUserDictAttached;
}

// The engine receives the addresses of this object's own lists, so later attach and detach calls
// reach it without further notice; a copied checker would point into the other object. engine_
// stays null when the locale is refused.
HungarianChecker::HungarianChecker(const char* lexicon_path, const char* locale, uint32_t mode)
    : engine_(create_engine(lexicon_path, locale, mode, {&utf16_dicts_, &byte_dicts_})) {}

int HungarianChecker::attach(const std::shared_ptr<XJUserDict>& owner) {
    if (owner == nullptr) return 1;
    for (const UserDictRef& ref : utf16_dicts_) {
        if (ref.dict == owner) return 1;
    }
    // The entry shares ownership, so the dictionary lives at least until detach. It goes to the
    // back, where it overrules dictionaries attached earlier.
    utf16_dicts_.push_back({owner, kHuUserDictAttached});
    return 0;
}

bool HungarianChecker::detach(const std::shared_ptr<XJUserDict>& owner) {
    for (auto it = utf16_dicts_.begin(); it != utf16_dicts_.end(); ++it) {
        if (it->dict == owner) {
            // attach keeps a dictionary in the list at most once, so one removal is enough. The
            // iterator is invalid afterwards, hence the immediate return.
            utf16_dicts_.erase(it);
            return true;
        }
    }
    return false;
}

int HungarianChecker::check(const uint8_t* word, int length, int* core_start, int* core_end) {
    *core_start = 0;
    *core_end = length;
    if (length == 0) return kHuCheckFlagged;
    const int code = engine_->check_word(word, length, core_start, core_end);
    // Codes 0 to 2 are final. Higher ones, including 4 for a word that is too long, may still
    // become 3 through a dictionary.
    if (code <= kHuCheckPeriod || byte_dicts_.empty()) return code;
    std::u16string units;
    for (int i = 0; i < length; ++i) {
        const char16_t u = from_engine_byte(word[i]);
        if (u == 0) return code;
        units.push_back(u);
    }
    return lookup_user_dicts(byte_dicts_, units) ? kHuCheckUserDict : code;
}

void HungarianChecker::suggest_utf16(const char16_t* units, int count, CorrectionTargetBaseW* sink) {
    if (count <= 0 || !is_ready()) return;
    // One unit becomes exactly one byte, so byte positions and unit positions agree.
    std::string bytes(static_cast<size_t>(count), '\0');
    for (int i = 0; i < count; ++i) {
        const uint8_t b = to_engine_byte(units[i]);
        if (b == 0) return;
        bytes[static_cast<size_t>(i)] = static_cast<char>(b);
    }
    engine_->suggest(reinterpret_cast<const uint8_t*>(bytes.data()), count, sink);
}

int HungarianChecker::check_utf16(const char16_t* units, int count, int* core_start, int* core_end) {
    *core_start = 0;
    *core_end = count;
    if (count <= 0) return kHuCheckFlagged;
    std::string bytes(static_cast<size_t>(count), '\0');
    for (int i = 0; i < count; ++i) {
        const uint8_t b = to_engine_byte(units[i]);
        // The answer is given before the engine or the dictionaries are asked, and the core stays
        // the whole word.
        if (b == 0) return kHuCheckUnmapped;
        bytes[static_cast<size_t>(i)] = static_cast<char>(b);
    }
    const int code = engine_->check_word(reinterpret_cast<const uint8_t*>(bytes.data()), count, core_start, core_end);
    if (code <= kHuCheckPeriod) return code;
    // Looks up the caller's own units, the whole word and not just the core that the engine found.
    return lookup_user_dicts(utf16_dicts_, std::u16string(units, static_cast<size_t>(count))) ? kHuCheckUserDict : code;
}

}  // namespace nlp::hu
