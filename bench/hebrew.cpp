// The Hebrew benchmark: the Hebrew speller through NlpEntry (code page 862)
// on the dictionary tools/hspell_to_lexicon writes from Debian hspell's
// word list, against hspell itself (libhspell: hspell_check_word and
// hspell_trycorrect), on the running words of Hebrew text the converter
// never reads (scripts/run-bench.sh hebrew: the message catalogues of
// /usr/share/locale/he, tools/catalogue_words.py). Memory: the heap growth
// and resident size of each side's open (the dictionary with the
// speller's lookup index; hspell_init).
//
//   hebrew ENGINE-DICTIONARY WORDS [--repeat N] [--batch N] [--show N]
//          [--misspellings N] [--seed N] [--answers FILE]
//
// WORDS: the running words, one a line in UTF-8.
// Coverage: every distinct word through NlpEntry code 1 and through
// hspell_check_word; counting running words, the share of those hspell
// accepts that we accept and the reverse, with the most frequent words
// each side refuses. Speed: the distinct words, in batches of --batch word
// records and one word a request, against hspell_check_word, the sides
// taken in turn in the processor time of this thread (best of --repeat
// rounds, with each round's ratio). Suggestion: --misspellings words made
// by one edit (a letter deleted, inserted, replaced or two swapped) from
// the distinct words of 3 letters or more that hspell accepts, seeded,
// which neither side accepts: top-1 and top-5 of NlpEntry code 2 and of
// hspell_trycorrect, timed in turn. --answers FILE (last on the line)
// writes our answers, a line each: code 1 on every distinct word, then code
// 1 and the first group of code 2 on 5000 one-edit variants of them (seeded,
// not filtered), so that two builds can be compared answer for answer. Not
// part of the test suite.
extern "C" {
#include <hspell.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "bench_common.h"

namespace {

bool IsFinal(uint8_t c) { return c == 0x8A || c == 0x8D || c == 0x8F || c == 0x93 || c == 0x95; }
uint8_t FinalOf(uint8_t c) { return IsFinal(static_cast<uint8_t>(c - 1)) ? static_cast<uint8_t>(c - 1) : c; }
uint8_t RegularOf(uint8_t c) { return IsFinal(c) ? static_cast<uint8_t>(c + 1) : c; }

// CP862 letters to ISO-8859-8 (hspell's code).
std::string ToIso(const std::string& cp862) {
    std::string out = cp862;
    for (char& c : out) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x80 && b <= 0x9A) c = static_cast<char>(b - 0x80 + 0xE0);
    }
    return out;
}

// One random edit of a word (CP862), with final forms only at its end.
std::string OneEditAway(const std::string& word, std::mt19937_64& rng) {
    for (;;) {
        std::string e = word;
        if (!e.empty()) e.back() = static_cast<char>(RegularOf(static_cast<uint8_t>(e.back())));
        const auto letter = static_cast<char>(0x80 + bench::Below(rng, 27));
        switch (bench::Below(rng, 4)) {
            case 0: e.erase(bench::Below(rng, e.size()), 1); break;
            case 1: e.insert(e.begin() + static_cast<long>(bench::Below(rng, e.size() + 1)), letter); break;
            case 2: e[bench::Below(rng, e.size())] = letter; break;
            default: {
                const size_t at = bench::Below(rng, e.size() - 1);
                std::swap(e[at], e[at + 1]);
                break;
            }
        }
        bool ok = e.size() >= 2 && e.size() <= 19;
        for (size_t i = 0; ok && i + 1 < e.size(); ++i) ok = !IsFinal(static_cast<uint8_t>(e[i]));
        if (!ok) continue;
        e.back() = static_cast<char>(FinalOf(static_cast<uint8_t>(e.back())));
        if (e != word) return e;
    }
}

struct Options {
    int repeat = 5;
    size_t batch = 500;
    size_t show = 15;
    size_t misspellings = 1000;
    unsigned long long seed = 29;
    std::string answers;
};

struct Word {
    std::string utf8;
    std::string cp862;  // empty: code page 862 cannot write it
    std::string iso;
    size_t count{};
    bool ours{};
    bool peer{};
};

