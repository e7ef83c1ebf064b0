// Command 5 of the Hebrew speller (he_parts.h): a word of several parts
// verified part by part. The parts are taken in the order of their keys so
// that the lexicon blocks they need follow each other through one block
// window: a block outside the window refills it from the block's start,
// and a block that starts too far beyond the window's start is refused.
#include "morph/he_parts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "morph/he_second_chance.h"
#include "platform/streams.h"

namespace nlp {

namespace {

constexpr uint8_t kBlank = ' ';
constexpr size_t kMaxParts = kHeMaxWord / 2;

struct Part {
    uint8_t word[kHeMaxWord] = {};
    size_t length = 0;
    uint8_t key[kHeKeySize] = {};
    uint16_t endingFlag = 0;
};

// The lexicon part of the image that the window may hold.
struct Window {
    bool filled = false;
    uint64_t start = 0;
    uint64_t end = 0;
};

// Takes the current block through the window: 0, 3 (too far beyond the
// window's start) or 58 (a block the window cannot hold).
uint16_t ThroughWindow(const HeContext& c, Window& window) {
    const uintptr_t lexicon = reinterpret_cast<uintptr_t>(c.image) + c.sectionOffset + kHeHeaderSize + c.a + c.b;
    const uintptr_t block = reinterpret_cast<uintptr_t>(c.block);
    if (block < lexicon || block > lexicon + c.l) return kHeFound;  // an in-memory block
    const uint64_t start = block - lexicon;
    const uint64_t end = start + c.blockSize;
    const uint64_t size = c.sections[kHeMemoryKeys] > c.sections[kHePrefixTable]
                              ? c.sections[kHeMemoryKeys] - c.sections[kHePrefixTable]
                              : 0;
    if (window.filled && start >= window.start + kHeWindowReach) {
        platform::WriteStandardOutput(kHeWindowProblem);
        return kHeBeyondWindow;
    }
    if (!window.filled || start < window.start || end > window.end) {
        if (c.blockSize > size) return kHeReadFailed;
        window.filled = true;
        window.start = start;
        window.end = std::min<uint64_t>(start + size, c.l);
    }
    return kHeFound;
}

}  // namespace

uint16_t HeVerifyParts(HeContext& c, HeRequest& request, HeResult& result) {
    result.count = 0;
    size_t length = 0;
    while (length < kHeMaxWord && request.word[length] != 0) ++length;
    if (length >= kHeMaxWord) return kHeNotFound;

    Part parts[kMaxParts] = {};
    size_t count = 0;
    for (size_t at = 0; at < length;) {
        if (request.word[at] == kBlank) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < length && request.word[end] != kBlank) ++end;
        Part& p = parts[count++];
        p.length = end - at;
        std::memcpy(p.word, request.word + at, p.length);
        p.word[p.length] = 0;
        p.endingFlag = HeMayEndWord(p.word[p.length - 1]) ? 0 : 1;
        p.word[p.length - 1] = HeRegularForm(p.word[p.length - 1]);
        HeWordKey(p.word, p.length, p.key);
        at = end;
    }
    if (count == 0) return kHeNotFound;
    size_t order[kMaxParts] = {};
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order, order + count,
                     [&](size_t x, size_t y) { return std::memcmp(parts[x].key, parts[y].key, kHeKeySize) < 0; });

    HeResultArea area;
    HeResultArea* saved = c.result;
    c.result = &area;
    Window window;
    uint16_t answer = kHeFound;
    for (size_t k = 0; k < count; ++k) {
        Part& p = parts[order[k]];
        area.count = 0;
        uint16_t status = HeLocateKey(c, p.key);
        if (status == kHeFound) status = ThroughWindow(c, window);
        if (status == kHeFound) {
            HeCommand command{request.mode, kHeVerifyParts, 0, p.endingFlag};
            status = HeFindWord(c, command, p.word, p.length);
        }
        if (status == kHeNotFound && p.endingFlag == 0) {
            HeCommand second{static_cast<uint16_t>(request.mode == 3 ? 2 : request.mode), kHeVerifyParts, 0, 0};
            const uint16_t r2 = HeSecondChance(c, second, p.word, p.length);
            status = request.mode == 3 && r2 == kHeReserved ? kHeNotFound : std::min(status, r2);
        }
        answer = std::max(answer, status);
    }
    c.result = saved;
    return answer;
}

}  // namespace nlp
