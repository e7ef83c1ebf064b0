// Proof-reading result tokens and their records (module qomzs40a): the
// result token of a word, the records behind properties 0x4004 to 0x403D
// (layouts NlpProofWord, NlpProofBaseForm, NlpProofText and
// NlpProofSentence in nlp.h), the record texts in normalised spelling, and
// the list of unique strings the alternatives service fills.
//
// A record and its text are carved together from the text store of token
// area A: the record first, its text right after it, so a record lives as
// long as the chain the host walks.
#include <algorithm>
#include <cstddef>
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

constexpr uint16_t kGerman = NLP_LANG_GERMAN;
constexpr uint16_t kSwissGerman = NLP_LANG_SWISS_GERMAN;
constexpr uint16_t kDanish = NLP_LANG_DANISH;
constexpr uint16_t kNorwegianBokmal = NLP_LANG_NORWEGIAN_BOKMAL;
constexpr uint16_t kNorwegianNynorsk = NLP_LANG_NORWEGIAN_NYNORSK;
constexpr uint16_t kSwedish = NLP_LANG_SWEDISH;
constexpr uint16_t kGreek = NLP_LANG_GREEK;
constexpr uint16_t kThai = NLP_LANG_THAI;
constexpr uint16_t kTamil = NLP_LANG_TAMIL;

// The letter codes the normalised spelling rewrites (internal letter code).
namespace letter {
constexpr uint8_t kA = 1;
constexpr uint8_t kE = 5;
constexpr uint8_t kO = 15;
constexpr uint8_t kS = 19;
constexpr uint8_t kU = 21;
constexpr uint8_t kADiaeresis = 45;
constexpr uint8_t kODiaeresis = 48;
constexpr uint8_t kUDiaeresis = 49;
constexpr uint8_t kSharpS = 58;
constexpr uint8_t kARing = 55;
constexpr uint8_t kAe = 56;
constexpr uint8_t kOStroke = 59;
// Greek: the sigmas, and the accented vowels with the plain vowel each becomes.
constexpr uint8_t kCapitalSigma = 226;
constexpr uint8_t kSigma = 98;
constexpr uint8_t kFinalSigma = 99;
constexpr uint8_t kAlpha = 81;
constexpr uint8_t kEpsilon = 85;
constexpr uint8_t kEta = 87;
constexpr uint8_t kIota = 89;
constexpr uint8_t kOmicron = 95;
constexpr uint8_t kUpsilon = 101;
constexpr uint8_t kOmega = 105;
constexpr uint8_t kAlphaTonos = 106;
constexpr uint8_t kEpsilonTonos = 107;
constexpr uint8_t kEtaTonos = 108;
constexpr uint8_t kIotaTonos = 109;
constexpr uint8_t kIotaDialytika = 110;
constexpr uint8_t kIotaDialytikaTonos = 120;
constexpr uint8_t kOmicronTonos = 111;
constexpr uint8_t kUpsilonTonos = 121;
constexpr uint8_t kUpsilonDialytika = 122;
constexpr uint8_t kUpsilonDialytikaTonos = 123;
constexpr uint8_t kOmegaTonos = 124;
}  // namespace letter

// Record lengths are stored in a single byte, so 255 is the largest length a record can state.
// ClampText cuts to this limit before PrfAddResultProperty narrows the length.
constexpr uint32_t kMaxRecordText = 255;

// Flags bits of the 0x4005 records (the analysis kind is in the low bits).
constexpr uint8_t kFlagHyphenated = 0x10;
constexpr uint8_t kFlagSlash = 0x20;
// PrfRecordFlags sets the two part bits in place of the hyphenated and slash bits, never beside
// them.
constexpr uint8_t kFlagHyphenPart = 0x40;
constexpr uint8_t kFlagDecompositionPart = 0x80;

// Rows of the extension table: a flags byte and the extension bytes of the
// records 0x4005, 0x400C, 0x4006, 0x4004 and 0x403D.
struct ExtensionRow {
    // Indexed by the result of ExtensionColumn, so the order of the bytes here and the numbers
    // returned there must change together.
    uint8_t columns[5] = {};
};
constexpr ExtensionRow kExtensionPlain{{0x14, 0x06, 0x0F, 0x0A, 0x0A}};
constexpr ExtensionRow kExtensionPart{{0x0A, 0x05, 0x06, 0x05, 0x05}};
constexpr ExtensionRow kExtensionDecomposedPart{{0x06, 0x03, 0x05, 0x04, 0x04}};

