// The paged grammar sections of a compiled dictionary and their decoders:
// the hit lists (section 6), the paradigm table with its rule sets, class
// records and tag lists (section 7), the hit positions (section 8), and the
// nibble coding they share with the related-entries section (section 3,
// services/ana_related.h). The base-form analysis (ana_analyse.cpp), the word
// information (ana_word_info.cpp) and the related-entries walk read the
// sections through these routines; the loader decodes the global rule set
// through AnaLoadGlobalRuleSet. Every number is BIG-ENDIAN. The grammar
// writer (tools/grammar_sections.h) inverts these readers.
//
// NIBBLE CODING (all streams below). A stream reads high nibble, then low
// nibble of each byte.
//   nibble number: nibbles are read and summed while the nibble read is 15;
//     the first nibble below 15 ends it (15, 15, 4 = 34).
//   byte at nibble alignment: two nibbles, the first as the high half (at
//     an odd phase the low nibble of one byte and the high nibble of the
//     next); byte number: such bytes summed while the byte read is 255.
//   character: nibble n < 15 is entry n of the frequent-character table (the
//     30-byte character table at header bytes 20-21), 15 then m < 15 is
//     entry 15 + m, 15, 15 is followed by the character as one byte.
//     Characters are internal letter codes.
//   raw tail: in an ending, once a character 117, 146 or 152 (class codes
//     with parameter bytes) has been produced, every further character of
//     that ending is one byte at nibble alignment.
//
// PAGE INDEX (first block of sections 6 and 8, header bytes 78-81 and
// 88-91: block, number of index blocks):
//   0 u16 P, the number of data pages; 2 six bytes not read;
//   8 u24 the first entry number of data page 0; 11 + 3(i-1) u24 the first
//   entry number of data page i (i = 1..P-1), running on over the index
//   blocks. Data page i is block (first block + index blocks + i).
//   A data page is one block; its stream starts at its byte 0 and never
//   runs on into the next block (a read past its end is damage).
//
// SECTION 6, HIT LISTS: each data page holds the entries from its first
// entry number on, in entry-number order. An entry:
//   1. the default item list;
//   2. optionally a run marker, a nibble n with n & 12 == 12: k = n & 3 (3:
//      3 plus a nibble number) says that the data also stand for the next
//      k + 1 entries; the current entry number advances by k + 1;
//   3. sense groups, each introduced by a nibble g (0 ends the entry; never
//      with both bits 3 and 2, which would be a run marker): bit 0 a nibble
//      number follows, the width of the group in senses (else 1); bit 3 an
//      item list follows and more lists may follow; bit 2 an item list
//      follows and it is the last list; a group without bit 3 marks the
//      entry's last list; bit 1 another group follows.
//   The senses of an entry are the word and its ending-list forms: the
//   ending counter of the word-list hit (0 the entry's own word, n the n-th
//   form of its ending list). For sense S the references are the list of
//   the group whose senses (counted from 1) hold S, and the default list
//   when S is 0, when the groups end before S, or when a group that marks
//   the last list was read.
// Item list: items until one whose head nibble h is below 8: a = h & 3, 3
//   adds a nibble m, 15 for m adds bytes at nibble alignment while the byte
//   read is 255; the item names rule set a + 1; bit 2 a nibble number
//   follows, the form ordinal (else 0); bit 3 another item follows.
// With header bytes 90-91 non-zero the references are sorted by rule-set
// number (a stable exchange sort).
//
// SECTION 8, HIT POSITIONS: records, each beginning with a nibble number a:
//   a = 0: a run: a nibble number b and a byte number c: each of the next c
//     entries has b as the first position value of every reference;
//   a > 0: the positions of the next entry, for its senses 0..a-1: read
//     nibble numbers x while the sense counter (from -1) is below a - 1:
//     x > 0: the next x senses share the nibble number y that follows (one
//     value for every reference); x = 0: the next sense has per-reference
//     lists: a nibble number z and z reference records, each a nibble number
//     v (its one position value), or v = 0 followed by a nibble number m and
//     m position values (at most 5 kept); the counter advances by one.
//   Position values count codes from the start of the word (0 = before its
//   first code).
//
// SECTION 7, PARADIGMS (header bytes 82-85: first block, number of table
// blocks). First block:
//   2 u16 c, number of class records; 6 u16 offset of the tag list from
//   this block's start (0 none); 8i the 8-byte class record i (i = 1..c):
//   char tag[7] (EBCDIC, compared as stored), u8 class; then at 8 + 8c +
//   4(r-1) the 4-byte index record of rule set r (from 1), running on over
//   the table blocks:
//     0, 0, any, any   no rule set (62)
//     255, k, u16 t    alias: rule set t, with class record k in place of
//                      t's own; the number asked for selects rule lists
//     u16 p, u16 o     the rule-set header at byte o of relative page p
//   Relative page p is block (first block + table blocks - 1 + p).
//   When the last class record (number c, c > 1) begins with "FF0" (198,
//   198, 240), its bytes 4-5 hold the number of the global rule set, which
//   the loader decodes into the descriptor's rule-set buffer.
// Rule-set header (12 bytes): u16 relative page and u16 offset of the rule
//   lists; u16 class record number; u16 R (rules, the paradigm's cells);
//   u16 K (endings); 2 bytes not read; from byte 12 the K endings, nibble
//   coded, continuing at the start of the next block when a block is used
//   up: each a length nibble (zero nibbles before it are skipped; 15 adds a
//   nibble number), then that many characters with the raw tail rule.
// Rule lists (bytes, from the page and offset of the header; a byte 0 or
//   the end of a block continues at the start of the next block), per rule:
//     attributes: bytes of 64 or more, skipped (one whose low six bits are
//       63 is followed by extension bytes up to and including the first
//       below 255); then one delimiter byte 1..63, dropped;
//     selections: bytes with the top bits 01 or 10 are selectors, each
//       followed by its own codes; a selector 01 whose value (low six bits,
//       63 adding extension bytes while they are 255) equals the rule-set
//       number asked for through an alias gives the rule's codes;
//     the default codes: taken when no selection was taken;
//   codes: each byte's low six bits are a value (63 adds extension bytes
//     while they are 255); top bits 11: another code follows; 00 ends the
//     codes. A code names an ending (from 1).
// Tag list (at the offset of first-block bytes 6-7): u8 count, then count
//   entries {char key[7]; u16 offset of its value list from the start of
//   the tag list}. Value list: records {u16 rule number; 4 value bytes},
//   the records of one rule together, ended by a record whose first byte is
//   255.
//
// Every count, offset, block and length read from a section is checked
// against the image: damage reads as "no references" (62), "no rule set"
// (62), "no tag list" (101) or "no such key" (102).
#ifndef NLP_DICT_ANA_SECTIONS_H
#define NLP_DICT_ANA_SECTIONS_H

