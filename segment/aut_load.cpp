// Opening and closing the automaton's engine section (automaton.h describes
// it) and the session's work area. Called by the engine frame's automaton
// row (aut_engine.cpp) when a dictionary of language index 1 or 34 loads
// and unloads, and at session close.
//
// The section is read whole from the file, then decoded into one flat block
// of native tables, and every count, offset and index that the walk and its
// readers follow is checked against the tables before the data is handed
// out.
#include "segment/automaton.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "nlp.h"
#include "platform/streams.h"
#include "segment/aut_internal.h"

namespace nlp {

namespace {

// Compared over all but the last byte of the section's trailer; AutLoadData keeps that last byte
// in trailerLast instead of testing it.
constexpr char kTrailer[] = "0123456789";

// A bounded cursor over the section's bytes.
class Cursor {
public:
    Cursor(const uint8_t* bytes, size_t size) : p_(bytes), left_(size) {}

    // Failure is sticky: once a Take has run past the end, later ones return null too, so a caller
    // can take a series of tables and test ok() once at the end.
    bool ok() const { return ok_; }
    size_t left() const { return left_; }

    // `count` items of `width` bytes, or null (and the cursor fails) when
    // they run past the section.
    const uint8_t* Take(uint64_t count, uint64_t width) {
        // Dividing what is left, rather than multiplying count by width, keeps a huge count from
        // wrapping. With 10 bytes left, 3 items of 4 fail because 10 / 4 is 2. A width of 0 is
        // accepted and moves nothing.
        if (!ok_ || (width != 0 && count > left_ / width)) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* at = p_;
        p_ += count * width;
        left_ -= static_cast<size_t>(count * width);
        return at;
    }
    uint32_t U32() {
        const uint8_t* at = Take(1, 4);
        // A failed read gives 0, which is also a possible value; the caller tells the two apart by
        // ok().
        return at != nullptr ? get32be(at) : 0;
    }

private:
    const uint8_t* p_ = nullptr;
    size_t left_ = 0;
    bool ok_ = true;
};

// Where each table lies in the section, found before anything is decoded.
struct RawTables {
    const uint8_t* labels = nullptr;
    const uint8_t* targets = nullptr;
    const uint8_t* flags = nullptr;
    const uint8_t* pool = nullptr;
    const uint8_t* outputs = nullptr;
    const uint8_t* dispatch = nullptr;
    const uint8_t* classes = nullptr;
    const uint8_t* maps = nullptr;
    const uint8_t* groupLists = nullptr;
    const uint8_t* groupValues1 = nullptr;
    const uint8_t* featureValues = nullptr;
    const uint8_t* tagValues = nullptr;
    const uint8_t* groupValues2 = nullptr;
    const uint8_t* values = nullptr;
    const uint8_t* acceptedLength = nullptr;
    const uint8_t* registerSpare = nullptr;
    const uint8_t* accepted = nullptr;
    uint64_t acceptedTotal = 0;
    const uint8_t* actions = nullptr;
    const uint8_t* actionOffsets = nullptr;
    const uint8_t* successorCount = nullptr;
    const uint8_t* successors = nullptr;
    const uint8_t* nextClasses = nullptr;
    uint64_t successorTotal = 0;
    const uint8_t* arcClasses = nullptr;
    const uint8_t* trailer = nullptr;
};

// Takes the tables in the order they lie in the section, each sized by header counts or by lengths
// read just before it. The order of the calls is therefore the file format, and moving one shifts
// every table after it. No pointer may be used unless this returns true.
bool LocateTables(AutData& d, Cursor& c, RawTables& raw) {
    raw.labels = c.Take(d.arcs, 2);
    raw.targets = c.Take(d.arcs, 2);
    raw.flags = c.Take(d.arcs, 1);
    raw.pool = c.Take(d.poolSize, 1);
    raw.outputs = c.Take(d.symbols, d.outSize);
    raw.dispatch = c.Take(d.rows, 256);
    raw.classes = c.Take(d.symbols, 1);
    raw.maps = c.Take(kAutMapCount, 256);
    raw.groupLists = c.Take(d.g1, d.g1Length);
    // The pointer is dropped because these lists follow the first group's directly: DecodeTables
    // copies both runs in one piece starting at groupLists.
    c.Take(d.g2, d.g2Length);
    raw.groupValues1 = c.Take(d.g1, 4);
    raw.featureValues = c.Take(d.symbols, 4);
    raw.tagValues = c.Take(d.symbols, 4);
    raw.groupValues2 = c.Take(d.g2, 4);
    if (d.registers != 0) {
        // These three words lie between the fixed tables and the register tables, and the first
        // two size tables taken below, so they have to be read here.
        d.actionRows = c.U32();
        d.valueCount = c.U32();
        d.epsilonColumn = c.U32();
        raw.values = c.Take(d.valueCount, 1);
        raw.acceptedLength = c.Take(d.registers, 1);
        raw.registerSpare = c.Take(d.registers, 1);
        raw.acceptedTotal = 0;
        // The accepted strings are stored end to end, so their total size is the sum of the
        // lengths. The null test covers a failed Take; the total then stays 0 and the cursor's
        // failure is reported at the end.
        for (uint32_t k = 0; raw.acceptedLength != nullptr && k < d.registers; ++k) {
            raw.acceptedTotal += raw.acceptedLength[k];
        }
        raw.accepted = c.Take(raw.acceptedTotal, 1);
        raw.actions = c.Take(uint64_t{d.symbols} * d.actColumns, 2);
        raw.actionOffsets = c.Take(uint64_t{d.actionRows} * d.registers, 2);
    }
    if (d.classes != 0) {
        raw.successorCount = c.Take(d.classes, 1);
        raw.successorTotal = 0;
        for (uint32_t k = 0; raw.successorCount != nullptr && k < d.classes; ++k) {
            // Successors and next classes are parallel tables with this many entries each: class
            // counts 2, 0 and 3 make 5 entries in both.
            raw.successorTotal += raw.successorCount[k];
        }
        raw.successors = c.Take(raw.successorTotal, 2);
        raw.nextClasses = c.Take(raw.successorTotal, 2);
        raw.arcClasses = c.Take(d.arcs, 2);
    }
    raw.trailer = c.Take(kAutTrailerSize, 1);
    return c.ok();
}

// Carves the native tables out of one block.
class Carver {
public:
    // Each size is rounded up to a multiple of 8, so 13 bytes take 16, which keeps every table
    // that follows aligned for its type. Next rounds the same way, or the carved tables would
    // outgrow the planned block.
    void Add(uint64_t count, uint64_t width) { size_ += (count * width + 7) & ~uint64_t{7}; }
    uint64_t size() const { return size_; }
    void Start(uint8_t* block) {
        block_ = block;
        at_ = 0;
    }
    template <typename T>
    T* Next(uint64_t count) {
        // No bound is tested here: the tables fit only because PlanBlock has added the same count
        // and width for each of them.
        T* p = reinterpret_cast<T*>(block_ + at_);
        at_ += (count * sizeof(T) + 7) & ~uint64_t{7};
        return p;
    }

private:
    uint64_t size_ = 0;
    uint64_t at_ = 0;
    uint8_t* block_ = nullptr;
};

// Adds up the room for every table DecodeTables carves. A table added there needs its line here
// under the same condition. The order may differ, as it does for one of the 256-byte tables,
// because each size is rounded on its own and only the sum counts.
void PlanBlock(AutData& d, const RawTables& raw, Carver& plan) {
    const uint8_t* secondStage = raw.maps + (d.registers == 0 ? 0 : 256);
    // A row needs columns only up to the highest symbol the second stage can give: if that is 57,
    // rows are 58 wide instead of 256. It has to be known before the rows are planned. With
    // registers the second stage is the second map, otherwise the first.
    d.rowWidth = 1u + *std::max_element(secondStage, secondStage + 256);
    plan.Add(d.arcs, sizeof(AutArc));
    plan.Add(d.arcs, 4);
    plan.Add(d.arcs, 4);
    plan.Add(256, 1);
    plan.Add(d.poolSize, 1);
    plan.Add(d.symbols, d.outSize);
    plan.Add(d.symbols, d.outSize);
    plan.Add(256, 1);
    plan.Add(d.rows, d.rowWidth);
    plan.Add(256, 1);
    plan.Add(kAutMapCount, 256);
    plan.Add(uint64_t{d.g1} * d.g1Length + uint64_t{d.g2} * d.g2Length, 1);
    plan.Add(uint64_t{d.g1} + d.g2, 4);
    plan.Add(d.symbols, 4);
    plan.Add(d.symbols, 4);
    plan.Add(d.poolSize, 1);
    plan.Add(d.arcs, 2);
    plan.Add(256, 1);
    if (d.registers != 0) {
        plan.Add(d.valueCount, 1);
        plan.Add(d.registers, 1);
        plan.Add(d.registers, 1);
        plan.Add(raw.acceptedTotal, 1);
        plan.Add(d.registers, 4);
        plan.Add(uint64_t{d.symbols} * d.actColumns, 2);
        plan.Add(uint64_t{d.actionRows} * d.registers, 2);
    }
    if (d.classes != 0) {
        plan.Add(d.classes, 1);
        plan.Add(d.classes, 4);
        plan.Add(raw.successorTotal, 2);
        plan.Add(raw.successorTotal, 2);
        plan.Add(d.arcs, 2);
    }
}

void Decode16(uint16_t* out, const uint8_t* raw, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) out[i] = get16be(raw + 2 * i);
}
void Decode32(uint32_t* out, const uint8_t* raw, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) out[i] = get32be(raw + 4 * i);
}
void Copy(uint8_t* out, const uint8_t* raw, uint64_t count) {
    // An empty table may come with a null pointer, which memcpy must not be given even for a
    // length of 0.
    if (count != 0) std::memcpy(out, raw, static_cast<size_t>(count));
}

