// The breaks of a hyphenated word and what is written of them: the
// spelling changes of a language at a break (restored double consonants,
// the German ck, the Dutch vowel and diaeresis rules, the Catalan middle
// dot, the Hungarian long consonants), the hyphen buffer, the choice of one break at or before a position
// and the result record. The hyphenation operation (hyphenate.cpp) calls
// these for every word it found.
#include <algorithm>
#include <cstring>

#include "dict/engine.h"
#include "dict/hyphenate.h"
#include "dict/operations.h"

namespace nlp {
namespace {

constexpr uint8_t kCodeC = 3;
constexpr uint8_t kCodeK = 11;
constexpr uint8_t kCodeL = 12;
constexpr uint8_t kCodeR = 18;
constexpr uint8_t kCodeEAcute = 30;
constexpr uint8_t kFirstDiaeresis = 45;  // ä ë ï ö ü
constexpr uint8_t kLastDiaeresis = 49;
constexpr uint8_t kCkBit = 0x08;         // c | 0x08 = k, in either case
constexpr uint8_t kDutchVowelE = 5;
constexpr uint8_t kCodeD = 4;
constexpr uint8_t kCodeG = 7;
constexpr uint8_t kCodeN = 14;
constexpr uint8_t kCodeS = 19;
constexpr uint8_t kCodeT = 20;
constexpr uint8_t kCodeY = 25;
constexpr uint8_t kCodeZ = 26;

// A break before a separator that follows no separator: every language but
// Portuguese drops it.
inline bool BeforeSeparator(const uint8_t* w, uint32_t p) {
    return w[p] == kCodeSeparator && w[p - 1] != kCodeSeparator;
}

// A break after the middle dot of l·l (p >= 1): the dot gives way to it.
inline bool AfterMiddleDot(const uint8_t* w, uint32_t p) {
    return p >= 2 && w[p - 1] == kCodeMiddleDot && kCaseFold[w[p - 2]] == kCodeL && kCaseFold[w[p]] == kCodeL;
}

// The Hungarian letters of two codes: cs, dz, gy, ly, ny, sz, ty, zs (dzs
// is dz followed by s).
bool IsHungarianDigraph(uint8_t first, uint8_t second) {
    switch (first) {
        case kCodeC: return second == kCodeS;
        case kCodeD: return second == kCodeZ;
        case kCodeG: case kCodeL: case kCodeN: case kCodeT: return second == kCodeY;
        case kCodeS: return second == kCodeZ;
        case kCodeZ: return second == kCodeS;
        default: return false;
    }
}

// The Dutch vowel classes: each plain vowel with its accented forms
// (acute, grave, circumflex, diaeresis). 0: no class.
uint8_t DutchClass(uint8_t lower) {
    static constexpr uint8_t kPlain[5] = {1, 5, 9, 15, 21};
    for (uint8_t i = 0; i < 5; ++i) {
        if (lower == kPlain[i] || lower == 29 + i || lower == 35 + i || lower == 40 + i || lower == 45 + i) {
            return kPlain[i];
        }
    }
    return 0;
}

// Dutch words whose doubled e at a break is spelled "er" before it, in
// letter codes.
constexpr uint8_t kDutchExceptions[][8] = {
    {6, 16, 5, 5, 5, 14, 19},  // peeens
    {5, 26, 5, 5, 5, 14},      // zeeen
};

bool IsDutchException(const uint8_t* word, uint32_t length) {
    for (const auto& entry : kDutchExceptions) {
        if (entry[0] != length) continue;
        bool same = true;
        for (uint32_t i = 0; i < length && same; ++i) same = kCaseFold[word[i]] == entry[1 + i];
        if (same) return true;
    }
    return false;
}

uint8_t WithCaseOf(uint8_t code, uint8_t model) { return WrdIsCapital(model) ? kCaseInverse[code] : code; }

// The rank of a break's kind in the order 28, 77, 155, 206, 112, the first
// ranking highest: a break of a spelling-change kind is preferred to a plain
// one. A plain break of the dictionary data (coded 28 in its list) is written
// as 112 and ranks as that, the same as a plain break of the rules.
uint32_t KindRank(uint8_t code) {
    switch (code) {
        case kHypChangeTwo: return 3;
        case kHypChangeThree: return 2;
        case kHypChangeOne: return 1;
        default: return 0;  // kHypPlain and kHypDictionary
    }
}

// The hyphen codes the result of every break writes: every 28 as 112,
// and without option 2 the spelling-change kinds too.
struct BreakMaps {
    uint8_t keepKinds[256] = {};
    uint8_t plain[256] = {};
};
constexpr BreakMaps kBreakMaps = [] {
    BreakMaps m{};
    for (uint32_t c = 0; c < 256; ++c) m.keepKinds[c] = m.plain[c] = static_cast<uint8_t>(c);
    m.keepKinds[kHypDictionary] = m.plain[kHypDictionary] = kHypPlain;
    m.plain[kHypChangeOne] = m.plain[kHypChangeTwo] = m.plain[kHypChangeThree] = kHypPlain;
    return m;
}();

const uint8_t* BreakMapOf(const EngineRequest& request) {
    return (request.options & kHypKeepKinds) != 0 ? kBreakMaps.keepKinds : kBreakMaps.plain;
}

// Sets the status of a result of every break and writes its hyphen buffer
// of `length` codes.
void WriteEveryBreak(EngineRequest& request, const uint8_t* codes, uint32_t length) {
    WordEngine& e = *request.engine;
    request.status = WRD_ST_FOUND_CHANGED;
    if (e.record != nullptr) e.record->status = WRD_ST_FOUND_CHANGED;
    HypWriteRecord(request, 0xFF, codes, length);
}

uint32_t CodesBefore(const HypBreak& b) { return b.position - b.dropLeft + b.leftLength; }

bool Changes(const HypBreak& b) {
    return b.dropLeft != 0 || b.dropRight != 0 || b.leftLength != 0 || b.rightLength != 0;
}

}  // namespace

uint32_t HypHungarianLongConsonant(const uint8_t* word, uint32_t length, uint32_t position, uint8_t* insert) {
    if (position == 0 || position + 1 >= length) return 0;
    const uint8_t first = kCaseFold[word[position]];
    const uint8_t second = kCaseFold[word[position + 1]];
    if (kCaseFold[word[position - 1]] != first || !IsHungarianDigraph(first, second)) return 0;
    insert[0] = second;
    if (first == kCodeD && position + 2 < length && kCaseFold[word[position + 2]] == kCodeS) {
        insert[1] = kCodeS;  // ddzs: dzs-dzs
        return 2;
    }
    return 1;
}

namespace {

// HypSettleBreaks for the languages without rules of their own (all but
// Portuguese, which keeps a break before a separator, and German and Dutch,
// whose breaks respell): a break before a separator goes, and a middle dot
// between two l gives way to the break;
// in Hungarian (`hungarian`) a break of kind 3 writes a long consonant in
// full on both sides.
template <bool hungarian>
void SettleFewChanges(const uint8_t* w, uint32_t n, HypBreakList* breaks) {
    uint32_t kept = 0;
    uint32_t spanEnd = 0;  // the first code after the last kept break
    for (uint32_t i = 0; i < breaks->count; ++i) {
        const uint32_t p = breaks->items[i].position;
        if (p == 0 || p >= n) continue;
        if (BeforeSeparator(w, p)) continue;
        HypBreak b = breaks->items[i];
        b.dropLeft = b.dropRight = b.leftLength = b.rightLength = 0;
        if (AfterMiddleDot(w, p)) {
            b.dropLeft = 1;
        } else if (hungarian && b.code == kHypChangeThree) {
            // A long consonant written as one letter and a digraph (ssz) is
            // written in full on both sides (sz-sz); elsewhere the break is
            // a plain one.
            uint8_t insert[2] = {};
            const uint32_t count = HypHungarianLongConsonant(w, n, p, insert);
            b.leftLength = static_cast<uint8_t>(count);
            b.left = WithCaseOf(insert[0], w[p - 1]);
            b.leftNext = WithCaseOf(insert[1], w[p - 1]);
        }
        if (p - b.dropLeft < spanEnd || (kept > 0 && p <= breaks->items[kept - 1].position)) continue;
        spanEnd = p;
        breaks->items[kept++] = b;
    }
    breaks->count = kept;
}

}  // namespace

void HypSettleBreaks(EngineRequest& request, uint8_t languageIndex, HypBreakList* breaks) {
    const WordEngine& e = *request.engine;
    const uint8_t* w = e.word;
    const uint32_t n = e.length;
    // The languages whose every break HypWriteMarks may write straight
    // from the rules' marks, settled alike.
    if (HypSettlesFew(languageIndex)) {
        if (languageIndex == lang::kHungarian) {
            SettleFewChanges<true>(w, n, breaks);
        } else {
            SettleFewChanges<false>(w, n, breaks);
        }
        return;
    }
    const bool keepBeforeSeparator = languageIndex == lang::kPortuguese || languageIndex == lang::kBrazilian;
    const bool german = languageIndex == lang::kGerman || languageIndex == lang::kSwissGerman;
    const bool dutch = languageIndex == lang::kDutch || languageIndex == lang::kDutchNew;
    uint32_t kept = 0;
    uint32_t spanEnd = 0;  // the first code after the last kept break's change
    for (uint32_t i = 0; i < breaks->count; ++i) {
        HypBreak b = breaks->items[i];
        const uint32_t p = b.position;
        if (p == 0 || p >= n) continue;
        b.dropLeft = b.dropRight = b.leftLength = b.rightLength = 0;
        if (!keepBeforeSeparator && BeforeSeparator(w, p)) continue;
        const uint8_t before = kCaseFold[w[p - 1]];
        const uint8_t after = kCaseFold[w[p]];
        if (AfterMiddleDot(w, p)) {
            b.dropLeft = 1;  // the middle dot gives way to the break
        } else if (german && before == kCodeC && after == kCodeK) {
            b.dropLeft = 1;  // ck is broken k-k
            b.leftLength = 1;
            b.left = static_cast<uint8_t>(w[p - 1] | kCkBit);
        } else if (german && b.code == kHypChangeThree) {
            b.leftLength = 1;  // a consonant dropped before the same one is written again
            b.left = w[p];
        } else if (dutch && b.code == kHypChangeThree) {
            const uint8_t classBefore = DutchClass(before);
            if (after >= kFirstDiaeresis && after <= kLastDiaeresis) {
                b.dropRight = 1;  // the diaeresis is not needed after the break
                b.rightLength = 1;
                b.right = WithCaseOf(DutchClass(after), w[p]);
            } else if (classBefore != 0 && classBefore == DutchClass(after)) {
                if (classBefore != kDutchVowelE) {
                    b.dropRight = 1;  // a doubled vowel is written once
                } else if (IsDutchException(w, n)) {
                    b.dropRight = 1;
                    b.leftLength = 1;
                    b.left = WithCaseOf(kCodeR, w[p]);
                } else {
                    b.dropLeft = 1;  // ee -> é before the break
                    b.dropRight = 1;
                    b.leftLength = 1;
                    b.left = WithCaseOf(kCodeEAcute, w[p - 1]);
                }
            }
        }
        if (p - b.dropLeft < spanEnd || (kept > 0 && p <= breaks->items[kept - 1].position)) continue;
        spanEnd = p + b.dropRight;
        breaks->items[kept++] = b;
    }
    breaks->count = kept;
}

namespace {

// Where MarksToCodes puts what it writes: the hyphen buffer (CodesOut, the
// codes as they are, as far as the buffer takes them) or a result record
// opened by WrdOpenPlainRecord (BytesOut, each code's byte through the code
// page's table, the record having room for all of them).
struct CodesOut {
    uint8_t* codes = nullptr;
    uint32_t out = 0;
    void Put(uint8_t code) {
        if (out < kHypBufferSize) codes[out++] = code;
    }
    void Copy(const uint8_t* w, uint32_t from, uint32_t to) {
        const uint32_t count = std::min(to - from, kHypBufferSize - out);
        std::memcpy(codes + out, w + from, count);
        out += count;
    }
};
struct BytesOut {
    uint8_t* bytes = nullptr;
    const uint8_t* table = nullptr;
    uint32_t out = 0;
    void Put(uint8_t code) { bytes[out++] = table[code]; }
    void Copy(const uint8_t* w, uint32_t from, uint32_t to) {
        // Through locals: a byte written may alias the members.
        const uint8_t* const map = table;
        const uint8_t* const source = w + from;
        uint8_t* const target = bytes + out;
        const uint32_t count = to - from;
        for (uint32_t k = 0; k < count; ++k) target[k] = map[source[k]];
        out += count;
    }
};

// HypWriteMarks for the languages of HypSettlesFew (`hungarian` for
// Hungarian): the breaks MarksToRuleBreaks makes of the marks (inside the
// word, each after the one before), settled as SettleFewChanges settles
// them, put straight into `to` as HypBuildBuffer puts them into the hyphen
// buffer. The first code put is the word's first (every break lies after
// it).
template <bool hungarian, typename Out>
void MarksToCodes(const uint8_t* w, uint32_t n, const RuleMarks& marks, const uint8_t* map, Out& to) {
    uint32_t added = 0;  // the position of the last break made of a mark (0: none yet)
    uint32_t kept = 0;   // the position of the last break kept (0: none yet)
    for (uint32_t k = 0; k < marks.count; ++k) {
        const uint32_t p = marks.gap[k];
        if (p == 0 || p >= n || p <= added) continue;
        added = p;
        if (BeforeSeparator(w, p)) continue;
        const uint8_t code = marks.code[k] == kHypDictionary ? kHypPlain : marks.code[k];
        uint32_t dropLeft = 0;
        uint32_t leftLength = 0;
        uint8_t insert[2] = {};
        if (AfterMiddleDot(w, p)) {
            dropLeft = 1;
        } else if (hungarian && code == kHypChangeThree) {
            leftLength = HypHungarianLongConsonant(w, n, p, insert);
        }
        if (p - dropLeft < kept) continue;
        to.Copy(w, kept, p - dropLeft);
        if (leftLength != 0) to.Put(WithCaseOf(insert[0], w[p - 1]));
        if (leftLength > 1) to.Put(WithCaseOf(insert[1], w[p - 1]));
        to.Put(map[code]);
        kept = p;
    }
    if (kept < n) to.Copy(w, kept, n);
}

template <bool hungarian>
void WriteMarks(EngineRequest& request, const RuleMarks& marks) {
    WordEngine& e = *request.engine;
    const uint8_t* map = BreakMapOf(request);
    const uint8_t* w = e.word;
    const uint32_t n = e.length;
    // A kept break lies between two codes and puts its hyphen code (and,
    // in Hungarian, up to two more).
    const uint32_t breaks = std::min(marks.count, n - 1);
    const uint32_t most = n + breaks * (hungarian ? 3 : 1);
    PlainRecord record;
    if (n != 0 && WrdOpenPlainRecord(request, most, &record)) {
        BytesOut to{record.bytes, record.table};
        MarksToCodes<hungarian>(w, n, marks, map, to);
        to.bytes[0] = to.table[record.invertFirst ? kCaseInverse[w[0]] : w[0]];
#ifdef NLP_TEST_HOOKS
        // The record's room was checked for `most` bytes only.
        if (to.out == 0 || to.out > most) __builtin_trap();
#endif
        WrdClosePlainRecord(request, to.out);
        return;
    }
    HypBuffer& buffer = HypScratchOf(e).buffer;
    CodesOut to{buffer.codes};
    MarksToCodes<hungarian>(w, n, marks, map, to);
    buffer.length = to.out;
    WrdEmitWord(buffer.codes, buffer.length, false, request);
}

// The first byte of a result record, before its word.
void WriteLead(EngineRequest& request, uint8_t first) {
    WordEngine& e = *request.engine;
    if (e.cursor >= e.end) WrdFail(request, WRD_ST_OUTPUT_FULL);
    *e.cursor++ = first;
    e.room = static_cast<uint32_t>(e.end - e.cursor);
}

}  // namespace

void HypWriteMarks(EngineRequest& request, uint8_t languageIndex, const RuleMarks& marks) {
    WordEngine& e = *request.engine;
    request.status = WRD_ST_FOUND_CHANGED;
    if (e.record != nullptr) e.record->status = WRD_ST_FOUND_CHANGED;
    WriteLead(request, 0xFF);
    if (languageIndex == lang::kHungarian) {
        WriteMarks<true>(request, marks);
    } else {
        WriteMarks<false>(request, marks);
    }
    request.used = static_cast<uint16_t>(e.cursor - request.output);
}

void HypBuildBuffer(const uint8_t* word, uint32_t length, const HypBreakList& breaks, const uint8_t* codeMap,
                    HypBuffer* buffer) {
    uint32_t out = 0;
    auto put = [&](uint8_t code) {
        if (out < kHypBufferSize) buffer->codes[out++] = code;
    };
    // The codes [from, to) of the word, as far as the buffer takes them.
    auto copy = [&](uint32_t from, uint32_t to) {
        const uint32_t n = std::min(to - from, kHypBufferSize - out);
        std::memcpy(buffer->codes + out, word + from, n);
        out += n;
    };
    uint32_t i = 0;
    for (uint32_t k = 0; k < breaks.count; ++k) {
        const HypBreak& b = breaks.items[k];
        if (b.position < b.dropLeft || b.position - b.dropLeft < i || b.position + b.dropRight > length) continue;
        copy(i, b.position - b.dropLeft);
        if (b.leftLength != 0) put(b.left);
        if (b.leftLength > 1) put(b.leftNext);
        put(codeMap != nullptr ? codeMap[b.code] : b.code);
        if (b.rightLength != 0) put(b.right);
        i = b.position + b.dropRight;
    }
    if (i < length) copy(i, length);
    buffer->length = out;
}

void HypChooseBreak(const uint8_t* word, uint32_t length, const HypBreakList& breaks, uint32_t position,
                    uint32_t minimumStart, bool keepKinds, uint32_t window, HypChoice* choice) {
    const HypBreak* chosen = nullptr;
    for (uint32_t k = 0; k < breaks.count; ++k) {
        const HypBreak& b = breaks.items[k];
        const uint32_t before = CodesBefore(b);
        if (before < minimumStart || before > position || b.position + b.dropRight > length) continue;
        if (chosen != nullptr && keepKinds && before - CodesBefore(*chosen) <= window &&
            KindRank(b.code) < KindRank(chosen->code)) {
            continue;
        }
        chosen = &b;
    }
    choice->before = 0;
    choice->changed = false;
    if (chosen == nullptr) {
        std::memcpy(choice->codes, word, length);
        choice->length = length;
        return;
    }
    uint32_t out = 0;
    for (uint32_t i = 0; i < chosen->position - chosen->dropLeft; ++i) choice->codes[out++] = word[i];
    if (chosen->leftLength != 0) choice->codes[out++] = chosen->left;
    if (chosen->leftLength > 1) choice->codes[out++] = chosen->leftNext;
    if (chosen->rightLength != 0) choice->codes[out++] = chosen->right;
    for (uint32_t i = chosen->position + chosen->dropRight; i < length; ++i) choice->codes[out++] = word[i];
    choice->length = out;
    choice->before = CodesBefore(*chosen);
    choice->changed = Changes(*chosen);
}

void HypWriteRecord(EngineRequest& request, uint8_t first, const uint8_t* codes, uint32_t length) {
    WordEngine& e = *request.engine;
    WriteLead(request, first);
    WrdEmitWord(codes, length, false, request);
    request.used = static_cast<uint16_t>(e.cursor - request.output);
}

void HypWriteResult(EngineRequest& request, const uint8_t* word, uint32_t length, const HypBreakList& breaks,
                    uint32_t minimumStart) {
    WordEngine& e = *request.engine;
    uint16_t status = WRD_ST_FOUND;
    if (request.paramA == 0) {
        HypBuffer& buffer = HypScratchOf(e).buffer;
        HypBuildBuffer(word, length, breaks, BreakMapOf(request), &buffer);
        WriteEveryBreak(request, buffer.codes, buffer.length);
        return;
    }
    HypChoice choice;
    HypChooseBreak(word, length, breaks, request.paramA, minimumStart, (request.options & kHypKeepKinds) != 0,
                   request.paramB, &choice);
    if (choice.changed) status = WRD_ST_FOUND_CHANGED;
    request.status = status;
    if (e.record != nullptr) e.record->status = status;
    HypWriteRecord(request, static_cast<uint8_t>(choice.before), choice.codes, choice.length);
}

}  // namespace nlp
