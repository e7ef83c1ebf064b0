// The lookup benchmark: how fast NLP_FN_LOOKUP analyses words into their
// base forms, next to Hunspell's stem() with Debian's hunspell-en-us on the
// same words, and how much of running English each analyses. Built with
// -DNLP_BUILD_BENCH=ON and run by scripts/run-bench.sh lookup; a
// measurement, not a test.
//
//   lookup <wordnet-grammar.txt> [--text FILE]... [--repeat N] [--seed N] [--limit N] [--show N]
//
// The grammar text (tools/wordnet_grammar.py writes it from wordnet-base)
// is compiled by the grammar writer of tools/. Two sets of queries, one word
// a call, the two sides taken in turn in the processor time of the
// measuring thread, best and worst of the rounds:
// - running text: every running word of the texts (default the licence
//   texts of /usr/share/common-licenses, which the dictionary was not made
//   from), in text order. Coverage counts running words: of the words
//   Hunspell gives a stem for, the share code 17 analyses, and the reverse,
//   with the commonest words each side alone analyses, and how often one of
//   Hunspell's stems is among our base forms.
// - the grammar's own forms: every form of every word of the grammar, in a
//   random order of a fixed seed. These are the words the dictionary was
//   built from: a check that the paradigms are read back (the form's
//   WordNet lemma among our base forms), not a figure of quality.
// The program also prints the memory each loaded dictionary takes.
#include <unistd.h>

#include <hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "tools/dict_layout.h"
#include "tools/grammar_builder.h"
#include "tools/grammar_text.h"

