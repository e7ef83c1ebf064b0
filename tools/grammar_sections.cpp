// The grammar-section writers (grammar_sections.h): nibble streams, hit
// lists, hit positions and the paradigm table, each the inverse of its
// reader in dict/ana_sections.cpp.
#include "tools/grammar_sections.h"

#include <algorithm>
#include <stdexcept>

#include "base/bytes.h"
#include "services/ana_related.h"
#include "dict/ana_sections.h"
#include "dict/dict_format.h"

namespace nlp::tools {

namespace {

// Top value of a nibble, kept as an extension mark, so a plain one-nibble value runs from 0 to 14
// and larger ones spill into what follows.
constexpr uint8_t kExtend = 15;
// Both upper bits set mark a run nibble, 12 to 15. A sense-group header carries at most one of
// kListBit and kLastListBit, so it stays below 12 and the two can be told apart after the default
// items.
constexpr uint8_t kRun = 12;
constexpr uint8_t kWidthBit = 0x01;
constexpr uint8_t kMoreBit = 0x02;
constexpr uint8_t kLastListBit = 0x04;
constexpr uint8_t kListBit = 0x08;
constexpr uint8_t kItemOrdinalBit = 0x04;
constexpr uint8_t kItemMoreBit = 0x08;
// The top two bits sort the bytes of a rule list: 11 is a code with more to come, 01 a selector,
// 00 the last code of a list. The low six bits hold the number.
constexpr uint8_t kCodeContinues = 0xC0;
constexpr uint8_t kSelectorBits = 0x40;
constexpr uint8_t kSixBits = 0x3F;

// Packs a number beside two type bits. Values up to 62 fit in the one byte; from 63 on the six
// bits are all ones and the remainder follows in bytes, where 255 means that another byte comes.
// So 62 takes one byte, 63 gives 63 and 0, and 70 gives 63 and 7.
void PutSixBits(std::vector<uint8_t>& out, uint8_t top, uint32_t value) {
    if (value < kSixBits) {
        out.push_back(static_cast<uint8_t>(top | value));
        return;
    }
    out.push_back(static_cast<uint8_t>(top | kSixBits));
    uint32_t rest = value - kSixBits;
    while (rest >= 255) {
        out.push_back(255);
        rest -= 255;
    }
    // Written even when the remainder is 0, because the chain ends only at a byte below 255: a
    // value of 318 gives 63, 255, 0.
    out.push_back(static_cast<uint8_t>(rest));
}

void PutCodes(std::vector<uint8_t>& out, const std::vector<uint16_t>& codes) {
    // An empty list would write no byte with top bits 00, and the bytes after it would be taken as
    // its codes.
    if (codes.empty()) throw std::invalid_argument("a rule without codes");
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == 0) throw std::invalid_argument("rule codes name endings from 1");
        PutSixBits(out, i + 1 < codes.size() ? kCodeContinues : 0, codes[i]);
    }
}

// Each item is a header nibble with optional extensions. The low two bits hold the rule set less
// 1, with 3 meaning that the rest follows; the other two bits announce an ordinal and a further
// item. The list has no count, so the missing kItemMoreBit on the last item is what ends it.
void PutItems(NibbleWriter& out, const std::vector<HitItem>& items) {
    if (items.empty()) throw std::invalid_argument("an item list holds at least one item");
    for (size_t i = 0; i < items.size(); ++i) {
        const HitItem& item = items[i];
        if (item.ruleSet == 0) throw std::invalid_argument("rule sets count from 1");
        const uint32_t a = item.ruleSet - 1u;
        uint8_t h = static_cast<uint8_t>(a < 3 ? a : 3);
        if (item.ordinal != 0) h |= kItemOrdinalBit;
        if (i + 1 < items.size()) h |= kItemMoreBit;
        out.Nibble(h);
        // Rule set 3 still fits in the header. Rule set 4 gives a = 3 and one extra nibble 0; rule
        // set 20 gives a = 19, so nibble 15 and then the byte number 1.
        if (a >= 3) {
            if (a - 3 < kExtend) {
                out.Nibble(static_cast<uint8_t>(a - 3));
            } else {
                out.Nibble(kExtend);
                out.ByteNumber(a - 3 - kExtend);
            }
        }
        // Ordinal 0 is expressed by leaving kItemOrdinalBit clear, so the condition here must stay
        // the same as the one that sets the bit.
        if (item.ordinal != 0) out.Number(item.ordinal);
    }
}

