// The inflection-engine benchmark: a Czech control block converted from
// Debian's hunspell-cs by tools/hunspell_to_inflection, against Hunspell
// with the same cs_CZ files, in one run on the same words:
//   - verification: lookups per second (80% converted forms, 20% one edit
//     away), the ratio and the disagreements;
//   - suggestion: suggestions per second on misspellings one edit away from
//     a converted form that neither side accepts, and how often the form
//     comes first or among the first five;
//   - base forms: agreement of the engine's first base form with Hunspell's
//     stem() on converted forms;
//   - the heap each side holds once loaded.
// The engine is called directly in its own letters (ISO 8859-2 bytes);
// Hunspell gets the UTF-8 spelling. scripts/run-bench.sh inflection builds
// the data and runs it.
//
//   inflection AFF DIC BLOCK FORMS [--lookups N] [--suggestions N] [--stems N] [--seed N]
#include <hunspell.hxx>
#include <iconv.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/session.h"
#include "bench/bench_common.h"
#include "morph/inf_data.h"
#include "morph/inflection.h"

namespace {

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Word {
    std::string latin;  // the engine's letters
    std::string utf8;
};

// One random edit with a letter of `alphabet`: delete, insert, substitute
// or swap two neighbours; the result differs from the word.
// The kinds of edit, for the suggestion's breakdown.
const char* const kEditKinds[4] = {"deletion", "insertion", "substitution", "swap"};

std::string OneEdit(const std::string& w, const std::string& alphabet, std::mt19937_64& rng, int* kind = nullptr) {
    for (;;) {
        std::string e = w;
        const char letter = alphabet[rng() % alphabet.size()];
        const int k = static_cast<int>(rng() % 4);
        if (kind != nullptr) *kind = k;
        switch (k) {
            case 0:
                if (e.size() < 2) continue;
                e.erase(rng() % e.size(), 1);
                break;
            case 1: e.insert(e.begin() + static_cast<long>(rng() % (e.size() + 1)), letter); break;
            case 2: e[rng() % e.size()] = letter; break;
            default:
                if (e.size() < 2) continue;
                {
                    const size_t at = rng() % (e.size() - 1);
                    std::swap(e[at], e[at + 1]);
                }
        }
        if (e != w) return e;
    }
}

const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s AFF DIC BLOCK FORMS [--lookups N] [--suggestions N] [--stems N] [--seed N]\n",
                     argv[0]);
        return 2;
    }
    size_t lookups = 1000000, suggestions = 2000, stems = 10000;
    uint64_t seed = 27;
    for (int i = 5; i + 1 < argc; i += 2) {
        const unsigned long long v = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--lookups") == 0) lookups = v;
        if (std::strcmp(argv[i], "--suggestions") == 0) suggestions = v;
        if (std::strcmp(argv[i], "--stems") == 0) stems = v;
        if (std::strcmp(argv[i], "--seed") == 0) seed = v;
    }
    iconv_t toLatin2 = iconv_open("ISO-8859-2", "UTF-8");
    iconv_t toUtf8 = iconv_open("UTF-8", "ISO-8859-2");

    std::vector<Word> forms;
    std::vector<std::string> bases;
    std::set<char> letters;
    {
        std::ifstream in(argv[4]);
        std::string line;
        while (std::getline(in, line)) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            Word w{bench::Converted(toLatin2, line.substr(0, tab)), line.substr(0, tab)};
            if (w.latin.empty() || w.latin.size() > 60) continue;
            for (char c : w.latin) if (c >= 'a' && c <= 'z') letters.insert(c);
            forms.push_back(w);
            bases.push_back(line.substr(tab + 1));
        }
    }
    if (forms.empty()) {
        std::fprintf(stderr, "no forms in %s\n", argv[4]);
        return 1;
    }
    for (const Word& w : forms) for (char c : w.latin) if (static_cast<uint8_t>(c) >= 0xA0) letters.insert(c);
    const std::string alphabet(letters.begin(), letters.end());

    size_t heap = HeapInUse();
    auto* session = static_cast<nlp::NlpSession*>(std::calloc(1, sizeof(nlp::NlpSession)));
    nlp::InfData* data = nullptr;
    nlp::InfWorkArea* area = nullptr;
    std::FILE* file = std::fopen(argv[3], "rb");
    auto started = std::chrono::steady_clock::now();
    if (file == nullptr || nlp::InfOpen(*session, argv[3], file, 0, &data) != NLP_RC_OK ||
        nlp::InfCreateWorkArea(&area) != NLP_RC_OK) {
        std::fprintf(stderr, "cannot load %s\n", argv[3]);
        return 1;
    }
    std::fclose(file);
    const double ourLoad = Seconds(started);
    const size_t ourMemory = HeapInUse() - heap;
    heap = HeapInUse();
    started = std::chrono::steady_clock::now();
    Hunspell hunspell(argv[1], argv[2]);
    const double hunLoad = Seconds(started);
    const size_t hunMemory = HeapInUse() - heap;
    std::printf("data: %zu converted forms, block %s\n", forms.size(), argv[3]);
    std::printf("load: engine %.3f s, %zu bytes of heap; hunspell %.3f s, %zu bytes of heap (%.2f x)\n", ourLoad,
                ourMemory, hunLoad, hunMemory, ourMemory == 0 ? 0.0 : double(hunMemory) / double(ourMemory));

    // ---- Verification.
    std::mt19937_64 rng(seed);
    std::vector<Word> words;
    std::vector<bool> edited;
    for (size_t i = 0; i < lookups; ++i) {
        const Word& f = forms[rng() % forms.size()];
        if (rng() % 5 == 0) {
            const std::string e = OneEdit(f.latin, alphabet, rng);
            words.push_back({e, bench::Converted(toUtf8, e)});
            edited.push_back(true);
        } else {
            words.push_back(f);
            edited.push_back(false);
        }
    }
    std::vector<uint8_t> ours(words.size()), theirs(words.size());
    started = std::chrono::steady_clock::now();
    for (size_t i = 0; i < words.size(); ++i) ours[i] = nlp::InfCheckWord(*data, *area, U(words[i].latin), 0) != 0;
    const double ourTime = Seconds(started);
    started = std::chrono::steady_clock::now();
    for (size_t i = 0; i < words.size(); ++i) theirs[i] = hunspell.spell(words[i].utf8) ? 1 : 0;
    const double hunTime = Seconds(started);
    size_t formMisses = 0, editOnlyOurs = 0, editOnlyTheirs = 0, formsRejectedByHunspell = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!edited[i]) {
            formMisses += ours[i] == 0;
            formsRejectedByHunspell += theirs[i] == 0;
        } else {
            editOnlyOurs += ours[i] && !theirs[i];
            editOnlyTheirs += !ours[i] && theirs[i];
        }
    }
    std::printf("\nverification, %zu lookups (80%% converted forms, 20%% one edit away):\n", words.size());
    std::printf("  engine:   %12.0f lookups/s\n  hunspell: %12.0f lookups/s\n  ratio:    %12.2f x\n",
                double(words.size()) / ourTime, double(words.size()) / hunTime, hunTime / ourTime);
    std::printf("  disagreements: forms the engine rejects %zu, forms hunspell rejects %zu; edits only the engine"
                " accepts %zu, only hunspell accepts %zu\n",
                formMisses, formsRejectedByHunspell, editOnlyOurs, editOnlyTheirs);

    // ---- Suggestion.
    std::vector<std::pair<std::string, size_t>> misspelt;  // the edit and its form
    std::vector<int> kinds;
    while (misspelt.size() < suggestions) {
        const size_t k = rng() % forms.size();
        int kind = 0;
        const std::string e = OneEdit(forms[k].latin, alphabet, rng, &kind);
        if (nlp::InfCheckWord(*data, *area, U(e), 0) != 0 || hunspell.spell(bench::Converted(toUtf8, e))) continue;
        misspelt.push_back({e, k});
        kinds.push_back(kind);
    }
    size_t kindCount[4] = {}, ourKind5[4] = {}, hunKind5[4] = {};
    for (int kind : kinds) ++kindCount[kind];
    size_t ourTop1 = 0, ourTop5 = 0, hunTop1 = 0, hunTop5 = 0;
    uint8_t list[nlp::kInfSuggestListSize];
    started = std::chrono::steady_clock::now();
    for (size_t m = 0; m < misspelt.size(); ++m) {
        const auto& [e, k] = misspelt[m];
        nlp::InfSuggest(*data, *area, U(e), list, 0);
        std::string text(reinterpret_cast<const char*>(list));
        for (size_t rank = 0, at = 0; rank < 5 && at < text.size(); ++rank) {
            const size_t end = text.find(' ', at);
            if (text.compare(at, end - at, forms[k].latin) == 0) {
                ourTop1 += rank == 0;
                ++ourTop5;
                ++ourKind5[kinds[m]];
                break;
            }
            at = end + 1;
        }
    }
    const double ourSuggest = Seconds(started);
    started = std::chrono::steady_clock::now();
    for (size_t m = 0; m < misspelt.size(); ++m) {
        const auto& [e, k] = misspelt[m];
        const std::vector<std::string> got = hunspell.suggest(bench::Converted(toUtf8, e));
        for (size_t rank = 0; rank < 5 && rank < got.size(); ++rank) {
            if (got[rank] == forms[k].utf8) {
                hunTop1 += rank == 0;
                ++hunTop5;
                ++hunKind5[kinds[m]];
                break;
            }
        }
    }
    const double hunSuggest = Seconds(started);
    const double n = double(misspelt.size());
    std::printf("\nsuggestion, %zu misspellings one edit away:\n", misspelt.size());
    std::printf("  engine:   %10.1f words/s, top-1 %5.1f%%, top-5 %5.1f%%\n", n / ourSuggest, 100 * ourTop1 / n,
                100 * ourTop5 / n);
    std::printf("  hunspell: %10.1f words/s, top-1 %5.1f%%, top-5 %5.1f%%\n", n / hunSuggest, 100 * hunTop1 / n,
                100 * hunTop5 / n);
    std::printf("  ratio:    %10.2f x\n", hunSuggest / ourSuggest);
    for (int kind = 0; kind < 4; ++kind) {
        const double c = kindCount[kind] == 0 ? 1.0 : double(kindCount[kind]);
        std::printf("  top-5 on %-12s (%4zu): engine %5.1f%%, hunspell %5.1f%%\n", kEditKinds[kind], kindCount[kind],
                    100 * ourKind5[kind] / c, 100 * hunKind5[kind] / c);
    }

    // ---- Base forms.
    size_t agreeFirst = 0, agreeAny = 0, ourNone = 0;
    uint8_t text[nlp::kInfAnalysisTextSize];
    uint8_t features[4 * nlp::kInfMaxBaseForms];
    uint8_t codes[nlp::kInfMaxBaseForms];
    uint16_t numbers[nlp::kInfMaxBaseForms];
    double ourStem = 0, hunStem = 0;
    for (size_t i = 0; i < stems; ++i) {
        const Word& f = forms[rng() % forms.size()];
        started = std::chrono::steady_clock::now();
        const uint16_t count = nlp::InfAnalyseWord(*data, *area, U(f.latin), text, features, codes, numbers, 0);
        ourStem += Seconds(started);
        std::string first(reinterpret_cast<const char*>(text));
        first = bench::Converted(toUtf8, first.substr(0, first.find(' ')));
        started = std::chrono::steady_clock::now();
        const std::vector<std::string> got = hunspell.stem(f.utf8);
        hunStem += Seconds(started);
        if (count == 0) {
            ++ourNone;
            continue;
        }
        agreeFirst += !got.empty() && got[0] == first;
        agreeAny += std::find(got.begin(), got.end(), first) != got.end();
    }
    std::printf("\nbase forms, %zu converted forms:\n", stems);
    std::printf("  engine's first base form is hunspell's first stem: %5.1f%%, among its stems: %5.1f%%, none: %zu\n",
                100.0 * agreeFirst / stems, 100.0 * agreeAny / stems, ourNone);
    std::printf("  engine %.0f words/s, hunspell stem() %.0f words/s (%.2f x)\n", stems / ourStem, stems / hunStem,
                hunStem / ourStem);
    nlp::InfClose(*session, data);
    nlp::InfFreeWorkArea(area);
    std::free(session);
    return 0;
}
