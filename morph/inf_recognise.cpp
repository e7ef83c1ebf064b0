// The inflection engine's recogniser: the recursive search of a word (in
// surface symbols) through the lexicon tree and its tails, every step pairing
// a lexical symbol with a surface symbol (or the null symbol) and moving the
// rule automata; a path that uses up the word at the word-end class with
// every rule final is an analysis. On top of it: verification of one word
// (InfCheckWord, the word lookup's engine road) and the morpheme marks of
// hyphenation (InfMarkMorphemes, InfMarkBoundaries).
//
// The search path lives in the work area, one step per depth (at most 255
// steps); each depth moves the rules into its own frame, so backtracking
// only lowers the depth. Analyses are copied into three 512-byte record
// buffers: each begins with its leading step (all zeros) and a zero follows
// the last one.
#include <cstring>

#include "morph/inf_data.h"
#include "morph/inf_search.h"
#include "morph/inflection.h"
#include "dict/engine.h"
#include "nlp.h"

namespace nlp {

namespace {

struct Search {
    const InfData& d;
    InfWorkArea& a;
};

bool IsBoundary(const InfData& d, uint8_t letter) {
    return letter == d.boundary[0] || letter == d.boundary[1] || letter == d.boundary[2];
}

// Entry n of the lexicon; false when n or its indirect index lies outside it.
bool DecodeEntry(const InfData& d, uint32_t n, InfEntry* e) {
    if (n >= d.entryCount) return false;
    e->number = n;
    e->flags = d.type.at(n);
    e->letter = d.node.at(n);
    e->value = uint32_t{d.tre1.at(n)} * 256 + d.tre2.at(n);
    if ((e->flags & kInfValueHigh) != 0) e->value += 65535;
    e->classEnd = (e->flags & kInfClassEnd) != 0 ? 1 : 0;
    e->classHigh = e->classEnd != 0 && (e->flags & kInfClassHigh) != 0 ? 1 : 0;
    e->indirect = (e->flags & kInfIndirect) != 0 ? 1 : 0;
    e->glossNumber = 0;
    if (e->indirect != 0) {
        if (e->value >= d.indirectCount) return false;
        e->glossNumber = d.indx.at(e->value);
        e->value = d.indp.at(e->value);
    }
    return true;
}

// Passes over the siblings from entry *n on that can take no step at a
// word position holding `symbol`, on their letter and flags alone: no
// boundary, no pair with the null symbol, none with the symbol, not
// indirect (an indirect entry is decoded, so that a bad index still ends
// the walk). Each sibling counts as a visit, as one decoded does. Leaves
// *n at the first sibling to decode (or at the end of the lexicon) and
// answers true; false when the group or the visits ran out first.
bool SkipSiblings(const InfData& d, InfWorkArea& a, uint32_t* n, uint8_t symbol) {
    uint32_t at = *n;
    uint32_t visits = a.visits;
    bool more = true;
    // The letters and flags of the page that holds `at`.
    const uint8_t* letters = nullptr;
    const uint8_t* flagBytes = nullptr;
    uint32_t page = UINT32_MAX;
    const uint8_t* stops = d.stopLetters + size_t{symbol} * 256;
    while (true) {
        if (++visits > kInfMaxVisits) {
            more = false;
            break;
        }
        if (at >= d.entryCount) break;
        if (at / kInfBytePage != page) {
            page = at / kInfBytePage;
            letters = d.node.pages[page];
            flagBytes = d.type.pages[page];
        }
        const uint32_t k = at % kInfBytePage;
        const uint8_t letter = letters[k];
        if (stops[letter] != 0) break;
        const uint8_t flags = flagBytes[k];
        if ((flags & kInfIndirect) != 0) break;
        if ((flags & kInfLastSibling) != 0) {
            more = false;
            break;
        }
        ++at;
    }
    a.visits = visits;
    *n = at;
    return more;
}

void RecordStep(InfWorkArea& a, uint8_t kind, uint8_t lexical, uint8_t surface) {
    a.pathKind[a.depth] = kind;
    a.pathLexical[a.depth] = lexical;
    a.pathSurface[a.depth] = surface;
}

// Copies the path from depth 0 to the current depth into the record
// buffers; refused when 6 analyses stand or the path and its closing zero
// do not fit.
bool RecordAnalysis(InfWorkArea& a) {
    if (a.analysisCount >= kInfMaxAnalyses) return false;
    const uint32_t length = uint32_t{a.depth} + 1;
    if (a.recordFill >= kInfRecordSize - 1 || a.recordFill + length + 1 > kInfRecordSize) return false;
    a.analysisLength[a.analysisCount] = static_cast<uint16_t>(length);
    std::memcpy(a.recordLexical + a.recordFill, a.pathLexical, length);
    std::memcpy(a.recordSurface + a.recordFill, a.pathSurface, length);
    std::memcpy(a.recordKind + a.recordFill, a.pathKind, length);
    a.recordLexical[a.recordFill + length] = 0;
    a.recordSurface[a.recordFill + length] = 0;
    a.recordKind[a.recordFill + length] = 0;
    a.recordFill = static_cast<uint16_t>(a.recordFill + length);
    ++a.analysisCount;
    return true;
}

bool WalkLexicon(Search& s, uint32_t entry, const uint8_t* states, uint32_t position);
bool WalkTail(Search& s, uint32_t tail, const uint8_t* states, uint32_t position, uint8_t high);

// Goes on from the entry at the current depth with `states` at `position`:
// into its tail (after its gloss step when it is indirect) or into its
// children.
bool Continue(Search& s, const InfEntry& e, const uint8_t* states, uint32_t position) {
    if (e.classEnd == 0) return WalkLexicon(s, e.number + e.value, states, position);
    if (e.indirect == 0) return WalkTail(s, e.value, states, position, e.classHigh);
    if (size_t{s.a.depth} + 1 >= kInfMaxDepth) return false;  // no room for the gloss step
    ++s.a.depth;
    RecordStep(s.a, kInfStepGloss, static_cast<uint8_t>(e.glossNumber >> 8), static_cast<uint8_t>(e.glossNumber));
    const bool found = WalkTail(s, e.value, states, position, e.classHigh);
    --s.a.depth;
    return found;
}

bool WalkLexicon(Search& s, uint32_t entry, const uint8_t* states, uint32_t position) {
    InfWorkArea& a = s.a;
    const InfData& d = s.d;
    if (size_t{a.depth} + 1 >= kInfMaxDepth) return false;
    ++a.depth;
    InfFrame& frame = a.frames[a.depth];
    const uint8_t symbol = a.word[position];
    bool found = false;
    for (uint32_t n = entry;; ++n) {
        // Most siblings fail on their letter: passed over in one loop.
        if (!SkipSiblings(d, a, &n, symbol)) break;
        InfEntry& e = frame.entry;
        if (!DecodeEntry(d, n, &e)) break;
        RecordStep(a, kInfStepLetter, e.letter, d.nullSymbol);
        if (IsBoundary(d, e.letter)) {
            found = Continue(s, e, states, position);  // consumes nothing, moves no rule
        } else {
            uint16_t column = symbol != 0 ? InfColumn(d, e.letter, symbol) : 0;
            if (column != 0 && InfStepRules(d, states, column, frame.states)) {
                a.pathSurface[a.depth] = symbol;
                found = Continue(s, e, frame.states, position + 1);
            }
            if (!found) {
                column = InfColumn(d, e.letter, d.nullSymbol);
                if (column != 0) {
                    a.pathSurface[a.depth] = d.nullSymbol;
                    if (e.letter == d.silentSymbol) {
                        found = Continue(s, e, states, position);
                    } else if (InfStepRules(d, states, column, frame.states)) {
                        found = Continue(s, e, frame.states, position);
                    }
                }
            }
        }
        if (found || (e.flags & kInfLastSibling) != 0) break;
    }
    --a.depth;
    return found;
}

bool WalkTail(Search& s, uint32_t tail, const uint8_t* states, uint32_t position, uint8_t high) {
    InfWorkArea& a = s.a;
    const InfData& d = s.d;
    if (size_t{a.depth} + 1 >= kInfMaxDepth) return false;
    if (++a.visits > kInfMaxVisits || tail + 1 >= d.tail.size) return false;
    ++a.depth;
    InfFrame& frame = a.frames[a.depth];
    const uint8_t byte = d.tail.at(tail);
    bool found = false;
    if (d.tail.at(tail + 1) != 0) {
        RecordStep(a, kInfStepLetter, byte, d.nullSymbol);
        const uint8_t symbol = a.word[position];
        if (IsBoundary(d, byte)) {
            found = WalkTail(s, tail + 1, states, position, high);
        } else {
            uint16_t column = symbol != 0 ? InfColumn(d, byte, symbol) : 0;
            if (column != 0 && InfStepRules(d, states, column, frame.states)) {
                a.pathSurface[a.depth] = symbol;
                found = WalkTail(s, tail + 1, frame.states, position + 1, high);
            }
            if (!found) {
                column = InfColumn(d, byte, d.nullSymbol);
                if (column != 0 && InfStepRules(d, states, column, frame.states)) {
                    a.pathSurface[a.depth] = d.nullSymbol;
                    found = WalkTail(s, tail + 1, frame.states, position, high);
                }
            }
        }
    } else {
        const uint32_t cls = uint32_t{high} * 256 + byte;
        RecordStep(a, high != 0 ? kInfStepHighClass : kInfStepClass, byte, 0);
        if (cls == (d.wordEndClass & 0xFF)) {
            const uint16_t column = InfColumn(d, d.wordEndLexical, d.wordEndSurface);
            if (a.word[position] == 0 && column != 0 && InfStepRules(d, states, column, frame.states) &&
                InfAllFinal(d, frame.states)) {
                a.pathSurface[a.depth] = d.nullSymbol;
                // Recorded, the search goes on until enough analyses stand.
                found = RecordAnalysis(a) && a.analysisCount >= a.wanted;
            }
        } else if (cls < d.classCount) {
            found = WalkLexicon(s, d.classFirst[cls], states, position);
        }
    }
    --a.depth;
    return found;
}

// Sets the flags of the letters of the first analysis: bit 4 where a
// morpheme begins, bit 8 at boundary symbol 3, bit 2 at the second class
// mark. Answers the number of analyses.
uint16_t FindMorphemes(const InfData& d, InfWorkArea& a, uint8_t* flags) {
    flags[0] |= 4;
    const uint16_t count = InfRecognise(d, a, 1);
    if (count == 0) return 0;
    uint32_t j = 0;
    for (uint32_t k = 1; k < a.analysisLength[0] && j < kInfWordSize; ++k) {
        const uint8_t kind = a.recordKind[k];
        const uint8_t lexical = a.recordLexical[k];
        if (kind == kInfStepLetter) {
            if (lexical == d.boundary[2]) flags[j] |= 8;
            if (lexical == d.wordEndLexical) flags[j] |= 4;
            if (a.recordSurface[k] == a.word[j] && a.word[j] != 0) ++j;
        } else if (kind == kInfStepClass || kind == kInfStepHighClass) {
            const uint32_t cls = lexical + (kind == kInfStepHighClass ? 256u : 0u);
            if (cls < d.classCount) {
                if ((d.classFlags[cls] & kInfClassStemEnd) != 0) flags[j] |= 4;
                if ((d.classFlags[cls] & kInfClassSecondMark) != 0) flags[j] |= 2;
            }
        }
    }
    return count;
}

// The common start of the two mark operations: the word taken (and mapped
// in mode 1) and copied to `out`. False (with status 86) when a letter lies
// outside the alphabet: `out` is then the word as given.
bool StartMarks(const InfData& d, InfWorkArea& a, const uint8_t* word, uint8_t* out, int mode, size_t* length) {
    const size_t n = InfWordLength(word, kInfWordSize);
    if (!InfTakeWord(d, a, word, mode)) {
        const size_t kept = n < kInfWordSize ? n : kInfWordSize - 1;
        std::memcpy(out, word, kept);
        out[kept] = 0;
        return false;
    }
    *length = n;
    std::memcpy(out, a.given, n + 1);
    return true;
}

void FinishMarks(const InfData& d, uint8_t* out, int mode) {
    if (mode == kInfDictionaryLetters) InfMapOutput(d, out, InfWordLength(out, kInfMarkedSize));
}

}  // namespace

size_t InfWordLength(const uint8_t* word, size_t limit) {
    size_t n = 0;
    while (n < limit && word[n] != 0) ++n;
    return n;
}

bool InfTakeWord(const InfData& d, InfWorkArea& a, const uint8_t* word, int mode) {
    const size_t n = InfWordLength(word, kInfWordSize);
    a.given[0] = 0;
    if (n >= kInfWordSize) return false;
    std::memcpy(a.given, word, n);
    a.given[n] = 0;
    if (mode != kInfDictionaryLetters) return true;
    bool mapped = true;
    for (size_t i = 0; i < n; ++i) {
        a.given[i] = d.inputMap[word[i]];
        if (a.given[i] == 0) mapped = false;
    }
    return mapped;
}

size_t InfMapWord(const InfData& d, InfWorkArea& a, const uint8_t* word) {
    a.word[0] = 0;
    const size_t n = InfWordLength(word, kInfWordSize);
    if (n == 0 || n >= kInfWordSize) return 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t symbol = d.symbolMap[word[i]];
        if (symbol == 0 || symbol >= d.surfaceCount) {
            a.word[0] = 0;
            return 0;
        }
        a.word[i] = symbol;
    }
    a.word[n] = 0;
    return n;
}

