// The Japanese engine: lattice segmentation of Shift-JIS text with a
// weighted finite-state automaton read from the engine section of a
// Japanese dictionary (language index 30, language id 10564).
//
// Engine section (multi-byte numbers big-endian; offsets from its start):
//
//    0 u32  size0: bytes of the binary part, which starts at 12
//    4 u32  size1: bytes of text list 1 (final states)
//    8 u32  size2: bytes of text list 2 (outputs)
//   12 u16  initial state          14 u16  final state
//   16 u32  N states (numbered 1..N)
//   20 u32  S1 = 4 + 2W + 16R      24 u32  S2 = 4 + 4N + 12E
//   28 u32  maximum word length in characters (below 40)
//   32 u16  W word classes         34 u16  not read
//   36      W u16: first transition of classes 1..W (0xFFFF none)
//           R x 16: from u16, to u16, output u32, cost u32, next of the
//           same class i16 (-1 end), 2 bytes not read
//   32+S1   u32 not read; then N x {u16 first empty arc, u16 count};
//           E x 12: to u16, 2 bytes not read, output u32, cost u32
//   32+S1+S2  u32 S3; S3 bytes of pattern-trie nodes, the root at 0:
//           {u16 arcs A, u16 children K, u16 depth, 2 bytes, u32 failure
//           link}, A x {from u16, to u16, output u32, cost u32}, K x
//           {u16 character, 2 bytes, u32 child offset}, children sorted
//   12+size0        text list 1: "state word" lines; "FINAL" marks final
//   12+size0+size1  text list 2: "code name1 name2 c" lines ('.' no name;
//                   c '*' starts a segment with the segment flag)
//
// Every size, count, index, state number, offset and link of the section
// is checked against the section and its tables when it loads: damage
// refuses the dictionary (86). Costs add up saturating at 2^32 - 1. The
// pattern trie is not unpacked: the lattice reads its nodes where they lie
// in the section, which therefore stays in place, unchanged, as long as
// the context is used.
#ifndef NLP_SEGMENT_JAPANESE_H
#define NLP_SEGMENT_JAPANESE_H

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/engine_frame.h"
#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;

constexpr uint32_t kJaMaxChars = 384;        // characters of one string segmented
constexpr uint32_t kJaMaxBytes = 768;        // a string of this many bytes is refused
constexpr uint32_t kJaMaxNodes = 1152;       // word candidates of one string
constexpr uint32_t kJaColumns = 40;          // columns kept: a word spans at most 39 characters
constexpr uint32_t kJaOutputCodes = 16500;   // output codes of text list 2
constexpr uint32_t kJaMaxListLine = 510;     // characters of a text list 2 line
constexpr uint32_t kJaProbeBytes = 64;       // bytes of a double-byte run the dictionaries are asked about
constexpr uint32_t kJaPieceLimit = 758;      // texts this long are segmented in pieces
constexpr uint16_t kJaNoTransition = 0xFFFF;

// Word classes the engine gives meaning to.
constexpr uint8_t kJaClassSymbol = 19;
constexpr uint8_t kJaClassAlphanumeric = 26;
constexpr uint8_t kJaClassRun = 51;
constexpr uint8_t kJaClassOther = 57;

struct JaTransition {
    uint16_t from = 0;
    uint16_t to = 0;
    uint32_t output = 0;
    uint32_t cost = 0;
    uint32_t next = 0;     // index of the next transition of the class, or kJaEnd
};
struct JaEmptyArc {
    uint16_t to = 0;
    uint32_t output = 0;
    uint32_t cost = 0;
};
struct JaStateArcs {
    uint32_t first = 0;
    uint32_t count = 0;
};
constexpr uint32_t kJaEnd = 0xFFFFFFFFu;

// What the trie's arcs do to a state (JaContext::patternStates).
constexpr uint8_t kJaPatternTo = 1;    // a pattern arc leads to it
constexpr uint8_t kJaPatternFrom = 2;  // a pattern arc leaves it

// The pattern trie as it lies in the section: a node is named by its byte
// offset in the trie (the root 0). The loader has checked every node's
// size, depth and arc states and every child and failure link, so these
// read without checks.
constexpr uint32_t kJaTrieNodeBytes = 12;
constexpr uint32_t kJaTrieArcBytes = 12;   // from u16, to u16, output u32, cost u32
constexpr uint32_t kJaTrieChildBytes = 8;  // character u16, 2 bytes, node u32
inline uint16_t JaTrieArcCount(const uint8_t* node) { return get16be(node); }
inline uint16_t JaTrieChildCount(const uint8_t* node) { return get16be(node + 2); }
inline uint16_t JaTrieDepth(const uint8_t* node) { return get16be(node + 4); }
inline uint32_t JaTrieFailure(const uint8_t* node) { return get32be(node + 8); }
inline const uint8_t* JaTrieArcs(const uint8_t* node) { return node + kJaTrieNodeBytes; }
inline const uint8_t* JaTrieChildren(const uint8_t* node) {
    return node + kJaTrieNodeBytes + kJaTrieArcBytes * uint32_t{JaTrieArcCount(node)};
}
// Bytes of a node with its arcs and children (the next node follows).
inline uint32_t JaTrieNodeSize(const uint8_t* node) {
    return kJaTrieNodeBytes + kJaTrieArcBytes * uint32_t{JaTrieArcCount(node)} +
           kJaTrieChildBytes * uint32_t{JaTrieChildCount(node)};
}

