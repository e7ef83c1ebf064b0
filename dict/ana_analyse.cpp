// The base-form analysis of a word found in a compiled dictionary without
// a language engine (ana_analyse.h): the lookup records of function code 17
// and the word-information records of 18, written into the caller's output
// from the word's paradigm references, and the word packer that writes
// words in the caller's code page.
//
// A record that does not fit is taken back whole: after 76 the output holds
// the word, its count byte and the whole records counted there.
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_analyse.h"
#include "dict/dictionary.h"
#include "text/codepage.h"

namespace nlp {

namespace {

// This code has no single capital. In a word written all in capitals it becomes two of the code
// below, so the output can be longer than the input.
constexpr uint8_t kCodeSharpS = 58;
constexpr uint8_t kCodeCapitalS = 147;
constexpr uint8_t kCodeGreekFinalCapital = 227;
constexpr uint8_t kCodeGreekSigmaCapital = 226;
constexpr uint8_t kCodeS = 19;
constexpr uint8_t kTagNumberFirst = 240;       // a tag that begins with EBCDIC '0': only the word itself
constexpr uint32_t kRecordHead = kTagSize + 1 + 2 + 2 + 1;  // tag, class, reserved, key, form count
constexpr uint32_t kMaxBytes = 255;
// With this pattern AnaWordBytes neither capitalises the first letter nor the rest, so generated
// forms keep the case that the rules gave them.
constexpr uint32_t kFormsAsStored = kCaseLower;             // the case pattern that leaves forms as stored

// AnaSlotRecord cuts both out of one area: the record at its start, the rule sets behind it.
// Enlarging AnaRecord shrinks what is left for rule sets, and this stops the build before less
// than 4096 bytes remain.
static_assert(sizeof(AnaRecord) + 4096 <= kAnaAreaSize, "the analysis area holds the record and a rule set");

// The rule sets the slot's area keeps decoded: their numbers (0: a free
// part) and when each was last used.
constexpr uint32_t kCachedRuleSets = 4;
// Lies at the start of the slot's rule-set buffer and is never constructed there: the area is
// allocated zeroed, which already means four free parts and a clock at 0. A new field must
// therefore also be valid as all zero bytes.
struct RuleSetCache {
    uint16_t numbers[kCachedRuleSets] = {};
    uint32_t used[kCachedRuleSets] = {};
    uint32_t clock = 0;
};

// Rounds up to the alignment of a pointer, so that what follows may hold pointers: with 8-byte
// alignment 28 becomes 32 and 32 stays 32.
size_t AlignedSize(size_t n) { return (n + alignof(void*) - 1) / alignof(void*) * alignof(void*); }

// The cursor and the room move together in all these helpers, so cursor plus room stays the end of
// the caller's buffer. On false nothing has changed.
bool Put(AnaOutput& out, uint8_t b) {
    if (out.room < 1) return false;
    *out.cursor++ = b;
    --out.room;
    return true;
}

// All or nothing: a short room leaves the output untouched, so a caller never has to remove half a
// field.
bool PutBytes(AnaOutput& out, const uint8_t* bytes, uint32_t n) {
    if (out.room < n) return false;
    std::memcpy(out.cursor, bytes, n);
    out.cursor += n;
    out.room -= n;
    return true;
}

bool Put16(AnaOutput& out, uint16_t v) {
    uint8_t b[2];
    put16le(b, v);
    return PutBytes(out, b, 2);
}

// `to` must be an earlier cursor position in the same output. The bytes stay in the buffer and are
// merely given back as room, so count bytes that lie before `to` are not corrected here.
void TakeBack(AnaOutput& out, uint8_t* to) {
    out.room += static_cast<uint32_t>(out.cursor - to);
    out.cursor = to;
}

// Compares through the case-folding table, so a capitalised input still equals the form as the
// dictionary spells it.
bool SameFolded(const uint8_t* a, uint32_t na, const uint8_t* b, uint32_t nb) {
    if (na != nb) return false;
    for (uint32_t i = 0; i < na; ++i) {
        if (kCaseFold[a[i]] != kCaseFold[b[i]]) return false;
    }
    return true;
}

// The passes of one call: the word, then the alternatives the lookup kept.
struct Pass {
    uint32_t entry = 0;
    uint16_t sense = 0;
    const uint8_t* word = nullptr;
    uint32_t length = 0;
};

// Pass 0 is the caller's word. Alternatives are added only on request and at most kAnaMaxPasses of
// them, so the array of 1 + 3 places cannot overflow. The passes borrow their word pointers, which
// must stay valid during the analysis.
uint32_t Passes(const EngineRequest& request, const AnaWordArgs& args, Pass passes[1 + kAnaMaxPasses]) {
    passes[0] = Pass{args.entry, args.sense, args.word, args.length};
    uint32_t n = 1;
    if (!args.alternatives) return n;
    const WordEngine& e = *request.engine;
    for (uint32_t i = 0; i < e.alternativeCount && i < kAnaMaxPasses; ++i) {
        const LookupAlternative& a = e.alternatives[i];
        passes[n++] = Pass{a.entryNumber, static_cast<uint16_t>(a.endingCounter), a.word, a.length};
    }
    return n;
}

// What the two analyses share: the per-pass reading of the references,
// the head of the output, and the per-reference rule set and match.
class Analysis {
public:
    Analysis(EngineRequest& request, const AnaWordArgs& args, AnaOutput& out)
        : request_(request), args_(args), out_(out) {}

