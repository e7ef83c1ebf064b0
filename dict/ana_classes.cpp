// Matching a word against paradigm endings and generating the forms of a
// paradigm's cells: the class codes of endings (table in ana_analyse.h),
// the global rule set's substitutions, the vowel maps and the prefixes.
// Called by the base-form analysis (ana_analyse.cpp).
#include <cstring>

#include "dict/ana_analyse.h"
#include "tables/lookup_tables.h"

namespace nlp {

namespace {

// Takes paradigm endings apart into a literal part and class codes, then runs those codes in one
// of two directions. Matching compares the literal with the tail of a word, cuts it off and undoes
// the codes last to first, which leaves a stem and captured variable letters in the record. Form
// building reads that stem and those letters back, appends the literal and runs the codes first to
// last, so a match has to come before forms are built from it. One analysis flag carries the
// direction down to the shared steps, so a step changed for one direction usually needs the
// matching change in the other.
constexpr uint8_t kCodePrefix0 = cc::kPrefix0;
constexpr uint8_t kCodePrefix1 = cc::kPrefix1;
constexpr uint8_t kCodeSplit = cc::kSplit;
constexpr uint8_t kCodeDouble = cc::kDouble;
constexpr uint8_t kCodeLinkLetters = cc::kLinkLetters;
constexpr uint8_t kCodePrefixRules = cc::kPrefixRules;
constexpr uint8_t kCodeRuleList = cc::kRuleList;
constexpr uint8_t kCodeVowel = cc::kVowel;
constexpr uint8_t kCodeRulesEnd = 63;       // a global pair whose A begins with it ends the search
constexpr uint8_t kFromEnd = cc::kFromEnd;
constexpr uint8_t kFirstPartDigit = 65;
constexpr uint8_t kLastPartDigit = 73;
constexpr const uint8_t* kVariableCodes = cc::kVariables;
// Steps may lengthen a text past kAnaWordSize before later ones shorten it, so the working buffer
// is larger than a stored word. AnaMatchEnding and AnaBuildForms compare the finished length with
// kAnaWordSize before they copy it into the record.
constexpr uint32_t kWorkSize = 2 * kAnaWordSize + 8;
constexpr uint32_t kMaxOps = 16;

// Answers the variable's index in the record's variables array, or -1 for an ordinary code.
int VariableSlot(uint8_t code) {
    for (uint32_t i = 0; i < kAnaVariableSlots; ++i) {
        if (kVariableCodes[i] == code) return static_cast<int>(i);
    }
    return -1;
}

bool IsClassCode(uint8_t code) {
    switch (code) {
        case kCodePrefix0: case kCodePrefix1: case kCodeSplit: case kCodeDouble: case kCodeLinkLetters:
        case kCodePrefixRules: case kCodeRuleList: case kCodeVowel:
            return true;
        default:
            return false;
    }
}

bool IsLetter(uint8_t code) { return WrdIsLowerLetter(code) || WrdIsCapital(code); }

// One class code of an ending and its parameter bytes.
struct Op {
    uint8_t code = 0;
    // Points into the ending's own bytes, so an Op is usable only while the ending table stays in
    // memory.
    const uint8_t* params = nullptr;
    uint32_t length = 0;
};

// An ending taken apart: its literal part and its class codes.
struct Parsed {
    const uint8_t* literal = nullptr;
    uint32_t literalLength = 0;
    Op ops[kMaxOps];
    uint32_t opCount = 0;
    // Set when the ending begins with the separator code. Literal and codes then stay empty,
    // AnaMatchEnding refuses the ending, and AnaBuildForms makes a lone separator its form.
    bool separatorForm = false;
    // False when parameter bytes run past the ending or there are more than kMaxOps class codes;
    // such an ending neither matches nor gives a form.
    bool valid = true;
};

// The first byte is the count of the codes after it. Codes up to the first class code are the
// literal; from there on, class codes are collected with their parameters and other codes are
// passed over. An ending of length 0 is valid and stands for the bare stem.
Parsed Parse(const uint8_t* ending) {
    Parsed p;
    const uint32_t n = ending[0];
    const uint8_t* codes = ending + 1;
    if (n > 0 && codes[0] == kCodeSeparator) {
        p.separatorForm = true;
        return p;
    }
    uint32_t i = 0;
    while (i < n && !IsClassCode(codes[i])) ++i;
    p.literal = codes;
    p.literalLength = i;
    while (p.literalLength > 0 && codes[p.literalLength - 1] == kCodeEnd) --p.literalLength;
    while (i < n) {
        const uint8_t code = codes[i++];
        if (!IsClassCode(code)) continue;  // no effect
        Op op{code, codes + i, 0};
        if (code == kCodeLinkLetters) {
            // Takes the rest of the ending, so a class code placed after it would be read as one
            // of its parameters.
            op.length = n - i;
        } else if (code == kCodeRuleList) {
            // A count byte and two bytes for each pair: a count of 3 gives 1 + 2 * 3 = 7 bytes.
            // Length 0 marks a missing count byte and makes the ending invalid below.
            op.length = i < n ? 1u + 2u * codes[i] : 0;
        } else if (code == kCodeVowel) {
            op.length = 1;
        }
        if (i + op.length > n || (code == kCodeRuleList && op.length == 0)) {
            p.valid = false;
            return p;
        }
        i += op.length;
        if (p.opCount == kMaxOps) {
            p.valid = false;
            return p;
        }
        p.ops[p.opCount++] = op;
    }
    return p;
}

// A text being changed: at most kWorkSize codes.
struct Text {
    uint8_t codes[kWorkSize] = {};
    uint32_t length = 0;