// Picks the row for a complete flags byte, kind bits included. The combinations are listed one by
// one, and one that is not listed, such as 0x31, has no row; PrfExtensionByte then answers 0.
const ExtensionRow* ExtensionRowOf(uint8_t flags) {
    switch (flags) {
        case 0x00: case 0x01: case 0x02: case 0x10: case 0x20: case 0x21: case 0x30:
            return &kExtensionPlain;
        // Kind 3 with no other bit set (0x03) shares the row of the part records, unlike kinds 0
        // to 2, which take the plain row.
        case 0x03: case 0x40: case 0x41: case 0x42: case 0x43: case 0x80: case 0x81: case 0x82: case 0x83:
        case 0x90: case 0x91: case 0xC0: case 0xC1: case 0xC2:
            return &kExtensionPart;
        // Both part bits together with kind 3: 0x80 + 0x40 + 3.
        case 0xC3:
            return &kExtensionDecomposedPart;
        default:
            return nullptr;
    }
}

// Gives -1 for a code without an extension byte, such as the sentence record, so the result must
// be checked before it is used as an index.
int ExtensionColumn(uint16_t code) {
    switch (code) {
        case NLP_TPROP_RESULT_WORD: return 0;
        case NLP_TPROP_RESULT_RELATED: return 1;
        case NLP_TPROP_RESULT_BASE_FORM: return 2;
        case NLP_TPROP_RESULT_WORD_INFO: return 3;
        case NLP_TPROP_RESULT_SPELLING: return 4;
        default: return -1;
    }
}

// With no current code page the answer is false, and callers then treat the text as one byte per
// character.
bool IsUcs2(const NlpSession& session) {
    return session.currentCodePage != nullptr && session.currentCodePage->codePage == NLP_CCSID_UCS2;
}

// The record size of `code` under the function code; 0 for a code it does
// not use.
uint32_t RecordSize(uint16_t code, bool extended) {
    // The function code decides both which records exist and how long they are. The related and
    // word-info records exist only under the extended function, the sentence record only under the
    // other one, and the spelling record has the same size under both.
    switch (code) {
        case NLP_TPROP_RESULT_WORD:
            // The shorter form ends just before the extension field. The text is placed directly
            // behind the record, so under this form the text begins at that very offset.
            return extended ? sizeof(NlpProofWord) : offsetof(NlpProofWord, extension);
        case NLP_TPROP_RESULT_BASE_FORM:
            return extended ? sizeof(NlpProofBaseForm) : offsetof(NlpProofBaseForm, extension);
        case NLP_TPROP_RESULT_RELATED:
            return extended ? sizeof(NlpProofBaseForm) : 0;
        case NLP_TPROP_RESULT_WORD_INFO:
            return extended ? sizeof(NlpProofText) : 0;
        case NLP_TPROP_RESULT_SENTENCE:
            return extended ? 0 : sizeof(NlpProofSentence);
        case NLP_TPROP_RESULT_SPELLING:
            return sizeof(NlpProofText);
        default:
            return 0;
    }
}

// A text that ends in the code page's full stop, without it.
uint32_t WithoutFinalStop(const NlpSession& session, const ProofState& state, const uint8_t* text,
                          uint32_t length) {
    // In UCS-2 the stop is a whole big-endian unit, so the last two bytes are compared together.
    // One stop at most is removed: a text ending in two stops keeps the first, and a text that is
    // only a stop becomes empty.
    if (IsUcs2(session)) {
        if (length >= 2 && get16be(text + length - 2) == state.stopChar) return length - 2;
        return length;
    }
    if (length >= 1 && text[length - 1] == state.stopChar) return length - 1;
    return length;
}

