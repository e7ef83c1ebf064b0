// The token recognisers and joiners that the per-language token handlers
// (tokenise/language_handlers.cpp) run on the tokens of a sentence: numbers,
// money amounts, ordinals and Roman numerals (recognise_numbers.cpp), dates,
// times and telephone numbers (recognise_dates.cpp), contractions, elisions
// and slash compounds (recognise_words.cpp), the text blocks of joined words
// (joined_text.cpp) and the hyphen joiners (join_hyphens.cpp).
//
// Every recogniser and joiner answers NLP_RC_OK (the token is its kind, or
// the join was made), NLP_RC_NO_MATCH (not this case: the handler tries the
// next one) or an error that stops the post-processing of the sentence
// (NLP_RC_FULL when the token area has no room, NLP_RC_NO_MEMORY when the
// heap has none). A recogniser that does not recognise its token leaves it
// as it found it: it takes off only the properties it added itself.
//
// Characters are read decoded (TokReadChars): one byte, or two in UCS-2, in
// two-byte text and after a lead byte, each with its symbol code and class.
// Positions and lengths given to properties are in bytes of the token's text.
#ifndef NLP_TOKENISE_RECOGNISERS_H
#define NLP_TOKENISE_RECOGNISERS_H

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "nlp.h"
#include "tables/elision_lists.h"
#include "text/char_class.h"
#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;
struct TokHandlerContext;

// Symbol codes the recognisers look for (codes below 256 are internal
// letter codes); those text/char_class.h names come from there.
constexpr uint16_t kSymApostrophe = kInternalApostrophe;
constexpr uint16_t kSymHyphenMinus = kInternalSeparator;
constexpr uint16_t kSymFullStop = kSymbolFullStop;
constexpr uint16_t kSymDigitZero = kSymbolFirstDigit;
constexpr uint16_t kSymDigitNine = kSymbolLastDigit;
constexpr uint16_t kSymOpeningParenthesis = 75;
constexpr uint16_t kSymColon = 79;
constexpr uint16_t kSymSoftHyphen = kSymbolSoftHyphen;
constexpr uint16_t kSymDollar = 114;
constexpr uint16_t kSymComma = 155;
constexpr uint16_t kSymClosingParenthesis = kSymbolClosingParenthesis;
constexpr uint16_t kSymSlash = 190;
constexpr uint16_t kSymCent = 259;
constexpr uint16_t kSymLetterZero = 0;   // the letter code whose byte ends a word record
// Lower-case letters the recognisers name (a capital is its code + 128).
constexpr uint16_t kLetterD = 4;
constexpr uint16_t kLetterH = 8;
constexpr uint16_t kLetterL = 12;
constexpr uint16_t kLetterM = 13;
constexpr uint16_t kLetterN = 14;
constexpr uint16_t kLetterR = 18;
constexpr uint16_t kLetterS = 19;
constexpr uint16_t kLetterT = 20;
constexpr uint16_t kLetterV = 22;
constexpr uint16_t kLetterE = 5;
constexpr uint16_t kCapitalOffset = 128;

// Reduced character classes of a decoded character (text/char_class.h).
constexpr uint8_t kChLower = kClassLower;
constexpr uint8_t kChUpper = kClassUpper;
constexpr uint8_t kChDigit = kClassDigit;
constexpr uint8_t kChOther = kClassOther;
constexpr uint8_t kChBlank = kClassBlank;

// Bytes a TokText holds without the heap: the characters and bytes of a
// text of some 40 characters.
constexpr size_t kTokTextInlineBytes = 512;

// One decoded character of a token's text.
struct TokChar {
    uint16_t symbol = 0;  // symbol code
    uint8_t cls = 0;      // kCh*
    uint8_t width = 0;    // bytes
    uint32_t offset = 0;  // 0-based byte offset in the text
};