// What an output code gives the segments (its text list 2 line), read by
// code once the list is loaded: the name (null: none) and its length, the
// number its second name spells (the decimal digits it begins with, at most
// 65535; 0 when it has none) and whether it has one, and whether it starts
// a segment with the segment flag.
constexpr uint8_t kJaOutputNumbered = 1;
constexpr uint8_t kJaOutputStarts = 2;
struct JaOutput {
    const char* name = nullptr;
    uint32_t nameLength = 0;
    uint16_t number = 0;
    uint8_t marks = 0;    // kJaOutputNumbered | kJaOutputStarts
};

// A word candidate: length in characters, word class, the next candidate
// ending at the same position, cost.
struct JaLatticeNode {
    uint8_t length = 0;
    uint8_t wordClass = 0;
    uint32_t next = 0;     // index, or kJaEnd
    uint32_t cost = 0;
};

// A column's entry for a state: its cell, valid while `tag` is the tag the
// column got when it was last taken (a column is emptied by a new tag).
struct JaColumnEntry {
    uint32_t cell = 0;     // or kJaEnd: known to have none
    uint32_t tag = 0;
};

// What JaBuildIndex derives from a loaded section, so that a string is
// segmented with less work and exactly the same answers:
// - Lazy states: a state that has no empty arcs, that no transition or
//   pattern arc leads to, that is not the initial state, and whose empty
//   arcs in all come from states no empty arc leads to. The cells of such
//   a state are made when a transition asks for them: the cheapest (first
//   of equal costs) of the empty arcs into it from the cells the position's
//   transitions and patterns made, in cell order, which is the cell the
//   walk of empty arcs would have made. The walk itself takes only the arcs
//   to other states.
// - The trie: the root's child of every character.
// - Whether the dictionary that carries the section can give a word
//   candidate at all (none of its classes has a tag of 1 to 50): when it
//   cannot, it is not asked.
struct JaIndex {
    uint8_t* lazy = nullptr;            // N + 1
    uint32_t* lazyAt = nullptr;         // N + 1: where a lazy state's column begins in the tables (column x rows), or kJaEnd
    uint32_t rows = 0, columns = 0;
    // By column, then row: the cost of the cheapest empty arc (first of
    // equal costs; 2^32 - 1 also when there is none) and its output, and
    // the first arc (kJaEnd: none; taken when every sum saturates).
    uint32_t* arcCost = nullptr;
    uint32_t* arcOutput = nullptr;
    uint32_t* firstArc = nullptr;
    uint32_t dearestArc = 0;            // the highest cost of an empty arc into a lazy state (none in `arcCost` costs more)
    JaStateArcs* eager = nullptr;       // N + 1: each state's empty arcs to states that are not lazy
    uint32_t* eagerArcs = nullptr;      // indexes into the empty arcs
    uint32_t eagerArcCount = 0;
    uint32_t* rootChildren = nullptr;   // 65536 characters: node, or kJaEnd
    // Chained states: both led to and left by pattern arcs (the states of
    // unknown words in progress). Where a pattern begins at a position
    // without cells of chained states, its arcs from them are passed over.
    uint8_t* chained = nullptr;         // N + 1
    // What a new cell of each state is to its position, read once: its row
    // in the tables (kJaNoRow for none: it has no empty arcs into lazy
    // states) with kJaChainedRole when it is chained.
    uint32_t* cellRole = nullptr;       // N + 1
};
constexpr uint32_t kJaChainedRole = 0x80000000u;
constexpr uint32_t kJaNoRow = 0x7FFFFFFFu;

// A cell whose state has empty arcs into lazy states, as the lazy cells of
// its position read it: its row in the index, the cell and its cost (held
// in 64 bits, the width its sums with the arcs are taken in).
struct JaSeed {
    uint32_t row = 0;
    uint32_t cell = 0;
    uint64_t cost = 0;  // the cell's, once the position's seeds are all made
};

// A cell of the cheapest-path search: the cheapest way found into
// (position, state).
struct JaCell {
    uint16_t position = 0;
    uint16_t state = 0;
    uint32_t cost = 0;
    uint32_t back = 0;     // index of the cell before, or kJaEnd
    uint32_t output = 0;
};