// The longest record text of `length` bytes: 255, and whole UCS-2
// characters.
uint32_t ClampText(const NlpSession& session, uint32_t length) {
    if (length <= kMaxRecordText) return length;
    // For UCS-2 the cut falls at 254, because 255 would leave half a character at the end. A text
    // of 300 bytes becomes 254 bytes, or 127 characters, in UCS-2 and 255 bytes otherwise.
    return IsUcs2(session) ? kMaxRecordText - 1 : kMaxRecordText;
}

// One letter code of a text in normalised spelling, or up to two.
struct Spelled {
    // A count of 0 is the state before Normalise has run; Normalise itself returns one or two
    // codes.
    uint8_t codes[2] = {};
    uint32_t count = 0;
};

// Works on one letter at a time, with the language choosing the rewriting. Under German, code 45
// becomes the pair 1, 5, so an a with diaeresis is written as "ae". The argument `last` matters
// only for the Greek capital sigma.
Spelled Normalise(uint16_t language, uint8_t code, bool last) {
    using namespace letter;
    // These two languages leave before the case folding below, so their codes come back untouched.
    if (language == kThai || language == kTamil) return {{code, 0}, 1};
    if (language == kGreek) {
        // The capital sigma becomes the final form at the end of the word;
        // it is tested before folding, which would make it the inner form.
        if (code == kCapitalSigma) return {{last ? kFinalSigma : kSigma, 0}, 1};
        code = kCaseFold[code];
        switch (code) {
            case kAlphaTonos: return {{kAlpha, 0}, 1};
            case kEpsilonTonos: return {{kEpsilon, 0}, 1};
            case kEtaTonos: return {{kEta, 0}, 1};
            case kIotaTonos: case kIotaDialytika: case kIotaDialytikaTonos: return {{kIota, 0}, 1};
            case kOmicronTonos: return {{kOmicron, 0}, 1};
            case kUpsilonTonos: case kUpsilonDialytika: case kUpsilonDialytikaTonos: return {{kUpsilon, 0}, 1};
            case kOmegaTonos: return {{kOmega, 0}, 1};
            default: return {{code, 0}, 1};
        }
    }
    // Folding comes before the language rules because they compare against folded codes. Languages
    // without a rule of their own get only the folding.
    code = kCaseFold[code];
    switch (language) {
        case kGerman:
        case kSwissGerman:
            if (code == kADiaeresis) return {{kA, kE}, 2};
            if (code == kODiaeresis) return {{kO, kE}, 2};
            if (code == kUDiaeresis) return {{kU, kE}, 2};
            // Sharp s is spelled out for German only; Swiss German shares the three diaeresis
            // rules above but leaves this letter as one code.
            if (code == kSharpS && language == kGerman) return {{kS, kS}, 2};
            break;
        case kDanish:
        case kNorwegianBokmal:
        case kNorwegianNynorsk:
            if (code == kARing) return {{kA, kA}, 2};
            if (code == kAe) return {{kA, kE}, 2};
            if (code == kOStroke) return {{kO, kE}, 2};
            break;
        // Swedish rewrites the diaeresis letters to the same pairs that Danish and Norwegian use
        // for their own ae and o with stroke, so related spellings meet in one form.
        case kSwedish:
            if (code == kARing) return {{kA, kA}, 2};
            if (code == kADiaeresis) return {{kA, kE}, 2};
            if (code == kODiaeresis) return {{kO, kE}, 2};
            break;
        default:
            break;
    }
    return {{code, 0}, 1};
}

}  // namespace

// Turns a class code from 0 to 14 into one bit of a class byte. Several codes share a bit, for
// instance 1 and 10 both give 0x20, so the code cannot be recovered from the bit. A code of 15 or
// more gives 0xFF, which has every bit set.
uint8_t PrfClassBit(uint8_t code) {
    static constexpr uint8_t kBits[15] = {0x04, 0x20, 0x40, 0x10, 0x08, 0x80, 0x01, 0x02,
                                          0x40, 0x40, 0x20, 0x20, 0x20, 0x40, 0x40};
    return code < 15 ? kBits[code] : 0xFF;
}

// Looks up row by flags and column by record code. Flags 0xC3 with the base form code take the
// third byte of the last row, 0x05. An unlisted flags byte or a code without a column gives 0.
uint8_t PrfExtensionByte(uint8_t flags, uint16_t code) {
    const ExtensionRow* row = ExtensionRowOf(flags);
    const int column = ExtensionColumn(code);
    return row != nullptr && column >= 0 ? row->columns[column] : 0;
}

