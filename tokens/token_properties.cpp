// The token property vocabulary: the form of each code, and the
// text blocks that TPROP_JOINED_TEXT and TPROP_LAST_PART point at. The
// codes are in tokens/token_properties.h; the joiners and handlers make the
// text blocks, proof-reading and the host example read them.
#include "tokens/token_properties.h"

#include "base/bytes.h"
#include "base/session.h"

namespace nlp {

namespace {

struct PropertyRow {
    uint16_t code;
    TPropForm form;
};

constexpr PropertyRow kProperties[] = {
    {TPROP_COMPONENT, TPropForm::Component},
    {TPROP_ABBREVIATION, TPropForm::Number},
    {TPROP_UNMARKED_END, TPropForm::Flag},
    {TPROP_ALL_CAPITALS, TPropForm::Flag},
    {TPROP_SPACED_SIGN, TPropForm::Flag},
    {TPROP_CONTRACTION, TPropForm::Flag},
    {TPROP_NEGATION, TPropForm::Flag},
    {TPROP_LAST_PART, TPropForm::TextBlock},
    {TPROP_JOINED_TEXT, TPropForm::TextBlock},
    {TPROP_DATE, TPropForm::Flag},
    {TPROP_DAY_POS, TPropForm::Position},
    {TPROP_BAD_DAY, TPropForm::Flag},
    {TPROP_DAY_LEN, TPropForm::Length},
    {TPROP_ODD_CENTS, TPropForm::Flag},
    {TPROP_SENTENCE_RECORD, TPropForm::Address},
    {TPROP_FRACTION_POS, TPropForm::Position},
    {TPROP_FRACTION_LEN, TPropForm::Length},
    {TPROP_HOUR_POS, TPropForm::Position},
    {TPROP_HOUR_LEN, TPropForm::Length},
    {TPROP_HYPHEN_POS, TPropForm::Position},
    {TPROP_CAPITALISED, TPropForm::Flag},
    {TPROP_MINUTE_POS, TPropForm::Position},
    {TPROP_BAD_MINUTE, TPropForm::Flag},
    {TPROP_MINUTE_LEN, TPropForm::Length},
    {TPROP_AMOUNT, TPropForm::Flag},
    {TPROP_MONTH_POS, TPropForm::Position},
    {TPROP_BAD_MONTH, TPropForm::Flag},
    {TPROP_MONTH_LEN, TPropForm::Length},
    {TPROP_NON_WORD, TPropForm::Flag},
    {TPROP_NUMBER, TPropForm::Flag},
    {TPROP_DECIMAL_POS, TPropForm::Position},
    {TPROP_BAD_GROUPING, TPropForm::Flag},
    {TPROP_GROUPS, TPropForm::Count},
    {TPROP_RANGE, TPropForm::Flag},
    {TPROP_ORDINAL, TPropForm::Flag},
    {TPROP_SHORT_ORDINAL, TPropForm::Flag},
    {TPROP_BAD_ORDINAL, TPropForm::Flag},
    {TPROP_ORDINAL_DIGITS, TPropForm::Length},
    {TPROP_PHONE, TPropForm::Flag},
    {TPROP_AREA_CODE, TPropForm::Flag},
    {TPROP_ELISION, TPropForm::Flag},
    {TPROP_ROMAN, TPropForm::Flag},
    {TPROP_SECOND_POS, TPropForm::Position},
    {TPROP_BAD_SECOND, TPropForm::Flag},
    {TPROP_SECOND_LEN, TPropForm::Length},
    {TPROP_SLASH_POS, TPropForm::Position},
    {TPROP_TIME, TPropForm::Flag},
    {TPROP_CENTS, TPropForm::Flag},
    {TPROP_DOLLARS, TPropForm::Flag},
    {TPROP_YEAR_POS, TPropForm::Position},
    {TPROP_DATE_SPARE, TPropForm::Flag},
    {TPROP_YEAR_LEN, TPropForm::Length},
    {TPROP_SEGMENT, TPropForm::Number},
    {TPROP_CLASS_FLAGS, TPropForm::Number},
    {TPROP_OWNED_BLOCK, TPropForm::OwnedBlock},
    {TPROP_SEGMENT_MARK, TPropForm::Number},
    {TPROP_RESULT_WORD_INFO, TPropForm::Record},
    {TPROP_RESULT_WORD, TPropForm::Record},
    {TPROP_RESULT_BASE_FORM, TPropForm::Record},
    {TPROP_RESULT_SENTENCE, TPropForm::Record},
    {TPROP_RESULT_RELATED, TPropForm::Record},
    {TPROP_RESULT_SPELLING, TPropForm::Record},
};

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
    if (used > area.size) used = area.size;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(area.base) + sizeof(TokenPoolHeader);
    const uintptr_t end = reinterpret_cast<uintptr_t>(area.base) + used;
    return address >= begin && address <= end && end - address >= bytes;
}

}  // namespace

TPropForm TokPropertyForm(uint16_t code) {
    const PropertyRow* row = Find(code);
    return row != nullptr ? row->form : TPropForm::Unknown;
}

bool TokIsResultProperty(uint16_t code) { return TokPropertyForm(code) == TPropForm::Record; }

uint16_t TokMakeTextBlock(NlpSession& session, const uint8_t* text, uint16_t length, uintptr_t* value) {
    *value = 0;
    uint8_t* block = TokAllocText(session, kTPropTextBlockSize);
    if (block == nullptr) return NLP_RC_FULL;
    putPtr(block, reinterpret_cast<uintptr_t>(text));
    put16le(block + sizeof(uintptr_t), length);
    *value = reinterpret_cast<uintptr_t>(block);
    return NLP_RC_OK;
}

bool TokReadTextBlock(const NlpSession& session, uintptr_t value, const uint8_t** text, uint16_t* length) {
    *text = nullptr;
    *length = 0;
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
