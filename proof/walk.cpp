// The proof-reading walk of one sentence (module qomzd40a): each token of
// the sentence in token area B is read, passed over or checked by its kind
// and properties, and what is to be reported becomes a result token in the
// caller's output buffer (records.cpp). Called by the sentence loop
// (request.cpp).
//
// How a token is checked:
//   elisions and contraction suffixes        passed over
//   punctuation (a non-word of class 8)      passed over, not counted
//   other non-words (numbers, dates, ...)    an unknown result (class 255)
//   slash compounds, hyphenated words and    the whole, and when it is unknown
//   number ranges                            (or nothing analyses it) each part
//   Japanese words with word classes         their class bits
//   other words                              verification, analysis, and for an
//                                            unknown word decomposition
// A word over 255 bytes is unknown as a whole. The word number counts the
// words of the sentence that were not passed over.
//
// A word whose results do not fit in the output buffer leaves none: its
// result tokens are taken back and the walk stops at it with NLP_RC_FULL,
// so the continuation checks it again. A marker run (NLP_FN_PROOF_EXTENDED)
// is taken back and checked again as a whole in the same way.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "proof/proof_internal.h"
#include "base/session.h"
#include "tokens/token_properties.h"
#include "dict/engine.h"

namespace nlp {

namespace {

constexpr uint16_t kJapanese = 10564;
constexpr uint16_t kKorean = 11438;
constexpr uint16_t kChineseSimplified = 4029;
constexpr uint16_t kChineseTraditional = 4030;
constexpr uint16_t kTamil = 19124;

constexpr uint32_t kMaxAnalysedBytes = 64;   // longer words are unknown
constexpr uint32_t kMaxWordBytes = 255;      // longer tokens are unknown as a whole
constexpr uint32_t kJoinedFormBytes = 128;   // the joined base forms of a word's parts
constexpr uint16_t kMarkerResultKind = 5;
constexpr uint16_t kMarkerRunKind = 5;
constexpr uint16_t kMarkerKind6 = 6;

bool IsUcs2(const NlpSession& session) {
    return session.currentCodePage != nullptr && session.currentCodePage->codePage == NLP_CCSID_UCS2;
}

// The class table of the session code page when it has lead bytes of
// double-byte characters, else null.
const uint8_t* LeadByteTable(const NlpSession& session) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || (page->flags & kCpDoubleByte) == 0) return nullptr;
    return page->classTable;
}

// The properties of a sentence token that decide how it is checked, read
// in one walk of its property chain.
struct TokenMarks {
    bool elision = false;
    bool contraction = false;
    bool nonWord = false;
    bool classFlags = false;
    bool hyphenPos = false;
    bool range = false;
    bool slashPos = false;
    bool abbreviation = false;
    bool joined = false;
    const uint8_t* joinedText = nullptr;
    uint32_t joinedLength = 0;
};

TokenMarks ReadMarks(const NlpSession& session, const TokenNode& node) {
    TokenMarks m;
    TokenId id = node.firstProperty;
    for (uint32_t guard = 0; id != 0 && guard < kTokPoolLimit / sizeof(PropertyNodeLayout); ++guard) {
        PropertyNode property{};
        if (!TokLoadProperty(session, id, &property)) break;
        switch (property.code) {
            case NLP_TPROP_ELISION: m.elision = true; break;
            case NLP_TPROP_CONTRACTION: m.contraction = true; break;
            case NLP_TPROP_NON_WORD: m.nonWord = true; break;
            case NLP_TPROP_CLASS_FLAGS: m.classFlags = true; break;
            case NLP_TPROP_HYPHEN_POS: m.hyphenPos = true; break;
            case NLP_TPROP_RANGE: m.range = true; break;
            case NLP_TPROP_SLASH_POS: m.slashPos = true; break;
            case NLP_TPROP_ABBREVIATION: m.abbreviation = true; break;
            case NLP_TPROP_JOINED_TEXT:
                if (!m.joined) {
                    uint16_t length = 0;
                    m.joined = TokReadTextBlock(session, property.value, &m.joinedText, &length);
                    m.joinedLength = length;
                }
                break;
            default: break;
        }
        id = property.next;
    }
    return m;
}

uint16_t CharAt(const uint8_t* text, uint32_t at, uint32_t width) {
    return width == 2 ? get16be(text + at) : text[at];
}


TokenId FirstResultAfter(const NlpSession& session, TokenId anchor) {
    TokenId first = 0;
    return TokGetNext(session, anchor, &first) == NLP_RC_OK ? first : 0;
}

