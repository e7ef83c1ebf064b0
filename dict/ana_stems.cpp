// Services the other components use (module ruxstem for the stems): the
// dictionary entries that begin a text position (the lattice segmentation
// of Chinese and Japanese text), the lattice arcs they give, the dictionary
// spellings and kept alternatives of a word (proof-reading of split words),
// and the spelling-change rules of a "V1.0" rule section.
#include <cstring>

#include "base/error.h"
#include "base/session.h"
#include "dict/ana_analyse.h"
#include "dict/ana_internal.h"
#include "dict/ana_services.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/rule_sections.h"
#include "dict/suggest.h"
#include "dict/work_word.h"
#include "text/codepage.h"

namespace nlp {

namespace {

// The services here wrap the caller's bytes in a one-word record, let AnaPrepare build the
// session's work word from it, and then drive the engine that WrdSessionRequest returns.
// AnaAddStemArcs builds on AnaGetStems: the stems found go through AnaGetWordInfo, and the tag
// numbers of that list become lattice nodes. AnaCollectAlternatives runs AnaSearchWord over the
// listed dictionaries, while AnaApplySpellingRules needs only one rule section and hands a changed
// spelling to a callback. They share the session's one work word and engine state, so a later call
// overwrites what an earlier one left there.
constexpr ErrorSite kStemsFailed{262, "ruxstem"};

// The code page the stem service runs on, for the session's code page.
uint32_t StemCodePage(const CodePageSlot* page) {
    // Zero tells AnaGetStems to stay on the current page. The four target pages are not listed as
    // cases, so a session already on 942 gets 0, while one on 943 gets 942.
    if (page == nullptr) return 0;
    switch (page->codePage) {
        case 930: case 932: case 939: case 943: case 1390: case 1399: return 942;
        case 935: case 1386: case 1388: return 1381;
        case 937: case 948: case 1370: case 1371: return 950;
        case 944: case 949: case 1363: return 933;
        // UCS-2 is one code page number for all languages, so the variant has to choose among the
        // same four targets.
        case NLP_CCSID_UCS2:
            switch (page->variant) {
                case 8: return 1381;
                case 9: return 950;
                case 10: return 942;
                case 11: return 933;
                default: return 0;
            }
        default: return 0;
    }
}

// These kinds are searched with the letter codes of the work word; AnaGetStems converts the word
// to a nibble key for the others.
bool IsUserList(uint32_t kind) {
    return kind == kKindAdd || kind == kKindStw || kind == kKindAdb || kind == kKindStb;
}

}  // namespace

uint16_t AnaGetStems(NlpSession& session, uint8_t handle, const uint8_t* text, uint32_t length, uint32_t* count,
                     AnaStem stems[kAnaMaxStems]) {
    *count = 0;
    // Taken before the switch, because CpSelect changes the page that currentCodePage describes.
    const uint32_t before = session.currentCodePage != nullptr ? session.currentCodePage->codePage : 0;
    const uint32_t target = StemCodePage(session.currentCodePage);
    // A failed CpSelect is not an error here: the search then runs on the caller's page and
    // nothing is restored.
    const bool switched = target != 0 && target != before && CpSelect(session, target) == NLP_RC_OK;
    // The destructor puts the caller's page back on every way out, the early returns below
    // included. It must therefore be set up before the first of them.
    struct Restore {
        NlpSession& session;
        uint32_t ccsid = 0;
        bool active = false;
        ~Restore() {
            if (active) CpSelect(session, ccsid);
        }
    } restore{session, before, switched};

    if (handle == 0 || handle > kMaxDicts || session.engineRequest == nullptr) return NLP_RC_BAD_DICT;
    NlpWordRecord record{};
    record.text = reinterpret_cast<const char*>(text);
    // The record's length has 16 bits; without the cap a text of 65537 bytes would wrap to a
    // length of 1.
    record.length = static_cast<uint16_t>(length > UINT16_MAX ? UINT16_MAX : length);
    record.following = ' ';
    NlpRequest request{};
    request.dictCount = 1;
    // With this handle as the only listed dictionary, list index 0 below means this slot.
    request.dicts[0] = handle;
    uint16_t status = AnaPrepare(session, request, &record, 1);
    if (status != NLP_RC_OK) return status;
    EngineRequest& engine = WrdSessionRequest(session);
    WordEngine& e = *engine.engine;
    DictSlot& slot = session.dicts[handle - 1];
    const bool compiled = !IsUserList(slot.kind);
    // A word that cannot be turned into a nibble key counts as not found, not as a failure.
    if (compiled && WrdToNibbleKey(e) != NLP_RC_OK) return NLP_RC_NOT_FOUND;
    SuggestState& s = WrdSuggestState(e);
    // Empties the candidate list, so that the count read after the lookup covers this call only.
    s.lists[0].count = 0;
    e.listIndex = 0;
    e.descriptor = slot.descriptor;
    e.statusWord = 0;
    e.modeWord |= kModeStem;
    // The engine outlives this call, so its sink and the stem mode bit are changed for the one
    // lookup and put back right after it.
    const CandidateSink saved = e.sink;
    e.sink = CandidateSink{nullptr, WrdAddCandidate, nullptr};
    engine.status = 0;
    try {
        DicLookupWord(e.folded[0], engine);
    } catch (const EngineExit&) {
    }
    e.modeWord &= ~kModeStem;
    e.sink = saved;
    const WordCandidate* records = nullptr;
    const uint32_t n = WrdCollectedCandidates(e, &records);
    // A lookup that set no status is judged by whether it collected candidates.
    if (engine.status == 0) engine.status = n > 0 ? WRD_ST_FOUND : WRD_ST_NOT_FOUND;
    status = WrdMapStatus(engine.status);
    if (status == NLP_RC_INTERNAL) ErrRecord(session, kStemsFailed);
    if (status != NLP_RC_OK) return status;
    // Candidates beyond the twelfth are dropped without a status.
    for (uint32_t i = 0; i < n && i < kAnaMaxStems; ++i) {
        AnaStem& stem = stems[(*count)++];
        stem = AnaStem{};
        if (compiled) {
            // Turns the nibble key back into text bytes, so the length is in bytes of the text and
            // not in key codes.
            stem.length = WrdFromNibbleKey(records[i].word, records[i].length, stem.word);
        } else {
            stem.length = records[i].length < sizeof stem.word ? records[i].length : sizeof stem.word;
            std::memcpy(stem.word, records[i].word, stem.length);
        }
    }
    return NLP_RC_OK;
}

uint16_t AnaAddStemArcs(NlpSession& session, uint8_t handle, const uint8_t* text, uint32_t position,
                        uint32_t length, const AnaLattice& lattice) {
    // A position equal to the length passes and searches an empty text; beyond it the subtraction
    // below would wrap.
    if (position > length) return NLP_RC_OK;
    AnaStem stems[kAnaMaxStems];
    uint32_t count = 0;
    uint16_t status = AnaGetStems(session, handle, text + position, length - position, &count, stems);
    if (status == NLP_RC_NOT_FOUND || status == NLP_RC_IO_ERROR) return NLP_RC_OK;
    if (status != NLP_RC_OK) return status;
    DictSlot& slot = session.dicts[handle - 1];
    for (uint32_t i = 0; i < count; ++i) {
        status = AnaGetWordInfo(session, slot, stems[i].word, stems[i].length, nullptr, nullptr);
        // These statuses skip only this stem. Any other, such as a tag missing from its list, ends
        // the walk, and the nodes added so far stay in the lattice.
        if (status == NLP_RC_NOT_FOUND || status == NLP_RC_IO_ERROR || status == NLP_RC_NO_ENTRY) continue;
        if (status != NLP_RC_OK) return status;
        // The view points into the session's list, which the next AnaGetWordInfo refills, so it
        // has to be used up within this pass.
        const WordInfoView list = AnaWordInfoList(session);
        for (uint16_t k = 0; k < list.count; ++k) {
            const uint16_t t = list.items[k]->tagNumber;
            if (t < kAnaFirstArcCategory || t > kAnaLastArcCategory || lattice.addNode == nullptr) continue;
            // Bytes are halved into double-byte characters: a 4-byte stem at byte 6 becomes a node
            // at 3 with length 2.
            status = lattice.addNode(lattice.pool, position / 2, stems[i].length / 2, t, session);
            if (status != NLP_RC_OK) return status;
        }
    }
    return NLP_RC_OK;
}

uint16_t AnaCollectAlternatives(NlpSession& session, NlpRequest& request, const uint8_t* text, uint32_t length,
                                AnaStringList* list) {
    *list = AnaStringList{};
    NlpWordRecord record{};
    record.text = reinterpret_cast<const char*>(text);
    record.length = static_cast<uint16_t>(length > UINT16_MAX ? UINT16_MAX : length);
    record.following = ' ';
    request.stopHandle = 0;
    request.outputUsed = 0;
    uint16_t status = AnaPrepare(session, request, &record, 1);
    if (status != NLP_RC_OK) return status;
    EngineRequest& engine = WrdSessionRequest(session);
    WordEngine& e = *engine.engine;
    auto add = [&](const uint8_t* codes, uint32_t n) {
        // Empty strings, strings over 70 codes and anything after the fourth are dropped silently,
        // as are duplicates below.
        if (n == 0 || n > sizeof list->texts[0] || list->count >= kAnaMaxAlternatives) return;
        for (uint32_t i = 0; i < list->count; ++i) {
            if (list->lengths[i] == n && std::memcmp(list->texts[i], codes, n) == 0) return;
        }
        std::memcpy(list->texts[list->count], codes, n);
        list->lengths[list->count++] = static_cast<uint8_t>(n);
    };
    // Lets the loop start, and is the answer when no dictionary is listed.
    status = NLP_RC_NOT_FOUND;
    for (uint32_t i = 0; i < request.dictCount && (status == NLP_RC_OK || status == NLP_RC_NOT_FOUND); ++i) {
        AnaSearchResult hit;
        // A hit in the first dictionary and a miss in the second ends with not found although the
        // list has strings, so list->count tells whether there are any.
        status = AnaSearchWord(engine, i, true, &hit);
        if (status != NLP_RC_OK) continue;
        // Keeps the 1-based list place of the first dictionary that knew the word, not its handle.
        if (request.stopHandle == 0) request.stopHandle = static_cast<uint8_t>(i + 1);
        add(e.entry, e.entryLength);
        for (uint32_t k = 0; k < e.alternativeCount && k < kMaxAlternatives; ++k) {
            add(e.alternatives[k].word, e.alternatives[k].length);
        }
    }
    return status;
}

uint16_t AnaApplySpellingRules(NlpSession& session, NlpRequest& request, const uint8_t* text, uint32_t length,
                               AnaSpellingAttacher attach, void* propertySlot) {
    const DictDescriptor* d = nullptr;
    for (uint16_t i = 0; i < request.dictCount && i < kMaxDicts && d == nullptr; ++i) {
        const uint8_t handle = request.dicts[i];
        if (handle == 0 || handle > kMaxDicts) continue;
        const DictSlot& slot = session.dicts[handle - 1];
        if ((slot.open & kSlotOpen) != 0 && slot.descriptor != nullptr && slot.descriptor->v10Section != nullptr) {
            d = slot.descriptor;
        }
    }
    // Checked before AnaPrepare, so without a rule section the session's work word stays as it
    // was.
    if (d == nullptr) return NLP_RC_OK;
    NlpWordRecord record{};
    record.text = reinterpret_cast<const char*>(text);
    record.length = static_cast<uint16_t>(length > UINT16_MAX ? UINT16_MAX : length);
    record.following = ' ';
    // The copy keeps the caller's words and wordCount untouched while the request is narrowed to
    // this one word.
    NlpRequest one = request;
    one.words = &record;
    one.wordCount = 1;
    uint16_t status = AnaPrepare(session, one, &record, 1);
    if (status != NLP_RC_OK) return status;
    EngineRequest& engine = WrdSessionRequest(session);
    WordEngine& e = *engine.engine;
    uint8_t changed[kRuleOutputSize];
    const uint32_t n = DicApplyRuleSection(DicRuleSectionAt(*d, hdr::kV10Section), e.folded, e.length, changed);
    // Output that is empty, too long for the packing buffer or equal to the folded word attaches
    // nothing.
    if (n == 0 || n > kMaxWordCodes || (n == e.length && std::memcmp(changed, e.folded, n) == 0)) return NLP_RC_OK;
    uint8_t packed[kMaxWordCodes * 2 + 8];
    AnaOutput out{packed, packed, sizeof packed};
    status = AnaPackWord(engine, out, changed, n, e.casePattern);
    if (status != NLP_RC_OK) return status;
    // The packed word starts with its length byte, so the text begins one byte further on.
    return attach(session, propertySlot, packed + 1, packed[0]);
}

}  // namespace nlp
