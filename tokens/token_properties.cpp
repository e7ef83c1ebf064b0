// The token property vocabulary: the form of each code, and the
// text blocks that NLP_TPROP_JOINED_TEXT and NLP_TPROP_LAST_PART point at. The
// codes are in tokens/token_properties.h; the joiners and handlers make the
// text blocks, proof-reading and the host example read them.
#include "tokens/token_properties.h"

#include "base/bytes.h"
#include "base/session.h"

namespace nlp {

namespace {

// Maps a property code to the form its value takes, and writes and reads small pool blocks that
// hold a text's address and length. Questions about form are answered by scanning one constant
// table. The writer takes a block from the active area's pool and hands back its address as a
// number, fit to be a property value; the reader accepts such a number only when it lies in the
// used part of either area's pool. No state is kept here beside the table.
struct PropertyRow {
    uint16_t code = 0;
    TPropForm form = {};
};

// A code without a row gets the form Unknown, so a new code needs a row here. Giving a row the
// form Record also makes its code a result property for TokIsResultProperty.
constexpr PropertyRow kProperties[] = {
    {NLP_TPROP_COMPONENT, TPropForm::Component},
    {NLP_TPROP_ABBREVIATION, TPropForm::Number},
    {NLP_TPROP_UNMARKED_END, TPropForm::Flag},
    {NLP_TPROP_ALL_CAPITALS, TPropForm::Flag},
    {NLP_TPROP_SPACED_SIGN, TPropForm::Flag},
    {NLP_TPROP_CONTRACTION, TPropForm::Flag},
    {NLP_TPROP_NEGATION, TPropForm::Flag},
    {NLP_TPROP_LAST_PART, TPropForm::TextBlock},
    {NLP_TPROP_JOINED_TEXT, TPropForm::TextBlock},
    {NLP_TPROP_DATE, TPropForm::Flag},
    {NLP_TPROP_DAY_POS, TPropForm::Position},
    {NLP_TPROP_BAD_DAY, TPropForm::Flag},
    {NLP_TPROP_DAY_LEN, TPropForm::Length},
    {NLP_TPROP_ODD_CENTS, TPropForm::Flag},
    {NLP_TPROP_SENTENCE_RECORD, TPropForm::Address},
    {NLP_TPROP_FRACTION_POS, TPropForm::Position},
    {NLP_TPROP_FRACTION_LEN, TPropForm::Length},
    {NLP_TPROP_HOUR_POS, TPropForm::Position},
    {NLP_TPROP_HOUR_LEN, TPropForm::Length},
    {NLP_TPROP_HYPHEN_POS, TPropForm::Position},
    {NLP_TPROP_CAPITALISED, TPropForm::Flag},
    {NLP_TPROP_MINUTE_POS, TPropForm::Position},
    {NLP_TPROP_BAD_MINUTE, TPropForm::Flag},
    {NLP_TPROP_MINUTE_LEN, TPropForm::Length},
    {NLP_TPROP_AMOUNT, TPropForm::Flag},
    {NLP_TPROP_MONTH_POS, TPropForm::Position},
    {NLP_TPROP_BAD_MONTH, TPropForm::Flag},
    {NLP_TPROP_MONTH_LEN, TPropForm::Length},
    {NLP_TPROP_NON_WORD, TPropForm::Flag},
    {NLP_TPROP_NUMBER, TPropForm::Flag},
    {NLP_TPROP_DECIMAL_POS, TPropForm::Position},
    {NLP_TPROP_BAD_GROUPING, TPropForm::Flag},
    {NLP_TPROP_GROUPS, TPropForm::Count},
    {NLP_TPROP_RANGE, TPropForm::Flag},
    {NLP_TPROP_ORDINAL, TPropForm::Flag},
    {NLP_TPROP_SHORT_ORDINAL, TPropForm::Flag},
    {NLP_TPROP_BAD_ORDINAL, TPropForm::Flag},
    {NLP_TPROP_ORDINAL_DIGITS, TPropForm::Length},
    {NLP_TPROP_PHONE, TPropForm::Flag},
    {NLP_TPROP_AREA_CODE, TPropForm::Flag},
    {NLP_TPROP_ELISION, TPropForm::Flag},
    {NLP_TPROP_ROMAN, TPropForm::Flag},
    {NLP_TPROP_SECOND_POS, TPropForm::Position},
    {NLP_TPROP_BAD_SECOND, TPropForm::Flag},
    {NLP_TPROP_SECOND_LEN, TPropForm::Length},
    {NLP_TPROP_SLASH_POS, TPropForm::Position},
    {NLP_TPROP_TIME, TPropForm::Flag},
    {NLP_TPROP_CENTS, TPropForm::Flag},
    {NLP_TPROP_DOLLARS, TPropForm::Flag},
    {NLP_TPROP_YEAR_POS, TPropForm::Position},
    {NLP_TPROP_DATE_SPARE, TPropForm::Flag},
    {NLP_TPROP_YEAR_LEN, TPropForm::Length},
    {NLP_TPROP_SEGMENT, TPropForm::Number},
    {NLP_TPROP_CLASS_FLAGS, TPropForm::Number},
    {NLP_TPROP_OWNED_BLOCK, TPropForm::OwnedBlock},
    {NLP_TPROP_SEGMENT_MARK, TPropForm::Number},
    {NLP_TPROP_RESULT_WORD_INFO, TPropForm::Record},
    {NLP_TPROP_RESULT_WORD, TPropForm::Record},
    {NLP_TPROP_RESULT_BASE_FORM, TPropForm::Record},
    {NLP_TPROP_RESULT_SENTENCE, TPropForm::Record},
    {NLP_TPROP_RESULT_RELATED, TPropForm::Record},
    {NLP_TPROP_RESULT_SPELLING, TPropForm::Record},
};

// Scans from the top, so the order of rows would matter only if two shared a code: the first would
// win.
const PropertyRow* Find(uint16_t code) {
    for (const PropertyRow& row : kProperties) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

// `bytes` at `address` lie in the used part of the area's pool (after the
// header, before the used offset the header gives).
bool InsidePool(const TokenArea& area, uintptr_t address, uint32_t bytes) {
    if (area.base == nullptr || area.size < sizeof(TokenPoolHeader)) return false;
    uint32_t used = get32le(area.base + offsetof(TokenPoolHeader, used));
    // The used offset is read from the caller's buffer and may hold any number, so it is capped at
    // the area's size.
    if (used > area.size) used = area.size;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(area.base) + sizeof(TokenPoolHeader);
    const uintptr_t end = reinterpret_cast<uintptr_t>(area.base) + used;
    // Testing address <= end first keeps the subtraction from wrapping. With a 64-byte header,
    // base 1000 and used 100, the range is 1064 to 1100: 6 bytes at 1094 fit, at 1095 they do not.
    // A used offset below the header size puts end before begin, and no address passes.
    return address >= begin && address <= end && end - address >= bytes;
}

}  // namespace

TPropForm TokPropertyForm(uint16_t code) {
    const PropertyRow* row = Find(code);
    return row != nullptr ? row->form : TPropForm::Unknown;
}

bool TokIsResultProperty(uint16_t code) { return TokPropertyForm(code) == TPropForm::Record; }

// Takes room from the active area; when there is none, *value stays 0 and the result is
// NLP_RC_FULL.
uint16_t TokMakeTextBlock(NlpSession& session, const uint8_t* text, uint16_t length, uintptr_t* value) {
    *value = 0;
    uint8_t* block = TokAllocText(session, kTPropTextBlockSize);
    if (block == nullptr) return NLP_RC_FULL;
    // Only the address is stored, not the characters, so the text must outlive the block's use.
    // The length follows at byte 4 on a 32-bit build, 8 on a 64-bit one.
    putPtr(block, reinterpret_cast<uintptr_t>(text));
    put16le(block + sizeof(uintptr_t), length);
    *value = reinterpret_cast<uintptr_t>(block);
    return NLP_RC_OK;
}

bool TokReadTextBlock(const NlpSession& session, uintptr_t value, const uint8_t** text, uint16_t* length) {
    *text = nullptr;
    *length = 0;
    // Either area may hold the block, whichever is active now. The check comes before any read
    // through value; on failure the outputs stay null and 0.
    if (!InsidePool(session.areaA, value, kTPropTextBlockSize) &&
        !InsidePool(session.areaB, value, kTPropTextBlockSize)) {
        return false;
    }
    const auto* block = reinterpret_cast<const uint8_t*>(value);
    *text = reinterpret_cast<const uint8_t*>(getPtr(block));
    *length = get16le(block + sizeof(uintptr_t));
    return true;
}

}  // namespace nlp
