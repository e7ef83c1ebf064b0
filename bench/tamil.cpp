// The Tamil benchmark: the Tamil engine through NlpEntry code 1 against GNU
// Aspell with Debian's aspell-ta, on running text the converter never read
// (the Tamil message catalogues, tools/catalogue_words.py) and on
// misspellings of its words. What it adds to `coverage ta` (bench/coverage.cpp):
// the cost of a word a request beside that of batches, and how many
// one-edit misspellings each side lets through.
//
//   tamil ENGINE-DICTIONARY WORDS [--repeat N] [--batch N] [--edits N] [--seed N]
//         [--show N] [--answers FILE]
//
// WORDS: the running words, one a line in UTF-8. Queries: every distinct
// word, then --edits (default 5,000) misspellings, each one edit away (a
// letter or sign deleted, inserted, replaced, or two swapped) from a
// distinct word that Aspell accepts, and not itself a word Aspell accepts
// (so a misspelling, not another word). The queries go in UCS-2 through
// NLP_FN_VERIFY, as word records in batches of --batch and as one word a
// request, and in UTF-8 through aspell_speller_check(); the three runs are
// taken in turn in the measuring thread's processor time, --repeat rounds
// (5), and each side's best and worst round are reported. --answers
// writes every query and NlpEntry's status, a tab between, one a line (to
// compare two builds of the engine). Not part of the test suite.
#include <aspell.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench_common.h"
#include "tools/tamil_writer.h"
#include "tools/text_encoding.h"

