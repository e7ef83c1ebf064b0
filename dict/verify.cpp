// Verification (engine operation 8): for each of the caller's word records
// it decides whether the listed dictionaries know the word and stores a
// per-word status (engine status during the run; the adapter maps it).
// Besides the plain lookup it accepts numbers and one-character words, joins
// words that the caller split over several records, retries transformed
// spellings, and checks the agreement of a short leading word with the word
// after it (next_word.cpp).
#include <cstring>

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/next_word.h"
#include "dict/operations.h"
#include "dict/lookup_index.h"
#include "dict/spelling_aid.h"
#include "dict/verify_verdicts.h"
#include "dict/work_word.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp {
namespace {

constexpr uint8_t kGroupContinues = 0x80;
constexpr uint8_t kGroupSpace = 0x20;
constexpr uint8_t kGroupNewText = 0x10;
constexpr uint8_t kCodeNumberMark = 114;   // accepted in front of a number
constexpr uint8_t kCodeNumberSign = 190;
constexpr uint8_t kCodeNumberColon = 79;
constexpr uint8_t kKindWordListA = 4;
constexpr uint8_t kKindWordListB = 8;
constexpr uint8_t kKindUserText = 5;
constexpr uint8_t kKindUserBinary = 9;

bool CjkSession(const EngineRequest& request) { return request.session->chineseEngineBits != 0; }

// In a Chinese session the records of running text come from the
// segmentation with its verdict (a doubtful stretch holds 87), which the
// verification keeps: the Chinese engine is asked only about a record
// still at 0. A caller's word list holds whatever the caller left there:
// its records are cleared and each word gets its own answer.
bool KeepsRecordStatuses(const EngineRequest& request) {
    return CjkSession(request) && (request.options & kVerifyRunningText) != 0;
}

// What the checks of every word read of a listed dictionary, read once an
// operation into the engine (the slots do not change while it runs; the
// driver has checked the list).
using Listed = WordEngine::ListedDict;

// The operation: its request and what it reads of the list once.
struct Checks {
    explicit Checks(EngineRequest& r) : request(r), listed(r.engine->listed) {}
    EngineRequest& request;
    Listed* listed;
    uint32_t count = 0;         // of the listed dictionaries
    bool shortWords = false;    // a slot has a short-word table
    uint32_t shortWidth = 0;    // the longest word of the short-word tables
    bool secondary = false;     // a slot has a secondary sub-dictionary
    bool keepStatuses = false;  // KeepsRecordStatuses
    bool plain = false;         // PlainRequest
    uint64_t aheadHash = 0;     // the hash of the fold of a plain request's word built ahead, else 0
};

bool Found(const WordEngine& e) { return (e.statusWord & kStFound) != 0; }

// A number: digits and the separators of numbers, 114 only in front.
bool IsNumberWord(const WordEngine& e) {
    for (uint32_t i = 0; i < e.length; ++i) {
        const uint8_t c = e.word[i];
        if (WrdIsDigit(c) || c == kCodeHyphenMarkB || c == kCodeFullStop || c == kCodeNumberSign ||
            c == kCodeNumberColon || c == kCodeSeparator) {
            continue;
        }
        if (c == kCodeNumberMark && i == 0) continue;
        return false;
    }
    return true;
}

// The short-word table: a bucket per first code (31 for every code from 31
// up) of offsets to zero-terminated entries, searched by binary search.
bool InShortWords(const WordEngine& e, const DictDescriptor& d) {
    const uint16_t* buckets = d.shortWordBuckets;
    if (buckets == nullptr || d.header == nullptr) return false;
    const uint32_t n = buckets[0];
    const uint32_t width = get16be(d.header + hdr::kShortWordWidth);
    if (n == 0 || e.length > width) return false;
    uint32_t first = kCaseFold[e.folded[0]] & 0x7F;
    if (first > 31) first = 31;
    if (first == 0) return false;
    uint32_t lo = buckets[first];
    uint32_t hi = first == 31 ? n + 32 : buckets[first + 1];
    if (lo < 32 || hi > n + 32 || lo > hi) return false;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const uint32_t offset = buckets[mid];
        int cmp = 0;
        uint32_t i = 0;
        for (; i < width; ++i) {
            const uint8_t entry = offset + i < d.extent ? d.header[offset + i] : 0;
            const uint8_t word = i < e.length ? e.folded[i] : 0;
            if (entry != word) {
                cmp = entry < word ? -1 : 1;
                break;
            }
            if (entry == 0) break;
        }
        if (cmp == 0) return true;
        if (cmp < 0) lo = mid + 1;
        else hi = mid;
    }
    return false;
}

