// The lazy token stream and the sentence splitter of tokenisation.
//
// The tokenisation driver (tokenise/driver.cpp) runs one TokStream per
// request: tokens are read from the text source only when a walk asks for
// one beyond the end of the chain built so far, and each read token's
// cursor state is remembered, so that a step can hand back exactly where
// its last token ended even when the splitter has read ahead. The sentence
// splitter (tokenise/sentence.cpp) cuts the stream into sentences: a head, end
// marks and closing symbols, abbreviation and initial joins, markers.
//
// The abbreviation check asks the dictionaries through TokAbbrevLookups, a
// seam that the word engine connects; the built-in lookups answer that no
// dictionary can tell.
#ifndef NLP_TOKENISE_STREAM_H
#define NLP_TOKENISE_STREAM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "nlp.h"
#include "text/char_class.h"
#include "text/text_source.h"
#include "tokenise/scanner.h"
#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;

// Internal step results (never returned to the caller).
constexpr uint16_t kTokEndAtMarker = 0x8005;      // ended at a marker, the end of the text or 256 tokens
constexpr uint16_t kTokAbbrevCandidate = 0x8007;  // the word before a full stop may be an abbreviation
constexpr uint16_t kTokEndMark = 0x8008;          // a sentence end mark
constexpr uint16_t kTokEndMarkClosing = 0x8009;   // an end mark followed directly by closing punctuation
constexpr uint16_t kTokSentenceEnds = 52;         // the sentence ends here

// A sentence holds at most this many tokens after its head.
constexpr uint32_t kTokSentenceLimit = 256;

// Values of the abbreviation property on a joined token.
constexpr uintptr_t kTokAbbrevUnknown = 0x1100;   // taken as an abbreviation: no listed dictionary knows it

// Error sites of the stream and the step.
constexpr ErrorSite kStreamLinkBroken{1435, "qomzts0a"};
constexpr ErrorSite kStreamNoProgress{1436, "qomzts0a"};
constexpr ErrorSite kStepUnexpected{1454, "qomztm0a"};

// What the stream knows of a token it read: the cursor state right after it
// (or after the last token joined into it) and the input segment its text
// begins in.
struct TokReadMark {
    CursorState after;
    uint32_t startSegment = 0;
    TokenId token = 0;  // the token it was remembered for
};

// The tables in which a stream remembers what it knows of the tokens it
// read, kept by the session from request to request (NlpSession::markTables)
// so that a request neither makes nor clears them: the marks in reading
// order, and by token id the place of a token's mark. A place counts only
// while it lies among the marks of the request and names a mark of that
// token, so what earlier requests left behind is never read. The stream's
// cut ahead and the byte plan of the class table it last read are kept
// with them, so that a request does not lay them out anew.
struct TokMarkTables {
    // At most this many marks are kept: beyond them every mark is forgotten.
    static constexpr uint32_t kMostMarks = 0xFFFF;
    std::unique_ptr<TokReadMark[]> marks;
    uint32_t capacity = 0;                // at most kMostMarks
    std::unique_ptr<uint16_t[]> markOf;   // by token id / 2: 1 + index into marks, 0 = none
    size_t markOfSize = 0;
    bool inUse = false;                   // a stream holds them
    std::unique_ptr<TokCutAhead> ahead;   // the stream's cut ahead, made on first use
    std::unique_ptr<TokBytePlan> plan;    // of the class table the last cut ahead read, made on first use
};

// Frees the session's mark tables. For session close.
void TokFreeMarkTables(NlpSession& session);

// The byte plan kept in the session's mark tables (both made on first use),
// for a walk of the text mode; null while a stream holds the tables or when
// they cannot be made (the cut then reads the class table itself).
TokBytePlan* TokSessionBytePlan(NlpSession& session);