// Fills the block from the located tables, turning big-endian numbers into native ones. Nothing is
// validated here: labels, targets and indexes are only stored, and the Check functions must pass
// before they are followed. Entries not written stay 0 from the zeroed block, and several tables
// rely on that.
void DecodeTables(AutData& d, const RawTables& raw, Carver& carve) {
    d.arcTable = carve.Next<AutArc>(d.arcs);
    d.labels = carve.Next<uint32_t>(d.arcs);
    d.outputAt = carve.Next<uint32_t>(d.arcs);
    for (uint32_t a = 0; a < d.arcs; ++a) {
        AutArc& arc = d.arcTable[a];
        // Only the bits that belong to the file are kept, so that the bits worked out at the open,
        // such as the label kind and the end of a list, start clear and can be ORed in later.
        arc.flags = raw.flags[a] & kAutArcFileFlags;
        arc.target = get16be(raw.targets + 2 * a);
        // A provisional value: CheckArcs replaces it with the real length where the label is short
        // enough to be kept in the arc.
        arc.length = kAutLabelInPool;
        // A stored offset has 16 bits, and the flag adds the 17th: a stored 10 with the flag set
        // means pool offset 65546.
        d.labels[a] = get16be(raw.labels + 2 * a) + ((arc.flags & kAutArcHighPool) != 0 ? 65536u : 0u);
    }
    d.pool = carve.Next<uint8_t>(d.poolSize);
    Copy(d.pool, raw.pool, d.poolSize);
    d.outputs = carve.Next<uint8_t>(uint64_t{d.symbols} * d.outSize);
    Copy(d.outputs, raw.outputs, uint64_t{d.symbols} * d.outSize);
    d.outputLength = carve.Next<uint8_t>(256);
    for (uint32_t s = 0; s < d.symbols && d.outSize != 0; ++s) {
        const uint8_t* string = d.outputs + size_t{s} * d.outSize;
        const void* nul = std::memchr(string, 0, d.outSize);
        // An output that fills its whole slot has no NUL, and its length is then the slot size.
        // The length is kept in a byte, hence the cap at 255.
        const size_t n = nul != nullptr ? static_cast<const uint8_t*>(nul) - string : d.outSize;
        d.outputLength[s] = static_cast<uint8_t>(std::min<size_t>(n, 255));
    }
    d.splitOutputs = carve.Next<uint8_t>(uint64_t{d.symbols} * d.outSize);
    d.splitLength = carve.Next<uint8_t>(256);
    // Rows keep only the columns of the symbols an input can map to (the
    // full rows are checked below, from the section).
    d.dispatch = carve.Next<uint8_t>(uint64_t{d.rows} * d.rowWidth);
    d.symbolClass = carve.Next<uint8_t>(256);
    Copy(d.symbolClass, raw.classes, d.symbols);
    d.maps = carve.Next<uint8_t>(kAutMapCount * 256);
    Copy(d.maps, raw.maps, kAutMapCount * 256);
    d.secondStage = d.maps + (d.registers == 0 ? 0 : 256);
    d.firstStage = d.maps + 3 * 256;
    d.outputMap = d.maps + 4 * 256;
    for (uint32_t s = 0; s < d.symbols; ++s) {
        // A Thai split writes the output of a symbol that emits in a split and
        // is no feature; the word end, symbol 5 and the boundary (a blank, not
        // its output) write none of their own.
        const uint8_t c = d.symbolClass[s];
        if (s == kAutSymbolWordEnd || s == kAutSymbolIgnored || s == kAutSymbolBoundary ||
            (c & kAutClassSplitOutput) == 0 || (c & kAutClassFeature) != 0) {
            continue;
        }
        // Symbols skipped above keep length 0, which later code reads as writing nothing. The
        // bytes stored below have already gone through outputMap, so a split can write them as
        // they are.
        d.splitLength[s] = d.outputLength[s];
        for (uint32_t i = 0; i < d.outputLength[s]; ++i) {
            d.splitOutputs[size_t{s} * d.outSize + i] = d.outputMap[d.outputs[size_t{s} * d.outSize + i]];
        }
    }
    for (uint32_t r = 0; r < d.rows; ++r) {
        Copy(d.dispatch + size_t{r} * d.rowWidth, raw.dispatch + size_t{r} * 256, d.rowWidth);
    }
    const uint64_t listBytes = uint64_t{d.g1} * d.g1Length + uint64_t{d.g2} * d.g2Length;
    d.groupLists = carve.Next<uint8_t>(listBytes);
    Copy(d.groupLists, raw.groupLists, listBytes);
    d.groupValues = carve.Next<uint32_t>(uint64_t{d.g1} + d.g2);
    Decode32(d.groupValues, raw.groupValues1, d.g1);
    Decode32(d.groupValues + d.g1, raw.groupValues2, d.g2);
    d.featureValues = carve.Next<uint32_t>(d.symbols);
    Decode32(d.featureValues, raw.featureValues, d.symbols);
    d.tagValues = carve.Next<uint32_t>(d.symbols);
    Decode32(d.tagValues, raw.tagValues, d.symbols);
    d.splitPool = carve.Next<uint8_t>(d.poolSize);
    d.splitBytes = carve.Next<uint16_t>(d.arcs);
    d.symbolOf = carve.Next<uint8_t>(256);
    for (uint32_t letter = 0; letter < 256; ++letter) {
        const uint8_t character = d.firstStage[letter];
        // Joins the two mapping stages into one lookup: if the first stage gives 7 for a letter
        // and the second gives 31 for 7, the letter's symbol is 31. A first-stage 0 gives symbol 0
        // directly, whatever the second stage holds at 0.
        d.symbolOf[letter] = character == 0 ? 0 : d.secondStage[character];
    }
    if (d.registers != 0) {
        d.values = carve.Next<uint8_t>(d.valueCount);
        Copy(d.values, raw.values, d.valueCount);
        d.acceptedLength = carve.Next<uint8_t>(d.registers);
        Copy(d.acceptedLength, raw.acceptedLength, d.registers);
        d.registerSpare = carve.Next<uint8_t>(d.registers);
        Copy(d.registerSpare, raw.registerSpare, d.registers);
        d.accepted = carve.Next<uint8_t>(raw.acceptedTotal);
        Copy(d.accepted, raw.accepted, raw.acceptedTotal);
        d.acceptedStart = carve.Next<uint32_t>(d.registers);
        uint32_t at = 0;
        for (uint32_t k = 0; k < d.registers; ++k) {
            // Running offsets into the accepted strings: lengths 3, 0 and 2 start at 0, 3 and 3.
            // The successor offsets below are built in the same way.
            d.acceptedStart[k] = at;
            at += d.acceptedLength[k];
        }
        d.actions = carve.Next<uint16_t>(uint64_t{d.symbols} * d.actColumns);
        Decode16(d.actions, raw.actions, uint64_t{d.symbols} * d.actColumns);
        d.actionOffsets = carve.Next<uint16_t>(uint64_t{d.actionRows} * d.registers);
        Decode16(d.actionOffsets, raw.actionOffsets, uint64_t{d.actionRows} * d.registers);
    }
    if (d.classes != 0) {
        d.successorCount = carve.Next<uint8_t>(d.classes);
        Copy(d.successorCount, raw.successorCount, d.classes);
        d.successorStart = carve.Next<uint32_t>(d.classes);
        uint32_t at = 0;
        for (uint32_t k = 0; k < d.classes; ++k) {
            d.successorStart[k] = at;
            at += d.successorCount[k];
        }
        d.successors = carve.Next<uint16_t>(raw.successorTotal);
        Decode16(d.successors, raw.successors, raw.successorTotal);
        d.nextClasses = carve.Next<uint16_t>(raw.successorTotal);
        Decode16(d.nextClasses, raw.nextClasses, raw.successorTotal);
        d.arcClasses = carve.Next<uint16_t>(d.arcs);
        Decode16(d.arcClasses, raw.arcClasses, d.arcs);
    }
}

