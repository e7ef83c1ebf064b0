// The token store's text operations, module qomzx30a: a token's text piece
// by piece, copied or joined into a text block, its lengths, character
// classes under the current code page, and the final-mark check of the
// hyphen joiners. Joins and splits are in token_join.cpp.
//
// A token joined across input segments has its text in several pieces (its
// components), so every operation here reads the text piece by piece.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/session.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "tokens/text_class.h"
#include "tokens/token_store.h"
#include "tokens/token_store_internal.h"

namespace nlp {

namespace {

using tokstore::ForEachPiece;

// Reported by TokGetText when its mode argument is above kMaxTextMode.
constexpr ErrorSite kTextModeInvalid{648, "qomzx30a"};

constexpr uint32_t kCcsidUcs2 = NLP_CCSID_UCS2;
// Compared with the result of InternalCodeOf, never with a raw text byte, so the test does not
// depend on the code page's own byte for the character.
constexpr uint32_t kInternalHyphenMark = 112;
constexpr uint8_t kMarkSeparator = '$';
constexpr uint8_t kMarkHyphen = '!';
// TokCheckFinalMark hands out this value and the next instead of '$' and '!' when blanks follow
// the token and the next token is a line end.
constexpr uint8_t kMarkSeparatorAtLineEnd = 20;
constexpr uint8_t kMarkHyphenAtLineEnd = 17;
constexpr uint32_t kMaxTextMode = 3;

// Saturates instead of wrapping: a total of 70000 becomes 65535, where a plain cast would give
// 4464.
uint16_t Sum16(uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF)); }

// How the current code page spells characters.
struct CharModel {
    // Null when the session has no current code page. Text is then read byte by byte unless its
    // own flag says two-byte, and no to-internal table is available.
    const CodePageSlot* page = nullptr;
    bool ucs2 = false;
    uint32_t column = 0;
};

CharModel ModelOf(const NlpSession& session) {
    const CodePageSlot* page = session.currentCodePage;
    return CharModel{page, page != nullptr && page->codePage == kCcsidUcs2, page != nullptr ? page->column : 0};
}

// Calls visit(code, offset, width, wide) for each character of a text: two
// bytes (first byte high) in UCS-2, in two-byte text, or after a lead byte;
// one byte otherwise. Stops when visit answers false.
template <typename Visit>
void ForEachChar(const CharModel& model, const uint8_t* text, uint32_t length, uint16_t flags, Visit visit) {
    // A piece may carry a length with no text, so the pointer is tested before any byte is read.
    if (text == nullptr) return;
    const bool wideText = model.ucs2 || (flags & NLP_TOK_FLAG_TWO_BYTE) != 0;
    const uint8_t* classes = model.page != nullptr ? model.page->classTable : nullptr;
    for (uint32_t i = 0; i < length;) {
        uint32_t code = text[i];
        // The bound keeps a last odd byte from being paired with memory past the end. Three bytes
        // of UCS-2 are visited as (offset 0, width 2) and (offset 2, width 1), both wide; a lead
        // byte at the very end of one-byte text comes out as width 1, not wide. Pairs never reach
        // across two pieces.
        bool pair = i + 1 < length && (wideText || (classes != nullptr && IsLeadByteOf(classes, code)));
        if (pair) code = (code << 8) | text[i + 1];
        if (!visit(code, i, pair ? 2u : 1u, pair || wideText)) return;
        i += pair ? 2 : 1;
    }
}

// The internal letter code of a character: single bytes through the byte
// map (or the code page's to-internal table), others by their symbol code.
uint32_t InternalCodeOf(const CharModel& model, uint32_t code, bool wide, const uint8_t* byteMap) {
    // The width matters as well as the value: a two-byte 0x0041 is below 256, but it is no index
    // for tables laid out by single bytes, so it goes by its symbol code.
    if (!wide && code < 256) {
        if (byteMap != nullptr) return byteMap[code];
        return model.page != nullptr && model.page->toInternal != nullptr ? model.page->toInternal[code] : 0;
    }
    // Symbol codes below 256 are already internal codes. Above them only the apostrophe has a
    // counterpart; any other character gives 0.
    uint32_t symbol = ChrGetSymbolCode(code, model.column);
    if (symbol < 256) return symbol;
    return symbol == kSymbolApostrophe ? kInternalApostrophe : 0;
}

