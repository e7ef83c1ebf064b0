// The dictionary automaton: the lexicon engine of US English (language
// index 1) and Thai (34) dictionaries. Its engine section holds a letter
// tree whose arcs carry label strings of input symbols and output symbols,
// with optional feature registers and word-class constraints. The loader
// opens it through the engine frame (aut_engine.cpp); AutWalk runs it over
// a word depth-first; verification and analysis (aut_analyse.cpp) and the
// Thai splitter (thai_split.h) read the accepted paths.
//
// Engine section (at the file offset the engine frame gives; every number
// big-endian; no magic at the start):
//
//   17 u32  S symbols (at most 256), ARCS, POOL bytes of labels, H3, START
//           (first arc of the root state), END (the arc value that accepts;
//           never an index into the tables), ROWS dispatch rows, H7, H8,
//           OUT bytes per output string, REGS feature registers (0 none, at
//           most 31), G1, G2, ACT entries per action row, G1LEN, G2LEN,
//           CONS constraint classes (0 none). H3, H7 and H8 are not used.
//   ARCS u16 label offsets into the pool
//   ARCS u16 targets: the first arc of the state an arc leads to, or END;
//           the dispatch row of a dispatch arc
//   ARCS u8  flags: 1 last arc of its state; 2 dispatch arc; 4 the label is
//           one string, matched and read as output (otherwise it is an input
//           part, a NUL, and an output part); 8 the label lies at offset +
//           65536
//   POOL     NUL-terminated labels: strings of symbols
//   S x OUT  output strings (a NUL ends one early)
//   ROWS x 256  dispatch rows: input symbol -> distance from the dispatch
//           arc to the arc that takes it (0: none)
//   S u8     symbol classes: 1 matched (or acting), 2 emits its output in a
//           Thai split, 4 emits its output in an analysis, 8 a literal that
//           must equal the input symbol, 0x20 an analysis feature, 0x40 an
//           analysis tag
//   5 x 256  maps: the second-stage input map without registers, the one
//           with registers, one not used, the first-stage input map (letter
//           code -> character) and the output map (character -> letter code)
//   G1 x G1LEN, G2 x G2LEN list bytes; G1 u32; S u32 feature values; S u32
//           tag values; G2 u32 (the group lists are kept, not used)
//   registers (REGS > 0): u32 RR action rows, u32 V, u32 EPS (the action
//           column tried before the input symbol); V bytes of values; REGS
//           bytes of accepted-string lengths; REGS bytes not used; each
//           register's accepted string; S x ACT u16 actions (a symbol's row,
//           by EPS or by input symbol; 0 = none); RR x REGS u16 offsets into
//           the values
//   constraints (CONS > 0): CONS bytes of successor counts; each class's
//           successors (u16 each); each class's next classes (u16 each,
//           parallel to its successors); ARCS u16 word classes (0 = none)
//   11 bytes: "0123456789" and one more byte
//
// Symbols 0 (the end of the input), 2 (the end of a word), 4 (a word
// boundary) and 5 have fixed meanings. Every count, offset and index is
// checked at the open: a section that breaks one is refused as a section
// with a wrong trailer is (9). The tables are kept flat.
#ifndef NLP_SEGMENT_AUTOMATON_H
#define NLP_SEGMENT_AUTOMATON_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nlp {

constexpr uint32_t kAutMaxSymbols = 256;
constexpr uint32_t kAutMaxRegisters = 31;
constexpr uint32_t kAutMaxLevels = 2048;   // levels of one path, and symbols of a mapped input
constexpr uint32_t kAutMaxSteps = 4096;    // arcs one walk tries
constexpr uint32_t kAutMaxResults = 20;

// Symbols with a fixed meaning.
constexpr uint8_t kAutSymbolEndOfInput = 0;
constexpr uint8_t kAutSymbolWordEnd = 2;
constexpr uint8_t kAutSymbolBoundary = 4;
constexpr uint8_t kAutSymbolIgnored = 5;

