// The workers of NLP_FN_LOOKUP (17) and NLP_FN_LOOKUP_INFO (25). Code 17
// walks the listed dictionaries with grammatical information: a compiled
// dictionary that knows the word gives its base-form analysis and ends the
// walk; a dictionary whose language engine is open gives the engine's
// analyses and the walk goes on; a user dictionary may replace the word by
// its stored replacement form and restart the walk (once per dictionary).
// Double-byte sessions without a Chinese engine go to the CJK road
// (ana_cjk.cpp). Code 25 looks up a first word group, then asks for the
// word information of a second group once for each analysis of the first,
// with its class and values as filters, and returns the forms found.
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/languages.h"
#include "base/session.h"
#include "dict/ana_format.h"
#include "dict/ana_internal.h"
#include "dict/ana_services.h"
#include "dict/engine_frame.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "services/lookup_services.h"
#include "tables/lookup_tables.h"
#include "text/codepage.h"

namespace nlp {

namespace {

constexpr uint8_t kGroupJoinsNext = 0x80;
constexpr uint32_t kMaxGroupValues = 20;
constexpr uint32_t kMaxZhWordBytes = 72;
constexpr uint32_t kScratchSize = 65535;
constexpr uint16_t kPassedOver = kAnaPassedOver;

// Double-byte words take the CJK road; in UCS-2 only those of a CJK
// session: Tamil shares the conversion of simplified Chinese (its variant),
// not the analysis of its words.
bool RunsCjkRoad(const NlpSession& session) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || (page->flags & kCpDoubleByte) == 0 || session.chineseEngineBits != 0) return false;
    return page->codePage != NLP_CCSID_UCS2 || (CpIsCjkVariant(page->variant) && LangIsCjk(session.languageId));
}

// The forms of the capital retry of an engine whose analysis found
// nothing: none for an empty word or one without capitals (it was
// analysed as folded).
uint32_t RetryForms(const WordEngine& e, uint8_t forms[2][kWordBufferSize]) {
    if (e.length == 0 || (e.casePattern & (kCaseCapitalInside | kCaseInitialCapital)) == 0) return 0;
    return DicCapitalRetryForms(e, forms);
}

// The Chinese engine's segments of the word as analysis records.
uint16_t ChineseRoad(NlpRequest& request, NlpSession& session, EngineRequest& engine, DictSlot& slot,
                     AnaOutput& out) {
    const WordEngine& e = *engine.engine;
    const uint32_t capacity = out.Used() + out.room;
    if (out.room == 0) return NLP_RC_FULL;
    AnaZhSegments segments{};
    const uint32_t length = e.length < kMaxZhWordBytes ? e.length : kMaxZhWordBytes;
    const uint16_t status = AnaEngineCalls().segmenter(session, slot, e.word, length, &segments);
    if (status != NLP_RC_OK) return status;
    AnaOutput o{out.start, out.start, capacity};
    uint8_t word[256];
    const int n = AnaWordBytes(engine, e.word, length, kCaseLower, false, false, word, sizeof word - 1);
    if (n < 0 || o.room < static_cast<uint32_t>(n) + 2) return NLP_RC_FULL;
    *o.cursor++ = static_cast<uint8_t>(n);
    std::memcpy(o.cursor, word, n);
    o.cursor += n;
    uint8_t* count = o.cursor++;
    *count = 0;
    o.room -= static_cast<uint32_t>(n) + 2;
    bool any = false;
    for (uint32_t s = 0; s < segments.count && s < kAnaMaxZhSegments; ++s) {
        const uint32_t* list = segments.attributes[s];
        for (uint32_t k = 0; list != nullptr && list[k] != 0 && k < kMaxGroupValues * 8; ++k) {
            any = true;
            if (list[k] >= kZhAttributeRows) continue;
            const ZhAttributeRow& row = kZhAttributeTable[list[k]];
            const uint32_t size = kTagSize + 1 + 2 + 2 + 1 + 1 + static_cast<uint32_t>(n) + 1;
            if (o.room < size) {
                out = o;
                return NLP_RC_FULL;
            }
            std::memcpy(o.cursor, row.tag, kTagSize);
            o.cursor[kTagSize] = row.cls;
            put16le(o.cursor + kTagSize + 1, row.number);
            put16le(o.cursor + kTagSize + 3, static_cast<uint16_t>(k + 1));
            o.cursor[kTagSize + 5] = 1;
            o.cursor[kTagSize + 6] = static_cast<uint8_t>(n);
            std::memcpy(o.cursor + kTagSize + 7, word, n);
            o.cursor[kTagSize + 7 + n] = 0;
            o.cursor += size;
            o.room -= size;
            if (*count < UINT8_MAX) ++*count;
        }
    }
    out = o;
    return any ? NLP_RC_OK : NLP_RC_NOT_FOUND;
}

