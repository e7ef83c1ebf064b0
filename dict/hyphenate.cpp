// Hyphenation (engine operation 10, NLP_FN_HYPHENATE through WrdOpHyphenate):
// the break points of one word from, in this order, its dictionary entry
// (compiled hyphenation data, hyphenate_breaks.cpp) or the morpheme
// boundaries of a language engine (EngineOps::marks), a second spelling of
// the word in Dutch, Afrikaans and Swiss German, and the dictionary's
// hyphenation rules; then the word is written with every point, or broken
// at the best point at or before the caller's position (hyphenate_output.cpp).
// HypHyphenateCompound serves dictionary lists with a compound language: an
// unknown compound is hyphenated part by part after the spelling aid split
// it.
#include <algorithm>
#include <cstring>

#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/engine_frame.h"
#include "dict/hyphenate.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/rule_sections.h"
#include "dict/spelling_aid.h"

namespace nlp {
namespace {

constexpr uint16_t kMinimumSide = 2;
constexpr uint32_t kShortestWord = 5;
constexpr uint8_t kMarkerSecondaryHyphenation = 0x01;  // secondary header byte 1: it has hyphenation data
constexpr uint32_t kSlotHyphenationRules = kDictMarkerHyphenationRules;  // slot flag: it has hyphenation rules
constexpr uint32_t kSlotEngineMarks = kDictMarkerEngineMarks;  // slot flag: its engine marks morpheme boundaries

bool Found(const WordEngine& e) { return (e.statusWord & kStFound) != 0; }

bool IsCompiledKind(uint32_t kind) { return kind == kKindDic || kind == kKindMed || kind == kKindLeg; }

bool IsCompoundHyphenationLanguage(uint8_t index) {
    switch (index) {
        case 3: case 9: case 23: case 16: case 4: case 22: case 11: case 14: case 21: return true;
        default: return false;
    }
}

// What the dictionary pass found; its breaks are kept in `list`.
struct Hit {
    explicit Hit(HypBreakList& list) : breaks(list) { breaks.count = 0; }
    bool found = false;
    bool unbroken = false;  // a user-dictionary entry whose data holds no hyphenated form
    uint8_t languageIndex = 0;
    uint32_t prefix = 0;  // codes of an elided prefix before the entry
    bool engineMarks = false;  // the breaks are the engine's morpheme boundaries, final as they stand
    bool rulesSettled = false;  // the breaks are the rules', their spelling changes settled
    HypBreakList& breaks;
};

// The breaks of a marked word: a part separator in `marked` that the asked
// word does not hold there stands before a letter where a morpheme begins.
// False when the letters are not those of the word.
bool MarksToBreaks(const uint8_t* marked, const uint8_t* word, uint32_t length, HypBreakList* breaks) {
    breaks->count = 0;
    uint32_t w = 0;
    for (size_t j = 0; j < kEngineMarkedSize && marked[j] != 0; ++j) {
        if (marked[j] == kHypDictionary && (w >= length || word[w] != kHypDictionary)) {
            if (w > 0 && w < length && breaks->count < kMaxHypBreaks) {
                breaks->items[breaks->count++] = HypMakeBreak(w, kHypDictionary);
            }
            continue;
        }
        if (w >= length || kCaseFold[marked[j]] != kCaseFold[word[w]]) return false;
        ++w;
    }
    return w == length;
}

// Asks the engine of `slot` for the morpheme boundaries of the work word:
// the word as built, then (unless it has a capital inside) its folded form,
// or, all in capitals, with only its first code a capital.
bool EngineMarks(EngineRequest& request, DictSlot& slot, uint8_t index, Hit* hit) {
    WordEngine& e = *request.engine;
    if ((slot.flags & kSlotEngineMarks) == 0 || slot.descriptor == nullptr || slot.descriptor->engineData == nullptr ||
        request.session == nullptr || request.session->infWorkArea == nullptr) {
        return false;
    }
    const EngineOps& ops = DicEngineOps(index);
    if (ops.marks == nullptr) return false;
    uint8_t marked[kEngineMarkedSize];
    uint8_t asked[kWordBufferSize];
    std::memcpy(asked, e.word, e.length);
    uint16_t status = ops.marks(request, slot, asked, e.length, false, marked);
    if (status != NLP_RC_OK) {
        const bool allCapitals = (e.casePattern & kCaseInitialCapital) != 0 && (e.casePattern & kCaseLower) == 0;
        if ((e.casePattern & kCaseCapitalInside) != 0 && !allCapitals) return false;
        std::memcpy(asked, e.folded, e.length);
        if ((e.casePattern & kCaseCapitalInside) != 0) asked[0] = kCaseInverse[asked[0]];
        status = ops.marks(request, slot, asked, e.length, false, marked);
    }
    if (status != NLP_RC_OK || !MarksToBreaks(marked, asked, e.length, &hit->breaks)) return false;
    hit->found = true;
    hit->engineMarks = true;
    hit->languageIndex = index;
    hit->prefix = 0;
    e.statusWord |= kStFound;
    return true;
}

// The breaks of a user-dictionary hit: the hyphen marks (112) of its
// written form, whose other codes spell the work word. False when the
// entry holds no such form.
bool TakeUserBreaks(const WordEngine& e, Hit* hit) {
    hit->breaks.count = 0;
    if (e.userFormLength == 0) return false;
    uint32_t position = 0;
    for (uint32_t i = 0; i < e.userFormLength; ++i) {
        const uint8_t code = e.userForm[i];
        if (code == kHypPlain) {
            const bool inside = position > 0 && position < e.length;
            const bool fresh = hit->breaks.count == 0 || hit->breaks.items[hit->breaks.count - 1].position < position;
            if (inside && fresh && hit->breaks.count < kMaxDecodedBreaks) {
                hit->breaks.items[hit->breaks.count++] = HypMakeBreak(position, kHypPlain);
            }
            continue;
        }
        if (position >= e.length || kCaseFold[code] != kCaseFold[e.word[position]]) return false;
        ++position;
    }
    return position == e.length;
}

// The breaks of the hit the lookup just made, over the entry's codes; a
// form generated by the entry's ending list keeps the breaks that lie in
// the part it shares with the entry's word.
void TakeEntryBreaks(EngineRequest& request, uint8_t languageIndex, Hit* hit) {
    WordEngine& e = *request.engine;
    hit->breaks.count = 0;
    const uint8_t* word = e.entry;
    uint32_t length = e.entryLength;
    uint32_t shared = length;
    if (e.endingCounter != 0 && e.baseLength != 0) {
        word = e.base;
        length = e.baseLength;
        shared = 0;
        while (shared < length && shared < e.entryLength && kCaseFold[e.base[shared]] == kCaseFold[e.entry[shared]]) {
            ++shared;
        }
    }
    // The vowels that place the breaks are the same in either case
    // (HypIsVowel), so the entry's codes are read as they are.
    if (!HypEntryBreaks(request, e.entryNumber, word, length, languageIndex, &hit->breaks)) return;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < hit->breaks.count; ++i) {
        if (hit->breaks.items[i].position < shared) hit->breaks.items[kept++] = hit->breaks.items[i];
    }
    hit->breaks.count = kept;
}

bool ApplySlotRules(EngineRequest& request, DictSlot& slot, uint8_t languageIndex, HypBreakList* breaks);

// Whether the lookup without an elided prefix can find what the lookup of
// the whole word did not: the split asks for an apostrophe in the word and
// a language with elisions (WrdSplitElision), so that a word of any other
// is not looked up again.
bool MaySplitElision(const WordEngine& e, uint8_t index) {
    return index != 0 && index < kLanguageIndexUnknown && (e.casePattern & kCaseApostrophe) != 0 &&
           WrdLanguageTable(index).groupCount != 0;
}

// Looks the work word up in list entry i: its secondary sub-dictionary
// when that carries hyphenation data, then its main list.
bool LookUpEntry(EngineRequest& request, uint32_t i, bool firstRound, Hit* hit) {
    WordEngine& e = *request.engine;
    DictSlot& slot = request.side->slots[request.dictList[i] - 1];
    DictDescriptor* d = slot.descriptor;
    const uint8_t index = WrdSlotLanguageIndex(slot);
    e.listIndex = i;
    e.prefixLength = 0;
    const bool user = !IsCompiledKind(slot.kind);
    if (!user && (slot.flags & kSlotEngineMarks) != 0 && EngineMarks(request, slot, index, hit)) return true;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            if (user || d == nullptr || d->secondary == nullptr || d->secondary->header == nullptr ||
                (d->secondary->header[hdr::kMarker] & kMarkerSecondaryHyphenation) == 0) {
                continue;
            }
            e.descriptor = d->secondary;
        } else {
            e.descriptor = d;
        }
        const uint16_t status = request.status;
        e.statusWord = (e.statusWord | kStQuiet) & ~kStFound;
        DicLookupWord(e.folded[0], request);
        if (!Found(e) && firstRound && MaySplitElision(e, index)) DicLookupWithPrefix(request);
        request.status = status;
        if (!Found(e)) continue;
        if (user) {
            // The entry's stored data hold its hyphenated form; an entry
            // without data leaves the word to the next dictionary.
            if (!e.userHasData) return false;
            hit->found = true;
            hit->languageIndex = index;
            hit->prefix = e.prefixLength;
            hit->unbroken = !TakeUserBreaks(e, hit);
            return true;
        }
        hit->found = true;
        hit->languageIndex = index;
        hit->prefix = e.prefixLength;
        // A language engine's answer carries no entry of the word list. A
        // form that the entry's ending list gives has breaks of its own: the
        // dictionary's rules give them, where it has rules (its entry's
        // breaks cover only the part it shares with the entry).
        if (e.descriptor->engineData == nullptr || index == lang::kJapanese) {
            const bool generated = e.endingCounter != 0 && e.baseLength != 0 && e.prefixLength == 0;
            if (!generated || !ApplySlotRules(request, slot, index, &hit->breaks)) {
                TakeEntryBreaks(request, index, hit);
            } else {
                hit->rulesSettled = true;
            }
        }
        if ((e.compoundFlags != 0) && IsCompoundHyphenationLanguage(index)) e.modeWord &= ~kModeAid;
        return true;
    }
    return false;
}

