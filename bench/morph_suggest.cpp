// The suggestion benchmark of the morphology engines: misspellings made
// from real words of a language's running text, through NlpEntry code 2 on
// the engine dictionary, against the field's peer (Hunspell's suggest() for
// Czech and Arabic, GNU Aspell for Tamil) on the same misspellings.
//
// The words are held aside from the text the coverage benchmark reads
// (scripts/run-bench.sh morph-suggest LANG builds the same data): distinct
// words of at least --min-letters characters that the peer accepts, taken
// in a seeded random order, each at most once. Each gets one edit - a
// deletion, an insertion, a substitution or a swap of two neighbours, the
// kinds in turn, at a random place, the letters inserted or substituted
// drawn from the letters of those words by their frequency - and the
// misspelling is kept only when the engine's code page can write it and
// both sides refuse it. Reports for each side top-1 and top-5 (the word
// that was misspelt first, or among the first five suggestions), the
// misspellings without suggestions, and the speed: suggestions per second
// in the measuring thread's processor time, the sides in turn, best and
// worst of --repeat rounds.
//
//   morph_suggest cs|ar ENGINE-DICTIONARY WORDS AFF DIC [options]
//   morph_suggest ta ENGINE-DICTIONARY WORDS [options]
//   options: --words N (1000) --seed N (42) --repeat N (3) --min-letters N (3) --show N (10)
//
// WORDS: the running words, one a line in UTF-8. Arabic words written with
// vowel marks or the elongation are left out: neither side gives them back.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "morph_bench.h"

namespace {

using Language = bench::MorphLanguage;

struct Options {
    size_t words = 1000;
    uint64_t seed = 42;
    int repeat = 3;
    size_t minLetters = 3;
    size_t show = 10;
};

// UTF-8 <-> code points, through iconv.
bool ToCodePoints(const std::string& utf8, std::u32string* out) {
    std::string bytes;
    if (!bench::Convert("UTF-32LE", "UTF-8", utf8, &bytes) || bytes.size() % 4 != 0) return false;
    out->clear();
    for (size_t i = 0; i < bytes.size(); i += 4) {
        out->push_back(static_cast<char32_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                                             static_cast<uint8_t>(bytes[i + 2]) << 16 |
                                             static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 3])) << 24));
    }
    return true;
}

std::string FromCodePoints(const std::u32string& text) {
    std::string bytes;
    for (char32_t c : text) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
    }
    std::string utf8;
    return bench::Convert("UTF-8", "UTF-32LE", bytes, &utf8) ? utf8 : std::string();
}

// An Arabic vowel mark (fathatan to sukun and the marks after it, the
// superscript alef) or the elongation.
bool IsArabicMark(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640; }

// One edit of `word` of kind `kind` (0 deletion, 1 insertion, 2
// substitution, 3 swap) at a random place, `letter()` drawing the letter
// inserted or substituted; empty when the kind does not apply.
template <typename Letter>
std::u32string Misspell(const std::u32string& word, int kind, std::mt19937_64& rng, Letter letter) {
    std::u32string m = word;
    const size_t n = word.size();
    switch (kind) {
        case 0:
            m.erase(bench::Below(rng, n), 1);
            break;
        case 1:
            m.insert(m.begin() + static_cast<long>(bench::Below(rng, n + 1)), letter());
            break;
        case 2:
            m[bench::Below(rng, n)] = letter();
            break;
        default: {
            const size_t at = bench::Below(rng, n - 1);
            std::swap(m[at], m[at + 1]);
            break;
        }
    }
    return m == word ? std::u32string() : m;
}

struct Case {
    std::string word;       // UTF-8, the word that was misspelt
    std::string misspelt;   // UTF-8
    std::string engine;     // the misspelling in the engine's code page
    bool weAccept{};        // NlpEntry accepts the word itself
    int kind{};
};