// Builds the flags byte from the current marks, with the analysis kind in the two low bits. Kind 1
// with a slash gives 0x21; once the word is a hyphen part the slash is dropped and the result is
// 0x41. The marks must therefore be up to date before a record is added or updated.
uint8_t PrfRecordFlags(const PrfMarks& marks) {
    const bool part = marks.decompositionPart != 0 || marks.hyphenPart != 0;
    uint8_t flags = marks.analysisKind & 3;
    if (!part && marks.slash) flags |= kFlagSlash;
    if (!part && marks.hyphenated) flags |= kFlagHyphenated;
    if (marks.hyphenPart != 0) flags |= kFlagHyphenPart;
    if (marks.decompositionPart != 0) flags |= kFlagDecompositionPart;
    return flags;
}

// Fills the word record held in the state and makes it the current word. The record keeps the
// pointer to the caller's bytes without copying them, so those bytes must outlive the use of
// state.word.
void PrfSetWordRecord(ProofState& state, const uint8_t* text, uint32_t length, uint16_t following) {
    NlpWordRecord& record = state.wordRecord;
    record = NlpWordRecord{};
    record.text = reinterpret_cast<const char*>(text);
    // The length field has 16 bits; without the cap a length of 65537 would wrap to 1.
    record.length = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
    record.status = 0;
    record.kind = 1;
    record.groupFlags = 0;
    // A `following` of 0 means that the caller gives none, and the value of the current word is
    // used. Only the low byte is stored.
    record.following = static_cast<uint8_t>((following != 0 ? following : state.currentWord.following) & 0xFF);
    state.word = &record;
}

// Returns true only when the string was added; a duplicate and a full list both give false.
bool PrfAddUniqueString(PrfStringList& list, const uint8_t* text, uint32_t length) {
    // The cut comes before the comparison, so two long strings that agree in their first
    // kPrfListStringBytes bytes count as the same string.
    length = std::min(length, kPrfListStringBytes);
    for (uint32_t i = 0; i < list.count && i < kPrfListStrings; ++i) {
        if (list.lengths[i] == length && std::memcmp(list.texts[i], text, length) == 0) return false;
    }
    if (list.count >= kPrfListStrings) return false;
    std::memcpy(list.texts[list.count], text, length);
    // The length is narrowed to one byte, so kPrfListStringBytes must stay at 255 or less.
    list.lengths[list.count] = static_cast<uint8_t>(length);
    ++list.count;
    return true;
}

// Rewrites the text character by character through the internal letter codes and back to the code
// page. The output can be up to twice as long as the input, since one letter may become two. On
// failure *outLength stays 0, although part of the output may already have been written.
uint16_t PrfNormaliseSpelling(const NlpSession& session, uint16_t language, const uint8_t* text, uint32_t length,
                              uint8_t* output, uint32_t size, uint32_t* outLength) {
    *outLength = 0;
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr) return NLP_RC_NO_TEXT;
    const bool ucs2 = IsUcs2(session);
    const uint32_t width = ucs2 ? 2 : 1;
    uint32_t out = 0;
    for (uint32_t at = 0; at + width <= length; at += width) {
        const uint32_t character = ucs2 ? get16be(text + at) : text[at];
        const uint16_t symbol = ucs2 ? ChrGetSymbolCode(character, kUcs2Column) : page->toInternal[character];
        // Normalise and its folding table work on one-byte codes, so a symbol of 0 or of 256 and
        // above bypasses them and is copied as written.
        const bool letter = symbol != 0 && symbol < 256;
        Spelled spelled{};
        // The last character is judged by the end of the text passed in, so a full stop left at
        // the end would keep a Greek capital sigma from taking its final form.
        if (letter) spelled = Normalise(language, static_cast<uint8_t>(symbol), at + width >= length);
        // The comparison uses the symbol before folding, so a letter changed by folding alone
        // still goes through the conversion below.
        if (!letter || (spelled.count == 1 && spelled.codes[0] == symbol)) {
            // No letter code, or nothing to change: the character as written.
            if (out + width > size) return NLP_RC_BUFFER_TOO_SMALL;
            std::memcpy(output + out, text + at, width);
            out += width;
            continue;
        }
        for (uint32_t k = 0; k < spelled.count; ++k) {
            // Room is checked for each letter, so a pair can run out of space after its first
            // half; the caller then has to start the whole text again with a larger buffer.
            if (out + width > size) return NLP_RC_BUFFER_TOO_SMALL;
            if (ucs2) {
                uint32_t written = 2;
                put16be(output + out, CpToUcs2Cached(const_cast<NlpSession&>(session), spelled.codes[k], &written));
            } else {
                const uint8_t byte = page->fromInternal[spelled.codes[k]];
                // A 0 in fromInternal is taken to mean that the code page has no byte for the
                // letter, and the original byte is written in its place.
                output[out] = byte != 0 ? byte : text[at];
            }
            out += width;
        }
    }
    // An odd byte at the end of UCS-2 text is kept as it is.
    for (uint32_t at = length - length % width; at < length; ++at) {
        if (out + 1 > size) return NLP_RC_BUFFER_TOO_SMALL;
        output[out++] = text[at];
    }
    *outLength = out;
    return NLP_RC_OK;
}

