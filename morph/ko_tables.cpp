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

// Compares a key with a NUL-padded row, unsigned, a row of `width` bytes.
int CompareRow(std::string_view key, const uint8_t* row, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        const unsigned k = i < key.size() ? static_cast<uint8_t>(key[i]) : 0;
        const unsigned r = row[i];
        if (k != r) return k < r ? -1 : 1;
        if (k == 0) return 0;
    }
    return key.size() < width ? 0 : 1;  // a key as long as the row's field is longer than any row
}

// Binary search towards the key (low moves above a row smaller than the
// key, high down to a row greater than it).
template <typename Row>
uint16_t Search(std::string_view key, const Row* rows, uint16_t count, const uint8_t* (*bytes)(const Row&),
                size_t width) {
    if (key.empty() || key.find('\0') != std::string_view::npos) return kKoNoRow;
    uint16_t low = 0, high = count;
    while (low < high) {
        const uint16_t mid = static_cast<uint16_t>((low + high) / 2);
        const int c = CompareRow(key, bytes(rows[mid]), width);
        if (c == 0) return mid;
        if (c > 0) {
            low = static_cast<uint16_t>(mid + 1);
        } else {
            high = mid;
        }
    }
    return kKoNoRow;
}

const uint8_t* EndingBytes(const uint8_t (&row)[kKoEndingWidth]) { return row; }
const uint8_t* ParticleBytes(const uint8_t (&row)[kKoParticleWidth]) { return row; }
const uint8_t* ContractionBytes(const KoContractionRow& row) { return row.word; }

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
        return Search<uint8_t[kKoParticleWidth]>(key, kKoParticles, kKoParticlesRows, ParticleBytes,
                                                  kKoParticleWidth);
    }
    if (which == kKoEndingTable) {
        return Search<uint8_t[kKoEndingWidth]>(key, kKoEndings, kKoEndingsRows, EndingBytes, kKoEndingWidth);
    }
    return kKoNoRow;
}

uint16_t KoFindContraction(std::string_view word, KoString* stem, KoString* particle) {
    const uint16_t row = Search<KoContractionRow>(word, kKoContractions, kKoContractionRows, ContractionBytes,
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
    if (cls == 0 || cls > kKoTagClasses) return false;
    const TagClass& c = kTagClasses[cls];
    for (uint8_t i = 0; i < c.count; ++i) {
        if (c.tags[i] == tagNumber) return true;
    }
    return false;
}

const KoItem* KoFindTagged(const KoInfo& list, uint16_t index, uint8_t cls) {
    const uint16_t first = index == kKoAllItems ? 0 : index;
    const uint16_t end = index == kKoAllItems ? list.count : static_cast<uint16_t>(index + 1);
    for (uint16_t i = first; i < end && i < list.count && i < kKoMaxItems; ++i) {
        if (KoInClass(list.items[i].tagNumber, cls)) return &list.items[i];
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