// The 0x4005 record of a result token.
uint8_t* WordRecordOf(const NlpSession& session, TokenId token) {
    TokenId property = 0;
    if (token == 0 || TokFindFirstProperty(session, token, NLP_TPROP_RESULT_WORD, &property) != NLP_RC_OK) return nullptr;
    uint16_t code = 0;
    uintptr_t value = 0;
    if (TokGetPropertyValue(session, property, &code, &value) != NLP_RC_OK) return nullptr;
    return reinterpret_cast<uint8_t*>(value);
}

// The base form a part contributes to its word's joined form: the text of
// its first 0x4006 record, else of its 0x4005 record; the part as written
// when it made no result token.
void PartBaseForm(const NlpSession& session, TokenId token, const uint8_t* part, uint32_t partLength,
                  const uint8_t** text, uint32_t* length) {
    *text = part;
    *length = partLength;
    if (token == 0) return;
    TokenId property = 0;
    uint16_t code = 0;
    uintptr_t value = 0;
    if (TokFindFirstProperty(session, token, NLP_TPROP_RESULT_BASE_FORM, &property) == NLP_RC_OK &&
        TokGetPropertyValue(session, property, &code, &value) == NLP_RC_OK) {
        PrfRecordText(reinterpret_cast<const uint8_t*>(value), NLP_TPROP_RESULT_BASE_FORM, text, length);
        return;
    }
    const uint8_t* record = WordRecordOf(session, token);
    if (record != nullptr) PrfRecordText(record, NLP_TPROP_RESULT_WORD, text, length);
}

// Appends `text` (and a separator before it, when given) to a joined form
// of at most kJoinedFormBytes; what does not fit is left out.
void AppendJoined(uint8_t* joined, uint32_t* length, const uint8_t* text, uint32_t textLength, uint16_t separator,
                  uint32_t separatorWidth) {
    if (separatorWidth != 0 && *length != 0) {
        if (*length + separatorWidth > kJoinedFormBytes) return;
        if (separatorWidth == 2) {
            put16be(joined + *length, separator);
        } else {
            joined[*length] = static_cast<uint8_t>(separator);
        }
        *length += separatorWidth;
    }
    const uint32_t n = std::min(textLength, kJoinedFormBytes - *length);
    std::memcpy(joined + *length, text, n);
    *length += n;
}

class Walk {
public:
    explicit Walk(PrfCall& call)
        : call_(call),
          session_(call.session),
          state_(call.state),
          options_(call.state.options),
          ucs2_(IsUcs2(call.session)),
          leadBytes_(ucs2_ ? nullptr : LeadByteTable(call.session)) {}

    uint16_t Sentence();

private:
    uint16_t Visit(TokenId token, const TokenNode& node, const TokenNode* next);
    uint16_t ReadToken(TokenId token, const TokenNode& node, const TokenNode* next);
    uint16_t SpanLength(const uint8_t* text, uint16_t length);

    bool IsPassOver(const TokenNode& node, const TokenMarks& marks);
    bool FindMarkerRun(TokenId token, const TokenNode& node);
    uint16_t MarkerRun(TokenId token, const TokenNode& node, const TokenMarks& marks);
    uint16_t UndoRun();
    void CloseRun();

    uint16_t CheckToken(TokenId token, const TokenNode& node, const TokenMarks& marks);
    uint16_t CheckTokenBody(TokenId token, const TokenNode& node, const TokenMarks& marks, bool* counted);
    uint16_t CheckWord(const uint8_t* text, uint32_t length);
    uint16_t AnalyseWord(const uint8_t* text, uint32_t length, int mode);
    uint16_t AnalyseUnknown(const uint8_t* text, uint32_t length, int mode, bool unbuildable);
    uint16_t UnknownWord(const uint8_t* text, uint32_t length, bool spellingRules);
    uint16_t CheckParts(const uint8_t* text, uint32_t length, uint16_t separator, bool slash, TokenId whole);
    uint16_t CheckHyphenated(const uint8_t* text, uint32_t length, uint16_t separator, bool slash);
    uint16_t CheckCompound(const uint8_t* text, uint32_t length);
    uint16_t JapaneseClass(TokenId token);

    uint16_t ResultToken(uint16_t kind, uint8_t classByte, const uint8_t* text, uint32_t length,
                         TokenId* token = nullptr, uint8_t** record = nullptr) {
        TokenId made = 0;
        uint8_t* madeRecord = nullptr;
        const uint16_t status =
            PrfAddResultToken(call_, kind, NLP_TPROP_RESULT_WORD, classByte, text, length, &made, &madeRecord);
        if (token != nullptr) *token = made;
        if (record != nullptr) *record = madeRecord;
        return status;
    }

    // The last result token of the output chain (its sentinel when it is
    // empty), which the state keeps.
    TokenId LastResult() const { return state_.lastResult; }
    // Takes back the result tokens after `anchor`.
    void FreeResultsAfter(TokenId anchor) {
        TokFreeChain(session_, anchor);
        state_.lastResult = anchor;
    }