namespace {

constexpr const char* kHunAff = "/usr/share/hunspell/en_US.aff";
constexpr const char* kHunDic = "/usr/share/hunspell/en_US.dic";

struct Query {
    std::string form;
    std::string lemma;
};

constexpr const char* kLicences = "/usr/share/common-licenses";

std::string Lower(std::string s) {
    for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

// The code 17 answers: the first form of every record.
class NlpLookup : public bench::BenchSession {
public:
    bool Run(const std::vector<std::string>& forms, std::vector<std::vector<std::string>>* bases) {
        static uint8_t output[8192];
        for (size_t q = 0; q < forms.size(); ++q) {
            NlpWordRecord word{};
            word.text = forms[q].c_str();
            word.length = static_cast<uint16_t>(forms[q].size());
            word.following = ' ';
            NlpRequest r = Request(NLP_FN_LOOKUP);
            r.inputForm = NLP_FORM_WORD_LIST;
            r.dictCount = 1;
            r.dicts[0] = dict_;
            r.words = &word;
            r.wordCount = 1;
            r.output = output;
            r.outputSize = sizeof output;
            NlpEntry(&r);
            if (r.status != NLP_RC_OK && r.status != NLP_RC_NOT_FOUND && r.status != NLP_RC_NO_ENTRY) {
                return Fail("lookup", r);
            }
            if (bases == nullptr) continue;
            std::vector<std::string>& out = (*bases)[q];
            out.clear();
            if (r.status != NLP_RC_OK) continue;
            size_t at = 1u + output[0];
            const unsigned records = output[at++];
            for (unsigned k = 0; k < records && at + 13 <= r.outputUsed; ++k) {
                const unsigned forms = output[at + 12];
                at += 13;
                for (unsigned f = 0; f < forms; ++f) {
                    if (f == 0) out.emplace_back(reinterpret_cast<const char*>(output + at + 1), output[at]);
                    at += 1u + output[at];
                }
                at += 1u + 4u * output[at];
            }
        }
        return true;
    }
};

// Both sides on `forms`, one word a call, in turn; prints the speed lines.
bool TimeInTurn(const char* what, NlpLookup& ours, Hunspell& hunspell, const std::vector<std::string>& forms,
                int repeat) {
    size_t hunCount = 0;
    std::vector<bench::RoundTimes> times;
    if (!bench::ThreadSecondsInTurn(
            repeat,
            {[&] { return ours.Run(forms, nullptr); },
             [&] {
                 for (const std::string& form : forms) hunCount += hunspell.stem(form).size();
                 return true;
             }},
            &times)) {
        return false;
    }
    const double n = static_cast<double>(forms.size());
    std::printf("\nspeed on %s (%zu words, one a call, in turn, thread processor time):\n", what, forms.size());
    std::printf("  NlpEntry code 17:  %s\n", bench::RateLine(n, times[0], "words").c_str());
    std::printf("  Hunspell stem():   %s\n", bench::RateLine(n, times[1], "words").c_str());
    std::printf("  ratio:             %s\n", bench::RatioLine(times[0], times[1]).c_str());
    return hunCount != static_cast<size_t>(-1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string grammarPath;
    std::vector<std::string> textFiles;
    int repeat = 5;
    unsigned long long seed = 1;
    size_t limit = 0;
    size_t show = 12;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat") {
            if (!bench::NextNumber(argc, argv, i, repeat)) return 2;
        } else if (arg == "--seed") {
            if (!bench::NextNumber(argc, argv, i, seed)) return 2;
        } else if (arg == "--limit") {
            if (!bench::NextNumber(argc, argv, i, limit)) return 2;
        } else if (arg == "--show") {
            if (!bench::NextNumber(argc, argv, i, show)) return 2;
        } else if (arg == "--text" && i + 1 < argc) {
            textFiles.push_back(argv[++i]);
        } else if (grammarPath.empty() && arg.rfind("--", 0) != 0) {
            grammarPath = arg;
        } else {
            std::fprintf(stderr, "usage: lookup <grammar.txt> [--text FILE]... [--repeat N] [--seed N] [--limit N]"
                                 " [--show N]\n");
            return 2;
        }
    }
    if (grammarPath.empty() || !std::filesystem::exists(kHunAff)) {
        std::fprintf(stderr, "lookup: needs a grammar text and hunspell-en-us (%s)\n", kHunAff);
        return 2;
    }
    if (textFiles.empty()) textFiles = bench::FilesOf(kLicences);
    std::vector<std::string> running;
    for (const std::string& file : textFiles) {
        std::string text;
        if (!bench::ReadWhole(file, &text)) {
            std::fprintf(stderr, "lookup: cannot read %s\n", file.c_str());
            return 1;
        }
        for (std::string& w : bench::AsciiRunningWords(text)) running.push_back(std::move(w));
    }
    if (running.empty()) {
        std::fprintf(stderr, "lookup: the texts hold no words\n");
        return 1;
    }
    nlp::tools::GrammarRecipe recipe;
    std::string error;
    if (!nlp::tools::ReadGrammarFile(grammarPath, &recipe, &error)) {
        std::fprintf(stderr, "lookup: %s\n", error.c_str());
        return 1;
    }
    nlp::tools::ApplyLayout(nlp::tools::kDictLayouts[0], recipe.layout);  // make_dictionary's default
    const auto begin = std::chrono::steady_clock::now();
    const nlp::tools::BuiltDictionary built = nlp::tools::BuildGrammarDictionary(recipe);
    const double buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const std::string compiled = std::filesystem::temp_directory_path() / ("nlp-lookup-bench-" + std::to_string(getpid()) + ".dic");
    if (!built.Write(compiled)) return 1;
    std::printf("compiled dictionary: %zu entries, %u word-list blocks, %zu bytes, built in %.2f s\n",
                built.fileOrder.size(), static_cast<unsigned>(built.wordListBlocks), built.bytes.size(), buildSeconds);

    std::vector<Query> queries;
    std::set<std::string> seen;
    const nlp::tools::GrammarFormGenerator generator(recipe);
    for (const nlp::tools::GrammarWord& word : recipe.words) {
        for (const nlp::tools::GrammarReference& ref : word.references) {
            for (const auto& cell : generator.Forms(word.word, ref)) {
                for (const std::string& form : cell) {
                    if (seen.insert(form + '\n' + word.word).second) queries.push_back(Query{form, word.word});
                }
            }
        }
    }
    std::mt19937_64 rng(seed);
    std::shuffle(queries.begin(), queries.end(), rng);
    if (limit != 0 && queries.size() > limit) queries.resize(limit);
    std::vector<std::string> forms;
    for (const Query& q : queries) forms.push_back(q.form);
    std::printf("running text: %zu words (%zu files, default the licence texts of %s)\n", running.size(),
                textFiles.size(), kLicences);
    std::printf("grammar forms: %zu forms of %zu words (seed %llu)\n", queries.size(), recipe.words.size(), seed);

    size_t heap = bench::HeapInUse();
    NlpLookup nlpEngine;
    if (!nlpEngine.Open(compiled)) return 1;
    const size_t nlpMemory = bench::HeapGrowth(heap);
    heap = bench::HeapInUse();
    auto hunspell = std::make_unique<Hunspell>(kHunAff, kHunDic);
    const size_t hunMemory = bench::HeapGrowth(heap);

    // A first pass, not timed, makes what the first lookups make.
    heap = bench::HeapInUse();
    if (!nlpEngine.Run(running, nullptr)) return 1;
    const size_t nlpIndexMemory = bench::HeapGrowth(heap);

    // Running text.
    if (!TimeInTurn("the running text", nlpEngine, *hunspell, running, repeat)) return 1;
    std::map<std::string, size_t> counts;
    for (const std::string& w : running) ++counts[w];
    std::vector<std::string> distinct;
    for (const auto& [word, count] : counts) distinct.push_back(word);
    std::vector<std::vector<std::string>> textBases(distinct.size());
    if (!nlpEngine.Run(distinct, &textBases)) return 1;
    std::set<std::string> oursAnalyse, hunStems;
    size_t both = 0, oursOnly = 0, hunOnly = 0, bothAgree = 0;
    for (size_t i = 0; i < distinct.size(); ++i) {
        const size_t count = counts[distinct[i]];
        const std::vector<std::string> stems = hunspell->stem(distinct[i]);
        const bool ours = !textBases[i].empty();
        const bool theirs = !stems.empty();
        if (ours) oursAnalyse.insert(distinct[i]);
        if (theirs) hunStems.insert(distinct[i]);
        if (ours && theirs) {
            both += count;
            bool any = false;
            for (const std::string& stem : stems) {
                for (const std::string& base : textBases[i]) any = any || Lower(base) == Lower(stem);
            }
            bothAgree += any ? count : 0;
        } else if (ours) {
            oursOnly += count;
        } else if (theirs) {
            hunOnly += count;
        }
    }
    auto share = [](size_t part, size_t whole) {
        return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    };
    std::printf("\nbase forms of the running text (%zu running words, %zu distinct):\n", running.size(),
                distinct.size());
    std::printf("  analysed by code 17:                    %6.2f%% of the running words\n",
                share(both + oursOnly, running.size()));
    std::printf("  Hunspell gives a stem:                  %6.2f%% of the running words\n",
                share(both + hunOnly, running.size()));
    std::printf("  of the words Hunspell stems, code 17 analyses %6.2f%%; of ours, Hunspell stems %6.2f%%\n",
                share(both, both + hunOnly), share(both, both + oursOnly));
    std::printf("  of the words both analyse, one of Hunspell's stems among our base forms: %6.2f%%\n",
                share(bothAgree, both));
    std::printf("  commonest that only Hunspell stems:%s\n",
                bench::Commonest(counts, show, [&](const std::string& w) {
                    return hunStems.count(w) != 0 && oursAnalyse.count(w) == 0;
                }).c_str());
    std::printf("  commonest that only code 17 analyses:%s\n",
                bench::Commonest(counts, show, [&](const std::string& w) {
                    return oursAnalyse.count(w) != 0 && hunStems.count(w) == 0;
                }).c_str());

    // The grammar's own forms.
    if (!TimeInTurn("the grammar's own forms", nlpEngine, *hunspell, forms, repeat)) return 1;
    std::vector<std::vector<std::string>> bases(queries.size());
    nlpEngine.Run(forms, &bases);
    size_t analysed = 0, withStem = 0, agree = 0, lemmaGiven = 0, ourLemma = 0;
    for (size_t q = 0; q < queries.size(); ++q) {
        analysed += bases[q].empty() ? 0 : 1;
        ourLemma += std::find(bases[q].begin(), bases[q].end(), queries[q].lemma) != bases[q].end() ? 1 : 0;
        const std::vector<std::string> stems = hunspell->stem(queries[q].form);
        if (stems.empty()) continue;
        ++withStem;
        bool any = false;
        for (const std::string& s : stems) any = any || std::find(bases[q].begin(), bases[q].end(), s) != bases[q].end();
        agree += any ? 1 : 0;
        lemmaGiven += std::find(stems.begin(), stems.end(), queries[q].lemma) != stems.end() ? 1 : 0;
    }
    std::filesystem::remove(compiled);

    std::printf("\nbase forms of the grammar's own forms (the words the dictionary was built from):\n");
    std::printf("  analysed by code 17:                 %6.2f%% of the forms\n", share(analysed, queries.size()));
    std::printf("  the form's WordNet lemma among them: %6.2f%%\n", share(ourLemma, queries.size()));
    std::printf("  Hunspell gives a stem:               %6.2f%% of the forms\n", share(withStem, queries.size()));
    std::printf("  of those, one of its stems among ours: %6.2f%%; the lemma among its stems: %6.2f%%\n",
                share(agree, withStem), share(lemmaGiven, withStem));
    std::printf("\nmemory of the loaded dictionary (heap growth):\n");
    if (nlpMemory == 0 && hunMemory == 0) {
        std::printf("  not measurable: the allocator does not report to mallinfo2\n");
    } else {
        std::printf("  compiled:  %9zu bytes at open for a file of %9zu bytes, %zu more during the first lookups\n",
                    nlpMemory, built.bytes.size(), nlpIndexMemory);
        std::printf("  Hunspell:  %9zu bytes for files of %9zu bytes\n", hunMemory, bench::FileSize(kHunAff) + bench::FileSize(kHunDic));
    }
    return 0;
}