// Looks the work word up in list entry i (its main word list, or with
// `secondary` its secondary sub-dictionary), keeping the request's status
// as it was unless the lookup set a status of its own; `foldHash`, when not
// 0, is the hash of the work word's fold.
[[gnu::always_inline]] inline bool LookUp(Checks& checks, const Listed& listed, uint32_t i, bool secondary,
                                          uint64_t foldHash = 0) {
    EngineRequest& request = checks.request;
    WordEngine& e = *request.engine;
    const uint16_t before = request.status;
    const DictSlot& slot = *listed.slot;
    if (slot.descriptor == nullptr || (secondary && slot.descriptor->secondary == nullptr)) return false;
    e.listIndex = i;
    e.descriptor = secondary ? slot.descriptor->secondary : slot.descriptor;
    e.statusWord = (e.statusWord | kStQuiet) & ~kStFound;
    if (!secondary && checks.listed[i].ready) {
        DicLookupListed(e.folded[0], request, checks.listed[i].lookup, foldHash);
    } else {
        DicLookupWord(e.folded[0], request);
    }
    if (request.status == WRD_ST_NOT_FOUND || request.status == WRD_ST_FOUND) request.status = before;
    return Found(e);
}

// What the checks read of `slot`, into `d` (the engine's, kept from one
// operation to the next: every field is set).
void ReadListed(const EngineRequest& request, const DictSlot& slot, Listed* d) {
    d->slot = &slot;
    d->flags = slot.flags;
    d->languageIndex = WrdSlotLanguageIndex(slot);
    d->kind = 0;
    d->caseClasses = false;
    const DictDescriptor* descriptor = slot.descriptor;
    if (descriptor != nullptr && descriptor->header != nullptr) {
        d->kind = descriptor->header[hdr::kKind] & 0x0F;
        d->caseClasses = (descriptor->header[hdr::kMarker] & kDictMarkerCaseClasses) != 0 &&
                         d->kind != kKindWordListA && d->kind != kKindWordListB;
    }
    d->ready = DicPrepareListLookup(request, slot, d->languageIndex, &d->lookup);
}

void ReadList(Checks& checks) {
    const EngineRequest& request = checks.request;
    checks.count = request.dictCount < kMaxDicts ? request.dictCount : kMaxDicts;
    for (uint32_t i = 0; i < checks.count; ++i) {
        ReadListed(request, request.side->slots[request.dictList[i] - 1], &checks.listed[i]);
        checks.shortWords = checks.shortWords || (checks.listed[i].flags & kSlotShortWords) != 0;
        const DictDescriptor* d = checks.listed[i].slot->descriptor;
        if ((checks.listed[i].flags & kSlotShortWords) != 0 && d != nullptr && d->header != nullptr) {
            const uint32_t width = get16be(d->header + hdr::kShortWordWidth);
            if (width > checks.shortWidth) checks.shortWidth = width;
        }
        checks.secondary = checks.secondary || (checks.listed[i].flags & kSlotSecondary) != 0;
    }
    checks.keepStatuses = KeepsRecordStatuses(request);
}

