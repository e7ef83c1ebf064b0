// The work word: every word operation builds it from one or more of the
// caller's word records (WrdBuildWord), converting characters to the
// internal letter code, recording hyphens as positions and joining records
// the caller marked as one word; for the languages whose spelling changes
// at a hyphen the unhyphenated spelling is restored. Engine operation 11
// (WrdDehyphenateWord) answers that rebuilt word; WrdPrepareWord offers the
// building to the lookup services. The shared routines of the letter code
// live here too.
#include <array>
#include <cstring>

#include "base/bytes.h"
#include "base/error.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/work_word.h"
#include "tables/codepage_tables.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp {

void WrdResetOperationState(WordEngine& engine) { engine.doubleByteJoin = false; }

namespace {

constexpr ErrorSite kPrepareFailed{235, "qomzzd1a"};

// Group flags of a word record.
constexpr uint8_t kGroupContinues = 0x80;
constexpr uint8_t kGroupHyphen = 0x40;
constexpr uint8_t kGroupSpace = 0x20;
constexpr uint8_t kGroupForceJoin = 0x08;
constexpr uint8_t kGroupDoubleByteJoin = 0x01;

// Symbol codes of the hyphen class: the hyphen-minus (the part separator's
// character) and U+2010 / U+2011.
bool IsHyphenSymbol(uint16_t symbol) { return symbol == kInternalSeparator || symbol == kSymbolHyphen; }

bool IsHyphenMark(uint8_t code, bool recording) {
    return code == kCodeHyphenMark ||
           (recording && (code == kCodeHyphenMarkA || code == kCodeHyphenMarkB || code == kCodeHyphenMarkC));
}

// Code page 850's byte -> letter-code table, made once.
struct DefaultTable {
    uint8_t codes[256] = {};
    DefaultTable() {
        std::memset(codes, 0, sizeof codes);
        for (size_t i = 0; i < kSingleByteCodePageCount; ++i) {
            if (kSingleByteCodePages[i].ccsid != kDefaultCodePage) continue;
            for (int b = 0; b < 256; ++b) {
                const uint16_t symbol = kSingleByteCodePages[i].symbols[b];
                codes[b] = symbol < 256 ? static_cast<uint8_t>(symbol)
                                        : (symbol == kSymbolApostrophe ? kCodeApostrophe : kCodeEnd);
            }
        }
    }
};

// What WrdAppendChar does with a code that fits, by code, for
// AppendOrdinary: its fold in the low byte and above it the case-pattern
// bit it adds after the word's first code (a capital: kCaseCapitalInside),
// or kTraitGeneral for the codes that take WrdAppendChar's own road (hyphen
// marks, the codes that cannot be built, the part separator). Made once.
constexpr uint8_t kTraitCapital = 0x80;
constexpr uint8_t kTraitGeneral = 0x40;
constexpr uint32_t kEntryBitsAt = 8;
static_assert(((kCaseLower | kCaseApostrophe | kCaseDigit) & (kTraitCapital | kTraitGeneral)) == 0);
static_assert(((kCaseLower | kCaseApostrophe | kCaseDigit | kCaseCapitalInside) & kTraitGeneral) == 0);

struct CodeTraits {
    uint16_t entries[256] = {};
    CodeTraits() {
        for (int c = 0; c < 256; ++c) {
            const auto code = static_cast<uint8_t>(c);
            uint8_t trait = 0;
            if (code == kCodeHyphenMark || code == kCodeHyphenMarkA || code == kCodeHyphenMarkB ||
                code == kCodeHyphenMarkC || code == kCodeEnd || code == kCodeInvalid || code == kCodeSeparator) {
                trait = kTraitGeneral;
            } else if (WrdIsCapital(code)) {
                trait = kTraitCapital;
            } else if (code == kCodeApostrophe) {
                trait = kCaseApostrophe;
            } else if (WrdIsLowerLetter(code)) {
                trait = kCaseLower;
            } else if (WrdIsDigit(code)) {
                trait = kCaseDigit;
            }
            const uint32_t inside = trait == kTraitCapital ? kCaseCapitalInside : trait;
            entries[c] = static_cast<uint16_t>(kCaseFold[code] | inside << kEntryBitsAt);
        }
    }
};
// Read-only once the library is loaded (the case tables it reads are
// constant-initialised).
const CodeTraits kCodeTraits;

// The character-set variant of each language index's language.
struct LanguageVariants {
    std::array<uint32_t, kLanguageIndexUnknown> variants{};
    LanguageVariants() {
        for (uint32_t i = 0; i < variants.size(); ++i) {
            variants[i] = CpGetLanguageVariant(DicLanguageId(static_cast<uint8_t>(i)));
        }
    }
};
const LanguageVariants kLanguageVariants;

}  // namespace

