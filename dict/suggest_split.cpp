// Split suggestions of the suggestion operation (suggest.cpp runs them
// after the dictionary groups when option 1 names a compound language):
// the spelling aid finds the known parts at the front of a misspelt
// compound, an exact lookup the known part at its end, and the unknown
// middle between them is dropped (when short) or corrected by a candidate
// generation on the middle alone. Each joined result must pass the
// spelling aid again; the best twelve are written as the split group.
// Also the stem mode's sink, WrdAddCandidate, which collects the entries
// that begin the work word.
//
// Split group (caller-visible, after the dictionary groups):
//   5 bytes {u8 0; u16 language id of the split language, little-endian
//   (0 outside indexes 1..36); u8 0; u8 records}, then the records as the
//   dictionary groups write them.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/spelling_aid.h"
#include "dict/suggest.h"

namespace nlp {
namespace {

constexpr uint32_t kShortestSplitWord = 6;
constexpr uint32_t kLongestSplitWord = 52;
constexpr uint32_t kShortestPart = 4;        // known parts, suffixes and middle candidates
constexpr uint32_t kLongestShortMiddle = 3;  // a middle this short is dropped
constexpr uint32_t kLongestMiddle = 23;
constexpr uint32_t kLongestJoined = 64;
constexpr uint32_t kMiddleBound = 3;         // edit distance of a middle candidate
constexpr uint32_t kSmallWordParts = 3;      // part limit of words of up to 14 codes
constexpr uint32_t kLargeWordParts = 4;
constexpr uint32_t kSmallWord = 14;
constexpr uint8_t kSplitPartLimit = 4;       // the aid's first-level widening during split suggestions
constexpr uint32_t kMiddleCasePattern = 0x45;
constexpr size_t kGroupHeaderSize = 5;
constexpr uint8_t kCaseModeNoPrefix = 1;
constexpr uint8_t kCaseModeBoth = 2;
constexpr uint8_t kCaseModeNoSuffix = 3;

struct Codes {
    uint8_t c[kWordBufferSize] = {};
    uint32_t n = 0;
};

uint32_t CasePatternOf(const uint8_t* codes, uint32_t n) {
    const WordClass shape = WrdClassifyWord(codes, n);
    return (shape.lowerCase ? kCaseLower : 0) | (shape.capitalInside ? kCaseCapitalInside : 0) |
           (shape.initialCapital ? kCaseInitialCapital : 0) |
           (shape.capitalInside || shape.initialCapital ? kCaseAnyCapital : 0);
}

const DictSlot* SlotAt(const EngineRequest& request, uint32_t i) {
    const uint8_t handle = request.dictList[i];
    if (handle == 0 || handle > kMaxDicts) return nullptr;
    return &request.side->slots[handle - 1];
}

// The split pass works on its own copy of the word forms in the engine's
// form buffers; everything else it changes is put back when it ends.
class SplitPass {
public:
    explicit SplitPass(EngineRequest& request)
        : request_(request), e_(*request.engine), s_(WrdSuggestState(e_)) {
        std::memcpy(forms_, e_.forms, sizeof forms_);
        word_ = e_.word;
        folded_ = e_.folded;
        alphabet_ = e_.alphabet;
        length_ = e_.length;
        casePattern_ = e_.casePattern;
        caseMode_ = e_.suggestCaseMode;
        statusWord_ = e_.statusWord;
        modeWord_ = e_.modeWord;
        listIndex_ = e_.listIndex;
        descriptor_ = e_.descriptor;
    }
    ~SplitPass() {
        std::memcpy(e_.forms, forms_, sizeof forms_);
        e_.word = word_;
        e_.folded = folded_;
        e_.alphabet = alphabet_;
        e_.length = length_;
        e_.casePattern = casePattern_;
        e_.suggestCaseMode = caseMode_;
        e_.statusWord = statusWord_;
        e_.modeWord = modeWord_;
        e_.listIndex = listIndex_;
        e_.descriptor = descriptor_;
        s_.splitMode = false;
    }
    SplitPass(const SplitPass&) = delete;
    SplitPass& operator=(const SplitPass&) = delete;

    void Run();

private:
    void SetWord(const uint8_t* codes, uint32_t n, uint32_t casePattern);
    bool KnownEntry(const uint8_t* codes, uint32_t n);
    bool KnownCompound(Codes& word);
    uint32_t KnownSuffix(uint32_t from);
    void Collect(const Codes& word, uint32_t packed);
    void Join(uint32_t prefix, const uint8_t* middle, uint32_t middleLength, uint32_t suffix, uint32_t packed);
    void CorrectMiddle(uint32_t prefix, uint32_t suffix);
    bool Search();
    void Write();

