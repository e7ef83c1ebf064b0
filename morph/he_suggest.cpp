// The Hebrew speller's suggestion (command 6, HeSuggestCore; HeSuggest is
// the dictionary layer's front). The alternative spellings of a known word
// come first; then a pool of candidate edits (confusion and replacement
// substitutes, transpositions, vav and yod insertions, deletions, endings,
// the gershayim mark) is looked up, each reading found is scored by a
// penalty, and the 16 lowest penalties are kept, ordered by penalty and
// text and cut at the first penalty of 30 or more after the first. Two-word
// splits whose parts are both known enter with penalty 20.
#include <algorithm>
#include <cstring>

#include "morph/he_engine.h"

namespace nlp {

namespace {

// Each stored word costs its length plus one zero, and whichever limit is met first stops it.
// Sixty 8-letter words take 540 bytes and fit; 10-letter words take 11 bytes each, so 52 of them
// (572 bytes) fill the text first. Since words past the limits are dropped, the order of the
// stages in Generate is also their priority.
constexpr size_t kPoolWords = 60;
constexpr size_t kPoolText = 580;
constexpr uint8_t kCutPenalty = 30;
constexpr uint8_t kSplitPenalty = 20;
constexpr uint8_t kSpace = 0x20;

// Substitutes of each letter 0x80 to 0x9A.
constexpr uint8_t kConfusions[27][4] = {
    {0x92}, {}, {}, {}, {0x80}, {}, {}, {0x8B, 0x8A}, {0x9A}, {}, {0x87}, {0x97, 0x87, 0x8A}, {}, {},
    {}, {}, {}, {}, {0x80}, {}, {}, {}, {}, {0x8B}, {}, {}, {0x88},
};
// Indexed like kConfusions, by the letter minus kHeAlef. Rows are padded with zeros, which
// Generate skips, and the substitutes of a row are tried from left to right.
constexpr uint8_t kReplacements[27][6] = {
    {0x88, 0x98}, {0x91, 0x84}, {0x8B, 0x83, 0x86}, {0x82, 0x99, 0x96}, {0x81, 0x90}, {0x88, 0x8F, 0x89},
    {0x91, 0x82}, {0x89, 0x8C, 0x9A}, {0x80, 0x85}, {0x87, 0x92, 0x85}, {0x93, 0x8C, 0x8D, 0x8B, 0x8F},
    {0x82, 0x92, 0x8A}, {0x8A, 0x87}, {0x8F, 0x94, 0x8A, 0x93, 0x8E}, {0x90, 0x96, 0x8D}, {0x85, 0x8D, 0x90, 0x8A},
    {0x84, 0x8E, 0x8F}, {0x81, 0x86}, {0x89, 0x8B}, {0x8A, 0x94, 0x95}, {0x93, 0x8D}, {0x9A, 0x93, 0x96},
    {0x8E, 0x9A, 0x83, 0x95}, {0x98}, {0x80, 0x97}, {0x83}, {0x96, 0x95, 0x87},
};

// Answers `room` itself when no zero is found within it; HeSuggestCore relies on this to reject a
// word without a terminator.
size_t Length(const uint8_t* t, size_t room) {
    size_t n = 0;
    while (n < room && t[n] != 0) ++n;
    return n;
}

// The candidate pool: zero-terminated words back to back.
struct Pool {
    uint8_t text[kPoolText] = {};
    // Offsets into `text`, one for each stored word in the order of entry.
    uint16_t starts[kPoolWords] = {};
    size_t words = 0;
    size_t used = 0;

