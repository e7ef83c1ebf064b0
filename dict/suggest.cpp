// Suggestion (engine operation 9, NLP_FN_SUGGEST and NLP_FN_SUGGEST_EX):
// corrections for one word. For each listed dictionary the word is
// prepared for the dictionary's language, its first two letters exchanged
// are looked up, and the lookup's candidate mode enumerates the entries
// that begin with the word's first letter (and the dictionary's alternates
// of it); where the dictionary has alternates, the word with another first
// letter, with one put before it and without its first letter is looked up
// exactly as well, for each first letter they name. suggest_score.cpp scores and keeps the best of them and
// suggest_rank.cpp writes them in groups. The driver (word_engine.cpp)
// calls WrdSuggestWords; NlpEntry reads WrdCandidateValues afterwards.
//
// First-letter alternates of a compiled dictionary (header bytes 24-27:
// u16 offset, u16 count): records of 4 bytes {u8 folded code; u8 three
// alternative first codes, 0 for none}; the first record whose code is the
// word's first folded code applies.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/rule_sections.h"
#include "dict/suggest.h"
#include "dict/word_engine.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp {
namespace {

constexpr uint16_t WRD_ST_BAD_OPTIONS = 516;
constexpr uint32_t kBudgetFactor = 69;         // generation stops at 69 % of twice the perfect weight
constexpr uint32_t kBudgetPercent = 100;
constexpr uint32_t kBudgetSlack = 0x20002;
constexpr uint8_t kItalianVowels[5] = {1, 5, 9, 15, 21};          // a e i o u
constexpr uint8_t kItalianAccented[5] = {35, 36, 37, 38, 39};     // their accented forms

struct PreparedLanguage {
    bool restoreSaved = false;   // the forms were saved by a transformation
    bool italian = false;
    uint8_t italianLast = 0;
};

// Keeps the sink of the candidate mode installed while the generation runs.
struct SinkScope {
    WordEngine& engine;
    CandidateSink saved;
    explicit SinkScope(WordEngine& e) : engine(e), saved(e.sink) { e.sink = CandidateSink{WrdScoreCandidate, nullptr, nullptr}; }
    ~SinkScope() { engine.sink = saved; }
};

const DictSlot& SlotAt(const EngineRequest& request, uint32_t i) {
    return request.side->slots[request.dictList[i] - 1];
}

uint8_t FollowingCode(const EngineRequest& request) {
    const NlpWordRecord* record = request.engine->record;
    if (record == nullptr) return kCodeEnd;
    const CodePageSlot* page = request.session->currentCodePage;
    if (page != nullptr && page->codePage == NLP_CCSID_UCS2) {
        const uint16_t symbol = ChrGetSymbolCode(record->following, kUcs2Column);
        if (symbol == kSymbolApostrophe) return kCodeApostrophe;
        return symbol < 256 ? static_cast<uint8_t>(symbol) : kCodeEnd;
    }
    return request.byteToCode != nullptr ? request.byteToCode[record->following] : kCodeEnd;
}

// The alphabet map of a compiled dictionary, or null (the fold table serves).
const uint8_t* AlphabetMap(const DictDescriptor* d) {
    if (d == nullptr || d->header == nullptr || d->extent < kDictHeaderSize) return nullptr;
    const size_t offset = get16be(d->header + hdr::kAlphabetMap);
    if (offset == 0 || offset > d->extent || d->extent - offset < kAlphabetMapSize) return nullptr;
    return d->header + offset;
}

// The word as the distance measures and the alignment see it.
void TakeWord(WordEngine& e, SuggestState& s) {
    s.wordLength = e.length;
    std::memset(s.wordFolded, 0, sizeof s.wordFolded);
    std::memset(s.wordAlphabet, 0, sizeof s.wordAlphabet);
    for (uint32_t i = 0; i < e.length; ++i) {
        s.wordFolded[i] = e.folded[i];
        s.wordAlphabet[i] = s.alphabetMap != nullptr ? s.alphabetMap[e.folded[i]] : e.folded[i];
    }
}

// The first-letter alternate records of a compiled dictionary: answers
// their number (those that fit the file) and points `table` at them; 0
// when it has none.
size_t AlternateRecords(const DictSlot& slot, const uint8_t** table) {
    const DictDescriptor* d = slot.descriptor;
    if (d == nullptr || d->header == nullptr || d->extent < kDictHeaderSize || DicKind(*d) > kKindLeg) return 0;
    const size_t offset = get16be(d->header + hdr::kAlternates);
    const size_t count = get16be(d->header + hdr::kAlternateCount);
    if (offset == 0 || offset > d->extent) return 0;
    *table = d->header + offset;
    return std::min(count, (d->extent - offset) / kAlternateRecordSize);
}

// The rank of each letter in the character table of a compiled dictionary
// (its most frequent letters first); every letter ranks kUnrankedLetter when
// it has none.
void RankLetters(const DictDescriptor* d, uint8_t rank[256]) {
    std::memset(rank, kUnrankedLetter, 256);
    if (d == nullptr || d->header == nullptr || d->extent < kDictHeaderSize) return;
    const size_t offset = get16be(d->header + hdr::kCharTable);
    if (offset == 0 || offset > d->extent || d->extent - offset < kCharTableSize) return;
    const uint8_t* table = d->header + offset;
    for (size_t k = kCharTableSize; k-- > 0;) {
        const uint8_t code = kCaseFold[table[k]];
        if (code != 0) rank[code] = static_cast<uint8_t>(k);
    }
}

// Up to three alternative first codes from the dictionary's table.
uint32_t FirstLetters(const DictSlot& slot, uint8_t first, uint8_t out[4]) {
    out[0] = first;
    uint32_t n = 1;
    const uint8_t* table = nullptr;
    const size_t records = AlternateRecords(slot, &table);
    for (size_t r = 0; r < records; ++r) {
        const uint8_t* record = table + r * kAlternateRecordSize;
        if (record[0] != first) continue;
        for (size_t k = 1; k < kAlternateRecordSize; ++k) {
            if (record[k] != 0 && record[k] != first) out[n++] = record[k];
        }
        break;
    }
    return n;
}

PreparedLanguage PrepareLanguage(EngineRequest& request, CandidateList& list, uint8_t index, uint8_t following) {
    WordEngine& e = *request.engine;
    PreparedLanguage prepared;
    if (index == lang::kItalian && following == kCodeApostrophe) {
        const uint8_t last = e.word[e.length - 1];
        for (size_t v = 0; v < sizeof kItalianVowels; ++v) {
            if (kCaseFold[last] != kItalianVowels[v]) continue;
            prepared.italian = true;
            prepared.italianLast = last;
            e.word[e.length - 1] = WrdIsCapital(last) ? kCaseInverse[kItalianAccented[v]] : kItalianAccented[v];
            WrdRefoldWord(e.length - 1, e);
            break;
        }
        if (!prepared.italian) list.caseFlags &= ~kOutGreekTable;
    } else if (index == lang::kDutch || index == lang::kDutchNew || index == lang::kAfrikaans) {
        WrdTableForm(request, index == lang::kAfrikaans ? lang::kAfrikaans : lang::kDutch);
        prepared.restoreSaved = true;
        list.caseFlags &= ~kOutGreekTable;
    } else if (index == lang::kGreek) {
        WrdSaveWord(e);
        WrdFinalLetterForm(request);
        prepared.restoreSaved = true;
        list.caseFlags = (list.caseFlags | kOutGreekTable | kOutMapCapitals) & ~kOutSecondTable;
    } else {
        list.caseFlags &= ~kOutGreekTable;
    }
    return prepared;
}

void UndoLanguage(EngineRequest& request, const PreparedLanguage& prepared) {
    WordEngine& e = *request.engine;
    if (prepared.restoreSaved) WrdRestoreWord(e);
    if (prepared.italian) {
        e.word[e.length - 1] = prepared.italianLast;
        WrdRefoldWord(e.length - 1, e);
    }
}

void ShiftForms(WordEngine& e, uint32_t by, bool forward) {
    if (forward) {
        e.word += by;
        e.folded += by;
        e.alphabet += by;
        e.length -= by;
    } else {
        e.word -= by;
        e.folded -= by;
        e.alphabet -= by;
        e.length += by;
    }
}

// The number of codes of the first two letters of the work word: one code
// each, except in the raw double-byte text the Chinese engine reads, where
// a lead byte and its trail byte are one letter.
void FirstLetterWidths(const EngineRequest& request, uint8_t index, uint32_t* first, uint32_t* second) {
    const WordEngine& e = *request.engine;
    *first = 1;
    *second = 1;
    if (!lang::IsChineseIndex(index)) return;
    const CodePageSlot* page = request.session != nullptr ? request.session->currentCodePage : nullptr;
    if (page == nullptr || page->classTable == nullptr) return;
    auto width = [&](uint32_t at) { return at + 1 < e.length && IsLeadByteOf(page->classTable, e.word[at]) ? 2u : 1u; };
    *first = width(0);
    *second = *first < e.length ? width(*first) : 1;
}

// The word with its first two letters exchanged, looked up exactly: when
// the dictionary knows it, the word it found (an entry of its word list, or
// the spelling a language engine accepted) is the list's first candidate.
void SwapCandidate(EngineRequest& request, CandidateList& list, uint8_t index) {
    WordEngine& e = *request.engine;
    const uint32_t L = e.length;
    if (L < 2) return;
    uint32_t a = 1, b = 1;
    FirstLetterWidths(request, index, &a, &b);
    if (a + b > L) return;
    uint8_t word[4] = {}, folded[4] = {};
    std::memcpy(word, e.word, a + b);
    std::memcpy(folded, e.folded, a + b);
    const uint32_t statusWord = e.statusWord;
    const uint16_t status = request.status;
    if (a == 1 && b == 1 && WrdIsCapital(word[0]) && !WrdIsCapital(word[1])) {
        e.word[0] = kCaseInverse[word[1]];
        e.word[1] = kCaseFold[word[0]];
    } else {
        std::memcpy(e.word, word + a, b);
        std::memcpy(e.word + b, word, a);
    }
    std::memcpy(e.folded, folded + a, b);
    std::memcpy(e.folded + b, folded, a);
    e.statusWord = kStQuiet;
    DicLookupWord(e.folded[0], request);
    if ((e.statusWord & kStFound) != 0 && e.entryLength > 0 && e.entryLength < kWordBufferSize) {
        WordCandidate& c = list.items[0];
        c = WordCandidate{};
        c.weight = static_cast<int32_t>(((L << 16) | (L - 1)) * 2);
        c.length = e.entryLength;
        std::memcpy(c.word, e.entry, e.entryLength);
        list.count = 1;
    }
    std::memcpy(e.word, word, a + b);
    std::memcpy(e.folded, folded, a + b);
    e.statusWord = statusWord;
    if (request.status != WRD_ST_OPTION_REFUSED) request.status = status;
}

// The work word looked up exactly as it now stands; an entry found is
// scored as a candidate.
void ScoreIfKnown(EngineRequest& request, const DictSlot& slot) {
    WordEngine& e = *request.engine;
    e.statusWord = kStQuiet;
    e.descriptor = slot.descriptor;
    DicLookupWord(e.folded[0], request);
    if ((e.statusWord & kStFound) != 0 && e.entryLength > 0 && e.entryLength < kWordBufferSize) {
        WrdScoreCandidate(request, nullptr);
    }
}

// First-letter slips the alternates leave out. The candidate mode reads
// only the entries that begin with the word's first letter and its three
// alternates (`firsts`, `searched` of them); a word whose first letter was
// replaced by another, left out or typed before it is looked up exactly in
// each of those forms, with every other first letter of the dictionary
// (the letters its alternate records begin with or name), and each entry
// found is scored as the candidate mode scores. `split` codes of an elided
// prefix stand before the word's forms.
void FirstLetterSlips(EngineRequest& request, const DictSlot& slot, const uint8_t* firsts, uint32_t searched,
                      uint32_t split) {
    WordEngine& e = *request.engine;
    const uint8_t* table = nullptr;
    const size_t records = AlternateRecords(slot, &table);
    const uint32_t L = e.length;
    if (records == 0 || L < 2 || split + L + 2 > kWordBufferSize) return;
    bool letter[256] = {};
    for (size_t r = 0; r < records; ++r) {
        for (size_t k = 0; k < kAlternateRecordSize; ++k) letter[table[r * kAlternateRecordSize + k]] = true;
    }
    letter[0] = false;
    bool searchedFirst[256] = {};
    for (uint32_t k = 0; k < searched; ++k) searchedFirst[firsts[k]] = true;

    uint8_t saved[3][kWordBufferSize] = {};
    uint8_t* forms[3] = {e.word, e.folded, e.alphabet};
    for (int f = 0; f < 3; ++f) std::memcpy(saved[f], forms[f], L + 2);
    const uint32_t statusWord = e.statusWord;
    const uint16_t status = request.status;
    const bool capital = WrdIsCapital(saved[0][0]);
    auto restore = [&] {
        for (int f = 0; f < 3; ++f) std::memcpy(forms[f], saved[f], L + 2);
        e.length = L;
    };
    auto put = [&](uint32_t at, uint8_t code) {
        e.word[at] = capital && at == 0 ? kCaseInverse[code] : code;
        e.folded[at] = code;
    };
    // A letter typed before the word: the word without it.
    {
        std::memmove(e.word, saved[0] + 1, L - 1);
        std::memmove(e.folded, saved[1] + 1, L - 1);
        e.word[L - 1] = e.folded[L - 1] = 0;
        e.length = L - 1;
        if (capital) e.word[0] = kCaseInverse[e.folded[0]];
        ScoreIfKnown(request, slot);
        restore();
    }
    for (uint32_t c = 1; c < 256 && request.status != WRD_ST_OPTION_REFUSED; ++c) {
        if (!letter[c]) continue;
        const uint8_t code = static_cast<uint8_t>(c);
        // Another letter for the first.
        if (!searchedFirst[c]) {
            put(0, code);
            ScoreIfKnown(request, slot);
            restore();
        }
        // The first letter left out: a letter before the word.
        {
            std::memcpy(e.word + 1, saved[0], L);
            std::memcpy(e.folded + 1, saved[1], L);
            if (capital && !WrdIsCapital(saved[0][1])) e.word[1] = saved[1][0];  // an initial capital moves on
            put(0, code);
            e.word[L + 1] = e.folded[L + 1] = 0;
            e.length = L + 1;
            ScoreIfKnown(request, slot);
            restore();
        }
    }
    e.statusWord = statusWord;
    if (request.status != WRD_ST_OPTION_REFUSED) request.status = status;
}

// Searches one dictionary for candidates; answers false when the lookup
// refused the request's option (which ends the generation).
bool SearchDictionary(EngineRequest& request, uint32_t i, uint8_t following) {
    WordEngine& e = *request.engine;
    SuggestState& s = WrdSuggestState(e);
    const DictSlot& slot = SlotAt(request, i);
    const uint8_t index = WrdSlotLanguageIndex(slot);
    CandidateList& list = s.lists[i];
    e.listIndex = i;
    s.listIndex = i;
    s.languageIndex = index;
    e.descriptor = slot.descriptor;
    e.languageTable = &WrdLanguageTable(index);
    s.alphabetMap = AlphabetMap(slot.descriptor);
    RankLetters(slot.descriptor, s.letterRank);
    TakeWord(e, s);
    if (i == 0) {
        const Alignment self = WrdAlignCandidate(e, e.folded, e.length);
        s.budget = kBudgetFactor * (2 * self.packed + kBudgetSlack);
    }
    list.caseFlags = e.casePattern;
    if (s.splitMode && index != s.splitLanguage) return true;
    if (!s.splitMode && (request.options & kSuggestCaseMode) != 0 && e.compoundIndexCount == 0) return true;
    if (s.restrictLanguage != 0 && index != s.restrictLanguage) return true;

    const PreparedLanguage prepared = PrepareLanguage(request, list, index, following);
    uint32_t split = 0;
    if (WrdSplitElision(request, index) < kElisionCaseRefused && e.elisionSplit > 0 && e.elisionSplit < e.length) {
        split = e.elisionSplit;
        ShiftForms(e, split, true);
        list.elisionSplit = split;
        list.caseFlags = (list.caseFlags & ~0x07u) | (e.elisionCase & 0x07u);
        if (index == lang::kFrench) list.caseFlags |= kOutMapCapitals | kOutSecondTable;
    }
    TakeWord(e, s);
    SwapCandidate(request, list, index);
    bool refused = request.status == WRD_ST_OPTION_REFUSED;

    s.sound = RuleSection{nullptr, 0};
    s.wordSoundLength = 0;
    if ((slot.flags & kDictMarkerSoundRules) != 0 && slot.descriptor != nullptr) {
        s.sound = DicRuleSectionAt(*slot.descriptor, hdr::kRuleSection);
        if (s.sound.data != nullptr) {
            s.wordSoundLength = DicApplyRuleSection(s.sound, s.wordFolded, s.wordLength, s.wordSound);
        }
    }
    const DictDescriptor* d = slot.descriptor;
    s.engineCandidates = d != nullptr && d->engineData != nullptr && index != lang::kJapanese;

    uint8_t firsts[4];
    const uint32_t n = refused ? 0 : FirstLetters(slot, e.folded[0], firsts);
    std::memcpy(s.firstLetters, firsts, n);
    s.firstLetterCount = n;
    uint32_t searched = 0;  // the first letters whose entries the candidate mode read
    for (uint32_t k = 0; k < n; ++k) {
        searched = k + 1;
        e.statusWord = (e.statusWord & ~(kStQuiet | kStFound | kStFilterRejected)) | kStCandidates;
        e.descriptor = slot.descriptor;
        DicLookupWord(firsts[k], request);
        if (request.status == WRD_ST_OPTION_REFUSED) {
            refused = true;
            break;
        }
        if (static_cast<int64_t>(s.bestWeight) * kBudgetPercent > static_cast<int64_t>(s.budget)) {
            if (index == s.splitLanguage) s.splitPending = false;
            break;
        }
    }
    if (!refused && !s.engineCandidates && !s.splitMode) {
        FirstLetterSlips(request, slot, firsts, searched, split);
        refused = request.status == WRD_ST_OPTION_REFUSED;
    }
    e.statusWord &= ~kStFilterRejected;
    s.engineCandidates = false;
    s.sound = RuleSection{nullptr, 0};
    if (split != 0) ShiftForms(e, split, false);
    UndoLanguage(request, prepared);
    return !refused;
}

}  // namespace