    // Reads the slot's sections; false (62) when it has none.
    bool Open() {
        // Must succeed before any other method is used: it sets the image, the record and the
        // rule-set buffer that they read.
        DictDescriptor* d = args_.slot != nullptr ? args_.slot->descriptor : nullptr;
        if (d == nullptr) return false;
        AnaPrepareHitMarks(*d);
        if (!AnaImageOf(*d, &image_)) return false;
        record_ = AnaSlotRecord(*args_.slot, &setBuffer_, &setSize_);
        // Lack of memory leaves as an exception, because false would reach the caller as "no
        // entry".
        if (record_ == nullptr) throw std::bad_alloc();
        global_ = AnaGlobalRuleSet(*d);
        greek_ = WrdSlotLanguageIndex(*args_.slot) == lang::kGreek;
        return true;
    }

    // Sets the record up for one pass: the word and its references. False
    // when the entry has none.
    bool Begin(const Pass& pass) {
        // The record belongs to the slot and is reused by each pass and each call, so whatever an
        // earlier word left in it has to be overwritten here before matching.
        AnaRecord& r = *record_;
        r.entry = pass.entry;
        r.sense = pass.sense;
        // A longer word is cut to 64 codes to fit the record's 65-byte field; matching then sees
        // only the cut word.
        r.wordLength = static_cast<uint16_t>(pass.length > kAnaWordSize ? kAnaWordSize : pass.length);
        std::memcpy(r.word, pass.word, r.wordLength);
        r.alternativeLength = 0;
        uint16_t count = 0;
        AnaReadHitList(image_, pass.entry, pass.sense, r.references, &count);
        r.referenceCount = count;
        if (count == 0) return false;
        AnaReadHitPositions(image_, pass.entry, pass.sense, r.positions, count);
        return true;
    }

    // The head: the packed input word (with the possessive ending it lost)
    // and a count byte. 93 when the word does not fit, 76 for the count.
    uint16_t WriteHead() {
        // Two places more than the longest word, for the apostrophe and the s put back below:
        // "dogs" with possessive 1 is shown as "dogs'", "dog" with possessive 2 as "dog's".
        uint8_t word[kAnaWordSize + 2];
        const uint8_t* shown = args_.shown != nullptr ? args_.shown : args_.word;
        uint32_t n = args_.shown != nullptr ? args_.shownLength : args_.length;
        if (n > kAnaWordSize) n = kAnaWordSize;
        std::memcpy(word, shown, n);
        if (args_.possessive != 0) word[n++] = kCodeApostrophe;
        if (args_.possessive == kPossessiveS) word[n++] = kCodeS;
        // A separately given spelling is written as it stands. Otherwise the dictionary's spelling
        // gets the case pattern of the input.
        const uint32_t pattern = args_.shown != nullptr ? kFormsAsStored : request_.engine->casePattern;
        const uint16_t status = AnaPackWord(request_, out_, word, n, pattern, args_.raw, greek_);
        if (status != NLP_RC_OK) return status;
        // Remembered only once the word is in the output. Count adds to this byte as records are
        // completed, so it is right even when a later record does not fit.
        countByte_ = out_.cursor;
        return Put(out_, 0) ? NLP_RC_OK : NLP_RC_FULL;
    }

