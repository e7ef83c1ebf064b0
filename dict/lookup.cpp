// The word lookup in one dictionary (lookup.h): DicLookupWord with its
// three roads (user dictionary, language engine, compiled word list), the
// alternatives kept under collect-alternatives, and the two retries that
// look the word up without an elided prefix and in a second spelling. The
// word operations (verification, suggestion, hyphenation, the spelling aid)
// and the lookup services call it for each dictionary of their list.
#include <atomic>
#include <cstring>
#include <optional>

#include "base/bytes.h"
#include "base/languages.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/engine_frame.h"
#include "dict/lookup.h"
#include "dict/lookup_index.h"

namespace nlp {

namespace {

constexpr uint32_t kEngineRank = 10;
constexpr int32_t kEngineWeightStep = 100;

constexpr uint32_t kCjkStep = 4;
constexpr uint32_t kShortestPrefix = 2;

#ifdef NLP_TEST_HOOKS
// A test's search in place of the user dictionaries'; null for none.
std::atomic<DicUserSearch> g_testUserSearch{nullptr};
#endif

DicUserSearch UserSearch() {
#ifdef NLP_TEST_HOOKS
    if (const DicUserSearch search = g_testUserSearch.load(std::memory_order_acquire); search != nullptr) return search;
#endif
    return kUserWordOps.search;
}

bool IsUserKind(uint32_t kind) {
    switch (kind) {
        case kKindAdd: case kKindStw: case kKindAdb: case kKindStb: case kKindAbr: case kKindAbb: return true;
        default: return false;
    }
}

bool IsCjk(uint8_t languageIndex) { return LangIsCjk(DicLanguageId(languageIndex)); }

DictSlot* CurrentSlot(EngineRequest& request) {
    const WordEngine& e = *request.engine;
    if (request.dictList == nullptr || e.listIndex >= request.dictCount) return nullptr;
    const uint8_t handle = request.dictList[e.listIndex];
    if (handle == 0 || handle > kMaxDicts) return nullptr;
    DictSlot* slots = e.slots != nullptr ? e.slots : (request.side != nullptr ? request.side->slots : nullptr);
    return slots != nullptr ? &slots[handle - 1] : nullptr;
}

bool Found(const WordEngine& e) { return (e.statusWord & kStFound) != 0; }

void TakeAlternative(WordEngine& e, const LookupAlternative& a) {
    e.entryNumber = a.entryNumber;
    e.endingCounter = a.endingCounter;
    e.entryLength = a.length;
    std::memcpy(e.entry, a.word, a.length);
    e.entry[a.length] = 0;
    e.baseLength = a.baseLength;
    std::memcpy(e.base, a.base, a.baseLength);
    e.base[a.baseLength] = 0;
    e.statusWord |= kStFound;
}

}  // namespace

void DicSettleCollected(WordEngine& e) {
    if (e.hasExactAlternative) {
        TakeAlternative(e, e.exactAlternative);
    } else if (e.alternativeCount > 0 && !Found(e)) {
        TakeAlternative(e, e.alternatives[0]);
        --e.alternativeCount;
        std::memmove(&e.alternatives[0], &e.alternatives[1], e.alternativeCount * sizeof(LookupAlternative));
    }
}

namespace {

// ---- Engine road -----------------------------------------------------------

// The suggestions of the US English automaton are not retried.
bool SuggestRetriesCapitals(uint8_t index) { return index != lang::kUsEnglish && lang::RetriesCapitals(index); }

// The forms of the capital retry of a verification or suggestion: a word
// with capitals inside after a lower-case letter is refused with 256.
uint32_t CapitalRetryForms(EngineRequest& request, uint8_t forms[2][kWordBufferSize]) {
    const WordEngine& e = *request.engine;
    if ((e.casePattern & kCaseCapitalInside) != 0 && (e.casePattern & kCaseLower) != 0) {
        request.status = WRD_ST_NOT_FOUND;
        return 0;
    }
    return DicCapitalRetryForms(e, forms);
}

// The hit of an engine's find: the spelling the engine accepted, with no
// entry number, form or base of a word list (an engine has none), so that
// whoever reads the hit after a find reads this word and not what an
// earlier lookup decoded.
void TakeEngineHit(WordEngine& e, const uint8_t* accepted, uint32_t length) {
    const uint32_t n = length <= kDecodedEntrySize ? length : kDecodedEntrySize;
    std::memcpy(e.entry, accepted, n);
    e.entry[n] = 0;
    e.entryLength = n;
    e.entryNumber = 0;
    e.endingCounter = 0;
    e.baseLength = 0;
    e.base[0] = 0;
    e.statusWord |= kStFound;
}

void EngineVerify(EngineRequest& request, DictSlot& slot, const EngineOps& ops, uint8_t index) {
    WordEngine& e = *request.engine;
    if (ops.verify == nullptr) return;
    if (lang::IsChineseIndex(index) && e.record != nullptr && e.record->status != 0) return;
    if (ops.verify(request, slot, e.word, e.length)) {
        TakeEngineHit(e, e.word, e.length);
        return;
    }
    if (!lang::RetriesCapitals(index)) return;
    uint8_t forms[2][kWordBufferSize];
    const uint32_t n = CapitalRetryForms(request, forms);
    for (uint32_t i = 0; i < n; ++i) {
        if (ops.verify(request, slot, forms[i], e.length)) {
            TakeEngineHit(e, forms[i], e.length);
            return;
        }
    }
}

void EngineSuggest(EngineRequest& request, DictSlot& slot, const EngineOps& ops, uint8_t index) {
    WordEngine& e = *request.engine;
    if (ops.suggest == nullptr) return;
    e.engineWeight = 0;
    e.engineRank = kEngineRank;
    EngineCandidates out;
    uint32_t count = ops.suggest(request, slot, e.word, e.length, &out);
    if (count == 0 && SuggestRetriesCapitals(index)) {
        uint8_t forms[2][kWordBufferSize];
        const uint32_t n = CapitalRetryForms(request, forms);
        for (uint32_t i = 0; i < n && count == 0; ++i) count = ops.suggest(request, slot, forms[i], e.length, &out);
    }
    if (count > kMaxEngineCandidates) count = kMaxEngineCandidates;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = out.lengths[i] <= kDecodedEntrySize ? out.lengths[i] : kDecodedEntrySize;
        std::memcpy(e.entry, out.words[i], length);
        e.entry[length] = 0;
        e.entryLength = length;
        if (e.sink.score != nullptr) e.sink.score(request, e.sink.context);
        e.engineWeight -= kEngineWeightStep;
    }
}

// ---- Word-list road --------------------------------------------------------

// Adds the range of the work word cut to `length` codes; with `earlier`
// only when it begins before the last range held. False when the index has
// no record of the first code.
bool AddRange(EngineRequest& request, const WordListView& view, uint8_t code, uint32_t length, bool earlier) {
    WordEngine& e = *request.engine;
    if (!DicFirstCharRange(request, view, code)) return false;
    const uint32_t saved = e.length;
    e.length = length;
    if (e.firstBlock < e.lastBlock && ((e.statusWord & kStCandidates) == 0 || e.shortKeys)) {
        DicNarrowBlocks(request, view);
    }
    e.length = saved;
    if (earlier && e.rangeCount > 0) {
        const SearchRange& last = e.ranges[e.rangeCount - 1];
        const bool before = e.firstBlock < last.firstBlock ||
                            (e.firstBlock == last.firstBlock && e.blockOffset < last.nibbleStart);
        if (!before) return true;
    }
    e.ranges[e.rangeCount++] = SearchRange{e.firstBlock, e.lastBlock, e.blockOffset, e.entryNumber, length};
    return true;
}

// The shorter prefixes of stem mode, each with its own range.
void AddPrefixRanges(EngineRequest& request, const WordListView& view, uint8_t code, bool cjk) {
    WordEngine& e = *request.engine;
    const uint32_t step = cjk ? kCjkStep : 1;
    const uint32_t shortest = cjk ? kCjkStep : kShortestPrefix;
    const uint32_t K = view.keyLength;
    int64_t p = 0;
    if (e.length <= K + 1) {
        p = int64_t{e.length} - step;
    } else if (cjk) {
        p = (K + 1) / kCjkStep * kCjkStep;
        if ((K + 1) % kCjkStep == 0) p -= kCjkStep;
    } else {
        p = K;
    }
    for (; p >= shortest && e.rangeCount < kMaxRanges; p -= step) {
        AddRange(request, view, code, static_cast<uint32_t>(p), true);
    }
}

// The sync entry at `cursor` against the work word: `order` -1, 0 or 1 by
// their alphabet codes over the shorter of the two, `length` the entry's.
// False when the entry is no usable sync entry (no entry, keep not 0, or a
// word that cannot be built). A literal entry the block surely holds is
// compared as it is read, up to its first code that differs.
bool SyncEntryOrder(const WordListView& view, NibbleCursor cursor, const WordEngine& e, int* order,
                    uint32_t* length) {
    EntryHead head;
    if (DicReadEntryHead(cursor, &head) != EntryHeadRead::kEntry || head.keep != 0) return false;
    auto compare = [&](uint8_t code, uint32_t i) {
        const uint8_t a = view.alphabetMap[kCaseFold[code]];
        return a < e.alphabet[i] ? -1 : (a > e.alphabet[i] ? 1 : 0);
    };
    *order = 0;
    if (head.literal && head.count <= kMaxWordCodes && DicLiteralsFit(cursor, head.count)) {
        *length = head.count;
        for (uint32_t i = 0; i < e.length && i < head.count && *order == 0; ++i) {
            *order = compare(DicLiteralInBlock(view, cursor), i);
        }
        return true;
    }
    DictWord word;
    const DictWord empty{};
    if (!DicBuildEntryWord(view, cursor, head, empty, &word)) return false;
    *length = word.length;
    for (uint32_t i = 0; i < e.length && i < word.length && *order == 0; ++i) *order = compare(word.codes[i], i);
    return true;
}

// The sync trailer of the block in buffer A: moves the cursor to the last
// sync entry that sorts before the word and ends the decoding at the first
// one beyond it. Answers true when the block is the last one to decode.
bool ApplySyncPoints(EngineRequest& request, const WordListView& view, uint32_t blockEntry) {
    WordEngine& e = *request.engine;
    SyncPoint points[kSyncTriples];
    const size_t count = DicReadSyncPoints(e.blockA, view.blockSize, points);
    bool last = false;
    for (size_t k = count; k-- > 0;) {
        const SyncPoint& point = points[k];
        if (point.nibble <= e.cursorNext) continue;
        NibbleCursor cursor{e.blockA, point.nibble, e.cursorEnd};
        int order = 0;
        uint32_t length = 0;
        if (!SyncEntryOrder(view, cursor, e, &order, &length)) continue;  // not a usable sync entry
        if (order > 0 || (order == 0 && length > e.length)) {
            if (point.nibble < e.cursorEnd) e.cursorEnd = point.nibble;  // the word lies before this point
            last = true;
        } else if (order < 0) {
            e.cursorNext = point.nibble;
            e.entryNumber = blockEntry + point.delta;
            break;
        }
    }
    return last;
}

void SearchRanges(EngineRequest& request, const WordListView& view, bool useSync) {
    WordEngine& e = *request.engine;
    const bool stem = (e.modeWord & kModeStem) != 0;
    const bool exact = (e.statusWord & kStQuiet) != 0;
    const uint32_t savedLength = e.length;
    for (uint32_t r = 0; r < e.rangeCount; ++r) {
        const SearchRange& range = e.ranges[r];
        e.length = range.length;
        e.firstBlock = range.firstBlock;
        e.lastBlock = range.lastBlock;
        e.blockOffset = range.nibbleStart;
        e.entryNumber = range.entryNumber;
        while ((!Found(e) || stem) && e.firstBlock <= e.lastBlock) {
            if (!DicFetchBlock(request, e.firstBlock, e.blockA)) break;
            if (e.blockOffset >= 2u * view.blockSize) break;
            e.cursorBytes = e.blockA;
            e.cursorNext = e.blockOffset;
            e.cursorEnd = 2u * (view.blockSize - 1u);  // the block's last byte holds no entry
            if (e.firstBlock == e.stopBlock && e.stopNibble < e.cursorEnd) e.cursorEnd = e.stopNibble;
            const uint32_t blockEntry = get24be(e.blockA);
            if (e.blockOffset == kFirstEntryNibble) e.entryNumber = blockEntry;
            const bool lastBlock = useSync && blockEntry != 0 && ApplySyncPoints(request, view, blockEntry);
            if (exact) {
                DicDecodeBlockExact(request, view);
            } else {
                DicDecodeBlockCandidates(request, view, stem);
            }
            e.blockOffset = kFirstEntryNibble;
            if (lastBlock) break;
            ++e.firstBlock;
        }
    }
    e.length = savedLength;
}

// The lookup in the slot's compiled word list: through its exact-lookup
// index when that answers, else by the search.
void WordListRoad(EngineRequest& request, const DictSlot& slot, uint8_t firstCode) {
    WordEngine& e = *request.engine;
    const WordListView* made = DicDescriptorView(e.descriptor);
    if (made == nullptr || e.length == 0 || e.length > kMaxWordCodes) return;
    const bool useSync = DicUsesSync(e, (slot.flags & kSlotDated) != 0);
    if (DicExactIndexAnswers(request, *made, firstCode, useSync)) return;
    DicSearchWordList(request, *made, firstCode, useSync);
}

// Moves the three forms of the work word `by` codes on, and back.
void ShiftForms(WordEngine& e, int64_t by) {
    e.word += by;
    e.folded += by;
    e.alphabet += by;
    e.length = static_cast<uint32_t>(e.length - by);
}

// A word in Greek capitals has one sigma for both forms: the one that ends
// the word, or a part of it before a part separator, is the final sigma.
// That is the Greek dictionary's reading of the word alone: the folded form
// gets its medial sigmas back when the lookup ends, so that the next listed
// dictionary reads the word as typed (a Russian one shares the codes, and
// its с is σ's code).
class GreekFinalSigmas {
public:
    explicit GreekFinalSigmas(WordEngine& e)
        : folded_(e.folded), length_(e.length < kWordBufferSize ? e.length : kWordBufferSize) {
        for (uint32_t i = 0; i < length_; ++i) {
            if (DicIsGreekFinalSigma(folded_, length_, i)) {
                folded_[i] = kCodeGreekFinalSigma;
                changed_[i] = true;
            }
        }
    }
    ~GreekFinalSigmas() {
        for (uint32_t i = 0; i < length_; ++i) {
            if (changed_[i] && folded_[i] == kCodeGreekFinalSigma) folded_[i] = kCodeGreekSigma;
        }
    }
    GreekFinalSigmas(const GreekFinalSigmas&) = delete;
    GreekFinalSigmas& operator=(const GreekFinalSigmas&) = delete;

private:
    uint8_t* folded_ = nullptr;
    uint32_t length_ = 0;
    bool changed_[kWordBufferSize] = {};
};

}  // namespace

