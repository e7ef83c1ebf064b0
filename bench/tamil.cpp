// The Tamil benchmark: the Tamil engine through NlpEntry against GNU Aspell
// with Debian's aspell-ta, on the headwords that tools/aspell_to_tamil put
// into the lexicon.
//
//   tamil ENGINE-DICTIONARY WORDS [--lookups N] [--forms N] [--batch N]
//         [--repeat N] [--seed N] [--show N]
//
// WORDS is the tool's headword list. Verification: N lookups (1,000,000),
// 80% headwords the lexicon holds and 20% one edit away from one (a letter
// or sign deleted, inserted, replaced or two swapped), in UCS-2 script
// through NLP_FN_VERIFY (code page 13488) and in UTF-8 through
// aspell_speller_check(): lookups per second of each (best of --repeat,
// taken in turn), the ratio, and the disagreements by class; then how many
// of all the headwords each accepts. Inflection: --forms generated forms
// (10,000), a noun stem with a suffix of the lexicon (-m becomes -n before
// kaL; a stem in a vowel takes only the suffixes in k-) in the transliteration through code page 850, and how many the
// engine and Aspell (the script form) accept. Memory: heap taken by each
// loaded dictionary. The engine offers no suggestions. Not part of the
// test suite.
#include <aspell.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "morph/tamil.h"
#include "tables/tamil_tables.h"
#include "tools/arabic_writer.h"
#include "tools/tamil_writer.h"

