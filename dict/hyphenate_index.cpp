// The break index of a descriptor (hyphenate.h): every entry's break codes
// and kinds, read once from the hyphenation sections (hyphenate_breaks.cpp
// describes them) by their own readers, in ascending entry order, so that
// it holds what they answer. The hyphenation operation (hyphenate.cpp)
// asks it for each dictionary hit (HypEntryBreaks).
//
// Layout: one u32 record per entry from the first entry of data block 0:
// kNoData when the section has no data for it; else, with bit 31 clear,
// the entry's codes packed in place (bits 0-3 their count, at most
// kHypInlineCodes, then two bits a code from bit 4 on) and no kinds; with
// bit 31 set, the offset in the pool of {u16 code count; u16 kind count;
// the codes; the kinds} (little-endian, a byte a code), shared by the
// entries with the same lists.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/hyphenate.h"

namespace nlp {

struct HypBreakIndex {
    const uint8_t* header = nullptr;  // the image it was made for
    size_t extent = 0;
    uint32_t first = 0;               // the entry of records[0]
    uint32_t count = 0;
    uint32_t* records = nullptr;
    uint8_t* pool = nullptr;
    size_t bytes = 0;
};

namespace {

constexpr uint32_t kNoData = 0xFFFFFFFFu;
constexpr uint32_t kInPool = 0x80000000u;
constexpr uint32_t kCountBits = 4;
constexpr uint32_t kCountMask = (1u << kCountBits) - 1u;
constexpr uint32_t kCodeBits = 2;
constexpr uint32_t kCodeMask = (1u << kCodeBits) - 1u;
constexpr size_t kPoolHead = 4;
constexpr uint32_t kMaxGap = 1u << 16;  // entries without data between blocks, beyond those with data
static_assert(kCountBits + kCodeBits * kHypInlineCodes < 31 && kHypInlineCodes <= kCountMask);

// True when the first entry numbers of the section's data blocks do not
// go down, so that the block of an entry is the last whose first number is
// not above it.
bool InOrder(const HypSectionReader& r) {
    for (uint32_t p = 1; p < r.blocks; ++p) {
        if (HypBlockFirstEntry(r, p) < HypBlockFirstEntry(r, p - 1)) return false;
    }
    return true;
}

struct Builder {
    std::vector<uint32_t> records;
    std::vector<uint8_t> pool;
    std::unordered_map<std::string, uint32_t> shared;  // lists -> their offset in the pool

