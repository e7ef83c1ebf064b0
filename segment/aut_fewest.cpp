// The fewest-words walk, AutWalkFewest: what AutWalk leaves in the work
// area, for the Thai splitter, which reads of the paths the walk finds only
// the one with the fewest words (the first of equals).
//
// In an automaton whose arcs back to START are all word boundaries and
// whose labels are literals, word ends and boundaries (AutData::wordStarts),
// the walk below START at an input position depends on nothing but that
// position, yet the walk gets there once for every way of cutting the text
// before it. So the walk runs as AutWalk runs it, arc by arc, and when the
// walk below a START is done it is summed up: the steps it took, the paths
// it accepted, the fewest words on one of them and that path's arcs up to
// the next START, and the levels it went down (the furthest positions are
// the whole walk's). A START met again is taken whole from its summary when
// that keeps within what is left of the limits (the steps, the levels, fewer
// paths than the walk's maximum of results), as the walk below it would
// then take no other course; otherwise it is walked again, down to where
// the limit stops the walk. So the same steps are counted and the same
// paths found, in the same order, and the path of fewest words is the
// first of equals among them. Other automata get AutWalk itself.
#include <algorithm>
#include <cstring>

#include "segment/aut_internal.h"
#include "segment/automaton.h"

namespace nlp {

namespace {

constexpr uint32_t kNoWords = UINT32_MAX;

// AutStartSummary::state.
constexpr uint8_t kNotWalked = 0;
constexpr uint8_t kWalking = 1;
constexpr uint8_t kDone = 2;

// The path of the arcs levels [1, level) took.
void CopyLevels(const AutData& d, const AutLevel* lv, uint32_t level, AutPath& path) {
    // The table through a local, which the byte stores cannot change.
    const AutArc* const arcs = d.arcTable;
    path.length = static_cast<uint16_t>(level - 1);
    for (uint32_t k = 1; k < level; ++k) {
        path.arcs[k - 1] = lv[k].taken;
        path.flags[k - 1] = arcs[lv[k].taken].flags & kAutArcFileFlags;
    }
}

// Appends to `path` the path of fewest words below START at `q`, done,
// from its summary and those of the STARTs it passes.
void AppendFewest(const AutData& d, const AutWorkArea& w, uint32_t q, AutPath& path) {
    // The table and the length through locals, which the byte stores
    // cannot change.
    const AutArc* const arcs = d.arcTable;
    uint32_t length = path.length;
    while (q != kAutNoStart) {
        const AutStartSummary& s = w.starts[q];
        for (uint32_t k = 0; k < s.arcCount && length < kAutMaxLevels; ++k, ++length) {
            const uint32_t arc = w.bestArcs[s.firstArc + k];
            path.arcs[length] = arc;
            path.flags[length] = arcs[arc].flags & kAutArcFileFlags;
        }
        q = s.next;
    }
    path.length = static_cast<uint16_t>(length);
}

// The walk of AutWalk, each START's walk below it summed up once it is
// done, and a START met again taken whole from its summary when that keeps
// within what is left of the limits. The path of fewest words so far is
// kept in area.results[0], and each START being walked keeps its own (the
// arcs up to the next START it passes) so that its summary can give it.
// With `kBounded`, no path can reach the level limit (AutData::
// boundedLevels, and input short enough): the levels a START's walk goes
// down are then neither kept nor checked. Nor are the STARTs being walked
// counted against their limit: they lie at distinct positions, fewer than
// kAutMaxStartFrames. Every arc adds a word or none (AutData::wordsInFlags).
template <bool kBounded>
class SummedWalk {
public:
    SummedWalk(const AutData& d, AutWorkArea& w)
        : d_(d), w_(w), lv_(w.levels), words_(w.levelWords),
          maxResults_(std::clamp<uint32_t>(w.maxResults, 1, kAutMaxResults)) {}

