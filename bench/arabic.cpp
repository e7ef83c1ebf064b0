// The Arabic benchmark: the Arabic engine through NlpEntry (code page 1256)
// against Hunspell with Debian's ar.aff and ar.dic, on running text that the
// converter never read and on misspellings made from it.
//
//   arabic AFF DIC ENGINE-DICTIONARY WORDS [--misspellings N] [--batch N]
//          [--repeat N] [--seed N] [--show N]
//
// WORDS is running text, one word a line (scripts/run-bench.sh arabic gives
// the Arabic message catalogues of /usr/share/locale through
// tools/catalogue_words.py). Its distinct Arabic words, and N misspellings
// (20,000: a running word Hunspell accepts, drawn by its running count, one
// edit away: a letter deleted, inserted, replaced or two swapped; kept when
// Hunspell refuses it and the text does not hold it), go through
// NLP_FN_VERIFY in batches of word records and through spell(), the two
// sides in turn (--repeat rounds, 5) in the measuring thread's processor
// time: words per second, best and slowest round of each, and the ratio of
// the bests. Quality: of the running words Hunspell accepts, the share we
// accept, and of ours the share Hunspell accepts (counting running words),
// with the commonest words of each difference; of the misspellings, the
// share we refuse too, with samples of those we accept. Memory: heap taken
// by each loaded dictionary. Not part of the test suite.
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench_common.h"
#include "tools/arabic_writer.h"

namespace {

const std::u32string kLetters = U"ءإأؤئابةتثجحخدذرزسشصضطظعغفقكلمنهوىيآ";

// One random edit of an Arabic word, different from it.
std::string OneEditAway(const std::string& utf8, std::mt19937_64& rng) {
    const std::u32string word = nlp::tools::DecodeUtf8(utf8);
    for (;;) {
        std::u32string e = word;
        const char32_t letter = kLetters[bench::Below(rng, kLetters.size())];
        switch (bench::Below(rng, 4)) {
            case 0:
                if (e.size() < 2) continue;
                e.erase(bench::Below(rng, e.size()), 1);
                break;
            case 1: e.insert(e.begin() + static_cast<long>(bench::Below(rng, e.size() + 1)), letter); break;
            case 2: e[bench::Below(rng, e.size())] = letter; break;
            default: {
                if (e.size() < 2) continue;
                const size_t at = bench::Below(rng, e.size() - 1);
                std::swap(e[at], e[at + 1]);
                break;
            }
        }
        if (e != word) return nlp::tools::EncodeUtf8(e);
    }
}

struct Options {
    size_t misspellings = 20000;
    size_t batch = 500;
    int repeat = 5;
    unsigned long long seed = 28;
    size_t show = 15;
};

struct Query {
    std::string utf8;
    std::string cp1256;
    size_t running = 0;  // occurrences in the text; 0 for a misspelling
};

class NlpArabic : public bench::BenchSession {
public:
    bool Verify(const std::vector<Query>& queries, size_t batch, std::vector<uint16_t>& answers) const {
        return VerifyInBatches(queries.size(), batch, 1256,
                               [&](size_t i) -> const std::string& { return queries[i].cp1256; }, answers);
    }
};

bool ParseOptions(int argc, char** argv, Options& o) {
    return bench::ReadNumberOptions(argc, argv, 5,
                                    {bench::Number("--misspellings", o.misspellings),
                                     bench::Number("--batch", o.batch, UINT16_MAX),
                                     bench::Number("--repeat", o.repeat),
                                     bench::Number("--seed", o.seed),
                                     bench::Number("--show", o.show)});
}

double Percent(size_t part, size_t whole) { return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole); }

