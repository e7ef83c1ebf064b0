// Thai splitting with the dictionary automaton: ThSegmentText, and the
// tokeniser's splitter ThSplitSpan that finds the session's Thai automaton.
#include "segment/thai_split.h"

#include <algorithm>
#include <cstring>

#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "nlp.h"
#include "segment/automaton.h"

namespace nlp {

namespace {

// Appends the `n` bytes at `from`, as far as they fit; false when not all do.
bool Put(const uint8_t* from, uint32_t n, uint8_t* out, uint32_t capacity, uint32_t* at) {
    const uint32_t fits = std::min(n, capacity - *at);
    std::memcpy(out + *at, from, fits);
    *at += fits;
    return fits == n;
}

// WriteAlternative where the split writes the letter codes a path matched
// (AutData::splitIsText): the text from `matched` on, a word at a time.
bool WriteMatched(const AutData& d, const AutPath& path, const uint8_t* matched, uint8_t* out, uint32_t capacity,
                  uint32_t* used) {
    uint32_t at = *used;
    const uint8_t blank = d.outputMap[kAutBlank];
    uint32_t word = 0, position = 0;
    // The tables and the length through locals, which the byte stores
    // cannot change.
    const AutArc* const arcs = d.arcTable;
    const uint16_t* const splitBytes = d.splitBytes;
    const uint32_t length = path.length;
    for (uint32_t k = 0; k < length; ++k) {
        const uint32_t arc = path.arcs[k];
        const AutArc& a = arcs[arc];
        const uint8_t kind = a.flags & kAutKindMask;
        if (kind == kAutKindLiterals) {
            // The letters it matched, one for each symbol of its label, read
            // from the arc itself rather than from splitBytes.
            uint32_t letters = a.length;
            if (letters == kAutLabelInPool) std::memcpy(&letters, a.text, sizeof letters);
            position += letters;
            continue;
        }
        if (kind != kAutKindBoundary) {
            position += splitBytes[arc];  // none at the word end
            continue;
        }
        if (!Put(matched + word, position - word, out, capacity, &at) || at == capacity) return false;
        out[at++] = blank;
        word = position;
    }
    if (!Put(matched + word, position - word, out, capacity, &at) || at == capacity) return false;
    out[at++] = d.outputMap[kAutCarriageReturn];
    *used = at;
    return true;
}

// Appends the words of one path, through the output map: each boundary
// symbol a blank, each symbol that emits in a split its output string, the
// carriage return at the end. False when it does not fit. `matched` is the
// text the path matched.
bool WriteAlternative(const AutData& d, const AutPath& path, const uint8_t* matched, uint8_t* out, uint32_t capacity,
                      uint32_t* used) {
    if (d.splitIsText) return WriteMatched(d, path, matched, out, capacity, used);
    uint32_t at = *used;
    const uint8_t blank = d.outputMap[kAutBlank];
    for (uint32_t k = 0; k < path.length; ++k) {
        const uint32_t arc = path.arcs[k];
        const uint32_t bytes = d.splitBytes[arc];
        if (bytes != kAutSplitBySymbol) {
            // Every symbol writes one byte (or none does): the bytes at once,
            // as far as they fit.
            const uint8_t* from = d.splitPool + d.outputAt[arc];
            const uint32_t n = std::min(bytes, capacity - at);
            for (uint32_t i = 0; i < n; ++i) out[at + i] = from[i];
            at += n;
            if (n < bytes) return false;
            continue;
        }
        for (const uint8_t* p = AutOutputPart(d, arc); *p != 0; ++p) {
            const uint8_t s = *p;
            if (s == kAutSymbolBoundary) {
                if (at == capacity) return false;
                out[at++] = blank;
                continue;
            }
            const uint32_t n = d.splitLength[s];
            if (n == 0) continue;
            if (n > capacity - at) return false;
            const uint8_t* written = d.splitOutputs + size_t{s} * d.outSize;
            if (n == 1) {
                out[at++] = *written;  // nearly every symbol: one letter
                continue;
            }
            std::memcpy(out + at, written, n);
            at += n;
        }
    }
    if (at == capacity) return false;
    out[at++] = d.outputMap[kAutCarriageReturn];
    *used = at;
    return true;
}

uint32_t CopyUnsplit(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t capacity) {
    const uint32_t n = std::min(length, capacity);
    std::memcpy(out, text, n);
    if (n < capacity) out[n] = 0;
    return 0;
}

// A run the walk cannot split whole, written piece by piece as one
// alternative: each stretch the walk can start on is split up to the
// furthest word boundary it reaches (the whole stretch when it can), as
// the alternative with the fewest words; where no word of the automaton
// begins, the run goes on at the next cluster where one does, and the
// clusters passed over become one word. Characters the automaton has no
// symbol for are passed over with their clusters.
class PieceWriter {
public:
    PieceWriter(const AutData& d, const uint8_t* text, uint32_t length, uint8_t* out, uint32_t capacity)
        : d_(d), text_(text), length_(length), out_(out), capacity_(capacity) {}

