// The Hungarian engine's lexicon reader: lexicon_open and lexicon_close,
// the section directory, the category matrices, the morpheme record arrays
// and the prefix tables with their block caches and table_lookup (the
// format is described in hungarian/hu_lexicon.h). The word analyser
// (hungarian/hu_analyzer.cpp) opens the lexicon; the segmentation looks
// words up in it.
//
// Every count, offset and length read from the file is checked before it
// is used: sections lie inside the file, index entries and carried records
// inside their index section, blocks inside their data section, and a
// damaged block stops its lookup with a negative code.
#include "hungarian/hu_lexicon.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/bytes.h"
#include "hungarian/hu_chartables.h"
#include "hungarian/hu_segment.h"
#include "platform/streams.h"

namespace nlp::hu {

namespace {

// Reads `length` bytes at `offset` of the file: false on a short read.
bool ReadExact(std::FILE* file, uint64_t offset, std::vector<uint8_t>& out, size_t length) {
    // The buffer grows before anything is read, so `length` must already be bounded by the file
    // size. A length of 0 succeeds without touching the file.
    out.resize(length);
    return length == 0 || platform::ReadAt(file, offset, out.data(), length) == length;
}

// The number of leading bytes that both keys share: 2 for "abcd" and "abx", and 0 when either is
// empty.
size_t CommonPrefix(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

int ReadDirectory(Lexicon& lex) {
    uint8_t head[kHuLexiconHeaderSize];
    if (platform::ReadAt(lex.file, 0, head, 4) != 4) return kHuLexDirReadError;
    const uint32_t first = get32le(head);
    // The first four bytes tell whether a prefix stands before the header. If so, the header and
    // the section offsets all shift by its size.
    const uint64_t base = (first >= kHuLexiconPrefixFirst && first <= kHuLexiconPrefixLast) ? kHuLexiconPrefixSize : 0;
    if (platform::ReadAt(lex.file, base, head, sizeof head) != sizeof head) return kHuLexDirReadError;
    if ((get32le(head) & 0xFFFF) != kHuLexiconMagic) return kHuLexBadMagic;
    const uint32_t n = get32le(head + 8);
    // The full header was just read at `base`, so the file is at least that long and the
    // subtraction does not wrap.
    const uint64_t room = lex.file_size - base - kHuLexiconHeaderSize;
    // The product is taken in 64 bits and tested before the allocation, so a damaged count can
    // neither wrap nor ask for more than the file holds.
    if (static_cast<uint64_t>(n) * kHuDirectoryEntrySize > room) return kHuLexDirReadError;
    std::vector<uint8_t> bytes;
    if (!ReadExact(lex.file, base + kHuLexiconHeaderSize, bytes, static_cast<size_t>(n) * kHuDirectoryEntrySize)) {
        return kHuLexDirReadError;
    }
    lex.directory.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = bytes.data() + i * kHuDirectoryEntrySize;
        DirectoryEntry& e = lex.directory[i];
        e.id = get32le(p);
        // Offsets in the file count from `base`; the directory keeps them as absolute file
        // positions, which find_section hands out.
        e.offset = base + get32le(p + 4);
        e.length = get32le(p + 8);
        // The offset is already 64 bits wide, so adding a 32-bit length cannot wrap past the test.
        if (e.offset + e.length > lex.file_size) return kHuLexDirReadError;
    }
    return 0;
}

// Reads the whole of section `id`: 0, or `seekCode` when it is missing,
// `readCode` when it cannot be read.
int ReadSection(Lexicon& lex, uint32_t id, std::vector<uint8_t>& out, int seekCode, int readCode) {
    // The two codes come from the caller, so that the matrices and the tables can report the same
    // failure under their own numbers.
    uint32_t length = 0;
    const int64_t offset = find_section(lex, id, &length);
    if (offset < 0) return seekCode;
    return ReadExact(lex.file, static_cast<uint64_t>(offset), out, length) ? 0 : readCode;
}

int ReadMatrices(Lexicon& lex) {
    std::vector<uint8_t> bytes;
    int rc = ReadSection(lex, kHuSectionMatrices, bytes, kHuLexMatCannotSeek, kHuLexMatReadError);
    if (rc != 0) return rc;
    size_t pos = 0;
    // The matrices follow one another without gaps. `pos` moves only over bytes already tested, so
    // bytes.size() - pos never wraps.
    for (BitMatrix& m : lex.matrices) {
        if (bytes.size() - pos < 4) return kHuLexMatReadError;
        m.first_row = bytes[pos];
        m.last_row = bytes[pos + 1];
        m.first_column = bytes[pos + 2];
        m.last_column = bytes[pos + 3];
        // Refusing reversed ranges keeps both factors below at 1 or more; a single row or column
        // is valid.
        if (m.first_row > m.last_row || m.first_column > m.last_column) return kHuLexMatReadError;
        const size_t cells = static_cast<size_t>(m.last_column - m.first_column + 1) * (m.last_row - m.first_row + 1);
        // Rounded up to whole bytes: rows 1 to 10 and columns 1 to 5 make 50 cells, which take 7
        // bytes.
        const size_t n = (cells + 7) / 8;
        pos += 4;
        if (bytes.size() - pos < n) return kHuLexMatReadError;
        m.bits.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    }
    return 0;
}

int ReadRecords(Lexicon& lex, uint32_t id, uint32_t minWidth, MorphemeArray& out) {
    std::vector<uint8_t> bytes;
    int rc = ReadSection(lex, id, bytes, kHuLexCannotSeek, kHuLexReadError);
    if (rc != 0) return rc;
    if (bytes.size() < 12) return kHuLexReadError;
    out.width = get32le(bytes.data() + 4);
    out.count = get32le(bytes.data() + 8);
    // Wider records than needed are accepted, so the array must be stepped through by out.width
    // and not by the minimum.
    if (out.width < minWidth) return kHuLexReadError;
    const uint64_t size = static_cast<uint64_t>(out.width) * out.count;
    if (size > bytes.size() - 12) return kHuLexReadError;
    out.bytes.assign(bytes.begin() + 12, bytes.begin() + 12 + static_cast<std::ptrdiff_t>(size));
    return 0;
}

// Fills slot `slot` with the block of entry `entry`.
int FetchBlock(LexiconTable& t, uint32_t slot, uint32_t entry) {
    CacheSlot& s = t.slots[slot];
    // The slot is marked empty before the read. Otherwise a failed read could leave it claiming
    // its old entry over a partly overwritten block.
    s.entry = -1;
    if (platform::ReadAt(t.file, t.data_offset + t.entries[entry].block_offset, s.block.data(), t.block_size) !=
        t.block_size) {
        return kHuLexReadError;
    }
    s.entry = static_cast<int32_t>(entry);
    return 0;
}

// An entry stores only local_carries of its total_carries records. For the others this finds the
// nearest earlier entry with a carried record that also fits this key; table_lookup then follows
// these links backwards.
void LinkEntries(LexiconTable& t) {
    const size_t record = t.width + 1;
    for (size_t i = 0; i < t.entries.size(); ++i) {
        IndexEntry& e = t.entries[i];
        e.link_entry = -1;
        e.link_record = -1;
        // The first entry has nothing before it, and an entry whose carries are all local needs no
        // link.
        if (i == 0 || e.local_carries == e.total_carries) continue;
        for (size_t j = i; j-- > 0 && e.link_entry < 0;) {
            const IndexEntry& earlier = t.entries[j];
            const size_t common = CommonPrefix(e.key, earlier.key);
            for (int r = earlier.local_carries - 1; r >= 0; --r) {
                // A record's first byte is its prefix length. With this key "abx" and the earlier
                // key "abcd", 2 bytes are common: a record of length 2 ("ab") fits both, one of
                // length 3 ("abc") only the earlier key.
                if (earlier.carried[static_cast<size_t>(r) * record] <= common) {
                    e.link_entry = static_cast<int32_t>(j);
                    e.link_record = r;
                    break;
                }
            }
        }
    }
}

int OpenTable(Lexicon& lex, LexiconTable& t, uint32_t dataId, uint32_t indexId, uint32_t width, uint32_t slots,
              bool preload) {
    uint32_t dataLength = 0;
    const int64_t dataOffset = find_section(lex, dataId, &dataLength);
    std::vector<uint8_t> index;
    int rc = ReadSection(lex, indexId, index, kHuLexCannotSeek, kHuLexReadError);
    if (rc != 0) return rc;
    if (dataOffset < 0) return kHuLexCannotSeek;
    if (index.size() < kHuIndexHeaderSize) return kHuLexReadError;
    t.file = lex.file;
    t.data_offset = static_cast<uint64_t>(dataOffset);
    t.data_length = dataLength;
    t.entry_count = get32le(index.data());
    t.max_matches = get32le(index.data() + 4);
    t.block_size = get32le(index.data() + 8);
    t.width = get32le(index.data() + 12);
    // The width must match the one the code was built for. The other limits bound the buffers
    // allocated below, and a block needs at least the two length bytes of a record.
    if (t.width != width || t.max_matches > kHuMaxMatchesLimit || t.block_size < 2 || t.block_size > kHuMaxBlockSize) {
        return kHuLexReadError;
    }
    // Each entry takes at least a zero, an offset and two counts; its block
    // is one of entry_count blocks of the data section.
    if (t.entry_count > (index.size() - kHuIndexHeaderSize) / 9 ||
        static_cast<uint64_t>(t.entry_count) * t.block_size > dataLength) {
        return kHuLexReadError;
    }
    const size_t record = width + 1;
    t.entries.resize(t.entry_count);
    size_t pos = kHuIndexHeaderSize;
    for (IndexEntry& e : t.entries) {
        size_t n = 0;
        // Finds the end of the key, which is a byte that is zero only after hu_unscramble. The
        // limit is tested before the byte, so a key has at most kHuMaxIndexKey - 1 bytes.
        for (;; ++n) {
            if (n == kHuMaxIndexKey || pos + n >= index.size()) return kHuLexReadError;
            if (hu_unscramble(index[pos + n]) == 0) break;
        }
        e.key.resize(n);
        for (size_t i = 0; i < n; ++i) e.key[i] = hu_unscramble(index[pos + i]);
        pos += n + 1;
        if (index.size() - pos < 8) return kHuLexReadError;
        e.block_offset = get32le(index.data() + pos);
        e.local_carries = static_cast<int16_t>(get16le(index.data() + pos + 4));
        e.total_carries = static_cast<int16_t>(get16le(index.data() + pos + 6));
        pos += 8;
        // The counts are signed 16-bit values; table_lookup and LinkEntries use them as sizes and
        // loop bounds, so negative ones are refused here.
        if (e.local_carries < 0 || e.total_carries < e.local_carries) return kHuLexReadError;
        if (static_cast<uint64_t>(e.block_offset) + t.block_size > dataLength) return kHuLexReadError;
        const size_t carried = static_cast<size_t>(e.local_carries) * record;
        if (index.size() - pos < carried) return kHuLexReadError;
        // The carried records are kept as stored, each a length byte followed by `width` data
        // bytes.
        e.carried.assign(index.begin() + static_cast<std::ptrdiff_t>(pos),
                         index.begin() + static_cast<std::ptrdiff_t>(pos + carried));
        pos += carried;
    }
    // Links refer to the keys and records of earlier entries, so they are set after the whole
    // index is read.
    LinkEntries(t);
    // With 40 entries, a request of 0 or 100 gives 40 slots and one of 8 gives 8. Entry 19 then
    // uses slot 19 % 8 = 3.
    t.slot_count = (slots == 0 || slots > t.entry_count) ? t.entry_count : slots;
    t.preload = preload;
    t.slots.resize(t.slot_count);
    for (CacheSlot& s : t.slots) {
        s.block.resize(t.block_size);
        s.entry = -1;
    }
    if (preload) {
        // Slot k gets entry k, which agrees with the entry % slot_count rule of table_lookup
        // because k is below slot_count.
        for (uint32_t k = 0; k < t.slot_count; ++k) {
            rc = FetchBlock(t, k, k);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// Returns at the first failure without cleaning up; lexicon_open then closes whatever had been
// opened.
int OpenAll(Lexicon& lex, const char* path, const uint32_t options[6]) {
    lex.file = platform::OpenRegularFile(path, true, true);
    if (lex.file == nullptr) return kHuLexDirCannotOpen;
    const long long size = platform::StreamSize(lex.file);
    if (size < 0) return kHuLexDirReadError;
    lex.file_size = static_cast<uint64_t>(size);
    int rc = ReadDirectory(lex);
    if (rc != 0) return rc;
    if ((rc = ReadMatrices(lex)) != 0) return rc;
    const uint32_t widths[3] = {kHuStemDataWidth, kHuInnerDataWidth, kHuEndingDataWidth};
    const uint32_t data[3] = {kHuSectionStemBlocks, kHuSectionInnerBlocks, kHuSectionEndingBlocks};
    const uint32_t index[3] = {kHuSectionStemIndex, kHuSectionInnerIndex, kHuSectionEndingIndex};
    for (int k : {2, 1, 0}) {
        if (k == 1 && !lex.hungarian) continue;
        // options[k] is the number of cache slots, with 0 for one per block, and options[3 + k]
        // tells whether the slots are filled at once.
        rc = OpenTable(lex, lex.tables[k], data[k], index[k], widths[k], options[k], options[3 + k] != 0);
        if (rc != 0) return rc;
    }
    // Sized after the tables are open, because max_matches comes from their indexes. table_lookup
    // never writes more than that many records of width + 1 bytes.
    lex.stem_results[0].resize(static_cast<size_t>(lex.tables[0].max_matches) * (kHuStemDataWidth + 1));
    lex.stem_results[1].resize(lex.stem_results[0].size());
    lex.stem_results[2].resize(lex.stem_results[0].size());
    lex.inner_results.resize(static_cast<size_t>(lex.tables[1].max_matches) * (kHuInnerDataWidth + 1));
    lex.ending_results.resize(static_cast<size_t>(lex.tables[2].max_matches) * (kHuEndingDataWidth + 1));
    if ((rc = ReadRecords(lex, kHuSectionStemRecords, kHuStemRecordWidth, lex.stem_records)) != 0) return rc;
    return ReadRecords(lex, kHuSectionAttachRecords, kHuAttachRecordWidth, lex.attach_records);
}

}  // namespace

int64_t find_section(const Lexicon& lexicon, uint32_t id, uint32_t* length) {
    // The first entry with the id wins if it occurs twice. When there is none, *length is left as
    // it was.
    for (const DirectoryEntry& e : lexicon.directory) {
        if (e.id == id) {
            if (length != nullptr) *length = e.length;
            return static_cast<int64_t>(e.offset);
        }
    }
    return -1;
}

int matrix_test(const BitMatrix& m, int row, int column) {
    // Rows and columns outside the stored ranges count as unset, and the test keeps the bit index
    // inside m.bits.
    if (row < m.first_row || row > m.last_row || column < m.first_column || column > m.last_column) return 0;
    const size_t rows = static_cast<size_t>(m.last_row - m.first_row + 1);
    // Bits run down the rows of one column, then on to the next. With rows from 1 to 10 and
    // columns from 1, row 4 of column 3 is bit 2 * 10 + 3 = 23, so byte 2, bit 7.
    const size_t bit = static_cast<size_t>(column - m.first_column) * rows + static_cast<size_t>(row - m.first_row);
    return (m.bits[bit / 8] >> (bit % 8)) & 1;
}

int lexicon_open(Lexicon** out, const char* path, const uint32_t options[6], uint32_t language) {
    *out = nullptr;
    Lexicon* lex = new (std::nothrow) Lexicon;
    if (lex == nullptr) return kHuLexDirNoMemory;
    lex->language = language;
    // Done before OpenAll, which reads the inner table only when `hungarian` is set.
    if (language == kHuLanguageHungarian) {
        lex->hungarian = true;
        segment_install_predicates(*lex);
    }
    int rc;
    // The vectors filled while opening may throw; the exception becomes an error code here, so the
    // partly opened lexicon is still closed below.
    try {
        rc = path == nullptr ? kHuLexDirCannotOpen : OpenAll(*lex, path, options);
    } catch (const std::bad_alloc&) {
        rc = kHuLexTabNoMemory;
    }
    if (rc != 0) {
        lexicon_close(lex);
        return rc;
    }
    *out = lex;
    return 0;
}

void lexicon_close(Lexicon* lexicon) {
    if (lexicon == nullptr) return;
    // The tables hold copies of this same file pointer, so it is closed once, here, and no table
    // may be used afterwards.
    if (lexicon->file != nullptr) platform::CloseStream(lexicon->file);
    delete lexicon;
}

// Collects the table's keys that are prefixes of `word`, each as a length byte and its data, and
// returns their count or a negative code. `results` must hold max_matches records, and the index
// keys must be in ascending order. The call may replace a cached block, so one table cannot serve
// two lookups at once.
int table_lookup(LexiconTable& t, const uint8_t* word, uint8_t* results) {
    if (t.entry_count == 0 || t.slot_count == 0) return 0;
    const size_t wordLength = std::strlen(reinterpret_cast<const char*>(word));
    // A word equal to a key is not less than it, so the search settles on that key's own block.
    const auto less = [&](const std::vector<uint8_t>& key) {  // word < key
        return std::lexicographical_compare(word, word + wordLength, key.begin(), key.end());
    };
    size_t lo = 0, hi = t.entries.size();  // first entry whose key is greater than the word
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (less(t.entries[mid].key)) hi = mid; else lo = mid + 1;
    }
    if (lo == 0) return 0;
    // The last block whose key is not greater than the word. With keys "a", "m" and "s", the word
    // "nap" gives lo = 2 and so entry 1.
    const uint32_t e = static_cast<uint32_t>(lo - 1);
    const IndexEntry& start = t.entries[e];
    // c is how far the word agrees with the block's key. Carried records are prefixes of that key,
    // so those of length c or less are prefixes of the word too.
    size_t c = 0;
    while (c < start.key.size() && c < wordLength && start.key[c] == word[c]) ++c;

    const size_t record = t.width + 1;
    int count = 0;
    // The carried prefixes, longest first; written reversed at the front.
    uint8_t* out = results;
    {
        int counted = 0;
        uint32_t cur = e;
        int r = start.local_carries - 1;
        size_t limit = start.key.size();
        while (counted < start.total_carries) {
            if (r < 0) {
                const IndexEntry& ce = t.entries[cur];
                if (ce.link_entry < 0) break;
                r = ce.link_record;
                cur = static_cast<uint32_t>(ce.link_entry);
                // From a linked entry only records within the part its key shares with the
                // starting key apply; longer ones are passed over uncounted.
                limit = CommonPrefix(t.entries[cur].key, start.key);
                continue;
            }
            const uint8_t* rec = t.entries[cur].carried.data() + static_cast<size_t>(r) * record;
            --r;
            if (rec[0] > limit) continue;
            // Counted even when the word does not match, because total_carries covers each prefix
            // of the key. With key "almafa" and word "almas", c is 4: a record of length 4 is
            // copied, one of length 5 only counted.
            ++counted;
            if (rec[0] <= c) {
                if (static_cast<uint32_t>(count) >= t.max_matches) return kHuLexTooManyMatches;
                std::memcpy(out + static_cast<size_t>(count) * record, rec, record);
                ++count;
            }
        }
        // Whole records are swapped from both ends, which puts the carried prefixes in ascending
        // order before the longer matches from the block.
        for (int i = 0, j = count - 1; i < j; ++i, --j) {
            std::swap_ranges(out + static_cast<size_t>(i) * record, out + static_cast<size_t>(i + 1) * record,
                             out + static_cast<size_t>(j) * record);
        }
    }

    // An entry has just one possible slot, so a miss replaces whatever block was there.
    const uint32_t slot = e % t.slot_count;
    if (t.slots[slot].entry != static_cast<int32_t>(e)) {
        int rc = FetchBlock(t, slot, e);
        if (rc != 0) return rc;
    }
    const uint8_t* b = t.slots[slot].block.data();
    const size_t size = t.block_size;
    size_t pos = 0;
    size_t m = 0;
    bool first = true;
    while (pos < size) {
        // A record is its key length L, the number P of bytes shared with the key before it, the L
        // - P remaining bytes in scrambled form, and the data.
        const uint8_t L = b[pos];
        if (L == kHuBlockEnd) break;
        if (size - pos < 2) return kHuLexReadError;
        const uint8_t P = b[pos + 1];
        if (P > L) return kHuLexReadError;
        const size_t rest = static_cast<size_t>(L - P);
        if (size - pos - 2 < rest + t.width) return kHuLexReadError;
        if (first) {
            // c still refers to the index key here. If the first record shares less, the
            // comparison has to restart from its shared part.
            if (P < c) c = P;
            m = c;
            first = false;
        }
        // m is the longest match so far. A key that keeps fewer bytes of its predecessor has
        // sorted past the word, so no later key can match. After "alma" for the word "almas", a
        // record with P = 2 ends the scan.
        if (P < m) break;
        // With P above c, the key repeats a byte that already differed from the word, so it is
        // skipped without comparing.
        if (P <= c) {
            c = P;
            for (size_t i = 0; i < rest && c < wordLength && hu_unscramble(b[pos + 2 + i]) == word[c]; ++i) ++c;
            m = std::max(m, c);
            // The whole key was matched. For the word "almas" after "alma", a record with L = 5, P
            // = 4 and the byte for "s" raises c from 4 to 5 and is taken.
            if (c == L) {
                if (static_cast<uint32_t>(count) >= t.max_matches) return kHuLexTooManyMatches;
                uint8_t* dst = out + static_cast<size_t>(count) * record;
                dst[0] = L;
                std::memcpy(dst + 1, b + pos + 2 + rest, t.width);
                ++count;
            }
        }
        pos += 2 + rest + t.width;
    }
    return count;
}

}  // namespace nlp::hu