const uint8_t* WrdDefaultByteToCode() {
    static const DefaultTable table;
    return table.codes;
}

void WrdCannotBuild(EngineRequest& request) {
    WordEngine& engine = *request.engine;
    if ((engine.statusWord & kStQuiet) != 0) {
        engine.statusWord |= kStFound;
        if (engine.joinMode == 0) {
            request.status = WRD_ST_WORD_TOO_LONG;
            if (engine.record != nullptr) engine.record->status = WRD_ST_WORD_TOO_LONG;
        }
        return;
    }
    WrdFail(request, WRD_ST_WORD_TOO_LONG);
}

void WrdAppendChar(uint8_t code, EngineRequest& request, bool recordHyphens) {
    WordEngine& engine = *request.engine;
    if (IsHyphenMark(code, recordHyphens)) {
        if (engine.hyphenCount < kMaxHyphens) engine.hyphens[engine.hyphenCount++] = static_cast<uint8_t>(engine.length);
        return;
    }
    if (code == kCodeEnd || code == kCodeInvalid || engine.length >= kMaxWordCodes) {
        WrdCannotBuild(request);
        return;
    }
    if (WrdIsCapital(code)) {
        engine.casePattern |= engine.length == 0 ? kCaseInitialCapital : kCaseCapitalInside;
    } else if (code == kCodeApostrophe) {
        engine.casePattern |= kCaseApostrophe;
    } else if (code == kCodeSeparator) {
        engine.statusWord |= kStHasSeparator;
    } else if (WrdIsLowerLetter(code)) {
        engine.casePattern |= kCaseLower;
    } else if (WrdIsDigit(code)) {
        engine.casePattern |= kCaseDigit;
    }
    engine.word[engine.length++] = code;
}

void WrdRefoldWord(uint32_t position, WordEngine& engine) {
    const uint32_t n = engine.length;
    engine.word[n] = 0;
    for (uint32_t i = position; i < n; ++i) engine.folded[i] = kCaseFold[engine.word[i]];
    engine.folded[n] = 0;
    engine.alphabet[position < n ? position : n] = 0;
}

WordClass WrdClassifyWord(const uint8_t* codes, uint32_t length) {
    WordClass c{false, false, false};
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t code = codes[i];
        if (WrdIsCapital(code)) {
            if (i == 0) c.initialCapital = true;
            else c.capitalInside = true;
        } else if (WrdIsLowerLetter(code)) {
            c.lowerCase = true;
        }
    }
    return c;
}

uint16_t WrdToNibbleKey(WordEngine& engine) {
    uint8_t key[kWordBufferSize];
    uint32_t n = 0;
    for (uint32_t i = 0; i < engine.length && n + 2 <= kMaxWordCodes; ++i) {
        key[n++] = static_cast<uint8_t>((engine.word[i] >> 4) + 1);
        key[n++] = static_cast<uint8_t>((engine.word[i] & 0x0F) + 1);
    }
    if (n >= 2) {
        const uint8_t first = key[0];
        key[0] = key[1];
        key[1] = first;
    }
    std::memcpy(engine.word, key, n);
    std::memcpy(engine.folded, key, n);
    engine.word[n] = 0;
    engine.folded[n] = 0;
    engine.length = n;
    return n >= kNibbleKeyLimit ? NLP_RC_NOT_FOUND : NLP_RC_OK;
}

uint32_t WrdFromNibbleKey(const uint8_t* codes, uint32_t length, uint8_t* out) {
    if (length < 2) return 0;
    uint32_t n = 0;
    const uint8_t first = static_cast<uint8_t>((codes[1] - 1) * 16 + (codes[0] - 1));
    if (first == 0) return 0;
    out[n++] = first;
    for (uint32_t i = 2; i + 1 < length; i += 2) {
        const uint8_t byte = static_cast<uint8_t>((codes[i] - 1) * 16 + (codes[i + 1] - 1));
        if (byte == 0) break;
        out[n++] = byte;
    }
    return n;
}