// Header byte 1 flag 0x10 on a dictionary that is not a word list: the
// hit's case class may reject it.
bool CaseClassRejects(EngineRequest& request, const Listed& listed) {
    WordEngine& e = *request.engine;
    if (!listed.caseClasses) return false;
    e.descriptor = listed.slot->descriptor;
    const uint32_t cls = WrdCaseClass(request, e.entryNumber);
    if (cls == kCaseClassRejectedA || cls == kCaseClassRejectedB) return true;
    return cls == kCaseClassNeedsSeparator && (e.modeWord & kModeSeparatorFollows) == 0;
}

[[gnu::always_inline]] inline uint8_t FollowingCode(const EngineRequest& request, const NlpWordRecord& record) {
    const NlpSession& session = *request.session;
    const CodePageSlot* page = session.currentCodePage;
    if (page != nullptr && page->codePage == NLP_CCSID_UCS2) {
        const uint16_t symbol = ChrGetSymbolCode(record.following, kUcs2Column);
        if (symbol == kSymbolApostrophe) return kCodeApostrophe;
        return symbol < 256 ? static_cast<uint8_t>(symbol) : kCodeEnd;
    }
    return request.byteToCode != nullptr ? request.byteToCode[record.following] : kCodeEnd;
}

// The retry with the word transformed for `selector`: the secondary
// sub-dictionaries of the selector's language first, then their main word
// lists with the case-class rejection.
bool RetryTransformed(Checks& checks, uint8_t selector) {
    EngineRequest& request = checks.request;
    WordEngine& e = *request.engine;
    e.selector = selector;
    WrdSaveWord(e);
    if (selector == lang::kSwissGerman) WrdSwissForm(request);
    else if (selector == lang::kGerman || selector == lang::kGermanUser) WrdGermanForm(request);
    else WrdTableForm(request, selector);
    bool found = false;
    if ((e.transformWord & kTrChanged) != 0) {
        auto ofLanguage = [&](uint8_t index) {
            if (selector == lang::kDutch) return index == lang::kDutch || index == lang::kDutchNew;
            return index == selector;
        };
        for (int pass = 0; pass < 2 && !found; ++pass) {
            for (uint32_t i = 0; i < checks.count && !found; ++i) {
                const Listed& listed = checks.listed[i];
                if (!ofLanguage(listed.languageIndex)) continue;
                if (pass == 0) {
                    if ((listed.flags & kSlotSecondary) == 0) continue;
                    found = LookUp(checks, listed, i, true);
                } else {
                    if ((listed.flags & kSlotHeaderBlocks) == 0) continue;
                    found = LookUp(checks, listed, i, false) && !CaseClassRejects(request, listed);
                }
                e.statusWord &= ~kStLanguageLookup;
            }
        }
    }
    const uint32_t keep = e.statusWord & kStFound;
    WrdRestoreWord(e);
    e.statusWord = (e.statusWord & ~kStFound) | (found ? keep : 0);
    return found;
}

enum class Pass { kNotFound, kAccepted, kAcceptedClearElision };

