// The verification benchmark: how fast NLP_FN_VERIFY answers word lists
// against a compiled dictionary, next to Hunspell's spell() on the same
// words. Built with -DNLP_BUILD_BENCH=ON and run by scripts/run-bench.sh;
// a measurement, not a test.
//
//   verify [word-list] [--lookups N] [--batch N] [--repeat N] [--seed N]
//          [--block-size N] [--key-length N] [--sync-every N] [--undated]
//          [--hunspell /usr/share/hunspell/en_US | --no-hunspell] [--automaton FILE]
//          [--answers FILE] [--nlp-only]
//
// Two runs. The plain list: the word list (default
// /usr/share/dict/american-english; a generated list of lower-case words
// when it is missing) compiled by make_dictionary's pipeline
// (tools/dict_compile.h) and written as a Hunspell dictionary (the same
// words, an affix file that only names the encoding), in the default layout
// of tools/dict_layout.h unless the options give another (--undated: no
// sync points). Then a Hunspell dictionary (default en_US of
// hunspell-en-us): its .dic and .aff compiled by the same pipeline, against
// Hunspell with those very files, which then does its own affix work. The
// queries are words of the list (for the second run, every word the affix
// expansion gives) (80%) and words one edit away from one (20%), drawn with
// a fixed seed. Each engine answers every query, the two in turn; the best
// of the repeats is timed in the processor time of the measuring thread,
// and the slowest round is given beside it. Each run prints lookups per
// second, the ratio, the memory each loaded dictionary takes against its
// file size (heap growth and resident size, at the open and after the first
// lookups, which make the exact-lookup index), and every class of word on
// which the two disagree; a last line gives both ratios. --answers writes
// every query's word and NlpEntry's status, run by run (and the cross-
// check's), so that two builds can be compared; --nlp-only leaves Hunspell
// out of the timed rounds (for a profiler's run). The program exits
// 1 when the engines disagree on a plain lower-case word of the plain list,
// or when a request fails. With --automaton the plain list's dictionary is
// a US English one (language index 1) whose engine data is FILE, the
// automaton tools/th_automaton.py writes from the same list, so that
// verification goes through the dictionary automaton.
#include <hunspell.hxx>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "tools/dict_compile.h"
#include "tools/dict_layout.h"
#include "tools/hunspell_source.h"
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
    std::string hunspell = "/usr/share/hunspell/en_US";  // empty: no Hunspell run
    size_t show = 5;
    std::string automaton;  // engine data of the plain list's dictionary, empty: none
    std::string answers;    // where every query's answer is written, empty: nowhere
    bool nlpOnly = false;   // time NlpEntry alone
};

struct Query {
    std::string text;
    bool fromList{};        // a word of the list, else one edit away from `source`
    uint32_t source{};      // index of the list word it was made from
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

using bench::FileSize;
using bench::HeapInUse;
using bench::ResidentBytes;

// The heap and the resident size at one moment; the growth since then.
struct MemoryMark {
    size_t heap = HeapInUse();
    size_t resident = ResidentBytes();
};
struct MemoryGrowth {
    size_t heap = 0;
    size_t resident = 0;
};
MemoryGrowth GrowthSince(const MemoryMark& before) {
    const MemoryMark now;
    return MemoryGrowth{now.heap > before.heap ? now.heap - before.heap : 0,
                        now.resident > before.resident ? now.resident - before.resident : 0};
}

// The answers file of --answers, shared by the runs; null when not asked.
std::FILE* g_answers = nullptr;

void WriteAnswers(const char* what, const std::vector<std::string>& texts, const std::vector<uint16_t>& answers) {
    if (g_answers == nullptr) return;
    for (size_t i = 0; i < texts.size(); ++i) std::fprintf(g_answers, "%s\t%s\t%u\n", what, texts[i].c_str(), answers[i]);
}

// A session with one open dictionary, verifying word lists as a host does.
class NlpVerifier : public bench::BenchSession {
public:
    // Verifies every query in batches; answers[i] is the status of query i.
    bool Run(const std::vector<std::string>& texts, size_t batch, std::vector<uint16_t>& answers) const {
        return VerifyInBatches(texts.size(), batch, bench::kCodePage,
                               [&](size_t i) -> const std::string& { return texts[i]; }, answers);
    }

};

// One timed round, a function of its own so that a profiler can be told to
// count it alone (valgrind --toggle-collect=*TimedRun*).
[[gnu::noinline]] bool TimedRun(const NlpVerifier& engine, const std::vector<std::string>& texts, size_t batch,
                                std::vector<uint16_t>& answers) {
    return engine.Run(texts, batch, answers);
}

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
        } else if (arg == "--hunspell" && i + 1 < argc) {
            options.hunspell = argv[++i];
        } else if (arg == "--no-hunspell") {
            options.hunspell.clear();
        } else if (arg == "--show") {
            if (!number(options.show)) return false;
        } else if (arg == "--automaton" && i + 1 < argc) {
            options.automaton = argv[++i];
        } else if (arg == "--answers" && i + 1 < argc) {
            options.answers = argv[++i];
        } else if (arg == "--nlp-only") {
            options.nlpOnly = true;
        } else if (!arg.empty() && arg[0] != '-') {
            options.wordList = arg;
        } else {
            return false;
        }
    }
    return true;
}