// A token's text (a compound token: its text components one after another)
// and its characters. The lists live in a buffer of the object itself while
// they fit (words are short), so that reading a token's text costs no heap.
class TokText {
    alignas(TokChar) std::byte inline_[kTokTextInlineBytes];
    std::pmr::monotonic_buffer_resource arena_{inline_, sizeof inline_};

public:
    TokText() = default;
    TokText(const TokText&) = delete;
    TokText& operator=(const TokText&) = delete;

    std::pmr::vector<uint8_t> bytes{&arena_};
    std::pmr::vector<TokChar> chars{&arena_};
    uint32_t Length() const { return static_cast<uint32_t>(bytes.size()); }
    bool IsDigit(size_t i) const { return chars[i].cls == kChDigit; }
    bool IsLetter(size_t i) const { return chars[i].cls == kChLower || chars[i].cls == kChUpper; }
    uint16_t Symbol(size_t i) const { return chars[i].symbol; }
    // The symbol with capitals folded to lower case.
    uint16_t Lower(size_t i) const;
};

// Room on the stack for the short-lived lists of one recogniser call (a
// joined word's spelling, the tokens and hyphens of a join): the lists are
// made on it while they fit and on the heap beyond, so that a join costs no
// heap allocation for an ordinary word.
template <size_t Bytes>
class TokScratch {
    alignas(std::max_align_t) std::byte inline_[Bytes];
    std::pmr::monotonic_buffer_resource arena_{inline_, sizeof inline_};

public:
    TokScratch() = default;
    TokScratch(const TokScratch&) = delete;
    TokScratch& operator=(const TokScratch&) = delete;
    std::pmr::memory_resource* resource() { return &arena_; }
};

// A spelling in the making, with room for an ordinary word of its own.
class TokBytes {
    TokScratch<256> scratch_;

public:
    std::pmr::vector<uint8_t> bytes{scratch_.resource()};
};

// Calls read(piece) for each piece of the token's text as the recognisers
// read it: a token without component links (one whose chain cannot be read
// counts as such) is its own text; a compound token's text components, in
// text order. Pieces without text are skipped. False when the token or a
// component names no node.
template <typename Read>
bool TokForEachTextPiece(const NlpSession& session, TokenId token, Read read) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node) return false;
    auto visit = [&](TokenRef piece, bool component) {
        if ((component && piece.kind() != NLP_TOK_KIND_TEXT) || piece.text() == nullptr || piece.length() == 0) return;
        read(piece);
    };
    if (!node.compound() || TokCountComponents(session, token) == 0) {
        visit(node, false);
        return true;
    }
    // One walk along the component links (the chain ends: it was counted).
    bool whole = true;
    tokstore::WalkChain(view, token, [&](TokenId, PropertyRef link, bool isLink) {
        if (!isLink || !whole) return;
        const TokenRef piece = view.Token(link.component());
        whole = static_cast<bool>(piece);
        if (whole) visit(piece, true);
    });
    return whole;
}

// Reads the token's text and decodes it. False when the token names no node.
bool TokReadChars(const NlpSession& session, TokenId token, TokText* text);
// The bytes of TokReadChars alone, undecoded.
bool TokReadBytes(const NlpSession& session, TokenId token, std::pmr::vector<uint8_t>* bytes);

// As TokReadChars and a look at the result: *one when the text is exactly
// one character, which is then *ch. False when TokReadChars fails.
bool TokReadOneChar(const NlpSession& session, TokenId token, TokChar* ch, bool* one);

// The first character of TokReadChars (*any false when the text has
// none), without reading the rest. False when TokReadChars fails.
bool TokReadFirstChar(const NlpSession& session, TokenId token, TokChar* ch, bool* any);

// The last character of a text as TokDecodeChars decodes it (false when the
// text has none). A single-byte text without a lead byte, and a UCS-2 text
// of whole characters, are read from their end; any other is decoded.
bool TokLastChar(const NlpSession& session, const uint8_t* bytes, uint32_t length, bool wide, TokChar* last);
// The last character of a text (decoded as TokDecodeChars decodes it) whose
// symbol is `symbol`; false when there is none.
bool TokFindLastSymbol(const NlpSession& session, const uint8_t* bytes, uint32_t length, bool wide, uint16_t symbol,
                       TokChar* found);

