// The Korean analyser's searches over its built-in tables
// (tables/ko_morphemes.h: endings, particles, contracted words), the tag
// classes by which it filters word-information items, and the character
// and string tests its rules share. Called by the splitting rules, the stem
// checks and the word analysis.
#include <cstring>

#include "morph/ko_internal.h"
#include "tables/ko_morphemes.h"

namespace nlp {

namespace {

// The tag numbers of each tag class (the Korean tag list's positions:
// 1 NN, 2 DIV, ... 45 VXCV). Class 0 and classes above 25 hold none.
struct TagClass {
    uint8_t count = 0;
    uint8_t tags[23] = {};
};
constexpr TagClass kTagClasses[kKoTagClasses + 1] = {
    {0, {}},
    {7, {6, 2, 31, 23, 10, 3, 41}},                 // 1 nouns that make verbs with 하 (DxV)
    {1, {11}},                                      // 2 ETJ
    {1, {35}},                                      // 3 JXJ
    {3, {12, 1, 21}},                               // 4 nouns
    {1, {18}},                                      // 5 pronouns
    {23, {40, 42, 17, 39, 36, 26, 25, 28, 43, 33, 19, 5, 16, 37, 30, 32, 20, 34, 29, 44, 7, 45, 27}},  // 6 verbs
    {1, {14}},                                      // 7 XLI
    {5, {13, 22, 24, 38, 9}},                       // 8 adjectives
    {6, {13, 22, 24, 38, 9, 35}},                   // 9 adjectives and JXJ
    {1, {4}},                                       // 10 adverbs
    {1, {15}},                                      // 11 SEV
    {1, {8}},                                       // 12 GEV
    {2, {25, 20}},                                  // 13
    {1, {43}},                                      // 14
    {1, {24}},                                      // 15
    {18, {13, 39, 37, 36, 30, 26, 32, 22, 24, 25, 20, 28, 34, 38, 43, 33, 29, 44}},  // 16 every irregular tag
    {3, {13, 39, 37}},                              // 17 ㅂ irregular
    {2, {36, 30}},                                  // 18 ㄷ irregular
    {2, {26, 32}},                                  // 19
    {1, {22}},                                      // 20 ㅎ irregular
    {3, {24, 25, 20}},                              // 21 르 irregular (ㄹ)
    {2, {28, 34}},                                  // 22
    {2, {38, 43}},                                  // 23 러 irregular
    {2, {33, 29}},                                  // 24 ㅅ irregular
    {1, {44}},                                      // 25
};

// The tag numbers of each class as a bit set (bit n: tag number n), for
// the filters' tests.
struct TagMasks {
    uint64_t masks[kKoTagClasses + 1] = {};
};
constexpr TagMasks MakeTagMasks() {
    TagMasks m{};
    for (size_t c = 0; c <= kKoTagClasses; ++c) {
        for (uint8_t i = 0; i < kTagClasses[c].count; ++i) {
            if (kTagClasses[c].tags[i] >= 64) throw "a tag number without a bit";
            m.masks[c] |= uint64_t{1} << kTagClasses[c].tags[i];
        }
    }
    return m;
}
constexpr TagMasks kTagMasks = MakeTagMasks();

// A table's rows by a hash of their bytes (open addressing, a power of two
// slots holding a row's index + 1, 0 empty), made once on first use: a
// key is found by hashing it and comparing a row or two, where a binary
// search compares a row at each of ten steps.
template <size_t kSlots>
struct RowIndex {
    uint16_t slots[kSlots] = {};

