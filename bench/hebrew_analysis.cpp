// The Hebrew analysis benchmark: HeAnalyseWord (the analysis front of codes
// 17 and 5) over the section tools/hspell_to_lexicon writes from Debian
// hspell's word list, its lemmas against the lemmas hspell lists for the
// same forms (hebrew.wgz.stems), and the second chance (command 3 in mode 0)
// over the words of FIX-HER, the root-and-pattern fixture of the tests. No
// peer analyses by roots and patterns, and libhspell has no analysis call,
// so the figures stand alone.
//
//   hebrew_analysis SECTION WORDS STEMS [--words N] [--repeat N] [--seed N]
//
// WORDS and STEMS are hebrew.wgz and hebrew.wgz.stems uncompressed. Not part
// of the test suite.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "dict/ana_format.h"
#include "morph/he_analysis.h"
#include "morph/he_engine.h"
#include "support/hebrew_root_writer.h"
#include "tools/hebrew_writer.h"

namespace {

std::vector<uint8_t> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// hspell's forms: each the letters after the previous form's kept ones,
// after a decimal count of the letters it drops (the word list's own
// coding, as tools/hspell_to_lexicon reads it).
std::vector<std::string> Forms(const std::vector<uint8_t>& data) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < data.size();) {
        if (data[i] < '0' || data[i] > '9') {
            word += static_cast<char>(data[i++]);
            continue;
        }
        size_t drop = 0;
        while (i < data.size() && data[i] >= '0' && data[i] <= '9') drop = drop * 10 + (data[i++] - '0');
        words.push_back(word);
        word.resize(drop < word.size() ? word.size() - drop : 0);
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// ISO-8859-8 to CP862 (empty for any other character).
std::string Cp862(const std::string& iso) {
    std::string out;
    for (char ch : iso) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0xE0 || c > 0xFA) return {};
        out += static_cast<char>(c - 0xE0 + 0x80);
    }
    return out;
}

struct Speller {
    std::vector<uint8_t> image;
    nlp::HeContext* context = nullptr;
    ~Speller() { nlp::HeClose(context); }
    bool Open(std::vector<uint8_t> section) {
        image = std::move(section);
        return nlp::HeOpen(image.data(), image.size(), 0, &context) == nlp::kHeDone;
    }
};

}  // namespace

