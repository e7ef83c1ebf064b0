// The pieces the user-dictionary word operations share (add_words.h): the
// slot checks of the requests, the word engine set up for building words
// without the operation driver, and the conversions between the caller's
// text and the internal letter code.
#include <cstring>

#include "addenda/add_words.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/operations.h"
#include "dict/work_word.h"

namespace nlp {

namespace {

constexpr uint8_t kAsciiHyphen = 0x2D;

bool IsUcs2(const CodePageSlot* page) { return page != nullptr && page->codePage == NLP_CCSID_UCS2; }

bool IsDoubleByte(const CodePageSlot* page) { return page != nullptr && (page->flags & kCpDoubleByte) != 0; }

// Two symbol values count as a hyphen here. AddTextToCodes turns both into the one
// kCodeHyphenMark, while AddHyphenByte tells them apart.
bool IsHyphenSymbol(uint16_t symbol) { return symbol == kInternalSeparator || symbol == kSymbolHyphen; }

// The internal code of one UCS-2 character (0 when it has none).
uint8_t Ucs2Code(NlpSession& session, uint32_t character) {
    // The conversion works in place: the character goes in as two bytes, high byte first, and its
    // code comes back in pair[0] with length lowered from 2 to 1.
    uint8_t pair[3] = {static_cast<uint8_t>(character >> 8), static_cast<uint8_t>(character), 0};
    uint32_t length = 2;
    // Characters classed as apostrophes get the one internal code here, before the general
    // conversion is tried.
    if (ChrGetSymbolCode(character, kUcs2Column) == kSymbolApostrophe) return kInternalApostrophe;
    // A character that turns into more than one code is treated like a failed conversion, so the
    // caller can count on one code per character.
    if (CpUcs2WordToInternal(session, pair, &length) != NLP_RC_OK || length != 1) return 0;
    return pair[0];
}

}  // namespace

bool AddIsUserKind(uint32_t kind) {
    switch (kind) {
        case kKindAdd: case kKindStw: case kKindAbr: case kKindAdb: case kKindStb: case kKindAbb: return true;
        default: return false;
    }
}

// Accepts exactly one handle, naming an open slot of a user kind. *slot stays null unless
// NLP_RC_OK is returned.
uint16_t AddRequestSlot(NlpSession& session, uint16_t handleCount, const uint8_t* handles, DictSlot** slot) {
    *slot = nullptr;
    if (handleCount != 1) return NLP_RC_BAD_DICT_COUNT;
    const uint8_t handle = handles[0];
    // Handles count from 1, so handle 1 is dicts[0]. The range tests must come first, since 0
    // would index before the array.
    if (handle == 0 || handle > kMaxDicts || (session.dicts[handle - 1].open & kSlotOpen) == 0) {
        return NLP_RC_BAD_DICT;
    }
    DictSlot& s = session.dicts[handle - 1];
    if (!AddIsUserKind(s.kind)) return NLP_RC_NOT_USER_DICT;
    *slot = &s;
    return NLP_RC_OK;
}

// Puts the engine in the state AddBuildWord expects, starting at the first record. For later words
// the caller moves e.record and e.recordIndex itself, as UpdateWords does.
EngineRequest& AddSetupEngine(NlpSession& session, uint8_t operation, const uint8_t* handles, uint16_t handleCount,
                              NlpWordRecord* records, uint16_t recordCount, uint8_t languageIndex) {
    EngineRequest& request =
        WrdSetupRequest(operation, nullptr, 0, session.dicts, handleCount, handles, session);
    WordEngine& e = *request.engine;
    request.words = records;
    request.wordCount = recordCount;
    request.status = 0;
    request.options = 0;
    // The fallback must be in place before the engine copies the pointer below.
    if (request.byteToCode == nullptr) request.byteToCode = WrdDefaultByteToCode();
    e.slots = session.dicts;
    e.byteToCode = request.byteToCode;
    e.codeToByte = request.codeToByte;
    // An index out of range becomes 0, and the compound settings below are taken from this
    // corrected value.
    e.languageIndex = languageIndex < kLanguageIndexUnknown ? languageIndex : 0;
    e.compoundFlags = WrdCompoundBits(e.languageIndex);
    e.compoundIndexCount = 0;
    if (e.compoundFlags != 0) e.compoundIndexes[e.compoundIndexCount++] = e.languageIndex;
    e.statusWord = kStQuiet;
    e.modeWord = 0;
    e.transformWord = 0;
    e.casePattern = 0;
    e.listIndex = 0;
    e.joinMode = 0;
    e.elisionSplit = 0;
    e.record = records;
    // Counted from 1, so it goes with records[0]; the two must be moved together.
    e.recordIndex = 1;
    // The three work areas lie one after another in forms, each kWordBufferSize long. A word that
    // outgrew its area would run into the folded one.
    e.word = e.forms;
    e.folded = e.forms + kWordBufferSize;
    e.alphabet = e.forms + 2 * kWordBufferSize;
    return request;
}

// Builds one word from the current record and leaves it in e.word and e.length. The engine may use
// several records for it, so callers compare e.recordIndex with the value they set. False means an
// empty word, kStFound set by the build, or an EngineExit.
bool AddBuildWord(EngineRequest& request) {
    WordEngine& e = *request.engine;
    e.joinMode = 0;
    e.statusWord = kStQuiet;
    bool built = false;
    try {
        WrdBuildWord(request);
        built = (e.statusWord & kStFound) == 0 && e.length > 0;
    } catch (const EngineExit&) {
        // An EngineExit ends this word only; the reset below still runs, so the next record can be
        // tried.
        built = false;
    }
    // The reset comes after built is worked out, because that test reads kStFound, which is
    // cleared here.
    WrdResetOperationState(e);
    e.statusWord &= ~kStFound;
    return built;
}

// A session without a current code page counts as single-byte.
bool AddSingleByteSession(const NlpSession& session) { return !IsDoubleByte(session.currentCodePage); }

// Appends to out and never clears it, so several fields can share one buffer. The role matters in
// two cases: hyphens in a form become kCodeHyphenMark, and a second list stays as it is on UCS-2
// and double-byte pages.
void AddTextToCodes(const NlpSession& session, const uint8_t* text, size_t length, AddTextRole role,
                    std::vector<uint8_t>* out) {
    const CodePageSlot* page = session.currentCodePage;
    if (text == nullptr || length == 0) return;
    if (IsUcs2(page)) {
        NlpSession& writable = const_cast<NlpSession&>(session);
        // Takes whole pairs only: with length 5 the characters at 0 and 2 are read and the last
        // byte is left out.
        for (size_t i = 0; i + 1 < length; i += 2) {
            const uint32_t character = static_cast<uint32_t>(text[i]) << 8 | text[i + 1];
            // U+2011, the non-breaking hyphen, is tested by its value in addition to the symbol
            // table.
            if (role == AddTextRole::kForm &&
                (IsHyphenSymbol(ChrGetSymbolCode(character, kUcs2Column)) || character == 0x2011)) {
                out->push_back(kCodeHyphenMark);
                continue;
            }
            if (role == AddTextRole::kSecondList) {
                out->push_back(text[i]);
                out->push_back(text[i + 1]);
                continue;
            }
            // A character without a code still adds a 0, which keeps one code per character.
            out->push_back(Ucs2Code(writable, character));
        }
        return;
    }
    // Must come before the loop below, which would translate each half of a double-byte character
    // separately.
    if (role == AddTextRole::kSecondList && IsDoubleByte(page)) {
        out->insert(out->end(), text, text + length);
        return;
    }
    const uint8_t* toCode = page != nullptr && page->toInternal != nullptr ? page->toInternal : WrdDefaultByteToCode();
    const uint16_t* symbols = page != nullptr ? page->symbolTable : nullptr;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = text[i];
        // Without a symbol table no hyphen is recognised, and the byte goes through toCode like
        // the others.
        if (role == AddTextRole::kForm && symbols != nullptr && IsHyphenSymbol(symbols[byte])) {
            out->push_back(kCodeHyphenMark);
            continue;
        }
        out->push_back(toCode[byte]);
    }
}

