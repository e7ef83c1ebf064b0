// The text export of compiled word lists (text_export.h): DicExportWordList
// names and creates the text list beside the compiled file, DicWriteTextList
// writes it. Identification (identify.cpp) calls the export for compiled
// files of kinds 4 and 5, and for the list embedded in a main dictionary
// when a ".stw" name was asked for; the open request and discovery reach it
// through identification.
//
// WHAT IS WRITTEN
//
// The header line of the exported kind (text_list_format.h): "QAV v1.0 t4-"
// for a compiled kind-4 list, "QAV v1.0 t5-" for kind 5 and for an embedded
// list, then the name of the language of header byte 3 of the compiled file.
// Then every word of the word list in file order, one a line, each code as
// its byte in the session's current code page; a Greek list (language index
// 15) is written in the session's page when that is a Greek one, else in the
// Greek page of the session's family (869 PC, 813 ISO 8859, 1253 Windows,
// 875 EBCDIC, 1280 Macintosh). A word with a code that the page cannot show
// is left out (the answer is then NLP_RC_PARTIAL). Lines end in LF.
//
// With hyphenation data (section 2; the kinds from section 11 in version-23
// lists) the character before each break is followed by the mark of the
// break's kind (text_list_format.h, BREAK MARKS), which the import of the
// list reads back. A break next to a '-' of the word (the part separator)
// gets no mark. The
// breaks are the ones the hyphenation operation reads for the same entry
// (the section readers of hyphenate_breaks.cpp), so a list's marks and its
// hyphenation agree.
//
// WHAT IS READ
//
// The header of the compiled file; when its bytes 104-105 are not zero, the
// header of the embedded list at that block (of the file's block size), from
// which every further position counts. The file from there on is read into
// memory (at most as far as the list's 16-bit block numbers can reach) and
// walked with the word-list reader (word_list.h): each block once, the
// first-character index's ranges in file order, blocks whose entry number
// is 0 skipped. Every count, block number and page index read is bounded by
// the file: data the header names but the file does not hold answer
// NLP_RC_IO_ERROR, damaged entries NLP_RC_BAD_FORMAT, and a hyphenation
// page outside the file leaves its words without marks.
#include "dict/text_export.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "text/codepage.h"
#include "base/error.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/hyphenate.h"
#include "dict/text_list_format.h"
#include "dict/word_list.h"
#include "platform/streams.h"
#include "tables/codepage_tables.h"

namespace nlp {
namespace {

constexpr ErrorSite kNoCodePage{612, "ruxspath"};

constexpr size_t kFlushBytes = 64 * 1024;
// The furthest block a list's 16-bit fields reach: a section's data page
// B + C + p, each of them 16 bits.
constexpr uint64_t kReachableBlocks = 3u * 65536u;
constexpr uint32_t kMaxMarks = kMaxWordCodes;

// Greek code pages by family.
constexpr uint32_t kGreekPc = 869;
constexpr uint32_t kGreekIso = 813;
constexpr uint32_t kGreekWindows = 1253;
constexpr uint32_t kGreekEbcdic = 875;
constexpr uint32_t kGreekMacintosh = 1280;

// How the words of the list become bytes.
struct ByteTables {
    uint8_t fromInternal[256] = {};
    const uint8_t* marks = nullptr;
};

bool ChooseTables(const NlpSession& session, uint8_t languageIndex, ByteTables* tables) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || page->fromInternal == nullptr) return false;
    uint32_t flags = page->flags;
    std::memcpy(tables->fromInternal, page->fromInternal, sizeof tables->fromInternal);
    if (languageIndex == lang::kGreek && CpBuiltInScript(page->codePage) != kScriptGreek) {
        uint32_t greek = kGreekPc;
        if ((flags & kCpEbcdic) != 0) {
            greek = kGreekEbcdic;
        } else if ((flags & kCpMacintosh) != 0) {
            greek = kGreekMacintosh;
        } else if ((flags & kCpWindows) != 0) {
            greek = kGreekWindows;
        } else if ((flags & kCpIso8859) != 0) {
            greek = kGreekIso;
        }
        if (!CpBuiltInFromInternal(greek, tables->fromInternal, &flags)) return false;
    }
    tables->marks = (flags & kCpEbcdic) != 0 ? kTextListBreakMarksEbcdic : kTextListBreakMarksAscii;
    return true;
}

