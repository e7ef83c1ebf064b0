// Reading the Hebrew speller's root-and-pattern data (layout in
// he_roots.h): affix tables and their analysis lists, affix and feature
// codes, root records from the index and the root area, pattern cells and
// pattern records. Everything is read in place, big-endian, within the
// section it belongs to.
#include "morph/he_roots.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"

namespace nlp {

namespace {

// A nested table opens with ten 16-bit offsets, one for each key length from 0 to 9, so the header
// takes 20 bytes.
constexpr size_t kNestedLists = 10;
constexpr size_t kMaxPrefix = 6;
constexpr size_t kMaxShortSuffix = 2;
constexpr size_t kMaxLongSuffix = 4;
constexpr size_t kRootIndexRecord = 5;
constexpr size_t kSkeletonMax = 4;
// Seven prefix kinds times 20 columns times seven stem lengths; HePatternRange computes its cell
// number from the same three factors.
constexpr uint32_t kPatternCells = 980;
constexpr uint32_t kRootBlockBoundary = 512;
constexpr uint8_t kYod = 0x89;
constexpr uint8_t kVav = 0x85;
constexpr uint8_t kSpace = ' ';

// Sub-list k of a nested table: [*begin, *end) from the section start.
bool SubList(const HeBytes& s, size_t k, uint32_t* begin, uint32_t* end) {
    // The tenth list has no following offset to end it, so it runs to the end of the section.
    if (s.data == nullptr || s.size < 2 * kNestedLists || k >= kNestedLists) return false;
    *begin = get16be(s.data + 2 * k);
    *end = k + 1 < kNestedLists ? get16be(s.data + 2 * (k + 1)) : s.size;
    return *begin <= *end && *end <= s.size;
}

// Finds the k letters among the first `count` records of k + 2 bytes at
// `records`: the record's index, or -1.
long FindRecord(const uint8_t* records, uint32_t count, const uint8_t* letters, size_t k) {
    // Each record is its k letters followed by a 16-bit value. The halving search relies on the
    // records standing in ascending byte order; unsorted ones would be missed.
    const size_t width = k + 2;
    uint32_t low = 0, high = count;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const int c = std::memcmp(records + mid * width, letters, k);
        if (c == 0) return static_cast<long>(mid);
        if (c < 0) low = mid + 1;
        else high = mid;
    }
    return -1;
}

uint32_t EntryWidth(int table) { return table == kHePrefixes ? 2 : (table == kHeShortSuffixes ? 3 : 4); }

// A list is a count byte followed by that many entries of the table's width. A list that does not
// fit yields an empty one, so callers can loop over the count without checking bounds again.
HeAffixList ListAt(const HeBytes& s, uint32_t offset, int table) {
    HeAffixList list;
    // Offset 0 would point into the table's own header, so it serves as the mark for no list.
    if (offset == 0 || offset >= s.size) return list;
    const uint32_t width = EntryWidth(table);
    const uint32_t count = s.data[offset];
    // For example, three short-suffix entries at offset 40 need 1 + 3 * 3 bytes, so the section
    // must hold at least 50.
    if (offset + 1 + uint64_t{count} * width > s.size) return list;
    list.entries = s.data + offset + 1;
    list.count = count;
    list.width = width;
    return list;
}

}  // namespace

