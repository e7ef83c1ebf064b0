// The positioning routines of the word-list search (lookup.h): the
// first-character range, the narrowing by block keys, the order check that
// stops a block scan early, the front-coding delta, the prefix filter of
// the candidate mode, the plain result match and the case class of a hit.
// The lookup (lookup.cpp, lookup_decode.cpp) and the word operations call
// them; the structures they read are described in dict_format.h.
#include <cstring>

#include "core/bytes.h"
#include "dict/dict_format.h"
#include "dict/lookup.h"

namespace nlp {

namespace {

constexpr uint8_t kKeyFlag = 0x80;
constexpr uint32_t kPrefixFilterThreshold = 4;  // keep threshold after a rejected candidate
constexpr uint8_t kOpRepeatLast = 0x10;
constexpr uint8_t kOpRemoveBeforeLast = 0x20;

// Header fields that place blocks after the word list: {block field, count
// field or 0}. A section with count 0 (or a block field of 0) is absent.
struct BlockField {
    size_t block;
    size_t count;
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

// The last block of the word list: the block before the first one that the
// header gives to anything after it, else the last block of the image.
uint32_t LastWordListBlock(const WordListView& view) {
    uint32_t limit = view.blockCount;
    for (const BlockField& f : kFollowingBlocks) {
        if (f.count != 0 && get16be(view.base + f.count) == 0) continue;
        const uint32_t block = get16be(view.base + f.block);
        if (block > view.headerBlocks && block < limit) limit = block;
    }
    return limit == 0 ? 0 : limit - 1;
}

inline uint8_t AlphabetOf(const WordListView& view, uint8_t code) { return view.alphabetMap[kCaseFold[code]]; }

}  // namespace

bool DicCurrentView(EngineRequest& request, WordListView* view) {
    const DictDescriptor* d = request.engine->descriptor;
    if (d == nullptr || d->header == nullptr) return false;
    return DicMakeWordListView(d->header, d->extent, view);
}

bool DicFirstCharRange(EngineRequest& request, const WordListView& view, uint8_t code) {
    WordEngine& e = *request.engine;
    e.keyLength = view.keyLength;
    uint16_t i = 0;
    while (i < view.indexCount && DicIndexRecord(view, i).code != code) ++i;
    if (i == view.indexCount) return false;
    const IndexRecord record = DicIndexRecord(view, i);
    e.firstBlock = record.block;
    e.blockOffset = record.nibble;
    e.entryNumber = record.entry;
    e.stopBlock = UINT32_MAX;
    e.stopNibble = 0;
    if (i + 1 < view.indexCount) {
        // The words of the code end where the next record's begin (for the
        // last code that is the closing record, one past the last block).
        const IndexRecord next = DicIndexRecord(view, static_cast<uint16_t>(i + 1));
        e.stopBlock = next.block;
        e.stopNibble = next.nibble;
        if (next.nibble != kFirstEntryNibble) {
            e.lastBlock = next.block;
        } else if (next.block > record.block) {
            e.lastBlock = next.block - 1u;
        } else {
            e.lastBlock = record.block;
            e.firstBlock = record.block + 1u;  // no block holds words of the code
        }
    } else {
        // An index without closing record: the last code's words run to the
        // end of the word list, not only to the end of its first block.
        e.lastBlock = LastWordListBlock(view);
    }
    return true;
}

void DicNarrowBlocks(EngineRequest& request, const WordListView& view) {
    WordEngine& e = *request.engine;
    const uint32_t fullLength = view.keyLength;
    uint32_t k = fullLength;
    if (e.shortKeys && k > 2) k = 2;
    if (e.length == 0) return;
    if (k > e.length - 1) k = e.length - 1;
    if (k == 0) return;
    for (uint32_t b = e.firstBlock; b < e.lastBlock; ++b) {
        const uint8_t* key = DicBlockKey(view, b + 1);
        if (key == nullptr) return;
        int order = 0;
        for (uint32_t i = 0; i < k && order == 0; ++i) {
            const uint8_t code = i == 0 ? static_cast<uint8_t>(key[0] & ~kKeyFlag) : key[i];
            const uint8_t word = e.alphabet[i + 1];
            order = code < word ? -1 : (code > word ? 1 : 0);
        }
        if (order > 0) {
            e.lastBlock = b;
            return;
        }
        if (order < 0 || (k == fullLength && (key[0] & kKeyFlag) == 0)) {
            e.firstBlock = b + 1;
            e.blockOffset = kFirstEntryNibble;
        }
    }
}

EntryOrder DicCheckEntryOrder(EngineRequest& request, const WordListView& view) {
    WordEngine& e = *request.engine;
    uint32_t head = view.keyLength + 1u;
    if (e.entryLength < head) head = e.entryLength;
    const uint32_t n = head < e.length ? head : e.length;
    for (uint32_t i = 1; i < n; ++i) {
        const uint8_t code = AlphabetOf(view, e.entry[i]);
        if (code == e.alphabet[i]) continue;
        if (code < e.alphabet[i]) return EntryOrder::kDiffers;
        e.firstBlock = e.lastBlock + 1;
        return EntryOrder::kBeyond;
    }
    if (e.length < head) {
        e.firstBlock = e.lastBlock + 1;
        return EntryOrder::kBeyond;
    }
    if (e.length < e.entryLength) return EntryOrder::kDiffers;
    return EntryOrder::kPass;
}

bool DicApplyEntryDelta(EngineRequest& request, const uint8_t* record) {
    WordEngine& e = *request.engine;
    const uint8_t count = record[0];
    const uint8_t drop = record[1];
    uint32_t length = e.entryLength;
    uint8_t entry[kDecodedEntrySize];
    std::memcpy(entry, e.entry, kDecodedEntrySize);
    if (drop == kOpRepeatLast) {
        if (length == 0 || length >= kDecodedEntrySize) return false;
        entry[length] = entry[length - 1];
        ++length;
    } else if (drop == kOpRemoveBeforeLast) {
        if (length < 2) return false;
        entry[length - 2] = entry[length - 1];
        --length;
    } else {
        if (drop > length) return false;
        length -= drop;
    }
    if (count > kDecodedEntrySize - length) return false;
    std::memcpy(entry + length, record + 2, count);
    length += count;
    std::memcpy(e.entry, entry, length);
    e.entry[length] = 0;
    e.entryLength = length;
    return true;
}

bool DicPrefixFilter(EngineRequest& request, const WordListView& view) {
    WordEngine& e = *request.engine;
    const uint32_t last = e.length >= 4 ? 3 : 2;  // positions 1..last: the second to third or fourth codes
    auto candidate = [&](uint32_t i) -> int { return i < e.entryLength ? AlphabetOf(view, e.entry[i]) : -1; };
    auto word = [&](uint32_t j) -> int { return j < e.length ? e.alphabet[j] : -2; };
    uint32_t mismatches = 0;
    uint32_t i = 1;
    uint32_t j = 1;
    while (i <= last && j <= last) {
        if (candidate(i) == word(j)) {
            ++i;
            ++j;
            continue;
        }
        ++mismatches;
        if (candidate(i) == word(j + 1) && candidate(i + 1) == word(j)) {
            i += 2;  // neighbours exchanged
            j += 2;
        } else if (candidate(i) == word(j + 1)) {
            ++j;  // the candidate lacks a code of the word
        } else if (candidate(i + 1) == word(j)) {
            ++i;  // the candidate has a code more
        } else {
            ++i;
            ++j;
        }
    }
    e.mismatchCount = mismatches;
    if (mismatches <= e.mismatchLimit) return false;
    e.statusWord |= kStFilterRejected;
    e.keepThreshold = kPrefixFilterThreshold;
    return true;
}

void WrdMatchResult(EngineRequest& request) {
    WordEngine& e = *request.engine;
    const uint32_t n = e.entryLength;
    if (n == 0 || n > e.length) return;
    if (kCaseFold[e.entry[0]] != e.folded[0]) return;
    if (std::memcmp(e.entry + 1, e.folded + 1, n - 1) != 0) return;
    e.statusWord |= kStFound;
}

uint8_t WrdCaseClass(EngineRequest& request, uint32_t entryNumber) {
    WordEngine& e = *request.engine;
    e.hitCaseClass = 0;
    const DictDescriptor* d = e.descriptor;
    if (d == nullptr || d->header == nullptr || d->blockSize == 0 || d->extent < kDictHeaderSize) return 0;
    const uint8_t* header = d->header;
    const size_t blockSize = d->blockSize;
    const size_t block = get16be(header + hdr::kSection0);
    const size_t count = get16be(header + hdr::kSection0 + 2);
    if (count == 0 || block * blockSize > d->extent || count * blockSize > d->extent - block * blockSize) return 0;

    // The table: u16 data-block count, then the first entry number of each.
    const uint8_t* table = header + block * blockSize;
    const size_t tableBytes = count * blockSize;
    const size_t pages = get16be(table);
    if (pages == 0 || kCaseTableEntries + kCaseTableEntrySize * pages > tableBytes) return 0;
    size_t low = 0;
    size_t high = pages;  // the page is the last one whose first entry is not above the number
    while (high - low > 1) {
        const size_t mid = (low + high) / 2;
        if (get24be(table + kCaseTableEntries + kCaseTableEntrySize * mid) <= entryNumber) {
            low = mid;
        } else {
            high = mid;
        }
    }
    const uint32_t pageFirst = get24be(table + kCaseTableEntries + kCaseTableEntrySize * low);
    if (pageFirst > entryNumber) return 0;

    const size_t dataBlock = block + count + low;
    if (dataBlock * blockSize > d->extent || blockSize > d->extent - dataBlock * blockSize) return 0;
    const uint8_t* data = header + dataBlock * blockSize;
    const size_t marks = data[0];
    const size_t codesStart = 1 + kCaseMarkSize * marks;
    if (codesStart > blockSize) return 0;

    // Start at the sub-index mark nearest below the entry.
    uint32_t entry = pageFirst - 1;  // the entry before the first code
    uint32_t nibble = static_cast<uint32_t>(2 * codesStart);
    for (size_t m = 0; m < marks; ++m) {
        const uint8_t* mark = data + 1 + kCaseMarkSize * m;
        const uint32_t markEntry = pageFirst + get16be(mark);
        const uint32_t markNibble = get16be(mark + 2);
        if (markEntry > entryNumber) break;
        if (markNibble < 2 * codesStart || markNibble >= 2 * blockSize) break;
        entry = markEntry - 1;
        nibble = markNibble;
    }
    NibbleCursor cursor{data, nibble, static_cast<uint32_t>(2 * blockSize)};
    uint8_t code = 0;
    while (DicReadNibble(cursor, &code)) {
        if (code < kCaseEntryStart) continue;
        if (++entry == entryNumber) {
            e.hitCaseClass = code & kCaseClassMask;
            return static_cast<uint8_t>(e.hitCaseClass);
        }
        if (entry > entryNumber) break;
    }
    return 0;
}

}  // namespace nlp