    // Walks from area.start, every START after it marked not walked yet.
    void Run() {
        // The tables, the two arcs compared with every level's and the
        // furthest positions through locals, which the walk's stores cannot
        // change.
        const AutTables t = AutTablesOf(d_, w_);
        const uint32_t startArc = d_.start, endArc = d_.end;
        uint32_t progress = 0, boundary = 0;
        lv_[1].arc = startArc;
        lv_[1].parent = 0;
        lv_[1].position = static_cast<uint16_t>(w_.start);
        words_[1] = 0;
        level_ = 1;
        deepest_ = 1;
        Open(w_.start);
        // The level being visited: the arc it tries next, its position and
        // the words of its path so far, carried over from the level that
        // pushed it or read back where the walk returns to it. A level is
        // returned to only after a push from one of its arcs that was not
        // its last, which keeps its next arc in its AutLevel.
        uint32_t arc = startArc, position = w_.start, levelWords = 0;
        for (;;) {
            if (!kBounded && level_ + 1 >= kAutMaxLevels) return Stop(progress, boundary);
            if (arc == endArc) {
                if (steps_ >= kAutMaxSteps) return Stop(progress, boundary);
                ++steps_;
                if (t.input[position] == kAutSymbolEndOfInput) {
                    Accept();
                    if (++results_ >= maxResults_) return Finish(progress, boundary);
                }
                if (!Leave(lv_[level_].parent, &arc, &position, &levelWords)) break;
                continue;
            }
            // The level's arcs up to the next that matches, or its last.
            uint32_t after = position;
            AutMatch match = AutMatch::kFails;
            bool last = true;
            for (;;) {
                if (steps_ >= kAutMaxSteps) return Stop(progress, boundary);
                ++steps_;
                if (!AutReachArc(t, position, &arc)) break;  // no arc for the symbol: as a last arc
                after = position;
                match = AutMatchArc(t, arc, &after);
                last = (t.arcs[arc].flags & kAutArcEndsList) != 0;
                if (match != AutMatch::kFails || last) break;
                ++arc;
            }
            AutLevel& cur = lv_[level_];
            if (match == AutMatch::kFails) {
                if (!Leave(cur.parent, &arc, &position, &levelWords)) break;
                continue;
            }
            // Bounded, the word boundaries are the arcs to START.
            if (!kBounded && match == AutMatch::kBoundary) boundary = std::max(boundary, after);
            cur.taken = arc;
            progress = std::max(progress, after);
            const AutArc& taken = t.arcs[arc];
            const uint32_t words =
                levelWords + (kBounded ? ((taken.flags & kAutArcAddsWord) != 0 ? 1u : 0u) : AutArcWords(d_, arc));
            const uint32_t target = taken.target;
            AutStartSummary* next = nullptr;
            if (target == startArc) {
                if (kBounded) boundary = std::max(boundary, after);
                next = &w_.starts[after];
                if (next->state == kDone && next->steps <= kAutMaxSteps - steps_ &&
                    results_ + next->paths < maxResults_ &&
                    (kBounded || level_ + next->depth + 2 < kAutMaxLevels)) {
                    TakeWhole(*next, words, after);
                    if (!last) {
                        ++arc;  // the level goes on at its next arc
                    } else if (!Leave(cur.parent, &arc, &position, &levelWords)) {
                        break;
                    }
                    continue;
                }
            }
            // The child's first arc stays in `arc`, not in its level.
            AutLinkLevel(cur, lv_[level_ + 1], level_, arc, after, last);
            words_[++level_] = words;
            if (!kBounded) deepest_ = std::max(deepest_, level_);
            if (next != nullptr && next->state == kNotWalked && (kBounded || frameCount_ < kAutMaxStartFrames)) {
                Open(after);
            }
            arc = target;
            position = after;
            levelWords = words;
        }
        Finish(progress, boundary);
    }

private:
    // What the walk reports, with the furthest positions it reached.
    void Finish(uint32_t progress, uint32_t boundary) {
        w_.steps = steps_;
        w_.resultCount = results_;
        w_.progress = progress;
        w_.boundaryProgress = boundary;
    }

    // A limit stops the walk: the STARTs being walked are left unfinished.
    void Stop(uint32_t progress, uint32_t boundary) {
        w_.stopped = true;
        while (frameCount_ != 0) {
            const AutStartFrame& f = w_.frames[--frameCount_];
            w_.starts[f.position].state = kNotWalked;
        }
        Finish(progress, boundary);
    }

    // The walk goes back to `level`: the STARTs above it are done.
    void Return(uint32_t level) {
        level_ = level;
        if (level_ < topLevel_) Close();
    }

    // Return, then the level returned to as the one visited next; false
    // when the walk is done.
    [[gnu::always_inline]] bool Leave(uint32_t level, uint32_t* arc, uint32_t* position, uint32_t* levelWords) {
        Return(level);
        if (level_ == 0) return false;
        const AutLevel& back = lv_[level_];
        *arc = back.arc;
        *position = back.position;
        *levelWords = words_[level_];
        return true;
    }

    // START at `q` begins at the current level.
    void Open(uint32_t q) {
        AutStartFrame& f = w_.frames[frameCount_++];
        f.level = level_;
        f.position = q;
        f.steps = steps_;
        f.results = results_;
        if (!kBounded) f.deepest = deepest_;
        f.kept = true;
        topLevel_ = level_;
        if (!kBounded) deepest_ = level_;
        // Its path of fewest words is written by the first path offered to
        // it, and read only when one was. Bounded, the walk below a START
        // meets none at its position or before, so none being walked.
        AutStartSummary& s = w_.starts[q];
        if (!kBounded) s.state = kWalking;
        s.words = kNoWords;
    }

