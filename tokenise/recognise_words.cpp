// Contractions, elisions and slash compounds: the words that the
// character-class tokeniser cuts the wrong way for a language, repaired
// inside the language handlers (tokenise/language_handlers.cpp). English
// contractions are split off or marked, an apostrophe token followed by s is
// joined, elided French, Italian and Catalan prefixes are split from the
// word after them, and English slash compounds are joined with text blocks
// that spell them whole.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "base/session.h"
#include "tokenise/language_handlers.h"
#include "tokenise/post_process.h"
#include "tokenise/recognisers.h"
#include "tokens/token_properties.h"

namespace nlp {

uint16_t TokHandlerCall::RunHandler(TokenId* slot) const {
    // A word of a class the table's handlers do nothing for (most words
    // after a slash) is answered without the handler, as TokPostProcess
    // answers it.
    const TokenRef node = TokView::TokenOf(*session, *slot);
    if (node && !TokIsHandledClass(node.contentClass()) && TokHandlerDispatchesOnClass(row)) return NLP_RC_NO_MATCH;
    TokLanguageHandler handler = TokLanguageHandlerAt(row);
    uint16_t status = handler(slot, first, last, row, *context, *session);
    return status == NLP_RC_NO_HANDLER ? static_cast<uint16_t>(NLP_RC_NO_MATCH) : status;
}

namespace {


bool Continues(uint16_t status) { return status == NLP_RC_OK || status == NLP_RC_NO_MATCH; }

// Splits *call.current after `offset` bytes: the slot moves to the second
// part, and the sentence's last slot with it when the token was the last.
uint16_t SplitCurrent(const TokHandlerCall& call, uint32_t offset, TokenId* second) {
    NlpSession& session = *call.session;
    const TokenId token = *call.current;
    uint16_t status = TokSplitToken(session, token, offset, NLP_KIND_FILTER_TEXT, second);
    if (status != NLP_RC_OK) return status;
    if (*call.last == token) *call.last = *second;
    return NLP_RC_OK;
}

// A spelling where it lies: a token's own text, the text of one of its
// text blocks, or a copy of a text in pieces.
struct Spelled {
    const uint8_t* text = nullptr;
    size_t length = 0;
};

// A token's spelling: its property `code`'s text block when it has one,
// else its text. A simple token without properties (most words) is its own
// text, and a block is read where it lies; a text in pieces is copied into
// `spill`, which must outlive the answer.
bool Spelling(NlpSession& session, TokenId token, uint16_t code, std::pmr::vector<uint8_t>* spill, Spelled* out) {
    *out = Spelled{};
    const TokenRef node = TokView::TokenOf(session, token);
    if (node && !node.compound() && node.firstProperty() == 0) {
        if (node.text() != nullptr) *out = Spelled{node.text(), node.length()};
        return true;
    }
    TokenId property = 0;
    if (code != 0 && TokFindFirstProperty(session, token, code, &property) == NLP_RC_OK) {
        uint16_t got = 0;
        uintptr_t value = 0;
        const uint8_t* text = nullptr;
        uint16_t length = 0;
        if (TokGetPropertyValue(session, property, &got, &value) == NLP_RC_OK &&
            TokReadTextBlock(session, value, &text, &length)) {
            *out = Spelled{text, length};
            return true;
        }
    }
    if (!TokReadBytes(session, token, spill)) return false;
    *out = Spelled{spill->data(), spill->size()};
    return true;
}

// A text block over a copy of the pieces, one after another, in the token
// area.
uint16_t MakeBlock(NlpSession& session, std::initializer_list<Spelled> pieces, uintptr_t* value,
                   Spelled* copied = nullptr) {
    size_t length = 0;
    for (const Spelled& piece : pieces) length += piece.length;
    if (length > kTokMaxBlockLength) return NLP_RC_FULL;   // a block's length is 16 bits
    uint8_t* copy = TokAllocText(session, static_cast<uint32_t>(length));
    if (copy == nullptr) return NLP_RC_FULL;
    uint8_t* at = copy;
    for (const Spelled& piece : pieces) {
        if (piece.length != 0) std::memcpy(at, piece.text, piece.length);
        at += piece.length;
    }
    if (copied != nullptr) *copied = Spelled{copy, length};
    return TokMakeTextBlock(session, copy, static_cast<uint16_t>(length), value);
}

}  // namespace

uint16_t TokSplitContraction(const TokHandlerCall& call) {
    NlpSession& session = *call.session;
    TokText text;
    if (!TokReadChars(session, *call.current, &text)) return NLP_RC_BAD_TOKEN;
    const size_t n = text.chars.size();
    size_t apostrophe;
    if (n > 2 && text.Symbol(n - 2) == kSymApostrophe) {
        const uint16_t last = text.Lower(n - 1);
        if (last == kLetterT && text.Lower(n - 3) == kLetterN) {
            return TokAddProperty(session, *call.current, NLP_TPROP_NEGATION, kTPropFlag, kTokAddFirst);
        }
        if (last != kLetterS && last != kLetterD && last != kLetterM) return NLP_RC_NO_MATCH;
        apostrophe = n - 2;
    } else if (n >= 4 && text.Symbol(n - 3) == kSymApostrophe) {
        const uint16_t a = text.Lower(n - 2);
        const uint16_t b = text.Lower(n - 1);
        if (!((a == kLetterL && b == kLetterL) || (a == kLetterR && b == kLetterE) ||
              (a == kLetterV && b == kLetterE))) {
            return NLP_RC_NO_MATCH;
        }
        apostrophe = n - 3;
    } else {
        return NLP_RC_NO_MATCH;
    }
    TokenId first = *call.current;
    TokenId suffix = 0;
    uint16_t status = SplitCurrent(call, text.chars[apostrophe].offset, &suffix);
    if (status != NLP_RC_OK) return status;
    TokStripProperties(session, suffix);
    // The part before the apostrophe is still recognised (a number, say).
    status = call.RunHandler(&first);
    if (!Continues(status)) return status;
    status = TokAddProperty(session, suffix, NLP_TPROP_CONTRACTION, kTPropFlag, kTokAddFirst);
    if (status != NLP_RC_OK) return status;
    *call.current = suffix;
    return NLP_RC_OK;
}

uint16_t TokJoinApostropheS(const TokHandlerCall& call, TokenId previous, TokenId next) {
    NlpSession& session = *call.session;
    const TokenId current = *call.current;
    TokenNode word, mark, letter;
    if (previous == 0 || next == 0 || !TokLoad(session, previous, &word) || !TokLoad(session, current, &mark) ||
        !TokLoad(session, next, &letter)) {
        return NLP_RC_NO_MATCH;
    }
    if (word.trailingBlanks != 0 || mark.trailingBlanks != 0 || !TokMayBeOneChar(session, current) ||
        !TokMayBeOneChar(session, next) || TokChainPrev(session, current) != previous ||
        TokChainNext(session, current) != next) {
        return NLP_RC_NO_MATCH;
    }
    TokChar apostrophe, s;
    bool oneApostrophe = false, oneS = false;
    if (!TokReadOneChar(session, current, &apostrophe, &oneApostrophe) || !TokReadOneChar(session, next, &s, &oneS)) {
        return NLP_RC_BAD_TOKEN;
    }
    if (!oneApostrophe || apostrophe.symbol != kSymApostrophe) return NLP_RC_NO_MATCH;
    if (!oneS || TokLowerSymbol(s.symbol) != kLetterS || (s.cls != kChLower && s.cls != kChUpper)) {
        return NLP_RC_NO_MATCH;
    }
    TokenId joined = 0;
    uint16_t status = TokJoinRange(session, current, next, &joined, call.last);
    if (status != NLP_RC_OK) return status;
    *call.current = joined;
    return TokAddProperty(session, joined, NLP_TPROP_CONTRACTION, kTPropFlag, kTokAddFirst);
}

uint16_t TokSplitElision(const TokHandlerCall& call, const TokElisionList& list) {
    NlpSession& session = *call.session;
    TokText text;
    if (!TokReadChars(session, *call.current, &text)) return NLP_RC_BAD_TOKEN;
    const size_t n = text.chars.size();
    if (n <= 2 || !text.IsLetter(0)) return NLP_RC_NO_MATCH;
    size_t apostrophe = 0;
    while (apostrophe < n && text.Symbol(apostrophe) != kSymApostrophe) ++apostrophe;
    if (apostrophe == n || apostrophe < list.shortest || apostrophe > list.longest) return NLP_RC_NO_MATCH;

    std::vector<uint16_t> prefix(apostrophe);
    for (size_t i = 0; i < apostrophe; ++i) prefix[i] = text.Lower(i);
    auto less = [](const TokElisionRow& row, const std::vector<uint16_t>& key) {
        return std::lexicographical_compare(row.letters, row.letters + row.length, key.begin(), key.end());
    };
    const TokElisionRow* end = list.rows + list.count;
    const TokElisionRow* row = std::lower_bound(list.rows, end, prefix, less);
    if (row == end || !std::equal(row->letters, row->letters + row->length, prefix.begin(), prefix.end())) {
        return NLP_RC_NO_MATCH;
    }

    const TokenId elided = *call.current;
    if (apostrophe + 1 < n) {
        const TokChar& mark = text.chars[apostrophe];
        TokenId rest = 0;
        uint16_t status = SplitCurrent(call, mark.offset + mark.width, &rest);
        if (status != NLP_RC_OK) return status;
        status = TokAddProperty(session, elided, NLP_TPROP_ELISION, kTPropFlag, kTokAddFirst);
        if (status != NLP_RC_OK) return status;
        *call.current = rest;
        status = call.RunHandler(call.current);
        return Continues(status) ? static_cast<uint16_t>(NLP_RC_OK) : status;
    }
    return TokAddProperty(session, elided, NLP_TPROP_ELISION, kTPropFlag, kTokAddFirst);
}

uint16_t TokSplitElisionFrench(const TokHandlerCall& call) {
    return TokSplitElision(call, {kFrenchElisions, kFrenchElisionRows, kFrenchElisionShortest, kFrenchElisionLongest});
}

uint16_t TokSplitElisionItalian(const TokHandlerCall& call) {
    return TokSplitElision(call,
                           {kItalianElisions, kItalianElisionRows, kItalianElisionShortest, kItalianElisionLongest});
}

uint16_t TokSplitElisionCatalan(const TokHandlerCall& call) {
    return TokSplitElision(call,
                           {kCatalanElisions, kCatalanElisionRows, kCatalanElisionShortest, kCatalanElisionLongest});
}

namespace {

// Whether the final-mark check of the hyphen joiner (TokCheckFinalMark) may
// find a hyphen on the token `h` loaded: false for a simple token of one
// byte outside UCS-2 and two-byte text whose internal code is neither the
// separator nor the hyphen mark (the next slash of a list, most often),
// which the joiner answers with NLP_RC_NO_MATCH before it changes anything.
bool MayBeHyphen(const NlpSession& session, const TokenNode& h) {
    const CodePageSlot* page = session.currentCodePage;
    if ((h.flags & (NLP_TOK_FLAG_COMPOUND | NLP_TOK_FLAG_TWO_BYTE)) != 0 || h.text == nullptr || h.length != 1 ||
        page == nullptr || page->codePage == NLP_CCSID_UCS2 || page->toInternal == nullptr) {
        return true;
    }
    const uint8_t internal = page->toInternal[h.text[0]];
    return internal == kInternalSeparator || internal == kSymbolSoftHyphen;
}

}  // namespace

namespace {

// Whether the token's property chain begins with a joined text and a last
// part (the nodes TokRemoveCodes of those codes frees first, in that order,
// when they hold the codes nowhere else: TokSlashCompound::leadingBlocks).
bool LeadsWithBlocks(const NlpSession& session, TokenId token) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node || node.compound() || node.firstProperty() == 0) return false;
    const PropertyRef joined = view.Property(node.firstProperty());
    if (!joined || joined.code() != NLP_TPROP_JOINED_TEXT || joined.next() == 0) return false;
    const PropertyRef last = view.Property(joined.next());
    return last && last.code() == NLP_TPROP_LAST_PART;
}