    static uint32_t Hash(const uint8_t* bytes, size_t n) {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 16777619u;
        return h;
    }
    static size_t Length(const uint8_t* row, size_t width) {
        size_t n = 0;
        while (n < width && row[n] != 0) ++n;
        return n;
    }
    template <typename Row>
    RowIndex(const Row* rows, uint16_t count, const uint8_t* (*bytes)(const Row&), size_t width) {
        static_assert((kSlots & (kSlots - 1)) == 0, "a power of two slots");
        for (uint16_t r = 0; r < count; ++r) {
            const uint8_t* b = bytes(rows[r]);
            for (uint32_t at = Hash(b, Length(b, width));; ++at) {
                uint16_t& slot = slots[at & (kSlots - 1)];
                if (slot == 0) {
                    slot = static_cast<uint16_t>(r + 1);
                    break;
                }
            }
        }
    }
    // The row whose bytes are the key's (which holds no NUL), or kKoNoRow.
    template <typename Row>
    uint16_t Find(std::string_view key, const Row* rows, const uint8_t* (*bytes)(const Row&), size_t width) const {
        if (key.empty() || key.size() >= width) return kKoNoRow;
        const auto* k = reinterpret_cast<const uint8_t*>(key.data());
        for (uint32_t at = Hash(k, key.size());; ++at) {
            const uint16_t slot = slots[at & (kSlots - 1)];
            if (slot == 0) return kKoNoRow;
            const uint8_t* b = bytes(rows[slot - 1]);
            if (b[key.size()] == 0 && std::memcmp(b, k, key.size()) == 0) return static_cast<uint16_t>(slot - 1);
        }
    }
};

// Finds a key in a table through its row index; a key holding a NUL is
// in no table.
template <size_t kSlots, typename Row>
uint16_t Search(std::string_view key, const RowIndex<kSlots>& index, const Row* rows,
                const uint8_t* (*bytes)(const Row&), size_t width) {
    if (key.find('\0') != std::string_view::npos) return kKoNoRow;
    return index.Find(key, rows, bytes, width);
}

const uint8_t* EndingBytes(const uint8_t (&row)[kKoEndingWidth]) { return row; }
const uint8_t* ParticleBytes(const uint8_t (&row)[kKoParticleWidth]) { return row; }
const uint8_t* ContractionBytes(const KoContractionRow& row) { return row.word; }

using EndingIndex = RowIndex<2048>;
using ParticleIndex = RowIndex<1024>;
using ContractionIndex = RowIndex<256>;
static_assert(kKoEndingsRows * 2 <= 2048 && kKoParticlesRows * 2 <= 1024 && kKoContractionRows * 2 <= 256,
              "the indexes stay at most half full");

const EndingIndex& Endings() {
    static const EndingIndex index(kKoEndings, kKoEndingsRows, EndingBytes, kKoEndingWidth);
    return index;
}
const ParticleIndex& Particles() {
    static const ParticleIndex index(kKoParticles, kKoParticlesRows, ParticleBytes, kKoParticleWidth);
    return index;
}
const ContractionIndex& Contractions() {
    static const ContractionIndex index(kKoContractions, kKoContractionRows, ContractionBytes,
                                        sizeof kKoContractions[0].word);
    return index;
}

KoString FieldText(const uint8_t* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    return KoString(reinterpret_cast<const char*>(field), n);
}

bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> list) {
    for (std::string_view w : list) {
        if (s == w) return true;
    }
    return false;
}

constexpr KoLiteral kLocatives[] = {KoText("에서"), KoText("에게"), KoText("에게서"), KoText("에게로"),
                                    KoText("부터"), KoText("에서부터"), KoText("으로"), KoText("으로부터"),
                                    KoText("로부터")};

}  // namespace

uint16_t KoFindMorpheme(std::string_view key, uint8_t which) {
    if (which == kKoParticleTable) {
        return Search<1024, uint8_t[kKoParticleWidth]>(key, Particles(), kKoParticles, ParticleBytes,
                                                       kKoParticleWidth);
    }
    if (which == kKoEndingTable) {
        return Search<2048, uint8_t[kKoEndingWidth]>(key, Endings(), kKoEndings, EndingBytes, kKoEndingWidth);
    }
    return kKoNoRow;
}

uint16_t KoFindContraction(std::string_view word, KoString* stem, KoString* particle) {
    const uint16_t row = Search<256, KoContractionRow>(word, Contractions(), kKoContractions, ContractionBytes,
                                                       sizeof kKoContractions[0].word);
    if (row != kKoNoRow) {
        if (stem != nullptr) *stem = FieldText(kKoContractions[row].stem, sizeof kKoContractions[row].stem);
        if (particle != nullptr) {
            *particle = FieldText(kKoContractions[row].particle, sizeof kKoContractions[row].particle);
        }
    }
    return row;
}

