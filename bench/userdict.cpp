// The user-dictionary benchmark: how fast a user dictionary takes words
// (NLP_FN_ADD_WORDS), is saved and opened again, and answers verification
// (NLP_FN_VERIFY) against it alone, next to Hunspell's add() on an empty
// dictionary and spell() of the same words. Built with -DNLP_BUILD_BENCH=ON
// and run by scripts/run-bench.sh userdict; a measurement, not a test.
//
//   userdict [word-list] [--words N] [--lookups N] [--batch N] [--repeat N] [--seed N] [--no-peer]
//
// The first N distinct words of the list (default 100,000 of
// /usr/share/dict/american-english) are added in batches of 100 records to
// a new user dictionary, and to Hunspell one by one to an empty dictionary
// sized for them; the queries are words of the list (80%) and words one
// edit away from one (20%), drawn with a fixed seed. The adds (a new
// dictionary each round) and the lookups are timed in rounds, the two
// sides in turn, in the processor time of the measuring thread; the best
// round counts and the worst is shown. Save and reopen, file work, are
// timed once on the wall clock. Prints adds per second, the save and the
// reopen in milliseconds, lookups per second, the file size, the ratios to
// Hunspell, how often the two agree, and memory.
#include <malloc.h>
#include <stdlib.h>

#include <hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "tools/word_file.h"

namespace {

using bench::kDefaultWordList;
constexpr int kPresentPercent = 80;
constexpr size_t kAddBatch = 100;

struct Options {
    std::string wordList = kDefaultWordList;
    size_t words = 100000;
    size_t lookups = 1000000;
    size_t batch = 500;
    int repeat = 3;
    uint64_t seed = 20240601;
    bool peer = true;  // --no-peer: this library alone (for profiling)
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using bench::HeapInUse;

// A host session working on one user dictionary.
class UserDictHost : public bench::BenchSession {
public:
    bool Create(const std::string& path) {
        uint8_t record[64] = {};
        NlpRequest r = Request(NLP_FN_CREATE_USER_DICT);
        r.fileName = path.c_str();
        r.output = record;
        r.outputSize = sizeof record;
        r.languageId = 6011;
        NlpEntry(&r);
        if (r.status != NLP_RC_OK) return Fail("create", r);
        dict_ = record[0];
        return true;
    }
    bool OpenFile(const std::string& path) {
        uint8_t record[64] = {};
        NlpRequest r = Request(NLP_FN_OPEN_DICT);
        r.fileName = path.c_str();
        r.output = record;
        r.outputSize = sizeof record;
        NlpEntry(&r);
        if (r.status != NLP_RC_OK) return Fail("open", r);
        dict_ = record[0];
        return true;
    }
    bool CloseDictionary() {
        NlpRequest r = Request(NLP_FN_CLOSE_DICT);
        r.dictCount = 1;
        r.dicts[0] = dict_;
        NlpEntry(&r);
        dict_ = 0;
        return r.status == NLP_RC_OK || Fail("close", r);
    }
    bool Add(const std::vector<std::string>& words) {
        std::vector<NlpWordRecord> records(kAddBatch);
        for (size_t first = 0; first < words.size(); first += kAddBatch) {
            const size_t count = std::min(kAddBatch, words.size() - first);
            for (size_t i = 0; i < count; ++i) {
                records[i] = NlpWordRecord{};
                records[i].text = words[first + i].data();
                records[i].length = static_cast<uint16_t>(words[first + i].size());
            }
            NlpRequest r = Request(NLP_FN_ADD_WORDS);
            r.inputForm = NLP_FORM_WORD_LIST;
            r.dictCount = 1;
            r.dicts[0] = dict_;
            r.words = records.data();
            r.wordCount = static_cast<uint16_t>(count);
            NlpEntry(&r);
            if (r.status != NLP_RC_OK && r.status != NLP_RC_DUPLICATE) return Fail("add", r);
        }
        return true;
    }
    bool Save() {
        NlpRequest r = Request(NLP_FN_SAVE_USER_DICT);
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.saveOption3 = 0xFFFF;
        NlpEntry(&r);
        return r.status == NLP_RC_OK || Fail("save", r);
    }
    bool Verify(const std::vector<std::string>& queries, size_t batch, std::vector<uint16_t>& answers) const {
        return VerifyInBatches(queries.size(), batch, bench::kCodePage,
                               [&](size_t i) -> const std::string& { return queries[i]; }, answers);
    }
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](auto& field) { return bench::NextNumber(argc, argv, i, field); };
        if (arg == "--words") {
            if (!number(options.words)) return false;
        } else if (arg == "--lookups") {
            if (!number(options.lookups)) return false;
        } else if (arg == "--batch") {
            if (!number(options.batch) || options.batch > UINT16_MAX) return false;
        } else if (arg == "--repeat") {
            if (!number(options.repeat)) return false;
        } else if (arg == "--seed") {
            if (!number(options.seed)) return false;
        } else if (arg == "--no-peer") {
            options.peer = false;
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
        std::fprintf(stderr, "usage: userdict [word-list] [--words N] [--lookups N] [--batch N] [--repeat N] [--seed N]"
                             " [--no-peer]\n");
        return 2;
    }
    nlp::tools::WordFile list;
    if (!nlp::tools::ReadWordFile(options.wordList, &list) || list.words.empty()) {
        std::fprintf(stderr, "cannot read the word list %s (Debian: wamerican)\n", options.wordList.c_str());
        return 1;
    }
    std::vector<std::string> words = std::move(list.words);
    if (words.size() > options.words) words.resize(options.words);
    std::printf("word list: %s, the first %zu distinct words\n", options.wordList.c_str(), words.size());

