// What the recognisers and joiners share: a token's text read as decoded
// characters, the log of the properties a recogniser added, neighbour
// search within a sentence and the joins of a run of tokens. See
// tokenise/recognisers.h.
#include <algorithm>

#include "base/session.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "tokenise/post_process.h"
#include "tokenise/recognisers.h"
#include "tokens/token_properties.h"

namespace nlp {

namespace {

uint8_t Reduce(uint16_t cls) {
    if (cls == kClassLower || cls == kClassUpper || cls == kClassDigit || cls == kClassBlank) {
        return static_cast<uint8_t>(cls);
    }
    return kChOther;
}

bool IsCapital(uint16_t symbol) {
    return (symbol >= 129 && symbol <= 154) || (symbol >= 157 && symbol <= 184) || (symbol >= 187 && symbol <= 189);
}

}  // namespace

uint16_t TokLowerSymbol(uint16_t symbol) {
    return IsCapital(symbol) ? static_cast<uint16_t>(symbol - kCapitalOffset) : symbol;
}

uint16_t TokText::Lower(size_t i) const { return TokLowerSymbol(chars[i].symbol); }

namespace {

// Decodes a text under the current code page, offsets counted from `base`:
// visit(ch) for each character while it answers true.
template <typename Visit>
void DecodeEach(const NlpSession& session, const uint8_t* bytes, uint32_t length, bool wide, uint32_t base,
                Visit visit) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || page->classTable == nullptr || page->symbolTable == nullptr) return;
    const bool ucs2 = page->codePage == NLP_CCSID_UCS2;
    const uint32_t column = ucs2 ? kUcs2Column : page->column;
    for (uint32_t i = 0; i < length;) {
        const uint8_t byte = bytes[i];
        const bool pair = i + 1 < length && (wide || ucs2 || IsLeadByteOf(page->classTable, byte));
        TokChar ch{};
        ch.offset = base + i;
        if (pair) {
            const uint32_t code = static_cast<uint32_t>(byte) << 8 | bytes[i + 1];
            ch.symbol = ChrGetSymbolCode(code, column);
            ch.cls = Reduce(ChrGetClass(session, code, column));
            ch.width = 2;
        } else {
            ch.symbol = page->symbolTable[byte];
            ch.cls = Reduce(page->classTable[byte]);
            ch.width = 1;
        }
        if (!visit(ch)) return;
        i += ch.width;
    }
}

}  // namespace

void TokDecodeChars(const NlpSession& session, const uint8_t* bytes, uint32_t length, bool wide,
                    std::pmr::vector<TokChar>* chars) {
    const uint32_t base = chars->empty() ? 0 : chars->back().offset + chars->back().width;
    chars->reserve(chars->size() + length);
    DecodeEach(session, bytes, length, wide, base, [&](const TokChar& ch) {
        chars->push_back(ch);
        return true;
    });
}

namespace {

// The width of every character of a text as DecodeEach decodes it, when
// they all have one (single bytes without a lead byte; pairs of bytes in
// UCS-2 or two-byte text of even length): the characters then lie at
// fixed places and can be read from the end. 0 for any other text.
uint32_t FixedWidth(const CodePageSlot& page, const uint8_t* bytes, uint32_t length, bool wide) {
    if (page.codePage == NLP_CCSID_UCS2 || wide) return length % 2 == 0 ? 2 : 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (IsLeadByteOf(page.classTable, bytes[i])) return 0;
    }
    return 1;
}

}  // namespace

bool TokLastChar(const NlpSession& session, const uint8_t* bytes, uint32_t length, bool wide, TokChar* last) {
    const CodePageSlot* page = session.currentCodePage;
    if (length == 0 || page == nullptr || page->classTable == nullptr || page->symbolTable == nullptr) return false;
    const uint32_t width = FixedWidth(*page, bytes, length, wide);
    if (width == 0) {
        TokText text;
        TokDecodeChars(session, bytes, length, wide, &text.chars);
        if (text.chars.empty()) return false;
        *last = text.chars.back();
        return true;
    }
    // The last character starts one or two bytes before the end.
    bool found = false;
    DecodeEach(session, bytes + length - width, width, wide, length - width, [&](const TokChar& ch) {
        *last = ch;
        found = true;
        return false;
    });
    return found;
}