// The main pass over the compiled dictionaries and its retries;
// `following` is the code of the character after the word. With
// `firstMissed` the first dictionary's lookup has been made (CheckPlainWord)
// and did not find the word.
Pass MainPass(Checks& checks, uint8_t following, uint8_t* lastIndex, bool firstMissed = false) {
    EngineRequest& request = checks.request;
    WordEngine& e = *request.engine;
    for (uint32_t i = 0; i < checks.count; ++i) {
        const Listed& listed = checks.listed[i];
        if ((listed.flags & kSlotHeaderBlocks) == 0) continue;
        const DictSlot& slot = *listed.slot;
        const uint8_t index = listed.languageIndex;
        *lastIndex = index;
        e.descriptor = slot.descriptor;
        e.variantMap = WrdLanguageTable(index).codeMap;  // for the variant rules the modes below switch on
        // A dictionary's modes are its language's alone: a Greek list's must
        // not narrow the rules of a Russian list after it.
        e.modeWord &= ~(kModeGreek | kModeRussian);
        if (index == lang::kRussian) {
            e.modeWord |= kModeRussian;
            e.statusWord |= kStLanguageLookup;
        } else if (index == lang::kGreek) {
            e.statusWord |= kStLanguageLookup;
            e.modeWord = (e.modeWord | kModeGreek) & ~kModeFinalLetter;
        } else if (index == lang::kFrench) {
            e.statusWord |= kStLanguageLookup;
        } else if (index == lang::kItalian) {
            if (following == kCodeApostrophe) e.statusWord |= kStLanguageLookup | kStItalianApostrophe;
            else e.statusWord &= ~kStItalianApostrophe;
        }
        bool hit = !(firstMissed && i == 0) && LookUp(checks, listed, i, false);
        if (hit && index == lang::kGreek && (e.modeWord & kModeFinalLetter) != 0) hit = WrdCheckGreekFollower(request);
        if (hit && listed.caseClasses && CaseClassRejects(request, listed)) hit = false;
        if (!hit) e.statusWord &= ~kStFound;
        if (!hit && index != 0 && index < kLanguageIndexUnknown) {
            e.listIndex = i;
            e.descriptor = slot.descriptor;
            e.statusWord = (e.statusWord | kStQuiet) & ~kStFound;
            DicLookupWithPrefix(request);
            hit = Found(e);
        }
        if (!hit && (index == lang::kPortuguese || index == lang::kBrazilian)) {
            uint8_t form[kWordBufferSize];
            const uint32_t n = WrdPortugueseForm(e.folded, e.length, form, index);
            if (n != 0 && n <= kMaxWordCodes) {
                WrdSaveWord(e);
                std::memcpy(e.word, form, n);
                e.length = n;
                WrdRefoldWord(0, e);
                hit = LookUp(checks, listed, i, false);
                const uint32_t keep = e.statusWord & kStFound;
                WrdRestoreWord(e);
                e.statusWord |= keep;
            }
        }
        if (!hit && following == kCodeFullStop && listed.kind > kKindSecondary && e.length < kMaxWordCodes) {
            e.word[e.length++] = kCodeFullStop;
            WrdRefoldWord(e.length - 1, e);
            hit = LookUp(checks, listed, i, false);
            --e.length;
            WrdRefoldWord(e.length, e);
        }
        e.statusWord &= ~kStLanguageLookup;
        e.variantMap = nullptr;  // set beside the language-lookup bit above, cleared with it
        if (hit) return Pass::kAcceptedClearElision;
    }
    // Retries after the passes.
    const uint32_t flags = e.compoundFlags;
    const bool bothCase = (e.casePattern & kCaseCapitalInside) != 0 && (e.casePattern & kCaseInitialCapital) != 0;
    if (*lastIndex == lang::kRussian && RetryTransformed(checks, lang::kRussian)) return Pass::kAcceptedClearElision;
    if ((flags & kCompoundDutch) != 0 && RetryTransformed(checks, lang::kDutch)) return Pass::kAcceptedClearElision;
    if ((flags & kCompoundSwissGerman) != 0 && RetryTransformed(checks, lang::kSwissGerman)) {
        return Pass::kAcceptedClearElision;
    }
    if ((flags & kCompoundGerman) != 0 && bothCase && RetryTransformed(checks, lang::kGerman)) return Pass::kAccepted;
    if ((flags & kCompoundGermanUser) != 0 && bothCase && RetryTransformed(checks, lang::kGermanUser)) {
        return Pass::kAccepted;
    }
    if ((flags & kCompoundAfrikaans) != 0 && RetryTransformed(checks, lang::kAfrikaans)) {
        return Pass::kAcceptedClearElision;
    }
    if (flags != 0 && request.dictCount != 0) {
        const uint32_t kind = checks.listed[0].slot->kind;
        if (kind != kKindUserBinary && kind != kKindUserText) {
            const uint16_t before = request.status;
            const bool hit = WrdAnalyseCompound(request, false);
            if (request.status == WRD_ST_NOT_FOUND || request.status == WRD_ST_FOUND) request.status = before;
            e.modeWord &= ~kModeAid;
            if (hit) return Pass::kAcceptedClearElision;
        }
    }
    return Pass::kNotFound;
}

