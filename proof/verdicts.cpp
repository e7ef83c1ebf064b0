// The verdicts of one proof-reading call (PrfVerifyWord): each word the
// call has verified, by its text and following character, with the status
// the verification answered and the word record as it left it. Running text
// repeats its words, and within a call that asks the word engine nothing
// but verification a word's verdict depends on these alone (the dictionary
// list, the switches and the code page are the call's), so a word met again
// takes its kept verdict instead of another verification.
//
// The store belongs to the session's ProofState, is made at the first call
// that keeps verdicts and forgotten at the start of every call: between
// calls the host may change a dictionary the verification reads. When a
// part of it is full, verdicts are no longer kept for the rest of the call;
// when it cannot be made, every word is verified.
#include <cstring>
#include <new>

#include "base/bytes.h"
#include "base/memory.h"
#include "proof/proof_internal.h"

namespace nlp {

namespace {

constexpr uint32_t kSlotCount = 4096;     // a power of two, twice the entries
constexpr uint32_t kEntryCount = 2048;
constexpr uint32_t kTextBytes = 32768;    // the kept words' texts, end to end
constexpr uint32_t kProbeLimit = 8;       // slots looked at from a word's own
constexpr uint16_t kNoEntry = 0;          // a slot holds its entry's number + 1

struct Entry {
    uint32_t hash = 0;
    uint16_t textAt = 0;
    uint8_t length = 0;
    uint8_t following = 0;
    uint16_t status = 0;        // what PrfVerifyWord answered
    uint16_t recordStatus = 0;  // the word record as the verification left it
    uint8_t recordKind = 0;
    uint8_t recordGroupFlags = 0;
    uint8_t recordReserved = 0;
};

// The hash of a word and its following character: its bytes four at a time
// (the last four overlapping the ones before), a shorter word by its first,
// middle and last byte.
uint32_t HashOf(const uint8_t* text, uint32_t length, uint8_t following) {
    constexpr uint32_t kMix = 0x9E3779B1u;
    uint32_t h = (length << 8 | following) * kMix;
    if (length < 4) {
        const uint32_t bytes = text[0] | static_cast<uint32_t>(text[length / 2]) << 8 |
                               static_cast<uint32_t>(text[length - 1]) << 16;
        return ((h ^ bytes) * kMix) ^ (h >> 15);
    }
    for (uint32_t at = 0; at + 4 < length; at += 4) h = ((h ^ get32le(text + at)) * kMix) ^ (h >> 15);
    h = ((h ^ get32le(text + length - 4)) * kMix);
    return h ^ (h >> 16);
}

// Whether two texts of `length` bytes are equal.
bool SameText(const uint8_t* a, const uint8_t* b, uint32_t length) {
    if (length < 4) {
        for (uint32_t i = 0; i < length; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    for (uint32_t at = 0; at + 4 < length; at += 4) {
        if (get32le(a + at) != get32le(b + at)) return false;
    }
    return get32le(a + length - 4) == get32le(b + length - 4);
}

}  // namespace

struct PrfVerdicts {
    uint32_t entries = 0;
    uint32_t textUsed = 0;
    uint16_t slots[kSlotCount] = {};
    Entry entry[kEntryCount] = {};
    uint8_t text[kTextBytes] = {};
};

PrfVerdicts* PrfOpenVerdicts(ProofState& state) {
    if (state.verdicts == nullptr) {
        void* block = MemAlloc(sizeof(PrfVerdicts));
        if (block == nullptr) return nullptr;
        state.verdicts = new (block) PrfVerdicts{};
        return state.verdicts;
    }
    PrfVerdicts& v = *state.verdicts;
    if (v.entries != 0) std::memset(v.slots, 0, sizeof v.slots);
    v.entries = 0;
    v.textUsed = 0;
    return state.verdicts;
}

void PrfFreeVerdicts(PrfVerdicts* verdicts) { MemFree(verdicts); }

bool PrfFindVerdict(const PrfVerdicts& v, NlpWordRecord& record, PrfVerdictProbe* probe, uint16_t* status) {
    const auto* text = reinterpret_cast<const uint8_t*>(record.text);
    const uint32_t length = record.length;
    *probe = PrfVerdictProbe{};
    if (text == nullptr || length == 0 || length > UINT8_MAX) return false;
    const uint32_t hash = HashOf(text, length, record.following);
    probe->hash = hash;
    for (uint32_t k = 0; k < kProbeLimit; ++k) {
        const uint32_t slot = (hash + k) & (kSlotCount - 1);
        const uint16_t number = v.slots[slot];
        if (number == kNoEntry) {
            probe->slot = slot;
            probe->open = true;
            return false;
        }
        const Entry& e = v.entry[number - 1];
        if (e.hash != hash || e.length != length || e.following != record.following ||
            !SameText(v.text + e.textAt, text, length)) {
            continue;
        }
        record.status = e.recordStatus;
        record.kind = e.recordKind;
        record.groupFlags = e.recordGroupFlags;
        record.reserved = e.recordReserved;
        *status = e.status;
        return true;
    }
    return false;
}

void PrfKeepVerdict(PrfVerdicts& v, const PrfVerdictProbe& probe, const NlpWordRecord& record, uint16_t status) {
    const uint32_t length = record.length;
    if (!probe.open || v.entries >= kEntryCount || length > kTextBytes - v.textUsed) return;
    Entry& e = v.entry[v.entries];
    e.hash = probe.hash;
    e.textAt = static_cast<uint16_t>(v.textUsed);
    e.length = static_cast<uint8_t>(length);
    e.following = record.following;
    e.status = status;
    e.recordStatus = record.status;
    e.recordKind = record.kind;
    e.recordGroupFlags = record.groupFlags;
    e.recordReserved = record.reserved;
    std::memcpy(v.text + v.textUsed, record.text, length);
    v.textUsed += length;
    ++v.entries;
    v.slots[probe.slot] = static_cast<uint16_t>(v.entries);
}

}  // namespace nlp
