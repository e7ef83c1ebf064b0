// The lookup benchmark: how fast NLP_FN_LOOKUP analyses words into their
// base forms, next to Hunspell's stem() with Debian's hunspell-en-us on the
// same words. Built with -DNLP_BUILD_BENCH=ON and run by
// scripts/run-bench.sh lookup; a measurement, not a test.
//
//   lookup <wordnet-grammar.txt> [--repeat N] [--seed N] [--limit N]
//
// The grammar text (tools/wordnet_grammar.py writes it from wordnet-base)
// is compiled by the grammar writer of tools/; the queries are every
// form of every word of it (the words and their inflected forms), in a
// random order of a fixed seed. Each engine answers every query, one word a
// call; the best of the repeats is timed. The program prints words per
// second, the ratio, the memory each loaded dictionary takes, and how often
// the base forms agree: among the words for which Hunspell gives a stem,
// the share whose analyses hold one of Hunspell's stems, and the share
// whose lemma Hunspell gives.
#include <unistd.h>

#include <hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// The code 17 answers: the first form of every record.
class NlpLookup : public bench::BenchSession {
public:
    bool Run(const std::vector<Query>& queries, std::vector<std::vector<std::string>>* bases) {
        static uint8_t output[8192];
        for (size_t q = 0; q < queries.size(); ++q) {
            NlpWordRecord word{};
            word.text = queries[q].form.c_str();
            word.length = static_cast<uint16_t>(queries[q].form.size());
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

}  // namespace

int main(int argc, char** argv) {
    std::string grammarPath;
    int repeat = 3;
    unsigned long long seed = 1;
    size_t limit = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat") {
            if (!bench::NextNumber(argc, argv, i, repeat)) return 2;
        } else if (arg == "--seed") {
            if (!bench::NextNumber(argc, argv, i, seed)) return 2;
        } else if (arg == "--limit") {
            if (!bench::NextNumber(argc, argv, i, limit)) return 2;
        } else if (grammarPath.empty() && arg.rfind("--", 0) != 0) {
            grammarPath = arg;
        } else {
            std::fprintf(stderr, "usage: lookup <grammar.txt> [--repeat N] [--seed N] [--limit N]\n");
            return 2;
        }
    }
    if (grammarPath.empty() || !std::filesystem::exists(kHunAff)) {
        std::fprintf(stderr, "lookup: needs a grammar text and hunspell-en-us (%s)\n", kHunAff);
        return 2;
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
    std::printf("queries: %zu forms of %zu words (seed %llu), one word a call, best of %d\n", queries.size(),
                recipe.words.size(), seed, repeat);

    size_t heap = bench::HeapInUse();
    NlpLookup nlpEngine;
    if (!nlpEngine.Open(compiled)) return 1;
    const size_t nlpMemory = bench::HeapInUse() > heap ? bench::HeapInUse() - heap : 0;
    heap = bench::HeapInUse();
    auto hunspell = std::make_unique<Hunspell>(kHunAff, kHunDic);
    const size_t hunMemory = bench::HeapInUse() > heap ? bench::HeapInUse() - heap : 0;

    heap = bench::HeapInUse();
    const double nlpSeconds = bench::BestSeconds(repeat, [&] { return nlpEngine.Run(queries, nullptr); });
    const size_t nlpIndexMemory = bench::HeapInUse() > heap ? bench::HeapInUse() - heap : 0;
    if (nlpSeconds < 0) return 1;
    size_t hunCount = 0;
    const double hunSeconds = bench::BestSeconds(repeat, [&] {
        hunCount = 0;
        for (const Query& q : queries) hunCount += hunspell->stem(q.form).size();
        return true;
    });

    std::vector<std::vector<std::string>> bases(queries.size());
    nlpEngine.Run(queries, &bases);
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

    const double nlpRate = static_cast<double>(queries.size()) / nlpSeconds;
    const double hunRate = static_cast<double>(queries.size()) / hunSeconds;
    std::printf("\nspeed:\n");
    std::printf("  NlpEntry code 17:  %10.0f words/s (%.3f s)\n", nlpRate, nlpSeconds);
    std::printf("  Hunspell stem():   %10.0f words/s (%.3f s)\n", hunRate, hunSeconds);
    std::printf("  ratio:             %10.2f\n", nlpRate / hunRate);
    std::printf("\nbase forms:\n");
    std::printf("  analysed by code 17:                 %6.2f%% of the forms\n", 100.0 * analysed / queries.size());
    std::printf("  the form's WordNet lemma among them: %6.2f%%\n", 100.0 * ourLemma / queries.size());
    std::printf("  Hunspell gives a stem:               %6.2f%% of the forms\n", 100.0 * withStem / queries.size());
    std::printf("  of those, one of its stems among ours: %6.2f%%; the lemma among its stems: %6.2f%%\n",
                withStem ? 100.0 * agree / withStem : 0.0, withStem ? 100.0 * lemmaGiven / withStem : 0.0);
    std::printf("\nmemory of the loaded dictionary (heap growth):\n");
    if (nlpMemory == 0 && hunMemory == 0) {
        std::printf("  not measurable: the allocator does not report to mallinfo2\n");
    } else {
        std::printf("  compiled:  %9zu bytes at open for a file of %9zu bytes, %zu more during the lookups\n",
                    nlpMemory, built.bytes.size(),
                    nlpIndexMemory);
        std::printf("  Hunspell:  %9zu bytes for files of %9zu bytes\n", hunMemory, bench::FileSize(kHunAff) + bench::FileSize(kHunDic));
    }
    (void)hunCount;
    return 0;
}