void WrdCodeToOutput(const EngineRequest& request, uint8_t out[2], uint8_t code, uint32_t* width) {
    NlpSession& session = *request.session;
    const CodePageSlot* page = session.currentCodePage;
    if (page != nullptr && page->charConverter != nullptr) {
        uint32_t w = 2;
        const uint16_t value = page->charConverter(session, code, &w);
        if (w == 1) {
            out[0] = static_cast<uint8_t>(value);
            *width = 1;
        } else {
            out[0] = static_cast<uint8_t>(value >> 8);
            out[1] = static_cast<uint8_t>(value);
            *width = 2;
        }
        return;
    }
    out[0] = request.codeToByte != nullptr ? request.codeToByte[code] : code;
    *width = 1;
}

namespace {

bool IsUcs2(const CodePageSlot* page) { return page != nullptr && page->codePage == NLP_CCSID_UCS2; }

// The work-word entry of every UCS-2 character, made once per kind of
// session on first use and only read after that: the entries of the two
// kinds differ only where the Turkish variant reads I and S apart, and the
// conversion reads nothing else of the session (the tests compare every
// character of every variant).
struct Ucs2Entries {
    uint16_t entries[0x10000] = {};
    explicit Ucs2Entries(NlpSession& session) {
        for (uint32_t c = 0; c < 0x10000; ++c) entries[c] = WrdUcs2EntryByConversion(session, c);
    }
};

}  // namespace

uint16_t WrdUcs2EntryByConversion(NlpSession& session, uint32_t character) {
    uint8_t pair[3] = {static_cast<uint8_t>(character >> 8), static_cast<uint8_t>(character), 0};
    uint32_t length = 2;
    const uint16_t symbol = ChrGetSymbolCode(character, kUcs2Column);
    uint16_t marks = IsHyphenSymbol(symbol) || character == 0x2011 ? kUcs2EntryHyphen : 0;
    if (symbol == kCodeSeparator) marks |= kUcs2EntrySeparatorFollows;
    if (symbol == kSymbolApostrophe) return marks | kCodeApostrophe;
    if (CpUcs2WordToInternal(session, pair, &length) != NLP_RC_OK || length != 1) return marks | kCodeEnd;
    return marks | pair[0];
}

const uint16_t* WrdUcs2Entries(NlpSession& session) {
    const CodePageSlot* page = session.currentCodePage;
    if (page != nullptr && page->variant == kVariantTurkish) {
        static const Ucs2Entries turkish(session);
        return turkish.entries;
    }
    static const Ucs2Entries other(session);
    return other.entries;
}

