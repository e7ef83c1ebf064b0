// Plain lattice segmentation: the runs of double-byte text that the Chinese
// post-processor collects (segment/post_processors.h) are cut into words
// with the session's ordinary dictionaries when no Chinese engine
// dictionary is loaded. SegBuildLattice finds at every character position
// every dictionary word that starts there, SegMarkClassRuns adds runs of
// digits and number characters, and SegChooseBestPath walks the run from
// the left, choosing at each position the segment with the best look-ahead
// of three segments, and cuts the run's token into one token per chosen
// segment; the other words found inside a chosen segment become its
// NLP_TPROP_SEGMENT properties.
//
// Segment records live in the session's segmentation buffers
// (SesSegBuffers::records), 6 bytes each, little-endian: u16 start (byte
// offset in the run), u16 length in bytes, u16 mark (low byte: what the
// record is, kSegMark*; high byte kSegClassRunMade for a record the
// class-run pass made). They are numbered from 1 and kept sorted by start,
// and within one start by length, shortest first.
#ifndef NLP_SEGMENT_SEG_LATTICE_H
#define NLP_SEGMENT_SEG_LATTICE_H

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/bytes.h"
#include "base/session.h"
#include "nlp.h"
#include "tokens/token_store.h"

namespace nlp {


// Mark values (low byte).
constexpr uint8_t kSegMarkWord = 0;          // a dictionary word, not chosen
constexpr uint8_t kSegMarkSingle = 4;        // the single character every position gets
constexpr uint8_t kSegMarkClassRun = 6;      // a class run, or a record inside one
constexpr uint8_t kSegMarkSubWord = 11;      // attached to a chosen token as NLP_TPROP_SEGMENT
constexpr uint8_t kSegMarkDirect = 20;       // the longest segment, without look-ahead
constexpr uint8_t kSegMarkLookAhead = 21;    // the only best look-ahead
constexpr uint8_t kSegMarkSquares = 22;      // the only best after the squares rule
constexpr uint8_t kSegMarkSingleChar = 23;   // after the single-character rule
constexpr uint8_t kSegMarkWordInfo = 24;     // after the word-information rule
constexpr uint8_t kSegMarkFirstOfEqual = 25; // the first of several equal bests
constexpr uint8_t kSegClassRunMade = 4;      // high byte

constexpr uint32_t kSegLookBytes = 64;       // of the run the dictionaries are asked about
constexpr uint32_t kSegMaxWordsAt = 16;      // words one dictionary gives at one position
constexpr uint32_t kSegMaxEntryTexts = 16;
// The longest run: its text and NUL, and every record count, stay within
// the buffers' 16-bit capacities.
constexpr uint32_t kSegMaxRunBytes = 8192;

struct SegRecord {
    uint16_t start = 0;
    uint16_t length = 0;
    uint16_t mark = 0;
};
SegRecord SegGetRecord(const SesSegBuffers& buffers, uint32_t number);
// The length of record `number` alone, as SegGetRecord gives it.
inline uint16_t SegRecordLength(const SesSegBuffers& buffers, uint32_t number) {
    return get16le(buffers.records + size_t{number - 1} * kSegRecordSize + 2);
}
void SegSetMark(SesSegBuffers& buffers, uint32_t number, uint16_t mark);
// Inserts `record` as number `at` (1 .. count + 1), growing the array by
// `growth` records first when it is full: NLP_RC_OK or NLP_RC_NO_MEMORY.
uint16_t SegInsertRecord(SesSegBuffers& buffers, uint32_t at, SegRecord record, uint32_t growth);
// Writes `record` at `place`, a record's bytes.
inline void SegPutRecord(uint8_t* place, SegRecord record) {
    put16le(place, record.start);
    put16le(place + 2, record.length);
    put16le(place + 4, record.mark);
}
// Appends `record` (SegInsertRecord as number count + 1), written in place
// while the array has room.
inline uint16_t SegAppendRecord(SesSegBuffers& buffers, SegRecord record, uint32_t growth) {
    if (buffers.recordCount >= buffers.recordCapacity) {
        return SegInsertRecord(buffers, buffers.recordCount + 1u, record, growth);
    }
    SegPutRecord(buffers.records + size_t{buffers.recordCount} * kSegRecordSize, record);
    ++buffers.recordCount;
    return NLP_RC_OK;
}

// The dictionary services the lattice asks. `words`: the lengths in bytes of
// the words of dictionary `handle` that begin `text` (`length` bytes, at
// most kSegLookBytes), at most kSegMaxWordsAt; NLP_RC_OK, NLP_RC_NOT_FOUND
// (none) or a failure. `entries`: the entry texts the word information of
// the listed dictionaries gives for `word`; NLP_RC_OK or a failure.
struct SegEntryTexts {
    uint32_t count = 0;
    const uint8_t* texts[kSegMaxEntryTexts] = {};
    uint32_t lengths[kSegMaxEntryTexts] = {};
};
struct SegDictionaryServices {
    uint16_t (*words)(NlpSession& session, uint8_t handle, const uint8_t* text, uint32_t length, uint32_t* count,
                      uint32_t lengths[kSegMaxWordsAt]) = nullptr;
    uint16_t (*entries)(NlpSession& session, uint16_t dictCount, const uint8_t* dictIds, const uint8_t* word,
                        uint32_t length, SegEntryTexts* out) = nullptr;
};
// The built services are the stems and the word-information tags of the
// word services (dict/ana_services.h); a test may put others in their place
// (null restores the built ones).
#ifdef NLP_TEST_HOOKS
void SegSetDictionaryServices(const SegDictionaryServices* services);
#endif

// The class of the character at byte `offset` of the run text: 1 or 2 from
// the buffers' pair-class table, else 0 (also without a table).
uint32_t SegPairClass(const SesSegBuffers& buffers, uint32_t offset);
// Adds the class runs' records and marks: NLP_RC_OK or NLP_RC_NO_MEMORY.
uint16_t SegMarkClassRuns(SesSegBuffers& buffers);
// Builds the lattice of the run with the listed dictionaries, then the
// class runs: NLP_RC_OK, NLP_RC_NO_MEMORY, or the word service's failure.
uint16_t SegBuildLattice(NlpSession& session, uint16_t dictCount, const uint8_t* dictIds);
// Chooses the segments of the lattice and cuts the run's tokens, *first to
// *last, into one token per segment; *first and *last name the first and
// last resulting tokens. NLP_RC_OK or the token store's failure.
uint16_t SegChooseBestPath(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                           const uint8_t* dictIds);
// Segments the collected run (tokens *first to *last) and empties it:
// NLP_RC_OK (also for an empty run, which is left alone), or the first
// failure (the run is then kept). With a Chinese engine dictionary the run
// is segmented under the engine's lock: `engineLock` when the caller holds
// it (ZhLockEngine, for every run of its walk), else one taken for the run.
uint16_t SegFlushRun(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                     const uint8_t* dictIds, const std::unique_lock<std::mutex>* engineLock = nullptr);

}  // namespace nlp

#endif  // NLP_SEGMENT_SEG_LATTICE_H