// Fills data with views into index and rootArea; nothing is copied, so both buffers must outlive
// data and the pointers later taken from it.
void HeBindRootData(const uint8_t* index, uint32_t size, const uint32_t offsets[kHeIndexSections],
                    const uint8_t* rootArea, uint32_t rootAreaSize, uint32_t available, HeRootData* data) {
    *data = HeRootData{};
    // A section ends where the next section after its start begins, or at
    // the end of the index.
    uint32_t sorted[kHeIndexSections] = {};
    // Insertion sort of the starts: the sections need not lie in the order of their numbers, yet
    // each needs its nearest following start as its end.
    for (size_t q = 0; q < kHeIndexSections; ++q) {
        size_t at = q;
        for (; at > 0 && sorted[at - 1] > offsets[q]; --at) sorted[at] = sorted[at - 1];
        sorted[at] = offsets[q];
    }
    auto section = [&](size_t r) {
        HeBytes s;
        const uint32_t start = offsets[r];
        if (index == nullptr || start >= size) return s;
        uint32_t end = size;
        for (size_t q = 0; q < kHeIndexSections; ++q) {
            // Strictly greater, so sections sharing a start also share their extent: with starts
            // 0, 100, 100 and 300, both middle ones cover 100 to 300. A start beyond the index
            // leaves the end at size.
            if (sorted[q] > start) {
                if (sorted[q] < end) end = sorted[q];
                break;
            }
        }
        s.data = index + start;
        s.size = end - start;
        return s;
    };
    for (int t = 0; t < 3; ++t) data->affixes[t] = section(static_cast<size_t>(t));
    data->pools = section(3);
    data->codes = section(4);
    data->features = section(5);
    data->rootOffsets = section(6);
    data->skeletons = section(7);
    data->patterns = section(8);
    data->lengthCodes = section(9);
    data->cells = section(10);
    const HeBytes count = section(11);
    // With a count of 0 the root index search finds nothing, and HeFindRootRecords goes on to the
    // skeleton table.
    data->rootCount = count.size >= 2 ? get16be(count.data) : 0;
    data->rootIndex = section(12);
    data->rootArea.data = rootArea;
    // The view covers just the bytes that are really available, while rootAreaSize keeps the
    // declared size; HeFindRootRecords tests a block against both.
    data->rootArea.size = rootArea != nullptr ? std::min(rootAreaSize, available) : 0;
    data->rootAreaSize = rootAreaSize;
}

// The list for having no affix: sub-list 0 has keys of zero letters, so its first record is a bare
// 16-bit list offset. Long suffixes have no such list.
HeAffixList HeEmptyAffixList(const HeRootData& data, int table) {
    if (table == kHeLongSuffixes) return HeAffixList{};
    const HeBytes& s = data.affixes[table];
    uint32_t begin = 0, end = 0;
    if (!SubList(s, 0, &begin, &end) || end - begin < 2) return HeAffixList{};
    return ListAt(s, get16be(s.data + begin), table);
}

// Sets listed when the letters are in the table, even if their analysis list turns out empty. The
// longest-match searches depend on that difference.
HeAffixList HeAffixListOf(const HeRootData& data, int table, const uint8_t* letters, size_t length, bool* listed) {
    *listed = false;
    const HeBytes& s = data.affixes[table];
    uint32_t begin = 0, end = 0;
    if (length == 0 || !SubList(s, length, &begin, &end)) return HeAffixList{};
    const long i = FindRecord(s.data + begin, static_cast<uint32_t>((end - begin) / (length + 2)), letters, length);
    if (i < 0) return HeAffixList{};
    *listed = true;
    return ListAt(s, get16be(s.data + begin + static_cast<size_t>(i) * (length + 2) + length), table);
}

// Tries six letters down to one and stops at the first listed prefix, even one with an empty list.
// With no match, the length is 0 and the list is that of the empty prefix.
void HeLongestPrefix(const HeRootData& data, const uint8_t* word, size_t end, size_t* length, HeAffixList* list) {
    for (size_t n = std::min(end, kMaxPrefix); n > 0; --n) {
        bool listed = false;
        const HeAffixList found = HeAffixListOf(data, kHePrefixes, word, n, &listed);
        if (listed) {
            *length = n;
            *list = found;
            return;
        }
    }
    *length = 0;
    *list = HeEmptyAffixList(data, kHePrefixes);
}

void HeLongestSuffix(const HeRootData& data, const uint8_t* word, size_t wordLength, size_t* start, size_t* length,
                     HeAffixList* list, int table) {
    const size_t most = table == kHeLongSuffixes ? kMaxLongSuffix : kMaxShortSuffix;
    // At least one letter stays in front of the suffix: a three-letter word is tried with two
    // letters at most, even in the long table. Words of one letter or none go straight to the
    // empty suffix.
    for (size_t n = wordLength > 0 ? std::min(wordLength - 1, most) : 0; n > 0; --n) {
        bool listed = false;
        const HeAffixList found = HeAffixListOf(data, table, word + wordLength - n, n, &listed);
        if (listed) {
            *start = wordLength - n;
            *length = n;
            *list = found;
            return;
        }
    }
    *start = wordLength;
    *length = 0;
    *list = HeEmptyAffixList(data, table);
}