bool TokFindLastSymbol(const NlpSession& session, const uint8_t* bytes, uint32_t length, bool wide, uint16_t symbol,
                       TokChar* found) {
    bool any = false;
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || page->classTable == nullptr || page->symbolTable == nullptr) return false;
    const uint32_t width = FixedWidth(*page, bytes, length, wide);
    if (width != 0) {
        // Characters at fixed places: the last with the symbol is the first
        // met from the end.
        for (uint32_t at = length; at >= width && !any;) {
            at -= width;
            DecodeEach(session, bytes + at, width, wide, at, [&](const TokChar& ch) {
                if (ch.symbol == symbol) {
                    *found = ch;
                    any = true;
                }
                return false;
            });
        }
        return any;
    }
    DecodeEach(session, bytes, length, wide, 0, [&](const TokChar& ch) {
        if (ch.symbol == symbol) {
            *found = ch;
            any = true;
        }
        return true;
    });
    return any;
}

bool TokReadOneChar(const NlpSession& session, TokenId token, TokChar* ch, bool* one) {
    *one = false;
    const TokenRef node = TokView::TokenOf(session, token);
    if (!node) return false;
    if (node.compound()) {
        TokText text;
        if (!TokReadChars(session, token, &text)) return false;
        *one = text.chars.size() == 1;
        if (*one) *ch = text.chars[0];
        return true;
    }
    // A simple token's text alone, as TokReadChars reads it, without the
    // lists: decoding stops at the second character.
    if (node.text() == nullptr || node.length() == 0) return true;
    uint32_t count = 0;
    DecodeEach(session, node.text(), node.length(), (node.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0, 0,
               [&](const TokChar& c) {
                   if (++count == 1) *ch = c;
                   return count < 2;
               });
    *one = count == 1;
    return true;
}

bool TokReadFirstChar(const NlpSession& session, TokenId token, TokChar* ch, bool* any) {
    *any = false;
    const TokenRef node = TokView::TokenOf(session, token);
    if (!node) return false;
    if (node.compound()) {
        TokText text;
        if (!TokReadChars(session, token, &text)) return false;
        *any = !text.chars.empty();
        if (*any) *ch = text.chars[0];
        return true;
    }
    if (node.text() == nullptr || node.length() == 0) return true;
    DecodeEach(session, node.text(), node.length(), (node.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0, 0,
               [&](const TokChar& c) {
                   *ch = c;
                   *any = true;
                   return false;
               });
    return true;
}

bool TokMayBeOneChar(const NlpSession& session, TokenId token) {
    const TokenRef node = TokView::TokenOf(session, token);
    if (!node) return true;  // the full check reports it
    return node.compound() || node.length() <= 2;
}

bool TokReadChars(const NlpSession& session, TokenId token, TokText* text) {
    text->bytes.clear();
    text->chars.clear();
    return TokForEachTextPiece(session, token, [&](TokenRef piece) {
        TokDecodeChars(session, piece.text(), piece.length(), (piece.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0,
                       &text->chars);
        text->bytes.insert(text->bytes.end(), piece.text(), piece.text() + piece.length());
    });
}

bool TokReadBytes(const NlpSession& session, TokenId token, std::pmr::vector<uint8_t>* bytes) {
    bytes->clear();
    return TokForEachTextPiece(session, token, [&](TokenRef piece) {
        bytes->insert(bytes->end(), piece.text(), piece.text() + piece.length());
    });
}

void TokPropertyLog::Record(uint16_t code) {
    if (count_ < kKept) {
        kept_[count_] = code;
    } else {
        more_.push_back(code);
    }
    ++count_;
}

uint16_t TokPropertyLog::Add(uint16_t code, uintptr_t value) {
    uint16_t status = TokAddProperty(session_, token_, code, value, kTokAddFirst);
    if (status == NLP_RC_OK) Record(code);
    return status;
}

uint16_t TokPropertyLog::AddIfAbsent(uint16_t code, uintptr_t value) {
    // One walk of the chain tells whether the token carries the code and
    // where a first property goes (after the last component link); the new
    // node is taken and linked in as TokAddProperty takes and links it.
    const TokView view(session_);
    const TokenRef node = view.Token(token_);
    if (!node) return NLP_RC_BAD_TOKEN;
    TokenId after = 0;
    bool held = false;
    const bool walked = tokstore::WalkChain(view, node, [&](TokenId id, PropertyRef property, bool link) {
        if (link) {
            after = id;
        } else if (code == 0 || property.code() == code) {  // 0 asks for any property
            held = true;
        }
    });
    if (!walked) return NLP_RC_BAD_TOKEN;
    if (held) return NLP_RC_OK;
    TokenId id = 0;
    uint16_t status = NLP_RC_OK;
    if (node.firstProperty() == 0) {
        status = TokMakePropertyInLine(session_, code, value, &id);
        if (status == NLP_RC_OK) node.setFirstProperty(id);
    } else if (after == 0) {
        status = TokMakeProperty(session_, code, value, node.firstProperty(), &id);
        if (status == NLP_RC_OK) node.setFirstProperty(id);
    } else {
        const PropertyRef before = view.Property(after);
        status = TokMakeProperty(session_, code, value, before.next(), &id);
        if (status == NLP_RC_OK) before.setNext(id);
    }
    if (status == NLP_RC_OK) Record(code);
    return status;
}

void TokPropertyLog::Rollback() {
    // Each was added first, so the first property of its code is the one
    // this log added (a code added twice is taken off twice, newest first).
    for (size_t i = count_; i-- > 0;) TokFreeProperties(session_, token_, CodeAt(i), false);
    count_ = 0;
    more_.clear();
}

bool TokHasProperty(const NlpSession& session, TokenId token, uint16_t code) {
    TokenId property = 0;
    return TokFindFirstProperty(session, token, code, &property) == NLP_RC_OK;
}

void TokRemoveCodes(NlpSession& session, TokenId token, const uint16_t* codes, size_t count) {
    // Most tokens hold none of the codes: one walk finds that, and the
    // frees (each of which walks the chain twice) are made only for a
    // token that holds one, or whose chain the walk cannot read.
    bool held = false;
    const bool read = tokstore::WalkChain(session, token, [&](TokenId, PropertyRef property, bool link) {
        if (link || property.isLink()) return;
        for (size_t i = 0; i < count; ++i) held = held || property.code() == codes[i];
    });
    if (read && !held) return;
    for (size_t i = 0; i < count; ++i) TokFreeProperties(session, token, codes[i], true);
}

void TokStripProperties(NlpSession& session, TokenId token) {
    const TokenRef node = TokView::TokenOf(session, token);
    // A token without properties has nothing to free.
    if (!node || node.firstProperty() != 0) TokFreeProperties(session, token, 0, true);
    if (!node) return;
    node.setFlags(node.flags() &
                  static_cast<uint16_t>(~(NLP_TOK_FLAG_NON_WORD | NLP_TOK_FLAG_JOINED_TEXT | NLP_TOK_FLAG_LAST_PART)));
}

namespace {

// The chain neighbour of `token` as TokGetNext (forward) or TokGetPrev
// reads it, resolved in line: 0 where they fail or meet the chain's end.
[[gnu::always_inline]] inline TokenId Neighbour(const NlpSession& session, TokenId token, bool forward,
                                                TokenRef* found) {
    const TokenRef node = TokView::TokenOf(session, token);
    if (!node) return 0;
    const TokenId id = forward ? node.next() : node.prev();
    const TokenRef neighbour = TokView::NeighbourOf(session, token, id);
    if (!neighbour || neighbour.kind() == NLP_TOK_KIND_END) return 0;
    *found = neighbour;
    return id;
}

// The first text token after (forward) or before `token`, as TokWalkUntil
// finds it with TokGetNext or TokGetPrev: never past `end`, a kind-6
// marker passed over; 0 when there is none.
TokenId TextNeighbour(const NlpSession& session, TokenId token, TokenId end, bool forward) {
    for (uint32_t steps = 0; steps <= kTokMaxNodes && token != end; ++steps) {
        TokenRef node;
        const TokenId next = Neighbour(session, token, forward, &node);
        if (next == 0) return 0;
        if (node.kind() == NLP_TOK_KIND_TEXT) return next;
        token = next;
    }
    return 0;
}

}  // namespace

TokenId TokChainNext(const NlpSession& session, TokenId token) {
    TokenRef node;
    return Neighbour(session, token, true, &node);
}

TokenId TokChainPrev(const NlpSession& session, TokenId token) {
    TokenRef node;
    return Neighbour(session, token, false, &node);
}

TokenId TokPrevTextToken(const NlpSession& session, TokenId token, TokenId first) {
    if (token == first) return 0;
    return TextNeighbour(session, token, first, false);
}

TokenId TokNextTextToken(const NlpSession& session, TokenId token, TokenId last) {
    if (token == last) return 0;
    return TextNeighbour(session, token, last, true);
}

uint16_t TokJoinRange(NlpSession& session, TokenId from, TokenId to, TokenId* out, TokenId* last) {
    TokenId joinedFirst = 0;
    TokenId joinedLast = 0;
    const bool toWasLast = last != nullptr && *last == to;
    uint16_t status = TokMergeRun(session, from, to, &joinedFirst, &joinedLast);
    if (status != NLP_RC_OK) return status;
    *out = joinedLast;
    if (toWasLast) *last = joinedLast;
    return NLP_RC_OK;
}

}  // namespace nlp
