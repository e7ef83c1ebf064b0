// The positioning routines of the word-list search (lookup.h): the
// first-character range, the narrowing by block keys, the order check that
// stops a block scan early, the front-coding delta, the prefix filter of
// the candidate mode, the plain result match and the case class of a hit.
// The lookup (lookup.cpp, lookup_decode.cpp) and the word operations call
// them; the structures they read are described in dict_format.h.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/lookup.h"

namespace nlp {

namespace {

constexpr uint8_t kKeyFlag = 0x80;
constexpr uint32_t kPrefixFilterThreshold = 4;  // keep threshold after a rejected candidate

inline uint8_t AlphabetOf(const WordListView& view, uint8_t code) { return view.alphabetMap[kCaseFold[code]]; }

// Marks in the view the blocks whose keys the narrowing may halve over:
// the blocks the first-character ranges reach, up to the last key inside
// the image, and among them the descents (a key before the key of the block
// before). More descents than the view holds leave every key to be read one
// by one. One pass over the keys.
void MarkOrderedKeys(WordListView& view) {
    view.orderedLow = 0;
    view.orderedHigh = 0;
    view.descentCount = 0;
    if (view.keyLength == 0 || view.indexCount == 0) return;
    uint32_t low = UINT32_MAX;
    uint32_t high = 0;
    for (uint16_t first : view.firstRecord) {
        if (first >= view.indexCount) continue;
        const RecordRange range = DicRecordRange(view, first);
        if (range.empty || range.last <= range.first) continue;  // a range of one block is never narrowed
        if (range.first < low) low = range.first;
        if (range.last > high) high = range.last;
    }
    if (low >= high) return;
    const uint8_t* previous = nullptr;
    uint32_t b = low + 1;
    for (; b <= high; ++b) {
        const uint8_t* key = DicBlockKey(view, b);
        if (key == nullptr) break;
        if (previous != nullptr) {
            const uint8_t a = previous[0] & ~kKeyFlag;
            const uint8_t c = key[0] & ~kKeyFlag;
            if (a > c || (a == c && std::memcmp(previous + 1, key + 1, view.keyLength - 1u) > 0)) {
                if (view.descentCount == kMaxKeyDescents) {
                    view.descentCount = 0;
                    return;
                }
                view.descents[view.descentCount++] = b;
            }
        }
        previous = key;
    }
    view.orderedLow = low;
    view.orderedHigh = b - 1;
}

// Whether the narrowing of firstBlock .. lastBlock may halve its range: it
// reads the keys of blocks first + 1 .. last, and these must ascend.
bool HalvingAllowed(const WordListView& view, uint32_t first, uint32_t last) {
    if (first >= last || first < view.orderedLow || last > view.orderedHigh) return false;
    const uint32_t* end = view.descents + view.descentCount;
    const uint32_t* descent = std::lower_bound(view.descents, end, first + 2);
    return descent == end || *descent > last;
}

// -1, 0 or 1: the first k codes of the key against the work word's
// alphabet codes 2..k+1.
inline int KeyOrder(const uint8_t* key, const uint8_t* alphabet, uint32_t k) {
    for (uint32_t i = 0; i < k; ++i) {
        const uint8_t code = i == 0 ? static_cast<uint8_t>(key[0] & ~kKeyFlag) : key[i];
        const uint8_t word = alphabet[i + 1];
        if (code != word) return code < word ? -1 : 1;
    }
    return 0;
}

}  // namespace

const WordListView* DicDescriptorView(DictDescriptor* d) {
    if (d == nullptr || d->header == nullptr) return nullptr;
    WordListViewCache& cache = d->wordListView;
    if (cache.header != d->header || cache.extent != d->extent) {
        cache.valid = DicMakeWordListView(d->header, d->extent, &cache.view);
        if (cache.valid) MarkOrderedKeys(cache.view);
        cache.header = d->header;
        cache.extent = d->extent;
    }
    return cache.valid ? &cache.view : nullptr;
}

bool DicCurrentView(EngineRequest& request, WordListView* view) {
    const WordListView* made = DicDescriptorView(request.engine->descriptor);
    if (made == nullptr) return false;
    *view = *made;
    return true;
}

bool DicFirstCharRange(EngineRequest& request, const WordListView& view, uint8_t code) {
    WordEngine& e = *request.engine;
    e.keyLength = view.keyLength;
    const uint16_t i = view.firstRecord[code];
    if (i >= view.indexCount) return false;
    const IndexRecord record = DicIndexRecord(view, i);
    const RecordRange range = DicRecordRange(view, i);
    e.firstBlock = range.first;
    e.lastBlock = range.last;
    e.blockOffset = record.nibble;
    e.entryNumber = record.entry;
    e.stopBlock = range.stops ? range.stopBlock : UINT32_MAX;
    e.stopNibble = range.stops ? range.stopNibble : 0;
    if (range.empty) e.firstBlock = range.last + 1u;  // no block holds words of the code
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
    // The key of block b + 1 decides about block b: a key after the word
    // ends the range at b; a key before it (or equal over all K codes,
    // without the flag that the word runs on from the block before) starts
    // the range at b + 1.
    auto moves = [&](const uint8_t* key, int order) {
        return order < 0 || (order == 0 && k == fullLength && (key[0] & kKeyFlag) == 0);
    };
    if (!HalvingAllowed(view, e.firstBlock, e.lastBlock)) {
        for (uint32_t b = e.firstBlock; b < e.lastBlock; ++b) {
            const uint8_t* key = DicBlockKey(view, b + 1);
            if (key == nullptr) return;
            const int order = KeyOrder(key, e.alphabet, k);
            if (order > 0) {
                e.lastBlock = b;
                return;
            }
            if (moves(key, order)) {
                e.firstBlock = b + 1;
                e.blockOffset = kFirstEntryNibble;
            }
        }
        return;
    }
    // Ordered keys: the blocks whose key sorts before the word come first,
    // then those equal to it, then those after it. The first boundary is
    // halved for; the run of equal keys, mostly short, is galloped over;
    // only that run is walked (back from its end) for the last block that
    // moves the start, and only when its keys are compared in full.
    const uint32_t first = e.firstBlock;
    const uint32_t last = e.lastBlock;
    auto orderAt = [&](uint32_t b) { return KeyOrder(DicBlockKey(view, b + 1), e.alphabet, k); };
    auto partition = [&](uint32_t low, uint32_t high, int below) {  // the first b in [low, high) with order >= below
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (orderAt(mid) < below) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        return low;
    };
    const uint32_t equal = partition(first, last, 0);
    uint32_t after = equal;  // the first block whose key sorts after the word, or last
    if (after < last && orderAt(after) == 0) {
        uint32_t step = 1;
        uint32_t probe = after + 1;
        while (probe < last && orderAt(probe) == 0) {
            after = probe;
            probe = last - probe > step ? probe + step : last;
            step *= 2;
        }
        after = partition(after + 1, probe, 1);
    }
    uint32_t start = equal;  // one past the last block that moves the start
    for (uint32_t b = after; k == fullLength && b > equal; --b) {
        if (moves(DicBlockKey(view, b), 0)) {
            start = b;
            break;
        }
    }
    if (start > first) {
        e.firstBlock = start;
        e.blockOffset = kFirstEntryNibble;
    }
    if (after < last) e.lastBlock = after;
}

EntryOrder DicCheckEntryOrder(EngineRequest& request, const WordListView& view, const uint8_t* entry,
                              uint32_t entryLength, uint32_t* differsAt) {
    WordEngine& e = *request.engine;
    if (differsAt != nullptr) *differsAt = 0;
    uint32_t head = view.keyLength + 1u;
    if (entryLength < head) head = entryLength;
    const uint32_t n = head < e.length ? head : e.length;
    for (uint32_t i = 1; i < n; ++i) {
        const uint8_t code = AlphabetOf(view, entry[i]);
        if (code == e.alphabet[i]) continue;
        if (code < e.alphabet[i]) {
            if (differsAt != nullptr) *differsAt = i;
            return EntryOrder::kDiffers;
        }
        e.firstBlock = e.lastBlock + 1;
        return EntryOrder::kBeyond;
    }
    if (e.length < head) {
        e.firstBlock = e.lastBlock + 1;
        return EntryOrder::kBeyond;
    }
    if (e.length < entryLength) return EntryOrder::kDiffers;
    return EntryOrder::kPass;
}

EntryOrder DicCheckEntryOrder(EngineRequest& request, const WordListView& view) {
    const WordEngine& e = *request.engine;
    return DicCheckEntryOrder(request, view, e.entry, e.entryLength, nullptr);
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

namespace {

// The class of form `counter` of entry `entry` in the alternatives that
// follow the case table's entry numbers (dict_format.h); false when the
// form has none.
bool AlternativeClass(const uint8_t* table, size_t tableBytes, size_t pages, uint32_t entry, uint32_t counter,
                      uint32_t* cls) {
    const size_t start = kCaseTableEntries + kCaseTableEntrySize * pages;
    if (counter > UINT8_MAX || tableBytes - start < kCaseAlternativeCountSize) return false;
    const size_t count = get24be(table + start);
    const uint8_t* records = table + start + kCaseAlternativeCountSize;
    if (count == 0 || count > (tableBytes - start - kCaseAlternativeCountSize) / kCaseAlternativeSize) return false;
    const uint64_t key = uint64_t{entry} << 8 | counter;
    size_t low = 0;
    size_t high = count;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const uint8_t* r = records + kCaseAlternativeSize * mid;
        const uint64_t at = uint64_t{get24be(r)} << 8 | r[3];
        if (at == key) {
            *cls = r[4] & kCaseClassMask;
            return true;
        }
        if (at < key) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return false;
}

}  // namespace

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
    if (e.endingCounter != 0 && AlternativeClass(table, tableBytes, pages, entryNumber, e.endingCounter, &e.hitCaseClass)) {
        return static_cast<uint8_t>(e.hitCaseClass);
    }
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
