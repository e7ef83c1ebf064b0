// The hyphenation benchmark: every word of a word list through
// NLP_FN_HYPHENATE (one request a word, every break point asked for) on a
// dictionary that make_dictionary's pipeline (tools/dict_compile.h)
// compiled from the list and a libhyphen pattern file, next to libhyphen's
// hnj_hyphen_hyphenate2 with the same patterns and the same minimum
// lengths before and after a break. Built with -DNLP_BUILD_BENCH=ON
// (target nlp_bench_hyphenate) and run by scripts/run-bench.sh hyphenate;
// a measurement, not a test.
//
//   hyphenate [word-list] [--patterns hyph.dic] [--repeat N] [--show N] [--block-entries N]
//             [--affixes stems.aff] [--words FILE]
//
// The word list defaults to /usr/share/dict/american-english (wamerican),
// the patterns to /usr/share/hyphen/hyph_en_US.dic (hyphen-en-us). libhyphen
// gets each word in lower case, as its callers give it. The program prints
// words per second of both (run in turn, best of the repeats, in the
// processor time of the measuring thread), the ratio, the share of
// words whose break points agree, the first disagreements, and the memory
// of both loaded files. --block-entries sets the most entries a data block
// of the hyphenation section holds (make_dictionary's default otherwise).
// With --affixes the word list is the .dic of a Hunspell dictionary
// (make_dictionary --affixes); --words hyphenates the words of FILE (one a
// line, e.g. the words of running text) instead of the dictionary's
// entries, and the agreement is also given for the words that libhyphen
// breaks and for those of them that the dictionary holds (code 1).
#include <hyphen.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "tools/dict_compile.h"

namespace {

using bench::kDefaultWordList;
constexpr const char* kDefaultPatterns = "/usr/share/hyphen/hyph_en_US.dic";
constexpr uint8_t kSoftHyphenByte = 0xF0;  // the hyphen point in code page 850
constexpr uint8_t kEveryPoint = 0xFF;      // first output byte: every point is given

struct Options {
    std::string wordList = kDefaultWordList;
    std::string patterns = kDefaultPatterns;
    int repeat = 3;
    size_t show = 10;
    uint32_t blockEntries = 0;  // 0: the pipeline's default
    std::string affixes;        // the word list is a Hunspell .dic with these affixes
    std::string words;          // the words to hyphenate (empty: the dictionary's entries)
};

using Breaks = std::vector<uint32_t>;
using bench::HeapGrowth;
using bench::HeapInUse;

// A session hyphenating one word a request, as a host does.
class NlpHyphenator : public bench::BenchSession {
public:
    // The break points of `word` (bytes before each); false when the
    // request failed.
    bool Hyphenate(const std::string& word, Breaks& out) {
        out.clear();
        NlpWordRecord record;
        const NlpRequest r = SubmitWord(NLP_FN_HYPHENATE, word, record, output_, sizeof output_);
        if (r.status == NLP_RC_NOT_FOUND) return true;
        if (r.status != NLP_RC_OK && r.status != NLP_RC_SPELLING_CHANGED) return Fail("hyphenate", r);
        if (output_[0] != kEveryPoint) return true;
        uint32_t before = 0;
        for (uint8_t i = 0; i < output_[1]; ++i) {
            if (output_[2 + i] == kSoftHyphenByte) {
                out.push_back(before);
            } else {
                ++before;
            }
        }
        return true;
    }