// One comparison: the compiled dictionary against Hunspell's files on the
// queries. Answers the ratio of the rates (0 when a request failed, 1 with
// --nlp-only); sets
// `plainDisagreements` to the disagreements on plain lower-case words.
struct Run {
    std::string label;
    std::string compiled;     // our file
    std::string hunAff;       // Hunspell's files
    std::string hunDic;
    std::vector<std::string> words;  // the words the queries are made from
};

double Compare(const Run& run, const Options& options, size_t* plainDisagreements) {
    std::printf("\n=== %s\n", run.label.c_str());
    const std::vector<Query> queries = MakeQueries(run.words, options);
    // NlpEntry gets code page 850, Hunspell UTF-8; a word 850 cannot write
    // is left out of both.
    std::vector<std::string> texts850;
    std::vector<Query> kept;
    for (const Query& q : queries) {
        std::string text;
        if (!bench::Utf8To850(q.text, &text)) continue;
        texts850.push_back(std::move(text));
        kept.push_back(q);
    }
    size_t present = 0;
    for (const Query& q : kept) present += q.fromList ? 1 : 0;
    std::printf("queries: %zu (%zu from the list, %zu one edit away; %zu not in code page 850 left out), seed %llu, "
                "batches of %zu records\n",
                kept.size(), present, kept.size() - present, queries.size() - kept.size(),
                static_cast<unsigned long long>(options.seed), options.batch);

    // The library's code is made resident by a first open and a few lookups
    // of the dictionary, closed again, and the memory freed by the compile
    // and by that open goes back to the system, so that the resident size
    // grows by what the open and the lookups touch.
    {
        NlpVerifier warm;
        std::vector<uint16_t> answers;
        const std::vector<std::string> few(texts850.begin(), texts850.begin() + std::min<size_t>(texts850.size(), 100));
        if (!warm.Open(run.compiled) || !warm.Run(few, options.batch, answers)) return 0;
    }
    malloc_trim(0);
    MemoryMark mark;
    NlpVerifier nlpEngine;
    if (!nlpEngine.Open(run.compiled)) return 0;
    const MemoryGrowth nlpMemory = GrowthSince(mark);

    std::vector<uint16_t> nlpAnswers(kept.size());
    mark = MemoryMark{};
    // The exact-lookup index is made at the dictionary's first exact lookup:
    // a first run, not timed with the others, makes it.
    const double firstStart = bench::ThreadSeconds();
    if (!nlpEngine.Run(texts850, options.batch, nlpAnswers)) return 0;
    const double firstSeconds = bench::ThreadSeconds() - firstStart;
    const MemoryGrowth nlpIndexMemory = GrowthSince(mark);
    WriteAnswers(run.label.c_str(), texts850, nlpAnswers);

    malloc_trim(0);
    mark = MemoryMark{};
    auto hunspell = std::make_unique<Hunspell>(run.hunAff.c_str(), run.hunDic.c_str());
    const MemoryGrowth hunMemory = GrowthSince(mark);

    // The rounds, the two engines in turn.
    std::vector<char> hunAnswers(kept.size());
    std::vector<double> nlpRounds;
    std::vector<double> hunRounds;
    for (int round = 0; round < options.repeat; ++round) {
        double start = bench::ThreadSeconds();
        if (!TimedRun(nlpEngine, texts850, options.batch, nlpAnswers)) return 0;
        nlpRounds.push_back(bench::ThreadSeconds() - start);
        if (options.nlpOnly) continue;
        start = bench::ThreadSeconds();
        for (size_t i = 0; i < kept.size(); ++i) hunAnswers[i] = hunspell->spell(kept[i].text) ? 1 : 0;
        hunRounds.push_back(bench::ThreadSeconds() - start);
    }
    if (options.nlpOnly) {
        for (size_t i = 0; i < kept.size(); ++i) hunAnswers[i] = hunspell->spell(kept[i].text) ? 1 : 0;
        hunRounds.push_back(0);
    }
    const auto [nlpBest, nlpWorst] = std::minmax_element(nlpRounds.begin(), nlpRounds.end());
    const auto [hunBest, hunWorst] = std::minmax_element(hunRounds.begin(), hunRounds.end());

    const double nlpRate = static_cast<double>(kept.size()) / *nlpBest;
    const double hunRate = static_cast<double>(kept.size()) / *hunBest;
    std::printf("NlpEntry verify:   %12.0f lookups/s  (best of %d: %.3f s of processor time, slowest %.3f s; "
                "the first run, which makes the index, %.3f s)\n",
                nlpRate, options.repeat, *nlpBest, *nlpWorst, firstSeconds);
    if (options.nlpOnly) {
        std::printf("Hunspell spell():  not timed (--nlp-only)\n");
    } else {
        std::printf("Hunspell spell():  %12.0f lookups/s  (best of %d: %.3f s of processor time, slowest %.3f s)\n",
                    hunRate, options.repeat, *hunBest, *hunWorst);
        std::printf("ratio NlpEntry / Hunspell: %.2f (slowest rounds: %.2f)\n", nlpRate / hunRate,
                    *hunWorst / *nlpWorst);
    }
    std::printf("memory of the loaded dictionary (heap growth; resident size growth):\n");
    const double file = static_cast<double>(FileSize(run.compiled));
    if (nlpMemory.heap == 0 && hunMemory.heap == 0) {
        std::printf("  heap not measurable: the allocator does not report to mallinfo2 (a sanitizer build?)\n");
    } else {
        std::printf("  compiled, heap:      %9zu bytes at the open for a file of %9zu bytes (%.2f x); %9zu more after "
                    "the first lookups (the exact-lookup index): %.2f x in all\n",
                    nlpMemory.heap, FileSize(run.compiled), static_cast<double>(nlpMemory.heap) / file,
                    nlpIndexMemory.heap, static_cast<double>(nlpMemory.heap + nlpIndexMemory.heap) / file);
    }
    std::printf("  compiled, resident:  %9zu bytes at the open (%.2f x); %9zu more after the first lookups: %.2f x in "
                "all\n",
                nlpMemory.resident, static_cast<double>(nlpMemory.resident) / file, nlpIndexMemory.resident,
                static_cast<double>(nlpMemory.resident + nlpIndexMemory.resident) / file);
    const double hunFiles = static_cast<double>(FileSize(run.hunDic) + FileSize(run.hunAff));
    std::printf("  Hunspell:  heap %9zu bytes, resident %9zu bytes, for files of %9.0f bytes (%.2f x, %.2f x)\n",
                hunMemory.heap, hunMemory.resident, hunFiles, static_cast<double>(hunMemory.heap) / hunFiles,
                static_cast<double>(hunMemory.resident) / hunFiles);

    // Agreement, by class of word and by which engine knows the word.
    size_t known = 0;
    size_t other = 0;
    std::map<std::string, std::vector<size_t>> disagreements;
    for (size_t i = 0; i < kept.size(); ++i) {
        const uint16_t status = nlpAnswers[i];
        if (status == NLP_RC_OK) {
            ++known;
        } else if (status != NLP_RC_NOT_FOUND) {
            ++other;
        }
        if ((status == NLP_RC_OK) == (hunAnswers[i] != 0)) continue;
        const std::string side = hunAnswers[i] != 0 ? "Hunspell only" : "NlpEntry only";
        disagreements[ClassOf(kept[i].text) + ", " + side].push_back(i);
    }
    size_t total = 0;
    for (const auto& [name, indexes] : disagreements) total += indexes.size();
    std::printf("answers: NlpEntry knows %zu, Hunspell %zu; %zu other statuses\n", known,
                static_cast<size_t>(std::count(hunAnswers.begin(), hunAnswers.end(), 1)), other);
    std::printf("disagreements: %zu of %zu lookups\n", total, kept.size());
    *plainDisagreements = 0;
    for (const auto& [name, indexes] : disagreements) {
        if (name.rfind("plain lower-case", 0) == 0) *plainDisagreements += indexes.size();
        std::unordered_set<std::string> distinct;
        for (size_t i : indexes) distinct.insert(kept[i].text);
        std::printf("  %-38s %7zu lookups, %6zu distinct words, e.g.\n", name.c_str(), indexes.size(), distinct.size());
        std::unordered_set<std::string> shown;
        for (size_t i : indexes) {
            if (shown.size() == options.show) break;
            if (!shown.insert(kept[i].text).second) continue;
            const Query& q = kept[i];
            std::printf("    %-24s NlpEntry %-7s Hunspell %-7s (%s \"%s\")\n", q.text.c_str(),
                        nlpAnswers[i] == NLP_RC_OK ? "ok" : nlpAnswers[i] == NLP_RC_NOT_FOUND ? "unknown" : "other",
                        hunAnswers[i] ? "ok" : "unknown", q.fromList ? "listed as" : "one edit from",
                        run.words[q.source].c_str());
        }
    }
    return options.nlpOnly ? 1.0 : nlpRate / hunRate;  // --nlp-only: no ratio, and no failure
}