    // The words of `path`, split from `from` on; false when they do not fit.
    bool Piece(uint32_t from, const AutPath& path) {
        if (!Close(from)) return false;
        if (!WriteAlternative(d_, path, text_ + from, out_, capacity_, &used_)) return false;
        out_[used_ - 1] = d_.outputMap[kAutBlank];  // the carriage return becomes a blank
        ++pieces_;
        return true;
    }
    void Unknown(uint32_t at) {
        if (unknownFrom_ == kNone) unknownFrom_ = at;
    }
    // Writes the stretch passed over up to `at`, if any; false when it does
    // not fit.
    bool Close(uint32_t at) {
        if (unknownFrom_ == kNone) return true;
        const uint32_t n = at - unknownFrom_;
        if (n + 1 > capacity_ - used_) return false;
        std::memcpy(out_ + used_, text_ + unknownFrom_, n);
        used_ += n;
        out_[used_++] = d_.outputMap[kAutBlank];
        unknownFrom_ = kNone;
        return true;
    }
    // The answer: 1 with the alternative ended by a carriage return, or 0
    // with the text copied when nothing was split or it does not fit.
    uint32_t Finish() {
        if (!Close(length_) || pieces_ == 0) return CopyUnsplit(text_, length_, out_, capacity_);
        out_[used_ - 1] = d_.outputMap[kAutCarriageReturn];
        if (used_ < capacity_) out_[used_] = 0;
        return 1;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    const AutData& d_;
    const uint8_t* text_;
    uint32_t length_;
    uint8_t* out_;
    uint32_t capacity_;
    uint32_t used_ = 0;
    uint32_t pieces_ = 0;
    uint32_t unknownFrom_ = kNone;
};

// Walks area.input from `from` to `to` (a cluster start, or the end), the
// input ended there for the walk; with `fewest`, only the result with the
// fewest words is kept, in area.results[0] (AutWalkFewest).
void WalkStretch(const AutData& d, AutWorkArea& area, uint32_t from, uint32_t to, uint32_t maxResults,
                 bool fewest) {
    const uint8_t kept = area.input[to];
    area.input[to] = kAutSymbolEndOfInput;
    area.start = from;
    area.maxResults = maxResults;
    fewest ? AutWalkFewest(d, area) : AutWalk(d, area);
    area.input[to] = kept;
}

uint32_t NextStop(const AutWorkArea& area, uint32_t at, uint32_t length) {
    do {
        ++at;
    } while (at < length && area.stops[at] == 0);
    return at;
}

// Writes the first `count` results of the walk as alternatives, as many as
// fit; the text unchanged when none does.
uint32_t WriteAlternatives(const AutData& d, const AutWorkArea& area, uint32_t count, const uint8_t* text,
                           uint32_t length, uint8_t* out, uint32_t capacity) {
    uint32_t used = 0;
    uint32_t written = 0;
    while (written < count && WriteAlternative(d, area.results[written], text + area.start, out, capacity, &used)) {
        ++written;
    }
    if (written == 0) return CopyUnsplit(text, length, out, capacity);
    if (used < capacity) out[used] = 0;
    return written;
}

// The letter codes of `text` up to its 0 byte, counted as far as one past
// what a walk takes.
uint32_t TextLength(const uint8_t* text) {
    return static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(text), kAutMaxLevels + 1));
}

// ThSegmentText of the `length` (TextLength) letter codes of `text`; with
// `fewestOnly`, of a run split whole only the alternative with the fewest
// words (the first of equals) is written.
uint32_t Segment(const AutData& d, AutWorkArea& area, const uint8_t* text, uint32_t length, uint32_t maxAlternatives,
                 uint8_t* out, uint32_t capacity, bool fewestOnly) {
    if (maxAlternatives > kAutMaxResults || length > kAutMaxLevels) return CopyUnsplit(text, length, out, capacity);
    const uint32_t maxResults = std::max<uint32_t>(maxAlternatives, 1);
    area.resultCount = 0;
    uint32_t unknown = 0;  // characters without a symbol
    // The symbol map through a local, which the byte stores cannot change.
    const uint8_t* const symbolOf = d.symbolOf;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t symbol = symbolOf[text[i]];
        area.input[i] = symbol;
        unknown += symbol == 0 ? 1 : 0;
    }
    const bool known = unknown == 0, some = unknown < length;
    // Nothing the automaton knows: no word anywhere.
    if (length != 0 && !some) return CopyUnsplit(text, length, out, capacity);
    area.input[length] = kAutSymbolEndOfInput;
    ThClusterStopsOfText(text, length, area.stops);
    if (known) {
        WalkStretch(d, area, 0, length, maxResults, fewestOnly);
        if (area.resultCount != 0) {
            // The fewest-words walk leaves its path of fewest words first.
            return WriteAlternatives(d, area, fewestOnly ? 1 : area.resultCount, text, length, out, capacity);
        }
    }

