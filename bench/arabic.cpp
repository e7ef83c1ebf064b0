// The Arabic benchmark: the Arabic engine through NlpEntry (code page 1256)
// against Hunspell with Debian's ar.aff and ar.dic, on the forms of the
// stems that tools/hunspell_to_arabic put into the engine section.
//
//   arabic AFF DIC ENGINE-DICTIONARY FORMS [--lookups N] [--misspellings N]
//          [--batch N] [--repeat N] [--seed N] [--show N]
//
// Verification: N lookups (1,000,000), 80% forms that Hunspell accepts and
// 20% one edit away from one (a letter deleted, inserted, replaced or two
// swapped), in batches of word records through NLP_FN_VERIFY and through
// spell(): lookups per second of each (best of --repeat), the ratio, and
// the disagreements by class. Suggestion: --misspellings words (2,000), each
// one edit away from a form and refused by Hunspell, through NLP_FN_SUGGEST
// and suggest(): words per second, the ratio, and how often the form is the
// first candidate and among the first five. Memory: heap taken by each
// loaded dictionary. Not part of the test suite.
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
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
    size_t lookups = 1000000;
    size_t misspellings = 2000;
    size_t batch = 500;
    int repeat = 3;
    unsigned long long seed = 28;
    size_t show = 12;
};