// One segment of a result chain: its Shift-JIS text (NUL-terminated, in
// the segment's own block), its name (the context's text list 2 entry),
// number and flag. The chain is the caller's until it hands it back with
// JaFreeSegments to the context that made it; the context keeps the
// blocks for the segments of later strings.
struct JaSegment {
    char* text = nullptr;
    uint32_t length = 0;   // bytes of the text before its first NUL
    uint16_t number = 0;
    const char* name = nullptr;
    uint32_t nameLength = 0;  // bytes of the name before its NUL
    uint16_t flag = 0;
    uint32_t room = 0;     // bytes of the block for the text, its NUL included
    JaSegment* next = nullptr;
};
constexpr uint32_t kJaSegmentRoom = 32;          // text bytes of a block at least
constexpr uint32_t kJaMostSpareSegments = 4096;  // blocks a context keeps for reuse

// The engine data of one Japanese dictionary slot.
struct JaContext {
    uint16_t initialState = 0;
    uint16_t finalState = 0;
    uint32_t stateCount = 0;          // N
    uint32_t maxWordLength = 0;
    uint32_t classCount = 0;          // W
    uint32_t* classFirst = nullptr;   // W + 1 entries (0 unused): first transition, or kJaEnd
    JaTransition* transitions = nullptr;
    uint32_t transitionCount = 0;
    JaStateArcs* states = nullptr;    // N + 1 entries (0 unused)
    JaEmptyArc* emptyArcs = nullptr;
    uint32_t emptyArcCount = 0;
    const uint8_t* trie = nullptr;    // in the section; null when the trie is empty
    uint32_t trieSize = 0;            // bytes
    uint8_t* patternStates = nullptr; // N + 1: kJaPatternTo | kJaPatternFrom, as the trie's arcs touch each
    // Every node's arcs from chained states (JaIndex) come after its others,
    // so that a walk passing over them may stop at the first.
    bool chainedArcsLast = false;
    uint16_t* finalFlags = nullptr;   // N + 1
    char** names1 = nullptr;          // kJaOutputCodes each
    char** names2 = nullptr;
    uint8_t* classChars = nullptr;    // kJaOutputCodes
    JaOutput* outputs = nullptr;      // kJaOutputCodes: what names1, names2 and classChars give

    // The lattice of the string being segmented.
    uint16_t text[kJaMaxChars + 1] = {};
    uint32_t length = 0;             // characters in text
    JaLatticeNode* nodes = nullptr;  // kJaMaxNodes
    uint32_t nodeCount = 0;
    uint32_t nodeHeads[kJaMaxChars + 1] = {};  // by end position
    JaCell* cells = nullptr;
    uint32_t cellCount = 0;
    uint32_t cellCapacity = 0;
    uint32_t cellStart[kJaMaxChars + 2] = {};  // cells of position i: cellStart[i] .. cellStart[i + 1]
    JaSeed* seeds = nullptr;                   // with the index: the seeds of every position, in cell order
    uint32_t seedCount = 0;
    uint32_t seedCapacity = 0;
    uint32_t seedStart[kJaMaxChars + 2] = {};  // seeds of position i: seedStart[i] .. seedStart[i + 1]
    uint32_t seeded = 0;                       // the positions below it have their seeds
    // With the index: the highest cost of a seed of each position, so that
    // a lazy cell no sum below 2^32 - 1 makes is known to have no arc when
    // no sum could saturate.
    uint32_t dearestSeed[kJaMaxChars + 1] = {};
    uint32_t chainedCells[kJaMaxChars + 1] = {};  // with the index: cells of chained states by position
    JaColumnEntry* columns = nullptr;          // kJaColumns buffers of N + 1 entries
    uint32_t lastTag = 0;
    JaColumnEntry* columnAt[kJaMaxChars + 1] = {};  // the column each position of the string took
    uint32_t tagAt[kJaMaxChars + 1] = {};
    uint32_t trieNode = 0;         // the current trie node (its offset)
    uint32_t* path = nullptr;      // the cells of the path being traced back
    uint32_t pathCapacity = 0;
    JaIndex* index = nullptr;      // null: none (no memory for it, or not built)
    const void* ownDictionary = nullptr;  // the descriptor of the dictionary that carries the section
    bool ownGivesNoWords = false;  // its word list gives no word candidate

    // The segment being built and the chain made.
    char* pendingText = nullptr;   // heap, kJaMaxBytes + 1
    uint32_t pendingLength = 0;
    bool pendingNul = false;       // a NUL byte is in the pending text
    const char* pendingName = nullptr;
    uint32_t pendingNameLength = 0;
    uint16_t pendingNumber = 0;
    uint16_t pendingFlag = 0;
    bool finalSeen = false;
    JaSegment* spare = nullptr;    // blocks of segments handed back, for reuse
    uint32_t spareCount = 0;
    JaSegment* head = nullptr;
    JaSegment* tail = nullptr;
    uint32_t segmentCount = 0;
};

