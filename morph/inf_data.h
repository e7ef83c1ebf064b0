// The inflection engine's control data (InfData, one per loaded dictionary)
// and its per-session work area (InfWorkArea), shared by the engine's files:
// inf_load.cpp reads the control block, inf_recognise.cpp searches it,
// inf_suggest.cpp and inf_analyse.cpp build on the search.
//
// Control block (the engine data of a dictionary of language index 10, 26,
// 31, 32 or 33, at the engine offset the engine section gives). Numbers are
// big-endian. Header, 94 bytes:
//    0  char[12] data-set name (not checked; prefixes the names of the blocks)
//   12  char[9]  version "10.23.96" and a zero byte
//   21  u32      header word (kept)
//   25  u32      E  lexicon entries (bytes of "node", "type", "tre1", "tre2"); <= 180000
//   29  u32      F  size of the kept tables 16, 18, 37, 38 (0: absent)
//   33  u16      R  rule automata (<= 60)      35  u16 T  transition-table bytes
//   37  u16      Z  final-table bytes          39  u16 P  pair columns (column 0 included)
//   41  u16      Q1 entries of table 7         43  u16 Q2 bytes of table 28
//   45  u16      S  surface symbols            47  u16 L  lexical symbols
//   49  u16      Y  continuation classes (<= 512)
//   51  u16      Q3 bytes of table 44          53  u16 N  bytes of ending strings
//   55  u16      U  bytes of "tail"            57  u16 Q4 bytes of table 36
//   59  u16      G  bytes of "gloss"           61  u16 Q5 entries of table 8
//   63  u16      Q6 bytes of table 39          65  u16 K  rewrite rules
//   67  u16      W  bytes of rewrite text      69  u16 Q7 bytes of table 41
//   71  u16      Q8 entries of table 10        73  u16 B  feature bound
//   75  u16      kept                          77  u16 Q9 bytes of table 42 (<= 2048)
//   79  u16      Q10 bytes of table 43         81  u16 X  entries of "indx" and "indp" (<= 32000)
//   83  u16      root class                    85  u16 word-end class (below 256)
//   87  u8 null symbol (surface)   88 u8 silent lexical symbol   89 u8 word-end surface symbol
//   90  u8 word-end lexical symbol 91-93 u8 boundary symbols 1, 2, 3 (lexical)
// Tables follow at 94, each right after the one before (u16/u32 big-endian):
//    1-3 u16 x R kept; 4 u16 x R final-table offset of each rule;
//    5 u16 x S x L pair columns: [lexical x S + surface], 0 = not allowed;
//    6 u16 x L start of each lexical symbol's partner list in table 22;
//    7 u16 x Q1, 8 u16 x Q5 kept; 9 u16 x K offset of each rewrite rule in table 40;
//   10 u16 x Q8 kept; 11 "indx" u16 x X gloss number and 12 "indp" u16 x X value of
//      each indirect entry; 13 u16 x Y kept; 14 u16 x Y ending offset of each class
//      in table 48 (65535: no base form); 15 u16 x P x R column offsets:
//      [column x R + rule] starts that rule's column in table 19; 16 u16 x F kept;
//   17 u32 x Y first lexicon entry of each class; 18 u32 x Y kept (only when F != 0);
//   19 T bytes transitions; 20 Z bytes final states (nonzero = final); 21 R bytes
//      initial states; 22 L + P bytes partner lists (surface symbols ended by 0);
//   23 256 bytes output map (engine letter -> dictionary letter code);
//   24 256 bytes input map (dictionary letter code -> engine letter, 0 = outside);
//   25 S bytes surface alphabet (surface symbol -> engine letter); 26 S, 27 L,
//   28 Q2 bytes kept; 29 256 bytes symbol map (engine letter -> surface symbol, 0 =
//   outside); 30-35 the paged sections "node" (letter of each entry), "type"
//   (flags), "tre1", "tre2" (value bytes), "tail", "gloss"; 36 Q4 bytes kept (only
//   when Q4 != 0); 37, 38 4 x (F div 4) + 4 bytes kept (only when F != 0); 39 Q6
//   bytes kept; 40 W bytes rewrite text; 41 Q7, 42 Q9, 43 Q10, 44 Q3 bytes kept;
//   45 Y bytes class flags (1: entering the class ends a stem, 2: a second mark);
//   46 Y class codes; 47 Y strip lengths; 48 N bytes ending strings (each ended by
//   0); 49 trailer "savecontrol" and a zero byte.
// A paged byte section of n bytes takes 4 x (n div 4) + 4 bytes in the file;
// "indx" and "indp" take exactly 2 x X bytes.
//
// Lexicon entry n: letter "node"[n], flags "type"[n], value "tre1"[n] x 256 +
// "tre2"[n] (+ 65535 with flag 8). Flags: 1 last of its siblings; 2 class end
// (the value is a position in "tail"); 16 with 2: the class number + 256; 4
// indirect (the value v becomes "indp"[v], "indx"[v] is the gloss number).
// An entry without flag 2 has its first child at n + value. A tail holds
// lexical symbols, then the continuation class's low byte, then 0. A gloss
// record: text length + 1, class code + 1, the text, feature symbols, 0. A
// rewrite rule: left side, '=', right side, 0 (engine letters).
//
// Every index read from the block is checked where it is used: an index out
// of range fails that search path (or that candidate, gloss or form).
#ifndef NLP_MORPH_INF_DATA_H
#define NLP_MORPH_INF_DATA_H

