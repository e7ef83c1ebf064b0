// NLP_FN_LOOKUP (17) on double-byte code pages without a Chinese engine:
// the word group (the first record and the records joined to it by group
// flags 0x88) is tried whole, then one record shorter at a time, while
// nothing is found: Korean words go to the Korean analyser, Chinese and
// Japanese words to the word-information list of the CJK dictionaries, and
// Chinese numbers get a NUMJ record. Each analysis becomes a record with
// the tag number in the reserved field, the tag's rule set as key and the
// word itself as its one form.
//
// The results live in the session's CJK result array (morph/korean.h).
#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_analyse.h"
#include "dict/ana_internal.h"
#include "dict/ana_services.h"
#include "services/lookup_services.h"
#include "tables/lookup_tables.h"
#include "text/codepage.h"

namespace nlp {

namespace {

// Finds the analyses of a double-byte word in two phases. The search fills the session's result
// block from its first record, trying fewer word records after each miss; the packing then writes
// the word, a count byte and one record per result to the request's output. AnaPrepare sets the
// engine's word anew for each attempt, so the packing shows the word that was found and not the
// whole group. The number of results and the place of the answer also go into the head of the
// session array.
constexpr uint8_t kGroupJoined = 0x88;
constexpr uint16_t kLangIdKorean = 11438;
constexpr uint16_t kLangIdChineseSimplified = 4029;
constexpr uint16_t kLangIdChineseTraditional = 4030;
constexpr uint16_t kLangIdJapaneseWords = 10564;
constexpr uint8_t kTagsAsStored = 6;
constexpr uint8_t kEbcdicZero = 240;
constexpr uint8_t kNumberTag[kTagSize] = {0xD5, 0xE4, 0xD4, 0xD1, 0, 0, 0};  // "NUMJ"
constexpr uint8_t kNumberClass = 3;
constexpr uint16_t kNumberTagNumber = 27;
constexpr uint16_t kNumberKey = 1;
// The fixed bytes are tag, class, tag number, key, form count, form length and a closing 0, so a
// 4-byte form makes a record of kTagSize + 12 bytes.
constexpr uint32_t kRecordFixed = kTagSize + 1 + 2 + 2 + 1 + 1 + 1;  // + the form's bytes
constexpr uint32_t kSimplifiedPages[] = {935, 1381, 1386, 1388};
constexpr uint32_t kTraditionalPages[] = {937, 948, 950, 1370, 1371};

bool IsChinese(uint16_t id) { return id == kLangIdChineseSimplified || id == kLangIdChineseTraditional; }

// The session's result block, made on first use. A call writes its
// results from the first record on, each one cleared as it is written; the
// records after them hold what earlier calls left and are never read.
AnaCjkResult* Results(NlpSession& session) {
    // The array and the result block are made separately, so if only the second allocation fails,
    // the array stays and the next call tries the block again.
    if (session.koreanLookupArray == nullptr) {
        session.koreanLookupArray = static_cast<uint8_t**>(MemCalloc(kCjkArrayEntries, sizeof(uint8_t*)));
        if (session.koreanLookupArray == nullptr) return nullptr;
    }
    uint8_t** array = session.koreanLookupArray;
    if (array[kCjkResultsEntry] == nullptr) array[kCjkResultsEntry] = static_cast<uint8_t*>(MemCalloc(kAnaMaxCjkResults, sizeof(AnaCjkResult)));
    if (array[kCjkResultsEntry] == nullptr) return nullptr;
    // The first two slots hold the count and place of the previous call and are reset before the
    // new search. The result block must therefore sit at index 2 or higher.
    std::memset(&array[0], 0, 2 * sizeof(uint8_t*));
    return reinterpret_cast<AnaCjkResult*>(array[kCjkResultsEntry]);
}

// Stores two 16-bit numbers in the first bytes of slots typed as pointers. They must be read back
// as numbers and never followed or freed.
void SetArrayHead(NlpSession& session, uint16_t count, uint16_t place) {
    std::memcpy(&session.koreanLookupArray[0], &count, sizeof count);
    std::memcpy(&session.koreanLookupArray[1], &place, sizeof place);
}

// The digit table of the session's code page, or null.
const uint8_t (*DigitTable(const CodePageSlot* page, size_t* count))[2] {
    if (page == nullptr) return nullptr;
    // UCS-2 does not tell the two scripts apart, so there the page's variant picks the table. With
    // null returned, count is not set.
    const bool ucs2 = page->codePage == NLP_CCSID_UCS2;
    for (uint32_t cp : kSimplifiedPages) {
        if (page->codePage == cp || (ucs2 && page->variant == kVariantSimplifiedChinese)) {
            *count = kZhDigitsSimplifiedCount;
            return kZhDigitsSimplified;
        }
    }
    for (uint32_t cp : kTraditionalPages) {
        if (page->codePage == cp || (ucs2 && page->variant == kVariantTraditionalChinese)) {
            *count = kZhDigitsTraditionalCount;
            return kZhDigitsTraditional;
        }
    }
    return nullptr;
}

bool IsNumber(const CodePageSlot* page, const uint8_t* word, uint32_t length) {
    size_t count = 0;
    const uint8_t(*digits)[2] = DigitTable(page, &count);
    // An empty word, an odd length or a page without digits is no number. After that every 2-byte
    // character must be in the table, so a single other character rejects the word.
    if (digits == nullptr || length == 0 || length % 2 != 0) return false;
    for (uint32_t i = 0; i < length; i += 2) {
        bool digit = false;
        for (size_t k = 0; k < count && !digit; ++k) digit = digits[k][0] == word[i] && digits[k][1] == word[i + 1];
        if (!digit) return false;
    }
    return true;
}

void SetForm(AnaCjkResult& r, const uint8_t* word, uint32_t length) {
    r.length = static_cast<uint16_t>(length < sizeof r.form ? length : sizeof r.form);
    std::memcpy(r.form, word, r.length);
}

// The tag bytes a record carries.
void TagOut(const uint8_t* tag, bool asStored, bool chinese, uint8_t out[kTagSize]) {
    std::memset(out, 0, kTagSize);
    if (asStored) {
        std::memcpy(out, tag, kTagSize);
        return;
    }
    // In a Chinese tag a kEbcdicZero byte is dropped with the byte after it, the next one takes
    // its place and the rest is cut: A, 240, B, C becomes A, C. Other tags are copied up to their
    // first zero byte.
    for (size_t i = 0; i < kTagSize && tag[i] != 0; ++i) {
        if (chinese && tag[i] == kEbcdicZero) {
            out[i] = i + 2 < kTagSize ? tag[i + 2] : 0;
            return;
        }
        out[i] = tag[i];
    }
}

}  // namespace

uint16_t AnaServeCjkWord(NlpRequest& request, NlpSession& session, uint16_t languageId) {
    // Both are cleared first, so a call that ends before the packing reports no output and no
    // answering dictionary.
    request.stopHandle = 0;
    request.outputUsed = 0;
    // Both bits of the mask must be set for the next record to join: flags of 0x80 alone end the
    // group. At least one record is always taken.
    uint16_t group = 1;
    while (group < request.wordCount && (request.words[group - 1].groupFlags & kGroupJoined) == kGroupJoined) ++group;
    AnaCjkResult* results = Results(session);
    if (results == nullptr) return NLP_RC_NO_MEMORY;
    EngineRequest& engine = WrdSessionRequest(session);
    WordEngine& e = *engine.engine;
    uint16_t status = NLP_RC_NOT_FOUND;
    uint32_t count = 0;
    uint16_t place = 0;
    uint16_t tried = group;
    for (; tried >= 1 && status == NLP_RC_NOT_FOUND; --tried) {
        status = AnaPrepare(session, request, request.words, tried);
        if (status != NLP_RC_OK) break;
        // Each attempt writes from the first record again, so results are never mixed between
        // lengths. A group of 3 is tried with 3, 2 and 1 records, and any status but
        // NLP_RC_NOT_FOUND ends the search.
        count = 0;
        if (languageId == kLangIdKorean) {
            DictSlot* slot = AnaListedSlot(engine, 0);
            if (slot == nullptr) return NLP_RC_BAD_DICT;
            status = AnaEngineCalls().korean(session, *slot, request.dicts[0], e.word, e.length, results,
                                                     kAnaMaxCjkResults, &count);
            // The limit keeps the packing loop inside the block, whatever count the analyser
            // reports.
            if (count > kAnaMaxCjkResults) count = kAnaMaxCjkResults;
            if (status == NLP_RC_OK) place = 1;
        } else if (IsChinese(languageId) || languageId == kLangIdJapaneseWords) {
            uint16_t answered = 0;
            status = AnaGetWordInfoAll(session, request.dicts, request.dictCount, e.word, e.length, &answered);
            if (status == NLP_RC_OK) {
                const WordInfoView list = AnaWordInfoList(session);
                for (uint16_t i = 0; i < list.count && count < kAnaMaxCjkResults; ++i) {
                    AnaCjkResult& r = results[count++];
                    r = AnaCjkResult{};
                    SetForm(r, e.word, e.length);
                    r.tagNumber = list.items[i]->tagNumber;
                    r.key = list.items[i]->ruleSet;
                    std::memcpy(r.tag, list.items[i]->tag, kTagSize);
                    r.cls = list.items[i]->partOfSpeech;
                }
                place = answered;
            }
            // The number record follows the dictionary's records, or turns a miss into a hit. In
            // the latter case place stays 0, as no dictionary answered. Other failures are left
            // alone.
            if (IsChinese(languageId) && IsNumber(session.currentCodePage, e.word, e.length) &&
                count < kAnaMaxCjkResults && (status == NLP_RC_OK || status == NLP_RC_NOT_FOUND)) {
                AnaCjkResult& r = results[count++];
                r = AnaCjkResult{};
                SetForm(r, e.word, e.length);
                r.tagNumber = kNumberTagNumber;
                r.key = kNumberKey;
                std::memcpy(r.tag, kNumberTag, kTagSize);
                r.cls = kNumberClass;
                status = NLP_RC_OK;
            }
        } else {
            status = NLP_RC_NOTHING_FOUND;
        }
        if (tried == 1) break;
    }
    SetArrayHead(session, static_cast<uint16_t>(count), place);
    if (status == NLP_RC_OK) {
        AnaOutput out{request.output, request.output, request.outputSize};
        status = AnaPackWord(engine, out, e.word, e.length, kCaseLower);
        // The count byte comes before the records, so its address is kept and it is raised after
        // each complete record. It then matches the output even when room runs out midway.
        uint8_t* countByte = out.cursor;
        if (status == NLP_RC_OK && out.room < 1) status = NLP_RC_BUFFER_TOO_SMALL;
        if (status == NLP_RC_OK) {
            *out.cursor++ = 0;
            --out.room;
        }
        const bool asStored = request.proofLevel == kTagsAsStored;
        for (uint32_t i = 0; i < count && status == NLP_RC_OK; ++i) {
            const AnaCjkResult& r = results[i];
            uint8_t form[256];
            // The limit of 255 bytes lets the form's length fit the single byte written for it
            // below.
            const int n = AnaWordBytes(engine, r.form, r.length, kCaseLower, false, false, form, sizeof form - 1);
            // Room is checked for the whole record before its first byte is written, so the output
            // never ends in part of a record. The negative case must come first, because n is then
            // added as unsigned.
            if (n < 0 || out.room < kRecordFixed + static_cast<uint32_t>(n)) {
                status = NLP_RC_BUFFER_TOO_SMALL;
                break;
            }
            uint8_t* p = out.cursor;
            TagOut(r.tag, asStored, IsChinese(languageId), p);
            p[kTagSize] = r.cls;
            put16le(p + kTagSize + 1, r.tagNumber);
            put16le(p + kTagSize + 3, r.key);
            p[kTagSize + 5] = 1;
            p[kTagSize + 6] = static_cast<uint8_t>(n);
            std::memcpy(p + kTagSize + 7, form, n);
            p[kTagSize + 7 + n] = 0;
            out.cursor += kRecordFixed + n;
            out.room -= kRecordFixed + n;
            // The count stops at 255 instead of wrapping to 0.
            if (*countByte < UINT8_MAX) ++*countByte;
        }
        request.outputUsed = out.Used();
        request.stopHandle = static_cast<uint8_t>(place);
    }
    // Every record of the group gets the status, also those left out of the successful attempt: if
    // 2 of 3 records made the word, all 3 are marked as found.
    for (uint16_t i = 0; i < group; ++i) request.words[i].status = status;
    return status;
}

}  // namespace nlp