// Symbol classes.
constexpr uint8_t kAutClassMatched = 0x01;
constexpr uint8_t kAutClassSplitOutput = 0x02;
constexpr uint8_t kAutClassAnalysisOutput = 0x04;
constexpr uint8_t kAutClassLiteral = 0x08;
constexpr uint8_t kAutClassFeature = 0x20;
constexpr uint8_t kAutClassTag = 0x40;

// Arc flags.
constexpr uint8_t kAutArcLast = 0x01;
constexpr uint8_t kAutArcDispatch = 0x02;
constexpr uint8_t kAutArcWholeLabel = 0x04;
constexpr uint8_t kAutArcHighPool = 0x08;

// The two separators the Thai splitter writes before the output map.
constexpr uint8_t kAutBlank = 32;
constexpr uint8_t kAutCarriageReturn = 13;

constexpr size_t kAutHeaderWords = 17;
constexpr size_t kAutTrailerSize = 11;
constexpr size_t kAutMapCount = 5;
constexpr size_t kAutSlotNameSize = 256;

// An arc as the walk reads it: its target, its flags and, when it is short,
// the label's matched part (the whole label with kAutArcWholeLabel, else
// its input part).
constexpr uint8_t kAutInlineLabel = 4;
constexpr uint8_t kAutLabelInPool = 0xFF;
// What the walk does with a label, found at the open (flags bits 4-5); the
// first three only in sections without registers and constraints.
constexpr uint8_t kAutArcFileFlags = 0x0F;
constexpr uint8_t kAutKindMask = 0x30;
constexpr uint8_t kAutKindGeneral = 0x00;
constexpr uint8_t kAutKindLiterals = 0x10;   // literal symbols only: compared with the input
constexpr uint8_t kAutKindWordEnd = 0x20;    // symbol 2 alone: the end of the input
constexpr uint8_t kAutKindBoundary = 0x30;   // symbol 4 alone, not matched: a word boundary
// Set at the open on the arc that ends its state's list: the file's last
// arc of a state, and the table's last arc.
constexpr uint8_t kAutArcEndsList = 0x40;
// Set at the open on an arc that adds one word to a path (AutArcWords),
// where every arc adds one or none (AutData::wordsInFlags).
constexpr uint8_t kAutArcAddsWord = 0x80;
// AutData::splitBytes of an arc whose output is written symbol by symbol.
constexpr uint16_t kAutSplitBySymbol = UINT16_MAX;
struct AutArc {
    uint16_t target = 0;
    uint8_t flags = 0;     // the file's flags and the label's kind
    uint8_t length = 0;    // of the matched part kept in `text`, or kAutLabelInPool
    // The matched part, or (kAutLabelInPool) its length in the pool as a
    // native u32.
    uint8_t text[kAutInlineLabel] = {};
};

