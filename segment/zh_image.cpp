// The Chinese engine's image: the header checks, descrambling, the checks
// and table pointers of the data area (the layout is described in
// chinese.h), the derived entry characters, the engine's one state, its
// shutdown and the mapping of engine statuses to interface statuses.
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "base/memory.h"
#include "nlp.h"
#include "segment/zh_internal.h"
#include "text/lead_bytes.h"

namespace nlp {

// The key of every image this engine reads; tools/zh_image.py reads it from
// here.
const uint8_t kZhScrambleKey[kZhKeySize] = {0x5A, 0x93, 0x27, 0xC4, 0x8E, 0x11, 0xB6, 0x4D, 0xE2, 0x39, 0x70, 0x0F,
                                            0xA8, 0x65, 0xD1, 0x1C, 0x9B, 0x42, 0xF7, 0x36, 0x8D, 0xC0, 0x5E, 0x23};

// The one engine state, zero at start. Its null `data` means that no image is loaded. The
// functions here read and change it without taking the mutex themselves, so exclusion between
// threads rests on the caller holding the lock from ZhLockEngine.
ZhState g_zhEngine{};

namespace {

ZhState& g_state = g_zhEngine;
std::mutex g_engineMutex;  // ZhLockEngine

// Both limits are allowed values: a header may state 127 to 65534 cells.
constexpr uint32_t kMinCells = 127;
constexpr uint32_t kMaxCells = 65534;
// The tag byte BuildEntryChars gives an entry whose kind is below kZhWordKind.
constexpr uint8_t kNoWordTag = 17;
// The tag byte of every entry when the image has no kZhFlagTags.
constexpr uint8_t kUntaggedTag = 3;

struct MapRow {
    uint32_t code = 0;
    uint16_t status = 0;
};
constexpr MapRow kMap[] = {
    {16000, NLP_RC_OK},       {16001, NLP_RC_CANNOT_OPEN}, {16002, NLP_RC_CANNOT_OPEN}, {16003, NLP_RC_CANNOT_OPEN},
    {16004, NLP_RC_NO_MEMORY}, {16005, NLP_RC_INTERNAL}, {16006, NLP_RC_INTERNAL},   {16007, NLP_RC_INTERNAL},
    {16008, NLP_RC_INTERNAL}, {16009, NLP_RC_INTERNAL},   {16010, NLP_RC_INTERNAL},   {16011, NLP_RC_INTERNAL},
    {16012, NLP_RC_INTERNAL}, {16013, NLP_RC_INTERNAL},   {16014, NLP_RC_INTERNAL},   {16015, NLP_RC_INTERNAL},
    {16016, NLP_RC_NOT_FOUND}, {16017, NLP_RC_OK},        {16018, NLP_RC_PARTIAL},   {16019, NLP_RC_PARTIAL},
    {16020, NLP_RC_NOT_FOUND}, {16021, NLP_RC_OK},        {16022, NLP_RC_PARTIAL},   {16023, NLP_RC_PARTIAL},
    {16024, NLP_RC_INTERNAL}, {16025, NLP_RC_INTERNAL},   {16026, NLP_RC_INTERNAL},
};
// The codes 16000 to 16026 make 27 rows. A new engine status needs a row and a higher count here;
// without a row ZhMapResult answers NLP_RC_INTERNAL for it.
static_assert(sizeof kMap / sizeof kMap[0] == 27);

// Reads from the state's copy of the header, not from the image, so ZhLoadImage has to copy the
// header before anything calls this. After Release every field reads 0.
uint32_t H(size_t offset) { return get32le(g_state.header + offset); }

// The reference lists by number: header slots are in the order 4, 1, 2, 3.
uint32_t RefIndexCount(int list) { return H(kZhRefIndexCounts + 4 * ((list % 4))); }
// Uses the same slot order: list 4 wraps to slot 0, while lists 1 to 3 keep their own numbers.
uint32_t RefValueCount(int list) { return H(kZhRefValueCounts + 4 * ((list % 4))); }
// Indexed by list number; element 0 is a filler because the lists count from 1.
constexpr uint32_t kListFlag[5] = {0, kZhFlagList1, kZhFlagList2, kZhFlagList3, kZhFlagList4};

// Proves that the part sizes in the header agree with each other and add up to the data size.
// RelocateTables relies on this: it cuts the data area into parts without testing the end after
// each one. Sums are taken in 64 bits, so large 32-bit fields cannot wrap round to a matching
// total.
bool CheckHeader() {
    const uint8_t* h = g_state.header;
    if (std::memcmp(h, kZhSignatureLoadable, 4) != 0 && std::memcmp(h, kZhSignatureOld, 4) != 0) return false;
    const uint32_t flags = H(kZhFlags);
    if ((flags & kZhFlagTwo) != 0 && (flags & kZhFlagTwoPartner) == 0) return false;
    const uint32_t cells = H(kZhCellCount);
    // One unsigned comparison covers both ends: 126 cells give 126 - 127, which wraps to
    // 0xFFFFFFFF and is refused, and 65535 cells give 65408, above the limit of 65407.
    if (cells - kMinCells > kMaxCells - kMinCells) return false;
    const uint64_t dataSize = H(kZhDataSize);
    if (uint64_t{H(kZhImageSize)} != dataSize + kZhHeaderSize) return false;
    uint64_t sum = uint64_t{H(kZhEntryTableSize)} + H(kZhCellIndexSize);
    uint64_t values = 0;
    for (int list = 1; list <= 4; ++list) {
        // An index of n items holds n + 1 offsets, so that item i ends where item i + 1 begins. A
        // list without items takes no space at all, not even the closing offset.
        if (RefIndexCount(list) != 0) sum += 4 * uint64_t{RefIndexCount(list)} + 4;
        values += RefValueCount(list);
    }
    sum += 4 * values;
    const uint64_t similar = H(kZhSimilarTextSize);
    // The similar-character part has one offset per cell and no closing one, since its lists end
    // with a NUL.
    sum += similar + (similar != 0 ? 4 * uint64_t{cells} : 0);
    for (size_t field : {kZhLetterIndexCount, kZhPrefixCount, kZhEnglishWordCount}) {
        if (H(field) != 0) sum += 4 * uint64_t{H(field)} + 4;
    }
    sum += 2 * uint64_t{H(kZhPrefixCount)} + H(kZhEntryTextSize) + H(kZhPairTableSize) + H(kZhEnglishTextSize) +
           H(kZhBucketTableSize);
    if (sum != dataSize) return false;
    if (H(kZhEntryCount) == 0) return false;
    const uint64_t pairIndex = H(kZhPairTableSize) != 0 ? uint64_t{cells} + 1 : 0;
    // This size covers the cell index (cells + 1 values), the class words (cells values) and, when
    // there are pairs, the pair index (cells + 1 values). With 127 cells that is 4 * 254 + 4 =
    // 1020 bytes without pairs and 4 * (254 + 128) + 4 = 1532 with them.
    if (uint64_t{H(kZhCellIndexSize)} != 4 * (2 * uint64_t{cells} + pairIndex) + 4) return false;
    // Ties the pair count to the table size, so RelocateTables may test the count where this
    // function tested the size.
    if (uint64_t{H(kZhPairTableSize)} != 3 * uint64_t{H(kZhPairCount)}) return false;
    if (uint64_t{H(kZhEntryTableSize)} != 4 * uint64_t{H(kZhEntryCount)} + 4) return false;
    for (int list = 1; list <= 4; ++list) {
        const bool a = RefIndexCount(list) != 0, b = RefValueCount(list) != 0, c = (flags & kListFlag[list]) != 0;
        // A list's index, its values and its flag are present together or absent together.
        // CheckEntry and ZhEntryAt read the flags, the other code reads the counts, and the two
        // must not disagree.
        if (a != b || b != c) return false;
    }
    // The letter and prefix indexes hold word numbers, so they mean nothing without a word table.
    if ((H(kZhLetterIndexCount) != 0 || H(kZhPrefixCount) != 0) && H(kZhEnglishWordCount) == 0) return false;
    if ((H(kZhEnglishWordCount) != 0) != (H(kZhEnglishTextSize) != 0)) return false;
    return true;
}

// A u32 table of n + 1 values that never falls (strictly: rises), starting
// at `first` (or anywhere when first is -1) and ending at or below `last`
// (exactly at it when `exact`).
bool Monotone(const uint8_t* table, uint32_t n, int64_t first, uint32_t last, bool exact, bool strict) {
    // `first` is a signed 64-bit value so that -1 can stand beside every possible u32 start.
    if (first >= 0 && ZhU32(table, 0) != first) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = ZhU32(table, i), b = ZhU32(table, i + 1);
        if (strict ? b <= a : b < a) return false;
    }
    // As the values never fall, a bound on the last one bounds all of them.
    const uint32_t end = ZhU32(table, n);
    return exact ? end == last : end <= last;
}

// The bytes after an entry's NUL must hold its kind and, for a word, the
// extra values, flag and count bytes and exactly its references.
bool CheckEntry(uint32_t i) {
    const uint32_t begin = ZhU32(g_state.entryOffsets, i), end = ZhU32(g_state.entryOffsets, i + 1);
    const uint8_t* p = g_state.entryText + begin;
    const uint32_t size = end - begin;
    // The search is limited to this record, so a text without a NUL is refused instead of running
    // into the next entry.
    const void* nul = std::memchr(p, 0, size);
    if (nul == nullptr) return false;
    uint32_t at = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p) + 1;
    if (at >= size) return false;  // no kind byte
    const uint8_t kind = p[at++];
    // For the lower kinds nothing after the kind byte is checked. Code that reads on from there,
    // such as CorrectionCandidates, has to stop at the record's end by itself.
    if (kind < kZhWordKind) return true;
    const uint32_t flags = g_state.flags;
    if ((flags & kZhFlagExtraValues) != 0) {
        if (at >= size) return false;
        // Steps over the count byte and the values it announces. Ending exactly at `size` is
        // allowed here; any byte still required is tested for below.
        at += 1 + p[at];
        if (at > size) return false;
    }
    uint8_t flagByte = 0, countByte = 0;
    if ((flags & (kZhFlagTags | kZhFlagTwo | kZhFlagList4 | kZhFlagList1)) != 0) {
        if (at >= size) return false;
        flagByte = p[at++];
    }
    if ((flags & (kZhFlagList2 | kZhFlagList3)) != 0) {
        if (at >= size) return false;
        countByte = p[at++];
    }
    const uint32_t rest = size - at;
    if (rest % 2 != 0) return false;
    const int lists[4] = {4, 1, 2, 3};
    // The references lie in the order of lists 4, 1, 2, 3. Bit 6 and bit 7 of the flag byte
    // announce at most one each for lists 4 and 1; the low and high halves of the count byte give
    // the numbers for lists 2 and 3. With flag byte 0xC0 and count byte 0x21 there are 1 + 1 + 1 +
    // 2 = 5 references, so exactly 10 bytes must remain.
    const uint32_t counts[4] = {(flagByte >> 6) & 1u, (flagByte >> 7) & 1u, countByte & 0x0Fu, uint32_t{countByte} >> 4};
    if (counts[0] + counts[1] + counts[2] + counts[3] != rest / 2) return false;
    for (int k = 0; k < 4; ++k) {
        for (uint32_t n = 0; n < counts[k]; ++n, at += 2) {
            // An absent list has an index count of 0, so a reference into it always fails.
            if (get16le(p + at) >= g_state.refs[lists[k]].indexCount) return false;
        }
    }
    return true;
}