#include <cstddef>
#include <cstdint>

#include "dict/dict_format.h"
#include "nlp.h"

namespace nlp {

struct DictSlot;
struct NlpSession;

constexpr uint32_t kMaxReferences = 15;     // paradigm references of one entry
constexpr uint32_t kMaxPositions = 5;       // position values of one reference
constexpr uint32_t kMaxEndingCodes = 64;    // characters of one decoded ending
constexpr uint32_t kClassRecordSize = 8;
constexpr uint32_t kTagSize = 7;
constexpr uint32_t kTagValueSize = 4;
constexpr uint8_t kRawTailCodeA = 117;
constexpr uint8_t kRawTailCodeB = 146;
constexpr uint8_t kRawTailCodeC = 152;

// Section header offsets (first blocks of sections 6, 7 and 8).
namespace ana {
constexpr size_t kIndexPages = 0;
constexpr size_t kIndexFirstEntry = 8;
constexpr size_t kIndexNextEntries = 11;
constexpr size_t kClassCount = 2;
constexpr size_t kTagListOffset = 6;
constexpr size_t kRuleSetHeaderSize = 12;
constexpr size_t kTagEntrySize = 9;
constexpr size_t kTagValueRecordSize = 6;
constexpr uint8_t kAliasMark = 255;
constexpr uint8_t kValueListEnd = 255;
}  // namespace ana

// The page window: the reading state over one block.
enum class AnaContinue : uint8_t {
    kNone,    // the stream ends with the block (sections 6 and 8)
    kBlocks,  // the stream goes on at byte 0 of the next block (rule sets)
    kStream,  // blocks begin with a 2-byte block head (section 3)
};
struct PageWindow {
    const uint8_t* next = nullptr;       // the next byte
    uint16_t block = 0;                  // the block loaded
    uint16_t left = 0;                   // bytes left in the block
    uint8_t phase = 0;                   // 0: the next nibble is the high one; 1: the low one
    uint16_t mode = 0;
    uint16_t blockSize = 0;
    bool loaded = false;
    int32_t bufferedBlock = 0;           // the block the buffer holds (-1: none)
    bool damaged = false;                // a read left the image or its block
    bool pageChanged = false;            // a stream moved to the next page
    AnaContinue continuation = {};
    uint32_t lastBlock = 0;              // a stream's last block (0: the image bounds it)
    const uint8_t* image = nullptr;      // the dictionary (or secondary) image the blocks are read from
    size_t extent = 0;
    const uint8_t* charTable = nullptr;  // the frequent-character table of that image
    uint8_t buffer[kMaxBlockSize] = {};
};

// The sections of one image: the main dictionary, or its secondary
// sub-dictionary (block numbers from its own header).
struct AnaHitMarks;
struct AnaImage {
    const uint8_t* header = nullptr;
    size_t extent = 0;                   // bytes from header to the end of the image
    uint16_t blockSize = 0;
    const uint8_t* charTable = nullptr;  // null when the header's offset leaves the image
    const AnaHitMarks* hitMarks = nullptr;  // the descriptor's marks of section 6, or null
};
// The image of a descriptor (main or secondary), with the hit marks it
// has; false when it has none.
bool AnaImageOf(const DictDescriptor& d, AnaImage* out);

// Hit marks: where every fourth entry record of each section-6 data page
// begins (its entry number and nibble in the page), so that a hit-list read
// starts at the last mark not past its entry instead of at the page's
// start; it then reads the same records, with the same result. Made on the
// first use (AnaPrepareHitMarks; not again when impossible) and kept with
// the descriptor until AnaFreeHitMarks (the unload). Marks are left out when
// memory is short: the reads then walk from the page's start.
void AnaPrepareHitMarks(DictDescriptor& d);
void AnaFreeHitMarks(DictDescriptor* d);
#ifdef NLP_TEST_HOOKS
size_t AnaHitMarkCountForTest(const DictDescriptor& d);
#endif

// One paradigm reference of an entry.
struct AnaReference {
    uint16_t ruleSet = 0;
    uint16_t ordinal = 0;    // the form ordinal: which match of the endings counts
    uint16_t isDefault = 0;  // 1: from the default list
};
struct AnaPositions {
    uint16_t values[kMaxPositions] = {};
    uint16_t count = 0;
};

// The decoded rule set: the rules' codes (u16 ending numbers) and the
// endings (a length byte and the characters each), laid out in a caller
// buffer behind this head.
struct AnaRuleSet {
    const uint16_t* codes = nullptr;
    const uint8_t* endingArea = nullptr;
    const uint16_t* const* rules = nullptr;   // R + 1 pointers: rule r's codes are rules[r-1] .. rules[r]
    const uint8_t* const* endings = nullptr;  // K pointers
    uint16_t ruleCount = 0;                   // R
    uint16_t endingCount = 0;                 // K
    uint16_t classRecord = 0;                 // the class record number (an alias's replacement)
    uint16_t number = 0;                      // the rule set read
};
// Decoding modes of AnaReadRuleSet (how the header page is fetched).
constexpr uint16_t kRuleSetModeLoad = 1;
constexpr uint16_t kRuleSetModeAnalysis = 10;

// ---- Reading ---------------------------------------------------------------

// Loads `block` of `image` into the window, pointing into the image in mode
// 1 for the first 20 blocks after the paradigm table part (with at least 3
// table blocks), copying otherwise; a block already in the window is kept.
// NLP_RC_OK, or NLP_RC_NO_ENTRY when the block lies outside the image.
uint16_t AnaFetchPage(const AnaImage& image, uint32_t block, uint16_t mode, PageWindow& window);
// The next block of a rule-set stream; of a section-3 stream (after its
// 2-byte block head, page-changed flag set). False (damaged) past the image.
bool AnaNextPage(PageWindow& window);
bool AnaNextStreamPage(PageWindow& window);

// The next nibble; AnaNextNibbleAtEnd goes on at the next block (or marks
// the damage) when the block is used up.
uint8_t AnaNextNibbleAtEnd(PageWindow& window);
inline uint8_t AnaNextNibble(PageWindow& w) {
    if (w.left == 0 || w.damaged) return AnaNextNibbleAtEnd(w);
    if (w.phase == 0) {
        w.phase = 1;
        return static_cast<uint8_t>(*w.next >> 4);
    }
    w.phase = 0;
    const uint8_t n = *w.next & 0x0F;
    ++w.next;
    --w.left;
    return n;
}
uint32_t AnaReadNibbleNumber(PageWindow& window);
uint8_t AnaReadAlignedByte(PageWindow& window);
uint32_t AnaReadByteNumber(PageWindow& window);
uint8_t AnaReadChar(PageWindow& window);
// The character and nibble-number readers of the paged streams of section
// 3 (the window's continuation is kStream).
inline uint8_t AnaDecodeStreamChars(PageWindow& window) { return AnaReadChar(window); }
inline uint32_t AnaReadStreamNumber(PageWindow& window) { return AnaReadNibbleNumber(window); }
// Decodes n characters with the raw tail rule into `destination` (at most
// kMaxEndingCodes kept); answers how many were kept.
uint32_t AnaDecodeEnding(uint8_t* destination, PageWindow& window, uint32_t n);

// One item list: appends its items (default flag `isDefault`) to `refs`
// while fewer than kMaxReferences are held. False when the stream is damaged.
bool AnaReadItemList(PageWindow& window, AnaReference* refs, uint16_t* count, uint16_t isDefault);

// The references of entry `entry` for sense `sense`: NLP_RC_OK with *count
// (0 when the entry has none or the section is absent or damaged).
uint16_t AnaReadHitList(const AnaImage& image, uint32_t entry, uint16_t sense, AnaReference refs[kMaxReferences],
                        uint16_t* count);

// The position values of `count` references of entry `entry` at `sense`
// (all cleared first; left clear when section 8 is absent or damaged).
void AnaReadHitPositions(const AnaImage& image, uint32_t entry, uint16_t sense, AnaPositions* positions,
                         uint16_t count);

// Decodes rule set `number` into `buffer` (`size` bytes: the AnaRuleSet
// head and its areas). `asked` is the number the caller asked for (it
// selects the rule lists of an alias; normally `number`). NLP_RC_OK, or
// NLP_RC_NO_ENTRY when the index has no rule set, the rule set is damaged or
// does not fit the buffer.
uint16_t AnaReadRuleSet(const AnaImage& image, uint16_t number, uint16_t mode, uint8_t* buffer, size_t size,
                        const AnaRuleSet** out);
// The class record number of rule set `number` (an alias's replacement or
// the header's); NLP_RC_NO_ENTRY when there is none.
uint16_t AnaFindRuleSetClass(const AnaImage& image, uint16_t number, uint16_t* classRecord);
// Class record `n` (1..c): its 8 bytes, or null.
const uint8_t* AnaClassRecord(const AnaImage& image, uint16_t n);

// The value list of the tag list entry whose key equals the class record's
// tag: NLP_RC_OK with *values, 101 (no tag list), 102 (no such key, or an
// empty list). *end bounds the list.
constexpr uint16_t kNoTagList = 101;
constexpr uint16_t kNoTagKey = 102;
uint16_t AnaFindTagList(const AnaImage& image, const uint8_t* classRecord, const uint8_t** values,
                        const uint8_t** end);
// Appends the 4 value bytes of every record of rule `rule` (that equal an
// entry of `filter`, a list of 4-byte values ended by an all-zero entry,
// when one is given) at *cursor and counts them in *countByte. NLP_RC_FULL
// when fewer than 4 bytes of room remain (what was written stays).
uint16_t AnaCollectTagValues(const uint8_t* values, const uint8_t* end, uint8_t* countByte, const uint8_t* filter,
                             uint16_t rule, uint8_t** cursor, uint32_t* room);
// 1 when any of the n bytes is non-zero (0 for a null pointer or n < 1).
int AnaAnyNonZero(const uint8_t* bytes, int n);

// The load's reader of the global rule set (dict_load.h):
// decodes rule set `number` of section 7 in mode 1 into `buffer`
// (kRuleSetBufferSize bytes: a 20-byte head, then the rule set).
constexpr size_t kGlobalRuleSetHead = 20;
uint16_t AnaLoadGlobalRuleSet(DictSlot& slot, uint16_t number, uint8_t* buffer, uint8_t* work, NlpSession& session);
// The global rule set of a descriptor, or null.
const AnaRuleSet* AnaGlobalRuleSet(const DictDescriptor& d);

}  // namespace nlp

#endif  // NLP_DICT_ANA_SECTIONS_H