// An opened section. Every array is one flat table inside `block`.
struct AutData {
    char name[kAutSlotNameSize] = {};    // the dictionary's path, cut to 255 bytes
    uint32_t symbols = 0, arcs = 0, poolSize = 0, h3 = 0, start = 0, end = 0, rows = 0, h7 = 0, h8 = 0, outSize = 0,
        registers = 0, g1 = 0, g2 = 0, actColumns = 0, g1Length = 0, g2Length = 0, classes = 0;
    AutArc* arcTable = nullptr;          // ARCS
    uint32_t* labels = nullptr;          // pool offsets, the high half folded in
    uint32_t* outputAt = nullptr;        // pool offset of each arc's output part
    uint8_t* pool = nullptr;
    uint8_t* outputs = nullptr;          // symbols x outSize
    uint8_t* outputLength = nullptr;     // 256 entries: each symbol's output string length (0 past S)
    uint8_t* splitOutputs = nullptr;     // symbols x outSize: what a symbol writes in a Thai split, mapped
    uint8_t* splitLength = nullptr;      // 256 entries: its length (0 for the symbols that write nothing)
    // What a Thai split writes for each arc, found at the open: where every
    // symbol of an arc's output part writes one byte (a boundary its blank),
    // splitPool holds those bytes at the pool offsets of the symbols and
    // splitBytes[arc] their number; 0 where none writes anything; else
    // kAutSplitBySymbol.
    uint8_t* splitPool = nullptr;        // POOL
    uint16_t* splitBytes = nullptr;      // ARCS
    uint8_t* symbolOf = nullptr;         // 256 entries: the input symbol of a letter code (AutSymbolOf)
    // Every arc a path takes is one string of literals, the word end or a
    // word boundary, and each literal symbol stands for one letter code
    // alone, which is what the symbol writes in a split: a split writes the
    // letter codes its path matched, a blank at each boundary.
    bool splitIsText = false;
    uint8_t* dispatch = nullptr;         // rows x rowWidth: the columns an input symbol can take
    uint32_t rowWidth = 0;               // 1 + the largest symbol of the chosen second-stage map
    uint8_t* symbolClass = nullptr;      // 256 entries; symbols past S have class 0
    uint8_t* secondStage = nullptr;      // the input map chosen by REGS
    uint8_t* maps = nullptr;             // the five maps, in file order
    uint8_t* firstStage = nullptr;
    uint8_t* outputMap = nullptr;
    uint8_t* groupLists = nullptr;       // G1 x G1LEN, then G2 x G2LEN
    uint32_t* groupValues = nullptr;     // G1, then G2
    uint32_t* featureValues = nullptr;   // S
    uint32_t* tagValues = nullptr;       // S
    // Registers.
    uint32_t actionRows = 0, valueCount = 0, epsilonColumn = 0;
    uint8_t* values = nullptr;
    uint8_t* acceptedLength = nullptr;   // REGS
    uint8_t* registerSpare = nullptr;    // REGS, not used
    uint8_t* accepted = nullptr;         // the accepted strings back to back
    uint32_t* acceptedStart = nullptr;   // REGS offsets into `accepted`
    uint16_t* actions = nullptr;         // S x ACT
    uint16_t* actionOffsets = nullptr;   // RR x REGS
    // Constraints.
    uint8_t* successorCount = nullptr;   // CONS
    uint32_t* successorStart = nullptr;  // CONS offsets into the two lists
    uint16_t* successors = nullptr;
    uint16_t* nextClasses = nullptr;
    uint16_t* arcClasses = nullptr;      // ARCS
    uint8_t trailerLast = 0;
    uint8_t* block = nullptr;
    // No registers and no constraints; every arc that leads to START is a
    // word boundary, and every label but a dispatch arc's is literals, the
    // word end or a word boundary: the walk from START at a position depends
    // on that position alone (AutWalkFewest sums it up position by
    // position).
    bool wordStarts = false;
    // Every arc adds one word to a path or none: kAutArcAddsWord tells which.
    bool wordsInFlags = false;
    // With wordStarts: every word boundary leads to START and every word
    // end to END, and no arc that START tries (at once or through its
    // dispatch rows) is a word boundary. Each literal label takes a symbol at
    // least, so a path takes at most two arcs for each input symbol and two
    // more: a short input never reaches the level limit.
    bool boundedLevels = false;
};

// One level of the walk's stack.
struct AutLevel {
    uint32_t arc = 0;         // the arc to try next (the fewest-words walk keeps it only while a
                              // child pushed from an arc not its level's last may return here)
    uint32_t taken = 0;       // the arc this level took last
    uint16_t parent = 0;      // where a failed last arc returns to
    uint16_t position = 0;    // input position
    uint8_t flags = 0;        // of the arc taken
    uint16_t classState = 0;  // constraints: the class the next word is checked against (0 any)
    uint16_t wordClass = 0;   // constraints: the class of the current word so far (0 none)
};