// Whether the work word is in a short-word table of the list.
[[gnu::always_inline]] inline bool InShortWordTables(const Checks& checks) {
    const WordEngine& e = *checks.request.engine;
    if (!checks.shortWords || e.length > checks.shortWidth || (e.casePattern & kCaseCapitalInside) != 0) return false;
    for (uint32_t i = 0; i < checks.count; ++i) {
        const DictSlot& slot = *checks.listed[i].slot;
        if ((slot.flags & kSlotShortWords) != 0 && slot.descriptor != nullptr && InShortWords(e, *slot.descriptor)) {
            return true;
        }
    }
    return false;
}

// Whether a request's words are verified against one compiled dictionary
// alone: no next-word checks, no caller statuses kept, no secondary
// sub-dictionary.
bool OneDictionaryAlone(const Checks& checks) {
    const EngineRequest& request = checks.request;
    return request.nextWordSwitch == 0 && request.verifySwitch != 0 && request.dictCount == 1 && checks.count == 1 &&
           !checks.secondary && !checks.keepStatuses;
}

// Whether the main pass does work of its own before the lookup in the
// language (Russian, Greek, French and Italian set modes or retry).
bool MainPassActsFirst(uint8_t languageIndex) {
    switch (languageIndex) {
        case lang::kRussian: case lang::kGreek: case lang::kFrench: case lang::kItalian: return true;
        default: return false;
    }
}

// Whether CheckWord leaves nothing of its own to a request's words but
// their checks and the main pass (CheckPlainWord): a word list verified
// against one compiled dictionary alone, looked up through its word list
// with no case classes, in a language whose main pass does nothing of its
// own before the lookup.
bool PlainRequest(const Checks& checks) {
    if (!OneDictionaryAlone(checks) || checks.request.options != 0) return false;
    const Listed& listed = checks.listed[0];
    return (listed.flags & kSlotHeaderBlocks) != 0 && listed.ready && !listed.caseClasses &&
           !MainPassActsFirst(listed.languageIndex);
}

// CheckWord on a request PlainRequest admits: the checks of the word, the
// main pass's first lookup made here, and the rest of the main pass when
// that lookup misses.
bool CheckPlainWord(Checks& checks) {
    EngineRequest& request = checks.request;
    WordEngine& e = *request.engine;
    NlpWordRecord& record = *e.record;
    if (e.joinMode == 0) record.status = WRD_ST_FOUND;
    if (e.length == 1) return true;
    if ((e.casePattern & kCaseDigit) != 0 && IsNumberWord(e)) return true;
    if (InShortWordTables(checks)) return true;
    const uint8_t following = FollowingCode(request, record);
    const Listed& listed = checks.listed[0];
    uint8_t lastIndex = listed.languageIndex;
    e.descriptor = listed.slot->descriptor;
    Pass pass = Pass::kAcceptedClearElision;
    // aheadHash is the fold's own here: WrdTakeAhead made the work word
    // from the word built ahead, and nothing since has changed its fold.
    if (LookUp(checks, listed, 0, false, checks.aheadHash)) {
        e.statusWord &= ~kStLanguageLookup;
    } else {
        pass = MainPass(checks, following, &lastIndex, true);
        if (pass == Pass::kNotFound) return false;
    }
    if (pass == Pass::kAcceptedClearElision && following != kCodeApostrophe) {
        e.transformWord &= ~kTrElision;
        e.elisionCounters[0] = e.elisionCounters[1] = 0;
    }
    return true;
}