// The state of one tokenisation request.
struct TokStream {
    TokStream() = default;
    TokStream(const TokStream&) = delete;
    TokStream& operator=(const TokStream&) = delete;
    ~TokStream() {
        if (marks != &ownMarks) marks->inUse = false;
    }

    NlpSession* session = nullptr;
    TextSource* source = nullptr;
    uint16_t function = 0;                  // NLP_FN_TOKENIZE*
    const NlpWordRecord* records = nullptr;
    uint32_t recordCount = 0;
    uint16_t dictCount = 0;
    const uint8_t* dictIds = nullptr;
    NlpWordRecord* abbrevRecord = nullptr;  // the request's record at 0x104
    uint16_t abbrevSwitch = 0;              // 0: no dictionary look-ups
    std::string abbrevText;                 // owns the text abbrevRecord points at during the request
    TokMarkTables* marks = &ownMarks;       // the session's (TokUseSessionMarks), else ownMarks
    TokMarkTables ownMarks;                 // when the session's are in use or cannot be had
    uint32_t markCount = 0;                 // the request's marks, from the start of marks->marks
    uint32_t keepFree = 0;                  // a forced step: bytes of the pool a token or sentence leaves free
    TokCutAhead* ahead = nullptr;           // the text segment's tokens, cut ahead of the reads (marks->ahead;
                                            // none: each token is scanned)
    TokenId made = 0;                       // the token the last read made from a cut or a marker, 0 = none
    TokenNode madeNode;                     // and its node as it stands in the chain
};

// Has the stream remember in the session's mark tables (made on first use),
// unless another stream holds them or they cannot be made: it then keeps
// tables of its own.
void TokUseSessionMarks(TokStream& stream);

// The cursor state right after `token` was read (or the last token joined
// into it). False when the stream did not read it.
bool TokStateAfter(const TokStream& stream, TokenId token, CursorState* state);

// The index of the input segment in which the text of `token` begins; false
// when the stream did not read it.
bool TokStartSegment(const TokStream& stream, TokenId token, uint32_t* segment);

// Records what the stream knows of `token` (a token read, or one joined from
// tokens read), or with a null mark forgets it (a token the stream made,
// which may reuse the id of a token freed earlier). False when no memory is
// left.
bool TokRemember(TokStream& stream, TokenId token, const TokReadMark* mark);

// Forgets every token: the pool was laid out again.
void TokForgetAll(TokStream& stream);

// Reads one token from the cursor and appends it to the chain: NLP_RC_OK;
// NLP_RC_END at the end of the text; NLP_RC_BAD_SEGMENT for a segment of an
// unknown kind; otherwise the tokeniser's status (NLP_RC_FULL when the area
// is full), with the cursor put back and a half-made token freed.
uint16_t TokReadToken(TokStream& stream, TokenId* out);

// The token after `from`, read when `from` ends the chain. Kind-8 tokens are
// skipped, and with a non-zero `kindFilter` every token of another kind.
// NLP_RC_OK (with the token's node in *node when one is given), NLP_RC_END,
// a read failure, or NLP_RC_INTERNAL on a broken link.
uint16_t TokStreamNext(TokStream& stream, TokenId from, uint16_t kindFilter, TokenId* out,
                       TokenNode* node = nullptr);

// A sentence end mark: the exclamation mark, the question mark (the
// session's own, when it has one), the full stop and the full-width end
// marks 513 to 516.
inline bool TokIsEndMarkSymbol(const NlpSession& session, uint16_t symbol) {
    const uint16_t question = session.questionMarkSymbol != 0 ? session.questionMarkSymbol : kSymbolQuestionMark;
    return symbol == kSymbolExclamation || symbol == question || symbol == kSymbolFullStop ||
           (symbol >= kSymbolFullWidthStop && symbol <= kSymbolLastFullWidthEndMark);
}