bool DictionaryPass(EngineRequest& request, bool firstRound, Hit* hit) {
    for (uint32_t i = 0; i < request.dictCount; ++i) {
        if (LookUpEntry(request, i, firstRound, hit)) return true;
    }
    return false;
}

// The second round: the word in its Afrikaans, Swiss-German or Dutch
// spelling. Merged Swiss-German letters shift the breaks after them back
// into the caller's spelling; the work word is restored.
bool TransformedPass(EngineRequest& request, Hit* hit) {
    WordEngine& e = *request.engine;
    const uint32_t flags = e.compoundFlags;
    bool swiss = false;
    if ((flags & kCompoundAfrikaans) != 0) {
        WrdTableForm(request, lang::kAfrikaans);
    } else if ((flags & kCompoundSwissGerman) != 0) {
        e.shiftedPositions = 0;
        WrdSwissForm(request);
        swiss = true;
    } else if ((flags & kCompoundDutch) != 0) {
        WrdTableForm(request, lang::kDutch);
    } else {
        return false;
    }
    bool found = false;
    if ((e.transformWord & kTrChanged) != 0) found = DictionaryPass(request, false, hit);
    const uint32_t merges = swiss ? e.swissCount : 0;
    // Where each merged letter stands in the merged spelling: its position in
    // the caller's spelling less the merges before it.
    uint32_t mergedAt[12];
    const uint32_t n = merges < 12 ? merges : 12;
    for (uint32_t k = 0; k < n; ++k) mergedAt[k] = e.swissPositions[k];
    std::sort(mergedAt, mergedAt + n);
    for (uint32_t k = 0; k < n; ++k) mergedAt[k] -= k;
    const uint32_t keep = e.statusWord & kStFound;
    WrdRestoreWord(e);
    e.statusWord = (e.statusWord & ~kStFound) | keep;
    e.modeWord &= ~kModeSwissMerged;
    if (found) {
        for (uint32_t i = 0; i < hit->breaks.count; ++i) {
            uint32_t& p = hit->breaks.items[i].position;
            uint32_t shift = 0;
            for (uint32_t k = 0; k < merges && k < 12; ++k) shift += mergedAt[k] < p ? 1 : 0;
            p += shift;
        }
    }
    return found;
}

