// The hyphenation benchmark: words through NLP_FN_HYPHENATE (one request a
// word, every break point asked for) on a dictionary that make_dictionary's
// pipeline (tools/dict_compile.h) compiled from a word list and a libhyphen
// pattern file, next to libhyphen's hnj_hyphen_hyphenate2 with the same
// patterns and the same minimum lengths before and after a break. Built
// with -DNLP_BUILD_BENCH=ON (target nlp_bench_hyphenate) and run by
// scripts/run-bench.sh hyphenate; a measurement, not a test.
//
//   hyphenate [word-list] [--patterns hyph.dic] [--repeat N] [--show N] [--block-entries N]
//             [--affixes stems.aff | --stems stems.dic] [--language-index N] [--code-page N]
//             [--hold-out K] [--words FILE] [--dump FILE] [--only list|outside]
//
// Two roads are timed, each against libhyphen on the same words:
//   list:    the dictionary's entries, whose breaks its hyphenation data give;
//   outside: words of five letters or more that the list does not hold,
//            which the dictionary's hyphenation rules (the patterns
//            compiled as rules) break: every K-th word of the list is left
//            out of the dictionary (--hold-out K, 10 unless given; 0 leaves
//            none out), or the words of FILE (--words, one a line, e.g. the
//            words of running text).
// The word list defaults to /usr/share/dict/american-english (wamerican),
// the patterns to /usr/share/hyphen/hyph_en_US.dic (hyphen-en-us). With
// --affixes the word list is the .dic of a Hunspell dictionary
// (make_dictionary --affixes); --stems takes the stems of a Hunspell .dic
// without its affixes (e.g. /usr/share/hunspell/hu_HU.dic with
// --patterns /usr/share/hyphen/hyph_hu_HU.dic --language-index 32
// --code-page 1250 for hyphen-hu). Words reach NlpEntry in the session's
// code page (850 unless given; a word it cannot spell is left out) and
// libhyphen in lower-case UTF-8, as its callers give them. The program
// prints words per second of both sides (run in turn, best and worst of the
// rounds, in the processor time of the measuring thread), their ratio, the
// share of words whose break points agree, the first disagreements, and the
// memory of both loaded files. --dump writes every answer of both roads
// (road, word, status, output bytes) to FILE, so that two builds can be
// compared byte for byte. --only times one road (for a profiler; the first
// word of each road is still asked before the timing).
#include <hyphen.h>
#include <iconv.h>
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
constexpr uint8_t kEveryPoint = 0xFF;  // first output byte: every point is given
constexpr uint32_t kDefaultHoldOut = 10;
constexpr size_t kShortestOutside = 5;  // letters of the shortest word of the outside road

struct Options {
    std::string wordList = kDefaultWordList;
    std::string patterns = kDefaultPatterns;
    int repeat = 3;
    size_t show = 10;
    uint32_t blockEntries = 0;  // 0: the pipeline's default
    std::string affixes;        // the word list is a Hunspell .dic with these affixes
    bool stems = false;         // the word list is a Hunspell .dic whose stems are the words
    uint32_t languageIndex = 0;  // 0: the pipeline's default
    uint32_t codePage = bench::kCodePage;
    uint32_t holdOut = kDefaultHoldOut;
    std::string words;  // the outside words (empty: the held-out words)
    std::string dump;   // where every answer goes (empty: nowhere)
    std::string only;   // the one road to time (empty: both)
};

using Breaks = std::vector<uint32_t>;
using bench::HeapGrowth;
using bench::HeapInUse;

// A session hyphenating one word a request in its code page, as a host does.
class NlpHyphenator : public bench::BenchSession {
public:
    NlpHyphenator(uint16_t codePage, uint8_t softHyphen) : codePage_(codePage), softHyphen_(softHyphen) {}