uint16_t ReduceClass(uint32_t charClass) { return TokClassReader::Reduce(charClass); }

}  // namespace

bool TokTextPieces(const NlpSession& session, TokenId token, uint32_t kindFilter, std::vector<TokenNode>* pieces) {
    pieces->clear();
    // ForEachPiece checks the whole chain before its first visit, so on false the list is empty,
    // never partly filled.
    return ForEachPiece(TokView(session), token, kindFilter, [&](TokenRef piece) { pieces->push_back(piece.Decode()); });
}

// Stops at the first component that has text, whatever its kind, and does not check the rest of
// the chain. A component that does not resolve is passed over, where ForEachPiece would refuse the
// whole token.
bool TokFirstTextPiece(const NlpSession& session, TokenId token, TokenNode* piece) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node) return false;
    if (!node.compound()) {
        *piece = node.Decode();
        // The node is stored even when the answer is false for lack of text.
        return piece->text != nullptr && piece->length != 0;
    }
    // The component links come first in the property chain.
    TokenId id = node.firstProperty();
    // The chain has not gone through ChainEnds here, so the step count is what ends the loop on a
    // cycle.
    for (uint32_t steps = 0; id != 0 && steps <= tokstore::MaxNodes(); ++steps) {
        const PropertyRef property = view.Property(id);
        if (!property || !property.isLink()) return false;
        const TokenRef component = view.Token(property.component());
        if (component && component.text() != nullptr && component.length() != 0) {
            *piece = component.Decode();
            return true;
        }
        id = property.next();
    }
    return false;
}

// ---- Character classes and texts ---------------------------------------------

uint16_t TokTextClass(const NlpSession& session, const uint8_t* text, uint32_t length, uint16_t flags) {
    return TokClassReader(session).TextClass(text, length, flags);
}

uint32_t TokFirstCharClass(const NlpSession& session, TokenId token) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node || node.kind() != NLP_TOK_KIND_TEXT) return 0;
    const CharModel model = ModelOf(session);
    bool done = false;
    uint32_t result = 0;
    const bool read = ForEachPiece(view, token, NLP_KIND_FILTER_TEXT, [&](TokenRef piece) {
        // A visitor cannot stop ForEachPiece, so `done` makes the later pieces fall through. Empty
        // pieces do not set it, and the first piece with text decides.
        if (done || piece.length() == 0 || piece.text() == nullptr) return;
        done = true;
        ForEachChar(model, piece.text(), piece.length(), piece.flags(), [&](uint32_t code, uint32_t, uint32_t, bool) {
            result = ReduceClass(ChrClassOf(session, code));
            return false;
        });
    });
    return read ? result : 0;
}

uint16_t TokCopyText(const NlpSession& session, TokenId token, uint8_t* buffer, uint32_t size, uint32_t kindFilter,
                     uint32_t* written) {
    uint32_t at = 0;
    if (written != nullptr) *written = 0;
    // Drops bytes once the buffer is full, so `at` never passes `size` and the subtraction `size -
    // at` further down cannot wrap.
    auto put = [&](uint8_t byte) {
        if (at < size) buffer[at++] = byte;
    };
    // With the text-only filter the bytes are copied bare, without shift bytes around shifted
    // pieces.
    const bool bracket = kindFilter != NLP_KIND_FILTER_TEXT;
    bool inShift = false;
    const bool read = ForEachPiece(TokView(session), token, kindFilter, [&](TokenRef piece) {
        const bool shifted = bracket && (piece.flags() & NLP_TOK_FLAG_SHIFT_OUT) != 0;
        // A shift byte is written only where the state changes, so neighbouring shifted pieces
        // share one pair. Pieces of 2 plain, 4 shifted, 2 shifted and 1 plain bytes give
        // 2+1+4+2+1+1 = 11 bytes.
        if (shifted != inShift) put(shifted ? kShiftOutByte : kShiftInByte);
        inShift = shifted;
        if (piece.text() == nullptr) return;
        const uint32_t n = std::min<uint32_t>(piece.length(), size - at);
        if (n != 0) std::memcpy(buffer + at, piece.text(), n);
        at += n;
    });
    if (!read) return NLP_RC_BAD_TOKEN;
    // Text that ends in a shifted piece still has its bracket open here.
    if (inShift) put(kShiftInByte);
    if (written != nullptr) *written = at;
    // The NUL is not counted in `written` and is added only if there is room: 8 bytes of text into
    // a buffer of 5 fill all 5 and leave no NUL.
    if (at < size) buffer[at] = '\0';
    return NLP_RC_OK;
}