namespace {

struct Options {
    size_t lookups = 1000000;
    size_t forms = 10000;
    size_t batch = 500;
    int repeat = 3;
    unsigned long long seed = 31;
    size_t show = 12;
};

struct Headword {
    std::string utf8;
    std::string letters;
    bool kept{};
};

struct Query {
    std::string utf8;
    std::string bytes;  // UCS-2 big-endian, or code page 850
    bool fromList{};
};

// The Tamil letters and signs an edit inserts or substitutes.
std::u32string EditLetters() {
    std::u32string out;
    for (char32_t c = 0x0B82; c <= 0x0BCD; ++c) {
        try {
            nlp::tools::TamilCodes(nlp::tools::EncodeUtf8(std::u32string(1, c)));
            out.push_back(c);
        } catch (const std::invalid_argument&) {
        }
    }
    return out;
}

std::string OneEditAway(const std::string& utf8, const std::u32string& letters, std::mt19937_64& rng) {
    const std::u32string word = nlp::tools::DecodeUtf8(utf8);
    for (;;) {
        std::u32string e = word;
        const char32_t letter = letters[bench::Below(rng, letters.size())];
        switch (bench::Below(rng, 4)) {
            case 0:
                if (e.size() < 2) continue;
                e.erase(bench::Below(rng, e.size()), 1);
                break;
            case 1: e.insert(e.begin() + static_cast<long>(bench::Below(rng, e.size() + 1)), letter); break;
            case 2: e[bench::Below(rng, e.size())] = letter; break;
            default: {
                if (e.size() < 2) continue;
                const size_t at = bench::Below(rng, e.size() - 1);
                std::swap(e[at], e[at + 1]);
                break;
            }
        }
        if (e != word && e.size() < 30) return nlp::tools::EncodeUtf8(e);
    }
}

// The script of a transliteration, in UTF-8 ("" when it does not convert).
std::string ScriptOf(const std::string& letters) {
    std::vector<uint8_t> codes;
    for (char c : letters) codes.push_back(static_cast<uint8_t>(nlp::kTaCodeTable[static_cast<uint8_t>(c)]));
    codes.push_back(0);
    uint8_t out[nlp::kTaConvertSize];
    if (!nlp::TaTranslitToScript(codes.data(), out)) return "";
    try {
        return nlp::tools::TamilUtf8(std::vector<uint8_t>(out, out + std::strlen(reinterpret_cast<const char*>(out))));
    } catch (const std::invalid_argument&) {
        return "";
    }
}

class NlpTamil : public bench::BenchSession {
public:
    bool Verify(const std::vector<Query>& queries, uint16_t codePage, size_t batch, std::vector<uint16_t>& answers) const {
        return VerifyInBatches(queries.size(), batch, codePage,
                               [&](size_t i) -> const std::string& { return queries[i].bytes; }, answers);
    }
};

bool ParseOptions(int argc, char** argv, Options& o) {
    return bench::ReadNumberOptions(argc, argv, 3,
                                    {bench::Number("--lookups", o.lookups),
                                     bench::Number("--forms", o.forms),
                                     bench::Number("--batch", o.batch, UINT16_MAX),
                                     bench::Number("--repeat", o.repeat),
                                     bench::Number("--seed", o.seed),
                                     bench::Number("--show", o.show)});
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc < 3 || !ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: tamil ENGINE-DICTIONARY WORDS [--lookups N] [--forms N] [--batch N] [--repeat N]\n"
                             "             [--seed N] [--show N]\n");
        return 2;
    }
    size_t heap = bench::HeapInUse();
    AspellConfig* config = new_aspell_config();
    aspell_config_replace(config, "lang", "ta");
    aspell_config_replace(config, "encoding", "utf-8");
    AspellCanHaveError* made = new_aspell_speller(config);
    delete_aspell_config(config);
    if (aspell_error_number(made) != 0) {
        std::fprintf(stderr, "error: aspell: %s\n", aspell_error_message(made));
        return 1;
    }
    AspellSpeller* speller = to_aspell_speller(made);
    const size_t aspellMemory = bench::HeapGrowth(heap);
    heap = bench::HeapInUse();
    NlpTamil nlp;
    if (!nlp.Open(argv[1])) return 1;
    const size_t nlpMemory = bench::HeapGrowth(heap);
    auto aspellCheck = [&](const std::string& utf8) {
        return aspell_speller_check(speller, utf8.data(), static_cast<int>(utf8.size())) == 1;
    };

    std::ifstream in(argv[2]);
    std::vector<Headword> headwords;
    std::vector<const Headword*> kept;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Headword h;
        std::string flag;
        std::getline(fields, h.utf8, '\t');
        std::getline(fields, h.letters, '\t');
        std::getline(fields, flag);
        h.kept = flag == "1";
        headwords.push_back(h);
    }
    for (const Headword& h : headwords) {
        if (h.kept) kept.push_back(&h);
    }
    if (kept.empty()) {
        std::fprintf(stderr, "error: %s lists no headword the lexicon kept\n", argv[2]);
        return 1;
    }
    std::printf("headwords: %zu in aspell-ta, %zu in the lexicon\n", headwords.size(), kept.size());

    const std::u32string letters = EditLetters();
    std::mt19937_64 rng(options.seed);
    std::vector<Query> queries;
    queries.reserve(options.lookups);
    for (size_t i = 0; i < options.lookups; ++i) {
        const Headword& h = *kept[bench::Below(rng, kept.size())];
        const bool fromList = bench::Below(rng, 10) < 8;
        const std::string text = fromList ? h.utf8 : OneEditAway(h.utf8, letters, rng);
        queries.push_back({text, nlp::tools::Ucs2Bytes(text), fromList});
    }
    std::vector<uint16_t> nlpAnswers;
    std::vector<uint8_t> aspellAnswers(queries.size());
    double nlpSeconds = 0, aspellSeconds = 0;
    if (!bench::BestThreadSecondsInTurn(
            options.repeat, [&] { return nlp.Verify(queries, NLP_CCSID_UCS2, options.batch, nlpAnswers); },
            [&] {
                for (size_t i = 0; i < queries.size(); ++i) aspellAnswers[i] = aspellCheck(queries[i].utf8) ? 1 : 0;
                return true;
            },
            &nlpSeconds, &aspellSeconds)) {
        return 1;
    }
    const double nlpRate = static_cast<double>(queries.size()) / nlpSeconds;
    const double aspellRate = static_cast<double>(queries.size()) / aspellSeconds;
    std::printf("\nverification: %zu lookups in UCS-2 script (80%% headwords, 20%% one edit away), batches of %zu, "
                "seed %llu\n", queries.size(), options.batch, options.seed);
    std::printf("NlpEntry verify:        %12.0f lookups/s  (best of %d: %.3f s)\n", nlpRate, options.repeat, nlpSeconds);
    std::printf("aspell_speller_check(): %12.0f lookups/s  (best of %d: %.3f s)\n", aspellRate, options.repeat,
                aspellSeconds);
    std::printf("ratio NlpEntry / Aspell: %.2f\n", nlpRate / aspellRate);
    bench::PrintDisagreements(queries, nlpAnswers, aspellAnswers, "Aspell", "headwords", options.show,
                              [](const Query& q) { return q.utf8; });

    // Every headword of aspell-ta.
    std::vector<Query> all;
    for (const Headword& h : headwords) all.push_back({h.utf8, nlp::tools::Ucs2Bytes(h.utf8), true});
    if (!nlp.Verify(all, NLP_CCSID_UCS2, options.batch, nlpAnswers)) return 1;
    size_t nlpAll = 0, aspellAll = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        nlpAll += nlpAnswers[i] == NLP_RC_OK ? 1 : 0;
        aspellAll += aspellCheck(all[i].utf8) ? 1 : 0;
    }
    std::printf("all %zu headwords: NlpEntry accepts %zu, Aspell %zu\n", all.size(), nlpAll, aspellAll);

    // Generated inflected forms of the noun stems.
    static const char* const kSuffixes[] = {"kaL", "ai", "ukku", "il", "in", "Al", "uTan", "kaLai", "kaLil", "kaLukku"};
    static const size_t kVowelFree[] = {0, 7, 8, 9};
    std::vector<const Headword*> nouns;
    for (const Headword* h : kept) {
        if (!(h->letters.size() >= 2 && h->letters.back() == 'u' && std::strchr("ksTtpR", h->letters[h->letters.size() - 2])))
            nouns.push_back(h);
    }
    std::vector<Query> forms;
    size_t aspellForms = 0;
    while (forms.size() < options.forms && !nouns.empty()) {
        std::string stem = nouns[bench::Below(rng, nouns.size())]->letters;
        // A stem that ends in a vowel takes the endings that begin with a
        // consonant (the language puts a glide before the others).
        const bool vowelEnd = std::strchr("aAiIuUeEYoOW", stem.back()) != nullptr;
        const std::string suffix = vowelEnd ? kSuffixes[kVowelFree[bench::Below(rng, std::size(kVowelFree))]]
                                            : kSuffixes[bench::Below(rng, std::size(kSuffixes))];
        if (stem.back() == 'm' && suffix.rfind("kaL", 0) == 0) stem.back() = 'n';
        const std::string form = stem + suffix;
        if (form.size() > nlp::kTaMaxLetters) continue;
        forms.push_back({form, form, true});
        const std::string script = ScriptOf(form);
        aspellForms += !script.empty() && aspellCheck(script) ? 1 : 0;
    }
    if (!nlp.Verify(forms, 850, options.batch, nlpAnswers)) return 1;
    size_t nlpForms = 0;
    for (size_t i = 0; i < forms.size(); ++i) nlpForms += nlpAnswers[i] == NLP_RC_OK ? 1 : 0;
    std::printf("\ninflection: %zu generated forms of noun stems: NlpEntry accepts %zu (%.1f%%), Aspell %zu\n",
                forms.size(), nlpForms, 100.0 * static_cast<double>(nlpForms) / static_cast<double>(forms.size()),
                aspellForms);
    std::printf("\nmemory: NlpEntry dictionary %zu heap bytes (file %zu bytes); Aspell %zu heap bytes\n", nlpMemory,
                bench::FileSize(argv[1]), aspellMemory);
    delete_aspell_speller(speller);
    return 0;
}
