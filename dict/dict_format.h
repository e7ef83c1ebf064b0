// The compiled dictionary format: the file layout, the header fields, the
// in-memory descriptor the load makes of a file, and the language table.
// The loader (dict_load.cpp), identification (identify.cpp) and the
// word-list reader (word_list.h) read files through these definitions; the
// dictionary builder of the tests (tools/dict_builder.h) writes them.
//
// FILE LAYOUT
//
// Main dictionaries (kind 0), supplementary dictionaries (kinds 1 and 2),
// compiled word lists (kinds 4 and 5) and the Japanese data file (kind 6)
// share one read-only format. Every multi-byte number is BIG-ENDIAN. The
// file is a sequence of blocks of `block size` bytes (1..512); block b starts
// at file offset b x block size. Offsets are bytes from the start of the
// file (u16, so every table lies in the first 64 KiB).
//
//   block 0 ...          the 120-byte header (DictHeaderField below), then at
//                        offset 132 the 23-byte rights notice kDictRightsNotice,
//                        then the tables the header points to; these fill the
//                        first `header blocks` blocks
//   block H ...          the word list: word-list blocks (H = header blocks)
//   further blocks       sections for the word services (each a block number
//                        and a count in the header; count 0 = no section), an
//                        optional secondary sub-dictionary and an optional
//                        engine section
//
// Characters of stored words are internal letter codes (a-z = 1-26, capitals
// = lower-case + 128, apostrophe 27, part separator 28, digits 64-73; the
// word engine defines the whole code).
//
// Header, 120 bytes (the constants of namespace hdr give each field's offset):
//   0  u8   kind: low 4 bits the file kind (0, 1, 2 dictionaries; 3 header of
//           a secondary sub-dictionary; 4, 5 compiled word lists; 6 Japanese
//           data); high 4 bits not interpreted
//   1  u8   marker: property bits, copied into the low byte of the slot
//           flags (0x02 phrase entries, 0x04 related entries, 0x20
//           grammatical information)
//   2  u8   version: 21, 22 or 23
//   3  u8   language index 1..36 (DictLanguageIds); selects the engine
//   4  u32  must not be 0 for the text export
//   10 u16  longest word
//   14 u16  block size, 1..512
//   16 u16  header blocks H: first block of the word list, base of the block
//           keys; non-zero sets slot flag 0x400
//   18 u16  read by the related-entries service
//   20 u16  offset of the 30-byte character table
//   22 u16  offset of the 256-byte alphabet map
//   24 u16, u16  offset and count of the first-letter alternates (4 bytes
//           each: a character and three alternatives)
//   28 u16, u16  offset and count of the first-character index (8 bytes each)
//   32 u16  offset of the block keys; 36 u16 key length K (bytes per key)
//   38 u16  offset of the ending table: u16 offsets of ending records
//   42 u16  offset of the ending-list table: u16 offsets of ending lists
//   46 u16  block of the secondary sub-dictionary's header; 48 u16 its size
//           (non-zero: it exists, slot flag 0x200)
//   50, 54, 58, 62 u16 block, u16 count: sections 2 (hyphenation), 5 (kept,
//           read by nothing), 3 (base forms; decides the companion file),
//           4 (phrase-entry page index, its data pages follow it)
//   66 u16  read by the related-entries service
//   68 u16  offset of the short-word table (0 = none, else slot flag 0x100);
//   70 u16  short-word count n; 72 u16 short-word width W (after the load:
//           the longest short word)
//   74, 78, 82 u16 block, u16 count: sections 0 (result output), 6 (hit
//           lists), 7 (class records and rule sets)
//   86 u16  block of the rule section (the rule cursor)
//   88 u16, u16 section 8 (hit extras)
//   92 u16  block of the V1.0 rule section (version 23 only; tag E5 F1 4B F0)
//   100 u16, u16 section 11 (hyphenation kinds; version 23 only)
//           Version 21 has no fields 92..103, version 22 none at 100..103:
//           the load treats them as zero.
//   104 u16 block of an embedded kind-5 word list's header (Japanese files,
//           language index 30, dated before 1994: the engine-section block)
//   106 u16 block of the engine section (0 = none)
//   112 8   date, EBCDIC: month at 112-113; when byte 114 is 0x61 ('/') the
//           form is MM/DD/YY with the day at 115-116 and the year 19YY at
//           118-119, otherwise the year is 116-119 (four digits); the day is
//           always read from 115-116, each digit as its low 4 bits
// Bytes not listed are not interpreted.
//
// Character table (30 bytes): a literal character is coded as nibble i
// (0..14) for entry i, as nibbles 15, j (j 0..14) for entry 15 + j, or as
// nibbles 15, 15, high, low for any other byte.
//
// Alphabet map (256 bytes): case-folded character -> alphabet code, the code
// by which words are ordered in the file. Alphabet codes stay below 128
// (bit 7 of a block key's first byte is a flag).
//
// First-character index, one 8-byte record per first alphabet code, in file
// order:
//   0 u8 first alphabet code; 1 u16 block of the first word with that code;
//   3 u16 nibble offset in that block (6 = right after the block's entry
//   number); 5 u24 entry number of that entry.
// The words of a record end where the next record's words begin: in the
// next record's block, or in the block before it when its nibble offset is 6.
// The last record's words end where the data says (word_list.h): the first
// block after its own that does not go on with its first code and entry
// numbering, a block the header gives to a section, or the end of the image.
// Some files close the index with a record one past the last word-list
// block (nibble offset 6, a code no word has); it reads the same way.
//
// Block keys: key i (K bytes) belongs to word-list block H + i and holds the
// alphabet codes 2..K+1 of the first word that begins in that block (0 past
// a short word's end); bit 7 of the first byte is set when that word and
// the last word of the block before share their first K+1 alphabet codes.
//
// Word-list block: u24 entry number of the first entry that begins in it (0:
// no sync information), then entries as nibbles, high nibble of a byte
// first, from nibble offset 6. Entries end at nibbles 0, 0 (keep 0, count 0,
// literal flag clear). Dated files (slot flag 0x2000) end every block with a
// sync trailer: triple i (i = 0, 1, 2, in block order of their entries) is
// the 3 bytes x, y, z ending 3 x i bytes before the block's last byte;
// nibble offset = (y & 0x0F) << 8 | z (0 ends the trailer), entry delta =
// x << 4 | y >> 4; the entry there has keep 0 and the number block entry
// number + delta. The trailer lies after the block's last entry.
//
// Entry:
//   head nibble: bit 3 ending-list flag, bits 0..2 keep (characters taken
//     over from the previous entry's word); keep 7 is followed by a nibble
//     number that is added (a nibble number sums nibbles while each is 15:
//     keep 9 = 7, 2; keep 22 = 7, 15, 0)
//   second nibble: bit 3 literal flag, bits 0..2 count, extended as keep
//   with the ending-list flag: the ending-list number, a nibble number
//   literal: count characters in the character-table code follow; the word
//     is the first keep characters of the previous word and these
//   not literal: count is an ending number; the word is the first keep
//     characters of the previous word changed by that ending record
//   Each entry takes the next entry number. With the ending-list flag the
//   entry also stands for the forms its ending list generates.
//   The first entry of a block, and every sync entry, has keep 0.
//
// Ending record (at the offset the ending table gives): u8 n, u8 operation,
// n characters. Operation 0x10 repeats the last character, 0x20 removes the
// character before the last, any other value removes that many characters
// from the end; then the n characters are appended.
//
// Ending list: u8 count, u8 shortest growth, u8 longest growth, then count
// ending numbers (u8). Each ending applied to the entry's word gives a form.
//
// Short-word table: n words in ascending order of their first code; before
// version 23 each word is W bytes; in version 23 a word ends at a zero byte
// that is followed by a non-zero byte (zero bytes before it belong to the
// word), at most W bytes.
//
// Case section (section 0, header bytes 74-77): the case class (0..7) of
// each entry, read by the case checks of verification and suggestion. Its
// first `count` blocks hold the table: u16 number of data blocks P, then P
// u24 entry numbers, the first entry of each data block. Data block p is
// block (section block + count + p):
//   0     u8 S, the number of sub-index marks
//   1     S marks of 4 bytes: u16 entry number less the block's first entry
//         number; u16 nibble offset (from the block start) of that entry's
//         first code; in ascending order
//   1+4S  codes, one per nibble, high nibble first: a code of 8 or more
//         starts the next entry and its low 3 bits are the entry's class;
//         codes below 8 belong to the entry before (not read by the lookup)
// The table's blocks go on after the P entry numbers with the alternatives
// (absent when the table ends there or the count is 0): u24 count A, then A
// records of 5 bytes {u24 entry number; u8 ending counter, the form's place
// in the entry's ending list from 1; u8 class}, ascending by entry number
// and counter. A hit on a form of an ending list takes the class of its
// record; a form without a record, like the entry itself, the entry's.
//
// Secondary sub-dictionary: a header of its own (kind 3) at the secondary
// block, with its own block size; its block numbers count from its own
// header. Only its sections 2, 4, 6, 7, 8 and 11 are used.
//
// Engine section (at the engine-section block): bytes 0-3 tag D5 D3 D7 01;
// 4-5 u16 block offset of the engine data from this block (0 = none); 8-9
// u16 size word (0 when 24-25 are 0); 22-23 u16 block of the engine data
// for engines that read the file themselves; 24-25 u16 non-zero when an
// engine is present. The rest belongs to the engine of the language index.
//
// Invariants the load checks (a file that breaks one answers 9): block size
// 1..512; every table the header points to, the header blocks, every
// section's first block, the block after section 7, the secondary header,
// the engine section and its data, the rule section and every block of the
// first-character index lie inside the file; K is at most 64. The word-list
// reader bounds everything inside the entries (word_list.h).
#ifndef NLP_DICT_DICT_FORMAT_H
#define NLP_DICT_DICT_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "dict/user_header.h"
#include "dict/word_list_view.h"
#include "nlp.h"

