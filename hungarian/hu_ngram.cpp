// The n-gram generator and the correction strategy (hungarian/hu_ngram.h)
// over the model of tables/hu_ngram_tables.h.
#include "hungarian/hu_ngram.h"

#include <algorithm>
#include <map>
#include <new>

namespace nlp::hu {

namespace {

// Proposes corrections of a word from letter statistics. ngram_strategy makes two passes,
// insertion then replacement: ngram_setup finds the places whose trigram score is below the
// threshold and gathers scored edits around them, and ngram_next walks the combinations of one
// edit per place. The candidates of both passes have their letter case adjusted and share one
// ranking, which is then offered to try_candidate, best score first. Scoring reads the model
// through g_model, so that pointer must stay put while a generator is in use.
const NgramModel kGeneratedModel{kHuNgramLetterMap, kHuNgramLetterFlags, kHuNgramLetterScores, kHuNgramPairs,
                                     kHuNgramPairCount,  kHuNgramLists,       kHuNgramListBytes};
const NgramModel* g_model = &kGeneratedModel;

constexpr uint8_t kBoundary = ' ';
constexpr uint8_t kNeverProposed = 1;
constexpr uint8_t kNoLetterScore = 2;
constexpr uint8_t kNotHandled = 4;

uint8_t Model(uint8_t byte) { return g_model->letter_map[byte]; }

// The third-letter list of the pair (a, b), or null.
const uint8_t* PairFind(uint8_t a, uint8_t b) {
    // The first letter is the high byte, so letters 0x61 and 0x74 give key 0x6174. The binary
    // search needs the model's pairs sorted ascending by this key.
    const uint16_t key = static_cast<uint16_t>(a << 8 | b);
    const HuNgramPair* end = g_model->pairs + g_model->pair_count;
    const HuNgramPair* hit =
        std::lower_bound(g_model->pairs, end, key, [](const HuNgramPair& p, uint16_t k) { return p.pair < k; });
    if (hit == end || hit->pair != key || hit->offset >= g_model->list_bytes) return nullptr;
    return g_model->lists + hit->offset;
}

// The model letters of a word, with the boundary outside it.
struct Letters {
    // Held by reference, so the word must outlive this view.
    const std::string& word;
    uint8_t operator()(long i) const {
        return i >= 0 && i < static_cast<long>(word.size()) ? Model(static_cast<uint8_t>(word[static_cast<size_t>(i)]))
                                                            : kBoundary;
    }
};

// Every acceptable letter for a change at `pos`, in list order.
void Propose(const std::string& word, NgramMode mode, long pos, int old, std::vector<NgramEdit>& out) {
    const Letters m{word};
    const long n = static_cast<long>(word.size());
    const bool replace = mode == NgramMode::kReplace;
    // The windows of ngram_setup run from one before a place to one after it, so pos can be -1 or
    // past the last letter. Insertion accepts pos == n, which appends; replacement has no letter
    // there.
    if (pos < 0 || pos > n || (replace && pos == n)) return;
    const uint8_t before = m(pos - 1);
    const long afterAt = replace ? pos + 1 : pos;
    const uint8_t after = m(afterAt);
    const uint8_t replaced = replace ? m(pos) : 0;
    const uint8_t* list = PairFind(before, after);
    if (list == nullptr) return;
    // A list is a run of {letter, signed score} byte pairs ended by a zero letter; the bound on e
    // + 1 also stops an unterminated list at the end of the array.
    for (const uint8_t* e = list; e + 1 < g_model->lists + g_model->list_bytes && e[0] != 0; e += 2) {
        const uint8_t x = e[0];
        const int listed = static_cast<int8_t>(e[1]);
        if (listed < kHuNgramThreshold || (g_model->letter_flags[x] & kNeverProposed) != 0) continue;
        // Compared as model letters, so a byte that maps to the same model letter does not count
        // as a change.
        if (replace && x == replaced) continue;
        const int left = pos == 0 ? letter_score(x) : trigram_score(m(pos - 2), before, x);
        if (left < kHuNgramThreshold) continue;
        int right = 0;
        if (afterAt < n) {
            right = trigram_score(x, after, m(afterAt + 1));
            if (right < kHuNgramThreshold) continue;
        }
        // The edit's worth is relative to the old score: parts 5, 3 and 2 replacing an old score
        // of -4 give 14, so repairing a worse place ranks higher. At the word's end the right part
        // is 0.
        out.push_back({static_cast<size_t>(pos), x, listed + left + right - old});
    }
}

int PositionScore(const std::string& word, long i) {
    const Letters m{word};
    return trigram_score(m(i - 1), m(i), m(i + 1));
}

// Builds the current combination's candidate; false when two places
// change the same byte.
bool Build(NgramGenerator& g, int* score) {
    // Every place must hold at least one edit, or the cursor would index an empty list;
    // ngram_setup marks the generator exhausted when one is empty.
    g.edits.clear();
    int total = 0;
    for (size_t k = 0; k < g.places.size(); ++k) {
        g.edits.push_back(g.places[k][g.cursor[k]]);
        total += g.edits.back().score;
    }
    std::sort(g.edits.begin(), g.edits.end(),
              [](const NgramEdit& a, const NgramEdit& b) { return a.position < b.position; });
    for (size_t k = 1; k < g.edits.size(); ++k) {
        // Neighbouring windows can overlap: places 2 and 4 both cover position 3.
        if (g.edits[k].position == g.edits[k - 1].position) return false;
    }
    g.candidate = g.word;
    // Applied from the back, so an insertion does not shift the positions still to come, which
    // count in the original word.
    for (size_t k = g.edits.size(); k-- > 0;) {
        const NgramEdit& e = g.edits[k];
        if (g.mode == NgramMode::kInsert) {
            g.candidate.insert(e.position, 1, static_cast<char>(e.letter));
        } else {
            g.candidate[e.position] = static_cast<char>(e.letter);
        }
    }
    *score = total;
    return true;
}

// Advances the odometer, the last place first.
void Advance(NgramGenerator& g) {
    // Places with 2 and 3 edits give 6 combinations; when the first place wraps as well, all have
    // been visited.
    for (size_t k = g.places.size(); k-- > 0;) {
        if (++g.cursor[k] < g.places[k].size()) return;
        g.cursor[k] = 0;
    }
    g.exhausted = true;
}

enum Case { kNone = 0, kLower = 1, kUpper = 2 };

Case CaseAt(const Suggester& s, const std::string& c, long i) {
    if (i < 0 || i >= static_cast<long>(c.size())) return kNone;
    const uint32_t cls = s.tables->classes[static_cast<uint8_t>(c[static_cast<size_t>(i)])];
    if ((cls & HU_CH_LETTER) == 0) return kNone;
    return (cls & HU_CH_UPPER) != 0 ? kUpper : kLower;
}

using Ranking = std::multimap<int, std::string>;

// The insertion pass's case of each new letter from its neighbours; a
// letter between a small and a capital letter, or after a capital at the
// end, is offered both ways.
void AddInserted(const Suggester& s, const NgramGenerator& g, int score, Ranking& ranking) {
    std::vector<std::string> variants{g.candidate};
    for (size_t k = 0; k < g.edits.size(); ++k) {
        // The edits are sorted by position, and each earlier insertion moved this letter by one:
        // insertions at 1 and 4 end up at indexes 1 and 5.
        const long at = static_cast<long>(g.edits[k].position + k);  // in the candidate
        const Case l = CaseAt(s, g.candidate, at - 1);
        const Case r = CaseAt(s, g.candidate, at + 1);
        const bool upper = r == kUpper && l != kLower;
        // kNone on the right means the word's end or a byte that is not a letter.
        const bool both = (l == kLower && r == kUpper) || (l == kUpper && r == kNone);
        const auto i = static_cast<size_t>(at);
        if (upper) {
            for (std::string& v : variants) v[i] = static_cast<char>(s.tables->upper[static_cast<uint8_t>(v[i])]);
        } else if (both) {
            // The count is fixed first because the loop appends to the vector it reads; each
            // ambiguous letter doubles the variants, so two of them give four.
            const size_t count = variants.size();
            for (size_t j = 0; j < count; ++j) {
                std::string v = variants[j];
                v[i] = static_cast<char>(s.tables->upper[static_cast<uint8_t>(v[i])]);
                variants.push_back(std::move(v));
            }
        }
    }
    // The map sorts ascending, so the negated score puts the best first. Equal scores keep their
    // order of arrival, insertions before replacements.
    for (std::string& v : variants) ranking.emplace(-score, std::move(v));
}

// Gives a replacement letter the capital case of the letter it replaces. Replacement keeps the
// length, so one position indexes both strings; changing g.candidate in place is harmless because
// Build starts again from g.word.
void AddReplaced(const Suggester& s, NgramGenerator& g, int score, Ranking& ranking) {
    for (const NgramEdit& e : g.edits) {
        const auto old = static_cast<uint8_t>(g.word[e.position]);
        if ((s.tables->classes[old] & HU_CH_UPPER) != 0) {
            g.candidate[e.position] = static_cast<char>(s.tables->upper[static_cast<uint8_t>(g.candidate[e.position])]);
        }
    }
    ranking.emplace(-score, g.candidate);
}

}  // namespace

int letter_score(uint8_t byte) {
    const uint8_t m = Model(byte);
    if (m == kBoundary) return 0;
    if ((g_model->letter_flags[m] & kNoLetterScore) != 0) return kHuNgramAbsent;
    return g_model->letter_scores[m];
}

// Callers here pass letters already mapped, and they are mapped again, so the model's letter map
// must leave its own letters and the boundary unchanged. With a boundary as third letter, the
// second letter's own score stands in for the trigram.
int trigram_score(uint8_t a, uint8_t b, uint8_t c) {
    if (Model(c) == kBoundary) return letter_score(b);
    const uint8_t* list = PairFind(Model(a), Model(b));
    if (list == nullptr) return kHuNgramAbsent;
    const uint8_t mc = Model(c);
    for (const uint8_t* e = list; e + 1 < g_model->lists + g_model->list_bytes && e[0] != 0; e += 2) {
        if (e[0] == mc) return static_cast<int8_t>(e[1]);
    }
    return kHuNgramAbsent;
}

void ngram_setup(NgramGenerator& g, const std::string& word, NgramMode mode) {
    g = NgramGenerator{};
    g.mode = mode;
    if (word.size() > kHuNgramMaxWord) {
        g.too_many = true;
        g.exhausted = true;
        return;
    }
    g.word = word;
    const long n = static_cast<long>(word.size());
    // The implausible places: a position right after the previous one
    // belongs to its window.
    std::vector<std::pair<long, int>> places;  // {position, its score}
    for (long i = 0; i < n; ++i) {
        const int score = PositionScore(word, i);
        if (score >= kHuNgramThreshold) continue;
        // Compared with the last place kept, not the last one seen: with 2, 3 and 4 all
        // implausible, 3 is skipped and 4 opens a new place.
        if (!places.empty() && i <= places.back().first + 1) continue;
        places.push_back({i, score});
    }
    if (places.size() > kHuNgramMaxPlaces) {
        g.too_many = true;
        g.exhausted = true;
        return;
    }
    if (places.empty()) {
        // One position sweeps the word.
        std::vector<NgramEdit> sweep;
        // A word of three letters has four gaps to insert into but three letters to replace. The
        // whole sweep is one place, so each candidate changes a single letter.
        const long last = mode == NgramMode::kInsert ? n : n - 1;
        for (long pos = 0; pos <= last; ++pos) {
            Propose(word, mode, pos, pos < n ? PositionScore(word, pos) : 0, sweep);
        }
        g.places.push_back(std::move(sweep));
    } else {
        for (const auto& [p, score] : places) {
            std::vector<NgramEdit> proposals;
            for (long offset = 0; offset < 3; ++offset) {
                Propose(word, mode, p - 1 + offset, score, proposals);
                // When neither the gap before nor the gap at the place's letter yields an
                // insertion, the pass gives up on the whole word without trying the third gap.
                if (offset == 1 && mode == NgramMode::kInsert && proposals.empty()) {
                    g.too_many = true;
                    g.exhausted = true;
                    return;
                }
            }
            g.places.push_back(std::move(proposals));
        }
    }
    g.cursor.assign(g.places.size(), 0);
    for (const std::vector<NgramEdit>& p : g.places) {
        // A combination needs an edit from every place, so one empty place rules out all
        // candidates.
        if (p.empty()) g.exhausted = true;
    }
}

const std::string* ngram_next(NgramGenerator& g, int* score) {
    while (!g.exhausted) {
        const bool built = Build(g, score);
        // Advancing before the return only moves the cursor, so the candidate and its edits stay
        // valid until the next call, and the last combination is still delivered.
        Advance(g);
        if (built) return &g.candidate;
    }
    return nullptr;
}

int ngram_strategy(Suggester* s, const std::string& word, size_t start, int level, uint32_t kinds) {
    (void)start;
    if (word.size() > kHuNgramMaxWord) return s->go_on;
    for (char ch : word) {
        // One letter flagged this way anywhere in the word skips both passes.
        if ((g_model->letter_flags[Model(static_cast<uint8_t>(ch))] & kNotHandled) != 0) return s->go_on;
    }
    int r = s->go_on;
    try {
        Ranking ranking;
        NgramGenerator g;
        int score = 0;
        ngram_setup(g, word, NgramMode::kInsert);
        while (ngram_next(g, &score) != nullptr) AddInserted(*s, g, score, ranking);
        ngram_setup(g, word, NgramMode::kReplace);
        while (ngram_next(g, &score) != nullptr) AddReplaced(*s, g, score, ranking);
        for (const auto& [key, candidate] : ranking) {
            // An insertion candidate is longer than the word and a replacement is not, so the
            // length tells which pass it came from.
            const uint32_t kind = candidate.size() > word.size() ? kHuEditNgramInsert : kHuEditNgramReplace;
            r = try_candidate(s, candidate, 0, s->candidate_mode | kHuCandidateMode, level, kinds | kind);
            // A result below 1 ends the run and is passed on to the caller.
            if (r < 1) break;
        }
    } catch (const std::bad_alloc&) {
        // What was emitted stays emitted; the run goes on as it stands.
    }
    return r;
}

int ngram_dispatch(Suggester* s, const std::string& word, size_t start, uint32_t kinds, uint32_t language_id) {
    if (language_id != kHuLanguageIdHungarian) return 1;
    return ngram_strategy(s, word, start, kHuLevelCheck, kinds);
}

#ifdef NLP_TEST_HOOKS
// The pointer is kept, not the model, so a test's model must outlive its use; null restores the
// generated one.
void ngram_use_model_for_test(const NgramModel* model) { g_model = model != nullptr ? model : &kGeneratedModel; }
#endif

}  // namespace nlp::hu
