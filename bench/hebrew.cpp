// The Hebrew benchmark: the Hebrew speller through NlpEntry (code page 862)
// on the section tools/hspell_to_lexicon writes from Debian hspell's word
// list, against hspell itself (libhspell: hspell_check_word and
// hspell_trycorrect) on the same words.
//
//   hebrew ENGINE-DICTIONARY FORMS [--lookups N] [--misspellings N] [--batch N]
//          [--repeat N] [--seed N] [--show N]
//
// Verification: N lookups (1,000,000), 80% hspell's forms, half of them
// with a prefix combination that hspell accepts on them, and 20% one edit
// away from a form (a letter deleted, inserted, replaced or two swapped):
// lookups per second of each (best of --repeat), the ratio and the
// disagreements by class. Suggestion: --misspellings words (2,000), one
// edit away from a form and refused by hspell: words per second, the ratio,
// top-1 and top-5. Memory: heap taken by each. Not part of the test suite.
extern "C" {
#include <hspell.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench_common.h"

namespace {

const char* const kPrefixes[] = {"\x85", "\x84", "\x81", "\x8C", "\x8E", "\x99", "\x85\x84", "\x85\x81", "\x8B\x99",
                                 "\x85\x99", "\x8E\x84", "\x85\x8C"};

std::string ToIso(const std::string& cp862) {
    std::string out = cp862;
    for (char& c : out) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x80 && b <= 0x9A) c = static_cast<char>(b - 0x80 + 0xE0);
    }
    return out;
}

bool IsFinal(uint8_t c) { return c == 0x8A || c == 0x8D || c == 0x8F || c == 0x93 || c == 0x95; }

// One random edit of a word, different from it and with final forms only
// at its end.
std::string OneEditAway(const std::string& word, std::mt19937_64& rng) {
    for (;;) {
        std::string e = word;
        uint8_t letter = static_cast<uint8_t>(0x80 + bench::Below(rng, 27));
        switch (bench::Below(rng, 4)) {
            case 0:
                if (e.size() < 3) continue;
                e.erase(bench::Below(rng, e.size()), 1);
                break;
            case 1: e.insert(e.begin() + static_cast<long>(bench::Below(rng, e.size() + 1)), static_cast<char>(letter)); break;
            case 2: e[bench::Below(rng, e.size())] = static_cast<char>(letter); break;
            default: {
                const size_t at = bench::Below(rng, e.size() - 1);
                std::swap(e[at], e[at + 1]);
                break;
            }
        }
        bool ok = e != word && e.size() >= 2 && e.size() <= 19;
        for (size_t i = 0; ok && i + 1 < e.size(); ++i) ok = !IsFinal(static_cast<uint8_t>(e[i]));
        if (ok) return e;
    }
}

struct Options {
    size_t lookups = 1000000;
    size_t misspellings = 2000;
    size_t batch = 500;
    int repeat = 3;
    unsigned long long seed = 29;
    size_t show = 12;
};

struct Query {
    std::string cp862;
    std::string iso;
    bool fromList{};
    std::string intended;  // CP862
};

class NlpHebrew : public bench::BenchSession {
public:
    bool Verify(const std::vector<Query>& queries, size_t batch, std::vector<uint16_t>& answers) const {
        return VerifyInBatches(queries.size(), batch, 862,
                               [&](size_t i) -> const std::string& { return queries[i].cp862; }, answers);
    }
};

bool ParseOptions(int argc, char** argv, Options& o) {
    return bench::ReadNumberOptions(argc, argv, 3,
                                    {bench::Number("--lookups", o.lookups),
                                     bench::Number("--misspellings", o.misspellings),
                                     bench::Number("--batch", o.batch, UINT16_MAX),
                                     bench::Number("--repeat", o.repeat),
                                     bench::Number("--seed", o.seed),
                                     bench::Number("--show", o.show)});
}