// A token the sentence splitter only counts, whose checks find nothing to
// do: a text token that is not punctuation only (content class 8) or whose
// first character is no end mark; a marker of kind 5 or 6; a line end
// behind a token that is no line end. `node` is the token's node as it
// stands in the chain.
inline bool TokOnlyCounted(const NlpSession& session, TokenId token, const TokenNode& node) {
    switch (node.kind) {
        case NLP_TOK_KIND_TEXT:
            return node.contentClass != NLP_CONTENT_OTHER ||
                   !TokIsEndMarkSymbol(session, TokFirstSymbolOf(session, token, node));
        case NLP_TOK_KIND_MARKER_5:
        case NLP_TOK_KIND_MARKER_6:
            return true;
        case NLP_TOK_KIND_LINE_END: {
            const TokenRef prev = TokView::TokenOf(session, node.prev);
            return prev && prev.kind() != NLP_TOK_KIND_END && prev.kind() != NLP_TOK_KIND_LINE_END;
        }
        default:
            return false;
    }
}

// Reads on for the sentence splitter past the tokens it only counts: from
// *token (its node *node as it stands in the chain), each token read becomes
// *token with its node and adds 1 to *count, until one that it checks:
// NLP_RC_OK. kTokEndAtMarker when the sentence ends at *token: *count
// reached `limit`, a forced step's pool runs low, or the text ends. A read
// failure otherwise.
uint16_t TokStreamReadPlain(TokStream& stream, uint32_t limit, TokenId* token, TokenNode* node, uint32_t* count);

// Reads the sentence after `anchor`: its head (made when the text has none)
// and its last token. NLP_RC_OK; NLP_RC_END when no token is left; a read
// or store failure (NLP_RC_FULL when the area is full).
uint16_t TokReadSentence(TokStream& stream, TokenId anchor, TokenId* head, TokenId* last);

// The dictionary look-ups of the abbreviation check.
struct TokAbbrevLookups {
    // Looks the word (`word`, the text of token `wordToken`), its full stop
    // `stop` and the tokens after them up as a stored phrase. `next` walks
    // the stream (as TokStreamNext with filter 0). NLP_RC_OK with *phraseEnd
    // the token where the phrase ends; kTokAbbrevCandidate with *phraseEnd
    // when the phrase may also end the sentence (the next word decides);
    // anything else: no phrase.
    uint16_t (*phrase)(NlpSession& session, const NlpWordRecord& word, TokenId wordToken, TokenId stop,
                       uint16_t dictCount, const uint8_t* dictIds, TokStream& stream, TokenId* phraseEnd) = nullptr;
    // Verifies the word alone: NLP_RC_OK found; NLP_RC_NOT_FOUND or
    // NLP_RC_PARTIAL not found; anything else: no dictionary could answer.
    uint16_t (*verify)(NlpSession& session, const NlpWordRecord& word, uint16_t dictCount,
                       const uint8_t* dictIds) = nullptr;
};

// The built-in phrase look-up: the stored phrases of the listed
// dictionaries (stored_phrase.cpp). NLP_RC_OK or kTokAbbrevCandidate with
// *phraseEnd as the look-ups say; anything else: no phrase.
uint16_t TokLookupStoredPhrase(NlpSession& session, const NlpWordRecord& word, TokenId wordToken, TokenId stop,
                               uint16_t dictCount, const uint8_t* dictIds, TokStream& stream, TokenId* phraseEnd);

#ifdef NLP_TEST_HOOKS
// Replaces the look-ups, for tests; the reset puts the built-in ones back
// (verification through the word engine, the stored phrases of the listed
// dictionaries through the user-dictionary fetch).
void TokSetAbbrevLookupsForTest(const TokAbbrevLookups& lookups);
void TokResetAbbrevLookupsForTest();
// How many Thai spans the stream has made from the cuts of a segment so far.
uint32_t TokThaiCutsReadForTest();
#endif
const TokAbbrevLookups& TokCurrentAbbrevLookups();

}  // namespace nlp

#endif  // NLP_TOKENISE_STREAM_H