// An arc value a level may hold: an arc of the tables or END.
bool IsArcValue(const AutData& d, uint32_t value) { return value < d.arcs || value == d.end; }

// Every label lies in the pool with its NUL (and, with an input part, its
// output part after it, whose place is kept); every target is an arc or
// END, every dispatch target a row whose distances stay inside the arcs.
uint8_t LabelKind(const AutData& d, const uint8_t* text, size_t length) {
    // An empty label must not become literals: AutMatchArc compares the first literal before it
    // looks at the length. Automata with registers or classes get the general kind for all their
    // labels.
    if (d.registers != 0 || d.classes != 0 || length == 0) return kAutKindGeneral;
    // The word end counts as such only if its class says it is matched, and the boundary below
    // only if its class says it is not. With the class the other way round, the label falls
    // through to the loop and ends up general.
    if (length == 1 && text[0] == kAutSymbolWordEnd && (d.symbolClass[text[0]] & kAutClassMatched) != 0) {
        return kAutKindWordEnd;
    }
    if (length == 1 && text[0] == kAutSymbolBoundary && (d.symbolClass[text[0]] & kAutClassMatched) == 0) {
        return kAutKindBoundary;
    }
    constexpr uint8_t kLiteral = kAutClassMatched | kAutClassLiteral;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = text[i];
        // One symbol that is not a plain matched literal makes the whole label general, so three
        // literals followed by a boundary are not treated as literals with an extra step.
        if ((d.symbolClass[b] & kLiteral) != kLiteral || b == kAutSymbolWordEnd || b == kAutSymbolBoundary) {
            return kAutKindGeneral;
        }
    }
    return kAutKindLiterals;
}