namespace {

constexpr uint8_t kAsciiSmallA = 0x61;
constexpr uint8_t kAsciiSmallZ = 0x7A;
constexpr uint8_t kCodeSmallA = 1;  // the letter code of a; b to z follow it
constexpr uint32_t kLetters = 26;

// The letter codes of a to z, in order.
constexpr std::array<uint8_t, kLetters> kSmallLetterCodes = [] {
    std::array<uint8_t, kLetters> codes{};
    for (uint32_t k = 0; k < kLetters; ++k) codes[k] = static_cast<uint8_t>(kCodeSmallA + k);
    return codes;
}();

// Whether the letter codes of a to z are plain lower-case letters, which
// the code traits say once the library is loaded.
bool SmallLetterCodesArePlain() {
    for (const uint8_t code : kSmallLetterCodes) {
        if (kCodeTraits.entries[code] != (code | kCaseLower << kEntryBitsAt)) return false;
    }
    return true;
}
const bool kSmallLetterCodesArePlain = SmallLetterCodesArePlain();

// Whether `toCode` gives the ASCII letters a to z the letter codes of a to
// z (plain lower-case letters) and, with `symbols`, none of them a hyphen.
// Asked of the table as it is now (once an operation): a code page
// registered again refills its table in place, and a table freed with its
// dictionary may be another's.
bool LowerLettersRun(const uint8_t* toCode, const uint16_t* symbols) {
    if (!kSmallLetterCodesArePlain ||
        std::memcmp(toCode + kAsciiSmallA, kSmallLetterCodes.data(), kSmallLetterCodes.size()) != 0) {
        return false;
    }
    if (symbols != nullptr) {
        for (uint32_t k = 0; k < kLetters; ++k) {
            if (IsHyphenSymbol(symbols[kAsciiSmallA + k])) return false;
        }
    }
    return true;
}

// Whether the bytes of `v` (eight or four) are all ASCII a to z: each is
// below 0x80, reaches 0x80 when 0x80 - a is added, and does not when
// 0x80 - z - 1 is.
template <typename Bytes>
inline bool SmallLetters(Bytes v) {
    constexpr Bytes kOnes = static_cast<Bytes>(~Bytes{0}) / 0xFFu;
    constexpr Bytes kHigh = 0x80u * kOnes;
    const Bytes fromA = v + (0x80u - kAsciiSmallA) * kOnes;
    const Bytes pastZ = v + (0x80u - kAsciiSmallZ - 1u) * kOnes;
    return (v & kHigh) == 0 && (fromA & kHigh) == kHigh && (pastZ & kHigh) == 0;
}

inline bool EightSmallLetters(uint64_t v) { return SmallLetters(v); }
inline bool FourSmallLetters(uint32_t v) { return SmallLetters(v); }

// Appends the characters of text[i, length) to the work word's codes
// (word, folded, *n, *pattern) while each is an ordinary code (no hyphen
// class, no code that WrdAppendChar treats apart), as WrdAppendChar would;
// answers where it stopped. The caller has checked that they fit. With
// `lowerRun` (LowerLettersRun) eight ASCII small letters are converted at a
// time, then four, and the last one to three with the last four bytes of
// this call's part of the text.
template <bool kSymbols>
[[gnu::always_inline]] inline uint32_t AppendOrdinary(const uint8_t* text, uint32_t i, uint32_t length,
                                                     const uint8_t* toCode, const uint16_t* symbols, bool lowerRun,
                                                     uint8_t* word, uint8_t* folded, uint32_t* n, uint32_t* pattern) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint32_t kEight = 8;
    const uint16_t* entries = kCodeTraits.entries;
    const uint32_t start = i;
    uint32_t at = *n;
    uint32_t bits = *pattern;
    // The code of text[k] when it is ordinary, with its entry.
    auto ordinary = [&](uint32_t k, uint8_t* code, uint32_t* entry) {
        const uint8_t byte = text[k];
        *code = toCode[byte];
        *entry = entries[*code];
        return (*entry & kTraitGeneral << kEntryBitsAt) == 0 && !(kSymbols && IsHyphenSymbol(symbols[byte]));
    };
    uint8_t code = 0;
    uint32_t entry = 0;
    if (at == 0 && i < length) {
        // The word's first code: a capital there is an initial capital.
        if (!ordinary(i, &code, &entry)) return i;
        const uint32_t added = entry >> kEntryBitsAt;
        bits |= added == kCaseCapitalInside ? kCaseInitialCapital : added;
        word[0] = code;
        folded[0] = static_cast<uint8_t>(entry);
        at = 1;
        ++i;
    }
    if (lowerRun) {
        for (; i + kEight <= length; i += kEight, at += kEight) {
            const uint64_t v = get32le(text + i) | uint64_t{get32le(text + i + 4)} << 32;
            if (!EightSmallLetters(v)) break;
            const uint64_t codes = v - (kAsciiSmallA - kCodeSmallA) * kOnes;  // no byte borrows: each is a to z
            put32le(word + at, static_cast<uint32_t>(codes));
            put32le(word + at + 4, static_cast<uint32_t>(codes >> 32));
            put32le(folded + at, static_cast<uint32_t>(codes));
            put32le(folded + at + 4, static_cast<uint32_t>(codes >> 32));
            bits |= kCaseLower;
        }
        if (i + kEight / 2u <= length) {
            const uint32_t v = get32le(text + i);
            if (FourSmallLetters(v)) {
                const uint32_t codes = v - (kAsciiSmallA - kCodeSmallA) * static_cast<uint32_t>(kOnes);
                put32le(word + at, codes);
                put32le(folded + at, codes);
                bits |= kCaseLower;
                i += kEight / 2u;
                at += kEight / 2u;
            }
        }
        // The last one to three: the last four bytes of text[start, length), when they
        // are small letters (those before them converted here already, as
        // the same codes).
        const uint32_t left = length - i;
        if (left != 0 && left < kEight / 2u && length - start >= kEight / 2u) {
            const uint32_t v = get32le(text + length - kEight / 2u);
            if (FourSmallLetters(v)) {
                const uint32_t codes = v - (kAsciiSmallA - kCodeSmallA) * static_cast<uint32_t>(kOnes);
                const uint32_t to = at + left - kEight / 2u;
                put32le(word + to, codes);
                put32le(folded + to, codes);
                bits |= kCaseLower;
                *n = at + left;
                *pattern = bits;
                return length;
            }
        }
    }
    const uint8_t* const from = text + i;
    uint8_t* const toWord = word + at;
    uint8_t* const toFolded = folded + at;
    const uint32_t count = length - i;
    uint32_t added = 0;  // the entries' bits, or-ed
    uint32_t k = 0;
    for (; k < count; ++k) {
        const uint8_t byte = from[k];
        const uint8_t c = toCode[byte];
        const uint32_t e = entries[c];
        if ((e & kTraitGeneral << kEntryBitsAt) != 0 || (kSymbols && IsHyphenSymbol(symbols[byte]))) break;
        added |= e;
        toWord[k] = c;
        toFolded[k] = static_cast<uint8_t>(e);
    }
    *n = at + k;
    *pattern = bits | added >> kEntryBitsAt;
    return i + k;
}