    bool AlternativesMode() const {
        return options_.alternatives != 0 && options_.level == 0 && options_.related == 0 &&
               options_.wordInfo == 0 && options_.baseForms == 0;
    }
    bool FirstOfSentence() const { return state_.wordNumber == 0; }
    uint32_t WithoutFinalStop(const uint8_t* text, uint32_t length) const {
        if (ucs2_) return length >= 2 && get16be(text + length - 2) == state_.stopChar ? length - 2 : length;
        return length >= 1 && text[length - 1] == state_.stopChar ? length - 1 : length;
    }
    bool DigitsHyphensSlashes(const uint8_t* text, uint32_t length) const;
    uint32_t CapitalisedFirst(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t size) const;

    // Bytes of the character at `at`: two in UCS-2 and for a lead byte of a
    // double-byte code page with its trail byte, else one.
    uint32_t WidthAt(const uint8_t* text, uint32_t at, uint32_t length) const {
        if (ucs2_) return at + 1 < length ? 2 : 1;
        return leadBytes_ != nullptr && IsLeadByteOf(leadBytes_, text[at]) && at + 1 < length ? 2 : 1;
    }

    PrfCall& call_;
    NlpSession& session_;
    ProofState& state_;
    const PrfOptions& options_;
    // The session code page, which does not change while a sentence is walked.
    const bool ucs2_;
    const uint8_t* const leadBytes_;
};

uint16_t Walk::SpanLength(const uint8_t* text, uint16_t length) {
    const NlpRequest& request = call_.request;
    const uint32_t n = request.wordCount;
    if (text == nullptr || n == 0 || request.words == nullptr) return length;
    const char* at = reinterpret_cast<const char*>(text);
    // From the record of the last search on, the first that holds the text.
    uint32_t i = state_.recordHint < n ? state_.recordHint : 0;
    for (uint32_t k = 0; k < n; ++k) {
        const NlpWordRecord& record = request.words[i];
        if (record.text != nullptr && at >= record.text && at < record.text + record.length) {
            state_.recordHint = i;
            return static_cast<uint16_t>(std::min<uintptr_t>(length, record.text + record.length - at));
        }
        if (++i == n) i = 0;
    }
    return length;
}

// PrfReadToken: the current word of `token`; `next` is the token after it
// (null when its link names no token).
uint16_t Walk::ReadToken(TokenId token, const TokenNode& node, const TokenNode* next) {
    PrfWord& w = state_.currentWord;
    w = PrfWord{};
    w.token = token;
    w.kind = node.kind;
    w.flags = node.flags & (NLP_TOK_FLAG_TWO_BYTE | NLP_TOK_FLAG_SHIFT_OUT);
    w.components = (node.flags & NLP_TOK_FLAG_COMPOUND) != 0 ? TokCountComponents(session_, token) : 0;
    w.trailingBlanks = node.trailingBlanks;
    if (w.components != 0) {
        // A compound token's texts joined, in a buffer with room for the
        // text, two bytes a component and 3 more. The copy is tried first:
        // when the room is there it is not cut, and when it is not the
        // buffer grows to the room the text needs and the copy is made again.
        const uint32_t extra = 2 * w.components + 3;
        uint32_t written = 0;
        PrfBuffer* buffer = &state_.buffers[kPrfJoinedText];
        TokCopyText(session_, token, buffer->data, buffer->capacity, NLP_TOK_KIND_TEXT, &written);
        if (written + extra > buffer->capacity) {
            uint16_t total = 0;
            TokGetLength(session_, token, NLP_TOK_KIND_TEXT, &total);
            while (state_.buffers[kPrfJoinedText].capacity < total + extra) {
                const uint16_t status = PrfGrowBuffer(session_, state_, kPrfJoinedText);
                if (status != NLP_RC_OK) return status;
            }
            buffer = &state_.buffers[kPrfJoinedText];
            TokCopyText(session_, token, buffer->data, buffer->capacity, NLP_TOK_KIND_TEXT, &written);
        }
        w.text = buffer->data;
        w.length = written;
    } else {
        w.text = node.text;
        w.length = node.length;
    }
    w.span = node.text;
    w.spanLength = SpanLength(node.text, node.length);
    w.following = state_.blankChar;
    if (node.trailingBlanks == 0 && next != nullptr && next->kind != NLP_TOK_KIND_END && next->text != nullptr &&
        next->length != 0) {
        w.following = CharAt(next->text, 0, WidthAt(next->text, 0, next->length));
    }
    return NLP_RC_OK;
}

bool Walk::DigitsHyphensSlashes(const uint8_t* text, uint32_t length) const {
    for (uint32_t at = 0; at < length;) {
        const uint32_t width = WidthAt(text, at, length);
        const uint16_t c = CharAt(text, at, width);
        if (c != state_.hyphenChar && c != state_.slashChar && ChrClassOf(session_, c) != kClassDigit) return false;
        at += width;
    }
    return true;
}

