// Ranking and output of the suggestion operation: the echo of the input,
// one group of result records per dictionary (its kept candidates sorted,
// those far below the best weight dropped, each checked against the
// dictionary's case classes, duplicates written once) and the end marker.
// Called by the candidate generation (suggest.cpp) once every dictionary of
// the list has been searched.
//
// Output area (caller-visible; records as WrdEmitWord writes them: u8 byte
// count, then the bytes in the caller's code page):
//   echo            the input word as one record (not counted)
//   per dictionary  5 bytes {u8 handle; u16 0; u8 elided codes; u8 records}
//                   and that many records (groups left empty are not written)
//   end             a zero byte, then a zero u32 at the cursor (neither
//                   counted in the used size)
// A candidate list's case flags choose how capitals are written: mapped
// through the language's map (0x80), and in a word written in capitals
// through the second (0x100) or the Greek table (0x200) instead.
#include <cstring>

#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/suggest.h"
#include "tables/language_forms.h"
#include "text/codepage.h"

namespace nlp {
namespace {

constexpr uint8_t kMarkerCaseClasses = 0x10;  // header byte 1: the dictionary has a case section
constexpr size_t kGroupHeaderSize = 5;
constexpr size_t kGroupCountAt = 4;
constexpr size_t kGroupSplitAt = 3;
constexpr uint32_t kMaxGroupRecords = 255;

// The case modes of WrdCheckCandidateCase.
constexpr uint8_t kCaseModeAny = 0;
constexpr uint8_t kCaseModeNoPrefix = 1;
constexpr uint8_t kCaseModeBoth = 2;
constexpr uint8_t kCaseModeNoSuffix = 3;

bool Found(const WordEngine& e) { return (e.statusWord & kStFound) != 0; }

bool ChecksCase(const DictSlot& slot) {
    const DictDescriptor* d = slot.descriptor;
    if (d == nullptr || d->header == nullptr) return false;
    const uint8_t kind = DicKind(*d);
    return (d->header[hdr::kMarker] & kMarkerCaseClasses) != 0 && kind != kKindAdd && kind != kKindAdb;
}

bool AcceptsClass(uint8_t mode, uint8_t cls, bool separatorFollows) {
    switch (mode) {
        case kCaseModeAny:
            if (cls == kCaseClassRejectedA || cls == kCaseClassRejectedB) return false;
            return cls != kCaseClassNeedsSeparator || separatorFollows;
        case kCaseModeNoPrefix:
            return cls >= 2 && cls <= 4;
        case kCaseModeBoth:
            return cls >= 2 && cls != kCaseClassRejectedA;
        case kCaseModeNoSuffix:
            if (cls == 1) return false;
            if (cls == 2 || cls == 4) return separatorFollows;
            return true;
        default:
            return true;
    }
}

// The bytes of the record that starts at `record` (its length byte first).
bool SameRecord(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

// The plain vowel of an accented one, as an Italian word before an
// apostrophe is searched with its last vowel accented (a e i o u and their
// capitals); 0 for any other code.
uint8_t UnaccentedVowel(uint8_t code) {
    constexpr uint8_t kAccented[] = {35, 36, 37, 38, 39};
    constexpr uint8_t kPlain[] = {1, 5, 9, 15, 21};
    for (size_t v = 0; v < sizeof kAccented; ++v) {
        if (kCaseFold[code] == kAccented[v]) return WrdIsCapital(code) ? kCaseInverse[kPlain[v]] : kPlain[v];
    }
    return 0;
}

// An Italian word written with an apostrophe for its accent ("po'") is the
// candidate that differs from it only in the accent of the last vowel: the
// record equals the echo but for the last code, which without its accent
// is written as the echo's last byte(s).
bool AccentedInput(EngineRequest& request, const uint8_t* echo, uint32_t split, const uint8_t* record,
                   const WordCandidate& candidate) {
    const uint32_t n = candidate.length;
    if (n == 0 || record[0] == 0 || record[0] % n != 0) return false;
    const uint32_t width = record[0] / n;
    if (echo[0] < split * width || record[0] != echo[0] - split * width) return false;
    const uint8_t* input = echo + 1 + split * width;
    const uint32_t head = record[0] - width;
    if (std::memcmp(record + 1, input, head) != 0) return false;
    const uint8_t plain = UnaccentedVowel(candidate.word[n - 1]);
    if (plain == 0) return false;
    for (const uint8_t code : {plain, kCaseInverse[plain], kCaseFold[plain]}) {
        uint8_t out[2];
        uint32_t w = 1;
        WrdCodeToOutput(request, out, code, &w);
        if (w == width && std::memcmp(out, input + head, width) == 0) return true;
    }
    return false;
}

}  // namespace

bool WrdCheckCandidateCase(EngineRequest& request, const WordCandidate& candidate) {
    WordEngine& e = *request.engine;
    const DictSlot& slot = request.side->slots[request.dictList[e.listIndex] - 1];
    if (slot.descriptor == nullptr || candidate.length == 0) return true;
    if (candidate.length > kMaxWordCodes) return false;  // no word of the dictionaries is that long

    // The candidate becomes the work word for two exact lookups; everything
    // the ranking goes on with is put back afterwards.
    uint8_t forms[sizeof e.forms];
    std::memcpy(forms, e.forms, sizeof forms);
    uint8_t* const word = e.word;
    uint8_t* const folded = e.folded;
    uint8_t* const alphabet = e.alphabet;
    const uint32_t length = e.length;
    const uint32_t statusWord = e.statusWord;
    const uint32_t casePattern = e.casePattern;
    DictDescriptor* const descriptor = e.descriptor;
    const uint16_t status = request.status;

    e.word = e.forms;
    e.folded = e.forms + kWordBufferSize;
    e.alphabet = e.forms + 2 * kWordBufferSize;
    std::memcpy(e.word, candidate.word, candidate.length);
    e.length = candidate.length;
    WrdRefoldWord(0, e);
    const WordClass shape = WrdClassifyWord(e.word, e.length);
    e.casePattern = (shape.lowerCase ? kCaseLower : 0) | (shape.capitalInside ? kCaseCapitalInside : 0) |
                    (shape.initialCapital ? kCaseInitialCapital : 0) |
                    (shape.capitalInside || shape.initialCapital ? kCaseAnyCapital : 0);
    e.statusWord = kStQuiet | kStCaseChecked;

    bool found = false;
    if (e.suggestCaseMode == kCaseModeAny && slot.descriptor->secondary != nullptr) {
        e.descriptor = slot.descriptor->secondary;
        DicLookupWord(e.folded[0], request);
        found = Found(e);
    }
    if (!found) {
        e.descriptor = slot.descriptor;
        DicLookupWord(e.folded[0], request);
        found = Found(e);
    }
    bool accepted = true;
    if (found) {
        const uint8_t cls = WrdCaseClass(request, e.entryNumber);
        accepted = AcceptsClass(e.suggestCaseMode, cls, (e.modeWord & kModeSeparatorFollows) != 0);
    }

    std::memcpy(e.forms, forms, sizeof forms);
    e.word = word;
    e.folded = folded;
    e.alphabet = alphabet;
    e.length = length;
    e.statusWord = accepted ? statusWord | kStCaseChecked : statusWord & ~kStCaseChecked;
    e.casePattern = casePattern;
    e.descriptor = descriptor;
    request.status = status;
    return accepted;
}

void WrdRankCandidates(EngineRequest& request) {
    WordEngine& e = *request.engine;
    SuggestState& s = WrdSuggestState(e);
    const bool ex = (e.optionBits & kOptionSuggestEx) != 0;

    const uint8_t* echo = nullptr;
    if (!s.splitMode) {
        e.statusWord &= ~kStMapCapitals;
        WrdEmitWord(e.word, e.length, false, request);
        echo = e.recordStart;
        request.count = 0;
    }
    const int32_t cutoff = s.bestWeight - (4 << 16) > 0 ? s.bestWeight - (4 << 16) : 0;
    const uint32_t wordCase = e.casePattern;
    CodePageSlot* page = request.session->currentCodePage;
    const uint32_t lists = request.dictCount < kMaxCandidateLists ? request.dictCount : kMaxCandidateLists;

    for (uint32_t i = 0; i < lists; ++i) {
        const DictSlot& slot = request.side->slots[request.dictList[i] - 1];
        if (s.splitMode && WrdSlotLanguageIndex(slot) != s.splitLanguage) continue;
        CandidateList& list = s.lists[i];
        e.listIndex = i;
        if (page != nullptr) page->variant = CpGetLanguageVariant(slot.languageId);
        e.casePattern = list.caseFlags;
        e.outputMap = (list.caseFlags & kOutGreekTable) != 0    ? kGreekOutputMap
                      : (list.caseFlags & kOutSecondTable) != 0 ? kSecondOutputMap
                                                                : nullptr;
        if ((list.caseFlags & kOutMapCapitals) != 0) {
            e.statusWord |= kStMapCapitals;
        } else {
            e.statusWord &= ~kStMapCapitals;
        }
        list.count = WrdSortCandidates(list.items, list.count, ex ? kListCapacityEx : kListCapacity, 0);
        if (!ex) {
            while (list.count > 0 && list.items[list.count - 1].weight < cutoff) --list.count;
        }
        if (list.count == 0) continue;

        uint8_t* header = nullptr;
        if (!s.splitMode) {
            if (e.room < kGroupHeaderSize) WrdFail(request, WRD_ST_OUTPUT_FULL);
            header = e.cursor;
            std::memset(header, 0, kGroupHeaderSize);
            header[0] = request.dictList[i];
            header[kGroupSplitAt] = static_cast<uint8_t>(list.elisionSplit);
            e.cursor += kGroupHeaderSize;
            e.room = static_cast<uint32_t>(e.end - e.cursor);
        }
        uint8_t* const groupStart = e.cursor;
        const bool checkCase = ChecksCase(slot);
        const bool italian = WrdSlotLanguageIndex(slot) == lang::kItalian && s.following == kCodeApostrophe;
        uint32_t written = 0;
        for (uint32_t k = 0; k < list.count && written < kMaxGroupRecords; ++k) {
            const WordCandidate& candidate = list.items[k];
            if (checkCase && !WrdCheckCandidateCase(request, candidate)) continue;
            if (s.splitMode) {
                WrdCollectCandidate(s.collected, &s.collectedCount, candidate, 0);
                continue;
            }
            uint8_t* const record = e.cursor;
            WrdEmitWord(candidate.word, candidate.length, false, request);
            bool duplicate = false;
            for (const uint8_t* p = groupStart; p < record && !duplicate; p += 1 + p[0]) {
                duplicate = SameRecord(p, record);
            }
            if (duplicate) {
                e.cursor = record;
                e.room = static_cast<uint32_t>(e.end - e.cursor);
                --request.count;
                continue;
            }
            ++written;
            // The input itself among the candidates: the word is known.
            // The split counts codes; the echo holds bytes of the code page.
            const CodePageSlot* page = request.session->currentCodePage;
            const uint32_t width = page != nullptr && page->codePage == NLP_CCSID_UCS2 ? 2 : 1;
            const uint32_t split = list.elisionSplit * width;
            if (echo != nullptr && echo[0] >= split && record[0] == echo[0] - split &&
                std::memcmp(record + 1, echo + 1 + split, record[0]) == 0) {
                request.status = WRD_ST_FOUND;
            } else if (echo != nullptr && italian &&
                       AccentedInput(request, echo, list.elisionSplit, record, candidate)) {
                request.status = WRD_ST_FOUND;
            }
        }
        if (header == nullptr) continue;
        if (written == 0) {
            e.cursor = header;  // a group left empty is taken back
            e.room = static_cast<uint32_t>(e.end - e.cursor);
        } else {
            header[kGroupCountAt] = static_cast<uint8_t>(written);
        }
    }
    e.casePattern = wordCase;
    e.statusWord &= ~kStMapCapitals;
    e.outputMap = nullptr;
    if (!s.splitMode && !s.splitPending && request.count == 0) request.status = WRD_ST_NONE;
    *e.cursor = 0;
}

}  // namespace nlp
