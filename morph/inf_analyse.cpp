// Base forms of the inflection engine (InfAnalyseWord), for the analysis
// services: every analysis the recogniser records is cut into a stem and
// the class it ends in; the class's ending rebuilds the dictionary form on
// the lexical side, and the rules, run from lexical to surface, give its
// spellings. Up to eight forms come back, those of analyses that carry a
// gloss text first, then by how many boundaries their analysis crossed.
//
// An analysis is read from the work area's records (inf_recognise.cpp):
// step 0 is its leading step, then letters (kind 1), class ends (2, 4 for
// classes from 256) and glosses (3). A class end is "flagged" when its
// class ends a stem (class flag 1).
#include <cstring>

#include "morph/inf_data.h"
#include "morph/inf_search.h"
#include "morph/inflection.h"

namespace nlp {

namespace {

constexpr uint16_t kNoStep = 0xFFFF;
constexpr size_t kMaxForms = 8;

// One base form found, before the results are written out.
struct Result {
    uint8_t text[2 * kInfWordSize] = {};  // the form, its gloss text and the separator
    uint16_t length = 0;
    uint8_t priority = 0;
    uint8_t classCode = 0;
    uint16_t classNumber = 0;
    uint16_t featureOffset = 0;
};

struct Results {
    Result items[kInfMaxResults];
    size_t count = 0;
};

// The steps of analysis k in the record buffers.
struct Analysis {
    const uint8_t* lexical = nullptr;
    const uint8_t* surface = nullptr;
    const uint8_t* kind = nullptr;
    uint16_t length = 0;  // steps, the leading step included
};

bool IsClassEnd(uint8_t kind) { return kind == kInfStepClass || kind == kInfStepHighClass; }

uint32_t ClassOf(const Analysis& an, uint16_t k) {
    return an.lexical[k] + (an.kind[k] == kInfStepHighClass ? 256u : 0u);
}

bool Flagged(const InfData& d, const Analysis& an, uint16_t k) {
    if (!IsClassEnd(an.kind[k])) return false;
    const uint32_t cls = ClassOf(an, k);
    return cls < d.classCount && (d.classFlags[cls] & kInfClassStemEnd) != 0;
}

// The gloss record at byte g of "gloss": its text (zero-terminated, into
// `text`), class byte and feature symbols (zero-terminated, into
// `features`). False when the record does not lie whole in the section.
bool ReadGloss(const InfData& d, uint32_t g, uint8_t* text, uint8_t* classByte, uint8_t* features) {
    const InfBytePages& s = d.gloss;
    if (uint64_t{g} + 2 > s.size) return false;
    const uint8_t lengthByte = s.at(g);
    if (lengthByte == 0) return false;
    const uint32_t length = lengthByte - 1u;
    *classByte = s.at(g + 1);
    uint32_t at = g + 2;
    if (uint64_t{at} + length > s.size) return false;
    for (uint32_t i = 0; i < length; ++i) text[i] = s.at(at + i);
    text[length] = 0;
    at += length;
    size_t n = 0;
    for (;; ++at, ++n) {
        if (at >= s.size || n + 1 >= kInfWordSize) return false;
        const uint8_t symbol = s.at(at);
        features[n] = symbol;
        if (symbol == 0) break;
    }
    return true;
}

void FeatureBits(const InfData& d, const uint8_t* symbols, uint8_t* out) {
    uint32_t bits = 0;
    for (size_t i = 0; i < kInfFeatureSize && symbols[i] != 0; ++i) {
        const uint8_t k = symbols[i];
        if (k < d.featureBound && k >= 1 && k <= 32) bits |= uint32_t{1} << (32 - k);
    }
    out[0] = static_cast<uint8_t>(bits >> 24);
    out[1] = static_cast<uint8_t>(bits >> 16);
    out[2] = static_cast<uint8_t>(bits >> 8);
    out[3] = static_cast<uint8_t>(bits);
}

// Appends the surface bytes of depths 1 to the current depth (without 0 and
// the null symbol) as one form. Answers true (stop) when it does not fit.
bool RecordForm(const InfData& d, InfWorkArea& a) {
    uint8_t form[kInfMaxDepth];
    size_t n = 0;
    for (size_t k = 1; k <= a.depth; ++k) {
        const uint8_t y = a.generated[k];
        if (y != 0 && y != d.nullSymbol) form[n++] = y;
    }
    if (size_t{a.formFill} + n + 1 > sizeof a.forms) return true;
    std::memcpy(a.forms + a.formFill, form, n);
    a.forms[a.formFill + n] = 0;
    a.formFill = static_cast<uint16_t>(a.formFill + n + 1);
    ++a.formCount;
    return false;
}

// The surface spellings of the lexical form from position p on. Answers
// true to stop the generation (enough forms, or no room).
bool Generate(const InfData& d, InfWorkArea& a, const uint8_t* states, size_t p) {
    if (size_t{a.depth} + 1 >= kInfMaxDepth || a.formCount >= kMaxForms) return true;
    if (++a.visits > kInfMaxVisits) return true;
    ++a.depth;
    a.generated[a.depth] = 0;
    uint8_t* next = a.frames[a.depth].states;
    uint8_t x = p < kInfWordSize ? a.lexicalForm[p] : 0;
    bool stop = false;
    bool partners = true;
    if (x == 0) {
        const uint16_t column = InfColumn(d, d.wordEndLexical, d.wordEndSurface);
        if (column == 0 || !InfStepRules(d, states, column, next)) {
            partners = false;
        } else if (a.glossLength != 0 || InfAllFinal(d, next)) {
            stop = RecordForm(d, a);
            partners = false;
        }
        // Otherwise the rules still want surface symbols after the form: the
        // partners of lexical code 0 may follow it.
    }
    if (partners && x < d.lexicalCount && p + 1 < kInfWordSize) {
        uint32_t at = d.partnerStart[x];
        const uint32_t end = uint32_t{d.lexicalCount} + d.columnCount;
        for (; !stop && at < end && d.partners[at] != 0; ++at) {
            const uint8_t y = d.partners[at];
            if (y == d.wordEndSurface) continue;
            if (y == d.nullSymbol && x == d.silentSymbol) {
                a.generated[a.depth] = 0;
                stop = Generate(d, a, states, p + 1);
                continue;
            }
            const uint16_t column = InfColumn(d, x, y);
            if (column == 0 || !InfStepRules(d, states, column, next)) continue;
            if (a.depth == 1 && y == a.avoidedFirst) continue;
            a.generated[a.depth] = y;
            stop = Generate(d, a, next, p + 1);
        }
    }
    --a.depth;
    return stop;
}

// The base forms of `stem` (lexical symbols, zero-terminated) in class c,
// in the work area's forms. Answers their number.
uint16_t BuildBaseForm(const InfData& d, InfWorkArea& a, const uint8_t* stem, uint32_t c) {
    a.formFill = 0;
    a.formCount = 0;
    if (c >= d.classCount || d.endingOffsets[c] == kInfNoEnding) return 0;
    std::memset(a.lexicalForm, 0, sizeof a.lexicalForm);
    size_t n = InfWordLength(stem, kInfWordSize);
    const size_t strip = d.stripLengths[c];
    n = strip < n ? n - strip : 0;
    std::memcpy(a.lexicalForm, stem, n);
    for (uint32_t at = d.endingOffsets[c];; ++at) {
        if (at >= d.endingSize) return 0;  // an ending without its end
        if (d.endings[at] == 0) break;
        if (n + 2 >= kInfWordSize) return 0;
        a.lexicalForm[n++] = d.endings[at];
    }
    a.depth = 0;
    a.visits = 0;
    if (d.ruleCount > kInfRuleVector) return 0;
    std::memcpy(a.frames[0].states, d.initialStates, d.ruleCount);
    Generate(d, a, a.frames[0].states, 0);
    a.depth = 0;
    return a.formCount;
}

// Inserts `r` after the results of its priority or lower, unless an equal
// form stands already.
void Insert(Results& results, const Result& r) {
    size_t at = results.count;
    for (size_t i = 0; i < results.count; ++i) {
        const Result& e = results.items[i];
        if (e.length == r.length && std::memcmp(e.text, r.text, r.length) == 0) return;
        if (e.priority > r.priority && at == results.count) at = i;
    }
    for (size_t i = results.count; i > at; --i) results.items[i] = results.items[i - 1];
    results.items[at] = r;
    ++results.count;
}

// What one analysis gives: its stem, gloss text, priority and classes.
// False when the analysis is malformed, which ends the whole operation
// without a result.
bool ReadAnalysis(const InfData& d, InfWorkArea& a, const Analysis& an, size_t k, uint16_t* featureFill) {
    a.priority[k] = 1;
    a.classCode[k] = 0;
    a.classNumber[k] = 0;
    // The feature strings share 72 bytes; once they are full, every further
    // analysis reads the closing zero of the last one.
    a.featureOffset[k] = *featureFill < kInfFeatureSize ? *featureFill : kInfFeatureSize - 1;
    a.glossTexts[k][0] = 0;
    a.stems[k][0] = 0;
    const uint16_t n = an.length;
    if (n < 2) return false;
    uint16_t firstCut = kNoStep;
    for (uint16_t s = 1; s < n && firstCut == kNoStep; ++s) {
        if (Flagged(d, an, s)) firstCut = s;
    }
    if (firstCut == 1) return false;
    if (firstCut == kNoStep) firstCut = 0;  // no prefix class: the stem starts at the first step
    uint16_t lastFlag = kNoStep;
    for (uint16_t s = firstCut + 1; s < n; ++s) {
        if (Flagged(d, an, s)) lastFlag = s;
    }
    const uint16_t secondCut = lastFlag != kNoStep ? lastFlag + 1 : firstCut + 1;
    uint16_t boundaryPoint = secondCut;
    for (uint16_t s = secondCut; s < n; ++s) {
        if (an.kind[s] != kInfStepLetter || an.lexical[s] != d.boundary[1]) continue;
        const bool oneFollows = s + 1 < n && an.kind[s + 1] == kInfStepLetter && an.lexical[s + 1] == d.boundary[0];
        boundaryPoint = static_cast<uint16_t>(s + (oneFollows ? 2 : 1));
    }

    bool hasGloss = false;
    for (uint16_t s = secondCut; s < n; ++s) {
        if (an.kind[s] != kInfStepGloss) continue;
        uint8_t text[kInfWordSize];
        uint8_t features[kInfWordSize];
        uint8_t classByte = 0;
        const uint32_t g = uint32_t{an.lexical[s]} * 256 + an.surface[s];
        if (!ReadGloss(d, g, text, &classByte, features)) continue;
        if (a.classCode[k] == 0 && classByte != 0) a.classCode[k] = static_cast<uint8_t>(classByte - 1);
        if (s >= boundaryPoint) {
            for (size_t i = 0; features[i] != 0 && *featureFill + 1u < kInfFeatureSize; ++i) {
                a.features[(*featureFill)++] = features[i];
            }
        }
        if (text[0] != 0) {
            hasGloss = true;
            a.priority[k] = 0;
            std::memcpy(a.glossTexts[k], text, InfWordLength(text, kInfWordSize) + 1);
        }
    }
    if (*featureFill < kInfFeatureSize) a.features[(*featureFill)++] = 0;

    uint16_t stemEnd = secondCut;
    if (!hasGloss) {
        if (secondCut >= n || IsClassEnd(an.kind[secondCut])) return false;
        uint16_t first = kNoStep;
        for (uint16_t s = secondCut; s < n && first == kNoStep; ++s) {
            if (IsClassEnd(an.kind[s])) first = s;
        }
        if (first == kNoStep) return false;
        uint16_t lastBoundary = kNoStep;
        for (uint16_t s = first + 1; s < n; ++s) {
            if (an.kind[s] == kInfStepLetter && an.lexical[s] == d.boundary[1]) lastBoundary = s;
        }
        stemEnd = first;
        if (lastBoundary != kNoStep) {
            stemEnd = kNoStep;
            for (uint16_t s = lastBoundary + 1; s < n && stemEnd == kNoStep; ++s) {
                if (IsClassEnd(an.kind[s])) stemEnd = s;
            }
            if (stemEnd == kNoStep) return false;
        }
        const uint32_t cls = ClassOf(an, stemEnd);
        a.classNumber[k] = static_cast<uint16_t>(cls);
        if (a.classCode[k] == 0 && cls < d.classCount) a.classCode[k] = d.classCodes[cls];
    }
    size_t length = 0;
    for (uint16_t s = firstCut + 1; s < stemEnd && s < n && length + 1 < kInfWordSize; ++s) {
        if (an.kind[s] != kInfStepLetter) continue;
        const uint8_t x = an.lexical[s];
        if (x == d.boundary[0] || x == d.boundary[1] || x == d.boundary[2]) continue;
        a.stems[k][length++] = x;
    }
    a.stems[k][length] = 0;
    a.baseClass[k] = hasGloss ? d.wordEndClass : a.classNumber[k];
    if (!hasGloss) {
        uint32_t priority = 1;
        for (uint16_t s = firstCut + 1; s < stemEnd && s < n; ++s) {
            if (an.kind[s] == kInfStepLetter && an.lexical[s] == d.wordEndLexical) priority += 2;
            if (an.kind[s] == kInfStepLetter && an.lexical[s] == d.boundary[1]) priority += 1;
            if (Flagged(d, an, s)) priority += 1;
        }
        a.priority[k] = static_cast<uint8_t>(priority < 255 ? priority : 255);
    }
    return true;
}

// The results of the word in the work area (engine letters, as given).
size_t AnalyseCore(const InfData& d, InfWorkArea& a, Results& results) {
    if (InfMapWord(d, a, a.given) == 0) return 0;
    const uint16_t count = InfRecognise(d, a, kInfMaxResults);
    uint16_t featureFill = 0;
    size_t start = 0;
    for (size_t k = 0; k < count; ++k) {
        const Analysis an{a.recordLexical + start, a.recordSurface + start, a.recordKind + start,
                          a.analysisLength[k]};
        if (!ReadAnalysis(d, a, an, k, &featureFill)) return 0;
        start += an.length;
    }
    for (size_t k = 0; k < count && results.count < kInfMaxResults; ++k) {
        const bool glossed = a.priority[k] == 0;
        const size_t glossLength = glossed ? InfWordLength(a.glossTexts[k], kInfWordSize) : 0;
        a.glossLength = static_cast<uint8_t>(glossLength);
        uint8_t stem[kInfWordSize];
        std::memcpy(stem, a.stems[k], sizeof stem);
        const uint16_t forms = BuildBaseForm(d, a, stem, a.baseClass[k]);
        size_t at = 0;
        for (uint16_t f = 0; f < forms && results.count < kInfMaxResults; ++f) {
            Result r{};
            const size_t n = InfWordLength(a.forms + at, kInfWordSize);
            for (size_t i = 0; i < n; ++i) {
                const uint8_t y = a.forms[at + i];
                r.text[i] = y < d.surfaceCount ? d.surfaceAlphabet[y] : 0;
            }
            at += n + 1;
            std::memcpy(r.text + n, a.glossTexts[k], glossLength);
            r.text[n + glossLength] = kInfListSeparator;
            r.length = static_cast<uint16_t>(n + glossLength + 1);
            r.priority = a.priority[k];
            r.classCode = a.classCode[k];
            r.classNumber = a.classNumber[k];
            r.featureOffset = a.featureOffset[k];
            Insert(results, r);
        }
    }
    return results.count;
}

}  // namespace

uint16_t InfAnalyseWord(const InfData& d, InfWorkArea& a, const uint8_t* word, uint8_t* text, uint8_t* features,
                        uint8_t* classCodes, uint16_t* classNumbers, int mode) {
    text[0] = 0;
    classCodes[0] = 0;
    classNumbers[0] = 0;
    std::memset(features, 0, 4);
    if (!InfTakeWord(d, a, word, mode)) return 0;
    const uint8_t first = d.outputMap[a.given[0]] ^ 0x80;
    a.avoidedFirst = d.symbolMap[d.inputMap[first]];

    Results results;
    const size_t count = AnalyseCore(d, a, results);
    size_t fill = 0;
    if (count == 0) {
        const size_t n = InfWordLength(a.given, kInfWordSize);
        std::memcpy(text, a.given, n + 1);
        fill = n;
    } else {
        for (size_t i = 0; i < count; ++i) {
            const Result& r = results.items[i];
            std::memcpy(text + fill, r.text, r.length);
            fill += r.length;
            classCodes[i] = r.classCode;
            classNumbers[i] = r.classNumber;
            FeatureBits(d, a.features + r.featureOffset, features + 4 * i);
        }
        text[fill] = 0;
    }
    if (mode == kInfDictionaryLetters) InfMapOutput(d, text, fill);
    return static_cast<uint16_t>(count);
}

}  // namespace nlp
