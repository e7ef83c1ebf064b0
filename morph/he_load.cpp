// The Hebrew speller's open and close, the index load (command 1) and its
// release (command 2), the frequency table and the block of a key. The
// section (format in he_engine.h) is read from the dictionary's loaded
// image: a read that starts outside it answers 5 (the seek failed), one
// that runs past its end 58. Every section offset, table and count of the
// index is checked against the index area before it is used, and the
// big-endian values are read where they lie.
#include <cstring>
#include <initializer_list>

#include "base/bytes.h"
#include "base/memory.h"
#include "morph/he_engine.h"
#include "morph/he_index.h"
#include "morph/he_userlist.h"

namespace nlp {

namespace {

// The bytes [offset, offset + size) of the image, or the status of a read
// that cannot have them.
uint16_t ReadImage(const HeContext& c, uint64_t offset, uint64_t size, const uint8_t** out) {
    *out = nullptr;
    // An offset equal to the image size passes here and fails below unless size is 0. This test
    // also keeps the subtraction in the next one from wrapping.
    if (offset > c.imageSize) return kHeSeekFailed;
    if (size > c.imageSize - offset) return kHeReadFailed;
    *out = c.image + offset;
    return kHeFound;
}

// True when `size` bytes at index offset `at` lie in the index area.
bool InIndex(const HeContext& c, uint64_t at, uint64_t size) { return at <= c.indexSize && size <= c.indexSize - at; }

// Does no check of its own: the offset must already have passed IndexValid's first loop, and the
// bytes read behind it need an InIndex test.
const uint8_t* Section(const HeContext& c, int record) { return c.index + c.sections[record]; }

// The sizes the load needs from the sections it reads; the nested tables'
// ten offsets must point into the index area.
bool IndexValid(HeContext& c) {
    // The strict bound leaves at least one byte in each section, so an empty index area is refused
    // here.
    for (uint32_t offset : c.sections) {
        if (offset >= c.indexSize) return false;
    }
    if (c.sections[kHePrefixTable] != 0) return false;
    static constexpr struct {
        int record = 0;
        uint32_t size = 0;
    } kFixed[] = {{kHePoolOffsets, 20}, {kHeRootOffsets, 20}, {kHePatternTable, 1960}, {kHeRootCount, 2},
                  {kHeMemoryKeys, 36},  {kHeKeyCount, 2},     {kHeBases, 4 * kHeBaseCount}};
    for (const auto& f : kFixed) {
        if (!InIndex(c, c.sections[f.record], f.size)) return false;
    }
    // Each nested table opens with ten 16-bit offsets, 20 bytes, counted from the table's own
    // start. They are tested with size 0, so one that points exactly to the end of the area
    // passes.
    for (int nested : {0, 1, 2, static_cast<int>(kHeSkeletonTable)}) {
        if (!InIndex(c, c.sections[nested], 20)) return false;
        for (int k = 0; k < 10; ++k) {
            if (!InIndex(c, uint64_t{c.sections[nested]} + get16be(Section(c, nested) + 2 * k), 0)) return false;
        }
    }
    // The root index has one 5-byte record more than the stored count: a count of 3 needs 20
    // bytes.
    const uint32_t roots = uint32_t{get16be(Section(c, kHeRootCount))} + 1;
    if (!InIndex(c, c.sections[kHeRootIndex], uint64_t{roots} * 5)) return false;

    const uint16_t keys = get16be(Section(c, kHeKeyCount));
    // The count is kept as a signed 16-bit number. A larger one would turn negative, and the key
    // search would find nothing.
    if (keys > 0x7FFF) return false;
    if (!InIndex(c, c.sections[kHeKeyTable], uint64_t{keys} * kHeKeySize)) return false;
    if (!InIndex(c, c.sections[kHeKeyOffsets], uint64_t{keys} * 2)) return false;
    const uint8_t* alphabet = Section(c, kHeAlphabet);
    const uint32_t room = c.indexSize - c.sections[kHeAlphabet];
    uint32_t n = 0;
    while (n < room && alphabet[n] != 0) ++n;
    // Reaching the end of the area means the alphabet has no closing zero. The limit on n is there
    // because letter p's blocks end where those of p + 1 begin, so n letters need n + 1 bases.
    if (n == room || n >= kHeBaseCount) return false;  // base[p + 1] must exist
    c.keyCount = static_cast<int16_t>(keys);
    c.keys = Section(c, kHeKeyTable);
    c.keyOffsets = Section(c, kHeKeyOffsets);
    c.alphabet = alphabet;
    c.alphabetLength = n;
    for (size_t p = 0; p < kHeBaseCount; ++p) c.bases[p] = get32be(Section(c, kHeBases) + 4 * p);
    const uint8_t* records = Section(c, kHeMemoryKeys);
    // These blocks lie in the index area itself. A record gives the block's size in its first two
    // bytes and its key from byte 4 on, while the block's place comes from the section table.
    for (size_t i = 0; i < kHeMemoryBlocks; ++i) {
        const uint8_t* r = records + i * kHeSection16RecordSize;
        const uint32_t at = c.sections[kHeMemoryBlock1 + i];
        c.memoryBlockSizes[i] = get16be(r);
        std::memcpy(c.memoryKeys[i], r + 4, kHeKeySize);
        if (!InIndex(c, at, c.memoryBlockSizes[i])) return false;
        c.memoryBlocks[i] = c.index + at;
    }
    return true;
}

}  // namespace

uint16_t HeLoadIndex(HeContext& c) {
    if (c.loaded != 0) return kHeAlreadyLoaded;
    const uint8_t* header = nullptr;
    uint16_t status = ReadImage(c, c.sectionOffset, kHeHeaderSize, &header);
    // A failed seek is reported as a failed read too, here and for the two reads below.
    if (status != kHeFound) return kHeReadFailed;
    c.a = get32be(header);
    c.b = get32be(header + 4);
    c.l = get32be(header + 8);
    // The first value of the header counts the index area and the section table together. Testing
    // the lower bound first keeps the subtraction from wrapping.
    if (c.a < kHeSectionTableSize || c.a - kHeSectionTableSize >= kHeMaxIndex) return kHeReadFailed;
    const uint32_t size = c.a - static_cast<uint32_t>(kHeSectionTableSize);
    const uint8_t* table = nullptr;
    // The section table lies behind the index area: with an area of 1000 bytes it starts 1000
    // bytes after the header.
    if (ReadImage(c, uint64_t{c.sectionOffset} + kHeHeaderSize + size, kHeSectionTableSize, &table) != kHeFound) {
        return kHeReadFailed;
    }
    const uint8_t* area = nullptr;
    if (ReadImage(c, uint64_t{c.sectionOffset} + kHeHeaderSize, size, &area) != kHeFound) return kHeReadFailed;
    // At least one byte is asked for, so that null means a lack of memory and not an empty area.
    c.index = static_cast<uint8_t*>(MemAlloc(size > 0 ? size : 1));
    if (c.index == nullptr) return kHeNoMemory;
    c.indexSize = size;
    std::memcpy(c.index, area, size);
    for (size_t r = 0; r < kHeSectionCount; ++r) {
        c.sections[r] = get32be(table + r * kHeSectionRecordSize + kHeSectionOffsetField);
    }
    // The check reads the area, its size and the section offsets from the context, so all three
    // are set before it. The loaded mark follows its success.
    if (!IndexValid(c)) {
        HeFreeIndex(c);
        return kHeReadFailed;
    }
    c.loaded = 1;
    return kHeFound;
}

uint16_t HeFreeIndex(HeContext& c) {
    HeFreeLookupIndex(c);  // it points into the index area
    MemFree(c.index);
    c.index = nullptr;
    c.indexSize = 0;
    c.loaded = 0;
    // The current block may be one of the memory blocks inside the freed area, so it is forgotten
    // as well.
    c.block = nullptr;
    c.blockSize = 0;
    return kHeFound;
}

uint16_t HeLoadFrequencyTable(HeContext& c) {
    auto* table = static_cast<uint32_t*>(MemCalloc(2 * kHeFrequencySlots, sizeof(uint32_t)));
    if (table == nullptr) return kHeTableNoMemory;
    // The old table goes once the new one exists, so a failed allocation leaves the old one in
    // use.
    MemFree(c.frequency);
    c.frequency = table;
    // The table follows the three parts whose sizes the header gives. The sum is made in 64 bits,
    // so large sizes cannot wrap it back into the image.
    uint64_t at = uint64_t{c.sectionOffset} + kHeHeaderSize + c.a + c.b + c.l;
    for (size_t slot = 0; slot < kHeFrequencySlots; ++slot) {
        const uint8_t* p = nullptr;
        if (ReadImage(c, at, 8, &p) != kHeFound) return kHeReadFailed;
        const uint32_t key = get32be(p);
        table[2 * slot] = key;
        at += 8;
        // An empty slot takes 8 bytes in the image and a filled one 16, so a slot's place depends
        // on those before it: after one empty and one filled slot the third starts at byte 24.
        if (key == kHeEmptySlot) continue;
        if (ReadImage(c, at, 8, &p) != kHeFound) return kHeReadFailed;
        table[2 * slot + 1] = get32be(p);
        at += 8;
    }
    return kHeDone;
}

// Looks among the memory blocks first, then in the key table, and leaves the context's current
// block alone. The block it returns points into the index area or the image and is not the
// caller's to free.
uint16_t HeFindKeyBlock(const HeContext& c, const uint8_t key[kHeKeySize], const uint8_t** block, uint32_t* size) {
    // Keys compare as 24-bit numbers, their letters big-endian.
    static_assert(kHeKeySize == 3);
    // The key 0x80 0x81 0 becomes 0x808100. With zero padding a shorter key sorts before the
    // longer ones it begins.
    auto packed = [](const uint8_t* k) { return uint32_t{k[0]} << 16 | uint32_t{k[1]} << 8 | k[2]; };
    const uint32_t wanted = packed(key);
    for (size_t i = 0; i < kHeMemoryBlocks; ++i) {
        if (packed(c.memoryKeys[i]) == wanted) {
            *block = c.memoryBlocks[i];
            *size = c.memoryBlockSizes[i];
            return kHeFound;
        }
    }
    int lo = 0;
    int hi = c.keyCount - 1;
    int found = -1;
    // The halving relies on the key table being in ascending order of these numbers. With no keys,
    // hi starts at -1 and the loop does not run.
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const uint32_t at = packed(c.keys + kHeKeySize * mid);
        if (at == wanted) {
            found = mid;
            break;
        }
        if (at < wanted) lo = mid + 1;
        else hi = mid - 1;
    }
    if (found < 0) return kHeNotFound;
    uint32_t p = 0;
    while (p < c.alphabetLength && c.alphabet[p] != key[0]) ++p;
    if (p == c.alphabetLength) return kHeNotFound;
    // Key offsets have 16 bits and count from the base of the key's first letter, so that letter's
    // place in the alphabet is needed as well.
    const uint32_t offset = get16be(c.keyOffsets + 2 * found);
    uint64_t end = 0;
    // A block ends where the next key of the same first letter begins, and the letter's last block
    // at the next base. With bases 1000 and 1600 and offsets 0 and 250, the blocks are 0 to 250
    // and 250 to 600.
    if (found + 1 < c.keyCount && c.keys[kHeKeySize * (found + 1)] == key[0]) {
        end = get16be(c.keyOffsets + 2 * (found + 1));
    } else {
        end = c.bases[p + 1] >= c.bases[p] ? c.bases[p + 1] - c.bases[p] : 0;
    }
    // The first test keeps end - offset from wrapping. An end equal to the offset passes and gives
    // an empty block.
    if (end < offset || uint64_t{c.bases[p]} + end > c.l) return kHeReadFailed;  // outside the lexicon
    const uint8_t* data = nullptr;
    const uint64_t start = uint64_t{c.sectionOffset} + kHeHeaderSize + c.a + c.b + c.bases[p] + offset;
    const uint16_t status = ReadImage(c, start, end - offset, &data);
    if (status != kHeFound) return status;
    *block = data;
    *size = static_cast<uint32_t>(end - offset);
    return kHeFound;
}