// The commonest of `words` (by running count), up to `show`.
void PrintCommonest(const char* title, std::vector<const Query*> words, size_t show) {
    std::sort(words.begin(), words.end(), [](const Query* a, const Query* b) {
        return a->running != b->running ? a->running > b->running : a->utf8 < b->utf8;
    });
    std::printf("  %s:", title);
    for (size_t i = 0; i < words.size() && i < show; ++i) {
        if (words[i]->running > 0) {
            std::printf(" %s (%zu)", words[i]->utf8.c_str(), words[i]->running);
        } else {
            std::printf(" %s", words[i]->utf8.c_str());
        }
    }
    std::printf("%s\n", words.empty() ? " none" : "");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc < 5 || !ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: arabic AFF DIC ENGINE-DICTIONARY WORDS [--misspellings N] [--batch N] [--repeat N]\n"
                     "              [--seed N] [--show N]\n");
        return 2;
    }
    const std::string aff = argv[1], dic = argv[2], compiled = argv[3];
    size_t heap = bench::HeapInUse();
    auto hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    const size_t hunMemory = bench::HeapInUse() - heap;
    heap = bench::HeapInUse();
    NlpArabic nlp;
    if (!nlp.Open(compiled)) return 1;
    const size_t nlpMemory = bench::HeapInUse() - heap;

    // The running words, by their counts.
    std::ifstream in(argv[4]);
    std::map<std::string, size_t> counts;
    std::string line;
    size_t running = 0;
    while (std::getline(in, line)) {
        if (!nlp::tools::IsArabicWord(line)) continue;
        ++counts[line];
        ++running;
    }
    if (counts.empty()) {
        std::fprintf(stderr, "error: %s holds no Arabic word\n", argv[4]);
        return 1;
    }
    std::vector<Query> queries;
    std::vector<std::string> accepted;  // by Hunspell, once per running occurrence
    for (const auto& [word, n] : counts) {
        queries.push_back({word, nlp::tools::ArabicCp1256(word), n});
        if (hunspell->spell(word)) accepted.insert(accepted.end(), n, word);
    }
    const size_t distinct = queries.size();
    std::mt19937_64 rng(options.seed);
    std::set<std::string> made;
    for (size_t tries = 0; made.size() < options.misspellings && !accepted.empty() && tries < 50 * options.misspellings;
         ++tries) {
        const std::string text = OneEditAway(accepted[bench::Below(rng, accepted.size())], rng);
        if (counts.count(text) != 0 || made.count(text) != 0 || hunspell->spell(text)) continue;
        made.insert(text);
        queries.push_back({text, nlp::tools::ArabicCp1256(text), 0});
    }
    std::printf("text %s: %zu running Arabic words, %zu distinct; %zu misspellings Hunspell refuses\n", argv[4],
                running, distinct, made.size());

    // Speed: the sides in turn, in thread processor time.
    std::vector<uint16_t> ours;
    std::vector<uint8_t> peer(queries.size());
    double nlpBest = 0, hunBest = 0, nlpWorst = 0, hunWorst = 0;
    for (int round = 0; round < options.repeat; ++round) {
        double nlpSeconds = 0, hunSeconds = 0;
        if (!bench::BestThreadSecondsInTurn(
                1, [&] { return nlp.Verify(queries, options.batch, ours); },
                [&] {
                    for (size_t i = 0; i < queries.size(); ++i) peer[i] = hunspell->spell(queries[i].utf8) ? 1 : 0;
                    return true;
                },
                &nlpSeconds, &hunSeconds)) {
            return 1;
        }
        nlpBest = round == 0 ? nlpSeconds : std::min(nlpBest, nlpSeconds);
        hunBest = round == 0 ? hunSeconds : std::min(hunBest, hunSeconds);
        nlpWorst = std::max(nlpWorst, nlpSeconds);
        hunWorst = std::max(hunWorst, hunSeconds);
    }
    const double n = static_cast<double>(queries.size());
    std::printf("\nspeed on %zu words (batches of %zu, %d rounds in turn, thread processor time):\n", queries.size(),
                options.batch, options.repeat);
    std::printf("  NlpEntry verify:  %10.0f words/s best, %10.0f slowest round\n", n / nlpBest, n / nlpWorst);
    std::printf("  Hunspell spell(): %10.0f words/s best, %10.0f slowest round\n", n / hunBest, n / hunWorst);
    std::printf("  ratio of the bests %.2f (of the slowest rounds %.2f)\n", hunBest / nlpBest, hunWorst / nlpWorst);

    // Quality.
    size_t both = 0, peerOnly = 0, oursOnly = 0, junk = 0;
    std::vector<const Query*> peerOnlyWords, oursOnlyWords, junkWords;
    size_t other = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        const bool we = ours[i] == NLP_RC_OK;
        if (!we && ours[i] != NLP_RC_NOT_FOUND) ++other;
        if (q.running == 0) {
            if (we) {
                ++junk;
                junkWords.push_back(&q);
            }
            continue;
        }
        if (we && peer[i]) both += q.running;
        if (!we && peer[i]) {
            peerOnly += q.running;
            peerOnlyWords.push_back(&q);
        }
        if (we && !peer[i]) {
            oursOnly += q.running;
            oursOnlyWords.push_back(&q);
        }
    }
    std::printf("\nrunning words: Hunspell accepts %zu, NlpEntry %zu\n", both + peerOnly, both + oursOnly);
    std::printf("  of those Hunspell accepts, NlpEntry accepts %.1f%%\n", Percent(both, both + peerOnly));
    std::printf("  of those NlpEntry accepts, Hunspell accepts %.1f%%\n", Percent(both, both + oursOnly));
    PrintCommonest("commonest words only Hunspell accepts", peerOnlyWords, options.show);
    PrintCommonest("commonest words only NlpEntry accepts", oursOnlyWords, options.show);
    std::printf("misspellings: NlpEntry refuses %.1f%% of the %zu Hunspell refuses\n", Percent(made.size() - junk, made.size()),
                made.size());
    PrintCommonest("accepted misspellings", junkWords, options.show);
    if (other > 0) std::printf("  %zu words answered with another status\n", other);
    std::printf("\nmemory: NlpEntry dictionary %zu heap bytes (file %zu bytes); Hunspell %zu heap bytes (files %zu bytes)\n",
                nlpMemory, bench::FileSize(compiled), hunMemory, bench::FileSize(aff) + bench::FileSize(dic));
    return 0;
}