bool WrdGenerateCandidates(EngineRequest& request) {
    WordEngine& e = *request.engine;
    SuggestState& s = WrdSuggestState(e);
    const SuggestLimits limits = WrdSuggestLimits(e.length);
    s.tolerance = limits.tolerance;
    s.maxDistance = limits.maxDistance;
    e.allowedDifference = limits.tolerance;
    e.mismatchLimit = limits.maxDistance;
    for (CandidateList& list : s.lists) list = CandidateList{};
    s.bestWeight = 0;
    s.bestIndex = 0;
    s.following = FollowingCode(request);
    const uint32_t count = request.dictCount < kMaxCandidateLists ? request.dictCount : kMaxCandidateLists;
    {
        SinkScope scope(e);
        for (uint32_t i = 0; i < count; ++i) {
            if (!SearchDictionary(request, i, s.following)) return false;
        }
    }
    WrdRankCandidates(request);
    return true;
}

void WrdSuggestWords(EngineRequest& request) {
    WordEngine& e = *request.engine;
    SuggestState& s = WrdSuggestState(e);
    for (CandidateList& list : s.lists) list.count = 0;
    s.bestWeight = 0;
    s.bestIndex = 0;
    s.splitMode = false;
    s.splitPending = false;
    request.status = WRD_ST_NOT_FOUND;
    if ((request.options & kSuggestSplits) != 0 && (request.options & kSuggestCaseMode) != 0) {
        WrdFail(request, WRD_ST_BAD_OPTIONS);
    }
    const uint8_t high = static_cast<uint8_t>(request.paramA >> 8);
    const uint8_t firstCompound = e.compoundIndexCount > 0 ? e.compoundIndexes[0] : 0;
    e.suggestCaseMode = (request.options & kSuggestCaseMode) != 0 ? static_cast<uint8_t>(request.paramA & 0xFF) : 0;
    s.restrictLanguage = (request.options & kSuggestRestrict) != 0 ? high : 0;
    if ((request.options & kSuggestCaseMode) != 0 && s.restrictLanguage == 0) s.restrictLanguage = firstCompound;
    s.splitLanguage = (request.options & kSuggestRestrict) != 0 ? high : firstCompound;
    if ((request.options & kSuggestRestrict) == 0 && s.splitLanguage != lang::kGerman &&
        s.splitLanguage != lang::kGermanUser) {
        s.splitLanguage = 0;
    }
    if ((request.options & kSuggestSplits) == 0) s.splitLanguage = 0;

    e.statusWord = (e.statusWord & ~kStFound) | kStCandidates;
    WrdBuildWord(request);
    if (e.length == 1) {
        request.status = WRD_ST_NONE;
        request.used = 0;
        return;
    }
    WrdInitOutput(request);
    uint8_t remembered[kWordBufferSize];
    const uint32_t rememberedLength = e.length;
    const uint32_t rememberedCase = e.casePattern;
    std::memcpy(remembered, e.word, e.length);
    s.splitPending = s.splitLanguage != 0;
    const bool generated = WrdGenerateCandidates(request);
    if (generated && s.splitPending && request.status != kSuggestCompoundKnown) {
        // The split pass searches the split language alone, on the word as
        // it was built; the main pass's best dictionary and first list stay
        // what the caller reads.
        uint8_t languages[sizeof e.compoundIndexes];
        std::memcpy(languages, e.compoundIndexes, sizeof languages);
        const uint8_t languageCount = e.compoundIndexCount;
        const int32_t bestWeight = s.bestWeight;
        const uint32_t bestIndex = s.bestIndex;
        const CandidateList first = s.lists[0];
        e.compoundIndexes[0] = s.splitLanguage;
        e.compoundIndexCount = 1;
        std::memcpy(e.word, remembered, rememberedLength);
        e.length = rememberedLength;
        e.casePattern = rememberedCase;
        WrdRefoldWord(0, e);
        WrdSuggestSplits(request);
        std::memcpy(e.compoundIndexes, languages, sizeof languages);
        e.compoundIndexCount = languageCount;
        s.bestWeight = bestWeight;
        s.bestIndex = bestIndex;
        s.lists[0] = first;
    }
    e.listIndex = s.bestIndex;
    request.used = static_cast<uint16_t>(e.cursor - request.output);
    put32le(e.cursor, 0);
}

void WrdClearCandidateValues(NlpSession& session) {
    if (session.engineRequest == nullptr || session.engineRequest->engine == nullptr) return;
    WrdSuggestState(*session.engineRequest->engine).lists[0].count = 0;
}

int WrdCandidateValues(const NlpSession& session, uint16_t* out, int capacity) {
    if (session.engineRequest == nullptr || session.engineRequest->engine == nullptr || out == nullptr) return 0;
    const SuggestState& s = WrdSuggestState(*session.engineRequest->engine);
    const CandidateList& list = s.lists[0];
    const int n = static_cast<int>(list.count < kListCapacityEx ? list.count : kListCapacityEx);
    int written = 0;
    for (; written < n && written < capacity; ++written) out[written] = list.items[written].letterDistance;
    return written;
}

}  // namespace nlp
