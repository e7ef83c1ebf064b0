// The verification benchmark: how fast NLP_FN_VERIFY answers word lists
// against a compiled dictionary, next to Hunspell's spell() on the same
// words. Built with -DNLP_BUILD_BENCH=ON and run by scripts/run-bench.sh;
// a measurement, not a test.
//
//   verify [word-list] [--lookups N] [--batch N] [--repeat N] [--seed N]
//          [--block-size N] [--key-length N] [--sync-every N] [--undated]
//          [--automaton FILE]
//
// The word list (default /usr/share/dict/american-english; a generated list
// of lower-case words when it is missing) is compiled with the dictionary
// writer of tests/support and written as a Hunspell dictionary (the same
// words, an affix file that only names the encoding), in the default layout
// of tools/dict_layout.h unless the options give another (--undated: no
// sync points). The queries are words
// of the list (80%) and words one edit away from one (20%), drawn with a
// fixed seed. Each engine answers every query; the best of the repeats is
// timed. The program prints lookups per second, the ratio, the memory each
// loaded dictionary takes against its file size, and every class of word on
// which the two disagree. It exits 1 when they disagree on a plain
// lower-case word, or when a request fails. With --automaton the compiled
// dictionary is a US English one (language index 1) whose engine data is
// FILE, the automaton tools/th_automaton.py writes from the same list, so
// that verification goes through the dictionary automaton.
#include <malloc.h>
#include <stdlib.h>

#include <hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "tools/dict_builder.h"
#include "tools/dict_layout.h"
#include "tools/word_file.h"

namespace {

using bench::kDefaultWordList;
constexpr size_t kGeneratedWords = 120000;
constexpr int kPresentPercent = 80;
constexpr uint8_t kUsEnglishIndex = 1;

struct Options {
    std::string wordList = kDefaultWordList;
    size_t lookups = 1000000;
    size_t batch = 500;
    int repeat = 3;
    uint64_t seed = 20240601;
    nlp::tools::DictLayout layout = nlp::tools::kDictLayouts[0];
    std::string automaton;
};

struct Query {
    std::string text;
    bool fromList;       // a word of the list, else one edit away from `source`
    uint32_t source;     // index of the list word it was made from
};

using bench::Below;
using bench::OneEditAway;

// Lower-case pseudo-words of 3 to 12 letters, distinct, for a machine
// without a word list.
std::vector<std::string> GeneratedList(uint64_t seed) {
    static const char kConsonants[] = "bcdfghjklmnprstvwz";
    static const char kVowels[] = "aeiou";
    std::mt19937_64 rng(seed);
    std::unordered_set<std::string> seen;
    std::vector<std::string> words;
    while (words.size() < kGeneratedWords) {
        std::string word;
        const size_t length = 3 + Below(rng, 10);
        for (size_t i = 0; i < length; ++i) {
            word += i % 2 == 0 ? kConsonants[Below(rng, sizeof kConsonants - 1)] : kVowels[Below(rng, sizeof kVowels - 1)];
        }
        if (seen.insert(word).second) words.push_back(word);
    }
    return words;
}

std::vector<Query> MakeQueries(const std::vector<std::string>& words, const Options& options) {
    std::mt19937_64 rng(options.seed);
    std::vector<Query> queries;
    queries.reserve(options.lookups);
    for (size_t i = 0; i < options.lookups; ++i) {
        const uint32_t source = static_cast<uint32_t>(Below(rng, words.size()));
        if (static_cast<int>(Below(rng, 100)) < kPresentPercent) {
            queries.push_back(Query{words[source], true, source});
        } else {
            queries.push_back(Query{OneEditAway(words[source], rng), false, source});
        }
    }
    return queries;
}

// A session with one open dictionary, verifying word lists as a host does.
class NlpVerifier : public bench::BenchSession {
public:
    // Verifies every query in batches; answers[i] is the status of query i.
    bool Run(const std::vector<Query>& queries, size_t batch, std::vector<uint16_t>& answers) {
        answers.resize(queries.size());
        std::vector<NlpWordRecord> records(batch);
        NlpRequest r = Request(NLP_FN_VERIFY);
        for (size_t first = 0; first < queries.size(); first += batch) {
            const size_t count = std::min(batch, queries.size() - first);
            for (size_t i = 0; i < count; ++i) {
                const std::string& text = queries[first + i].text;
                records[i] = NlpWordRecord{};
                records[i].text = text.data();
                records[i].length = static_cast<uint16_t>(text.size());
                records[i].following = ' ';
            }
            r.function = NLP_FN_VERIFY;
            r.inputForm = NLP_FORM_WORD_LIST;
            r.continuation = 0;
            r.verifySwitch = 1;
            r.dictCount = 1;
            r.dicts[0] = dict_;
            r.words = records.data();
            r.wordCount = static_cast<uint16_t>(count);
            NlpEntry(&r);
            if (r.status != NLP_RC_OK && r.status != NLP_RC_NOT_FOUND && r.status != NLP_RC_PARTIAL) {
                return Fail("verify", r);
            }
            for (size_t i = 0; i < count; ++i) answers[first + i] = records[i].status;
        }
        return true;
    }

};

bool WriteHunspell(const std::vector<std::string>& words, const std::string& aff, const std::string& dic) {
    return bench::WriteHunspell(words, aff, dic, "SET UTF-8\n");
}

// The class of word a disagreement falls in, most telling first.
std::string ClassOf(const std::string& word) {
    if (word.size() == 1) return "one character";
    bool capital = false;
    for (char c : word) {
        if (c == '\'') return "with an apostrophe";
        if (c == '-') return "with a hyphen";
        if (c >= 'A' && c <= 'Z') capital = true;
    }
    return capital ? "with capitals" : "plain lower-case";
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](auto& field) { return bench::NextNumber(argc, argv, i, field); };
        if (arg == "--lookups") {
            if (!number(options.lookups)) return false;
        } else if (arg == "--batch") {
            if (!number(options.batch) || options.batch > UINT16_MAX) return false;
        } else if (arg == "--repeat") {
            if (!number(options.repeat)) return false;
        } else if (arg == "--block-size") {
            if (!number(options.layout.blockSize)) return false;
        } else if (arg == "--key-length") {
            if (!number(options.layout.keyLength)) return false;
        } else if (arg == "--sync-every") {
            if (!number(options.layout.syncEvery)) return false;
        } else if (arg == "--undated") {
            options.layout.syncEvery = 0;
        } else if (arg == "--seed") {
            if (!number(options.seed)) return false;
        } else if (arg == "--automaton" && i + 1 < argc) {
            options.automaton = argv[++i];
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
        std::fprintf(stderr,
                     "usage: verify [word-list] [--lookups N] [--batch N] [--repeat N] [--seed N]\n"
                     "              [--block-size N] [--key-length N] [--sync-every N] [--undated]\n"
                     "              [--automaton FILE]\n");
        return 2;
    }

