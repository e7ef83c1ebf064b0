// The header line of text word lists (text_list_format.h): the magics of the
// three kinds, the header code page and the line as it is written.
#include "dict/text_list_format.h"

#include "text/char_class.h"
#include "text/codepage.h"
#include "base/session.h"

namespace nlp {
namespace {

// The internal letter code of the characters a magic holds.
constexpr uint8_t MagicCode(char c) {
    // Lower-case letters run from 1 and capitals from 129, so 'v' becomes 22 and 'Q' becomes 145.
    // A character none of these tests takes turns into a blank, so a magic can hold only letters,
    // digits, full stops and blanks.
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 1);
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 129);
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0' + kSymbolFirstDigit);
    if (c == '.') return static_cast<uint8_t>(kSymbolFullStop);
    return kInternalBlank;  // ' '
}

template <size_t N>
constexpr TextListMagic MakeMagic(uint8_t kind, const char (&text)[N]) {
    // N counts the terminating zero: the text of kind 10 has N = 13 and exactly fills the 12
    // codes.
    static_assert(N - 1 <= kTextListMaxMagic, "a magic fits its record");
    TextListMagic magic{kind, static_cast<uint8_t>(N - 1), {}};
    for (size_t i = 0; i + 1 < N; ++i) magic.codes[i] = MagicCode(text[i]);
    return magic;
}

constexpr TextListMagic kMagics[] = {
    MakeMagic(4, "QAV v1.0 t4"),
    MakeMagic(5, "QAV v1.0 t5"),
    MakeMagic(10, "QAV v1.0 t10"),
};

constexpr size_t kLanguageNameRoom = 64;

}  // namespace

// Row 0 can stand for the whole table because the rows agree in their first five characters; a new
// magic must begin with the same five.
const uint8_t kDicTextListMagic[kTextListMagicCodes] = {
    kMagics[0].codes[0], kMagics[0].codes[1], kMagics[0].codes[2], kMagics[0].codes[3], kMagics[0].codes[4],
};

const TextListMagic* DicTextListMagic(uint8_t kind) {
    for (const TextListMagic& magic : kMagics) {
        if (magic.kind == kind) return &magic;
    }
    return nullptr;
}

const CodePageSlot* DicHeaderCodePage(const NlpSession& session) {
    const CodePageSlot* active = session.currentCodePage;
    if (active == nullptr) return nullptr;
    uint32_t wanted = kCodePagePcHeader;
    if ((active->flags & kCpEbcdic) != 0) {
        wanted = kCodePageEbcdicHeader;
    } else if ((active->flags & (kCpIso8859 | kCpWindows)) != 0) {
        wanted = kCodePagePcHeader;
    } else if ((active->flags & kCpMacintosh) != 0) {
        wanted = kCodePageMacHeader;
    }
    // A current code page that is already the wanted one is used without a search. A slot
    // qualifies only with both tables present; the current page, as the fallback, is returned with
    // its tables unchecked, so a caller has to test the table it needs.
    if (active->codePage != wanted) {
        for (const CodePageSlot& slot : session.codePages) {
            if (slot.codePage == wanted && slot.toInternal != nullptr && slot.fromInternal != nullptr) return &slot;
        }
    }
    return active;
}

bool DicTextListHeader(const NlpSession& session, uint8_t kind, uint16_t languageId, std::string* line) {
    line->clear();
    const TextListMagic* magic = DicTextListMagic(kind);
    const CodePageSlot* page = DicHeaderCodePage(session);
    if (magic == nullptr || page == nullptr || page->fromInternal == nullptr) return false;
    uint8_t name[kLanguageNameRoom] = {};
    uint16_t id = languageId;
    CpConvertLanguageName(&id, name, sizeof name);

    std::string text;
    auto put = [&](uint8_t code) {
        // A table byte of 0 counts as no mapping and fails the whole line. The text is built apart
        // from `line`, which is set only at the end, so a failure never leaves half a header
        // there.
        const uint8_t byte = page->fromInternal[code];
        if (byte == 0) return false;
        text += static_cast<char>(byte);
        return true;
    };
    for (size_t i = 0; i < magic->length; ++i) {
        if (!put(magic->codes[i])) return false;
    }
    if (!put(kTextListNameSeparator)) return false;
    for (size_t i = 0; i < sizeof name && name[i] != 0; ++i) {
        if (!put(name[i])) return false;
    }
    // The line end goes in as the raw byte, not through the table, so it is 0x0A under an EBCDIC
    // header page too.
    text += static_cast<char>(kTextListLineEnd);
    *line = std::move(text);
    return true;
}

}  // namespace nlp