#include <cstddef>
#include <cstdint>

#include "morph/inflection.h"

namespace nlp {

constexpr size_t kInfHeaderSize = 94;
constexpr uint32_t kInfMaxEntries = 180000;
constexpr uint16_t kInfMaxRules = 60;
constexpr uint16_t kInfMaxClasses = 512;
constexpr uint16_t kInfMaxTable42 = 2048;
constexpr uint16_t kInfMaxIndirect = 32000;
constexpr uint32_t kInfBytePage = 32768;   // bytes of a page of a byte section
constexpr uint32_t kInfWordPage = 16384;   // entries of a page of a 16-bit section
constexpr uint16_t kInfNoEnding = 0xFFFF;  // table 14: the class has no base form

// Entry flags ("type").
constexpr uint8_t kInfLastSibling = 0x01;
constexpr uint8_t kInfClassEnd = 0x02;
constexpr uint8_t kInfIndirect = 0x04;
constexpr uint8_t kInfValueHigh = 0x08;
constexpr uint8_t kInfClassHigh = 0x10;

// Class flags (table 45).
constexpr uint8_t kInfClassStemEnd = 0x01;
constexpr uint8_t kInfClassSecondMark = 0x02;

// A paged byte section: page p holds bytes p x 32768 ... of the section.
struct InfBytePages {
    uint8_t** pages = nullptr;
    uint32_t pageCount = 0;
    uint32_t size = 0;  // bytes
    uint8_t at(uint32_t n) const { return pages[n / kInfBytePage][n % kInfBytePage]; }
};

// A paged 16-bit section (values in machine order).
struct InfWordPages {
    uint16_t** pages = nullptr;
    uint32_t pageCount = 0;
    uint32_t size = 0;  // entries
    uint16_t at(uint32_t v) const { return pages[v / kInfWordPage][v % kInfWordPage]; }
};

struct InfData {
    char name[13] = {};
    uint8_t version[9] = {};
    uint32_t headerWord = 0;
    uint32_t entryCount = 0;  // E
    uint32_t auxSize = 0;     // F
    uint16_t ruleCount = 0;   // R
    uint16_t transitionSize = 0;  // T
    uint16_t finalSize = 0;     // Z
    uint16_t columnCount = 0;   // P
    uint16_t q1 = 0, q2 = 0;
    uint16_t surfaceCount = 0;  // S
    uint16_t lexicalCount = 0;  // L
    uint16_t classCount = 0;    // Y
    uint16_t q3 = 0;
    uint16_t endingSize = 0;    // N
    uint16_t tailSize = 0;      // U
    uint16_t q4 = 0;
    uint16_t glossSize = 0;     // G
    uint16_t q5 = 0, q6 = 0;
    uint16_t rewriteCount = 0;  // K
    uint16_t rewriteSize = 0;   // W
    uint16_t q7 = 0, q8 = 0;
    uint16_t featureBound = 0;  // B
    uint16_t kept75 = 0;
    uint16_t q9 = 0, q10 = 0;
    uint16_t indirectCount = 0;  // X
    uint16_t rootClass = 0;
    uint16_t wordEndClass = 0;
    uint8_t nullSymbol = 0;
    uint8_t silentSymbol = 0;
    uint8_t wordEndSurface = 0;
    uint8_t wordEndLexical = 0;
    uint8_t boundary[3] = {};

