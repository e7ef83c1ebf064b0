// Engine operation 14, multi-word lookup (WrdPhraseLookup): looks each
// record's word, and word groups spread over several records, up in the
// phrase entries of the listed dictionaries, and hands each record the
// entry's phrase value. Reached through WrdOpPhraseLookup
// (NLP_FN_PHRASE_LOOKUP with a word list, and the text-mode front end).
//
// A phrase is stored as one entry whose words are joined by the part
// separator (28); its value comes from the phrase-entry section 4 of the
// dictionary (read by DicSeekPhraseEntry, layout in dict/lookup_decode.cpp).
// Records whose words stand apart by a hyphen or a blank are joined when a
// word alone is not found: the longest group that ends at the word first;
// the records of a phrase found before keep its value.
// Per record: status 0 and the value in the record's last byte when the
// value is non-zero; 258 for an entry without value; 256 when no phrase
// dictionary knows the word, 257 when none was consulted.
#include <cstring>

#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/spelling_aid.h"

namespace nlp {

namespace {

constexpr uint8_t kDone = 0x01;
// The bytes of the records of a group that may still make one word: a code
// takes at most two bytes of a record.
constexpr size_t kMaxJoinedBytes = 2 * kMaxWordCodes;

DictSlot* SlotOf(EngineRequest& request, uint32_t i) {
    const WordEngine& e = *request.engine;
    const uint8_t handle = request.dictList[i];
    if (handle == 0 || handle > kMaxDicts || e.slots == nullptr) return nullptr;
    return &e.slots[handle - 1];
}

bool HasPhraseFlag(const DictDescriptor* d) {
    return d != nullptr && d->header != nullptr && (d->header[hdr::kMarker] & kDictMarkerPhrases) != 0;
}

uint8_t FollowingCode(const EngineRequest& request, const NlpWordRecord& record) {
    return request.byteToCode != nullptr ? request.byteToCode[record.following] : kCodeEnd;
}

// The words of a phrase stand apart by a hyphen, a hyphen mark or a blank
// (a phrase entry joins them all by the part separator).
bool IsSeparatorCode(uint8_t code) {
    return code == kCodeSeparator || code == kCodeHyphenMark || code == kInternalBlank;
}

bool Found(const WordEngine& e) { return (e.statusWord & kStFound) != 0; }

// Looks the work word up in the phrase lists: the secondary sub-dictionaries
// first, then the main lists. On a hit engine.phraseValue holds the value.
bool LookUpPhrase(EngineRequest& request, bool* consulted) {
    WordEngine& e = *request.engine;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < request.dictCount; ++i) {
            DictSlot* slot = SlotOf(request, i);
            if (slot == nullptr || slot->descriptor == nullptr) continue;
            DictDescriptor* d = pass == 0 ? slot->descriptor->secondary : slot->descriptor;
            if (!HasPhraseFlag(d)) continue;
            *consulted = true;
            e.listIndex = i;
            e.descriptor = d;
            e.statusWord = kStQuiet;
            DicLookupWord(e.folded[0], request);
            if (!Found(e) && pass == 1 && WrdSlotLanguageIndex(*slot) != 0) {
                e.descriptor = d;
                DicLookupWithPrefix(request);
            }
            if (Found(e)) {
                e.descriptor = d;
                if (!DicSeekPhraseEntry(request, e.entryNumber, e.endingCounter)) e.phraseValue = 0;
                return true;
            }
        }
    }
    return false;
}

// Builds the words of records first..last (1-based) joined by the part
// separator as the work word. False when the joined word cannot be built.
bool BuildJoined(EngineRequest& request, uint16_t first, uint16_t last) {
    WordEngine& e = *request.engine;
    uint8_t joined[kWordBufferSize];
    uint32_t length = 0;
    uint32_t pattern = 0;
    for (uint32_t r = first; r <= last; ++r) {
        e.recordIndex = static_cast<uint16_t>(r);
        e.statusWord = kStQuiet;
        WrdBuildWord(request);
        if (Found(e)) return false;
        r = e.recordIndex;  // a record group counts as one word
        if (length != 0) {
            if (length >= kMaxWordCodes) return false;
            joined[length++] = kCodeSeparator;
        }
        if (length + e.length > kMaxWordCodes) return false;
        std::memcpy(joined + length, e.word, e.length);
        pattern |= length == 0 ? e.casePattern : (e.casePattern & ~kCaseInitialCapital);
        length += e.length;
    }
    std::memcpy(e.word, joined, length);
    e.length = length;
    e.casePattern = pattern;
    e.statusWord = kStQuiet | kStHasSeparator;
    WrdRefoldWord(0, e);
    return true;
}

}  // namespace

void WrdPhraseLookup(EngineRequest& request) {
    WordEngine& e = *request.engine;
    uint8_t previousFollowing = kCodeEnd;
    // Wider than a record number, so that the walk ends after record 65535.
    for (uint32_t index = 1; index <= request.wordCount; ++index) {
        e.recordIndex = static_cast<uint16_t>(index);
        e.joinMode = 0;
        e.statusWord = kStQuiet;
        WrdBuildWord(request);
        const uint16_t last = e.recordIndex;
        NlpWordRecord& record = request.words[index - 1];
        uint16_t status = WRD_ST_WORD_TOO_LONG;
        uint16_t first = static_cast<uint16_t>(index);
        if (!Found(e)) {
            bool consulted = false;
            bool hit = LookUpPhrase(request, &consulted);
            const bool separated = IsSeparatorCode(previousFollowing) ||
                                   IsSeparatorCode(FollowingCode(request, request.words[last - 1]));
            if (!hit && separated && index > 1) {
                // The records before that stand apart by a separator, those
                // of a phrase found too (new york, then new york city), as
                // far as their bytes may still make one word.
                uint16_t start = static_cast<uint16_t>(index);
                size_t bytes = request.words[index - 1].length;
                while (start > 1 && IsSeparatorCode(FollowingCode(request, request.words[start - 2]))) {
                    bytes += 1u + request.words[start - 2].length;
                    if (bytes > kMaxJoinedBytes) break;
                    --start;
                }
                // The longest group first, then shorter ones: in running
                // text the words before a phrase stand apart by blanks too.
                e.joinMode = 1;
                for (; start < index && !hit; ++start) {
                    if (!BuildJoined(request, start, last)) continue;
                    hit = LookUpPhrase(request, &consulted);
                    if (hit) first = start;
                }
            }
            e.recordIndex = last;
            if (hit) {
                const uint8_t value = e.phraseValue;
                status = value != 0 ? WRD_ST_FOUND : WRD_ST_NONE;
                for (uint32_t r = first; r <= last; ++r) {
                    NlpWordRecord& member = request.words[r - 1];
                    if ((member.kind & kDone) != 0) continue;
                    member.reserved = value;
                    member.status = status;
                    member.kind |= kDone;
                }
            } else {
                status = consulted ? WRD_ST_NOT_FOUND : WRD_ST_NO_ANSWER;
                record.status = status;
            }
        } else {
            record.status = status;
        }
        request.status = status;
        previousFollowing = FollowingCode(request, request.words[last - 1]);
        index = last;
    }
}

}  // namespace nlp
