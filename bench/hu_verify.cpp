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

struct Word {
    std::string utf8;
    size_t count{};
    bool ours{};
    bool peer{};
};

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

// Every run of `runs` taken in turn, `repeat` rounds, in thread processor
// time; (*seconds)[k] holds run k's time of each round.
bool TimeInTurn(int repeat, const std::vector<std::function<bool()>>& runs, std::vector<std::vector<double>>* seconds) {
    seconds->assign(runs.size(), {});
    for (int i = 0; i < repeat; ++i) {
        for (size_t k = 0; k < runs.size(); ++k) {
            const double start = bench::ThreadSeconds();
            if (!runs[k]()) return false;
            (*seconds)[k].push_back(bench::ThreadSeconds() - start);
        }
    }
    return true;
}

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
    std::unordered_map<std::string, size_t> counts;
    size_t running = 0;
    {
        std::ifstream in(argv[2]);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            ++counts[line];
            ++running;
        }
    }
    std::vector<Word> words;
    for (const auto& [text, n] : counts) words.push_back({text, n, false, false});
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return a.count != b.count ? a.count > b.count : a.utf8 < b.utf8;
    });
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
    std::vector<std::vector<double>> seconds;
    const bool timed = TimeInTurn(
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
    size_t both = 0, oursOnly = 0, peerOnly = 0, distinctBoth = 0, distinctOurs = 0, distinctPeer = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        Word& w = words[i];
        w.peer = peer[i] != 0;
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
    std::printf("Hungarian verification of %s: %zu running words, %zu distinct; lexicon %s (%zu bytes)\n", argv[2],
                running, words.size(), argv[1], bench::FileSize(argv[1]));
    std::printf("  Hunspell accepts %zu running words (%zu distinct), NlpEntry %zu (%zu distinct)\n",
                both + peerOnly, distinctPeer, both + oursOnly, distinctOurs);
    std::printf("  of the running words Hunspell accepts, NlpEntry accepts %.1f%% (distinct words: %.1f%%)\n",
                share(both, both + peerOnly), share(distinctBoth, distinctPeer));
    std::printf("  of the running words NlpEntry accepts, Hunspell accepts %.1f%% (distinct words: %.1f%%)\n",
                share(both, both + oursOnly), share(distinctBoth, distinctOurs));
    if (disagreeing != 0) std::printf("  a word a request and running text disagree on %zu words\n", disagreeing);
    PrintCommonest("commonest words only Hunspell accepts", words, options.show,
                   [](const Word& w) { return w.peer && !w.ours; });
    PrintCommonest("commonest words only NlpEntry accepts", words, options.show,
                   [](const Word& w) { return w.ours && !w.peer; });
    const char* names[] = {"NlpEntry code 1, a word a request", "NlpEntry code 1, running text", "Hunspell hu_HU spell()"};
    const double n[] = {static_cast<double>(utf16.size()), static_cast<double>(utf16.size()),
                        static_cast<double>(words.size())};
    double best[3] = {};
    std::printf("  speed on the distinct words, thread processor time, the three in turn, %d rounds (%zu words a text):\n",
                options.repeat, options.batch);
    for (size_t k = 0; k < 3; ++k) {
        const auto [low, high] = std::minmax_element(seconds[k].begin(), seconds[k].end());
        best[k] = *low;
        std::printf("    %-34s best %.0f words/s, slowest round %.0f\n", names[k], n[k] / *low, n[k] / *high);
    }
    std::printf("  ratio (ours / Hunspell, best of each): a word a request %.2f, running text %.2f\n",
                (n[0] / best[0]) / (n[2] / best[2]), (n[1] / best[1]) / (n[2] / best[2]));
    std::printf("  memory: ours %zu heap bytes with the lexicon open, Hunspell %zu\n", ourHeap, hunHeap);
    return 0;
}
