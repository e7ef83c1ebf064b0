// A store of the verdicts of words met in one operation over running text:
// each word by its bytes and the byte that follows it, with what its owner
// keeps of the verdict. Running text repeats its words; where a word's
// verdict depends on these alone, a word met again takes its kept verdict.
// Verification keeps one (verify_verdicts.h), proof-reading another
// (proof/verdicts.cpp).
//
// The store is made at the first operation that keeps verdicts and emptied
// at the start of every one (its owner's Open): between operations the host
// may change a dictionary. When a part of it is full no more verdicts are
// kept in that operation; when it cannot be made every word is verified.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "base/bytes.h"
#include "base/memory.h"

namespace nlp {

// Where a word's verdict is kept or would be.
struct VerdictProbe {
    uint32_t hash = 0;
    uint32_t slot = 0;
    bool open = false;  // the slot is free for the word's verdict
};

namespace verdicts {

constexpr uint32_t kSlotCount = 4096;  // a power of two, twice the entries
constexpr uint32_t kEntryCount = 2048;
constexpr uint32_t kTextBytes = 32768;  // the kept words' bytes, end to end
constexpr uint32_t kProbeLimit = 8;     // slots looked at from a word's own
constexpr uint16_t kNoEntry = 0;        // a slot holds its entry's number + 1

// The hash of a word and its following byte: a word of 4 to 8 bytes (most
// of them) by its first and last four, a longer one four bytes at a time
// (the last four overlapping the ones before), a shorter one by its first,
// middle and last byte.
inline uint32_t HashOf(const uint8_t* text, uint32_t length, uint8_t following) {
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

// Whether two texts of `length` bytes are equal.
inline bool SameText(const uint8_t* a, const uint8_t* b, uint32_t length) {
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

}  // namespace verdicts

template <typename Verdict>
class VerdictStore {
public:
    // Forgets every kept verdict.
    void Clear() {
        for (uint32_t i = 0; i < entries_; ++i) slots_[entry_[i].slot] = verdicts::kNoEntry;
        entries_ = 0;
        textUsed_ = 0;
    }

    // The kept verdict of the word of `length` bytes at `text` followed by
    // the byte `following`: true with *verdict; false with where it would go.
    bool Find(const uint8_t* text, uint32_t length, uint8_t following, VerdictProbe* probe, Verdict* verdict) const {
        *probe = VerdictProbe{};
        if (text == nullptr || length == 0 || length > UINT8_MAX) return false;
        const uint32_t hash = verdicts::HashOf(text, length, following);
        probe->hash = hash;
        for (uint32_t k = 0; k < verdicts::kProbeLimit; ++k) {
            const uint32_t slot = (hash + k) & (verdicts::kSlotCount - 1);
            const uint16_t number = slots_[slot];
            if (number == verdicts::kNoEntry) {
                probe->slot = slot;
                probe->open = true;
                return false;
            }
            const Entry& e = entry_[number - 1];
            if (e.hash != hash || e.length != length || e.following != following ||
                !verdicts::SameText(text_ + e.textAt, text, length)) {
                continue;
            }
            *verdict = e.verdict;
            return true;
        }
        return false;
    }

    // Keeps the verdict of a word just verified where `probe` found room;
    // nothing when there is none.
    void Keep(const VerdictProbe& probe, const uint8_t* text, uint32_t length, uint8_t following,
              const Verdict& verdict) {
        // A slot found free may have been taken since by a word looked at later.
        if (!probe.open || slots_[probe.slot] != verdicts::kNoEntry || length == 0 || length > UINT8_MAX ||
            entries_ >= verdicts::kEntryCount || length > verdicts::kTextBytes - textUsed_) {
            return;
        }
        Entry& e = entry_[entries_];
        e.hash = probe.hash;
        e.textAt = static_cast<uint16_t>(textUsed_);
        e.slot = static_cast<uint16_t>(probe.slot);
        e.length = static_cast<uint8_t>(length);
        e.following = following;
        e.verdict = verdict;
        std::memcpy(text_ + textUsed_, text, length);
        textUsed_ += length;
        ++entries_;
        slots_[probe.slot] = static_cast<uint16_t>(entries_);
    }

private:
    struct Entry {
        uint32_t hash = 0;
        uint16_t textAt = 0;
        uint16_t slot = 0;
        uint8_t length = 0;
        uint8_t following = 0;
        Verdict verdict{};
    };

    uint32_t entries_ = 0;
    uint32_t textUsed_ = 0;
    uint16_t slots_[verdicts::kSlotCount] = {};
    Entry entry_[verdicts::kEntryCount] = {};
    uint8_t text_[verdicts::kTextBytes] = {};
};

// The store at *owner (a VerdictStore or a type made of one) made empty for
// a new operation, made when there is none yet; null when it cannot be made.
template <typename Store>
Store* OpenVerdictStore(Store*& owner) {
    if (owner == nullptr) {
        void* block = MemAlloc(sizeof(Store));
        if (block == nullptr) return nullptr;
        owner = new (block) Store{};
        return owner;
    }
    owner->Clear();
    return owner;
}

template <typename Store>
void FreeVerdictStore(Store*& owner) {
    MemFree(owner);
    owner = nullptr;
}

}  // namespace nlp