namespace nlp {

// Offsets of the header fields.
namespace hdr {
constexpr size_t kKind = 0;
constexpr size_t kMarker = 1;
constexpr size_t kVersion = 2;
constexpr size_t kLanguageIndex = 3;
constexpr size_t kExportMark = 4;
constexpr size_t kLongestWord = 10;
constexpr size_t kBlockSize = 14;
constexpr size_t kHeaderBlocks = 16;
constexpr size_t kRelated18 = 18;
constexpr size_t kCharTable = 20;
constexpr size_t kAlphabetMap = 22;
constexpr size_t kAlternates = 24;
constexpr size_t kAlternateCount = 26;
constexpr size_t kIndex = 28;
constexpr size_t kIndexCount = 30;
constexpr size_t kBlockKeys = 32;
constexpr size_t kKeyLength = 36;
constexpr size_t kEndingTable = 38;
constexpr size_t kEndingLists = 42;
constexpr size_t kSecondaryBlock = 46;
constexpr size_t kSecondarySize = 48;
constexpr size_t kSection2 = 50;
constexpr size_t kSection5 = 54;
constexpr size_t kSection3 = 58;
constexpr size_t kSection4 = 62;
constexpr size_t kRelated66 = 66;
constexpr size_t kShortWords = 68;
constexpr size_t kShortWordCount = 70;
constexpr size_t kShortWordWidth = 72;
constexpr size_t kSection0 = 74;
constexpr size_t kSection6 = 78;
constexpr size_t kSection7 = 82;
constexpr size_t kRuleSection = 86;
constexpr size_t kSection8 = 88;
constexpr size_t kV10Section = 92;
constexpr size_t kSection11 = 100;
constexpr size_t kEmbeddedList = 104;
constexpr size_t kEngineSection = 106;
constexpr size_t kDate = 112;
constexpr size_t kVersion21End = 104;  // version 21 has no fields 92..103
constexpr size_t kVersion22End = 104;  // version 22 has none at 100..103
}  // namespace hdr

// Marker bits (header byte 1) that the lookup services read: the related-
// entries service consults a dictionary with kDictMarkerRelated, the other
// lookup services one with kDictMarkerGrammar. Either promises no section:
// a dictionary whose language engine analyses may carry them without any
// grammar, and each service reads only the sections that are there.
constexpr uint8_t kDictMarkerRelated = 0x04;
constexpr uint8_t kDictMarkerGrammar = 0x20;
// Header byte 1 of a dictionary whose rule section (header bytes 86-87)
// holds sound rules: the suggestion ranks candidates by the distance of
// their sound forms.
constexpr uint8_t kDictMarkerSoundRules = 0x80;
// Header byte 1 of a dictionary whose language engine marks morpheme
// boundaries (the inflection engine): hyphenation breaks the words the
// engine knows at those boundaries.
constexpr uint8_t kDictMarkerEngineMarks = 0x01;
// Header byte 1 of a dictionary whose rule section (header bytes 86-87)
// holds hyphenation rules: words it does not list are hyphenated by them.
constexpr uint8_t kDictMarkerHyphenationRules = 0x40;
// Header byte 1 of a word list that holds phrase entries (the multi-word
// lookup consults it; a secondary sub-dictionary carries it in its own
// header).
constexpr uint8_t kDictMarkerPhrases = 0x02;
// Header byte 1 of a dictionary whose entries carry case classes in its
// case section (section 0): verification, suggestion and the spelling aid
// read them.
constexpr uint8_t kDictMarkerCaseClasses = 0x10;

constexpr size_t kDictHeaderSize = 120;
constexpr size_t kDictNoticeOffset = 132;
constexpr size_t kDictNoticeLength = 23;
constexpr size_t kDictDateLength = 8;
constexpr uint16_t kMaxBlockSize = 512;  // the word engine's block buffers
constexpr uint16_t kMaxKeyLength = 64;
constexpr uint32_t kMaxWordCodes = 64;   // the longest word the engine builds

constexpr size_t kCharTableSize = 30;
constexpr size_t kAlphabetMapSize = 256;
constexpr size_t kIndexRecordSize = 8;
constexpr size_t kAlternateRecordSize = 4;
constexpr uint32_t kFirstEntryNibble = 6;  // right after a block's entry number
constexpr size_t kSyncTriples = 3;
constexpr size_t kSyncTrailerSize = 9;
// The two ending operations that are not a count of characters removed.
constexpr uint8_t kOpRepeatLast = 0x10;        // repeat the last character
constexpr uint8_t kOpRemoveBeforeLast = 0x20;  // remove the character before the last

// The case section.
constexpr size_t kCaseTableEntries = 2;     // offset of the first entry numbers in the table
constexpr size_t kCaseTableEntrySize = 3;
constexpr size_t kCaseMarkSize = 4;
constexpr uint8_t kCaseEntryStart = 8;      // a code from 8 up starts an entry
constexpr uint8_t kCaseClassMask = 0x07;
constexpr size_t kCaseAlternativeCountSize = 3;
constexpr size_t kCaseAlternativeSize = 5;

// The fixed rights notice at file offset 132: "(C) NLP DICTIONARY DATA" in
// EBCDIC. The loader refuses files without it.
extern const uint8_t kDictRightsNotice[kDictNoticeLength];

// Tags, in EBCDIC.
extern const uint8_t kV10Tag[4];         // "V1.0": the V1.0 and rule sections
extern const uint8_t kEngineTag[4];      // "NLP" and 01: the engine section
extern const uint8_t kRuleSetMark[3];    // "FF0": section 7 holds a preloaded rule set

// Fields of the engine section.
constexpr size_t kEngineSectionSize = 26;
constexpr size_t kEngineDataOffset = 4;   // u16 blocks from the section to the engine data
constexpr size_t kEngineSizeWord = 8;     // u16
constexpr size_t kEngineFileBlock = 22;   // u16 block of the data for engines that read the file
constexpr size_t kEnginePresent = 24;     // u16

// File kinds (header byte 0, low 4 bits, and the kinds of identification).
// The public kinds are NLP_DICT_KIND_* (nlp.h); 3 and 7 are the format's own.
constexpr uint8_t kKindDic = NLP_DICT_KIND_DIC;
constexpr uint8_t kKindMed = NLP_DICT_KIND_MED;
constexpr uint8_t kKindLeg = NLP_DICT_KIND_LEG;
constexpr uint8_t kKindSecondary = 3;
constexpr uint8_t kKindAdd = NLP_DICT_KIND_ADD;
constexpr uint8_t kKindStw = NLP_DICT_KIND_STW;
constexpr uint8_t kKindJapanese = NLP_DICT_KIND_JPN;
constexpr uint8_t kKindTextOther = 7;  // a text-list kind identification accepts and the open refuses
constexpr uint8_t kKindAdb = NLP_DICT_KIND_ADB;
constexpr uint8_t kKindStb = NLP_DICT_KIND_STB;
constexpr uint8_t kKindAbr = NLP_DICT_KIND_ABR;
constexpr uint8_t kKindAbb = NLP_DICT_KIND_ABB;

constexpr uint8_t kVersionFirst = 21;
constexpr uint8_t kVersionLast = 23;
// Japanese files of the last version dated before this year keep the
// engine block in header bytes 104-105 (the embedded word list's field).
constexpr uint32_t kJapaneseEngineYear = 1994;
constexpr uint8_t kVersionUser = kAddFormatMark;  // the version a binary user dictionary reports

// Language indexes (header byte 3) that the engine treats specially.
namespace lang {
constexpr uint8_t kUsEnglish = 1;
constexpr uint8_t kUkEnglish = 2;
constexpr uint8_t kGerman = 3;
constexpr uint8_t kDutch = 4;
constexpr uint8_t kFrench = 5;
constexpr uint8_t kItalian = 7;
constexpr uint8_t kSwedish = 9;
constexpr uint8_t kFinnish = 10;
constexpr uint8_t kDanish = 11;
constexpr uint8_t kNorwegian = 12;
constexpr uint8_t kPortuguese = 13;
constexpr uint8_t kIcelandic = 14;
constexpr uint8_t kGreek = 15;
constexpr uint8_t kAfrikaans = 16;
constexpr uint8_t kCatalan = 19;
constexpr uint8_t kBrazilian = 20;
constexpr uint8_t kSwissGerman = 21;
constexpr uint8_t kDutchNew = 22;
constexpr uint8_t kNorwegianNynorsk = 23;
constexpr uint8_t kAustralianEnglish = 24;
constexpr uint8_t kRussian = 25;
constexpr uint8_t kPolish = 26;
constexpr uint8_t kKorean = 27;
constexpr uint8_t kChineseSimplified = 28;
constexpr uint8_t kChineseTraditional = 29;
// The two Chinese indexes, whose dictionaries the Chinese engine serves.
inline constexpr bool IsChineseIndex(uint8_t index) {
    return index == kChineseSimplified || index == kChineseTraditional;
}
constexpr uint8_t kJapanese = 30;
constexpr uint8_t kTurkish = 31;
constexpr uint8_t kHungarian = 32;
constexpr uint8_t kCzech = 33;
// The indexes whose engines (the US English automaton, the inflection
// engine) are asked again in the folded and capitalised forms of a word
// they refuse (DicCapitalRetryForms).
inline constexpr bool RetriesCapitals(uint8_t index) {
    return index == kUsEnglish || index == kFinnish || index == kPolish || index == kTurkish || index == kHungarian ||
           index == kCzech;
}
constexpr uint8_t kThai = 34;
constexpr uint8_t kGermanUser = 35;  // German, for user dictionaries
}  // namespace lang

constexpr uint8_t kLanguageIndexCount = 37;   // 0..36
constexpr uint8_t kLanguageIndexUnknown = 37;

// DictLanguageIds: language index (0..36) -> language id; 0 for index 0 and
// every index above 36.
uint16_t DicLanguageId(uint8_t languageIndex);

// The language index of a language id: its first index in DictLanguageIds,
// then the regional variants (14032 -> 4, 7012 and 7029 -> 5, 14138 -> 12,
// 9789 -> 7, 5992 and 6009 -> 2, 6153 -> 8), else 37.
uint8_t DicLanguageIndex(uint16_t languageId);

// One section of the header: its block field and count field.
struct DictSectionField {
    uint8_t number = 0;
    size_t offset = 0;
};
// The sections with a block and a count: 0, 2, 3, 4, 5, 6, 7, 8, 11.
extern const DictSectionField kDictSections[9];

// What the load makes of a file: pointers into the image. A section pointer
// is the image address of the section's first block, or null. The first 17
// members are the descriptor's pointer-sized words in their fixed order;
// `extent`, `blockSize`, `engineOpen`,
// `wordListView` and the indexes the readers make are the bounds and state
// they need beyond it.
struct DictDescriptor {
    uint8_t* section0 = nullptr;
    DictDescriptor* secondary = nullptr;
    uint8_t* section2 = nullptr;
    uint8_t* section3 = nullptr;
    uint8_t* section4 = nullptr;
    uint8_t* section5 = nullptr;
    uint8_t* section6 = nullptr;
    uint8_t* section7 = nullptr;
    uint8_t* section8 = nullptr;
    void* engineData = nullptr;        // image address of the engine data; the engine's context once it opened
    uint8_t* v10Section = nullptr;
    uint8_t* section11 = nullptr;
    uint8_t* ruleSet = nullptr;        // the preloaded rule set (kRuleSetBufferSize bytes), or null
    uint8_t* header = nullptr;         // the file image; for a secondary descriptor its header in the image
    uint8_t* engineSection = nullptr;
    uint8_t* afterSection7 = nullptr;  // the block after section 7
    uint16_t* shortWordBuckets = nullptr;
    size_t extent = 0;                 // bytes from `header` to the end of the image
    uint16_t blockSize = 0;
    bool engineOpen = false;           // the engine of the language index opened (and must be closed)
    WordListViewCache wordListView;           // the lookups' view of the word list (lives and dies with the descriptor)
    struct ExactIndex* exactIndex = nullptr;  // the exact-mode index of the word list (lookup_index.h), or null
    bool exactIndexTried = false;             // made, or found impossible, once: not tried again
    struct AnaHitMarks* hitMarks = nullptr;   // where the hit-list records begin (ana_sections.h), or null
    bool hitMarksTried = false;               // made, or found impossible, once
    struct RuleIndex* ruleIndex = nullptr;    // the index of the rule section's rules (rule_sections.h), or null
    bool ruleIndexTried = false;              // made, or found impossible, once
    struct HypBreakIndex* breakIndex = nullptr;  // each entry's breaks from the hyphenation sections (hyphenate.h), or null
    bool breakIndexTried = false;                // made, or found impossible, once
};

constexpr size_t kRuleSetBufferSize = 4096;

// Header bytes 0..3 of a descriptor.
inline uint8_t DicKind(const DictDescriptor& d) { return d.header[hdr::kKind] & 0x0F; }
inline uint8_t DicLanguageIndexOf(const DictDescriptor& d) { return d.header[hdr::kLanguageIndex]; }

// The year of a header's date (bytes 112-119), and whether the file is
// dated: its blocks carry sync trailers (a date after 16 June 1991).
uint32_t DicHeaderYear(const uint8_t* header);
bool DicHeaderIsDated(const uint8_t* header);

}  // namespace nlp

#endif  // NLP_DICT_DICT_FORMAT_H
