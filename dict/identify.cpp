// Identification of dictionary files by their content, module ruxspath
// (discovery.h): the compiled-header probe, the binary user-dictionary
// probe and the text word-list probe, tried in that order. Called by
// DicLocateFile for the open request and by discovery for every file found.
#include <cstring>

#include "base/bytes.h"
#include "base/languages.h"
#include "base/session.h"
#include "base/test_hooks.h"
#include "dict/dict_format.h"
#include "dict/discovery.h"
#include "dict/text_export.h"
#include "dict/text_list_format.h"
#include "dict/user_header.h"
#include "platform/streams.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp {

namespace {

// The buffers below hold one cell more than this, so a probe filled to the last byte still ends in
// code 0.
constexpr size_t kTextProbeBytes = 33;
constexpr size_t kTextVersionHigh = kTextListVersionHigh;
constexpr size_t kTextVersionLow = kTextListVersionLow;
constexpr size_t kTextKind = kTextListKindAt;
constexpr uint8_t kRawStop = 0x01;  // the converted header line stops before this byte
constexpr uint8_t kCodeSeparator = kTextListNameSeparator;

NLP_TEST_WRITABLE DicWordListExporter g_exporter = DicExportWordList;

// Binary user dictionaries of kinds 9 and 11 and text lists of kinds 5 and 10
// report marker 0; every other user dictionary its language group's marker.
uint8_t UserMarker(uint8_t kind, uint16_t languageId, bool binary) {
    // One kind number can give different markers by file form: kKindStw in a text list gives 0,
    // but in a binary header it gives the marker of its language group.
    if (binary ? (kind == kKindStb || kind == kKindAbb) : (kind == kKindStw || kind == kKindAbr)) return 0;
    return LangIsCjk(languageId) ? kMarkerCjk : kMarkerOther;
}

// The case folding of the internal letter code: a capital is its lower-case
// code + 128 for the lower-case letters that have one.
bool HasCapital(uint8_t code) {
    // These are the same ranges as HasCapital in dict/letter_tables.cpp; change both together, or
    // the magic is folded differently from the words.
    return (code >= 1 && code <= 26) || (code >= 29 && code <= 56) || (code >= 59 && code <= 61) ||
           (code >= 81 && code <= 111) || (code >= 119 && code <= 125);
}
uint8_t Fold(uint8_t code) {
    // 129 folds to 1, while 155 stays 155 because 27 has no capital.
    return code >= 128 && HasCapital(static_cast<uint8_t>(code - 128)) ? static_cast<uint8_t>(code - 128) : code;
}

bool IsDigitCode(uint8_t code) { return code >= kSymbolFirstDigit && code <= kSymbolLastDigit; }

// A compiled word list is identified as the text list its export wrote
// (the path now names it), NLP_RC_PARTIAL when that list lacks words of the
// compiled one; an export that failed answers its failure.
uint16_t IdentifyExport(NlpSession& session, std::FILE* file, char* path, DictIdentity* identity, uint8_t kind) {
    // The exporter writes the new name over the caller's path, so that buffer must hold
    // kMaxDictPath + 1 bytes.
    const uint16_t exported = g_exporter(session, file, path, kMaxDictPath + 1, kind);
    if (exported != NLP_RC_OK && exported != NLP_RC_PARTIAL) return exported;
    // Success here overwrites the kind, version, language and marker taken from the compiled
    // header with those of the text list.
    const uint16_t status = DicIdentifyTextList(session, path, identity);
    // Returning the export's own code lets NLP_RC_PARTIAL survive a successful identification.
    return status == NLP_RC_OK ? exported : status;
}

}  // namespace

#ifdef NLP_TEST_HOOKS
void DicSetWordListExporter(DicWordListExporter exporter) {
    // Null puts the real exporter back, so g_exporter is never null.
    g_exporter = exporter != nullptr ? exporter : DicExportWordList;
}
#endif

// The identity is filled before the checks, so after a failure it may hold meaningless values;
// DicIdentifyFile clears them. NLP_RC_BAD_FORMAT is the one answer that makes that caller go on to
// the other probes.
uint16_t DicIdentifyHeader(NlpSession& session, char* path, DictIdentity* identity, int mode, bool listed) {
    uint16_t status = NLP_RC_OK;
    std::FILE* file = DicOpenFile(path, 1, &status, 0, listed);
    if (file == nullptr) return NLP_RC_NOT_ON_PATH;
    uint8_t header[kDictHeaderSize];
    // A file shorter than the header can still be a small text list, hence the bad-format answer
    // and not a final failure.
    if (platform::ReadFile(file, header, sizeof header) != sizeof header) {
        platform::CloseStream(file);
        return NLP_RC_BAD_FORMAT;
    }
    // Only the low four bits carry the kind: 0x19 reads as 9.
    identity->kind = header[hdr::kKind] & 0x0F;
    identity->marker = header[hdr::kMarker];
    identity->version = header[hdr::kVersion];
    identity->languageId = DicLanguageId(header[hdr::kLanguageIndex]);

    if (identity->version < kVersionFirst || identity->version > kVersionLast) {
        status = NLP_RC_BAD_FORMAT;
    } else {
        switch (identity->kind) {
            case kKindAdd:
            case kKindStw:
                // The stream stays open during the export, which reads from it; the shared close
                // below ends it.
                status = IdentifyExport(session, file, path, identity, identity->kind);
                break;
            case kKindDic:
            case kKindMed:
            case kKindLeg:
                if (mode != 1) {
                    status = NLP_RC_OK;
                } else if (get16be(header + hdr::kEmbeddedList) == 0) {
                    // Mode 1 wants the embedded list, and a zero field means there is none. This
                    // answer, unlike bad format, stops DicIdentifyFile from probing the file as a
                    // user dictionary or text.
                    status = NLP_RC_NOT_ON_PATH;
                } else {
                    status = IdentifyExport(session, file, path, identity, kKindStw);
                }
                break;
            case kKindJapanese:
                // The language index in the header is overridden for this kind.
                identity->languageId = NLP_LANG_JAPANESE;
                status = NLP_RC_OK;
                break;
            default:
                status = NLP_RC_BAD_FORMAT;
                break;
        }
    }
    platform::CloseStream(file);
    return status;
}