    EngineRequest& request_;
    WordEngine& e_;
    SuggestState& s_;
    uint8_t forms_[sizeof(WordEngine::forms)] = {};
    uint8_t* word_ = nullptr;
    uint8_t* folded_ = nullptr;
    uint8_t* alphabet_ = nullptr;
    uint32_t length_ = 0;
    uint32_t casePattern_ = 0;
    uint8_t caseMode_ = 0;
    uint32_t statusWord_ = 0;
    uint32_t modeWord_ = 0;
    uint32_t listIndex_ = 0;
    DictDescriptor* descriptor_ = nullptr;

    Codes input_;                 // the word being split
    AidLimits limits_;
    uint32_t partLimit_ = 0;
};

void SplitPass::SetWord(const uint8_t* codes, uint32_t n, uint32_t casePattern) {
    e_.word = e_.forms;
    e_.folded = e_.forms + kWordBufferSize;
    e_.alphabet = e_.forms + 2 * kWordBufferSize;
    std::memset(e_.forms, 0, 3 * kWordBufferSize);
    std::memcpy(e_.word, codes, n);
    e_.length = n;
    WrdRefoldWord(0, e_);
    e_.casePattern = casePattern;
}

// An exact lookup in the split language's dictionaries, as written and
// with a capital first letter (the nouns of a compound are written small
// inside it).
bool SplitPass::KnownEntry(const uint8_t* codes, uint32_t n) {
    if (n == 0 || n > kMaxWordCodes) return false;
    const uint16_t status = request_.status;
    bool found = false;
    for (int attempt = 0; attempt < 2 && !found; ++attempt) {
        uint8_t spelt[kWordBufferSize] = {};
        std::memcpy(spelt, codes, n);
        if (attempt == 1) {
            if (WrdIsCapital(spelt[0]) || kCaseInverse[spelt[0]] == spelt[0]) break;
            spelt[0] = kCaseInverse[spelt[0]];
        }
        for (uint32_t i = 0; i < request_.dictCount && !found; ++i) {
            const DictSlot* slot = SlotAt(request_, i);
            if (slot == nullptr || slot->descriptor == nullptr || WrdSlotLanguageIndex(*slot) != s_.splitLanguage) {
                continue;
            }
            SetWord(spelt, n, CasePatternOf(spelt, n));
            e_.listIndex = i;
            e_.descriptor = slot->descriptor;
            e_.statusWord = kStQuiet;
            e_.modeWord = modeWord_ & ~(kModeAid | kModeAidCompounds | kModeStem);
            DicLookupWord(e_.folded[0], request_);
            found = (e_.statusWord & kStFound) != 0;
        }
    }
    request_.status = status;
    return found;
}

// A compound of known parts (the spelling aid), re-segmented once when
// the cover marked restored or dropped codes; `word` takes the spelling
// the second analysis accepted.
bool SplitPass::KnownCompound(Codes& word) {
    if (word.n < kAidShortestWord) return false;
    const uint16_t status = request_.status;
    SetWord(word.c, word.n, CasePatternOf(word.c, word.n));
    e_.statusWord = kStQuiet;
    e_.modeWord = modeWord_ & ~(kModeAid | kModeAidCompounds | kModeStem);
    bool found = WrdAnalyseCompound(request_, false, limits_);
    if (found && e_.aid.markCount != 0 && WrdDropRestored(request_) != 0) {
        e_.casePattern = CasePatternOf(e_.word, e_.length);
        found = WrdAnalyseCompound(request_, false, limits_);
        if (found) {
            word.n = e_.length;
            std::memcpy(word.c, e_.word, word.n);
        }
    }
    e_.modeWord &= ~(kModeAid | kModeAidCompounds);
    request_.status = status;
    return found;
}

// The start of the longest known suffix of 4 or more codes at or behind
// `from`; 0 when there is none.
uint32_t SplitPass::KnownSuffix(uint32_t from) {
    for (uint32_t start = from; start + kShortestPart <= input_.n; ++start) {
        if (start == 0) continue;
        if (KnownEntry(input_.c + start, input_.n - start)) return start;
    }
    return 0;
}

void SplitPass::Collect(const Codes& word, uint32_t packed) {
    if (word.n == 0 || word.n > kLongestJoined) return;
    WordCandidate c{};
    c.weight = static_cast<int32_t>(packed);
    c.length = word.n;
    std::memcpy(c.word, word.c, word.n);
    WrdCollectCandidate(s_.splits, &s_.splitCount, c, 1);
}

// Prefix [0, prefix) + middle + suffix [suffix, L) of the word (suffix 0:
// none). A middle behind a prefix begins with a small letter.
void SplitPass::Join(uint32_t prefix, const uint8_t* middle, uint32_t middleLength, uint32_t suffix,
                     uint32_t packed) {
    const uint32_t suffixLength = suffix == 0 ? 0 : input_.n - suffix;
    if (prefix + middleLength + suffixLength > kLongestJoined) return;
    Codes joined;
    std::memcpy(joined.c, input_.c, prefix);
    joined.n = prefix;
    for (uint32_t k = 0; k < middleLength; ++k) {
        joined.c[joined.n++] = k == 0 && prefix > 0 ? kCaseFold[middle[k]] : middle[k];
    }
    if (suffixLength > 0) {
        joined.c[joined.n] = kCaseFold[input_.c[suffix]];
        std::memcpy(joined.c + joined.n + 1, input_.c + suffix + 1, suffixLength - 1);
        joined.n += suffixLength;
    }
    Collect(joined, packed);
}

// The middle between the known prefix and suffix corrected by a candidate
// generation on the middle alone.
void SplitPass::CorrectMiddle(uint32_t prefix, uint32_t suffix) {
    const uint32_t end = suffix == 0 ? input_.n : suffix;
    const uint32_t length = end - prefix;
    const uint8_t* middle = input_.c + prefix;
    const bool guess = prefix == 0 || suffix == 0;  // bounded by a known part on one side only
    const uint16_t status = request_.status;
    const uint32_t count = request_.count;

    SetWord(middle, length, kMiddleCasePattern);
    e_.suggestCaseMode = prefix == 0 ? kCaseModeNoPrefix : suffix == 0 ? kCaseModeNoSuffix : kCaseModeBoth;
    e_.statusWord = (statusWord_ & ~kStFound) | kStCandidates;
    e_.modeWord = modeWord_ & ~(kModeAid | kModeAidCompounds | kModeStem);
    s_.collectedCount = 0;
    WrdGenerateCandidates(request_);
    request_.status = status;
    request_.count = static_cast<uint16_t>(count);

    uint8_t foldedMiddle[kWordBufferSize] = {};
    for (uint32_t k = 0; k < length; ++k) foldedMiddle[k] = kCaseFold[middle[k]];
    const uint32_t suffixLength = suffix == 0 ? 0 : input_.n - suffix;
    uint32_t distance[kSplitListSize + 1] = {};
    uint32_t best = kMiddleBound + 1;
    const uint32_t collected = std::min<uint32_t>(s_.collectedCount, kSplitListSize);
    for (uint32_t k = 0; k < collected; ++k) {
        const WordCandidate& c = s_.collected[k];
        distance[k] = kMiddleBound + 1;
        if (c.length < kShortestPart || c.length > kLongestMiddle) continue;
        if (prefix + c.length + suffixLength > kLongestJoined) continue;
        uint8_t folded[kWordBufferSize] = {};
        for (uint32_t i = 0; i < c.length; ++i) folded[i] = kCaseFold[c.word[i]];
        if (prefix == 0 && folded[0] != foldedMiddle[0]) continue;  // it begins the word
        distance[k] = WrdBoundedDistance(foldedMiddle, length, folded, c.length, kMiddleBound);
        if (distance[k] <= kMiddleBound) best = std::min(best, distance[k]);
    }
    for (uint32_t k = 0; k < collected; ++k) {
        if (distance[k] > best) continue;
        const WordCandidate& c = s_.collected[k];
        uint32_t common = 0;
        while (common < c.length && common < length && kCaseFold[c.word[common]] == foldedMiddle[common]) ++common;
        const uint32_t d = distance[k] + (guess ? 1 : 0);
        const uint32_t low = kLongestJoined > common + prefix ? kLongestJoined - common - prefix : 0;
        Join(prefix, c.word, c.length, suffix, (d << 16) | low);
    }
}

// One round over the word: answers whether a split suggestion remains.
bool SplitPass::Search() {
    const uint32_t L = input_.n;
    partLimit_ = L <= kSmallWord ? kSmallWordParts : kLargeWordParts;
    limits_ = AidLimits{};
    limits_.minimumPart = kShortestPart;
    limits_.maxParts = static_cast<uint8_t>(partLimit_);
    limits_.partLimit = kSplitPartLimit;
    s_.splitCount = 0;

    SetWord(input_.c, L, casePattern_);
    e_.statusWord = kStQuiet;
    e_.modeWord = modeWord_ & ~(kModeAid | kModeAidCompounds | kModeStem);
    const bool found = WrdAnalyseCompound(request_, false, limits_);
    e_.modeWord &= ~(kModeAid | kModeAidCompounds);
    const AidState analysis = e_.aid;
    // A covered word is a known compound unless it mixes lower case with a
    // capital inside ("HausTisch"), which the pass goes on to repair.
    const bool mixed = (casePattern_ & kCaseLower) != 0 && (casePattern_ & kCaseCapitalInside) != 0;
    if (found && analysis.covered == L && !mixed) {
        request_.status = kSuggestCompoundKnown;
        return false;
    }
    e_.statusWord &= ~kStFound;

    // Boundaries from the longest known prefix down to none.
    uint32_t ends[kAidMaxParts + 1];
    uint32_t parts[kAidMaxParts + 1];
    uint32_t boundaries = 0;
    for (uint32_t k = analysis.partCount; k-- > 0;) {
        const uint32_t end = analysis.parts[k].end;
        if (end < kShortestPart || end > L) continue;
        ends[boundaries] = end;
        parts[boundaries++] = k + 1;
    }
    ends[boundaries] = 0;
    parts[boundaries++] = 0;
    for (uint32_t b = 0; b < boundaries; ++b) {
        const uint32_t prefix = ends[b];
        const uint32_t suffix = KnownSuffix(prefix);
        const uint32_t middle = (suffix == 0 ? L : suffix) - prefix;
        const uint32_t count = parts[b] + (suffix != 0 ? 1 : 0);
        if (prefix == 0 && suffix == 0) continue;  // nothing of the word is known
        if (middle > 0 && middle <= kLongestShortMiddle && count <= partLimit_) {
            Join(prefix, nullptr, 0, suffix, (middle << 16) | (kLongestJoined - prefix));
        } else if (middle > kLongestShortMiddle && middle <= kLongestMiddle) {
            CorrectMiddle(prefix, suffix);
        }
    }
    // The word without its last two or three codes, where a known part ends.
    for (uint32_t k = 0; k < analysis.partCount; ++k) {
        const uint32_t end = analysis.parts[k].end;
        if (end + 3 != L && end + 2 != L) continue;
        Codes cut;
        cut.n = end;
        std::memcpy(cut.c, input_.c, end);
        Collect(cut, ((L - end) << 16) | (kLongestJoined - end));
    }

    // Only what the dictionaries confirm stays.
    uint32_t kept = 0;
    for (uint32_t k = 0; k < s_.splitCount; ++k) {
        WordCandidate& c = s_.splits[k];
        Codes word;
        word.n = c.length;
        std::memcpy(word.c, c.word, c.length);
        if (!KnownEntry(word.c, word.n) && !KnownCompound(word)) continue;
        WordCandidate verified = c;
        std::memset(verified.word, 0, sizeof verified.word);
        verified.length = word.n;
        std::memcpy(verified.word, word.c, word.n);
        s_.splits[kept++] = verified;
    }
    s_.splitCount = std::min(WrdSortCandidates(s_.splits, kept, kSplitListSize + 1, 1), kSplitListSize);
    return s_.splitCount > 0;
}

void SplitPass::Write() {
    const uint8_t first = input_.c[0];
    const bool capital = WrdIsCapital(first) || kCaseInverse[first] == first;
    for (uint32_t k = 0; k < s_.splitCount; ++k) {
        uint8_t& c = s_.splits[k].word[0];
        c = capital ? kCaseInverse[c] : kCaseFold[c];
    }
    if (e_.room < kGroupHeaderSize) WrdFail(request_, WRD_ST_OUTPUT_FULL);
    // The records take the case of the word as the caller wrote it.
    e_.word = word_;
    e_.folded = folded_;
    e_.alphabet = alphabet_;
    e_.length = length_;
    std::memcpy(e_.forms, forms_, sizeof forms_);
    e_.casePattern = casePattern_;
    e_.suggestCaseMode = caseMode_;
    e_.statusWord = statusWord_ & ~kStMapCapitals;
    uint8_t* header = e_.cursor;
    std::memset(header, 0, kGroupHeaderSize);
    const uint8_t language = s_.splitLanguage;
    put16le(header + 1, language >= 1 && language <= 36 ? DicLanguageId(language) : 0);
    e_.cursor += kGroupHeaderSize;
    e_.room = static_cast<uint32_t>(e_.end - e_.cursor);
    uint32_t written = 0;
    for (uint32_t k = 0; k < s_.splitCount; ++k) {
        WrdEmitWord(s_.splits[k].word, s_.splits[k].length, false, request_);
        ++written;
    }
    header[4] = static_cast<uint8_t>(written);
    *e_.cursor = 0;
}

void SplitPass::Run() {
    input_.n = e_.length;
    std::memcpy(input_.c, e_.word, e_.length);
    const uint8_t language = s_.splitLanguage;
    const bool tableForm = language == lang::kDutch || language == lang::kDutchNew || language == lang::kAfrikaans;
    if (input_.n >= kShortestSplitWord && input_.n <= kLongestSplitWord) {
        if (tableForm) {
            WrdTableForm(request_, language == lang::kAfrikaans ? lang::kAfrikaans : lang::kDutch);
            input_.n = e_.length;
            std::memcpy(input_.c, e_.word, e_.length);
            WrdRestoreWord(e_);
        }
        s_.splitMode = true;
        bool any = Search();
        // A doubled first letter may be a slip of the key: try without it.
        if (!any && request_.status != kSuggestCompoundKnown && input_.n > kShortestSplitWord &&
            kCaseFold[input_.c[0]] == kCaseFold[input_.c[1]]) {
            const bool capital = WrdIsCapital(input_.c[0]);
            std::memmove(input_.c, input_.c + 1, input_.n - 1);
            --input_.n;
            if (capital) input_.c[0] = kCaseInverse[input_.c[0]];
            any = Search();
        }
        s_.splitMode = false;
        if (any) Write();
    }
    if (request_.count == 0 && request_.status != kSuggestCompoundKnown) request_.status = WRD_ST_NONE;
}

}  // namespace

void WrdCollectCandidate(WordCandidate* list, uint32_t* count, const WordCandidate& candidate, int order) {
    if (*count > kSplitListSize) *count = kSplitListSize;
    list[(*count)++] = candidate;
    if (*count > kSplitListSize - 1) {
        *count = std::min(WrdSortCandidates(list, *count, kSplitListSize + 1, order), kSplitListSize);
    }
}

void WrdSuggestSplits(EngineRequest& request) {
    SplitPass pass(request);
    pass.Run();
}

void WrdAddCandidate(EngineRequest& request, void*) {
    WordEngine& e = *request.engine;
    const uint32_t n = e.entryLength;
    if (n == 0 || n > e.length || n >= kWordBufferSize) return;
    const bool aid = (e.modeWord & kModeAid) != 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint8_t a = aid ? kCaseFold[e.entry[k]] : e.entry[k];
        const uint8_t b = aid ? kCaseFold[e.word[k]] : e.word[k];
        if (a != b) return;
    }
    // The found bit stays clear: it would end the decoding of the block and
    // lose the longer prefixes after this one; the count tells the caller.
    if (aid) {
        WrdAddAidCandidate(request);
        return;
    }
    SuggestState& s = WrdSuggestState(e);
    if (e.listIndex >= kMaxCandidateLists) return;
    CandidateList& list = s.lists[e.listIndex];
    if (list.count >= kSplitListSize) return;
    for (uint32_t k = 0; k < list.count; ++k) {
        const WordCandidate& c = s.collected[k];
        if (c.length == n && std::memcmp(c.word, e.entry, n) == 0) return;
    }
    WordCandidate& c = s.collected[list.count++];
    c = WordCandidate{};
    c.length = n;
    std::memcpy(c.word, e.entry, n);
}

uint32_t WrdCollectedCandidates(const WordEngine& engine, const WordCandidate** records) {
    const SuggestState& s = WrdSuggestState(engine);
    const uint32_t listIndex = engine.listIndex < kMaxCandidateLists ? engine.listIndex : 0;
    *records = s.collected;
    return std::min(s.lists[listIndex].count, kSplitListSize);
}

}  // namespace nlp
