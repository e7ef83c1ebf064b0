// The Korean analysis benchmark: how fast the Korean analyser takes the
// words of real Korean text apart, through NLP_FN_LOOKUP (17) in code page
// 933 and in UCS-2 and through KoAnalyseWord's yes/no question (mode 2), next to
// Hunspell with hunspell-ko (spell() and stem()) on the same words. Built
// with -DNLP_BUILD_BENCH=ON and run by scripts/run-bench.sh ko; a
// measurement, not a test.
//
//   analyse_ko <ko.dic (ours)> <text.txt>... [--repeat N] [--limit N] [--show WORD]...
//
// The words are the runs of Hangul syllables of the UTF-8 texts, in text
// order, those that code page 933 can spell (KS X 1001). Both sides answer
// every word, one a call, in the processor time of this thread, the two
// taken in turn. The program prints words per second and the ratios,
// acceptance agreement (both, neither, each alone, with samples), the
// share of the words both accept whose first base form equals Hunspell's
// stem (ours without its 다), whether UCS-2 words get the answers of their
// code page 933 form, and the memory each dictionary takes. --show
// prints every analysis of a word (its form and tag number).
#include <iconv.h>

#include <hunspell.hxx>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/session.h"
#include "bench/bench_common.h"
#include "morph/korean.h"
#include "nlp.h"

namespace {

constexpr const char* kHunAff = "/usr/share/hunspell/ko.aff";
constexpr const char* kHunDic = "/usr/share/hunspell/ko.dic";
constexpr uint16_t kHostKorean = 933;
constexpr uint16_t kLanguageKorean = 11438;

struct Word {
    std::string utf8;
    std::string host;  // code page 933, with its shift bytes
    std::string ucs2;  // big-endian UCS-2
};

// The Hangul runs of a UTF-8 text.
void HangulWords(const std::string& text, std::vector<std::string>* words) {
    std::string run;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + n > text.size()) break;
        uint32_t code = 0;
        if (n == 3) {
            code = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        }
        if (code >= 0xAC00 && code <= 0xD7A3) {
            run.append(text, i, n);
        } else if (!run.empty()) {
            words->push_back(run);
            run.clear();
        }
        i += n;
    }
    if (!run.empty()) words->push_back(run);
}