void DicSearchWordList(EngineRequest& request, const WordListView& view, uint8_t firstCode, bool useSync) {
    WordEngine& e = *request.engine;
    const bool exact = (e.statusWord & kStQuiet) != 0;
    if (exact && e.length > get16be(view.base + hdr::kLongestWord)) return;
    for (uint32_t i = 0; i < e.length; ++i) e.alphabet[i] = view.alphabetMap[e.folded[i]];
    e.alphabet[e.length] = 0;
    e.statusWord &= ~kStMarkerSeen;

    const bool stem = (e.modeWord & kModeStem) != 0;
    const bool cjk = IsCjk(DicLanguageIndexOf(*e.descriptor));
    if (stem && cjk && e.length % kCjkStep != 0) return;
    const uint8_t code = view.alphabetMap[kCaseFold[firstCode]];
    e.rangeCount = 0;
    if (!AddRange(request, view, code, e.length, false)) return;
    if (stem) AddPrefixRanges(request, view, code, cjk);
    SearchRanges(request, view, useSync);
}

uint32_t DicCapitalRetryForms(const WordEngine& e, uint8_t forms[2][kWordBufferSize]) {
    const bool lower = (e.casePattern & kCaseLower) != 0;
    const bool inside = (e.casePattern & kCaseCapitalInside) != 0;
    const bool initial = (e.casePattern & kCaseInitialCapital) != 0;
    if (inside && (lower || !initial)) return 0;
    uint32_t n = 0;
    if (inside) {
        std::memcpy(forms[n], e.folded, e.length);
        forms[n][0] = kCaseInverse[forms[n][0]];
        ++n;
    }
    std::memcpy(forms[n], e.folded, e.length);
    return n + 1;
}