    // The table block: every table but the paged sections, one after the
    // other (the 16-bit and 32-bit tables converted to machine order).
    uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    uint16_t* kept1 = nullptr;
    uint16_t* kept2 = nullptr;
    uint16_t* kept3 = nullptr;
    uint16_t* finalOffsets = nullptr;    // 4
    uint16_t* pairColumns = nullptr;     // 5: [lexical x S + surface]
    uint16_t* partnerStart = nullptr;    // 6
    uint16_t* kept7 = nullptr;
    uint16_t* kept8 = nullptr;
    uint16_t* rewriteOffsets = nullptr;  // 9
    uint16_t* kept10 = nullptr;
    uint16_t* kept13 = nullptr;
    uint16_t* endingOffsets = nullptr;   // 14
    uint16_t* columnOffsets = nullptr;   // 15: [column x R + rule]
    uint16_t* kept16 = nullptr;
    uint32_t* classFirst = nullptr;      // 17
    uint32_t* kept18 = nullptr;
    uint8_t* transitions = nullptr;      // 19
    uint8_t* finals = nullptr;           // 20
    uint8_t* initialStates = nullptr;    // 21
    uint8_t* partners = nullptr;         // 22, L + P bytes
    uint8_t* outputMap = nullptr;        // 23
    uint8_t* inputMap = nullptr;         // 24
    uint8_t* surfaceAlphabet = nullptr;  // 25
    uint8_t* kept26 = nullptr;
    uint8_t* kept27 = nullptr;
    uint8_t* kept28 = nullptr;
    uint8_t* symbolMap = nullptr;        // 29
    uint8_t* kept36 = nullptr;
    uint8_t* kept37 = nullptr;
    uint8_t* kept38 = nullptr;
    uint8_t* kept39 = nullptr;
    uint8_t* rewriteText = nullptr;      // 40
    uint8_t* kept41 = nullptr;
    uint8_t* kept42 = nullptr;
    uint8_t* kept43 = nullptr;
    uint8_t* kept44 = nullptr;
    uint8_t* classFlags = nullptr;       // 45
    uint8_t* classCodes = nullptr;       // 46
    uint8_t* stripLengths = nullptr;     // 47
    uint8_t* endings = nullptr;          // 48

    InfBytePages node;
    InfBytePages type;
    InfBytePages tre1;
    InfBytePages tre2;
    InfBytePages tail;
    InfBytePages gloss;
    InfWordPages indx;
    InfWordPages indp;

