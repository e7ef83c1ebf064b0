// The feature masks of the Arabic analysis (ar_internal.h), built at
// compile time from their feature runs.
#include <array>
#include <initializer_list>

#include "morph/ar_internal.h"

namespace nlp {

namespace {

// Features first to last, both included, in steps of step. The step must be at least 1, because
// the loop in Build advances by it.
struct Run {
    uint8_t first = 0;
    uint8_t last = 0;
    uint8_t step = 0;
};

using MaskBits = std::array<uint8_t, kArFeatureSize>;

constexpr MaskBits Build(std::initializer_list<Run> runs) {
    MaskBits bits{};
    for (const Run& r : runs) {
        // The counter is wider than the 8-bit ends, so stepping past the last feature does not
        // wrap.
        for (uint32_t k = r.first; k <= r.last; k += r.step) {
            // Features count from 1: feature 18 gives 17, so byte 2 and the bit 0x80 >> 1 = 0x40.
            bits[(k - 1) / 8] = static_cast<uint8_t>(bits[(k - 1) / 8] | (0x80 >> ((k - 1) % 8)));
        }
    }
    return bits;
}

constexpr Run R(uint8_t first, uint8_t last) { return Run{first, last, 1}; }
constexpr Run One(uint8_t k) { return Run{k, k, 1}; }
// Every third feature: 18 to 57 gives 18, 21, 24 and so on up to 57, 14 features in all.
constexpr Run Third(uint8_t first, uint8_t last) { return Run{first, last, 3}; }

// The rows stand in the order of ArMask, which is their only link to the names, so a new mask
// needs the same place in both. Masks may overlap: feature 1 is in M1, M4 and M12.
constexpr std::array<MaskBits, kArMaskCount> kMasks = {
    Build({R(1, 14)}),                                                      // M1
    Build({R(18, 51), R(101, 109)}),                                        // M2
    Build({R(140, 145)}),                                                   // M3
    Build({R(1, 2), R(18, 26)}),                                            // M4
    Build({R(3, 7), R(27, 41), R(101, 103), R(140, 145)}),                  // M5
    Build({One(8), R(42, 44)}),                                             // M6
    Build({Third(18, 57), Third(61, 97), One(98), Third(101, 119), Third(125, 134)}),            // M7
    Build({Third(19, 58), One(60), One(62), Third(65, 95), One(102), Third(105, 120), One(124),
           Third(126, 135)}),                                               // M8
    Build({Third(20, 59), One(63), Third(66, 96), One(103), Third(106, 121), Third(127, 136),
           R(140, 145)}),                                                   // M9
    Build({R(60, 78), R(101, 102)}),                                        // M10
    Build({R(75, 76), R(81, 96), R(110, 121), R(131, 136)}),                // M11
    Build({One(1), R(3, 4), R(8, 9), R(17, 23), R(27, 32), R(42, 47), R(60, 66), R(79, 84), R(110, 115),
           R(140, 141)}),                                                   // M12
    Build({One(5), R(10, 11), One(14), R(33, 35), R(48, 49), R(53, 56), R(67, 72), R(85, 90), R(97, 98),
           R(101, 109), R(116, 121), One(142), One(145)}),                  // M13
    Build({One(2), R(6, 7), R(12, 13), R(24, 26), R(36, 41), R(54, 59), R(73, 78), R(91, 96), R(131, 136),
           R(143, 144)}),                                                   // M14
    Build({R(64, 66), R(70, 72), R(76, 78), R(82, 84), R(88, 90), R(94, 96), One(98), R(113, 115), R(119, 121),
           R(128, 130), R(134, 136)}),                                      // M15
    Build({R(60, 98), R(110, 122), R(124, 136)}),                           // N
    Build({R(61, 66), One(122)}),                                           // K
};

}  // namespace

// The mask is used as an index without a check, so kArMaskCount itself must not be passed. The
// pointer stays valid for the whole run.
const uint8_t* ArMaskBits(ArMask mask) { return kMasks[mask].data(); }

// Writes kArFeatureSize bytes. The result holds the features 1 to 14, 18 to 51, 101 to 109 and 140
// to 145, and MatchStem tries the verb patterns only when the affixes share one of them.
void ArBuildVerbNounMask(uint8_t* out) {
    for (uint32_t i = 0; i < kArFeatureSize; ++i) {
        out[i] = static_cast<uint8_t>(kMasks[kArM1][i] | kMasks[kArM2][i] | kMasks[kArM3][i]);
    }
}

}  // namespace nlp
