// The Hebrew section writer (hebrew_writer.h).
#include "tools/hebrew_writer.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "morph/he_key.h"

namespace nlp::tools {

namespace {

// Packs Hebrew entries and their tables into one binary section with the high byte first in its
// numbers. Write files each entry under one or more three-byte keys, lets a byte budget per first
// letter drop what does not fit, and has Block pack the entries of each key. It then puts out a
// 12-byte header, the index area, the section table, the root area, the blocks and the frequency
// table. HebrewLayoutOf finds these parts again from the header, so the two must change together.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Overwrites four bytes that already exist; the vector is not grown.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& s, size_t at) {
    return uint32_t{s[at]} << 24 | uint32_t{s[at + 1]} << 16 | uint32_t{s[at + 2]} << 8 | s[at + 3];
}

// Only the last letter can be a final form here. Entries, lemmas, forms and keys all pass through
// this, so both spellings of a last letter are stored and looked up alike.
std::vector<uint8_t> Regular(std::vector<uint8_t> word) {
    if (!word.empty()) word.back() = HeRegularForm(word.back());
    return word;
}

// Points into HebrewData::entries, so it must not outlive that vector or a change to it.
struct Filed {
    std::vector<uint8_t> word;  // last letter regular
    const HeEntryDesc* desc = nullptr;
    size_t index = 0;  // in HebrewData::entries
};

// Packs one entry: total length, class, a byte with the form kind and letter count, the letters,
// then the lemma and forms. The first letter is left out, as the sub-range of the block implies
// it. A three-letter word of kind 0 without forms takes 5 bytes: 5, the class, 2 and two letters.
std::vector<uint8_t> EntryBytes(const Filed& f) {
    const HeEntryDesc& e = *f.desc;
    std::vector<uint8_t> body;
    const size_t n = f.word.size() - 1;
    // The count shares its byte with the form kind and has the low five bits: kind 2 with 3
    // letters is 2 * 32 + 3 = 67.
    if (n > 31) throw std::invalid_argument("an entry text of over 31 letters");
    body.push_back(e.classCode);
    body.push_back(static_cast<uint8_t>(e.formKind << 5 | n));
    body.insert(body.end(), f.word.begin() + 1, f.word.end());
    if (e.formKind != 0) {
        // An empty lemma stands for the word itself. Kind 0 stores no lemma, even if one is given.
        const std::vector<uint8_t> lemma = e.lemma.empty() ? f.word : Regular(e.lemma);
        body.push_back(static_cast<uint8_t>(lemma.size() - 1));
        body.insert(body.end(), lemma.begin() + 1, lemma.end());
    }
    for (const HeFormDesc& form : e.forms) {
        const std::vector<uint8_t> w = Regular(form.word);
        if (w.empty()) throw std::invalid_argument("an empty form");
        // Only kind 2 puts a code before each form.
        if (e.formKind == 2) body.push_back(form.code);
        body.push_back(static_cast<uint8_t>(w.size() - 1));
        body.insert(body.end(), w.begin() + 1, w.end());
    }
    // The length byte counts itself, so at most 254 bytes can follow it.
    if (body.size() + 1 > 255) throw std::invalid_argument("an entry of over 255 bytes");
    body.insert(body.begin(), static_cast<uint8_t>(body.size() + 1));
    return body;
}

// Packs the entries of one key, grouped in sub-ranges by first letter. The header has two flag
// bytes and the lengths of the sub-ranges. Only the block's own letter and the eight prefix
// letters can have a length there, so a word with another first letter is refused.
std::vector<uint8_t> Block(const HeKey& key, std::vector<Filed> entries) {
    const uint8_t first = key[0] == kHeNoLetterKey ? kHeTav : key[0];
    std::stable_sort(entries.begin(), entries.end(), [](const Filed& x, const Filed& y) {
        if (x.word[0] != y.word[0]) return x.word[0] < y.word[0];
        return std::lexicographical_compare(x.word.begin() + 1, x.word.end(), y.word.begin() + 1, y.word.end());
    });
    std::map<uint8_t, std::vector<uint8_t>> ranges;
    for (const Filed& f : entries) {
        if (f.word[0] != first && HePrefixLetterIndex(f.word[0]) < 0) {
            throw std::invalid_argument("a word whose first letter has no sub-range in its block");
        }
        const std::vector<uint8_t> bytes = EntryBytes(f);
        std::vector<uint8_t>& r = ranges[f.word[0]];
        r.insert(r.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> out(2, 0);
    // The own letter's length is always two bytes and is written even when it is 0. If the own
    // letter is a prefix letter, the loop below covers it instead.
    if (HePrefixLetterIndex(first) < 0) {
        const size_t own = ranges.count(first) ? ranges[first].size() : 0;
        if (own > 0xFFFF) throw std::invalid_argument("a sub-range of over 65535 bytes");
        Put16(out, static_cast<uint32_t>(own));
    }
    // The first flag byte tells which prefix letters have a sub-range, the second which lengths
    // take two bytes. For the letter at i = 1, 300 bytes set 0x40 in both and write 0x01 0x2C; 200
    // bytes set it in the first only and write one byte.
    for (int i = 0; i < 8; ++i) {
        const auto it = ranges.find(kHePrefixLetters[i]);
        if (it == ranges.end() || it->second.empty()) continue;
        const uint8_t bit = static_cast<uint8_t>(0x80 >> i);
        out[0] |= bit;
        if (it->second.size() > 0xFFFF) throw std::invalid_argument("a sub-range of over 65535 bytes");
        if (it->second.size() > 255) {
            out[1] |= bit;
            Put16(out, static_cast<uint32_t>(it->second.size()));
        } else {
            out.push_back(static_cast<uint8_t>(it->second.size()));
        }
    }
    // The bytes follow in ascending order of letter code, the order of the map, and not in the
    // order of the lengths.
    for (const auto& [letter, bytes] : ranges) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Ten 16-bit values of 20, which is the size of the table itself.
std::vector<uint8_t> NestedTable() {
    std::vector<uint8_t> t;
    for (int k = 0; k < 10; ++k) Put16(t, 20);
    return t;
}

}  // namespace

// Lead byte 0xD7 covers U+05C0 to U+05FF, and the low six bits of the next byte choose within it.
// 0xD7 0x90 is U+05D0 and becomes 0x80; 0xD7 0xAA is U+05EA and becomes 0x9A. Both quote
// characters pass unchanged, and anything else throws.
std::vector<uint8_t> HebrewCp862(std::string_view utf8) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<uint8_t>(utf8[i]);
        if (c == '\'' || c == '"') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (c != 0xD7 || i + 1 >= utf8.size()) throw std::invalid_argument("not a Hebrew letter");
        const unsigned cp = 0x5C0 + (static_cast<uint8_t>(utf8[i + 1]) & 0x3F);
        if (cp < 0x5D0 || cp > 0x5EA) throw std::invalid_argument("not a Hebrew letter");
        out.push_back(static_cast<uint8_t>(0x80 + cp - 0x5D0));
        i += 2;
    }
    return out;
}

// The string holds code page bytes, one for each letter, and is no longer UTF-8.
std::string HebrewText(std::string_view utf8) {
    const std::vector<uint8_t> t = HebrewCp862(utf8);
    return std::string(t.begin(), t.end());
}

HeKey HebrewKeyOf(const std::vector<uint8_t>& word) {
    const std::vector<uint8_t> w = Regular(word);
    HeKey key{};
    HeWordKey(w.data(), w.size(), key.data());
    return key;
}

std::vector<uint8_t> HebrewData::Write(HebrewWriteStats* stats) const {
    // The map's order matters later: keys with the same first byte lie together, which the loops
    // per letter and the table of bases rely on.
    std::map<HeKey, std::vector<Filed>> byKey;
    for (size_t index = 0; index < entries.size(); ++index) {
        const HeEntryDesc& e = entries[index];
        if (e.word.size() < 1) throw std::invalid_argument("an empty word");
        Filed f{Regular(e.word), &e, index};
        static const HeEntryFiling kOwnKey;
        // The filings may be fewer than the entries; the rest use a default one.
        const HeEntryFiling& filing = index < filings.size() ? filings[index] : kOwnKey;
        const HeKey own = HebrewKeyOf(e.word);
        byKey[own].push_back(f);
        // The blocks that the words the entry makes, and their prefixed
        // forms, are looked up in.
        std::vector<HeKey> extra;
        auto file = [&](const HeKey& key) {
            const uint8_t first = key[0] == kHeNoLetterKey ? kHeTav : key[0];
            // Files an entry at most once under a key, even when several covered or prefixed words
            // lead to it.
            if (key == own || std::find(extra.begin(), extra.end(), key) != extra.end()) return;
            if (f.word[0] != first && HePrefixLetterIndex(f.word[0]) < 0) return;  // no sub-range for it there
            extra.push_back(key);
            byKey[key].push_back(f);
        };
        // Round 0 is the entry's own word, already filed above, so it only contributes its
        // prefixed forms.
        for (size_t w = 0; w <= filing.covers.size(); ++w) {
            const std::vector<uint8_t>& word = w == 0 ? e.word : filing.covers[w - 1];
            if (word.empty()) continue;
            if (w > 0) file(HebrewKeyOf(word));
            if (!prefixedKeys) continue;
            for (const auto& combination : kHePrefixCombinations) {
                // A combination ends at its first 0, so one that starts with 0 has no letters and
                // would only repeat the word.
                if (combination[0] == 0) continue;
                std::vector<uint8_t> prefixed;
                for (size_t i = 0; i < 5 && combination[i] != 0; ++i) prefixed.push_back(combination[i]);
                prefixed.insert(prefixed.end(), word.begin(), word.end());
                if (prefixed.size() >= kHeMaxWord) continue;
                file(HebrewKeyOf(prefixed));
            }
        }
    }
    // Makes a block without entries, or leaves the key as it is if entries are filed there.
    for (const HeKey& k : emptyKeys) byKey[k];
    // Lexicon, key table, offsets, alphabet and bases.
    std::vector<uint8_t> lexicon, keys, offsets, alphabet;
    std::vector<uint32_t> bases;
    HebrewWriteStats counts;
    std::set<size_t> droppedIndexes;
    if (letterBudget != 0 && byRank) {
        // Per first letter: the filings in rank order (then the entries'
        // order) while their bytes and those of their blocks' headers fit.
        constexpr size_t kBlockHeader = 2 + 2 + 8 * 2;  // the most a block header takes
        for (auto it = byKey.begin(); it != byKey.end();) {
            auto end = it;
            while (end != byKey.end() && end->first[0] == it->first[0]) ++end;
            struct Filing {
                uint32_t rank = 0;
                size_t index = 0;
                HeKey key{};
                size_t at = 0;  // in the key's list
                size_t bytes = 0;
            };
            std::vector<Filing> filings;  // of this letter
            for (auto k = it; k != end; ++k) {
                for (size_t i = 0; i < k->second.size(); ++i) {
                    const Filed& f = k->second[i];
                    // A local vector hides the member of the same name, hence this->. An entry
                    // without a filing has rank 0 and so comes among the first.
                    const uint32_t rank = f.index < this->filings.size() ? this->filings[f.index].rank : 0;
                    filings.push_back({rank, f.index, k->first, i, EntryBytes(f).size()});
                }
            }
            std::stable_sort(filings.begin(), filings.end(), [](const Filing& a, const Filing& b) {
                return a.rank != b.rank ? a.rank < b.rank : a.index < b.index;
            });
            std::set<HeKey> opened;
            std::map<HeKey, std::vector<bool>> keep;
            for (auto k = it; k != end; ++k) keep[k->first].assign(k->second.size(), false);
            size_t used = 0;
            // A filing that does not fit is passed over, not the end of the loop, so a smaller one
            // may still get in. With a budget of 100, 30 bytes in a new block cost 50, 30 more in
            // that block make 80, 30 in another new block would need 50 and are dropped, and 20 in
            // the first block reach 100.
            for (const Filing& f : filings) {
                const size_t more = f.bytes + (opened.count(f.key) == 0 ? kBlockHeader : 0);
                if (used + more > letterBudget) {
                    // An entry is listed here even if its filings under other keys are kept.
                    droppedIndexes.insert(f.index);
                    continue;
                }
                used += more;
                opened.insert(f.key);
                keep[f.key][f.at] = true;
            }
            for (auto k = it; k != end;) {
                std::vector<Filed> kept;
                const std::vector<bool>& flags = keep[k->first];
                for (size_t i = 0; i < k->second.size(); ++i) {
                    if (flags[i]) kept.push_back(k->second[i]);
                    else ++counts.droppedEntries;
                }
                // A key that had no entries from the start stays; only one emptied by the budget
                // goes.
                if (kept.empty() && !k->second.empty()) {
                    ++counts.droppedKeys;
                    k = byKey.erase(k);
                    continue;
                }
                k->second = std::move(kept);
                ++k;
            }
            // The first key may have been erased above, so the loop goes on from end, which stays
            // valid when other map elements are erased.
            it = end;
        }
    }
    std::map<HeKey, std::vector<uint8_t>> blocks;
    std::set<HeKey> left;  // the blocks the letter budget leaves out
    for (auto it = byKey.begin(); it != byKey.end();) {
        try {
            blocks[it->first] = Block(it->first, it->second);
            ++it;
        } catch (const std::invalid_argument&) {
            // Without a budget the caller wants everything or an error; with one, the block is
            // dropped and counted.
            if (letterBudget == 0) throw;
            counts.droppedKeys += 1;  // a block the format cannot hold
            counts.droppedEntries += it->second.size();
            it = byKey.erase(it);
        }
    }
    if (letterBudget != 0) {
        // Per first letter: the blocks in order while they start within the
        // budget, or, when that keeps fewer entries, the biggest block last
        // after those before it that fit.
        for (auto it = byKey.begin(); it != byKey.end();) {
            auto end = it;
            while (end != byKey.end() && end->first[0] == it->first[0]) ++end;
            std::vector<HeKey> inOrder, withTail;
            size_t start = 0, inOrderCount = 0, tailCount = 0;
            auto tail = it;
            for (auto k = it; k != end; ++k) {
                if (k->second.size() > tail->second.size()) tail = k;
            }
            for (auto k = it; k != end; ++k) {
                // Only the start of a block has to lie within the budget, so the last one kept may
                // run past it.
                if (start < letterBudget) {
                    inOrder.push_back(k->first);
                    inOrderCount += k->second.size();
                }
                start += blocks[k->first].size();
            }
            start = 0;
            for (auto k = it; k != tail; ++k) {
                // The biggest block must still start below the budget, so the ones before it have
                // to leave room for that.
                if (start + blocks[k->first].size() >= letterBudget) continue;
                withTail.push_back(k->first);
                tailCount += k->second.size();
                start += blocks[k->first].size();
            }
            withTail.push_back(tail->first);
            tailCount += tail->second.size();
            // With a budget of 100 and blocks of 60, 70 and 500 bytes holding 5, 5 and 50 entries,
            // the plain order keeps the first two, 10 entries. The other choice keeps the first
            // and the third, 55 entries, and wins. A tie goes to the plain order.
            const std::vector<HeKey>& kept = tailCount > inOrderCount ? withTail : inOrder;
            for (auto k = it; k != end; ++k) {
                if (std::find(kept.begin(), kept.end(), k->first) == kept.end()) left.insert(k->first);
            }
            it = end;
        }
    }
    for (const auto& [key, filed] : byKey) {
        if (left.count(key) != 0) {
            ++counts.droppedKeys;
            counts.droppedEntries += filed.size();
            continue;
        }
        // A new first letter opens a new base. Offsets count from that base, which lets them fit
        // in 16 bits: a block at 70200 under a base of 70000 has offset 200.
        if (alphabet.empty() || alphabet.back() != key[0]) {
            alphabet.push_back(key[0]);
            bases.push_back(static_cast<uint32_t>(lexicon.size()));
        }
        const uint32_t offset = static_cast<uint32_t>(lexicon.size()) - bases.back();
        if (offset > 0xFFFF) throw std::invalid_argument("over 65535 bytes of blocks for one first letter");
        const std::vector<uint8_t>& block = blocks[key];
        ++counts.keys;
        counts.filed += filed.size();
        keys.insert(keys.end(), key.begin(), key.end());
        Put16(offsets, offset);
        lexicon.insert(lexicon.end(), block.begin(), block.end());
    }
    // There are 26 bases, and this leaves at least one behind the last letter, set to the end of
    // the lexicon. The difference of two neighbours is then the size of a letter's blocks.
    if (alphabet.size() >= 26) throw std::invalid_argument("over 25 first letters");
    for (const auto& [key, filed] : byKey) {
        if (left.count(key) == 0) continue;
        for (const Filed& f : filed) droppedIndexes.insert(f.index);
    }
    counts.droppedIndexes.assign(droppedIndexes.begin(), droppedIndexes.end());
    if (stats != nullptr) *stats = counts;
    while (bases.size() < 26) bases.push_back(static_cast<uint32_t>(lexicon.size()));
    if (memoryKeys.size() > 2) throw std::invalid_argument("over two in-memory blocks");

    // The index area, sections 0 to 21 in order.
    std::vector<uint8_t> index;
    std::array<uint32_t, 22> at{};
    // Notes where each section starts within the index area; the section table is written from
    // these positions, so every section needs its call, even an empty one.
    auto section = [&](int r, const std::vector<uint8_t>& bytes) {
        at[r] = static_cast<uint32_t>(index.size());
        index.insert(index.end(), bytes.begin(), bytes.end());
    };
    for (int r = 0; r <= 12; ++r) {
        std::vector<uint8_t> bytes = rootSections[r];
        // Sections not supplied get a default of fixed size; 4, 5, 8 and 9 simply stay empty.
        if (bytes.empty()) {
            if (r <= 2 || r == 7) bytes = NestedTable();
            else if (r == 3 || r == 6) bytes.assign(20, 0);
            else if (r == 10) bytes.assign(1960, 0);
            else if (r == 11) bytes.assign(2, 0);
            else if (r == 12) bytes.assign(5, 0);
        }
        section(r, bytes);
    }
    std::vector<uint8_t> records;
    // Both slots are always written, an unused one with an empty section and a zero key. A record
    // takes 2 + 2 + 3 + 1 + 4 = 12 bytes.
    for (size_t i = 0; i < 2; ++i) {
        std::vector<uint8_t> block;
        HeKey key{};
        if (i < memoryKeys.size()) {
            key = memoryKeys[i];
            const auto it = blocks.find(key);
            if (it == blocks.end()) throw std::invalid_argument("an in-memory block of a key without one");
            block = it->second;
        }
        section(13 + static_cast<int>(i), block);
        Put16(records, static_cast<uint32_t>(block.size()));
        Put16(records, 0);
        records.insert(records.end(), key.begin(), key.end());
        records.push_back(0);
        Put32(records, 0);
    }
    section(15, {});
    records.resize(36, 0);
    section(16, records);
    std::vector<uint8_t> count;
    Put16(count, static_cast<uint32_t>(keys.size() / 3));
    section(17, count);
    section(18, keys);
    section(19, offsets);
    alphabet.push_back(0);
    // Keys and offsets run in parallel: the offset at place i in section 19 belongs to the key at
    // place i here.
    section(20, alphabet);
    std::vector<uint8_t> baseBytes;
    for (uint32_t b : bases) Put32(baseBytes, b);
    section(21, baseBytes);
    index.insert(index.end(), indexPadding, 0);

    std::vector<uint8_t> out;
    // The size covers the section table too: 26 records of 26 bytes are 676.
    const uint32_t a = static_cast<uint32_t>(index.size() + 676);
    Put32(out, a);
    Put32(out, static_cast<uint32_t>(rootArea.size()));
    Put32(out, static_cast<uint32_t>(lexicon.size()));
    out.insert(out.end(), index.begin(), index.end());
    for (int r = 0; r < 26; ++r) {
        std::vector<uint8_t> record(26, 0);
        // The position goes into bytes 20 to 23 of the record, where HebrewLayoutOf reads it; the
        // last four records stay zero.
        if (r < 22) Set32(record, 20, at[r]);
        out.insert(out.end(), record.begin(), record.end());
    }
    out.insert(out.end(), rootArea.begin(), rootArea.end());
    out.insert(out.end(), lexicon.begin(), lexicon.end());
    // The frequency table in hash order.
    std::vector<HeFrequency> slots(2501, HeFrequency{0xFFFFFFFF, 0});
    for (const HeFrequency& f : frequencies) {
        // Collisions move on to the next slot: keys 5 and 2506 both start at slot 5, and the later
        // one lands in 6. A repeated key replaces the earlier count. 0xFFFFFFFF marks a free slot,
        // so it cannot serve as a key.
        size_t s = f.key % 2501;
        for (size_t probe = 0; probe < 2501 && slots[s].key != 0xFFFFFFFF && slots[s].key != f.key; ++probe) {
            s = (s + 1) % 2501;
        }
        slots[s] = f;
    }
    for (const HeFrequency& f : slots) {
        Put32(out, f.key);
        Put32(out, 0);
        // A free slot takes 8 bytes and a used one 16, so a slot's position cannot be computed
        // from its number.
        if (f.key == 0xFFFFFFFF) continue;
        Put32(out, f.count);
        Put32(out, 0);
    }
    return out;
}

// Expects a section as Write makes it. With an index area of 3000 bytes, a is 3676, the section
// table starts at 12 + 3676 - 676 = 3012 and the root area at 3688. Section positions are stored
// relative to the index area, so the 12 header bytes are added.
HebrewLayout HebrewLayoutOf(const std::vector<uint8_t>& s) {
    HebrewLayout layout;
    layout.a = Get32(s, 0);
    layout.b = Get32(s, 4);
    layout.l = Get32(s, 8);
    layout.sectionTable = 12 + layout.a - 676;
    layout.rootArea = 12 + layout.a;
    layout.lexicon = layout.rootArea + layout.b;
    layout.frequency = layout.lexicon + layout.l;
    for (size_t r = 0; r < 22; ++r) layout.sections[r] = 12 + Get32(s, layout.sectionTable + 26 * r + 20);
    return layout;
}

// Gives the same bytes that a block holds for the entry, so the first letter is not among them.
std::vector<uint8_t> HebrewEntryBytes(const HeEntryDesc& entry) {
    if (entry.word.empty()) throw std::invalid_argument("an empty word");
    return EntryBytes(Filed{Regular(entry.word), &entry});
}

// A minimal data set: one three-letter entry without lemma or forms, and one key whose block has
// no entries.
HebrewData FixHe() {
    HebrewData d;
    d.entries.push_back(HeEntryDesc{{0x83, 0x82, 0x98}, 155, 0, {}, {}});
    d.emptyKeys.push_back(HeKey{0x9A, 0x9A, 0x9A});
    return d;
}

}  // namespace nlp::tools
