// Code-page slots of a session: registration of a code page into a slot,
// activation of built-in code pages, selection of the current one, and the
// class tables derived from the session's delimiter table. Called by request
// validation, session open and close, NlpRegisterCodePage and the delimiter
// functions.
#include "text/codepage.h"

#include <cstring>

#include "base/memory.h"
#include "base/session.h"
#include "tables/codepage_tables.h"
#include "text/char_class.h"
#include "text/delimiters.h"
#include "text/text_source.h"

namespace nlp {

namespace {

constexpr uint32_t kNoSlot = kCodePageSlots;

// Code pages whose registration changes the session's delimiter table.
bool IsHebrewCodePage(uint32_t ccsid) {
    switch (ccsid) {
        case 424: case 803: case 862: case 867: case 916: case 1255: return true;
        default: return false;
    }
}

bool IsThaiCodePage(uint32_t ccsid) {
    switch (ccsid) {
        case 838: case 874: case 1160: case 1161: case 1162: return true;
        default: return false;
    }
}

// The delimiter-table entries a Thai code page makes letters.
void MakeThaiLetters(uint8_t* table) {
    auto set = [table](int first, int last) {
        for (int c = first; c <= last; ++c) table[c] = 1;
    };
    set(63, 63);
    set(81, 111);
    set(120, 125);
    set(127, 127);
    set(155, 155);
    set(209, 242);
    set(248, 252);
}

// Points a slot's four tables into its block.
void BindTables(CodePageSlot& slot) {
    slot.symbolTable = reinterpret_cast<uint16_t*>(slot.block);
    slot.classTable = slot.block + 512;
    slot.fromInternal = slot.block + 768;
    slot.toInternal = slot.block + 1024;
}

const SingleByteCodePage* FindSingleByte(uint32_t ccsid) {
    for (size_t i = 0; i < kSingleByteCodePageCount; ++i) {
        if (kSingleByteCodePages[i].ccsid == ccsid) return &kSingleByteCodePages[i];
    }
    return nullptr;
}

const DoubleByteCodePage* FindDoubleByte(uint32_t ccsid) {
    for (size_t i = 0; i < kDoubleByteCodePageCount; ++i) {
        if (kDoubleByteCodePages[i].ccsid == ccsid) return &kDoubleByteCodePages[i];
    }
    return nullptr;
}

// The internal code -> byte table of a byte -> symbol-code table: the last
// byte of each internal code; 0 for a code without a byte; code 0 (the end
// of a word) takes the blank's byte.
void FillFromInternal(const uint16_t* symbols, uint8_t* fromInternal) {
    std::memset(fromInternal, 0, 256);
    for (int b = 0; b < 256; ++b) {
        if (symbols[b] < 256) fromInternal[symbols[b]] = static_cast<uint8_t>(b);
    }
    fromInternal[0] = fromInternal[kInternalBlank];
}

// The slot template of a built-in double-byte code page.
CodePageSlot DoubleByteTemplate(const DoubleByteCodePage& row) {
    CodePageSlot templ{};
    templ.flags = row.mode;
    templ.leadByteData[0] = row.byteToDouble;
    templ.leadByteData[1] = row.leadRanges;
    templ.leadByteData[2] = row.trailRanges;
    templ.leadByteData[3] = row.leadClasses;
    templ.pairToInternal = row.pairToInternal;
    templ.internalToPair = row.internalToPair;
    templ.column = row.column;
    templ.columnCopy = row.column;
    if (row.ucs2) {
        templ.charConverter = CpToUcs2Cached;
        templ.wordConverter = CpUcs2WordToInternal;
    }
    return templ;
}

// Attaches the large tables of the session language's variant to a UCS-2
// slot.
void AttachUcs2Variant(const NlpSession& session, CodePageSlot& slot) {
    slot.variant = CpGetLanguageVariant(session.languageId);
    slot.pairToInternal = nullptr;
    slot.internalToPair = nullptr;
    slot.wordConverter = CpUcs2WordToInternal;
    if (CpIsCjkVariant(slot.variant)) {
        const Ucs2LargeTables& large = kUcs2LargeTables[slot.variant - kVariantSimplifiedChinese];
        slot.pairToInternal = large.pairToInternal;
        slot.internalToPair = large.internalToPair;
        if (slot.variant == kVariantKorean) slot.wordConverter = nullptr;
    }
}

}  // namespace

int CpFindSlot(const NlpSession& session, uint32_t ccsid) {
    int empty = kNoSlot;
    for (int i = 0; i < kCodePageSlots; ++i) {
        if (session.codePages[i].codePage == ccsid) return i;
        if (session.codePages[i].codePage == 0 && empty == static_cast<int>(kNoSlot)) empty = i;
    }
    return empty;
}

void CpDeriveClasses(const NlpSession& session, CodePageSlot& slot) {
    const uint8_t* delimiters = ChrDelimTableBytes(session);
    for (int b = 0; b < 256; ++b) {
        uint16_t symbol = slot.symbolTable[b];
        slot.classTable[b] = symbol < 256 ? delimiters[symbol] : ChrSymbolClass(symbol);
    }
}

uint16_t CpRegister(NlpSession& session, uint32_t ccsid, const uint16_t* symbols, const CodePageSlot* templ,
                    uint32_t flags) {
    int index = CpFindSlot(session, ccsid);
    if (index >= kCodePageSlots) return NLP_RC_NOT_AVAILABLE;
    CodePageSlot& slot = session.codePages[index];

    // A CCSID registered again keeps its block: only the contents change.
    uint8_t* block = slot.block;
    bool fresh = block == nullptr;
    if (fresh) {
        block = static_cast<uint8_t*>(MemCalloc(1, kCpTableBlockSize));
        if (block == nullptr) return NLP_RC_NO_MEMORY;
    }
    slot = templ != nullptr ? *templ : CodePageSlot{};
    slot.flags |= flags;
    slot.codePage = ccsid;
    slot.block = block;
    BindTables(slot);

    for (int b = 0; b < 256; ++b) slot.symbolTable[b] = symbols[b];

    FillFromInternal(symbols, slot.fromInternal);

    for (int b = 0; b < 256; ++b) {
        uint16_t symbol = symbols[b];
        slot.toInternal[b] = symbol < 256 ? static_cast<uint8_t>(symbol)
                                          : (symbol == kSymbolApostrophe ? kInternalApostrophe : 0);
    }

    const bool hebrew = IsHebrewCodePage(ccsid);
    const bool thai = IsThaiCodePage(ccsid);
    if (!hebrew && !thai && ccsid != NLP_CCSID_UCS2) {
        CpDeriveClasses(session, slot);
        return NLP_RC_OK;
    }

    // Hebrew, Thai and UCS-2 code pages install their own copy of the
    // delimiter table, which derives the class tables of every slot. Without
    // memory for the copy the registration fails whole, so that no slot is
    // left with an underived class table.
    uint8_t copy[256];
    std::memcpy(copy, ChrDelimTableBytes(session), sizeof copy);
    if (hebrew) copy[127] = 24;
    if (thai) MakeThaiLetters(copy);
    uint16_t status = ChrSetDelimTable(session, copy, sizeof copy);
    if (status != NLP_RC_OK) {
        if (fresh) {
            MemFree(block);
            slot = CodePageSlot{};
        } else {
            CpDeriveClasses(session, slot);  // refilled in place: keep it consistent
        }
        return status;
    }
    return NLP_RC_OK;
}

uint16_t CpActivate(NlpSession& session, uint32_t ccsid) {
    int index = CpFindSlot(session, ccsid);
    if (index >= kCodePageSlots) return NLP_RC_NOT_AVAILABLE;

    if (session.codePages[index].codePage == 0) {
        uint16_t status;
        if (const SingleByteCodePage* single = FindSingleByte(ccsid)) {
            status = CpRegister(session, ccsid, single->symbols, nullptr, single->family);
        } else if (const DoubleByteCodePage* dbcs = FindDoubleByte(ccsid)) {
            CodePageSlot templ = DoubleByteTemplate(*dbcs);
            status = CpRegister(session, ccsid, dbcs->symbols, &templ, dbcs->family);
        } else {
            return NLP_RC_NOT_AVAILABLE;
        }
        if (status != NLP_RC_OK) return status;
    }

    index = CpFindSlot(session, ccsid);
    if (index >= kCodePageSlots || session.codePages[index].codePage != ccsid) return NLP_RC_NOT_AVAILABLE;
    CodePageSlot& slot = session.codePages[index];
    session.currentCodePage = &slot;
    if (ccsid == NLP_CCSID_UCS2) AttachUcs2Variant(session, slot);
    return NLP_RC_OK;
}

uint16_t CpSelect(NlpSession& session, uint32_t ccsid) {
    if (ccsid == 0) return NLP_RC_NOT_AVAILABLE;
    if (session.currentCodePage != nullptr && session.currentCodePage->codePage == ccsid) return NLP_RC_OK;
    uint16_t status = CpActivate(session, ccsid);
    if (status != NLP_RC_OK) return status;
    if (session.textSource != nullptr) ChrSetSourceCodePage(*session.textSource, session.currentCodePage->flags);
    return NLP_RC_OK;
}

bool CpBuiltInFromInternal(uint32_t ccsid, uint8_t table[256], uint32_t* flags) {
    const SingleByteCodePage* single = FindSingleByte(ccsid);
    if (single == nullptr) return false;
    FillFromInternal(single->symbols, table);
    *flags = single->family;
    return true;
}

uint32_t CpBuiltInScript(uint32_t ccsid) {
    const SingleByteCodePage* single = FindSingleByte(ccsid);
    return single != nullptr ? single->script : 0;
}

uint32_t CpGetLanguageVariant(uint16_t languageId) {
    switch (languageId) {
        case 8914: case 4365: case 15840: return 1;
        case 19621: return kVariantTurkish;
        case 17919: return 3;
        case 5942: return 4;
        case 19311: return kVariantThai;
        case 8422: return 6;
        case 2511: return 7;
        case 4029: case 19124: return kVariantSimplifiedChinese;
        case 4030: return kVariantTraditionalChinese;
        case 10564: return kVariantJapanese;
        case 11438: return kVariantKorean;
        default: return 0;
    }
}

void CpFreeSlots(NlpSession& session) {
    for (CodePageSlot& slot : session.codePages) {
        if (slot.codePage == 0) continue;
        MemFree(slot.block);
        slot = CodePageSlot{};
    }
    session.currentCodePage = nullptr;
}

}  // namespace nlp

extern "C" NLP_API uint16_t NlpRegisterCodePage(uint16_t handle, uint16_t ccsid, const uint16_t* table) {
    return nlp::GuardCall([&]() -> uint16_t {
        nlp::NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (table == nullptr) return NLP_RC_NULL_ARG;
        if (ccsid == 0) return NLP_RC_NOT_AVAILABLE;
        uint16_t status = nlp::CpRegister(*session, ccsid, table, nullptr, 0);
        if (status != NLP_RC_OK) return status;
        // Registering the current code page again refills its slot: make it
        // current anew so that the text source sees the new flags.
        if (session->currentCodePage != nullptr && session->currentCodePage->codePage == ccsid) {
            session->currentCodePage = nullptr;
        }
        nlp::CpSelect(*session, ccsid);
        return status;
    });
}