// Converts one record's text into the work word (single-byte and UCS-2
// sessions). Answers whether every code it appended is in the folded form
// too.
bool AppendRecordText(EngineRequest& request, const NlpWordRecord& record, bool recordHyphens) {
    WordEngine& engine = *request.engine;
    NlpSession& session = *request.session;
    const CodePageSlot* page = session.currentCodePage;
    const auto* text = reinterpret_cast<const uint8_t*>(record.text);
    const bool hyphensHere = recordHyphens || request.operation == WRD_OP_DEHYPHENATE;
    if (text == nullptr) return true;
    if (IsUcs2(page)) {
        const uint16_t* entries = WrdUcs2Entries(session);
        engine.modeWord &= ~kModeSeparatorFollows;
        // The following character of a UCS-2 record is one byte, read as the
        // character of that value.
        if ((entries[record.following] & kUcs2EntrySeparatorFollows) != 0) engine.modeWord |= kModeSeparatorFollows;
        for (uint32_t i = 0; i + 1 < record.length && (engine.statusWord & kStFound) == 0; i += 2) {
            const uint32_t character = static_cast<uint32_t>(text[i]) << 8 | text[i + 1];
            const uint16_t entry = entries[character];
            if ((entry & kUcs2EntryHyphen) != 0) {
                if (hyphensHere) {
                    WrdAppendChar(kCodeHyphenMark, request, recordHyphens);
                    continue;
                }
                WrdAppendChar(kCodeSeparator, request, recordHyphens);
                continue;
            }
            WrdAppendChar(static_cast<uint8_t>(entry), request, recordHyphens);
        }
        return false;
    }
    const uint16_t* symbols = page != nullptr ? page->symbolTable : nullptr;
    const uint8_t* toCode = request.byteToCode;
    if (toCode == nullptr) toCode = WrdDefaultByteToCode();
    engine.modeWord &= ~kModeSeparatorFollows;
    if (toCode[record.following] == kCodeSeparator) engine.modeWord |= kModeSeparatorFollows;
    // One character the general way.
    auto append = [&](uint8_t byte, uint16_t symbol) {
        if (IsHyphenSymbol(symbol) && hyphensHere) {
            WrdAppendChar(kCodeHyphenMark, request, recordHyphens);
            return;
        }
        WrdAppendChar(symbol == kSymbolHyphen ? kCodeSeparator : toCode[byte], request, recordHyphens);
    };
    const uint32_t length = record.length;
    if (engine.length + length > kMaxWordCodes) {
        for (uint32_t i = 0; i < length && (engine.statusWord & kStFound) == 0; ++i) {
            const uint8_t byte = text[i];
            append(byte, symbols != nullptr ? symbols[byte] : toCode[byte]);
        }
        return false;
    }
    // The record fits whatever it holds (a character adds at most one
    // code): runs of ordinary codes are appended (and folded) by
    // AppendOrdinary, the other characters go the general way.
    if ((engine.statusWord & kStFound) != 0) return true;
    bool allFolded = true;
    uint32_t n = engine.length;
    uint32_t pattern = engine.casePattern;
    // A byte-to-code table made from the symbol table (every code page's
    // own) gives the hyphen class a code of the general road (28 and 0):
    // its symbols need no look.
    const bool ownTable = page != nullptr && toCode == page->toInternal;
    const bool checkSymbols = symbols != nullptr && !ownTable;
    const bool lowerRun = LowerLettersRun(toCode, checkSymbols ? symbols : nullptr);
    for (uint32_t i = 0;;) {
        i = checkSymbols ? AppendOrdinary<true>(text, i, length, toCode, symbols, lowerRun, engine.word, engine.folded,
                                                &n, &pattern)
                         : AppendOrdinary<false>(text, i, length, toCode, symbols, lowerRun, engine.word,
                                                 engine.folded, &n, &pattern);
        if (i == length) break;
        const uint8_t byte = text[i++];
        engine.length = n;
        engine.casePattern = pattern;
        append(byte, symbols != nullptr ? symbols[byte] : toCode[byte]);
        if ((engine.statusWord & kStFound) != 0) return false;
        allFolded = allFolded && engine.length == n;
        n = engine.length;
        pattern = engine.casePattern;
    }
    engine.length = n;
    engine.casePattern = pattern;
    return allFolded;
}