// Yields either the caller's own text or the shared result buffer. The buffer is overwritten by
// the next normalised text, so the result must be copied before another call, as
// PrfAddResultProperty does. Empty or null text succeeds with length 0.
uint16_t PrfResultText(PrfCall& call, const uint8_t* text, uint32_t length, const uint8_t** out,
                       uint32_t* outLength) {
    NlpSession& session = call.session;
    ProofState& state = call.state;
    *out = text;
    *outLength = 0;
    if (length == 0 || text == nullptr) return NLP_RC_OK;
    // Without normalisation the text passes as it stands, including a final full stop, and only
    // its length is limited.
    if (state.options.normalised == 0) {
        *outLength = ClampText(session, length);
        return NLP_RC_OK;
    }
    // The stop has to go before normalising, because the Greek final sigma is chosen for the last
    // character of the text.
    length = WithoutFinalStop(session, state, text, length);
    // For such words PrfNormaliseSpelling would step one byte at a time and rewrite the halves of
    // a character as if they were letters. They only lose the stop and keep their spelling.
    const bool twoByte = (state.currentWord.flags & NLP_TOK_FLAG_TWO_BYTE) != 0 && !IsUcs2(session);
    if (twoByte) {
        *outLength = ClampText(session, length);
        return NLP_RC_OK;
    }
    // Each round normalises the whole text from the start, reading the buffer's address and
    // capacity afresh after it has grown. The loop ends when the text fits or when growing or
    // normalising fails.
    for (;;) {
        PrfBuffer& buffer = state.buffers[kPrfResultText];
        uint32_t written = 0;
        uint16_t status = PrfNormaliseSpelling(session, session.languageId, text, length, buffer.data,
                                               buffer.capacity, &written);
        if (status == NLP_RC_OK) {
            *out = buffer.data;
            *outLength = ClampText(session, written);
            return NLP_RC_OK;
        }
        if (status != NLP_RC_BUFFER_TOO_SMALL && status != NLP_RC_FULL) return status;
        status = PrfGrowBuffer(session, state, kPrfResultText);
        if (status != NLP_RC_OK) return status;
    }
}

