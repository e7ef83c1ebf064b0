// The search service of the lookup services (module ruxsrdct): one word in
// one dictionary of the bound list, in exact mode, with the English
// possessive endings stripped first, the language's second spellings and
// the elided-prefix retry; and the preparation every service begins with
// (the dictionary binding and the work word, from a second form when the
// request gives one).
#include <cstring>

#include "base/error.h"
#include "base/session.h"
#include "dict/ana_internal.h"
#include "dict/ana_services.h"
#include "dict/dictionary.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/work_word.h"

namespace nlp {

namespace {

// Looks up one word in one listed dictionary and keeps the engine's work word in step with the
// answer. A service checks the request, builds the work word (which also binds the dictionaries),
// searches list entry by list entry, and on a hit takes either the arguments for the base-form
// analysis or the stored replacement form. These steps share the session's single engine request,
// so a hit has to be used before the next search overwrites it. A hit leaves the work word in the
// form that matched; a miss puts it back, so the next dictionary starts from the same word.
constexpr ErrorSite kSearchFailed{432, "ruxsrdct"};
constexpr uint16_t kEnglishIds[] = {6011, 5991, 5997};
constexpr uint8_t kCodeS = 19;

bool IsEnglish(uint16_t languageId) {
    for (uint16_t id : kEnglishIds) {
        if (id == languageId) return true;
    }
    return false;
}

// The work word as it was, to put back after a search that found nothing.
struct SavedWord {
    uint8_t forms[3 * kWordBufferSize] = {};
    uint32_t length = 0;
    uint32_t casePattern = 0;
    // The three pointers are saved along with the bytes, because putting back the codes alone
    // would not help if a lookup had left a pointer elsewhere.
    uint8_t* word = nullptr;
    uint8_t* folded = nullptr;
    uint8_t* alphabet = nullptr;
    explicit SavedWord(const WordEngine& e)
        : length(e.length), casePattern(e.casePattern), word(e.word), folded(e.folded), alphabet(e.alphabet) {
        std::memcpy(forms, e.forms, sizeof forms);
    }
    // Puts back the word, its length, case pattern and pointers, but not the status word, mode
    // word or result fields; SearchDictionary sets up the first two anew.
    void Restore(WordEngine& e) const {
        std::memcpy(e.forms, forms, sizeof forms);
        e.length = length;
        e.casePattern = casePattern;
        e.word = word;
        e.folded = folded;
        e.alphabet = alphabet;
    }
};

// The lookup of the work word in the slot of list entry i, with the
// dictionary's language options and its second spellings.
uint16_t SearchDictionary(EngineRequest& request, uint32_t listIndex, DictSlot& slot, bool alternatives,
                          bool wordList, uint8_t* kind) {
    WordEngine& e = *request.engine;
    const uint8_t index = WrdSlotLanguageIndex(slot);
    e.listIndex = listIndex;
    e.descriptor = slot.descriptor;
    // Rebuilt from nothing except the separator bit, so a found bit left by an earlier search
    // cannot pass for a hit here.
    e.statusWord = kStQuiet | (alternatives ? kStCollectAlternatives : 0) | (wordList ? kStForceWordList : 0) |
                   (e.statusWord & kStHasSeparator);
    e.modeWord &= ~(kModeGreek | kModeRussian | kModeFinalLetter);
    e.variantMap = WrdLanguageTable(index).codeMap;  // for the variant rules the modes below switch on
    if (index == lang::kFrench) {
        e.statusWord |= kStLanguageLookup;
    } else if (index == lang::kRussian) {
        e.modeWord |= kModeRussian;
        e.statusWord |= kStLanguageLookup;
    } else if (index == lang::kGreek) {
        e.modeWord |= kModeGreek;
        // Italian gets its lookup bits only if the caller's code table maps the apostrophe byte to
        // the apostrophe code; otherwise the word is looked up like one of a language without
        // special handling.
        e.statusWord |= kStLanguageLookup;
    } else if (index == lang::kItalian && request.byteToCode != nullptr && request.byteToCode[static_cast<uint8_t>('\'')] == kCodeApostrophe) {
        e.statusWord |= kStLanguageLookup | kStItalianApostrophe;
    }
    // Zero stands for "no status yet". The test after the lookups relies on it to tell a silent
    // miss from a status the engine set itself.
    request.status = 0;
    *kind = kFoundNone;
    try {
        DicLookupWord(e.folded[0], request);
        if ((e.statusWord & kStFound) != 0) {
            *kind = kFoundPlain;
        } else {
            // Second spellings are tried only after the plain word missed, so a plain hit wins.
            // The kind changes only when the found bit confirms the respelling.
            const uint8_t respelled = DicLookupRespelled(request);
            if (respelled != 0 && (e.statusWord & kStFound) != 0) *kind = respelled;
        }
        if ((e.statusWord & kStFound) != 0) {
            request.status = WRD_ST_FOUND;
        } else if (request.status == 0) {
            request.status = WRD_ST_NOT_FOUND;  // a lookup that ends without a status found nothing
        }
    } catch (const EngineExit&) {
    }
    // These bits belong to this one search and are cleared after an early engine exit too. The
    // found bit stays set for the caller.
    e.statusWord &= ~(kStLanguageLookup | kStItalianApostrophe | kStCollectAlternatives | kStForceWordList);
    e.variantMap = nullptr;  // set beside the language-lookup bit above, cleared with it
    e.modeWord &= ~(kModeGreek | kModeRussian);
    const uint16_t status = WrdMapStatus(request.status);
    if (status == NLP_RC_INTERNAL) ErrRecord(*request.session, kSearchFailed);
    return status;
}

}  // namespace

bool AnaIsUserKind(uint32_t kind) {
    switch (kind) {
        case kKindAdd: case kKindStw: case kKindAdb: case kKindStb: case kKindAbr: case kKindAbb: return true;
        default: return false;
    }
}

bool AnaHasReplacements(uint32_t kind) { return kind == kKindAdd || kind == kKindAdb; }

// Handles count from 1, so handle 3 is slots[2]. A list index past the end, handle 0 or a handle
// above kMaxDicts gives null, which AnaSearchWord reports as not found.
DictSlot* AnaListedSlot(EngineRequest& request, uint32_t listIndex) {
    if (request.dictList == nullptr || listIndex >= request.dictCount) return nullptr;
    const uint8_t handle = request.dictList[listIndex];
    DictSlot* slots = request.side != nullptr ? request.side->slots : nullptr;
    if (handle == 0 || handle > kMaxDicts || slots == nullptr) return nullptr;
    return &slots[handle - 1];
}

// Binds first, since the word is prepared against the bound dictionaries. With a second form it
// runs twice for one request, and the second run replaces the work word of the first.
uint16_t AnaPrepare(NlpSession& session, NlpRequest& request, NlpWordRecord* records, uint16_t count) {
    EngineRequest& engine = WrdSessionRequest(session);
    engine.bound = 0;
    uint16_t status = WrdBindDictionaries(session.dicts, request.dicts, request.dictCount, engine);
    if (status != NLP_RC_OK) return status;
    uint32_t length = 0;
    status = WrdPrepareWord(&length, nullptr, nullptr, nullptr, session.dicts, records, count, request.dictCount,
                            request.dicts, session);
    // The engine borrows the request's list, so the request must outlive the searches. The
    // narrowing of the count loses nothing after AnaCheckRequest, which allows at most 19.
    engine.dictList = request.dicts;
    engine.dictCount = static_cast<uint8_t>(request.dictCount);
    return status;
}

// Tries up to three forms in turn: without the English possessive ending, as written, and without
// an elided prefix. Only a not-found status leads to the next form; another failure ends the
// search.
uint16_t AnaSearchWord(EngineRequest& request, uint32_t listIndex, bool alternatives, AnaSearchResult* out,
                       bool wordList) {
    WordEngine& e = *request.engine;
    *out = AnaSearchResult{};
    DictSlot* slot = AnaListedSlot(request, listIndex);
    if (slot == nullptr || e.length == 0) return NLP_RC_NOT_FOUND;
    const SavedWord saved(e);
    const uint8_t index = WrdSlotLanguageIndex(*slot);
    // More than two codes are required so that a letter remains. "dog's" drops two codes and
    // becomes "dog"; "dogs'" drops just the apostrophe and keeps its s.
    if (IsEnglish(DicLanguageId(index)) && e.length > 2) {
        const uint8_t last = e.folded[e.length - 1];
        const uint8_t before = e.folded[e.length - 2];
        if (before == kCodeApostrophe && last == kCodeS) {
            out->possessive = 2;
            e.length -= 2;
        } else if (before == kCodeS && last == kCodeApostrophe) {
            out->possessive = 1;
            e.length -= 1;
        }
        if (out->possessive != 0) WrdRefoldWord(e.length, e);
    }
    uint8_t kind = kFoundNone;
    uint16_t status = SearchDictionary(request, listIndex, *slot, alternatives, wordList, &kind);
    if (status == NLP_RC_NOT_FOUND && out->possessive != 0) {
        // A word the dictionary holds with its "'s" ("alzheimer's") is
        // found as written.
        saved.Restore(e);
        out->possessive = 0;
        status = SearchDictionary(request, listIndex, *slot, alternatives, wordList, &kind);
    }
    if (status == NLP_RC_NOT_FOUND && (e.casePattern & kCaseApostrophe) != 0) {
        // The prefix retry starts with a fresh status word, so the found bit tested below can only
        // come from it. An early engine exit without that bit counts as a miss.
        e.statusWord = kStQuiet | (alternatives ? kStCollectAlternatives : 0);
        e.listIndex = listIndex;
        e.descriptor = slot->descriptor;
        try {
            DicLookupWithPrefix(request);
        } catch (const EngineExit&) {
        }
        e.statusWord &= ~kStCollectAlternatives;
        const uint32_t p = e.prefixLength;
        // The prefix must leave at least one code. With p = 2 in a word of 5 codes, codes 2 to 4
        // move to the front and the length becomes 3; the ranges may overlap, hence memmove.
        if ((e.statusWord & kStFound) != 0 && p > 0 && p < e.length) {
            e.length -= p;
            std::memmove(e.word, e.word + p, e.length);
            e.casePattern = e.elisionCase;
            WrdRefoldWord(0, e);
            kind = kFoundElided;
            status = NLP_RC_OK;
        }
    }
    // The word and the possessive mark are undone together, or the caller would report an ending
    // that is back in the word.
    if (status != NLP_RC_OK) {
        saved.Restore(e);
        out->possessive = 0;
        return status;
    }
    out->foundKind = kind;
    out->sense = static_cast<uint16_t>(e.endingCounter);
    out->entry = e.entryNumber;
    return NLP_RC_OK;
}

uint16_t AnaCheckRequest(const NlpRequest& request) {
    if (request.inputForm != NLP_FORM_WORD_LIST) return NLP_RC_BAD_INPUT_FORM;
    if (request.dictCount == 0 || request.dictCount > kAnaMaxHandles) return NLP_RC_BAD_DICT_COUNT;
    if (request.wordCount == 0) return NLP_RC_NO_WORDS;
    if (request.words == nullptr) return NLP_RC_NO_WORD_LIST;
    if (request.output == nullptr) return NLP_RC_NO_OUTPUT;
    return NLP_RC_OK;
}

// The first word is copied out before the second preparation, which overwrites the same buffer.
// Without a second form, or if the first preparation fails, nothing is marked as shown.
uint16_t AnaBuildRequestWord(NlpSession& session, NlpRequest& request, AnaShownWord* shown) {
    uint16_t status = AnaPrepare(session, request, request.words, request.wordCount);
    shown->given = false;
    if (status != NLP_RC_OK || request.secondForm == nullptr || request.secondFormLength == 0) return status;
    const WordEngine& e = *WrdSessionRequest(session).engine;
    shown->length = e.length;
    std::memcpy(shown->codes, e.word, e.length);
    shown->given = true;
    NlpWordRecord second{};
    second.text = request.secondForm;
    second.length = request.secondFormLength;
    second.following = ' ';
    return AnaPrepare(session, request, &second, 1);
}

// Must follow a hit in this slot, since it reads the result word the search left in the engine. On
// false the work word is unchanged; on true *status is not written.
bool AnaTakeReplacement(NlpSession& session, EngineRequest& request, DictSlot& slot, uint16_t* status) {
    WordEngine& e = *request.engine;
    AnaStoredData data;
    if (AnaReadStoredData(session, slot, e.entry, e.entryLength, &data) != NLP_RC_OK || data.pairedWord.empty() ||
        data.pairedWord.size() > kMaxWordCodes) {
        *status = NLP_RC_NO_ENTRY;
        return false;
    }
    // An earlier step may have moved the pointers, so they go back to the starts of the three
    // equal parts of the buffer before the new word is written.
    e.word = e.forms;
    e.folded = e.forms + kWordBufferSize;
    e.alphabet = e.forms + 2 * kWordBufferSize;
    std::memcpy(e.word, data.pairedWord.data(), data.pairedWord.size());
    e.length = static_cast<uint32_t>(data.pairedWord.size());
    WrdRefoldWord(0, e);
    return true;
}

// The arguments point into the engine's result word and into `shown` and copy neither, so both
// must stay unchanged while the arguments are in use.
AnaWordArgs AnaArgsOfHit(EngineRequest& request, DictSlot& slot, const AnaSearchResult& hit,
                         const AnaShownWord& shown, bool alternatives) {
    WordEngine& e = *request.engine;
    AnaWordArgs args{};
    args.slot = &slot;
    args.entry = hit.entry;
    args.sense = hit.sense;
    args.word = e.entry;
    args.length = e.entryLength;
    if (shown.given) {
        args.shown = shown.codes;
        args.shownLength = shown.length;
    }
    args.foundKind = hit.foundKind;
    args.possessive = hit.possessive;
    args.alternatives = alternatives;
    return args;
}

}  // namespace nlp
