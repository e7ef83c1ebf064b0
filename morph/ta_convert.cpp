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

// The script side's sets and pairs by code, made once from the tables: the
// units are distinct, so the pair a unit finds is the one the table order
// gives.
constexpr uint8_t kNone = 0xFF;
struct ScriptIndex {
    uint8_t consonant[256] = {};  // slot of a consonant, kNone
    uint8_t sign[256] = {};       // slot of a combining sign, kNone
    uint8_t single[256] = {};     // pair of a one-code unit, kNone
    uint8_t pair[18][12] = {};    // pair of consonant and sign, kNone
    bool singleSet[256] = {};
    bool special[256] = {};
    // The engine letters of each pair's letter codes and of the two
    // replacement texts (kTaInverseTable), with their lengths; a length
    // of kNone when a code has no letter.
    char pairLetters[kTaUnitPairCount][4] = {};
    uint8_t pairLength[kTaUnitPairCount] = {};
    char markLetters[8] = {};
    uint8_t markLength = 0;
    char otherLetters[8] = {};
    uint8_t otherLength = 0;
};

// The engine letters of a zero-terminated text of letter codes into out;
// the length, kNone when a code has no letter.
uint8_t LettersOf(const uint8_t* codes, char* out) {
    uint8_t n = 0;
    for (; codes[n] != 0; ++n) {
        const uint8_t letter = kTaInverseTable[codes[n]];
        if (letter == 0) return kNone;
        out[n] = static_cast<char>(letter);
    }
    return n;
}

ScriptIndex MakeScriptIndex() {
    ScriptIndex x{};
    std::memset(x.consonant, kNone, sizeof x.consonant);
    std::memset(x.sign, kNone, sizeof x.sign);
    std::memset(x.single, kNone, sizeof x.single);
    std::memset(x.pair, kNone, sizeof x.pair);
    for (uint8_t i = 0; kTaScriptConsonants[i] != 0 && i < 18; ++i) x.consonant[kTaScriptConsonants[i]] = i;
    for (uint8_t i = 0; kTaScriptSigns[i] != 0 && i < 12; ++i) x.sign[kTaScriptSigns[i]] = i;
    for (const uint8_t* c = kTaSpecialCodes; *c != 0; ++c) x.special[*c] = true;
    for (const uint8_t* c = kTaScriptSingles; *c != 0; ++c) x.singleSet[*c] = true;
    for (size_t k = kTaUnitPairCount; k-- > 0;) {
        const uint8_t* u = kTaUnitPairs[k].script;
        if (u[1] == 0) {
            if (x.singleSet[u[0]]) x.single[u[0]] = static_cast<uint8_t>(k);
        } else if (x.consonant[u[0]] != kNone && x.sign[u[1]] != kNone) {
            x.pair[x.consonant[u[0]]][x.sign[u[1]]] = static_cast<uint8_t>(k);
        }
    }
    for (size_t k = 0; k < kTaUnitPairCount; ++k) x.pairLength[k] = LettersOf(kTaUnitPairs[k].letters, x.pairLetters[k]);
    x.markLength = LettersOf(kTaReplaceMark, x.markLetters);
    x.otherLength = LettersOf(kTaReplaceOther, x.otherLetters);
    return x;
}

const ScriptIndex& Index() {
    static const ScriptIndex index = MakeScriptIndex();
    return index;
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
    uint8_t* out_ = nullptr;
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
    const ScriptIndex& x = Index();
    Result result(out);
    const size_t n = Length(in);
    size_t pos = 0;
    while (pos < n && result.ok()) {
        const uint8_t c = in[pos];
        uint8_t pair = kNone;
        size_t length = 1;
        if (pos + 1 < n && x.sign[in[pos + 1]] != kNone && x.consonant[c] != kNone) {
            pair = x.pair[x.consonant[c]][x.sign[in[pos + 1]]];
            length = 2;
        } else if (x.singleSet[c]) {
            pair = x.single[c];
        } else {
            result.AppendText(x.special[c] ? kTaReplaceMark : kTaReplaceOther);
            ++pos;
            continue;
        }
        if (pair != kNone) {
            result.AppendText(kTaUnitPairs[pair].letters);
        } else {
            result.Append(in + pos, length);
        }
        pos += length;
    }
    return result.ok();
}

bool TaScriptToLetters(const uint8_t* in, size_t size, char out[kTaConvertSize]) {
    const ScriptIndex& x = Index();
    size_t n = 0;
    while (n < size && in[n] != 0) ++n;
    size_t length = 0;
    // Appends the letters of a unit: false when one has no letter or the
    // result would pass 63.
    auto append = [&](const char* letters, uint8_t m) {
        if (m == kNone || length + m > kTaConvertSize - 1) return false;
        std::memcpy(out + length, letters, m);
        length += m;
        return true;
    };
    size_t pos = 0;
    while (pos < n) {
        const uint8_t c = in[pos];
        if (pos + 1 < n && x.sign[in[pos + 1]] != kNone && x.consonant[c] != kNone) {
            const uint8_t pair = x.pair[x.consonant[c]][x.sign[in[pos + 1]]];
            bool ok = false;
            if (pair != kNone) {
                ok = append(x.pairLetters[pair], x.pairLength[pair]);
            } else {
                const uint8_t unit[3] = {c, in[pos + 1], 0};
                char letters[2];
                ok = append(letters, LettersOf(unit, letters));
            }
            if (!ok) return false;
            pos += 2;
            continue;
        }
        bool ok = false;
        if (x.singleSet[c]) {
            const uint8_t pair = x.single[c];
            if (pair != kNone) {
                ok = append(x.pairLetters[pair], x.pairLength[pair]);
            } else {
                const uint8_t unit[2] = {c, 0};
                char letter[1];
                ok = append(letter, LettersOf(unit, letter));
            }
        } else if (x.special[c]) {
            ok = append(x.markLetters, x.markLength);
        } else {
            ok = append(x.otherLetters, x.otherLength);
        }
        if (!ok) return false;
        ++pos;
    }
    out[length] = 0;
    return true;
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