    // Decodes reference j's rule set and matches the word; answers the
    // class record or null when the reference gives nothing.
    const uint8_t* Prepare(uint16_t j) {
        // Leaves the decoded set in set_, where Match, Context and the cell loops pick it up. A
        // reference without a rule set, or whose set or class record cannot be read, is passed
        // over and does not end the analysis.
        AnaRecord& r = *record_;
        const AnaReference& ref = r.references[j];
        set_ = ref.ruleSet != 0 ? CachedRuleSet(ref.ruleSet) : nullptr;
        if (set_ == nullptr) return nullptr;
        const uint8_t* cls = AnaClassRecord(image_, set_->classRecord);
        if (cls == nullptr) return nullptr;
        r.classRecord = set_->classRecord;
        // The class byte follows the tag in the class record. A possessive keeps nouns only and
        // the verbs-only search kind keeps verbs only, so with both set no reference passes.
        if (args_.possessive != 0 && cls[kTagSize] != kClassNoun) return nullptr;
        if (args_.foundKind == kFoundVerbsOnly && cls[kTagSize] != kClassVerb) return nullptr;
        return cls;
    }

    // Valid only after Prepare(j) has answered a record, since it works on the set left in set_.
    // On success the stem is in the record, and AnaBuildForms generates every cell from it.
    bool Match(uint16_t j) {
        AnaRecord& r = *record_;
        // A reference may carry fewer than two positions; a missing one is passed on as 0.
        r.position1 = r.positions[j].count > 0 ? r.positions[j].values[0] : 0;
        r.position2 = r.positions[j].count > 1 ? r.positions[j].values[1] : 0;
        // Loaded afresh for each reference, as it selects which matching ending counts: 0 takes
        // the first match, 1 the second.
        r.ordinalCountdown = r.references[j].ordinal;
        r.endingCount = set_->endingCount;
        return AnaMatchEndings(Context(), r) == NLP_RC_OK;
    }

    AnaContext Context() const { return AnaContext{set_, global_}; }

    // The decoded rule set `number`: the slot's area keeps the last few it
    // decoded (the area lives as long as the loaded image), each in a part
    // of its own; one too large for a part takes the whole area.
    const AnaRuleSet* CachedRuleSet(uint16_t number) {
        // `number` must not be 0, because 0 marks a free part and would be found as a hit.
        // Prepare, the one caller, screens it out.
        RuleSetCache& cache = *reinterpret_cast<RuleSetCache*>(setBuffer_);
        const size_t head = AlignedSize(sizeof(RuleSetCache));
        // Rounded down so that each part starts aligned. With 8-byte alignment, a 32-byte head and
        // a buffer of 18000 bytes, (18000 - 32) / 4 = 4492 becomes 4488.
        const size_t part = (setSize_ - head) / kCachedRuleSets / alignof(void*) * alignof(void*);
        ++cache.clock;
        for (uint32_t i = 0; i < kCachedRuleSets; ++i) {
            if (cache.numbers[i] == number) {
                cache.used[i] = cache.clock;
                return reinterpret_cast<const AnaRuleSet*>(setBuffer_ + head + i * part);
            }
        }
        // The part with the oldest stamp gives way. Ties go to the lower index, so a fresh area
        // fills its parts from 0 to 3.
        uint32_t victim = 0;
        for (uint32_t i = 1; i < kCachedRuleSets; ++i) {
            if (cache.used[i] < cache.used[victim]) victim = i;
        }
        const AnaRuleSet* set = nullptr;
        // Cleared before decoding, since a failed decode may already have overwritten the part;
        // with the old number still there, a later call would take the remains for a valid set.
        cache.numbers[victim] = 0;
        if (AnaReadRuleSet(image_, number, kRuleSetModeAnalysis, setBuffer_ + head + victim * part, part, &set) ==
            NLP_RC_OK) {
            cache.numbers[victim] = number;
            cache.used[victim] = cache.clock;
            return set;
        }
        // Too large for a part (or absent): decoded over the whole area.
        for (uint16_t& n : cache.numbers) n = 0;
        // This decode runs across all four parts, which is why their numbers are cleared first.
        // The set is not entered in the cache, so it is decoded again at the next request, and its
        // pointer can be relied on only until the next call of this method.
        if (AnaReadRuleSet(image_, number, kRuleSetModeAnalysis, setBuffer_ + head, setSize_ - head, &set) !=
            NLP_RC_OK) {
            return nullptr;
        }
        return set;
    }