// True when `slot` carries hyphenation rules.
bool HasRules(const DictSlot& slot) {
    return (slot.flags & kSlotHyphenationRules) != 0 && slot.descriptor != nullptr && slot.descriptor->header != nullptr;
}

// Adds the break of a rule's mark `code` before code w of a word of
// `length` codes to the first *count of `breaks`: inside the word, after
// the last one kept, while there is room.
void AddRuleBreak(HypBreakList& breaks, uint32_t* count, uint32_t w, uint32_t length, uint8_t code) {
    if (w > 0 && w < length && *count < kMaxHypBreaks && (*count == 0 || breaks.items[*count - 1].position < w)) {
        breaks.items[(*count)++] = HypMakeBreak(w, code == kHypDictionary ? kHypPlain : code);
    }
}

// The breaks of the marks the rules set between the codes of a word of
// `length` codes, each mark a break code: a mark inside the word makes a
// break (a plain mark 112, or the kind of a break with a spelling change),
// the first of those between two codes.
void MarksToRuleBreaks(const RuleMarks& marked, uint32_t length, HypBreakList* breaks) {
    uint32_t count = 0;
    for (uint32_t k = 0; k < marked.count; ++k) AddRuleBreak(*breaks, &count, marked.gap[k], length, marked.code[k]);
    breaks->count = count;
}

