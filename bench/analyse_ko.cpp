// The Korean analysis benchmark: how fast the Korean analyser takes the
// words of real Korean text apart, through NLP_FN_LOOKUP (17) in code page
// 933 and in UCS-2, as a host asks (no internal call), next to Hunspell
// with hunspell-ko (spell() and stem()) on the same words. Built
// with -DNLP_BUILD_BENCH=ON and run by scripts/run-bench.sh ko; a
// measurement, not a test.
//
//   analyse_ko <ko.dic (ours)> <text.txt>... [--repeat N] [--limit N] [--show WORD]...
//              [--misspelt N] [--seed N] [--dump FILE]
//
// The words are the runs of Hangul syllables of the UTF-8 texts, in text
// order, those that code page 933 can spell (KS X 1001). Both sides answer
// every word, one a call, in the processor time of this thread, the sides
// taken in turn. The program prints words per second and the ratios: code
// 17 against spell() and stem(), and the yes/no question (whether the word
// is known) as a host can ask it, code 17's status, against spell() alone,
// on the words of the text and on the misspelt words below. Then
// acceptance agreement (both, neither, each alone, with samples), the
// share of the words both accept whose first base form equals Hunspell's
// stem (ours without its 다), whether UCS-2 words get the answers of their
// code page 933 form, and the memory each dictionary takes. An accepted
// word counts as resting on a dictionary entry when one of its analyses
// has a tag other than the guesses' (104 to 106: a stem taken as it is, a
// guessed compound or split, a guessed noun); the acceptance lines give
// both counts. Then misspelt words: up to --misspelt (default 2,000)
// seeded one-edit misspellings of the distinct words (one letter of a
// syllable, its initial, vowel or final, replaced; a syllable left out;
// two neighbouring syllables exchanged) that code page 933 can spell and
// Hunspell refuses, with how many we refuse, accept through an entry, and
// accept by guesses alone. --show prints every analysis of a word (its
// form and tag number). --dump writes, for each distinct word of the text
// and each misspelt word, code 17's status and answer bytes in code page
// 933 and in UCS-2 and the Korean analyser's own yes/no answer (asked
// directly: no request code reaches it), to compare two builds byte for
// byte.
#include <iconv.h>

#include <hunspell.hxx>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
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