// The kind and language are written only when the answer is true.
bool DicProbeUserDictionary(const char* path, uint8_t* kind, uint16_t* languageId, bool listed) {
    uint16_t status = NLP_RC_OK;
    std::FILE* file = DicOpenFile(path, 1, &status, 0, listed);
    if (file == nullptr) return false;
    uint8_t head[addhdr::kSize];
    size_t read = platform::ReadFile(file, head, sizeof head);
    platform::CloseStream(file);
    if (read != sizeof head) return false;
    // The mark alone does not decide: the height must be within its limit and the free head
    // strictly below the next page, so 3 and 3 is refused. These fields are little-endian, unlike
    // the big-endian ones of the compiled header.
    if (head[addhdr::kFormatMark] != kAddFormatMark || get16le(head + addhdr::kHeight) > kAddMaxHeight ||
        get16le(head + addhdr::kFreeHead) >= get16le(head + addhdr::kNextPage)) {
        return false;
    }
    *kind = head[addhdr::kKind];
    *languageId = get16le(head + addhdr::kLanguage);
    return true;
}

uint16_t DicIdentifyTextList(NlpSession& session, const char* path, DictIdentity* identity, bool listed) {
    uint16_t status = NLP_RC_OK;
    std::FILE* file = DicOpenFile(path, 0, &status, 0, listed);
    if (file == nullptr) return NLP_RC_NOT_ON_PATH;
    uint8_t raw[kTextProbeBytes];
    // A short read is no error here; only the bytes received are converted.
    const size_t read = platform::ReadFile(file, raw, sizeof raw);
    platform::CloseStream(file);

    const CodePageSlot* page = DicHeaderCodePage(session);
    const uint8_t* table = page != nullptr ? page->toInternal : nullptr;
    if (table == nullptr) return NLP_RC_BAD_FORMAT;
    // The zero fill matters for short lines: the magic and version are read at fixed positions,
    // which may lie beyond the converted part.
    uint8_t codes[kTextProbeBytes + 1] = {};
    size_t length = 0;
    while (length < read && raw[length] != kRawStop) {
        codes[length] = table[raw[length]];
        ++length;
    }
    codes[length] = 0;

    for (size_t i = 0; i < sizeof kDicTextListMagic; ++i) {
        // Both sides are folded, so the magic matches in capitals or small letters.
        if (Fold(codes[i]) != Fold(kDicTextListMagic[i])) return NLP_RC_BAD_FORMAT;
    }
    auto digit = [&](size_t at) -> uint32_t { return IsDigitCode(codes[at]) ? codes[at] - kSymbolFirstDigit : 0; };
    // Each digit fills four bits: 1 and 2 give 16 * 1 + 2 = 18, that is 0x12. A position without a
    // digit counts as 0.
    const uint32_t version = 16 * digit(kTextVersionHigh) + digit(kTextVersionLow);
    uint32_t kind = 0;
    // The limit is tested before each step, so the value cannot pass 9999 however many digits
    // follow.
    for (size_t i = kTextKind; i < length && IsDigitCode(codes[i]) && kind < 1000; ++i) {
        kind = 10 * kind + (codes[i] - kSymbolFirstDigit);
    }
    // The check uses the full value, before the cast to eight bits: 266 is refused here, though
    // the cast would turn it into 10.
    if (kind != kKindAdd && kind != kKindStw && kind != kKindTextOther && kind != kKindAbr) {
        return NLP_RC_BAD_FORMAT;
    }

    uint16_t languageId = 0;
    // The first separator at or after the kind starts the language name, which runs to the end of
    // the converted line. Without a separator, or with nothing after it, the language stays 0 and
    // the list is still accepted.
    for (size_t i = kTextKind; i < length; ++i) {
        if (codes[i] != kCodeSeparator) continue;
        uint8_t name[kTextProbeBytes + 1] = {};
        size_t n = 0;
        for (size_t j = i + 1; j < length && codes[j] != 0; ++j) name[n++] = codes[j];
        if (n > 0) CpConvertLanguageName(&languageId, name, sizeof name);
        break;
    }
    // Nothing is stored until the checks have passed, so a refused list leaves the identity as the
    // caller had it.
    identity->kind = static_cast<uint8_t>(kind);
    identity->version = static_cast<uint8_t>(version);
    identity->languageId = languageId;
    identity->marker = UserMarker(identity->kind, languageId, false);
    return NLP_RC_OK;
}

uint16_t DicIdentifyFile(NlpSession& session, char* path, DictIdentity* identity, int mode, bool listed) {
    *identity = DictIdentity{};
    uint16_t status = DicIdentifyHeader(session, path, identity, mode, listed);
    if (status == NLP_RC_BAD_FORMAT) {
        uint8_t kind = 0;
        uint16_t languageId = 0;
        if (DicProbeUserDictionary(path, &kind, &languageId, listed)) {
            *identity = DictIdentity{kind, UserMarker(kind, languageId, true), kVersionUser, languageId};
            return NLP_RC_OK;
        }
        status = DicIdentifyTextList(session, path, identity, listed);
    }
    // Needed because a refused header probe leaves its fields behind and a refused text probe does
    // not reset them.
    if (!DicIdentified(status)) *identity = DictIdentity{};
    return status;
}

}  // namespace nlp