// With hyphen 0 a hyphen mark is converted like other codes. On a UCS-2 page only whether hyphen
// is nonzero counts, since the mark becomes kInternalSeparator before conversion; elsewhere the
// byte itself is written.
void AddCodesToText(const NlpSession& session, const uint8_t* codes, size_t length, uint8_t hyphen,
                    std::vector<uint8_t>* out) {
    const CodePageSlot* page = session.currentCodePage;
    if (length == 0) return;
    if (IsUcs2(page)) {
        std::vector<uint8_t> mapped(codes, codes + length);
        if (hyphen != 0) {
            for (uint8_t& code : mapped) {
                if (code == kCodeHyphenMark) code = kInternalSeparator;
            }
        }
        const size_t at = out->size();
        out->resize(at + 2 * length);
        uint32_t n = static_cast<uint32_t>(length);
        // n goes in as the number of codes and comes back as the bytes written: 3 codes reserve 6
        // bytes, and the resize below cuts off what was not used.
        CpBytesToUcs2(const_cast<NlpSession&>(session), out->data() + at, mapped.data(), &n);
        out->resize(at + n);
        return;
    }
    const uint8_t* fromInternal = page != nullptr ? page->fromInternal : nullptr;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t code = codes[i];
        if (code == kCodeHyphenMark && hyphen != 0) {
            out->push_back(hyphen);
        } else {
            // Without a table the internal code is written unchanged.
            out->push_back(fromInternal != nullptr ? fromInternal[code] : code);
        }
    }
}

