// The spelling aid's search (spelling_aid.h): the analysis entry with its
// transformed passes, the general pass over the compound languages of the
// dictionary list, the depth-first split search with its linking letters,
// the collection of the entries that begin the rest of the word, and the
// boundary marks of a cover. Verification, the German "ck" rule,
// hyphenation, suggestion and decomposition (decompose.cpp) call it.
#include <cstring>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/lookup.h"
#include "dict/next_word.h"
#include "dict/spelling_aid.h"
#include "dict/work_word.h"

namespace nlp {

namespace {

constexpr uint32_t kTakenPerLevel = 6;
constexpr uint8_t kDefaultMinimumPart = 2;
constexpr uint8_t kDefaultPartLimit = 2;
constexpr uint32_t kTrNoAidRetries = 0x0400;  // transformation word: no transformed passes
constexpr uint32_t kModeAidCleared = 0x1000;
constexpr uint8_t kCodeS = 19;
constexpr uint8_t kCodeT = 20;
constexpr uint8_t kCodeH = 8;
constexpr uint8_t kIcelandicLinkKind2 = 32;
constexpr uint8_t kKindUserAdd = 4;
constexpr uint8_t kKindUserAdb = 8;

// Icelandic linking codes offered as one-code parts.
constexpr uint8_t kIcelandicLinks[] = {kCodeS, kIcelandicLinkKind2};

// Afrikaans endings after which an "s" links the next part (folded codes:
// -heid, -ing, -skap, -teit, -sie, -nis).
struct Ending {
    uint8_t length = 0;
    uint8_t codes[4] = {};
};
constexpr Ending kAfrikaansEndings[] = {
    {4, {8, 5, 9, 4}}, {3, {9, 14, 7}}, {4, {19, 11, 1, 16}}, {4, {20, 5, 9, 20}}, {3, {19, 9, 5}}, {3, {14, 9, 19}},
};

// Folded vowel pairs that Afrikaans writes with a hyphen between parts.
constexpr uint8_t kAfrikaansPairs[][2] = {{1, 1},  {1, 9},  {5, 5},  {5, 9},   {5, 21},  {9, 5},  {9, 9},
                                          {15, 5}, {15, 9}, {15, 15}, {15, 21}, {21, 9}, {21, 21}};

struct Search {
    EngineRequest& request;
    WordEngine& e;
    AidState& a;
    bool output = false;
    uint8_t minimumPart = 0;
    uint8_t maxParts = 0;
    uint8_t partLimit = 0;
    uint8_t folded[kWordBufferSize] = {};  // the analysed word, case-folded
    uint32_t casePattern = 0;
    bool separatorFollows = false;
    bool found = false;
    bool stop = false;
    uint32_t covers = 0;
    uint32_t lookups = 0;  // part lookups of this analysis, against kAidLookupBudget
    bool compoundHyphenation = false;  // the caller's status word had the compound-hyphenation bit
    AidPart path[kAidMaxParts] = {};
};

// The split search tries up to 6 parts on each of 10 levels; without a bound
// a word that no split covers could cost 6^10 lookups (a dictionary of many
// short entries that begin one another makes that happen). An analysis that
// has made this many part lookups ends as if nothing more covered the word.
constexpr uint32_t kAidLookupBudget = 4000;

DictSlot* SlotOf(EngineRequest& request, uint32_t i) {
    const WordEngine& e = *request.engine;
    if (request.dictList == nullptr || i >= request.dictCount) return nullptr;
    const uint8_t handle = request.dictList[i];
    if (handle == 0 || handle > kMaxDicts || e.slots == nullptr) return nullptr;
    return &e.slots[handle - 1];
}

bool IsUserKind(uint32_t kind) { return kind == 4 || kind == 5 || kind == 8 || kind == 9; }

bool EndsWithAfrikaansEnding(const uint8_t* folded, uint32_t end, uint32_t start) {
    for (const Ending& ending : kAfrikaansEndings) {
        if (end - start < ending.length) continue;
        if (std::memcmp(folded + end - ending.length, ending.codes, ending.length) == 0) return true;
    }
    return false;
}

void OnAidEntry(EngineRequest& request, void*) { WrdAddAidCandidate(request); }

void AddLinkCandidate(WordEngine& e, uint8_t code) {
    if (e.aidCount >= kAidListSize) return;
    AidCandidate& c = e.aidList[e.aidCount++];
    c = AidCandidate{};
    c.length = 1;
    c.listIndex = 0;
    c.result[0] = code;
}

// Scans one compiled dictionary for the entries that begin the work word:
// the first-character range narrowed to the words that share the first two
// codes, whose blocks are then decoded in the aid's prefix mode (every
// entry that is a prefix of the word reaches the aid list).
void CollectCompiled(EngineRequest& request, DictDescriptor* d) {
    WordEngine& e = *request.engine;
    e.descriptor = d;
    WordListView view;
    if (!DicCurrentView(request, &view) || e.length == 0) return;
    for (uint32_t i = 0; i < e.length; ++i) e.alphabet[i] = view.alphabetMap[e.folded[i]];
    e.alphabet[e.length] = 0;
    if (!DicFirstCharRange(request, view, e.alphabet[0])) return;
    if (e.firstBlock < e.lastBlock && e.length >= 2) {
        const uint32_t saved = e.length;
        e.length = 2;
        DicNarrowBlocks(request, view);
        e.length = saved;
    }
    const uint32_t blockSize = view.blockSize;
    while (e.firstBlock <= e.lastBlock) {
        if (!DicFetchBlock(request, e.firstBlock, e.blockA)) break;
        if (e.blockOffset >= 2u * blockSize) break;
        e.cursorBytes = e.blockA;
        e.cursorNext = e.blockOffset;
        e.cursorEnd = 2u * (blockSize - 1u);
        if (e.firstBlock == e.stopBlock && e.stopNibble < e.cursorEnd) e.cursorEnd = e.stopNibble;
        if (e.blockOffset == kFirstEntryNibble) e.entryNumber = get24be(e.blockA);
        DicDecodeBlockExact(request, view);
        e.blockOffset = kFirstEntryNibble;
        ++e.firstBlock;
    }
}

// Collects the entries that begin the rest of the word at `start` (with
// `restored` put before it when non-zero) into the aid list.
void AidLookup(Search& s, uint32_t start, uint8_t restored) {
    WordEngine& e = s.e;
    e.aidCount = 0;
    uint32_t n = 0;
    if (restored != 0) e.word[n++] = restored;
    for (uint32_t i = start; i < s.a.length; ++i) e.word[n++] = s.a.word[i];
    e.length = n;
    for (uint32_t i = n; i < kAidShortestWord; ++i) e.word[i] = 0;
    WrdRefoldWord(0, e);
    for (uint32_t i = n; i < kAidShortestWord; ++i) e.folded[i] = 0;
    for (uint32_t i = 0; i < s.request.dictCount; ++i) {
        DictSlot* slot = SlotOf(s.request, i);
        if (slot == nullptr || slot->descriptor == nullptr || WrdSlotLanguageIndex(*slot) != s.a.language) continue;
        e.listIndex = i;
        e.statusWord = kStQuiet | kStCaseChecked;
        if (IsUserKind(slot->kind)) {
            // The user-dictionary search puts every entry that begins the
            // rest of the word into the aid list itself.
            DicLookupWord(e.folded[0], s.request);
            e.statusWord &= ~kStFound;
            continue;
        }
        if (slot->descriptor->engineData != nullptr) continue;  // a language engine splits words itself
        CollectCompiled(s.request, slot->descriptor);
    }
    e.statusWord = kStQuiet;
    if (s.a.language == lang::kIcelandic && n > 1) {
        for (uint8_t code : kIcelandicLinks) {
            if (e.folded[0] == code) AddLinkCandidate(e, code);
        }
    }
}

uint8_t PartKind(Search& s, const AidCandidate& c) {
    uint8_t kind = kPartAny;
    DictSlot* slot = c.length == 1 && c.entryNumber == 0 ? nullptr : SlotOf(s.request, c.listIndex);
    const bool caseCheck = slot != nullptr && slot->descriptor != nullptr && slot->descriptor->header != nullptr &&
                           (slot->descriptor->header[hdr::kMarker] & kDictMarkerCaseClasses) != 0 &&
                           slot->kind != kKindUserAdd && slot->kind != kKindUserAdb;
    if (caseCheck) {
        kind = static_cast<uint8_t>(c.field1);
    } else if (c.length == 1 && c.entryNumber == 0) {
        kind = kPartInner;  // a linking letter added by rule
    } else if (c.entryNumber == 0 && c.length < 5) {
        kind = kPartRejected;
    }
    if (s.a.language == lang::kIcelandic && c.length == 1 && kCaseFold[c.result[0]] == kIcelandicLinkKind2) {
        kind = kPartInner;
    }
    if (s.compoundHyphenation && kind != kPartRejected) kind = kPartAny;
    return kind;
}

bool Acceptable(const Search& s, uint8_t kind, bool reachesEnd, uint32_t level, bool capital) {
    if (!reachesEnd) {
        if (level == 0 && s.covers < s.partLimit && kind >= 2 && kind <= 4) return true;
        return kind > kPartRejected && kind != 5;
    }
    if (s.separatorFollows) return kind != kPartRejected;
    if (kind == kPartRejected || kind == kPartInner || kind == 4) return false;
    return !capital || (s.casePattern & kCaseInitialCapital) != 0;
}

bool OnlyNonLetters(const AidCandidate& c) {
    for (uint32_t i = 0; i < c.length; ++i) {
        if (kLetterClass[kCaseFold[c.result[i]]] != kClassNonLetter) return false;
    }
    return true;
}

void RecordBest(Search& s, uint32_t parts, uint32_t covered) {
    if (covered <= s.a.covered || (parts < 2 && covered == s.a.length)) return;
    std::memcpy(s.a.parts, s.path, parts * sizeof(AidPart));
    s.a.partCount = static_cast<uint8_t>(parts);
    s.a.covered = static_cast<uint8_t>(covered);
}

// The boundary marks of a cover of `parts` parts (restored letters, vowel
// clashes of Afrikaans, adjacent one-code parts of Swedish and Icelandic).
void MarkBoundaries(Search& s, uint32_t parts) {
    AidState& a = s.a;
    a.markCount = 0;
    for (uint32_t k = 1; k < parts && a.markCount < kAidMaxParts; ++k) {
        const AidPart& before = s.path[k - 1];
        const AidPart& after = s.path[k];
        const uint32_t b = after.start;
        bool mark = false;
        if (a.languageClass == kAidClassGerman || a.languageClass == kAidClassScandinavian) {
            mark = after.restored != 0;
        } else if (a.languageClass == kAidClassAfrikaans && b > 0 && b < a.length) {
            const uint8_t x = s.folded[b - 1];
            const uint8_t y = s.folded[b];
            for (const auto& pair : kAfrikaansPairs) mark = mark || (pair[0] == x && pair[1] == y);
            if (x == kCodeS && y == kCodeS &&
                (before.kind == kPartInner || EndsWithAfrikaansEnding(s.folded, b - 1, before.start))) {
                mark = true;
            }
        }
        if ((a.language == lang::kSwedish || a.language == lang::kIcelandic) && before.end - before.start == 1 &&
            after.end - after.start == 1) {
            mark = true;
        }
        if (mark) a.marks[a.markCount++] = static_cast<uint8_t>(b);
    }
}

bool SameCover(const uint8_t* sig, const Search& s, uint32_t parts) {
    if (sig[0] != parts) return false;
    for (uint32_t k = 0; k < parts; ++k) {
        if (sig[1 + 2 * k] != s.path[k].end || sig[2 + 2 * k] != s.path[k].restored) return false;
    }
    return true;
}

// Writes the cover as one decomposition: u16 language id (little-endian),
// u8 part count, then per part {i8 start x width; u8 kind; u8 restored;
// i8 entry length x width} and the entry's text in the caller's code page.
void WriteDecomposition(Search& s, uint32_t parts) {
    WordEngine& e = s.e;
    if (e.room < 3) {
        s.a.status = WRD_ST_OUTPUT_FULL;
        return;
    }
    const uint16_t id = s.a.language >= 1 && s.a.language <= 36 ? DicLanguageId(s.a.language) : 0;
    uint8_t* start = e.cursor;
    const uint32_t startRoom = e.room;
    put16le(e.cursor, id);
    e.cursor[2] = static_cast<uint8_t>(parts);
    e.cursor += 3;
    e.room -= 3;
    for (uint32_t k = 0; k < parts; ++k) {
        const AidPart& p = s.path[k];
        uint8_t text[2 * kDecodedEntrySize];
        uint32_t bytes = 0;
        uint32_t width = 1;
        for (uint32_t i = 0; i < p.entryLength; ++i) {
            uint8_t out[2];
            uint32_t w = 1;
            WrdCodeToOutput(s.request, out, p.text[i], &w);
            if (i == 0) width = w;
            for (uint32_t j = 0; j < w; ++j) text[bytes++] = out[j];
        }
        if (e.room < bytes + 4) {
            e.cursor = start;  // the decomposition that does not fit is taken back whole
            e.room = startRoom;
            s.a.status = WRD_ST_OUTPUT_FULL;
            return;
        }
        e.cursor[0] = static_cast<uint8_t>(p.start * width);
        e.cursor[1] = p.kind;
        e.cursor[2] = p.restored;
        e.cursor[3] = static_cast<uint8_t>(p.entryLength * width);
        std::memcpy(e.cursor + 4, text, bytes);
        e.cursor += 4 + bytes;
        e.room -= 4 + bytes;
    }
    ++s.a.decompositions;
}

// A complete cover of `parts` parts was found.
void OnCover(Search& s, uint32_t parts) {
    ++s.covers;
    RecordBest(s, parts, s.a.length);
    MarkBoundaries(s, parts);
    if (!s.output) {
        s.found = true;
        s.stop = true;
        return;
    }
    s.found = true;
    if (s.request.paramA == 1) {
        for (uint32_t w = 0; w < s.a.writtenCount; ++w) {
            if (SameCover(s.a.written[w], s, parts)) return;
        }
        if (s.a.writtenCount == kAidMaxCovers) {
            s.stop = true;  // a sixth decomposition ends the search
            return;
        }
        uint8_t* sig = s.a.written[s.a.writtenCount++];
        sig[0] = static_cast<uint8_t>(parts);
        for (uint32_t k = 0; k < parts; ++k) {
            sig[1 + 2 * k] = s.path[k].end;
            sig[2 + 2 * k] = s.path[k].restored;
        }
    }
    WriteDecomposition(s, parts);
    if (s.a.status == WRD_ST_OUTPUT_FULL) s.stop = true;
    if (s.a.markCount != 0) s.stop = true;
}

void SearchLevel(Search& s, uint32_t level, uint32_t start, uint8_t restored);

// The linking-letter retries after a part [start, end) found no
// continuation.
void TryLinking(Search& s, uint32_t level, uint32_t end) {
    const AidState& a = s.a;
    if (end >= a.length || end < 2 || level + 1 >= s.maxParts) return;
    const uint8_t last = s.folded[end - 1];
    const uint8_t next = s.folded[end];
    if (a.languageClass == kAidClassGerman || a.languageClass == kAidClassScandinavian) {
        if (s.folded[end - 2] != last || kLetterClass[last] == kClassVowel) return;
        if (a.languageClass == kAidClassGerman) {
            const bool fits = kLetterClass[next] == kClassVowel || (last == kCodeT && next == kCodeH);
            if (!fits || (a.language == lang::kSwissGerman && last == kCodeS)) return;
        }
        SearchLevel(s, level + 1, end, last);
    } else if (a.languageClass == kAidClassAfrikaans && next == kCodeS && end + 1 < a.length &&
               EndsWithAfrikaansEnding(s.folded, end, s.path[level].start)) {
        AidPart& link = s.path[level + 1];
        link = AidPart{};
        link.start = static_cast<uint8_t>(end);
        link.end = static_cast<uint8_t>(end + 1);
        link.entryLength = 1;
        link.kind = kPartInner;
        link.text[0] = a.word[end];
        if (level + 2 < s.maxParts) SearchLevel(s, level + 2, end + 1, 0);
    }
}

void SearchLevel(Search& s, uint32_t level, uint32_t start, uint8_t restored) {
    if (s.stop || level >= s.maxParts || start >= s.a.length) return;
    if (++s.lookups > kAidLookupBudget) {
        s.stop = true;
        return;
    }
    AidLookup(s, start, restored);
    AidCandidate list[kAidListSize];
    const uint32_t count = s.e.aidCount;
    std::memcpy(list, s.e.aidList, count * sizeof(AidCandidate));
    uint32_t taken = 0;
    uint8_t lengths[kTakenPerLevel] = {};
    for (uint32_t c = 0; c < count && taken < kTakenPerLevel && !s.stop; ++c) {
        const AidCandidate& cand = list[c];
        bool same = false;
        for (uint32_t t = 0; t < taken; ++t) same = same || lengths[t] == cand.length;
        if (same || OnlyNonLetters(cand)) continue;
        const bool link = cand.length == 1 && cand.entryNumber == 0;
        if (!link && cand.length < s.minimumPart) continue;
        if (cand.length <= (restored != 0 ? 1u : 0u)) continue;
        const uint32_t end = start + cand.length - (restored != 0 ? 1u : 0u);
        if (end > s.a.length) continue;
        const bool reachesEnd = end == s.a.length;
        const uint8_t kind = PartKind(s, cand);
        // A spelling that cannot stand here leaves its length to another
        // entry of it (Zimmer, a word that only begins compounds, before
        // zimmer, which ends them).
        if (!Acceptable(s, kind, reachesEnd, level, cand.capital != 0)) continue;
        lengths[taken++] = cand.length;
        AidPart& p = s.path[level];
        p.start = static_cast<uint8_t>(start);
        p.end = static_cast<uint8_t>(end);
        p.entryLength = cand.length;
        p.listIndex = cand.listIndex;
        p.entryNumber = cand.entryNumber;
        p.field1 = cand.field1;
        p.field2 = cand.field2;
        p.userData = cand.userData;
        p.kind = kind;
        p.restored = restored != 0 ? 1 : 0;
        std::memcpy(p.text, cand.result, cand.length);
        RecordBest(s, level + 1, end);
        if (reachesEnd) {
            if (level >= 1) OnCover(s, level + 1);
            continue;
        }
        const uint32_t before = s.covers;
        SearchLevel(s, level + 1, end, 0);
        if (!s.stop && s.covers == before) TryLinking(s, level, end);
    }
}

// The general pass over the compound languages of the dictionary list.
bool SpellingAid(EngineRequest& request, bool output, const AidLimits& limits) {
    WordEngine& e = *request.engine;
    AidState& a = e.aid;
    e.statusWord &= ~kStFound;

    // The analysed word, then the forms of the aid's own lookups.
    a.length = static_cast<uint16_t>(e.length);
    std::memcpy(a.word, e.word, e.length);
    a.word[e.length] = 0;
    Search s{request, e, a, output, limits.minimumPart != 0 ? limits.minimumPart : kDefaultMinimumPart,
             static_cast<uint8_t>(limits.maxParts != 0 && limits.maxParts < kAidMaxParts ? limits.maxParts
                                                                                       : kAidMaxParts),
             limits.partLimit != 0 ? limits.partLimit : kDefaultPartLimit};
    for (uint32_t i = 0; i < e.length; ++i) s.folded[i] = e.folded[i];
    s.casePattern = e.casePattern;
    s.compoundHyphenation = (e.statusWord & kStCompoundHyphenation) != 0;
    s.separatorFollows = (e.modeWord & kModeSeparatorFollows) != 0;

    uint8_t* const word = e.word;
    uint8_t* const folded = e.folded;
    uint8_t* const alphabet = e.alphabet;
    const uint32_t length = e.length;
    const uint32_t listIndex = e.listIndex;
    DictDescriptor* const descriptor = e.descriptor;
    const CandidateSink sink = e.sink;
    const uint32_t statusWord = e.statusWord;
    const uint32_t entryNumber = e.entryNumber;
    e.word = a.forms;
    e.folded = a.forms + kWordBufferSize;
    e.alphabet = a.forms + 2 * kWordBufferSize;
    e.sink = CandidateSink{nullptr, OnAidEntry, nullptr};
    const uint32_t aidModeBits = e.modeWord & (kModeAid | kModeAidCompounds);
    e.modeWord |= kModeAid;
    const uint32_t languages = e.compoundIndexCount < kAidMaxParts ? e.compoundIndexCount : kAidMaxParts;
    if (languages > 1) e.modeWord |= kModeAidCompounds;

    AidPart firstParts[kAidMaxParts];
    uint8_t firstCount = 0;
    uint8_t firstCovered = 0;
    for (uint32_t l = 0; l < languages && !s.found && a.status != WRD_ST_OUTPUT_FULL; ++l) {
        a.language = e.compoundIndexes[l];
        a.languageClass = WrdAidLanguageClass(a.language);
        a.partCount = 0;
        a.covered = 0;
        a.markCount = 0;
        s.stop = false;
        SearchLevel(s, 0, 0, 0);
        if (l == 0) {
            std::memcpy(firstParts, a.parts, sizeof firstParts);
            firstCount = a.partCount;
            firstCovered = a.covered;
        }
    }
    if (!s.found && languages > 1) {
        if (e.compoundIndexes[0] == e.languageIndex) {
            std::memcpy(a.parts, firstParts, sizeof firstParts);
            a.partCount = firstCount;
            a.covered = firstCovered;
        } else if ((statusWord & kStCompoundHyphenation) == 0) {
            a.covered = 0;
        }
    }

    e.word = word;
    e.folded = folded;
    e.alphabet = alphabet;
    e.length = length;
    e.listIndex = listIndex;
    e.descriptor = descriptor;
    e.sink = sink;
    e.entryNumber = entryNumber;
    e.statusWord = (statusWord & ~kStFound) | (s.found ? kStFound : 0);
    // The aid's own lookups end here: later exact lookups of the caller do
    // not run in its prefix mode.
    e.modeWord = (e.modeWord & ~(kModeAid | kModeAidCompounds)) | aidModeBits;
    WrdRefoldWord(0, e);
    return s.found;
}

bool HasListedLanguage(EngineRequest& request, uint8_t index) {
    for (uint32_t i = 0; i < request.dictCount; ++i) {
        const DictSlot* slot = SlotOf(request, i);
        if (slot != nullptr && WrdSlotLanguageIndex(*slot) == index) return true;
    }
    return false;
}

// The analysis of a second spelling of the word (table form of the
// selector, or the Swiss-German form for 21).
bool AidTransformed(EngineRequest& request, uint8_t selector, bool output, const AidLimits& limits) {
    WordEngine& e = *request.engine;
    if (selector == lang::kSwissGerman) {
        WrdSwissForm(request);
    } else {
        WrdTableForm(request, selector);
    }
    bool found = false;
    if ((e.transformWord & kTrChanged) != 0) found = SpellingAid(request, output, limits);
    WrdRestoreWord(e);
    if (found) e.statusWord |= kStFound;
    return found;
}

}  // namespace

uint8_t WrdAidLanguageClass(uint8_t languageIndex) {
    switch (languageIndex) {
        case lang::kGerman: case lang::kSwissGerman: return kAidClassGerman;
        case lang::kSwedish: case lang::kNorwegian: case lang::kNorwegianNynorsk: return kAidClassScandinavian;
        case lang::kAfrikaans: return kAidClassAfrikaans;
        default: return kAidClassOther;
    }
}

bool WrdAnalyseCompound(EngineRequest& request, bool writeOutput, const AidLimits& limits) {
    WordEngine& e = *request.engine;
    AidState& a = e.aid;
    a.partCount = 0;
    a.covered = 0;
    a.markCount = 0;
    a.writtenCount = 0;
    a.status = 0;
    e.statusWord &= ~kStFound;
    if (e.length < kAidShortestWord || e.length > kMaxWordCodes) return false;
    e.modeWord &= ~kModeAidCleared;
    bool found = SpellingAid(request, writeOutput, limits);
    if (a.status == WRD_ST_OUTPUT_FULL) return found;
    if ((e.transformWord & kTrNoAidRetries) == 0) {
        const uint32_t flags = e.compoundFlags;
        const bool plain = (e.transformWord & kTrRejoin) == 0;
        const uint8_t first = e.compoundIndexCount != 0 ? e.compoundIndexes[0] : 0;
        if (!found && (flags & kCompoundDutch) != 0 && plain) {
            if (HasListedLanguage(request, lang::kDutchNew)) found = AidTransformed(request, lang::kDutchNew, writeOutput, limits);
            if (!found && a.status != WRD_ST_OUTPUT_FULL && HasListedLanguage(request, lang::kDutch)) {
                found = AidTransformed(request, lang::kDutch, writeOutput, limits);
            }
        }
        if (!found && a.status != WRD_ST_OUTPUT_FULL && (flags & kCompoundAfrikaans) != 0 &&
            (plain || first == lang::kAfrikaans)) {
            found = AidTransformed(request, lang::kAfrikaans, writeOutput, limits);
        }
        if (!found && a.status != WRD_ST_OUTPUT_FULL && (flags & kCompoundSwissGerman) != 0 &&
            (plain || first == lang::kSwissGerman)) {
            found = AidTransformed(request, lang::kSwissGerman, writeOutput, limits);
        }
    }
    if ((e.casePattern & kCaseCapitalInside) != 0 && (e.casePattern & kCaseLower) != 0) found = false;
    e.statusWord = found ? (e.statusWord | kStFound) : (e.statusWord & ~kStFound);
    return found;
}

void WrdAddAidCandidate(EngineRequest& request) {
    WordEngine& e = *request.engine;
    const uint32_t length = e.entryLength;
    if (length < 2 || length > kDecodedEntrySize) return;  // entries of one code do not count
    uint32_t at = e.aidCount;
    if (at == kAidListSize) {
        if (length <= e.aidList[kAidListSize - 1].length) return;
        at = kAidListSize - 1;  // the shortest drops out
    }
    while (at > 0 && e.aidList[at - 1].length < length) {
        if (at < kAidListSize) e.aidList[at] = e.aidList[at - 1];
        --at;
    }
    if (e.aidCount < kAidListSize) ++e.aidCount;
    AidCandidate& c = e.aidList[at];
    c = AidCandidate{};
    c.length = static_cast<uint8_t>(length);
    c.listIndex = static_cast<uint8_t>(e.listIndex);
    c.entryNumber = e.entryNumber;
    c.field2 = static_cast<uint16_t>(e.endingCounter);
    const DictDescriptor* d = e.descriptor;
    if (d != nullptr && d->header != nullptr && (d->header[hdr::kMarker] & kDictMarkerCaseClasses) != 0) {
        c.field1 = WrdCaseClass(request, e.entryNumber);
    }
    std::memcpy(c.result, e.entry, length);
    c.capital = WrdIsCapital(e.entry[0]) ? 1 : 0;
}

uint32_t WrdDropRestored(EngineRequest& request) {
    WordEngine& e = *request.engine;
    AidState& a = e.aid;
    uint32_t removed = 0;
    for (uint32_t m = a.markCount; m-- > 0;) {
        const uint32_t p = a.marks[m];
        bool restoredHere = false;
        for (uint32_t k = 0; k < a.partCount; ++k) restoredHere = restoredHere || (a.parts[k].start == p && a.parts[k].restored != 0);
        if (restoredHere || p >= a.length) continue;  // a restored letter is not in the word
        std::memmove(a.word + p, a.word + p + 1, a.length - p - 1u);
        --a.length;
        ++removed;
    }
    a.markCount = 0;
    std::memcpy(e.word, a.word, a.length);
    e.length = a.length;
    WrdRefoldWord(0, e);
    return removed;
}

bool WrdProbeCompound(EngineRequest& request, uint32_t* endPosition) {
    const bool found = WrdAnalyseCompound(request, false);
    *endPosition = request.engine->aid.covered;
    request.engine->modeWord &= ~kModeAid;
    return found;
}

}  // namespace nlp
