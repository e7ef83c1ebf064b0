// The sentence splitter of tokenisation (NLP_FN_TOKENIZE_WORDS and
// NLP_FN_TOKENIZE_FULL): reads one sentence from the token stream, makes
// its head, decides its end by markers, end marks, closing symbols and the
// abbreviation check, and joins abbreviations and initials with their full
// stops. Called by the tokenisation step (tokenise/driver.cpp).
#include <new>

#include "base/languages.h"
#include "base/session.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "text/delimiters.h"
#include "tokenise/scanner.h"
#include "tokenise/stream.h"
#include "tokens/token_properties.h"

namespace nlp {

namespace {

bool IsUcs2(const NlpSession& session) {
    return session.currentCodePage != nullptr && session.currentCodePage->codePage == NLP_CCSID_UCS2;
}

bool IsEndMarkSymbol(const NlpSession& session, uint16_t s) { return TokIsEndMarkSymbol(session, s); }

// Characters of a token's text: two-byte text and UCS-2 count two bytes each.
uint32_t CharCount(const NlpSession& session, const TokenNode& node) {
    return (IsUcs2(session) || (node.flags & NLP_TOK_FLAG_TWO_BYTE) != 0) ? node.length / 2u : node.length;
}

bool Load(const NlpSession& session, TokenId id, TokenNode* node) { return id != 0 && TokLoad(session, id, node); }

// The next token (any kind) after `from`: NLP_RC_OK, NLP_RC_END or a failure.
uint16_t Next(TokStream& stream, TokenId from, TokenId* out, TokenNode* node) {
    return TokStreamNext(stream, from, 0, out, node);
}

// The token begins with a lower-case letter: class 1 of the session's
// delimiter table, which classes the symbol codes below 256.
bool BeginsLower(const NlpSession& session, TokenId token, const TokenNode& node) {
    if (node.kind != NLP_TOK_KIND_TEXT || node.length == 0) return false;
    const uint16_t s = TokFirstSymbolOf(session, token, node);
    return s < 256 && (ChrDelimTableBytes(session)[s] & 15) == kClassLower;
}

// TokCheckEndMark: 73 (no end), kTokEndMark or kTokEndMarkClosing.
uint16_t CheckEndMark(TokStream& stream, TokenId token, const TokenNode& node, uint16_t s) {
    NlpSession& session = *stream.session;
    if (!IsEndMarkSymbol(session, s)) return NLP_RC_OK;
    // Three full stops (or full-width full stops) are an ellipsis, whatever
    // the bytes of a character.
    if ((s == kSymbolFullStop || s == kSymbolFullWidthStop) && CharCount(session, node) == 3) return NLP_RC_OK;
    if (node.trailingBlanks != 0) return kTokEndMark;
    TokenId next = 0;
    TokenNode nextNode{};
    uint16_t status = Next(stream, token, &next, &nextNode);
    if (status == NLP_RC_END) return kTokEndMark;
    if (status != NLP_RC_OK) return status;
    if (nextNode.kind != NLP_TOK_KIND_TEXT) return kTokEndMark;  // not followed directly by text
    const uint16_t nextSymbol = TokFirstSymbolOf(session, next, nextNode);
    if (TokIsClosingSymbol(session, nextSymbol, token)) return kTokEndMarkClosing;
    if (!LangIsCjk(session.languageId)) return NLP_RC_OK;
    return IsEndMarkSymbol(session, nextSymbol) ? static_cast<uint16_t>(NLP_RC_OK) : kTokEndMark;
}

// TokCheckNextStart, after a possible abbreviation ending in `stop`: 52 or 73.
uint16_t CheckNextStart(TokStream& stream, TokenId stop, const TokenNode& stopNode) {
    NlpSession& session = *stream.session;
    TokenId n = 0;
    TokenNode nNode{};
    uint16_t status = Next(stream, stop, &n, &nNode);
    if (status == NLP_RC_END) return kTokSentenceEnds;
    if (status != NLP_RC_OK) return status;
    if (nNode.kind == NLP_TOK_KIND_SENTENCE || nNode.kind == NLP_TOK_KIND_BREAK) return kTokSentenceEnds;
    if (nNode.kind == NLP_TOK_KIND_LINE_END) {
        TokenId after = 0;
        TokenNode afterNode{};
        status = Next(stream, n, &after, &afterNode);
        if (status == NLP_RC_END) return kTokSentenceEnds;
        if (status != NLP_RC_OK) return status;
        if (afterNode.kind == NLP_TOK_KIND_LINE_END) return kTokSentenceEnds;
    }
    TokenId t = n;
    TokenNode tNode = nNode;
    if (nNode.kind != NLP_TOK_KIND_TEXT) {
        status = TokStreamNext(stream, n, NLP_TOK_KIND_TEXT, &t);
        if (status == NLP_RC_END) return kTokSentenceEnds;
        if (status != NLP_RC_OK) return status;
        if (!TokLoad(session, t, &tNode)) return ErrInternal(session, kStreamLinkBroken);
    }
    const uint16_t s = TokFirstSymbolOf(session, t, tNode);
    if (s == kSymbolInvertedQuestion || s == kSymbolInvertedExclamation || TokIsClosingSymbol(session, s, t)) {
        return kTokSentenceEnds;
    }
    if ((stopNode.trailingBlanks != 0 || nNode.kind != NLP_TOK_KIND_TEXT) && !BeginsLower(session, t, tNode)) {
        return kTokSentenceEnds;
    }
    return NLP_RC_OK;
}

// Joins `word` .. `end` into one token with the abbreviation property
// `value`, and the value 0 on the token after it. *joined := the result.
uint16_t JoinAbbreviation(TokStream& stream, TokenId word, TokenId end, uintptr_t value, TokenId* joined) {
    NlpSession& session = *stream.session;
    TokReadMark mark{};
    const bool known = TokStateAfter(stream, end, &mark.after) && TokStartSegment(stream, word, &mark.startSegment);
    TokenId first = 0;
    uint16_t status = TokMergeRun(session, word, end, &first, joined);
    if (status != NLP_RC_OK) return status;
    if (!TokRemember(stream, *joined, known ? &mark : nullptr)) return NLP_RC_NO_MEMORY;
    status = TokAddProperty(session, *joined, NLP_TPROP_ABBREVIATION, value, kTokAddLast);
    if (status != NLP_RC_OK) return status;
    TokenId next = 0;
    status = TokStreamNext(stream, *joined, 0, &next);
    if (status == NLP_RC_END) return NLP_RC_OK;
    if (status != NLP_RC_OK) return status;
    return TokAddProperty(session, next, NLP_TPROP_ABBREVIATION, 0, kTokAddLast);
}

// TokCheckAbbreviation for the full stop *token: 52 (the sentence ends) or
// 73; after a join *token is the joined token.
uint16_t CheckAbbreviation(TokStream& stream, TokenId* token) {
    NlpSession& session = *stream.session;
    const TokenId stop = *token;
    TokenNode stopNode{};
    if (!TokLoad(session, stop, &stopNode)) return ErrInternal(session, kStreamLinkBroken);
    TokenId w = 0;
    TokenNode wNode{};
    if (TokGetPrev(session, stop, &w) != NLP_RC_OK || !Load(session, w, &wNode)) return kTokSentenceEnds;

    if (LangIsCjk(session.languageId)) {
        return (wNode.kind == NLP_TOK_KIND_TEXT && (wNode.contentClass & 7) != 0) ? static_cast<uint16_t>(NLP_RC_OK)
                                                                              : kTokSentenceEnds;
    }
    if (wNode.kind != NLP_TOK_KIND_TEXT || wNode.trailingBlanks != 0 || (wNode.contentClass & 8) != 0 ||
        wNode.length == 0) {
        return kTokSentenceEnds;
    }
    if ((wNode.flags & NLP_TOK_FLAG_TWO_BYTE) != 0 && !IsUcs2(session)) return kTokSentenceEnds;
    TokenId before = 0;
    TokenNode beforeNode{};
    if (TokGetPrev(session, w, &before) == NLP_RC_OK && Load(session, before, &beforeNode) &&
        beforeNode.kind != NLP_TOK_KIND_SENTENCE) {
        const uint16_t s = TokFirstSymbolOf(session, before, beforeNode);
        if (s == kInternalSeparator || s == kSymbolSoftHyphen) return kTokSentenceEnds;
    }

    // The word's text, in a buffer of its own length that the request's
    // record names while the look-ups run.
    const uint8_t* text = nullptr;
    uint32_t textLength = 0;
    uint16_t status = TokGetText(session, w, &text, &textLength, 0);
    if (status != NLP_RC_OK) return status;
    const uint16_t length = static_cast<uint16_t>(textLength);
    try {
        stream.abbrevText.assign(reinterpret_cast<const char*>(text), length);
    } catch (const std::bad_alloc&) {
        return NLP_RC_NO_MEMORY;
    }
    NlpWordRecord& record = *stream.abbrevRecord;
    record.text = stream.abbrevText.data();
    record.length = length;
    uint16_t result = kTokAbbrevCandidate;

    const TokAbbrevLookups& lookups = TokCurrentAbbrevLookups();
    const uint32_t chars = CharCount(session, wNode);
    TokenId joinEnd = 0;
    uintptr_t joinValue = 0;
    if (chars > 1 && stream.abbrevSwitch != 0) {
        TokenId phraseEnd = 0;
        const uint16_t phrase =
            lookups.phrase(session, record, w, stop, stream.dictCount, stream.dictIds, stream, &phraseEnd);
        if ((phrase == NLP_RC_OK || phrase == kTokAbbrevCandidate) && phraseEnd != 0) {
            // A stored phrase is joined; one that may end a sentence leaves
            // that to the next word.
            joinEnd = phraseEnd;
            result = phrase;
        }
    }
    if (joinEnd == 0) {
        const uint16_t blankLimit = IsUcs2(session) ? 4 : 2;
        if (chars == 1 && stopNode.trailingBlanks < blankLimit) {
            joinEnd = stop;  // an initial
            result = NLP_RC_OK;
        } else if (chars < 7 && stream.abbrevSwitch != 0 && stream.dictCount != 0) {
            status = lookups.verify(session, record, stream.dictCount, stream.dictIds);
            if (status == NLP_RC_OK) return kTokSentenceEnds;
            if (status == NLP_RC_NOT_FOUND || status == NLP_RC_PARTIAL) {
                joinEnd = stop;
                joinValue = kTokAbbrevUnknown;
            }
        }
    }

    TokenId end = stop;
    if (joinEnd != 0) {
        status = JoinAbbreviation(stream, w, joinEnd, joinValue, &end);
        if (status != NLP_RC_OK) return status;
        *token = end;
    }
    if (result != kTokAbbrevCandidate) return result;
    TokenNode endNode{};
    if (!TokLoad(session, end, &endNode)) return ErrInternal(session, kStreamLinkBroken);
    return CheckNextStart(stream, end, endNode);
}

// TokCheckPunctuation for the class-8 token *token (whose node is `node`):
// 73 or 52 (then *token is the sentence's last token, closing symbols taken
// in). *count is the sentence's token count.
uint16_t CheckPunctuation(TokStream& stream, TokenId* token, const TokenNode& node, uint32_t* count) {
    NlpSession& session = *stream.session;
    const uint16_t s = TokFirstSymbolOf(session, *token, node);
    uint16_t result = CheckEndMark(stream, *token, node, s);
    if (result != kTokEndMark && result != kTokEndMarkClosing) return result;
    if ((s == kSymbolFullStop || s == kSymbolFullWidthStop) && result != kTokEndMarkClosing) {
        result = CheckAbbreviation(stream, token);
        if (result != kTokSentenceEnds) return result;
    }
    // Closing symbols after the end belong to the sentence. The end of the
    // text ends the sentence normally.
    while (*count < kTokSentenceLimit) {
        TokenId next = 0;
        TokenNode nextNode{};
        uint16_t status = Next(stream, *token, &next, &nextNode);
        if (status == NLP_RC_END) break;
        if (status != NLP_RC_OK) return status;
        if (nextNode.kind != NLP_TOK_KIND_TEXT ||
            !TokIsClosingSymbol(session, TokFirstSymbolOf(session, next, nextNode), *token)) {
            break;
        }
        *token = next;
        ++*count;
    }
    return kTokSentenceEnds;
}

// TokCheckMarker for a token of kind 2 to 6: 73 or kTokEndAtMarker. A
// second line end ends the sentence with the run of line ends after it
// (*token the last of them); kinds 3 and 4 end it before the marker.
uint16_t CheckMarker(TokStream& stream, TokenId* token, const TokenNode& node, uint32_t* count) {
    NlpSession& session = *stream.session;
    if (node.kind == NLP_TOK_KIND_SENTENCE || node.kind == NLP_TOK_KIND_BREAK) {
        TokenId prev = 0;
        if (TokGetPrev(session, *token, &prev) != NLP_RC_OK) return ErrInternal(session, kStreamLinkBroken);
        *token = prev;
        return kTokEndAtMarker;
    }
    if (node.kind != NLP_TOK_KIND_LINE_END) return NLP_RC_OK;
    TokenId prev = 0;
    TokenNode prevNode{};
    if (TokGetPrev(session, *token, &prev) != NLP_RC_OK || !Load(session, prev, &prevNode)) {
        return ErrInternal(session, kStreamLinkBroken);
    }
    if (prevNode.kind != NLP_TOK_KIND_LINE_END) return NLP_RC_OK;
    while (*count < kTokSentenceLimit) {
        TokenId next = 0;
        TokenNode nextNode{};
        uint16_t status = Next(stream, *token, &next, &nextNode);
        if (status == NLP_RC_END) break;
        if (status != NLP_RC_OK) return status;
        if (nextNode.kind != NLP_TOK_KIND_LINE_END) break;
        *token = next;
        ++*count;
    }
    return kTokEndAtMarker;
}

// The record in which the token's text begins, for the start-record
// property: the segment the stream read it from, else the record whose text
// holds its text; null when none does.
const NlpWordRecord* RecordOf(const TokStream& stream, TokenId token, const TokenNode& node) {
    uint32_t segment = 0;
    if (TokStartSegment(stream, token, &segment)) {
        return segment < stream.recordCount ? &stream.records[segment] : nullptr;
    }
    if (node.text == nullptr) return nullptr;
    const char* at = reinterpret_cast<const char*>(node.text);
    for (uint32_t i = 0; i < stream.recordCount; ++i) {
        const NlpWordRecord& r = stream.records[i];
        if (r.text == nullptr) continue;
        if (at == r.text || (at > r.text && at < r.text + r.length)) return &r;
    }
    return nullptr;
}

// TokSentenceHead: the head in front of the next token.
uint16_t SentenceHead(TokStream& stream, TokenId anchor, TokenId* head, TokenId* first) {
    NlpSession& session = *stream.session;
    TokenId token = 0;
    TokenNode node{};
    uint16_t status = Next(stream, anchor, &token, &node);
    if (status != NLP_RC_OK) return status;
    TokenId front = anchor;
    if (node.kind == NLP_TOK_KIND_BREAK) {
        front = token;
        status = Next(stream, token, &token, &node);
        if (status != NLP_RC_OK) return status;
    }
    *first = token;
    if (node.kind == NLP_TOK_KIND_SENTENCE) {
        *head = token;
        return NLP_RC_OK;
    }
    TokenId made = 0;
    status = TokMakeNode(session, NLP_TOK_KIND_SENTENCE, 0, 0, nullptr, 0, 0, &made);
    if (status != NLP_RC_OK) return status;
    if (TokInsertAfter(session, front, made) != NLP_RC_OK) {
        TokFreeToken(session, made);
        return ErrInternal(session, kStreamLinkBroken);
    }
    // The new node may have the id of a token freed earlier in the request.
    if (!TokRemember(stream, made, nullptr)) return NLP_RC_NO_MEMORY;
    *head = made;
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokReadSentence(TokStream& stream, TokenId anchor, TokenId* head, TokenId* last) {
    NlpSession& session = *stream.session;
    *head = 0;
    *last = 0;
    TokenId first = 0;
    uint16_t status = SentenceHead(stream, anchor, head, &first);
    if (status != NLP_RC_OK) return status;
    TokenNode headNode{};
    if (!TokLoad(session, *head, &headNode)) return ErrInternal(session, kStreamLinkBroken);

    // The token after the head, which stands in the chain but for a head
    // the text brought (nothing may follow it yet), and is no shift token
    // (the stream's next passes those by).
    TokenId token = headNode.next;
    TokenNode node{};
    if (token == TokChainAnchor(session) || !TokLoad(session, token, &node) || node.kind == NLP_TOK_KIND_SHIFT) {
        status = Next(stream, *head, &token, &node);
        if (status != NLP_RC_OK) return status;  // NLP_RC_END: nothing after the head
    }
    const NlpWordRecord* startRecord = RecordOf(stream, token, node);

    uint32_t count = 1;
    uint16_t end = NLP_RC_OK;
    for (;;) {
        if (node.kind != NLP_TOK_KIND_TEXT || node.contentClass == NLP_CONTENT_OTHER) {
            end = node.kind != NLP_TOK_KIND_TEXT ? CheckMarker(stream, &token, node, &count)
                                                 : CheckPunctuation(stream, &token, node, &count);
            if (end != NLP_RC_OK) break;
            // The checks may have joined tokens or read on behind it.
            if (!TokLoad(session, token, &node)) return ErrInternal(session, kStreamLinkBroken);
        }
        // Read on to the next token to check: plain tokens are only counted.
        // The read ends the sentence where it is full, where a forced step's
        // pool runs low (see TokStream) and where the text ends.
        end = TokStreamReadPlain(stream, kTokSentenceLimit, &token, &node, &count);
        if (end == NLP_RC_OK) continue;
        if (end != kTokEndAtMarker) return end;
        break;
    }
    if (end != kTokSentenceEnds && end != kTokEndAtMarker) return end;

    // Kinds 5, 6 and 8 read ahead behind the last token join the sentence.
    for (;;) {
        TokenId next = 0;
        TokenNode nextNode{};
        if (TokGetNext(session, token, &next) != NLP_RC_OK || !TokLoad(session, next, &nextNode)) break;
        if (nextNode.kind != NLP_TOK_KIND_MARKER_5 && nextNode.kind != NLP_TOK_KIND_MARKER_6 && nextNode.kind != NLP_TOK_KIND_SHIFT) {
            break;
        }
        token = next;
    }

    if (session.cursorMode == kCursorModeSegmentList) {
        if (startRecord == nullptr) startRecord = RecordOf(stream, *head, headNode);
        status = TokAddProperty(session, *head, NLP_TPROP_SENTENCE_RECORD, reinterpret_cast<uintptr_t>(startRecord),
                                kTokAddLast);
        if (status != NLP_RC_OK) return status;
    }
    if (end == kTokEndAtMarker) {
        status = TokAddProperty(session, *head, NLP_TPROP_UNMARKED_END, 0, kTokAddLast);
        if (status != NLP_RC_OK) return status;
    }
    *last = token;
    return NLP_RC_OK;
}

}  // namespace nlp