// Besides checking, this completes each arc: the place of its output part, its inline text or
// length, its kind and its end-of-list flag. The symbol classes must be decoded first, since
// LabelKind reads them.
bool CheckArcs(AutData& d, const RawTables& raw) {
    if (!IsArcValue(d, d.start)) return false;
    // A NUL as the last pool byte stops every string scan that begins inside the pool, so this
    // test has to come before the strlen below.
    if (d.arcs != 0 && (d.poolSize == 0 || d.pool[d.poolSize - 1] != 0)) return false;
    for (uint32_t a = 0; a < d.arcs; ++a) {
        AutArc& arc = d.arcTable[a];
        const uint32_t label = d.labels[a];
        if (label >= d.poolSize) return false;
        const uint8_t* text = d.pool + label;
        const size_t matched = std::strlen(reinterpret_cast<const char*>(text));  // the pool ends with NUL
        d.outputAt[a] = label;
        if ((arc.flags & kAutArcWholeLabel) == 0) {
            // The output part begins just after the matched part's NUL and must still lie in the
            // pool. In a pool of 20 bytes, a label at 10 with 4 matched symbols has its output at
            // 15; the same label at 15 would have it at 20 and is refused.
            if (label + matched + 1 >= d.poolSize) return false;
            d.outputAt[a] = static_cast<uint32_t>(label + matched + 1);
        }
        // Short labels are copied into the arc, so matching them needs no read of the pool. For a
        // longer one the same bytes hold its length, while arc.length stays kAutLabelInPool to
        // tell the readers which of the two they have.
        if (matched <= kAutInlineLabel) {
            arc.length = static_cast<uint8_t>(matched);
            std::memcpy(arc.text, text, matched);
        } else {
            const uint32_t length = static_cast<uint32_t>(matched);
            std::memcpy(arc.text, &length, sizeof length);
        }
        arc.flags |= LabelKind(d, text, matched);
        // The table's last arc ends its list even without the file's flag, so that stepping from
        // arc to arc stops inside the table.
        if ((arc.flags & kAutArcLast) != 0 || a + 1 == d.arcs) arc.flags |= kAutArcEndsList;
        if ((arc.flags & kAutArcDispatch) != 0) {
            if (arc.target >= d.rows) return false;
            const uint8_t* row = raw.dispatch + size_t{arc.target} * 256;
            // Distances count forward from the dispatch arc: at arc 100 of 130, a distance of 29
            // is the largest allowed. The full row in the section is tested, not the narrowed
            // copy. As a distance other than 0 moves forward, a chain of dispatch arcs must end.
            if (uint64_t{a} + *std::max_element(row, row + 256) >= d.arcs) return false;
        } else if (!IsArcValue(d, arc.target)) {
            return false;
        }
    }
    return true;
}