// The syllables of a Hangul word (UTF-8, three bytes each) as their
// indexes from U+AC00, and back.
std::vector<uint32_t> Syllables(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < utf8.size(); i += 3) {
        const uint32_t code = (static_cast<unsigned char>(utf8[i]) & 0x0Fu) << 12 |
                              (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6 |
                              (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
        out.push_back(code - 0xAC00);
    }
    return out;
}
std::string Utf8Of(const std::vector<uint32_t>& syllables) {
    std::string out;
    for (uint32_t s : syllables) {
        const uint32_t code = 0xAC00 + s;
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// One seeded edit of a Hangul word: a syllable's initial (of 19), vowel
// (of 21) or final (of 28, none among them) replaced by another, a syllable
// of a longer word left out, or two neighbouring syllables exchanged.
std::string OneHangulEdit(const std::string& utf8, std::mt19937_64& rng) {
    constexpr uint32_t kInitials = 19, kVowels = 21, kFinals = 28;
    std::vector<uint32_t> s = Syllables(utf8);
    if (s.empty()) return {};
    const size_t at = bench::Below(rng, s.size());
    const uint32_t initial = s[at] / (kVowels * kFinals);
    const uint32_t vowel = s[at] / kFinals % kVowels;
    const uint32_t final = s[at] % kFinals;
    switch (bench::Below(rng, 5)) {
        case 0:
            s[at] = ((initial + 1 + bench::Below(rng, kInitials - 1)) % kInitials * kVowels + vowel) * kFinals + final;
            break;
        case 1:
            s[at] = (initial * kVowels + (vowel + 1 + bench::Below(rng, kVowels - 1)) % kVowels) * kFinals + final;
            break;
        case 2:
            s[at] = (initial * kVowels + vowel) * kFinals + (final + 1 + bench::Below(rng, kFinals - 1)) % kFinals;
            break;
        case 3:
            if (s.size() < 2) return {};
            s.erase(s.begin() + static_cast<long>(at));
            break;
        default:
            if (s.size() < 2 || at + 1 == s.size() || s[at] == s[at + 1]) return {};
            std::swap(s[at], s[at + 1]);
            break;
    }
    return Utf8Of(s);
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
        used_ = r.outputUsed;
        return r.status;
    }
    // The status and answer bytes of code 17 on one word, for a dump.
    std::string Answer(const std::string& text, uint16_t codePage) {
        const uint16_t status = Submit(text, codePage);
        std::string out = std::to_string(status) + ":";
        for (uint32_t i = 0; i < used_ && i < sizeof output_; ++i) {
            static const char kHex[] = "0123456789abcdef";
            out += kHex[output_[i] >> 4];
            out += kHex[output_[i] & 15];
        }
        return out;
    }
    // The Korean analyser's yes/no question on a word of code page 933 (its
    // double-byte codes between the shift bytes), asked directly: no request
    // code reaches it. For the dump only, never timed.
    uint16_t Question(const std::string& host) {
        nlp::NlpSession* session = nlp::SesLookup(session_);
        if (session == nullptr || host.size() < 2) return 0;
        const std::string word = host.substr(1, host.size() - 2);
        if (state_ == nullptr) state_ = std::make_unique<nlp::KoAnalysisState>();
        return nlp::KoAnalyseWord(*session, dict_, nlp::kKoModeAny, nlp::kKoLevelLookup,
                                  reinterpret_cast<const uint8_t*>(word.data()), static_cast<uint32_t>(word.size()),
                                  *state_);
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
    // Every record of code 17: tag number and form.
    std::vector<std::pair<uint16_t, std::string>> Records(const std::string& host) {
        std::vector<std::pair<uint16_t, std::string>> out;
        if (Submit(host, kHostKorean) != NLP_RC_OK) return out;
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
    // How code 17 takes a word (code page 933): refused, accepted by the
    // guesses alone, or with an analysis that rests on a dictionary entry.
    enum Basis { kRefused, kGuessesOnly, kEntry };
    Basis BasisOf(const std::string& host) {
        const auto records = Records(host);
        if (records.empty()) return kRefused;
        for (const auto& record : records) {
            if (record.first < nlp::kKoTagAsIs || record.first > nlp::kKoTagGuessed) return kEntry;
        }
        return kGuessesOnly;
    }

private:
    uint8_t output_[16384] = {};
    uint32_t used_ = 0;
    std::unique_ptr<nlp::KoAnalysisState> state_;
};

// A seeded misspelling: the edited word (UTF-8 and code page 933) and the
// word of the text it was made from.
struct Misspelt {
    std::string utf8;
    std::string host;
    std::string from;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files, show;
    std::string ours;
    int repeat = 3;
    size_t limit = 0;
    size_t misspelt = 2000;
    unsigned long long seed = 20240607;
    std::string dumpFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repeat" && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else if (a == "--show" && i + 1 < argc) {
            show.push_back(argv[++i]);
        } else if (a == "--limit" && i + 1 < argc) {
            limit = static_cast<size_t>(std::atol(argv[++i]));
        } else if (a == "--misspelt") {
            if (!bench::NextNumber(argc, argv, i, misspelt)) return 2;
        } else if (a == "--seed") {
            if (!bench::NextNumber(argc, argv, i, seed)) return 2;
        } else if (a == "--dump" && i + 1 < argc) {
            dumpFile = argv[++i];
        } else if (ours.empty()) {
            ours = a;
        } else {
            files.push_back(a);
        }
    }
    if (ours.empty() || files.empty()) {
        std::fprintf(stderr, "usage: analyse_ko <ko.dic> <text.txt>... [--repeat N] [--limit N] [--show WORD]..."
                             " [--misspelt N] [--seed N] [--dump FILE]\n");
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
        for (const auto& [tag, form] : nlpSide.Records(bench::Converted(toHost, s))) {
            std::printf(" %s/%u", bench::Converted(fromHost, form).c_str(), tag);
        }
        std::printf("\n");
    }
    // Misspelt words: one seeded edit of each distinct word (in text
    // order), those code page 933 spells and Hunspell refuses.
    std::mt19937_64 rng(seed);
    std::map<std::string, bool> tried;
    for (const std::string& t : texts) tried[t] = false;  // a word of the text is no misspelling
    std::vector<Misspelt> misspellings;
    size_t notSpelt = 0, hunAccepted = 0;
    for (const std::string& t : texts) {
        if (misspellings.size() >= misspelt) break;
        if (tried[t]) continue;
        tried[t] = true;
        const std::string edited = OneHangulEdit(t, rng);
        if (edited.empty() || tried.count(edited) != 0) continue;
        if (hun.spell(edited)) {
            ++hunAccepted;
            continue;
        }
        const std::string host = bench::Converted(toHost, edited);
        if (host.empty()) {
            ++notSpelt;
            continue;
        }
        misspellings.push_back(Misspelt{edited, host, t});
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
    size_t sink = 0;
    std::vector<bench::RoundTimes> times;
    const bool ok = bench::ThreadSecondsInTurn(
        repeat,
        {[&] {
             for (const Word& w : words) sink += nlpSide.Lookup(w.host, kHostKorean, nullptr);
             return true;
         },
         [&] {
             for (const Word& w : words) {
                 if (hun.spell(w.utf8)) sink += hun.stem(w.utf8).size();
             }
             return true;
         },
         [&] {
             for (const Word& w : words) sink += nlpSide.Lookup(w.ucs2, NLP_CCSID_UCS2, nullptr);
             return true;
         },
         [&] {
             for (const Word& w : words) sink += hun.spell(w.utf8);
             return true;
         },
         [&] {
             for (const Misspelt& m : misspellings) sink += nlpSide.Lookup(m.host, kHostKorean, nullptr);
             return true;
         },
         [&] {
             for (const Misspelt& m : misspellings) sink += hun.spell(m.utf8);
             return true;
         }},
        &times);
    if (!ok) return 1;
    const double n = static_cast<double>(words.size());
    std::printf("code 17            %10.0f words/s   Hunspell spell()+stem() %10.0f words/s   ratio %s\n",
                n / times[0].Best(), n / times[1].Best(), bench::RatioLine(times[0], times[1]).c_str());
    std::printf("code 17, UCS-2     %10.0f words/s   Hunspell spell()+stem() %10.0f words/s   ratio %s\n",
                n / times[2].Best(), n / times[1].Best(), bench::RatioLine(times[2], times[1]).c_str());
    // The yes/no question: code 17's status is what a host can ask (no
    // request code reaches the analyser's own question).
    const double nm = static_cast<double>(misspellings.size());
    std::printf("known?, code 17    %10.0f words/s   Hunspell spell()        %10.0f words/s   ratio %s\n",
                n / times[0].Best(), n / times[3].Best(), bench::RatioLine(times[0], times[3]).c_str());
    std::printf("known?, misspelt   %10.0f words/s   Hunspell spell()        %10.0f words/s   ratio %s\n",
                nm / times[4].Best(), nm / times[5].Best(), bench::RatioLine(times[4], times[5]).c_str());
    std::printf("(in turn, best of %d rounds in thread processor time; worst rounds: code 17 %.0f, UCS-2 %.0f, "
                "misspelt %.0f, Hunspell %.0f, spell() %.0f, misspelt %.0f words/s)\n",
                repeat, n / times[0].Worst(), n / times[2].Worst(), nm / times[4].Worst(), n / times[1].Worst(),
                n / times[3].Worst(), nm / times[5].Worst());

    // Which accepted words rest on an entry (distinct words asked once).
    std::map<std::string, KoBench::Basis> basisOf;
    for (const Word& w : words) {
        if (basisOf.count(w.host) == 0) basisOf[w.host] = nlpSide.BasisOf(w.host);
    }
    size_t entryBoth = 0, entryOursOnly = 0, guessBoth = 0, guessOursOnly = 0;
    std::vector<std::string> guessOnlySamples;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!ourAccept[i]) continue;
        const bool entry = basisOf[words[i].host] == KoBench::kEntry;
        (entry ? (hunAccept[i] ? entryBoth : entryOursOnly) : (hunAccept[i] ? guessBoth : guessOursOnly)) += 1;
        if (!entry && guessOnlySamples.size() < 8) guessOnlySamples.push_back(words[i].utf8);
    }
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
    const size_t hunAccepts = both + hunOnly;
    std::printf("resting on a dictionary entry (an analysis outside the guesses' tags %u-%u): %zu of our %zu accepted "
                "words (%zu of them Hunspell accepts), by guesses alone %zu (%zu Hunspell accepts):%s\n",
                static_cast<unsigned>(nlp::kKoTagAsIs), static_cast<unsigned>(nlp::kKoTagGuessed),
                entryBoth + entryOursOnly, both + oursOnly, entryBoth, guessBoth + guessOursOnly, guessBoth,
                join(guessOnlySamples).c_str());
    std::printf("of the words Hunspell accepts, ours accept %.4f, through an entry %.4f; of the words ours accept "
                "through an entry, Hunspell accepts %.4f\n",
                hunAccepts == 0 ? 0.0 : static_cast<double>(both) / static_cast<double>(hunAccepts),
                hunAccepts == 0 ? 0.0 : static_cast<double>(entryBoth) / static_cast<double>(hunAccepts),
                entryBoth + entryOursOnly == 0
                    ? 0.0
                    : static_cast<double>(entryBoth) / static_cast<double>(entryBoth + entryOursOnly));
    std::printf("first form = Hunspell's stem: %.4f of %zu words both accept with a stem; differing:%s\n",
                withStem == 0 ? 0.0 : static_cast<double>(sameStem) / static_cast<double>(withStem), withStem,
                join(stemSamples).c_str());
    std::printf("UCS-2 words answered as in code page 933: %zu of %zu; differing:%s\n", ucs2Same, words.size(),
                join(ucs2Differing).c_str());
    size_t refused = 0, byEntry = 0, byGuess = 0;
    std::vector<std::string> entrySamples, guessSamples;
    for (const Misspelt& m : misspellings) {
        switch (nlpSide.BasisOf(m.host)) {
            case KoBench::kRefused:
                ++refused;
                break;
            case KoBench::kGuessesOnly:
                ++byGuess;
                if (guessSamples.size() < 8) guessSamples.push_back(m.utf8 + "(" + m.from + ")");
                break;
            case KoBench::kEntry:
                ++byEntry;
                if (entrySamples.size() < 8) entrySamples.push_back(m.utf8 + "(" + m.from + ")");
                break;
        }
    }
    const size_t made = misspellings.size();
    std::printf("misspelt words (one edit of a word of the text, seed %llu; %zu edits Hunspell accepts and %zu code "
                "page 933 cannot spell left out): %zu, all refused by Hunspell\n",
                seed, hunAccepted, notSpelt, made);
    std::printf("  ours: refuse %zu (%.4f), accept through an entry %zu (%.4f):%s\n", refused,
                made == 0 ? 0.0 : static_cast<double>(refused) / static_cast<double>(made), byEntry,
                made == 0 ? 0.0 : static_cast<double>(byEntry) / static_cast<double>(made), join(entrySamples).c_str());
    std::printf("  ours: accept by guesses alone %zu (%.4f):%s\n", byGuess,
                made == 0 ? 0.0 : static_cast<double>(byGuess) / static_cast<double>(made), join(guessSamples).c_str());
    std::printf("memory: ours %zu B at open (file %zu B), Hunspell %zu B\n", ourMemory, bench::FileSize(ours),
                hunMemory);
    if (!dumpFile.empty()) {
        std::ofstream dump(dumpFile);
        std::map<std::string, bool> dumped;
        auto line = [&](const std::string& utf8, const std::string& host, const std::string& ucs2) {
            if (dumped[utf8]) return;
            dumped[utf8] = true;
            dump << utf8 << '\t' << nlpSide.Answer(host, kHostKorean) << '\t'
                 << nlpSide.Answer(ucs2, NLP_CCSID_UCS2) << '\t' << nlpSide.Question(host) << '\n';
        };
        for (const Word& w : words) line(w.utf8, w.host, w.ucs2);
        for (const Misspelt& m : misspellings) line(m.utf8, m.host, bench::Converted(toUcs2, m.utf8));
        if (!dump.good()) {
            std::fprintf(stderr, "error: cannot write %s\n", dumpFile.c_str());
            return 1;
        }
    }
    iconv_close(toHost);
    iconv_close(fromHost);
    iconv_close(toUcs2);
    iconv_close(fromUcs2);
    return sink == 0 ? 0 : 0;
}