// EBCDIC letters lie in three separate ranges per case, and S starts at 0xE2 rather than 0xE1, so
// one offset from ASCII cannot serve the whole alphabet. A character outside the supported set
// throws instead of being replaced.
uint8_t EbcdicChar(char c) {
    if (c >= 'A' && c <= 'I') return static_cast<uint8_t>(0xC1 + (c - 'A'));
    if (c >= 'J' && c <= 'R') return static_cast<uint8_t>(0xD1 + (c - 'J'));
    if (c >= 'S' && c <= 'Z') return static_cast<uint8_t>(0xE2 + (c - 'S'));
    if (c >= 'a' && c <= 'i') return static_cast<uint8_t>(0x81 + (c - 'a'));
    if (c >= 'j' && c <= 'r') return static_cast<uint8_t>(0x91 + (c - 'j'));
    if (c >= 's' && c <= 'z') return static_cast<uint8_t>(0xA2 + (c - 's'));
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(0xF0 + (c - '0'));
    switch (c) {
        case ' ': return 0x40;
        case '_': return 0x6D;
        case '-': return 0x60;
        case '/': return 0x61;
        default: throw std::invalid_argument("a tag character without EBCDIC form");
    }
}

// Raw bytes win over the text tag and are cut or zero-filled to kTagSize, so callers can copy the
// result into a fixed-size record without checking its length.
std::vector<uint8_t> TagBytes(const std::string& tag, const std::vector<uint8_t>& raw) {
    if (!raw.empty()) {
        std::vector<uint8_t> bytes(raw);
        bytes.resize(kTagSize, 0);
        return bytes;
    }
    return Ebcdic7(tag);
}

}  // namespace

// Each nibble 15 adds 15 and asks for another; the first lower nibble ends the number. 14 is
// written as 14, 15 as 15 0, and 32 as 15 15 2.
void NibbleWriter::Number(uint32_t value) {
    while (value >= kExtend) {
        Nibble(kExtend);
        value -= kExtend;
    }
    Nibble(static_cast<uint8_t>(value));
}

void NibbleWriter::Byte(uint8_t b) {
    Nibble(static_cast<uint8_t>(b >> 4));
    Nibble(static_cast<uint8_t>(b & 0x0F));
}

// The scheme of Number in steps of 255, two nibbles at a time, which is shorter for large values:
// 300 gives the bytes 255 and 45.
void NibbleWriter::ByteNumber(uint32_t value) {
    while (value >= 255) {
        Byte(255);
        value -= 255;
    }
    Byte(static_cast<uint8_t>(value));
}

// A frequent code costs one nibble for table places 0 to 14 and two from place 15 on; others cost
// four, as 15 15 and the byte. The second nibble of a table place must stay below 15 to differ
// from that escape, which leaves room for 30 places. Without a table every code takes the long
// form.
void NibbleWriter::Char(uint8_t code) {
    if (charTable_ != nullptr) {
        for (size_t i = 0; i < kCharTableSize; ++i) {
            if (charTable_[i] != code) continue;
            if (i < kExtend) {
                Nibble(static_cast<uint8_t>(i));
            } else {
                Nibble(kExtend);
                Nibble(static_cast<uint8_t>(i - kExtend));
            }
            return;
        }
    }
    Nibble(kExtend);
    Nibble(kExtend);
    Byte(code);
}