// Sets the table pointers and checks every offset, index and reference
// against the parts they point into.
bool RelocateTables() {
    ZhState& s = g_state;
    const uint8_t* cursor = s.data;
    // Hands out the next part of the data area. The order of the calls is the order of the parts
    // in the image, so moving one shifts every part after it. Absent parts are not taken and keep
    // a null pointer, which the lookups use as their test for presence.
    auto take = [&](uint64_t bytes) {
        const uint8_t* at = cursor;
        cursor += bytes;
        return at;
    };
    const uint32_t cells = s.cellCount;
    s.entryOffsets = take(4 * uint64_t{s.entryCount} + 4);
    s.cellIndex = take(4 * uint64_t{cells} + 4);
    s.cellClasses = take(4 * uint64_t{cells});
    if (s.pairCount != 0) s.pairIndex = take(4 * uint64_t{cells} + 4);
    for (int list = 1; list <= 4; ++list) {
        ZhRefList& r = s.refs[list];
        r.indexCount = RefIndexCount(list);
        r.valueCount = RefValueCount(list);
        if (r.indexCount == 0) continue;
        r.offsets = take(4 * uint64_t{r.indexCount} + 4);
        r.values = take(4 * uint64_t{r.valueCount});
    }
    s.similarSize = H(kZhSimilarTextSize);
    if (s.similarSize != 0) s.similarOffsets = take(4 * uint64_t{cells});
    s.letterCount = H(kZhLetterIndexCount);
    s.prefixCount = H(kZhPrefixCount);
    s.wordCount = H(kZhEnglishWordCount);
    s.wordTextSize = H(kZhEnglishTextSize);
    if (s.letterCount != 0) s.letterIndex = take(4 * uint64_t{s.letterCount} + 4);
    if (s.prefixCount != 0) s.prefixIndex = take(4 * uint64_t{s.prefixCount} + 4);
    if (s.wordCount != 0) s.wordOffsets = take(4 * uint64_t{s.wordCount} + 4);
    s.entryTextSize = H(kZhEntryTextSize);
    s.entryText = take(s.entryTextSize);
    if (s.pairCount != 0) s.pairs = take(3 * uint64_t{s.pairCount});
    if (s.similarSize != 0) s.similarText = take(s.similarSize);
    if (s.prefixCount != 0) s.prefixes = take(2 * uint64_t{s.prefixCount});
    if (s.wordCount != 0) s.wordText = take(s.wordTextSize);

    // Comes before the entry loop because CheckEntry trusts the offsets. They must rise strictly,
    // since a record holds at least a NUL and a kind byte.
    if (!Monotone(s.entryOffsets, s.entryCount, 0, s.entryTextSize, true, true)) return false;
    for (uint32_t i = 0; i < s.entryCount; ++i) {
        if (!CheckEntry(i)) return false;
    }
    // The start is left open, so the first cell need not begin at entry 0. Only the order and the
    // upper end matter for the ranges ZhCellEntries gives out.
    if (!Monotone(s.cellIndex, cells, -1, s.entryCount, false, false)) return false;
    if (s.pairCount != 0 && !Monotone(s.pairIndex, cells, -1, s.pairCount, false, false)) return false;
    for (int list = 1; list <= 4; ++list) {
        const ZhRefList& r = s.refs[list];
        if (r.indexCount == 0) continue;
        if (!Monotone(r.offsets, r.indexCount, -1, r.valueCount, false, false)) return false;
        for (uint32_t v = 0; v < r.valueCount; ++v) {
            if (ZhU32(r.values, v) >= s.entryCount) return false;
        }
    }
    if (s.similarSize != 0) {
        if (s.similarText[s.similarSize - 1] != 0) return false;  // every list ends inside the part
        for (uint32_t c = 0; c < cells; ++c) {
            if (ZhU32(s.similarOffsets, c) >= s.similarSize) return false;
        }
    }
    if (s.letterCount != 0 && !Monotone(s.letterIndex, s.letterCount, -1, s.wordCount, false, false)) return false;
    if (s.prefixCount != 0 && !Monotone(s.prefixIndex, s.prefixCount, -1, s.wordCount, false, false)) return false;
    // Equal neighbours are allowed: the stored words lack the letters of their index, so a
    // one-letter word has an empty text.
    if (s.wordCount != 0 && !Monotone(s.wordOffsets, s.wordCount, 0, s.wordTextSize, true, false)) return false;

    // The bucket tables fill the rest exactly.
    const uint8_t* bucketStart = cursor;
    uint64_t total = 0;
    for (size_t k = 0; k < kZhBucketTables; ++k) {
        // The low 10 bits are the number of rows and the top 14 the width of a row; the 8 bits
        // between are ignored. The word 0x00100005 gives 5 rows of width 4, so the next table
        // begins 20 bytes later.
        const uint32_t word = H(kZhBucketWords + 4 * k);
        s.bucketRows[k] = word & 0x3FF;
        s.bucketWidths[k] = word >> 18;
        s.buckets[k] = bucketStart + total;
        total += uint64_t{s.bucketRows[k]} * s.bucketWidths[k];
    }
    if (total != H(kZhBucketTableSize) || bucketStart + total != s.data + H(kZhDataSize)) return false;
    for (size_t k = 10; k <= 12; ++k) {
        // These three tables need rows of at least 4 bytes, table 12 at least 6, unless they have
        // no rows.
        if (s.bucketRows[k] != 0 && s.bucketWidths[k] < (k == 12 ? 6u : 4u)) return false;
    }
    return true;
}