struct Query {
    std::string utf8;
    std::string cp1256;
    bool fromList{};
    std::string intended;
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
                                    {bench::Number("--lookups", o.lookups),
                                     bench::Number("--misspellings", o.misspellings),
                                     bench::Number("--batch", o.batch, UINT16_MAX),
                                     bench::Number("--repeat", o.repeat),
                                     bench::Number("--seed", o.seed),
                                     bench::Number("--show", o.show)});
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc < 5 || !ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: arabic AFF DIC ENGINE-DICTIONARY FORMS [--lookups N] [--misspellings N] [--batch N]\n"
                     "              [--repeat N] [--seed N] [--show N]\n");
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

    // The forms Hunspell accepts.
    std::ifstream in(argv[4]);
    std::set<std::string> unique;
    std::string line;
    size_t read = 0, refused = 0;
    while (std::getline(in, line)) {
        ++read;
        if (!nlp::tools::IsArabicWord(line) || unique.count(line) != 0) continue;
        if (!hunspell->spell(line)) {
            ++refused;
            continue;
        }
        unique.insert(line);
    }
    const std::vector<std::string> forms(unique.begin(), unique.end());
    if (forms.empty()) {
        std::fprintf(stderr, "error: no form of %s is an Arabic word Hunspell accepts\n", argv[4]);
        return 1;
    }
    std::printf("forms: %zu lines, %zu distinct Arabic forms Hunspell accepts, %zu it refuses\n", read, forms.size(),
                refused);

    std::mt19937_64 rng(options.seed);
    std::vector<Query> queries;
    queries.reserve(options.lookups);
    for (size_t i = 0; i < options.lookups; ++i) {
        const std::string& form = forms[bench::Below(rng, forms.size())];
        const bool fromList = bench::Below(rng, 10) < 8;
        const std::string text = fromList ? form : OneEditAway(form, rng);
        queries.push_back({text, nlp::tools::ArabicCp1256(text), fromList, form});
    }
    std::vector<uint16_t> nlpAnswers;
    const double nlpSeconds = bench::BestSeconds(options.repeat, [&] { return nlp.Verify(queries, options.batch, nlpAnswers); });
    if (nlpSeconds < 0) return 1;
    std::vector<uint8_t> hunAnswers(queries.size());
    const double hunSeconds = bench::BestSeconds(options.repeat, [&] {
        for (size_t i = 0; i < queries.size(); ++i) hunAnswers[i] = hunspell->spell(queries[i].utf8) ? 1 : 0;
        return true;
    });
    const double nlpRate = static_cast<double>(queries.size()) / nlpSeconds;
    const double hunRate = static_cast<double>(queries.size()) / hunSeconds;
    std::printf("\nverification: %zu lookups (80%% forms, 20%% one edit away), batches of %zu, seed %llu\n",
                queries.size(), options.batch, options.seed);
    std::printf("NlpEntry verify:  %12.0f lookups/s  (best of %d: %.3f s)\n", nlpRate, options.repeat, nlpSeconds);
    std::printf("Hunspell spell(): %12.0f lookups/s  (best of %d: %.3f s)\n", hunRate, options.repeat, hunSeconds);
    std::printf("ratio NlpEntry / Hunspell: %.2f\n", nlpRate / hunRate);
    bench::PrintDisagreements(queries, nlpAnswers, hunAnswers, "Hunspell", "forms", options.show,
                              [](const Query& q) { return q.utf8; });

    // Suggestion on misspellings Hunspell refuses.
    std::vector<Query> misspelt;
    while (misspelt.size() < options.misspellings) {
        const std::string& form = forms[bench::Below(rng, forms.size())];
        const std::string text = OneEditAway(form, rng);
        if (hunspell->spell(text)) continue;
        misspelt.push_back({text, nlp::tools::ArabicCp1256(text), false, form});
    }
    size_t nlpTop1 = 0, nlpTop5 = 0, nlpAny = 0, nlpNone = 0, hunTop1 = 0, hunTop5 = 0, hunNone = 0;
    std::vector<std::string> got;
    const bool debug = std::getenv("NLP_BENCH_MISSES") != nullptr;
    auto start = std::chrono::steady_clock::now();
    for (const Query& q : misspelt) {
        if (!nlp.SuggestFirstGroup(q.cp1256, 1256, got)) return 1;
        const std::string intended = nlp::tools::ArabicCp1256(q.intended);
        nlpNone += got.empty() ? 1 : 0;
        nlpTop1 += !got.empty() && got[0] == intended ? 1 : 0;
        nlpTop5 += bench::InTop(got, intended) ? 1 : 0;
        nlpAny += bench::InTop(got, intended, got.size()) ? 1 : 0;
        if (!bench::InTop(got, intended, got.size()) && debug) {
            std::printf("  miss %s (%s):", q.utf8.c_str(), q.intended.c_str());
            for (const std::string& g : got) std::printf(" %zu", g.size());
            std::printf("\n");
        }
    }
    const double nlpSuggest = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    for (const Query& q : misspelt) {
        got = hunspell->suggest(q.utf8);
        hunNone += got.empty() ? 1 : 0;
        hunTop1 += !got.empty() && got[0] == q.intended ? 1 : 0;
        hunTop5 += bench::InTop(got, q.intended) ? 1 : 0;
    }
    const double hunSuggest = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double n = static_cast<double>(misspelt.size());
    std::printf("\nsuggestion: %zu misspellings one edit away from a form, refused by Hunspell\n", misspelt.size());
    std::printf("NlpEntry suggest:   %9.0f words/s  top-1 %5.1f%%  top-5 %5.1f%%  none %zu  (among all: %.1f%%)\n",
                n / nlpSuggest, 100.0 * static_cast<double>(nlpTop1) / n, 100.0 * static_cast<double>(nlpTop5) / n,
                nlpNone, 100.0 * static_cast<double>(nlpAny) / n);
    std::printf("Hunspell suggest(): %9.0f words/s  top-1 %5.1f%%  top-5 %5.1f%%  none %zu\n", n / hunSuggest,
                100.0 * static_cast<double>(hunTop1) / n, 100.0 * static_cast<double>(hunTop5) / n, hunNone);
    std::printf("ratio NlpEntry / Hunspell: %.2f\n", hunSuggest / nlpSuggest);
    std::printf("\nmemory: NlpEntry dictionary %zu heap bytes (file %zu bytes); Hunspell %zu heap bytes (files %zu bytes)\n",
                nlpMemory, bench::FileSize(compiled), hunMemory, bench::FileSize(aff) + bench::FileSize(dic));
    return 0;
}