// Null for an index beyond the section; HeMergeCodes accepts that null and refuses the merge.
const uint8_t* HeAffixCodeAt(const HeRootData& data, uint32_t i) {
    const uint64_t at = uint64_t{i} * kHeAffixCodeSize;
    return at + kHeAffixCodeSize <= data.codes.size ? data.codes.data + at : nullptr;
}

const uint8_t* HeFeatureCodeAt(const HeRootData& data, uint32_t i) {
    const uint64_t at = uint64_t{i} * kHeFeatureCodeSize;
    return at + kHeFeatureCodeSize <= data.features.size ? data.features.data + at : nullptr;
}

// Combines two codes that agree. The first bytes must be equal; in the next three, '0' fits
// anything and yields to the other side's value. The fifth is taken from a without comparison, so
// the order of arguments matters: 10203 with 11205 gives 11203. On failure merged is left
// untouched.
bool HeMergeCodes(const uint8_t* a, const uint8_t* b, HeAffixCode* merged) {
    if (a == nullptr || b == nullptr || a[0] != b[0]) return false;
    for (size_t i = 1; i < 4; ++i) {
        if (a[i] != b[i] && a[i] != '0' && b[i] != '0') return false;
    }
    merged->c[0] = a[0];
    merged->c[4] = a[4];
    for (size_t i = 1; i < 4; ++i) merged->c[i] = a[i] != '0' ? a[i] : b[i];
    return true;
}

// Answers 0 with the range of root records for the stem, 1 when there is none, or kHeReadFailed
// when the block lies outside the root area. The range is set only on 0 and may be empty.
uint16_t HeFindRootRecords(const HeRootData& data, const HeRootSplit& split, HeRootRange* range) {
    uint8_t skeleton[kSkeletonMax] = {kSpace, kSpace, kSpace, kSpace};
    size_t n = 0;
    for (size_t i = split.stemStart(); i < split.suffixStart(); ++i) {
        const uint8_t letter = split.word[i];
        // Yod and vav are left out of the key, so stems differing only in these letters reach the
        // same records. A fifth remaining letter ends the search.
        if (letter == kYod || letter == kVav) continue;
        if (n == kSkeletonMax) return 1;
        skeleton[n++] = letter;
    }
    // A stem made of nothing but yod and vav, or an empty one, is looked up under a single vav.
    if (n == 0) skeleton[n++] = kVav;

    // Index keys are always three bytes, so shorter skeletons match through their trailing spaces.
    // A skeleton not found here still gets its chance in the skeleton table below.
    if (n <= 3) {
        const HeBytes& s = data.rootIndex;
        const uint32_t count = data.rootCount;
        // One record beyond the count is required because a root's records end where the next
        // index record's offset points.
        if (s.data != nullptr && (uint64_t{count} + 1) * kRootIndexRecord <= s.size) {
            const long i = FindRecord(s.data, count, skeleton, 3);
            if (i >= 0) {
                const uint8_t* r = s.data + static_cast<size_t>(i) * kRootIndexRecord;
                const uint32_t from = get16be(r + 3);
                const uint32_t to = get16be(r + kRootIndexRecord + 3);
                if (from > to || to > s.size) return 1;
                range->start = s.data + from;
                // Rounds down to whole records, so a loop stepping by the record size meets end
                // exactly.
                range->end = s.data + from + (to - from) / kHeRootRecordSize * kHeRootRecordSize;
                return 0;
            }
        }
    }

    const HeBytes& s = data.skeletons;
    uint32_t begin = 0, end = 0;
    if (!SubList(s, n, &begin, &end)) return 1;
    const uint32_t records = static_cast<uint32_t>((end - begin) / (n + 2));
    if (records < 2) return 1;
    // The last record is kept out of the search: it serves only to supply the end offset of the
    // one before it.
    const long i = FindRecord(s.data + begin, records - 1, skeleton, n);
    if (i < 0) return 1;
    if (data.rootOffsets.size < 4 * (kSkeletonMax + 1)) return 1;
    const uint8_t* r = s.data + begin + static_cast<size_t>(i) * (n + 2);
    const uint32_t from = get16be(r + n);
    const uint32_t to = get16be(r + (n + 2) + n);
    // Offsets in the skeleton table are relative to a base chosen by skeleton length, held as
    // 32-bit values in rootOffsets; hence the 20 bytes required above for lengths 0 to 4.
    const uint64_t offset = uint64_t{from} + get32be(data.rootOffsets.data + 4 * n);
    const uint64_t blockEnd = offset + (to >= from ? to - from : 0);
    if (to < from || blockEnd > data.rootAreaSize || blockEnd > data.rootArea.size) {
        return kHeReadFailed;
    }
    const uint8_t* start = data.rootArea.data + offset;
    const uint8_t* stop = start + (to - from) / kHeRootRecordSize * kHeRootRecordSize;
    // Only a block ending on a multiple of 512 is scanned for filler: the first record starting
    // with a space, after the block's first record, ends the range.
    if (blockEnd % kRootBlockBoundary == 0) {
        for (const uint8_t* p = start + kHeRootRecordSize; p < stop; p += kHeRootRecordSize) {
            if (p[0] == kSpace) {
                stop = p;
                break;
            }
        }
    }
    range->start = start;
    range->end = stop;
    return 0;
}