void NibbleWriter::Ending(const std::vector<uint8_t>& codes) {
    bool raw = false;
    for (uint8_t c : codes) {
        if (raw) {
            Byte(c);
        } else {
            Char(c);
        }
        // Checked after writing, so the marking code itself still goes through the table and only
        // the codes behind it become plain bytes.
        if (c == kRawTailCodeA || c == kRawTailCodeB || c == kRawTailCodeC) raw = true;
    }
}

// An odd count leaves the last low nibble zero. The padding looks like a real nibble 0, so a
// reader has to know from the content where the stream ends.
std::vector<uint8_t> NibbleWriter::Bytes() const {
    std::vector<uint8_t> bytes((nibbles_.size() + 1) / 2, 0);
    for (size_t i = 0; i < nibbles_.size(); ++i) {
        bytes[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nibbles_[i] << 4 : nibbles_[i]);
    }
    return bytes;
}

// Order matters: default items, then an optional run marker, then the group headers with their
// lists, or a single 0 when there are no groups.
void WriteHitEntry(NibbleWriter& out, const HitEntry& entry) {
    PutItems(out, entry.defaults);
    if (entry.alsoNext > 0) {
        const uint32_t k = entry.alsoNext - 1;
        // One to three further entries fit in the marker as 12, 13 or 14. Four give 15 and the
        // number 0; six give 15 and the number 2.
        if (k < 3) {
            out.Nibble(static_cast<uint8_t>(kRun | k));
        } else {
            out.Nibble(kRun | 3);
            out.Number(k - 3);
        }
    }
    if (entry.groups.empty()) {
        out.Nibble(0);
        return;
    }
    for (size_t i = 0; i < entry.groups.size(); ++i) {
        const SenseGroup& group = entry.groups[i];
        uint8_t g = 0;
        // A last group of width 1 without a list would have the header 0, which already means that
        // there are no groups. Writing its width explicitly keeps the header non-zero.
        if (group.width != 1 || (group.list == GroupList::kNone && i + 1 == entry.groups.size())) g |= kWidthBit;
        if (group.list == GroupList::kMore) g |= kListBit;
        if (group.list == GroupList::kLast) g |= kLastListBit;
        if (i + 1 < entry.groups.size()) g |= kMoreBit;
        out.Nibble(g);
        if ((g & kWidthBit) != 0) out.Number(group.width);
        if (group.list != GroupList::kNone) PutItems(out, group.items);
    }
}

// The leading number is the count of senses, and 0 there turns the record into a run of entries
// sharing one value. Otherwise blocks follow until all senses are covered, each opening with a
// count of senses with one shared value, or with 0 for a sense with lists per reference.
void WritePositionEntry(NibbleWriter& out, const PositionEntry& entry) {
    if (entry.senses.empty()) {
        if (entry.runLength == 0) throw std::invalid_argument("a run of no entries");
        out.Number(0);
        out.Number(entry.runValue);
        out.ByteNumber(entry.runLength);
        return;
    }
    out.Number(static_cast<uint32_t>(entry.senses.size()));
    for (size_t s = 0; s < entry.senses.size();) {
        const SensePositions& sense = entry.senses[s];
        if (!sense.perReference) {
            size_t n = 1;
            // Neighbouring senses with the same shared value are folded into one pair: three
            // senses with value 2 become 3 2. Per-reference senses are never folded, even when
            // their lists are equal.
            while (s + n < entry.senses.size() && !entry.senses[s + n].perReference &&
                   entry.senses[s + n].shared == sense.shared) {
                ++n;
            }
            out.Number(static_cast<uint32_t>(n));
            out.Number(sense.shared);
            s += n;
            continue;
        }
        out.Number(0);
        out.Number(static_cast<uint32_t>(sense.lists.size()));
        for (const std::vector<uint16_t>& values : sense.lists) {
            // A lone non-zero value stands for itself. Since 0 opens the counted form, a lone 0
            // must use it too: {5} gives 5, {0} gives 0 1 0, {3, 4} gives 0 2 3 4, and an empty
            // list gives 0 0.
            if (values.size() == 1 && values[0] != 0) {
                out.Number(values[0]);
                continue;
            }
            out.Number(0);
            out.Number(static_cast<uint32_t>(values.size()));
            for (uint16_t v : values) out.Number(v);
        }
        ++s;
    }
}

