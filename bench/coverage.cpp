// The coverage benchmark: how much of a language's running text an engine
// dictionary accepts, next to the field's peer on the same words. Every
// distinct word of the text goes through NlpEntry code 1 (word records in
// batches, as a host checks a word list) and through the peer (Hunspell's
// spell() for Czech and Arabic, GNU Aspell for Tamil); the counts are of
// running words: of those the peer accepts, the share we accept, and of
// ours the share the peer accepts, with the most frequent words each side
// refuses. The two sides are timed in turn in the processor time of the
// measuring thread (best of --repeat). scripts/run-bench.sh coverage LANG
// builds the data and runs it; the text is never one the converter read.
//
//   coverage cs ENGINE-DICTIONARY WORDS AFF DIC [--repeat N] [--batch N] [--show N]
//   coverage ar ENGINE-DICTIONARY WORDS AFF DIC [...]
//   coverage ta ENGINE-DICTIONARY WORDS [...]
//
// WORDS: the running words, one a line in UTF-8 (tools/running_words.py).
// A word the engine's code page cannot write counts as one we refuse.
#include <hunspell.hxx>
#ifdef NLP_BENCH_ASPELL
#include <aspell.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_common.h"

namespace {

struct Language {
    const char* name{};
    const char* charset{};  // iconv's name of the engine's code page
    uint16_t codePage{};
    uint16_t languageId{};
    bool aspell{};  // the peer is Aspell, else Hunspell
};

const Language kLanguages[] = {
    {"cs", "ISO-8859-2", 912, NLP_LANG_CZECH, false},
    {"ar", "CP1256", 1256, NLP_LANG_ARABIC, false},
    {"ta", "UCS-2BE", NLP_CCSID_UCS2, NLP_LANG_TAMIL, true},
};

struct Options {
    int repeat = 3;
    size_t batch = 500;
    size_t show = 15;
};

class Engine : public bench::BenchSession {
public:
    bool Verify(const std::vector<std::string>& texts, const Language& language, size_t batch,
                std::vector<uint16_t>& answers) const {
        return VerifyInBatches(
            texts.size(), batch, language.codePage, [&](size_t i) -> const std::string& { return texts[i]; }, answers,
            language.languageId);
    }
};

// The peer: Hunspell with an .aff and a .dic, or Aspell with a language.
class Peer {
public:
    bool Open(const Language& language, int argc, char** argv) {
        if (!language.aspell) {
            if (argc < 6) return false;
            hunspell_ = std::make_unique<Hunspell>(argv[4], argv[5]);
            name_ = "Hunspell";
            return true;
        }
#ifdef NLP_BENCH_ASPELL
        AspellConfig* config = new_aspell_config();
        aspell_config_replace(config, "lang", language.name);
        aspell_config_replace(config, "encoding", "utf-8");
        AspellCanHaveError* made = new_aspell_speller(config);
        delete_aspell_config(config);
        if (aspell_error_number(made) != 0) {
            std::fprintf(stderr, "error: aspell: %s\n", aspell_error_message(made));
            return false;
        }
        aspell_ = to_aspell_speller(made);
        name_ = "Aspell";
        return true;
#else
        std::fprintf(stderr, "error: built without libaspell-dev\n");
        return false;
#endif
    }
    ~Peer() {
#ifdef NLP_BENCH_ASPELL
        if (aspell_ != nullptr) delete_aspell_speller(aspell_);
#endif
    }
    bool Check(const std::string& utf8) const {
        if (hunspell_) return hunspell_->spell(utf8);
#ifdef NLP_BENCH_ASPELL
        return aspell_speller_check(aspell_, utf8.data(), static_cast<int>(utf8.size())) == 1;
#else
        return false;
#endif
    }
    const char* Name() const { return name_; }

private:
    std::unique_ptr<Hunspell> hunspell_;
#ifdef NLP_BENCH_ASPELL
    AspellSpeller* aspell_ = nullptr;
#endif
    const char* name_ = "";
};

struct Word {
    std::string utf8;
    size_t count{};
    bool ours{};
    bool peer{};
};

// The `show` most frequent words of `words` that `pick` selects.
template <typename Pick>
void PrintCommonest(const char* title, const std::vector<Word>& words, size_t show, Pick pick) {
    std::printf("  %s:", title);
    size_t shown = 0;
    for (const Word& w : words) {
        if (shown == show) break;
        if (!pick(w)) continue;
        std::printf(" %s (%zu)", w.utf8.c_str(), w.count);
        ++shown;
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const Language* language = nullptr;
    if (argc >= 4) {
        for (const Language& l : kLanguages) {
            if (std::strcmp(argv[1], l.name) == 0) language = &l;
        }
    }
    const int first = language != nullptr && !language->aspell ? 6 : 4;
    if (language == nullptr || argc < first ||
        !bench::ReadNumberOptions(argc, argv, first,
                                  {bench::Number("--repeat", options.repeat),
                                   bench::Number("--batch", options.batch, UINT16_MAX),
                                   bench::Number("--show", options.show)})) {
        std::fprintf(stderr,
                     "usage: coverage cs|ar ENGINE-DICTIONARY WORDS AFF DIC [--repeat N] [--batch N] [--show N]\n"
                     "       coverage ta ENGINE-DICTIONARY WORDS [--repeat N] [--batch N] [--show N]\n");
        return 2;
    }
    std::unordered_map<std::string, size_t> counts;
    size_t running = 0;
    {
        std::ifstream in(argv[3]);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            ++counts[line];
            ++running;
        }
    }
    if (counts.empty()) {
        std::fprintf(stderr, "error: %s: no words\n", argv[3]);
        return 1;
    }
    std::vector<Word> words;
    for (const auto& [text, n] : counts) words.push_back({text, n, false, false});
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return a.count != b.count ? a.count > b.count : a.utf8 < b.utf8;
    });
    // The words in the engine's code page; those it cannot write stay
    // refused and are not sent.
    std::vector<std::string> texts;
    std::vector<size_t> sent;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string bytes;
        if (!bench::Convert(language->charset, "UTF-8", words[i].utf8, &bytes) || bytes.size() > 0xFFFF) continue;
        texts.push_back(std::move(bytes));
        sent.push_back(i);
    }

    Peer peer;
    if (!peer.Open(*language, argc, argv)) return 1;
    Engine engine;
    if (!engine.Open(argv[2])) return 1;
    std::vector<uint16_t> answers;
    std::vector<uint8_t> peerAnswers(words.size());
    double ourSeconds = 0, peerSeconds = 0;
    if (!bench::BestThreadSecondsInTurn(
            options.repeat, [&] { return engine.Verify(texts, *language, options.batch, answers); },
            [&] {
                for (size_t i = 0; i < words.size(); ++i) peerAnswers[i] = peer.Check(words[i].utf8) ? 1 : 0;
                return true;
            },
            &ourSeconds, &peerSeconds)) {
        return 1;
    }
    for (size_t k = 0; k < sent.size(); ++k) words[sent[k]].ours = answers[k] == NLP_RC_OK;
    size_t both = 0, oursOnly = 0, peerOnly = 0, distinctBoth = 0, distinctOurs = 0, distinctPeer = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        Word& w = words[i];
        w.peer = peerAnswers[i] != 0;
        if (w.ours && w.peer) both += w.count;
        if (w.ours && !w.peer) oursOnly += w.count;
        if (!w.ours && w.peer) peerOnly += w.count;
        distinctBoth += w.ours && w.peer ? 1 : 0;
        distinctOurs += w.ours ? 1 : 0;
        distinctPeer += w.peer ? 1 : 0;
    }
    auto share = [](size_t part, size_t whole) {
        return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    };
    std::printf("coverage of %s: %zu running words, %zu distinct (%zu the code page cannot write), dictionary %s\n",
                argv[3], running, words.size(), words.size() - sent.size(), argv[2]);
    std::printf("  %s accepts %zu running words (%zu distinct), NlpEntry %zu (%zu distinct)\n", peer.Name(),
                both + peerOnly, distinctPeer, both + oursOnly, distinctOurs);
    std::printf("  of the running words %s accepts, NlpEntry accepts %.1f%% (distinct words: %.1f%%)\n", peer.Name(),
                share(both, both + peerOnly), share(distinctBoth, distinctPeer));
    std::printf("  of the running words NlpEntry accepts, %s accepts %.1f%% (distinct words: %.1f%%)\n", peer.Name(),
                share(both, both + oursOnly), share(distinctBoth, distinctOurs));
    PrintCommonest("commonest words only the peer accepts", words, options.show,
                   [](const Word& w) { return w.peer && !w.ours; });
    PrintCommonest("commonest words only NlpEntry accepts", words, options.show,
                   [](const Word& w) { return w.ours && !w.peer; });
    const double n = static_cast<double>(words.size());
    std::printf("  speed on the %zu distinct words (best of %d, thread processor time, in turn): NlpEntry %.0f "
                "words/s (batches of %zu), %s %.0f words/s, ratio %.2f\n",
                words.size(), options.repeat, static_cast<double>(texts.size()) / ourSeconds, options.batch,
                peer.Name(), n / peerSeconds, (static_cast<double>(texts.size()) / ourSeconds) / (n / peerSeconds));
    return 0;
}