// The word with its first letter made a capital (single-byte and UCS-2
// text); answers its length in `out`.
uint32_t Walk::CapitalisedFirst(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t size) const {
    const uint32_t n = std::min(length, size);
    std::memcpy(out, text, n);
    const CodePageSlot* page = session_.currentCodePage;
    if (n == 0 || page == nullptr) return n;
    if (ucs2_) {
        if (n < 2) return n;
        const uint16_t code = ChrGetSymbolCode(get16be(out), kUcs2Column);
        if (code >= 256 || WrdIsCapital(static_cast<uint8_t>(code)) || kCaseInverse[code] == code) return n;
        uint32_t written = 2;
        const uint16_t capital = CpToUcs2Cached(session_, kCaseInverse[code], &written);
        if (capital != 0) put16be(out, capital);
        return n;
    }
    const uint8_t code = page->toInternal[out[0]];
    if (code == 0 || WrdIsCapital(code) || kCaseInverse[code] == code) return n;
    const uint8_t byte = page->fromInternal[kCaseInverse[code]];
    if (byte != 0) out[0] = byte;
    return n;
}

// PrfIsPassOver.
bool Walk::IsPassOver(const TokenNode& node, const TokenMarks& marks) {
    if (node.kind != NLP_TOK_KIND_TEXT) return false;
    if (node.text != nullptr && node.length != 0) {
        const uint32_t width = WidthAt(node.text, 0, node.length);
        if (width == node.length) {
            const uint16_t c = CharAt(node.text, 0, width);
            if (c == state_.hyphenChar || c == state_.slashChar || c == state_.apostropheChar) return false;
        }
    }
    if (marks.nonWord && node.contentClass == kClassOther) return true;
    if (marks.abbreviation) return true;
    return marks.nonWord && marks.classFlags;
}

// PrfFindMarkerRun: a marker of kind 5 among the tokens written without
// blanks after `token`, before a blank or a passed-over token.
bool Walk::FindMarkerRun(TokenId token, const TokenNode& node) {
    TokenNode at = node;
    TokenId id = token;
    for (uint32_t guard = 0; guard < 4 * kTokPoolLimit / sizeof(TokenNodeLayout); ++guard) {
        if (at.trailingBlanks != 0) return false;
        TokenId next = 0;
        if (TokGetNext(session_, id, &next) != NLP_RC_OK || !TokLoad(session_, next, &at)) return false;
        id = next;
        if (at.kind == kMarkerRunKind) return true;
        if (at.kind == NLP_TOK_KIND_TEXT) {
            if (IsPassOver(at, ReadMarks(session_, at))) return false;
            continue;
        }
        if (at.kind != kMarkerKind6) return false;
    }
    return false;
}

void Walk::CloseRun() {
    if (!state_.run.active) return;
    state_.run.active = false;
    ++state_.wordNumber;
}

// Takes back what a marker run made in this call; the walk goes on (in the
// continuation) from the run's first token.
uint16_t Walk::UndoRun() {
    FreeResultsAfter(state_.run.anchor);
    state_.current = state_.run.start;
    state_.run = PrfMarkerRun{};
    return NLP_RC_FULL;
}

// PrfMarkerRun: a marker or a text token of a marker run.
uint16_t Walk::MarkerRun(TokenId token, const TokenNode& node, const TokenMarks& marks) {
    PrfMarkerRun& run = state_.run;
    state_.marks = PrfMarks{};
    if (node.kind == kMarkerRunKind || node.kind == kMarkerKind6) {
        const uint16_t status = ResultToken(kMarkerResultKind, 0xFF, node.text, node.length);
        if (status == NLP_RC_FULL && run.active) return UndoRun();
        return status;
    }
    if (!run.active) {
        run = PrfMarkerRun{};
        run.active = true;
        run.start = token;
        run.anchor = LastResult();
    }
    if (marks.joined) {
        run.length = std::min(marks.joinedLength, kPrfRunTextBytes);
        std::memcpy(run.text, marks.joinedText, run.length);
    } else if (node.text != nullptr) {
        const uint32_t n = std::min<uint32_t>(node.length, kPrfRunTextBytes - run.length);
        std::memcpy(run.text + run.length, node.text, n);
        run.length += n;
    }
    // The run's word result takes the text gathered so far.
    uint16_t status;
    if (run.result == 0) {
        status = ResultToken(NLP_TOK_KIND_RESULT, 0xFF, run.text, run.length, &run.result);
    } else {
        TokFreeProperties(session_, run.result, NLP_TPROP_RESULT_WORD, true);
        status = PrfAddResultProperty(call_, NLP_TPROP_RESULT_WORD, run.result, 0xFF, run.text, run.length, nullptr);
    }
    if (status == NLP_RC_FULL) return UndoRun();
    if (status != NLP_RC_OK) return status;
    if (node.trailingBlanks != 0) CloseRun();
    return NLP_RC_OK;
}

