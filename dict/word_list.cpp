// The bounded word-list reader (word_list.h) over the layout described in
// dict_format.h. Used by the loader to check a file's tables and by every
// reader of entries.
#include "dict/word_list.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "nlp.h"

namespace nlp {

namespace {

// Reads a packed word list in place, testing offsets and counts against the image as it goes.
// DicMakeWordListView checks the header and index once and fills a view that points into the
// caller's image, which must outlive it; the other functions work from that view. An entry keeps
// some leading codes of the word before it and adds literals or a numbered ending, so a block is
// decoded forwards from a point where the previous word is empty. DicWalkWordList joins the parts:
// index record, block range, entries, then the forms of each entry's ending list.
constexpr uint8_t kNibbleExtend = kDicNibbleExtend;

// Compares by subtraction because offset + length could wrap. With extent 100 and offset 90 a
// length of 10 fits and 11 does not; length 0 fits even at the very end.
bool Fits(size_t offset, size_t length, size_t extent) { return offset <= extent && length <= extent - offset; }

// One literal character in the character-table code.
bool ReadLiteral(const WordListView& view, NibbleCursor& cursor, uint8_t* code) {
    // A literal takes one, two or four nibbles. A first nibble below kNibbleExtend picks from the
    // start of the table, and a second one below it picks from the part that follows. Two extend
    // nibbles announce a raw code: 4 and 1 after them give 0x41 without the table. On failure the
    // cursor may already have moved.
    uint8_t first = 0;
    if (!DicReadNibble(cursor, &first)) return false;
    if (first < kNibbleExtend) {
        *code = view.charTable[first];
        return true;
    }
    uint8_t second = 0;
    if (!DicReadNibble(cursor, &second)) return false;
    if (second < kNibbleExtend) {
        *code = view.charTable[kNibbleExtend + second];
        return true;
    }
    uint8_t high = 0;
    uint8_t low = 0;
    if (!DicReadNibble(cursor, &high) || !DicReadNibble(cursor, &low)) return false;
    *code = static_cast<uint8_t>(high << 4 | low);
    return true;
}

// Header fields that place blocks after the word list: {block field, count
// field or 0}. A section with count 0 (or a block field of 0) is absent.
struct BlockField {
    size_t block = 0;
    size_t count = 0;
};
constexpr BlockField kFollowingBlocks[] = {
    {hdr::kSection0, hdr::kSection0 + 2},   {hdr::kSection2, hdr::kSection2 + 2},
    {hdr::kSection3, hdr::kSection3 + 2},   {hdr::kSection4, hdr::kSection4 + 2},
    {hdr::kSection5, hdr::kSection5 + 2},   {hdr::kSection6, hdr::kSection6 + 2},
    {hdr::kSection7, hdr::kSection7 + 2},   {hdr::kSection8, hdr::kSection8 + 2},
    {hdr::kSection11, hdr::kSection11 + 2}, {hdr::kSecondaryBlock, hdr::kSecondarySize},
    {hdr::kRuleSection, 0},                 {hdr::kV10Section, 0},
    {hdr::kEmbeddedList, 0},                {hdr::kEngineSection, 0},
};

// One past the last block the word list may take: the first block that the
// header gives to anything after it, else the end of the image.
uint32_t WordListLimit(const WordListView& view) {
    // Takes the smallest block given, so the order of the table does not matter. With 50 blocks, 2
    // of them header blocks, and sections at 40 and 30, the limit is 30.
    uint32_t limit = view.blockCount;
    for (const BlockField& f : kFollowingBlocks) {
        // The block field of a section whose count is 0 is not looked at, so whatever it holds
        // cannot shorten the word list.
        if (f.count != 0 && get16be(view.base + f.count) == 0) continue;
        const uint32_t block = get16be(view.base + f.block);
        if (block > view.headerBlocks && block < limit) limit = block;
    }
    return limit;
}

// Decodes the entries of `block` from nibble `start` (from an empty word)
// up to the block's end: answers the number of entries met (a marker entry
// counts, as it takes an entry number) and whether they ended at the end
// of the entries (not at a damaged one), and leaves the first entry's word
// in `first` (length 0 when the block begins no entry there).
struct BlockCount {
    uint32_t entries = 0;
    bool whole = false;
};
BlockCount CountBlockEntries(const WordListView& view, const uint8_t* block, uint32_t start, DictWord* first) {
    NibbleCursor cursor{block, start, 2u * view.blockSize};
    DictWord word;
    word.length = 0;
    first->length = 0;
    BlockCount count{0, false};
    for (;;) {
        EntryHead head;
        const EntryHeadRead read = DicReadEntryHead(cursor, &head);
        // A marker counts only after a first entry. One at the very start falls through to the
        // return below with 0 entries, which LastRecordEnd takes as the end of the words.
        if (read == EntryHeadRead::kMarker && count.entries != 0) {
            ++count.entries;
            continue;
        }
        if (read == EntryHeadRead::kBlockEnd) count.whole = true;
        if (read != EntryHeadRead::kEntry || !DicExtendEntryWord(view, cursor, head, &word)) return count;
        // Copied now because DicExtendEntryWord changes the word in place for the next entry.
        if (count.entries == 0) *first = word;
        ++count.entries;
    }
}

// One past the last block of the last index record's words (the rule of
// DicMakeWordListView): its first block, then each block that goes on with
// its words.
uint32_t LastRecordEnd(const WordListView& view) {
    // Needs at least one index record, since indexCount - 1 would wrap at 0; DicMakeWordListView
    // calls it only then.
    const IndexRecord record = DicIndexRecord(view, static_cast<uint16_t>(view.indexCount - 1));
    const uint32_t limit = WordListLimit(view);
    // A record that points at no readable word block, as a closing record does, decodes nothing.
    // At or past the limit it gives the limit; below the header blocks it gives headerBlocks.
    if (record.block >= limit || record.block < view.headerBlocks || DicBlock(view, record.block) == nullptr) {
        return std::max<uint32_t>(view.headerBlocks,
                                  std::min(record.nibble == kFirstEntryNibble ? uint32_t{record.block} : record.block + 1u, limit));
    }
    DictWord first;
    BlockCount count = CountBlockEntries(view, DicBlock(view, record.block), record.nibble, &first);
    // The entry number the next block should carry: a record starting at entry 100 with 30 entries
    // in its block expects 130. 0 means not known, after a damaged block or a record without a
    // number, and switches the comparison off.
    uint32_t expected = record.entry != 0 && count.whole ? record.entry + count.entries : 0;
    uint32_t b = record.block + 1u;
    for (; b < limit; ++b) {
        const uint8_t* block = DicBlock(view, b);
        if (block == nullptr) break;
        const uint32_t number = get24be(block);
        if (number != 0 && expected != 0 && number != expected) break;
        count = CountBlockEntries(view, block, kFirstEntryNibble, &first);
        // The block goes on with the record only if its first word begins with the record's code
        // after case folding and the alphabet map. The length must be tested before codes[0] is
        // read.
        if (count.entries == 0 || first.length == 0 || view.alphabetMap[kCaseFold[first.codes[0]]] != record.code) break;
        expected = number != 0 && count.whole ? number + count.entries : 0;
    }
    return b;
}

}  // namespace

// Works on a local view and copies it out at the end, so the caller's view is unchanged on
// failure. The size test comes first because the header fields are read without further checks.
bool DicMakeWordListView(const uint8_t* header, size_t extent, WordListView* view) {
    if (extent < kDictHeaderSize) return false;
    WordListView v{};
    v.base = header;
    v.extent = extent;
    v.blockSize = get16be(header + hdr::kBlockSize);
    // Size 0 must be refused before the division below.
    if (v.blockSize == 0 || v.blockSize > kMaxBlockSize) return false;
    // Rounds down, so a partial last block is not addressable: 10300 bytes in blocks of 1024 give
    // 10 blocks.
    v.blockCount = static_cast<uint32_t>(extent / v.blockSize);
    v.headerBlocks = get16be(header + hdr::kHeaderBlocks);
    if (v.headerBlocks > v.blockCount) return false;
    v.keyLength = get16be(header + hdr::kKeyLength);
    if (v.keyLength > kMaxKeyLength) return false;

    size_t charTable = get16be(header + hdr::kCharTable);
    size_t alphabetMap = get16be(header + hdr::kAlphabetMap);
    size_t alternates = get16be(header + hdr::kAlternates);
    size_t alternateCount = get16be(header + hdr::kAlternateCount);
    v.indexOffset = get16be(header + hdr::kIndex);
    v.indexCount = get16be(header + hdr::kIndexCount);
    v.blockKeys = get16be(header + hdr::kBlockKeys);
    v.endingTable = get16be(header + hdr::kEndingTable);
    v.endingLists = get16be(header + hdr::kEndingLists);
    // The character table, alphabet map, alternates and index are checked in full. For the block
    // keys only the first key is checked, and for the two ending tables only the start;
    // DicBlockKey, DicApplyEnding and DicEndingList check each item they read.
    if (!Fits(charTable, kCharTableSize, extent) || !Fits(alphabetMap, kAlphabetMapSize, extent) ||
        !Fits(alternates, alternateCount * kAlternateRecordSize, extent) ||
        !Fits(v.indexOffset, v.indexCount * kIndexRecordSize, extent) ||
        !Fits(v.blockKeys, v.keyLength, extent) || v.endingTable > extent || v.endingLists > extent) {
        return false;
    }
    v.charTable = header + charTable;
    v.alphabetMap = header + alphabetMap;
    v.alphabetIsCode = true;
    // True only when the map sends each code to itself.
    for (size_t c = 0; c < kAlphabetMapSize; ++c) v.alphabetIsCode = v.alphabetIsCode && v.alphabetMap[c] == c;

    // indexCount stands for a code without a record, so the array must be filled with it before
    // the loop, which then keeps the first record of each code.
    for (uint16_t& first : v.firstRecord) first = v.indexCount;
    for (uint16_t i = 0; i < v.indexCount; ++i) {
        IndexRecord record = DicIndexRecord(v, i);
        // One past the last block is allowed: the closing record stands there.
        if (record.block > v.blockCount) return false;
        // Entries start at kFirstEntryNibble, after the block's own entry number, and the block
        // has two nibbles to a byte.
        if (record.nibble < kFirstEntryNibble || record.nibble >= 2u * v.blockSize) return false;
        if (v.firstRecord[record.code] == v.indexCount) v.firstRecord[record.code] = i;
    }
    // Must come last: it decodes entries, which needs the tables and the checked index above.
    v.wordListEnd = v.indexCount == 0 ? v.headerBlocks : LastRecordEnd(v);
    *view = v;
    return true;
}

// A record is one byte, two 16-bit values and a 24-bit value, all big-endian. The index is not
// tested, so i must be below indexCount.
IndexRecord DicIndexRecord(const WordListView& view, uint16_t i) {
    const uint8_t* p = view.base + view.indexOffset + size_t{i} * kIndexRecordSize;
    return IndexRecord{p[0], get16be(p + 1), get16be(p + 3), get24be(p + 5)};
}

const uint8_t* DicBlock(const WordListView& view, uint32_t block) {
    if (block >= view.blockCount) return nullptr;
    return view.base + size_t{block} * view.blockSize;
}

// A record's end is derived from the next one. From block 5, a next record at the start of block 8
// gives blocks 5 to 7; one at nibble 40 of block 8 gives 5 to 8, and the reader must stop at that
// nibble. The last record has no stop and runs to wordListEnd.
RecordRange DicRecordRange(const WordListView& view, uint16_t i) {
    const IndexRecord record = DicIndexRecord(view, i);
    RecordRange range{record.block, record.block, false, false, 0, 0};
    if (i + 1u < view.indexCount) {
        // The words of the code end where the next record's begin.
        const IndexRecord next = DicIndexRecord(view, static_cast<uint16_t>(i + 1));
        range.stops = true;
        range.stopBlock = next.block;
        range.stopNibble = next.nibble;
        if (next.nibble != kFirstEntryNibble) {
            range.last = next.block;
        } else if (next.block > record.block) {
            range.last = next.block - 1u;
        } else {
            range.empty = true;
        }
    } else if (view.wordListEnd > record.block) {
        range.last = view.wordListEnd - 1u;
    } else {
        range.empty = true;
    }
    return range;
}

// Keys are numbered from the first block after the header blocks: with keyLength 4, the block at
// headerBlocks + 3 has its key 12 bytes into the keys. Blocks outside the word list get null.
const uint8_t* DicBlockKey(const WordListView& view, uint32_t block) {
    if (block < view.headerBlocks || block >= view.wordListEnd) return nullptr;
    size_t offset = view.blockKeys + size_t{block - view.headerBlocks} * view.keyLength;
    if (!Fits(offset, view.keyLength, view.extent)) return nullptr;
    return view.base + offset;
}

// Builds the word apart from the previous one and stores it only on success. The cursor may have
// advanced even when it fails.
bool DicBuildEntryWord(const WordListView& view, NibbleCursor& cursor, const EntryHead& head,
                       const DictWord& previous, DictWord* word) {
    // Keeping more codes than the previous word has would take in codes that were never set.
    if (head.keep > previous.length) return false;
    DictWord built;
    built.length = head.keep;
    std::memcpy(built.codes, previous.codes, head.keep);
    if (head.literal) {
        if (head.count > kMaxWordCodes - built.length) return false;
        for (uint32_t i = 0; i < head.count; ++i) {
            if (!ReadLiteral(view, cursor, &built.codes[built.length])) return false;
            ++built.length;
        }
    } else if (!DicApplyEnding(view, head.count, &built)) {
        return false;
    }
    *word = built;
    return true;
}

// Gives the same word as DicBuildEntryWord but changes it in place, for callers that need no
// separate previous word. On failure the word is as it was before.
bool DicExtendEntryWord(const WordListView& view, NibbleCursor& cursor, const EntryHead& head, DictWord* word) {
    if (head.keep > word->length) return false;
    if (!head.literal) {
        const uint32_t length = word->length;
        // The ending applies to the kept codes alone, so the word is cut first and gets its old
        // length back if the ending fails.
        word->length = head.keep;
        if (DicApplyEnding(view, head.count, word)) return true;
        word->length = length;
        return false;
    }
    if (head.count > kMaxWordCodes - head.keep) return false;
    uint8_t* out = word->codes + head.keep;
    // When the block surely holds the literals they are read without a check
    // each; else each is checked, and the codes they replace are kept to be
    // put back when the block runs out.
    if (DicLiteralsFit(cursor, head.count)) {
        for (uint32_t i = 0; i < head.count; ++i) out[i] = DicLiteralInBlock(view, cursor);
    } else {
        uint8_t replaced[kMaxWordCodes];
        // Only codes within the old length need saving: with length 7, keep 4 and 5 literals,
        // three are saved and the new length is 9. The length is changed last, so a failed read
        // has only these codes to restore.
        const uint32_t kept = word->length - head.keep;
        std::memcpy(replaced, out, kept);
        for (uint32_t i = 0; i < head.count; ++i) {
            if (!ReadLiteral(view, cursor, &out[i])) {
                std::memcpy(out, replaced, kept);
                return false;
            }
        }
    }
    word->length = head.keep + head.count;
    return true;
}

// The table holds a 16-bit offset for each ending, leading to a record of a code count, an
// operation byte and the codes to append. A table offset of 0 means no endings. The word is
// changed only when all steps succeed.
bool DicApplyEnding(const WordListView& view, uint32_t ending, DictWord* word) {
    if (view.endingTable == 0) return false;
    size_t slot = view.endingTable + size_t{ending} * 2;
    if (!Fits(slot, 2, view.extent)) return false;
    size_t record = get16be(view.base + slot);
    if (!Fits(record, 2, view.extent)) return false;
    uint8_t n = view.base[record];
    uint8_t operation = view.base[record + 1];
    if (!Fits(record + 2, n, view.extent)) return false;

    DictWord changed = *word;
    // The two special operations must be tested before the byte is taken as a number of codes to
    // remove. Repeating the last code turns stop into stopp, ready for ing; removing the one
    // before the last turns center into centr; operation 1 cuts make to mak.
    if (operation == kOpRepeatLast) {
        if (changed.length == 0 || changed.length >= kMaxWordCodes) return false;
        changed.codes[changed.length] = changed.codes[changed.length - 1];
        ++changed.length;
    } else if (operation == kOpRemoveBeforeLast) {
        if (changed.length < 2) return false;
        changed.codes[changed.length - 2] = changed.codes[changed.length - 1];
        --changed.length;
    } else {
        if (operation > changed.length) return false;
        changed.length -= operation;
    }
    // Tested after the removal, so a word at full length can still take an ending that is no
    // longer than what was cut.
    if (n > kMaxWordCodes - changed.length) return false;
    std::memcpy(changed.codes + changed.length, view.base + record + 2, n);
    changed.length += n;
    *word = changed;
    return true;
}

// The list's ending numbers are left in the image and out points at them, so it is valid only as
// long as the image. A number is one byte, so a list can name endings 0 to 255.
bool DicEndingList(const WordListView& view, uint32_t list, EndingList* out) {
    if (view.endingLists == 0) return false;
    size_t slot = view.endingLists + size_t{list} * 2;
    if (!Fits(slot, 2, view.extent)) return false;
    size_t record = get16be(view.base + slot);
    if (!Fits(record, 3, view.extent)) return false;
    const uint8_t* p = view.base + record;
    if (!Fits(record + 3, p[0], view.extent)) return false;
    *out = EndingList{p[0], p[1], p[2], p + 3};
    return true;
}

size_t DicReadSyncPoints(const uint8_t* block, uint16_t blockSize, SyncPoint points[kSyncTriples]) {
    // Also keeps the subtraction below from wrapping for a very small block.
    if (blockSize < kSyncTrailerSize + 3) return 0;
    const uint32_t trailerStart = 2u * (blockSize - static_cast<uint32_t>(kSyncTrailerSize));
    size_t count = 0;
    for (size_t i = 0; i < kSyncTriples; ++i) {
        const uint8_t* p = block + blockSize - 3 * (i + 1);  // the 3 bytes ending 3 x i before the last
        // Three bytes hold two 12-bit values: 01 42 10 gives nibble 0x210, that is 528, and the
        // value 0x014, that is 20.
        uint32_t nibble = static_cast<uint32_t>((p[1] & 0x0F) << 8 | p[2]);
        // The triples are read backwards from the block's end, and the first one that points
        // outside the entries ends the reading, so the points before it are still answered.
        if (nibble == 0 || nibble < kFirstEntryNibble || nibble >= trailerStart) break;
        points[count++] = SyncPoint{nibble, static_cast<uint32_t>(p[0] << 4 | p[1] >> 4)};
    }
    return count;
}

// Visits the words in index order. A visitor that answers false ends the walk with NLP_RC_OK, the
// same as a complete walk, so the caller must note the stop itself. The word passed is a local and
// is gone after the visit.
uint16_t DicWalkWordList(const WordListView& view, bool expandLists,
                         const std::function<bool(const WalkedEntry&)>& visit) {
    for (uint16_t r = 0; r < view.indexCount; ++r) {
        const IndexRecord record = DicIndexRecord(view, r);
        const RecordRange range = DicRecordRange(view, r);
        if (range.empty) continue;
        for (uint32_t b = range.first; b <= range.last; ++b) {
            const uint8_t* block = DicBlock(view, b);
            if (block == nullptr) return NLP_RC_BAD_FORMAT;
            NibbleCursor cursor{block, kFirstEntryNibble, 2u * view.blockSize};
            // A block carries the number of its first entry, but the record's own block may be
            // entered midway, so there the record supplies both nibble and number.
            uint32_t entry = get24be(block);
            if (b == record.block) {
                cursor.next = record.nibble;
                entry = record.entry;
            }
            // Starts empty in each block, since no entry keeps codes of a word in the block
            // before.
            DictWord previous{};
            for (;;) {
                // Tested before the head is read, so that the first entry of the next code is not
                // visited twice. The stop counts only in stopBlock; earlier blocks run to their
                // own end.
                if (range.stops && b == range.stopBlock && cursor.next >= range.stopNibble) break;  // the next record's words
                const uint32_t start = cursor.next;
                EntryHead head;
                EntryHeadRead read = DicReadEntryHead(cursor, &head);
                if (read == EntryHeadRead::kBlockEnd) break;
                if (read == EntryHeadRead::kMalformed) return NLP_RC_BAD_FORMAT;
                if (read == EntryHeadRead::kMarker) {
                    // A marker uses up an entry number without a word; skipping the count would
                    // shift the numbers of the entries after it.
                    ++entry;
                    continue;
                }
                DictWord word;
                if (!DicBuildEntryWord(view, cursor, head, previous, &word)) return NLP_RC_BAD_FORMAT;
                if (!visit(WalkedEntry{&word, entry, b, start, head.keep, false, head.hasList})) return NLP_RC_OK;
                if (head.hasList && expandLists) {
                    EndingList list;
                    if (!DicEndingList(view, head.list, &list)) return NLP_RC_BAD_FORMAT;
                    for (uint8_t i = 0; i < list.count; ++i) {
                        // Each form starts again from the entry's own word, not from the form
                        // before it, and all of them share its entry number.
                        DictWord form = word;
                        if (!DicApplyEnding(view, list.endings[i], &form)) return NLP_RC_BAD_FORMAT;
                        if (!visit(WalkedEntry{&form, entry, b, start, head.keep, true, true})) return NLP_RC_OK;
                    }
                }
                // The stored word, not its last expanded form, is what the next entry's keep count
                // refers to.
                previous = word;
                ++entry;
            }
        }
    }
    return NLP_RC_OK;
}

}  // namespace nlp