uint16_t TokGetLength(const NlpSession& session, TokenId token, uint32_t kindFilter, uint16_t* length) {
    *length = 0;
    // Most tokens are simple: their own node answers, resolved alone.
    const TokenRef node = TokView::TokenOf(session, token);
    if (!node) return NLP_RC_BAD_TOKEN;
    // With the all-kinds filter a compound token answers from the length held in its own node,
    // without a walk over its components.
    if (!node.compound() || kindFilter == NLP_KIND_FILTER_ALL) {
        *length = node.length();
        return NLP_RC_OK;
    }
    const TokView view(session);
    uint32_t total = 0;
    if (!ForEachPiece(view, token, kindFilter, [&](TokenRef piece) { total += piece.length(); })) {
        return NLP_RC_BAD_TOKEN;
    }
    *length = Sum16(total);
    return NLP_RC_OK;
}

// Counts characters, not stored bytes: in a mixed code page, one lead-byte pair and one single
// byte are 3 bytes but 2 characters, so the result is 4.
uint32_t TokGetUcs2Length(const NlpSession& session, TokenId token) {
    const CharModel model = ModelOf(session);
    uint32_t characters = 0;
    const bool read = ForEachPiece(TokView(session), token, NLP_KIND_FILTER_TEXT, [&](TokenRef piece) {
        ForEachChar(model, piece.text(), piece.length(), piece.flags(), [&](uint32_t, uint32_t, uint32_t, bool) {
            ++characters;
            return true;
        });
    });
    return read ? characters * 2 : 0;
}

// A token without component links returns the address of its stored text. A joined one has its
// text pieces copied into a new block from TokAllocText, so each such call takes another block.
uint16_t TokGetText(NlpSession& session, TokenId token, const uint8_t** address, uint32_t* length, uint32_t mode) {
    *address = nullptr;
    *length = 0;
    if (mode > kMaxTextMode) return ErrInternal(session, kTextModeInvalid);
    const TokView view(session);
    const TokenRef node = view.Token(token);
    // ForEachLink relies on a chain that has been checked, so this must come first.
    if (!node || !tokstore::ChainEnds(view, token)) return NLP_RC_BAD_TOKEN;
    bool links = false;
    // The assignment yields true and its negation stops the walk, so at most one link is looked
    // at.
    tokstore::ForEachLink(view, node, [&](TokenId, PropertyRef) { return !(links = true); });
    if (!links) {
        *address = node.text();
        *length = node.length();
        return NLP_RC_OK;
    }
    uint32_t total = 0;
    ForEachPiece(view, token, NLP_KIND_FILTER_TEXT, [&](TokenRef piece) { total += piece.length(); });
    uint8_t* block = TokAllocText(session, total);
    if (block == nullptr) return NLP_RC_FULL;
    uint32_t at = 0;
    ForEachPiece(view, token, NLP_KIND_FILTER_TEXT, [&](TokenRef piece) {
        if (piece.text() != nullptr && piece.length() != 0) std::memcpy(block + at, piece.text(), piece.length());
        at += piece.length();
    });
    *address = block;
    *length = total;
    return NLP_RC_OK;
}

