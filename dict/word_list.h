// The word-list reader of compiled dictionaries: the first-character index,
// the block keys, the sync trailers and the nibble-coded entries with their
// endings and ending lists (the layout is described in dict_format.h). The
// loader checks the tables with it; the word lookup, the text export and the
// tests decode entries with it.
//
// Every read is bounded: by the image (tables, ending records, ending
// lists), by the block (nibbles, sync points) and by the word buffer (keep,
// counts, endings). A file that breaks a bound makes the reader answer
// false (or NLP_RC_BAD_FORMAT), never read outside the image.
#ifndef NLP_DICT_WORD_LIST_H
#define NLP_DICT_WORD_LIST_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "dict/dict_format.h"
#include "dict/word_list_view.h"

namespace nlp {

// Makes the view of the word list behind `header` (extent bytes readable).
// Answers false when the block size is not 1..512, the header blocks do not
// fit, a table reaches outside, the key length is above 64 or an index
// record names a block outside the image or a nibble offset outside its
// block.
//
// The words of the last index record end where the data says: its range
// goes on from its first block while the next block begins with an entry
// whose first code is the record's and whose entry number (when the block
// and its predecessor give one) continues the numbering, and never past a
// block that the header gives to anything after the word list (a section,
// the secondary sub-dictionary, the rule, V1.0, embedded word list and
// engine sections) or past the image. A file that closes its index with a
// record one past the last word-list block reads the same way: that
// record's block begins no entry, so its range is empty.
bool DicMakeWordListView(const uint8_t* header, size_t extent, WordListView* view);

// A record of the first-character index.
struct IndexRecord {
    uint8_t code = 0;
    uint16_t block = 0;
    uint16_t nibble = 0;
    uint32_t entry = 0;
};
IndexRecord DicIndexRecord(const WordListView& view, uint16_t i);  // i < indexCount

// The blocks that hold the words of index record i (i < indexCount): from
// `first` (beginning at the record's nibble offset) to `last`; the words
// stop before (stopBlock, stopNibble), the next record's first entry, when
// `stops`. `empty` when no block holds them.
struct RecordRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool empty = false;
    bool stops = false;
    uint32_t stopBlock = 0;
    uint32_t stopNibble = 0;
};
RecordRange DicRecordRange(const WordListView& view, uint16_t i);

// Block b of the view (blockSize bytes), or null when it is not inside.
const uint8_t* DicBlock(const WordListView& view, uint32_t block);

// The K-byte key of word-list block b, or null when b is not a block of the
// word list (below the header blocks or from wordListEnd on) or the key
// lies outside the image.
const uint8_t* DicBlockKey(const WordListView& view, uint32_t block);

// A cursor over the nibbles of one block, high nibble of a byte first.
// `next` and `end` count nibbles from the start of `bytes`.
struct NibbleCursor {
    const uint8_t* bytes = nullptr;
    uint32_t next = 0;
    uint32_t end = 0;
};

inline bool DicReadNibble(NibbleCursor& cursor, uint8_t* nibble) {
    if (cursor.next >= cursor.end) return false;
    const uint8_t byte = cursor.bytes[cursor.next / 2];
    *nibble = (cursor.next % 2 == 0) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0x0F);
    ++cursor.next;
    return true;
}

// Sums nibbles while each is 15 (the last one, below 15, included).
inline bool DicReadNibbleNumber(NibbleCursor& cursor, uint32_t* value) {
    constexpr uint8_t kExtend = 15;
    uint32_t sum = 0;
    uint8_t nibble = 0;
    do {
        if (!DicReadNibble(cursor, &nibble)) return false;
        sum += nibble;
    } while (nibble == kExtend);
    *value = sum;
    return true;
}

struct EntryHead {
    uint32_t keep = 0;
    uint32_t count = 0;
    bool literal = false;
    bool hasList = false;
    uint32_t list = 0;  // ending-list number when hasList
};

enum class EntryHeadRead {
    kEntry,      // an entry follows
    kBlockEnd,   // keep 0 and count 0: the entries of the block end
    kMarker,     // keep 0 and count 0 with the literal flag: a marker entry
    kMalformed,  // the head runs past the block
};

constexpr uint8_t kDicNibbleExtend = 15;  // a nibble number goes on; a literal takes more nibbles

// A 3-bit value of a head nibble; 7 is followed by a nibble number.
inline bool DicReadSmallNumber(NibbleCursor& cursor, uint8_t nibble, uint32_t* value) {
    constexpr uint8_t kSmallMask = 0x07;
    *value = nibble & kSmallMask;
    if (*value != kSmallMask) return true;
    uint32_t more = 0;
    if (!DicReadNibbleNumber(cursor, &more)) return false;
    *value += more;
    return true;
}

