// What the proof-reading files share: the session's ProofState, the call
// context, and the steps one file offers the others. Not for use outside
// proof/.
//
//   request.cpp   the request checks, the state and its buffers, the
//                 sentence loop (PrfCheckText, PrfRun)
//   walk.cpp      the token walk and the word checks
//   records.cpp   result tokens, their records and record texts
//   services.cpp  verification, decomposition and the lookup services
//   verdicts.cpp  the verdicts of the words a call has verified
#ifndef NLP_PROOF_PROOF_INTERNAL_H
#define NLP_PROOF_PROOF_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "dict/verdict_store.h"
#include "proof/proof.h"
#include "tokens/token_store.h"
#include "dict/dictionary.h"
#include "nlp.h"

namespace nlp {

// ---- Result buffers --------------------------------------------------------

// The categories of the state's growable buffers.
enum PrfCategory : int {
    kPrfAnalysis = 1,       // analysis results of the lookup
    kPrfInfo = 2,           // word information and related entries
    kPrfDecomposition = 3,  // decompositions of unknown words
    kPrfSentence = 4,       // the sentence's tokens: token area B
    kPrfResultText = 5,     // record texts in normalised spelling
    kPrfJoinedText = 6,     // the joined texts of compound tokens
};
constexpr int kPrfCategoryCount = 6;

struct PrfBuffer {
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
};

// ---- Options and state -------------------------------------------------------

// The options of a request, saved by a new request; a continuation must
// bring the same ones.
struct PrfOptions {
    uint16_t function = 0;
    uint8_t level = 0;           // 0xce
    uint8_t verifyFirst = 0;     // 0xd4
    uint8_t normalised = 0;      // 0x130
    uint8_t decompose = 0;       // 0xd8
    uint8_t baseForms = 0;       // 0xda
    uint8_t wordInfo = 0;        // 0xd9 (0x301), else 0
    uint8_t related = 0;         // 0xd6 (0x301), else 0
    uint8_t sentenceStarts = 0;  // 0xd2 (0x300), else 0
    uint8_t alternatives = 0;    // 0xd1
    uint16_t analysisCount = 0;  // 0x74
    uint8_t analysisDicts[kMaxDicts] = {};  // 0xdc
    uint16_t verifyCount = 0;  // 0x8c
    uint8_t verifyDicts[kMaxDicts] = {};  // 0xf0
};

// What the analysis dictionaries offer.
struct PrfDictKinds {
    bool analysis = false;       // grammatical information (slot flag 0x20)
    bool wordInfo = false;       // ... with word information (not an engine language)
    bool related = false;        // related entries (flag 4)
    bool decomposition = false;  // decomposition (flag 0x10)
    bool flag8 = false;          // slot flag 8
};

// The word being checked, read from its sentence token.
struct PrfWord {
    TokenId token = 0;              // in area B
    uint16_t kind = 0;
    uint16_t flags = 0;             // token flags kept on the result tokens (two-byte, shift-out)
    uint32_t components = 0;
    const uint8_t* text = nullptr;  // the word's text (a compound token's texts joined)
    uint32_t length = 0;            // never cut: a longer word is unknown as a whole
    const uint8_t* span = nullptr;  // the result tokens' text: the word in the caller's input
    uint16_t spanLength = 0;
    uint16_t trailingBlanks = 0;
    uint16_t following = 0;         // the character after it (the code page's blank after a blank)
};

// How the records of the current word are marked (the flags byte of its
// 0x4005 records and the extension bytes).
struct PrfMarks {
    bool slash = false;             // a slash compound
    bool hyphenated = false;        // a hyphenated word or number range
    uint8_t decompositionPart = 0;  // 1-based part of a decomposed word, 0 none
    uint8_t hyphenPart = 0;         // 1-based part of a hyphenated word or slash compound, 0 none
    uint8_t partCount = 0;          // of a decomposed word
    uint8_t partIndex = 0;
    uint8_t analysisKind = 0;       // kPrfKind*
};
constexpr uint8_t kPrfKindNone = 0;
constexpr uint8_t kPrfKindAnalysed = 1;
constexpr uint8_t kPrfKindDecomposing = 2;
constexpr uint8_t kPrfKindDecomposed = 3;

// A marker run of NLP_FN_PROOF_EXTENDED: a word broken by inline markers.
constexpr uint32_t kPrfRunTextBytes = 255;
struct PrfMarkerRun {
    bool active = false;
    TokenId start = 0;        // its first sentence token (area B)
    TokenId result = 0;       // its word's result token (area A), 0 none yet
    TokenId anchor = 0;       // the last result token before the run
    uint32_t length = 0;
    uint8_t text[kPrfRunTextBytes + 1] = {};
};

struct PrfCall;
struct PrfVerdicts;

struct ProofState {
    PrfBuffer buffers[kPrfCategoryCount + 1];  // by category; [0] unused
    NlpWordRecord wordRecord = {};  // the one word the word services are given
    NlpWordRecord* word = nullptr;  // points at wordRecord
    PrfOptions options;

