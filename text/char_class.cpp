// Symbol codes and classes of characters beyond a code page's byte tables:
// double-byte punctuation, the class table of the double-byte columns, the
// UCS-2 page map; and the file reader's character function. Called by the
// delimiter functions, the tokeniser and the word-list readers.
#include "text/char_class.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/session.h"
#include "platform/streams.h"
#include "tables/codepage_tables.h"
#include "text/codepage.h"
#include "text/delimiters.h"

namespace nlp {

namespace {

constexpr uint32_t kShiftOut = 14;
constexpr uint32_t kShiftIn = 15;

// The class of an internal letter code for the session's language.
uint16_t LanguageClass(const NlpSession& session, uint16_t symbol) {
    if (session.languageClassTable != nullptr) return session.languageClassTable[symbol];
    return ChrDelimTableBytes(session)[symbol];
}


// ---- Lookup tables ------------------------------------------------------------
//
// The built-in symbol and class tables are searched row by row; for text of
// a double-byte column or UCS-2, which asks for every character, the answers
// are kept in two-level tables (256 pages of 256 entries, equal pages
// shared) built at first use from the same tables, one per class column and
// fallback (what ChrScanClass depends on besides the code) and one for the
// UCS-2 symbol codes.

// A class entry that names a letter code whose class the session's
// language class table gives (the low byte).
constexpr uint16_t kByLanguageClass = kChrByLanguageClass;

class PagedTable {
public:
    explicit PagedTable(const std::vector<uint16_t>& flat) {
        for (uint32_t p = 0; p < 256; ++p) {
            const uint16_t* page = &flat[p * 256];
            size_t found = unique_.size();
            for (size_t u = 0; u < unique_.size(); ++u) {
                if (std::memcmp(unique_[u].data(), page, sizeof(uint16_t) * 256) == 0) {
                    found = u;
                    break;
                }
            }
            if (found == unique_.size()) unique_.emplace_back(page, page + 256);
            index_[p] = static_cast<uint16_t>(found);
        }
        for (uint32_t p = 0; p < 256; ++p) pages_[p] = unique_[index_[p]].data();
    }
    uint16_t At(uint32_t code) const { return pages_[code >> 8][code & 0xFF]; }
    const uint16_t* const* Pages() const { return pages_; }

private:
    std::vector<std::vector<uint16_t>> unique_;
    uint16_t index_[256] = {};
    const uint16_t* pages_[256] = {};
};

// The symbol code of every UCS-2 character: the first row of the symbol
// table that holds it in column 1 (rows of symbol 256 left out), else the
// page map.
std::vector<uint16_t> FlatUcs2Symbols() {
    std::vector<uint16_t> flat(65536, kSymbolNone);
    for (uint32_t code = 0; code < 65536; ++code) {
        const uint16_t* page = kUcs2PageMap[code >> 8];
        if (page != nullptr) flat[code] = page[code & 0xFF];
    }
    for (size_t r = kDbcsSymbolRows; r-- > 0;) {
        const uint16_t code = kDbcsSymbols[r][kUcs2Column];
        if (code != 0 && kDbcsSymbols[r][0] != kSymbolNone) flat[code] = kDbcsSymbols[r][0];
    }
    return flat;
}

const PagedTable& Ucs2Symbols() {
    static const PagedTable table(FlatUcs2Symbols());
    return table;
}

// The class of every code of one class column, as the first row of the
// class table that holds it gives it (256 where none does; code 0 never).
std::vector<uint16_t> FlatClassColumn(uint32_t classColumn) {
    std::vector<uint16_t> flat(65536, kClassNone);
    for (size_t r = kDbcsClassRows; r-- > 0;) {
        const uint16_t code = kDbcsClasses[r][classColumn];
        if (code != 0) flat[code] = kDbcsClasses[r][0];
    }
    return flat;
}

// The entries of ChrScanClass for one column and fallback.
enum class Fallback { kOther, kNone };

std::vector<uint16_t> FlatClasses(uint32_t column, uint32_t classColumn, Fallback fallback) {
    std::vector<uint16_t> flat = FlatClassColumn(classColumn);
    if (column != kUcs2Column) return flat;
    const PagedTable& symbols = Ucs2Symbols();
    for (uint32_t code = 0; code < 65536; ++code) {
        const uint16_t found = flat[code];
        if (found != kClassNone && found != kClassOther) continue;
        const uint16_t symbol = symbols.At(code);
        if (symbol < 256) {
            flat[code] = static_cast<uint16_t>(kByLanguageClass | symbol);
        } else if (symbol != kSymbolNone) {
            flat[code] = ChrSymbolClass(symbol);
        } else if (found != kClassOther) {
            flat[code] = fallback == Fallback::kNone ? kClassNone : kClassOther;
        }
    }
    return flat;
}

// UCS-2: variant 10 reads class column 2; the other CJK variants have no
// class for a character that no table knows; the rest class it 8.
const PagedTable& ClassLookup(uint32_t column, uint32_t variant) {
    if (column == kUcs2Column) {
        if (variant == kVariantJapanese) {
            static const PagedTable japanese(FlatClasses(kUcs2Column, 2, Fallback::kOther));
            return japanese;
        }
        if (CpIsCjkVariant(variant)) {
            static const PagedTable cjk(FlatClasses(kUcs2Column, 1, Fallback::kNone));
            return cjk;
        }
        static const PagedTable other(FlatClasses(kUcs2Column, 1, Fallback::kOther));
        return other;
    }
    static std::unique_ptr<PagedTable> columns[15];
    static std::once_flag built[15];
    // Every character of double-byte text asks: once a column's table is
    // built, one load finds it.
    static std::atomic<const PagedTable*> ready[15];
    if (const PagedTable* table = ready[column].load(std::memory_order_acquire)) return *table;
    std::call_once(built[column], [column]() {
        columns[column] = std::make_unique<PagedTable>(FlatClasses(column, column + 1, Fallback::kOther));
        ready[column].store(columns[column].get(), std::memory_order_release);
    });
    return *columns[column];
}

}  // namespace

uint8_t ChrSymbolClass(uint16_t symbol) {
    switch (symbol) {
        case 262: case 770: return 24;
        case 263: case 264: case 266: case 268: case 543: return 72;
        case 542: return kClassLeadByte;
        case 540: case 541: return 11;
        default: break;
    }
    if (symbol >= 771 && symbol <= 781) return kClassLower;
    if (symbol >= 782 && symbol <= 828) return kClassUpper;
    return kClassOther;
}

uint16_t ChrScanSymbolCode(uint32_t code, uint32_t column) {
    if (code != 0 && code <= 0xFFFF && column >= 1 && column < 15) {  // the rows hold 16-bit codes
        for (const auto& row : kDbcsSymbols) {
            if (row[column] == code && row[0] != kSymbolNone) return row[0];
        }
    }
    if (column == kUcs2Column && code <= 0xFFFF) {
        const uint16_t* page = kUcs2PageMap[code >> 8];
        if (page != nullptr) return page[code & 0xFF];
    }
    return kSymbolNone;
}

uint16_t ChrScanClass(const NlpSession& session, uint32_t code, uint32_t column) {
    const uint32_t variant = session.currentCodePage != nullptr ? session.currentCodePage->variant : 0;
    const uint32_t classColumn = column == kUcs2Column ? (variant == kVariantJapanese ? 2 : 1) : column + 1;
    uint16_t found = kClassNone;
    // Column 0: a single-byte page; the rows hold 16-bit codes.
    if (code != 0 && code <= 0xFFFF && column >= 1 && classColumn <= 15) {
        for (const auto& row : kDbcsClasses) {
            if (row[classColumn] == code) {
                found = row[0];
                break;
            }
        }
    }
    if (found != kClassNone && found != kClassOther) return found;
    if (column != kUcs2Column) return found;

    uint16_t symbol = ChrScanSymbolCode(code, kUcs2Column);
    if (symbol < 256) return LanguageClass(session, symbol);
    if (symbol != kSymbolNone) return ChrSymbolClass(symbol);
    if (found == kClassOther) return kClassOther;
    return CpIsCjkVariant(variant) && variant != kVariantJapanese ? kClassNone : kClassOther;
}

uint16_t ChrGetSymbolCode(uint32_t code, uint32_t column) {
    if (column == kUcs2Column && code <= 0xFFFF) return Ucs2Symbols().At(code);
    return ChrScanSymbolCode(code, column);
}

ChrWideClasses ChrWideClassesOf(const NlpSession& session, uint32_t column) {
    ChrWideClasses classes{};
    if (column < 1 || column >= 15) return classes;
    const uint32_t variant = session.currentCodePage != nullptr ? session.currentCodePage->variant : 0;
    classes.pages = ClassLookup(column, variant).Pages();
    classes.languageClasses =
        session.languageClassTable != nullptr ? session.languageClassTable : ChrDelimTableBytes(session);
    return classes;
}

uint16_t ChrGetClass(const NlpSession& session, uint32_t code, uint32_t column) {
    if (code > 0xFFFF || column < 1 || column >= 15) return ChrScanClass(session, code, column);
    const uint32_t variant = session.currentCodePage != nullptr ? session.currentCodePage->variant : 0;
    const uint16_t entry = ClassLookup(column, variant).At(code);
    if ((entry & kByLanguageClass) != 0) return LanguageClass(session, static_cast<uint16_t>(entry & 0xFF));
    return entry;
}

uint16_t ChrClassOf(const NlpSession& session, uint32_t code) {
    const CodePageSlot* slot = session.currentCodePage;
    if (slot == nullptr || slot->classTable == nullptr) return kClassOther;
    if (code < 256 && slot->classTable[code] < kClassLeadByte) return slot->classTable[code];
    return ChrGetClass(session, code, slot->column);
}

uint16_t ChrReadFileChar(const NlpSession& session, std::FILE* file, uint32_t* code, uint16_t* cls) {
    const CodePageSlot* slot = session.currentCodePage;
    bool failed = false;
    int first = platform::ReadByte(file, &failed);
    if (first < 0) return failed ? NLP_RC_IO_ERROR : NLP_RC_END;
    uint32_t value = static_cast<uint32_t>(first);
    bool pair;
    if (slot != nullptr && (slot->flags & kCpShiftMode) != 0) {
        pair = (slot->flags & kCpInShiftOut) != 0 && value != kShiftOut && value != kShiftIn;
    } else {
        pair = slot != nullptr && IsLeadByteOf(slot->classTable, value);
    }
    if (pair) {
        int second = platform::ReadByte(file, &failed);
        if (second < 0) return failed ? NLP_RC_IO_ERROR : NLP_RC_END;
        value = (value << 8) | static_cast<uint32_t>(second);
    }
    *code = value;
    *cls = ChrClassOf(session, value);
    return NLP_RC_OK;
}

}  // namespace nlp