// Builds one record with its text and hangs it on the token as a property. The text is settled
// first because its final length decides the size of the block. *record is null on failure and is
// set only once the property is attached.
uint16_t PrfAddResultProperty(PrfCall& call, uint16_t code, TokenId token, uint8_t classByte, const uint8_t* text,
                              uint32_t length, uint8_t** record) {
    NlpSession& session = call.session;
    ProofState& state = call.state;
    if (record != nullptr) *record = nullptr;
    const bool extended = state.options.function == NLP_FN_PROOF_EXTENDED;
    const uint32_t size = RecordSize(code, extended);
    // A code that the current function does not use is an internal error, not a request to be
    // skipped.
    if (size == 0) return ErrInternal(session, kPrfBadRecordCode);
    const uint8_t flags = PrfRecordFlags(state.marks);
    const uint8_t extension = extended ? PrfExtensionByte(flags, code) : 0;

    const uint8_t* recordText = nullptr;
    uint32_t textLength = 0;
    // The sentence record carries only a number, so any text passed with it is ignored.
    if (code != NLP_TPROP_RESULT_SENTENCE) {
        uint16_t status = PrfResultText(call, text, length, &recordText, &textLength);
        if (status != NLP_RC_OK) return status;
    }
    uint8_t* block = TokAllocText(session, size + textLength);
    if (block == nullptr) return NLP_RC_FULL;
    // Clears the record but not the text area behind it. Fields that the switch below leaves
    // unset, such as the position of an empty part, read as 0.
    std::memset(block, 0, size);
    uint8_t* copy = block + size;
    if (textLength != 0) std::memcpy(copy, recordText, textLength);
    const uintptr_t address = reinterpret_cast<uintptr_t>(copy);
    // Nothing is lost in the narrowing, since PrfResultText returns at most 255 bytes.
    const auto length8 = static_cast<uint8_t>(textLength);

    switch (code) {
        case NLP_TPROP_RESULT_WORD: {
            putPtr(block + offsetof(NlpProofWord, text), address);
            uint8_t* position = block + offsetof(NlpProofWord, position);
            const PrfMarks& m = state.marks;
            const bool decomposed = m.analysisKind == kPrfKindDecomposed;
            // The four position bytes have two meanings. For a part or a decomposed word they hold
            // separate part numbers; for other words they form one little-endian word number, so
            // word 258 is stored as 2, 1, 0, 0. A reader has to look at the flags first.
            if ((flags & (kFlagHyphenPart | kFlagDecompositionPart)) != 0 || decomposed) {
                position[0] = m.decompositionPart;
                position[1] = m.hyphenPart;
                position[2] = decomposed ? m.partCount : 0;
                position[3] = decomposed ? m.partIndex : 0;
            } else {
                put32le(position, state.wordNumber);
            }
            block[offsetof(NlpProofWord, flags)] = flags;
            block[offsetof(NlpProofWord, wordClass)] = classByte;
            block[offsetof(NlpProofWord, length)] = length8;
            // In the short form this offset is already the first byte of the text, so writing it
            // without the check would damage the text.
            if (extended) block[offsetof(NlpProofWord, extension)] = extension;
            break;
        }
        case NLP_TPROP_RESULT_BASE_FORM:
        case NLP_TPROP_RESULT_RELATED:
            putPtr(block + offsetof(NlpProofBaseForm, text), address);
            block[offsetof(NlpProofBaseForm, wordClass)] = classByte;
            block[offsetof(NlpProofBaseForm, length)] = length8;
            if (extended) block[offsetof(NlpProofBaseForm, extension)] = extension;
            break;
        case NLP_TPROP_RESULT_WORD_INFO:
        case NLP_TPROP_RESULT_SPELLING:
            putPtr(block + offsetof(NlpProofText, text), address);
            block[offsetof(NlpProofText, length)] = length8;
            // No check is needed here, because these records are full size whenever they are
            // allowed. Outside the extended function the value is 0.
            block[offsetof(NlpProofText, extension)] = extension;
            break;
        case NLP_TPROP_RESULT_SENTENCE:
            put32le(block + offsetof(NlpProofSentence, number), state.sentenceNumber);
            break;
        default:
            break;
    }
    uint16_t status = TokAddProperty(session, token, code, reinterpret_cast<uintptr_t>(block), kTokAddLast);
    // A rejected token means that the result chain is inconsistent, so it is reported as an
    // internal error; other statuses pass through unchanged.
    if (status != NLP_RC_OK) return status == NLP_RC_BAD_TOKEN ? ErrInternal(session, kPrfChainBroken) : status;
    if (record != nullptr) *record = block;
    return NLP_RC_OK;
}