#ifdef NLP_TEST_HOOKS
void DicSetUserSearch(DicUserSearch search) { g_testUserSearch.store(search, std::memory_order_release); }
#endif

void DicLookupWord(uint8_t firstCode, EngineRequest& request) {
    WordEngine& e = *request.engine;
    DicClearMatch(e);
    DictSlot* slot = CurrentSlot(request);
    if (slot == nullptr) return;
    if ((e.optionBits & kOptionSuggestEx) != 0 && slot->kind != kKindAdd && slot->kind != kKindAdb) {
        request.status = WRD_ST_OPTION_REFUSED;
        return;
    }
    const uint8_t index = WrdSlotLanguageIndex(*slot);
    std::optional<GreekFinalSigmas> sigmas;
    if (index == lang::kGreek && (e.casePattern & kCaseLower) == 0) sigmas.emplace(e);
    if (IsUserKind(slot->kind)) {
        UserSearch()(request, *slot);
        DicSettleAlternatives(e);
        return;
    }
    DictDescriptor* d = slot->descriptor;
    if (d == nullptr) return;
    // The secondary sub-dictionary is searched when the caller selected it.
    if (d->secondary == nullptr || e.descriptor != d->secondary) e.descriptor = d;
    if (e.descriptor->engineData != nullptr && index != lang::kJapanese &&
        (e.statusWord & kStForceWordList) == 0) {
        const EngineOps& ops = DicEngineOps(index);
        if ((e.statusWord & kStQuiet) != 0) {
            EngineVerify(request, *slot, ops, index);
        } else if ((e.statusWord & kStCandidates) != 0 && (e.modeWord & kModeStem) == 0) {
            EngineSuggest(request, *slot, ops, index);
        }
        return;
    }
    WordListRoad(request, *slot, firstCode);
    DicSettleAlternatives(e);
}