// Double-byte sessions: the record's two-byte form becomes the work word.
bool AppendDoubleByteText(EngineRequest& request, const NlpWordRecord& record) {
    WordEngine& engine = *request.engine;
    NlpSession& session = *request.session;
    uint8_t converted[kWordBufferSize];
    uint32_t length = 0;
    bool changed = false;
    if (CpConvertEngineWord(session, reinterpret_cast<const uint8_t*>(record.text), record.length, converted,
                            &length, &changed) != NLP_RC_OK) {
        return false;
    }
    if (changed) engine.changed = 1;
    if ((record.groupFlags & kGroupDoubleByteJoin) != 0) engine.doubleByteJoin = true;
    const uint8_t* toCode = request.byteToCode != nullptr ? request.byteToCode : WrdDefaultByteToCode();
    engine.modeWord &= ~kModeSeparatorFollows;
    if (toCode[record.following] == kCodeSeparator) engine.modeWord |= kModeSeparatorFollows;
    if (engine.length + length > kMaxWordCodes) return false;
    std::memcpy(engine.word + engine.length, converted, length);
    engine.length += length;
    return true;
}

}  // namespace

namespace {

// What WrdBuildWord begins every word with.
void BeginWord(WordEngine& engine, CodePageSlot* page) {
    engine.word = engine.forms;
    engine.folded = engine.forms + kWordBufferSize;
    engine.alphabet = engine.forms + 2 * kWordBufferSize;
    engine.hyphenCount = 0;
    engine.length = 0;
    engine.casePattern = 0;
    engine.changed = 0;
    if (engine.languageIndex != 0 && engine.languageIndex < kLanguageIndexUnknown && page != nullptr) {
        page->variant = kLanguageVariants.variants[engine.languageIndex];
    }
}

}  // namespace

namespace {

// The plain road of WrdBuildWord for record `recordIndex`: its codes and
// folded codes into `word` and `folded` (buffers of kWordBufferSize bytes,
// ended by a 0), with what the work word takes of them; false for a record
// of the general road.
struct PlainWord {
    uint32_t length = 0;
    uint32_t casePattern = 0;
    bool separatorFollows = false;
};
// What the plain road asks of the session's code page (WrdPlainRoad).
PlainRoad RoadOf(const EngineRequest& request) {
    PlainRoad road;
    if (request.session == nullptr) return road;
    const CodePageSlot* page = request.session->currentCodePage;
    const uint8_t* toCode = request.byteToCode;
    if (page == nullptr || toCode == nullptr || toCode != page->toInternal || IsUcs2(page) ||
        CpWordsThroughPairs(page)) {
        return road;
    }
    road.open = true;
    road.lowerRun = LowerLettersRun(toCode, nullptr);
    return road;
}

[[gnu::always_inline]] inline bool BuildPlain(EngineRequest& request, const PlainRoad& road, uint16_t recordIndex,
                                              uint8_t* word, uint8_t* folded, PlainWord* out) {
    if (!road.open || recordIndex == 0 || recordIndex > request.wordCount) return false;
    const NlpWordRecord& record = request.words[recordIndex - 1];
    const uint8_t* toCode = request.byteToCode;
    const auto* text = reinterpret_cast<const uint8_t*>(record.text);
    const uint32_t length = record.length;
    if (text == nullptr || length == 0 || length > kMaxWordCodes ||
        ((record.groupFlags & kGroupContinues) != 0 && recordIndex != request.wordCount)) {
        return false;
    }
    uint32_t n = 0;
    uint32_t pattern = 0;
    if (AppendOrdinary<false>(text, 0, length, toCode, nullptr, road.lowerRun, word, folded, &n, &pattern) != length) {
        return false;
    }
    if ((pattern & (kCaseCapitalInside | kCaseInitialCapital)) != 0) pattern |= kCaseAnyCapital;
    out->length = n;
    out->casePattern = pattern;
    out->separatorFollows = toCode[record.following] == kCodeSeparator;
    word[n] = 0;
    folded[n] = 0;
    return true;
}

// The work word of record `recordIndex`, built on the plain road: the
// engine's fields as WrdBuildWord leaves them (its forms hold the codes).
[[gnu::always_inline]] inline void TakePlain(EngineRequest& request, uint16_t recordIndex, const PlainWord& plain) {
    WordEngine& engine = *request.engine;
    NlpWordRecord& record = request.words[recordIndex - 1];
    engine.record = &record;
    engine.groupFlags = record.groupFlags;
    engine.modeWord &= ~kModeSeparatorFollows;
    if (plain.separatorFollows) engine.modeWord |= kModeSeparatorFollows;
    engine.alphabet[0] = 0;
    engine.length = plain.length;
    engine.casePattern = plain.casePattern;
    engine.foldHash.length = 0;
}

}  // namespace

