// The suggestion benchmark: how fast NLP_FN_SUGGEST proposes corrections
// for misspelt words, and how often the intended word is its first
// candidate and among its first five, next to Hunspell's suggest() on the
// same words, for each kind of misspelling. Built with -DNLP_BUILD_BENCH=ON
// (target nlp_bench_suggest) and run by scripts/run-bench.sh suggest; a
// measurement, not a test.
//
//   suggest [word-list] [--words N] [--kind-words N] [--seed N] [--block-size N]
//           [--key-length N] [--no-suggestion-data] [--show-misses N] [--repeat N]
//           [--misspellings FILE] [--real-words N] [--dump FILE] [--peer-dump FILE]
//           [--no-peer]
//
// The word list (default /usr/share/dict/american-english) is compiled by
// make_dictionary's pipeline (tools/dict_compile.h, with its suggestion
// data unless --no-suggestion-data) and written as a Hunspell dictionary of
// the same words, whose affix file has the TRY line real English ones have.
// The queries are lower-case words of the list of 3 letters or more,
// changed into a word the list does not hold, with a fixed seed: --words
// of them by random edits (half one edit, half two: a letter deleted,
// inserted, replaced, or two neighbours exchanged), and --kind-words of
// each kind that writers make: a letter doubled, a double letter written
// once, a vowel for another, -ible for -able and back, ph for f and back,
// two neighbouring letters exchanged, one edit at the first letter. With
// --misspellings, --real-words more (default 1,000) are real misspellings
// that writers made, not made from the list: the pairs "wrong->right" of
// the file (codespell's dictionary.txt, which scripts/run-bench.sh passes)
// whose correction is one plain word of the list and whose misspelling
// the list does not hold, drawn with the seed. Each engine answers every
// query once a round, the two in turn, --repeat rounds (default 3) in the
// processor time of the measuring thread; the program prints words per
// second (best round, and the worst), the ratio, and, overall and per
// kind, how often the intended word is the first candidate and among the
// first five. --dump writes each query's kind, word, intended word and
// our candidates, a line each, so that two builds' answers can be
// compared; --peer-dump writes Hunspell's the same way; --no-peer leaves
// Hunspell out.
#include <stdlib.h>

#include <hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "tools/dict_compile.h"
#include "tools/word_file.h"