void AddWordToText(const NlpSession& session, const uint8_t* key, size_t length, std::vector<uint8_t>* out) {
    // The longest form: two bytes a code and the two shift bytes.
    const size_t at = out->size();
    // A word of 4 codes gets 10 bytes of room; the last resize trims this to what was written.
    out->resize(at + 2 * length + 2);
    uint32_t written = 0;
    CpAppendOutputWord(const_cast<NlpSession&>(session), key, static_cast<uint32_t>(length), out->data() + at,
                       static_cast<uint32_t>(out->size() - at), &written);
    out->resize(at + written);
}

// Changes the session's shared code page, and the variant stays set after the call. With no page,
// or a language index of 0 or unknown, nothing changes.
void AddUseWordsVariant(NlpSession& session, const DictSlot& slot) {
    // As WrdBuildWord chooses it for the words it builds for this slot.
    const uint8_t index = slot.languageIndex;
    if (session.currentCodePage == nullptr || index == 0 || index >= kLanguageIndexUnknown) return;
    session.currentCodePage->variant = CpGetLanguageVariant(DicLanguageId(index));
}

// Two passes, so a separator wins over a plain hyphen wherever it stands: if 0x2D were
// kSymbolHyphen and 0xAD kInternalSeparator, the result would be 0xAD.
uint8_t AddHyphenByte(const NlpSession& session) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || page->symbolTable == nullptr) return kAsciiHyphen;
    for (int b = 0; b < 256; ++b) {
        if (page->symbolTable[b] == kInternalSeparator) return static_cast<uint8_t>(b);
    }
    for (int b = 0; b < 256; ++b) {
        if (page->symbolTable[b] == kSymbolHyphen) return static_cast<uint8_t>(b);
    }
    return kAsciiHyphen;
}

// The fields of out point into buffer, so buffer must outlive them and stay unchanged while they
// are used. It is cleared first, so caller must not point into it, and out must be a different
// object from caller.
void AddConvertCallerFields(const NlpSession& session, const AddEntryFields& caller, std::vector<uint8_t>* buffer,
                            AddEntryFields* out) {
    buffer->clear();
    struct Part {
        const AddField& from;
        AddField& to;
        AddTextRole role = {};
        bool raw = false;
    };
    *out = AddEntryFields{};
    out->attribute = caller.attribute;
    Part parts[] = {
        {caller.form, out->form, AddTextRole::kForm, false},
        {caller.pair, out->pair, AddTextRole::kText, false},
        {caller.list, out->list, AddTextRole::kText, false},
        {caller.secondList, out->secondList, AddTextRole::kSecondList, false},
        {caller.raw, out->raw, AddTextRole::kText, true},
    };
    // The offsets first: the buffer grows while the fields are converted.
    size_t starts[5];
    // The size 5 here and in both loops must match the number of entries in parts.
    size_t lengths[5];
    for (size_t i = 0; i < 5; ++i) {
        starts[i] = buffer->size();
        if (parts[i].raw) {
            buffer->insert(buffer->end(), parts[i].from.bytes, parts[i].from.bytes + parts[i].from.length);
        } else {
            AddTextToCodes(session, parts[i].from.bytes, parts[i].from.length, parts[i].role, buffer);
        }
        // Measured from the buffer's growth, because conversion can change the size: a UCS-2 form
        // of 6 bytes becomes 3 codes.
        lengths[i] = buffer->size() - starts[i];
    }
    for (size_t i = 0; i < 5; ++i) {
        if (lengths[i] == 0 || lengths[i] > kAddMaxRecord) {
            // A field longer than a u16 can say cannot come from a u16
            // length; an empty one is absent.
            parts[i].to = AddField{};
            continue;
        }
        parts[i].to.bytes = buffer->data() + starts[i];
        parts[i].to.length = static_cast<uint16_t>(lengths[i]);
    }
}

}  // namespace nlp