// Fills pages greedily with whole records, then writes the index before the pages. The index holds
// the page count and the number of the first entry of each page as 24-bit values. A record longer
// than a page, or no records at all, throws before the dictionary is changed.
void AppendPagedSection(BuiltDictionary& dictionary, size_t field, uint32_t firstEntry,
                        const std::vector<PagedRecord>& records) {
    // Counted in nibbles, two to a byte, like the record sizes compared with it.
    const size_t capacity = 2u * dictionary.blockSize;
    std::vector<std::vector<uint8_t>> pages;
    std::vector<uint32_t> firsts;
    std::vector<uint8_t> page;
    uint32_t entry = firstEntry;
    for (const PagedRecord& record : records) {
        if (record.nibbles.size() > capacity) throw std::invalid_argument("a record larger than a page");
        // A page is opened and its first entry noted in the same step, which keeps firsts parallel
        // to pages. This relies on each record having at least one nibble, as both entry writers
        // ensure.
        if (page.empty() || page.size() + record.nibbles.size() > capacity) {
            if (!page.empty()) pages.push_back(page);
            page.clear();
            firsts.push_back(entry);
        }
        page.insert(page.end(), record.nibbles.begin(), record.nibbles.end());
        // Advances by the entries the record stands for, not by one, so that the first entry of
        // the next page is right after a run.
        entry += record.entries;
    }
    if (!page.empty()) pages.push_back(page);
    if (pages.empty()) throw std::invalid_argument("a section without records");
    std::vector<uint8_t> index(ana::kIndexNextEntries + 3 * (pages.size() - 1), 0);
    put16be(index.data(), static_cast<uint16_t>(pages.size()));
    put24be(index.data() + ana::kIndexFirstEntry, firsts[0]);
    for (size_t i = 1; i < firsts.size(); ++i) put24be(index.data() + ana::kIndexNextEntries + 3 * (i - 1), firsts[i]);
    const uint16_t indexBlocks = static_cast<uint16_t>((index.size() + dictionary.blockSize - 1) / dictionary.blockSize);
    // SetSection gets only the first index block and the index length, so the data pages have to
    // be appended straight after the index and in order.
    const uint16_t block = dictionary.AppendBlocks(index, indexBlocks);
    for (const std::vector<uint8_t>& nibbles : pages) {
        std::vector<uint8_t> bytes((nibbles.size() + 1) / 2, 0);
        for (size_t i = 0; i < nibbles.size(); ++i) {
            bytes[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nibbles[i] << 4 : nibbles[i]);
        }
        dictionary.AppendBlocks(bytes);
    }
    dictionary.SetSection(field, block, indexBlocks);
}

void AppendHitSection(BuiltDictionary& dictionary, uint32_t firstEntry, const std::vector<HitEntry>& entries) {
    std::vector<PagedRecord> records;
    for (const HitEntry& entry : entries) {
        NibbleWriter out;
        WriteHitEntry(out, entry);
        // The record covers its own entry and the alsoNext entries behind it, so the caller must
        // leave those out of the list; listing them as well would shift all later entry numbers.
        records.push_back(PagedRecord{out.nibbles(), 1 + entry.alsoNext});
    }
    AppendPagedSection(dictionary, hdr::kSection6, firstEntry, records);
}

