// The tokeniser's character helpers: closing symbols, a token's first
// symbol code, case and digit tests, digit values, lower-casing and the
// mapped comparison of the elision lists. Called by the sentence splitter,
// the recognisers, the joiners and the language handlers; see scanner.h.
#include <algorithm>

#include "base/session.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "tokenise/scanner.h"

namespace nlp {

namespace {


bool IsCapitalCode(uint32_t code) {
    return (code >= 129 && code <= 154) || (code >= 157 && code <= 184) || (code >= 187 && code <= 189);
}

// The Turkish letters whose internal codes the UCS-2 page map does not give.
uint16_t TurkishSymbol(uint32_t character) {
    switch (character) {
        case 0x015E: return 212;
        case 0x015F: return 84;
        case 0x0049: return 210;
        case 0x0069: return 83;
        case 0x0131: return 82;
        default: return kSymbolNone;
    }
}

// The class table to use: the one given, else the current code page's.
const uint8_t* ClassTableOf(const NlpSession& session, const uint8_t* given) {
    if (given != nullptr) return given;
    return session.currentCodePage != nullptr ? session.currentCodePage->classTable : nullptr;
}

}  // namespace

int TokIsClosingSymbol(const NlpSession& session, uint32_t symbol, TokenId previous) {
    if (symbol == kInternalApostrophe || symbol == kSymbolClosingParenthesis || symbol == kSymbolRightGuillemet ||
        (symbol >= kSymbolFirstCjkClosing && symbol <= kSymbolLastCjkClosing)) {
        return 1;
    }
    if (symbol != kSymbolDoubleQuote) return 0;
    TokenNode node{};
    if (!TokLoad(session, previous, &node)) return 1;  // nothing in front of it
    return node.trailingBlanks == 0 ? 1 : 0;
}

namespace {

// The symbol code of the first character of a piece of text: a pair is read
// only when both of its bytes lie in the piece.
uint16_t FirstSymbolOfPiece(const CodePageSlot* page, const TokenNode& node) {
    const uint8_t* text = node.text;
    const bool ucs2 = page->codePage == NLP_CCSID_UCS2;
    const bool pair = node.length >= 2 &&
                      (ucs2 || (node.flags & NLP_TOK_FLAG_TWO_BYTE) != 0 ||
                       (page->classTable != nullptr && IsLeadByteOf(page->classTable, text[0])));
    if (!pair) return page->symbolTable[text[0]];
    const uint32_t character = static_cast<uint32_t>(text[0]) << 8 | text[1];
    if (ucs2 && page->variant == kVariantTurkish) {
        uint16_t turkish = TurkishSymbol(character);
        if (turkish != kSymbolNone) return turkish;
    }
    return ChrGetSymbolCode(character, ucs2 ? kUcs2Column : page->column);
}

}  // namespace

uint16_t TokFirstSymbol(const NlpSession& session, TokenId token) {
    // The first character lies in the first piece with text.
    TokenNode piece{};
    if (session.currentCodePage == nullptr || !TokFirstTextPiece(session, token, &piece)) return 0;
    return FirstSymbolOfPiece(session.currentCodePage, piece);
}

uint16_t TokFirstSymbolOf(const NlpSession& session, TokenId token, const TokenNode& node) {
    if ((node.flags & NLP_TOK_FLAG_COMPOUND) != 0) return TokFirstSymbol(session, token);
    if (session.currentCodePage == nullptr || node.text == nullptr || node.length == 0) return 0;
    return FirstSymbolOfPiece(session.currentCodePage, node);
}

int TokRestIsLower(uint32_t length, const uint8_t* text, const uint8_t* classTable, const NlpSession& session) {
    const CodePageSlot* page = session.currentCodePage;
    if (page != nullptr && page->codePage == NLP_CCSID_UCS2) {
        for (uint32_t i = 2; i + 1 < length; i += 2) {
            uint32_t character = static_cast<uint32_t>(text[i]) << 8 | text[i + 1];
            if (ChrGetClass(session, character, kUcs2Column) != kClassLower) return 0;
        }
        return 1;
    }
    classTable = ClassTableOf(session, classTable);
    if (classTable == nullptr) return length <= 1 ? 1 : 0;
    for (uint32_t i = 1; i < length; ++i) {
        if (classTable[text[i]] != kClassLower) return 0;
    }
    return 1;
}

int TokAllDigits(const NlpSession& session, uint32_t start, uint32_t count, const uint8_t* text,
                 const uint8_t* classTable) {
    classTable = ClassTableOf(session, classTable);
    if (start == 0 || classTable == nullptr) return 0;
    const uint32_t column = session.currentCodePage != nullptr ? session.currentCodePage->column : 0;
    const uint32_t end = start - 1 + count;
    for (uint32_t i = start - 1; i < end;) {
        const uint8_t byte = text[i];
        if (!IsLeadByteOf(classTable, byte)) {
            if (classTable[byte] != kClassDigit) return 0;
            ++i;
            continue;
        }
        if (i + 1 >= end) return 0;
        const uint32_t character = static_cast<uint32_t>(byte) << 8 | text[i + 1];
        if (ChrGetClass(session, character, column) != kClassDigit) return 0;
        i += 2;
    }
    return 1;
}

uint16_t TokDigitValue(const uint8_t* text, uint32_t length, const uint16_t* byteToSymbol) {
    uint16_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint16_t symbol = byteToSymbol[text[i]];
        if (symbol < kSymbolFirstDigit || symbol > kSymbolLastDigit) continue;
        value = static_cast<uint16_t>(value * 10 + (symbol - kSymbolFirstDigit));
    }
    return value;
}

uint16_t TokLowerText(const uint8_t* text, uint32_t length, uint8_t* out, const uint8_t* byteToCode,
                      const uint8_t* codeToByte) {
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t byte = text[i];
        const uint32_t code = byteToCode[byte];
        const uint8_t lower = IsCapitalCode(code) ? codeToByte[code - 128] : 0;
        out[i] = lower != 0 ? lower : byte;
    }
    return NLP_RC_OK;
}

int TokCompareMapped(const uint8_t* bytes, uint16_t length, const uint16_t* table, const uint16_t* string,
                     uint16_t stringLength) {
    const uint16_t common = std::min(length, stringLength);
    for (uint16_t i = 0; i < common; ++i) {
        const int mapped = table[bytes[i]];
        if (mapped != string[i]) return mapped < string[i] ? -1 : 1;
    }
    if (length == stringLength) return 0;
    return length < stringLength ? -1 : 1;
}

}  // namespace nlp