// The analyses of the dictionary's language engine, written from the start
// of the output: 73, 87, or the engine's failure; kPassedOver when the
// engine gives none.
uint16_t EngineRoad(NlpRequest& request, NlpSession& session, EngineRequest& engine, DictSlot& slot, uint8_t index,
                    AnaOutput& out, bool raw) {
    if (lang::IsChineseIndex(index)) return ChineseRoad(request, session, engine, slot, out);
    const EngineOps& ops = DicEngineOps(index);
    if (ops.analyse == nullptr) return kPassedOver;
    WordEngine& e = *engine.engine;
    EngineAnalysis analysis{};
    uint16_t status = ops.analyse(engine, slot, e.word, e.length, &analysis);
    if (status == NLP_RC_OK && (analysis.count == 0 || analysis.partial) && lang::RetriesCapitals(index)) {
        // The capital retry: the first form that analyses whole wins; else
        // the first analyses of a start stand (the word's own before its
        // forms). The engine keeps the analyses of its last call only, so
        // the form they came from is analysed again when a later call
        // replaced them.
        uint8_t forms[2][kWordBufferSize];
        const uint32_t n = RetryForms(e, forms);
        const uint8_t* kept = analysis.count > 0 ? e.word : nullptr;
        bool keptIsLast = true;
        for (uint32_t i = 0; i < n && status == NLP_RC_OK && (analysis.count == 0 || analysis.partial); ++i) {
            EngineAnalysis retry{};
            status = ops.analyse(engine, slot, forms[i], e.length, &retry);
            if (retry.count > 0 && (kept == nullptr || !retry.partial)) {
                analysis = retry;
                kept = forms[i];
                keptIsLast = true;
            } else {
                keptIsLast = false;
            }
        }
        if (status == NLP_RC_OK && kept != nullptr && !keptIsLast) {
            analysis = EngineAnalysis{};
            status = ops.analyse(engine, slot, kept, e.length, &analysis);
        }
    }
    if (status != NLP_RC_OK) return status;
    if (analysis.count == 0) return NLP_RC_NOT_FOUND;
    out = AnaOutput{out.start, out.start, out.Used() + out.room};
    return AnaFormatEngine(engine, index, analysis, e.word, e.length, out, raw);
}

// The words of a record group: the first record and those joined to it.
uint16_t GroupSize(const NlpWordRecord* words, uint16_t first, uint16_t count) {
    uint16_t i = first;
    while (i + 1 < count && words[i].groupFlags == kGroupJoinsNext) ++i;
    return static_cast<uint16_t>(i - first + 1);
}

// One analysis of the first group: its class, first form and values.
struct GroupNode {
    uint8_t cls = 0;
    std::string form;
    std::vector<uint8_t> values;  // 4-byte values, then an all-zero entry
};

bool CollectNode(const AnaParsedRecord& record, void* context) {
    auto& nodes = *static_cast<std::vector<GroupNode>*>(context);
    GroupNode node;
    node.cls = record.cls;
    if (record.formCount > 0) {
        node.form.assign(reinterpret_cast<const char*>(record.forms[0] + 1), record.forms[0][0]);
    }
    for (uint32_t v = 0; v < record.valueCount && v < kMaxGroupValues; ++v) {
        node.values.insert(node.values.end(), record.values[v], record.values[v] + 4);
    }
    node.values.insert(node.values.end(), 4, 0);
    nodes.push_back(std::move(node));
    return true;
}

// The forms of a word-information output, each once.
bool CollectForms(const uint8_t* bytes, uint32_t used, std::vector<std::string>& forms) {
    uint32_t at = 0;
    auto have = [&](uint32_t n) { return at + n <= used; };
    if (!have(1) || !have(1u + bytes[0])) return false;
    at = 1u + bytes[0];
    if (!have(1)) return false;
    const uint32_t records = bytes[at++];
    for (uint32_t r = 0; r < records; ++r) {
        if (!have(kClassRecordSize + 4 + 1)) return false;
        at += kClassRecordSize + 4;
        const uint32_t cells = bytes[at++];
        for (uint32_t c = 0; c < cells; ++c) {
            if (!have(3)) return false;
            at += 2;
            const uint32_t n = bytes[at++];
            for (uint32_t f = 0; f < n; ++f) {
                if (!have(1) || !have(1u + bytes[at])) return false;
                std::string form(reinterpret_cast<const char*>(bytes + at + 1), bytes[at]);
                bool seen = false;
                for (const std::string& s : forms) seen = seen || s == form;
                if (!seen) forms.push_back(form);
                at += 1u + bytes[at];
            }
            if (!have(1)) return false;
            const uint32_t values = bytes[at++];
            if (!have(4 * values)) return false;
            at += 4 * values;
        }
    }
    return true;
}