std::string Hex(const std::string& s) {
    std::string out;
    char b[4];
    for (char c : s) {
        std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned>(static_cast<uint8_t>(c)));
        out += b;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc < 3 || !ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: hebrew ENGINE-DICTIONARY FORMS [--lookups N] [--misspellings N] [--batch N]\n"
                     "              [--repeat N] [--seed N] [--show N]\n");
        return 2;
    }
    const std::string compiled = argv[1];
    size_t heap = bench::HeapInUse();
    struct dict_radix* hspell = nullptr;
    if (hspell_init(&hspell, HSPELL_OPT_DEFAULT) != 0) {
        std::fprintf(stderr, "error: hspell_init failed\n");
        return 1;
    }
    const size_t hspellMemory = bench::HeapInUse() - heap;
    heap = bench::HeapInUse();
    NlpHebrew nlp;
    if (!nlp.Open(compiled)) return 1;
    const size_t nlpMemory = bench::HeapInUse() - heap;
    auto accepts = [&](const std::string& iso) {
        int prefix = 0;
        return hspell_check_word(hspell, iso.c_str(), &prefix) == 1;
    };

    std::ifstream in(argv[2], std::ios::binary);
    std::set<std::string> unique;
    std::string line;
    size_t read = 0;
    while (std::getline(in, line)) {
        ++read;
        if (line.size() >= 2 && line.size() <= 15) unique.insert(line);
    }
    const std::vector<std::string> forms(unique.begin(), unique.end());
    if (forms.empty()) {
        std::fprintf(stderr, "error: no forms in %s\n", argv[2]);
        return 1;
    }
    std::printf("forms: %zu lines, %zu distinct forms of 2 to 15 letters\n", read, forms.size());

    std::mt19937_64 rng(options.seed);
    std::vector<Query> queries;
    queries.reserve(options.lookups);
    size_t prefixed = 0;
    for (size_t i = 0; i < options.lookups; ++i) {
        const std::string& form = forms[bench::Below(rng, forms.size())];
        const bool fromList = bench::Below(rng, 10) < 8;
        std::string text = fromList ? form : OneEditAway(form, rng);
        if (fromList && bench::Below(rng, 2) == 0) {
            const std::string withPrefix = kPrefixes[bench::Below(rng, std::size(kPrefixes))] + form;
            if (withPrefix.size() <= 19 && accepts(ToIso(withPrefix))) {
                text = withPrefix;
                ++prefixed;
            }
        }
        queries.push_back({text, ToIso(text), fromList, form});
    }
    std::vector<uint16_t> nlpAnswers;
    const double nlpSeconds = bench::BestSeconds(options.repeat, [&] { return nlp.Verify(queries, options.batch, nlpAnswers); });
    if (nlpSeconds < 0) return 1;
    std::vector<uint8_t> hspellAnswers(queries.size());
    const double hspellSeconds = bench::BestSeconds(options.repeat, [&] {
        for (size_t i = 0; i < queries.size(); ++i) hspellAnswers[i] = accepts(queries[i].iso) ? 1 : 0;
        return true;
    });
    const double nlpRate = static_cast<double>(queries.size()) / nlpSeconds;
    const double hspellRate = static_cast<double>(queries.size()) / hspellSeconds;
    std::printf("\nverification: %zu lookups (80%% forms, %zu of them prefixed; 20%% one edit away), batches of %zu, seed %llu\n",
                queries.size(), prefixed, options.batch, options.seed);
    std::printf("NlpEntry verify:           %12.0f lookups/s  (best of %d: %.3f s)\n", nlpRate, options.repeat, nlpSeconds);
    std::printf("hspell_check_word():       %12.0f lookups/s  (best of %d: %.3f s)\n", hspellRate, options.repeat,
                hspellSeconds);
    std::printf("ratio NlpEntry / hspell: %.2f\n", nlpRate / hspellRate);
    bench::PrintDisagreements(queries, nlpAnswers, hspellAnswers, "hspell", "forms", options.show,
                              [](const Query& q) { return Hex(q.cp862); });

    // Suggestion on misspellings hspell refuses.
    std::vector<Query> misspelt;
    while (misspelt.size() < options.misspellings) {
        const std::string& form = forms[bench::Below(rng, forms.size())];
        const std::string text = OneEditAway(form, rng);
        if (accepts(ToIso(text))) continue;
        misspelt.push_back({text, ToIso(text), false, form});
    }
    size_t nlpTop1 = 0, nlpTop5 = 0, nlpNone = 0, hsTop1 = 0, hsTop5 = 0, hsNone = 0;
    std::vector<std::string> got;
    auto start = std::chrono::steady_clock::now();
    for (const Query& q : misspelt) {
        if (!nlp.SuggestFirstGroup(q.cp862, 862, got)) return 1;
        nlpNone += got.empty() ? 1 : 0;
        nlpTop1 += !got.empty() && got[0] == q.intended ? 1 : 0;
        nlpTop5 += bench::InTop(got, q.intended) ? 1 : 0;
    }
    const double nlpSuggest = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    for (const Query& q : misspelt) {
        struct corlist cl;
        corlist_init(&cl);
        hspell_trycorrect(hspell, q.iso.c_str(), &cl);
        hsNone += corlist_n(&cl) == 0 ? 1 : 0;
        const std::string intended = ToIso(q.intended);
        for (int k = 0; k < corlist_n(&cl) && k < 5; ++k) {
            if (intended == corlist_str(&cl, k)) {
                hsTop5 += 1;
                hsTop1 += k == 0 ? 1 : 0;
                break;
            }
        }
        corlist_free(&cl);
    }
    const double hsSuggest = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double n = static_cast<double>(misspelt.size());
    std::printf("\nsuggestion: %zu misspellings one edit away from a form, refused by hspell\n", misspelt.size());
    std::printf("NlpEntry suggest:      %9.0f words/s  top-1 %5.1f%%  top-5 %5.1f%%  none %zu\n", n / nlpSuggest,
                100.0 * static_cast<double>(nlpTop1) / n, 100.0 * static_cast<double>(nlpTop5) / n, nlpNone);
    std::printf("hspell_trycorrect():   %9.0f words/s  top-1 %5.1f%%  top-5 %5.1f%%  none %zu\n", n / hsSuggest,
                100.0 * static_cast<double>(hsTop1) / n, 100.0 * static_cast<double>(hsTop5) / n, hsNone);
    std::printf("ratio NlpEntry / hspell: %.2f\n", hsSuggest / nlpSuggest);
    std::printf("\nmemory: NlpEntry dictionary %zu heap bytes (file %zu bytes); hspell %zu heap bytes\n", nlpMemory,
                bench::FileSize(compiled), hspellMemory);
    return 0;
}
