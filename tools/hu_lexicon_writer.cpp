// The lexicon writer (tools/hu_lexicon_writer.h), the inverse of the
// reader in hungarian/hu_lexicon.cpp.
//
// Block boundaries: each block's index key is the shortest prefix of its
// first key that sorts after the last key of the block before it, so every
// key of an earlier block that is a prefix of a word found in this block is
// a prefix of the index key too and is carried. A boundary whose index key
// would pass 31 bytes moves earlier.
#include "tools/hu_lexicon_writer.h"

#include <algorithm>

#include "base/bytes.h"
#include "hungarian/hu_lexicon.h"

namespace nlp::tools {

namespace {

using hu::hu_scramble;

// One key with its data, ready to sort. WriteTable builds these only from keys that passed its
// checks, so the key has no zero byte, is at most 254 bytes long and its data is exactly width
// bytes.
struct Record {
    std::string key;
    std::vector<uint8_t> data;
};

// A record of an earlier block whose key is a prefix of a later block's index key. The length
// alone identifies the key, since its text is the first length bytes of that index key. Equality
// includes the data, because a linked record may replace a local one only when both agree.
struct Carried {
    uint8_t length = 0;
    std::vector<uint8_t> data;
    bool operator==(const Carried& o) const { return length == o.length && data == o.data; }
};

// The index entry of one block. local holds the carried records written out here, shortest first,
// and total counts these plus the ones reached through the link. The link fields are -1 without a
// link and serve only Link and Chain: the index stores the two counts, not the link.
struct Entry {
    std::string key;
    uint32_t offset = 0;
    std::vector<Carried> local;
    int16_t total = 0;
    int link_entry = -1;
    int link_record = -1;
};

size_t Common(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

bool IsPrefix(const std::string& p, const std::string& s) { return p.size() <= s.size() && s.compare(0, p.size(), p) == 0; }

// Common + 1 bytes reach just past the first difference: "alma" before "almos" share three bytes
// and give "almo". When both keys are equal the whole key is returned, as there is no further byte
// to take.
std::string Separator(const std::string& before, const std::string& first) {
    return first.substr(0, std::min(first.size(), Common(before, first) + 1));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    put32le(b, v);
    out.insert(out.end(), b, b + 4);
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    uint8_t b[2];
    put16le(b, v);
    out.insert(out.end(), b, b + 2);
}

// Two length bytes, the part of the key not shared with the previous one, and the data. "almos"
// after "almo" with width 2 takes 2 + 1 + 2 = 5 bytes. The sum must agree with what WriteTable
// emits per record, or a block would run into the next one.
size_t RecordSize(const std::string& key, const std::string& previous, size_t width) {
    return 2 + key.size() - std::min(Common(key, previous), key.size()) + width;
}

// The reader's link of entry i and the records it reaches (longest first).
void Link(const std::vector<Entry>& entries, size_t i, int* linkEntry, int* linkRecord) {
    *linkEntry = *linkRecord = -1;
    // Walks back from the nearest earlier entry, and inside it from the longest local record. A
    // record no longer than the common part of the two index keys is a prefix of both, so the
    // first such record is the link. Both results stay -1 when none is found.
    for (size_t j = i; j-- > 0;) {
        const size_t common = Common(entries[i].key, entries[j].key);
        for (int r = static_cast<int>(entries[j].local.size()) - 1; r >= 0; --r) {
            if (entries[j].local[static_cast<size_t>(r)].length <= common) {
                *linkEntry = static_cast<int>(j);
                *linkRecord = r;
                return;
            }
        }
    }
}

// Collects up to most records in the order a walk along the links meets them, longest first. The
// walk begins at the given record, goes down to the shortest in that entry, then continues at the
// entry's own link.
std::vector<Carried> Chain(const std::vector<Entry>& entries, const std::string& startKey, int entry, int record,
                           size_t most) {
    std::vector<Carried> seq;
    while (entry >= 0 && seq.size() < most) {
        const Entry& e = entries[static_cast<size_t>(entry)];
        // Records longer than what this entry's key shares with startKey are not prefixes of
        // startKey and are skipped. With keys "almo" and "alt" the limit is 2, so "al" passes and
        // "alm" does not.
        const size_t limit = Common(e.key, startKey);
        for (int r = record; r >= 0 && seq.size() < most; --r) {
            if (e.local[static_cast<size_t>(r)].length <= limit) seq.push_back(e.local[static_cast<size_t>(r)]);
        }
        record = e.link_record;
        entry = e.link_entry;
        if (entry >= 0 && record < 0) break;
    }
    return seq;
}

// Works in three passes: choose the block boundaries, write the front-coded blocks, then work out
// carried records and links for the index. The carried pass needs all boundaries and index keys,
// and a link looks back at entries already finished, so blocks are handled in ascending order.
bool WriteTable(const std::vector<HuTableKey>& keys, uint32_t width, const HuLexiconLayout& layout,
                std::vector<uint8_t>* data, std::vector<uint8_t>* index, std::string* error) {
    std::vector<Record> records;
    for (const HuTableKey& k : keys) {
        // The key length is stored in one byte, and an index key is ended by a zero byte, so a
        // zero inside a key would cut it short.
        if (k.key.size() > 254 || k.key.find('\0') != std::string::npos || k.data.size() != width) {
            *error = "a key longer than 254 bytes, with a zero byte, or data of the wrong width";
            return false;
        }
        records.push_back({k.key, k.data});
    }
    // Bytes are compared as unsigned, since canonical codes above 0x7F would sort before ASCII
    // where char is signed. Equal keys keep the order in which they were given.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(),
                                            [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
    });
    const size_t blockSize = layout.block_size;
    std::vector<size_t> starts;  // first record of each block
    std::vector<std::string> indexKeys;
    size_t i = 0;
    while (i < records.size()) {
        // The first block has no predecessor to be told apart from, so one byte of its first key
        // is enough; an empty first key gives an empty index key.
        const std::string indexKey = i == 0 ? records[0].key.substr(0, std::min<size_t>(records[0].key.size(), 1))
                                            : Separator(records[i - 1].key, records[i].key);
        if (indexKey.size() >= hu::kHuMaxIndexKey) {
            *error = "two neighbouring keys share more than 30 bytes at a block boundary";
            return false;
        }
        size_t used = 0;
        size_t j = i;
        // The first record is coded against the index key, which is a prefix of it, so those bytes
        // are not repeated inside the block.
        std::string previous = indexKey;
        while (j < records.size()) {
            const size_t size = RecordSize(records[j].key, previous, width);
            if (used + size > blockSize) break;
            used += size;
            previous = records[j].key;
            ++j;
        }
        // Not even one record fitted into an empty block. Without this exit i would never advance.
        if (j == i) {
            *error = "a record larger than a block";
            return false;
        }
        // Move the boundary earlier while the next block's index key would be too long.
        while (j < records.size() && j > i + 1 && Separator(records[j - 1].key, records[j].key).size() >= hu::kHuMaxIndexKey) {
            // Hands the last record over to the next block. At least one record stays here so that
            // the outer loop advances; if the separator is still too long then, the next round
            // reports the error.
            --j;
        }
        starts.push_back(i);
        indexKeys.push_back(indexKey);
        i = j;
    }
    // A closing sentinel, so that starts[b + 1] is also valid for the last block.
    starts.push_back(records.size());
    const size_t blocks = indexKeys.size();
    // Blocks have a fixed size, and the space behind the last record keeps this fill value. A
    // block filled to its last byte has none.
    data->assign(blocks * blockSize, hu::kHuBlockEnd);
    for (size_t b = 0; b < blocks; ++b) {
        size_t pos = b * blockSize;
        // Front coding restarts from the index key in each block, so a block can be decoded
        // without the one before it. This must be the same starting key as in the size calculation
        // above.
        std::string previous = indexKeys[b];
        for (size_t r = starts[b]; r < starts[b + 1]; ++r) {
            const std::string& key = records[r].key;
            const size_t p = std::min(Common(key, previous), key.size());
            (*data)[pos++] = static_cast<uint8_t>(key.size());
            (*data)[pos++] = static_cast<uint8_t>(p);
            // Only the unshared key bytes are scrambled; the two length bytes and the data are
            // stored plain.
            for (size_t q = p; q < key.size(); ++q) (*data)[pos++] = hu_scramble(static_cast<uint8_t>(key[q]));
            std::copy(records[r].data.begin(), records[r].data.end(), data->begin() + static_cast<std::ptrdiff_t>(pos));
            pos += width;
            previous = key;
        }
    }
    // Carried records and links.
    std::vector<Entry> entries(blocks);
    for (size_t b = 0; b < blocks; ++b) {
        Entry& e = entries[b];
        e.key = indexKeys[b];
        e.offset = static_cast<uint32_t>(b * blockSize);
        std::vector<Carried> carried;
        // For index key "almo" an earlier "a" or "alm" is carried, but "alma" is not. A search
        // that begins in this block would otherwise miss those shorter matches.
        for (size_t r = 0; r < starts[b]; ++r) {
            if (IsPrefix(records[r].key, e.key)) carried.push_back({static_cast<uint8_t>(records[r].key.size()), records[r].data});
        }
        // Prefixes of one key differ only in length, so the length orders them fully; duplicates
        // keep their table order.
        std::stable_sort(carried.begin(), carried.end(), [](const Carried& x, const Carried& y) { return x.length < y.length; });
        e.total = static_cast<int16_t>(carried.size());
        size_t shared = 0;
        if (layout.links && b > 0 && !carried.empty()) {
            int le, lr;
            Link(entries, b, &le, &lr);
            if (le >= 0) {
                const std::vector<Carried> seq = Chain(entries, e.key, le, lr, carried.size());
                // Looks for the largest m where the first m records of the chain are the m
                // shortest carried ones in reverse. With carried lengths 1, 2, 4 and a chain of 2,
                // 1, and equal data, m = 2 fits: seq[0] is carried[1] and seq[1] is carried[0], so
                // only length 4 is stored locally.
                for (size_t m = std::min(seq.size(), carried.size()); m > 0; --m) {
                    bool same = true;
                    for (size_t q = 0; q < m && same; ++q) same = seq[q] == carried[m - 1 - q];
                    if (same) {
                        shared = m;
                        break;
                    }
                }
                if (shared > 0) {  // c < t: the reader links as computed here
                    e.link_entry = le;
                    e.link_record = lr;
                }
            }
        }
        e.local.assign(carried.begin() + static_cast<std::ptrdiff_t>(shared), carried.end());
        if (shared == 0) e.link_entry = e.link_record = -1;
        // Both counts go into 16-bit fields and total is held as a signed value, so larger counts
        // are refused before anything is written to the index.
        if (e.local.size() > 0x7FFF || carried.size() > 0x7FFF) {
            *error = "too many carried records";
            return false;
        }
    }
    uint32_t maxMatches = layout.max_matches;
    if (maxMatches == 0) {
        // The longest chain of keys that are prefixes of one another.
        std::vector<size_t> stack;  // record indexes
        size_t most = 1;
        // In sorted order a key follows all its prefixes, so the stack holds the chain of prefixes
        // that ends at the current key. The keys a, al, alma, b give depths 1, 2, 3, 1 and so 3.
        // Equal keys count separately, and an empty table yields 1.
        for (size_t r = 0; r < records.size(); ++r) {
            while (!stack.empty() && !IsPrefix(records[stack.back()].key, records[r].key)) stack.pop_back();
            stack.push_back(r);
            most = std::max(most, stack.size());
        }
        maxMatches = static_cast<uint32_t>(most);
    }
    index->clear();
    Put32(*index, static_cast<uint32_t>(blocks));
    Put32(*index, maxMatches);
    Put32(*index, static_cast<uint32_t>(blockSize));
    Put32(*index, width);
    for (const Entry& e : entries) {
        for (char c : e.key) index->push_back(hu_scramble(static_cast<uint8_t>(c)));
        // The terminator is scrambled like the key bytes before it.
        index->push_back(hu_scramble(0));
        Put32(*index, e.offset);
        // When total is larger than the local count, the difference is the number of records to be
        // taken through the link.
        Put16(*index, static_cast<uint16_t>(e.local.size()));
        Put16(*index, static_cast<uint16_t>(e.total));
        for (const Carried& c : e.local) {
            index->push_back(c.length);
            index->insert(index->end(), c.data.begin(), c.data.end());
        }
    }
    return true;
}

// Four bytes of bounds, then one bit per cell, column after column. Ranges of 'A' to 'z' on both
// sides make 58 rows and 3364 cells, rounded up to 421 bytes.
std::vector<uint8_t> Matrix(const HuMatrixSource& m) {
    std::vector<uint8_t> out = {m.first_row, m.last_row, m.first_column, m.last_column};
    const size_t rows = static_cast<size_t>(m.last_row - m.first_row + 1);
    const size_t cells = static_cast<size_t>(m.last_column - m.first_column + 1) * rows;
    std::vector<uint8_t> bits((cells + 7) / 8, 0);
    for (const auto& [row, column] : m.bits) {
        // Cells outside the bounds are dropped, as their bit number would fall outside the array
        // or onto another cell.
        if (row < m.first_row || row > m.last_row || column < m.first_column || column > m.last_column) continue;
        // With 58 rows, the cell one column and two rows from the start is bit 1 * 58 + 2 = 60,
        // which is bit 4 of byte 7.
        const size_t bit = static_cast<size_t>(column - m.first_column) * rows + (row - m.first_row);
        bits[bit / 8] = static_cast<uint8_t>(bits[bit / 8] | (1u << (bit % 8)));
    }
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

// A zero word, the width and the record count precede the raw bytes. A zero width gives a count of
// zero instead of a division by zero.
std::vector<uint8_t> Records(const std::vector<uint8_t>& bytes, uint32_t width) {
    std::vector<uint8_t> out;
    Put32(out, 0);
    Put32(out, width);
    Put32(out, width == 0 ? 0 : static_cast<uint32_t>(bytes.size() / width));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace

// Appends three bytes, which matches the default stem_width: category 'W' with features 0x8012
// becomes 57 12 80 in hex. A source with another width cannot use this helper.
void HuAddStemRecord(HuLexiconSource& source, uint8_t category, uint16_t features) {
    source.stem_records.push_back(category);
    uint8_t b[2];
    put16le(b, features);
    source.stem_records.insert(source.stem_records.end(), b, b + 2);
}

// Five bytes, category first and then two little-endian words, matching the default attach_width.
void HuAddAttachRecord(HuLexiconSource& source, uint8_t category, uint16_t required, uint16_t mask) {
    source.attach_records.push_back(category);
    uint8_t b[4];
    put16le(b, required);
    put16le(b + 2, mask);
    source.attach_records.insert(source.attach_records.end(), b, b + 4);
}

// *image is replaced only at the very end, so a failure leaves the caller's old contents in place.
bool HuWriteLexicon(const HuLexiconSource& source, const HuLexiconLayout& layout, std::vector<uint8_t>* image,
                    std::string* error) {
    // These three arrays run parallel to source.tables: the same position must mean the same table
    // in all of them.
    const uint32_t widths[3] = {hu::kHuStemDataWidth, hu::kHuInnerDataWidth, hu::kHuEndingDataWidth};
    const uint32_t dataIds[3] = {hu::kHuSectionStemBlocks, hu::kHuSectionInnerBlocks, hu::kHuSectionEndingBlocks};
    const uint32_t indexIds[3] = {hu::kHuSectionStemIndex, hu::kHuSectionInnerIndex, hu::kHuSectionEndingIndex};
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sections;
    for (int t = 0; t < 3; ++t) {
        std::vector<uint8_t> data, index;
        if (!WriteTable(source.tables[t], widths[t], layout, &data, &index, error)) return false;
        sections.push_back({dataIds[t], std::move(data)});
        sections.push_back({indexIds[t], std::move(index)});
    }
    std::vector<uint8_t> matrices = Matrix(source.matrices[0]);
    const std::vector<uint8_t> second = Matrix(source.matrices[1]);
    matrices.insert(matrices.end(), second.begin(), second.end());
    sections.push_back({hu::kHuSectionMatrices, std::move(matrices)});
    sections.push_back({hu::kHuSectionStemRecords, Records(source.stem_records, source.stem_width)});
    sections.push_back({hu::kHuSectionAttachRecords, Records(source.attach_records, source.attach_width)});
    // Sections are dropped before the directory is built, so its count and offsets describe just
    // the ones that remain.
    std::erase_if(sections, [&](const auto& s) {
        return std::find(source.omit_sections.begin(), source.omit_sections.end(), s.first) != source.omit_sections.end();
    });

    std::vector<uint8_t> out;
    if (layout.file_prefix) {
        // One word plus six zero words make the 28 bytes of the prefix.
        Put32(out, hu::kHuLexiconPrefixFirst + 2);
        for (int k = 1; k < 7; ++k) Put32(out, 0);
    }
    Put32(out, hu::kHuLexiconMagic);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(sections.size()));
    // Offsets count from the magic word, not from the start of the file, so they are the same with
    // and without the prefix.
    uint32_t offset = static_cast<uint32_t>(hu::kHuLexiconHeaderSize + sections.size() * hu::kHuDirectoryEntrySize);
    for (const auto& [id, bytes] : sections) {
        Put32(out, id);
        Put32(out, offset);
        Put32(out, static_cast<uint32_t>(bytes.size()));
        offset += static_cast<uint32_t>(bytes.size());
    }
    // The bodies must follow in directory order without gaps, because the offsets above were
    // summed that way.
    for (const auto& s : sections) out.insert(out.end(), s.second.begin(), s.second.end());
    *image = std::move(out);
    return true;
}

}  // namespace nlp::tools