    // Drops an unsuitable word silently, so the generating stages need no checks of their own. A
    // final form is accepted only as the last letter; duplicates are let in, as AddBest merges
    // equal spellings later.
    void Try(const uint8_t* w, size_t n) {
        if (n == 0 || n >= kHeMaxWord) return;
        for (size_t i = 0; i + 1 < n; ++i) {
            if (HeIsFinalForm(w[i])) return;
        }
        // The extra byte is the terminator. A word too long for the text left is skipped, yet a
        // shorter one after it may still fit.
        if (words == kPoolWords || used + n + 1 > kPoolText) return;
        starts[words++] = static_cast<uint16_t>(used);
        std::memcpy(text + used, w, n);
        used += n;
        text[used++] = 0;
    }
    uint8_t* Word(size_t i) { return text + starts[i]; }
};

// The state of one run. The ranked list itself is in the context (`c.best`), while its spellings
// are here; an HeBest's `slot` joins the two, so sorting moves the small records and leaves the
// texts in place.
struct Suggestion {
    HeContext& c;
    const uint8_t* word = nullptr;  // the input
    size_t length = 0;
    uint8_t texts[kHeMaxSuggestions][kHeSuggestionSize] = {};  // referenced by the best list
};

// Equal penalties fall back to the byte order of the texts, which makes the ranking independent of
// the order in which suggestions were entered.
bool Before(const Suggestion& s, const HeBest& x, const HeBest& y) {
    if (x.penalty != y.penalty) return x.penalty < y.penalty;
    return std::strcmp(reinterpret_cast<const char*>(s.texts[x.slot]), reinterpret_cast<const char*>(s.texts[y.slot])) < 0;
}

void Sort(Suggestion& s) {
    HeContext& c = s.c;
    std::stable_sort(c.best, c.best + c.bestCount, [&](const HeBest& x, const HeBest& y) { return Before(s, x, y); });
}

// Enters a text with its penalty; a full list replaces its last record
// when the new penalty is lower than some record's.
void AddBest(Suggestion& s, const uint8_t* text, size_t n, uint8_t penalty) {
    HeContext& c = s.c;
    if (n == 0 || n >= kHeSuggestionSize) return;  // does not fit a slot
    for (uint16_t i = 0; i < c.bestCount; ++i) {
        const uint8_t* t = s.texts[c.best[i].slot];
        // A spelling is listed once, with its lowest penalty: a text held at 12 that comes again
        // with 7 moves up to 7, and one that comes again with 15 changes nothing.
        if (Length(t, kHeSuggestionSize) == n && std::memcmp(t, text, n) == 0) {
            if (penalty < c.best[i].penalty) {
                c.best[i].penalty = penalty;
                Sort(s);
            }
            return;
        }
    }
    uint8_t slot = 0;
    // While the list grows, the slot number is the old count, so slots 0 to bestCount - 1 are each
    // owned by exactly one record, however the records are sorted. The capacity never exceeds
    // kHeMaxSuggestions, which keeps the slot inside `texts`.
    if (c.bestCount < c.bestCapacity) {
        slot = static_cast<uint8_t>(c.bestCount);
        c.best[c.bestCount++] = HeBest{penalty, slot};
    } else {
        bool higher = false;
        // Only a strictly lower penalty gets into a full list. If the worst record has 12, a new
        // 12 is dropped and a new 11 takes its place.
        for (uint16_t i = 0; i < c.bestCount; ++i) higher = higher || c.best[i].penalty > penalty;
        if (!higher || c.bestCount == 0) return;
        // The list is kept sorted, so the last record is the worst one; its slot passes to the new
        // text, which overwrites the old one.
        HeBest& last = c.best[c.bestCount - 1];
        last.penalty = penalty;
        slot = last.slot;
    }
    std::memcpy(s.texts[slot], text, n);
    s.texts[slot][n] = 0;
    Sort(s);
}

// Adds up the penalty of a reading, lower being better. For example, a kind 0 reading of the
// input's length, with an empty prefix, '9' in f7 and no '2' in f4, gets 5 for its kind and 3 for
// the prefix test, 8 in all.
uint8_t Score(const Suggestion& s, const HeRecord& r) {
    unsigned penalty = 0;
    const size_t n = Length(r.written, kHeTextSize);
    const size_t d = n > s.length ? n - s.length : s.length - n;
    // One letter more or less costs nothing; a difference of 2 costs 22 and of 3 costs 23.
    if (d >= 2) penalty += static_cast<unsigned>(d) + 20;
    // An empty prefix counts as different as well, because the input has at least one letter.
    if (r.prefix[0] != s.word[0]) penalty += 3;
    const uint8_t f4 = r.features[3], f5 = r.features[4], f7 = r.features[6];
    switch (r.kind) {
    case 0:
    case 11: penalty += 5; break;
    case 1:
        penalty += 3;
        if (f5 == '3') penalty += 20;
        // Together with the general f7 charge below, this makes at least 3 + 30 + 3 = 36, above
        // kCutPenalty, so such a reading is returned only if it ranks first.
        if (f7 != '9') penalty += 30;
        break;
    case 2: penalty += 1; break;
    case 3:
        penalty += 2;
        if (f4 == '2') penalty += 20;
        break;
    case 4: penalty += 7; break;
    case 5: penalty += 4; break;
    case 7: penalty += 8; break;
    case 8: penalty += 9; break;
    case 9: penalty += 6; break;
    case 10: penalty += 10; break;
    case 12: penalty += 11; break;
    default: break;
    }
    // These two apply to every kind, on top of the charges in the switch: a kind 3 reading with
    // '2' in f4 pays 20 there and 2 here.
    if (f7 != '9') penalty += 3;
    if (f4 == '2') penalty += 2;
    const uint8_t* p = r.prefix;
    const size_t pn = Length(p, kHeTextSize);
    // A single letter that is not named below adds nothing, whereas an unlisted prefix of two
    // letters costs 10 and one of three costs 20.
    if (pn == 1) {
        if (p[0] == kHeShin || p[0] == kHeHe || p[0] == kHeVav || p[0] == kHeLamed || p[0] == kHeBet) penalty += 2;
        else if (p[0] == kHeMem) penalty += 3;
        else if (p[0] == kHeKaf) penalty += 10;
    } else if (pn == 2) {
        const bool pair = (p[0] == kHeVav && p[1] == kHeHe) || (p[0] == kHeKaf && p[1] == kHeShin) ||
                          (p[0] == kHeVav && p[1] == kHeShin) || (p[0] == kHeMem && p[1] == kHeHe);
        penalty += pair ? 4 : 10;
    } else if (pn == 3) {
        penalty += p[0] == kHeVav && p[1] == kHeKaf && p[2] == kHeShin ? 4 : 20;
    } else if (pn >= 4) {
        penalty += 30;
    }
    // Held at 255, since a wrap in the byte would turn a very bad reading into a good one.
    return static_cast<uint8_t>(penalty < 255 ? penalty : 255);
}

void Consider(Suggestion& s, const HeRecord& r) {
    const size_t n = Length(r.written, kHeTextSize);
    // An edit may lead back to the input, for instance by swapping two equal letters; the word is
    // not suggested for itself.
    if (n == s.length && std::memcmp(r.written, s.word, n) == 0) return;
    AddBest(s, r.written, n, Score(s, r));
}

// Command 3 in `mode` on a copy of `word`.
uint16_t Analyse(HeContext& c, const uint8_t* word, size_t n, uint16_t mode, HeResultArea& area) {
    // HeCheckWord takes a writable word, so it gets a copy; the input and the pool's text stay as
    // they are for later steps.
    uint8_t copy[kHeMaxWord];
    if (n == 0 || n >= kHeMaxWord) return kHeNotFound;
    std::memcpy(copy, word, n);
    copy[n] = 0;
    HeCommand command{mode, kHeAnalyse, 0, 0};
    // Areas are reused from word to word, so the readings of the previous one must be cleared.
    area.count = 0;
    return HeCheckWord(c, command, copy, area);
}

bool Found(uint16_t status) { return status == kHeFound || status == kHeReserved; }

// Splits the word into two known words; true when the split was at a
// final form (generation ends there).
bool TrySplits(Suggestion& s) {
    const size_t n = s.length;
    // Without a final form inside, the first part has at least two letters and the second at least
    // one: a five-letter word is tried after letters 2, 3 and 4.
    size_t from = 2, to = n - 1;
    bool atFinal = false;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (HeIsFinalForm(s.word[i])) {
            // A final form can only end a word, so the one possible split is right after it: with
            // one at index 2, only the split 3 is tried.
            from = to = i + 1;
            atFinal = true;
            break;
        }
    }
    for (size_t i = from; i <= to && i < n; ++i) {
        HeResultArea first, second;
        // The count is tested besides the status because the last record, count - 1, is read
        // below.
        if (!Found(Analyse(s.c, s.word, i, 2, first)) || first.count == 0) continue;
        if (!Found(Analyse(s.c, s.word + i, n - i, 2, second)) || second.count == 0) continue;
        uint8_t text[2 * kHeTextSize + 1];
        const uint8_t* a = first.records[first.count - 1].written;
        const uint8_t* b = second.records[second.count - 1].written;
        const size_t an = Length(a, kHeTextSize), bn = Length(b, kHeTextSize);
        std::memcpy(text, a, an);
        text[an] = kSpace;
        std::memcpy(text + an + 1, b, bn);
        if (an + 1 + bn < kHeSuggestionSize) AddBest(s, text, an + 1 + bn, kSplitPenalty);
    }
    return atFinal;
}

// Fills the pool stage by stage, while splits go straight into the best list. suggestMode 0 runs
// every stage, 2 stops after the confusions, and other values leave the confusions out. A poll
// that answers 0 ends the generation only: the words already in the pool are still looked up.
void Generate(Suggestion& s, const HeRequest& request, Pool& pool) {
    const uint8_t* w = s.word;
    const size_t n = s.length;
    auto go = [&]() { return request.poll == nullptr || request.poll(request.pollData) != 0; };
    uint8_t t[kHeMaxWord + 2];
    if (!go()) return;
    if (TrySplits(s)) return;
    if (n > kHeMaxLetters) return;
    auto with = [&](size_t i, uint8_t letter) {
        std::memcpy(t, w, n);
        t[i] = letter;
        pool.Try(t, n);
    };
    if (request.suggestMode == 0 || request.suggestMode == 2) {
        for (size_t i = 0; i < n; ++i) {
            // A character such as the gershayim has no row, and its index would fall outside the
            // table.
            if (!HeIsLetter(w[i])) continue;
            for (uint8_t sub : kConfusions[w[i] - kHeAlef]) {
                if (sub != 0) with(i, sub);
            }
        }
        if (request.suggestMode == 2) return;
    }
    if (!go()) return;
    for (size_t i = 0; i + 1 < n; ++i) {
        std::memcpy(t, w, n);
        // When the last letter is a final form, moving it inward makes a word that Try refuses.
        std::swap(t[i], t[i + 1]);
        pool.Try(t, n);
    }
    if (!go()) return;
    for (size_t at = 1; at <= n; ++at) {
        for (uint8_t letter : {kHeVav, kHeYod}) {
            // Inserting a letter before or after its equal gives the same text, so only the later
            // position is used. At `at` == n the letter is appended.
            if (at < n && w[at] == letter) continue;
            std::memcpy(t, w, at);
            t[at] = letter;
            std::memcpy(t + at + 1, w + at, n - at);
            pool.Try(t, n + 1);
        }
    }
    if (!go()) return;
    for (size_t i = 0; i < n; ++i) {
        if (!HeIsLetter(w[i])) continue;
        for (uint8_t sub : kReplacements[w[i] - kHeAlef]) {
            if (sub != 0) with(i, sub);
        }
    }
    if (!go()) return;
    for (size_t i = 0; i < n; ++i) {
        // Deleting either of two equal neighbours gives the same word; only the first of a run is
        // deleted.
        if (i > 0 && w[i] == w[i - 1]) continue;
        std::memcpy(t, w, i);
        std::memcpy(t + i, w + i + 1, n - i - 1);
        pool.Try(t, n - 1);
    }
    // Endings.
    std::memcpy(t, w, n);
    const uint8_t last = w[n - 1];
    if (last == kHeVav) {
        t[n] = kHeTav;
        pool.Try(t, n + 1);
    } else if (last == kHeHe) {
        t[n - 1] = kHeYod;
        t[n] = kHeTav;
        pool.Try(t, n + 1);
    } else {
        t[n] = kHeHe;
        pool.Try(t, n + 1);
    }
    if (n >= 2) {
        const uint8_t a = w[n - 2];
        std::memcpy(t, w, n);
        if (a == kHeYod && last == kHeTav) {
            t[n - 2] = kHeHe;
            // The two letters yod and tav give way to a single he, so the word becomes one letter
            // shorter.
            pool.Try(t, n - 1);
        } else if (a == kHeVav && last == kHeTav) {
            t[n - 2] = kHeYod;
            t[n - 1] = kHeFinalMem;
            pool.Try(t, n);
        } else if (a == kHeYod && last == kHeFinalMem) {
            t[n - 2] = kHeVav;
            t[n - 1] = kHeTav;
            pool.Try(t, n);
        }
    }
    // The gershayim before the last letter.
    std::memcpy(t, w, n - 1);
    t[n - 1] = kHeGershayim;
    t[n] = last;
    pool.Try(t, n + 1);
}

// Looks the pool's words up in the order of their keys and considers every
// reading of those found.
void CheckCandidates(Suggestion& s, Pool& pool) {
    struct Keyed {
        uint8_t key[kHeKeySize] = {};
        uint16_t index = 0;
    };
    Keyed order[kPoolWords];
    // The key is built from a copy whose last letter is regular, while the pool keeps the spelling
    // that is analysed. Pool words are never empty, so n - 1 is a valid index.
    for (size_t i = 0; i < pool.words; ++i) {
        uint8_t regular[kHeMaxWord];
        const uint8_t* w = pool.Word(i);
        const size_t n = Length(w, kHeMaxWord - 1);
        std::memcpy(regular, w, n);
        regular[n - 1] = HeRegularForm(regular[n - 1]);
        HeWordKey(regular, n, order[i].key);
        order[i].index = static_cast<uint16_t>(i);
    }
    std::stable_sort(order, order + pool.words,
                     [](const Keyed& x, const Keyed& y) { return std::memcmp(x.key, y.key, kHeKeySize) < 0; });
    // The order can affect the result: once the best list is full, a later reading does not
    // displace one of equal penalty.
    for (size_t k = 0; k < pool.words; ++k) {
        const uint8_t* w = pool.Word(order[k].index);
        HeResultArea& area = s.c.suggestAnalyses;
        if (!Found(Analyse(s.c, w, Length(w, kHeMaxWord - 1), 1, area))) continue;
        for (uint16_t r = 0; r < area.count; ++r) Consider(s, area.records[r]);
    }
}

}  // namespace