namespace {

using bench::kDefaultWordList;
constexpr size_t kTopCandidates = 5;
constexpr size_t kShortestSource = 3;

// The kinds of misspelling, in the order they are reported.
enum Kind {
    kOneEdit,
    kTwoEdits,
    kDoubled,
    kDoubleDropped,
    kVowel,
    kIbleAble,
    kPhF,
    kTransposed,
    kFirstLetter,
    kReal,
    kKinds,
};
constexpr const char* kKindNames[kKinds] = {
    "one edit", "two edits", "letter doubled", "double letter once", "vowel for vowel", "-ible/-able",
    "ph/f", "neighbours exchanged", "first letter", "real (codespell)",
};

struct Options {
    std::string wordList = kDefaultWordList;
    size_t words = 2000;      // random edits, half one, half two
    size_t kindWords = 250;   // of each further kind
    uint64_t seed = 20240607;
    nlp::tools::DictLayout layout = nlp::tools::kDictLayouts[0];
    bool layoutGiven = false;
    bool suggestionData = true;
    size_t showMisses = 0;    // queries whose word NlpEntry missed, printed with its candidates
    int repeat = 3;
    std::string misspellings;  // "wrong->right" lines of real misspellings, empty: none
    size_t realWords = 1000;
    std::string dump;      // our answers, a query a line; empty: none
    std::string peerDump;  // Hunspell's, the same way
    bool peer = true;
};

struct Query {
    std::string text;
    std::string intended;
    Kind kind;
};

using bench::Below;

bool PlainLower(const std::string& word) {
    if (word.size() < kShortestSource) return false;
    for (char c : word) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// The word misspelt by `kind`, or empty when the kind does not fit it.
std::string Misspell(const std::string& word, Kind kind, std::mt19937_64& rng) {
    std::string w = word;
    switch (kind) {
        case kOneEdit:
            return bench::OneEditAway(word, rng);
        case kTwoEdits:
            return bench::OneEditAway(bench::OneEditAway(word, rng), rng);
        case kDoubled: {
            const size_t at = Below(rng, w.size());
            if (at + 1 < w.size() && w[at + 1] == w[at]) return {};
            w.insert(w.begin() + static_cast<long>(at), w[at]);
            return w;
        }
        case kDoubleDropped: {
            std::vector<size_t> doubles;
            for (size_t i = 0; i + 1 < w.size(); ++i) {
                if (w[i] == w[i + 1]) doubles.push_back(i);
            }
            if (doubles.empty()) return {};
            w.erase(doubles[Below(rng, doubles.size())], 1);
            return w;
        }
        case kVowel: {
            std::vector<size_t> vowels;
            for (size_t i = 0; i < w.size(); ++i) {
                if (IsVowel(w[i])) vowels.push_back(i);
            }
            if (vowels.empty()) return {};
            const size_t at = vowels[Below(rng, vowels.size())];
            static const char kVowels[] = "aeiou";
            char other = w[at];
            while (other == w[at]) other = kVowels[Below(rng, 5)];
            w[at] = other;
            return w;
        }
        case kIbleAble: {
            for (const auto& [from, to] : {std::pair<const char*, const char*>{"ible", "able"}, {"able", "ible"}}) {
                const size_t at = w.rfind(from);
                if (at != std::string::npos && at > 0) return w.replace(at, 4, to);
            }
            return {};
        }
        case kPhF: {
            const size_t ph = w.find("ph");
            if (ph != std::string::npos) return w.replace(ph, 2, "f");
            const size_t f = w.find('f');
            if (f != std::string::npos) return w.replace(f, 1, "ph");
            return {};
        }
        case kTransposed: {
            const size_t at = Below(rng, w.size() - 1);
            if (w[at] == w[at + 1]) return {};
            std::swap(w[at], w[at + 1]);
            return w;
        }
        case kFirstLetter: {
            const char letter = static_cast<char>('a' + Below(rng, 26));
            switch (Below(rng, 4)) {
                case 0:
                    w[0] = letter;
                    break;
                case 1:
                    w.erase(0, 1);
                    break;
                case 2:
                    w.insert(w.begin(), letter);
                    break;
                default:
                    std::swap(w[0], w[1]);
                    break;
            }
            return w == word ? std::string() : w;
        }
        default:
            return {};
    }
}

std::vector<Query> MakeQueries(const std::vector<std::string>& words, const Options& options) {
    std::unordered_set<std::string> known(words.begin(), words.end());
    std::vector<size_t> sources;
    for (size_t i = 0; i < words.size(); ++i) {
        if (PlainLower(words[i])) sources.push_back(i);
    }
    std::mt19937_64 rng(options.seed);
    std::vector<Query> queries;
    auto draw = [&](Kind kind, size_t wanted) {
        size_t made = 0;
        for (size_t tries = 0; made < wanted && tries < 1000 * wanted && !sources.empty(); ++tries) {
            const std::string& source = words[sources[Below(rng, sources.size())]];
            const std::string text = Misspell(source, kind, rng);
            if (text.size() < 2 || known.count(text) != 0) continue;
            queries.push_back(Query{text, source, kind});
            ++made;
        }
    };
    draw(kOneEdit, options.words / 2);
    draw(kTwoEdits, options.words - options.words / 2);
    for (int k = kDoubled; k < kReal; ++k) draw(static_cast<Kind>(k), options.kindWords);
    return queries;
}

// Up to `wanted` real misspellings of `file` ("wrong->right" lines; a
// right side with a comma offers several corrections and is left out)
// whose correction is a plain lower-case word of the list and whose
// misspelling is a plain lower-case word the list does not hold, drawn
// with the seed; false when the file cannot be read.
bool RealMisspellings(const std::string& file, const std::vector<std::string>& words, size_t wanted, uint64_t seed,
                      std::vector<Query>* queries) {
    std::ifstream in(file);
    if (!in) return false;
    std::unordered_set<std::string> known(words.begin(), words.end());
    std::vector<Query> pairs;
    std::string line;
    while (std::getline(in, line)) {
        const size_t arrow = line.find("->");
        if (arrow == std::string::npos) continue;
        const std::string wrong = line.substr(0, arrow);
        const std::string right = line.substr(arrow + 2);
        if (!PlainLower(right) || known.count(right) == 0) continue;
        if (wrong.size() < 2 || known.count(wrong) != 0) continue;
        bool plain = true;
        for (char c : wrong) plain = plain && c >= 'a' && c <= 'z';
        if (plain) pairs.push_back(Query{wrong, right, kReal});
    }
    std::mt19937_64 rng(seed);
    std::shuffle(pairs.begin(), pairs.end(), rng);
    if (pairs.size() > wanted) pairs.resize(wanted);
    queries->insert(queries->end(), pairs.begin(), pairs.end());
    return true;
}

bool WriteHunspell(const std::vector<std::string>& words, const std::string& aff, const std::string& dic) {
    return bench::WriteHunspell(words, aff, dic,
                                "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzxjqESIANRTOLCDUGMPHBYFVKWZXJQ'\n");
}

// Where the intended word stands among the candidates: 0 first, 1 among
// the first five, 2 elsewhere or not at all.
int Place(const std::vector<std::string>& candidates, const std::string& word) {
    const size_t n = std::min(candidates.size(), kTopCandidates);
    const auto it = std::find(candidates.begin(), candidates.begin() + static_cast<long>(n), word);
    if (it == candidates.begin() + static_cast<long>(n)) return 2;
    return it == candidates.begin() ? 0 : 1;
}

struct Tally {
    bench::RoundTimes times;
    size_t asked[kKinds] = {};
    size_t top1[kKinds] = {};
    size_t top5[kKinds] = {};
    size_t none = 0;

    void Count(const Query& q, const std::vector<std::string>& candidates) {
        const int place = Place(candidates, q.intended);
        ++asked[q.kind];
        if (place == 0) ++top1[q.kind];
        if (place <= 1) ++top5[q.kind];
        if (candidates.empty()) ++none;
    }
};

double Percent(size_t part, size_t whole) { return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole); }

void PrintSummary(const char* name, const Tally& t) {
    size_t asked = 0, top1 = 0, top5 = 0;
    for (int k = 0; k < kKinds; ++k) {
        asked += t.asked[k];
        top1 += t.top1[k];
        top5 += t.top5[k];
    }
    std::printf("%-20s %9.0f words/s (worst round %.0f)  top-1 %5.1f%%  top-5 %5.1f%%  no candidate %zu\n", name,
                static_cast<double>(asked) / t.times.Best(), static_cast<double>(asked) / t.times.Worst(),
                Percent(top1, asked), Percent(top5, asked), t.none);
}

// Writes each query's kind, word, intended word and `answers` to `file`, a
// line each; false when it cannot be written. An empty name writes nothing.
bool DumpAnswers(const std::string& file, const std::vector<Query>& queries,
                 const std::vector<std::vector<std::string>>& answers) {
    if (file.empty()) return true;
    std::ofstream dump(file);
    for (size_t i = 0; i < queries.size(); ++i) {
        dump << kKindNames[queries[i].kind] << '\t' << queries[i].text << '\t' << queries[i].intended << '\t';
        for (const std::string& c : answers[i]) dump << ' ' << c;
        dump << '\n';
    }
    if (!dump.good()) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](auto& field) { return bench::NextNumber(argc, argv, i, field); };
        if (arg == "--words") {
            if (!number(options.words)) return false;
        } else if (arg == "--kind-words") {
            if (!number(options.kindWords)) return false;
        } else if (arg == "--seed") {
            if (!number(options.seed)) return false;
        } else if (arg == "--block-size") {
            if (!number(options.layout.blockSize)) return false;
            options.layoutGiven = true;
        } else if (arg == "--key-length") {
            if (!number(options.layout.keyLength)) return false;
            options.layoutGiven = true;
        } else if (arg == "--no-suggestion-data") {
            options.suggestionData = false;
        } else if (arg == "--show-misses") {
            if (!number(options.showMisses)) return false;
        } else if (arg == "--repeat") {
            if (!number(options.repeat)) return false;
        } else if (arg == "--misspellings" && i + 1 < argc) {
            options.misspellings = argv[++i];
        } else if (arg == "--real-words") {
            if (!number(options.realWords)) return false;
        } else if (arg == "--dump" && i + 1 < argc) {
            options.dump = argv[++i];
        } else if (arg == "--peer-dump" && i + 1 < argc) {
            options.peerDump = argv[++i];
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
        std::fprintf(stderr,
                     "usage: suggest [word-list] [--words N] [--kind-words N] [--seed N] [--block-size N]\n"
                     "               [--key-length N] [--no-suggestion-data] [--show-misses N] [--repeat N]\n"
                     "               [--misspellings FILE] [--real-words N] [--dump FILE] [--peer-dump FILE]\n"
                     "               [--no-peer]\n");
        return 2;
    }
    nlp::tools::WordFile list;
    if (!nlp::tools::ReadWordFile(options.wordList, &list) || list.words.empty()) {
        std::fprintf(stderr, "cannot read the word list %s\n", options.wordList.c_str());
        return 1;
    }
    const std::vector<std::string>& words = list.words;
    std::printf("word list: %s, %zu words\n", options.wordList.c_str(), words.size());