// The text list as it is written, flushed to the file in large pieces.
struct Output {
    std::FILE* file = nullptr;
    std::string bytes;
    bool failed = false;

    void Flush() {
        if (!failed && !bytes.empty() && !platform::WriteAll(file, bytes.data(), bytes.size())) failed = true;
        bytes.clear();
    }
    void Line(const std::string& line) {
        bytes += line;
        if (bytes.size() >= kFlushBytes) Flush();
    }
};

// The hyphenation data of the list: its readers keep their place from one
// entry to the next.
struct Hyphens {
    bool breaks = false;
    bool kinds = false;
    HypSectionReader breakReader;
    HypSectionReader kindReader;
};

// What one entry became.
enum class WordOutcome { kWritten, kLeftOut, kBreakBeyond };

WordOutcome FormatWord(const DictWord& word, uint32_t entry, uint8_t languageIndex, const ByteTables& tables,
                       Hyphens& hyphens, std::string* line) {
    line->clear();
    uint32_t positions[kMaxMarks];
    uint32_t points = 0;
    HypCodeList kinds;
    kinds.count = 0;
    HypCodeList codes;
    if (hyphens.breaks && HypReadEntryCodes(hyphens.breakReader, entry, &codes)) {
        uint8_t folded[kMaxWordCodes];
        for (uint32_t i = 0; i < word.length; ++i) folded[i] = kCaseFold[word.codes[i]];
        bool beyond = false;
        points = HypBreakPositions(codes, folded, word.length, languageIndex, kMaxMarks, positions, &beyond);
        if (beyond) return WordOutcome::kBreakBeyond;
        if (points > 0 && hyphens.kinds) HypReadEntryKinds(hyphens.kindReader, entry, &kinds);
    }
    uint32_t point = 0;
    for (uint32_t i = 0; i < word.length; ++i) {
        const uint8_t code = word.codes[i];
        const uint8_t byte = tables.fromInternal[code];
        if (byte == 0) return WordOutcome::kLeftOut;
        *line += static_cast<char>(byte);
        if (point < points && positions[point] == i + 1) {
            const uint8_t kind = point < kinds.count ? kinds.codes[point] : 0;
            if (code != kCodeSeparator && word.codes[i + 1] != kCodeSeparator) {
                *line += static_cast<char>(tables.marks[kind % kTextListBreakKinds]);
            }
            ++point;
        }
    }
    *line += static_cast<char>(kTextListLineEnd);
    return WordOutcome::kWritten;
}

// Whether the image holds every block the first-character index names (a
// record at nibble offset 6 may name the block one past the last: its words
// begin there).
bool IndexBlocksPresent(const uint8_t* image, size_t extent, uint16_t blockSize) {
    const size_t offset = get16be(image + hdr::kIndex);
    const size_t count = get16be(image + hdr::kIndexCount);
    if (offset > extent || count * kIndexRecordSize > extent - offset) return true;  // the view refuses it
    const uint64_t blocks = extent / blockSize;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = image + offset + i * kIndexRecordSize;
        const uint64_t block = get16be(record + 1);
        const bool startsBlock = get16be(record + 3) == kFirstEntryNibble;
        if (block + (startsBlock ? 0 : 1) > blocks) return false;
    }
    return true;
}

}  // namespace