class KoBench : public bench::BenchSession {
public:
    // Code 17 on one word (933 or UCS-2) into output_: its status.
    uint16_t Submit(const std::string& text, uint16_t codePage) {
        NlpWordRecord record{};
        record.text = text.data();
        record.length = static_cast<uint16_t>(text.size());
        record.following = ' ';
        NlpRequest r = Request(NLP_FN_LOOKUP);
        r.inputForm = NLP_FORM_WORD_LIST;
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.words = &record;
        r.wordCount = 1;
        r.output = output_;
        r.outputSize = sizeof output_;
        r.codePage = codePage;
        r.languageId = kLanguageKorean;  // a UCS-2 session reads Korean by its language
        NlpEntry(&r);
        return r.status;
    }
    // Code 17: whether the word has an analysis, and its first form.
    bool Lookup(const std::string& text, uint16_t codePage, std::string* first) {
        if (Submit(text, codePage) != NLP_RC_OK) return false;
        if (first != nullptr) {
            // the word, the record count, then per record 7 + 1 + 2 + 2 + 1 bytes, the form's length and bytes
            const uint8_t* p = output_;
            p += 1 + p[0];
            if (*p++ == 0) return true;
            p += 7 + 1 + 2 + 2 + 1;
            first->assign(reinterpret_cast<const char*>(p + 1), p[0]);
        }
        return true;
    }
    // Every record of code 17: tag number and form (for --show).
    std::vector<std::pair<uint16_t, std::string>> Records(const Word& w) {
        std::vector<std::pair<uint16_t, std::string>> out;
        if (Submit(w.host, kHostKorean) != NLP_RC_OK) return out;
        const uint8_t* p = output_;
        p += 1 + p[0];
        const uint8_t count = *p++;
        for (uint8_t i = 0; i < count; ++i) {
            const uint16_t tag = static_cast<uint16_t>(p[8] | p[9] << 8);
            p += 7 + 1 + 2 + 2 + 1;
            out.emplace_back(tag, std::string(reinterpret_cast<const char*>(p + 1), p[0]));
            p += 1 + p[0] + 1;
        }
        return out;
    }
    // KoAnalyseWord's question in mode 2, on the word's internal code.
    bool Any(const std::string& internal) {
        nlp::NlpSession* s = nlp::SesLookup(session_);
        return s != nullptr &&
               nlp::KoAnalyseWord(*s, dict_, nlp::kKoModeAny, nlp::kKoLevelLookup,
                                  reinterpret_cast<const uint8_t*>(internal.data()),
                                  static_cast<uint32_t>(internal.size()), state_) == NLP_RC_OK;
    }

private:
    nlp::KoAnalysisState state_{};
    uint8_t output_[16384] = {};
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files, show;
    std::string ours;
    int repeat = 3;
    size_t limit = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repeat" && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else if (a == "--show" && i + 1 < argc) {
            show.push_back(argv[++i]);
        } else if (a == "--limit" && i + 1 < argc) {
            limit = static_cast<size_t>(std::atol(argv[++i]));
        } else if (ours.empty()) {
            ours = a;
        } else {
            files.push_back(a);
        }
    }
    if (ours.empty() || files.empty()) {
        std::fprintf(stderr, "usage: analyse_ko <ko.dic> <text.txt>... [--repeat N] [--limit N]\n");
        return 2;
    }
    iconv_t toHost = iconv_open("IBM933", "UTF-8");
    iconv_t fromHost = iconv_open("UTF-8", "IBM933");
    iconv_t toUcs2 = iconv_open("UTF-16BE", "UTF-8");
    iconv_t fromUcs2 = iconv_open("UTF-8", "UTF-16BE");
    if (toHost == reinterpret_cast<iconv_t>(-1) || fromHost == reinterpret_cast<iconv_t>(-1) ||
        toUcs2 == reinterpret_cast<iconv_t>(-1) || fromUcs2 == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "error: glibc iconv lacks IBM933 or UTF-16BE\n");
        return 1;
    }
    std::vector<std::string> texts;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        HangulWords(s.str(), &texts);
    }
    std::vector<Word> words;
    size_t unspellable = 0;
    for (const std::string& t : texts) {
        std::string host = bench::Converted(toHost, t);
        if (host.empty()) {
            ++unspellable;
            continue;
        }
        words.push_back(Word{t, host, bench::Converted(toUcs2, t)});
        if (limit != 0 && words.size() >= limit) break;
    }
    std::printf("%zu words of Hangul text (%zu outside code page 933 left out)\n", words.size(), unspellable);

    size_t heap = bench::HeapInUse();
    KoBench nlpSide;
    if (!nlpSide.Open(ours)) return 1;
    const size_t ourMemory = bench::HeapGrowth(heap);
    heap = bench::HeapInUse();
    Hunspell hun(kHunAff, kHunDic);
    const size_t hunMemory = bench::HeapGrowth(heap);

    for (const std::string& s : show) {
        std::printf("%s:", s.c_str());
        for (const auto& [tag, form] : nlpSide.Records(Word{s, bench::Converted(toHost, s), {}})) {
            std::printf(" %s/%u", bench::Converted(fromHost, form).c_str(), tag);
        }
        std::printf("\n");
    }
    // Warm both sides, then gather the answers.
    std::vector<char> ourAccept(words.size()), hunAccept(words.size());
    std::vector<std::string> ourFirst(words.size()), hunStem(words.size());
    size_t ucs2Same = 0;
    std::vector<std::string> ucs2Differing;
    for (size_t i = 0; i < words.size(); ++i) {
        ourAccept[i] = nlpSide.Lookup(words[i].host, kHostKorean, &ourFirst[i]);
        if (ourAccept[i]) ourFirst[i] = bench::Converted(fromHost, ourFirst[i]);
        std::string first;
        const bool accepted = nlpSide.Lookup(words[i].ucs2, NLP_CCSID_UCS2, &first);
        if (accepted == static_cast<bool>(ourAccept[i]) && (!accepted || bench::Converted(fromUcs2, first) == ourFirst[i])) {
            ++ucs2Same;
        } else if (ucs2Differing.size() < 8) {
            ucs2Differing.push_back(words[i].utf8);
        }
        hunAccept[i] = hun.spell(words[i].utf8);
        if (hunAccept[i]) {
            const std::vector<std::string> stems = hun.stem(words[i].utf8);
            if (!stems.empty()) hunStem[i] = stems[0];
        }
    }
    std::vector<std::string> internal;
    for (const Word& w : words) {
        std::string s;
        for (char c : w.host) {
            if (c != '\x0E' && c != '\x0F') s += c;
        }
        internal.push_back(s);
    }

    double ours17 = 0, hunBoth = 0, ours17Ucs2 = 0, hunBothAgain = 0, oursAny = 0, hunSpell = 0;
    size_t sink = 0;
    const auto hunspellStems = [&] {
        for (const Word& w : words) {
            if (hun.spell(w.utf8)) sink += hun.stem(w.utf8).size();
        }
        return true;
    };
    const bool ok =
        bench::BestThreadSecondsInTurn(
            repeat,
            [&] {
                for (const Word& w : words) sink += nlpSide.Lookup(w.host, kHostKorean, nullptr);
                return true;
            },
            hunspellStems,
            &ours17, &hunBoth) &&
        bench::BestThreadSecondsInTurn(
            repeat,
            [&] {
                for (const Word& w : words) sink += nlpSide.Lookup(w.ucs2, NLP_CCSID_UCS2, nullptr);
                return true;
            },
            hunspellStems,
            &ours17Ucs2, &hunBothAgain) &&
        bench::BestThreadSecondsInTurn(
            repeat,
            [&] {
                for (const std::string& w : internal) sink += nlpSide.Any(w);
                return true;
            },
            [&] {
                for (const Word& w : words) sink += hun.spell(w.utf8);
                return true;
            },
            &oursAny, &hunSpell);
    if (!ok) return 1;
    const double n = static_cast<double>(words.size());
    std::printf("code 17            %10.0f words/s   Hunspell spell()+stem() %10.0f words/s   ratio %.2f\n",
                n / ours17, n / hunBoth, hunBoth / ours17);
    std::printf("code 17, UCS-2     %10.0f words/s   Hunspell spell()+stem() %10.0f words/s   ratio %.2f\n",
                n / ours17Ucs2, n / hunBothAgain, hunBothAgain / ours17Ucs2);
    std::printf("KoAnalyseWord (2)  %10.0f words/s   Hunspell spell()        %10.0f words/s   ratio %.2f\n",
                n / oursAny, n / hunSpell, hunSpell / oursAny);

    size_t both = 0, neither = 0, oursOnly = 0, hunOnly = 0, sameStem = 0, withStem = 0;
    std::vector<std::string> oursOnlySamples, hunOnlySamples, stemSamples;
    for (size_t i = 0; i < words.size(); ++i) {
        if (ourAccept[i] && hunAccept[i]) {
            ++both;
            if (!hunStem[i].empty()) {
                ++withStem;
                if (ourFirst[i] == hunStem[i] || ourFirst[i] + "다" == hunStem[i]) {
                    ++sameStem;
                } else if (stemSamples.size() < 8) {
                    stemSamples.push_back(words[i].utf8 + ":" + ourFirst[i] + "/" + hunStem[i]);
                }
            }
        } else if (ourAccept[i]) {
            ++oursOnly;
            if (oursOnlySamples.size() < 8) oursOnlySamples.push_back(words[i].utf8);
        } else if (hunAccept[i]) {
            ++hunOnly;
            if (hunOnlySamples.size() < 8) hunOnlySamples.push_back(words[i].utf8);
        } else {
            ++neither;
        }
    }
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& x : v) s += " " + x;
        return s;
    };
    std::printf("acceptance: both %zu, neither %zu, agreement %.4f; ours alone %zu:%s; Hunspell alone %zu:%s\n",
                both, neither, (both + neither) / n, oursOnly, join(oursOnlySamples).c_str(), hunOnly,
                join(hunOnlySamples).c_str());
    std::printf("first form = Hunspell's stem: %.4f of %zu words both accept with a stem; differing:%s\n",
                withStem == 0 ? 0.0 : static_cast<double>(sameStem) / static_cast<double>(withStem), withStem,
                join(stemSamples).c_str());
    std::printf("UCS-2 words answered as in code page 933: %zu of %zu; differing:%s\n", ucs2Same, words.size(),
                join(ucs2Differing).c_str());
    std::printf("memory: ours %zu B at open (file %zu B), Hunspell %zu B\n", ourMemory, bench::FileSize(ours),
                hunMemory);
    iconv_close(toHost);
    iconv_close(fromHost);
    iconv_close(toUcs2);
    iconv_close(fromUcs2);
    return sink == 0 ? 0 : 0;
}