bool DicPrepareListLookup(const EngineRequest& request, const DictSlot& slot, uint8_t languageIndex,
                          ListLookup* lookup) {
    *lookup = ListLookup{};
    const WordEngine& e = *request.engine;
    DictDescriptor* d = slot.descriptor;
    if (d == nullptr || d->header == nullptr || IsUserKind(slot.kind) || languageIndex == lang::kGreek ||
        (e.optionBits & kOptionSuggestEx) != 0 || d->engineData != nullptr) {
        return false;
    }
    lookup->view = DicDescriptorView(d);
    if (lookup->view == nullptr) return false;
    lookup->descriptor = d;
    lookup->dated = (slot.flags & kSlotDated) != 0;
    return true;
}

const ExactIndex* DicListedIndex(ListLookup& lookup) {
    // The searches of exact mode use the sync trailers of a dated list.
    if (!lookup.indexAsked) {
        lookup.indexAsked = true;
        const bool useSync = lookup.dated && DicKind(*lookup.descriptor) != kKindSecondary;
        if (useSync == lookup.dated) lookup.index = DicExactIndexOf(*lookup.descriptor, *lookup.view, useSync);
    }
    return lookup.index;
}

void DicLookupWithPrefix(EngineRequest& request) {
    WordEngine& e = *request.engine;
    DictSlot* slot = CurrentSlot(request);
    e.prefixLength = 0;
    if (slot == nullptr) return;
    if (WrdSplitElision(request, WrdSlotLanguageIndex(*slot)) != kElisionAccepted) return;
    const uint32_t p = e.elisionSplit;
    if (p == 0 || p >= e.length) return;
    const uint32_t savedPattern = e.casePattern;
    e.casePattern = e.elisionCase;
    ShiftForms(e, p);
    struct Restore {
        WordEngine& e;
        uint32_t p = 0;
        uint32_t pattern = 0;
        ~Restore() {
            ShiftForms(e, -static_cast<int64_t>(p));
            e.casePattern = pattern;
        }
    } restore{e, p, savedPattern};
    DicLookupWord(e.folded[0], request);
    if (Found(e)) e.prefixLength = p;
}