    // The break points of `word` (characters before each); none when the
    // word has none or cannot be hyphenated (a word the engine cannot build
    // answers 37); false when the request failed inside.
    bool Hyphenate(const std::string& word, Breaks& out) {
        out.clear();
        const NlpRequest r = Submit(NLP_FN_HYPHENATE, word);
        if (r.status == NLP_RC_INTERNAL) return Fail("hyphenate", r);
        if (r.status != NLP_RC_OK && r.status != NLP_RC_SPELLING_CHANGED) return true;
        if (output_[0] != kEveryPoint) return true;
        uint32_t before = 0;
        for (uint8_t i = 0; i < output_[1]; ++i) {
            if (output_[2 + i] == softHyphen_) {
                out.push_back(before);
            } else {
                ++before;
            }
        }
        return true;
    }

    // The whole answer to `word`: its status and the output bytes used.
    std::string Answer(const std::string& word) {
        const NlpRequest r = Submit(NLP_FN_HYPHENATE, word);
        char head[32];
        std::snprintf(head, sizeof head, "%u %u:", static_cast<unsigned>(r.status),
                      static_cast<unsigned>(r.outputUsed));
        std::string line = head;
        for (uint32_t i = 0; i < r.outputUsed && i < sizeof output_; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", output_[i]);
            line += hex;
        }
        return line;
    }

    // True when code 1 finds `word`.
    bool Known(const std::string& word) {
        NlpWordRecord record;
        NlpRequest r = OneRecord(NLP_FN_VERIFY, word, record, NLP_FORM_WORD_LIST, output_, sizeof output_);
        record.following = ' ';
        r.verifySwitch = 1;
        r.codePage = codePage_;
        NlpEntry(&r);
        return record.status == NLP_RC_OK;
    }

private:
    NlpRequest Submit(uint16_t function, const std::string& word) {
        NlpRequest r = OneRecord(function, word, record_, NLP_FORM_WORD_LIST, output_, sizeof output_);
        record_.following = ' ';
        r.codePage = codePage_;
        NlpEntry(&r);
        return r;
    }

    uint16_t codePage_ = bench::kCodePage;
    uint8_t softHyphen_ = 0;
    NlpWordRecord record_{};
    uint8_t output_[256] = {};
};