namespace {

struct Options {
    int repeat = 5;
    size_t batch = 500;
    size_t edits = 5000;
    unsigned long long seed = 31;
    size_t show = 12;
    std::string answers;
};

struct Query {
    std::string utf8;
    std::string ucs2;  // big-endian
    size_t count{};    // running words; 0 for a misspelling
};

// The Tamil letters and signs an edit inserts or substitutes.
std::u32string EditLetters() {
    std::u32string out;
    for (char32_t c = 0x0B82; c <= 0x0BCD; ++c) {
        try {
            nlp::tools::TamilCodes(nlp::tools::EncodeUtf8(std::u32string(1, c)));
            out.push_back(c);
        } catch (const std::invalid_argument&) {
        }
    }
    return out;
}

std::string OneEditAway(const std::u32string& word, const std::u32string& letters, std::mt19937_64& rng) {
    for (;;) {
        std::u32string e = word;
        const char32_t letter = letters[bench::Below(rng, letters.size())];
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

class NlpTamil : public bench::BenchSession {
public:
    bool Verify(const std::vector<Query>& queries, size_t batch, std::vector<uint16_t>& answers) const {
        return VerifyInBatches(
            queries.size(), batch, NLP_CCSID_UCS2, [&](size_t i) -> const std::string& { return queries[i].ucs2; },
            answers);
    }
};

// The seconds of one side's rounds.
struct Rounds {
    std::vector<double> seconds;
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
};

// The lowest and highest ratio of the peer's time to ours over the rounds.
std::pair<double, double> RatioSpread(const Rounds& ours, const Rounds& peer) {
    double low = 0, high = 0;
    for (size_t i = 0; i < ours.seconds.size(); ++i) {
        const double r = peer.seconds[i] / ours.seconds[i];
        if (i == 0 || r < low) low = r;
        if (i == 0 || r > high) high = r;
    }
    return {low, high};
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc >= 5 && std::strcmp(argv[argc - 2], "--answers") == 0) {
        options.answers = argv[argc - 1];
        argc -= 2;
    }
    if (argc < 3 || !bench::ReadNumberOptions(argc, argv, 3,
                                               {bench::Number("--repeat", options.repeat),
                                                bench::Number("--batch", options.batch, UINT16_MAX),
                                                bench::Number("--edits", options.edits),
                                                bench::Number("--seed", options.seed),
                                                bench::Number("--show", options.show)})) {
        std::fprintf(stderr, "usage: tamil ENGINE-DICTIONARY WORDS [--repeat N] [--batch N] [--edits N] [--seed N]\n"
                             "             [--show N] [--answers FILE]\n");
        return 2;
    }
    AspellConfig* config = new_aspell_config();
    aspell_config_replace(config, "lang", "ta");
    aspell_config_replace(config, "encoding", "utf-8");
    AspellCanHaveError* made = new_aspell_speller(config);
    delete_aspell_config(config);
    if (aspell_error_number(made) != 0) {
        std::fprintf(stderr, "error: aspell: %s\n", aspell_error_message(made));
        return 1;
    }
    AspellSpeller* speller = to_aspell_speller(made);
    auto aspellCheck = [&](const std::string& utf8) {
        return aspell_speller_check(speller, utf8.data(), static_cast<int>(utf8.size())) == 1;
    };
    NlpTamil nlp;
    if (!nlp.Open(argv[1])) return 1;

    // The distinct running words, most frequent first.
    std::unordered_map<std::string, size_t> counts;
    size_t running = 0;
    {
        std::ifstream in(argv[2]);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            ++counts[line];
            ++running;
        }
    }
    std::vector<Query> queries;
    for (const auto& [text, n] : counts) {
        std::u32string decoded;
        if (!nlp::tools::DecodeUtf8(text, &decoded)) continue;
        queries.push_back({text, nlp::tools::Ucs2Bytes(text), n});
    }
    if (queries.empty()) {
        std::fprintf(stderr, "error: %s: no words\n", argv[2]);
        return 1;
    }
    std::sort(queries.begin(), queries.end(), [](const Query& a, const Query& b) {
        return a.count != b.count ? a.count > b.count : a.utf8 < b.utf8;
    });
    const size_t distinct = queries.size();
    // Misspellings of the words Aspell accepts.
    std::vector<std::u32string> accepted;
    for (const Query& q : queries) {
        std::u32string decoded;
        if (aspellCheck(q.utf8) && nlp::tools::DecodeUtf8(q.utf8, &decoded)) accepted.push_back(decoded);
    }
    const std::u32string letters = EditLetters();
    std::mt19937_64 rng(options.seed);
    std::unordered_set<std::string> seen;
    for (size_t tries = 0; !accepted.empty() && queries.size() - distinct < options.edits &&
                           tries < options.edits * 20;
         ++tries) {
        const std::string e = OneEditAway(accepted[bench::Below(rng, accepted.size())], letters, rng);
        if (counts.count(e) != 0 || aspellCheck(e) || !seen.insert(e).second) continue;
        queries.push_back({e, nlp::tools::Ucs2Bytes(e), 0});
    }

    std::vector<uint16_t> batched, single;
    std::vector<uint8_t> peer(queries.size());
    Rounds ours, oursSingle, aspell;
    for (int round = 0; round < options.repeat; ++round) {
        double start = bench::ThreadSeconds();
        if (!nlp.Verify(queries, options.batch, batched)) return 1;
        ours.seconds.push_back(bench::ThreadSeconds() - start);
        start = bench::ThreadSeconds();
        if (!nlp.Verify(queries, 1, single)) return 1;
        oursSingle.seconds.push_back(bench::ThreadSeconds() - start);
        start = bench::ThreadSeconds();
        for (size_t i = 0; i < queries.size(); ++i) peer[i] = aspellCheck(queries[i].utf8) ? 1 : 0;
        aspell.seconds.push_back(bench::ThreadSeconds() - start);
    }
    if (batched != single) {
        std::fprintf(stderr, "error: a word a request and batches answer differently\n");
        return 1;
    }

    size_t peerRunning = 0, bothRunning = 0, oursRunning = 0, oursEdits = 0, peerEdits = 0;
    std::vector<const Query*> oursOnly, peerOnly, editsLetThrough;
    for (size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        const bool accepts = batched[i] == NLP_RC_OK;
        if (i < distinct) {
            peerRunning += peer[i] ? q.count : 0;
            oursRunning += accepts ? q.count : 0;
            bothRunning += accepts && peer[i] ? q.count : 0;
            if (accepts && !peer[i]) oursOnly.push_back(&q);
            if (!accepts && peer[i]) peerOnly.push_back(&q);
        } else {
            oursEdits += accepts ? 1 : 0;
            peerEdits += peer[i];
            if (accepts) editsLetThrough.push_back(&q);
        }
    }
    auto share = [](size_t part, size_t whole) {
        return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    };
    auto list = [&](const char* title, const std::vector<const Query*>& words) {
        std::printf("  %s:", title);
        for (size_t k = 0; k < words.size() && k < options.show; ++k) {
            std::printf(" %s", words[k]->utf8.c_str());
            if (words[k]->count != 0) std::printf(" (%zu)", words[k]->count);
        }
        std::printf("\n");
    };
    const size_t edits = queries.size() - distinct;
    std::printf("Tamil: %s, %zu running words, %zu distinct; %zu misspellings (seed %llu); dictionary %s\n", argv[2],
                running, distinct, edits, options.seed, argv[1]);
    std::printf("  of the running words Aspell accepts, NlpEntry accepts %.1f%%; of NlpEntry's, Aspell %.1f%%\n",
                share(bothRunning, peerRunning), share(bothRunning, oursRunning));
    list("commonest words only NlpEntry accepts", oursOnly);
    list("commonest words only Aspell accepts", peerOnly);
    std::printf("  misspellings accepted: NlpEntry %zu (%.1f%%), Aspell %zu (none by construction)\n", oursEdits,
                share(oursEdits, edits), peerEdits);
    list("misspellings NlpEntry accepts", editsLetThrough);
    const double n = static_cast<double>(queries.size());
    const auto batchRatio = RatioSpread(ours, aspell);
    const auto singleRatio = RatioSpread(oursSingle, aspell);
    std::printf("  speed on the %zu queries, thread processor time, the three runs in turn, best of %d rounds\n"
                "  (ratio to Aspell: lowest .. highest of the rounds):\n",
                queries.size(), options.repeat);
    std::printf("    NlpEntry, batches of %zu:   %10.0f words/s, ratio %.2f .. %.2f\n", options.batch, n / ours.Best(),
                batchRatio.first, batchRatio.second);
    std::printf("    NlpEntry, a word a request: %10.0f words/s, ratio %.2f .. %.2f\n", n / oursSingle.Best(),
                singleRatio.first, singleRatio.second);
    std::printf("    aspell_speller_check():     %10.0f words/s\n", n / aspell.Best());
    if (!options.answers.empty()) {
        std::ofstream out(options.answers, std::ios::binary);
        for (size_t i = 0; i < queries.size(); ++i) out << queries[i].utf8 << '\t' << batched[i] << '\n';
        if (!out) {
            std::fprintf(stderr, "error: cannot write %s\n", options.answers.c_str());
            return 1;
        }
    }
    delete_aspell_speller(speller);
    return 0;
}