// AutWalkFewest's tables (aut_fewest.cpp).
constexpr uint32_t kAutMaxStartFrames = 256;
constexpr uint32_t kAutMaxBestArcs = 16384;
constexpr uint16_t kAutNoStart = UINT16_MAX;

// The walk below START at one input position, once it is done: the steps
// it took, the paths it accepted, the fewest words on one of them (the
// words their arcs add, AutArcWords; none: UINT32_MAX) and that path's
// arcs up to the next START it passes (in area.bestArcs; kAutNoStart: none,
// the path ends), and how many levels it went below START's (kept only
// where the level limit can be reached). The furthest positions are the
// whole walk's: a START met again reaches none it did not reach before.
struct AutStartSummary {
    uint32_t words = 0;
    uint32_t firstArc = 0;
    uint16_t arcCount = 0;
    uint16_t next = 0;
    uint16_t steps = 0;
    uint16_t paths = 0;
    uint16_t depth = 0;
    uint8_t state = 0;  // not walked yet, being walked, done (aut_fewest.cpp)
};

// A START being walked: where its level is, and what the walk had reached
// when it began there.
struct AutStartFrame {
    uint32_t level = 0;
    uint32_t position = 0;
    uint32_t steps = 0;
    uint32_t results = 0;
    uint32_t deepest = 0;
    bool kept = true;  // false: its path of fewest words could not be kept
};

// An accepted path: the arc each level took, and its flags.
struct AutPath {
    uint16_t length = 0;
    uint32_t arcs[kAutMaxLevels] = {};
    uint8_t flags[kAutMaxLevels] = {};
};

// The session's work area of the automaton: one block, made by the first
// automaton dictionary the session loads and freed at session close; every
// walk overwrites it.
struct AutWorkArea {
    uint32_t maxResults = 0;        // set by the service that walks
    uint32_t resultCount = 0;
    uint32_t progress = 0;          // furthest input position a pushed level reached
                                    // (with constraints: reached at a word boundary)
    uint32_t boundaryProgress = 0;  // furthest input position where symbol 4 was passed
    uint32_t steps = 0;
    bool stopped = false;           // the walk ran out of levels or steps
    uint8_t input[kAutMaxLevels + 1] = {};  // the mapped input, ended by symbol 0
    // Where a word boundary (symbol 4) may be passed: 1 at every position
    // after AutMapInput; the Thai splitter allows only the starts of
    // character clusters. A boundary elsewhere fails its arc.
    uint8_t stops[kAutMaxLevels + 1] = {};
    uint32_t start = 0;             // the input position the walk begins at (0 after AutMapInput)
    AutLevel levels[kAutMaxLevels];
    uint8_t registers[kAutMaxLevels][kAutMaxRegisters] = {};  // each level's register set
    AutPath results[kAutMaxResults];
    // AutWalkFewest: the walk below START at each input position, the
    // STARTs being walked, the arcs of the paths of fewest words, and the
    // words of each level's path so far.
    AutStartSummary starts[kAutMaxLevels + 1];
    AutStartFrame frames[kAutMaxStartFrames];
    uint32_t bestArcs[kAutMaxBestArcs] = {};
    uint32_t levelWords[kAutMaxLevels] = {};
    // The analyses of the last word the lookup services asked about
    // (AutAnalyseWord's output; the engine frame hands them on).
    uint8_t analyses[1 + kAutMaxResults * (3 + 2 * 255)] = {};
};

// Opens the section at byte `offset` of `file` for the dictionary `name`.
// Answers NLP_RC_OK with *out, NLP_RC_LOAD_NO_MEMORY (47), NLP_RC_IO_ERROR
// (58: the offset lies beyond the file or the file cannot be read), or
// NLP_RC_BAD_FORMAT (9: a wrong trailer, a section shorter than its tables,
// or a count, offset or index outside them).
uint16_t AutOpen(const char* name, std::FILE* file, uint64_t offset, AutData** out);
// AutOpen on the section's bytes in memory.
uint16_t AutOpenBytes(const char* name, const uint8_t* section, size_t size, AutData** out);
// Decodes and checks the tables of `data`, whose header fields are read,
// from the `size` bytes after the header: NLP_RC_OK, NLP_RC_BAD_FORMAT or
// NLP_RC_LOAD_NO_MEMORY.
uint16_t AutLoadData(AutData& data, const uint8_t* tables, size_t size);
// Frees everything of the data (null is allowed).
void AutClose(AutData* data);