uint16_t InfColumn(const InfData& d, uint8_t lexical, uint8_t surface) {
    if (lexical >= d.lexicalCount || surface >= d.surfaceCount) return 0;
    const uint16_t column = d.pairColumns[size_t{lexical} * d.surfaceCount + surface];
    return column < d.columnCount ? column : 0;
}

bool InfStepRules(const InfData& d, const uint8_t* from, uint16_t column, uint8_t* to) {
    const uint16_t* offsets = d.columnOffsets + size_t{column} * d.ruleCount;
    for (uint32_t r = 0; r < d.ruleCount; ++r) {
        const uint32_t state = from[r];
        const uint32_t at = state + offsets[r];
        if (state == 0 || at == 0 || at - 1 >= d.transitionSize) return false;
        const uint8_t next = d.transitions[at - 1];
        if (next == 0) return false;
        to[r] = next;
    }
    return true;
}

bool InfAllFinal(const InfData& d, const uint8_t* states) {
    for (uint32_t r = 0; r < d.ruleCount; ++r) {
        const uint32_t at = uint32_t{states[r]} + d.finalOffsets[r];
        if (states[r] == 0 || at == 0 || at - 1 >= d.finalSize || d.finals[at - 1] == 0) return false;
    }
    return true;
}

uint16_t InfRecognise(const InfData& d, InfWorkArea& a, uint16_t wanted) {
    a.wanted = wanted;
    a.analysisCount = 0;
    a.recordFill = 0;
    a.depth = 0;
    a.visits = 0;
    a.pathKind[0] = a.pathLexical[0] = a.pathSurface[0] = 0;
    a.recordKind[0] = a.recordLexical[0] = a.recordSurface[0] = 0;
    if (d.ruleCount > kInfRuleVector || d.rootClass >= d.classCount) return 0;
    std::memcpy(a.frames[0].states, d.initialStates, d.ruleCount);
    Search s{d, a};
    WalkLexicon(s, d.classFirst[d.rootClass], a.frames[0].states, 0);
    a.depth = 0;
    return a.analysisCount;
}

