// The Hebrew code table (he_letters.h), built in with its inverse.
#include "morph/he_letters.h"

#include <array>

namespace nlp {

namespace {

constexpr uint8_t kFirstLetter = 0x80;
constexpr uint8_t kLastLetter = 0x9A;
constexpr uint8_t kFirstCode = 81;
constexpr uint8_t kApostrophe = 0x27;
constexpr uint8_t kApostropheCode = 27;
constexpr uint8_t kGershayim = 0x22;
constexpr uint8_t kGershayimCode = 127;

constexpr std::array<uint8_t, 256> BuildCodes() {
    std::array<uint8_t, 256> t{};
    // The codes run without a gap in byte order: 0x80 gets 81 and 0x9A gets 81 + 26 = 107. Bytes
    // set neither here nor below keep 0, which both tables use for no entry.
    for (unsigned b = kFirstLetter; b <= kLastLetter; ++b) t[b] = static_cast<uint8_t>(kFirstCode + b - kFirstLetter);
    t[kApostrophe] = kApostropheCode;
    t[kGershayim] = kGershayimCode;
    return t;
}

constexpr std::array<uint8_t, 256> Invert(const std::array<uint8_t, 256>& codes) {
    std::array<uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        // Bytes without a code are skipped, as each of them would write slot 0 and leave 255
        // there, and code 0 would then spell as a character.
        if (codes[b] != 0) t[codes[b]] = static_cast<uint8_t>(b);
    }
    return t;
}

constexpr std::array<uint8_t, 256> kCodes = BuildCodes();
constexpr std::array<uint8_t, 256> kBytes = Invert(kCodes);

}  // namespace

uint8_t HeLetterCodeOf(uint8_t cp862) { return kCodes[cp862]; }
uint8_t HeCp862Of(uint8_t code) { return kBytes[code]; }

bool HeSpell(const uint8_t* codes, size_t n, uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        out[i] = kBytes[codes[i]];
        // A failed call leaves the characters before the bad code in out, without a closing zero.
        if (out[i] == 0) return false;
    }
    out[n] = 0;
    return true;
}

// Unlike HeSpell this writes no closing zero, so n bytes of out are enough and the caller keeps
// the length.
bool HeLetterCodes(const uint8_t* text, size_t n, uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        out[i] = kCodes[text[i]];
        if (out[i] == 0) return false;
    }
    return true;
}

}  // namespace nlp