    std::mt19937_64 rng(options.seed);
    std::vector<std::string> queries;
    queries.reserve(options.lookups);
    for (size_t i = 0; i < options.lookups; ++i) {
        const std::string& word = words[bench::Below(rng, words.size())];
        queries.push_back(static_cast<int>(bench::Below(rng, 100)) < kPresentPercent ? word
                                                                                     : bench::OneEditAway(word, rng));
    }
    std::printf("queries: %zu (%d%% from the list, the rest one edit away), seed %llu, batches of %zu records\n",
                queries.size(), kPresentPercent, static_cast<unsigned long long>(options.seed), options.batch);

    char directoryTemplate[] = "/tmp/nlp-bench-user-XXXXXX";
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
    std::filesystem::create_directories(directory + "/tmp");
    setenv("TMPDIR", (directory + "/tmp").c_str(), 1);
    const std::string path = directory + "/words.adb";

    // Adds, a new dictionary of each side every round, in turn. The last
    // round's dictionaries are the ones saved and verified.
    const std::string aff = directory + "/hun.aff";
    const std::string dic = directory + "/hun.dic";
    // No words, but the count line sizes Hunspell's hash table for the words
    // to come (with a count of 0 every add() lands in one chain).
    if (options.peer) {
        if (!bench::WriteHunspell({}, aff, dic, "SET UTF-8\n")) return 1;
        if (std::FILE* file = std::fopen(dic.c_str(), "w")) {
            std::fprintf(file, "%zu\n", words.size());
            std::fclose(file);
        }
    }
    UserDictHost host;
    if (!host.OpenSession()) return 1;
    std::unique_ptr<Hunspell> hunspell;
    size_t hunMemory = 0;
    bench::RoundTimes addTimes, hunAddTimes;
    for (int round = 0; round < options.repeat; ++round) {
        if (round > 0 && !host.CloseDictionary()) return 1;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        if (!host.Create(path)) return 1;
        double start = bench::ThreadSeconds();
        if (!host.Add(words)) return 1;
        addTimes.seconds.push_back(bench::ThreadSeconds() - start);
        if (!options.peer) continue;
        hunspell.reset();
        const size_t heap = HeapInUse();
        hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
        start = bench::ThreadSeconds();
        for (const std::string& word : words) hunspell->add(word);
        hunAddTimes.seconds.push_back(bench::ThreadSeconds() - start);
        hunMemory = bench::HeapGrowth(heap);
    }
    auto start = Clock::now();
    if (!host.Save()) return 1;
    const double saveSeconds = SecondsSince(start);
    if (!host.CloseDictionary()) return 1;
    const size_t heap = HeapInUse();
    start = Clock::now();
    if (!host.OpenFile(path)) return 1;
    const double reopenSeconds = SecondsSince(start);
    const size_t fileSize = static_cast<size_t>(std::filesystem::file_size(path));
    std::vector<uint16_t> answers;
    if (!host.Verify(queries, options.batch, answers)) return 1;  // a first pass, not timed
    const size_t nlpMemory = bench::HeapGrowth(heap);
    std::vector<char> hunAnswers(queries.size());
    std::vector<std::function<bool()>> runs = {[&] { return host.Verify(queries, options.batch, answers); }};
    if (options.peer) {
        runs.push_back([&] {
            for (size_t q = 0; q < queries.size(); ++q) hunAnswers[q] = hunspell->spell(queries[q]) ? 1 : 0;
            return true;
        });
    }
    std::vector<bench::RoundTimes> verifyTimes;
    if (!bench::ThreadSecondsInTurn(options.repeat, runs, &verifyTimes)) return 1;
    const double wordCount = static_cast<double>(words.size());
    const double queryCount = static_cast<double>(queries.size());

