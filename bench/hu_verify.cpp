// The Hungarian verification benchmark: every token of a word list (the
// Hungarian man pages' words, scripts/run-bench.sh hu) checked through
// NlpEntry code 1 on an engine handle (a word per request, UTF-16) and as
// running text, against Hunspell's spell() with hu_HU on the same tokens.
// Prints words per second, the ratio, agreement, the lexicon's size, the
// engine's open time and the memory of both.
//
//   hu_verify LEXICON TOKENS AFF DIC [--repeat N]
#include <hunspell/hunspell.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"

namespace {

// UTF-8 -> UTF-16 big-endian bytes; false for a character beyond the BMP
// or bad UTF-8.
bool ToUtf16Be(const std::string& s, std::string* out) {
    out->clear();
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0)) return false;
        unsigned c = extra == 0 ? b : (b & (0x3Fu >> extra));
        for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        out->push_back(static_cast<char>(c >> 8));
        out->push_back(static_cast<char>(c & 0xFF));
    }
    return !out->empty();
}

class HuSession : public bench::BenchSession {
public:
    // Code 1 with one UTF-16 word: true when accepted.
    bool Verify(const std::string& utf16) {
        NlpWordRecord word;
        return SubmitUtf16(NLP_FN_VERIFY, utf16, word, NLP_FORM_WORD_LIST).status == NLP_RC_OK;
    }
    // Code 1 with running text: the number of unknown words, -1 on failure.
    long VerifyText(const std::string& utf16, std::vector<uint8_t>& output) {
        NlpWordRecord text;
        const NlpRequest r =
            SubmitUtf16(NLP_FN_VERIFY, utf16, text, NLP_FORM_TEXT, output.data(), static_cast<uint32_t>(output.size()));
        return r.status == NLP_RC_OK ? static_cast<long>(r.count) : -1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s LEXICON TOKENS AFF DIC [--repeat N]\n", argv[0]);
        return 2;
    }
    int repeat = 3;
    for (int i = 5; i < argc; ++i) {
        if (std::string(argv[i]) == "--repeat" && bench::NextNumber(argc, argv, i, repeat)) continue;
        std::fprintf(stderr, "bad argument %s\n", argv[i]);
        return 2;
    }
    std::vector<std::string> tokens, utf16;
    {
        std::ifstream in(argv[2]);
        std::string line, be;
        while (std::getline(in, line)) {
            if (line.empty() || !ToUtf16Be(line, &be) || be.size() > 0xFFFF) continue;
            tokens.push_back(line);
            utf16.push_back(be);
        }
    }
    if (tokens.empty()) {
        std::fprintf(stderr, "%s: no tokens\n", argv[2]);
        return 1;
    }
    std::printf("Hungarian verification: %zu tokens of %s\n", tokens.size(), argv[2]);
    std::printf("  lexicon %s: %zu bytes\n", argv[1], bench::FileSize(argv[1]));

    const size_t heapBefore = bench::HeapInUse();
    HuSession session;
    const auto openStart = std::chrono::steady_clock::now();
    if (!session.Open(argv[1])) return 1;
    const double openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
    const size_t ourHeap = bench::HeapInUse() - heapBefore;

    std::vector<char> ours(tokens.size());
    const double ourSeconds = bench::BestSeconds(repeat, [&] {
        for (size_t i = 0; i < tokens.size(); ++i) ours[i] = session.Verify(utf16[i]);
        return true;
    });

    // Running text: the tokens joined by blanks, in records of up to 32,000 units.
    std::vector<std::string> texts(1);
    for (const std::string& u : utf16) {
        if (texts.back().size() + u.size() + 2 > 64000) texts.emplace_back();
        if (!texts.back().empty()) texts.back() += std::string("\0 ", 2);
        texts.back() += u;
    }
    std::vector<uint8_t> output(tokens.size() * sizeof(NlpWordRecord) + 64);
    long textUnknown = 0;
    const double textSeconds = bench::BestSeconds(repeat, [&] {
        textUnknown = 0;
        for (const std::string& t : texts) {
            const long n = session.VerifyText(t, output);
            if (n < 0) return false;
            textUnknown += n;
        }
        return true;
    });

    const size_t hunBefore = bench::HeapInUse();
    const auto hunOpenStart = std::chrono::steady_clock::now();
    Hunhandle* hun = Hunspell_create(argv[3], argv[4]);
    const double hunOpen = std::chrono::duration<double>(std::chrono::steady_clock::now() - hunOpenStart).count();
    const size_t hunHeap = bench::HeapInUse() - hunBefore;
    std::vector<char> theirs(tokens.size());
    const double hunSeconds = bench::BestSeconds(repeat, [&] {
        for (size_t i = 0; i < tokens.size(); ++i) theirs[i] = Hunspell_spell(hun, tokens[i].c_str()) != 0;
        return true;
    });
    Hunspell_destroy(hun);

    size_t both = 0, neither = 0, onlyOurs = 0, onlyTheirs = 0, ourUnknown = 0;
    std::vector<std::string> ourMisses;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!ours[i]) ++ourUnknown;
        if (ours[i] && theirs[i]) ++both;
        else if (!ours[i] && !theirs[i]) ++neither;
        else if (ours[i]) ++onlyOurs;
        else {
            ++onlyTheirs;
            if (ourMisses.size() < 12) ourMisses.push_back(tokens[i]);
        }
    }
    const double n = static_cast<double>(tokens.size());
    std::printf("  NlpEntry code 1, a word a request: %.0f words/s (open %.1f ms)\n", n / ourSeconds, openSeconds * 1e3);
    std::printf("  NlpEntry code 1, running text:     %.0f words/s (%zu records; %ld unknown, %zu word by word)\n",
                n / textSeconds, texts.size(), textUnknown, ourUnknown);
    std::printf("  Hunspell hu_HU spell():            %.0f words/s (open %.1f ms)\n", n / hunSeconds, hunOpen * 1e3);
    std::printf("  ratio (ours / Hunspell): word by word %.2f, running text %.2f\n", hunSeconds / ourSeconds,
                hunSeconds / textSeconds);
    std::printf("  agreement: %.2f%% (both accept %zu, both reject %zu, only ours %zu, only Hunspell's %zu)\n",
                100.0 * static_cast<double>(both + neither) / n, both, neither, onlyOurs, onlyTheirs);
    std::printf("  memory: ours %zu heap bytes with the lexicon open, Hunspell %zu\n", ourHeap, hunHeap);
    if (!ourMisses.empty()) {
        std::printf("  some words only Hunspell accepts:");
        for (const std::string& w : ourMisses) std::printf(" %s", w.c_str());
        std::printf("\n");
    }
    return 0;
}
