// The Arabic engine's load and close (arabic.h): the section's items in
// order into the blocks of an ArContext, every count, offset and index
// checked against the section and the blocks it points into, and the two
// tables the loader builds itself (letter classes, the verb-noun mask).
#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "morph/ar_internal.h"
#include "morph/arabic.h"
#include "nlp.h"
#include "platform/streams.h"

namespace nlp {

namespace {

// Reads the section front to back; a read past its end fails the load.
class SectionReader {
public:
    SectionReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The position never passes the size, so the subtraction cannot wrap. Comparing n with what is
    // left also avoids an overflow that adding n to the position could give.
    bool Has(size_t n) const { return n <= size_ - at_; }
    // The position moves only when the whole run fits. The pointer leads into the section buffer,
    // which ArOpen frees after the load, so whatever the context keeps has to be copied out.
    const uint8_t* Take(size_t n) {
        if (!Has(n)) return nullptr;
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }
    bool U16(uint16_t* v) {
        const uint8_t* p = Take(2);
        if (p == nullptr) return false;
        *v = get16le(p);
        return true;
    }
    bool U32(uint32_t* v) {
        const uint8_t* p = Take(4);
        if (p == nullptr) return false;
        *v = get32le(p);
        return true;
    }
    // Converts value by value, so the result depends neither on the byte order of the machine nor
    // on the alignment of the section data.
    bool U16s(uint16_t* out, size_t n) {
        const uint8_t* p = Take(2 * n);
        if (p == nullptr) return false;
        for (size_t i = 0; i < n; ++i) out[i] = get16le(p + 2 * i);
        return true;
    }
    bool Bytes(uint8_t* out, size_t n) {
        const uint8_t* p = Take(n);
        if (p == nullptr) return false;
        std::memcpy(out, p, n);
        return true;
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
};

// The letter-class table: class 11 unless listed.
void BuildLetterClasses(uint16_t* classes) {
    // The class is the row of a letter in the pattern index, as PatternCandidates uses it. Codes 1
    // to 10 are their own class.
    for (int c = 0; c < 256; ++c) classes[c] = 11;
    for (int c = 1; c <= 10; ++c) classes[c] = static_cast<uint16_t>(c);
    // Codes 81 to 86 take the classes 15 to 20 in order: 84 gives 84 - 81 + 15 = 18.
    for (int c = 81; c <= 86; ++c) classes[c] = static_cast<uint16_t>(c - 81 + 15);
    static constexpr uint8_t kListed[][2] = {{88, 21},  {89, 22},  {94, 23},  {95, 24},  {96, 25},
                                             {98, 26},  {101, 27}, {102, 28}, {109, 29}, {110, 30},
                                             {111, 31}, {122, 32}, {123, 33}, {124, 34}, {125, 35}};
    for (const auto& entry : kListed) classes[entry[0]] = entry[1];
}

// An affix table: `count` records of `size` bytes, each text zero-terminated
// within its 7 bytes with a length byte that equals the text's length; the
// last record is the empty affix.
bool AffixesValid(const uint8_t* records, uint32_t count, uint32_t size) {
    if (count == 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = records + i * size;
        uint32_t n = 0;
        while (n < kArAffixTextSize && r[n] != 0) ++n;
        // A text without a zero inside its field is refused, so an affix has at most 6 letters.
        // The length is the last byte of the record, and the splits later copy and compare by it
        // without measuring the text again.
        if (n == kArAffixTextSize || r[size - 1] != n) return false;
        // PrefixSplits and SuffixSplits append the last record unconditionally as the case of no
        // affix, so it has to be the empty one.
        if (i + 1 == count && n != 0) return false;
    }
    return true;
}

// An index of first or last letters: each entry a record or none.
bool LetterIndexValid(const uint8_t* index, uint32_t count) {
    for (int i = 0; i < 256; ++i) {
        if (index[i] != kArNoIndex && index[i] >= count) return false;
    }
    return true;
}

// Every cell of a pattern index names a whole bitmap.
bool IndexValid(const uint16_t* index, uint32_t bitmapBytes) {
    for (uint32_t i = 0; i < kArIndexCells; ++i) {
        // An index cell holds a byte offset into the bitmaps, not a bitmap number. The sum is
        // formed in 32 bits, so a large 16-bit cell cannot wrap past the check.
        if (uint32_t{index[i]} + bitmapBytes > kArIndexCells * bitmapBytes) return false;
    }
    return true;
}

// Every pattern a bitmap can name lies whole inside the lists; the set's
// feature union is built on the way.
bool PatternsValid(ArPatternSet& set) {
    // The loop runs over every bit number of a bitmap, so a pattern that PatternCandidates returns
    // has been read here once already.
    for (uint32_t p = 0; p < set.patterns; ++p) {
        ArPattern pattern{};
        if (!ArReadPattern(set, p, &pattern)) return false;
        const uint8_t* t = pattern.templates;
        for (uint32_t ti = 0; ti < pattern.templateCount; ++ti) {
            // ArReadPattern has checked the record counts of all templates, so this walk needs no
            // bounds checks of its own.
            const uint8_t records = t[kArPatternTextSize];
            const uint8_t* r = t + kArPatternTextSize + 1;
            for (uint32_t ri = 0; ri < records; ++ri, r += kArPatternRecordSize) {
                for (uint32_t i = 0; i < kArFeatureSize; ++i) {
                    // The union starts empty because the context is allocated zeroed. The features
                    // of a record follow its two flag bytes and its link byte. MatchStem skips a
                    // whole set when the affixes share nothing with this union.
                    set.features[i] = static_cast<uint8_t>(set.features[i] | r[3 + i]);
                }
            }
            // Templates have no fixed size: the next one begins right after the last record of
            // this one.
            t = r;
        }
    }
    return true;
}

// Takes a zeroed block of `size` bytes into *block.
bool TakeBlock(uint8_t** block, size_t size) {
    *block = static_cast<uint8_t*>(MemCalloc(1, size));
    // The block is stored in the context at once, so ArClose finds it when a later step of the
    // load fails.
    return *block != nullptr;
}

uint16_t ReadPatternSet(SectionReader& in, ArPatternSet& set, uint16_t* index, uint32_t bitmapBytes) {
    set.index = index;
    set.bitmapBytes = bitmapBytes;
    // Each bit of a bitmap stands for one pattern: bitmaps of 2 bytes would name the patterns 0 to
    // 15.
    set.patterns = 8 * bitmapBytes;
    if (!in.U16s(index, kArIndexCells)) return NLP_RC_BAD_FORMAT;
    if (!IndexValid(index, bitmapBytes)) return NLP_RC_BAD_FORMAT;
    // Tested before the allocation, so that a short section costs no memory and the copy below
    // cannot fail; its result is therefore not looked at.
    if (!in.Has(kArIndexCells * bitmapBytes)) return NLP_RC_BAD_FORMAT;
    if (!TakeBlock(&set.bitmaps, kArIndexCells * bitmapBytes)) return NLP_RC_LOAD_NO_MEMORY;
    in.Bytes(set.bitmaps, kArIndexCells * bitmapBytes);
    return NLP_RC_OK;
}

uint16_t ReadAffixes(SectionReader& in, uint16_t* count, uint8_t** records, uint32_t size, uint8_t* letterIndex) {
    if (!in.U16(count) || !in.Has(size_t{*count} * size)) return NLP_RC_BAD_FORMAT;
    // One zeroed record more than the count is allocated. A count of 0 thus still gives a block,
    // and AffixesValid then refuses it.
    if (!TakeBlock(records, (size_t{*count} + 1) * size)) return NLP_RC_LOAD_NO_MEMORY;
    in.Bytes(*records, size_t{*count} * size);
    if (!AffixesValid(*records, *count, size)) return NLP_RC_BAD_FORMAT;
    // The letter index is checked against the count just read, since the splits start their scan
    // at the record it names.
    if (!in.Bytes(letterIndex, 256) || !LetterIndexValid(letterIndex, *count)) return NLP_RC_BAD_FORMAT;
    return NLP_RC_OK;
}

// Items 11 to 13: a count that must be the set's, then the offsets.
bool ReadOffsets(SectionReader& in, uint16_t* offsets, uint16_t expected) {
    uint16_t count = 0;
    // A count other than the expected one fails before an offset is copied, so the amount written
    // never depends on the file.
    return in.U16(&count) && count == expected && in.U16s(offsets, expected);
}

uint16_t ReadLists(SectionReader& in, ArPatternSet& set) {
    uint32_t size = 0;
    if (!in.U32(&size) || !in.Has(size)) return NLP_RC_BAD_FORMAT;
    // Two zero bytes follow the lists. The recorded size leaves them out, so the checks of
    // ArReadPattern end at the real data.
    if (!TakeBlock(&set.lists, size_t{size} + 2)) return NLP_RC_LOAD_NO_MEMORY;
    in.Bytes(set.lists, size);
    set.listSize = size;
    return NLP_RC_OK;
}

// Items 19 to 22: the group boundaries, the jump records and the groups,
// each group starting at its fixed record number.
uint16_t ReadLexicon(SectionReader& in, ArContext& c) {
    ArGlobals& g = *c.globals;
    // The limit is tested before the next read writes that many boundaries.
    if (!in.U16(&g.jumpCount) || g.jumpCount > kArMaxJumps) return NLP_RC_BAD_FORMAT;
    if (!in.U16s(g.boundaries, g.jumpCount)) return NLP_RC_BAD_FORMAT;
    // The boundaries enclose the groups, so n of them give n - 1 groups. With fewer than two there
    // is no group, and LookupStem finds nothing.
    g.groupCount = g.jumpCount >= 2 ? static_cast<uint16_t>(g.jumpCount - 1) : 0;
    uint32_t records = 0;
    for (uint32_t k = 0; k < g.groupCount; ++k) {
        // The boundaries may not fall, or the count below would wrap. The running total must equal
        // the fixed start of the group, because LookupStem takes the start from that table and not
        // from the file.
        if (g.boundaries[k + 1] < g.boundaries[k] || records != kArGroupStarts[k]) return NLP_RC_BAD_FORMAT;
        // Both boundaries belong to the group: 10 and 14 give 5 records.
        g.groupRecords[k] = uint32_t{g.boundaries[k + 1]} - g.boundaries[k] + 1;
        records += g.groupRecords[k];
    }
    if (!in.Has(size_t{g.jumpCount} * kArLexiconRecordSize)) return NLP_RC_BAD_FORMAT;
    if (!TakeBlock(&c.jumps, (size_t{g.jumpCount} + 1) * kArLexiconRecordSize)) return NLP_RC_LOAD_NO_MEMORY;
    in.Bytes(c.jumps, size_t{g.jumpCount} * kArLexiconRecordSize);
    // Read only to move past these two bytes; the value has no effect on the load.
    uint16_t unused = 0;
    if (!in.U16(&unused) || !in.Has(size_t{records} * kArLexiconRecordSize)) return NLP_RC_BAD_FORMAT;
    if (!TakeBlock(&c.lexicon, (size_t{records} + 1) * kArLexiconRecordSize)) return NLP_RC_LOAD_NO_MEMORY;
    in.Bytes(c.lexicon, size_t{records} * kArLexiconRecordSize);
    // The zeroed record behind the last one is not counted; MatchHomographs ends its forward scan
    // at this number.
    c.lexiconRecords = records;
    return NLP_RC_OK;
}

// The items have no tags, so the order of the reads is the file format. Each step runs only if the
// one before it succeeded, and a failure leaves the blocks taken so far in the context for the
// caller to release.
uint16_t Load(SectionReader& in, ArContext& c) {
    // This has to come first: the indexes, counts and offsets read below are stored in the
    // globals.
    if (!TakeBlock(reinterpret_cast<uint8_t**>(&c.globals), sizeof(ArGlobals))) return NLP_RC_LOAD_NO_MEMORY;
    ArGlobals& g = *c.globals;
    ArBuildVerbNounMask(g.verbNounMask);
    BuildLetterClasses(g.letterClass);
    uint16_t status = ReadPatternSet(in, c.verbs, g.verbIndex, kArVerbBitmapBytes);
    if (status == NLP_RC_OK) status = ReadPatternSet(in, c.nouns1, g.noun1Index, kArNoun1BitmapBytes);
    if (status == NLP_RC_OK) status = ReadPatternSet(in, c.nouns2, g.noun2Index, kArNoun2BitmapBytes);
    if (status == NLP_RC_OK) status = ReadAffixes(in, &g.prefixCount, &c.prefixes, kArPrefixRecordSize, g.prefixFirst);
    if (status == NLP_RC_OK) status = ReadAffixes(in, &g.suffixCount, &c.suffixes, kArSuffixRecordSize, g.suffixLast);
    if (status != NLP_RC_OK) return status;
    if (!ReadOffsets(in, g.verbOffsets, kArVerbPatterns) || !ReadOffsets(in, g.noun1Offsets, kArNoun1Patterns) ||
        !ReadOffsets(in, g.noun2Offsets, kArNoun2Patterns)) {
        return NLP_RC_BAD_FORMAT;
    }
    // ArReadPattern reads through these pointers, so they are set before PatternsValid runs.
    c.verbs.offsets = g.verbOffsets;
    c.nouns1.offsets = g.noun1Offsets;
    c.nouns2.offsets = g.noun2Offsets;
    status = ReadLists(in, c.verbs);
    if (status == NLP_RC_OK) status = ReadLists(in, c.nouns1);
    if (status == NLP_RC_OK) status = ReadLists(in, c.nouns2);
    if (status != NLP_RC_OK) return status;
    // Possible only now, when both the offsets and the lists of all three sets are in place.
    if (!PatternsValid(c.verbs) || !PatternsValid(c.nouns1) || !PatternsValid(c.nouns2)) return NLP_RC_BAD_FORMAT;
    if (!in.Bytes(&g.stemFeatures[0][0], sizeof g.stemFeatures) ||
        !in.Bytes(&g.classFeatures[0][0], sizeof g.classFeatures)) {
        return NLP_RC_BAD_FORMAT;
    }
    status = ReadLexicon(in, c);
    if (status != NLP_RC_OK) return status;
    // This block is not filled from the section; it is only allocated here, zeroed.
    if (!TakeBlock(&c.candidates, kArCandidateSlots * kArCandidateSlotSize)) return NLP_RC_LOAD_NO_MEMORY;
    return NLP_RC_OK;
}

}  // namespace

// Besides finding a pattern it walks over all its templates and records, so success means that a
// caller may step through them without checks.
bool ArReadPattern(const ArPatternSet& set, uint32_t number, ArPattern* out) {
    if (number >= set.patterns || set.lists == nullptr) return false;
    const uint32_t offset = set.offsets[number];
    const uint32_t size = set.listSize;
    // The offset is compared first, so the subtraction cannot wrap. The least a pattern takes is
    // its text, the flag and the template count.
    if (offset > size || size - offset < kArPatternTextSize + 2) return false;
    const uint8_t* p = set.lists + offset;
    uint32_t at = offset + kArPatternTextSize + 2;
    const uint8_t templates = p[kArPatternTextSize + 1];
    for (uint32_t t = 0; t < templates; ++t) {
        if (size - at < kArPatternTextSize + 1) return false;
        const uint32_t records = set.lists[at + kArPatternTextSize];
        at += kArPatternTextSize + 1;
        // Dividing the bytes left avoids a product that might overflow: with 60 bytes left and
        // records of 25 bytes, two fit and a count of 3 is refused.
        if ((size - at) / kArPatternRecordSize < records) return false;
        at += records * kArPatternRecordSize;
    }
    // With a null result the call only checks the pattern.
    if (out != nullptr) {
        out->text = p;
        out->flag = p[kArPatternTextSize];
        out->templateCount = templates;
        out->templates = p + kArPatternTextSize + 2;
    }
    return true;
}

// On success the caller owns the context and gives it back through ArClose; on failure the result
// stays null.
uint16_t ArLoadData(const uint8_t* section, size_t size, ArContext** out) {
    *out = nullptr;
    // Zeroed memory matters here: after a partial load ArClose sees null for each block that was
    // not taken.
    auto* context = static_cast<ArContext*>(MemCalloc(1, sizeof(ArContext)));
    if (context == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    SectionReader in(section, size);
    const uint16_t status = Load(in, *context);
    if (status != NLP_RC_OK) {
        ArClose(context);
        return status;
    }
    *out = context;
    return NLP_RC_OK;
}

// The section is taken to reach from the offset to the end of the file. Bytes left after the last
// item are ignored.
uint16_t ArOpen(std::FILE* file, uint64_t offset, ArContext** out) {
    *out = nullptr;
    const long long fileSize = platform::StreamSize(file);
    if (fileSize < 0 || offset > static_cast<uint64_t>(fileSize)) return NLP_RC_IO_ERROR;
    const uint64_t size = static_cast<uint64_t>(fileSize) - offset;
    // Matters where size_t is narrower than 64 bits; the casts below would otherwise cut the size.
    if (size > SIZE_MAX) return NLP_RC_LOAD_NO_MEMORY;
    // Asks for at least one byte, so an empty section is no request for nothing. Its load then
    // fails at the first read.
    auto* section = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(size > 0 ? size : 1)));
    if (section == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    uint16_t status = NLP_RC_IO_ERROR;
    if (platform::ReadAt(file, offset, section, static_cast<size_t>(size)) == size) {
        status = ArLoadData(section, static_cast<size_t>(size), out);
    }
    // The context holds copies only, so the buffer can go whether the load succeeded or not.
    MemFree(section);
    return status;
}

void ArClose(ArContext* context) {
    if (context == nullptr) return;
    // The index and offsets pointers of a set lead into the globals and are not freed on their
    // own.
    for (ArPatternSet* set : {&context->verbs, &context->nouns1, &context->nouns2}) {
        MemFree(set->bitmaps);
        MemFree(set->lists);
    }
    MemFree(context->prefixes);
    MemFree(context->suffixes);
    MemFree(context->jumps);
    MemFree(context->lexicon);
    MemFree(context->candidates);
    // The globals are reached through the context, so the context itself goes last.
    MemFree(context->globals);
    MemFree(context);
}

}  // namespace nlp
