// The tokeniser's stage clock: where the time of a tokenisation request
// goes, for the benchmark (bench/tokenise.cpp), which links the library's
// archive and asks for it through TokKeepStageTimes. While no thread asks,
// each stage a request passes through costs a test of the thread's record
// pointer where it starts and one where it ends; nothing is counted and no
// clock is read.
//
// The driver (tokenise/driver.cpp) counts the whole run and the
// post-processing of each sentence; the token stream (tokenise/stream.cpp)
// counts the scanner's cuts of text segments (TokCutAheadAtCursor), which
// is the character scan of nearly all text. The rest of a run is the making
// of the token nodes and the sentences.
#ifndef NLP_TOKENISE_STAGE_CLOCK_H
#define NLP_TOKENISE_STAGE_CLOCK_H

#include <cstdint>

namespace nlp {

// Ticks of the time-stamp counter (a constant rate, which runs on while the
// thread is off the processor), summed over the requests the thread made
// since it asked. On a machine without one every count stays 0.
struct TokStageTimes {
    uint64_t run = 0;          // inside TokRunDriver
    uint64_t scan = 0;         // the scanner's cuts of text segments
    uint64_t postProcess = 0;  // the session's post-processor (0x103)
};

// Counts the calling thread's stages into *times from now on; null stops.
void TokKeepStageTimes(TokStageTimes* times);

namespace stageclock {

extern constinit thread_local TokStageTimes* t_times [[gnu::tls_model("initial-exec"), gnu::visibility("hidden")]];

inline uint64_t Cycles() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return 0;
#endif
}

}  // namespace stageclock

// Adds the cycles from its making to its end to one stage of the thread's
// record, when the thread keeps one.
class TokStageSpan {
public:
    explicit TokStageSpan(uint64_t TokStageTimes::*stage) : stage_(stage) {
        if (stageclock::t_times != nullptr) [[unlikely]] start_ = stageclock::Cycles();
    }
    ~TokStageSpan() {
        if (TokStageTimes* times = stageclock::t_times; times != nullptr) [[unlikely]] {
            times->*stage_ += stageclock::Cycles() - start_;
        }
    }
    TokStageSpan(const TokStageSpan&) = delete;
    TokStageSpan& operator=(const TokStageSpan&) = delete;

private:
    uint64_t TokStageTimes::*stage_;
    uint64_t start_ = 0;
};

}  // namespace nlp

#endif  // NLP_TOKENISE_STAGE_CLOCK_H