// A symbol with capitals folded to lower case (as TokText::Lower).
uint16_t TokLowerSymbol(uint16_t symbol);

// False only when the token's text cannot be one character: a simple token
// of more than two bytes. Recognisers that look for a single sign ask it
// before they read and decode the text.
bool TokMayBeOneChar(const NlpSession& session, TokenId token);

// Decodes a text under the current code page; `wide` reads two bytes per
// character throughout.
void TokDecodeChars(const NlpSession& session, const uint8_t* bytes, uint32_t length, bool wide,
                    std::pmr::vector<TokChar>* chars);

// The properties a recogniser added to one token, so that it can take them
// off again (and only them) when it does not recognise the token after all.
class TokPropertyLog {
public:
    TokPropertyLog(NlpSession& session, TokenId token) : session_(session), token_(token) {}
    // A log answers for the properties it added: a copy would take them off twice.
    TokPropertyLog(const TokPropertyLog&) = delete;
    TokPropertyLog& operator=(const TokPropertyLog&) = delete;
    // Adds a first property (directly after the component links).
    uint16_t Add(uint16_t code, uintptr_t value);
    // Adds it only when the token does not carry the code yet.
    uint16_t AddIfAbsent(uint16_t code, uintptr_t value);
    // Takes off every property added through this log, newest first.
    void Rollback();
    bool Empty() const { return count_ == 0; }

private:
    // The codes added, in order: the first kKept in the log itself (a
    // recogniser adds a few), the rest on the heap.
    static constexpr size_t kKept = 8;
    void Record(uint16_t code);
    uint16_t CodeAt(size_t i) const { return i < kKept ? kept_[i] : more_[i - kKept]; }

    NlpSession& session_;
    TokenId token_ = 0;
    uint16_t kept_[kKept] = {};
    size_t count_ = 0;
    std::vector<uint16_t> more_;
};

bool TokHasProperty(const NlpSession& session, TokenId token, uint16_t code);
// Takes off every property of each code.
void TokRemoveCodes(NlpSession& session, TokenId token, const uint16_t* codes, size_t count);
// Takes off all the token's properties (component links stay) and clears
// its flags 8, 16 and 32.
void TokStripProperties(NlpSession& session, TokenId token);

// The text tokens before and after `token` within the sentence from `first`
// to `last` (0 when there is none).
TokenId TokPrevTextToken(const NlpSession& session, TokenId token, TokenId first);
TokenId TokNextTextToken(const NlpSession& session, TokenId token, TokenId last);
// The chain neighbour, 0 at the sentinel.
TokenId TokChainNext(const NlpSession& session, TokenId token);
TokenId TokChainPrev(const NlpSession& session, TokenId token);

// Joins the tokens from `from` to `to` (chain order) into one token: *out
// the joined token; a slot naming `to` (or `from`) is moved to it.
uint16_t TokJoinRange(NlpSession& session, TokenId from, TokenId to, TokenId* out, TokenId* last);

// ---- Numbers, amounts, ordinals, Roman numerals (recognise_numbers.cpp) ----

// What the number rule found in a run of characters.
struct TokNumberScan {
    bool digitsOnly = false;
    uint32_t decimalPos = 0;  // 1-based byte position in the scanned text, 0 none
    uint32_t groups = 0;
    bool badGrouping = false;
    bool range = false;
};

// The number rule over characters [begin, end) of `text`: decimal and group
// mark symbols as the language uses them. A range's left part gets its own
// properties through `log`. NLP_RC_OK with *scan filled, NLP_RC_NO_MATCH, or
// an error of adding a property.
uint16_t TokScanNumber(const TokText& text, size_t begin, size_t end, uint16_t decimalMark, uint16_t groupMark,
                       uint32_t positionBase, TokPropertyLog& log, TokNumberScan* scan);