// AutData::splitPool and splitBytes, from the checked output parts.
void PlanSplitOutput(AutData& d) {
    const uint8_t blank = d.outputMap[kAutBlank];
    for (uint32_t i = 0; i < d.poolSize; ++i) {
        const uint8_t s = d.pool[i];
        if (s == kAutSymbolBoundary) {
            d.splitPool[i] = blank;
        } else if (d.splitLength[s] == 1) {
            d.splitPool[i] = d.splitOutputs[size_t{s} * d.outSize];
        }
    }
    for (uint32_t a = 0; a < d.arcs; ++a) {
        // The symbols that write one byte, none and more than one.
        uint32_t one = 0, none = 0, more = 0;
        for (const uint8_t* p = AutOutputPart(d, a); *p != 0; ++p) {
            const uint8_t s = *p;
            const uint32_t n = s == kAutSymbolBoundary ? 1 : d.splitLength[s];
            (n == 1 ? one : n == 0 ? none : more) += 1;
        }
        uint16_t bytes = kAutSplitBySymbol;
        // Three symbols writing one byte each give 3, and an empty or silent output gives 0. Two
        // that write and one that does not give kAutSplitBySymbol, because the silent one would
        // leave a hole in splitPool's run. The count must also stay below that marker to be told
        // from it.
        if (one == 0 && more == 0) {
            bytes = 0;
        } else if (none == 0 && more == 0 && one < kAutSplitBySymbol) {
            bytes = static_cast<uint16_t>(one);
        }
        d.splitBytes[a] = bytes;
    }
}