    // Keeps cell `rule` at place k of the slot's table of noted cells,
    // growing the table when it is full.
    void Note(uint32_t k, uint16_t rule) {
        // Callers count k up from 0 without gaps, so k is never beyond the capacity and one
        // doubling is enough: k = 64 with 64 places grows the table to 128. The table stays with
        // the slot for later calls.
        DictSlot& slot = *args_.slot;
        if (k >= slot.analysisListCapacity) {
            const uint32_t capacity = slot.analysisListCapacity < 64 ? 64 : 2 * slot.analysisListCapacity;
            auto* grown = static_cast<uint16_t*>(MemRealloc(slot.analysisList, capacity * sizeof(uint16_t)));
            if (grown == nullptr) throw std::bad_alloc();
            slot.analysisList = grown;
            slot.analysisListCapacity = capacity;
        }
        slot.analysisList[k] = rule;
    }
    // The input's case pattern is deliberately not applied: a word typed in capitals still gets
    // its forms as generated.
    uint16_t PackForm(const uint8_t* codes, uint32_t n) {
        return AnaPackWord(request_, out_, codes, n, kFormsAsStored, args_.raw, greek_);
    }
    void Count(uint32_t n) {
        // Stops at 255, the most a byte can hold, and does not wrap round to 0.
        if (countByte_ != nullptr) *countByte_ = static_cast<uint8_t>(*countByte_ + n > kMaxBytes ? kMaxBytes : *countByte_ + n);
    }