    if (!options.peer) {
        std::printf("NlpEntry: %.0f adds/s, save %.1f ms, reopen %.1f ms, %.0f lookups/s\n",
                    wordCount / addTimes.Best(), saveSeconds * 1000, reopenSeconds * 1000,
                    queryCount / verifyTimes[0].Best());
        return 0;
    }

    size_t agree = 0;
    size_t knownNlp = 0;
    size_t knownHun = 0;
    std::vector<std::string> examples;
    for (size_t q = 0; q < queries.size(); ++q) {
        const bool nlpKnows = answers[q] == NLP_RC_OK;
        knownNlp += nlpKnows ? 1 : 0;
        knownHun += hunAnswers[q] != 0 ? 1 : 0;
        agree += nlpKnows == (hunAnswers[q] != 0) ? 1 : 0;
        if (nlpKnows != (hunAnswers[q] != 0) && examples.size() < 6 &&
            std::find(examples.begin(), examples.end(), queries[q]) == examples.end()) {
            examples.push_back(queries[q] + (nlpKnows ? " (NlpEntry only)" : " (Hunspell only)"));
        }
    }

    std::printf("\nNlpEntry add words:  %s, batches of %zu\n", bench::RateLine(wordCount, addTimes, "words").c_str(),
                kAddBatch);
    std::printf("Hunspell add():      %s\n", bench::RateLine(wordCount, hunAddTimes, "words").c_str());
    std::printf("ratio adds NlpEntry / Hunspell: %s\n", bench::RatioLine(addTimes, hunAddTimes).c_str());
    std::printf("\nsave: %.1f ms, reopen: %.1f ms (wall clock), file: %zu bytes (%.1f bytes a word)\n",
                saveSeconds * 1000, reopenSeconds * 1000, fileSize, static_cast<double>(fileSize) / wordCount);
    std::printf("\nNlpEntry verify:     %s\n", bench::RateLine(queryCount, verifyTimes[0], "lookups").c_str());
    std::printf("Hunspell spell():    %s\n", bench::RateLine(queryCount, verifyTimes[1], "lookups").c_str());
    std::printf("ratio lookups NlpEntry / Hunspell: %s\n", bench::RatioLine(verifyTimes[0], verifyTimes[1]).c_str());
    std::printf("\nagreement: %zu of %zu answers (%.3f%%); known: NlpEntry %zu, Hunspell %zu\n", agree,
                queries.size(), 100.0 * static_cast<double>(agree) / static_cast<double>(queries.size()), knownNlp,
                knownHun);
    for (const std::string& example : examples) std::printf("  for instance: %s\n", example.c_str());
    std::printf("memory (heap growth): NlpEntry %zu bytes (the saved dictionary reopened and verified once), Hunspell %zu "
                "bytes (its dictionary after the adds)\n",
                nlpMemory, hunMemory);
    return 0;
}