void AppendPositionSection(BuiltDictionary& dictionary, uint32_t firstEntry,
                           const std::vector<PositionEntry>& entries) {
    std::vector<PagedRecord> records;
    for (const PositionEntry& entry : entries) {
        NibbleWriter out;
        WritePositionEntry(out, entry);
        // A run record counts for its whole length, while a record with senses always stands for
        // one entry.
        records.push_back(PagedRecord{out.nibbles(), entry.senses.empty() ? entry.runLength : 1});
    }
    AppendPagedSection(dictionary, hdr::kSection8, firstEntry, records);
}

void WriteRelatedEntry(NibbleWriter& out, const RelatedEntry& entry, uint16_t field66) {
    out.Number(static_cast<uint32_t>(entry.groups.size()));
    // Values 9 to 11 move one to three bits of a 24-bit reference from the block number to the
    // entry index; any other value keeps the split of 16 and 8 bits.
    const int s = field66 > 8 && field66 <= 11 ? field66 - 8 : 0;
    for (size_t g = 0; g < entry.groups.size(); ++g) {
        const RelatedGroup& group = entry.groups[g];
        const uint8_t last = g + 1 == entry.groups.size() ? rel::kLastGroup : 0;
        // Classes 0 to 6 share a nibble with the last-group flag. The value 7 there announces a
        // second nibble, so class 9 is written as 7 and 2, and 21 is the highest that fits.
        if (group.cls < 7) {
            out.Nibble(static_cast<uint8_t>(last | group.cls));
        } else {
            if (group.cls - 7 >= kExtend) throw std::invalid_argument("a class code above 21");
            out.Nibble(static_cast<uint8_t>(last | 7));
            out.Nibble(static_cast<uint8_t>(group.cls - 7));
        }
        std::vector<RelatedItem> items = group.items;
        // Works on a copy so that each group gets its end item while the caller's entry stays
        // unchanged.
        items.push_back(RelatedItem{RelatedItem::kEnd});
        for (const RelatedItem& item : items) {
            switch (item.kind) {
                case RelatedItem::kText:
                    out.Nibble(rel::kTypeText);
                    out.Number(static_cast<uint32_t>(item.text.size()));
                    for (uint8_t c : item.text) out.Char(c);
                    break;
                case RelatedItem::kClose:
                case RelatedItem::kEnd:
                    out.Nibble(rel::kTypeSpecial);
                    out.Nibble(item.kind == RelatedItem::kClose ? rel::kSubCloseGroup : rel::kSubEndGroups);
                    break;
                case RelatedItem::kReference: {
                    uint32_t bits = 0;
                    if (s == 0) {
                        if (item.index > 0xFF) throw std::invalid_argument("an entry index above 255");
                        bits = uint32_t{item.block} << 8 | item.index;
                    } else {
                        // Either part running over its bits would alter the other one or be cut
                        // off, so it is refused. With field66 at 10, block 5 and index 300 give 5
                        // << 10 | 300 = 0x152C, written as the nibbles 0 0 1 5 2 C.
                        if (item.block >= (1u << (16 - s)) || item.index >= (1u << (8 + s))) {
                            throw std::invalid_argument("an entry reference that does not fit");
                        }
                        bits = uint32_t{item.block} << (8 + s) | item.index;
                    }
                    out.Nibble(static_cast<uint8_t>(rel::kTypeSpecial | (item.secondary ? rel::kItemFlag : 0)));
                    out.Nibble(rel::kSubReference);
                    for (int k = 5; k >= 0; --k) out.Nibble(static_cast<uint8_t>(bits >> (4 * k)));
                    out.Number(item.ending);
                    out.Number(item.cls);
                    break;
                }
                case RelatedItem::kOther:
                    // The nibbles must include the type nibble of the item, as nothing is put
                    // before them.
                    for (uint8_t n : item.nibbles) out.Nibble(n);
                    break;
            }
        }
    }
}