    // Opens a gap by moving the tail, then copies into it. If `what` lies in this same buffer it
    // has to end at or before `at`, because the tail has moved by the time it is read; kCodeDouble
    // relies on this. A refusal leaves the text unchanged.
    bool Insert(uint32_t at, const uint8_t* what, uint32_t n) {
        if (at > length || length + n > kWorkSize) return false;
        std::memmove(codes + at + n, codes + at, length - at);
        std::memcpy(codes + at, what, n);
        length += n;
        return true;
    }
    // Checks nothing itself: at + n must not exceed the length, or the unsigned tail size wraps.
    // Callers first compare the codes they remove, which establishes this.
    void Erase(uint32_t at, uint32_t n) {
        std::memmove(codes + at, codes + at + n, length - at - n);
        length -= n;
    }
    bool EqualsAt(uint32_t at, const uint8_t* what, uint32_t n) const {
        if (at + n > length) return false;
        for (uint32_t i = 0; i < n; ++i) {
            if (kCaseFold[codes[at + i]] != kCaseFold[what[i]]) return false;
        }
        return true;
    }
    // Index of the k-th part separator (1-based), or -1.
    int Separator(uint32_t k) const {
        for (uint32_t i = 0; i < length; ++i) {
            if (codes[i] == kCodeSeparator && --k == 0) return static_cast<int>(i);
        }
        return -1;
    }
};

// The ending named by the first code of global rule `rule` (1-based): its
// codes and count (an ending whose first code is 0 counts as empty).
bool GlobalEnding(const AnaRuleSet* g, uint32_t rule, const uint8_t** codes, uint32_t* n) {
    // rules[rule] is the end of this rule's codes as well as the start of the next rule's, so the
    // table needs ruleCount + 1 pointers, and equal neighbours mean a rule without codes.
    if (g == nullptr || rule == 0 || rule > g->ruleCount || g->rules[rule - 1] == g->rules[rule]) return false;
    const uint16_t code = g->rules[rule - 1][0];
    if (code == 0 || code > g->endingCount) return false;
    const uint8_t* e = g->endings[code - 1];
    *codes = e + 1;
    *n = e[0];
    if (*n > 0 && (*codes)[0] == kCodeEnd) *n = 0;
    return true;
}

// Inserts the prefix when generating. In analysis the prefix has to stand at `at` already, case
// ignored, and is cut out; without it the ending does not match.
bool Prefix(Text& t, uint8_t which, uint32_t at, bool analysis) {
    const uint8_t* prefix = kAnaPrefixes[which];
    if (!analysis) return t.Insert(at, prefix, kAnaPrefixLength);
    if (!t.EqualsAt(at, prefix, kAnaPrefixLength)) return false;
    t.Erase(at, kAnaPrefixLength);
    return true;
}

// The parameters are pairs of a letter and a digit code that numbers a part separator; the letter
// goes directly before that separator. Pairs are undone last to first, since letters for one
// separator pile up: with e and then s, a|b becomes ae|b and then aes|b, so s has to come off
// before e.
bool LinkLetters(Text& t, const Op& op, bool analysis) {
    const uint32_t pairs = op.length / 2;
    for (uint32_t k = 0; k < pairs; ++k) {
        const uint32_t i = analysis ? pairs - 1 - k : k;
        const uint8_t letter = op.params[2 * i];
        const uint8_t digit = op.params[2 * i + 1];
        if (digit < kFirstPartDigit || digit > kLastPartDigit) return false;
        const int at = t.Separator(digit - kCodeDigitZero);
        if (at < 0) return false;
        if (!analysis) {
            if (!t.Insert(static_cast<uint32_t>(at), &letter, 1)) return false;
        } else {
            // A separator at index 0 has no code before it that could be the link letter.
            if (at == 0 || kCaseFold[t.codes[at - 1]] != kCaseFold[letter]) return false;
            t.Erase(static_cast<uint32_t>(at - 1), 1);
        }
    }
    return true;
}

// Runs one class code on the text, forwards or backwards. Prefix, split and doubling take their
// place from the record's positions, the other codes from their parameters. False makes the caller
// give up the ending and drop the text, which may be half changed.
bool ApplyOp(const AnaContext& c, const AnaRecord& r, Text& t, const Op& op, bool analysis) {
    const uint32_t p1 = r.position1;
    switch (op.code) {
        case kCodePrefix0:
            return Prefix(t, 0, p1, analysis);
        case kCodePrefix1:
            return Prefix(t, 1, p1, analysis);
        case kCodePrefixRules:
            // The prefix must still be in place while the substitution is undone, because the
            // point p1 + kAnaPrefixLength is the first letter after it. The substitution's answer
            // is ignored: a letter that no rule covers stays as it is.
            if (analysis) {
                AnaApplyGlobalRules(c.global, t.codes, t.length, p1 + kAnaPrefixLength, true);
                return Prefix(t, 0, p1, true);
            }
            if (!Prefix(t, 0, p1, false)) return false;
            AnaApplyGlobalRules(c.global, t.codes, t.length, p1 + kAnaPrefixLength, false);
            return true;
        case kCodeSplit: {
            if (analysis) return true;
            if (p1 > t.length) return false;
            // Puts the text from position1 on in front of the text before it, with an end code
            // between. With position1 = 2, abcde becomes cde, an end code, ab; a position2 of 2
            // then adds another end code after cd. A position2 of 0 or 1 adds none.
            Text split;
            std::memcpy(split.codes, t.codes + p1, t.length - p1);
            split.length = t.length - p1;
            const uint8_t zero = kCodeEnd;
            if (!split.Insert(split.length, &zero, 1) || !split.Insert(split.length, t.codes, p1)) return false;
            if (r.position2 > 1 && !split.Insert(r.position2 <= split.length ? r.position2 : split.length, &zero, 1)) {
                return false;
            }
            t = split;
            return true;
        }
        // With position1 = 2, generation turns runing into running. Analysis has already cut off
        // ing, finds two equal letters in runn and leaves run.
        case kCodeDouble:
            if (p1 + 1 > t.length) return false;
            if (!analysis) return t.Insert(p1 + 1, t.codes + p1, 1);
            if (p1 + 1 >= t.length || kCaseFold[t.codes[p1]] != kCaseFold[t.codes[p1 + 1]]) return false;
            t.Erase(p1 + 1, 1);
            return true;
        case kCodeLinkLetters:
            return LinkLetters(t, op, analysis);
        case kCodeRuleList:
            // When generating, a list that does not apply is no failure: the form keeps whatever
            // pairs were done before the failing one. In analysis it rejects the ending.
            return AnaApplyRuleList(c.global, op.params, op.length, t.codes, &t.length, analysis) || !analysis;
        case kCodeVowel:
            return AnaChangeVowel(t.codes, t.length, op.params[0], analysis);
        default:
            return true;
    }
}

}  // namespace

// Rules go in pairs, an odd-numbered A and the B after it, and the first pair that fits decides.
// Generation looks for A at `point`, analysis for B, but only A's length is compared and only the
// one code at `point` is rewritten, so the text keeps its length. If A were ca and B za,
// generation would turn ca into za and analysis would turn it back.
bool AnaApplyGlobalRules(const AnaRuleSet* global, uint8_t* text, uint32_t length, uint32_t point, bool analysis) {
    if (global == nullptr || global->ruleCount < 2 || point >= length) return false;
    for (uint32_t rule = 1; rule + 1 <= global->ruleCount; rule += 2) {
        const uint8_t* a = nullptr;
        const uint8_t* b = nullptr;
        uint32_t na = 0;
        uint32_t nb = 0;
        if (!GlobalEnding(global, rule, &a, &na) || !GlobalEnding(global, rule + 1, &b, &nb)) continue;
        if (na > 0 && a[0] == kCodeRulesEnd) break;
        if (na == 0 || point + na > length) continue;
        const uint8_t* compared = analysis ? b : a;
        const uint32_t have = analysis ? nb : na;
        // B has to supply as many codes as A in analysis, or the comparison would read past it.
        if (have < na) continue;
        bool equal = true;
        for (uint32_t i = 0; i < na && equal; ++i) equal = kCaseFold[text[point + i]] == kCaseFold[compared[i]];
        if (!equal) continue;
        // An empty B leaves the letter as it is, yet the pair counts as applied and ends the
        // search.
        const uint8_t replacement = analysis ? a[0] : (nb > 0 ? b[0] : text[point]);
        text[point] = WrdIsCapital(text[point]) ? kCaseInverse[replacement] : replacement;
        return true;
    }
    return false;
}

// The list is a count and then pairs of a global rule number and a signed position. Analysis takes
// the pairs last to first, so that each meets the text its forward step left. A pair that does not
// fit stops with false, and the pairs done before it stay applied.
bool AnaApplyRuleList(const AnaRuleSet* global, const uint8_t* list, uint32_t listLength, uint8_t* text,
                      uint32_t* length, bool analysis) {
    if (listLength < 1) return false;
    const uint32_t pairs = list[0];
    if (1 + 2 * pairs > listLength) return false;
    for (uint32_t k = 0; k < pairs; ++k) {
        const uint32_t i = analysis ? pairs - 1 - k : k;
        const uint8_t rule = list[1 + 2 * i];
        const int8_t position = static_cast<int8_t>(list[2 + 2 * i]);
        const uint8_t* a = nullptr;
        const uint8_t* b = nullptr;
        uint32_t na = 0;
        uint32_t nb = 0;
        if (!GlobalEnding(global, rule, &a, &na) || !GlobalEnding(global, rule + 1u, &b, &nb)) return false;
        const uint8_t* compared = analysis ? b : a;
        const uint32_t nc = analysis ? nb : na;
        const uint8_t* replacement = analysis ? a : b;
        const uint32_t nr = analysis ? na : nb;
        // Negative positions count back from the end and fix where the compared codes stop: with
        // length 5 and 2 codes, -1 gives 5 - 1 + 1 - 2 = 3, the last two. That stop keeps its
        // distance from the end when the replacement has another length, so one position serves
        // both directions. Signed arithmetic lets a start before the text show as negative.
        const int64_t start = position >= 0 ? position : int64_t{*length} + position + 1 - nc;
        if (start < 0 || start + nc > *length) return false;
        for (uint32_t j = 0; j < nc; ++j) {
            if (kCaseFold[text[start + j]] != kCaseFold[compared[j]]) return false;
        }
        if (*length - nc + nr > kAnaWordSize) return false;
        const uint32_t s = static_cast<uint32_t>(start);
        // The tail moves first, since a longer replacement would overwrite it.
        std::memmove(text + s + nr, text + s + nc, *length - s - nc);
        std::memcpy(text + s, replacement, nr);
        *length = *length - nc + nr;
    }
    return true;
}

// From kFromEnd up, the position counts from the end: 255 in a text of 5 codes gives 5 - (256 -
// 255) = 4, the last one. A place outside the text fails, while a code beyond the vowel map is
// left alone and counts as success. The map works on folded codes, so a capital is restored
// afterwards.
bool AnaChangeVowel(uint8_t* text, uint32_t length, uint8_t position, bool analysis) {
    const int64_t at = position >= kFromEnd ? int64_t{length} - (256 - position) : position;
    if (at < 0 || at >= length) return false;
    const uint8_t code = text[at];
    const uint8_t folded = kCaseFold[code];
    if (folded >= kAnaVowelMapSize) return true;
    const uint8_t mapped = analysis ? kAnaVowelMapAnalyse[folded] : kAnaVowelMapGenerate[folded];
    text[at] = WrdIsCapital(code) ? kCaseInverse[mapped] : mapped;
    return true;
}

// Stem and variables are filled only on full success, but stemLength is cleared and the ordinal
// may be counted down even when the ending fails.
bool AnaMatchEnding(const AnaContext& c, AnaRecord& record, const uint8_t* ending, const uint8_t* word,
                    uint32_t length) {
    // With `matched` still set from an earlier match, its letters stay and this ending has to
    // agree with them.
    if (record.matched == 0) std::memset(record.variables, 0, sizeof record.variables);
    record.stemLength = 0;
    const Parsed p = Parse(ending);
    if (p.separatorForm || !p.valid || p.literalLength > length) return false;
    // Captures go to a copy, so a later mismatch leaves the record's letters as they were.
    uint8_t captured[kAnaVariableSlots];
    std::memcpy(captured, record.variables, sizeof captured);
    for (uint32_t i = 0; i < p.literalLength; ++i) {
        const uint8_t e = p.literal[p.literalLength - 1 - i];
        const uint8_t w = word[length - 1 - i];
        // A variable takes the first letter it meets and then stands for it: one used twice
        // matches tt or Tt but not tk.
        const int slot = VariableSlot(e);
        if (slot < 0) {
            if (kCaseFold[e] != kCaseFold[w]) return false;
        } else if (captured[slot] != 0) {
            if (kCaseFold[captured[slot]] != kCaseFold[w]) return false;
        } else {
            if (!IsLetter(w)) return false;
            captured[slot] = w;
        }
    }
    // Ordinal 0 drops to -1 and accepts the first literal match; ordinal 1 drops to 0, is refused,
    // and the next match is taken. The count falls before the class codes are tried, so an ending
    // that fails on them has still used its turn.
    if (--record.ordinalCountdown >= 0) return false;  // the ordinal picks a later match
    Text t;
    t.length = length - p.literalLength;
    std::memcpy(t.codes, word, t.length);
    for (uint32_t k = p.opCount; k-- > 0;) {
        if (!ApplyOp(c, record, t, p.ops[k], true)) return false;
    }
    if (t.length > kAnaWordSize) return false;
    std::memcpy(record.stem, t.codes, t.length);
    record.stemLength = static_cast<uint16_t>(t.length);
    std::memcpy(record.variables, captured, sizeof captured);
    record.variablesCaptured = 0;
    for (uint8_t v : captured) record.variablesCaptured |= v != 0 ? 1 : 0;
    record.matched = 1;
    return true;
}

uint16_t AnaMatchEndings(const AnaContext& c, AnaRecord& record) {
    record.matched = 0;
    const uint16_t ordinal = record.ordinalCountdown < 0 ? 0 : static_cast<uint16_t>(record.ordinalCountdown);
    auto tryAll = [&](const uint8_t* word, uint32_t length) {
        record.matched = 0;
        // AnaMatchEnding counts the ordinal down in the record, so it is put back before each
        // text.
        record.ordinalCountdown = ordinal;
        for (uint16_t k = 0; k < c.set->endingCount; ++k) {
            if (AnaMatchEnding(c, record, c.set->endings[k], word, length)) return true;
        }
        return false;
    };
    if (record.alternativeLength > 0 && tryAll(record.alternative, record.alternativeLength) &&
        !tryAll(record.word, record.wordLength)) {
        return NLP_RC_NO_ENTRY;
    }
    return tryAll(record.word, record.wordLength) ? NLP_RC_OK : NLP_RC_NO_ENTRY;
}

// An ending that cannot be applied, gives too long a form or comes after kAnaMaxForms forms is
// skipped without an error, so NLP_RC_OK can go with a formCount of 0. A code outside the ending
// table ends with NLP_RC_NO_ENTRY, and the forms made before it stay counted.
uint16_t AnaBuildForms(const AnaContext& c, AnaRecord& record, uint16_t rule) {
    record.formCount = 0;
    if (rule == 0 || rule > c.set->ruleCount) return NLP_RC_NO_ENTRY;
    for (const uint16_t* code = c.set->rules[rule - 1]; code != c.set->rules[rule]; ++code) {
        if (*code == 0 || *code > c.set->endingCount) return NLP_RC_NO_ENTRY;
        const Parsed p = Parse(c.set->endings[*code - 1]);
        Text t;
        if (p.separatorForm) {
            t.codes[0] = kCodeSeparator;
            t.length = 1;
        } else {
            if (!p.valid) continue;
            std::memcpy(t.codes, record.stem, record.stemLength);
            t.length = record.stemLength;
            bool ok = true;
            for (uint32_t i = 0; i < p.literalLength && ok; ++i) {
                uint8_t code = p.literal[i];
                const int slot = VariableSlot(code);
                // A variable that captured nothing goes into the form as its own code.
                if (slot >= 0 && record.variables[slot] != 0) code = record.variables[slot];
                ok = t.Insert(t.length, &code, 1);
            }
            // Runs after the literal is on. End codes left at the tail, such as the one kCodeSplit
            // leaves when position1 is 0, are trimmed afterwards.
            for (uint32_t k = 0; k < p.opCount && ok; ++k) ok = ApplyOp(c, record, t, p.ops[k], false);
            if (!ok) continue;
            while (t.length > 0 && t.codes[t.length - 1] == kCodeEnd) --t.length;
        }
        if (t.length > kAnaWordSize || record.formCount == kAnaMaxForms) continue;
        std::memcpy(record.forms[record.formCount], t.codes, t.length);
        record.formLengths[record.formCount] = static_cast<uint16_t>(t.length);
        ++record.formCount;
    }
    return NLP_RC_OK;
}

}  // namespace nlp
