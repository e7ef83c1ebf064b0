// Symbol codes and classes of characters beyond a code page's byte tables:
// double-byte punctuation, the class table of the double-byte columns, the
// UCS-2 page map; and the file reader's character function. Called by the
// delimiter functions, the tokeniser and the word-list readers.
#include "text/char_class.h"

#include "text/delimiters.h"
#include "base/session.h"
#include "tables/codepage_tables.h"

namespace nlp {

namespace {

constexpr uint32_t kShiftOut = 14;
constexpr uint32_t kShiftIn = 15;

bool IsCjkVariant(uint32_t variant) { return variant >= 8 && variant <= 11; }

// The class of an internal letter code for the session's language.
uint16_t LanguageClass(const NlpSession& session, uint16_t symbol) {
    if (session.languageClassTable != nullptr) return session.languageClassTable[symbol];
    return ChrDelimTableBytes(session)[symbol];
}

}  // namespace

uint8_t ChrSymbolClass(uint16_t symbol) {
    switch (symbol) {
        case 262: case 770: return 24;
        case 263: case 264: case 266: case 268: case 543: return 72;
        case 542: return kClassLeadByte;
        case 540: case 541: return 11;
        default: break;
    }
    if (symbol >= 771 && symbol <= 781) return kClassLower;
    if (symbol >= 782 && symbol <= 828) return kClassUpper;
    return kClassOther;
}

uint16_t ChrGetSymbolCode(uint32_t code, uint32_t column) {
    if (code != 0 && column >= 1 && column < 15) {
        for (const auto& row : kDbcsSymbols) {
            if (row[column] == code && row[0] != kSymbolNone) return row[0];
        }
    }
    if (column == kUcs2Column && code <= 0xFFFF) {
        const uint16_t* page = kUcs2PageMap[code >> 8];
        if (page != nullptr) return page[code & 0xFF];
    }
    return kSymbolNone;
}

uint16_t ChrGetClass(const NlpSession& session, uint32_t code, uint32_t column) {
    const uint32_t variant = session.currentCodePage != nullptr ? session.currentCodePage->variant : 0;
    const uint32_t classColumn = column == kUcs2Column ? (variant == 10 ? 2 : 1) : column + 1;
    uint16_t found = kClassNone;
    if (code != 0 && column >= 1 && classColumn <= 15) {  // column 0: a single-byte page
        for (const auto& row : kDbcsClasses) {
            if (row[classColumn] == code) {
                found = row[0];
                break;
            }
        }
    }
    if (found != kClassNone && found != kClassOther) return found;
    if (column != kUcs2Column) return found;

    uint16_t symbol = ChrGetSymbolCode(code, kUcs2Column);
    if (symbol < 256) return LanguageClass(session, symbol);
    if (symbol != kSymbolNone) return ChrSymbolClass(symbol);
    if (found == kClassOther) return kClassOther;
    return IsCjkVariant(variant) && variant != 10 ? kClassNone : kClassOther;
}

uint16_t ChrClassOf(const NlpSession& session, uint32_t code) {
    const CodePageSlot* slot = session.currentCodePage;
    if (slot == nullptr || slot->classTable == nullptr) return kClassOther;
    if (code < 256 && slot->classTable[code] < kClassLeadByte) return slot->classTable[code];
    return ChrGetClass(session, code, slot->column);
}

uint16_t ChrReadFileChar(const NlpSession& session, std::FILE* file, uint32_t* code, uint16_t* cls) {
    const CodePageSlot* slot = session.currentCodePage;
    int first = std::fgetc(file);
    if (first == EOF) return std::ferror(file) ? NLP_RC_IO_ERROR : NLP_RC_END;
    uint32_t value = static_cast<uint32_t>(first);
    bool pair;
    if (slot != nullptr && (slot->flags & kCpShiftMode) != 0) {
        pair = (slot->flags & kCpInShiftOut) != 0 && value != kShiftOut && value != kShiftIn;
    } else {
        pair = slot != nullptr && slot->classTable[value] == kClassLeadByte;
    }
    if (pair) {
        int second = std::fgetc(file);
        if (second == EOF) return std::ferror(file) ? NLP_RC_IO_ERROR : NLP_RC_END;
        value = (value << 8) | static_cast<uint32_t>(second);
    }
    *code = value;
    *cls = ChrClassOf(session, value);
    return NLP_RC_OK;
}

}  // namespace nlp