// Unlike the paged sections, this one is a single nibble stream cut at page limits, so an entry
// may run across pages. Each page therefore starts with a two-byte head that tells where the first
// entry beginning in it lies.
void AppendRelatedSection(BuiltDictionary& dictionary, uint32_t firstEntry, const std::vector<RelatedEntry>& entries,
                          uint16_t field66, bool restricting) {
    const uint8_t* charTable = CharTableOf(dictionary);
    NibbleWriter stream(charTable);
    std::vector<size_t> starts;
    for (const RelatedEntry& entry : entries) {
        starts.push_back(stream.size());
        WriteRelatedEntry(stream, entry, field66);
    }
    const size_t capacity = 2u * (dictionary.blockSize - 2u);
    const size_t pages = std::max<size_t>(1, (stream.size() + capacity - 1) / capacity);
    std::vector<uint32_t> firsts(pages, 0);
    std::vector<uint16_t> heads(pages, rel::kNoEntryStarts);
    // Runs backwards so that the earliest entry starting in a page is stored last and stays. Pages
    // in which none starts keep kNoEntryStarts and a first entry of 0.
    for (size_t k = starts.size(); k-- > 0;) {
        const size_t page = starts[k] / capacity;
        const size_t at = starts[k] % capacity;
        firsts[page] = firstEntry + static_cast<uint32_t>(k);
        // The head is the byte offset in the page, counting the two head bytes, with the nibble
        // half in the lowest bit: nibble 5 lies in the low half of byte 4, which gives 9.
        heads[page] = static_cast<uint16_t>((2 + at / 2) << 1 | (at % 2));
    }
    // The page index has two parts, each with its own count. Pages beyond kFirstIndexMax go to the
    // second, whose count is written even when it is 0.
    const size_t first = std::min(pages, rel::kFirstIndexMax);
    std::vector<uint8_t> index(rel::kSecondIndex + 3 * (pages - first), 0);
    put16be(index.data() + rel::kFirstPages, static_cast<uint16_t>(first));
    if (restricting) index[rel::kRestriction] = 1;
    for (size_t p = 0; p < first; ++p) put24be(index.data() + rel::kFirstIndex + 3 * p, firsts[p]);
    put16be(index.data() + rel::kSecondPages, static_cast<uint16_t>(pages - first));
    for (size_t p = first; p < pages; ++p) put24be(index.data() + rel::kSecondIndex + 3 * (p - first), firsts[p]);
    const uint16_t indexBlocks = static_cast<uint16_t>((index.size() + dictionary.blockSize - 1) / dictionary.blockSize);
    const uint16_t block = dictionary.AppendBlocks(index, indexBlocks);
    const std::vector<uint8_t>& nibbles = stream.nibbles();
    for (size_t p = 0; p < pages; ++p) {
        std::vector<uint8_t> bytes(dictionary.blockSize, 0);
        put16be(bytes.data(), heads[p]);
        for (size_t i = 0; i < capacity && p * capacity + i < nibbles.size(); ++i) {
            const uint8_t n = nibbles[p * capacity + i];
            bytes[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? n << 4 : n);
        }
        dictionary.AppendBlocks(bytes);
    }
    dictionary.SetSection(hdr::kSection3, block, indexBlocks);
    // Must be the value the references were packed with, since it decides how their 24 bits are
    // split.
    dictionary.Set16(hdr::kRelated66, field66);
}

// Unused places are filled with zeros, or with the EBCDIC blank 0x40 on request. Longer text
// throws rather than being cut.
std::vector<uint8_t> Ebcdic7(const std::string& text, bool spacePadded) {
    if (text.size() > kTagSize) throw std::invalid_argument("a tag of more than 7 characters");
    std::vector<uint8_t> bytes(kTagSize, spacePadded ? 0x40 : 0);
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = EbcdicChar(text[i]);
    return bytes;
}