// Agreement only, not timed: every word of `words` and its capitalised and
// upper-case forms looked up in both dictionaries of `run`. Prints the
// disagreements by class.
void CrossCheck(const Run& run, const std::vector<std::string>& words, const char* what, const Options& options) {
    std::vector<std::string> texts;
    for (const std::string& w : words) {
        texts.push_back(w);
        std::string title = w;
        std::string upper = w;
        if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
        for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (title != w) texts.push_back(title);
        if (upper != w && upper != title) texts.push_back(upper);
    }
    std::vector<std::string> texts850;
    std::vector<std::string> kept;
    for (const std::string& t : texts) {
        std::string text;
        if (!bench::Utf8To850(t, &text)) continue;
        texts850.push_back(std::move(text));
        kept.push_back(t);
    }
    NlpVerifier nlpEngine;
    if (!nlpEngine.Open(run.compiled)) return;
    auto hunspell = std::make_unique<Hunspell>(run.hunAff.c_str(), run.hunDic.c_str());
    std::vector<uint16_t> answers(kept.size());
    if (!nlpEngine.Run(texts850, options.batch, answers)) return;
    WriteAnswers((std::string("cross-check ") + run.label).c_str(), texts850, answers);
    std::map<std::string, std::vector<size_t>> disagreements;
    size_t total = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const bool ours = answers[i] == NLP_RC_OK;
        const bool theirs = hunspell->spell(kept[i]);
        if (ours == theirs) continue;
        disagreements[ClassOf(kept[i]) + ", " + (theirs ? "Hunspell only" : "NlpEntry only")].push_back(i);
        ++total;
    }
    std::printf("cross-check: %zu words of %s with their capitalised and upper-case forms (%zu lookups): %zu "
                "disagreements\n",
                words.size(), what, kept.size(), total);
    for (const auto& [name, indexes] : disagreements) {
        std::printf("  %-38s %7zu, e.g.", name.c_str(), indexes.size());
        for (size_t k = 0; k < indexes.size() && k < options.show; ++k) std::printf(" %s", kept[indexes[k]].c_str());
        std::printf("\n");
    }
}