// Steps of one record from the build on; answers whether it was accepted.
bool CheckWord(Checks& checks, uint16_t* nextWordClass, NlpWordRecord** previous) {
    EngineRequest& request = checks.request;
    WordEngine& e = *request.engine;
    NlpWordRecord& record = *e.record;
    const bool firstAttempt = e.joinMode == 0;
    if (firstAttempt && !checks.keepStatuses) record.status = WRD_ST_FOUND;

    if (request.nextWordSwitch != 0 && firstAttempt) {
        const uint16_t index = e.recordIndex;
        const bool startsGroup = index == 1 || (request.words[index - 2].groupFlags & kGroupContinues) == 0;
        if (startsGroup) {
            NlpWordRecord* last = request.words + request.wordCount - 1;
            uint16_t cls = WrdCheckNextWord(&record, *previous, last, e.word, e.length, *nextWordClass);
            if (index < request.wordCount && ((record.groupFlags & kGroupContinues) != 0 ||
                                              (request.words[index].groupFlags & kGroupNewText) != 0)) {
                cls = 0;
            }
            *nextWordClass = cls;
        }
    }
    if (request.dictCount == 0) {
        if (request.verifySwitch == 0) return request.nextWordSwitch == 1;
    } else if (request.verifySwitch == 0) {
        return false;
    }
    if (e.length == 1 && request.options == 0) return true;
    if ((e.casePattern & kCaseDigit) != 0 && IsNumberWord(e)) return true;
    if (InShortWordTables(checks)) return true;
    if (checks.secondary) {
        for (uint32_t i = 0; i < checks.count; ++i) {
            const Listed& listed = checks.listed[i];
            if ((listed.flags & kSlotSecondary) != 0 && LookUp(checks, listed, i, true)) return true;
        }
    }
    uint8_t lastIndex = 0;
    const uint8_t following = FollowingCode(request, record);
    const Pass pass = MainPass(checks, following, &lastIndex);
    if (pass == Pass::kNotFound) return false;
    if (pass == Pass::kAcceptedClearElision && following != kCodeApostrophe) {
        e.transformWord &= ~kTrElision;
        e.elisionCounters[0] = e.elisionCounters[1] = 0;
    }
    return true;
}

// Whether the operation keeps its words' verdicts (verify_verdicts.h):
// running text, verified alone against one dictionary whose checks carry
// nothing from one word to the next and read nothing but the word and its
// following character. Left out: the next-word checks and the statuses
// kept of a Chinese session, which read other records; compounds and the
// transformed retries, which change the engine's modes; the languages
// whose main pass keeps modes or reads the next record (Russian, Greek) or
// does work of its own (French, Italian, Portuguese); a secondary
// sub-dictionary; words built through code pairs or the UCS-2 tables.
bool KeepsVerdicts(const Checks& checks, const PlainRoad& road, bool cjk) {
    const EngineRequest& request = checks.request;
    if (request.wordCount < 2 || !road.open || cjk || (request.options & kVerifyRunningText) == 0 ||
        !OneDictionaryAlone(checks) || request.engine->compoundFlags != 0) {
        return false;
    }
    const uint8_t language = checks.listed[0].languageIndex;
    return !MainPassActsFirst(language) && language != lang::kPortuguese && language != lang::kBrazilian;
}

// A record whose verdict may be kept or taken: one word in a group of its
// own, so that no joined retry follows its check.
bool StandsAlone(const EngineRequest& request, uint32_t record) {
    const NlpWordRecord& r = request.words[record - 1];
    if ((r.groupFlags & kGroupContinues) != 0 || r.text == nullptr || r.length == 0 || r.length > kMaxWordCodes) {
        return false;
    }
    return record == 1 || (request.words[record - 2].groupFlags & kGroupContinues) == 0;
}