    // The walk.
    TokenId current = 0;                  // area B token the walk goes on from; 0 between sentences
    bool started = false;                 // the request has tokenised its first sentence
    uint32_t sentenceNumber = 0;
    uint32_t wordNumber = 0;
    uint8_t tokeniserMore = 0;
    NlpWordRecord* stopRecord = nullptr;  // where the tokeniser stopped
    const char* stopText = nullptr;
    PrfWord currentWord;
    PrfMarks marks;
    TokenId result = 0;                   // the result token the current word's records go to
    TokenId lastResult = 0;               // the output chain's last token (its sentinel when empty)
    PrfMarkerRun run;

    // The characters of the session code page (two-byte values in UCS-2).
    uint16_t hyphenChar = 0;
    uint16_t blankChar = 0;
    uint16_t slashChar = 0;
    uint16_t stopChar = 0;
    uint16_t apostropheChar = 0;

    uint8_t classMask = 0;
    PrfDictKinds kinds;
    PrfCall* call = nullptr;   // the request being served; null between requests
    uint32_t recordHint = 0;   // where the search for a caller's record starts
    PrfVerdicts* verdicts = nullptr;  // made by the first call that keeps verdicts
};

// One call of PrfCheckText.
struct PrfCall {
    NlpSession& session;
    NlpRequest& request;
    ProofState& state;
    // The verification request of this call's words, made at its first
    // word (PrfVerifyWord): only the word changes from one to the next.
    NlpRequest verify{};
    bool verifyReady = false;
    // The verdicts this call keeps (the state's, forgotten at its start);
    // null when it keeps none.
    PrfVerdicts* verdicts = nullptr;
};

// ---- Error sites ---------------------------------------------------------------

constexpr ErrorSite kPrfSetUpFailed{214, "qomzc40a"};
constexpr ErrorSite kPrfPoolFailed{236, "qomzc40a"};
constexpr ErrorSite kPrfWalkLinkBroken{388, "qomzd40a"};
constexpr ErrorSite kPrfBadCategory{142, "qomzs40a"};
constexpr ErrorSite kPrfBadRecordCode{305, "qomzs40a"};
constexpr ErrorSite kPrfChainBroken{318, "qomzs40a"};
constexpr ErrorSite kPrfDecomposeFailed{96, "qomzf40a"};
constexpr ErrorSite kPrfVerifyFailed{64, "qomzh40a"};
constexpr ErrorSite kPrfAnalyseFailed{118, "qomzi40a"};

// ---- request.cpp -----------------------------------------------------------

// Grows the buffer of `category` by its step (reallocation; the sentence
// buffer is registered again as token area B). Answers NLP_RC_OK,
// NLP_RC_NO_MEMORY (the old buffer stays), NLP_RC_BUFFER_TOO_SMALL when the
// buffer is at its largest, NLP_RC_INTERNAL for another category.
uint16_t PrfGrowBuffer(NlpSession& session, ProofState& state, int category);

// ---- walk.cpp ----------------------------------------------------------------

// Walks the current sentence from the state's current token to its end.
// Answers NLP_RC_OK (the sentence is done), NLP_RC_FULL (the output buffer
// is full: the current token is the one whose results did not fit), or an
// error.
uint16_t PrfWalkSentence(PrfCall& call);

// ---- records.cpp ---------------------------------------------------------------

// The class bit of a part-of-speech code (0xff above 14).
uint8_t PrfClassBit(uint8_t code);

// The extension byte of a record of `code` whose flags byte is `flags`.
uint8_t PrfExtensionByte(uint8_t flags, uint16_t code);

// The flags byte of the current word's records.
uint8_t PrfRecordFlags(const PrfMarks& marks);

// Makes a result token of `kind` for the current word (its span, blanks and
// flags) with one record of `code`, and appends it to the output chain;
// the token becomes the state's result token. Answers NLP_RC_OK,
// NLP_RC_FULL (no token is left), NLP_RC_INTERNAL.
uint16_t PrfAddResultToken(PrfCall& call, uint16_t kind, uint16_t code, uint8_t classByte, const uint8_t* text,
                           uint32_t length, TokenId* token, uint8_t** record);

// Adds a record of `code` to `token`. Answers NLP_RC_OK, NLP_RC_FULL,
// NLP_RC_NO_MEMORY, NLP_RC_INTERNAL (a code the function code does not use).
uint16_t PrfAddResultProperty(PrfCall& call, uint16_t code, TokenId token, uint8_t classByte, const uint8_t* text,
                              uint32_t length, uint8_t** record);

// Rewrites the flags (and extension) byte of a 0x4005 record from the
// current marks, and ORs `classBits` into its class byte.
void PrfUpdateWordRecord(PrfCall& call, uint8_t* record, uint8_t classBits);

// The class byte of a 0x4005 record.
uint8_t PrfWordRecordClass(const uint8_t* record);
// The text of a record of `code`.
void PrfRecordText(const uint8_t* record, uint16_t code, const uint8_t** text, uint32_t* length);

// The text a record holds for `text`: as it is, or (byte 0x130) without a
// final full stop and in normalised spelling; at most 255 bytes. *out may
// point into the result-text buffer until the next call.
uint16_t PrfResultText(PrfCall& call, const uint8_t* text, uint32_t length, const uint8_t** out,
                       uint32_t* outLength);

// Writes `text` in the normalised spelling of `language` (see the table in
// records.cpp). Answers NLP_RC_OK or NLP_RC_BUFFER_TOO_SMALL.
uint16_t PrfNormaliseSpelling(const NlpSession& session, uint16_t language, const uint8_t* text, uint32_t length,
                              uint8_t* output, uint32_t size, uint32_t* outLength);

// Fills the state's word record: the text, status 0, done flag 1, no group
// flags, and the following character (the current word's when 0).
void PrfSetWordRecord(ProofState& state, const uint8_t* text, uint32_t length, uint16_t following);

// ---- services.cpp ------------------------------------------------------------------

// Verification of one word with the verification dictionaries: NLP_RC_OK,
// NLP_RC_NOT_FOUND (also without verification dictionaries),
// NLP_RC_PARTIAL, NLP_RC_BAD_DICT, or NLP_RC_INTERNAL.
uint16_t PrfVerifyWord(PrfCall& call, const uint8_t* text, uint32_t length);

// The analyses of one word (the lookup service of code 17) into the
// analysis buffer; *result := their start, *size := their bytes. Answers
// NLP_RC_OK, NLP_RC_NOT_FOUND (quietly for 65, 47 and 62 too: nothing to
// report), 102 and NLP_RC_PARTIAL, or NLP_RC_INTERNAL.
uint16_t PrfAnalyse(PrfCall& call, const uint8_t* text, uint32_t length, bool firstOfSentence,
                    const uint8_t** result, uint32_t* size);

// Word information of the word (code 18): each form the verification
// dictionaries do not know becomes a 0x4004 record of `token`.
uint16_t PrfWordInfo(PrfCall& call, const uint8_t* text, uint32_t length, TokenId token);

// Related entries of the word (code 5): each entry the verification
// dictionaries do not know becomes a 0x400C record of `token`.
uint16_t PrfRelatedEntries(PrfCall& call, const uint8_t* text, uint32_t length, TokenId token);

// The dictionary spellings and alternative matches of a word.
uint16_t PrfCollectAlternatives(PrfCall& call, const uint8_t* text, uint32_t length, PrfStringList& list);

// The spelling-change rules of the analysis dictionaries on the word; a
// changed spelling becomes a 0x403D record of the state's result token.
uint16_t PrfApplySpellingRules(PrfCall& call, const uint8_t* text, uint32_t length);

// Compound decomposition of the word into the decomposition buffer (grown
// while the operation runs out of room). Answers NLP_RC_OK with *result
// and *size, NLP_RC_NOT_FOUND (no decomposition), or NLP_RC_INTERNAL.
uint16_t PrfDecompose(PrfCall& call, const uint8_t* text, uint32_t length, const uint8_t** result, uint32_t* size);

// ---- verdicts.cpp ------------------------------------------------------------------

// Where a word's verdict is kept or would be.
using PrfVerdictProbe = VerdictProbe;

// The state's verdicts made empty for a new call (made when there are
// none yet); null when they cannot be made.
PrfVerdicts* PrfOpenVerdicts(ProofState& state);
void PrfFreeVerdicts(PrfVerdicts*& verdicts);

// The kept verdict of the word of `record` (its text, length and following
// character): true with *status and the record's status, kind, group
// flags and reserved byte as the verification left them; false with where
// the verdict would go.
bool PrfFindVerdict(const PrfVerdicts& verdicts, NlpWordRecord& record, PrfVerdictProbe* probe, uint16_t* status);

// Keeps the verdict of the word of `record` just verified, where `probe`
// found room; does nothing when there is none.
void PrfKeepVerdict(PrfVerdicts& verdicts, const PrfVerdictProbe& probe, const NlpWordRecord& record,
                    uint16_t status);

// ---- Reading the services' answers -------------------------------------------------------------

// One analysis record of a lookup answer: its class code and its forms.
struct PrfAnalysisEntry {
    uint8_t classCode = 0;
    uint32_t formCount = 0;
    const uint8_t* forms = nullptr;  // each a u8 length and the bytes
    const uint8_t* formsEnd = nullptr;
    bool ordinals = false;           // the Tamil form: an ordinal byte before each form
};

// Walks the records of an analysis answer; false at its end or at the
// first record that does not lie whole inside it.
class PrfAnalysisReader {
public:
    PrfAnalysisReader(const uint8_t* answer, uint32_t size, bool tamil);
    bool Next(PrfAnalysisEntry* entry);

private:
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint32_t left_ = 0;
    bool tamil_ = false;
};

// The forms of an analysis entry, in order.
class PrfFormReader {
public:
    explicit PrfFormReader(const PrfAnalysisEntry& entry);
    bool Next(const uint8_t** text, uint32_t* length);

private:
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint32_t left_ = 0;
    bool ordinals_ = false;
};

}  // namespace nlp

#endif  // NLP_PROOF_PROOF_INTERNAL_H
