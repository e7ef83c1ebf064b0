// The Tamil engine's two conversions between script codes and its
// transliteration in letter codes (tamil.h), over the conversion table of
// tables/tamil_tables.h. Called by the engine frame's row (ta_engine.cpp):
// words given in script before verification and analysis, result forms
// back to script.
//
// Each conversion cuts its input into units, longest first, and looks each
// unit up in the table's 247 pairs in table order. A code that begins no
// unit gives a replacement text (the 6-byte one for the marks of the
// special set, the 7-byte one otherwise) and the conversion goes on with
// the next code.
#include <cstring>

#include "morph/tamil.h"
#include "tables/tamil_tables.h"

namespace nlp {

namespace {

bool InSet(uint8_t c, const uint8_t* set) {
    if (c == 0) return false;
    for (; *set != 0; ++set) {
        if (*set == c) return true;
    }
    return false;
}

// The result under construction: at most 63 codes.
class Result {
public:
    explicit Result(uint8_t* out) : out_(out) { std::memset(out_, 0, kTaConvertSize); }
    void Append(const uint8_t* codes, size_t n) {
        if (!ok_) return;
        if (length_ + n > kTaConvertSize - 1) {
            ok_ = false;
            std::memset(out_, 0, kTaConvertSize);
            return;
        }
        std::memcpy(out_ + length_, codes, n);
        length_ += n;
    }
    void AppendText(const uint8_t* text) { Append(text, std::strlen(reinterpret_cast<const char*>(text))); }
    bool ok() const { return ok_; }

private:
    uint8_t* out_;
    size_t length_ = 0;
    bool ok_ = true;
};

// The replacement of a code that begins no unit.
void Replace(Result& result, uint8_t code) {
    result.AppendText(InSet(code, kTaSpecialCodes) ? kTaReplaceMark : kTaReplaceOther);
}

size_t Length(const uint8_t* text) { return std::strlen(reinterpret_cast<const char*>(text)); }

// True when the pair (a, b) is one of the two-letter texts that begin a
// three-letter unit.
bool IsLetterPair(uint8_t a, uint8_t b) {
    for (size_t i = 0; i + 1 < sizeof kTaLetterPairs && kTaLetterPairs[i] != 0; i += 2) {
        if (kTaLetterPairs[i] == a && kTaLetterPairs[i + 1] == b) return true;
    }
    return false;
}

}  // namespace

bool TaIsScriptCode(uint8_t code) {
    return (code >= 81 && code <= 111) || (code >= 120 && code <= 125) || (code >= 209 && code <= 239) ||
           (code >= 248 && code <= 252);
}

bool TaScriptToTranslit(const uint8_t* in, uint8_t out[kTaConvertSize]) {
    Result result(out);
    const size_t n = Length(in);
    size_t pos = 0;
    while (pos < n && result.ok()) {
        uint8_t unit[3] = {in[pos], 0, 0};
        if (pos + 1 < n && InSet(in[pos + 1], kTaScriptSigns) && InSet(in[pos], kTaScriptConsonants)) {
            unit[1] = in[pos + 1];
        } else if (!InSet(in[pos], kTaScriptSingles)) {
            Replace(result, in[pos]);
            ++pos;
            continue;
        }
        const TaUnitPair* pair = nullptr;
        for (const TaUnitPair& p : kTaUnitPairs) {
            if (std::memcmp(p.script, unit, sizeof unit) == 0) {
                pair = &p;
                break;
            }
        }
        if (pair != nullptr) {
            result.AppendText(pair->letters);
        } else {
            result.AppendText(unit);
        }
        pos += unit[1] != 0 ? 2 : 1;
    }
    return result.ok();
}

bool TaTranslitToScript(const uint8_t* in, uint8_t out[kTaConvertSize]) {
    Result result(out);
    const size_t n = Length(in);
    size_t pos = 0;
    while (pos < n && result.ok()) {
        uint8_t unit[4] = {in[pos], 0, 0, 0};
        size_t length = 1;
        if (n - pos >= 3 && InSet(in[pos + 2], kTaLetterVowels) && IsLetterPair(in[pos], in[pos + 1])) {
            length = 3;
        } else if (n - pos >= 2 && InSet(in[pos + 1], kTaLetterSeconds) && InSet(in[pos], kTaLetterConsonants)) {
            length = 2;
        } else if (!InSet(in[pos], kTaLetterSingles)) {
            Replace(result, in[pos]);
            ++pos;
            continue;
        }
        std::memcpy(unit, in + pos, length);
        const TaUnitPair* pair = nullptr;
        for (const TaUnitPair& p : kTaUnitPairs) {
            if (std::memcmp(p.letters, unit, sizeof unit) == 0) {
                pair = &p;
                break;
            }
        }
        if (pair != nullptr) {
            result.AppendText(pair->script);
        } else {
            result.AppendText(unit);
        }
        pos += length;
    }
    return result.ok();
}

}  // namespace nlp