// The number recogniser over characters [begin, end) of the token's text
// (the whole text when end is 0); positions count from `positionBase` bytes
// before the range. Properties only for codes the token does not carry.
uint16_t TokRecogniseNumber(NlpSession& session, TokenId token, const TokText& text, size_t begin, size_t end,
                            uint16_t decimalMark, uint16_t groupMark, TokPropertyLog& log, TokNumberScan* scan = nullptr);
uint16_t TokRecogniseNumberToken(NlpSession& session, TokenId token, uint16_t decimalMark, uint16_t groupMark);
uint16_t TokRecogniseDollars(NlpSession& session, TokenId token);
// The same on the token's text as TokReadChars read it (for a caller that
// tries several recognisers on one token that none of them has changed).
uint16_t TokRecogniseNumberTokenIn(NlpSession& session, TokenId token, const TokText& text, uint16_t decimalMark,
                                   uint16_t groupMark);
uint16_t TokRecogniseDollarsIn(NlpSession& session, TokenId token, const TokText& text);
// The cent sign in *current after a number: joins them, *current the amount.
uint16_t TokRecogniseCents(NlpSession& session, TokenId* current, TokenId previous, TokenId* last);
uint16_t TokRecogniseOrdinal(NlpSession& session, TokenId token);
uint16_t TokRecogniseRoman(NlpSession& session, TokenId token);

// ---- Dates, times, telephone numbers (recognise_dates.cpp) -----------------

uint16_t TokRecogniseDate(NlpSession& session, TokenId token);
uint16_t TokRecogniseTime(NlpSession& session, TokenId token);
// May join an area code in parentheses before it: *current the joined token.
uint16_t TokRecognisePhone(NlpSession& session, TokenId* current, TokenId first, TokenId* last);
// The same on the token's text as TokReadChars read it (see
// TokRecogniseNumberTokenIn).
uint16_t TokRecogniseDateIn(NlpSession& session, TokenId token, const TokText& text);
uint16_t TokRecogniseTimeIn(NlpSession& session, TokenId token, const TokText& text);
uint16_t TokRecognisePhoneIn(NlpSession& session, TokenId* current, TokenId first, TokenId* last, const TokText& text);

// ---- Contractions, elisions, slash compounds (recognise_words.cpp) --------

// The slots of the sentence a joiner works in, and the handler to run on
// the parts it makes.
struct TokHandlerCall {
    TokenId* current = nullptr;
    TokenId* first = nullptr;
    TokenId* last = nullptr;
    uint32_t row = 0;
    TokHandlerContext* context = nullptr;
    NlpSession* session = nullptr;
    // Runs the row's handler on the token in *slot.
    uint16_t RunHandler(TokenId* slot) const;
};

uint16_t TokSplitContraction(const TokHandlerCall& call);
uint16_t TokJoinApostropheS(const TokHandlerCall& call, TokenId previous, TokenId next);

// One elision list: sorted rows of prefixes in the internal letter code.
using TokElisionRow = ElisionPrefix;
struct TokElisionList {
    const TokElisionRow* rows = nullptr;
    uint16_t count = 0;
    uint16_t shortest = 0;
    uint16_t longest = 0;
};
uint16_t TokSplitElision(const TokHandlerCall& call, const TokElisionList& list);
uint16_t TokSplitElisionFrench(const TokHandlerCall& call);
uint16_t TokSplitElisionItalian(const TokHandlerCall& call);
uint16_t TokSplitElisionCatalan(const TokHandlerCall& call);

// What a join of a slash compound leaves for the join of a slash that
// follows the compound directly (the English handlers' run of punctuation
// joins, tokenise/language_handlers.cpp), which continues the compound.
struct TokSlashCompound {
    TokenId token = 0;                   // the compound, 0 before a join
    const uint8_t* spelling = nullptr;   // its spelling: the text of its joined-text block
    size_t length = 0;
    // Its property chain begins with the joined text and the last part and
    // holds neither code further on (a simple token whose slashes had no
    // properties): the next join may rewrite those two nodes in place.
    bool leadingBlocks = false;
    bool noContraction = false;  // its chain holds no contraction
};
// Joins previous, the slash in *call.current and next into a slash
// compound. `made` (null: none) is what the join before left; a join
// updates it, and takes the compound's spelling from it when previous is
// that compound.
uint16_t TokJoinSlashCompound(const TokHandlerCall& call, TokenId previous, TokenId next,
                              TokSlashCompound* made = nullptr);