uint16_t DicWriteTextList(std::FILE* output, std::FILE* compiled, NlpSession& session, uint8_t kind) {
    uint8_t head[kDictHeaderSize];
    if (platform::ReadAt(compiled, 0, head, sizeof head) != sizeof head) return NLP_RC_IO_ERROR;
    const uint8_t languageIndex = head[hdr::kLanguageIndex];
    if (languageIndex == lang::kRussian || languageIndex == lang::kTurkish) return NLP_RC_NULL_ARG;
    ByteTables tables;
    if (!ChooseTables(session, languageIndex, &tables)) return ErrInternal(session, kNoCodePage);

    uint64_t base = 0;
    if (const uint16_t embedded = get16be(head + hdr::kEmbeddedList); embedded != 0) {
        base = uint64_t{embedded} * get16be(head + hdr::kBlockSize);
        if (platform::ReadAt(compiled, base, head, sizeof head) != sizeof head) return NLP_RC_IO_ERROR;
    }
    const uint16_t blockSize = get16be(head + hdr::kBlockSize);
    if (blockSize == 0 || blockSize > kMaxBlockSize) return NLP_RC_BAD_FORMAT;
    if (get32be(head + hdr::kExportMark) == 0) return NLP_RC_NOTHING_FOUND;

    const long long size = platform::StreamSize(compiled);
    if (size < 0 || static_cast<uint64_t>(size) < base + kDictHeaderSize) return NLP_RC_IO_ERROR;
    const size_t extent =
        static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size) - base, kReachableBlocks * blockSize));
    std::vector<uint8_t> image(extent);
    if (platform::ReadAt(compiled, base, image.data(), extent) != extent) return NLP_RC_IO_ERROR;
    if (size_t{get16be(image.data() + hdr::kHeaderBlocks)} * blockSize > extent ||
        !IndexBlocksPresent(image.data(), extent, blockSize)) {
        return NLP_RC_IO_ERROR;
    }
    WordListView view;
    if (!DicMakeWordListView(image.data(), extent, &view)) return NLP_RC_BAD_FORMAT;

    Hyphens hyphens;
    hyphens.breaks = HypOpenSection(image.data(), extent, blockSize, hdr::kSection2, &hyphens.breakReader);
    hyphens.kinds = head[hdr::kVersion] >= kVersionLast &&
                    HypOpenSection(image.data(), extent, blockSize, hdr::kSection11, &hyphens.kindReader);

    Output out{output, {}};
    std::string line;
    if (!DicTextListHeader(session, kind, DicLanguageId(languageIndex), &line)) return NLP_RC_NOT_AVAILABLE;
    out.Line(line);

    uint32_t leftOut = 0;
    uint16_t stop = NLP_RC_OK;
    const uint16_t walk = DicWalkWordList(view, false, [&](const WalkedEntry& entry) {
        const uint8_t* block = DicBlock(view, entry.block);
        if (block == nullptr || get24be(block) == 0) return true;  // a block without an entry number
        switch (FormatWord(*entry.word, entry.entryNumber, languageIndex, tables, hyphens, &line)) {
            case WordOutcome::kWritten: out.Line(line); break;
            case WordOutcome::kLeftOut: ++leftOut; break;
            case WordOutcome::kBreakBeyond: stop = NLP_RC_PARTIAL; return false;
        }
        // Compiled word lists carry no ending lists: the entry's own word is
        // the last one written.
        if (entry.hasList) {
            stop = NLP_RC_BAD_FORMAT;
            return false;
        }
        return true;
    });
    out.Flush();
    if (out.failed) return NLP_RC_IO_ERROR;
    if (walk != NLP_RC_OK) return walk;
    if (stop != NLP_RC_OK) return stop;
    return leftOut > 0 ? NLP_RC_PARTIAL : NLP_RC_OK;
}

uint16_t DicExportWordList(NlpSession& session, std::FILE* compiled, char* path, size_t capacity, uint8_t kind) {
    char target[kMaxDictPath + 1];
    const size_t length = strnlen(path, capacity);
    if (length >= capacity || length >= sizeof target) return NLP_RC_BAD_NAME;
    std::memcpy(target, path, length + 1);
    if (char* extension = DicFindExtension(target); extension != nullptr) *extension = '\0';
    if (!DicAppendExtension(target, std::min(capacity, sizeof target), kind, session.dictDefs)) {
        return NLP_RC_BAD_NAME;
    }

    platform::CreateResult created = platform::CreateResult::kFailed;
    std::FILE* output = platform::CreateNewFile(target, &created);
    if (output == nullptr) return NLP_RC_CANNOT_OPEN;
    platform::FileIdentity identity;
    const bool known = platform::IdentifyStream(output, &identity);
    auto discard = [&]() {
        if (known) platform::RemoveIfSame(target, identity);
    };

    uint16_t status = NLP_RC_OK;
    try {
        status = DicWriteTextList(output, compiled, session, kind);
    } catch (...) {
        platform::CloseStream(output);
        discard();
        throw;
    }
    const bool written = status == NLP_RC_OK || status == NLP_RC_PARTIAL || status == NLP_RC_DUPLICATE;
    if (!platform::CloseStream(output) && written) status = NLP_RC_IO_ERROR;
    if (status != NLP_RC_OK && status != NLP_RC_PARTIAL && status != NLP_RC_DUPLICATE) {
        discard();
        return status;
    }
    std::memcpy(path, target, std::strlen(target) + 1);
    return status == NLP_RC_PARTIAL ? NLP_RC_PARTIAL : NLP_RC_OK;
}

}  // namespace nlp
