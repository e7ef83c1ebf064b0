// The spelling transformations of the word engine (lookup.h): the split of
// an elided prefix, the save and restore of the work word around a
// transformation, and the second spellings under which a word is looked up
// again (the table form of Dutch and Afrikaans, the Swiss-German and German
// forms, the final-letter substitution, the Portuguese clitic forms). The
// lookup retries (lookup.cpp), verification and suggestion call them; the
// built-in lists they read are in tables/language_forms.cpp.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "dict/lookup.h"

namespace nlp {

namespace {

// Bounds the entries written to swissPositions for one word; pairs beyond it stay as they are.
constexpr uint32_t kMaxSwissReplacements = 12;
constexpr uint8_t kFinalLetterClass = 4;

// Codes of the rules below.
constexpr uint8_t kA = 1, kE = 5, kH = 8, kI = 9, kL = 12, kM = 13, kN = 14, kO = 15, kP = 16, kR = 18, kS = 19;
constexpr uint8_t kT = 20, kZ = 26, kD = 4, kF = 6;
constexpr uint8_t kCapitalA = 129, kCapitalO = 143, kCapitalU = 149;
constexpr uint8_t kUmlautA = 173, kUmlautO = 176, kUmlautU = 177;
constexpr uint8_t kCapitalS = 147, kSharpS = 58;
constexpr uint8_t kAcuteA = 29, kAcuteI = 31, kCircumflexE = 41, kCircumflexO = 43, kTildeA = 52;

bool IsCapitalOrLower(uint8_t code, bool* capital) {
    *capital = WrdIsCapital(code);
    return *capital || WrdIsLowerLetter(code);
}

// A word of a {u8 length; [u8 0;] codes} list, ended by length 0.
bool InWordList(const uint8_t* list, size_t reserved, const uint8_t* codes, uint32_t length) {
    if (list == nullptr) return false;
    // `reserved` is the number of bytes between an entry's length and its codes, so a step covers
    // the length byte, those bytes and the codes.
    for (const uint8_t* p = list; *p != 0; p += 1 + reserved + *p) {
        if (*p == length && std::memcmp(p + 1 + reserved, codes, length) == 0) return true;
    }
    return false;
}

bool InLetterSet(const uint8_t* letters, uint8_t code) {
    if (letters == nullptr) return false;
    for (const uint8_t* p = letters; *p != 0; ++p) {
        if (*p == code) return true;
    }
    return false;
}

// Closes the gap in e.word only: the folded codes are not touched, so a caller must run
// WrdRefoldWord after its last removal. `at` must be below e.length.
void RemoveCode(WordEngine& e, uint32_t at) {
    std::memmove(e.word + at, e.word + at + 1, e.length - at - 1);
    --e.length;
}

}  // namespace

const LanguageTable& WrdLanguageTable(uint8_t languageIndex) {
    // An index past the table gets null pointers and a group count of 0, so callers test the
    // fields and not the index.
    static constexpr LanguageTable kNoTable{nullptr, nullptr, 0, nullptr};
    return languageIndex < kLanguageTableCount ? kLanguageTables[languageIndex] : kNoTable;
}

// Finds the first listed prefix that stands right before an apostrophe, checks its case, then
// judges the rest of the word. With the prefix "l" the apostrophe is at 1 and the rest starts at
// 2. elisionSplit and elisionCase are set once the prefix's case has passed, so they are also
// filled in when the letter is refused or the rest is an exception; the earlier answers leave them
// unchanged.
ElisionAnswer WrdSplitElision(EngineRequest& request, uint8_t languageIndex) {
    WordEngine& e = *request.engine;
    if ((e.casePattern & kCaseApostrophe) == 0) return kElisionNoApostrophe;
    const LanguageTable& table = WrdLanguageTable(languageIndex);
    if (table.groupCount == 0) return kElisionNoTable;
    const ElisionGroup* group = nullptr;
    uint32_t prefix = 0;
    for (size_t g = 0; g < table.groupCount && group == nullptr; ++g) {
        for (const uint8_t* p = table.groups[g].prefixes; *p != 0; p += 2 + *p) {
            const uint32_t n = *p;
            // An entry is a length, one byte not read here, and the codes, hence p + 2. The length
            // test comes first so that folded[n] lies inside the word.
            if (n + 1 > e.length || e.folded[n] != kCodeApostrophe || std::memcmp(e.folded, p + 2, n) != 0) continue;
            group = &table.groups[g];
            prefix = n;
            break;
        }
    }
    if (group == nullptr) return kElisionNoPrefix;

    // The prefix is written in lower case, with an initial capital, or in
    // capitals only.
    bool capital = false;
    bool firstCapital = false;
    bool laterCapital = false;
    bool lower = false;
    for (uint32_t i = 0; i < prefix; ++i) {
        if (!IsCapitalOrLower(e.word[i], &capital)) continue;
        if (capital && i == 0) firstCapital = true;
        if (capital && i > 0) laterCapital = true;
        if (!capital) lower = true;
    }
    // For a prefix "qu" this lets "qu", "Qu" and "QU" pass and refuses "qU". A one-letter prefix
    // has no later capital and passes in either case.
    if (laterCapital && (lower || !firstCapital)) return kElisionCaseRefused;

    const uint32_t split = prefix + 1;
    e.elisionSplit = split;
    uint32_t pattern = 0;
    for (uint32_t i = split; i < e.length; ++i) {
        if (!IsCapitalOrLower(e.word[i], &capital)) continue;
        pattern |= capital ? (i == split ? kCaseInitialCapital : kCaseCapitalInside) : kCaseLower;
    }
    if ((pattern & (kCaseInitialCapital | kCaseCapitalInside)) != 0) pattern |= kCaseAnyCapital;
    e.elisionCase = pattern;
    // An apostrophe at the end of the word leaves no rest; that is tested before folded[split] is
    // read.
    if (split >= e.length || !InLetterSet(group->letters, e.folded[split])) return kElisionLetterRefused;
    if (InWordList(table.exceptions, 0, e.folded + split, e.length - split)) return kElisionException;
    return kElisionAccepted;
}

// There is one save area, so a second save overwrites the first. Only the forms, the length and
// the status word are kept.
void WrdSaveWord(WordEngine& e) {
    static_assert(sizeof e.forms <= sizeof e.saveArea, "the save area holds the three forms");
    std::memcpy(e.saveArea, e.forms, sizeof e.forms);
    e.savedLength = e.length;
    e.savedStatusWord = e.statusWord;
}

// Undoes a transformation back to the last WrdSaveWord. Of the marks it may have set, only
// kTrChanged is cleared here; modeWord, swissCount and shiftedPositions keep their values.
void WrdRestoreWord(WordEngine& e) {
    std::memcpy(e.forms, e.saveArea, sizeof e.forms);
    e.length = e.savedLength;
    e.statusWord = e.savedStatusWord;
    e.transformWord &= ~kTrChanged;
}

void WrdTableForm(EngineRequest& request, uint8_t selector) {
    WordEngine& e = *request.engine;
    WrdSaveWord(e);
    const uint8_t* map = WrdLanguageTable(selector).codeMap;
    // The word is already saved at this point, so a restore by the caller is valid even when the
    // language has no map.
    if (map == nullptr) return;
    bool changed = false;
    for (uint32_t i = 0; i < e.length; ++i) {
        const uint8_t code = e.word[i];
        const uint8_t folded = kCaseFold[code];
        // The map is indexed by the folded code, and a code that maps to itself is not replaced. A
        // capital is mapped through its folded code and then turned back into a capital.
        if (map[folded] == folded) continue;
        e.word[i] = WrdIsCapital(code) ? kCaseInverse[map[folded]] : map[folded];
        changed = true;
    }
    if (!changed) return;
    e.transformWord |= kTrChanged;
    WrdRefoldWord(0, e);
}

void WrdSwissForm(EngineRequest& request) {
    WordEngine& e = *request.engine;
    WrdSaveWord(e);
    e.swissCount = 0;
    // The scan starts at length - 2, so i + 1 is inside the word, and a word under two codes skips
    // the loop. Going from right to left, a removal never moves a code still to be visited, and
    // each recorded position is the index in the word as it was on entry.
    for (uint32_t i = e.length >= 2 ? e.length - 1 : 0; i-- > 0 && e.swissCount < kMaxSwissReplacements;) {
        const uint8_t code = e.word[i];
        if (e.word[i + 1] != kE) continue;
        uint8_t umlaut = 0;
        if (code == kCapitalA) {
            // The capital must be followed by a lower-case e, and "Aero" is left alone because its
            // e belongs to a separate sound.
            if (i + 3 < e.length && e.word[i + 2] == kR && e.word[i + 3] == kO) continue;  // Aero...
            umlaut = kUmlautA;
        } else if (code == kCapitalO) {
            umlaut = kUmlautO;
        } else if (code == kCapitalU) {
            umlaut = kUmlautU;
        } else {
            continue;
        }
        e.word[i] = umlaut;
        RemoveCode(e, i + 1);
        e.swissPositions[e.swissCount++] = i;
        // Counts the removals that lie before paramA, each of which moves the later codes one
        // place left.
        if (i < request.paramA) ++e.shiftedPositions;
    }
    if (e.swissCount == 0) return;
    e.transformWord |= kTrChanged;
    e.modeWord |= kModeSwissMerged;
    WrdRefoldWord(0, e);
}

void WrdGermanForm(EngineRequest& request) {
    WordEngine& e = *request.engine;
    WrdSaveWord(e);  // always, so that the caller's restore finds this word
    // Goes on only for a word with an initial capital and no lower-case letter: "STRASSE"
    // qualifies, "Strasse" does not.
    if ((e.casePattern & kCaseInitialCapital) == 0 || (e.casePattern & kCaseLower) != 0) return;
    bool changed = false;
    for (uint32_t i = e.length >= 2 ? e.length - 1 : 0; i-- > 0;) {
        // Working from the right, "STRASSE" gets the sharp s at index 4 and shrinks from 7 codes
        // to 6. Of three S in a row the last two are merged.
        if (e.word[i] != kCapitalS || e.word[i + 1] != kCapitalS) continue;
        e.word[i] = kSharpS;
        RemoveCode(e, i + 1);
        if (i < request.paramA) ++e.shiftedPositions;
        changed = true;
    }
    if (!changed) return;
    e.transformWord |= kTrChanged;
    WrdRefoldWord(0, e);
}

// Substitutes the last code of class kFinalLetterClass through the language's map, if exactly one
// earlier code would change under that map too. Unlike the forms above it does not save the word
// or set kTrChanged, so a caller that wants the old word back must save it first.
void WrdFinalLetterForm(EngineRequest& request) {
    WordEngine& e = *request.engine;
    const uint8_t* map = e.languageTable != nullptr ? e.languageTable->codeMap : nullptr;
    if (map == nullptr || e.length == 0) return;
    uint32_t k = e.length;
    while (k-- > 0 && kLetterClass[e.word[k]] != kFinalLetterClass) {
    }
    // When no code has the class, the last decrement wraps k round to the largest value, which
    // this test catches.
    if (k >= e.length) return;
    auto changes = [&](uint8_t code) { return map[kCaseFold[code]] != kCaseFold[code]; };
    if (!changes(e.word[k])) return;
    uint32_t earlier = 0;
    for (uint32_t i = 0; i < k; ++i) earlier += changes(e.word[i]) ? 1 : 0;
    if (earlier != 1) return;
    const uint8_t mapped = map[kCaseFold[e.word[k]]];
    e.word[k] = WrdIsCapital(e.word[k]) ? kCaseInverse[mapped] : mapped;
    e.modeWord |= kModeFinalLetter;
    // Codes before k are unchanged, so refolding starts there.
    WrdRefoldWord(k, e);
}

// Splits the word into a stem, one or more pronouns and an optional tail, and writes the verb form
// without the pronouns to `out`. If "ei" is a listed tail, "amá-lo-ei" gives "amarei". The answer
// is the length, or 0 for no form, in which case `out` may already have been written. At most one
// code is added while separators and pronouns drop out, so the result is always shorter than the
// input.
uint32_t WrdPortugueseForm(const uint8_t* folded, uint32_t length, uint8_t* out, uint8_t languageIndex) {
    uint32_t p = 0;
    while (p < length && folded[p] != kCodeSeparator) ++p;
    if (p == 0 || p >= length || length > kMaxWordCodes) return 0;
    uint32_t q = length;
    while (q-- > p && folded[q] != kCodeSeparator && folded[q] != kCodeApostrophe) {
    }
    const PortugueseLists& lists = kPortugueseLists;
    uint32_t pronounEnd = length;
    const uint8_t* tail = nullptr;
    uint32_t tailLength = 0;
    // With a single separator the search stops at q == p and there is no tail. A last segment that
    // is not a listed tail is left to be checked as a pronoun.
    if (q > p && InWordList(lists.tails, 0, folded + q + 1, length - q - 1)) {
        tail = folded + q + 1;
        tailLength = length - q - 1;
        pronounEnd = q;
    }
    // Every pronoun segment must be a clitic pronoun.
    const uint8_t* pronoun = folded + p + 1;
    uint32_t pronounLength = 0;
    // The test is <= so that a word ending in a separator yields an empty segment and is refused.
    for (uint32_t start = p + 1; start <= pronounEnd;) {
        uint32_t end = start;
        while (end < pronounEnd && folded[end] != kCodeSeparator) ++end;
        const uint32_t n = end - start;
        if (n < 1 || n > 4 || !InWordList(lists.pronouns, 0, folded + start, n)) return 0;
        if (start == p + 1) pronounLength = n;
        start = end + 1;
    }
    // Compares only the beginning of the first pronoun, so "lo" also matches "los" and "no" also
    // matches "nos".
    auto pronounIs = [&](std::initializer_list<uint8_t> codes) {
        if (codes.size() > pronounLength) return false;
        return std::equal(codes.begin(), codes.end(), pronoun);
    };
    const bool laLo = pronounIs({kL, kA}) || pronounIs({kL, kO});

    std::memcpy(out, folded, p);
    uint32_t n = p;
    auto endsWith = [&](std::initializer_list<uint8_t> codes) {
        return codes.size() <= n && std::equal(codes.begin(), codes.end(), out + n - codes.size());
    };
    const uint8_t v = folded[p - 1];
    const bool accented = v == kAcuteA || v == kAcuteI || v == kCircumflexE || v == kCircumflexO;
    auto appendTail = [&]() {
        if (tail != nullptr) std::memcpy(out + n, tail, tailLength);
        return n + tailLength;
    };

    // A listed stem without a tail takes z: if "fá" is listed, "fá-lo" gives "faz". Only the acute
    // a, and in Brazilian the circumflex e, lose their accent here.
    if (tail == nullptr && InWordList(accented ? lists.accentedExceptions : lists.plainExceptions, 0, out, n)) {
        if (v == kAcuteA) {
            out[n - 1] = kA;
        } else if (v == kCircumflexE && languageIndex == lang::kBrazilian) {
            out[n - 1] = kE;
        }
        out[n++] = kZ;
        return n;
    }
    // The accent stands for a dropped r before la or lo: an unlisted "fazê" in "fazê-lo" gives
    // "fazer". Before other pronouns the accented stem is kept as it is.
    if (accented) {
        if (laLo) {
            if (n == 2 && out[0] == kP && out[1] == kCircumflexO) {
                out[n++] = kR;  // pôr keeps its accent
            } else {
                out[n - 1] = v == kAcuteA ? kA : v == kCircumflexE ? kE : v == kAcuteI ? kI : kO;
                out[n++] = kR;
            }
        }
        return appendTail();
    }
    if (tail == nullptr) {
        // The s of "-mos" drops before these pronouns, so "vamos-nos" is refused while "vamo-nos"
        // gives "vamos". The refusal looks only at "nos".
        if (endsWith({kM, kO, kS}) && pronounIs({kN, kO, kS})) return 0;
        if (endsWith({kM, kO}) && (laLo || pronounIs({kN, kO}))) {
            out[n++] = kS;
            return n;
        }
        if (laLo) {
            // "parti-lo" gives "partir", "compra-lo" gives "compras".
            out[n++] = v == kI ? kR : kS;
            return n;
        }
    }
    const bool tailAo = tail != nullptr && tailLength == 2 && tail[0] == kTildeA && tail[1] == kO;
    if (endsWith({kZ, kE, kR}) && pronounIs({kL, kH, kE}) && tailAo &&
        (endsWith({kD, kI, kZ, kE, kR}) || endsWith({kF, kA, kZ, kE, kR}) || endsWith({kT, kR, kA, kZ, kE, kR}))) {
        return 0;  // dir-lhe-ão, far-lhe-ão, trar-lhe-ão are the forms
    }
    if (laLo) {
        // A la or lo that gets this far has a tail, since the case without one has returned. The
        // stem then needs its accent: "ama-lo-ei" is refused where "amá-lo-ei" passed above, but a
        // stem in i takes none, so "parti-lo-ei" gives "partirei".
        if (tail != nullptr && (v == kA || v == kE || (p >= 2 && folded[p - 2] == kP && folded[p - 1] == kO))) {
            return 0;
        }
        out[n++] = kR;
    }
    // "pôr" loses its accent first, so the next test refuses both spellings before lhe with a
    // tail.
    if (n == 3 && out[0] == kP && out[1] == kCircumflexO && out[2] == kR) out[1] = kO;
    if (n == 3 && out[0] == kP && out[1] == kO && out[2] == kR && pronounIs({kL, kH, kE}) && tail != nullptr) {
        return 0;
    }
    return appendTail();
}

}  // namespace nlp
