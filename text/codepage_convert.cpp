// Conversions between the caller's code page and the internal letter code
// beyond the byte tables of a slot: UCS-2 (the tables of internal code ->
// UCS-2 character, one per variant, and the word converter), double-byte
// pair tables, the two-byte form of words for the word engine and the
// caller's form of the words it gives back, mapped copies, the width test of
// the tokeniser, and language names.
#include <array>
#include <cstring>

#include "base/session.h"
#include "tables/codepage_tables.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp {

namespace {

// The Unicode page (high byte) whose letters a variant adds to page 0.
int VariantPage(uint32_t variant) {
    switch (variant) {
        case 1: case 2: return 0x01;
        case 3: return 0x04;
        case 4: return 0x03;
        case 5: return 0x0E;
        case 6: return 0x05;
        case 7: return 0x06;
        case 8: return 0x0B;
        default: return 0x00;
    }
}

// Internal code -> UCS-2 character, for one variant.
struct Ucs2Table {
    uint16_t characters[256] = {};
};

Ucs2Table BuildTable(uint32_t variant) {
    Ucs2Table table;
    auto addPage = [&](int page) {
        for (int low = 0; low < 256; ++low) {
            uint32_t character = static_cast<uint32_t>(page << 8 | low);
            uint16_t symbol = ChrGetSymbolCode(character, kUcs2Column);
            if (symbol < 256) table.characters[symbol] = static_cast<uint16_t>(character);
        }
    };
    addPage(0x00);
    if (VariantPage(variant) != 0x00) addPage(VariantPage(variant));
    if (variant == kVariantTurkish) {
        const uint16_t turkish[][2] = {{209, 0x011E}, {81, 0x011F}, {211, 0x0130}, {82, 0x0131},
                                       {212, 0x015E}, {84, 0x015F}, {210, 0x0049}, {83, 0x0069}};
        for (const auto& pair : turkish) table.characters[pair[0]] = pair[1];
    }
    return table;
}

// Variants 1 to 8 add letters to page 0; every other variant converts as
// variant 0 does.
constexpr uint32_t kTableVariants = 9;

// The table of `variant`. The tables are built once, on first use, and
// only read after that: sessions of any variant convert on any thread at
// once.
const Ucs2Table& TableOf(uint32_t variant) {
    static const std::array<Ucs2Table, kTableVariants> tables = [] {
        std::array<Ucs2Table, kTableVariants> built;
        for (uint32_t v = 0; v < kTableVariants; ++v) built[v] = BuildTable(v);
        return built;
    }();
    return tables[variant < kTableVariants ? variant : 0];
}

uint32_t CurrentVariant(const NlpSession& session) {
    return session.currentCodePage != nullptr ? session.currentCodePage->variant : 0;
}

// Regional variants that share one language-name record.
uint16_t FoldLanguage(uint16_t id) {
    switch (id) {
        case 14032: return 14034;
        case 7012: case 7029: return 7011;
        case 14138: return 14122;
        case 9789: return 9771;
        case 5992: case 6009: return 5997;
        case 6153: return 6156;
        default: return id;
    }
}

void CopyName(uint8_t* out, size_t capacity, const uint8_t* name) {
    if (capacity == 0) return;
    size_t n = strnlen(reinterpret_cast<const char*>(name), sizeof(LanguageName::name));
    if (n >= capacity) n = capacity - 1;
    std::memcpy(out, name, n);
    out[n] = 0;
}

}  // namespace

uint16_t CpToUcs2Cached(NlpSession& session, uint16_t internal, uint32_t* length) {
    if (length != nullptr) *length = 2;
    return internal < 256 ? TableOf(CurrentVariant(session)).characters[internal] : 0;
}