// Builds one block of 3 bytes per entry: first all the characters, then all the tags. With 1000
// entries, entry 5 has its character at bytes 10 and 11 and its tag at byte 2005. It needs the
// checked tables, since it reads through ZhEntryAt and the cell index.
uint32_t BuildEntryChars() {
    ZhState& s = g_state;
    s.entryChars = static_cast<uint8_t*>(MemCalloc(3, s.entryCount));
    if (s.entryChars == nullptr) return ZH_RC_NO_MEMORY;
    // An entry's text leaves out its first character, which follows from the cell it is filed
    // under. Entries that no cell covers keep the zeros of MemCalloc.
    for (uint32_t c = 0; c < s.cellCount; ++c) {
        const uint32_t first = ZhU32(s.cellIndex, c), end = ZhU32(s.cellIndex, c + 1);
        uint8_t ch[2];
        ZhCharOfCell(c, ch);
        for (uint32_t e = first; e < end; ++e) std::memcpy(s.entryChars + 2 * size_t{e}, ch, 2);
    }
    uint8_t* tags = s.entryChars + 2 * size_t{s.entryCount};
    for (uint32_t e = 0; e < s.entryCount; ++e) {
        if ((s.flags & kZhFlagTags) == 0) {
            tags[e] = kUntaggedTag;
            continue;
        }
        const ZhEntry entry = ZhEntryAt(e);
        // Only the low 5 bits are the tag; bits 6 and 7 announce references. A flag byte of 0xC5
        // gives tag 5.
        tags[e] = entry.kind < kZhWordKind ? kNoWordTag : static_cast<uint8_t>(entry.flagByte & 0x1F);
    }
    return ZH_RC_OK;
}

