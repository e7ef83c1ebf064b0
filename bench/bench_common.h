// What the benchmarks (verify.cpp, suggest.cpp, lookup.cpp, proof.cpp) share: random
// edits of words, a host session with one open dictionary, the Hunspell
// files written from a word list, and the timing and memory measures.
// Header only; each benchmark is one program.
#ifndef NLP_BENCH_BENCH_COMMON_H
#define NLP_BENCH_BENCH_COMMON_H

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "nlp.h"

namespace bench {

constexpr const char* kDefaultWordList = "/usr/share/dict/american-english";  // wamerican
constexpr size_t kMaxWordLength = 64;  // the longest word the engine builds
constexpr size_t kOpenRecordSize = 10;  // of NLP_FN_OPEN_DICT, on a 32-bit host at least

inline uint64_t Below(std::mt19937_64& rng, uint64_t n) { return rng() % n; }

// One random edit: delete, insert, substitute or swap two neighbours; the
// result differs from the word and stays within the engine's length.
inline std::string OneEditAway(const std::string& word, std::mt19937_64& rng) {
    for (;;) {
        std::string edited = word;
        const char letter = static_cast<char>('a' + Below(rng, 26));
        switch (Below(rng, 4)) {
            case 0:
                if (edited.size() < 2) continue;
                edited.erase(Below(rng, edited.size()), 1);
                break;
            case 1:
                if (edited.size() >= kMaxWordLength) continue;
                edited.insert(edited.begin() + static_cast<long>(Below(rng, edited.size() + 1)), letter);
                break;
            case 2:
                edited[Below(rng, edited.size())] = letter;
                break;
            default: {
                if (edited.size() < 2) continue;
                const size_t at = Below(rng, edited.size() - 1);
                std::swap(edited[at], edited[at + 1]);
                break;
            }
        }
        if (edited != word) return edited;
    }
}

// Heap bytes in use (small chunks and those malloc maps by themselves).
inline size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

inline size_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<size_t>(size);
}

// The shortest of `repeat` runs in seconds; -1 when a run fails.
inline double BestSeconds(int repeat, const std::function<bool()>& run) {
    double best = 0;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) return -1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (i == 0 || seconds < best) best = seconds;
    }
    return best;
}

// Reads the number after option argv[i] into `field` (i moves on to it);
// false when it is missing, not a whole positive number, or 0.
template <typename Field>
bool NextNumber(int argc, char** argv, int& i, Field& field) {
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(argv[++i], &end, 10);
    if (*end != '\0' || value == 0) return false;
    field = static_cast<Field>(value);
    return true;
}

// A session of this library with one open dictionary, as a host has it.
class BenchSession {
public:
    BenchSession() = default;
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;
    ~BenchSession() {
        if (dict_ != 0) {
            NlpRequest r = Request(NLP_FN_CLOSE_DICT);
            r.dictCount = 1;
            r.dicts[0] = dict_;
            NlpEntry(&r);
        }
        if (session_ != 0) {
            NlpRequest r = Request(NLP_FN_CLOSE_SESSION);
            NlpEntry(&r);
        }
    }

    bool Open(const std::string& path) {
        NlpRequest r = Request(NLP_FN_OPEN_SESSION);
        NlpEntry(&r);
        if (r.status != NLP_RC_OK) return Fail("open session", r);
        session_ = r.handle;
        uint8_t record[64] = {};
        r = Request(NLP_FN_OPEN_DICT);
        r.fileName = path.c_str();
        r.output = record;
        r.outputSize = sizeof record;
        NlpEntry(&r);
        if (r.status != NLP_RC_OK || r.outputUsed < kOpenRecordSize) return Fail("open dictionary", r);
        dict_ = record[0];
        return true;
    }

protected:
    NlpRequest Request(uint16_t function) const {
        NlpRequest r;
        std::memset(&r, 0, sizeof r);
        r.function = function;
        r.handle = session_;
        r.codePage = 850;
        return r;
    }

    static bool Fail(const char* what, const NlpRequest& r) {
        std::fprintf(stderr, "%s: status %u", what, static_cast<unsigned>(r.status));
        if (r.status == NLP_RC_INTERNAL) {
            std::fprintf(stderr, " at %s line %u", r.errorModule, static_cast<unsigned>(r.errorLine));
        }
        std::fprintf(stderr, "\n");
        return false;
    }

    uint16_t session_ = 0;
    uint8_t dict_ = 0;
};

// A Hunspell dictionary of `words` with the affix file `affixText`.
inline bool WriteHunspell(const std::vector<std::string>& words, const std::string& aff, const std::string& dic,
                          const char* affixText) {
    std::ofstream affix(aff);
    affix << affixText;
    std::ofstream list(dic);
    list << words.size() << '\n';
    for (const std::string& word : words) list << word << '\n';
    return affix.good() && list.good();
}

}  // namespace bench

#endif  // NLP_BENCH_BENCH_COMMON_H
