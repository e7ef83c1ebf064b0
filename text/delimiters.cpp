// The default delimiter table, the session's own copy of it, the boundary
// rule, and the exports NlpIsDelimiter, NlpSetDelimTable and
// NlpQryDelimTable (NlpMixedMode is the word engine's, dict/word_engine.cpp).
// The tokeniser asks the boundary rule for every character; code-page
// registration derives class tables from the table.
#include "text/delimiters.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "base/session.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp {

namespace {

// Both ends of a run are inclusive, so {62, 62, 24} gives class 24 to code 62 alone and {64, 73,
// 4} covers ten codes.
struct ClassRun {
    uint8_t first = 0;
    uint8_t last = 0;
    uint8_t cls = 0;
};

// The default table as runs of symbol codes with their class.
constexpr ClassRun kDefaultRuns[] = {
    {0, 0, 0},       {1, 26, 1},      {27, 27, 24},    {28, 28, 168},   {29, 61, 1},     {62, 62, 24},
    {63, 63, 232},   {64, 73, 4},     {74, 78, 8},     {79, 79, 168},   {80, 80, 8},     {81, 111, 1},
    {112, 112, 8},   {113, 113, 136}, {114, 114, 72},  {115, 115, 136}, {116, 116, 8},   {117, 118, 136},
    {119, 119, 8},   {120, 126, 1},   {127, 128, 8},   {129, 154, 2},   {155, 155, 232}, {156, 156, 8},
    {157, 184, 2},   {185, 186, 8},   {187, 189, 2},   {190, 190, 168}, {191, 191, 9},   {192, 201, 4},
    {202, 202, 8},   {203, 203, 0},   {204, 205, 8},   {206, 207, 136}, {208, 208, 8},   {209, 242, 2},
    {243, 244, 0},   {245, 245, 8},   {246, 247, 0},   {248, 253, 2},   {254, 255, 1},
};

// Expands the runs at compile time, so the default table is ready before any session exists. The
// runs cover 0 to 255 without gap or overlap; a code left out of an edited list would silently get
// class 0.
constexpr DelimTable MakeDefaultTable() {
    DelimTable table{};
    for (const ClassRun& run : kDefaultRuns) {
        // The counter is an int because the last run ends at 255: a uint8_t would wrap to 0 and
        // the loop would not end.
        for (int c = run.first; c <= run.last; ++c) table.classOf[c] = run.cls;
    }
    return table;
}

constexpr DelimTable kDefaultTable = MakeDefaultTable();

constexpr uint32_t kStateInRun = 1;

// In the rule, a character after a blank is treated like one after a
// character without a class: the blank has class 9 in the tables, the rule
// speaks of it as 256.
bool AfterBlank(uint16_t cls) { return cls == kClassBlank || cls == kClassNone; }

}  // namespace

const DelimTable* ChrDefaultDelimTable() { return &kDefaultTable; }

// The pointer refers to the live table, not a copy, so a later ChrSetDelimTable on a session with
// its own table changes the bytes behind it.
const uint8_t* ChrDelimTableBytes(const NlpSession& session) {
    return session.delimTable != nullptr ? session.delimTable->classOf : kDefaultTable.classOf;
}

uint16_t ChrSetDelimTable(NlpSession& session, const uint8_t* table, uint32_t length) {
    if (table == nullptr) return NLP_RC_NO_BUFFER;
    DelimTable* own;
    if (session.delimTableOwned != 0) {
        // Casting const away is allowed here because the owned flag is set only for a table from
        // MemAlloc, not for the constant default.
        own = const_cast<DelimTable*>(session.delimTable);
    } else {
        own = static_cast<DelimTable*>(MemAlloc(sizeof(DelimTable)));
        if (own == nullptr) return NLP_RC_NO_MEMORY;
        // Entries beyond a short table keep the classes they had.
        std::memcpy(own->classOf, ChrDelimTableBytes(session), sizeof own->classOf);
        // The pointer changes only after the copy above, which reads the old table through the
        // session.
        session.delimTable = own;
        session.delimTableOwned = 1;
    }
    // memmove allows `table` to point into the session's own table. A length of 300 is cut to 256;
    // a length of 0 leaves the classes as they were.
    std::memmove(own->classOf, table, std::min<uint32_t>(length, sizeof own->classOf));
    // Class tables are derived data, so each filled slot must follow the new delimiter classes,
    // not just the current one.
    for (CodePageSlot& slot : session.codePages) {
        if (slot.codePage != 0 && slot.block != nullptr) CpDeriveClasses(session, slot);
    }
    return NLP_RC_OK;
}