// Called for every entry a lookup decodes, hence inline.
inline EntryHeadRead DicReadEntryHead(NibbleCursor& cursor, EntryHead* head) {
    constexpr uint8_t kHeadListFlag = 0x08;
    constexpr uint8_t kSecondLiteralFlag = 0x08;
    uint8_t first = 0;
    uint8_t second = 0;
    *head = EntryHead{};
    if (!DicReadNibble(cursor, &first)) return EntryHeadRead::kMalformed;
    head->hasList = (first & kHeadListFlag) != 0;
    if (!DicReadSmallNumber(cursor, first, &head->keep)) return EntryHeadRead::kMalformed;
    if (!DicReadNibble(cursor, &second)) return EntryHeadRead::kMalformed;
    head->literal = (second & kSecondLiteralFlag) != 0;
    if (!DicReadSmallNumber(cursor, second, &head->count)) return EntryHeadRead::kMalformed;
    if (head->keep == 0 && head->count == 0) {
        return head->literal ? EntryHeadRead::kMarker : EntryHeadRead::kBlockEnd;
    }
    if (head->hasList && !DicReadNibbleNumber(cursor, &head->list)) return EntryHeadRead::kMalformed;
    return EntryHeadRead::kEntry;
}

// Whether `count` literal characters can be read at the cursor without a
// check each: a literal takes at most 4 nibbles.
inline bool DicLiteralsFit(const NibbleCursor& cursor, uint32_t count) {
    return cursor.next <= cursor.end && cursor.end - cursor.next >= 4 * count;
}

// One literal character in the character-table code, from a cursor the
// caller found to hold it (DicLiteralsFit).
inline uint8_t DicLiteralInBlock(const WordListView& view, NibbleCursor& cursor) {
    auto nibble = [&cursor]() -> uint8_t {
        const uint8_t byte = cursor.bytes[cursor.next / 2];
        return (cursor.next++ % 2 == 0) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0x0F);
    };
    const uint8_t first = nibble();
    if (first < kDicNibbleExtend) return view.charTable[first];
    const uint8_t second = nibble();
    if (second < kDicNibbleExtend) return view.charTable[kDicNibbleExtend + second];
    const uint8_t high = nibble();
    return static_cast<uint8_t>(high << 4 | nibble());
}

// A word in internal letter codes.
struct DictWord {
    uint32_t length = 0;
    uint8_t codes[kMaxWordCodes] = {};
};

// Builds the word of an entry whose head was just read: the first keep
// codes of `previous`, then the literal characters (read from the cursor)
// or the ending record `count`. False when keep exceeds the previous word,
// the word would exceed kMaxWordCodes, the cursor runs out or an ending
// breaks a bound.
bool DicBuildEntryWord(const WordListView& view, NibbleCursor& cursor, const EntryHead& head,
                       const DictWord& previous, DictWord* word);

// The same in place: `word` holds the previous word and becomes the
// entry's. False, with `word` unchanged, on the same faults.
bool DicExtendEntryWord(const WordListView& view, NibbleCursor& cursor, const EntryHead& head, DictWord* word);

// Changes `word` by ending record `ending`. False when the record lies
// outside the image, removes more than the word holds or grows it past
// kMaxWordCodes (the word is then unchanged).
bool DicApplyEnding(const WordListView& view, uint32_t ending, DictWord* word);

struct EndingList {
    uint8_t count = 0;
    uint8_t shortest = 0;
    uint8_t longest = 0;
    const uint8_t* endings = nullptr;  // count ending numbers
};
// Ending list `list`; false when it lies outside the image.
bool DicEndingList(const WordListView& view, uint32_t list, EndingList* out);

// The sync trailer of a dated block: up to 3 points in trailer order.
// Reading stops at a nibble offset of 0 and at one that does not lie among
// the block's entries (below 6 or inside the trailer).
struct SyncPoint {
    uint32_t nibble = 0;
    uint32_t delta = 0;
};
size_t DicReadSyncPoints(const uint8_t* block, uint16_t blockSize, SyncPoint points[kSyncTriples]);

// One entry met by the walk, or one form its ending list generates.
struct WalkedEntry {
    const DictWord* word = nullptr;
    uint32_t entryNumber = 0;
    uint32_t block = 0;
    uint32_t nibble = 0;     // where the entry begins
    uint32_t keep = 0;
    bool generated = false;  // a form of the entry's ending list
    bool hasList = false;    // the entry has an ending list
};

// Walks the word list in file order, record by record of the first-
// character index, calling `visit` for every entry (and, with expandLists,
// every form of its ending list) until it answers false. Answers NLP_RC_OK,
// or NLP_RC_BAD_FORMAT when an entry breaks a bound.
uint16_t DicWalkWordList(const WordListView& view, bool expandLists,
                         const std::function<bool(const WalkedEntry&)>& visit);

}  // namespace nlp

#endif  // NLP_DICT_WORD_LIST_H