// Wipes the state, header included, back to "no image". The image buffer is not freed, because the
// state only points into it. FreeHeadAndWork has to run first: the wipe drops the pointers it
// needs.
void Release() {
    MemFree(g_state.entryChars);
    const ZhMarkList marks = g_state.marks;
    g_state = ZhState{};
    g_state.marks = marks;  // freed by ZhClearMarkedList
}

// Turns a checked header into a usable state. The counts are copied first because RelocateTables
// sizes its parts by them, and the data is descrambled before any table is read. On false the
// state is left half built, and ZhLoadImage undoes it.
bool BuildIndex() {
    ZhState& s = g_state;
    s.encoding = H(kZhEncoding);
    s.entryCount = H(kZhEntryCount);
    s.cellCount = H(kZhCellCount);
    s.pairCount = H(kZhPairCount);
    s.firstIdeographCell = H(kZhFirstIdeographCell);
    s.flags = H(kZhFlags);
    // Works in place, so the caller's buffer must be writable and is changed by loading. The
    // header is never scrambled.
    if ((s.flags & kZhFlagPlain) == 0) ZhScramble(s.data, H(kZhDataSize));
    if (!RelocateTables()) return false;
    s.head = static_cast<ZhUserWordList*>(MemCalloc(1, sizeof(ZhUserWordList)));
    if (s.head == nullptr) return false;
    ZhClearMarkedList();
    return ZhAllocWork() && BuildEntryChars() == ZH_RC_OK;
}