    uint32_t Record(const HypCodeList& codes, const HypCodeList& kinds) {
        if (kinds.count == 0 && codes.count <= kHypInlineCodes) {
            uint32_t packed = codes.count;
            for (uint32_t i = 0; i < codes.count; ++i) {
                packed |= uint32_t{codes.codes[i] & kCodeMask} << (kCountBits + kCodeBits * i);
            }
            return packed;
        }
        std::string key(kPoolHead, '\0');
        put16le(reinterpret_cast<uint8_t*>(key.data()), static_cast<uint16_t>(codes.count));
        put16le(reinterpret_cast<uint8_t*>(key.data()) + 2, static_cast<uint16_t>(kinds.count));
        key.append(reinterpret_cast<const char*>(codes.codes), codes.count);
        key.append(reinterpret_cast<const char*>(kinds.codes), kinds.count);
        const auto [at, fresh] = shared.emplace(key, static_cast<uint32_t>(pool.size()));
        if (fresh) pool.insert(pool.end(), key.begin(), key.end());
        return kInPool | at->second;
    }
};

HypBreakIndex* Build(const uint8_t* header, size_t extent, uint16_t blockSize, bool wantKinds) {
    HypSectionReader breaks;
    HypSectionReader kinds;
    if (!HypOpenSection(header, extent, blockSize, hdr::kSection2, &breaks) || !InOrder(breaks)) return nullptr;
    const bool haveKinds = wantKinds && HypOpenSection(header, extent, blockSize, hdr::kSection11, &kinds);
    if (haveKinds && !InOrder(kinds)) return nullptr;
    // Each record takes one code at least: a block holds no more entries
    // than codes.
    const uint32_t perBlock = 4u * blockSize;
    const uint32_t first = HypBlockFirstEntry(breaks, 0);
    Builder b;
    size_t withData = 0;
    HypCodeList codes;
    HypCodeList entryKinds;
    for (uint32_t p = 0; p < breaks.blocks; ++p) {
        const uint32_t start = HypBlockFirstEntry(breaks, p);
        uint32_t stop = start + perBlock + 1u;
        if (p + 1 < breaks.blocks) stop = std::min(stop, HypBlockFirstEntry(breaks, p + 1));
        const uint32_t gap = start - first - static_cast<uint32_t>(b.records.size());
        if (start >= stop) continue;
        if (gap > kMaxGap + 4 * withData) return nullptr;
        b.records.insert(b.records.end(), gap, kNoData);
        for (uint32_t e = start; e < stop; ++e) {
            if (!HypReadEntryCodes(breaks, e, &codes)) break;  // and every later entry of the block
            entryKinds.count = 0;
            if (haveKinds) HypReadEntryKinds(kinds, e, &entryKinds);
            b.records.push_back(b.Record(codes, entryKinds));
            ++withData;
        }
    }
    if (b.pool.size() >= kInPool) return nullptr;
    auto* index = static_cast<HypBreakIndex*>(MemCalloc(1, sizeof(HypBreakIndex)));
    if (index == nullptr) return nullptr;
    *index = HypBreakIndex{};
    index->records = static_cast<uint32_t*>(MemAlloc((b.records.size() + 1) * sizeof(uint32_t)));
    index->pool = static_cast<uint8_t*>(MemAlloc(b.pool.size() + 1));
    if (index->records == nullptr || index->pool == nullptr) {
        HypFreeBreakIndex(index);
        return nullptr;
    }
    if (!b.records.empty()) std::memcpy(index->records, b.records.data(), b.records.size() * sizeof(uint32_t));
    if (!b.pool.empty()) std::memcpy(index->pool, b.pool.data(), b.pool.size());
    index->header = header;
    index->extent = extent;
    index->first = first;
    index->count = static_cast<uint32_t>(b.records.size());
    index->bytes = sizeof(HypBreakIndex) + (b.records.size() + 1) * sizeof(uint32_t) + b.pool.size() + 1;
    return index;
}

}  // namespace

HypBreakIndex* HypMakeBreakIndex(const uint8_t* header, size_t extent, uint16_t blockSize, bool kinds) {
    try {
        return Build(header, extent, blockSize, kinds);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const HypBreakIndex* HypBreakIndexOf(DictDescriptor& d) {
    if (!d.breakIndexTried) {
        d.breakIndexTried = true;
        if (d.section2 != nullptr) {
            d.breakIndex = HypMakeBreakIndex(d.header, d.extent, d.blockSize, d.section11 != nullptr);
        }
    }
    const HypBreakIndex* index = d.breakIndex;
    return index != nullptr && index->header == d.header && index->extent == d.extent ? index : nullptr;
}

namespace {

// The number of codes a record packed in place holds: the index packs no
// more than kHypInlineCodes, and neither reader takes more.
uint32_t PackedCount(uint32_t record) { return std::min(record & kCountMask, kHypInlineCodes); }

}  // namespace

bool HypIndexedLists(const HypBreakIndex& index, uint32_t entry, HypEntryLists* lists) {
    if (entry < index.first || entry - index.first >= index.count) return false;
    const uint32_t record = index.records[entry - index.first];
    if (record == kNoData) return false;
    if ((record & kInPool) == 0) {
        const uint32_t n = PackedCount(record);
        for (uint32_t i = 0; i < n; ++i) lists->unpacked[i] = (record >> (kCountBits + kCodeBits * i)) & kCodeMask;
        lists->codes = lists->unpacked;
        lists->codeCount = n;
        lists->kinds = nullptr;
        lists->kindCount = 0;
        return true;
    }
    const uint8_t* p = index.pool + (record & ~kInPool);
    lists->codeCount = get16le(p);
    lists->kindCount = get16le(p + 2);
    lists->codes = p + kPoolHead;
    lists->kinds = lists->codes + lists->codeCount;
    return true;
}

namespace {

// The breaks of a record packed in place, placed on the entry's codes as
// HypBreakPositions places them, each of code 28 (the record has no kinds);
// `isVowel` tells the vowels of the entry's language.
template <typename IsVowel>
void PackedBreaks(uint32_t record, const uint8_t* word, uint32_t length, IsVowel isVowel, HypBreakList* breaks) {
    static_assert(kHypInlineCodes <= kMaxDecodedBreaks, "a packed record gives at most kMaxDecodedBreaks breaks");
    const uint32_t n = PackedCount(record);
    uint32_t codes = record >> kCountBits;
    uint32_t previous = 0;
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i, codes >>= kCodeBits) {
        const uint32_t code = codes & kCodeMask;
        if (code == 0) {
            value += 3;
            continue;
        }
        value += code;
        uint32_t vowel = previous;
        while (vowel < length && !isVowel(word[vowel])) ++vowel;
        if (vowel >= length) return;  // no vowel left to take the value
        const uint32_t position = vowel + value;
        if (position >= length) return;  // a break needs codes on both sides
        breaks->items[breaks->count++] = HypMakeBreak(position, kHypDictionary);
        previous = position;
        value = 0;
    }
}

}  // namespace

bool HypEntryBreaks(EngineRequest& request, uint32_t entryNumber, const uint8_t* word, uint32_t length,
                    uint8_t languageIndex, HypBreakList* breaks) {
    breaks->count = 0;
    DictDescriptor* d = request.engine->descriptor;
    if (d == nullptr || d->section2 == nullptr) return false;
    const HypBreakIndex* index = HypBreakIndexOf(*d);
    if (index == nullptr) {
        if (!HypDecodeEntryBreaks(request, entryNumber, word, length, languageIndex, breaks)) return false;
        HypDecodeBreakCodes(request, entryNumber, breaks);
        return true;
    }
    if (entryNumber < index->first || entryNumber - index->first >= index->count) return false;
    const uint32_t record = index->records[entryNumber - index->first];
    if (record == kNoData) return false;
    if ((record & kInPool) == 0) {
        // Most entries: their codes read from the record as they are placed.
        if (languageIndex == lang::kRussian) {  // vowels of a table of its own (HypIsVowel)
            PackedBreaks(record, word, length, [languageIndex](uint8_t c) { return HypIsVowel(c, languageIndex); },
                         breaks);
        } else {
            PackedBreaks(record, word, length, [](uint8_t c) { return kLetterClass[c] == kClassVowel; }, breaks);
        }
        return true;
    }
    HypEntryLists lists;
    if (!HypIndexedLists(*index, entryNumber, &lists)) return false;
    uint32_t positions[kMaxDecodedBreaks];
    bool beyond = false;
    const uint32_t n = HypBreakPositions(lists.codes, lists.codeCount, word, length, languageIndex, kMaxDecodedBreaks,
                                         positions, &beyond);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t code = i < lists.kindCount ? HypKindCode(lists.kinds[i]) : kHypDictionary;
        breaks->items[breaks->count++] = HypMakeBreak(positions[i], code);
    }
    return true;
}

void HypFreeBreakIndex(HypBreakIndex* index) {
    if (index == nullptr) return;
    MemFree(index->records);
    MemFree(index->pool);
    MemFree(index);
}

void HypFreeBreakIndex(DictDescriptor* d) {
    if (d == nullptr) return;
    HypFreeBreakIndex(d->breakIndex);
    d->breakIndex = nullptr;
    d->breakIndexTried = false;
}

size_t HypBreakIndexBytes(const HypBreakIndex* index) { return index != nullptr ? index->bytes : 0; }

}  // namespace nlp