    // The STARTs above the current level are done, the top one first: each
    // its summary, and its path of fewest words offered to the START it
    // lies under.
    void Close() {
        do {
            const AutStartFrame& f = w_.frames[--frameCount_];
            topLevel_ = frameCount_ != 0 ? w_.frames[frameCount_ - 1].level : 0;
            AutStartSummary& s = w_.starts[f.position];
            s.steps = static_cast<uint16_t>(steps_ - f.steps);
            s.paths = static_cast<uint16_t>(results_ - f.results);
            if (!kBounded) s.depth = static_cast<uint16_t>(deepest_ - f.level);
            s.state = f.kept ? kDone : kNotWalked;
            if (!kBounded) deepest_ = std::max(deepest_, f.deepest);
            if (s.paths != 0) Offer(words_[f.level] + s.words, f.level, static_cast<uint16_t>(f.position), f.kept);
        } while (level_ < topLevel_);
    }

    // A path accepted at the current level.
    void Accept() {
        const uint32_t words = words_[level_];
        if (words < bestWords_) {
            bestWords_ = words;
            CopyLevels(d_, lv_, level_, w_.results[0]);
        }
        Offer(words, level_, kAutNoStart, true);
    }

    // The walk below START at `q`, pushed from the current level with
    // `words` so far, taken from its summary.
    void TakeWhole(const AutStartSummary& s, uint32_t words, uint32_t q) {
        steps_ += s.steps;
        results_ += s.paths;
        if (!kBounded) deepest_ = std::max(deepest_, level_ + 1 + s.depth);
        if (s.paths == 0) return;
        words += s.words;
        if (words < bestWords_) {
            bestWords_ = words;
            AutPath& best = w_.results[0];
            CopyLevels(d_, lv_, level_ + 1, best);
            AppendFewest(d_, w_, q, best);
        }
        Offer(words, level_ + 1, static_cast<uint16_t>(q), true);
    }

    // A path of `words` words to the top START being walked: the arcs its
    // levels took up to `level`, then START at `next`'s path of fewest
    // words (kept when `kept`), or nothing more.
    void Offer(uint32_t words, uint32_t level, uint16_t next, bool kept) {
        if (frameCount_ == 0) return;
        AutStartFrame& f = w_.frames[frameCount_ - 1];
        AutStartSummary& s = w_.starts[f.position];
        words -= words_[f.level];
        if (words >= s.words) return;
        s.words = words;
        const uint32_t count = level - f.level;
        f.kept = kept && count <= kAutMaxBestArcs - arcsUsed_;
        if (!f.kept) return;
        s.firstArc = arcsUsed_;
        s.arcCount = static_cast<uint16_t>(count);
        s.next = next;
        // The count through a local, which the stores of the arcs cannot
        // change.
        uint32_t used = arcsUsed_;
        for (uint32_t k = f.level; k < level; ++k) w_.bestArcs[used++] = lv_[k].taken;
        arcsUsed_ = used;
    }

    const AutData& d_;
    AutWorkArea& w_;
    AutLevel* lv_;
    uint32_t* words_;
    const uint32_t maxResults_;
    uint32_t level_ = 0;
    uint32_t steps_ = 0;
    uint32_t results_ = 0;
    uint32_t deepest_ = 0;
    uint32_t topLevel_ = 0;  // of the top START being walked (0: none)
    uint32_t frameCount_ = 0;
    uint32_t arcsUsed_ = 0;
    uint32_t bestWords_ = kNoWords;
};

// AutWalk, its path of fewest words then moved to the first result.
void WalkAll(const AutData& d, AutWorkArea& w) {
    AutWalk(d, w);
    uint32_t best = 0, bestWords = kNoWords;
    for (uint32_t k = 0; k < w.resultCount; ++k) {
        const uint32_t words = AutPathWords(d, w.results[k]);
        if (words < bestWords) {
            bestWords = words;
            best = k;
        }
    }
    if (best == 0) return;
    const AutPath& from = w.results[best];
    AutPath& to = w.results[0];
    to.length = from.length;
    std::memcpy(to.arcs, from.arcs, from.length * sizeof from.arcs[0]);
    std::memcpy(to.flags, from.flags, from.length * sizeof from.flags[0]);
}

}  // namespace

void AutWalkFewest(const AutData& d, AutWorkArea& w) {
    AutClearWalk(w);
    if (!d.wordStarts) return WalkAll(d, w);
    // No START is walked yet, up to the end of the input.
    const uint8_t* const from = w.input + w.start;
    const uint8_t* in = from;
    for (AutStartSummary* s = w.starts + w.start;; ++in, ++s) {
        s->state = kNotWalked;
        if (*in == kAutSymbolEndOfInput) break;
    }
    const auto symbols = static_cast<uint32_t>(in - from);
    if (d.boundedLevels && d.wordsInFlags && 2 * symbols + 4 < kAutMaxLevels && symbols < kAutMaxStartFrames) {
        return SummedWalk<true>(d, w).Run();
    }
    SummedWalk<false>(d, w).Run();
}

}  // namespace nlp