    // True when code 1 finds `word`.
    bool Known(const std::string& word) {
        NlpWordRecord record;
        SubmitWord(NLP_FN_VERIFY, word, record, output_, sizeof output_);
        return record.status == NLP_RC_OK;
    }

private:
    uint8_t output_[256] = {};
};

// libhyphen's break points of the lower-case word.
void PeerBreaks(HyphenDict* dict, const std::string& lower, std::vector<char>& hyphens, Breaks& out) {
    out.clear();
    hyphens.assign(lower.size() + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dict, lower.data(), static_cast<int>(lower.size()), hyphens.data(), nullptr, &rep, &pos,
                          &cut);
    for (size_t i = 0; i + 1 < lower.size(); ++i) {
        if ((hyphens[i] & 1) != 0) out.push_back(static_cast<uint32_t>(i + 1));
    }
    if (rep != nullptr) {
        for (size_t i = 0; i < lower.size(); ++i) free(rep[i]);
        free(rep);
        free(pos);
        free(cut);
    }
}

std::string Marked(const std::string& word, const Breaks& breaks) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        if (next < breaks.size() && breaks[next] == i) {
            out += '-';
            ++next;
        }
        out += word[i];
    }
    return out;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--patterns" && i + 1 < argc) {
            options.patterns = argv[++i];
        } else if (arg == "--repeat") {
            if (!bench::NextNumber(argc, argv, i, options.repeat)) return false;
        } else if (arg == "--show") {
            if (!bench::NextNumber(argc, argv, i, options.show)) return false;
        } else if (arg == "--affixes" && i + 1 < argc) {
            options.affixes = argv[++i];
        } else if (arg == "--words" && i + 1 < argc) {
            options.words = argv[++i];
        } else if (arg == "--block-entries") {
            if (!bench::NextNumber(argc, argv, i, options.blockEntries)) return false;
        } else if (!arg.empty() && arg[0] != '-') {
            options.wordList = arg;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: hyphenate [word-list] [--patterns hyph.dic] [--repeat N] [--show N]\n"
                             "                 [--block-entries N] [--affixes stems.aff] [--words FILE]\n");
        return 2;
    }
    const bench::TempDirectory scratch;
    if (!scratch.Made()) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string compiled = scratch.File("words.dic");

    nlp::tools::CompileOptions compile;
    compile.wordList = options.wordList;
    compile.hyphenation = options.patterns;
    compile.affixes = options.affixes;
    if (options.blockEntries != 0) compile.hyphenEntriesPerBlock = options.blockEntries;
    nlp::tools::BuiltDictionary built;
    nlp::tools::CompileReport report;
    std::string error;
    const auto buildStart = std::chrono::steady_clock::now();
    if (!nlp::tools::CompileDictionary(compile, &built, &report, &error) || !built.Write(compiled)) {
        std::fprintf(stderr, "cannot compile %s with %s: %s\n", options.wordList.c_str(), options.patterns.c_str(),
                     error.c_str());
        return 1;
    }
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
    std::vector<std::string> words = built.fileOrder;
    if (!options.words.empty()) {
        std::ifstream in(options.words);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", options.words.c_str());
            return 1;
        }
        words.clear();
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) words.push_back(line);
        }
    }
    std::printf("word list: %s, %zu words; patterns: %s\n", options.wordList.c_str(), words.size(),
                options.patterns.c_str());
    std::printf("compiled dictionary: %zu bytes in %.2f s, %zu entries with %zu breaks (%zu breaks the section "
                "cannot code left out); at least %u characters before a break and %u after\n",
                built.bytes.size(), buildSeconds, report.hyphenatedEntries, report.breaks, report.droppedBreaks,
                static_cast<unsigned>(report.leftMin), static_cast<unsigned>(report.rightMin));

    size_t heap = HeapInUse();
    NlpHyphenator nlpEngine;
    if (!nlpEngine.Open(compiled)) return 1;
    const size_t nlpMemory = HeapGrowth(heap);
    heap = HeapInUse();
    HyphenDict* peer = hnj_hyphen_load(options.patterns.c_str());
    const size_t peerMemory = HeapGrowth(heap);
    if (peer == nullptr) {
        std::fprintf(stderr, "libhyphen cannot load %s\n", options.patterns.c_str());
        return 1;
    }
    peer->lhmin = static_cast<char>(report.leftMin);
    peer->rhmin = static_cast<char>(report.rightMin);

    std::vector<std::string> lower(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        for (char c : words[i]) lower[i] += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    std::vector<Breaks> ours(words.size());
    std::vector<Breaks> theirs(words.size());
    // The exact-lookup index is made at the first lookup.
    heap = HeapInUse();
    size_t first = 0;
    while (first + 1 < words.size() && words[first].size() < 5) ++first;  // shorter words are not looked up
    if (!nlpEngine.Hyphenate(words[first], ours[first])) return 1;
    const size_t nlpLater = HeapGrowth(heap);
    std::vector<char> hyphens;
    double nlpSeconds = 0;
    double peerSeconds = 0;
    const bool timed = bench::BestThreadSecondsInTurn(
        options.repeat,
        [&] {
            for (size_t i = 0; i < words.size(); ++i) {
                if (!nlpEngine.Hyphenate(words[i], ours[i])) return false;
            }
            return true;
        },
        [&] {
            for (size_t i = 0; i < words.size(); ++i) PeerBreaks(peer, lower[i], hyphens, theirs[i]);
            return true;
        },
        &nlpSeconds, &peerSeconds);
    if (!timed) return 1;

    size_t agree = 0;
    std::vector<size_t> differ;
    for (size_t i = 0; i < words.size(); ++i) {
        if (ours[i] == theirs[i]) {
            ++agree;
        } else {
            differ.push_back(i);
        }
    }
    const double n = static_cast<double>(words.size());
    std::printf("\nNlpEntry hyphenate:       %10.0f words/s  (best of %d: %.3f s of processor time)\n",
                n / nlpSeconds, options.repeat, nlpSeconds);
    std::printf("hnj_hyphen_hyphenate2():  %10.0f words/s  (best of %d: %.3f s of processor time)\n",
                n / peerSeconds, options.repeat, peerSeconds);
    std::printf("ratio NlpEntry / libhyphen: %.2f\n", peerSeconds / nlpSeconds);
    std::printf("agreement: %zu of %zu words (%.2f%%) have the same break points; %zu differ\n", agree, words.size(),
                100.0 * static_cast<double>(agree) / n, differ.size());
    if (!options.words.empty()) {
        // The words libhyphen breaks, and those of them the dictionary holds.
        size_t broken = 0, brokenAgree = 0, known = 0, knownAgree = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            if (theirs[i].empty()) continue;
            ++broken;
            brokenAgree += ours[i] == theirs[i] ? 1 : 0;
            if (!nlpEngine.Known(words[i])) continue;
            ++known;
            knownAgree += ours[i] == theirs[i] ? 1 : 0;
        }
        std::printf("  of the %zu words libhyphen breaks: %.2f%% the same; of the %zu of them the dictionary holds: "
                    "%.2f%%\n",
                    broken, broken == 0 ? 0.0 : 100.0 * static_cast<double>(brokenAgree) / static_cast<double>(broken),
                    known, known == 0 ? 0.0 : 100.0 * static_cast<double>(knownAgree) / static_cast<double>(known));
    }
    for (size_t k = 0; k < differ.size() && k < options.show; ++k) {
        const size_t i = differ[k];
        std::printf("  %-28s NlpEntry %-30s libhyphen %s\n", words[i].c_str(), Marked(words[i], ours[i]).c_str(),
                    Marked(lower[i], theirs[i]).c_str());
    }
    std::printf("\nmemory of the loaded files (heap growth at open):\n");
    std::printf("  compiled:  %9zu bytes for a file of %zu bytes, %zu more at the first lookup (the exact-lookup "
                "index): %.2f x in all\n",
                nlpMemory, built.bytes.size(), nlpLater,
                static_cast<double>(nlpMemory + nlpLater) / static_cast<double>(built.bytes.size()));
    std::printf("  libhyphen: %9zu bytes for %s\n", peerMemory, options.patterns.c_str());
    hnj_hyphen_free(peer);
    return 0;
}
