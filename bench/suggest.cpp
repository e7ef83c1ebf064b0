// The suggestion benchmark: how fast NLP_FN_SUGGEST proposes corrections
// for misspelt words, and how often the intended word is among its first
// five, next to Hunspell's suggest() on the same words. Built with
// -DNLP_BUILD_BENCH=ON (target nlp_bench_suggest); a measurement, not a test.
//
//   suggest [word-list] [--words N] [--seed N] [--block-size N] [--key-length N]
//           [--show-misses N]
//
// The dictionaries are those of the verification benchmark (bench/verify.cpp):
// the word list (default /usr/share/dict/american-english) compiled with the
// dictionary writer of tests/support, and the same words as a Hunspell
// dictionary. The queries are lower-case words of the list of 3 letters or
// more, changed by one edit (half of them) or two (the other half) into a
// word the list does not hold, drawn with a fixed seed. Each engine answers
// every query once; the program prints suggestions per second, the ratio,
// and the share of queries whose word is among the first five candidates.
// It also times NLP_FN_HYPHENATE on the source words.
#include <stdlib.h>

#include <hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "tools/dict_builder.h"
#include "tools/word_file.h"

namespace {

using bench::kDefaultWordList;
constexpr size_t kTopCandidates = 5;
constexpr size_t kShortestSource = 3;
constexpr size_t kGroupHeader = 5;

struct Options {
    std::string wordList = kDefaultWordList;
    size_t words = 2000;
    uint64_t seed = 20240607;
    uint16_t blockSize = 512;
    uint16_t keyLength = 3;
    size_t showMisses = 0;  // one-edit queries whose word NlpEntry missed, printed with its candidates
};

struct Query {
    std::string text;
    std::string intended;
    int edits;
};

using bench::Below;

std::string Edit(const std::string& word, std::mt19937_64& rng) { return bench::OneEditAway(word, rng); }

bool PlainLower(const std::string& word) {
    if (word.size() < kShortestSource) return false;
    for (char c : word) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

std::vector<Query> MakeQueries(const std::vector<std::string>& words, const Options& options) {
    std::unordered_set<std::string> known(words.begin(), words.end());
    std::vector<size_t> sources;
    for (size_t i = 0; i < words.size(); ++i) {
        if (PlainLower(words[i])) sources.push_back(i);
    }
    std::mt19937_64 rng(options.seed);
    std::vector<Query> queries;
    while (queries.size() < options.words && !sources.empty()) {
        const std::string& source = words[sources[Below(rng, sources.size())]];
        const int edits = queries.size() % 2 == 0 ? 1 : 2;
        std::string text = Edit(source, rng);
        if (edits == 2) text = Edit(text, rng);
        if (text.size() < 2 || known.count(text) != 0) continue;
        queries.push_back(Query{text, source, edits});
    }
    return queries;
}

// A session with one open dictionary, asking for suggestions as a host does.
class NlpSuggester : public bench::BenchSession {
public:
    // The candidates of the first group, in rank order; false when the
    // request failed.
    bool Suggest(const std::string& word, std::vector<std::string>& out) {
        out.clear();
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        NlpRequest r = Request(NLP_FN_SUGGEST);
        r.inputForm = NLP_FORM_WORD_LIST;
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.words = &record;
        r.wordCount = 1;
        r.output = output_;
        r.outputSize = sizeof output_;
        NlpEntry(&r);
        if (r.status == NLP_RC_NO_ENTRY) return true;
        if (r.status != NLP_RC_OK) return Fail("suggest", r);
        const uint8_t* p = output_;
        const uint8_t* end = output_ + r.outputUsed;
        p += 1 + p[0];  // the echo
        if (p + kGroupHeader > end) return true;
        const uint8_t n = p[4];
        p += kGroupHeader;
        for (uint8_t k = 0; k < n && p < end; ++k) {
            out.emplace_back(reinterpret_cast<const char*>(p + 1), p[0]);
            p += 1 + p[0];
        }
        return true;
    }

    // Hyphenates one word; answers the status.
    uint16_t Hyphenate(const std::string& word) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        NlpRequest r = Request(NLP_FN_HYPHENATE);
        r.inputForm = NLP_FORM_WORD_LIST;
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.words = &record;
        r.wordCount = 1;
        r.output = output_;
        r.outputSize = sizeof output_;
        r.verifySwitch = 1;
        NlpEntry(&r);
        return r.status;
    }

private:
    uint8_t output_[1024] = {};
};

bool WriteHunspell(const std::vector<std::string>& words, const std::string& aff, const std::string& dic) {
    return bench::WriteHunspell(words, aff, dic,
                                "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzxjqESIANRTOLCDUGMPHBYFVKWZXJQ'\n");
}

bool InTop(const std::vector<std::string>& candidates, const std::string& word) {
    const size_t n = std::min(candidates.size(), kTopCandidates);
    return std::find(candidates.begin(), candidates.begin() + static_cast<long>(n), word) !=
           candidates.begin() + static_cast<long>(n);
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](auto& field) { return bench::NextNumber(argc, argv, i, field); };
        if (arg == "--words") {
            if (!number(options.words)) return false;
        } else if (arg == "--seed") {
            if (!number(options.seed)) return false;
        } else if (arg == "--block-size") {
            if (!number(options.blockSize)) return false;
        } else if (arg == "--key-length") {
            if (!number(options.keyLength)) return false;
        } else if (arg == "--show-misses") {
            if (!number(options.showMisses)) return false;
        } else if (!arg.empty() && arg[0] != '-') {
            options.wordList = arg;
        } else {
            return false;
        }
    }
    return true;
}