bool KoInClass(uint16_t tagNumber, uint8_t cls) {
    if (cls > kKoTagClasses || tagNumber >= 64) return false;
    return (kTagMasks.masks[cls] >> tagNumber & 1u) != 0;
}

const KoItem* KoFindTagged(const KoInfo& list, uint16_t index, uint8_t cls) {
    if (cls > kKoTagClasses) return nullptr;
    const uint64_t mask = kTagMasks.masks[cls];
    const uint16_t first = index == kKoAllItems ? 0 : index;
    const uint16_t end = index == kKoAllItems ? list.count : static_cast<uint16_t>(index + 1);
    for (uint16_t i = first; i < end && i < list.count && i < kKoMaxItems; ++i) {
        const uint16_t tag = list.items[i].tagNumber;
        if (tag < 64 && (mask >> tag & 1u) != 0) return &list.items[i];
    }
    return nullptr;
}

bool KoIsForeignLead(std::string_view word) {
    if (word.size() < 2) return false;
    const unsigned c = static_cast<uint8_t>(word[0]) << 8 | static_cast<uint8_t>(word[1]);
    struct Range {
        unsigned low = 0, high = 0;
    };
    // Full-width Latin letters and digits of the host code, and four signs.
    constexpr Range kRanges[] = {{0x4281, 0x4289}, {0x4291, 0x4299}, {0x42A2, 0x42A9}, {0x42C1, 0x42C9},
                                 {0x42D1, 0x42D9}, {0x42E2, 0x42E9}, {0x42F0, 0x42F9}, {0x4142, 0x4142},
                                 {0x4166, 0x4166}, {0x4260, 0x4260}, {0x424B, 0x424B}};
    for (const Range& r : kRanges) {
        if (c >= r.low && c <= r.high) return true;
    }
    return false;
}

size_t KoLeadRunLength(std::string_view word) {
    size_t n = 0;
    while (n + 2 <= word.size() && static_cast<uint8_t>(word[n]) >= 0x50 && static_cast<uint8_t>(word[n]) <= 0x6C) {
        n += 2;
    }
    return n;
}

bool KoIsTopicParticle(std::string_view s) {
    return IsOneOf(s, {KoText("는"), KoText("만"), KoText("도"), KoText("은")});
}

bool KoIsLocativeParticle(std::string_view s, size_t position, size_t* length) {
    if (position > s.size()) return false;
    const std::string_view rest = s.substr(position);
    for (const KoLiteral& l : kLocatives) {
        if (KoStartsWith(rest, l)) {
            if (length != nullptr) *length = l.length;
            return true;
        }
    }
    return false;
}

bool KoIsCopulaEnding(std::string_view s) {
    using namespace ko;
    const uint16_t f = KoFirst(s);
    if (f == 0) return false;
    const uint8_t i = KoInitial(f), v = KoVowel(f);
    const bool one = s.size() == 2;
    if (i == kIniG && (v == kVowEO || v == kVowU || (v == kVowI && !one) || (v == kVowO && one))) return true;
    if (i == kIniN && (v == kVowA || v == kVowYA || v == kVowE || v == kVowI)) return true;
    if (i == kIniD && (v == kVowEO || v == kVowEU)) return true;
    if (i == kIniR && (v == kVowA || v == kVowEO || v == kVowO || v == kVowI)) return true;
    return IsOneOf(s, {KoText("다"), KoText("단다"), KoText("므로"), KoText("지"), KoText("지마는"), KoText("지요")});
}

bool KoIsVerbOnlyEnding(std::string_view e) {
    const uint16_t f = KoFirst(e);
    return f == KoSyl("는") || f == KoSyl("느");
}

bool KoIsAdjectiveOnlyEnding(std::string_view e) {
    const uint16_t f = KoFirst(e);
    if (f == KoSyl("다") && e.size() >= 4) {
        const uint8_t b = static_cast<uint8_t>(e[2]);
        if (b == 0x89 || b == 0x93 || b == 0xA0 || b == 0xA1) return true;
    }
    return f == KoSyl("단") || f == KoSyl("답") || f == KoSyl("담") || f == KoSyl("디");
}

}  // namespace nlp