// TokRemoveCodes of the joined text and the last part on a token that
// LeadsWithBlocks, a join that takes no property node, then
// TokAddFirstProperties of the slash position, the last part and the joined
// text: the first two nodes are the ones those calls free and take again,
// in that order, so they are rewritten where they lie, and the joined text
// takes the node the third call takes.
uint16_t ReplaceLeadingBlocks(NlpSession& session, TokenId token, uint16_t slashPos, uintptr_t lastBlock,
                              uintptr_t joinedBlock) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node) return NLP_RC_BAD_TOKEN;
    const TokenId joinedId = node.firstProperty();
    const PropertyRef joined = view.Property(joinedId);
    const PropertyRef last = joined ? view.Property(joined.next()) : PropertyRef();
    if (!last) return NLP_RC_BAD_TOKEN;
    joined.setCode(NLP_TPROP_LAST_PART);
    joined.setValue(lastBlock);
    last.setCode(NLP_TPROP_SLASH_POS);
    last.setValue(slashPos);
    TokenId head = 0;
    const uint16_t status = TokMakePropertyInLine(session, NLP_TPROP_JOINED_TEXT, joinedBlock, &head, joinedId);
    if (status == NLP_RC_OK) view.Token(token).setFirstProperty(head);
    return status;
}

// One join of a slash compound: w (previous), the slash in *call.current
// and x (next), when the slash is one character between word characters
// with nothing but a line end after it. `made` is what the join before
// left when w is the compound it made; it is updated for the next.
uint16_t JoinSlash(const TokHandlerCall& call, TokenId previous, TokenId next, TokSlashCompound* made) {
    NlpSession& session = *call.session;
    const TokenId slash = *call.current;
    const bool continued = made->token != 0 && made->token == previous;
    TokenNode w, node;
    if (previous == 0 || next == 0 || !TokMayBeOneChar(session, slash) || !TokLoad(session, previous, &w) ||
        !TokLoad(session, slash, &node)) {
        return NLP_RC_NO_MATCH;
    }
    if (TokChainPrev(session, slash) != previous || w.trailingBlanks != 0) return NLP_RC_NO_MATCH;
    // Between the slash and x: nothing, or (a slash at a line end) the line
    // end, but no kind-5 marker.
    TokenId between = TokChainNext(session, slash);
    const bool adjacent = between == next;
    if (node.trailingBlanks != 0) {
        TokenNode lineEnd;
        if (!TokLoad(session, between, &lineEnd) || lineEnd.kind != NLP_TOK_KIND_LINE_END) return NLP_RC_NO_MATCH;
    }
    for (uint32_t steps = 0; between != next; ++steps) {
        TokenNode step;
        if (between == 0 || steps > 64 || !TokLoad(session, between, &step) || step.kind == NLP_TOK_KIND_MARKER_5) {
            return NLP_RC_NO_MATCH;
        }
        if (node.trailingBlanks == 0 && step.kind != NLP_TOK_KIND_LINE_END) return NLP_RC_NO_MATCH;
        between = TokChainNext(session, between);
    }

    TokChar slashChar;
    bool oneChar = false;
    if (!TokReadOneChar(session, slash, &slashChar, &oneChar)) return NLP_RC_BAD_TOKEN;
    if (!oneChar || slashChar.symbol != kSymSlash) return NLP_RC_NO_MATCH;
    // The spellings are read where they lie (a text in pieces is copied
    // into a buffer of this call) and copied into the token area once.
    // A simple slash is its own text, as TokReadBytes reads it.
    TokBytes slashBuffer;
    Spelled slashSpelling{node.text, node.text != nullptr ? node.length : size_t{0}};
    if ((node.flags & NLP_TOK_FLAG_COMPOUND) != 0) {
        if (!TokReadBytes(session, slash, &slashBuffer.bytes)) return NLP_RC_BAD_TOKEN;
        slashSpelling = Spelled{slashBuffer.bytes.data(), slashBuffer.bytes.size()};
    }
    // w as loaded: a token without properties holds no contraction, nor
    // does a compound of this call's joins that found none.
    if (w.firstProperty != 0 && !(continued && made->noContraction) &&
        TokHasProperty(session, previous, NLP_TPROP_CONTRACTION)) {
        return NLP_RC_NO_MATCH;
    }
    // w's spelling: the joined-text block of a compound the join before
    // made is the text it copied.
    TokBytes wBuffer;
    Spelled wSpelling = continued ? Spelled{made->spelling, made->length} : Spelled{};
    TokChar xFirst;
    bool xAny = false;
    if ((!continued && !Spelling(session, previous, NLP_TPROP_JOINED_TEXT, &wBuffer.bytes, &wSpelling)) ||
        !TokReadFirstChar(session, next, &xFirst, &xAny)) {
        return NLP_RC_BAD_TOKEN;
    }
    TokChar wLast;
    const bool wAny = TokLastChar(session, wSpelling.text, static_cast<uint32_t>(wSpelling.length),
                                  (w.flags & NLP_TOK_FLAG_TWO_BYTE) != 0, &wLast);
    auto wordChar = [](const TokChar& ch) {
        return ch.cls == kChLower || ch.cls == kChUpper || ch.cls == kChDigit;
    };
    if (!wAny || !xAny || !wordChar(wLast) || !wordChar(xFirst)) return NLP_RC_NO_MATCH;

    // x gets its own treatment first, and a hyphenated word after it is
    // joined to it.
    // A contraction split off x stays a token of its own after the compound.
    TokenId x = next;
    uint16_t status = call.RunHandler(&x);
    if (!Continues(status)) return status;
    const bool contractionSplit = x != next && TokHasProperty(session, x, NLP_TPROP_CONTRACTION);
    if (contractionSplit) x = next;
    TokenId hyphen = TokChainNext(session, x);
    const TokenId afterHyphen = hyphen != 0 ? TokNextTextToken(session, hyphen, *call.last) : 0;
    if (!contractionSplit && hyphen != 0 && afterHyphen != 0 && x != *call.last) {
        TokenNode h;
        if (TokLoad(session, hyphen, &h) && h.kind == NLP_TOK_KIND_TEXT && h.contentClass == kChOther &&
            MayBeHyphen(session, h)) {
            TokHandlerCall inner = call;
            inner.current = &hyphen;
            status = TokJoinHyphenated(inner, x, afterHyphen);
            if (status == NLP_RC_OK) {
                x = hyphen;
            } else if (status != NLP_RC_NO_MATCH) {
                return status;
            }
        }
    }
    // The whole spelling is w's, the slash and x's.
    TokBytes xBuffer, lastBuffer;
    Spelled xSpelling, xLastPart;
    if (!Spelling(session, x, NLP_TPROP_JOINED_TEXT, &xBuffer.bytes, &xSpelling) ||
        !Spelling(session, x, NLP_TPROP_LAST_PART, &lastBuffer.bytes, &xLastPart)) {
        return NLP_RC_BAD_TOKEN;
    }
    TokStripProperties(session, x);

    uintptr_t joinedBlock = 0, lastBlock = 0;
    Spelled joinedSpelling;
    status = MakeBlock(session, {wSpelling, slashSpelling, xSpelling}, &joinedBlock, &joinedSpelling);
    if (status == NLP_RC_OK) status = MakeBlock(session, {xLastPart}, &lastBlock);
    if (status != NLP_RC_OK) return status;

    // The leading blocks of a compound are rewritten in place when the
    // join merges three simple tokens whose texts run on, which takes no
    // property node; any other join goes the general way.
    const bool inPlace = continued && made->leadingBlocks && node.firstProperty == 0 && adjacent &&
                         TokChainNext(session, slash) == x &&
                         TokTextsRunOn(session, previous, slash) && TokTextsRunOn(session, slash, x) &&
                         LeadsWithBlocks(session, previous);
    const uint16_t replaced[] = {NLP_TPROP_JOINED_TEXT, NLP_TPROP_LAST_PART};
    if (!inPlace) TokRemoveCodes(session, previous, replaced, std::size(replaced));
    TokenId joined = 0;
    status = TokJoinRange(session, previous, x, &joined, call.last);
    if (status != NLP_RC_OK) return status;
    *call.current = joined;
    const uint32_t slashPos = static_cast<uint32_t>(wSpelling.length) + 1;
    if (inPlace) {
        status = ReplaceLeadingBlocks(session, joined, slashPos & 0xFFFF, lastBlock, joinedBlock);
    } else {
        const TokPropertyValue properties[] = {{NLP_TPROP_SLASH_POS, slashPos & 0xFFFF},
                                               {NLP_TPROP_LAST_PART, lastBlock},
                                               {NLP_TPROP_JOINED_TEXT, joinedBlock}};
        status = TokAddFirstProperties(session, joined, properties, std::size(properties));
    }
    if (status != NLP_RC_OK) return status;
    const TokenRef result = TokView::TokenOf(session, joined);
    if (!result) return NLP_RC_BAD_TOKEN;
    result.setFlags(result.flags() | NLP_TOK_FLAG_JOINED_TEXT | NLP_TOK_FLAG_LAST_PART);
    // What the next slash's join may take as known: w held no contraction
    // (the test above), and a slash without properties and nothing between
    // it and x (which has none left) bring none, nor another joined text or
    // last part.
    const bool nothingAdded = node.firstProperty == 0 && adjacent;
    *made = TokSlashCompound{joined, joinedSpelling.text, joinedSpelling.length, nothingAdded && !result.compound(),
                             nothingAdded};
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokJoinSlashCompound(const TokHandlerCall& call, TokenId previous, TokenId next, TokSlashCompound* made) {
    TokSlashCompound none;
    return JoinSlash(call, previous, next, made != nullptr ? made : &none);
}

}  // namespace nlp