struct Tally {
    double seconds = 0;
    size_t top1 = 0;
    size_t top5[3] = {};  // by edits: [1], [2]
    size_t none = 0;
};

void Print(const char* name, const Tally& t, const std::vector<Query>& queries) {
    size_t byEdits[3] = {};
    for (const Query& q : queries) ++byEdits[q.edits];
    const double rate = static_cast<double>(queries.size()) / t.seconds;
    const size_t top5 = t.top5[1] + t.top5[2];
    std::printf("%-18s %9.0f words/s  top-1 %5.1f%%  top-5 %5.1f%% (one edit %5.1f%%, two edits %5.1f%%)  "
                "no candidate %zu\n",
                name, rate, 100.0 * static_cast<double>(t.top1) / static_cast<double>(queries.size()),
                100.0 * static_cast<double>(top5) / static_cast<double>(queries.size()),
                byEdits[1] ? 100.0 * static_cast<double>(t.top5[1]) / static_cast<double>(byEdits[1]) : 0.0,
                byEdits[2] ? 100.0 * static_cast<double>(t.top5[2]) / static_cast<double>(byEdits[2]) : 0.0, t.none);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: suggest [word-list] [--words N] [--seed N] [--block-size N] [--key-length N]\n");
        return 2;
    }
    nlp::tools::WordFile list;
    if (!nlp::tools::ReadWordFile(options.wordList, &list) || list.words.empty()) {
        std::fprintf(stderr, "cannot read the word list %s\n", options.wordList.c_str());
        return 1;
    }
    const std::vector<std::string>& words = list.words;
    std::printf("word list: %s, %zu words\n", options.wordList.c_str(), words.size());

    char directoryTemplate[] = "/tmp/nlp-bench-XXXXXX";
    if (mkdtemp(directoryTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{directoryTemplate};
    const std::string compiled = cleanup.path + "/words.dic";
    const std::string hunAff = cleanup.path + "/hun.aff";
    const std::string hunDic = cleanup.path + "/hun.dic";
    {
        nlp::test::DictRecipe recipe;
        recipe.blockSize = options.blockSize;
        recipe.keyLength = options.keyLength;
        for (const std::string& word : words) recipe.words.push_back(nlp::test::WordEntry{word, {}});
        const nlp::test::BuiltDictionary built = nlp::test::BuildDictionary(recipe);
        if (!built.Write(compiled) || !WriteHunspell(words, hunAff, hunDic)) {
            std::fprintf(stderr, "cannot write the dictionaries in %s\n", cleanup.path.c_str());
            return 1;
        }
    }
    const std::vector<Query> queries = MakeQueries(words, options);
    std::printf("queries: %zu misspelt words (half one edit, half two edits away), seed %llu\n\n", queries.size(),
                static_cast<unsigned long long>(options.seed));

    NlpSuggester nlpEngine;
    if (!nlpEngine.Open(compiled)) return 1;
    auto hunspell = std::make_unique<Hunspell>(hunAff.c_str(), hunDic.c_str());

    Tally nlpTally;
    std::vector<std::string> candidates;
    std::vector<std::string> misses;
    auto start = std::chrono::steady_clock::now();
    for (const Query& q : queries) {
        if (!nlpEngine.Suggest(q.text, candidates)) return 1;
        if (candidates.empty()) ++nlpTally.none;
        if (!candidates.empty() && candidates[0] == q.intended) ++nlpTally.top1;
        if (InTop(candidates, q.intended)) {
            ++nlpTally.top5[q.edits];
        } else if (q.edits == 1 && misses.size() < options.showMisses) {
            std::string line = q.text + " (" + q.intended + "):";
            for (const std::string& c : candidates) line += " " + c;
            misses.push_back(line);
        }
    }
    nlpTally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Tally hunTally;
    start = std::chrono::steady_clock::now();
    for (const Query& q : queries) {
        const std::vector<std::string> got = hunspell->suggest(q.text);
        if (got.empty()) ++hunTally.none;
        if (!got.empty() && got[0] == q.intended) ++hunTally.top1;
        if (InTop(got, q.intended)) ++hunTally.top5[q.edits];
    }
    hunTally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Print("NlpEntry suggest:", nlpTally, queries);
    Print("Hunspell suggest():", hunTally, queries);
    std::printf("ratio NlpEntry / Hunspell: %.2f x\n", hunTally.seconds / nlpTally.seconds);
    for (const std::string& line : misses) std::printf("  missed: %s\n", line.c_str());

    // Hyphenation of the intended words.
    size_t hyphenated = 0;
    start = std::chrono::steady_clock::now();
    for (const Query& q : queries) hyphenated += nlpEngine.Hyphenate(q.intended) == NLP_RC_OK ? 1 : 0;
    const double hyphenSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\nNlpEntry hyphenate: %9.0f words/s (%zu of %zu answered 73)\n",
                static_cast<double>(queries.size()) / hyphenSeconds, hyphenated, queries.size());
    return 0;
}