// Whether a state is chained: both led to and left by pattern arcs (the
// states of unknown words in progress).
inline bool JaIsChained(const JaContext& c, uint32_t state) {
    return c.patternStates != nullptr && c.patternStates[state] == (kJaPatternTo | kJaPatternFrom);
}

// `count` zeroed values of T on the heap (at least one), or null.
template <typename T>
T* JaAllocate(uint64_t count) {
    if (count == 0) count = 1;
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(MemCalloc(static_cast<size_t>(count), sizeof(T)));
}

// Loads an engine section of `size` bytes into a zeroed context (which
// reads the section's trie in place: it must outlive the context):
// NLP_RC_OK, NLP_RC_LOAD_NO_MEMORY, or NLP_RC_INTERNAL (with the error
// location for the refusals the format names). Whatever was made stays in
// the context for JaFreeContext.
uint16_t JaLoadData(const uint8_t* section, size_t size, JaContext* context, NlpSession* session);
// Frees everything the context holds, and the context.
void JaFreeContext(JaContext* context);

// Builds the index of a loaded context (JaIndex); false, and no index, when
// memory for it is missing. JaDropIndex frees it: the engine then works from
// the section's tables alone, with the same answers.
bool JaBuildIndex(JaContext& context);
void JaDropIndex(JaContext& context);

// The engine frame's row of language index 30 (open and close).
extern const EngineOps kJapaneseEngine;

// The child of trie node `node` (an offset) for `character` (a binary
// search of its sorted children), or kJaEnd.
uint32_t JaFindChild(const JaContext& context, uint32_t node, uint16_t character);

// Character type of a 16-bit character code: 1 katakana, 2 hiragana, 3
// kanji, 4 full-width letters, 5 full-width digits, 6 other, 7 ASCII
// letters, 8 ASCII digits, 9 other ASCII, 10 half-width katakana.
uint8_t JaCharType(uint16_t code);

// Adds a word candidate of `length` characters from character `start`
// (one that would end past the string is left out): NLP_RC_OK, or 86 with
// the error location for 40 characters or more or a full node pool.
uint16_t JaAddNode(JaContext& context, uint32_t start, uint32_t length, uint32_t wordClass, NlpSession& session);

// Segments one Shift-JIS string (`length` bytes) with the context,
// looking words up in the listed dictionaries (kinds 0, 4, 8 of language
// 10564). Answers the result chain (null when no path exists or on
// failure) and *status: NLP_RC_OK, or the failure (86 with the error
// location for a string of 768 bytes or more than 384 characters, a lead
// byte without its trail byte, a full node pool; a failing lookup's status;
// NLP_RC_NO_MEMORY).
JaSegment* JaSegmentString(const uint8_t* text, uint32_t length, uint16_t dictCount, const uint8_t* dictIds,
                           JaContext& context, NlpSession& session, uint16_t* status);
// Takes back a chain the context made (kept for reuse, or freed).
void JaFreeSegments(JaContext& context, JaSegment* chain);

// Cuts a piece of at most `limit` bytes from `text` into `piece` (room for
// limit + 1 bytes, NUL-terminated): a text shorter than the limit whole;
// otherwise up to the last cut mark found searching backwards from
// character ((limit & ~1) - 4) / 2. Answers the rest (null when nothing is
// left) and *pieceLength.
const uint8_t* JaCutPiece(const uint8_t* text, uint32_t length, uint8_t* piece, uint32_t limit,
                          uint32_t* pieceLength, uint32_t* restLength);

// Segments a text of any length: below kJaPieceLimit bytes (and of at most
// kJaMaxChars characters) as one string, else in pieces whose chains are
// appended. Null and *status on failure.
JaSegment* JaSegmentText(const uint8_t* text, uint32_t length, uint16_t dictCount, const uint8_t* dictIds,
                         JaContext& context, NlpSession& session, uint16_t* status);

// Folds full-width small Latin letters (0x82 0x81..0x9A) to full-width
// capitals in place.
void JaFoldFullWidth(uint8_t* text, uint32_t length);

// The context of the last listed open slot of kind 0 and language 10564
// that carries Japanese engine data: NLP_RC_OK, NLP_RC_BAD_DICT (11) when a
// listed handle names no open slot, NLP_RC_NO_ENTRY (62) when none is listed.
uint16_t JaFindContext(NlpSession& session, uint16_t dictCount, const uint8_t* dictIds, JaContext** context);

}  // namespace nlp

#endif  // NLP_SEGMENT_JAPANESE_H