    EngineRequest& request_;
    const AnaWordArgs& args_;
    AnaOutput& out_;
    AnaImage image_{};
    // Borrowed from the slot's area, as is setBuffer_; nothing is freed here.
    AnaRecord* record_ = nullptr;
    uint8_t* setBuffer_ = nullptr;
    size_t setSize_ = 0;
    // Changes with each reference, so forms must be built before the next Prepare.
    const AnaRuleSet* set_ = nullptr;
    const AnaRuleSet* global_ = nullptr;
    // Null until WriteHead has succeeded; afterwards it points into the caller's output.
    uint8_t* countByte_ = nullptr;
    bool greek_ = false;
};

}  // namespace

// The area is zeroed only when it is made; later calls get it back with the last record and the
// cached rule sets in it. Two analyses on the same slot at once would overwrite each other's
// record. On null the two out parameters are not set.
AnaRecord* AnaSlotRecord(DictSlot& slot, uint8_t** ruleSetBuffer, size_t* ruleSetSize) {
    if (slot.analysisArea == nullptr) {
        slot.analysisArea = static_cast<uint8_t*>(MemCalloc(1, kAnaAreaSize));
        if (slot.analysisArea == nullptr) return nullptr;
    }
    const size_t at = (sizeof(AnaRecord) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    *ruleSetBuffer = slot.analysisArea + at;
    *ruleSetSize = kAnaAreaSize - at;
    return reinterpret_cast<AnaRecord*>(slot.analysisArea);
}

// Takes one of three ways: raw codes, whole words through the code page's pairs, or code by code
// with the case rules. When it answers -1, `bytes` may already hold part of the word.
int AnaWordBytes(EngineRequest& request, const uint8_t* word, uint32_t length, uint32_t casePattern, bool raw,
                 bool greek, uint8_t* bytes, uint32_t capacity) {
    NlpSession& session = *request.session;
    const CodePageSlot* page = session.currentCodePage;
    const bool dbcs = CpWordsThroughPairs(page);
    const bool ucs2 = !dbcs && page != nullptr && page->codePage == NLP_CCSID_UCS2;
    uint32_t n = 0;
    auto put = [&](uint8_t b) {
        if (n >= capacity) return false;
        bytes[n++] = b;
        return true;
    };
    // Tested first, so raw output skips the case rules, the Greek ending and the blank for a 0
    // code.
    if (raw) {
        for (uint32_t i = 0; i < length; ++i) {
            if (!put(word[i])) return -1;
        }
        return static_cast<int>(n);
    }
    // The case pattern and the Greek flag are not passed on, so they have no effect on words
    // written this way.
    if (dbcs) {
        return CpAppendOutputWord(session, word, length, bytes, capacity, &n) == NLP_RC_OK ? static_cast<int>(n) : -1;
    }
    const bool initial = (casePattern & kCaseInitialCapital) != 0;
    // No lower-case letter in the pattern means the whole word in capitals. A pattern with both an
    // initial capital and lower case raises the first letter only.
    const bool capitals = (casePattern & kCaseLower) == 0;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t code = word[i];
        if (code == kCodeEnd) code = kCodeInvalid;  // a split form's parts are written with a blank between
        if (i == 0 ? initial || capitals : capitals) code = kCaseInverse[code];
        // Comes after the case step, so it sees the code that will really be written, and it
        // touches the last position only.
        if (greek && i + 1 == length && code == kCodeGreekFinalCapital) code = kCodeGreekSigmaCapital;
        // Tested after the case step too, so it relies on the case table leaving 58 unchanged.
        // Five codes with one 58 among them come out as six.
        const int times = capitals && code == kCodeSharpS ? 2 : 1;
        if (times == 2) code = kCodeCapitalS;
        for (int t = 0; t < times; ++t) {
            // UCS-2 takes two bytes a code, so the 255 bytes AnaPackWord offers hold at most 127
            // codes. Otherwise each code gives one byte through the request's table, or is written
            // unchanged when there is no table.
            if (ucs2) {
                uint32_t width = 2;
                const uint16_t character = CpToUcs2Cached(session, code, &width);
                if (!put(static_cast<uint8_t>(character >> 8)) || !put(static_cast<uint8_t>(character))) return -1;
            } else if (!put(request.codeToByte != nullptr ? request.codeToByte[code] : code)) {
                return -1;
            }
        }
    }
    return static_cast<int>(n);
}

uint16_t AnaPackWord(EngineRequest& request, AnaOutput& out, const uint8_t* word, uint32_t length,
                     uint32_t casePattern, bool raw, bool greek) {
    // The word is converted here first because its count byte stands in front of it, and because a
    // word that does not fit must leave the output untouched. The size is the largest number a
    // count byte can hold.
    uint8_t bytes[kMaxBytes];
    const int n = AnaWordBytes(request, word, length, casePattern, raw, greek, bytes, kMaxBytes);
    // The extra one is the count byte: a word of 5 bytes needs room for 6. After this test the two
    // writes below cannot fail.
    if (n < 0 || out.room < static_cast<uint32_t>(n) + 1) return NLP_RC_BUFFER_TOO_SMALL;
    Put(out, static_cast<uint8_t>(n));
    PutBytes(out, bytes, static_cast<uint32_t>(n));
    return NLP_RC_OK;
}

// Writes one record per matching reference, with the forms of a single cell: the first that yields
// a form to write. The tag values, however, come from every cell that has a form equal to the
// word. Since values follow the forms in the output, those cells are noted while the forms are
// built and their values collected afterwards.
uint16_t AnaAnalyseForLookup(EngineRequest& request, const AnaWordArgs& args, AnaOutput& out) {
    Analysis a(request, args, out);
    if (!a.Open()) return NLP_RC_NO_ENTRY;
    Pass passes[1 + kAnaMaxPasses];
    const uint32_t passCount = Passes(request, args, passes);
    bool headWritten = false;
    uint32_t kept = 0;
    for (uint32_t p = 0; p < passCount; ++p) {
        if (!a.Begin(passes[p])) continue;
        // Written with the first pass that has references, so a word without any leaves the output
        // untouched.
        if (!headWritten) {
            const uint16_t status = a.WriteHead();
            if (status != NLP_RC_OK) return status;
            headWritten = true;
        }
        AnaRecord& r = *a.record_;
        const uint16_t refs = r.referenceCount;
        for (uint16_t j = 0; j < refs; ++j) {
            const uint8_t* cls = a.Prepare(j);
            if (cls == nullptr || !a.Match(j)) continue;
            const uint8_t* values = nullptr;
            const uint8_t* valuesEnd = nullptr;
            const bool hasValues = AnaFindTagList(a.image_, cls, &values, &valuesEnd) == NLP_RC_OK;
            uint8_t* start = out.cursor;
            // Checked for the whole fixed part at once, so the results of the writes up to the
            // form count need no test, and there is nothing to take back yet.
            if (out.room < kRecordHead) return NLP_RC_FULL;
            PutBytes(out, cls, kTagSize + 1);
            Put16(out, 0);
            Put16(out, r.references[j].ruleSet);
            uint8_t* formCount = out.cursor;
            Put(out, 0);
            uint32_t noted = 0;
            bool written = false;
            bool full = false;
            for (uint32_t cell = 1; cell <= a.set_->ruleCount && !full; ++cell) {
                const auto rule = static_cast<uint16_t>(cell);
                // A cell that cannot be built is skipped; the other cells of the paradigm still
                // count.
                if (AnaBuildForms(a.Context(), r, rule) != NLP_RC_OK) continue;
                bool equal = false;
                for (uint16_t f = 0; f < r.formCount; ++f) {
                    if (SameFolded(r.forms[f], r.formLengths[f], r.word, r.wordLength)) equal = true;
                }
                // Noted once per cell, even when several of its forms equal the word.
                if (equal) a.Note(noted++, rule);
                // Once a cell has given its forms, the loop goes on only to find further cells
                // that equal the word.
                if (written) continue;
                for (uint16_t f = 0; f < r.formCount && !full; ++f) {
                    if (r.formLengths[f] > 0 && r.forms[f][0] == kCodeSeparator) continue;
                    // For a number tag, forms that differ from the input are left out, so a cell
                    // without an equal form writes nothing and the next cell is tried.
                    if (cls[0] == kTagNumberFirst && !SameFolded(r.forms[f], r.formLengths[f], r.word, r.wordLength)) {
                        continue;
                    }
                    if (a.PackForm(r.forms[f], r.formLengths[f]) != NLP_RC_OK) full = true;
                    else ++*formCount;
                }
                // A cell whose forms were all skipped does not end the search for the cell to
                // write.
                written = *formCount > 0;
            }
            // One count byte serves all noted cells, so the record carries a single value list. It
            // stays 0 when the class has no tag list or no cell was noted.
            uint8_t* valueCount = out.cursor;
            if (full || !Put(out, 0)) {
                TakeBack(out, start);
                return NLP_RC_FULL;
            }
            for (uint32_t k = 0; k < noted; ++k) {
                const uint16_t rule = a.args_.slot->analysisList[k];
                if (hasValues && AnaCollectTagValues(values, valuesEnd, valueCount, nullptr, rule, &out.cursor,
                                                     &out.room) != NLP_RC_OK) {
                    TakeBack(out, start);
                    return NLP_RC_FULL;
                }
            }
            // Reached only by a complete record, so the count at the head never includes one that
            // was taken back.
            ++kept;
            a.Count(1);
        }
    }
    // Without references nothing was written; with references but no match the packed word and a 0
    // count stay in the output, under the same status.
    if (!headWritten) return NLP_RC_NO_ENTRY;
    return kept > 0 ? NLP_RC_OK : NLP_RC_NO_ENTRY;
}

// Unlike the lookup, this lists each cell of the paradigm with its own forms and values. Passes
// and references are walked the same way, but the filters may drop references, cells or values,
// and a paradigm is listed once per entry and sense.
uint16_t AnaAnalyseForInfo(EngineRequest& request, const AnaWordArgs& args, const AnaInfoFilters& filters,
                           AnaOutput& out) {
    Analysis a(request, args, out);
    if (!a.Open()) return NLP_RC_NO_ENTRY;
    Pass passes[1 + kAnaMaxPasses];
    const uint32_t passCount = Passes(request, args, passes);
    bool headWritten = false;
    uint32_t kept = 0;
    struct Decoded {
        uint32_t entry = 0;
        uint16_t sense = 0;
        uint16_t ruleSet = 0;
    };
    std::vector<Decoded> decoded;
    const bool anyTag = filters.tag == nullptr || AnaAnyNonZero(filters.tag, kTagSize) == 0;
    for (uint32_t p = 0; p < passCount; ++p) {
        if (!a.Begin(passes[p])) continue;
        if (!headWritten) {
            const uint16_t status = a.WriteHead();
            if (status != NLP_RC_OK) return status;
            headWritten = true;
        }
        AnaRecord& r = *a.record_;
        const uint16_t refs = r.referenceCount;
        for (uint16_t j = 0; j < refs; ++j) {
            const AnaReference ref = r.references[j];
            // The cheapest filter comes first, before any rule set is decoded. Those on class, tag
            // and cell need the decoded set or its class record and follow Prepare.
            if (filters.ruleSet != 0 && filters.ruleSet != ref.ruleSet) continue;
            bool seen = false;
            for (const Decoded& d : decoded) seen = seen || (d.entry == r.entry && d.sense == r.sense && d.ruleSet == ref.ruleSet);
            if (seen) continue;
            // Recorded before Prepare and Match, so a later reference with the same entry, sense
            // and rule set is skipped whatever becomes of this one.
            decoded.push_back(Decoded{r.entry, r.sense, ref.ruleSet});
            const uint8_t* cls = a.Prepare(j);
            if (cls == nullptr) continue;
            if (filters.cls != 0 && filters.cls != cls[kTagSize]) continue;
            if (!anyTag && std::memcmp(filters.tag, cls, kTagSize) != 0) continue;
            // A paradigm of 6 cells has nothing to say to a filter for cell 9. When that holds for
            // each reference, the call ends with the filtered-out status.
            if (filters.cell > a.set_->ruleCount) continue;
            if (!a.Match(j)) continue;
            const uint8_t* values = nullptr;
            const uint8_t* valuesEnd = nullptr;
            const bool hasValues = AnaFindTagList(a.image_, cls, &values, &valuesEnd) == NLP_RC_OK;
            uint8_t* start = out.cursor;
            if (out.room < kTagSize + 1 + 2 + 2 + 1) return NLP_RC_FULL;
            PutBytes(out, cls, kTagSize + 1);
            Put16(out, 0);
            Put16(out, ref.ruleSet);
            uint8_t* cellCount = out.cursor;
            Put(out, 0);
            // Cells count from 1, which leaves 0 free to mean no filter: 4 runs the loop over cell
            // 4 alone, 0 over 1 to ruleCount.
            const uint32_t first = filters.cell != 0 ? filters.cell : 1;
            const uint32_t last = filters.cell != 0 ? filters.cell : a.set_->ruleCount;
            for (uint32_t cell = first; cell <= last; ++cell) {
                const auto rule = static_cast<uint16_t>(cell);
                if (AnaBuildForms(a.Context(), r, rule) != NLP_RC_OK) continue;
                // Two marks are kept: this one takes back a single cell, `start` the whole record.
                uint8_t* cellStart = out.cursor;
                bool ok = Put16(out, rule);
                uint8_t* formCount = out.cursor;
                ok = ok && Put(out, 0);
                for (uint16_t f = 0; f < r.formCount && ok; ++f) {
                    if (r.formLengths[f] > 0 && r.forms[f][0] == kCodeSeparator) continue;
                    uint8_t form[kAnaWordSize + 2];
                    uint32_t n = r.formLengths[f];
                    std::memcpy(form, r.forms[f], n);
                    // The input lost its possessive ending before the lookup, so each form gets
                    // one back. After the apostrophe is added, n - 2 is the last code of the form
                    // itself: "dogs" becomes "dogs'" and "dog" becomes "dog's". The test n < 2
                    // covers an empty form, which has no such code.
                    if (args.possessive != 0) {
                        form[n++] = kCodeApostrophe;
                        if (n < 2 || form[n - 2] != kCodeS) form[n++] = kCodeS;
                    }
                    ok = a.PackForm(form, n) == NLP_RC_OK;
                    if (ok) ++*formCount;
                }
                uint8_t* valueCount = out.cursor;
                ok = ok && Put(out, 0);
                if (ok && hasValues) {
                    ok = AnaCollectTagValues(values, valuesEnd, valueCount, filters.values, rule, &out.cursor,
                                             &out.room) == NLP_RC_OK;
                }
                // One cell that does not fit drops the record with its finished cells too, since a
                // shortened cell list would look complete.
                if (!ok) {
                    TakeBack(out, start);
                    return NLP_RC_FULL;
                }
                // Applies only to a class with a tag list. Without one the cell is kept and its
                // value count stays 0.
                if (hasValues && *valueCount == 0) {
                    TakeBack(out, cellStart);  // a cell without values is taken back
                    continue;
                }
                ++*cellCount;
            }
            // With no cell left, the record's head goes too, and the reference is not counted.
            if (*cellCount == 0) {
                TakeBack(out, start);
                continue;
            }
            ++kept;
            a.Count(1);
        }
    }
    if (!headWritten) return NLP_RC_NO_ENTRY;
    // References existed here but gave no record, which is told apart from a word that has none.
    // The packed word and its 0 count remain in the output.
    return kept > 0 ? NLP_RC_OK : NLP_RC_FILTERED_OUT;
}

}  // namespace nlp