bool HePatternRange(const HeRootData& data, uint32_t prefixKind, uint32_t column, size_t stemLength, uint32_t* first,
                    uint32_t* last) {
    if (prefixKind > 6 || column >= kHeAnyColumn || stemLength < 1 || stemLength > 7) return false;
    if (data.cells.size < 2 * kPatternCells) return false;
    // For example, prefix kind 2, column 3 and stem length 4 give (3 + 40) * 7 + 3 = cell 304.
    const uint32_t cell = (column + 20 * prefixKind) * 7 + static_cast<uint32_t>(stemLength) - 1;
    const uint32_t value = get16be(data.cells.data + 2 * cell);
    if (value >= kHeNoPatterns) return false;
    int64_t end = kHeNoPatterns - 1;
    if (cell + 1 < kPatternCells) {
        const uint32_t next = get16be(data.cells.data + 2 * (cell + 1));
        // A cell's patterns stop just before the next cell's start. A next value above
        // kHeNoPatterns marks a cell without patterns but still carries a start, raised by 30000:
        // 30250 gives 249 as the last pattern.
        end = next > kHeNoPatterns ? int64_t{next} - 30001 : int64_t{next} - 1;
    }
    const int64_t records = data.patterns.size / kHePatternRecordSize;
    // Signed arithmetic lets an empty pattern table or a next start of 0 give -1, which the
    // following test rejects.
    end = std::min(end, records - 1);
    if (end < value) return false;
    *first = value;
    *last = static_cast<uint32_t>(end);
    return true;
}

// Fills the four strings of pattern i from the pools. They are not zero-terminated and point into
// the index, so lengths must be used with them. On false, instance may already be partly filled.
bool HeResolvePattern(const HeRootData& data, uint32_t i, HePatternInstance* instance, uint32_t* codeIndex) {
    const uint64_t at = uint64_t{i} * kHePatternRecordSize;
    if (at + kHePatternRecordSize > data.patterns.size) return false;
    const uint8_t* r = data.patterns.data + at;
    // Byte 4 selects a group of four digits, the lengths of the four strings.
    const uint64_t code = uint64_t{r[4]} * 4;
    if (code + 4 > data.lengthCodes.size || data.pools.size < 2 * kNestedLists) return false;
    for (size_t k = 0; k < 4; ++k) {
        const uint8_t digit = data.lengthCodes.data[code + k];
        if (digit < '0' || digit > '9') return false;
        const uint32_t length = digit - '0';
        // Strings of one length lie back to back in their pool: with length 3, ordinal 5 and a
        // pool starting at 200, the string begins at 215.
        const uint64_t start = get16be(data.pools.data + 2 * length) + uint64_t{r[k]} * length;
        if (start + length > data.pools.size) return false;
        instance->strings[k] = data.pools.data + start;
        instance->lengths[k] = static_cast<uint8_t>(length);
    }
    *codeIndex = r[5];
    return true;
}

}  // namespace nlp