// What each bit of `wanted` needs.
bool Offers(uint32_t wanted) {
    const uint32_t flags = H(kZhFlags);
    const struct {
        uint32_t bit = 0, flag = 0;
    } rows[] = {{0x1000, kZhFlagTags},  {0x2000, kZhFlagTwo},  {0x4000, kZhFlagExtraValues},
                {0x10000, kZhFlagList1}, {0x20000, kZhFlagList2}, {0x40000, kZhFlagList4},
                {0x100000, kZhFlagList3}, {0x200000, kZhFlag2000}};
    if ((wanted & 0x8) != 0) return false;  // a count the engine never sets
    for (const auto& row : rows) {
        // Each wanted bit needs its own flag: 0x3000 needs both kZhFlagTags and kZhFlagTwo. Bits
        // that have no row and no test here are let through.
        if ((wanted & row.bit) != 0 && (flags & row.flag) == 0) return false;
    }
    const bool counts = H(kZhCapabilityA) + H(kZhCapabilityB) != 0;
    if ((wanted & 0x10000000) != 0 && !counts) return false;
    if ((wanted & 0x20000000) != 0 && !(counts && H(kZhCapabilityC) > 0)) return false;
    return true;
}

// Also serves a load that failed part way, hence the test of `head`. The two related-word pointers
// keep their old values afterwards, so Release must follow to clear them.
void FreeHeadAndWork() {
    if (g_state.head != nullptr) ZhFreeWordListNoSave(g_state.head);
    g_state.head = nullptr;
    ZhFreeWork();
    MemFree(g_state.relatedPairs);
    MemFree(g_state.relatedWords);
}

