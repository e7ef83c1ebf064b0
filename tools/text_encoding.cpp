// Reading and converting the text of the tools' data files (text_encoding.h).
#include "tools/text_encoding.h"

#include <iconv.h>

#include <fstream>
#include <sstream>

namespace nlp::tools {

// Loads whole files as raw bytes, converts them from a named character set to UTF-8, and
// translates UTF-8 to and from code points. The functions share no state; a caller can chain them
// in that order, reading, converting, then decoding. Failures are reported by a false return,
// while encoding has no failure result.
bool ReadFileBytes(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream whole;
    whole << in.rdbuf();
    *out = whole.str();
    return !in.bad();
}

bool ToUtf8(const std::string& charset, const std::string& bytes, std::string* out) {
    // Bytes already named as UTF-8 are copied without a check; malformed sequences come to light
    // only in DecodeUtf8().
    if (charset.empty() || charset == "UTF-8" || charset == "utf-8") {
        *out = bytes;
        return true;
    }
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Conversion is a single call, so the buffer must hold the whole result: four bytes for each
    // input byte, plus some slack. If it ran out, iconv would return -1 and the function false.
    std::string result(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = result.data();
    size_t toLeft = result.size();
    const size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    // Closed before the result is tested, so the failure path releases the descriptor too.
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return false;
    // iconv lowers toLeft by what it writes. One ISO 8859-1 byte E9 gets a 20-byte buffer, leaves
    // 18 and is cut to 2.
    result.resize(result.size() - toLeft);
    *out = std::move(result);
    return true;
}

bool DecodeUtf8(const std::string& text, std::u32string* out) {
    // After a false return, out holds the code points decoded before the bad sequence.
    out->clear();
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t c = 0;
        if (byte < 0x80) {
            c = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            c = byte & 0x1F;
            extra = 1;
        } else if ((byte & 0xF0) == 0xE0) {
            c = byte & 0x0F;
            extra = 2;
        } else if ((byte & 0xF8) == 0xF0) {
            c = byte & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9. A sequence cut off by the end of the text fails here.
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size()) return false;
            const auto more = static_cast<unsigned char>(text[i + k]);
            if ((more & 0xC0) != 0x80) return false;
            c = (c << 6) | (more & 0x3F);
        }
        out->push_back(c);
        i += 1 + extra;
    }
    return true;
}

std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+0B85 becomes E0 AE 85.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace nlp::tools
