// Lattice segmentation of Japanese strings (japanese.h): word candidates
// from the listed dictionaries, the cheapest path over the automaton's
// class transitions, trie patterns and empty arcs, character-type runs when
// no path exists, and the result chain of segments. With the context's
// index (ja_index.cpp) the cells of lazy states are made when asked for and
// the trie is walked through its shortcuts; the answers are the same.
// Module qomzcj0a.
#include <cstring>
#include <new>

#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_services.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "nlp.h"
#include "segment/japanese.h"
#include "text/lead_bytes.h"

namespace nlp {

namespace {

constexpr ErrorSite kStringTooLong{1821, "qomzcj0a"};
constexpr ErrorSite kLeadWithoutTrail{2118, "qomzcj0a"};
constexpr ErrorSite kPoolFull{2426, "qomzcj0a"};
constexpr ErrorSite kNodeTooLong{2433, "qomzcj0a"};

uint32_t Add(uint32_t a, uint32_t b) {
    uint32_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT32_MAX : sum;
}

// The column of a position of the string (one it took).
inline JaColumnEntry* Column(JaContext& c, uint32_t position) { return c.columnAt[position]; }

// Empties every column for good when the tags of a string's `positions`
// would come round inside it: the positions it has taken keep their tags
// while it is segmented.
void KeepTagsFromComingRound(JaContext& c, uint32_t positions) {
    if (c.lastTag <= UINT32_MAX - positions) return;
    const size_t entries = size_t{kJaColumns} * (c.stateCount + 1);
    for (size_t k = 0; k < entries; ++k) c.columns[k] = JaColumnEntry{};
    std::memset(c.tagAt, 0, sizeof c.tagAt);
    c.lastTag = 0;
}

// Gives `position` its column (the buffer of position mod 40), emptied by
// a new tag.
void TakeColumn(JaContext& c, uint32_t position) {
    ++c.lastTag;
    const uint32_t buffer = position % kJaColumns;
    c.columnAt[position] = c.columns + static_cast<size_t>(buffer) * (c.stateCount + 1);
    c.tagAt[position] = c.lastTag;
    c.chainedCells[position] = 0;
}

uint32_t NodeCost(uint32_t length, uint8_t wordClass) {
    if (wordClass == kJaClassRun) return 2000 * length + (length == 1 ? 3000 : 0);
    if (length == 1 && (wordClass == kJaClassSymbol || wordClass == kJaClassAlphanumeric ||
                        (wordClass >= 34 && wordClass <= 39))) {
        return 1000;
    }
    return 0;
}

// The stem service's lattice: the node starts at the character being
// probed (its byte position is not a character position after one-byte
// characters).
struct Probe {
    JaContext* context = nullptr;
    uint32_t start = 0;
};

uint16_t AddStemNode(void* pool, uint32_t, uint32_t length, uint32_t category, NlpSession& session) {
    auto* probe = static_cast<Probe*>(pool);
    return JaAddNode(*probe->context, probe->start, length, category, session);
}

bool IsJapaneseWordList(const DictSlot& slot) {
    return (slot.open & kSlotOpen) != 0 && slot.languageId == NLP_LANG_JAPANESE &&
           (slot.kind == NLP_DICT_KIND_DIC || slot.kind == NLP_DICT_KIND_ADD || slot.kind == NLP_DICT_KIND_ADB);
}

// With the index: whether listed dictionary `handle` is the section's own
// dictionary, known to give no word.
bool GivesNoWords(const JaContext& c, const NlpSession& session, uint8_t handle) {
    return c.index != nullptr && c.ownGivesNoWords && c.ownDictionary != nullptr && handle != 0 &&
           handle <= kMaxDicts && session.dicts[handle - 1].descriptor == c.ownDictionary;
}

uint16_t ProbePosition(JaContext& c, const uint8_t* text, const uint32_t* starts, uint32_t k, uint16_t dictCount,
                       const uint8_t* dictIds, NlpSession& session) {
    if (c.text[k] < 0x100 || dictCount == 0) return NLP_RC_OK;
    if (dictCount == 1 && GivesNoWords(c, session, dictIds[0])) return NLP_RC_OK;
    // The run asked about ends where the stem service's key would end: a
    // longer run finds no word at all.
    constexpr uint32_t kKeyBytes = ((kNibbleKeyLimit - 1) / 2) & ~1u;
    constexpr uint32_t kRunBytes = kJaProbeBytes < kKeyBytes ? kJaProbeBytes : kKeyBytes;
    uint32_t end = k, bytes = 0;
    while (end < c.length && c.text[end] >= 0x100 && bytes < kRunBytes) {
        bytes += 2;
        ++end;
    }
    Probe probe{&c, k};
    for (uint16_t d = 0; d < dictCount; ++d) {
        const uint8_t handle = dictIds[d];
        if (handle == 0 || handle > kMaxDicts || !IsJapaneseWordList(session.dicts[handle - 1])) continue;
        if (GivesNoWords(c, session, handle)) continue;
        const uint16_t status =
            AnaAddStemArcs(session, handle, text, starts[k], starts[k] + bytes, AnaLattice{AddStemNode, &probe});
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

uint16_t AddCharTypeRuns(JaContext& c, NlpSession& session) {
    for (uint32_t k = 0; k < c.length; ++k) {
        const uint8_t type = JaCharType(c.text[k]);
        uint16_t status;
        if (type != 6) {
            uint32_t run = 1;
            while (k + run < c.length && run < kJaColumns - 1 && JaCharType(c.text[k + run]) == type) ++run;
            const bool alphanumeric = type == 7 || type == 8 || type == 9 || type == 10;
            status = JaAddNode(c, k, run, alphanumeric ? kJaClassAlphanumeric : kJaClassRun, session);
        } else {
            status = JaAddNode(c, k, 1, kJaClassOther, session);
            if (status == NLP_RC_OK) status = JaAddNode(c, k, 1, kJaClassSymbol, session);
        }
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

// Doubles the room for cells.
__attribute__((noinline)) bool GrowCells(JaContext& c) {
    if (c.cellCapacity > UINT32_MAX / 2 / sizeof(JaCell)) return false;
    const uint32_t capacity = c.cellCapacity * 2;
    auto* cells = static_cast<JaCell*>(MemRealloc(c.cells, sizeof(JaCell) * capacity));
    if (cells == nullptr) return false;
    c.cells = cells;
    c.cellCapacity = capacity;
    return true;
}

inline uint16_t NewCell(JaContext& c, uint32_t position, uint32_t state, uint32_t cost, uint32_t back,
                        uint32_t output, uint32_t* index) {
    if (c.cellCount == c.cellCapacity && !GrowCells(c)) return NLP_RC_NO_MEMORY;
    JaCell& cell = c.cells[c.cellCount];
    cell.position = static_cast<uint16_t>(position);
    cell.state = static_cast<uint16_t>(state);
    cell.cost = cost;
    cell.back = back;
    cell.output = output;
    *index = c.cellCount++;
    return NLP_RC_OK;
}

__attribute__((noinline)) bool GrowSeeds(JaContext& c) {
    const uint32_t capacity = c.seedCapacity < 256 ? 256 : c.seedCapacity * 2;
    if (capacity > UINT32_MAX / sizeof(JaSeed)) return false;
    auto* seeds = static_cast<JaSeed*>(MemRealloc(c.seeds, sizeof(JaSeed) * capacity));
    if (seeds == nullptr) return false;
    c.seeds = seeds;
    c.seedCapacity = capacity;
    return true;
}

inline uint16_t AddSeed(JaContext& c, uint32_t row, uint32_t cell) {
    if (c.seedCount == c.seedCapacity && !GrowSeeds(c)) return NLP_RC_NO_MEMORY;
    // Its cost is the cell's once the position's seeds are all made (EndSeeds).
    JaSeed& seed = c.seeds[c.seedCount++];
    seed.row = row;
    seed.cell = cell;
    return NLP_RC_OK;
}

// Where a position's cells are relaxed: its column and the tag that column
// took, read once for the position's arcs.
struct Target {
    JaColumnEntry* column = nullptr;
    uint32_t tag = 0;
    uint32_t position = 0;
};

inline Target TargetAt(const JaContext& c, uint32_t position) {
    return Target{c.columnAt[position], c.tagAt[position], position};
}

// A new cell for (position, state), whose column entry holds no cell yet.
inline __attribute__((always_inline)) uint16_t RelaxNew(JaContext& c, JaColumnEntry& entry, const Target& t,
                                                        uint32_t state, uint32_t cost, uint32_t back,
                                                        uint32_t output) {
    uint32_t index = 0;
    uint16_t status = NewCell(c, t.position, state, cost, back, output, &index);
    if (status != NLP_RC_OK) return status;
    entry = JaColumnEntry{index, t.tag};
    // With the index, a cell of a state with empty arcs into lazy states is
    // a seed of its position (such a state is never relaxed by an empty arc:
    // its cells are all made before the position's walk of empty arcs).
    if (const JaIndex* x = c.index; x != nullptr) {
        const uint32_t role = x->cellRole[state];
        if ((role & kJaChainedRole) != 0) ++c.chainedCells[t.position];
        const uint32_t row = role & ~kJaChainedRole;
        if (row != kJaNoRow) status = AddSeed(c, row, index);
    }
    return status;
}

// Keeps the cheapest way into (position, state); the first of equal costs
// stays.
inline __attribute__((always_inline)) uint16_t Relax(JaContext& c, const Target& t, uint32_t state, uint32_t cost,
                                                     uint32_t back, uint32_t output) {
    JaColumnEntry& entry = t.column[state];
    if (entry.tag == t.tag && entry.cell != kJaEnd) {
        JaCell& cell = c.cells[entry.cell];
        if (cost < cell.cost) {
            cell.cost = cost;
            cell.back = back;
            cell.output = output;
        }
        return NLP_RC_OK;
    }
    return RelaxNew(c, entry, t, state, cost, back, output);
}

// What a position's lazy cells are made from: its seeds (indexes into the
// context's, which may move while the position's cells are read), their
// highest cost, and its column.
struct LazySource {
    uint32_t first = 0, end = 0;
    uint32_t dearest = 0;
    JaColumnEntry* column = nullptr;
    uint32_t tag = 0;
    uint32_t position = 0;
};

inline LazySource LazySourceAt(const JaContext& c, uint32_t position) {
    return LazySource{c.seedStart[position], c.seedStart[position + 1], c.dearestSeed[position],
                      c.columnAt[position], c.tagAt[position], position};
}

// A lazy state's cell at the source's position, made on the first asking:
// the cheapest way into it over the empty arcs from the position's seeds,
// in cell order, the cell the walk of empty arcs would have made (kJaEnd:
// none), with its cost into *cost when there is one. Its column entry is
// set. Asked only with the index, for a lazy state at a position whose
// seeds are all made; `at` is where its column begins in the index's
// tables (JaIndex::lazyAt).
inline __attribute__((always_inline)) uint16_t MakeLazyCell(JaContext& c, const LazySource& from, uint32_t state,
                                                            uint32_t at, uint32_t* cell, uint32_t* cost) {
    const JaIndex* x = c.index;
    const uint32_t* arcs = x->arcCost + at;
    uint32_t bestCell = kJaEnd, bestOutput = 0, bestCost = UINT32_MAX;
    const JaSeed* seed = c.seeds + from.first;
    const JaSeed* end = c.seeds + from.end;
    // A seed without an arc costs 2^32 - 1 in the table: the first seed of
    // the cheapest sum below that is the one the full loop below takes.
    uint64_t cheapest = UINT32_MAX;
    const JaSeed* found = nullptr;
    const JaSeed* s = seed;
    if (((end - s) & 1) != 0) {
        const uint64_t sum = s->cost + arcs[s->row];
        if (sum < cheapest) {
            cheapest = sum;
            found = s;
        }
        ++s;
    }
    // Two seeds a round, the earlier one first.
    for (; s != end; s += 2) {
        const uint64_t sum0 = s[0].cost + arcs[s[0].row];
        const uint64_t sum1 = s[1].cost + arcs[s[1].row];
        if (sum0 < cheapest) {
            cheapest = sum0;
            found = s;
        }
        if (sum1 < cheapest) {
            cheapest = sum1;
            found = s + 1;
        }
    }
    if (found != nullptr) {
        const auto foundCost = static_cast<uint32_t>(cheapest);
        const uint16_t status =
            NewCell(c, from.position, state, foundCost, found->cell, x->arcOutput[at + found->row], cell);
        if (status != NLP_RC_OK) return status;
        *cost = foundCost;
        from.column[state] = JaColumnEntry{*cell, from.tag};
        return NLP_RC_OK;
    }
    // No sum saturates: no seed has an arc into the state.
    if (uint64_t{from.dearest} + x->dearestArc < UINT32_MAX) seed = end;
    // Every sum saturating (or no arc at all): the first seed with an arc.
    for (; seed != end; ++seed) {
        const uint32_t first = x->firstArc[at + seed->row];
        if (first == kJaEnd) continue;
        const uint32_t cost = Add(static_cast<uint32_t>(seed->cost), arcs[seed->row]);
        if (cost < bestCost || bestCell == kJaEnd) {
            bestCell = seed->cell;
            // Every sum saturating, the first arc of the seed stays.
            bestOutput = cost == UINT32_MAX ? c.emptyArcs[first].output : x->arcOutput[at + seed->row];
            bestCost = cost;
        }
    }
    if (bestCell != kJaEnd) {
        const uint16_t status = NewCell(c, from.position, state, bestCost, bestCell, bestOutput, cell);
        if (status != NLP_RC_OK) return status;
        *cost = bestCost;
    }
    from.column[state] = JaColumnEntry{*cell, from.tag};
    return NLP_RC_OK;
}

// MakeLazyCell out of line, for the few lazy cells asked for outside the
// walk of pattern arcs (PatternArcs makes its own in line).
__attribute__((noinline)) uint16_t LazyCell(JaContext& c, uint32_t position, uint32_t state, uint32_t* cell) {
    uint32_t cost = 0;
    return MakeLazyCell(c, LazySourceAt(c, position), state, c.index->lazyAt[state], cell, &cost);
}

// The cell of `state` at `position` into *cell (kJaEnd: none).
inline uint16_t CellAt(JaContext& c, uint32_t position, uint32_t state, uint32_t* cell) {
    const JaColumnEntry& entry = Column(c, position)[state];
    if (entry.tag == c.tagAt[position]) {
        *cell = entry.cell;
        return NLP_RC_OK;
    }
    *cell = kJaEnd;
    // A position whose walk of empty arcs is still to come has no lazy
    // cells yet.
    if (c.index == nullptr || c.index->lazy[state] == 0 || position >= c.seeded) return NLP_RC_OK;
    return LazyCell(c, position, state, cell);
}

// The seeds of position i are all made, their costs final: its lazy cells
// may be asked for.
void EndSeeds(JaContext& c, uint32_t i) {
    c.seedStart[i + 1] = c.seedCount;
    uint32_t dearest = 0;
    for (uint32_t k = c.seedStart[i]; k < c.seedCount; ++k) {
        const uint32_t cost = c.cells[c.seeds[k].cell].cost;
        c.seeds[k].cost = cost;
        dearest = cost > dearest ? cost : dearest;
    }
    c.dearestSeed[i] = dearest;
    c.seeded = i + 1;
}

// JaFindChild, in line for the walk of the trie.
inline uint32_t FindChild(const JaContext& c, uint32_t node, uint16_t character) {
    const uint8_t* n = c.trie + node;
    const uint8_t* children = JaTrieChildren(n);
    uint32_t low = 0, high = JaTrieChildCount(n);
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const uint8_t* child = children + kJaTrieChildBytes * mid;
        const uint16_t code = get16be(child);
        if (code == character) return get32be(child + 4);
        if (code < character) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return kJaEnd;
}

// The arcs of a trie node whose pattern of `depth` characters (at least
// one) ends at the target's position. Arcs from one state follow each
// other: its cell where the pattern begins is read once (at an earlier
// position nothing changes it). With `skip`, the arcs from chained states
// are passed over.
inline uint16_t PatternArcs(JaContext& c, const Target& t, uint32_t depth, const uint8_t* arc, uint32_t arcCount,
                            const uint8_t* skip) {
    const uint32_t start = t.position - depth;
    const JaColumnEntry* column = c.columnAt[start];
    const uint32_t tag = c.tagAt[start];
    // Where each lazy state's column begins in the index's tables (kJaEnd
    // for the other states).
    const uint32_t* lazyAt = c.index != nullptr && start < c.seeded ? c.index->lazyAt : nullptr;
    const LazySource source = lazyAt != nullptr ? LazySourceAt(c, start) : LazySource{};
    const uint8_t* const end = arc + kJaTrieArcBytes * arcCount;
    uint32_t from = 0, cell = kJaEnd, cost = 0;
    for (; arc != end; arc += kJaTrieArcBytes) {
        const uint32_t arcFrom = get16be(arc);
        if (arcFrom != from) {
            if (skip != nullptr && skip[arcFrom] != 0) {
                if (c.chainedArcsLast) break;
                continue;
            }
            from = arcFrom;
            const JaColumnEntry entry = column[from];
            if (entry.tag == tag) {
                cell = entry.cell;
                if (cell != kJaEnd) cost = c.cells[cell].cost;
            } else {
                cell = kJaEnd;
                if (lazyAt != nullptr && lazyAt[from] != kJaEnd) {
                    const uint16_t status = MakeLazyCell(c, source, from, lazyAt[from], &cell, &cost);
                    if (status != NLP_RC_OK) return status;
                }
            }
        }
        if (cell == kJaEnd) continue;
        const uint16_t status = Relax(c, t, get16be(arc + 2), Add(get32be(arc + 8), cost), cell, get32be(arc + 4));
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

// The arcs of a node of a pattern of no characters: each reads the cells
// the ones before it may have made at the position.
uint16_t EmptyPatternArcs(JaContext& c, const Target& t, const uint8_t* arc, uint32_t arcCount) {
    for (uint32_t a = 0; a < arcCount; ++a, arc += kJaTrieArcBytes) {
        uint32_t cell = kJaEnd;
        uint16_t status = CellAt(c, t.position, get16be(arc), &cell);
        if (status != NLP_RC_OK) return status;
        if (cell == kJaEnd) continue;
        status = Relax(c, t, get16be(arc + 2), Add(get32be(arc + 8), c.cells[cell].cost), cell, get32be(arc + 4));
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

uint16_t DictArcs(JaContext& c, uint32_t i) {
    uint16_t status = NLP_RC_OK;
    const Target target = TargetAt(c, i);
    for (uint32_t n = c.nodeHeads[i]; n != kJaEnd; n = c.nodes[n].next) {
        const JaLatticeNode node = c.nodes[n];
        if (node.wordClass == 0 || node.wordClass > c.classCount || node.length > i) continue;
        for (uint32_t t = c.classFirst[node.wordClass]; t != kJaEnd; t = c.transitions[t].next) {
            const JaTransition& x = c.transitions[t];
            uint32_t cell = kJaEnd;
            status = CellAt(c, i - node.length, x.from, &cell);
            if (status == NLP_RC_OK && cell != kJaEnd) {
                status = Relax(c, target, x.to, Add(Add(x.cost, c.cells[cell].cost), node.cost), cell, x.output);
            }
            if (status != NLP_RC_OK) return status;
        }
    }
    if (c.trie == nullptr) return NLP_RC_OK;
    const uint16_t character = c.text[i - 1];
    const JaIndex* x = c.index;
    uint32_t node = c.trieNode;
    for (;;) {
        const uint32_t child = node == 0 && x != nullptr ? x->rootChildren[character] : FindChild(c, node, character);
        if (child != kJaEnd) {
            node = child;
            break;
        }
        if (node == 0) break;
        node = JaTrieFailure(c.trie + node);
    }
    c.trieNode = node;
    // The arcs of the node and of its failure chain, up to the root.
    for (uint32_t m = node; m != 0; m = JaTrieFailure(c.trie + m)) {
        const uint8_t* n = c.trie + m;
        const uint32_t arcCount = JaTrieArcCount(n), depth = JaTrieDepth(n);
        if (arcCount == 0 || depth > i) continue;
        // Without cells of chained states where the node's pattern begins,
        // the arcs from them lead nowhere (a pattern of no characters reads
        // the position its own arcs make cells at).
        const uint8_t* skip = x != nullptr && depth > 0 && c.chainedCells[i - depth] == 0 ? x->chained : nullptr;
        const uint8_t* arcs = JaTrieArcs(n);
        status = depth > 0 ? PatternArcs(c, target, depth, arcs, arcCount, skip)
                           : EmptyPatternArcs(c, target, arcs, arcCount);
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

// The walk of empty arcs over position i's cells (with the index, the arcs
// to states that are not lazy).
__attribute__((noinline)) uint16_t WalkEmptyArcs(JaContext& c, uint32_t i) {
    const JaIndex* x = c.index;
    const Target target = TargetAt(c, i);
    for (uint32_t k = c.cellStart[i]; k < c.cellCount; ++k) {
        const uint32_t state = c.cells[k].state;
        const JaStateArcs arcs = x != nullptr ? x->eager[state] : c.states[state];
        for (uint32_t e = 0; e < arcs.count; ++e) {
            const uint32_t index = x != nullptr ? x->eagerArcs[arcs.first + e] : arcs.first + e;
            const JaEmptyArc& arc = c.emptyArcs[index];
            const uint16_t status = Relax(c, target, arc.to, Add(c.cells[k].cost, arc.cost), k, arc.output);
            if (status != NLP_RC_OK) return status;
        }
    }
    return NLP_RC_OK;
}

// With the index, most sections have no empty arcs left to walk.
inline uint16_t EmptyArcs(JaContext& c, uint32_t i) {
    const JaIndex* x = c.index;
    return x != nullptr && x->eagerArcCount == 0 ? NLP_RC_OK : WalkEmptyArcs(c, i);
}

// A segment of the pending text, in a spare block of the context when the
// last one handed back has room for it, else in a new one.
uint16_t Flush(JaContext& c) {
    c.finalSeen = false;
    if (c.pendingLength == 0 || c.pendingName == nullptr) return NLP_RC_OK;
    const uint32_t need = c.pendingLength + 1;
    JaSegment* segment = c.spare;
    if (segment != nullptr && segment->room >= need) {
        c.spare = segment->next;
        --c.spareCount;
    } else {
        const uint32_t room = need > kJaSegmentRoom ? need : kJaSegmentRoom;
        auto* block = static_cast<uint8_t*>(MemAlloc(sizeof(JaSegment) + room));
        if (block == nullptr) return NLP_RC_NO_MEMORY;
        segment = new (block) JaSegment{};
        segment->text = reinterpret_cast<char*>(block + sizeof(JaSegment));
        segment->room = room;
    }
    segment->next = nullptr;
    std::memcpy(segment->text, c.pendingText, c.pendingLength);
    segment->text[c.pendingLength] = '\0';
    segment->length = c.pendingNul ? static_cast<uint32_t>(std::strlen(segment->text)) : c.pendingLength;
    segment->name = c.pendingName;
    segment->nameLength = c.pendingNameLength;
    segment->number = c.pendingNumber;
    segment->flag = c.pendingFlag;
    if (c.tail != nullptr) {
        c.tail->next = segment;
    } else {
        c.head = segment;
    }
    c.tail = segment;
    c.pendingLength = 0;
    c.pendingNul = false;
    c.pendingName = nullptr;
    c.pendingNameLength = 0;
    c.pendingNumber = 0;
    c.pendingFlag = 0;
    return NLP_RC_OK;
}

// Hands the characters from `from` to `to` (none: the text ".") with an
// output to the pending segment.
uint16_t Emit(JaContext& c, uint32_t from, uint32_t to, uint32_t output) {
    static constexpr JaOutput kNone{};
    const JaOutput& o = output < kJaOutputCodes ? c.outputs[output] : kNone;
    if (o.name != nullptr || (o.marks & kJaOutputStarts) != 0) {
        const uint16_t status = Flush(c);
        if (status != NLP_RC_OK) return status;
    }
    char* const text = c.pendingText;
    uint32_t length = c.pendingLength;
    bool nul = false;
    for (uint32_t k = from; k < to; ++k) {
        const uint16_t code = c.text[k];
        if (code >= 0x100 && length + 2 <= kJaMaxBytes) {
            text[length++] = static_cast<char>(code >> 8);
            text[length++] = static_cast<char>(code & 0xFF);
        } else if (code < 0x100 && length + 1 <= kJaMaxBytes) {
            text[length++] = static_cast<char>(code);
        } else {
            continue;
        }
        if ((code & 0xFF) == 0) nul = true;
    }
    c.pendingLength = length;
    if (nul) c.pendingNul = true;
    if (o.name != nullptr) {
        c.pendingName = o.name;
        c.pendingNameLength = o.nameLength;
    }
    if ((o.marks & kJaOutputNumbered) != 0) c.pendingNumber = o.number;
    if ((o.marks & kJaOutputStarts) != 0) c.pendingFlag = 1;
    return NLP_RC_OK;
}

// Traces the path into `last` back to the initial cell, then emits its
// cells from the first to the last.
uint16_t Backtrack(JaContext& c, uint32_t last) {
    if (c.pathCapacity < c.cellCount + 1) {
        MemFree(c.path);
        c.pathCapacity = 0;
        c.path = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * (size_t{c.cellCount} + 1)));
        if (c.path == nullptr) return NLP_RC_NO_MEMORY;
        c.pathCapacity = c.cellCount + 1;
    }
    uint32_t* path = c.path;
    uint32_t count = 0;
    for (uint32_t k = last; k != kJaEnd && count <= c.cellCount; k = c.cells[k].back) path[count++] = k;
    uint16_t status = NLP_RC_OK;
    // path[count - 1] is the initial cell.
    for (uint32_t j = count - 1; j-- > 0 && status == NLP_RC_OK;) {
        const JaCell& cell = c.cells[path[j]];
        const JaCell& before = c.cells[path[j + 1]];
        status = Emit(c, before.position, cell.position, cell.output);
        if (status == NLP_RC_OK && c.finalFlags[cell.state] != 0) {
            c.finalSeen = true;
            status = Flush(c);
        }
        ++c.segmentCount;
    }
    return status;
}

// The cheapest path over the lattice: true when one reaches the final
// state at the end.
bool BuildLattice(JaContext& c, uint16_t* status) {
    const uint32_t n = c.length;
    c.cellCount = 0;
    c.trieNode = 0;
    c.cellStart[0] = 0;
    KeepTagsFromComingRound(c, n + 1);
    TakeColumn(c, 0);
    c.seedCount = 0;
    c.seeded = 0;
    c.seedStart[0] = 0;
    *status = Relax(c, TargetAt(c, 0), c.initialState, 0, kJaEnd, 0);
    EndSeeds(c, 0);
    if (*status == NLP_RC_OK) *status = EmptyArcs(c, 0);
    for (uint32_t i = 1; i <= n && *status == NLP_RC_OK; ++i) {
        c.cellStart[i] = c.cellCount;
        TakeColumn(c, i);
        *status = DictArcs(c, i);
        EndSeeds(c, i);
        if (*status == NLP_RC_OK) *status = EmptyArcs(c, i);
    }
    if (*status != NLP_RC_OK) return false;
    uint32_t last = kJaEnd;
    *status = CellAt(c, n, c.finalState, &last);
    if (*status != NLP_RC_OK || last == kJaEnd) return false;
    c.pendingLength = 0;
    c.pendingNul = false;
    c.pendingName = nullptr;
    c.pendingNameLength = 0;
    c.pendingNumber = 0;
    c.pendingFlag = 0;
    *status = Backtrack(c, last);
    if (*status == NLP_RC_OK) *status = Flush(c);
    return *status == NLP_RC_OK;
}

JaSegment* TakeChain(JaContext& c) {
    JaSegment* chain = c.head;
    c.head = c.tail = nullptr;
    return chain;
}

}  // namespace

uint32_t JaFindChild(const JaContext& c, uint32_t node, uint16_t character) { return FindChild(c, node, character); }

uint16_t JaAddNode(JaContext& c, uint32_t start, uint32_t length, uint32_t wordClass, NlpSession& session) {
    if (length >= kJaColumns) return ErrInternal(session, kNodeTooLong);
    if (c.nodeCount >= kJaMaxNodes) return ErrInternal(session, kPoolFull);
    const uint32_t end = start + length;
    if (length == 0 || end > c.length || wordClass > 255) return NLP_RC_OK;
    JaLatticeNode& node = c.nodes[c.nodeCount];
    node.length = static_cast<uint8_t>(length);
    node.wordClass = static_cast<uint8_t>(wordClass);
    node.cost = NodeCost(length, node.wordClass);
    node.next = c.nodeHeads[end];
    c.nodeHeads[end] = c.nodeCount++;
    return NLP_RC_OK;
}

uint8_t JaCharType(uint16_t code) {
    if (code >= 0x30 && code <= 0x39) return 8;
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return 7;
    if (code >= 0x829F && code <= 0x82F1) return 2;
    if (code >= 0xA1 && code <= 0xDF) return 10;
    if ((code >= 0x8340 && code <= 0x8396) || code == 0x815B) return 1;
    if (code >= 0x889F && code <= 0xFFFC) return 3;
    if ((code >= 0x8260 && code <= 0x8279) || (code >= 0x8281 && code <= 0x829A) || code == 0x8151) return 4;
    if ((code >= 0x824F && code <= 0x8258) || code == 0x815E) return 5;
    if (code < 128) return 9;
    return 6;
}

void JaFreeSegments(JaContext& c, JaSegment* chain) {
    while (chain != nullptr) {
        JaSegment* next = chain->next;
        if (c.spareCount < kJaMostSpareSegments) {
            chain->next = c.spare;
            c.spare = chain;
            ++c.spareCount;
        } else {
            MemFree(chain);
        }
        chain = next;
    }
}

JaSegment* JaSegmentString(const uint8_t* text, uint32_t length, uint16_t dictCount, const uint8_t* dictIds,
                           JaContext& c, NlpSession& session, uint16_t* status) {
    JaFreeSegments(c, TakeChain(c));
    if (length >= kJaMaxBytes) {
        *status = ErrInternal(session, kStringTooLong);
        return nullptr;
    }
    uint32_t starts[kJaMaxChars + 1];
    uint32_t n = 0;
    for (uint32_t i = 0; i < length;) {
        if (n >= kJaMaxChars) {
            *status = ErrInternal(session, kStringTooLong);
            return nullptr;
        }
        starts[n] = i;
        if (kShiftJis.IsLead(text[i])) {
            if (i + 1 >= length) {
                *status = ErrInternal(session, kLeadWithoutTrail);
                return nullptr;
            }
            c.text[n++] = static_cast<uint16_t>(text[i] << 8 | text[i + 1]);
            i += 2;
        } else {
            c.text[n++] = text[i++];
        }
    }
    c.length = n;
    c.nodeCount = 0;
    std::memset(c.nodeHeads, 0xFF, sizeof c.nodeHeads[0] * (n + 1));
    c.segmentCount = 0;
    // The section's own dictionary alone, known to give no word, is not
    // asked at any position.
    const bool noWords = dictCount == 0 || (dictCount == 1 && GivesNoWords(c, session, dictIds[0]));
    for (uint32_t k = 0; k < n && !noWords; ++k) {
        *status = ProbePosition(c, text, starts, k, dictCount, dictIds, session);
        if (*status != NLP_RC_OK) return nullptr;
    }
    bool found = BuildLattice(c, status);
    if (!found && *status == NLP_RC_OK) {
        *status = AddCharTypeRuns(c, session);
        if (*status == NLP_RC_OK) found = BuildLattice(c, status);
    }
    JaSegment* chain = TakeChain(c);
    if (*status != NLP_RC_OK) {
        JaFreeSegments(c, chain);
        return nullptr;
    }
    return chain;
}

}  // namespace nlp