// The caller's bytes of a record group, one record after the other.
std::string GroupText(const NlpWordRecord* words, uint16_t count) {
    std::string text;
    for (uint16_t i = 0; i < count; ++i) {
        if (words[i].text != nullptr) text.append(words[i].text, words[i].length);
    }
    return text;
}

}  // namespace

bool AnaEngineAnalyses(uint8_t languageIndex) {
    switch (languageIndex) {
        case 1: case 34: case 10: case 26: case 31: case 32: case 33: case 17: case 18: case 28: case 29: case 36:
            return true;
        default:
            return false;
    }
}

bool AnaHasEngineRoad(const DictSlot& slot, uint8_t languageIndex) {
    return AnaIsCompiledKind(slot.kind) && slot.descriptor != nullptr && slot.descriptor->engineOpen &&
           AnaEngineAnalyses(languageIndex);
}

uint16_t AnaEngineAnalysis(NlpRequest& request, NlpSession& session, EngineRequest& engine, DictSlot& slot,
                           uint8_t languageIndex, AnaOutput& out, bool raw) {
    return EngineRoad(request, session, engine, slot, languageIndex, out, raw);
}

uint16_t AnaServeAnalysis(NlpRequest& request, NlpSession& session, uint8_t alternativesOption) {
    uint16_t status = AnaCheckRequest(request);
    if (status != NLP_RC_OK) return status;
    EngineRequest& engine = WrdSessionRequest(session);
    engine.bound = 0;
    status = WrdBindDictionaries(session.dicts, request.dicts, request.dictCount, engine);
    if (status != NLP_RC_OK) return status;
    if (RunsCjkRoad(session)) {
        const DictSlot* first = AnaListedSlot(engine, 0);
        return AnaServeCjkWord(request, session, first != nullptr ? first->languageId : 0);
    }
    request.stopHandle = 0;
    request.outputUsed = 0;
    AnaShownWord shown;
    status = AnaBuildRequestWord(session, request, &shown);
    if (status != NLP_RC_OK) return status;
    WordEngine& e = *engine.engine;
    bool alternatives = alternativesOption != 0;
    if (!alternatives && (e.casePattern & kCaseInitialCapital) != 0 && (e.casePattern & kCaseLower) == 0) {
        alternatives = true;
    }
    AnaOutput out{request.output, request.output, request.outputSize};
    status = NLP_RC_NOT_FOUND;
    bool consulted = false;
    bool found = false;
    uint32_t restarted = 0;
    for (uint32_t i = 0; i < request.dictCount && (status == NLP_RC_OK || status == NLP_RC_NOT_FOUND); ++i) {
        DictSlot* slot = AnaListedSlot(engine, i);
        if (slot == nullptr || !AnaGrammatical(*slot)) continue;
        const uint8_t index = WrdSlotLanguageIndex(*slot);
        if (slot->kind == kKindDic) consulted = true;
        if (AnaHasEngineRoad(*slot, index)) {
            const uint16_t answer = EngineRoad(request, session, engine, *slot, index, out, false);
            if (answer == kPassedOver) continue;
            status = answer;
            if (answer == NLP_RC_OK) {
                found = true;
                request.stopHandle = static_cast<uint8_t>(i + 1);
            }
            continue;
        }
        AnaSearchResult hit;
        status = AnaSearchWord(engine, i, alternatives, &hit);
        if (status != NLP_RC_OK) continue;
        if (request.stopHandle == 0) request.stopHandle = static_cast<uint8_t>(i + 1);
        if (AnaIsCompiledKind(slot->kind)) {
            out = AnaOutput{request.output, request.output, request.outputSize};
            status = AnaAnalyseForLookup(engine, AnaArgsOfHit(engine, *slot, hit, shown, alternatives), out);
            found = status == NLP_RC_OK;
            break;
        }
        if (AnaHasReplacements(slot->kind) && !shown.given) {
            if ((restarted & (1u << i)) != 0 || !AnaTakeReplacement(session, engine, *slot, &status)) {
                if ((restarted & (1u << i)) != 0) status = NLP_RC_NO_ENTRY;
                break;
            }
            restarted |= 1u << i;
            status = NLP_RC_NOT_FOUND;
            i = static_cast<uint32_t>(-1);  // the walk restarts at the first dictionary
        }
    }
    if (status == NLP_RC_NOT_FOUND && found) status = NLP_RC_OK;  // a later miss keeps an engine's answer
    // Nothing found and no main dictionary consulted reads as 65; a word
    // analysed by an engine or a compiled dictionary of any kind stays 73.
    if (!consulted && !(status == NLP_RC_OK && found) && status != NLP_RC_BAD_DICT && status != NLP_RC_BAD_DICT_COUNT &&
        status != NLP_RC_PARTIAL && status != NLP_RC_NO_ENTRY) {
        status = NLP_RC_NOTHING_FOUND;
    }
    request.outputUsed = out.Used();
    return status;
}