void InfMapOutput(const InfData& d, uint8_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) text[i] = d.outputMap[text[i]];
}

int InfCheckWord(const InfData& d, InfWorkArea& a, const uint8_t* word, int mode) {
    if (!InfTakeWord(d, a, word, mode)) return 0;
    if (InfMapWord(d, a, a.given) == 0) return 0;
    return InfRecognise(d, a, 1) > 0 ? 1 : 0;
}

uint16_t InfMarkMorphemes(const InfData& d, InfWorkArea& a, const uint8_t* word, uint8_t* out, int mode) {
    size_t n = 0;
    if (!StartMarks(d, a, word, out, mode, &n)) return NLP_RC_INTERNAL;
    uint8_t flags[kInfWordSize] = {};
    uint16_t status = NLP_RC_OK;
    if (InfMapWord(d, a, a.given) == 0) {
        status = NLP_RC_INTERNAL;
    } else if (FindMorphemes(d, a, flags) == 0) {
        status = WRD_ST_NOT_FOUND;
    } else {
        size_t k = 0;
        for (size_t j = 0; j < n; ++j) {
            if (j > 0 && (flags[j] & 4) != 0) out[k++] = kInfMorphemeMark;
            out[k++] = a.given[j];
        }
        out[k] = 0;
    }
    FinishMarks(d, out, mode);
    return status;
}

uint16_t InfMarkBoundaries(const InfData& d, InfWorkArea& a, const uint8_t* word, uint8_t* out, int mode) {
    size_t n = 0;
    if (!StartMarks(d, a, word, out, mode, &n)) return NLP_RC_INTERNAL;
    const uint16_t status = InfMapWord(d, a, a.given) == 0 ? NLP_RC_INTERNAL : NLP_RC_OK;
    FinishMarks(d, out, mode);
    return status;
}

}  // namespace nlp