    const bench::TempDirectory scratch;
    if (!scratch.Made()) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string compiled = scratch.File("words.dic");
    const std::string hunAff = scratch.File("hun.aff");
    const std::string hunDic = scratch.File("hun.dic");
    {
        nlp::tools::CompileOptions compile;
        compile.wordList = options.wordList;
        compile.layout = options.layout;
        compile.layoutGiven = options.layoutGiven;
        compile.suggestionData = options.suggestionData;
        nlp::tools::BuiltDictionary built;
        nlp::tools::CompileReport report;
        std::string error;
        if (!nlp::tools::CompileDictionary(compile, &built, &report, &error)) {
            std::fprintf(stderr, "cannot compile %s: %s\n", options.wordList.c_str(), error.c_str());
            return 1;
        }
        if (!built.Write(compiled) || !WriteHunspell(words, hunAff, hunDic)) {
            std::fprintf(stderr, "cannot write the dictionaries in %s\n", scratch.Path().c_str());
            return 1;
        }
        std::printf("compiled dictionary: %zu bytes; %s; %zu first-letter alternate records\n", built.bytes.size(),
                    nlp::tools::DescribeLayout(report.layout).c_str(), report.alternates);
    }
    std::vector<Query> queries = MakeQueries(words, options);
    if (!options.misspellings.empty() &&
        !RealMisspellings(options.misspellings, words, options.realWords, options.seed, &queries)) {
        std::fprintf(stderr, "cannot read the misspellings %s\n", options.misspellings.c_str());
        return 1;
    }
    std::printf("queries: %zu misspelt words, seed %llu; %d rounds, the two in turn, thread processor time\n\n",
                queries.size(), static_cast<unsigned long long>(options.seed), options.repeat);

