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
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "morph_bench.h"

namespace {

using Language = bench::MorphLanguage;
using Word = bench::RunningWord;

struct Options {
    int repeat = 3;
    size_t batch = 500;
    size_t show = 15;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const Language* language = argc >= 4 ? bench::FindMorphLanguage(argv[1]) : nullptr;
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
    size_t running = 0;
    std::vector<Word> words = bench::ReadRunningWords(argv[3], &running);
    if (words.empty()) {
        std::fprintf(stderr, "error: %s: no words\n", argv[3]);
        return 1;
    }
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

    bench::MorphPeer peer;
    if (!peer.Open(*language, language->aspell ? nullptr : argv[4], language->aspell ? nullptr : argv[5])) return 1;
    bench::MorphEngine engine;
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
    for (size_t i = 0; i < words.size(); ++i) words[i].peer = peerAnswers[i] != 0;
    std::printf("coverage of %s: %zu running words, %zu distinct (%zu the code page cannot write), dictionary %s\n",
                argv[3], running, words.size(), words.size() - sent.size(), argv[2]);
    bench::CoverageTally(words).Print(peer.Name());
    bench::PrintCommonest("commonest words only the peer accepts", words, options.show,
                   [](const Word& w) { return w.peer && !w.ours; });
    bench::PrintCommonest("commonest words only NlpEntry accepts", words, options.show,
                   [](const Word& w) { return w.ours && !w.peer; });
    const double n = static_cast<double>(words.size());
    std::printf("  speed on the %zu distinct words (best of %d, thread processor time, in turn): NlpEntry %.0f "
                "words/s (batches of %zu), %s %.0f words/s, ratio %.2f\n",
                words.size(), options.repeat, static_cast<double>(texts.size()) / ourSeconds, options.batch,
                peer.Name(), n / peerSeconds, (static_cast<double>(texts.size()) / ourSeconds) / (n / peerSeconds));
    return 0;
}