// AutData::splitIsText, once splitBytes is known.
bool SplitIsText(const AutData& d) {
    // The letter code a symbol stands for, and how many do; then whether
    // the symbol stands for one alone, which it writes in a split.
    uint8_t letterOf[256] = {};
    uint32_t letters[256] = {};
    for (uint32_t letter = 0; letter < 256; ++letter) {
        const uint8_t s = d.symbolOf[letter];
        letterOf[s] = static_cast<uint8_t>(letter);
        ++letters[s];
    }
    bool writesItsLetter[256] = {};
    // Symbol 0 is left out because it ends strings and so stands in no label.
    for (uint32_t s = 1; s < 256; ++s) {
        writesItsLetter[s] =
            letters[s] == 1 && d.splitLength[s] == 1 && d.splitOutputs[size_t{s} * d.outSize] == letterOf[s];
    }
    for (uint32_t a = 0; a < d.arcs; ++a) {
        const uint8_t flags = d.arcTable[a].flags;
        if ((flags & kAutArcDispatch) != 0) continue;  // never taken: the arc it reaches is
        const uint8_t kind = flags & kAutKindMask;
        // An arc with a separate output part may write something other than what it matches, and a
        // general label is not known to be plain text, so one such arc settles the answer for the
        // whole automaton.
        if ((flags & kAutArcWholeLabel) == 0 || kind == kAutKindGeneral) return false;
        if (kind != kAutKindLiterals) continue;  // the word end writes nothing, a boundary its blank
        if (d.splitBytes[a] == kAutSplitBySymbol) return false;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        AutMatchedPart(d, a, &begin, &end);
        for (const uint8_t* p = begin; p < end; ++p) {
            if (!writesItsLetter[*p]) return false;
        }
    }
    return true;
}

// AutData::wordsInFlags and the arcs' kAutArcAddsWord.
void PlanArcWords(AutData& d) {
    // AutArcWords must still count from the labels here, so wordsInFlags has to be false until the
    // loop is done. If an arc adds two words or more, the early return leaves it false, and the
    // flags already set are then ignored by AutArcWords.
    for (uint32_t a = 0; a < d.arcs; ++a) {
        const uint32_t words = AutArcWords(d, a);
        if (words > 1) return;
        if (words == 1) d.arcTable[a].flags |= kAutArcAddsWord;
    }
    d.wordsInFlags = true;
}

// AutData::wordStarts.
bool WordStarts(const AutData& d) {
    if (d.registers != 0 || d.classes != 0 || d.start >= d.arcs) return false;
    for (uint32_t a = 0; a < d.arcs; ++a) {
        const AutArc& arc = d.arcTable[a];
        if ((arc.flags & kAutArcDispatch) != 0) continue;
        const uint8_t kind = arc.flags & kAutKindMask;
        // An arc that returns to START without being a boundary would begin a word with no
        // boundary before it. A true result thus means that boundaries are the only arcs leading
        // back to START.
        if (kind == kAutKindGeneral || (arc.target == d.start && kind != kAutKindBoundary)) return false;
    }
    return true;
}