PlainRoad WrdPlainRoad(const EngineRequest& request) { return RoadOf(request); }

bool WrdBuildAhead(EngineRequest& request, const PlainRoad& road, uint16_t recordIndex, WordAhead* ahead) {
    ahead->recordIndex = 0;
    PlainWord plain;
    if (!BuildPlain(request, road, recordIndex, ahead->word, ahead->folded, &plain)) return false;
    ahead->length = plain.length;
    ahead->casePattern = plain.casePattern;
    ahead->separatorFollows = plain.separatorFollows;
    ahead->recordIndex = recordIndex;
    return true;
}

void WrdTakeAhead(EngineRequest& request, const WordAhead& ahead, bool keepHash) {
    WordEngine& engine = *request.engine;
    BeginWord(engine, request.session->currentCodePage);
    engine.statusWord &= ~kStFound;
    // The codes and the 0 that ends them (what lies past it is no part of
    // the work word): the first 32 bytes hold them for most words.
    constexpr size_t kShortCopy = 32;
    if (ahead.length < kShortCopy) {
        std::memcpy(engine.word, ahead.word, kShortCopy);
        std::memcpy(engine.folded, ahead.folded, kShortCopy);
    } else {
        std::memcpy(engine.word, ahead.word, kWordBufferSize);
        std::memcpy(engine.folded, ahead.folded, kWordBufferSize);
    }
    TakePlain(request, ahead.recordIndex, PlainWord{ahead.length, ahead.casePattern, ahead.separatorFollows});
    WordEngine::FoldHash& known = engine.foldHash;
    if (keepHash && ahead.hash != 0 && ahead.length <= sizeof known.codes) {
        known.hash = ahead.hash;
        known.length = ahead.length;
        std::memcpy(known.codes, ahead.folded, sizeof known.codes);
    }
}

void WrdBuildWord(EngineRequest& request) {
    WordEngine& engine = *request.engine;
    NlpSession& session = *request.session;
    CodePageSlot* page = session.currentCodePage;
    BeginWord(engine, page);
    engine.statusWord &= ~kStFound;
    PlainWord plain;
    if (BuildPlain(request, RoadOf(request), engine.recordIndex, engine.word, engine.folded, &plain)) {
        TakePlain(request, engine.recordIndex, plain);
        return;
    }
    engine.foldHash.length = 0;
    const bool recordHyphens = request.dictCount != 0 && request.operation == WRD_OP_USER_UPDATE;
    const bool doubleByte = CpWordsThroughPairs(page);

    bool failed = false;
    bool folded = true;  // every code is in the folded form already
    while (engine.recordIndex <= request.wordCount) {
        NlpWordRecord& record = request.words[engine.recordIndex - 1];
        engine.record = &record;
        engine.groupFlags = record.groupFlags;
        if (doubleByte) {
            if (!AppendDoubleByteText(request, record)) {
                failed = true;
                break;
            }
        } else {
            folded = AppendRecordText(request, record, recordHyphens) && folded;
            if ((engine.statusWord & kStFound) != 0) break;  // quiet building: cannot be built
        }
        if ((record.groupFlags & kGroupContinues) == 0 || engine.recordIndex == request.wordCount) break;
        const bool space = (record.groupFlags & kGroupSpace) != 0;
        if (space && engine.joinMode == 1 && !doubleByte) {
            folded = false;
            WrdAppendChar(kCodeSeparator, request, recordHyphens);
            if ((engine.statusWord & kStFound) != 0) break;
        } else if (!space && !doubleByte) {
            if ((record.groupFlags & kGroupHyphen) != 0 && engine.hyphenCount < kMaxHyphens) {
                engine.hyphens[engine.hyphenCount++] = static_cast<uint8_t>(engine.length);
            }
        } else if ((record.groupFlags & kGroupForceJoin) == 0) {
            break;
        }
        ++engine.recordIndex;
    }
    if ((engine.statusWord & kStFound) != 0) return;  // quiet building recorded the failure
    if (failed || engine.length == 0) {
        WrdCannotBuild(request);
        return;
    }
    if (doubleByte) {
        engine.word[engine.length] = 0;
        return;
    }
    if ((engine.casePattern & (kCaseCapitalInside | kCaseInitialCapital)) != 0) engine.casePattern |= kCaseAnyCapital;
    if (folded) {
        // What WrdRefoldWord(0) does beyond folding.
        engine.word[engine.length] = 0;
        engine.folded[engine.length] = 0;
        engine.alphabet[0] = 0;
    } else {
        WrdRefoldWord(0, engine);
    }
    if (engine.folded[engine.length - 1] == kCodeInvalid) {
        WrdCannotBuild(request);
        return;
    }
    if (engine.hyphenCount == 0) return;
    const uint8_t index = engine.languageIndex;
    const bool compoundRules = engine.compoundFlags != 0 &&
                               (index == lang::kGerman || index == lang::kSwedish || index == lang::kNorwegian ||
                                index == lang::kNorwegianNynorsk || index == lang::kSwissGerman);
    const uint32_t statusWord = engine.statusWord;
    if (compoundRules || index == lang::kCatalan || index == lang::kDutch || index == lang::kDutchNew) {
        WrdRejoinAtHyphens(request);
    } else if (index == lang::kHungarian) {
        WrdRejoinHungarian(request);
    } else {
        return;
    }
    engine.statusWord = statusWord | (engine.statusWord & kStFound);
    engine.transformWord &= ~kTrRejoin;
}