// What the verdicts say of a record looked at ahead (one that stands
// alone, whose verdict may be kept at `probe`).
struct Known {
    uint32_t recordIndex = 0;  // 0: nothing looked at
    bool kept = false;         // its verdict is kept: *accepted
    bool accepted = false;
    VerdictProbe probe;
};

}  // namespace

void WrdVerifyWords(EngineRequest& request) {
    WordEngine& e = *request.engine;
    if (request.verifySwitch == 0 && request.nextWordSwitch == 0) WrdFail(request, WRD_ST_NO_SWITCH);
    const bool cjk = CjkSession(request);
    e.keepCandidates = (request.options & kVerifyRunningText) != 0;
    Checks checks(request);
    ReadList(checks);
    checks.plain = PlainRequest(checks);
    if (!checks.keepStatuses) {
        for (uint32_t i = 0; i < request.wordCount; ++i) {
            request.words[i].status = 0;
            request.words[i].reserved = 0;
        }
    }
    uint16_t nextWordClass = 0;
    if (request.nextWordOption != 0 && request.wordCount != 0 && (request.words[0].groupFlags & kGroupNewText) == 0) {
        nextWordClass = request.side->carriedClass;
    }
    NlpWordRecord* previous = request.words;
    // Each record's word is built a record ahead where it can be (a plain
    // record), and the buckets of the first dictionary's exact-lookup index
    // that its lookup will read are fetched meanwhile.
    const ExactIndex* fetchFrom =
        checks.count != 0 && checks.listed[0].ready ? DicListedIndex(checks.listed[0].lookup) : nullptr;
    const PlainRoad road = WrdPlainRoad(request);
    WrdVerdicts* verdicts = KeepsVerdicts(checks, road, cjk) ? OpenVerdictStore(e.verdicts) : nullptr;
    Known known[2];
    // Looks record `record` up in the verdicts: true when its verdict is kept.
    auto lookAhead = [&](uint32_t record) {
        Known& k = known[record % 2u];
        k = Known{};
        if (record > request.wordCount || !StandsAlone(request, record)) return false;
        const NlpWordRecord& r = request.words[record - 1];
        k.recordIndex = record;
        k.kept = verdicts->Find(reinterpret_cast<const uint8_t*>(r.text), r.length, r.following, &k.probe,
                                &k.accepted);
        return k.kept;
    };
    WordAhead* aheads = e.aheads;
    aheads[0].recordIndex = aheads[1].recordIndex = 0;
    auto buildAhead = [&](uint32_t record) {
        if (record > request.wordCount) return;
        WordAhead& ahead = aheads[record % 2u];
        if (verdicts != nullptr && lookAhead(record)) {
            ahead.recordIndex = 0;
            return;
        }
        if (!WrdBuildAhead(request, road, static_cast<uint16_t>(record), &ahead)) return;
        ahead.hash = fetchFrom != nullptr ? DicExactIndexFetch(*fetchFrom, ahead.folded, ahead.length) : 0;
    };
    // Wider than a record number, so that the walk ends after record 65535.
    uint32_t index = 1;
    if (verdicts != nullptr) lookAhead(1);
    while (index <= request.wordCount) {
        e.recordIndex = static_cast<uint16_t>(index);
        e.record = &request.words[index - 1];
        e.joinMode = 0;
        const Known& kept = known[index % 2u];
        if (verdicts != nullptr && kept.recordIndex == index && kept.kept) {
            const uint16_t status = kept.accepted ? WRD_ST_FOUND : WRD_ST_NOT_FOUND;
            e.record->status = status;
            request.status = status;
            previous = e.record;
            buildAhead(index + 1u);
            ++index;
            continue;
        }
        uint16_t remembered = static_cast<uint16_t>(index);
        bool accepted = false;
        bool built = true;
        buildAhead(index + 1u);
        for (;;) {
            e.statusWord = kStQuiet;
            const WordAhead& ahead = aheads[e.recordIndex % 2u];
            checks.aheadHash = 0;
            if (e.joinMode == 0 && ahead.recordIndex == e.recordIndex) {
                // A plain request hands the hash to its first lookup; the
                // others leave it to the engine (WordEngine::foldHash).
                WrdTakeAhead(request, ahead, !checks.plain);
                if (checks.plain) checks.aheadHash = ahead.hash;
            } else {
                WrdBuildWord(request);
            }
            if (Found(e) && e.joinMode != 0) {
                // The joined group cannot be built: it is not found.
                e.recordIndex = remembered;
                e.record = &request.words[remembered - 1];
                break;
            }
            if (Found(e)) {
                // Cannot be built.
                e.record->status = WRD_ST_WORD_TOO_LONG;
                request.status = WRD_ST_WORD_TOO_LONG;
                nextWordClass = 0;
                built = false;
                break;
            }
            e.statusWord &= ~kStFound;
            accepted = checks.plain ? CheckPlainWord(checks) : CheckWord(checks, &nextWordClass, &previous);
            if (accepted) break;
            if (e.joinMode != 0) {
                e.recordIndex = remembered;
                e.record = &request.words[remembered - 1];
                break;
            }
            // A first attempt that failed: try the group joined where a
            // space stood.
            const uint16_t at = e.recordIndex;
            const bool prevJoined =
                at > 1 && (request.words[at - 2].groupFlags & (kGroupContinues | kGroupSpace)) ==
                              (kGroupContinues | kGroupSpace);
            const bool curJoined = (request.words[at - 1].groupFlags & (kGroupContinues | kGroupSpace)) ==
                                   (kGroupContinues | kGroupSpace);
            if (!prevJoined && !curJoined) break;
            remembered = at;
            uint16_t start = at;
            while (start > 1 && (request.words[start - 2].groupFlags & kGroupContinues) != 0) --start;
            e.recordIndex = start;
            e.record = &request.words[start - 1];
            e.joinMode = 1;
        }
        if (verdicts != nullptr && built && e.joinMode == 0 && e.recordIndex == index) {
            const Known& k = known[index % 2u];
            if (k.recordIndex == index) {
                const NlpWordRecord& r = *e.record;
                verdicts->Keep(k.probe, reinterpret_cast<const uint8_t*>(r.text), r.length, r.following,
                               accepted);
            }
        }
        if (built) {
            if (accepted) {
                e.record->status = WRD_ST_FOUND;
                if (e.joinMode != 0) {
                    for (int k = static_cast<int>(e.recordIndex) - 2;
                         k >= 0 && (request.words[k].groupFlags & kGroupContinues) != 0; --k) {
                        request.words[k].status = WRD_ST_FOUND;
                    }
                }
                request.status = WRD_ST_FOUND;
            } else {
                e.record->status = WRD_ST_NOT_FOUND;
                request.status = WRD_ST_NOT_FOUND;
            }
        }
        const uint16_t current = e.recordIndex;
        if (current == 1 || (request.words[current - 2].groupFlags & kGroupContinues) == 0) {
            previous = &request.words[current - 1];
        }
        index = uint32_t{current} + 1;
    }
    const uint16_t s = request.status;
    if (request.nextWordSwitch != 0 && (s == WRD_ST_FOUND || s == WRD_ST_WORD_TOO_LONG || s == WRD_ST_NOT_FOUND ||
                                        s == WRD_ST_JOINED_NOT_FOUND)) {
        request.side->carriedClass = static_cast<uint8_t>(nextWordClass);
    }
    if (!cjk && request.wordCount >= 2) {
        for (int k = request.wordCount - 2; k >= 0; --k) {
            NlpWordRecord& r = request.words[k];
            if ((r.groupFlags & kGroupContinues) != 0 && (r.groupFlags & kGroupSpace) == 0) {
                r.status = request.words[k + 1].status;
            }
        }
    }
}

}  // namespace nlp