// Returns the distance in bytes from the last separator to the end of the text, the separator
// included, so 0 can only mean none was found. With pieces of 3 and 4 bytes and a separator at
// offset 1 of the second, `last` is 4, `base` ends at 7 and the result is 3.
uint32_t TokLastSeparatorOffset(const NlpSession& session, TokenId token) {
    const CharModel model = ModelOf(session);
    uint32_t base = 0;
    uint32_t last = 0;
    bool found = false;
    const bool read = ForEachPiece(TokView(session), token, NLP_KIND_FILTER_TEXT, [&](TokenRef piece) {
        ForEachChar(model, piece.text(), piece.length(), piece.flags(),
                    [&](uint32_t code, uint32_t at, uint32_t, bool wide) {
                        if (InternalCodeOf(model, code, wide, nullptr) == kInternalSeparator) {
                            last = base + at;
                            found = true;
                        }
                        return true;
                    });
        // Added after the scan, so that offsets within a piece count from the start of the whole
        // text.
        base += piece.length();
    });
    return read && found ? base - last : 0;
}

uint16_t TokCheckFinalMark(const NlpSession& session, TokenId token, TokenId endToken, const uint8_t* byteMap,
                           uint8_t* mark) {
    *mark = 0;
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node) return NLP_RC_BAD_TOKEN;
    const CharModel model = ModelOf(session);
    uint32_t characters = 0;
    uint32_t bytes = 0;
    uint32_t internal = 0;
    bool wideOne = false;
    if (!node.compound() && node.text() != nullptr &&
        (node.length() == 1 || node.length() > 2 || (node.length() == 2 && model.ucs2))) {
        // A text of more than two bytes is never one character, and one of a
        // single byte, or two in UCS-2, is one: most tokens are answered from
        // their length.
        if (!tokstore::ChainEnds(view, token)) return NLP_RC_BAD_TOKEN;
        // The mark is still 0 here, which is the answer for any text longer than one character.
        if (node.length() > 2) return NLP_RC_OK;
        wideOne = model.ucs2 || (node.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0;
        characters = 1;
        bytes = node.length();
        const uint32_t code = node.length() == 2 ? static_cast<uint32_t>(node.text()[0]) << 8 | node.text()[1]
                                                 : node.text()[0];
        internal = InternalCodeOf(model, code, wideOne || node.length() == 2, byteMap);
    } else {
        // Counted piece by piece: the text of a token joined across two input
        // segments does not lie in one piece of memory.
        const bool read = ForEachPiece(view, token, NLP_KIND_FILTER_TEXT, [&](TokenRef piece) {
            // Two characters already rule out a mark, so later pieces need no scan.
            if (characters >= 2) return;
            bytes += piece.length();
            ForEachChar(model, piece.text(), piece.length(), piece.flags(),
                        [&](uint32_t code, uint32_t, uint32_t, bool wide) {
                            internal = InternalCodeOf(model, code, wide, byteMap);
                            wideOne = model.ucs2 || (piece.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0;
                            return ++characters < 2;
                        });
        });
        if (!read) return NLP_RC_BAD_TOKEN;
    }
    // The byte count must fit the width as well. A lead-byte pair in text not flagged two-byte is
    // one character of 2 bytes with `wideOne` false, so it fails here and gets no mark.
    const bool one = characters == 1 && bytes == (wideOne ? 2u : 1u);
    if (!one || (internal != kInternalSeparator && internal != kInternalHyphenMark)) return NLP_RC_OK;
    const bool separator = internal == kInternalSeparator;
    if (node.trailingBlanks() == 0) {
        *mark = separator ? kMarkSeparator : kMarkHyphen;
        return NLP_RC_OK;
    }
    TokenId next = 0;
    // The end token is not looked beyond. A mark followed by blanks counts only before a line end;
    // elsewhere it stays 0.
    if (token != endToken && TokGetNext(session, token, &next) == NLP_RC_OK &&
        view.Token(next).kind() == NLP_TOK_KIND_LINE_END) {
        *mark = separator ? kMarkSeparatorAtLineEnd : kMarkHyphenAtLineEnd;
    }
    return NLP_RC_OK;
}

}  // namespace nlp