// What the hyphenation rules of a slot made of the work word.
enum class RuleResult : uint8_t {
    kNone,    // no rules, or they respelled the word
    kMarks,   // marks between the word's codes, every one a break code
    kBreaks,  // breaks merged from the rules' output, not yet settled
};

// Runs the hyphenation rules of `slot` over the folded work word: their
// marks into `marked`, or the breaks of their output into `breaks`
// (emptied first).
RuleResult RunSlotRules(EngineRequest& request, DictSlot& slot, RuleMarks* marked, HypBreakList* breaks) {
    WordEngine& e = *request.engine;
    breaks->count = 0;
    if (!HasRules(slot)) return RuleResult::kNone;
    const RuleSection section = DicIndexedRuleSection(*slot.descriptor, hdr::kRuleSection);
    if (DicRuleSectionMarks(section, e.folded, e.length, marked)) {
        for (uint32_t k = 0; k < marked->count; ++k) {
            if (!HypIsBreakCode(marked->code[k])) return RuleResult::kNone;  // the rules respelled the word
        }
        return RuleResult::kMarks;
    }
    uint8_t out[kRuleOutputSize];
    const uint32_t n = DicApplyRuleSection(section, e.folded, e.length, out);
    if (n == 0) return RuleResult::kNone;
    // Merge: the output is the folded word with marks between its codes.
    const uint8_t* folded = e.folded;
    const uint32_t length = e.length;
    HypBreakList& marks = *breaks;
    uint32_t count = 0;
    uint32_t w = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const uint8_t code = out[j];
        if (w < length && code == folded[w]) {
            ++w;
        } else if (HypIsBreakCode(code)) {
            AddRuleBreak(marks, &count, w, length, code);
        } else {
            return RuleResult::kNone;  // the rules respelled the word: no marks of it are used
        }
    }
    if (w != length) return RuleResult::kNone;
    marks.count = count;
    return RuleResult::kBreaks;
}

// The breaks of what RunSlotRules made, settled for `languageIndex`.
bool SettleRuleResult(EngineRequest& request, RuleResult result, const RuleMarks& marked, uint8_t languageIndex,
                      HypBreakList* breaks) {
    if (result == RuleResult::kNone) return false;
    if (result == RuleResult::kMarks) MarksToRuleBreaks(marked, request.engine->length, breaks);
    HypSettleBreaks(request, languageIndex, breaks);
    return true;
}

// The breaks that the hyphenation rules of `slot` (of language index
// `languageIndex`) give the work word: the rules run over the folded word
// and their marks become breaks (a plain mark 112, or the kind of a break
// with a spelling change). False when the dictionary has no rules or they
// respell the word.
bool ApplySlotRules(EngineRequest& request, DictSlot& slot, uint8_t languageIndex, HypBreakList* breaks) {
    RuleMarks marked;
    const RuleResult result = RunSlotRules(request, slot, &marked, breaks);
    return SettleRuleResult(request, result, marked, languageIndex, breaks);
}

// The rules of the first listed dictionary that has them, over the folded
// word; *languageIndex is that dictionary's.
RuleResult RulePass(EngineRequest& request, RuleMarks* marked, HypBreakList* breaks, uint8_t* languageIndex) {
    WordEngine& e = *request.engine;
    breaks->count = 0;
    for (uint32_t i = 0; i < request.dictCount; ++i) {
        DictSlot& slot = request.side->slots[request.dictList[i] - 1];
        if (!HasRules(slot)) continue;
        // An engine that marks boundaries is asked for the word's boundaries
        // first; they carry no marks, and the rules run whatever it answers.
        const uint8_t index = WrdSlotLanguageIndex(slot);
        if ((slot.flags & kSlotEngineMarks) != 0 && slot.descriptor->engineData != nullptr &&
            request.session != nullptr && request.session->infWorkArea != nullptr) {
            const EngineOps& ops = DicEngineOps(index);
            uint8_t engineMarked[kEngineMarkedSize];
            if (ops.marks != nullptr) ops.marks(request, slot, e.word, e.length, true, engineMarked);
        }
        const RuleResult result = RunSlotRules(request, slot, marked, breaks);
        if (result != RuleResult::kNone) {
            *languageIndex = index;
            return result;
        }
    }
    return RuleResult::kNone;
}