// One token of the sentence.
uint16_t Walk::Visit(TokenId token, const TokenNode& node, const TokenNode* next) {
    uint16_t status = ReadToken(token, node, next);
    if (status != NLP_RC_OK) return status;
    const TokenMarks marks = ReadMarks(session_, node);
    if (options_.function == NLP_FN_PROOF_EXTENDED) {
        const bool text = node.kind == NLP_TOK_KIND_TEXT;
        if (text && IsPassOver(node, marks)) {
            CloseRun();
        } else if ((text && state_.run.active) || node.kind == kMarkerRunKind || node.kind == kMarkerKind6) {
            return MarkerRun(token, node, marks);
        } else if (text && FindMarkerRun(token, node)) {
            return MarkerRun(token, node, marks);
        }
    }
    const bool text = node.kind == NLP_TOK_KIND_TEXT && node.text != nullptr && node.length != 0;
    if (text || (node.kind == NLP_TOK_KIND_SHIFT && state_.currentWord.components > 1)) return CheckToken(token, node, marks);
    if (node.kind == NLP_TOK_KIND_SENTENCE) {
        if (options_.function == NLP_FN_PROOF && options_.sentenceStarts != 0) {
            state_.marks = PrfMarks{};
            TokenId made = 0;
            status = PrfAddResultToken(call_, NLP_TOK_KIND_SENTENCE, NLP_TPROP_RESULT_SENTENCE, 0, nullptr, 0, &made, nullptr);
            if (status != NLP_RC_OK) return status;
        }
        ++state_.sentenceNumber;
        state_.wordNumber = 0;
    }
    return NLP_RC_OK;
}

// PrfCheckToken: the checks of one word; its results are taken back when it
// fails.
uint16_t Walk::CheckToken(TokenId token, const TokenNode& node, const TokenMarks& marks) {
    const TokenId anchor = LastResult();
    state_.marks = PrfMarks{};
    bool counted = false;
    const uint16_t status = CheckTokenBody(token, node, marks, &counted);
    state_.marks = PrfMarks{};
    if (status != NLP_RC_OK) {
        FreeResultsAfter(anchor);
        return status;
    }
    if (counted) ++state_.wordNumber;
    return NLP_RC_OK;
}

uint16_t Walk::CheckTokenBody(TokenId token, const TokenNode& node, const TokenMarks& marks, bool* counted) {
    const PrfWord& w = state_.currentWord;
    if (marks.elision || marks.contraction) return NLP_RC_OK;
    const bool punctuation = node.contentClass == kClassOther;
    if (marks.nonWord && (punctuation || marks.classFlags)) return NLP_RC_OK;
    *counted = true;
    if (w.length > kMaxWordBytes) return ResultToken(NLP_TOK_KIND_RESULT, 0xFF, w.text, w.length);

    const bool hyphenated = marks.hyphenPos || marks.range;
    const uint8_t* text = marks.joined ? marks.joinedText : w.text;
    const uint32_t length = marks.joined ? marks.joinedLength : w.length;
    if (marks.slashPos) {
        state_.marks.slash = true;
        state_.marks.hyphenated = hyphenated;
        return CheckHyphenated(text, length, state_.slashChar, true);
    }
    if (hyphenated) {
        state_.marks.hyphenated = true;
        return CheckHyphenated(text, length, state_.hyphenChar, false);
    }
    if (marks.nonWord) return ResultToken(NLP_TOK_KIND_RESULT, 0xFF, w.text, w.length);
    if (marks.classFlags) return JapaneseClass(token);
    const uint16_t status = CheckWord(text, length);
    if (status != NLP_RC_NOT_FOUND) return status;
    return UnknownWord(text, length, true);
}

// An unknown word: decomposed when it can be, else an unknown result with
// its spelling-changed form.
uint16_t Walk::UnknownWord(const uint8_t* text, uint32_t length, bool spellingRules) {
    if (options_.decompose != 0) {
        const uint16_t status = CheckCompound(text, length);
        if (status != NLP_RC_NOT_FOUND) return status;
    }
    uint16_t status = ResultToken(NLP_TOK_KIND_RESULT, 0xFF, text, length);
    if (status == NLP_RC_OK && spellingRules && call_.request.spellChangeRules != 0) {
        status = PrfApplySpellingRules(call_, text, length);
    }
    return status;
}

