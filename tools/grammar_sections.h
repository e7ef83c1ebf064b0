// Writers of the grammar sections of compiled dictionaries: hit lists
// (section 6), hit positions (section 8), the paradigm table with its class
// records, rule sets, tag lists and global rule set (section 7), and the
// related-entries section (section 3). Each is the inverse of its reader;
// the layouts are described once, beside the readers (dict/ana_sections.h,
// services/ana_related.h), and the constants are theirs. The grammar builder
// (grammar_builder.h) computes these structures from paradigms and lemmas;
// the decoder tests write them directly.
//
// Readings this writer takes where the layout leaves a choice:
//  - a data page of sections 6 and 8 starts with its first entry at byte 0
//    and holds whole entries; a page index that outgrows its first block
//    runs on over further index blocks;
//  - sense groups carry their lists with bit 3 (more lists may follow), so
//    the default list joins a sense only when the groups end before it; the
//    trailing senses whose references are the default ones get no group;
//  - entries whose data are equal share one record through a run marker;
//  - in section 7 the table part holds the class records, the rule-set
//    index and the tag list; rule sets follow from relative page 1, each its
//    header (never across a block end), its endings, then its rule lists;
//  - rule-list codes end with a byte whose top bits are 00; selectors carry
//    the top bits 01.
#ifndef NLP_TOOLS_GRAMMAR_SECTIONS_H
#define NLP_TOOLS_GRAMMAR_SECTIONS_H

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::tools {

// A nibble stream as the readers take it (high nibble first).
class NibbleWriter {
public:
    explicit NibbleWriter(const uint8_t* charTable = nullptr) : charTable_(charTable) {}
    void Nibble(uint8_t n) { nibbles_.push_back(static_cast<uint8_t>(n & 0x0F)); }
    void Number(uint32_t value);           // nibble number
    void Byte(uint8_t b);                  // byte at nibble alignment
    void ByteNumber(uint32_t value);
    void Char(uint8_t code);               // through the frequent-character table
    void Ending(const std::vector<uint8_t>& codes);  // characters with the raw tail rule
    size_t size() const { return nibbles_.size(); }
    std::vector<uint8_t> Bytes() const;    // padded with a zero nibble
    const std::vector<uint8_t>& nibbles() const { return nibbles_; }

private:
    const uint8_t* charTable_ = nullptr;
    std::vector<uint8_t> nibbles_;
};

// ---- Section 6 and 8 -------------------------------------------------------

struct HitItem {
    uint16_t ruleSet = 0;
    uint16_t ordinal = 0;
};
enum class GroupList : uint8_t { kMore, kLast, kNone };
struct SenseGroup {
    uint32_t width = 1;
    GroupList list = GroupList::kMore;
    std::vector<HitItem> items;
};
struct HitEntry {
    std::vector<HitItem> defaults;   // never empty
    std::vector<SenseGroup> groups;
    uint32_t alsoNext = 0;           // a run marker: the data also stand for this many next entries (0: none)
};
// Writes one entry's record.
void WriteHitEntry(NibbleWriter& out, const HitEntry& entry);

// Position values of one entry: per sense, either one value for every
// reference or a list per reference.
struct SensePositions {
    bool perReference = false;
    uint16_t shared = 0;
    std::vector<std::vector<uint16_t>> lists;
};
struct PositionEntry {
    std::vector<SensePositions> senses;  // empty: a run record (value `runValue` for `runLength` entries)
    uint16_t runValue = 0;
    uint32_t runLength = 1;
};
void WritePositionEntry(NibbleWriter& out, const PositionEntry& entry);

// Appends a paged section of entries from `firstEntry` on: its page index,
// then data pages of whole records. `records` hold each record's nibbles
// and the number of entries it stands for.
struct PagedRecord {
    std::vector<uint8_t> nibbles;
    uint32_t entries = 1;
};
void AppendPagedSection(BuiltDictionary& dictionary, size_t field, uint32_t firstEntry,
                        const std::vector<PagedRecord>& records);
void AppendHitSection(BuiltDictionary& dictionary, uint32_t firstEntry, const std::vector<HitEntry>& entries);
void AppendPositionSection(BuiltDictionary& dictionary, uint32_t firstEntry,
                           const std::vector<PositionEntry>& entries);

// ---- Section 7 ---------------------------------------------------------------

struct ClassDesc {
    std::string tag;   // ASCII, written in EBCDIC, zero-padded to 7 bytes
    uint8_t cls = 0;
    std::vector<uint8_t> rawTag;  // when not empty: the 7 bytes as given
    ClassDesc(std::string t, uint8_t c, std::vector<uint8_t> raw = {}) : tag(std::move(t)), cls(c), rawTag(std::move(raw)) {}
};
struct RuleDescCodes {
    std::vector<uint8_t> attributes;   // bytes of 64 or more
    uint8_t delimiter = 1;
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> selections;  // selector value, its codes
    std::vector<uint16_t> codes;       // ending numbers from 1
};
struct RuleSetDesc {
    enum Kind : uint8_t { kSet, kAlias, kNone } kind = kSet;
    uint16_t classRecord = 1;
    std::vector<std::vector<uint8_t>> endings;  // codes
    std::vector<RuleDescCodes> rules;
    uint16_t aliasTarget = 0;
    uint8_t aliasClass = 0;
};
struct TagValueDesc {
    uint16_t rule = 0;
    std::array<uint8_t, 4> value = {};
};
struct TagListDesc {
    std::string key;                // ASCII tag, as in ClassDesc
    std::vector<uint8_t> rawKey;
    std::vector<TagValueDesc> values;
};
struct ParadigmSectionDesc {
    std::vector<ClassDesc> classes;
    std::vector<RuleSetDesc> ruleSets;   // numbered from 1
    std::vector<TagListDesc> tags;
    uint16_t globalRuleSet = 0;          // non-zero: a last "FF0" class record naming it
    bool tagList = true;                 // false: no tag list (offset 0)
};
void AppendParadigmSection(BuiltDictionary& dictionary, const ParadigmSectionDesc& desc);

// ---- Section 3 -------------------------------------------------------------

struct RelatedItem {
    enum Kind : uint8_t { kReference, kText, kClose, kEnd, kOther } kind = kText;
    std::vector<uint8_t> text = {};  // kText: letter codes
    uint16_t block = 0;            // kReference: the word-list block and the index of the entry in it
    uint16_t index = 0;
    bool secondary = false;        // the item flag: a reference into the secondary sub-dictionary
    uint16_t ending = 0;           // the ending record applied to the referenced word (0: none)
    uint8_t cls = 0;               // the related word's class code (0: the group's)
    std::vector<uint8_t> nibbles = {};  // kOther: written as given
};
struct RelatedGroup {
    uint8_t cls = 0;
    std::vector<RelatedItem> items = {};  // the closing item of type 7, sub-kind 14, is added
};
struct RelatedEntry {
    std::vector<RelatedGroup> groups = {};
};
// Writes one entry's stream. `field66` is the value of header bytes 66-67.
void WriteRelatedEntry(NibbleWriter& out, const RelatedEntry& entry, uint16_t field66);
// Appends section 3 for the entries from `firstEntry` on and sets header
// bytes 58-61, 66-67 (`field66`) and the restriction bytes.
void AppendRelatedSection(BuiltDictionary& dictionary, uint32_t firstEntry, const std::vector<RelatedEntry>& entries,
                          uint16_t field66, bool restricting);

// EBCDIC of an ASCII text (letters, digits, blank, '_', '-', '/').
std::vector<uint8_t> Ebcdic7(const std::string& text, bool spacePadded = false);

// The frequent-character table of a built dictionary (header bytes 20-21).
const uint8_t* CharTableOf(const BuiltDictionary& dictionary);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_GRAMMAR_SECTIONS_H