struct Tally {
    size_t top1 = 0, top5 = 0, none = 0, later = 0;  // later: found after the first five
    size_t top5OfOurs = 0;  // top-5 among the cases whose word NlpEntry accepts
    size_t top5ByKind[4] = {};
    void Count(const Case& c, const std::vector<std::string>& s) {
        if (s.empty()) ++none;
        if (!s.empty() && s[0] == c.word) ++top1;
        if (bench::InTop(s, c.word, 5)) {
            ++top5;
            ++top5ByKind[c.kind];
            if (c.weAccept) ++top5OfOurs;
        } else if (std::find(s.begin(), s.end(), c.word) != s.end()) {
            ++later;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const Language* language = argc >= 4 ? bench::FindMorphLanguage(argv[1]) : nullptr;
    const int first = language != nullptr && !language->aspell ? 6 : 4;
    if (language == nullptr || argc < first ||
        !bench::ReadNumberOptions(argc, argv, first,
                                  {bench::Number("--words", options.words), bench::Number("--seed", options.seed),
                                   bench::Number("--repeat", options.repeat),
                                   bench::Number("--min-letters", options.minLetters),
                                   bench::Number("--show", options.show)})) {
        std::fprintf(stderr,
                     "usage: morph_suggest cs|ar ENGINE-DICTIONARY WORDS AFF DIC [--words N] [--seed N] [--repeat N]\n"
                     "                     [--min-letters N] [--show N]\n"
                     "       morph_suggest ta ENGINE-DICTIONARY WORDS [options]\n");
        return 2;
    }
    const bool arabic = std::strcmp(language->name, "ar") == 0;
    size_t running = 0;
    const std::vector<bench::RunningWord> words = bench::ReadRunningWords(argv[3], &running);
    bench::MorphPeer peer;
    if (!peer.Open(*language, language->aspell ? nullptr : argv[4], language->aspell ? nullptr : argv[5])) return 1;
    bench::MorphEngine engine;
    if (!engine.Open(argv[2])) return 1;
    auto weAccept = [&](const std::string& text) {
        std::vector<uint16_t> answers;
        return engine.Verify({text}, *language, 1, answers) && answers[0] == NLP_RC_OK;
    };

    // The held-aside words: the peer accepts them, the code page writes
    // them, long enough for every edit.
    std::vector<std::u32string> held;
    std::vector<const bench::RunningWord*> heldWords;
    std::vector<std::pair<char32_t, size_t>> letters;  // a letter and its count in the held words
    for (const bench::RunningWord& w : words) {
        std::u32string points;
        std::string bytes;
        if (!ToCodePoints(w.utf8, &points) || points.size() < options.minLetters) continue;
        if (arabic && std::any_of(points.begin(), points.end(), IsArabicMark)) continue;
        if (!bench::Convert(language->charset, "UTF-8", w.utf8, &bytes) || !peer.Check(w.utf8)) continue;
        held.push_back(points);
        heldWords.push_back(&w);
        for (char32_t c : points) {
            auto at = std::find_if(letters.begin(), letters.end(), [c](const auto& l) { return l.first == c; });
            if (at == letters.end()) {
                letters.emplace_back(c, 1);
            } else {
                ++at->second;
            }
        }
    }
    if (held.empty()) {
        std::fprintf(stderr, "error: %s: no words the peer accepts\n", argv[3]);
        return 1;
    }
    std::vector<double> weights;
    for (const auto& l : letters) weights.push_back(static_cast<double>(l.second));
    std::mt19937_64 rng(options.seed);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    auto letter = [&] { return letters[pick(rng)].first; };

    std::vector<size_t> order(held.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<Case> cases;
    size_t kinds[4] = {}, refusedByPeer = 0, acceptedByUs = 0;
    for (size_t k = 0; k < order.size() && cases.size() < options.words; ++k) {
        const int kind = static_cast<int>(cases.size() % 4);
        const std::u32string m = Misspell(held[order[k]], kind, rng, letter);
        if (m.empty()) continue;
        Case c;
        c.word = heldWords[order[k]]->utf8;
        c.misspelt = FromCodePoints(m);
        c.kind = kind;
        if (c.misspelt.empty() || !bench::Convert(language->charset, "UTF-8", c.misspelt, &c.engine)) continue;
        if (peer.Check(c.misspelt)) {
            ++refusedByPeer;
            continue;
        }
        if (weAccept(c.engine)) {
            ++acceptedByUs;
            continue;
        }
        std::string wordBytes;
        c.weAccept = bench::Convert(language->charset, "UTF-8", c.word, &wordBytes) && weAccept(wordBytes);
        ++kinds[kind];
        cases.push_back(std::move(c));
    }
    size_t ourWords = 0;
    for (const Case& c : cases) ourWords += c.weAccept ? 1 : 0;
    std::printf("suggestions for %s: %zu misspellings (seed %llu) of %zu distinct words of %zu letters or more that "
                "%s accepts, from %s (%zu running words)\n",
                language->name, cases.size(), static_cast<unsigned long long>(options.seed), held.size(),
                options.minLetters, peer.Name(), argv[3], running);
    std::printf("  kinds: deletion %zu, insertion %zu, substitution %zu, swap %zu; left out: %zu the peer accepts, "
                "%zu NlpEntry accepts; NlpEntry accepts %zu of the %zu words (%.1f%%)\n",
                kinds[0], kinds[1], kinds[2], kinds[3], refusedByPeer, acceptedByUs, ourWords, cases.size(),
                bench::Share(ourWords, cases.size()));

    // The suggestions in UTF-8; each side's answers are kept from its
    // first round.
    std::vector<std::vector<std::string>> ours(cases.size()), theirs(cases.size());
    size_t failed = 0;
    bool firstRound = true;
    iconv_t back = iconv_open("UTF-8", language->charset);
    if (back == reinterpret_cast<iconv_t>(-1)) return 1;
    auto ourRound = [&] {
        std::vector<std::string> got;
        for (size_t i = 0; i < cases.size(); ++i) {
            if (!engine.Suggest(cases[i].engine, *language, got)) {
                if (firstRound) ++failed;
                got.clear();
            }
            if (!firstRound) continue;
            for (const std::string& s : got) ours[i].push_back(bench::Converted(back, s));
        }
        return true;
    };
    auto peerRound = [&] {
        for (size_t i = 0; i < cases.size(); ++i) {
            std::vector<std::string> got = peer.Suggest(cases[i].misspelt);
            if (firstRound) theirs[i] = std::move(got);
        }
        return true;
    };
    std::vector<double> ourTimes, peerTimes;
    for (int round = 0; round < options.repeat; ++round) {
        double start = bench::ThreadSeconds();
        ourRound();
        ourTimes.push_back(bench::ThreadSeconds() - start);
        start = bench::ThreadSeconds();
        peerRound();
        peerTimes.push_back(bench::ThreadSeconds() - start);
        firstRound = false;
    }
    iconv_close(back);

    Tally ourTally, peerTally;
    size_t ourFirstFive = 0, peerAcceptsOfThem = 0;  // our first five suggestions, and those the peer accepts
    for (size_t i = 0; i < cases.size(); ++i) {
        ourTally.Count(cases[i], ours[i]);
        peerTally.Count(cases[i], theirs[i]);
        for (size_t k = 0; k < ours[i].size() && k < 5; ++k) {
            ++ourFirstFive;
            peerAcceptsOfThem += peer.Check(ours[i][k]) ? 1 : 0;
        }
    }
    const double n = static_cast<double>(cases.size());
    auto rate = [n](double seconds) { return seconds > 0 ? n / seconds : 0.0; };
    const double ourBest = *std::min_element(ourTimes.begin(), ourTimes.end());
    const double ourWorst = *std::max_element(ourTimes.begin(), ourTimes.end());
    const double peerBest = *std::min_element(peerTimes.begin(), peerTimes.end());
    const double peerWorst = *std::max_element(peerTimes.begin(), peerTimes.end());
    std::printf("  %-9s top-1 %5.1f%%  top-5 %5.1f%%  (of the words it accepts %5.1f%%)  none %4zu  "
                "%8.0f suggestions/s (worst round %.0f)\n",
                "NlpEntry", bench::Share(ourTally.top1, cases.size()), bench::Share(ourTally.top5, cases.size()),
                bench::Share(ourTally.top5OfOurs, ourWords), ourTally.none, rate(ourBest), rate(ourWorst));
    std::printf("  %-9s top-1 %5.1f%%  top-5 %5.1f%%  %34s none %4zu  %8.0f suggestions/s (worst round %.0f)\n",
                peer.Name(), bench::Share(peerTally.top1, cases.size()), bench::Share(peerTally.top5, cases.size()), "",
                peerTally.none, rate(peerBest), rate(peerWorst));
    for (const Tally* t : {&ourTally, &peerTally}) {
        std::printf("  %-9s top-5 by kind: deletion %.1f%%, insertion %.1f%%, substitution %.1f%%, swap %.1f%%\n",
                    t == &ourTally ? "NlpEntry" : peer.Name(), bench::Share(t->top5ByKind[0], kinds[0]),
                    bench::Share(t->top5ByKind[1], kinds[1]), bench::Share(t->top5ByKind[2], kinds[2]),
                    bench::Share(t->top5ByKind[3], kinds[3]));
    }
    std::printf("  found after the first five: NlpEntry %.1f%%, %s %.1f%%; %s accepts %.1f%% of NlpEntry's first "
                "five suggestions (%zu)\n",
                bench::Share(ourTally.later, cases.size()), peer.Name(), bench::Share(peerTally.later, cases.size()), peer.Name(),
                bench::Share(peerAcceptsOfThem, ourFirstFive), ourFirstFive);
    std::printf("  speed ratio NlpEntry/%s (thread processor time, in turn, %d rounds): best %.2f, per round:",
                peer.Name(), options.repeat, peerBest / ourBest);
    for (size_t r = 0; r < ourTimes.size(); ++r) std::printf(" %.2f", peerTimes[r] / ourTimes[r]);
    std::printf("\n");
    if (failed != 0) std::printf("  code 2 failed on %zu misspellings (counted as no suggestions)\n", failed);
    // Misses of ours that the peer finds, with our first suggestions.
    size_t shown = 0;
    for (size_t i = 0; i < cases.size() && shown < options.show; ++i) {
        if (bench::InTop(ours[i], cases[i].word, 5) || !bench::InTop(theirs[i], cases[i].word, 5)) continue;
        std::printf("  missed: %s for %s%s:", cases[i].misspelt.c_str(), cases[i].word.c_str(),
                    cases[i].weAccept ? "" : " (NlpEntry refuses the word)");
        for (size_t k = 0; k < ours[i].size() && k < 5; ++k) std::printf(" %s", ours[i][k].c_str());
        std::printf("\n");
        ++shown;
    }
    return 0;
}