uint16_t CpUcs2WordToInternal(NlpSession& session, uint8_t* word, uint32_t* length) {
    const bool turkish = CurrentVariant(session) == kVariantTurkish;
    const uint32_t characters = *length / 2;
    for (uint32_t i = 0; i < characters; ++i) {
        uint32_t character = static_cast<uint32_t>(word[2 * i]) << 8 | word[2 * i + 1];
        uint16_t code = kSymbolNone;
        if (turkish) {
            switch (character) {
                case 0x015E: code = 212; break;
                case 0x015F: code = 84; break;
                case 0x0049: code = 210; break;
                case 0x0069: code = 83; break;
                case 0x0131: code = 82; break;
                default: break;
            }
        }
        if (code == kSymbolNone) code = ChrGetSymbolCode(character, kUcs2Column);
        if (code >= 256) {
            word[0] = 0;
            *length = 0;
            return NLP_RC_PARTIAL;
        }
        word[i] = static_cast<uint8_t>(code);  // i <= 2i: never overwrites unread input
    }
    word[characters] = 0;
    *length = characters;
    return NLP_RC_OK;
}

void CpBytesToUcs2(NlpSession& session, uint8_t* out, const uint8_t* codes, uint32_t* length) {
    for (uint32_t i = 0; i < *length; ++i) {
        uint16_t character = CpToUcs2Cached(session, codes[i], nullptr);
        out[2 * i] = static_cast<uint8_t>(character >> 8);
        out[2 * i + 1] = static_cast<uint8_t>(character);
    }
    *length *= 2;
}

uint16_t CpConvertDbcsPairs(uint8_t* data, const uint8_t* pairTable, uint32_t length) {
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        const uint8_t* row = pairTable + 256 + 512 * static_cast<size_t>(pairTable[data[i]]);
        const uint8_t* entry = row + 2 * static_cast<size_t>(data[i + 1]);
        data[i] = entry[0];
        data[i + 1] = entry[1];
    }
    return NLP_RC_OK;
}

uint16_t CpCopyMapped(uint8_t* buffer, uint32_t size, uint32_t* offset, const uint8_t* map, const uint8_t* source,
                      uint32_t n) {
    if (*offset > size || size - *offset < n) return NLP_RC_BUFFER_TOO_SMALL;
    for (uint32_t i = 0; i < n; ++i) buffer[*offset + i] = map[source[i]];
    *offset += n;
    return NLP_RC_OK;
}

uint16_t CpSameCharWidth(const NlpSession& session, uint32_t c1, uint32_t c2) {
    const CodePageSlot* slot = session.currentCodePage;
    if (slot == nullptr || slot->codePage != NLP_CCSID_UCS2 || !CpIsCjkVariant(slot->variant)) {
        return NLP_RC_OK;
    }
    bool first = ChrGetSymbolCode(c1, kUcs2Column) < 256;
    bool second = ChrGetSymbolCode(c2, kUcs2Column) < 256;
    return first == second ? NLP_RC_OK : kCpWidthDiffers;
}

void CpConvertLanguageName(uint16_t* languageId, uint8_t* name, size_t capacity) {
    const LanguageName& fallback = kLanguageNames[kLanguageNameCount - 1];
    if (capacity > 0 && name[0] == 0) {
        uint16_t id = FoldLanguage(*languageId);
        for (size_t i = 0; i + 1 < kLanguageNameCount; ++i) {
            if (kLanguageNames[i].languageId == id) {
                CopyName(name, capacity, kLanguageNames[i].name);
                return;
            }
        }
        CopyName(name, capacity, fallback.name);
        return;
    }
    for (size_t i = 0; i + 1 < kLanguageNameCount; ++i) {
        if (strncmp(reinterpret_cast<const char*>(kLanguageNames[i].name), reinterpret_cast<const char*>(name),
                    sizeof(LanguageName::name)) == 0) {
            *languageId = kLanguageNames[i].languageId;
            return;
        }
    }
    *languageId = 0;
}

}  // namespace nlp

