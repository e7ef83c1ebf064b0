// The Hebrew analysis benchmark: NlpEntry code 17 (the base forms a host
// asks for) on the dictionary tools/hspell_to_lexicon writes from Debian
// hspell's word list, against hspell's own analyses of the same words
// (libhspell: hspell_enum_splits and its linginfo lookup of each split's
// base word, what hspell -l prints), on the running words of Hebrew text
// that the converter never reads (scripts/run-bench.sh hebrew-analysis:
// the he message catalogues, tools/catalogue_words.py).
//
//   hebrew_analysis ENGINE-DICTIONARY WORDS [--repeat N]
//
// WORDS: the running words, one a line in UTF-8. Over the distinct words
// that hspell analyses, counting running words: how many code 17 analyses,
// and how often its first lemma (with the word's prefix letters taken
// off) is one of hspell's lemmas, or any of its lemmas is. Speed: every
// distinct word, one a request, against hspell, the sides in turn in the
// processor time of this thread (best of --repeat rounds, with each
// round's ratio). Not part of the test suite.
extern "C" {
#include <hspell.h>
// libhspell's morphological lookup (hspell -l), not in its header.
int linginfo_init(const char* dir);
int linginfo_lookup(const char* word, char** desc, char** stem);
char* linginfo_stem2text(const char* stem, int i);
}

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_common.h"

namespace {

bool IsFinal(uint8_t c) { return c == 0x8A || c == 0x8D || c == 0x8F || c == 0x93 || c == 0x95; }

// A text's last letter in its final form, its other final forms regular.
std::string Normal(std::string s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (IsFinal(static_cast<uint8_t>(s[i]))) s[i] = static_cast<char>(s[i] + 1);
    }
    if (!s.empty() && IsFinal(static_cast<uint8_t>(s.back() - 1))) s.back() = static_cast<char>(s.back() - 1);
    return s;
}

std::string IsoToCp862(const std::string& iso) {
    std::string out = iso;
    for (char& c : out) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0xE0 && b <= 0xFA) c = static_cast<char>(b - 0xE0 + 0x80);
    }
    return out;
}

// hspell's lemmas of a word (CP862): those of every split's base word.
std::set<std::string>* g_lemmas = nullptr;
int CollectSplit(const char* word, const char* baseword, int preflen, int prefspec) {
    char* desc = nullptr;
    char* stem = nullptr;
    if (linginfo_lookup(baseword, &desc, &stem) == 0 || g_lemmas == nullptr) return 0;
    for (int i = 0; desc[2 * i] != 0; ++i) {
        const char* lemma = linginfo_stem2text(stem, i);
        if (lemma != nullptr) g_lemmas->insert(Normal(IsoToCp862(lemma)));
    }
    return 0;
}

// The code 17 answers of the open dictionary: the first form of each record.
class NlpAnalysis : public bench::BenchSession {
public:
    bool Lemmas(const std::string& cp862, std::vector<std::string>* out) {
        return FirstBaseForms(cp862, 862, NLP_LANG_HEBREW, out);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    if (argc < 3 || !bench::ReadNumberOptions(argc, argv, 3, {bench::Number("--repeat", repeat)})) {
        std::fprintf(stderr, "usage: hebrew_analysis ENGINE-DICTIONARY WORDS [--repeat N]\n");
        return 2;
    }
    std::unordered_map<std::string, size_t> counts;
    {
        std::ifstream in(argv[2]);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) ++counts[line];
        }
    }
    struct Word {
        std::string cp862, iso;
        size_t count = 0;
        std::set<std::string> peer;
        std::vector<std::string> ours;
    };
    std::vector<Word> words;
    for (const auto& [utf8, n] : counts) {
        Word w;
        if (!bench::Convert("CP862", "UTF-8", utf8, &w.cp862) || !bench::Convert("ISO-8859-8", "UTF-8", utf8, &w.iso)) {
            continue;
        }
        if (w.cp862.size() < 2) continue;
        w.count = n;
        words.push_back(std::move(w));
    }
    struct dict_radix* hspell = nullptr;
    if (hspell_init(&hspell, HSPELL_OPT_LINGUISTICS) != 0) {
        std::fprintf(stderr, "error: hspell_init failed\n");
        return 1;
    }
    NlpAnalysis nlp;
    if (!nlp.Open(argv[1])) return 1;
    std::set<std::string> lemmas;
    auto peerRun = [&] {
        for (Word& w : words) {
            lemmas.clear();
            g_lemmas = &lemmas;
            hspell_enum_splits(hspell, w.iso.c_str(), CollectSplit);
            w.peer = lemmas;
        }
        return true;
    };
    auto oursRun = [&] {
        for (Word& w : words) {
            if (!nlp.Lemmas(w.cp862, &w.ours)) return false;
        }
        return true;
    };
    double ours = 0, peer = 0, low = 0, high = 0;
    for (int i = 0; i < repeat; ++i) {
        double a = 0, b = 0;
        if (!bench::BestThreadSecondsInTurn(1, oursRun, peerRun, &a, &b)) return 1;
        if (i == 0 || a < ours) ours = a;
        if (i == 0 || b < peer) peer = b;
        if (i == 0 || b / a < low) low = b / a;
        if (i == 0 || b / a > high) high = b / a;
    }
    size_t running = 0, analysed = 0, first = 0, any = 0, distinct = 0;
    for (const Word& w : words) {
        if (w.peer.empty()) continue;
        ++distinct;
        running += w.count;
        if (w.ours.empty()) continue;
        analysed += w.count;
        bool isFirst = false, isAny = false;
        for (size_t k = 0; k < w.ours.size(); ++k) {
            const bool same = w.peer.count(Normal(w.ours[k])) != 0;
            if (k == 0) isFirst = same;
            isAny = isAny || same;
        }
        first += isFirst ? w.count : 0;
        any += isAny ? w.count : 0;
    }
    auto share = [](size_t part, size_t whole) {
        return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    };
    std::printf("analysis of %s: %zu distinct words of 2 letters or more, %zu of them analysed by hspell (%zu running)\n",
                argv[2], words.size(), distinct, running);
    std::printf("  of those running words code 17 analyses %.1f%%; its first lemma is one of hspell's %.1f%%, "
                "any of its lemmas %.1f%%\n",
                share(analysed, running), share(first, running), share(any, running));
    const double n = static_cast<double>(words.size());
    std::printf("  speed, a word a request (thread processor time, sides in turn, best of %d rounds): NlpEntry code 17 "
                "%.0f words/s, hspell splits and linginfo %.0f words/s, ratio %.2f (rounds %.2f-%.2f)\n",
                repeat, n / ours, n / peer, peer / ours, low, high);
    hspell_uninit(hspell);
    return 0;
}
