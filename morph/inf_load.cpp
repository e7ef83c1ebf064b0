// Loading and freeing the inflection engine's control data (inf_data.h
// describes the block) and the session's work area. The dictionary layer's
// engine frame opens the engine when it loads a dictionary of the engine's
// languages (InfOpen) and closes it at unload (InfClose); session close
// frees the work area.
//
// Before anything is allocated the loader checks the version, the limits
// and that the tables the header announces fit in the file. The table block
// is sized in 32 bits; large sections are held in pages of 32 KB.
#include <cstdio>
#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dict_load.h"
#include "morph/inf_data.h"
#include "morph/inf_search.h"
#include "morph/inflection.h"
#include "nlp.h"
#include "platform/streams.h"

namespace nlp {

namespace {

constexpr uint8_t kVersion[9] = {'1', '0', '.', '2', '3', '.', '9', '6', 0};
constexpr uint8_t kTrailer[12] = {'s', 'a', 'v', 'e', 'c', 'o', 'n', 't', 'r', 'o', 'l', 0};
constexpr uint32_t kBlockSlack = 128;

// Reads the file from a running offset.
struct Reader {
    std::FILE* file = nullptr;
    uint64_t position = 0;
    bool Read(void* out, size_t size) {
        if (size == 0) return true;
        const size_t got = platform::ReadAt(file, position, out, size);
        position += got;
        return got == size;
    }
};

// File bytes of a paged byte section of n bytes.
uint64_t PagedBytes(uint64_t n) { return 4 * (n / 4) + 4; }
// File bytes of the kept tables 37 and 38.
uint64_t AuxBytes(uint32_t f) { return f == 0 ? 0 : 4 * (uint64_t{f} / 4) + 4; }

void ParseHeader(const uint8_t* h, InfData& d) {
    std::memcpy(d.name, h, 12);
    d.name[12] = 0;  // used up to its first zero byte
    std::memcpy(d.version, h + 12, 9);
    d.headerWord = get32be(h + 21);
    d.entryCount = get32be(h + 25);
    d.auxSize = get32be(h + 29);
    uint16_t* const fields[] = {&d.ruleCount, &d.transitionSize, &d.finalSize, &d.columnCount, &d.q1, &d.q2,
                                &d.surfaceCount, &d.lexicalCount, &d.classCount, &d.q3, &d.endingSize,
                                &d.tailSize, &d.q4, &d.glossSize, &d.q5, &d.q6, &d.rewriteCount,
                                &d.rewriteSize, &d.q7, &d.q8, &d.featureBound, &d.kept75, &d.q9, &d.q10,
                                &d.indirectCount, &d.rootClass, &d.wordEndClass};
    size_t at = 33;
    for (uint16_t* field : fields) {
        *field = get16be(h + at);
        at += 2;
    }
    d.nullSymbol = h[87];
    d.silentSymbol = h[88];
    d.wordEndSurface = h[89];
    d.wordEndLexical = h[90];
    d.boundary[0] = h[91];
    d.boundary[1] = h[92];
    d.boundary[2] = h[93];
}

bool WithinLimits(const InfData& d) {
    return d.entryCount <= kInfMaxEntries && d.ruleCount <= kInfMaxRules && d.classCount <= kInfMaxClasses &&
           d.q9 <= kInfMaxTable42 && d.indirectCount <= kInfMaxIndirect;
}

// The tables of the block, in the order of the block (32-bit tables first,
// then 16-bit, then bytes, so that each is aligned).
struct BlockTable {
    void* out = nullptr;  // uint32_t**, uint16_t** or uint8_t**
    uint64_t count = 0;   // values
    uint8_t width = 0;    // 4, 2 or 1
};

uint64_t SectionBytes(const InfData& d) {
    const uint64_t S = d.surfaceCount, L = d.lexicalCount, R = d.ruleCount, P = d.columnCount, Y = d.classCount;
    uint64_t words = 4 * R + S * L + L + d.q1 + d.q5 + d.rewriteCount + d.q8 + 2 * Y + P * R + d.auxSize;
    uint64_t longs = Y + (d.auxSize != 0 ? Y : 0);
    uint64_t bytes = uint64_t{d.transitionSize} + d.finalSize + R + (L + P) + 256 + 256 + S + S + L + d.q2 + 256 +
                     (d.q4 != 0 ? d.q4 : 0) + 2 * AuxBytes(d.auxSize) + d.q6 + d.rewriteSize + d.q7 + d.q9 +
                     d.q10 + d.q3 + 3 * Y + d.endingSize;
    return 4 * longs + 2 * words + bytes;
}

// Bytes of the file the control block takes after its header.
uint64_t FileBytes(const InfData& d) {
    const uint64_t E = d.entryCount;
    return SectionBytes(d) + 2 * 2 * uint64_t{d.indirectCount} + 4 * PagedBytes(E) + PagedBytes(d.tailSize) +
           PagedBytes(d.glossSize) + sizeof kTrailer;
}

// Rows of the derived stop table: one per surface symbol a word can hold
// (the word's symbols are bytes), at least one.
uint64_t StopRows(const InfData& d) {
    return d.surfaceCount == 0 ? 1 : d.surfaceCount < 256 ? d.surfaceCount : 256;
}

// Places every non-paged table in the block, then the derived stop table.
uint16_t LayoutTables(NlpSession& session, InfData& d) {
    const uint64_t size = SectionBytes(d) + StopRows(d) * 256 + kBlockSlack;
    if (size > UINT32_MAX) return NLP_RC_BAD_FORMAT;
    uint16_t status = NLP_RC_OK;
    d.block = static_cast<uint8_t*>(DicAllocData(session, d.name, static_cast<uint32_t>(size), &status));
    if (d.block == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    d.blockSize = static_cast<uint32_t>(size);
    std::memset(d.block, 0, d.blockSize);
    const uint64_t S = d.surfaceCount, L = d.lexicalCount, R = d.ruleCount, P = d.columnCount, Y = d.classCount;
    const BlockTable tables[] = {
        {&d.classFirst, Y, 4}, {&d.kept18, d.auxSize != 0 ? Y : 0, 4},
        {&d.kept1, R, 2}, {&d.kept2, R, 2}, {&d.kept3, R, 2}, {&d.finalOffsets, R, 2},
        {&d.pairColumns, S * L, 2}, {&d.partnerStart, L, 2}, {&d.kept7, d.q1, 2}, {&d.kept8, d.q5, 2},
        {&d.rewriteOffsets, d.rewriteCount, 2}, {&d.kept10, d.q8, 2}, {&d.kept13, Y, 2},
        {&d.endingOffsets, Y, 2}, {&d.columnOffsets, P * R, 2}, {&d.kept16, d.auxSize, 2},
        {&d.transitions, d.transitionSize, 1}, {&d.finals, d.finalSize, 1}, {&d.initialStates, R, 1},
        {&d.partners, L + P, 1}, {&d.outputMap, 256, 1}, {&d.inputMap, 256, 1}, {&d.surfaceAlphabet, S, 1},
        {&d.kept26, S, 1}, {&d.kept27, L, 1}, {&d.kept28, d.q2, 1}, {&d.symbolMap, 256, 1},
        {&d.kept36, d.q4, 1}, {&d.kept37, AuxBytes(d.auxSize), 1}, {&d.kept38, AuxBytes(d.auxSize), 1},
        {&d.kept39, d.q6, 1}, {&d.rewriteText, d.rewriteSize, 1}, {&d.kept41, d.q7, 1}, {&d.kept42, d.q9, 1},
        {&d.kept43, d.q10, 1}, {&d.kept44, d.q3, 1}, {&d.classFlags, Y, 1}, {&d.classCodes, Y, 1},
        {&d.stripLengths, Y, 1}, {&d.endings, d.endingSize, 1},
    };
    uint64_t at = 0;
    for (const BlockTable& t : tables) {
        *static_cast<uint8_t**>(t.out) = d.block + at;
        at += t.count * t.width;
    }
    d.stopLetters = d.block + at;  // derived once the tables are read
    return NLP_RC_OK;
}

// Allocates the page table and pages of a section of `bytes` bytes, named
// by the data set and the section's tag: whole pages of 32 KB and a last
// page of 4 x ((bytes mod 32768) div 4) + 8 bytes, always there however
// small. Every page is zeroed.
template <typename Value>
uint16_t AllocPages(NlpSession& session, const InfData& d, const char* tag, uint64_t bytes, Value*** pages,
                    uint32_t* pageCount) {
    char name[24];
    std::snprintf(name, sizeof name, "%s%s", d.name, tag);
    const uint64_t count = bytes / kInfBytePage + 1;
    uint16_t status = NLP_RC_OK;
    auto* table = static_cast<Value**>(DicAllocData(session, name, static_cast<uint32_t>(count * sizeof(Value*)),
                                                    &status));
    if (table == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    for (uint64_t p = 0; p < count; ++p) table[p] = nullptr;
    *pages = table;
    *pageCount = static_cast<uint32_t>(count);
    for (uint64_t p = 0; p < count; ++p) {
        const uint32_t size = p + 1 < count ? kInfBytePage
                                            : static_cast<uint32_t>(4 * ((bytes % kInfBytePage) / 4) + 8);
        table[p] = static_cast<Value*>(DicAllocData(session, name, size, &status));
        if (table[p] == nullptr) return NLP_RC_LOAD_NO_MEMORY;
        std::memset(table[p], 0, size);
    }
    return NLP_RC_OK;
}

uint16_t AllocBytePages(NlpSession& session, const InfData& d, const char* tag, uint32_t n, InfBytePages* s) {
    s->size = n;
    return AllocPages(session, d, tag, n, &s->pages, &s->pageCount);
}

uint16_t AllocWordPages(NlpSession& session, const InfData& d, const char* tag, uint32_t m, InfWordPages* s) {
    s->size = m;
    return AllocPages(session, d, tag, 2 * uint64_t{m}, &s->pages, &s->pageCount);
}

// n big-endian 16-bit values into `out`, in machine order.
bool ReadU16Array(Reader& r, uint16_t* out, uint64_t n) {
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    if (!r.Read(bytes, 2 * n)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        const uint16_t v = get16be(bytes + 2 * i);
        std::memcpy(bytes + 2 * i, &v, 2);
    }
    return true;
}

bool ReadU32Array(Reader& r, uint32_t* out, uint64_t n) {
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    if (!r.Read(bytes, 4 * n)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t v = get32be(bytes + 4 * i);
        std::memcpy(bytes + 4 * i, &v, 4);
    }
    return true;
}

// A paged byte section: its whole pages, then 4 x ((n mod 32768) div 4) + 4
// bytes into the last page.
bool ReadBytePages(Reader& r, const InfBytePages& s) {
    const uint32_t whole = s.size / kInfBytePage;
    for (uint32_t p = 0; p < whole; ++p) {
        if (!r.Read(s.pages[p], kInfBytePage)) return false;
    }
    return r.Read(s.pages[whole], 4 * ((s.size % kInfBytePage) / 4) + 4);
}

// A paged 16-bit section: exactly 2 x m bytes.
bool ReadWordPages(Reader& r, const InfWordPages& s) {
    const uint32_t whole = s.size / kInfWordPage;
    for (uint32_t p = 0; p < whole; ++p) {
        if (!ReadU16Array(r, s.pages[p], kInfWordPage)) return false;
    }
    return ReadU16Array(r, s.pages[whole], s.size % kInfWordPage);
}

bool ReadTables(Reader& r, const InfData& d) {
    const uint64_t S = d.surfaceCount, L = d.lexicalCount, R = d.ruleCount, P = d.columnCount, Y = d.classCount;
    bool ok = ReadU16Array(r, d.kept1, R) && ReadU16Array(r, d.kept2, R) && ReadU16Array(r, d.kept3, R) &&
              ReadU16Array(r, d.finalOffsets, R) && ReadU16Array(r, d.pairColumns, S * L) &&
              ReadU16Array(r, d.partnerStart, L) && ReadU16Array(r, d.kept7, d.q1) &&
              ReadU16Array(r, d.kept8, d.q5) && ReadU16Array(r, d.rewriteOffsets, d.rewriteCount) &&
              ReadU16Array(r, d.kept10, d.q8) && ReadWordPages(r, d.indx) && ReadWordPages(r, d.indp) &&
              ReadU16Array(r, d.kept13, Y) && ReadU16Array(r, d.endingOffsets, Y) &&
              ReadU16Array(r, d.columnOffsets, P * R) && ReadU16Array(r, d.kept16, d.auxSize) &&
              ReadU32Array(r, d.classFirst, Y) && (d.auxSize == 0 || ReadU32Array(r, d.kept18, Y));
    ok = ok && r.Read(d.transitions, d.transitionSize) && r.Read(d.finals, d.finalSize) &&
         r.Read(d.initialStates, R) && r.Read(d.partners, L + P) && r.Read(d.outputMap, 256) &&
         r.Read(d.inputMap, 256) && r.Read(d.surfaceAlphabet, S) && r.Read(d.kept26, S) && r.Read(d.kept27, L) &&
         r.Read(d.kept28, d.q2) && r.Read(d.symbolMap, 256);
    ok = ok && ReadBytePages(r, d.node) && ReadBytePages(r, d.type) && ReadBytePages(r, d.tre1) &&
         ReadBytePages(r, d.tre2) && ReadBytePages(r, d.tail) && ReadBytePages(r, d.gloss);
    ok = ok && (d.q4 == 0 || r.Read(d.kept36, d.q4)) &&
         (d.auxSize == 0 || (r.Read(d.kept37, AuxBytes(d.auxSize)) && r.Read(d.kept38, AuxBytes(d.auxSize))));
    return ok && r.Read(d.kept39, d.q6) && r.Read(d.rewriteText, d.rewriteSize) && r.Read(d.kept41, d.q7) &&
           r.Read(d.kept42, d.q9) && r.Read(d.kept43, d.q10) && r.Read(d.kept44, d.q3) &&
           r.Read(d.classFlags, Y) && r.Read(d.classCodes, Y) && r.Read(d.stripLengths, Y) &&
           r.Read(d.endings, d.endingSize);
}

template <typename Pages>
void FreePages(NlpSession& session, Pages& s) {
    if (s.pages == nullptr) return;
    for (uint32_t p = 0; p < s.pageCount; ++p) {
        if (s.pages[p] != nullptr) DicFreeData(session, s.pages[p]);
    }
    DicFreeData(session, s.pages);
    s.pages = nullptr;
    s.pageCount = 0;
}

}  // namespace

uint16_t InfLoadControl(NlpSession& session, InfData& d, std::FILE* file, uint64_t offset) {
    Reader r{file, offset};
    uint8_t header[kInfHeaderSize];
    if (!r.Read(header, sizeof header)) return NLP_RC_BAD_FORMAT;
    ParseHeader(header, d);
    if (std::memcmp(d.version, kVersion, sizeof kVersion) != 0) return NLP_RC_BAD_FORMAT;
    if (!WithinLimits(d)) return NLP_RC_BAD_FORMAT;
    const long long fileSize = platform::StreamSize(file);
    if (fileSize < 0 || static_cast<uint64_t>(fileSize) < r.position ||
        FileBytes(d) > static_cast<uint64_t>(fileSize) - r.position) {
        return NLP_RC_BAD_FORMAT;
    }

    uint16_t status = LayoutTables(session, d);
    if (status != NLP_RC_OK) return status;
    const uint32_t E = d.entryCount;
    struct {
        const char* tag = nullptr;
        InfBytePages* pages = nullptr;
        uint32_t size = 0;
    } const byteSections[] = {{"type", &d.type, E}, {"node", &d.node, E}, {"tre1", &d.tre1, E},
                              {"tre2", &d.tre2, E}, {"tail", &d.tail, d.tailSize}, {"gloss", &d.gloss, d.glossSize}};
    for (const auto& s : byteSections) {
        status = AllocBytePages(session, d, s.tag, s.size, s.pages);
        if (status != NLP_RC_OK) return status;
    }
    status = AllocWordPages(session, d, "indx", d.indirectCount, &d.indx);
    if (status == NLP_RC_OK) status = AllocWordPages(session, d, "indp", d.indirectCount, &d.indp);
    if (status != NLP_RC_OK) return status;

    if (!ReadTables(r, d)) return NLP_RC_BAD_FORMAT;
    uint8_t trailer[sizeof kTrailer];
    if (!r.Read(trailer, sizeof trailer) || std::memcmp(trailer, kTrailer, sizeof kTrailer) != 0) {
        return NLP_RC_BAD_FORMAT;
    }
    for (uint32_t letter = 0; letter < 256; ++letter) {
        const auto l = static_cast<uint8_t>(letter);
        const bool boundary = l == d.boundary[0] || l == d.boundary[1] || l == d.boundary[2];
        const bool alone = boundary || InfColumn(d, l, d.nullSymbol) != 0;
        for (uint64_t symbol = 0; symbol < StopRows(d); ++symbol) {
            const bool pairs = symbol != 0 && InfColumn(d, l, static_cast<uint8_t>(symbol)) != 0;
            d.stopLetters[symbol * 256 + letter] = alone || pairs ? 1 : 0;
        }
    }
    return NLP_RC_OK;
}

uint16_t InfOpen(NlpSession& session, const char*, std::FILE* file, uint64_t offset, InfData** out) {
    *out = nullptr;
    auto* data = static_cast<InfData*>(MemCalloc(1, sizeof(InfData)));
    if (data == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    *out = data;
    const long long size = file != nullptr ? platform::StreamSize(file) : -1;
    uint16_t status = NLP_RC_OK;
    if (size < 0 || offset > static_cast<uint64_t>(size)) {
        status = NLP_RC_IO_ERROR;  // the file cannot be positioned at the block
    } else {
        status = InfLoadControl(session, *data, file, offset);
    }
    if (status != NLP_RC_OK) {
        InfClose(session, data);
        *out = nullptr;
    }
    return status;
}

void InfClose(NlpSession& session, InfData* d) {
    if (d == nullptr) return;
    FreePages(session, d->node);
    FreePages(session, d->type);
    FreePages(session, d->tre1);
    FreePages(session, d->tre2);
    FreePages(session, d->tail);
    FreePages(session, d->gloss);
    FreePages(session, d->indx);
    FreePages(session, d->indp);
    if (d->block != nullptr) DicFreeData(session, d->block);
    MemFree(d);
}

uint16_t InfCreateWorkArea(InfWorkArea** area) {
    *area = static_cast<InfWorkArea*>(MemCalloc(1, sizeof(InfWorkArea)));
    if (*area == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    (*area)->maxRules = kInfMaxRules;
    return NLP_RC_OK;
}

void InfFreeWorkArea(InfWorkArea* area) { MemFree(area); }

}  // namespace nlp