namespace nlp {

bool CpWordsThroughPairs(const CodePageSlot* page) {
    if (page == nullptr || (page->flags & kCpDoubleByte) == 0) return false;
    return page->codePage != NLP_CCSID_UCS2 ||
           (page->variant == kVariantKorean && page->wordConverter == nullptr && page->pairToInternal != nullptr);
}

// The two-byte form of a double-byte word, converted for the word engine:
// in shift code pages bytes 14 and 15 switch between single bytes (mapped
// through the byte -> two-byte table) and pairs copied as they stand; in
// lead-byte code pages a byte of class 255 starts a pair. The code page's
// word converter then converts the form; without one (or when it fails)
// the pairs go through the pair -> internal table and *changed is set.
uint16_t CpConvertEngineWord(NlpSession& session, const uint8_t* text, uint32_t length, uint8_t* out,
                             uint32_t* outLength, bool* changed) {
    constexpr uint32_t kMaxForm = 64;
    const CodePageSlot* page = session.currentCodePage;
    *outLength = 0;
    *changed = false;
    if (page == nullptr || text == nullptr) return NLP_RC_PARTIAL;
    const auto* byteToDouble = static_cast<const uint16_t*>(page->leadByteData[0]);
    const auto* leadClasses = static_cast<const uint8_t*>(page->leadByteData[3]);
    const bool shifts = (page->flags & kCpShiftMode) != 0;
    if (shifts && length > kMaxForm + 2) return NLP_RC_PARTIAL;
    uint8_t form[kMaxForm + 2];
    uint32_t n = 0;
    bool inPairs = false;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t b = text[i];
        if (shifts && (b == kCpShiftOutByte || b == kCpShiftInByte)) {
            inPairs = b == kCpShiftOutByte;
            continue;
        }
        const bool pair = shifts ? inPairs : (leadClasses != nullptr && IsLeadByteOf(leadClasses, b));
        if (n + 2 > kMaxForm) return NLP_RC_PARTIAL;
        if (pair) {
            if (i + 1 >= length) return NLP_RC_PARTIAL;
            form[n++] = b;
            form[n++] = text[++i];
        } else {
            const uint16_t wide = byteToDouble != nullptr ? byteToDouble[b] : b;
            form[n++] = static_cast<uint8_t>(wide >> 8);
            form[n++] = static_cast<uint8_t>(wide);
        }
    }
    uint32_t converted = n;
    std::memcpy(out, form, n);
    if (page->wordConverter != nullptr && page->wordConverter(session, out, &converted) == NLP_RC_OK) {
        *outLength = converted;
        return NLP_RC_OK;
    }
    std::memcpy(out, form, n);
    if (page->pairToInternal != nullptr) CpConvertDbcsPairs(out, page->pairToInternal, n);
    if (page->codePage == NLP_CCSID_UCS2) {
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            if (out[i] == 0 && out[i + 1] == 0) return NLP_RC_PARTIAL;  // no internal code
        }
    }
    *changed = true;
    *outLength = n;
    return NLP_RC_OK;
}

uint16_t CpAppendOutputWord(NlpSession& session, const uint8_t* word, uint32_t length, uint8_t* buffer,
                            uint32_t size, uint32_t* offset) {
    if (*offset > size) return NLP_RC_BUFFER_TOO_SMALL;
    const uint32_t room = size - *offset;
    uint8_t* out = buffer + *offset;
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || (page->flags & kCpDoubleByte) == 0) {
        if (room < length) return NLP_RC_BUFFER_TOO_SMALL;
        const uint8_t* fromInternal = page != nullptr ? page->fromInternal : nullptr;
        for (uint32_t i = 0; i < length; ++i) out[i] = fromInternal != nullptr ? fromInternal[word[i]] : word[i];
        *offset += length;
        return NLP_RC_OK;
    }
    if (CpWordsThroughPairs(page)) {
        const uint32_t shifts = (page->flags & kCpShiftMode) != 0 ? 2 : 0;
        if (room < shifts || room - shifts < length) return NLP_RC_BUFFER_TOO_SMALL;
        uint32_t n = 0;
        if (shifts != 0) out[n++] = kCpShiftOutByte;
        std::memcpy(out + n, word, length);
        if (page->internalToPair != nullptr) CpConvertDbcsPairs(out + n, page->internalToPair, length);
        n += length;
        if (shifts != 0) out[n++] = kCpShiftInByte;
        *offset += n;
        return NLP_RC_OK;
    }
    // UCS-2: one character a code.
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t width = 1;
        uint16_t value = word[i];
        if (page->charConverter != nullptr) value = page->charConverter(session, word[i], &width);
        width = width >= 2 ? 2 : 1;
        if (width > room - n) return NLP_RC_BUFFER_TOO_SMALL;
        if (width == 2) out[n++] = static_cast<uint8_t>(value >> 8);
        out[n++] = static_cast<uint8_t>(value);
    }
    *offset += n;
    return NLP_RC_OK;
}

}  // namespace nlp