// The pointer leads into the dictionary's own buffer and may dangle once that grows, so callers
// finish encoding characters before they append blocks.
const uint8_t* CharTableOf(const BuiltDictionary& dictionary) {
    return dictionary.bytes.data() + get16be(dictionary.bytes.data() + hdr::kCharTable);
}

// Builds two buffers: the table with class records, rule-set index and tag list, and the area with
// the rule sets. Index entries are filled in while the area grows, so neither buffer is appended
// before the loop is done.
void AppendParadigmSection(BuiltDictionary& dictionary, const ParadigmSectionDesc& desc) {
    const size_t bs = dictionary.blockSize;
    std::vector<ClassDesc> classes = desc.classes;
    if (desc.globalRuleSet != 0) {
        if (classes.empty()) throw std::invalid_argument("a global rule set needs a class record before its mark");
        classes.push_back(ClassDesc{"", 0, {0xC6, 0xC6, 0xF0, 0, 0, 0, 0}});
    }
    const size_t c = classes.size();
    // The first record-sized slot serves as the table header, so class record n lies at n times
    // kClassRecordSize. Four index bytes per rule set follow the records.
    const size_t indexAt = kClassRecordSize + kClassRecordSize * c;
    const size_t tagAt = indexAt + 4 * desc.ruleSets.size();
    std::vector<uint8_t> table(tagAt, 0);
    put16be(table.data() + ana::kClassCount, static_cast<uint16_t>(c));
    for (size_t i = 0; i < c; ++i) {
        uint8_t* record = table.data() + kClassRecordSize * (i + 1);
        const std::vector<uint8_t> tag = TagBytes(classes[i].tag, classes[i].rawTag);
        std::copy(tag.begin(), tag.end(), record);
        record[kTagSize] = classes[i].cls;
    }
    // The global mark is the last record, at c times the record size. Its rule-set number goes
    // into bytes 4 and 5 of the tag field, so this has to come after the loop that copies the
    // tags.
    if (desc.globalRuleSet != 0) put16be(table.data() + kClassRecordSize * c + 4, desc.globalRuleSet);
    if (desc.tagList) {
        put16be(table.data() + ana::kTagListOffset, static_cast<uint16_t>(tagAt));
        std::vector<uint8_t> list(1 + ana::kTagEntrySize * desc.tags.size(), 0);
        list[0] = static_cast<uint8_t>(desc.tags.size());
        for (size_t i = 0; i < desc.tags.size(); ++i) {
            const TagListDesc& tags = desc.tags[i];
            const std::vector<uint8_t> key = TagBytes(tags.key, tags.rawKey);
            uint8_t* entry = list.data() + 1 + ana::kTagEntrySize * i;
            std::copy(key.begin(), key.end(), entry);
            // The offset counts from the start of the tag list and is taken before the values are
            // added. It must also be stored before them, because growing the list may move it and
            // leave entry dangling.
            put16be(entry + kTagSize, static_cast<uint16_t>(list.size()));
            for (const TagValueDesc& v : tags.values) {
                list.push_back(static_cast<uint8_t>(v.rule >> 8));
                list.push_back(static_cast<uint8_t>(v.rule));
                list.insert(list.end(), v.value.begin(), v.value.end());
            }
            // The end mark is padded to six bytes, the size of a value record with its two-byte
            // rule and four-byte value.
            list.insert(list.end(), {ana::kValueListEnd, 0, 0, 0, 0, 0});
        }
        table.insert(table.end(), list.begin(), list.end());
    }
    const uint16_t tableBlocks = static_cast<uint16_t>((table.size() + bs - 1) / bs);

    const uint8_t* charTable = CharTableOf(dictionary);
    std::vector<uint8_t> area;
    for (size_t r = 0; r < desc.ruleSets.size(); ++r) {
        const RuleSetDesc& set = desc.ruleSets[r];
        uint8_t* index = table.data() + indexAt + 4 * r;
        // The index entry stays all zero. Stored rule sets have page numbers from 1, so they
        // cannot be mistaken for it.
        if (set.kind == RuleSetDesc::kNone) continue;
        if (set.kind == RuleSetDesc::kAlias) {
            index[0] = ana::kAliasMark;
            index[1] = set.aliasClass;
            put16be(index + 2, set.aliasTarget);
            continue;
        }
        // Pads to the next block when the header would not fit in the current one. With 4096-byte
        // blocks and 4090 bytes used, the ten bytes of header fields would cross the end, so the
        // header moves to 4096. Endings and rule lists may cross blocks.
        if (area.size() % bs + ana::kRuleSetHeaderSize > bs) area.resize((area.size() / bs + 1) * bs, 0);
        const size_t headerAt = area.size();
        // Relative page 1 is the first block after the table. With 4096-byte blocks, a header at
        // area offset 5000 gets page 2 and offset 904.
        put16be(index, static_cast<uint16_t>(1 + headerAt / bs));
        put16be(index + 2, static_cast<uint16_t>(headerAt % bs));
        area.resize(headerAt + ana::kRuleSetHeaderSize, 0);
        NibbleWriter endings(charTable);
        for (const std::vector<uint8_t>& ending : set.endings) {
            if (ending.empty()) throw std::invalid_argument("an ending holds at least one code (0: empty)");
            // The length counts codes, not nibbles, and takes the same form as Number: 17 codes
            // give 15 and 2.
            if (ending.size() < kExtend) {
                endings.Nibble(static_cast<uint8_t>(ending.size()));
            } else {
                endings.Nibble(kExtend);
                endings.Number(static_cast<uint32_t>(ending.size() - kExtend));
            }
            endings.Ending(ending);
        }
        // Conversion to bytes pads an odd nibble, so the rule lists that follow begin on a byte
        // boundary.
        const std::vector<uint8_t> endingBytes = endings.Bytes();
        area.insert(area.end(), endingBytes.begin(), endingBytes.end());
        const size_t listsAt = area.size();
        for (const RuleDescCodes& rule : set.rules) {
            for (uint8_t b : rule.attributes) {
                // The attributes have no count; the delimiter below 64 ends them, so a smaller
                // attribute would be read as the delimiter.
                if (b < 64) throw std::invalid_argument("attribute bytes are 64 or more");
                area.push_back(b);
                // Six low bits all set announce an extension, as in PutSixBits, so the byte 0x7F
                // needs a following 0 to say that nothing is added.
                if ((b & kSixBits) == kSixBits) area.push_back(0);
            }
            if (rule.delimiter == 0 || rule.delimiter >= 64) throw std::invalid_argument("a delimiter is 1..63");
            area.push_back(rule.delimiter);
            // Selections come before the rule's own codes. After each code list, a byte with top
            // bits 01 opens another selection, and any other byte begins the final list.
            for (const auto& [value, codes] : rule.selections) {
                PutSixBits(area, kSelectorBits, value);
                PutCodes(area, codes);
            }
            PutCodes(area, rule.codes);
        }
        // Taken only now because the insertions above may have moved the area; a pointer kept from
        // the start of the set could dangle.
        uint8_t* header = area.data() + headerAt;
        put16be(header, static_cast<uint16_t>(1 + listsAt / bs));
        put16be(header + 2, static_cast<uint16_t>(listsAt % bs));
        put16be(header + 4, set.classRecord);
        put16be(header + 6, static_cast<uint16_t>(set.rules.size()));
        put16be(header + 8, static_cast<uint16_t>(set.endings.size()));
    }
    // The table goes first and the area directly behind it, since the page numbers in the index
    // and headers count from the end of the table.
    const uint16_t first = dictionary.AppendBlocks(table, tableBlocks);
    if (!area.empty()) dictionary.AppendBlocks(area);
    dictionary.SetSection(hdr::kSection7, first, tableBlocks);
}

}  // namespace nlp::tools