int main(int argc, char** argv) {
    size_t wanted = 200000;
    int repeat = 3;
    unsigned long long seed = 1;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--words") wanted = std::stoul(argv[i + 1]);
        else if (option == "--repeat") repeat = std::stoi(argv[i + 1]);
        else if (option == "--seed") seed = std::stoull(argv[i + 1]);
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: hebrew_analysis SECTION WORDS STEMS [--words N] [--repeat N] [--seed N]\n");
        return 2;
    }
    const size_t before = bench::HeapInUse();
    Speller lexicon;
    if (!lexicon.Open(ReadAll(argv[1]))) {
        std::fprintf(stderr, "error: the section does not open\n");
        return 1;
    }
    const size_t memory = bench::HeapGrowth(before);

    // Forms and the lemma hspell gives each.
    const std::vector<std::string> forms = Forms(ReadAll(argv[2]));
    const std::vector<uint8_t> stems = ReadAll(argv[3]);
    std::vector<std::pair<std::string, std::string>> pairs;  // form, lemma (CP862)
    size_t line = 0;
    for (size_t i = 0; i < stems.size() && line < forms.size(); ++line) {
        size_t end = i;
        while (end < stems.size() && stems[end] != '\n') ++end;
        size_t lemma = line;
        if (end - i >= 3) {
            lemma = static_cast<size_t>(stems[i] - 33) + static_cast<size_t>(stems[i + 1] - 33) * 94 +
                    static_cast<size_t>(stems[i + 2] - 33) * 94 * 94;
        }
        const std::string form = Cp862(forms[line]);
        const std::string base = lemma < forms.size() ? Cp862(forms[lemma]) : std::string();
        if (form.size() >= 2 && form.size() <= nlp::kHeMaxLetters && !base.empty()) pairs.emplace_back(form, base);
        i = end + 1;
    }
    std::mt19937_64 rng(seed);
    std::shuffle(pairs.begin(), pairs.end(), rng);
    if (pairs.size() > wanted) pairs.resize(wanted);
    std::printf("forms: %zu in hspell's list, %zu sampled (2 to 19 letters, with a lemma), seed %llu\n", forms.size(),
                pairs.size(), seed);

    uint8_t out[nlp::kHeMaxRecords * nlp::kHebrewRecordSize];
    size_t analysed = 0, agree = 0, among = 0;
    const double seconds = bench::BestSeconds(repeat, [&] {
        analysed = agree = among = 0;
        for (const auto& [form, lemma] : pairs) {
            uint32_t count = 0;
            const uint16_t status =
                nlp::HeAnalyseWord(*lexicon.context, reinterpret_cast<const uint8_t*>(form.data()), form.size(),
                                   nlp::kHeAnalysisThreshold, lexicon.context->frequency, &count,
                                   nlp::kHeAnalysisLemmas, out);
            if (status != nlp::kHeDone || count == 0) continue;
            ++analysed;
            bool first = false, any = false;
            for (uint32_t r = 0; r < count; ++r) {
                const char* text = reinterpret_cast<const char*>(out + r * nlp::kHebrewRecordSize + nlp::kHeAnaSecondText);
                std::string got(text, strnlen(text, nlp::kHeAnaTextSize));
                if (got.empty()) got = form;  // a plain entry is its own lemma
                if (!got.empty()) got.back() = static_cast<char>(nlp::HeFinalForm(static_cast<uint8_t>(got.back())));
                const bool same = got == lemma;
                if (r == 0) first = same;
                any = any || same;
            }
            agree += first ? 1 : 0;
            among += any ? 1 : 0;
        }
        return true;
    });
    const double n = static_cast<double>(pairs.size());
    std::printf("\nHeAnalyseWord:            %12.0f analyses/s  (best of %d: %.3f s)\n", n / seconds, repeat, seconds);
    std::printf("analysed %zu of %zu (%.2f%%); first lemma = hspell's %.2f%%, among the lemmas %.2f%% (of all)\n",
                analysed, pairs.size(), 100.0 * analysed / n, 100.0 * agree / n, 100.0 * among / n);
    std::printf("heap of the open speller: %zu bytes (section %zu bytes)\n", memory, lexicon.image.size());

    // The second chance over FIX-HER.
    Speller roots;
    if (!roots.Open(nlp::test::FixHer().Write())) {
        std::fprintf(stderr, "error: FIX-HER does not open\n");
        return 1;
    }
    const char* const words[] = {"כתב", "וכתבו", "כותב", "הדבר", "כרתי", "התמם", "הזדקן", "כתביהו", "הסתר", "כתבים", "גדל"};
    std::vector<std::string> texts;
    for (const char* w : words) texts.push_back(nlp::test::PatternText(w));
    const size_t rounds = 20000;
    size_t found = 0;
    const double chance = bench::BestSeconds(repeat, [&] {
        found = 0;
        for (size_t k = 0; k < rounds; ++k) {
            for (const std::string& t : texts) {
                nlp::HeRequest request{};
                std::memcpy(request.word, t.data(), t.size());
                nlp::HeResultArea area;
                nlp::HeResult result{};
                result.analyses = &area;
                const uint16_t s = nlp::HeDispatch(*roots.context, nlp::kHeAnalyse, request, result);
                found += s == nlp::kHeFound || s == nlp::kHeReserved ? 1 : 0;
            }
        }
        return true;
    });
    const double calls = static_cast<double>(rounds * texts.size());
    std::printf("\nsecond chance (command 3, mode 0) over %zu FIX-HER words: %12.0f calls/s  (best of %d: %.3f s), "
                "%zu found\n", texts.size(), calls / chance, repeat, chance, found / rounds);
    return 0;
}
