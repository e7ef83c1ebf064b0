// The verdicts of one verification of running text. Running text repeats
// its words, and where verify.cpp keeps verdicts (KeepsVerdicts) a record's
// verdict depends on its bytes and following character alone: the
// dictionary, the code page and the switches are the operation's, and no
// state of one word reaches the next. A record met again takes its kept
// verdict instead of another verification.
//
// The store belongs to the session's word engine, is made at the first
// operation that keeps verdicts and emptied at the start of every one:
// between operations the host may change a dictionary. When a part of it
// is full no more verdicts are kept in that operation; when it cannot be
// made every word is verified.
#include "dict/verify_verdicts.h"

#include <cstring>
#include <new>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/engine.h"

namespace nlp {

namespace {

constexpr uint32_t kSlotCount = 4096;  // a power of two, twice the entries
constexpr uint32_t kEntryCount = 2048;
constexpr uint32_t kTextBytes = 32768;  // the kept words' bytes, end to end
constexpr uint32_t kProbeLimit = 8;     // slots looked at from a word's own
constexpr uint16_t kNoEntry = 0;        // a slot holds its entry's number + 1

struct Entry {
    uint32_t hash = 0;
    uint16_t textAt = 0;
    uint16_t slot = 0;
    uint8_t length = 0;
    uint8_t following = 0;
    bool accepted = false;
};

// The hash of a word and its following byte: a word of 4 to 8 bytes (most
// of them) by its first and last four, a longer one four bytes at a time
// (the last four overlapping the ones before), a shorter one by its first,
// middle and last byte.
uint32_t HashOf(const uint8_t* text, uint32_t length, uint8_t following) {
    constexpr uint32_t kMix = 0x9E3779B1u;
    constexpr uint32_t kMixB = 0x85EBCA77u;
    const uint32_t h = (length << 8 | following) * kMix;
    if (length < 4) {
        const uint32_t bytes = text[0] | static_cast<uint32_t>(text[length / 2]) << 8 |
                               static_cast<uint32_t>(text[length - 1]) << 16;
        return ((h ^ bytes) * kMix) ^ (h >> 15);
    }
    uint32_t g = h;
    if (length > 8) {
        for (uint32_t at = 4; at + 4 < length; at += 4) g = ((g ^ get32le(text + at)) * kMix) ^ (g >> 15);
    }
    const uint32_t x = (get32le(text) * kMix) ^ (get32le(text + length - 4) * kMixB) ^ g;
    return x ^ (x >> 16);
}

bool SameText(const uint8_t* a, const uint8_t* b, uint32_t length) {
    if (length < 4) {
        for (uint32_t i = 0; i < length; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    if (get32le(a) != get32le(b) || get32le(a + length - 4) != get32le(b + length - 4)) return false;
    for (uint32_t at = 4; at + 4 < length; at += 4) {
        if (get32le(a + at) != get32le(b + at)) return false;
    }
    return true;
}

}  // namespace

struct WrdVerdicts {
    uint32_t entries = 0;
    uint32_t textUsed = 0;
    uint16_t slots[kSlotCount] = {};
    Entry entry[kEntryCount] = {};
    uint8_t text[kTextBytes] = {};
};

WrdVerdicts* WrdOpenVerdicts(WordEngine& engine) {
    if (engine.verdicts == nullptr) {
        void* block = MemAlloc(sizeof(WrdVerdicts));
        if (block == nullptr) return nullptr;
        engine.verdicts = new (block) WrdVerdicts{};
        return engine.verdicts;
    }
    WrdVerdicts& v = *engine.verdicts;
    for (uint32_t i = 0; i < v.entries; ++i) v.slots[v.entry[i].slot] = kNoEntry;
    v.entries = 0;
    v.textUsed = 0;
    return engine.verdicts;
}

void WrdFreeVerdicts(WordEngine& engine) {
    MemFree(engine.verdicts);
    engine.verdicts = nullptr;
}

bool WrdFindVerdict(const WrdVerdicts& v, const uint8_t* text, uint32_t length, uint8_t following,
                    WrdVerdictProbe* probe, bool* accepted) {
    *probe = WrdVerdictProbe{};
    if (text == nullptr || length == 0 || length > UINT8_MAX) return false;
    const uint32_t hash = HashOf(text, length, following);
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
        if (e.hash != hash || e.length != length || e.following != following ||
            !SameText(v.text + e.textAt, text, length)) {
            continue;
        }
        *accepted = e.accepted;
        return true;
    }
    return false;
}

void WrdKeepVerdict(WrdVerdicts& v, const WrdVerdictProbe& probe, const uint8_t* text, uint32_t length,
                    uint8_t following, bool accepted) {
    // A slot found free may have been taken since by a word looked at later.
    if (!probe.open || v.slots[probe.slot] != kNoEntry || length == 0 || length > UINT8_MAX || v.entries >= kEntryCount ||
        length > kTextBytes - v.textUsed) {
        return;
    }
    Entry& e = v.entry[v.entries];
    e.hash = probe.hash;
    e.textAt = static_cast<uint16_t>(v.textUsed);
    e.slot = static_cast<uint16_t>(probe.slot);
    e.length = static_cast<uint8_t>(length);
    e.following = following;
    e.accepted = accepted;
    std::memcpy(v.text + v.textUsed, text, length);
    v.textUsed += length;
    ++v.entries;
    v.slots[probe.slot] = static_cast<uint16_t>(v.entries);
}

}  // namespace nlp