uint16_t HeLocateKey(HeContext& c, const uint8_t key[kHeKeySize]) {
    const uint8_t* block = nullptr;
    uint32_t size = 0;
    const uint16_t status = HeFindKeyBlock(c, key, &block, &size);
    // On any other status the block of the previous key stays current, so callers must look at the
    // status before they use it.
    if (status == kHeFound) {
        c.block = block;
        c.blockSize = size;
    }
    return status;
}

uint16_t HeOpen(const uint8_t* image, uint64_t imageSize, uint32_t sectionOffset, HeContext** out) {
    if (out == nullptr) return kHeInternal;
    *out = nullptr;
    if (image == nullptr) return kHeNoFile;
    auto* c = static_cast<HeContext*>(MemCalloc(1, sizeof(HeContext)));
    if (c == nullptr) return kHeInternal;
    // The image is borrowed, not copied: blocks found through the key table point into it. It must
    // outlive the context, and HeClose does not free it.
    c->image = image;
    c->imageSize = imageSize;
    c->sectionOffset = sectionOffset;
    *out = c;
    HeRequest request{};
    request.loadWhole = 1;
    HeResult result{};
    uint16_t status = HeDispatch(*c, kHeLoadIndex, request, result);
    if (status == kHeFound) status = HeLoadFrequencyTable(*c);
    // The context is already in *out at this point, so a caller that gets a failure from the load
    // still has to pass it to HeClose.
    if (status != kHeDone) return status;
    HeBuildLookupIndex(*c);  // without it (memory short) every lookup takes its own steps
    return kHeDone;
}

void HeClose(HeContext* c) {
    if (c == nullptr) return;
    HeRequest request{};
    HeResult result{};
    // The index is released while the context still exists, and the context itself goes last. A
    // load that failed its checks has freed its index already and left loaded at 0.
    if (c->loaded != 0) HeDispatch(*c, kHeCloseIndex, request, result);
    HeFreeUserLists(*c);
    MemFree(c->frequency);
    MemFree(c);
}

}  // namespace nlp