// Works in the context's suggestWord, best list and suggestAnalyses, so two runs must not share a
// context at the same time. An empty or unterminated word answers kHeNotFound, a run without
// results kHeNoSuggestion.
uint16_t HeSuggestCore(HeContext& c, HeRequest& request, HeResult& result) {
    result.count = 0;
    const size_t n = Length(request.word, kHeMaxWord);
    if (n == 0 || n >= kHeMaxWord) return kHeNotFound;
    std::memcpy(c.suggestWord, request.word, n);
    c.suggestWord[n] = 0;
    c.bestCount = 0;
    // Zero or a value too large means the full kHeMaxSuggestions; a request for 5 keeps 5.
    c.bestCapacity = request.capacity > 0 && request.capacity < kHeMaxSuggestions ? request.capacity
                                                                                  : static_cast<uint16_t>(kHeMaxSuggestions);
    Suggestion s{c, c.suggestWord, n, {}};
    // The alternative spellings of a known word.
    HeResultArea& area = c.suggestAnalyses;
    if (Found(Analyse(c, s.word, n, 0, area))) {
        for (uint16_t i = 0; i < area.count; ++i) {
            const HeRecord& r = area.records[i];
            if (r.marker != kHeMarkerAlternative) continue;
            bool seen = false;
            // A spelling is entered only at its first occurrence among the readings, whether or
            // not the earlier reading carries the marker.
            for (uint16_t j = 0; j < i; ++j) seen = seen || std::strcmp(reinterpret_cast<const char*>(area.records[j].written), reinterpret_cast<const char*>(r.written)) == 0;
            if (!seen) AddBest(s, r.written, Length(r.written, kHeTextSize), 0);
        }
    }
    Pool pool;
    Generate(s, request, pool);
    // This reuses the area that held the alternatives, so it must come after they have been
    // entered.
    CheckCandidates(s, pool);
    if (c.bestCount == 0) return kHeNoSuggestion;
    // The best suggestion is kept whatever its penalty. Penalties 8, 20, 31 give two results; 35,
    // 36 give one.
    uint16_t count = 1;
    while (count < c.bestCount && c.best[count].penalty < kCutPenalty) ++count;
    for (uint16_t i = 0; i < count; ++i) std::memcpy(result.suggestions[i], s.texts[c.best[i].slot], kHeSuggestionSize);
    result.count = count;
    return kHeFound;
}

// `length` counts letters without a terminator. Finding nothing is a success here: kHeNoSuggestion
// becomes kHeDone with *count 0. `slots` is written only when suggestions were found.
uint16_t HeSuggest(HeContext& c, const uint8_t* word, size_t length, uint32_t* count,
                   uint8_t slots[kHeMaxSuggestions][kHeSuggestionSize]) {
    *count = 0;
    if (word == nullptr || length < 2 || length > kHeMaxLetters) return kHeBadLength;
    HeRequest request{};
    std::memcpy(request.word, word, length);
    request.capacity = kHeMaxSuggestions;
    HeResult result{};
    const uint16_t status = HeDispatch(c, kHeSuggestWords, request, result);
    if (status == kHeNoSuggestion) return kHeDone;
    if (status != kHeFound) return status;
    *count = result.count;
    // All slots are copied, but only the first *count hold suggestions.
    std::memcpy(slots, result.suggestions, sizeof result.suggestions);
    return kHeDone;
}

}  // namespace nlp