// NLP_RC_OK with *out, or NLP_RC_LOAD_NO_MEMORY.
uint16_t AutCreateWorkArea(AutWorkArea** out);
void AutFreeWorkArea(AutWorkArea* area);

// The input symbol of a letter code: through the first-stage map and the
// second-stage map REGS chooses; 0 when the automaton has none for it.
inline uint8_t AutSymbolOf(const AutData& data, uint8_t letter) { return data.symbolOf[letter]; }

// Maps `length` letter codes into area.input through the first-stage map
// and the second-stage map REGS chooses, ended by symbol 0, with a stop at
// every position and the walk's start at 0. False (nothing to walk) when a
// character maps to 0 or the word has more than kAutMaxLevels characters.
bool AutMapInput(const AutData& data, AutWorkArea& area, const uint8_t* word, uint32_t length);
// Each byte through the output map, in place.
void AutMapOutput(const AutData& data, uint8_t* text, uint32_t length);
// Walks area.input from area.start: fills area.results (at most
// area.maxResults, at least 1), resultCount, progress and boundaryProgress
// (positions in area.input), passing word boundaries only at area.stops.
void AutWalk(const AutData& data, AutWorkArea& area);
// AutWalk for a caller that reads of its results only the path with the
// fewest words (AutPathWords; the first of equals): the same resultCount,
// steps, stopped, progress and boundaryProgress, that path in
// area.results[0] (when resultCount is not 0) and no other result written.
void AutWalkFewest(const AutData& data, AutWorkArea& area);
// The words of a path: one, and one more for each word boundary symbol in
// the output parts of its arcs.
uint32_t AutPathWords(const AutData& data, const AutPath& path);

// The output part of an arc's label: the whole label for kAutArcWholeLabel,
// else what follows the input part's NUL.
inline const uint8_t* AutOutputPart(const AutData& data, uint32_t arc) { return data.pool + data.outputAt[arc]; }
// A symbol's output string and its length (at most OUT bytes, a NUL ends it).
inline const uint8_t* AutOutputString(const AutData& data, uint8_t symbol, uint32_t* length) {
    *length = data.outputLength[symbol];
    return data.outputs + (symbol < data.symbols ? size_t{symbol} * data.outSize : 0);
}

// 1 when the automaton accepts the `length` letter codes of `word`, else 0.
uint32_t AutVerifyWord(const AutData& data, AutWorkArea& area, const uint8_t* word, uint32_t length);

// The analyses of `word`, at most `maxAnalyses` (1 to 20; 0 counts as 1),
// written to `out` (never more than `capacity` bytes): u8 number of
// analyses, then for each u8 tag, u8 length of the form, the form (letter
// codes through the output map), u8 number of feature bytes, the feature
// bytes. Answers kAutAnalysedWhole (analyses of the whole word),
// kAutAnalysedStart (of its longest analysable start) or 0 (none; also when
// a form or a feature list is too long for its length byte, or not even the
// count fits). *used (when given) receives the bytes written.
constexpr uint32_t kAutAnalysedStart = 1;
constexpr uint32_t kAutAnalysedWhole = 2;
uint32_t AutAnalyseWord(const AutData& data, AutWorkArea& area, const uint8_t* word, uint32_t length,
                        uint32_t maxAnalyses, uint8_t* out, uint32_t capacity, uint32_t* used = nullptr);

}  // namespace nlp

#endif  // NLP_SEGMENT_AUTOMATON_H
