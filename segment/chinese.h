// The Chinese engine: one process-wide engine over the memory image that a
// simplified (language index 28) or traditional (29) Chinese dictionary
// carries in its engine section. The engine frame's rows of those indexes
// load it (ZhLoadImage) and shut it down (ZhShutdown); the word lookup
// verifies with ZhCheckText and corrects with ZhSuggestWord; the lookup
// services segment with ZhGetSegments (code 17) and list related words with
// ZhGetRelatedWords (code 5); the tokeniser hands text-mode spans to
// ZhTokenizeText and the token post-processor cuts runs with ZhCutRun.
// Every engine status is a ZH_RC_* code; callers turn it into an interface
// status with ZhMapResult.
//
// The image (little-endian, offsets from the start of the engine section):
// a 512-byte header (the u32 fields kZh* below), then the data area,
// `dataSize` bytes, stored XORed with the 24 bytes of kZhScrambleKey
// (byte i with key byte i mod 24) unless the header's flags have
// kZhFlagPlain. After descrambling the data area holds, back to back (a
// part of count 0 takes no bytes):
//   1  entry offsets: entryCount + 1 u32 into part 13; first 0, last
//      entryTextSize, strictly rising;
//   2  cell entry index: cellCount + 1 u32 entry numbers, rising, at most
//      entryCount (the entries of cell c are index[c] .. index[c+1]);
//   3  cell classes: cellCount u32 (the fields kZhClass* of zh_internal.h);
//   4  pair index: cellCount + 1 u32 pair numbers, only with pairs;
//   5-8 reference lists 1, 2, 3, 4 (each when its count is not 0):
//      refIndexCount + 1 u32 offsets, rising, at most refValueCount, then
//      refValueCount u32 entry numbers, each below entryCount;
//   9  similar-character offsets: cellCount u32 into part 15, only with
//      similar lists; each names a NUL-terminated list of two-byte
//      characters inside part 15 (an empty list: none);
//   10 English initial-letter index: letterIndexCount + 1 u32 word numbers;
//   11 English prefix index: prefixCount + 1 u32 word numbers;
//   12 English word offsets: englishWordCount + 1 u32 into part 17; first
//      0, last englishTextSize, never falling;
//   13 entry records: per entry the rest of the word after its first
//      character (the cell's), NUL-terminated; a kind byte (below 5: no
//      word, nothing follows); with kZhFlagExtraValues a count n and n
//      bytes; with any of the flags 0x1, 0x2, 0x10, 0x100 a flag byte (bits
//      0-4 tag, bit 6 one reference into list 4, bit 7 one into list 1);
//      with 0x200 or 0x1000 a count byte (low nibble references into list
//      2, high nibble into list 3); then the u16 references, exactly
//      filling the record;
//   14 pair records: pairCount x {second character lead, trail, flag},
//      sorted per cell;
//   15 similar-character lists; 16 English prefixes: prefixCount pairs
//      of lower-case letters, sorted; 17 English word text (lower case;
//      the words of letter index k without their first letter, those of
//      prefix k without their first two);
//   18 13 bucket tables of rows (row count bits 0-9, width bits 18-31 of
//      their descriptor), ending exactly at the end of the data area.
// The entries of a cell are sorted by ZhCompareRest.
#ifndef NLP_SEGMENT_CHINESE_H
#define NLP_SEGMENT_CHINESE_H

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace nlp {

// ---- Status codes ---------------------------------------------------------------
constexpr uint32_t ZH_RC_OK = 16000;
constexpr uint32_t ZH_RC_BAD_DATA = 16001;
constexpr uint32_t ZH_RC_NO_MEMORY = 16004;
constexpr uint32_t ZH_RC_RANGE = 16008;
constexpr uint32_t ZH_RC_OPEN_FAILED = 16011;
constexpr uint32_t ZH_RC_MARKED = 16016;
constexpr uint32_t ZH_RC_CLEAN = 16017;
constexpr uint32_t ZH_RC_REFUSED = 16018;
constexpr uint32_t ZH_RC_TOO_LONG = 16019;
constexpr uint32_t ZH_RC_NO_CANDIDATES = 16020;
constexpr uint32_t ZH_RC_CANDIDATES = 16021;
constexpr uint32_t ZH_RC_WORD_TOO_LONG = 16022;
constexpr uint32_t ZH_RC_IDEOGRAPHS = 16023;
constexpr uint32_t ZH_RC_STATE = 16027;
constexpr uint32_t ZH_RC_NULL = 16031;
constexpr uint32_t ZH_RC_NOT_LOADED = 16032;
constexpr uint32_t ZH_RC_CHECK_FAILED = 16033;

// The interface status of an engine status (86 for any code the table
// does not hold).
uint16_t ZhMapResult(uint32_t code);

// ---- The image ------------------------------------------------------------------
constexpr size_t kZhHeaderSize = 512;
constexpr size_t kZhKeySize = 24;
extern const uint8_t kZhScrambleKey[kZhKeySize];

// Header fields (byte offsets).
constexpr size_t kZhSignature = 0;
constexpr size_t kZhEncoding = 260;
constexpr size_t kZhImageSize = 264;
constexpr size_t kZhDataSize = 268;
constexpr size_t kZhEntryTextSize = 272;
constexpr size_t kZhCellIndexSize = 276;
constexpr size_t kZhPairTableSize = 280;
constexpr size_t kZhBucketTableSize = 284;
constexpr size_t kZhEntryCount = 288;
constexpr size_t kZhPairCount = 292;
constexpr size_t kZhCellCount = 296;
constexpr size_t kZhFirstIdeographCell = 300;
constexpr size_t kZhCapabilityA = 308;
constexpr size_t kZhCapabilityB = 312;
constexpr size_t kZhFlags = 320;
constexpr size_t kZhLetterIndexCount = 324;
constexpr size_t kZhPrefixCount = 328;
constexpr size_t kZhEnglishWordCount = 332;
constexpr size_t kZhEnglishTextSize = 336;
constexpr size_t kZhEntryTableSize = 340;
constexpr size_t kZhCapabilityC = 344;
constexpr size_t kZhSimilarTextSize = 352;
constexpr size_t kZhBucketWords = 372;      // 13 u32
constexpr size_t kZhRefIndexCounts = 424;   // lists 4, 1, 2, 3
constexpr size_t kZhRefValueCounts = 440;   // lists 4, 1, 2, 3
constexpr size_t kZhBucketTables = 13;

constexpr char kZhSignatureLoadable[4] = {'6', '5', '2', '4'};
constexpr char kZhSignatureOld[4] = {'6', '2', '4', '5'};

constexpr uint32_t kZhEncodingBig5 = 0;
constexpr uint32_t kZhEncodingGb2312 = 1;
constexpr uint32_t kZhEncodingGbk = 2;

// Bits of the header's flags.
constexpr uint32_t kZhFlagTags = 0x1;
constexpr uint32_t kZhFlagTwo = 0x2;
constexpr uint32_t kZhFlagExtraValues = 0x4;
constexpr uint32_t kZhFlagList4 = 0x10;
constexpr uint32_t kZhFlagList1 = 0x100;
constexpr uint32_t kZhFlagList2 = 0x200;
constexpr uint32_t kZhFlagList3 = 0x1000;
constexpr uint32_t kZhFlag2000 = 0x2000;
constexpr uint32_t kZhFlagTwoPartner = 0x200000;
constexpr uint32_t kZhFlagPlain = 0x100000;
constexpr uint32_t kZhFlagNoPatterns = 0x40000000;
constexpr uint32_t kZhFlagNoMarks = 0x80000000;

// An entry of kind below this is no word of its own.
constexpr uint8_t kZhWordKind = 5;

// XORs `length` bytes with the key (position 0 = key byte 0): scrambles
// and descrambles alike.
void ZhScramble(uint8_t* data, size_t length);

// Loads the image at `image` (`available` bytes of engine section; the
// image must fit in them) into the engine. `wanted`: option bits the caller
// means to use (0 or 0xFFFFFFFF: none tested). ZH_RC_OK, ZH_RC_STATE (an
// image is loaded already; it stays loaded), ZH_RC_BAD_DATA (refused; the
// engine stays unloaded) or ZH_RC_CHECK_FAILED. The data area is
// descrambled in place and read until ZhShutdown.
uint32_t ZhLoadImage(uint8_t* image, size_t available, uint32_t wanted);

// Saves the changed user word lists, frees everything the engine holds
// and leaves it unloaded: ZH_RC_OK or the first save's failure.
uint32_t ZhShutdown();

bool ZhLoaded();

// The lock of the engine. Sessions on any thread open and close Chinese
// dictionaries, and every open and close loads or shuts down the one engine,
// so each call into it from outside the engine (the frame's rows, the lookup
// services' segmenter and related words, the tokeniser and the token
// post-processor) holds this lock while it runs. Only the session whose
// dictionary holds the engine makes word calls (the others' opens fail), so
// results that point into the engine's buffers stay as they are until that
// session's next call.
std::unique_lock<std::mutex> ZhLockEngine();

// ---- What the lookup services ask (codes 17 and 5) -----------------------------

struct NlpSession;
struct DictSlot;

// The segmenter's answer for one word: per segment its list of attribute
// values (ended by 0; values index the Chinese attribute table).
constexpr size_t kAnaMaxZhSegments = 64;
struct AnaZhSegments {
    uint32_t count = 0;
    const uint32_t* attributes[kAnaMaxZhSegments] = {};
};
// Segments `word` (the caller's double-byte bytes, at most 72) with the
// loaded engine. Interface statuses (the engine's mapped): NLP_RC_OK with
// segments, NLP_RC_NOT_FOUND, or a failure; NLP_RC_NOT_AVAILABLE while no
// image is loaded.
uint16_t ZhServeSegments(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                         AnaZhSegments* out);

// One related word: a text in the caller's code page.
struct AnaZhWord {
    const uint8_t* text = nullptr;
    uint32_t length = 0;
};
// The engine's related words of `word`: at most `capacity` texts.
// NLP_RC_OK with words, NLP_RC_NOT_FOUND without (also while no image is
// loaded), or the engine's mapped failure.
uint16_t ZhServeRelated(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length, AnaZhWord* words,
                        uint32_t capacity, uint32_t* count);

// ---- Lookups and candidates ----------------------------------------------------
constexpr size_t kZhCandidateSize = 49;  // a word of at most 48 bytes and a NUL
constexpr size_t kZhMaxCandidates = 20;
constexpr size_t kZhMaxWordBytes = 48;
struct ZhCandidate {
    char text[kZhCandidateSize] = {};
};

// The entry number of `word` (NUL-terminated, the image's encoding) as a
// word (kind 5 or more), or -1.
int32_t ZhFindWord(const uint8_t* word);

// Candidates for bytes start .. start + length of the NUL-terminated
// `text`: ZH_RC_CANDIDATES with *count, ZH_RC_NO_CANDIDATES, ZH_RC_REFUSED,
// ZH_RC_IDEOGRAPHS, ZH_RC_WORD_TOO_LONG, ZH_RC_RANGE, ZH_RC_NO_MEMORY or
// ZH_RC_STATE.
uint32_t ZhSuggestWord(const uint8_t* text, uint32_t start, uint32_t length, ZhCandidate out[kZhMaxCandidates],
                       uint32_t* count);

// ---- Segmentation and checking ---------------------------------------------------
constexpr uint32_t kZhOptNoUserLists = 0x1;
constexpr uint32_t kZhOptPersonalNames = 0x2;
constexpr uint32_t kZhOptForeignNames = 0x4;
constexpr uint32_t kZhOptDates = 0x8;
constexpr uint32_t kZhOptPieces = 0x10;
constexpr uint32_t kZhOptTags = 0x1000;
constexpr uint32_t kZhOptExtraValues = 0x4000;
constexpr uint32_t kZhOptFlagBytes = 0x8000;
constexpr uint32_t kZhCheckOptions = kZhOptPersonalNames | kZhOptForeignNames | kZhOptDates | kZhOptPieces;

constexpr uint32_t kZhMaxChars = 512;

// A marked stretch of a checked text.
struct ZhMarkNode {
    uint32_t offset = 0;  // bytes from the start of the text
    uint32_t length = 0;  // bytes
    uint32_t zero = 0;
    ZhMarkNode* next = nullptr;
};
// The marked-segment list: count, then the nodes.
struct ZhMarkList {
    uint32_t count = 0;
    uint32_t zero[2] = {};
    ZhMarkNode* first = nullptr;
};

// Checks the NUL-terminated `text`: ZH_RC_MARKED with the marked stretches
// in *list, ZH_RC_CLEAN, ZH_RC_TOO_LONG (without kZhOptPieces, 512
// characters or more: the first 512 were checked) or ZH_RC_STATE. *list is
// set on every answer and stays valid until the next check.
uint32_t ZhCheckText(const uint8_t* text, uint32_t options, const ZhMarkList** list);

// What ZhGetSegments gives: the word count, count + 1 start offsets (the
// last the end of the text), and on request count + 1 tags (the last 18),
// count extra-value lists (each ended by 0) and count + 1 flag bytes (the
// last 0). Valid until the next call.
struct ZhSegmentResult {
    uint32_t count = 0;
    const uint32_t* starts = nullptr;
    const uint32_t* tags = nullptr;
    const uint32_t* const* extraValues = nullptr;
    const uint8_t* flagBytes = nullptr;
};
// Segments the NUL-terminated `text`: ZH_RC_OK, ZH_RC_NULL, ZH_RC_NO_MEMORY
// (no image), ZH_RC_TOO_LONG (512 characters or more: nothing segmented).
uint32_t ZhGetSegments(const uint8_t* text, uint32_t options, ZhSegmentResult* result);

// ---- Related words and user word lists ------------------------------------------
constexpr uint32_t kZhOptWithWord = 0x100;
// The words the image links to `word`: a null-terminated array of
// NUL-terminated words in *result (null when there are none), valid until
// the next call. ZH_RC_OK, ZH_RC_NULL, ZH_RC_NOT_LOADED, ZH_RC_NO_MEMORY.
uint32_t ZhGetRelatedWords(const uint8_t* word, uint32_t options, const char* const** result);

// Reads the user word list `path` (lines word or word#correction, LF or
// CR LF; a file that does not exist is an empty list) and attaches it to
// the chain after the head: ZH_RC_OK, ZH_RC_STATE (no image),
// ZH_RC_BAD_DATA (unreadable), ZH_RC_NO_MEMORY.
uint32_t ZhAttachWordList(const char* path);
// Adds `word` (with `correction`, or plain when null) to the last attached
// list and marks it changed: ZH_RC_OK, ZH_RC_STATE (no list), ZH_RC_NO_MEMORY.
uint32_t ZhAddUserWord(const char* word, const char* correction);

}  // namespace nlp

#endif  // NLP_SEGMENT_CHINESE_H