// The operation on the current record, with the request's options.
void HyphenateWord(EngineRequest& request) {
    WordEngine& e = *request.engine;
    const uint32_t minimumStart = request.minimumStart > kMinimumSide ? request.minimumStart : kMinimumSide;
    const uint32_t minimumEnd = request.minimumEnd > kMinimumSide ? request.minimumEnd : kMinimumSide;
    e.joinMode = 0;
    WrdBuildWord(request);
    e.statusWord |= kStQuiet;
    WrdInitOutput(request);
    if (e.length < kShortestWord) {
        HypWriteRecord(request, 0, e.word, e.length);
        request.status = WRD_ST_FOUND;
        if (e.record != nullptr) e.record->status = WRD_ST_FOUND;
        return;
    }
    const uint32_t savedStatusWord = e.statusWord;
    const uint32_t savedPattern = e.casePattern;
    const uint32_t limit = e.length - minimumEnd;
    if (request.paramA > limit) request.paramA = static_cast<uint16_t>(limit);
    if (request.paramB > limit) request.paramB = static_cast<uint16_t>(limit);

    Hit hit(HypScratchOf(e).breaks);
    bool found = false;
    if ((request.options & kHypRulesOnly) == 0) {
        found = DictionaryPass(request, true, &hit);
        if (!found && (e.compoundFlags & (kCompoundAfrikaans | kCompoundSwissGerman | kCompoundDutch)) != 0) {
            found = TransformedPass(request, &hit);
        }
    }
    if (found && hit.unbroken) {
        // The user's entry gives the word without breaks.
        e.statusWord = savedStatusWord;
        e.casePattern = savedPattern;
        HypWriteRecord(request, 0, e.word, e.length);
        request.status = WRD_ST_FOUND;
        if (e.record != nullptr) e.record->status = WRD_ST_FOUND;
        return;
    }
    HypBreakList& breaks = hit.breaks;  // the rules fill it when no dictionary knows the word
    if (found) {
        for (uint32_t i = 0; i < breaks.count; ++i) breaks.items[i].position += hit.prefix;
        if (!hit.engineMarks && !hit.rulesSettled) HypSettleBreaks(request, hit.languageIndex, &breaks);
    } else if ((request.options & kHypNoRules) == 0) {
        RuleMarks marked;
        uint8_t index = 0;
        const RuleResult rules = RulePass(request, &marked, &breaks, &index);
        if (rules == RuleResult::kMarks && request.paramA == 0 && HypSettlesFew(index)) {
            // Every break, written from the marks as they stand.
            e.statusWord = savedStatusWord | kStCompoundHyphenation;
            e.casePattern = savedPattern;
            HypWriteMarks(request, index, marked);
            e.statusWord = savedStatusWord;
            return;
        }
        found = SettleRuleResult(request, rules, marked, index, &breaks);
    }
    e.statusWord = savedStatusWord;
    e.casePattern = savedPattern;
    if (!found) {
        request.status = WRD_ST_NOT_FOUND;
        if (e.record != nullptr) e.record->status = WRD_ST_NOT_FOUND;
        return;
    }
    e.statusWord |= kStCompoundHyphenation;
    HypWriteResult(request, e.word, e.length, breaks, minimumStart);
    e.statusWord = savedStatusWord;
}

// The parts of the last analysis, as breaks of kind 77 at their boundaries
// and the breaks of each part inside it. False when a part cannot be
// hyphenated.
bool HyphenateParts(EngineRequest& request, HypBreakList* breaks);

}  // namespace

void WrdHyphenateWords(EngineRequest& request) { HyphenateWord(request); }