// libhyphen's break points of the lower-case word, in characters.
void PeerBreaks(HyphenDict* dict, const std::string& lower, std::vector<char>& hyphens, Breaks& out) {
    out.clear();
    hyphens.assign(lower.size() + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dict, lower.data(), static_cast<int>(lower.size()), hyphens.data(), nullptr, &rep, &pos,
                          &cut);
    // A UTF-8 dictionary marks the characters, a single-byte one the bytes.
    size_t characters = lower.size();
    if (dict->utf8 != 0) {
        characters = 0;
        for (char c : lower) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    for (size_t i = 0; i + 1 < characters; ++i) {
        if ((hyphens[i] & 1) != 0) out.push_back(static_cast<uint32_t>(i + 1));
    }
    if (rep != nullptr) {
        for (size_t i = 0; i < lower.size(); ++i) free(rep[i]);
        free(rep);
        free(pos);
        free(cut);
    }
}

// The UTF-8 word in lower case for libhyphen: ASCII, Latin-1 and the
// Latin Extended-A pairs (capital even, small odd), enough for the word
// lists the benchmark reads.
std::string PeerLower(const std::string& word) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if ((c == 0xC3 || c == 0xC4 || c == 0xC5) && i + 1 < word.size()) {
            uint32_t cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(word[i + 1]) & 0x3Fu);
            if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
            if (cp >= 0x100 && cp <= 0x17F && cp % 2 == 0 && cp != 0x138) cp += 1;
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Marked(const std::string& word, const Breaks& breaks) {
    std::string out;
    size_t next = 0;
    uint32_t characters = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        const bool lead = (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80;
        if (lead) {
            if (next < breaks.size() && breaks[next] == characters) {
                out += '-';
                ++next;
            }
            ++characters;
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
        } else if (arg == "--stems" && i + 1 < argc) {
            options.wordList = argv[++i];
            options.stems = true;
        } else if (arg == "--language-index") {
            if (!bench::NextNumber(argc, argv, i, options.languageIndex) || options.languageIndex > 36) return false;
        } else if (arg == "--code-page") {
            if (!bench::NextNumber(argc, argv, i, options.codePage) || options.codePage > UINT16_MAX) return false;
        } else if (arg == "--hold-out" && i + 1 < argc) {
            options.holdOut = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--words" && i + 1 < argc) {
            options.words = argv[++i];
        } else if (arg == "--dump" && i + 1 < argc) {
            options.dump = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            options.only = argv[++i];
            if (options.only != "list" && options.only != "outside") return false;
        } else if (arg == "--block-entries") {
            if (!bench::NextNumber(argc, argv, i, options.blockEntries)) return false;
        } else if (!arg.empty() && arg[0] != '-') {
            options.wordList = arg;
        } else {
            return false;
        }
    }
    return options.affixes.empty() || !options.stems;
}

// The stem of a line of a Hunspell .dic: up to a '/', a tab or a blank.
std::string StemOf(const std::string& line) { return line.substr(0, line.find_first_of("/\t ")); }

// Writes the source the dictionary is compiled from to `path`: the word
// list (or the .dic) less every `holdOut`-th word (or stem line), which go
// to `held`; without `held` (the outside words come from --words) the whole
// list. A .dic keeps its count line.
bool WriteSource(const Options& options, const std::string& path, std::vector<std::string>* held) {
    std::ifstream in(options.wordList);
    std::ofstream out(path);
    if (!in || !out) return false;
    const bool dic = options.stems || !options.affixes.empty();
    std::string line;
    if (dic && std::getline(in, line)) out << line << '\n';
    for (size_t n = 0; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (held != nullptr && options.holdOut != 0 && n % options.holdOut == options.holdOut - 1) {
            const std::string word = dic ? StemOf(line) : line;
            if (!word.empty()) held->push_back(word);
            continue;
        }
        out << line << '\n';
    }
    return static_cast<bool>(out);
}

// One road's words: as the caller spells them (UTF-8), in the session's
// code page, and in lower case for libhyphen.
struct Road {
    const char* name = "";
    std::vector<std::string> words;
    std::vector<std::string> coded;
    std::vector<std::string> lower;
    size_t leftOut = 0;  // words the code page cannot spell
    std::vector<Breaks> ours;
    std::vector<Breaks> theirs;
};

void SetWords(Road& road, const std::vector<std::string>& words, iconv_t toCodePage, size_t shortest) {
    for (const std::string& w : words) {
        size_t characters = 0;
        for (char c : w) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        if (characters < shortest) continue;
        std::string coded;
        if (!bench::Convert(toCodePage, w, &coded)) {
            ++road.leftOut;
            continue;
        }
        road.words.push_back(w);
        road.coded.push_back(std::move(coded));
        road.lower.push_back(PeerLower(w));
    }
    // Both sides' break lists get the room of every break of their word
    // here, so that neither timed run allocates (a round after the first
    // reuses the room either way).
    road.ours.resize(road.words.size());
    road.theirs.resize(road.words.size());
    for (size_t i = 0; i < road.words.size(); ++i) {
        road.ours[i].reserve(road.words[i].size());
        road.theirs[i].reserve(road.words[i].size());
    }
}

void PrintAgreement(const Road& road, NlpHyphenator& nlp, size_t show) {
    size_t agree = 0;
    std::vector<size_t> differ;
    for (size_t i = 0; i < road.words.size(); ++i) {
        if (road.ours[i] == road.theirs[i]) {
            ++agree;
        } else {
            differ.push_back(i);
        }
    }
    const double n = static_cast<double>(road.words.size());
    std::printf("  agreement: %zu of %zu words (%.2f%%) have the same break points; %zu differ\n", agree,
                road.words.size(), n == 0 ? 0.0 : 100.0 * static_cast<double>(agree) / n, differ.size());
    // The words libhyphen breaks, and those of them the dictionary holds.
    size_t broken = 0, brokenAgree = 0, known = 0, knownAgree = 0;
    for (size_t i = 0; i < road.words.size(); ++i) {
        if (road.theirs[i].empty()) continue;
        ++broken;
        brokenAgree += road.ours[i] == road.theirs[i] ? 1 : 0;
        if (!nlp.Known(road.coded[i])) continue;
        ++known;
        knownAgree += road.ours[i] == road.theirs[i] ? 1 : 0;
    }
    std::printf("  of the %zu words libhyphen breaks: %.2f%% the same; of the %zu of them code 1 finds: %.2f%%\n",
                broken, broken == 0 ? 0.0 : 100.0 * static_cast<double>(brokenAgree) / static_cast<double>(broken),
                known, known == 0 ? 0.0 : 100.0 * static_cast<double>(knownAgree) / static_cast<double>(known));
    for (size_t k = 0; k < differ.size() && k < show; ++k) {
        const size_t i = differ[k];
        std::printf("    %-28s NlpEntry %-30s libhyphen %s\n", road.words[i].c_str(),
                    Marked(road.words[i], road.ours[i]).c_str(), Marked(road.lower[i], road.theirs[i]).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: hyphenate [word-list] [--patterns hyph.dic] [--repeat N] [--show N] [--block-entries N]\n"
                     "                 [--affixes stems.aff | --stems stems.dic] [--language-index N] [--code-page N]\n"
                     "                 [--hold-out K] [--words FILE] [--dump FILE] [--only list|outside]\n");
        return 2;
    }
    const bench::TempDirectory scratch;
    if (!scratch.Made()) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string charset = "CP" + std::to_string(options.codePage);
    iconv_t toCodePage = iconv_open(charset.c_str(), "UTF-8");
    if (toCodePage == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "iconv has no %s\n", charset.c_str());
        return 1;
    }
    std::string softHyphen;  // U+00AD in the code page: the hyphen point of the output
    if (!bench::Convert(toCodePage, "\xC2\xAD", &softHyphen) || softHyphen.size() != 1) {
        std::fprintf(stderr, "%s has no soft hyphen\n", charset.c_str());
        return 1;
    }

    const std::string source = scratch.File(options.stems || !options.affixes.empty() ? "words-source.dic"
                                                                                        : "words-source.txt");
    std::vector<std::string> held;
    if (!WriteSource(options, source, options.words.empty() ? &held : nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", options.wordList.c_str());
        return 1;
    }
    if (!options.words.empty()) {
        std::ifstream in(options.words);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", options.words.c_str());
            return 1;
        }
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) held.push_back(line);
        }
    }
    std::string stemsAffixes;
    if (options.stems) {
        stemsAffixes = scratch.File("stems.aff");
        std::ofstream(stemsAffixes) << "SET UTF-8\n";
    }

    const std::string compiled = scratch.File("words.dic");
    nlp::tools::CompileOptions compile;
    compile.wordList = source;
    compile.hyphenation = options.patterns;
    compile.affixes = options.stems ? stemsAffixes : options.affixes;
    if (options.languageIndex != 0) {
        compile.languageIndex = static_cast<uint8_t>(options.languageIndex);
        compile.languageGiven = true;
    }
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

    Road roads[2];
    roads[0].name = "list";
    roads[1].name = "outside";
    SetWords(roads[0], built.fileOrder, toCodePage, 0);
    SetWords(roads[1], held, toCodePage, kShortestOutside);
    iconv_close(toCodePage);
    std::printf("word list: %s; patterns: %s; code page %u\n", options.wordList.c_str(), options.patterns.c_str(),
                options.codePage);
    std::printf("compiled dictionary: %zu bytes in %.2f s, %zu entries with %zu breaks (%zu breaks the section "
                "cannot code left out), %zu hyphenation rules; at least %u characters before a break and %u after\n",
                built.bytes.size(), buildSeconds, report.hyphenatedEntries, report.breaks, report.droppedBreaks,
                report.hyphenationRules, static_cast<unsigned>(report.leftMin),
                static_cast<unsigned>(report.rightMin));
    std::printf("list road: the %zu entries of the dictionary (%zu the code page cannot spell left out)\n",
                roads[0].words.size(), roads[0].leftOut);
    std::printf("outside road: %zu words of %zu letters or more %s (%zu the code page cannot spell left out)\n",
                roads[1].words.size(), kShortestOutside,
                options.words.empty() ? "held out of the list" : "of the --words file", roads[1].leftOut);

    size_t heap = HeapInUse();
    NlpHyphenator nlpEngine(static_cast<uint16_t>(options.codePage), static_cast<uint8_t>(softHyphen[0]));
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

    // What the first word of each road makes (the exact-lookup index, the
    // rules' index) before the timing.
    size_t later[2] = {};
    double laterSeconds[2] = {};
    for (int k = 0; k < 2; ++k) {
        Road& road = roads[k];
        heap = HeapInUse();
        size_t first = 0;
        while (first + 1 < road.words.size() && road.words[first].size() < 5) ++first;  // shorter words are not looked up
        const double start = bench::ThreadSeconds();
        if (!road.words.empty() && !nlpEngine.Hyphenate(road.coded[first], road.ours[first])) return 1;
        laterSeconds[k] = bench::ThreadSeconds() - start;
        later[k] = HeapGrowth(heap);
    }

    std::vector<char> hyphens;
    std::vector<std::function<bool()>> runs;
    std::vector<Road*> timed;
    for (Road& one : roads) {
        if (options.only.empty() || options.only == one.name) timed.push_back(&one);
    }
    for (Road* road : timed) {
        runs.emplace_back([&nlpEngine, road] {
            for (size_t i = 0; i < road->words.size(); ++i) {
                if (!nlpEngine.Hyphenate(road->coded[i], road->ours[i])) return false;
            }
            return true;
        });
        runs.emplace_back([peer, &hyphens, road] {
            for (size_t i = 0; i < road->words.size(); ++i) PeerBreaks(peer, road->lower[i], hyphens, road->theirs[i]);
            return true;
        });
    }
    std::vector<bench::RoundTimes> times;
    if (!bench::ThreadSecondsInTurn(options.repeat, runs, &times)) return 1;

    for (size_t k = 0; k < timed.size(); ++k) {
        const Road& road = *timed[k];
        const double n = static_cast<double>(road.words.size());
        std::printf("\n%s road, %zu words:\n", road.name, road.words.size());
        std::printf("  NlpEntry hyphenate:      %s\n", bench::RateLine(n, times[2 * k], "words").c_str());
        std::printf("  hnj_hyphen_hyphenate2(): %s\n", bench::RateLine(n, times[2 * k + 1], "words").c_str());
        std::printf("  ratio NlpEntry / libhyphen: %s\n", bench::RatioLine(times[2 * k], times[2 * k + 1]).c_str());
        PrintAgreement(road, nlpEngine, options.show);
    }

    if (!options.dump.empty()) {
        std::ofstream dump(options.dump);
        for (const Road& road : roads) {
            for (size_t i = 0; i < road.words.size(); ++i) {
                dump << road.name << '\t' << road.words[i] << '\t' << nlpEngine.Answer(road.coded[i]) << '\n';
            }
        }
        if (!dump) {
            std::fprintf(stderr, "cannot write %s\n", options.dump.c_str());
            return 1;
        }
    }

    std::printf("\nmemory of the loaded files (heap growth):\n");
    std::printf("  compiled:  %9zu bytes at open for a file of %zu bytes; %zu more at the first word of the list (the "
                "exact-lookup and break indexes, %.1f ms), %zu at the first outside word (the rules' index, %.1f ms): "
                "%.2f x in all\n",
                nlpMemory, built.bytes.size(), later[0], 1000 * laterSeconds[0], later[1], 1000 * laterSeconds[1],
                static_cast<double>(nlpMemory + later[0] + later[1]) / static_cast<double>(built.bytes.size()));
    std::printf("  libhyphen: %9zu bytes for %s\n", peerMemory, options.patterns.c_str());
    hnj_hyphen_free(peer);
    return 0;
}