// The character set the engine reads in an encoding, or null.
const DoubleByteSet* CharacterSetOf(uint32_t encoding) {
    switch (encoding) {
        case kZhEncodingBig5: return &kBig5;
        case kZhEncodingGb2312: return &kGb2312Ideographs;
        case kZhEncodingGbk: return &kGbk;
        default: return nullptr;
    }
}

}  // namespace

uint16_t ZhMapResult(uint32_t code) {
    for (const MapRow& row : kMap) {
        if (row.code == code) return row.status;
    }
    return NLP_RC_INTERNAL;
}

// XOR with a repeating key undoes itself, so the same call scrambles and descrambles. The key
// position counts from `data`, so a call must begin at the start of the data area to be in step
// with the key.
void ZhScramble(uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) data[i] ^= kZhScrambleKey[i % kZhKeySize];
}

bool ZhLoaded() { return g_state.data != nullptr; }

// Returns the lock already held; it is released when the caller's object goes out of scope. The
// mutex is not recursive, so a thread that holds it must not ask again.
std::unique_lock<std::mutex> ZhLockEngine() { return std::unique_lock<std::mutex>(g_engineMutex); }

// Takes one image at a time; a second load needs ZhShutdown first. The state keeps pointers into
// `image`, so the buffer must stay in place until then. Each failure after the header copy clears
// what was set, so a failed load leaves the engine unloaded.
uint32_t ZhLoadImage(uint8_t* image, size_t available, uint32_t wanted) {
    if (g_state.data != nullptr) return ZH_RC_STATE;
    if (image == nullptr || available < kZhHeaderSize) return ZH_RC_BAD_DATA;
    std::memcpy(g_state.header, image, kZhHeaderSize);
    // CheckHeader knows both signatures, but the old one is refused here. The buffer may be longer
    // than the image, not shorter.
    if (!CheckHeader() || std::memcmp(g_state.header, kZhSignatureOld, 4) == 0 || H(kZhImageSize) > available) {
        std::memset(g_state.header, 0, kZhHeaderSize);
        return ZH_RC_BAD_DATA;
    }
    g_state.data = image + kZhHeaderSize;
    if (!BuildIndex()) {
        FreeHeadAndWork();
        Release();
        return ZH_RC_BAD_DATA;
    }
    // Both 0 and 0xFFFFFFFF ask for no particular capability. The test comes after the build, so a
    // refusal has to take the whole state down again.
    if (wanted != 0 && wanted != 0xFFFFFFFF && !Offers(wanted)) {
        FreeHeadAndWork();
        Release();
        return ZH_RC_CHECK_FAILED;
    }
    return ZH_RC_OK;
}

uint32_t ZhShutdown() {
    // Every list is freed and the engine unloaded even when a save fails;
    // the first failure is the answer.
    uint32_t status = ZH_RC_OK;
    ZhUserWordList* list = g_state.head != nullptr ? g_state.head->next : nullptr;
    while (list != nullptr) {
        // Read before the call, because the list is given up in it.
        ZhUserWordList* next = list->next;
        const uint32_t saved = ZhFreeWordList(list);
        if (saved != ZH_RC_OK && status == ZH_RC_OK) status = saved;
        list = next;
    }
    // The lists behind the head are gone, so the head must not point at them when it is freed
    // itself.
    if (g_state.head != nullptr) g_state.head->next = nullptr;
    FreeHeadAndWork();
    Release();
    // Release carries the marked list over its wipe, so it is cleared separately.
    ZhClearMarkedList();
    return status;
}