    PieceWriter writer(d, text, length, out, capacity);
    uint32_t at = 0;
    while (at < length) {
        // The stretch to walk ends before the cluster of the next character
        // without a symbol.
        uint32_t to = at;
        while (to < length && area.input[to] != 0) ++to;
        while (to > at && to < length && area.stops[to] == 0) --to;
        if (to > at) {
            // A walk of the whole run that found nothing is not walked again.
            if (at != 0 || to != length || !known) WalkStretch(d, area, at, to, maxResults, true);
            if (area.resultCount != 0) {
                if (!writer.Piece(at, area.results[0])) return CopyUnsplit(text, length, out, capacity);
                at = to;
                continue;
            }
            const uint32_t reached = area.boundaryProgress;
            if (reached > at) {
                WalkStretch(d, area, at, reached, maxResults, true);
                if (area.resultCount != 0) {
                    if (!writer.Piece(at, area.results[0])) return CopyUnsplit(text, length, out, capacity);
                    at = reached;
                    continue;
                }
            }
        }
        writer.Unknown(at);
        at = NextStop(area, at, length);
    }
    return writer.Finish();
}

}  // namespace

uint32_t ThSegmentText(const AutData& d, AutWorkArea& area, const uint8_t* text, uint32_t maxAlternatives,
                       uint8_t* out, uint32_t capacity) {
    return Segment(d, area, text, TextLength(text), maxAlternatives, out, capacity, false);
}

uint16_t ThSplitSpan(NlpSession& session, const uint8_t* letters, uint32_t count, uint32_t maxAlternatives,
                     uint8_t* out, uint32_t capacity, uint32_t* alternatives) {
    *alternatives = 0;
    const uint8_t handle = session.automatonSlot;
    if (handle == 0 || handle > kMaxDicts || session.autWorkArea == nullptr) return NLP_RC_NOT_AVAILABLE;
    const DictSlot& slot = session.dicts[handle - 1];
    const DictDescriptor* descriptor = slot.descriptor;
    if ((slot.open & kSlotOpen) == 0 || descriptor == nullptr || !descriptor->engineOpen ||
        DicLanguageIndexOf(*descriptor) != lang::kThai) {
        return NLP_RC_NOT_AVAILABLE;
    }
    if (std::memchr(letters, 0, count) != nullptr) {  // a character without a letter code
        CopyUnsplit(letters, count, out, capacity);
        return NLP_RC_OK;
    }
    // The tokeniser takes the alternative with the fewest words: only that
    // one is written.
    // No 0 byte among the letters: their text ends at the count (or
    // further, as TextLength finds, where the caller wrote no 0 there).
    const uint32_t length = letters[count] == 0 ? std::min(count, kAutMaxLevels + 1) : TextLength(letters);
    *alternatives = Segment(*static_cast<const AutData*>(descriptor->engineData), *session.autWorkArea, letters,
                            length, maxAlternatives, out, capacity, true);
    return NLP_RC_OK;
}

}  // namespace nlp
