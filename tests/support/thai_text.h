// Thai text for the tests: UTF-8 written in the test source, turned into
// TIS-620 (code page 874) bytes, and the internal letter codes of those
// bytes, as the tokeniser hands them to the Thai splitter.
#ifndef NLP_TESTS_SUPPORT_THAI_TEXT_H
#define NLP_TESTS_SUPPORT_THAI_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

namespace nlp::test {

// The TIS-620 bytes of UTF-8 text: Thai characters U+0E01-U+0E5B to their
// bytes, ASCII kept.
inline std::string Tis620(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t c = static_cast<uint8_t>(utf8[i]);
        if (c < 0x80 || i + 2 >= utf8.size()) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const uint32_t cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
        out += static_cast<char>(cp - 0x0E00 + 0xA0);
        i += 3;
    }
    return out;
}

// The internal letter code of a TIS-620 byte of a Thai letter (the Thai
// rows of tables/README.md).
inline uint8_t ThaiCode(uint8_t byte) {
    const uint32_t cp = 0x0E00 + byte - 0xA0;
    if (cp <= 0x0E1F) return static_cast<uint8_t>(81 + cp - 0x0E01);
    if (cp <= 0x0E25) return static_cast<uint8_t>(120 + cp - 0x0E20);
    if (cp <= 0x0E3A) return static_cast<uint8_t>(209 + cp - 0x0E26);
    if (cp <= 0x0E4C) return static_cast<uint8_t>(230 + cp - 0x0E40);
    return static_cast<uint8_t>(248 + cp - 0x0E4D);
}

inline std::vector<uint8_t> ThaiCodes(const std::string& tis620) {
    std::vector<uint8_t> codes;
    for (unsigned char b : tis620) codes.push_back(ThaiCode(b));
    return codes;
}

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_THAI_TEXT_H