// Whether an arc that START tries (its list, and the lists its dispatch
// rows reach) is a word boundary; `seen` (ARCS bytes, zeroed) and `lists`
// (ARCS + 1 entries) are the search's.
bool StartTriesBoundary(const AutData& d, uint8_t* seen, uint32_t* lists) {
    uint32_t pending = 0;
    lists[pending++] = d.start;
    seen[d.start] = 1;
    while (pending != 0) {
        const uint32_t first = lists[--pending];
        for (uint32_t a = first; a < d.arcs; ++a) {
            const AutArc& arc = d.arcTable[a];
            // A dispatch arc replaces the rest of the list: which arc is tried next depends on the
            // input symbol, so each arc its row can reach is queued and the scan of this list
            // stops.
            if ((arc.flags & kAutArcDispatch) != 0) {
                const uint8_t* row = d.dispatch + size_t{arc.target} * d.rowWidth;
                for (uint32_t c = 0; c < d.rowWidth; ++c) {
                    const uint32_t to = a + row[c];
                    // Marking an arc when it is queued lets it in once only, which keeps the stack
                    // within its ARCS + 1 entries. A distance of 0 means no arc and is passed
                    // over.
                    if (row[c] != 0 && to < d.arcs && seen[to] == 0) {
                        seen[to] = 1;
                        lists[pending++] = to;
                    }
                }
                break;
            }
            if ((arc.flags & kAutKindMask) == kAutKindBoundary) return true;
            if (AutLastArc(d, a)) break;
        }
    }
    return false;
}

// AutData::boundedLevels, of an automaton with wordStarts (false, the safe
// answer, when the search's tables cannot be had).
bool BoundedLevels(const AutData& d) {
    for (uint32_t a = 0; a < d.arcs; ++a) {
        const AutArc& arc = d.arcTable[a];
        if ((arc.flags & kAutArcDispatch) != 0) continue;
        const uint8_t kind = arc.flags & kAutKindMask;
        // With boundaries leading only to START, and START trying none, a path can't pass two
        // boundaries without a literal label between them. Such a label takes at least one input
        // symbol and the word end leads to END, so the input's length bounds the number of levels.
        if (kind == kAutKindBoundary && arc.target != d.start) return false;
        if (kind == kAutKindWordEnd && arc.target != d.end) return false;
    }
    auto* seen = static_cast<uint8_t*>(MemCalloc(d.arcs, 1));
    auto* lists = static_cast<uint32_t*>(MemCalloc(size_t{d.arcs} + 1, sizeof(uint32_t)));
    // The order of the tests matters: the search runs only when both tables were allocated.
    const bool bounded = seen != nullptr && lists != nullptr && !StartTriesBoundary(d, seen, lists);
    MemFree(seen);
    MemFree(lists);
    return bounded;
}

// Checks the chain of lookups link by link: an action names a row of actionOffsets, and an offset
// found there names an entry of values. Action 0 is accepted even when there are no rows.
bool CheckRegisters(const AutData& d) {
    if (d.registers == 0) return true;
    if (d.epsilonColumn >= d.actColumns) return false;
    const uint64_t actions = uint64_t{d.symbols} * d.actColumns;
    for (uint64_t i = 0; i < actions; ++i) {
        if (d.actions[i] != 0 && d.actions[i] >= d.actionRows) return false;
    }
    const uint64_t offsets = uint64_t{d.actionRows} * d.registers;
    for (uint64_t i = 0; i < offsets; ++i) {
        if (d.actionOffsets[i] >= d.valueCount) return false;
    }
    return true;
}

bool CheckConstraints(const AutData& d) {
    if (d.classes == 0) return true;
    // The last class's start plus its count is the size of both successor tables: starts 0, 2 and
    // 5 with a last count of 1 make 6 entries.
    const uint32_t total = d.classes == 0 ? 0 : d.successorStart[d.classes - 1] + d.successorCount[d.classes - 1];
    for (uint32_t i = 0; i < total; ++i) {
        if (d.successors[i] >= d.classes || d.nextClasses[i] >= d.classes) return false;
    }
    for (uint32_t a = 0; a < d.arcs; ++a) {
        if (d.arcClasses[a] >= d.classes) return false;
    }
    return true;
}

// Reads the header into d and hands the remaining bytes to AutLoadData, which depends on those
// counts being set.
uint16_t ParseSection(AutData& d, const uint8_t* section, size_t size) {
    Cursor c(section, size);
    const uint8_t* header = c.Take(kAutHeaderWords, 4);
    if (header == nullptr) return NLP_RC_BAD_FORMAT;
    // The position in this list is the word's position in the header, so word 4 goes to start.
    // Reordering the list changes how the file is read.
    uint32_t* fields[kAutHeaderWords] = {
        &d.symbols, &d.arcs,      &d.poolSize, &d.h3, &d.start,      &d.end,      &d.rows,     &d.h7,     &d.h8,
        &d.outSize, &d.registers, &d.g1,       &d.g2, &d.actColumns, &d.g1Length, &d.g2Length, &d.classes};
    for (size_t i = 0; i < kAutHeaderWords; ++i) *fields[i] = get32be(header + 4 * i);
    // Symbols index tables with a fixed 256 entries and the decoding loops run up to this count,
    // so it is bounded before any table is touched.
    if (d.symbols > kAutMaxSymbols || d.registers > kAutMaxRegisters) return NLP_RC_BAD_FORMAT;
    return AutLoadData(d, section + kAutHeaderWords * 4, size - kAutHeaderWords * 4);
}

}  // namespace