// ---- Characters and entries ---------------------------------------------------------

void ZhCharOfCell(uint32_t cell, uint8_t out[2]) {
    switch (g_state.encoding) {
        case kZhEncodingBig5: {
            // A Big5 row has 157 cells: 63 with second bytes 0x40 to 0x7E, then 94 from 0xA1 to
            // 0xFE. Cell 220 is row 1, r = 63, which gives 0xA2 and 0x62 + 63 = 0xA1.
            const uint32_t r = cell % 157;
            out[0] = static_cast<uint8_t>(0xA1 + cell / 157);
            out[1] = static_cast<uint8_t>(r < 63 ? 0x40 + r : 0x62 + r);
            return;
        }
        case kZhEncodingGb2312:
            out[0] = static_cast<uint8_t>(0xB0 + cell / 94);
            out[1] = static_cast<uint8_t>(0xA1 + cell % 94);
            return;
        case kZhEncodingGbk: {
            // A GBK row has 190 cells and its second bytes skip 0x7F: r = 62 gives 0x7E and r = 63
            // gives 0x80.
            const uint32_t r = cell % 190;
            out[0] = static_cast<uint8_t>(0x81 + cell / 190);
            out[1] = static_cast<uint8_t>(r < 63 ? 0x40 + r : 0x41 + r);
            return;
        }
        default: out[0] = out[1] = 0xFF;
    }
}

bool ZhIsLeadByte(uint8_t b) {
    const DoubleByteSet* set = CharacterSetOf(g_state.encoding);
    return set != nullptr && set->IsLead(b);
}

bool ZhIsDoubleByte(uint8_t b1, uint8_t b2) {
    const DoubleByteSet* set = CharacterSetOf(g_state.encoding);
    return set != nullptr && set->IsPair(b1, b2);
}

// Cell -1 answers 0, a class word with every field clear. There is no test against the cell count,
// so other values should come from ZhCellOf, which keeps below it.
uint32_t ZhCellClass(int32_t cell) {
    return cell >= 0 && g_state.cellClasses != nullptr ? ZhU32(g_state.cellClasses, static_cast<uint32_t>(cell)) : 0;
}

// Splits a record without copying: the pointers lead into the image and end with it. It tests no
// bounds, since CheckEntry did so at load, and `i` must be below the entry count.
ZhEntry ZhEntryAt(uint32_t i) {
    const ZhState& s = g_state;
    ZhEntry e{};
    const uint8_t* p = s.entryText + ZhU32(s.entryOffsets, i);
    e.text = p;
    e.textLength = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(p)));
    const uint8_t* q = p + e.textLength + 1;
    e.kind = *q++;
    // For these kinds the extra values, flag bytes and references stay empty, whatever follows the
    // kind byte.
    if (e.kind < kZhWordKind) return e;
    if ((s.flags & kZhFlagExtraValues) != 0) {
        e.extraCount = *q++;
        e.extra = q;
        q += e.extraCount;
    }
    if ((s.flags & (kZhFlagTags | kZhFlagTwo | kZhFlagList4 | kZhFlagList1)) != 0) e.flagByte = *q++;
    if ((s.flags & (kZhFlagList2 | kZhFlagList3)) != 0) e.countByte = *q++;
    e.refs = q;
    return e;
}

// Gives an empty range for cell -1 or an unloaded engine, so callers can search or loop without a
// test of their own.
void ZhCellEntries(int32_t cell, uint32_t* first, uint32_t* end) {
    *first = *end = 0;
    if (cell < 0 || g_state.cellIndex == nullptr) return;
    *first = ZhU32(g_state.cellIndex, static_cast<uint32_t>(cell));
    *end = ZhU32(g_state.cellIndex, static_cast<uint32_t>(cell) + 1);
}

// Bytes compare as unsigned and a text sorts before its own extensions, as NUL is the lowest byte.
// SearchCell needs the entries of a cell in exactly this order.
int ZhCompareRest(const uint8_t* a, const uint8_t* b) {
    for (size_t i = 0;; i += 2) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
        if (a[i + 1] != b[i + 1]) return a[i + 1] < b[i + 1] ? -1 : 1;
        if (a[i + 1] == 0) return 0;
    }
}

}  // namespace nlp
