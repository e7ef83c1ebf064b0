// The inflection-engine benchmark: a Czech dictionary whose engine section
// tools/hunspell_to_inflection wrote from Debian's hunspell-cs, reached
// through NlpEntry as a host reaches it, against Hunspell with the same
// cs_CZ files, on the distinct words of running text the converter never
// read (the Czech man pages of manpages-cs, tools/hu_man_tokens.py):
//   - verification (code 1): words per second one word a request and in
//     batches, against spell(), and how many of the words each side accepts;
//   - base forms (code 17) of the words both accept, against stem(): how
//     often our first base form is Hunspell's first stem, or one of them;
//   - suggestion (code 2) on one-edit misspellings of the words both accept
//     (a small letter of Czech deleted, inserted or put in place of one, or
//     two neighbours swapped) that neither accepts, against suggest(): how
//     often the word comes first or among the first five, by kind of edit.
// The sides run in turn (alternating rounds) in the processor time of the
// measuring thread; each part prints the best round of each side and the
// spread of the ratio over the rounds. Coverage of running words, with the
// commonest refusals, is the coverage benchmark's (bench/coverage.cpp).
// scripts/run-bench.sh inflection builds the data and runs it.
//
//   inflection DICTIONARY WORDS AFF DIC [--repeat N] [--batch N] [--suggestions N]
//              [--suggest-repeat N] [--seed N] [--show N]
//
// WORDS: the running words, one a line in UTF-8.
#include <hunspell.hxx>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_common.h"

namespace {

constexpr uint16_t kLatin2 = 912;  // ISO 8859-2, the letters of the engine section

struct Options {
    int repeat = 5;
    size_t batch = 500;
    size_t suggestions = 300;
    int suggestRepeat = 2;
    uint64_t seed = 27;
    size_t show = 10;
};

struct Word {
    std::string latin;  // ISO 8859-2, as the host sends it
    std::string utf8;   // as Hunspell takes it
};

class Engine : public bench::BenchSession {
public:
    bool Verify(const std::vector<Word>& words, size_t batch, std::vector<uint16_t>& answers) const {
        return VerifyInBatches(
            words.size(), batch, kLatin2, [&](size_t i) -> const std::string& { return words[i].latin; }, answers,
            NLP_LANG_CZECH);
    }

    // Code 17 on one word: the first base form of each record.
    bool BaseForms(const std::string& latin, std::vector<std::string>& out) {
        return FirstBaseForms(latin, kLatin2, NLP_LANG_CZECH, &out);
    }
};

// Times `runs` in turn, `repeat` rounds, in the thread's processor time:
// seconds[k][round].
bool Rounds(int repeat, const std::vector<std::function<bool()>>& runs, std::vector<std::vector<double>>& seconds) {
    seconds.assign(runs.size(), {});
    for (int i = 0; i < repeat; ++i) {
        for (size_t k = 0; k < runs.size(); ++k) {
            const double start = bench::ThreadSeconds();
            if (!runs[k]()) return false;
            seconds[k].push_back(bench::ThreadSeconds() - start);
        }
    }
    return true;
}

double Best(const std::vector<double>& s) { return *std::min_element(s.begin(), s.end()); }

// "best N/s, ratio best R (spread LOW-HIGH over the rounds)" of our side
// against the peer's, `n` items a round.
void PrintSpeed(const char* what, size_t n, const std::vector<double>& ours, const std::vector<double>& peer) {
    double low = 0, high = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double ratio = peer[i] / ours[i];
        low = i == 0 ? ratio : std::min(low, ratio);
        high = i == 0 ? ratio : std::max(high, ratio);
    }
    const double count = static_cast<double>(n);
    std::printf("  %-28s NlpEntry %9.0f/s, Hunspell %9.0f/s, ratio %.2f (rounds %.2f-%.2f)\n", what,
                count / Best(ours), count / Best(peer), Best(peer) / Best(ours), low, high);
}

const char* const kEditKinds[4] = {"deletion", "insertion", "substitution", "swap"};

// One edit of `w` with a letter of `alphabet` (ISO 8859-2 bytes); *kind
// says which. The result differs from the word.
std::string OneEdit(const std::string& w, const std::string& alphabet, std::mt19937_64& rng, int* kind) {
    for (;;) {
        std::string e = w;
        const char letter = alphabet[rng() % alphabet.size()];
        *kind = static_cast<int>(rng() % 4);
        switch (*kind) {
            case 0: e.erase(rng() % e.size(), 1); break;
            case 1: e.insert(e.begin() + static_cast<long>(rng() % (e.size() + 1)), letter); break;
            case 2: e[rng() % e.size()] = letter; break;
            default: {
                const size_t at = rng() % (e.size() - 1);
                std::swap(e[at], e[at + 1]);
            }
        }
        if (e != w) return e;
    }
}