    // Derived at load from the symbols and the pair table, at the end of the
    // table block: [symbol x 256 + letter] is 1 when an entry of the lexical
    // letter may step at a word position holding the surface symbol (0: the
    // word's end): a boundary, a letter that pairs with the null symbol, or
    // one that pairs with the symbol. One row per symbol below 256 and below S.
    uint8_t* stopLetters = nullptr;
};

constexpr size_t kInfMaxAnalyses = 6;
constexpr size_t kInfMaxResults = 8;
constexpr size_t kInfRecordSize = 512;
constexpr size_t kInfWordSize = 256;
constexpr size_t kInfMaxDepth = 256;
constexpr size_t kInfRuleVector = 120;
constexpr size_t kInfFeatureSize = 72;

// One lexicon entry as the search decodes it.
struct InfEntry {
    uint8_t flags = 0;
    uint8_t letter = 0;
    uint8_t classEnd = 0;   // 1 with flag 2
    uint8_t classHigh = 0;  // 1 with flags 2 and 16
    uint8_t indirect = 0;   // 1 with flag 4
    uint16_t glossNumber = 0;
    uint32_t value = 0;
    uint32_t number = 0;
};

// The search frame of one depth: the rule states after its step and the
// entry tried there.
struct InfFrame {
    uint8_t states[kInfRuleVector] = {};
    InfEntry entry;
};

// Step kinds of the search path and of the recorded analyses.
constexpr uint8_t kInfStepLead = 0;
constexpr uint8_t kInfStepLetter = 1;
constexpr uint8_t kInfStepClass = 2;
constexpr uint8_t kInfStepGloss = 3;
constexpr uint8_t kInfStepHighClass = 4;

// The session's work area, shared by every inflection dictionary of the
// session; each operation overwrites it, and the analyses stay readable
// until the session's next inflection operation.
struct InfWorkArea {
    uint16_t analysisCount = 0;
    uint16_t analysisLength[kInfMaxAnalyses] = {};  // steps of each analysis, its leading step included
    uint8_t recordLexical[kInfRecordSize] = {};
    uint8_t recordSurface[kInfRecordSize] = {};
    uint8_t recordKind[kInfRecordSize] = {};
    uint8_t word[kInfWordSize] = {};   // in surface symbols, zero-terminated
    uint8_t given[kInfWordSize] = {};  // as given (mapped to engine letters in mode 1), zero-terminated
    uint16_t wanted = 0;
    uint8_t pathLexical[kInfMaxDepth] = {};
    uint8_t pathSurface[kInfMaxDepth] = {};
    uint8_t pathKind[kInfMaxDepth] = {};
    uint8_t generated[kInfMaxDepth] = {};  // surface bytes of the generation, by depth
    uint8_t forms[kInfWordSize] = {};      // generated forms, each ended by 0
    uint16_t formFill = 0;
    uint16_t formCount = 0;
    uint16_t depth = 0;
    uint16_t recordFill = 0;
    uint32_t visits = 0;                   // entries tried by the current search
    uint8_t priority[kInfMaxAnalyses] = {};
    uint8_t classCode[kInfMaxAnalyses] = {};
    uint16_t featureOffset[kInfMaxAnalyses] = {};
    uint16_t classNumber[kInfMaxAnalyses] = {};
    uint8_t features[kInfFeatureSize] = {};
    uint8_t avoidedFirst = 0;
    uint8_t glossLength = 0;
    // Per analysis: the stem (lexical symbols), its gloss text (engine
    // letters) and base-form class; the lexical base form being generated.
    uint8_t stems[kInfMaxAnalyses][kInfWordSize] = {};
    uint8_t glossTexts[kInfMaxAnalyses][kInfWordSize] = {};
    uint16_t baseClass[kInfMaxAnalyses] = {};
    uint8_t lexicalForm[kInfWordSize] = {};
    InfFrame frames[kInfMaxDepth];
    uint8_t maxRules = 0;                  // 60
    // The base forms handed to the lookup services (inf_frame.cpp): the
    // text and, per result, its feature set, class code and class number;
    // read by the result formatter before the session's next operation.
    uint8_t resultText[kInfAnalysisTextSize] = {};
    uint32_t resultFeatures[kInfMaxBaseForms] = {};
    uint8_t resultCodes[kInfMaxBaseForms] = {};
    uint16_t resultNumbers[kInfMaxBaseForms] = {};
};

}  // namespace nlp

#endif  // NLP_MORPH_INF_DATA_H
