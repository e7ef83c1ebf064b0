// The lattice of a run (SegBuildLattice, SegMarkClassRuns), the choice of
// its segments (SegChooseBestPath) and the flush of a collected run.
#include "segment/seg_lattice.h"

#include <climits>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "base/test_hooks.h"
#include "dict/ana_services.h"
#include "dict/engine.h"
#include "nlp.h"
#include "segment/chinese.h"
#include "segment/zh_tokens.h"
#include "text/codepage.h"
#include "tokens/token_properties.h"

namespace nlp {

namespace {

// The longest text whose nibble key the stem service takes in a compiled
// dictionary: none of its words is longer, and a longer text finds nothing.
constexpr uint32_t kStemTextBytes = (kNibbleKeyLimit - 1) / 2;

// The lengths of the dictionary words that begin `text`: the stems the
// lookup services find there.
uint16_t DictionaryWords(NlpSession& session, uint8_t handle, const uint8_t* text, uint32_t length, uint32_t* count,
                         uint32_t lengths[kSegMaxWordsAt]) {
    *count = 0;
    // Handles count from 1 and index the array as handle - 1, so the range is tested before the
    // dictionary's kind is read. A user dictionary is asked with the full length.
    if (handle != 0 && handle <= kMaxDicts && !AnaIsUserKind(session.dicts[handle - 1].kind) &&
        length > kStemTextBytes) {
        length = kStemTextBytes;
    }
    AnaStem stems[kAnaMaxStems];
    uint32_t found = 0;
    const uint16_t status = AnaGetStems(session, handle, text, length, &found, stems);
    if (status != NLP_RC_OK) return status;
    // Three limits apply: the stems reported, the size of the local array, and the slots the
    // caller's `lengths` has.
    for (uint32_t i = 0; i < found && i < kAnaMaxStems && *count < kSegMaxWordsAt; ++i) {
        lengths[(*count)++] = stems[i].length;
    }
    // A lookup that succeeds without stems is reported as not found, which SegBuildLattice passes
    // over like any dictionary without a match.
    return *count == 0 ? NLP_RC_NOT_FOUND : NLP_RC_OK;
}

// The entry texts of `word`: the tags of the word-information list of the
// first listed dictionary that knows it. A word no dictionary knows, or
// knows without grammatical information, has none.
uint16_t DictionaryEntries(NlpSession& session, uint16_t dictCount, const uint8_t* dictIds, const uint8_t* word,
                           uint32_t length, SegEntryTexts* out) {
    // Cleared first, so that the early successful returns below leave an empty list.
    out->count = 0;
    const uint16_t status = AnaGetWordInfoAll(session, dictIds, dictCount, word, length);
    // An unknown word counts as success with no entries. Returned as a failure, it would make
    // WordInfoScores give up the rule for all candidates at the position.
    if (status == NLP_RC_NOT_FOUND || status == NLP_RC_NOTHING_FOUND || status == NLP_RC_NO_ENTRY) return NLP_RC_OK;
    if (status != NLP_RC_OK) return status;
    const WordInfoView list = AnaWordInfoList(session);
    for (uint16_t i = 0; i < list.count && i < kWordInfoItems && out->count < kSegMaxEntryTexts; ++i) {
        const uint8_t* tag = list.items[i]->tag;
        uint32_t n = 0;
        while (n < sizeof list.items[i]->tag && tag[n] != 0) ++n;
        // The tag bytes are not copied: the pointer refers to the item's own storage.
        // WordInfoScores reads them before it asks about the next word.
        out->texts[out->count] = tag;
        out->lengths[out->count++] = n;
    }
    return NLP_RC_OK;
}

constexpr SegDictionaryServices kBuiltIn = {DictionaryWords, DictionaryEntries};
// The lattice calls both services through this table, without testing the pointers for null.
NLP_TEST_WRITABLE SegDictionaryServices gServices = kBuiltIn;

// Record 1 lies at byte 0 and record 3 at byte 2 * kSegRecordSize. Nothing is checked here: number
// 0 would wrap, so callers pass 1 to recordCount.
uint8_t* RecordAt(const SesSegBuffers& buffers, uint32_t number) {
    return buffers.records + size_t{number - 1} * kSegRecordSize;
}

// Enlarges the record array by `growth` records, or by one when it is 0. The capacity is kept in
// 16 bits, so the new size stops at 65535: 65000 + 1000 gives 65535, and a further call then
// returns NLP_RC_NO_MEMORY. The buffers' fields change only once the reallocation has succeeded.
uint16_t GrowRecords(SesSegBuffers& buffers, uint32_t growth) {
    const uint32_t capacity = buffers.recordCapacity + (growth == 0 ? 1 : growth);
    const uint32_t wanted = capacity > 0xFFFF ? 0xFFFF : capacity;
    if (wanted <= buffers.recordCapacity) return NLP_RC_NO_MEMORY;
    auto* grown = static_cast<uint8_t*>(MemRealloc(buffers.records, size_t{wanted} * kSegRecordSize));
    if (grown == nullptr) return NLP_RC_NO_MEMORY;
    buffers.records = grown;
    buffers.recordCapacity = static_cast<uint16_t>(wanted);
    return NLP_RC_OK;
}

// The two-byte characters of a NUL-terminated string of them.
bool InSingleCharacters(const uint8_t* table, const uint8_t* character) {
    if (table == nullptr) return false;
    for (const uint8_t* p = table; p[0] != 0; p += 2) {
        // A string with an odd number of bytes ends here; stepping on by two would jump over its
        // NUL.
        if (p[1] == 0) return false;
        if (p[0] == character[0] && p[1] == character[1]) return true;
    }
    return false;
}

void SetKind(SesSegBuffers& buffers, uint32_t number, uint8_t kind);

// A possible first segment with its look-ahead: the record number of the first segment and the
// byte lengths of up to three consecutive segments. l3 is 0 when two segments already reach the
// end of the run.
struct Candidate {
    uint32_t record = 0;
    uint32_t l1 = 0, l2 = 0, l3 = 0;
};

// The walk's view of the lattice: the last (longest) record at each even
// position, and the first.
struct LatticeIndex {
    std::vector<uint32_t> first, longest;   // record numbers, 0 none
};

// Finds both tables in one pass, relying on the records being sorted by start and then by length:
// the first one met at a position is the shortest, the last one the longest. The stored numbers
// stay valid only while no record is inserted; changing marks does not disturb them.
LatticeIndex IndexLattice(const SesSegBuffers& buffers) {
    LatticeIndex index;
    const uint32_t positions = buffers.runLength / 2 + 1;
    index.first.assign(positions, 0);
    index.longest.assign(positions, 0);
    for (uint32_t n = 1; n <= buffers.recordCount; ++n) {
        const SegRecord r = SegGetRecord(buffers, n);
        if (r.start / 2 >= positions) continue;
        if (index.first[r.start / 2] == 0) index.first[r.start / 2] = n;
        index.longest[r.start / 2] = n;
    }
    return index;
}

// The length of the longest record at byte `pos` (0 at or past the run's end).
uint32_t LongestAt(const SesSegBuffers& buffers, const LatticeIndex& index, uint32_t pos) {
    if (pos >= buffers.runLength || index.longest[pos / 2] == 0) return 0;
    return SegGetRecord(buffers, index.longest[pos / 2]).length;
}

// The candidates' scores of the word-information rule; false when the
// service fails.
bool WordInfoScores(NlpSession& session, const SesSegBuffers& buffers, const std::vector<Candidate>& list,
                    uint32_t pos, uint16_t dictCount, const uint8_t* dictIds, std::vector<uint16_t>* scores) {
    // Only the first segment of each candidate is looked up, since that is the one being chosen at
    // `pos`. A failure may leave `scores` partly filled, and ChooseAt then ignores it.
    for (const Candidate& c : list) {
        SegEntryTexts entries{};
        if (gServices.entries(session, dictCount, dictIds, buffers.first + pos, c.l1, &entries) != NLP_RC_OK) {
            return false;
        }
        uint16_t best = 0;
        const uint32_t count = entries.count < kSegMaxEntryTexts ? entries.count : kSegMaxEntryTexts;
        for (uint32_t e = 0; e < count; ++e) {
            // The score comes from the next-to-last byte, which a shorter text does not have.
            if (entries.lengths[e] < 2) continue;
            const int byte = entries.texts[e][entries.lengths[e] - 2];
            // For example, a byte of 243 gives (243 + 64) % 256 = 51, and 51 - 48 = 3. The highest
            // score among the word's entries counts; a word without entries keeps 0.
            const auto score = static_cast<uint16_t>(((byte + 64) % 256) - 48);
            if (e == 0 || score > best) best = score;
        }
        scores->push_back(best);
    }
    return true;
}

// Chooses the segment at `pos`: its record number, marked.
uint32_t ChooseAt(NlpSession& session, SesSegBuffers& buffers, const LatticeIndex& index, uint32_t pos,
                  uint16_t dictCount, const uint8_t* dictIds) {
    // The caller has made sure that a record starts at `pos`, so neither index entry is 0 here.
    const uint32_t r = index.longest[pos / 2];
    const uint32_t length = SegGetRecord(buffers, r).length;
    const uint32_t rem = buffers.runLength - pos;
    const uint32_t firstAt = index.first[pos / 2];
    // No comparison is needed when the longest record is the last of the lattice, the only one at
    // this position, at least 6 bytes long, or reaches the end of the run. Lengths are even and
    // differ within one position, so what goes on from here is a choice between a 4-byte and a
    // 2-byte segment.
    if (r == buffers.recordCount || r == firstAt || length >= 6 || length == rem) {
        SetKind(buffers, r, kSegMarkDirect);
        return r;
    }
    std::vector<Candidate> list;
    int best = INT_MIN;
    bool cover = false;
    // Runs from the longest record to the shortest, so the candidates are listed with the longer
    // first segment in front; the final choice depends on that order.
    for (uint32_t s = r; s >= firstAt && s > 0; --s) {
        const uint32_t l1 = SegGetRecord(buffers, s).length;
        const uint32_t longest2 = LongestAt(buffers, index, pos + l1);
        // Two segments that end exactly at the run's end beat any three. With 8 bytes left, 4 + 4
        // sets best to 8 - 4 = 4, while three segments score at most 8 - 6 = 2. The first such
        // find therefore drops the three-segment candidates collected so far, and later ones
        // cannot get back in.
        if (l1 + longest2 == rem) {
            if (!cover) list.clear();
            cover = true;
            best = static_cast<int>(rem) - 4;
            list.push_back({s, l1, longest2, 0});
            continue;
        }
        const uint32_t at2 = pos + l1;
        if (at2 >= buffers.runLength || index.longest[at2 / 2] == 0) continue;
        for (uint32_t t = index.longest[at2 / 2]; t >= index.first[at2 / 2] && t > 0; --t) {
            const uint32_t l2 = SegGetRecord(buffers, t).length;
            const uint32_t l3 = LongestAt(buffers, index, at2 + l2);
            // The score is the number of bytes beyond two per segment: lengths 4, 4 and 2 give 10
            // - 6 = 4.
            const int score = static_cast<int>(l1 + l2 + l3) - 6;
            if (score > best) {
                best = score;
                list.assign(1, {s, l1, l2, l3});
            } else if (score == best && !list.empty() && list.back().l1 != l1) {
                list.push_back({s, l1, l2, l3});
            }
        }
    }
    if (list.empty()) {   // no look-ahead reached a second segment
        SetKind(buffers, r, kSegMarkDirect);
        return r;
    }
    uint8_t mark = kSegMarkLookAhead;
    if (list.size() > 1) {
        mark = kSegMarkSquares;
        uint32_t smallest = UINT32_MAX;
        // The candidates left have equal total lengths, so the smallest sum of squares picks the
        // most even division: 4 + 4 gives 32 and wins over 2 + 6 with 40.
        for (const Candidate& c : list) smallest = std::min(smallest, c.l1 * c.l1 + c.l2 * c.l2 + c.l3 * c.l3);
        std::vector<Candidate> kept;
        for (const Candidate& c : list) {
            if (c.l1 * c.l1 + c.l2 * c.l2 + c.l3 * c.l3 == smallest) kept.push_back(c);
        }
        list.swap(kept);
    }
    if (list.size() > 1) {
        mark = kSegMarkSingleChar;
        std::vector<Candidate> kept;
        for (const Candidate& c : list) {
            // The first or the second segment may satisfy this rule; the third is not looked at.
            const bool first = c.l1 == 2 && InSingleCharacters(buffers.singleCharacters, buffers.first + pos);
            const bool second =
                c.l2 == 2 && InSingleCharacters(buffers.singleCharacters, buffers.first + pos + c.l1);
            if (first || second) kept.push_back(c);
        }
        // When no candidate qualifies the list stays as it was, and the tie goes on to the next
        // rule.
        if (!kept.empty()) list.swap(kept);
    }
    if (list.size() > 1) {
        // Set before the lookup, so it stands both when the service fails and when several
        // candidates share the top score. A failed lookup does not fail the segmentation.
        mark = kSegMarkFirstOfEqual;
        std::vector<uint16_t> scores;
        if (WordInfoScores(session, buffers, list, pos, dictCount, dictIds, &scores)) {
            uint16_t top = 0;
            for (uint16_t v : scores) top = std::max(top, v);
            std::vector<Candidate> kept;
            for (size_t i = 0; i < list.size(); ++i) {
                if (scores[i] == top) kept.push_back(list[i]);
            }
            list.swap(kept);
            if (list.size() == 1) mark = kSegMarkWordInfo;
        }
    }
    // The filters keep the order of the list, so among candidates still equal the one with the
    // longer first segment is taken.
    SetKind(buffers, list.front().record, mark);
    return list.front().record;
}

// One resulting token and the bytes of the run it stands for, from `offset` up to but not
// including `offset` + `length`.
struct Piece {
    TokenId token = 0;
    uint32_t offset = 0, length = 0;
};

// Sets what a record is, keeping who made it.
void SetKind(SesSegBuffers& buffers, uint32_t number, uint8_t kind) {
    // The high byte is kept because it tells that the class-run pass made the record.
    SegSetMark(buffers, number, static_cast<uint16_t>((SegGetRecord(buffers, number).mark & 0xFF00) | kind));
}

// The first byte of the pair decides, so the high byte has to come first: the pair D8 3D counts as
// a high surrogate and DE 00 as a low one.
bool HighSurrogateAt(const uint8_t* text) { return text[0] >= 0xD8 && text[0] <= 0xDB; }
bool LowSurrogateAt(const uint8_t* text) { return text[0] >= 0xDC && text[0] <= 0xDF; }

}  // namespace

#ifdef NLP_TEST_HOOKS
// The table is copied, so the caller's struct need not outlive the call. Both of its functions
// must be set.
void SegSetDictionaryServices(const SegDictionaryServices* services) {
    gServices = services == nullptr ? kBuiltIn : *services;
}
#endif

// Returns a copy: a later SegSetMark or insertion does not show in a record already read.
SegRecord SegGetRecord(const SesSegBuffers& buffers, uint32_t number) {
    const uint8_t* at = RecordAt(buffers, number);
    return {get16le(at), get16le(at + 2), get16le(at + 4)};
}

// Replaces all 16 bits, the high byte included; callers that want to keep the high byte merge it
// in first.
void SegSetMark(SesSegBuffers& buffers, uint32_t number, uint16_t mark) {
    put16le(RecordAt(buffers, number) + 4, mark);
}

uint16_t SegInsertRecord(SesSegBuffers& buffers, uint32_t at, SegRecord record, uint32_t growth) {
    if (buffers.recordCount >= buffers.recordCapacity) {
        const uint16_t status = GrowRecords(buffers, growth);
        if (status != NLP_RC_OK) return status;
    }
    // Computed after any growth, because the reallocation may have moved the array.
    uint8_t* place = buffers.records + size_t{at - 1} * kSegRecordSize;
    if (at <= buffers.recordCount) {
        // Moves the records from `at` on up by one place, with memmove because the ranges overlap:
        // inserting as number 3 of 5 moves 5 - 2 = 3 records. Their numbers rise by one, so
        // numbers saved earlier no longer fit.
        std::memmove(place + kSegRecordSize, place, size_t{buffers.recordCount - (at - 1)} * kSegRecordSize);
    }
    SegPutRecord(place, record);
    ++buffers.recordCount;
    return NLP_RC_OK;
}

uint32_t SegPairClass(const SesSegBuffers& buffers, uint32_t offset) {
    const uint8_t* table = buffers.pairClasses;
    if (table == nullptr || offset + 2 > buffers.runLength) return 0;
    const uint32_t lead = buffers.first[offset];
    const uint32_t trail = buffers.first[offset + 1];
    // The table's first byte b is the base of both indexes. Bytes 1 to 255 - b give the row number
    // of each lead byte, 0 meaning no row, and rows of 256 - b bytes follow. With b = 128, lead
    // 130 reads table[2]; if that is 1, trail 129 reads table[128 * 1 - 128 + 129], the second
    // byte of the first row.
    const uint32_t b = table[0];
    if (lead <= b || trail < b) return 0;
    const uint32_t row = table[lead - b];
    if (row == 0) return 0;
    const uint32_t value = table[(256 - b) * row - b + trail];
    return value == 1 || value == 2 ? value : 0;
}

uint16_t SegMarkClassRuns(SesSegBuffers& buffers) {
    uint32_t pos = 0;
    while (pos + 2 <= buffers.runLength) {
        if (SegPairClass(buffers, pos) == 0) {
            pos += 2;
            continue;
        }
        // A character of class 1 or 2 can open a run, but only class 1 continues it. Classes 2, 1,
        // 1, 2, 0 give a run of 6 bytes and another of 2.
        uint32_t end = pos + 2;
        while (end + 2 <= buffers.runLength && SegPairClass(buffers, end) == 1) end += 2;
        const uint32_t length = end - pos;
        bool covered = false;
        uint32_t after = 0;   // the last record that starts at or before the run
        for (uint32_t n = 1; n <= buffers.recordCount; ++n) {
            const SegRecord r = SegGetRecord(buffers, n);
            // Records wholly inside the run lose their word mark, so SegChooseBestPath does not
            // attach them as properties, although they can still be chosen as segments.
            if (r.start >= pos && r.start + r.length <= end) {
                SegSetMark(buffers, n, static_cast<uint16_t>((r.mark & 0xFF00) | kSegMarkClassRun));
            }
            // A record from the same start that is at least as long makes an added one needless.
            // This also holds for a run of one character, whose single-character record already
            // covers it.
            if (r.start == pos && r.length >= length) covered = true;
            if (r.start <= pos) after = n;
        }
        if (!covered) {
            const SegRecord run{static_cast<uint16_t>(pos), static_cast<uint16_t>(length),
                                static_cast<uint16_t>(kSegMarkClassRun | kSegClassRunMade << 8)};
            // Not covered means that the records at this start are shorter than the run, so
            // placing it right after them keeps the lattice sorted.
            const uint16_t status = SegInsertRecord(buffers, after + 1, run, 3 * (buffers.runLength - end + 1));
            if (status != NLP_RC_OK) return status;
        }
        pos = end;
    }
    return NLP_RC_OK;
}

uint16_t SegBuildLattice(NlpSession& session, uint16_t dictCount, const uint8_t* dictIds) {
    SesSegBuffers& buffers = *session.segBuffers;
    buffers.recordCount = 0;
    for (uint32_t pos = 0; pos + 2 <= buffers.runLength; pos += 2) {
        // Growth follows the text still to come: at byte 4 of a 10-byte run, a full array gets 3 *
        // 7 = 21 more records.
        const uint32_t growth = 3 * (buffers.runLength - pos + 1);
        const uint32_t firstAt = buffers.recordCount + 1;
        // This record guarantees that the path can advance from any position, even where no
        // dictionary knows a word.
        uint16_t status = SegInsertRecord(buffers, firstAt, {static_cast<uint16_t>(pos), 2, kSegMarkSingle}, growth);
        if (status != NLP_RC_OK) return status;
        const uint32_t rest = buffers.runLength - pos;
        for (uint16_t d = 0; d < dictCount; ++d) {
            uint32_t count = 0;
            uint32_t lengths[kSegMaxWordsAt] = {};
            status = gServices.words(session, dictIds[d], buffers.first + pos, rest < kSegLookBytes ? rest : kSegLookBytes,
                                     &count, lengths);
            if (status == NLP_RC_NOT_FOUND) continue;
            if (status != NLP_RC_OK) return status;
            for (uint32_t w = 0; w < count && w < kSegMaxWordsAt; ++w) {
                const uint32_t length = lengths[w];
                // A length of 0 would keep the path from advancing, and an odd one would leave the
                // two-byte grid on which the index is built.
                if (length == 0 || length % 2 != 0 || length > rest) continue;   // not a word of this run
                uint32_t at = firstAt;
                bool known = false;
                // Searches the records of this position only. `at` stops at the first longer
                // record or one past the last, which is where the new one belongs: with lengths 2,
                // 4 and 8 present, 6 goes in before 8. A length another dictionary already gave is
                // not added twice.
                for (; at <= buffers.recordCount; ++at) {
                    const SegRecord r = SegGetRecord(buffers, at);
                    if (r.length == length) {
                        // A dictionary knows this single character, so it becomes a word and may
                        // later be attached to a longer segment as a property.
                        if (length == 2 && r.mark == kSegMarkSingle) SegSetMark(buffers, at, kSegMarkWord);
                        known = true;
                        break;
                    }
                    if (r.length > length) break;
                }
                if (known) continue;
                status = SegInsertRecord(buffers, at, {static_cast<uint16_t>(pos), static_cast<uint16_t>(length), 0},
                                         growth);
                if (status != NLP_RC_OK) return status;
            }
        }
    }
    // Comes last, because whether a class run is already covered can be told only once the
    // dictionary words are in.
    return SegMarkClassRuns(buffers);
}

uint16_t SegChooseBestPath(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                           const uint8_t* dictIds) {
    SesSegBuffers& buffers = *session.segBuffers;
    TokenId token = *first;
    // The collected tokens are joined first, because a word may cross their boundaries and the
    // cuts below are measured from the start of one token.
    if (*first != *last) {
        TokenId joinedLast = 0;
        const uint16_t status = TokMergeRun(session, *first, *last, &token, &joinedLast);
        if (status != NLP_RC_OK) return status;
    }
    // From here on only marks change, so the record numbers in the index stay right.
    const LatticeIndex index = IndexLattice(buffers);
    std::vector<Piece> pieces;
    uint32_t pos = 0;
    while (pos < buffers.runLength) {
        if (index.longest[pos / 2] == 0) break;   // cannot happen: every position has its character
        const uint32_t chosen = ChooseAt(session, buffers, index, pos, dictCount, dictIds);
        const uint32_t step = SegGetRecord(buffers, chosen).length;
        pieces.push_back({token, pos, step});
        pos += step;
        // The last segment needs no cut: what is left of the token is that segment. Each cut
        // length is relative to the remaining token, not to the run.
        if (pos < buffers.runLength) {
            TokenId rest = 0;
            const uint16_t status = TokSplitToken(session, token, step, 1, &rest);
            if (status != NLP_RC_OK) return status;
            token = rest;
        }
    }
    if (pieces.empty()) pieces.push_back({token, 0, buffers.runLength});
    // A surrogate pair that the segments cut is put together again.
    for (size_t i = 0; i + 1 < pieces.size();) {
        Piece& a = pieces[i];
        const Piece& b = pieces[i + 1];
        if (!HighSurrogateAt(buffers.first + a.offset + a.length - 2) || !LowSurrogateAt(buffers.first + b.offset)) {
            ++i;
            continue;
        }
        TokenId joined = 0;
        const uint16_t status = TokJoinTokens(session, a.token, b.token, &joined);
        if (status != NLP_RC_OK) return status;
        a.token = joined;
        // Has to come before the erase, since `b` refers to the element being removed. `i` stays
        // where it is, so the joined piece is then compared with its new neighbour.
        a.length += b.length;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    *first = pieces.front().token;
    *last = pieces.back().token;
    for (const Piece& piece : pieces) {
        for (uint32_t n = 1; n <= buffers.recordCount; ++n) {
            const SegRecord r = SegGetRecord(buffers, n);
            // Chosen records carry other marks by now, so only dictionary words that were passed
            // over get through.
            if ((r.mark & 0xFF) != kSegMarkWord || r.start < piece.offset || r.start >= piece.offset + piece.length) {
                continue;
            }
            // A piece rejoined from two segments can equal a word that was not chosen; a token is
            // not listed as a part of itself.
            if (r.start == piece.offset && r.length == piece.length) continue;
            // The length goes above the low 16 bits and the offset within the piece into them: a
            // 4-byte word at byte 8 of the run, in a piece that starts at 6, gives 4 * 65536 + 2 =
            // 262146.
            const uintptr_t value = (uintptr_t{r.length} << 16) | (r.start - piece.offset);
            const uint16_t status = TokAddProperty(session, piece.token, NLP_TPROP_SEGMENT, value, kTokAddFirst);
            if (status != NLP_RC_OK) return status;
            SetKind(buffers, n, kSegMarkSubWord);
        }
    }
    return NLP_RC_OK;
}

uint16_t SegFlushRun(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                     const uint8_t* dictIds, const std::unique_lock<std::mutex>* engineLock) {
    SesSegBuffers* buffers = session.segBuffers;
    if (buffers == nullptr || buffers->runLength == 0) return NLP_RC_OK;
    // Needs room for a byte past the text, which the collector's GrowRun reserves along with the
    // run.
    buffers->first[buffers->runLength] = 0;
    // The text is converted in place before either way of segmenting, so both work on the
    // converted bytes.
    if (buffers->convertPairs != 0 && session.currentCodePage != nullptr &&
        session.currentCodePage->pairToInternal != nullptr) {
        const uint16_t status =
            CpConvertDbcsPairs(buffers->first, session.currentCodePage->pairToInternal, buffers->runLength);
        if (status != NLP_RC_OK) return status;
    }
    uint16_t status = NLP_RC_OK;
    if (session.chineseEngineBits != 0) {
        // Declared outside the `if`, so that a lock taken here lasts until ZhCutRun has returned.
        // A std::mutex must not be locked again by the thread that holds it, hence the test of the
        // caller's lock.
        std::unique_lock<std::mutex> own;
        if (engineLock == nullptr || !engineLock->owns_lock()) own = ZhLockEngine();
        status = ZhCutRun(session, first, last);
    } else {
        status = SegBuildLattice(session, dictCount, dictIds);
        if (status == NLP_RC_OK) status = SegChooseBestPath(session, first, last, dictCount, dictIds);
    }
    if (status != NLP_RC_OK) return status;
    // Reached only on success. The buffers themselves stay allocated for the next run.
    buffers->runLength = 0;
    return NLP_RC_OK;
}

}  // namespace nlp