class NlpHebrew : public bench::BenchSession {
public:
    bool Verify(const std::vector<std::string>& texts, size_t batch, std::vector<uint16_t>& answers) const {
        return VerifyInBatches(
            texts.size(), batch, 862, [&](size_t i) -> const std::string& { return texts[i]; }, answers,
            NLP_LANG_HEBREW);
    }
};

void PrintCommonest(const char* title, const std::vector<Word>& words, size_t show, bool peer) {
    std::printf("  %s:", title);
    size_t shown = 0;
    for (const Word& w : words) {
        if (shown == show) break;
        if (peer ? !(w.peer && !w.ours) : !(w.ours && !w.peer)) continue;
        std::printf(" %s (%zu)", w.utf8.c_str(), w.count);
        ++shown;
    }
    std::printf("\n");
}

// The resident size of the process (Linux /proc/self/statm), in bytes.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double Share(size_t part, size_t whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Times NlpEntry and hspell in turn, `repeat` rounds: best of each and the
// spread of the rounds' ratios.
bool InTurn(int repeat, const std::function<bool()>& ours, const std::function<bool()>& peer, double* oursBest,
            double* peerBest, double* lowRatio, double* highRatio) {
    for (int i = 0; i < repeat; ++i) {
        double a = 0, b = 0;
        if (!bench::BestThreadSecondsInTurn(1, ours, peer, &a, &b)) return false;
        if (i == 0 || a < *oursBest) *oursBest = a;
        if (i == 0 || b < *peerBest) *peerBest = b;
        const double ratio = b / a;
        if (i == 0 || ratio < *lowRatio) *lowRatio = ratio;
        if (i == 0 || ratio > *highRatio) *highRatio = ratio;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc >= 5 && std::strcmp(argv[argc - 2], "--answers") == 0) {
        o.answers = argv[argc - 1];
        argc -= 2;
    }
    if (argc < 3 || !bench::ReadNumberOptions(argc, argv, 3,
                                               {bench::Number("--repeat", o.repeat),
                                                bench::Number("--batch", o.batch, UINT16_MAX),
                                                bench::Number("--show", o.show),
                                                bench::Number("--misspellings", o.misspellings),
                                                bench::Number("--seed", o.seed)})) {
        std::fprintf(stderr,
                     "usage: hebrew ENGINE-DICTIONARY WORDS [--repeat N] [--batch N] [--show N] [--misspellings N]\n"
                     "              [--seed N] [--answers FILE]\n");
        return 2;
    }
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
    if (counts.empty()) {
        std::fprintf(stderr, "error: %s: no words\n", argv[2]);
        return 1;
    }
    std::vector<Word> words;
    for (const auto& [text, n] : counts) words.push_back({text, {}, {}, n, false, false});
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return a.count != b.count ? a.count > b.count : a.utf8 < b.utf8;
    });
    std::vector<std::string> texts, isoTexts;
    std::vector<size_t> sent;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!bench::Convert("CP862", "UTF-8", words[i].utf8, &words[i].cp862)) words[i].cp862.clear();
        if (!bench::Convert("ISO-8859-8", "UTF-8", words[i].utf8, &words[i].iso)) words[i].iso.clear();
        if (words[i].cp862.empty()) continue;
        texts.push_back(words[i].cp862);
        sent.push_back(i);
    }
    for (const Word& w : words) isoTexts.push_back(w.iso);

    // Memory: heap growth and resident size of each side's open.
    size_t heap = bench::HeapInUse();
    long resident = ResidentBytes();
    struct dict_radix* hspell = nullptr;
    if (hspell_init(&hspell, HSPELL_OPT_DEFAULT) != 0) {
        std::fprintf(stderr, "error: hspell_init failed\n");
        return 1;
    }
    const size_t peerHeap = bench::HeapGrowth(heap);
    const long peerResident = ResidentBytes() - resident;
    auto accepts = [&](const std::string& iso) {
        int prefix = 0;
        return !iso.empty() && hspell_check_word(hspell, iso.c_str(), &prefix) == 1;
    };
    heap = bench::HeapInUse();
    resident = ResidentBytes();
    NlpHebrew nlp;
    if (!nlp.Open(argv[1])) return 1;
    const size_t oursHeap = bench::HeapGrowth(heap);
    const long oursResident = ResidentBytes() - resident;

    // Coverage and speed.
    std::vector<uint16_t> answers, single;
    std::vector<uint8_t> peer(words.size());
    auto peerRun = [&] {
        for (size_t i = 0; i < words.size(); ++i) peer[i] = accepts(isoTexts[i]) ? 1 : 0;
        return true;
    };
    double batchSeconds = 0, peerSeconds = 0, low = 0, high = 0;
    if (!InTurn(o.repeat, [&] { return nlp.Verify(texts, o.batch, answers); }, peerRun, &batchSeconds, &peerSeconds,
                &low, &high)) {
        return 1;
    }
    double singleSeconds = 0, peerSeconds1 = 0, low1 = 0, high1 = 0;
    if (!InTurn(o.repeat, [&] { return nlp.Verify(texts, 1, single); }, peerRun, &singleSeconds, &peerSeconds1, &low1,
                &high1)) {
        return 1;
    }
    for (size_t k = 0; k < sent.size(); ++k) words[sent[k]].ours = answers[k] == NLP_RC_OK;
    size_t both = 0, oursOnly = 0, peerOnly = 0, distinctBoth = 0, distinctOurs = 0, distinctPeer = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        Word& w = words[i];
        w.peer = peer[i] != 0;
        both += w.ours && w.peer ? w.count : 0;
        oursOnly += w.ours && !w.peer ? w.count : 0;
        peerOnly += !w.ours && w.peer ? w.count : 0;
        distinctBoth += w.ours && w.peer ? 1 : 0;
        distinctOurs += w.ours ? 1 : 0;
        distinctPeer += w.peer ? 1 : 0;
    }
    std::printf("coverage of %s: %zu running words, %zu distinct (%zu code page 862 cannot write), dictionary %s\n",
                argv[2], running, words.size(), words.size() - sent.size(), argv[1]);
    std::printf("  hspell accepts %zu running words (%zu distinct), NlpEntry %zu (%zu distinct)\n", both + peerOnly,
                distinctPeer, both + oursOnly, distinctOurs);
    std::printf("  of the running words hspell accepts, NlpEntry accepts %.1f%% (distinct words: %.1f%%)\n",
                Share(both, both + peerOnly), Share(distinctBoth, distinctPeer));
    std::printf("  of the running words NlpEntry accepts, hspell accepts %.1f%% (distinct words: %.1f%%)\n",
                Share(both, both + oursOnly), Share(distinctBoth, distinctOurs));
    // The word engine takes every word of one letter before it asks the
    // speller; without those:
    size_t bothLong = 0, oursOnlyLong = 0;
    for (const Word& w : words) {
        if (w.cp862.size() < 2) continue;
        bothLong += w.ours && w.peer ? w.count : 0;
        oursOnlyLong += w.ours && !w.peer ? w.count : 0;
    }
    std::printf("  of the running words of 2 letters or more NlpEntry accepts, hspell accepts %.1f%%\n",
                Share(bothLong, bothLong + oursOnlyLong));
    std::printf("  memory once open: NlpEntry %zu heap bytes (dictionary file %zu bytes), %ld resident; "
                "hspell %zu heap bytes, %ld resident\n",
                oursHeap, bench::FileSize(argv[1]), oursResident, peerHeap, peerResident);
    PrintCommonest("commonest words only hspell accepts", words, o.show, true);
    PrintCommonest("commonest words only NlpEntry accepts", words, o.show, false);
    const double n = static_cast<double>(texts.size());
    const double m = static_cast<double>(words.size());
    std::printf("  speed on the %zu distinct words (thread processor time, sides in turn, best of %d rounds):\n",
                words.size(), o.repeat);
    std::printf("    batches of %zu: NlpEntry %.0f words/s, hspell %.0f words/s, ratio %.2f (rounds %.2f-%.2f)\n",
                o.batch, n / batchSeconds, m / peerSeconds, (n / batchSeconds) / (m / peerSeconds), low * n / m,
                high * n / m);
    std::printf("    a word a request: NlpEntry %.0f words/s, hspell %.0f words/s, ratio %.2f (rounds %.2f-%.2f)\n",
                n / singleSeconds, m / peerSeconds1, (n / singleSeconds) / (m / peerSeconds1), low1 * n / m,
                high1 * n / m);

    // Suggestion on misspellings of real words of the text.
    std::vector<const Word*> pool;
    for (const Word& w : words) {
        if (w.peer && !w.cp862.empty() && w.cp862.size() >= 3) pool.push_back(&w);
    }
    struct Misspelling {
        std::string cp862, iso, intended;
    };
    std::vector<Misspelling> misspelt;
    std::mt19937_64 rng(o.seed);
    std::vector<uint16_t> check;
    for (size_t tries = 0; !pool.empty() && misspelt.size() < o.misspellings && tries < 100 * o.misspellings; ++tries) {
        const Word& w = *pool[bench::Below(rng, pool.size())];
        const std::string e = OneEditAway(w.cp862, rng);
        if (accepts(ToIso(e))) continue;
        if (!nlp.Verify({e}, 1, check)) return 1;
        if (check[0] == NLP_RC_OK) continue;
        misspelt.push_back({e, ToIso(e), w.cp862});
    }
    size_t oursTop1 = 0, oursTop5 = 0, oursNone = 0, peerTop1 = 0, peerTop5 = 0, peerNone = 0;
    std::vector<std::string> got;
    auto oursSuggest = [&] {
        oursTop1 = oursTop5 = oursNone = 0;
        for (const Misspelling& q : misspelt) {
            if (!nlp.SuggestFirstGroup(q.cp862, 862, got)) return false;
            oursNone += got.empty() ? 1 : 0;
            oursTop1 += !got.empty() && got[0] == q.intended ? 1 : 0;
            oursTop5 += bench::InTop(got, q.intended) ? 1 : 0;
        }
        return true;
    };
    auto peerSuggest = [&] {
        peerTop1 = peerTop5 = peerNone = 0;
        for (const Misspelling& q : misspelt) {
            struct corlist cl;
            corlist_init(&cl);
            hspell_trycorrect(hspell, q.iso.c_str(), &cl);
            peerNone += corlist_n(&cl) == 0 ? 1 : 0;
            const std::string intended = ToIso(q.intended);
            for (int k = 0; k < corlist_n(&cl) && k < 5; ++k) {
                if (intended == corlist_str(&cl, k)) {
                    peerTop5 += 1;
                    peerTop1 += k == 0 ? 1 : 0;
                    break;
                }
            }
            corlist_free(&cl);
        }
        return true;
    };
    double oursS = 0, peerS = 0, lowS = 0, highS = 0;
    if (!misspelt.empty() && !InTurn(o.repeat, oursSuggest, peerSuggest, &oursS, &peerS, &lowS, &highS)) return 1;
    const double k = static_cast<double>(misspelt.size());
    std::printf("\nsuggestion: %zu misspellings one edit from the text's words that hspell accepts (seed %llu),\n"
                "refused by both; thread processor time, sides in turn, best of %d rounds\n",
                misspelt.size(), o.seed, o.repeat);
    std::printf("  NlpEntry code 2:      %8.0f words/s  top-1 %5.1f%%  top-5 %5.1f%%  none %zu\n", k / oursS,
                Share(oursTop1, misspelt.size()), Share(oursTop5, misspelt.size()), oursNone);
    std::printf("  hspell_trycorrect():  %8.0f words/s  top-1 %5.1f%%  top-5 %5.1f%%  none %zu\n", k / peerS,
                Share(peerTop1, misspelt.size()), Share(peerTop5, misspelt.size()), peerNone);
    std::printf("  speed ratio NlpEntry / hspell %.2f (rounds %.2f-%.2f)\n", peerS / oursS, lowS, highS);
    if (!o.answers.empty()) {
        std::ofstream out(o.answers, std::ios::binary);
        for (size_t i = 0; i < texts.size(); ++i) out << texts[i] << '\t' << answers[i] << '\n';
        std::mt19937_64 edits(o.seed);
        for (size_t i = 0; !texts.empty() && i < 5000; ++i) {
            const std::string& w = texts[bench::Below(edits, texts.size())];
            if (w.size() < 2) continue;
            const std::string e = OneEditAway(w, edits);
            if (!nlp.Verify({e}, 1, check) || !nlp.SuggestFirstGroup(e, 862, got)) return 1;
            out << e << '\t' << check[0];
            for (const std::string& g : got) out << '\t' << g;
            out << '\n';
        }
        if (!out) {
            std::fprintf(stderr, "error: cannot write %s\n", o.answers.c_str());
            return 1;
        }
    }
    hspell_uninit(hspell);
    return 0;
}