uint16_t AnaServeLookupInfo(NlpRequest& request, NlpSession& session) {
    if (request.output == nullptr || request.outputSize == 0) return NLP_RC_NO_OUTPUT;
    if (request.wordCount < 2 || request.words == nullptr) return NLP_RC_NULL_ARG;
    NlpWordRecord* words = request.words;
    const uint16_t first = GroupSize(words, 0, request.wordCount);
    if (first >= request.wordCount) return NLP_RC_NULL_ARG;
    const uint16_t second = GroupSize(words, first, request.wordCount);
    request.outputUsed = 0;

    NlpRequest step = request;
    step.wordCount = first;
    step.inputForm = NLP_FORM_WORD_LIST;
    uint16_t status = AnaServeAnalysis(step, session, request.analyseAlternatives);
    request.stopHandle = step.stopHandle;
    if (status != NLP_RC_OK) return status;
    std::vector<GroupNode> nodes;
    const uint8_t* head = nullptr;
    if (!AnaReadAnalysis(request.output, step.outputUsed, &head, CollectNode, &nodes) || nodes.empty()) {
        return NLP_RC_NO_ENTRY;
    }
    std::vector<uint8_t> scratch(kScratchSize);
    std::vector<std::string> forms;
    for (const GroupNode& node : nodes) {
        NlpRequest info = request;
        info.words = words + first;
        info.wordCount = second;
        info.inputForm = NLP_FORM_WORD_LIST;
        info.secondForm = nullptr;
        info.secondFormLength = 0;
        info.valueFilter = node.values.size() > 4 ? node.values.data() : nullptr;
        info.classFilter = node.cls;
        info.output = scratch.data();
        info.outputSize = kScratchSize;
        status = AnaServeWordInfo(info, session, request.analyseAlternatives);
        if (status == NLP_RC_OK) {
            CollectForms(scratch.data(), info.outputUsed, forms);
        } else if (status != NLP_RC_NO_ENTRY && status != NLP_RC_FILTERED_OUT) {
            return status;
        }
    }
    if (forms.empty()) return NLP_RC_NO_ENTRY;

    // The combined result; the output's last byte is never used.
    const std::string texts[2] = {GroupText(words, first), GroupText(words + first, second)};
    std::vector<uint8_t> result;
    for (const std::string& t : texts) {
        if (t.size() > UINT8_MAX) return NLP_RC_FULL;
        result.push_back(static_cast<uint8_t>(t.size()));
        result.insert(result.end(), t.begin(), t.end());
    }
    result.push_back(static_cast<uint8_t>(forms.size() > UINT8_MAX ? UINT8_MAX : forms.size()));
    for (size_t i = 0; i < forms.size() && i < UINT8_MAX; ++i) {
        result.push_back(static_cast<uint8_t>(forms[i].size()));
        result.insert(result.end(), forms[i].begin(), forms[i].end());
    }
    if (result.size() >= request.outputSize) return NLP_RC_FULL;
    std::memcpy(request.output, result.data(), result.size());
    request.outputUsed = static_cast<uint32_t>(result.size());
    return NLP_RC_OK;
}

uint16_t AnaServeLookupRequest(NlpSession& session, NlpRequest& request) {
    return AnaServeAnalysis(request, session, request.analyseAlternatives);
}

uint16_t AnaServeLookupInfoRequest(NlpSession& session, NlpRequest& request) {
    const uint16_t status = AnaServeLookupInfo(request, session);
    if (status != NLP_RC_OK) request.outputUsed = 0;
    return status;
}

}  // namespace nlp