void WrdDehyphenateWord(EngineRequest& request) {
    WordEngine& engine = *request.engine;
    WrdInitOutput(request);
    WrdBuildWord(request);
    if ((engine.statusWord & kStFound) != 0) WrdFail(request, WRD_ST_WORD_TOO_LONG);
    if (engine.changed != 0) {
        request.status = WRD_ST_FOUND_CHANGED;
        if (engine.record != nullptr) engine.record->status = WRD_ST_FOUND_CHANGED;
    }
    if (engine.room < 1) WrdFail(request, WRD_ST_OUTPUT_FULL);
    *engine.cursor++ = 0;
    --engine.room;
    WrdEmitWord(engine.word, engine.length, false, request);
    request.used = static_cast<uint16_t>(engine.cursor - request.output);
    request.count = 1;
}

uint16_t WrdPrepareWord(uint32_t* length, uint8_t* word, uint8_t* folded, uint8_t* alphabet, DictSlot* slots,
                        NlpWordRecord* records, uint16_t wordCount, uint16_t dictCount, const uint8_t* dictList,
                        NlpSession& session) {
    EngineRequest& request = WrdSessionRequest(session);
    WordEngine& engine = *request.engine;
    request.operation = WRD_OP_USER_LOOKUP;
    request.words = records;
    request.wordCount = wordCount;
    request.dictCount = static_cast<uint8_t>(dictCount > kMaxDicts ? kMaxDicts : dictCount);
    request.dictList = dictList;
    request.side->slots = slots;
    request.session = &session;
    request.status = 0;
    const CodePageSlot* page = session.currentCodePage;
    request.byteToCode = page != nullptr && page->toInternal != nullptr ? page->toInternal : WrdDefaultByteToCode();
    request.codeToByte = page != nullptr ? page->fromInternal : nullptr;
    engine.slots = slots;
    engine.byteToCode = request.byteToCode;
    engine.codeToByte = request.codeToByte;
    engine.record = records;
    engine.recordIndex = 1;
    engine.joinMode = 0;
    engine.statusWord = kStQuiet;
    engine.changed = 0;
    try {
        WrdBuildWord(request);
        if ((engine.statusWord & kStFound) != 0) request.status = WRD_ST_WORD_TOO_LONG;
    } catch (const EngineExit&) {
    }
    WrdResetOperationState(engine);
    const uint16_t status = WrdMapStatus(request.status);
    if (status == NLP_RC_INTERNAL) ErrRecord(session, kPrepareFailed);
    if (status != NLP_RC_OK) return status;
    *length = engine.length;
    if (word != nullptr) std::memcpy(word, engine.word, engine.length + 1);
    if (folded != nullptr) std::memcpy(folded, engine.folded, engine.length + 1);
    if (alphabet != nullptr) std::memcpy(alphabet, engine.alphabet, engine.length + 1);
    return status;
}

}  // namespace nlp
