// The case tables of the internal letter code: case fold, its inverse, the
// letter classes and the plain forms of accented letters. They follow from
// the letter-code design in tables/README.md (a capital is its lower-case
// letter + 128) and are computed here at compile time.
#include "dict/engine.h"

#include <array>

namespace nlp {
namespace {

// Lower-case letters that have a capital at code + 128.
constexpr bool HasCapital(unsigned code) {
    return (code >= 1 && code <= 26) || (code >= 29 && code <= 56) || (code >= 59 && code <= 61) ||
           (code >= 81 && code <= 111) || (code >= 119 && code <= 125);
}

constexpr LetterTable MakeFold() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
    for (unsigned c = 128; c < 256; ++c) {
        if (HasCapital(c - 128)) t[c] = static_cast<uint8_t>(c - 128);
    }
    return t;
}

constexpr LetterTable MakeInverse() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
    for (unsigned c = 0; c < 128; ++c) {
        if (HasCapital(c)) t[c] = static_cast<uint8_t>(c + 128);
    }
    return t;
}

// Vowels of the Latin set: a e i o u y, the accented vowels 29-49, ã õ œ å
// æ ÿ ø; and the Greek vowels α ε η ι ο υ ω with their accented forms, for
// the final-letter rules of Greek. The letters of the other scripts count
// as consonants.
constexpr bool IsVowel(unsigned lower) {
    switch (lower) {
        case 1: case 5: case 9: case 15: case 21: case 25: return true;
        case 81: case 85: case 87: case 89: case 95: case 101: case 105: return true;
        default: break;
    }
    return (lower >= 29 && lower <= 49) || (lower >= 52 && lower <= 57) || lower == 59 ||
           (lower >= 106 && lower <= 111) || (lower >= 120 && lower <= 124);
}

constexpr bool IsLetter(unsigned lower) {
    return HasCapital(lower) || lower == 57 || lower == 58;
}

constexpr LetterTable MakeClasses() {
    std::array<uint8_t, 256> t{};
    constexpr auto fold = MakeFold();
    for (unsigned c = 0; c < 256; ++c) {
        unsigned lower = fold[c];
        if (!IsLetter(lower) || (c >= 128 && lower == c && c != 0)) {
            t[c] = kClassNonLetter;
        } else {
            t[c] = IsVowel(lower) ? kClassVowel : kClassConsonant;
        }
    }
    return t;
}

constexpr LetterTable MakePlain() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
    // á é í ó ú ý, à è ì ò ù, â ê î ô û.
    constexpr uint8_t acute[] = {1, 5, 9, 15, 21, 25};
    constexpr uint8_t five[] = {1, 5, 9, 15, 21};
    for (unsigned i = 0; i < 6; ++i) t[29 + i] = acute[i];
    for (unsigned i = 0; i < 5; ++i) t[35 + i] = five[i];
    for (unsigned i = 0; i < 5; ++i) t[40 + i] = five[i];
    // Greek accented vowels: ά έ ή ί ϊ ό and ΐ ύ ϋ ΰ ώ.
    constexpr uint8_t greekA[] = {81, 85, 87, 89, 89, 95};
    for (unsigned i = 0; i < 6; ++i) t[106 + i] = greekA[i];
    constexpr uint8_t greekB[] = {89, 101, 101, 101, 105};
    for (unsigned i = 0; i < 5; ++i) t[120 + i] = greekB[i];
    return t;
}

}  // namespace

const LetterTable kCaseFold = MakeFold();
const LetterTable kCaseInverse = MakeInverse();
const LetterTable kLetterClass = MakeClasses();
const LetterTable kPlainForm = MakePlain();

}  // namespace nlp