uint8_t DicLookupRespelled(EngineRequest& request) {
    WordEngine& e = *request.engine;
    e.statusWord &= ~kStLanguageLookup;
    DictSlot* slot = CurrentSlot(request);
    if (slot == nullptr) return 0;
    const uint8_t index = WrdSlotLanguageIndex(*slot);
    switch (index) {
        case lang::kDutch: case lang::kDutchNew: case lang::kAfrikaans:
            WrdTableForm(request, index);
            if ((e.transformWord & kTrChanged) != 0) {
                DicLookupWord(e.folded[0], request);
                if (Found(e)) return kRespelledDutch;
            }
            WrdRestoreWord(e);
            return 0;
        case lang::kSwissGerman:
            WrdSwissForm(request);
            if ((e.transformWord & kTrChanged) != 0) {
                DicLookupWord(e.folded[0], request);
                if (Found(e)) return kRespelledSwiss;
            }
            WrdRestoreWord(e);
            return 0;
        case lang::kPortuguese: case lang::kBrazilian: {
            WrdSaveWord(e);
            const uint16_t savedStatus = request.status;
            uint8_t form[kWordBufferSize];
            const uint32_t length = WrdPortugueseForm(e.folded, e.length, form, index);
            if (length != 0) {
                std::memcpy(e.word, form, length);
                e.length = length;
                WrdRefoldWord(0, e);
                DicLookupWord(e.folded[0], request);
                if (Found(e)) return kRespelledPortuguese;
            }
            WrdRestoreWord(e);
            request.status = savedStatus;
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace nlp
