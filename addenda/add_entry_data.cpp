// The stored data record of a user-dictionary word and its parsed form
// (add_entry.h): parse, build with the field copies, and the caller's
// AddendaEntryData. Called by the word operations, the text-list import and
// save, the fetch and the user-dictionary search.
#include "addenda/add_entry.h"

#include <cstddef>
#include <cstring>

#include "base/bytes.h"
#include "nlp.h"

namespace nlp {

namespace {

constexpr uint8_t kBlank = 191;
constexpr uint8_t kComma = 155;
constexpr size_t kFlagsBytes = 2;
constexpr size_t kLengthBytes = 2;

// The fields in the order a record stores them.
struct FieldSlot {
    uint16_t flag = 0;
    // A pointer to member, so that parser and builder can run one loop over the table instead of
    // naming each field.
    AddField AddEntryFields::*field = nullptr;
};
// Parser and builder both walk this table, so its order is the record layout: moving a row makes
// records already stored unreadable. The hidden and attribute flags have no row because they carry
// no bytes.
constexpr FieldSlot kStoredOrder[] = {
    {kAddFieldList, &AddEntryFields::list},       {kAddFieldForm, &AddEntryFields::form},
    {kAddFieldPair, &AddEntryFields::pair},       {kAddFieldSecondList, &AddEntryFields::secondList},
    {kAddFieldRaw, &AddEntryFields::raw},
};

}  // namespace

uint16_t AddRecordFlags(const uint8_t* record, size_t length) {
    return record != nullptr && length >= kFlagsBytes ? get16le(record) : 0;
}

// The attribute is overwritten on every call, while a field already filled by an earlier record
// stays.
bool AddParseEntryData(AddEntryFields* out, const uint8_t* record, size_t length) {
    const uint16_t flags = AddRecordFlags(record, length);
    out->attribute = (flags & kAddFlagAttribute) != 0 ? 1 : 0;
    // An empty record is valid, the form of a word without flags; a single byte is damage.
    if (length < kFlagsBytes) return length == 0;
    size_t at = kFlagsBytes;
    for (const FieldSlot& slot : kStoredOrder) {
        if ((flags & slot.flag) == 0) continue;
        // `at` never passes `length`, so the subtraction cannot wrap.
        if (length - at < kLengthBytes) return false;
        const uint16_t n = get16le(record + at);
        at += kLengthBytes;
        if (length - at < n) return false;
        AddField& field = out->*slot.field;
        if (field.length == 0) {
            field.bytes = record + at;
            field.length = n;
        }
        // Moves on even when the field was not taken, or the next length would be read from the
        // wrong place.
        at += n;
    }
    return true;
}

// Codes 191, 5, 6, 191, 7 give 5, 6; a field of blanks alone gives 0 bytes.
size_t AddCopyFirstWord(uint8_t* destination, const uint8_t* source, size_t length) {
    size_t i = 0;
    while (i < length && source[i] == kBlank) ++i;
    size_t n = 0;
    for (; i < length && source[i] != kBlank && source[i] != 0; ++i) destination[n++] = source[i];
    return n;
}

// Codes 191, 5, 191, 191, 155, 191, 6, 191 become 5, 155, 6: each blank there is leading, last, or
// next to a blank or comma.
size_t AddCleanListField(uint8_t* destination, const uint8_t* source, size_t length) {
    size_t i = 0;
    while (i < length && source[i] == kBlank) ++i;
    size_t n = 0;
    for (; i < length && source[i] != 0; ++i) {
        const uint8_t code = source[i];
        if (code == kBlank) {
            const bool afterComma = i > 0 && source[i - 1] == kComma;
            // A code 0 ends the field like its length does; testing the length first keeps the
            // read of the next code inside the source.
            const bool last = i + 1 == length || source[i + 1] == 0;
            const bool beforeSeparator = !last && (source[i + 1] == kBlank || source[i + 1] == kComma);
            if (afterComma || last || beforeSeparator) continue;
        }
        destination[n++] = code;
    }
    return n;
}

// Works in two passes: the first collects flags and an upper bound of the size, the second copies
// the fields and trims the record to what was written.
uint16_t AddBuildEntryData(bool hidden, const AddEntryFields& fields, bool doubleByte,
                           std::vector<uint8_t>* record) {
    record->clear();
    uint16_t flags = hidden ? kAddFlagHidden : 0;
    if (fields.attribute == 1) flags |= kAddFlagAttribute;
    size_t room = kFlagsBytes;
    for (const FieldSlot& slot : kStoredOrder) {
        const AddField& field = fields.*slot.field;
        if (field.length == 0) continue;
        flags |= slot.flag;
        // Counts uncleaned lengths, which the copies can only shorten. A list of 8 codes reserves
        // 2 + 2 + 8 = 12 bytes; cleaned to 3 codes, the record ends at 7.
        room += kLengthBytes + field.length;
    }
    if (flags == 0) return NLP_RC_OK;
    // Every length is a u16 of the caller's, but together they may pass what
    // one record holds: such a word is refused, never stored wrapped.
    if (room > kAddMaxRecord) return NLP_RC_PARTIAL;
    record->resize(room);
    uint8_t* p = record->data();
    put16le(p, flags);
    size_t at = kFlagsBytes;
    for (const FieldSlot& slot : kStoredOrder) {
        const AddField& field = fields.*slot.field;
        if (field.length == 0) continue;
        // The bytes go in first, behind a gap for their length, which is known only after
        // cleaning. A field cleaned to nothing keeps its flag and a length of 0, so the record
        // still parses.
        uint8_t* value = p + at + kLengthBytes;
        size_t n = 0;
        switch (slot.flag) {
            case kAddFieldList: n = AddCleanListField(value, field.bytes, field.length); break;
            case kAddFieldForm:
            case kAddFieldPair: n = AddCopyFirstWord(value, field.bytes, field.length); break;
            case kAddFieldSecondList:
                // Double-byte text is not in the internal code; cleaning could drop or stop at
                // bytes that merely equal 191 or 0.
                if (doubleByte) {
                    std::memcpy(value, field.bytes, field.length);
                    n = field.length;
                } else {
                    n = AddCleanListField(value, field.bytes, field.length);
                }
                break;
            default:
                std::memcpy(value, field.bytes, field.length);
                n = field.length;
                break;
        }
        put16le(p + at, static_cast<uint16_t>(n));
        at += kLengthBytes + n;
    }
    record->resize(at);
    return NLP_RC_OK;
}

// The returned fields point into the caller's memory, which must stay valid while they are used.
AddEntryFields AddReadCallerEntry(const uint8_t* address) {
    AddEntryFields fields;
    auto field = [&](size_t lengthAt, size_t addressAt) {
        AddField f;
        f.length = get16le(address + lengthAt);
        f.bytes = f.length != 0 ? reinterpret_cast<const uint8_t*>(getPtr(address + addressAt)) : nullptr;
        // A null address makes the field absent, so the builder, which tests only the length,
        // never copies from null.
        if (f.bytes == nullptr) f.length = 0;
        return f;
    };
    fields.attribute = get16le(address + offsetof(AddendaEntryData, attribute)) == 1 ? 1 : 0;
    fields.form = field(offsetof(AddendaEntryData, writtenFormLength), offsetof(AddendaEntryData, writtenForm));
    fields.pair = field(offsetof(AddendaEntryData, pairedWordLength), offsetof(AddendaEntryData, pairedWord));
    fields.list = field(offsetof(AddendaEntryData, listLength), offsetof(AddendaEntryData, list));
    fields.secondList =
        field(offsetof(AddendaEntryData, secondListLength), offsetof(AddendaEntryData, secondList));
    fields.raw = field(offsetof(AddendaEntryData, rawLength), offsetof(AddendaEntryData, raw));
    return fields;
}

}  // namespace nlp