// PrfCheckWord.
uint16_t Walk::CheckWord(const uint8_t* text, uint32_t length) {
    const uint16_t language = session_.languageId;
    if (language == kKorean || language == kJapanese || language == kChineseSimplified ||
        language == kChineseTraditional) {
        return AnalyseWord(text, length, 0);
    }
    if (!AlternativesMode()) return AnalyseWord(text, length, 0);

    PrfStringList list{};
    const uint16_t status = PrfCollectAlternatives(call_, text, WithoutFinalStop(text, length), list);
    if (status != NLP_RC_OK && status != NLP_RC_NOT_FOUND) return status;
    if (list.count == 0) return NLP_RC_NOT_FOUND;
    if (!FirstOfSentence()) return AnalyseWord(text, length, 1);

    // The first word of a sentence: each alternative, in the caller's code
    // page; the first one's result is the word's.
    const CodePageSlot* page = session_.currentCodePage;
    for (uint32_t i = 0; i < list.count; ++i) {
        uint8_t bytes[2 * kPrfListStringBytes];
        uint32_t n = list.lengths[i];
        if (ucs2_) {
            CpBytesToUcs2(session_, bytes, list.texts[i], &n);
        } else {
            for (uint32_t k = 0; k < n; ++k) bytes[k] = page != nullptr ? page->fromInternal[list.texts[i][k]] : 0;
        }
        const uint16_t analysed = AnalyseWord(bytes, n, 1);
        if (analysed != NLP_RC_OK) return analysed;
    }
    return NLP_RC_OK;
}

// PrfAnalyseWord: verification first, then the analyses. Mode 1 makes a
// result without class bits for a word the verification does not know.
uint16_t Walk::AnalyseWord(const uint8_t* text, uint32_t length, int mode) {
    if (length > kMaxAnalysedBytes) return NLP_RC_NOT_FOUND;
    length = WithoutFinalStop(text, length);
    bool unbuildable = false;
    if (options_.verifyFirst != 0 && !DigitsHyphensSlashes(text, length)) {
        const uint16_t status = PrfVerifyWord(call_, text, length);
        if (status != NLP_RC_NOT_FOUND && status != NLP_RC_PARTIAL) return status;  // a known word: no result
        unbuildable = status == NLP_RC_PARTIAL;
    }
    return AnalyseUnknown(text, length, mode, unbuildable);
}

// The rest of PrfAnalyseWord for a word that verification did not accept
// (or that was not verified).
uint16_t Walk::AnalyseUnknown(const uint8_t* text, uint32_t length, int mode, bool unbuildable) {
    if (options_.analysisCount == 0 || unbuildable || mode == 1) {
        return ResultToken(NLP_TOK_KIND_RESULT, 0, text, length);
    }
    if (!state_.kinds.analysis) return NLP_RC_NOT_FOUND;

    const uint8_t* answer = nullptr;
    uint32_t size = 0;
    uint16_t status = PrfAnalyse(call_, text, length, FirstOfSentence(), &answer, &size);
    if (status == NLP_RC_NOTHING_FOUND || status == NLP_RC_NO_ENTRY || status == NLP_RC_NOT_FOUND) {
        return NLP_RC_NOT_FOUND;
    }
    if (status != NLP_RC_OK) return status;

    TokenId token = 0;
    uint8_t* record = nullptr;
    PrfAnalysisReader reader(answer, size, session_.languageId == kTamil);
    PrfAnalysisEntry entry{};
    while (reader.Next(&entry)) {
        const uint8_t bit = PrfClassBit(entry.classCode);
        if ((bit & state_.classMask) == 0) continue;
        if (token == 0) {
            status = ResultToken(NLP_TOK_KIND_RESULT, 0, text, length, &token, &record);
            if (status != NLP_RC_OK) return status;
        }
        PrfUpdateWordRecord(call_, record, bit);
        if (options_.baseForms != 0) {
            PrfFormReader forms(entry);
            const uint8_t* form = nullptr;
            uint32_t formLength = 0;
            while (forms.Next(&form, &formLength)) {
                status = PrfAddResultProperty(call_, NLP_TPROP_RESULT_BASE_FORM, token, bit, form, formLength, nullptr);
                if (status != NLP_RC_OK) return status;
            }
        }
    }
    if (token == 0) return NLP_RC_OK;  // analysed, but no class the level asks for
    if (options_.wordInfo != 0 && state_.kinds.wordInfo) {
        status = PrfWordInfo(call_, text, length, token);
        if (status != NLP_RC_OK) return status;
    }
    if (options_.related != 0 && state_.kinds.related) {
        status = PrfRelatedEntries(call_, text, length, token);
        if (status != NLP_RC_OK) return status;
    }
    state_.marks.analysisKind = kPrfKindAnalysed;
    PrfUpdateWordRecord(call_, record, 0);
    state_.result = token;
    if (call_.request.spellChangeRules != 0) return PrfApplySpellingRules(call_, text, length);
    return NLP_RC_OK;
}