// Makes a token from the current word, gives it its first record and only then appends it to the
// chain. In this order a failed record never leaves a token without properties in the chain.
// *token stays 0 unless all three steps succeed.
uint16_t PrfAddResultToken(PrfCall& call, uint16_t kind, uint16_t code, uint8_t classByte, const uint8_t* text,
                           uint32_t length, TokenId* token, uint8_t** record) {
    NlpSession& session = call.session;
    ProofState& state = call.state;
    const PrfWord& word = state.currentWord;
    *token = 0;
    TokenId made = 0;
    // Whatever the reason for the failure, the caller sees NLP_RC_FULL.
    if (TokMakeNode(session, kind, word.trailingBlanks, word.flags, word.span, word.spanLength, 0, &made) !=
        NLP_RC_OK) {
        return NLP_RC_FULL;
    }
    uint16_t status = PrfAddResultProperty(call, code, made, classByte, text, length, record);
    if (status != NLP_RC_OK) {
        // The token is not yet in the chain, so it has to be freed here; the same holds when
        // appending fails.
        TokFreeToken(session, made);
        return status;
    }
    status = TokAppendToken(session, made);
    if (status != NLP_RC_OK) {
        TokFreeToken(session, made);
        return ErrInternal(session, kPrfChainBroken);
    }
    // Set only after the append, so PrfAddChangedSpelling finds a token that is really in the
    // chain.
    state.result = made;
    state.lastResult = made;
    *token = made;
    return NLP_RC_OK;
}

// Brings an existing word record into line with the current marks. The flags are replaced, while
// class bits are added to those present: 0x20 with 0x40 gives 0x60. The position bytes keep the
// values they had when the record was made.
void PrfUpdateWordRecord(PrfCall& call, uint8_t* record, uint8_t classBits) {
    if (record == nullptr) return;
    const ProofState& state = call.state;
    const uint8_t flags = PrfRecordFlags(state.marks);
    record[offsetof(NlpProofWord, flags)] = flags;
    record[offsetof(NlpProofWord, wordClass)] |= classBits;
    // The extension byte depends on the flags and must follow them. The function must be the one
    // under which the record was made, since a short record has text at this offset.
    if (state.options.function == NLP_FN_PROOF_EXTENDED) {
        record[offsetof(NlpProofWord, extension)] = PrfExtensionByte(flags, NLP_TPROP_RESULT_WORD);
    }
}

// A null record gives 0, the same answer as a record without class bits.
uint8_t PrfWordRecordClass(const uint8_t* record) {
    return record != nullptr ? record[offsetof(NlpProofWord, wordClass)] : 0;
}

// Reads back the text pointer and length of a record. `code` selects the layout, so it must be the
// code the record was created with. The pointer leads into the record's own block, and the text
// has no terminator, so the length must go with it.
void PrfRecordText(const uint8_t* record, uint16_t code, const uint8_t** text, uint32_t* length) {
    *text = nullptr;
    *length = 0;
    if (record == nullptr) return;
    switch (code) {
        case NLP_TPROP_RESULT_WORD:
            *text = reinterpret_cast<const uint8_t*>(getPtr(record + offsetof(NlpProofWord, text)));
            *length = record[offsetof(NlpProofWord, length)];
            break;
        case NLP_TPROP_RESULT_BASE_FORM:
        case NLP_TPROP_RESULT_RELATED:
            *text = reinterpret_cast<const uint8_t*>(getPtr(record + offsetof(NlpProofBaseForm, text)));
            *length = record[offsetof(NlpProofBaseForm, length)];
            break;
        case NLP_TPROP_RESULT_WORD_INFO:
        case NLP_TPROP_RESULT_SPELLING:
            *text = reinterpret_cast<const uint8_t*>(getPtr(record + offsetof(NlpProofText, text)));
            *length = record[offsetof(NlpProofText, length)];
            break;
        // Sentence records have no text and end here with a null pointer and length 0.
        default:
            break;
    }
}

// Attaches a spelling record to the latest result token, using the call stored in the proof state.
// Without a running call or a result token there is nothing to attach to, and the answer is
// NLP_RC_NOT_FOUND.
uint16_t PrfAddChangedSpelling(NlpSession& session, const uint8_t* text, uint32_t length) {
    ProofState* state = session.proof;
    if (state == nullptr || state->call == nullptr || state->result == 0) return NLP_RC_NOT_FOUND;
    // The class byte is passed as 0 because a spelling record has no field for it.
    return PrfAddResultProperty(*state->call, NLP_TPROP_RESULT_SPELLING, state->result, 0, text, length, nullptr);
}

}  // namespace nlp