    std::vector<std::string> words;
    nlp::tools::WordFile list;
    if (nlp::tools::ReadWordFile(options.wordList, &list)) {
        words = std::move(list.words);
        std::printf("word list: %s, %zu words (%zu lines skipped, %zu duplicates)\n", options.wordList.c_str(),
                    words.size(), list.skipped, list.duplicates);
    } else {
        words = GeneratedList(options.seed);
        std::printf("word list: %s not readable; %zu generated lower-case words\n", options.wordList.c_str(),
                    words.size());
    }
    if (words.empty()) {
        std::fprintf(stderr, "no words\n");
        return 1;
    }

    char directoryTemplate[] = "/tmp/nlp-bench-XXXXXX";
    if (mkdtemp(directoryTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string directory = directoryTemplate;
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{directory};

    const std::string compiled = directory + "/words.dic";
    const std::string hunAff = directory + "/hun.aff";
    const std::string hunDic = directory + "/hun.dic";
    {
        nlp::test::DictRecipe recipe;
        nlp::tools::ApplyLayout(options.layout, recipe);
        for (const std::string& word : words) recipe.words.push_back(nlp::test::WordEntry{word, {}});
        std::vector<uint8_t> automaton;
        if (!options.automaton.empty()) {
            std::ifstream in(options.automaton, std::ios::binary);
            automaton.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (automaton.empty()) {
                std::fprintf(stderr, "cannot read the automaton %s\n", options.automaton.c_str());
                return 1;
            }
            recipe.languageIndex = kUsEnglishIndex;
        }
        const auto start = std::chrono::steady_clock::now();
        nlp::test::BuiltDictionary built;
        try {
            built = nlp::test::BuildDictionary(recipe);
            if (!automaton.empty()) built.AppendEngineSection(automaton);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot build the dictionary (%s): %s\n",
                         nlp::tools::DescribeLayout(options.layout).c_str(), e.what());
            return 1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!built.Write(compiled) || !WriteHunspell(words, hunAff, hunDic)) {
            std::fprintf(stderr, "cannot write the dictionaries in %s\n", directory.c_str());
            return 1;
        }
        std::printf("compiled dictionary: %u word-list blocks, %zu bytes, built in %.2f s; %s\n",
                    static_cast<unsigned>(built.wordListBlocks), built.bytes.size(), seconds,
                    nlp::tools::DescribeLayout(options.layout).c_str());
        if (!automaton.empty()) {
            std::printf("verified by its automaton: %s, %zu bytes (US English, language index 1)\n",
                        options.automaton.c_str(), automaton.size());
        }
    }

    const std::vector<Query> queries = MakeQueries(words, options);
    size_t present = 0;
    for (const Query& q : queries) present += q.fromList ? 1 : 0;
    std::printf("queries: %zu (%zu from the list, %zu one edit away), seed %llu, batches of %zu records\n",
                queries.size(), present, queries.size() - present, static_cast<unsigned long long>(options.seed),
                options.batch);

    size_t heap = bench::HeapInUse();
    NlpVerifier nlpEngine;
    if (!nlpEngine.Open(compiled)) return 1;
    const size_t nlpMemory = bench::HeapInUse() > heap ? bench::HeapInUse() - heap : 0;

    heap = bench::HeapInUse();
    auto hunspell = std::make_unique<Hunspell>(hunAff.c_str(), hunDic.c_str());
    const size_t hunMemory = bench::HeapInUse() > heap ? bench::HeapInUse() - heap : 0;

    std::vector<uint16_t> nlpAnswers;
    nlpAnswers.reserve(queries.size());
    heap = bench::HeapInUse();
    const double nlpSeconds = bench::BestSeconds(options.repeat, [&] { return nlpEngine.Run(queries, options.batch, nlpAnswers); });
    if (nlpSeconds < 0) return 1;
    // The exact-lookup index is made at the dictionary's first exact lookup.
    const size_t nlpIndexMemory = bench::HeapInUse() > heap ? bench::HeapInUse() - heap : 0;
    std::vector<char> hunAnswers(queries.size());
    const double hunSeconds = bench::BestSeconds(options.repeat, [&] {
        for (size_t i = 0; i < queries.size(); ++i) hunAnswers[i] = hunspell->spell(queries[i].text) ? 1 : 0;
        return true;
    });

    const double nlpRate = static_cast<double>(queries.size()) / nlpSeconds;
    const double hunRate = static_cast<double>(queries.size()) / hunSeconds;
    std::printf("\nNlpEntry verify:   %12.0f lookups/s  (best of %d: %.3f s)\n", nlpRate, options.repeat, nlpSeconds);
    std::printf("Hunspell spell():  %12.0f lookups/s  (best of %d: %.3f s)\n", hunRate, options.repeat, hunSeconds);
    std::printf("ratio NlpEntry / Hunspell: %.2f\n", nlpRate / hunRate);
    std::printf("\nmemory of the loaded dictionary (heap growth at open):\n");
    if (nlpMemory == 0 && hunMemory == 0) {
        std::printf("  not measurable: the allocator does not report to mallinfo2 (a sanitizer build?)\n");
    } else {
        std::printf("  compiled:  %9zu bytes for a file of %9zu bytes (%.2f x)\n", nlpMemory, bench::FileSize(compiled),
                    static_cast<double>(nlpMemory) / static_cast<double>(bench::FileSize(compiled)));
        std::printf("             %9zu bytes more after the first lookups (the exact-lookup index): %.2f x in all\n",
                    nlpIndexMemory,
                    static_cast<double>(nlpMemory + nlpIndexMemory) / static_cast<double>(bench::FileSize(compiled)));
        const size_t hunFiles = bench::FileSize(hunDic) + bench::FileSize(hunAff);
        std::printf("  Hunspell:  %9zu bytes for files of %9zu bytes (%.2f x)\n", hunMemory, hunFiles,
                    static_cast<double>(hunMemory) / static_cast<double>(hunFiles));
    }

    // Agreement, by class of word.
    size_t known = 0;
    size_t other = 0;
    std::map<std::string, std::vector<size_t>> disagreements;
    for (size_t i = 0; i < queries.size(); ++i) {
        const uint16_t status = nlpAnswers[i];
        if (status == NLP_RC_OK) {
            ++known;
        } else if (status != NLP_RC_NOT_FOUND) {
            ++other;
        }
        if ((status == NLP_RC_OK) != (hunAnswers[i] != 0)) disagreements[ClassOf(queries[i].text)].push_back(i);
    }
    size_t total = 0;
    for (const auto& [name, indexes] : disagreements) total += indexes.size();
    std::printf("\nanswers: NlpEntry knows %zu, Hunspell %zu; %zu other statuses\n", known,
                static_cast<size_t>(std::count(hunAnswers.begin(), hunAnswers.end(), 1)), other);
    std::printf("disagreements: %zu of %zu lookups\n", total, queries.size());
    for (const auto& [name, indexes] : disagreements) {
        std::unordered_set<std::string> distinct;
        for (size_t i : indexes) distinct.insert(queries[i].text);
        std::printf("  %-20s %7zu lookups, %6zu distinct words, e.g.\n", name.c_str(), indexes.size(), distinct.size());
        std::unordered_set<std::string> shown;
        for (size_t i : indexes) {
            if (shown.size() == 5) break;
            if (!shown.insert(queries[i].text).second) continue;
            const Query& q = queries[i];
            std::printf("    %-22s NlpEntry %-7s Hunspell %-7s (%s \"%s\")\n", q.text.c_str(),
                        nlpAnswers[i] == NLP_RC_OK ? "ok" : nlpAnswers[i] == NLP_RC_NOT_FOUND ? "unknown" : "other",
                        hunAnswers[i] ? "ok" : "unknown", q.fromList ? "listed as" : "one edit from",
                        words[q.source].c_str());
        }
    }
    return disagreements.count("plain lower-case") != 0 ? 1 : 0;
}