bool ReadOptions(int argc, char** argv, Options& o) {
    return bench::ReadNumberOptions(argc, argv, 5,
                                    {bench::Number("--repeat", o.repeat), bench::Number("--batch", o.batch, UINT16_MAX),
                                     bench::Number("--suggestions", o.suggestions),
                                     bench::Number("--suggest-repeat", o.suggestRepeat), bench::Number("--seed", o.seed),
                                     bench::Number("--show", o.show)});
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc < 5 || !ReadOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: inflection DICTIONARY WORDS AFF DIC [--repeat N] [--batch N] [--suggestions N]\n"
                     "                  [--suggest-repeat N] [--seed N] [--show N]\n");
        return 2;
    }
    std::vector<Word> words;
    size_t running = 0;
    {
        std::ifstream in(argv[2]);
        std::unordered_set<std::string> seen;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            ++running;
            Word w{"", line};
            if (!seen.insert(line).second || !bench::Convert("ISO-8859-2", "UTF-8", line, &w.latin)) continue;
            words.push_back(std::move(w));
        }
    }
    if (words.empty()) {
        std::fprintf(stderr, "error: %s: no words ISO 8859-2 can write\n", argv[2]);
        return 1;
    }
    Engine engine;
    if (!engine.Open(argv[1])) return 1;
    Hunspell hunspell(argv[3], argv[4]);
    std::printf("inflection engine (%s) against Hunspell (%s) on %s: %zu running words, %zu distinct\n", argv[1],
                argv[4], argv[2], running, words.size());

    // ---- Verification.
    std::vector<uint16_t> single, batched;
    std::vector<uint8_t> peer(words.size());
    std::vector<std::vector<double>> t;
    if (!Rounds(options.repeat,
                {[&] { return engine.Verify(words, 1, single); },
                 [&] {
                     for (size_t i = 0; i < words.size(); ++i) peer[i] = hunspell.spell(words[i].utf8) ? 1 : 0;
                     return true;
                 },
                 [&] { return engine.Verify(words, options.batch, batched); }},
                t)) {
        return 1;
    }
    size_t ours = 0, theirs = 0, both = 0;
    std::vector<size_t> common;  // the words both accept
    for (size_t i = 0; i < words.size(); ++i) {
        const bool a = single[i] == NLP_RC_OK, b = peer[i] != 0;
        if (single[i] != batched[i]) {
            std::fprintf(stderr, "error: %s: %u one a request, %u in a batch\n", words[i].utf8.c_str(), single[i],
                         batched[i]);
            return 1;
        }
        ours += a;
        theirs += b;
        both += a && b;
        if (a && b) common.push_back(i);
    }
    std::printf("\nverification (code 1), %zu distinct words, best of %d:\n", words.size(), options.repeat);
    std::printf("  accepted: NlpEntry %zu, Hunspell %zu, both %zu\n", ours, theirs, both);
    PrintSpeed("one word a request", words.size(), t[0], t[1]);
    PrintSpeed("batches", words.size(), t[2], t[1]);

    // ---- Base forms of the words both accept.
    std::vector<std::vector<std::string>> bases(common.size()), stems(common.size());
    if (!Rounds(options.repeat,
                {[&] {
                     for (size_t k = 0; k < common.size(); ++k) {
                         if (!engine.BaseForms(words[common[k]].latin, bases[k])) return false;
                     }
                     return true;
                 },
                 [&] {
                     for (size_t k = 0; k < common.size(); ++k) stems[k] = hunspell.stem(words[common[k]].utf8);
                     return true;
                 }},
                t)) {
        return 1;
    }
    size_t first = 0, among = 0, none = 0, withStem = 0;
    for (size_t k = 0; k < common.size(); ++k) {
        if (stems[k].empty()) continue;
        ++withStem;
        if (bases[k].empty()) {
            ++none;
            continue;
        }
        std::string base;
        bench::Convert("UTF-8", "ISO-8859-2", bases[k][0], &base);
        first += base == stems[k][0];
        among += std::find(stems[k].begin(), stems[k].end(), base) != stems[k].end();
    }
    const double stemmed = withStem == 0 ? 1.0 : static_cast<double>(withStem);
    std::printf("\nbase forms (code 17) of the %zu words both accept, %zu with a Hunspell stem, best of %d:\n",
                common.size(), withStem, options.repeat);
    std::printf("  our first base form is Hunspell's first stem %.1f%%, one of its stems %.1f%%; none %zu\n",
                100.0 * static_cast<double>(first) / stemmed, 100.0 * static_cast<double>(among) / stemmed, none);
    PrintSpeed("one word a request", common.size(), t[0], t[1]);

    // ---- Suggestion on one-edit misspellings of words both accept.
    std::string alphabet = "abcdefghijklmnopqrstuvwxyz", accented;
    bench::Convert("ISO-8859-2", "UTF-8", "áčďéěíňóřšťúůýž", &accented);
    alphabet += accented;
    std::vector<size_t> lower;  // common words of three small letters or more
    for (size_t i : common) {
        const std::string& w = words[i].latin;
        if (w.size() >= 3 && std::all_of(w.begin(), w.end(), [&](char c) { return alphabet.find(c) != std::string::npos; })) {
            lower.push_back(i);
        }
    }
    struct Misspelling {
        Word typed;
        size_t meant = 0;
        int kind = 0;
    };
    std::vector<Misspelling> misspelt;
    std::mt19937_64 rng(options.seed);
    std::vector<uint16_t> answer;
    for (size_t tries = 0; !lower.empty() && misspelt.size() < options.suggestions && tries < 100 * options.suggestions;
         ++tries) {
        Misspelling m;
        m.meant = lower[rng() % lower.size()];
        m.typed.latin = OneEdit(words[m.meant].latin, alphabet, rng, &m.kind);
        if (!bench::Convert("UTF-8", "ISO-8859-2", m.typed.latin, &m.typed.utf8) || hunspell.spell(m.typed.utf8)) {
            continue;
        }
        if (!engine.Verify({m.typed}, 1, answer)) return 1;
        if (answer[0] != NLP_RC_OK) misspelt.push_back(std::move(m));
    }
    std::vector<std::vector<std::string>> offered(misspelt.size()), peerOffered(misspelt.size());
    if (!Rounds(options.suggestRepeat,
                {[&] {
                     for (size_t k = 0; k < misspelt.size(); ++k) {
                         if (!engine.SuggestFirstGroup(misspelt[k].typed.latin, kLatin2, offered[k])) return false;
                     }
                     return true;
                 },
                 [&] {
                     for (size_t k = 0; k < misspelt.size(); ++k) peerOffered[k] = hunspell.suggest(misspelt[k].typed.utf8);
                     return true;
                 }},
                t)) {
        return 1;
    }
    size_t top1[2] = {}, top5[2] = {}, kinds[4] = {}, kindTop5[4][2] = {};
    std::vector<std::string> misses;
    for (size_t k = 0; k < misspelt.size(); ++k) {
        const Misspelling& m = misspelt[k];
        const bool o1 = !offered[k].empty() && offered[k][0] == words[m.meant].latin;
        const bool p1 = !peerOffered[k].empty() && peerOffered[k][0] == words[m.meant].utf8;
        const bool o5 = bench::InTop(offered[k], words[m.meant].latin), p5 = bench::InTop(peerOffered[k], words[m.meant].utf8);
        top1[0] += o1;
        top1[1] += p1;
        top5[0] += o5;
        top5[1] += p5;
        ++kinds[m.kind];
        kindTop5[m.kind][0] += o5;
        kindTop5[m.kind][1] += p5;
        if (!o5 && misses.size() < options.show) {
            std::string line = words[m.meant].utf8 + " -> " + m.typed.utf8 + ":";
            for (const std::string& c : offered[k]) {
                std::string u;
                bench::Convert("UTF-8", "ISO-8859-2", c, &u);
                line += " " + u;
            }
            misses.push_back(line);
        }
    }
    const double n = misspelt.empty() ? 1.0 : static_cast<double>(misspelt.size());
    std::printf("\nsuggestion (code 2), %zu one-edit misspellings of %zu words both accept (seed %llu), best of %d:\n",
                misspelt.size(), lower.size(), static_cast<unsigned long long>(options.seed), options.suggestRepeat);
    std::printf("  the word first: NlpEntry %.1f%%, Hunspell %.1f%%; among the first five: NlpEntry %.1f%%, "
                "Hunspell %.1f%%\n",
                100.0 * static_cast<double>(top1[0]) / n, 100.0 * static_cast<double>(top1[1]) / n,
                100.0 * static_cast<double>(top5[0]) / n, 100.0 * static_cast<double>(top5[1]) / n);
    for (int k = 0; k < 4; ++k) {
        const double c = kinds[k] == 0 ? 1.0 : static_cast<double>(kinds[k]);
        std::printf("    %-12s %4zu: among the first five NlpEntry %5.1f%%, Hunspell %5.1f%%\n", kEditKinds[k], kinds[k],
                    100.0 * static_cast<double>(kindTop5[k][0]) / c, 100.0 * static_cast<double>(kindTop5[k][1]) / c);
    }
    if (!misspelt.empty()) PrintSpeed("one word a request", misspelt.size(), t[0], t[1]);
    if (!misses.empty()) std::printf("  not among our first five (word -> typed: what we offer):\n");
    for (const std::string& line : misses) std::printf("    %s\n", line.c_str());
    return 0;
}