// The parts of a hyphenated word (or of a slash compound) between its
// separators, each checked as a word; the whole word `whole` gets their
// base forms joined as its own base form.
uint16_t Walk::CheckParts(const uint8_t* text, uint32_t length, uint16_t separator, bool slash, TokenId whole) {
    const PrfMarks wholeMarks = state_.marks;
    uint8_t joined[kJoinedFormBytes];
    uint32_t joinedLength = 0;
    uint8_t lastClass = 0;
    uint32_t separatorWidth = 1;
    uint32_t part = 0;
    uint32_t start = 0;
    for (uint32_t at = 0; at <= length;) {
        const bool end = at >= length;
        const uint32_t width = end ? 0 : WidthAt(text, at, length);
        if (!end && CharAt(text, at, width) != separator) {
            at += width;
            continue;
        }
        if (!end) separatorWidth = width;
        ++part;
        const uint8_t* partText = text + start;
        const uint32_t partLength = at - start;
        start = at + width;
        if (partLength != 0) {
            state_.marks = wholeMarks;
            state_.marks.slash = false;
            state_.marks.hyphenated = false;
            state_.marks.hyphenPart = static_cast<uint8_t>(std::min<uint32_t>(part, 0xFF));
            state_.marks.analysisKind = kPrfKindNone;
            const TokenId anchor = LastResult();
            uint16_t status;
            bool innerHyphen = false;
            if (slash) {
                for (uint32_t k = 0; k < partLength; k += WidthAt(partText, k, partLength)) {
                    if (CharAt(partText, k, WidthAt(partText, k, partLength)) == state_.hyphenChar) {
                        innerHyphen = true;
                    }
                }
            }
            if (innerHyphen) {
                state_.marks.hyphenated = true;
                status = CheckHyphenated(partText, partLength, state_.hyphenChar, false);
            } else {
                status = CheckWord(partText, partLength);
                if (status == NLP_RC_NOT_FOUND) status = UnknownWord(partText, partLength, true);
            }
            if (status != NLP_RC_OK) return status;
            const TokenId made = FirstResultAfter(session_, anchor);
            const uint8_t* base = nullptr;
            uint32_t baseLength = 0;
            PartBaseForm(session_, made, partText, partLength, &base, &baseLength);
            AppendJoined(joined, &joinedLength, base, baseLength, separator, separatorWidth);
            lastClass = PrfWordRecordClass(WordRecordOf(session_, made));
        }
        if (end) break;
        at += width;
    }
    state_.marks = wholeMarks;
    if (AlternativesMode() || whole == 0) return NLP_RC_OK;
    return PrfAddResultProperty(call_, NLP_TPROP_RESULT_BASE_FORM, whole, lastClass, joined, joinedLength, nullptr);
}

// PrfCheckHyphenated and PrfCheckSlashCompound: the whole word, then its
// parts when it is unknown or nothing analyses it.
uint16_t Walk::CheckHyphenated(const uint8_t* text, uint32_t length, uint16_t separator, bool slash) {
    const TokenId anchor = LastResult();
    uint16_t status = CheckWord(text, length);
    TokenId whole = FirstResultAfter(session_, anchor);
    bool parts = false;
    if (status == NLP_RC_NOT_FOUND) {
        status = ResultToken(NLP_TOK_KIND_RESULT, 0xFF, text, length, &whole);
        if (status != NLP_RC_OK) return status;
        parts = true;
    } else if (status == NLP_RC_OK) {
        parts = options_.analysisCount == 0 && whole != 0;
    } else {
        return status;
    }
    if (!parts) return NLP_RC_OK;
    return CheckParts(text, length, separator, slash, whole);
}