// Compiles `compile` into `path`; false after saying why.
bool CompileInto(const nlp::tools::CompileOptions& compile, const std::string& path, const char* what) {
    nlp::tools::BuiltDictionary built;
    nlp::tools::CompileReport report;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!nlp::tools::CompileDictionary(compile, &built, &report, &error) || !built.Write(path)) {
        std::fprintf(stderr, "cannot compile %s: %s\n", what, error.c_str());
        return false;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("compiled %s: %zu entries, %u word-list blocks, %zu bytes, built in %.2f s; %s\n", what, report.words,
                static_cast<unsigned>(built.wordListBlocks), built.bytes.size(), seconds,
                nlp::tools::DescribeLayout(report.layout).c_str());
    if (!report.sourceNote.empty()) std::printf("  %s\n", report.sourceNote.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: verify [word-list] [--lookups N] [--batch N] [--repeat N] [--seed N]\n"
                     "              [--block-size N] [--key-length N] [--sync-every N] [--undated]\n"
                     "              [--hunspell PATH-WITHOUT-EXTENSION | --no-hunspell] [--show N] [--automaton FILE]\n"
                     "              [--answers FILE] [--nlp-only]\n");
        return 2;
    }
    if (!options.answers.empty()) {
        g_answers = std::fopen(options.answers.c_str(), "w");
        if (g_answers == nullptr) {
            std::perror(options.answers.c_str());
            return 1;
        }
    }
    const bench::TempDirectory scratch;
    if (!scratch.Made()) {
        std::perror("mkdtemp");
        return 1;
    }

    // The plain list.
    Run plain;
    plain.label = "plain list";
    nlp::tools::WordFile list;
    nlp::tools::CompileOptions compile;
    compile.layout = options.layout;
    compile.layoutGiven = true;
    if (nlp::tools::ReadWordFile(options.wordList, &list) && !list.words.empty()) {
        plain.words = std::move(list.words);
        plain.label += " " + options.wordList;
        std::printf("word list: %s, %zu words (%zu lines skipped, %zu duplicates)\n", options.wordList.c_str(),
                    plain.words.size(), list.skipped, list.duplicates);
        compile.wordList = options.wordList;
    } else {
        plain.words = GeneratedList(options.seed);
        plain.label += " (generated)";
        std::printf("word list: %s not readable; %zu generated lower-case words\n", options.wordList.c_str(),
                    plain.words.size());
        compile.wordList = scratch.File("generated.txt");
        std::ofstream out(compile.wordList);
        for (const std::string& w : plain.words) out << w << '\n';
    }
    if (!options.automaton.empty()) {
        compile.languageIndex = kUsEnglishIndex;
        compile.engineSection = options.automaton;
        std::printf("verified by its automaton: %s (US English, language index 1)\n", options.automaton.c_str());
    }
    plain.compiled = scratch.File("words.dic");
    plain.hunAff = scratch.File("hun.aff");
    plain.hunDic = scratch.File("hun.dic");
    if (!CompileInto(compile, plain.compiled, "the plain list") ||
        !WriteHunspell(plain.words, plain.hunAff, plain.hunDic)) {
        return 1;
    }
    size_t plainLowerCase = 0;
    const double plainRatio = Compare(plain, options, &plainLowerCase);
    if (plainRatio == 0) return 1;

    // The Hunspell dictionary.
    double hunspellRatio = 0;
    if (!options.hunspell.empty()) {
        Run affixed;
        affixed.label = "Hunspell dictionary " + options.hunspell + " (.dic and .aff)";
        affixed.hunAff = options.hunspell + ".aff";
        affixed.hunDic = options.hunspell + ".dic";
        affixed.compiled = scratch.File("affixed.dic");
        nlp::tools::CompileOptions fromHunspell;
        fromHunspell.wordList = affixed.hunDic;
        fromHunspell.affixes = affixed.hunAff;
        nlp::tools::HunspellWords expanded;
        std::string error;
        if (!nlp::tools::ReadHunspell(affixed.hunDic, affixed.hunAff, &expanded, &error)) {
            std::printf("\nnote: %s; the Hunspell run is skipped (Debian: hunspell-en-us)\n", error.c_str());
        } else if (CompileInto(fromHunspell, affixed.compiled, affixed.label.c_str())) {
            for (const nlp::tools::WordEntry& e : expanded.entries) {
                affixed.words.push_back(e.word);
                affixed.words.insert(affixed.words.end(), e.forms.begin(), e.forms.end());
            }
            // The expansion's order of forms may differ from run to run; the
            // queries drawn from them do not.
            std::sort(affixed.words.begin(), affixed.words.end());
            size_t unused = 0;
            hunspellRatio = Compare(affixed, options, &unused);
            CrossCheck(affixed, plain.words, plain.label.c_str(), options);
        }
    }
    std::printf("\nratios NlpEntry / Hunspell: plain list %.2f", plainRatio);
    if (hunspellRatio > 0) std::printf(", Hunspell dictionary %.2f", hunspellRatio);
    std::printf("\n");
    if (g_answers != nullptr && std::fclose(g_answers) != 0) {
        std::perror(options.answers.c_str());
        return 1;
    }
    return plainLowerCase != 0 ? 1 : 0;
}