int ChrDecideBoundary(const NlpSession& session, uint32_t c1, uint32_t c2, uint32_t c3, uint16_t class1,
                      uint16_t class2, uint32_t* state, uint32_t mode) {
    // The rule needs the state as it was on entry, but a run mark lasts for one call only: 1 is
    // cleared here and set again only by a delimiter that is kept.
    const uint32_t incoming = *state;
    if (*state == kStateInRun) *state = 0;

    if ((class2 & kDelimDelimiter) != 0 && class2 != kClassNone) {
        if (class2 == 9 || class2 == 10) return 1;
        // Only this path needs the class of c3, so the lookup waits until the blank and class 10
        // have been answered.
        return ChrDecideDelimiter(c1, c2, c3, class1, class2, ChrClassOf(session, c3), incoming, state);
    }

    if (class2 != kClassNone) {
        if (!AfterBlank(class1)) {
            if ((class1 & kDelimRepeated) == 0) return 0;
            // A repeatable delimiter kept between two letters leaves state 1, so the second letter
            // arrives with incoming 1 and gets 0: all three stay in one token. Had the delimiter
            // been split off, incoming would be 0 and the letter would start a new token.
            return incoming == 0 ? 1 : 0;
        }
        // In mode 1 a digit does not open a token after a blank or a character without a class.
        if (class2 == kDelimDigit && mode == 1) return 0;
        return incoming == 0 ? 1 : 0;
    }

    // From here c2 has no class. Neighbours that both lack one stay together; otherwise the change
    // from a classed character is a boundary, except after a digit in mode 1.
    if (class1 == kClassNone || incoming != 0) return 0;
    if (mode == 1) return class1 == kDelimDigit ? 0 : 1;
    return 1;
}

}  // namespace nlp

using nlp::NlpSession;

extern "C" {

NLP_API uint16_t NlpIsDelimiter(uint16_t handle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t, uint32_t* state) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (state == nullptr) return NLP_RC_NULL_ARG;
        if (session->currentCodePage == nullptr) return NLP_RC_NOT_AVAILABLE;
        const uint16_t class1 = nlp::ChrClassOf(*session, c1);
        const uint16_t class2 = nlp::ChrClassOf(*session, c2);
        const nlp::CodePageSlot& page = *session->currentCodePage;
        // A double-byte page is asked for the symbol code of the whole character first, then for
        // its byte table if c2 is a single byte that is no lead byte. The c2 < 256 tests also keep
        // the index inside the 256-entry table.
        const bool separator = (page.flags & nlp::kCpDoubleByte) != 0
                                   ? nlp::ChrGetSymbolCode(c2, page.column) == nlp::kInternalSeparator ||
                                         (c2 < 256 && !nlp::IsLeadByteOf(page.classTable, c2) &&
                                          page.symbolTable[c2] == nlp::kInternalSeparator)
                                   : c2 < 256 && page.symbolTable[c2] == nlp::kInternalSeparator;
        // A separator between two letters is reported as inner, and *state stays untouched.
        // Between two digits, or with a delimiter on either side, it goes through the ordinary
        // rule.
        if (separator) {
            const uint16_t class3 = nlp::ChrClassOf(*session, c3);
            const bool delimiterNear = ((class1 | class3) & nlp::kDelimDelimiter) != 0;
            const bool bothDigits = (class1 & nlp::kDelimDigit) != 0 && (class3 & nlp::kDelimDigit) != 0;
            if (!delimiterNear && !bothDigits) return NLP_RC_INNER_SEPARATOR;
        }
        return nlp::ChrDecideBoundary(*session, c1, c2, c3, class1, class2, state, 0) ? NLP_RC_DELIMITER
                                                                                         : NLP_RC_NOT_DELIMITER;
    });
}

NLP_API uint16_t NlpSetDelimTable(uint16_t handle, const uint8_t* table, uint32_t length) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        return nlp::ChrSetDelimTable(*session, table, length);
    });
}

NLP_API uint16_t NlpQryDelimTable(uint16_t handle, uint8_t* buffer, uint32_t length) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (buffer == nullptr) return NLP_RC_NO_BUFFER;
        // Copies at most 256 bytes; a larger buffer keeps its remaining bytes unchanged.
        std::memcpy(buffer, nlp::ChrDelimTableBytes(*session), std::min<uint32_t>(length, 256));
        return NLP_RC_OK;
    });
}

}  // extern "C"