// ---- Text blocks of joined words (joined_text.cpp) ------------------------

// Group flags of the parts of a joined word.
constexpr uint8_t kPartKeptHyphen = 0xa0;    // the hyphen after the part stays
constexpr uint8_t kPartDroppedHyphen = 0xc0; // the part runs on into the next one
constexpr uint8_t kPartLast = 0;

// One part of a joined word: its text, and what stands after it.
struct TokPart {
    const uint8_t* text = nullptr;
    uint16_t length = 0;
    uint8_t groupFlags = 0;
    uint8_t following = 0;  // the byte of the character after the part
};

// NLP_TPROP_JOINED_TEXT (flag 16) spelling the parts, each kept hyphen written
// as `hyphen`, the block as long as the bytes written; with a kept hyphen
// also NLP_TPROP_HYPHEN_POS (the 1-based position of the last kept hyphen) and
// NLP_TPROP_LAST_PART (the text after it; flag 32). With `spellWhole` false only
// the last two.
uint16_t TokSetJoinedText(NlpSession& session, TokenId token, const std::vector<TokPart>& parts,
                          const std::vector<uint8_t>& hyphen, bool spellWhole = true);
// As TokSetJoinedText, each run of parts joined by dropped hyphens rebuilt
// by dehyphenation when the dictionaries change its spelling.
uint16_t TokSetDehyphenatedText(TokHandlerContext& context, NlpSession& session, TokenId token,
                                const std::vector<TokPart>& parts, const std::vector<uint8_t>& hyphen);
// NLP_TPROP_HYPHEN_POS and NLP_TPROP_LAST_PART (flag 32) from the last hyphen-minus
// of the token's text; nothing when it has none.
uint16_t TokSetLastPartAfterHyphen(NlpSession& session, TokenId token);

// ---- Hyphen joiners and the word operations (join_hyphens.cpp) -------------

uint16_t TokJoinHyphenated(const TokHandlerCall& call, TokenId previous, TokenId next);
uint16_t TokJoinHyphenatedPlain(const TokHandlerCall& call, TokenId previous);

// Verification (engine operation 8) of `records` with the context's
// dictionaries; each record's status is the engine's answer for it. The
// operation's not-found answers count as NLP_RC_OK.
uint16_t TokVerifyParts(TokHandlerContext& context, NlpSession& session, std::vector<NlpWordRecord>& records);
// Dehyphenation (engine operation 11) of `records` into the context's result
// buffer. NLP_RC_SPELLING_CHANGED with the rebuilt word in *word; any other
// answer leaves *word empty. NLP_RC_LOAD_NO_MEMORY when the buffer cannot be
// had.
uint16_t TokDehyphenateParts(TokHandlerContext& context, NlpSession& session, std::vector<NlpWordRecord>& records,
                             std::vector<uint8_t>* word);

// The word operations the hyphen joiners call; tests put doubles in.
struct TokWordOps {
    uint16_t (*verify)(NlpSession& session, NlpRequest& request, int form) = nullptr;
    uint16_t (*dehyphenate)(NlpSession& session, NlpRequest& request) = nullptr;
};
#ifdef NLP_TEST_HOOKS
void TokSetWordOpsForTest(const TokWordOps& ops);
void TokResetWordOpsForTest();
#endif

// At most this many uncertain hyphens are settled by trying their settings;
// any beyond them are kept.
constexpr uint32_t kMaxTriedHyphens = 10;

}  // namespace nlp

#endif  // NLP_TOKENISE_RECOGNISERS_H
