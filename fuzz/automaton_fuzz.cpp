// libFuzzer target: opens arbitrary bytes as a dictionary automaton's engine
// section (segment/automaton.h) and, when they open, verifies, analyses and
// splits a word with it. Byte 0 gives the word's length (at most 31), the
// next bytes are its letter codes and the rest is the section. The walk
// that keeps only the path of fewest words must leave what the whole walk
// leaves (counts, limits, progress, that path's words); a difference traps.
// The analysis
// and the split write into heap blocks of exactly the capacity they are
// given, so that a write past it is a sanitizer report. Built with NLP_FUZZ
// (clang, ASan and UBSan); scripts/test-all.sh runs it on a seed corpus
// written by fuzz/make_automaton_seeds.cpp.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "nlp.h"
#include "segment/automaton.h"
#include "segment/thai_split.h"

namespace {

struct Area {
    nlp::AutWorkArea* area = nullptr;
    Area() { nlp::AutCreateWorkArea(&area); }
    ~Area() { nlp::AutFreeWorkArea(area); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Area work;
    if (work.area == nullptr || size == 0) return 0;
    const size_t length = data[0] & 31;
    if (size < 1 + length) return 0;
    const uint8_t* word = data + 1;

    nlp::AutData* automaton = nullptr;
    if (nlp::AutOpenBytes("fuzz.dic", word + length, size - 1 - length, &automaton) != NLP_RC_OK) return 0;
    nlp::AutWorkArea& area = *work.area;
    nlp::AutVerifyWord(*automaton, area, word, static_cast<uint32_t>(length));

    const uint32_t capacity = 1 + (data[0] >> 5) * 9;
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    nlp::AutAnalyseWord(*automaton, area, word, static_cast<uint32_t>(length), 1 + data[0] % 20, out.get(),
                        capacity);

    std::vector<uint8_t> text(word, word + length);
    for (uint8_t& c : text) c = c == 0 ? 1 : c;
    if (nlp::AutMapInput(*automaton, area, text.data(), static_cast<uint32_t>(length))) {
        area.maxResults = 1 + data[0] % 20;
        nlp::AutWalk(*automaton, area);
        const uint32_t results = area.resultCount, steps = area.steps, progress = area.progress,
                       boundary = area.boundaryProgress;
        const bool stopped = area.stopped;
        uint32_t fewest = UINT32_MAX;
        for (uint32_t k = 0; k < results; ++k) {
            fewest = std::min(fewest, nlp::AutPathWords(*automaton, area.results[k]));
        }
        nlp::AutWalkFewest(*automaton, area);
        if (area.resultCount != results || area.steps != steps || area.progress != progress ||
            area.boundaryProgress != boundary || area.stopped != stopped ||
            (results != 0 && nlp::AutPathWords(*automaton, area.results[0]) != fewest)) {
            __builtin_trap();
        }
    }
    text.push_back(0);
    nlp::ThSegmentText(*automaton, area, text.data(), 1 + data[0] % 16, out.get(), capacity);
    nlp::AutClose(automaton);
    return 0;
}