// Expects d zeroed apart from the header fields. After a failure d.block may already be allocated;
// it stays in d for AutClose to free, as AutOpenBytes does.
uint16_t AutLoadData(AutData& d, const uint8_t* tables, size_t size) {
    Cursor c(tables, size);
    RawTables raw{};
    if (!LocateTables(d, c, raw)) return NLP_RC_BAD_FORMAT;
    if (std::memcmp(raw.trailer, kTrailer, kAutTrailerSize - 1) != 0) return NLP_RC_BAD_FORMAT;
    d.trailerLast = raw.trailer[kAutTrailerSize - 1];

    Carver carve;
    PlanBlock(d, raw, carve);
    // Sizes are summed in 64 bits, so where size_t is narrower an oversized plan is refused here
    // instead of being cut short by the cast below.
    if (carve.size() > SIZE_MAX) return NLP_RC_LOAD_NO_MEMORY;
    d.block = static_cast<uint8_t*>(MemCalloc(1, static_cast<size_t>(std::max<uint64_t>(carve.size(), 8))));
    if (d.block == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    carve.Start(d.block);
    DecodeTables(d, raw, carve);
    if (!CheckArcs(d, raw) || !CheckRegisters(d) || !CheckConstraints(d)) return NLP_RC_BAD_FORMAT;
    // The order is fixed: the plans read labels and outputs that CheckArcs has verified,
    // SplitIsText needs splitBytes, and BoundedLevels may run only when wordStarts holds, since
    // its search begins at START as an arc of the table.
    PlanSplitOutput(d);
    d.splitIsText = SplitIsText(d);
    PlanArcWords(d);
    d.wordStarts = WordStarts(d);
    d.boundedLevels = d.wordStarts && BoundedLevels(d);
    return NLP_RC_OK;
}

// The section is only read and its tables are copied, so the caller may free it afterwards. On
// success the caller owns *out and releases it with AutClose; on failure *out stays null.
uint16_t AutOpenBytes(const char* name, const uint8_t* section, size_t size, AutData** out) {
    *out = nullptr;
    auto* d = static_cast<AutData*>(MemCalloc(1, sizeof(AutData)));
    if (d == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    if (name != nullptr) {
        // One byte is held back so that a name cut to fit still ends with a NUL from the zeroed
        // structure.
        const size_t n = strnlen(name, kAutSlotNameSize - 1);
        std::memcpy(d->name, name, n);
    }
    const uint16_t status = ParseSection(*d, section, size);
    if (status != NLP_RC_OK) {
        AutClose(d);
        return status;
    }
    *out = d;
    return NLP_RC_OK;
}

uint16_t AutOpen(const char* name, std::FILE* file, uint64_t offset, AutData** out) {
    *out = nullptr;
    const long long fileSize = platform::StreamSize(file);
    if (fileSize < 0 || offset > static_cast<uint64_t>(fileSize)) return NLP_RC_IO_ERROR;
    // The section's own length isn't known here, so everything from the offset to the end of the
    // file is read. Bytes after the trailer do no harm, as the cursor doesn't require the data to
    // be used up.
    const uint64_t size = static_cast<uint64_t>(fileSize) - offset;
    if (size > SIZE_MAX) return NLP_RC_LOAD_NO_MEMORY;
    auto* section = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(std::max<uint64_t>(size, 1))));
    if (section == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    uint16_t status = NLP_RC_IO_ERROR;
    // A short read keeps the I/O error set above, and nothing is parsed.
    if (platform::ReadAt(file, offset, section, static_cast<size_t>(size)) == size) {
        status = AutOpenBytes(name, section, static_cast<size_t>(size), out);
    }
    MemFree(section);
    return status;
}

void AutClose(AutData* data) {
    if (data == nullptr) return;
    // The tables are all carved from this one block, so none of them may be freed on its own, and
    // pointers into them end here.
    MemFree(data->block);
    MemFree(data);
}

uint16_t AutCreateWorkArea(AutWorkArea** out) {
    *out = static_cast<AutWorkArea*>(MemCalloc(1, sizeof(AutWorkArea)));
    // The area starts zeroed. When memory runs out, *out is null and the status says so.
    return *out != nullptr ? NLP_RC_OK : NLP_RC_LOAD_NO_MEMORY;
}

void AutFreeWorkArea(AutWorkArea* area) { MemFree(area); }

}  // namespace nlp