    bench::BenchSession nlpEngine;  // asks for suggestions as a host does
    if (!nlpEngine.Open(compiled)) return 1;
    auto hunspell = std::make_unique<Hunspell>(hunAff.c_str(), hunDic.c_str());

    std::vector<std::vector<std::string>> ourAnswers(queries.size()), hunAnswers(queries.size());
    std::vector<bench::RoundTimes> times;
    std::vector<std::function<bool()>> runs = {[&] {
        for (size_t i = 0; i < queries.size(); ++i) {
            if (!nlpEngine.SuggestFirstGroup(queries[i].text, bench::kCodePage, ourAnswers[i])) return false;
        }
        return true;
    }};
    if (options.peer) {
        runs.push_back([&] {
            for (size_t i = 0; i < queries.size(); ++i) hunAnswers[i] = hunspell->suggest(queries[i].text);
            return true;
        });
    }
    if (!bench::ThreadSecondsInTurn(options.repeat, runs, &times)) return 1;
    Tally ours, theirs;
    ours.times = times[0];
    if (options.peer) theirs.times = times[1];
    if (!DumpAnswers(options.dump, queries, ourAnswers) ||
        (options.peer && !DumpAnswers(options.peerDump, queries, hunAnswers))) {
        return 1;
    }
    std::vector<std::string> misses;
    for (size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        ours.Count(q, ourAnswers[i]);
        theirs.Count(q, hunAnswers[i]);
        if (Place(ourAnswers[i], q.intended) == 2 && misses.size() < options.showMisses) {
            std::string line = std::string(kKindNames[q.kind]) + ": " + q.text + " (" + q.intended + "):";
            for (const std::string& c : ourAnswers[i]) line += " " + c;
            misses.push_back(line);
        }
    }

    PrintSummary("NlpEntry suggest:", ours);
    if (options.peer) {
        PrintSummary("Hunspell suggest():", theirs);
        std::printf("ratio NlpEntry / Hunspell: %s\n", bench::RatioLine(ours.times, theirs.times).c_str());
    }
    std::printf("\n");
    std::printf("%-22s %7s   %-15s %-15s\n", "kind", "queries", "top-1 NLP / Hun", "top-5 NLP / Hun");
    for (int k = 0; k < kKinds; ++k) {
        if (ours.asked[k] == 0) continue;
        std::printf("%-22s %7zu   %5.1f / %5.1f%%   %5.1f / %5.1f%%\n", kKindNames[k], ours.asked[k],
                    Percent(ours.top1[k], ours.asked[k]), Percent(theirs.top1[k], theirs.asked[k]),
                    Percent(ours.top5[k], ours.asked[k]), Percent(theirs.top5[k], theirs.asked[k]));
    }
    for (const std::string& line : misses) std::printf("  missed: %s\n", line.c_str());
    return 0;
}
