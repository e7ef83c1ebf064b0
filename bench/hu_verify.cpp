// The Hungarian verification benchmark: how much running Hungarian text an
// engine lexicon written from hunspell-hu alone accepts, next to Hunspell
// with hu_HU on the same words, and how fast. The text (the Hungarian man
// pages' words, scripts/run-bench.sh hu) is never one the lexicon was built
// from. Every distinct word goes through NlpEntry code 1 on the engine's
// handle, as a host calls it (UTF-16), a word a request and in batches as
// running text (one record of --batch words, the unknown ones answered), and
// through Hunspell's spell(); the three runs are timed in
// turn in the measuring thread's processor time, best of --repeat rounds,
// with the spread over the rounds. Coverage counts running words: of those
// Hunspell accepts, the share we accept, and of ours the share Hunspell
// accepts, with the commonest words each side refuses.
//
//   hu_verify LEXICON TOKENS AFF DIC [--repeat N] [--batch N] [--show N]
#include <hunspell/hunspell.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_common.h"

namespace {

struct Options {
    int repeat = 5;
    size_t batch = 500;  // words of a running-text request
    size_t show = 20;
};

class HuSession : public bench::BenchSession {
public:
    // Code 1 with one UTF-16 word: true when accepted.
    bool Verify(const std::string& utf16) const {
        NlpWordRecord word;
        return SubmitUtf16(NLP_FN_VERIFY, utf16, word, NLP_FORM_WORD_LIST).status == NLP_RC_OK;
    }
    // Code 1 on running text, the engine's way of taking many words in one
    // request: the words `batch` at a time, joined by blanks, in one record;
    // answers[i] := 1 unless an unknown-word record points at word i.
    bool VerifyBatches(const std::vector<std::string>& utf16, size_t batch, std::vector<uint8_t>& answers) {
        answers.assign(utf16.size(), 1);
        for (size_t first = 0, last = 0; first < utf16.size(); first = last) {
            text_.clear();
            starts_.clear();
            // A record holds at most 0xFFFF bytes.
            for (last = first; last < utf16.size() && last - first < batch &&
                               (last == first || text_.size() + 2 + utf16[last].size() <= 0xFFFF);
                 ++last) {
                if (last > first) text_ += std::string("\0 ", 2);
                starts_.push_back(text_.size());
                text_ += utf16[last];
            }
            output_.resize((last - first) * sizeof(NlpWordRecord));
            NlpWordRecord record;
            const NlpRequest r = SubmitUtf16(NLP_FN_VERIFY, text_, record, NLP_FORM_TEXT, output_.data(),
                                             static_cast<uint32_t>(output_.size()));
            if (r.status != NLP_RC_OK) return Fail("verify text", r);
            for (uint32_t k = 0; k < r.count; ++k) {
                NlpWordRecord unknown;
                std::memcpy(&unknown, output_.data() + k * sizeof(NlpWordRecord), sizeof unknown);
                const size_t at = static_cast<size_t>(unknown.text - text_.data());
                const auto word = std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin() - 1;
                answers[first + static_cast<size_t>(word)] = 0;
            }
        }
        return true;
    }

private:
    std::string text_;
    std::vector<size_t> starts_;
    std::vector<uint8_t> output_;
};

using Word = bench::RunningWord;

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc < 5 || !bench::ReadNumberOptions(argc, argv, 5,
                                              {bench::Number("--repeat", options.repeat),
                                               bench::Number("--batch", options.batch, UINT16_MAX),
                                               bench::Number("--show", options.show)})) {
        std::fprintf(stderr, "usage: %s LEXICON TOKENS AFF DIC [--repeat N] [--batch N] [--show N]\n", argv[0]);
        return 2;
    }
    size_t running = 0;
    std::vector<Word> words = bench::ReadRunningWords(argv[2], &running);
    // UTF-16 big-endian; a word beyond the BMP stays refused and is not sent.
    std::vector<std::string> utf16;
    std::vector<size_t> sent;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string be;
        if (!bench::Convert("UTF-16BE", "UTF-8", words[i].utf8, &be) || be.empty() || be.size() > 0xFFFF) continue;
        utf16.push_back(std::move(be));
        sent.push_back(i);
    }
    if (utf16.empty()) {
        std::fprintf(stderr, "%s: no words\n", argv[2]);
        return 1;
    }

    const size_t heapBefore = bench::HeapInUse();
    HuSession session;
    if (!session.Open(argv[1])) return 1;
    const size_t ourHeap = bench::HeapGrowth(heapBefore);
    const size_t hunBefore = bench::HeapInUse();
    Hunhandle* hun = Hunspell_create(argv[3], argv[4]);
    const size_t hunHeap = bench::HeapGrowth(hunBefore);

    std::vector<uint8_t> single(utf16.size()), peer(words.size());
    std::vector<uint8_t> batched;
    std::vector<bench::RoundTimes> seconds;
    const bool timed = bench::ThreadSecondsInTurn(
        options.repeat,
        {[&] {
             for (size_t i = 0; i < utf16.size(); ++i) single[i] = session.Verify(utf16[i]) ? 1 : 0;
             return true;
         },
         [&] { return session.VerifyBatches(utf16, options.batch, batched); },
         [&] {
             for (size_t i = 0; i < words.size(); ++i) peer[i] = Hunspell_spell(hun, words[i].utf8.c_str()) != 0;
             return true;
         }},
        &seconds);
    Hunspell_destroy(hun);
    if (!timed) return 1;

    size_t disagreeing = 0;
    for (size_t k = 0; k < sent.size(); ++k) {
        words[sent[k]].ours = single[k] != 0;
        if (batched[k] != single[k]) ++disagreeing;
    }
    for (size_t i = 0; i < words.size(); ++i) words[i].peer = peer[i] != 0;
    std::printf("Hungarian verification of %s: %zu running words, %zu distinct; lexicon %s (%zu bytes)\n", argv[2],
                running, words.size(), argv[1], bench::FileSize(argv[1]));
    bench::CoverageTally(words).Print("Hunspell");
    if (disagreeing != 0) std::printf("  a word a request and running text disagree on %zu words\n", disagreeing);
    bench::PrintCommonest("commonest words only Hunspell accepts", words, options.show,
                   [](const Word& w) { return w.peer && !w.ours; });
    bench::PrintCommonest("commonest words only NlpEntry accepts", words, options.show,
                   [](const Word& w) { return w.ours && !w.peer; });
    const char* names[] = {"NlpEntry code 1, a word a request", "NlpEntry code 1, running text", "Hunspell hu_HU spell()"};
    const double n[] = {static_cast<double>(utf16.size()), static_cast<double>(utf16.size()),
                        static_cast<double>(words.size())};
    double best[3] = {};
    std::printf("  speed on the distinct words, thread processor time, the three in turn, %d rounds (%zu words a text):\n",
                options.repeat, options.batch);
    for (size_t k = 0; k < 3; ++k) {
        best[k] = seconds[k].Best();
        std::printf("    %-34s best %.0f words/s, slowest round %.0f\n", names[k], n[k] / best[k],
                    n[k] / seconds[k].Worst());
    }
    std::printf("  ratio (ours / Hunspell, best of each): a word a request %.2f, running text %.2f\n",
                (n[0] / best[0]) / (n[2] / best[2]), (n[1] / best[1]) / (n[2] / best[2]));
    std::printf("  memory: ours %zu heap bytes with the lexicon open, Hunspell %zu\n", ourHeap, hunHeap);
    return 0;
}