void HypHyphenateCompound(EngineRequest& request) {
    WordEngine& e = *request.engine;
    const uint16_t options = request.options;
    request.options = static_cast<uint16_t>(options | kHypNoRules);
    HyphenateWord(request);
    request.options = options;
    if (request.status != WRD_ST_NOT_FOUND) return;

    // The word is not in the dictionaries: split it into known parts.
    const uint32_t savedStatusWord = e.statusWord;
    e.statusWord |= kStCompoundHyphenation | kStQuiet;
    const bool split = e.length >= kAidShortestWord && WrdAnalyseCompound(request, false);
    e.statusWord = savedStatusWord;
    HypBreakList breaks;
    if (split && HyphenateParts(request, &breaks)) {
        request.status = WRD_ST_FOUND;
        if (e.record != nullptr) e.record->status = WRD_ST_FOUND;
        const uint32_t minimumStart = request.minimumStart > kMinimumSide ? request.minimumStart : kMinimumSide;
        const uint32_t limit = e.length - (request.minimumEnd > kMinimumSide ? request.minimumEnd : kMinimumSide);
        if (request.paramA > limit) request.paramA = static_cast<uint16_t>(limit);
        if (request.paramB > limit) request.paramB = static_cast<uint16_t>(limit);
        WrdInitOutput(request);
        HypWriteResult(request, e.word, e.length, breaks, minimumStart);
        return;
    }
    request.options = static_cast<uint16_t>((options | kHypRulesOnly) & ~kHypNoRules);
    HyphenateWord(request);
    request.options = options;
}

namespace {

bool HyphenateParts(EngineRequest& request, HypBreakList* breaks) {
    WordEngine& e = *request.engine;
    const AidState& aid = e.aid;
    breaks->count = 0;
    if (aid.partCount < 2 || aid.partCount > kAidMaxParts || aid.covered != e.length) return false;
    // Each part is looked up alone in the dictionary that gave it.
    uint8_t word[kWordBufferSize];
    const uint32_t length = e.length;
    std::memcpy(word, e.word, length + 1);
    const uint32_t pattern = e.casePattern;
    const uint32_t statusWord = e.statusWord;
    const uint32_t modeWord = e.modeWord;
    e.modeWord &= ~(kModeAid | kModeAidCompounds);  // the parts are looked up as words of their own
    bool ok = true;
    for (uint32_t k = 0; k < aid.partCount && ok; ++k) {
        const AidPart& part = aid.parts[k];
        if (part.start >= part.end || part.end > length || part.listIndex >= request.dictCount) {
            ok = false;
            break;
        }
        if (k > 0 && breaks->count < kMaxHypBreaks) {
            breaks->items[breaks->count++] = HypMakeBreak(part.start, kHypChangeTwo);
        }
        const uint32_t partLength = part.end - part.start;
        std::memcpy(e.word, word + part.start, partLength);
        e.word[0] = kCaseInverse[e.word[0]];
        e.length = partLength;
        WrdRefoldWord(0, e);
        HypBreakList partBreaks;
        Hit hit(partBreaks);
        if (partLength < kShortestWord) continue;  // too short to be broken
        const WordClass cls = WrdClassifyWord(e.word, partLength);
        e.casePattern = (cls.lowerCase ? kCaseLower : 0) | (cls.initialCapital ? kCaseInitialCapital : 0) |
                        (cls.capitalInside ? kCaseCapitalInside : 0);
        if ((e.casePattern & (kCaseInitialCapital | kCaseCapitalInside)) != 0) e.casePattern |= kCaseAnyCapital;
        if (!LookUpEntry(request, part.listIndex, true, &hit)) {
            ok = false;
            break;
        }
        for (uint32_t i = 0; i < hit.breaks.count && breaks->count < kMaxHypBreaks; ++i) {
            HypBreak b = hit.breaks.items[i];
            b.position += part.start + hit.prefix;
            breaks->items[breaks->count++] = b;
        }
    }
    std::memcpy(e.word, word, length + 1);
    e.length = length;
    WrdRefoldWord(0, e);
    e.casePattern = pattern;
    e.statusWord = statusWord;
    e.modeWord = modeWord;
    if (!ok) return false;
    // The parts' breaks and the boundaries, in order of position.
    for (uint32_t i = 1; i < breaks->count; ++i) {
        for (uint32_t j = i; j > 0 && breaks->items[j - 1].position > breaks->items[j].position; --j) {
            const HypBreak t = breaks->items[j];
            breaks->items[j] = breaks->items[j - 1];
            breaks->items[j - 1] = t;
        }
    }
    HypSettleBreaks(request, e.languageIndex, breaks);
    return true;
}

}  // namespace

}  // namespace nlp