// PrfCheckCompound: an unknown word decomposed into parts.
uint16_t Walk::CheckCompound(const uint8_t* text, uint32_t length) {
    if (!state_.kinds.decomposition || length > kMaxAnalysedBytes) return NLP_RC_NOT_FOUND;
    const uint8_t* answer = nullptr;
    uint32_t size = 0;
    uint16_t status = PrfDecompose(call_, text, length, &answer, &size);
    if (status != NLP_RC_OK) return status;

    // u16 count, then the first decomposition: u16 language id, u8 part
    // count, per part {start; kind; restored; entry length} and the entry.
    if (size < 5 || get16le(answer) == 0) return NLP_RC_NOT_FOUND;
    const uint32_t parts = answer[4];
    const PrfMarks wordMarks = state_.marks;
    state_.marks.analysisKind = kPrfKindDecomposed;
    state_.marks.partCount = static_cast<uint8_t>(parts);
    state_.marks.partIndex = 1;
    TokenId whole = 0;
    status = ResultToken(NLP_TOK_KIND_RESULT, 0xFF, text, length, &whole);
    if (status == NLP_RC_OK && call_.request.spellChangeRules != 0) status = PrfApplySpellingRules(call_, text, length);
    if (status != NLP_RC_OK) return status;
    const PrfMarks decomposedMarks = state_.marks;

    // Parts keep the capital of the word's first letter.
    const CodePageSlot* page = session_.currentCodePage;
    bool capital = false;
    if (page != nullptr && length != 0) {
        const uint16_t first = ucs2_ ? ChrGetSymbolCode(get16be(text), kUcs2Column)
                                                : page->toInternal[text[0]];
        capital = first < 256 && WrdIsCapital(static_cast<uint8_t>(first));
    }
    uint8_t joined[kJoinedFormBytes];
    uint32_t joinedLength = 0;
    uint8_t lastClass = 0;
    uint32_t at = 5;
    for (uint32_t k = 1; k <= parts; ++k) {
        if (at + 4 > size) break;
        const uint32_t entryLength = answer[at + 3];
        if (at + 4 + entryLength > size) break;
        const uint8_t* entry = answer + at + 4;
        at += 4 + entryLength;
        if (entryLength == 0) continue;
        uint8_t partText[2 * kMaxAnalysedBytes + 2];
        const uint32_t partLength = capital ? CapitalisedFirst(entry, entryLength, partText, sizeof partText)
                                            : std::min<uint32_t>(entryLength, sizeof partText);
        if (!capital) std::memcpy(partText, entry, partLength);
        state_.marks = wordMarks;
        state_.marks.decompositionPart = static_cast<uint8_t>(k);
        state_.marks.analysisKind = kPrfKindDecomposing;
        const TokenId anchor = LastResult();
        status = CheckWord(partText, partLength);
        if (status == NLP_RC_NOT_FOUND) status = ResultToken(NLP_TOK_KIND_RESULT, 0xFF, partText, partLength);
        if (status != NLP_RC_OK) return status;
        const TokenId made = FirstResultAfter(session_, anchor);
        const uint8_t* base = nullptr;
        uint32_t baseLength = 0;
        PartBaseForm(session_, made, partText, partLength, &base, &baseLength);
        AppendJoined(joined, &joinedLength, base, baseLength, 0, 0);
        lastClass = PrfWordRecordClass(WordRecordOf(session_, made));
    }
    state_.marks = decomposedMarks;
    status = PrfAddResultProperty(call_, NLP_TPROP_RESULT_BASE_FORM, whole, lastClass, joined, joinedLength, nullptr);
    state_.marks = wordMarks;
    return status;
}

// PrfJapaneseClass: the word classes of a Japanese word. The values of its
// NLP_TPROP_CLASS_FLAGS properties (the post-processor's segment numbers)
// give its class bits through the token store's class table; none, no
// result. Without a class mask (level 5) every such word gets a result;
// with one (levels 0-4) only a word whose bits meet the mask. The record
// holds the word's bits as the table gives them, so a word of the classes
// that stand for every class (0xFF) is reported at every level, as an
// unknown word is on the analysis road.
uint16_t Walk::JapaneseClass(TokenId token) {
    uint32_t bits = 0;
    if (TokOrClassFlags(session_, token, &bits) != NLP_RC_OK) return NLP_RC_OK;
    bits &= 0xFF;
    if (bits == 0) return NLP_RC_OK;
    if (state_.classMask != 0 && (bits & state_.classMask) == 0) return NLP_RC_OK;
    const PrfWord& w = state_.currentWord;
    return ResultToken(NLP_TOK_KIND_RESULT, static_cast<uint8_t>(bits), w.text, w.length);
}

// The sentence's tokens in order, each node read once: the walk changes
// nothing in token area B.
uint16_t Walk::Sentence() {
    TokenId token = state_.current;
    TokenNode node{};
    if (token != 0 && !TokLoad(session_, token, &node)) return ErrInternal(session_, kPrfWalkLinkBroken);
    for (uint32_t guard = 0; token != 0 && guard < kTokPoolLimit; ++guard) {
        if (node.kind == NLP_TOK_KIND_END) break;
        state_.current = token;
        TokenNode next{};
        const bool linked = TokLoad(session_, node.next, &next);
        const uint16_t status = Visit(token, node, linked ? &next : nullptr);
        if (status != NLP_RC_OK) return status;
        if (!linked) return ErrInternal(session_, kPrfWalkLinkBroken);
        if (next.kind == NLP_TOK_KIND_END) break;
        token = node.next;
        node = next;
    }
    CloseRun();
    state_.current = 0;
    return NLP_RC_OK;
}

}  // namespace

uint16_t PrfWalkSentence(PrfCall& call) {
    Walk walk(call);
    return walk.Sentence();
}

}  // namespace nlp
