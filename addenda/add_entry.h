// The data stored with a word of a user dictionary: the record the tree
// keeps as the word's data, its parsed form, and the caller's layout of it
// (AddendaEntryData, include/nlp.h). Used by the word operations, the
// text-list import and save, the user-dictionary search and hyphenation.
//
// Stored record (the data of a tree record; the store does not read it):
//   u16 flags, then for each of the flags 0x4000, 0x1000, 0x0400, 0x0040 and
//   0x0010 that is set, in this order, {u16 length; bytes}. Flag 0x0100
//   marks a hidden companion entry and 0x0004 the yes/no attribute; neither
//   has bytes. A word without any flag is stored with no data at all.
//   Numbers are little-endian. The fields, all in the internal letter code
//   but the last two:
//     0x4000 list field: items separated by blanks (191) and commas (155)
//     0x1000 written form: the word as written, 112 where it had a hyphen
//     0x0400 paired word (the second word of a pair)
//     0x0040 second list field: as 0x4000 under single-byte code pages,
//            bytes as given under double-byte ones
//     0x0010 raw field: bytes as given, never converted
#ifndef NLP_ADDENDA_ADD_ENTRY_H
#define NLP_ADDENDA_ADD_ENTRY_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nlp {

constexpr uint16_t kAddFieldList = 0x4000;
constexpr uint16_t kAddFieldForm = 0x1000;
constexpr uint16_t kAddFieldPair = 0x0400;
constexpr uint16_t kAddFieldSecondList = 0x0040;
constexpr uint16_t kAddFieldRaw = 0x0010;
constexpr uint16_t kAddFlagHidden = 0x0100;
constexpr uint16_t kAddFlagAttribute = 0x0004;

constexpr size_t kAddMaxRecord = 0xFFFF;  // a tree record's data, and each field

// One field: its bytes (not owned) and length; length 0 = absent.
struct AddField {
    const uint8_t* bytes = nullptr;
    uint16_t length = 0;
};

// A parsed record, or the fields of a word to be stored.
struct AddEntryFields {
    uint16_t attribute = 0;   // 1 set
    AddField form;
    AddField pair;
    AddField list;
    AddField secondList;
    AddField raw;
};

// The flags of a stored record (0 for a record shorter than its flags).
uint16_t AddRecordFlags(const uint8_t* record, size_t length);

// Parses a stored record into `out`: the attribute from its flags, and each
// of its fields into the matching field of `out` that is still absent (so a
// second record adds only what the first lacked). The fields point into the
// record. False for a record whose fields run past its end (the fields
// before the damage are kept).
bool AddParseEntryData(AddEntryFields* out, const uint8_t* record, size_t length);

// Builds the stored record of `fields` (internal codes; the second list is
// copied whole when `doubleByte`) into `record`: the list fields cleaned, the
// written form and paired word cut to their first word, the raw field whole.
// A word without any flag gets an empty record. Answers NLP_RC_OK, or
// NLP_RC_PARTIAL when the record would pass the 65535 bytes a record holds.
uint16_t AddBuildEntryData(bool hidden, const AddEntryFields& fields, bool doubleByte, std::vector<uint8_t>* record);

// The field copies of the record builder. Each writes into `destination`
// (room for `length` bytes) and answers the bytes written.
// First word: leading blanks skipped, then the codes up to the next blank or
// code 0.
size_t AddCopyFirstWord(uint8_t* destination, const uint8_t* source, size_t length);
// Cleaned list: leading blanks skipped; the copy stops at a code 0; a blank
// is kept only when the code before it is no comma, it is not the field's
// last code and the code after it is neither blank nor comma.
size_t AddCleanListField(uint8_t* destination, const uint8_t* source, size_t length);

// The caller's AddendaEntryData at `address` (unaligned bytes).
AddEntryFields AddReadCallerEntry(const uint8_t* address);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_ENTRY_H
