// What the Arabic engine's files share (arabic.h is the interface): the
// pattern reader, the feature sets and the feature masks of the analysis.
#ifndef NLP_MORPH_AR_INTERNAL_H
#define NLP_MORPH_AR_INTERNAL_H

#include <cstdint>

#include "morph/arabic.h"

namespace nlp {

// One pattern of a pattern list.
struct ArPattern {
    const uint8_t* text = nullptr;       // 8 bytes
    uint8_t flag = 0;                    // 1: repeated placeholders need equal letters
    uint8_t templateCount = 0;
    const uint8_t* templates = nullptr;  // the first template
};

// Reads pattern `number` of `set`; false when it does not lie whole inside
// the set's lists (the load refuses such data, so later reads succeed).
bool ArReadPattern(const ArPatternSet& set, uint32_t number, ArPattern* out);

// A feature set: feature k (from 1) is bit 0x80 >> (k - 1) % 8 of byte
// (k - 1) / 8.
struct ArFeatures {
    uint8_t bits[kArFeatureSize] = {};
};

inline bool ArMeets(const uint8_t* a, const uint8_t* b) {
    for (uint32_t i = 0; i < kArFeatureSize; ++i) {
        if ((a[i] & b[i]) != 0) return true;
    }
    return false;
}

inline ArFeatures ArIntersect(const uint8_t* a, const uint8_t* b) {
    ArFeatures f{};
    for (uint32_t i = 0; i < kArFeatureSize; ++i) f.bits[i] = static_cast<uint8_t>(a[i] & b[i]);
    return f;
}

inline bool ArEmpty(const ArFeatures& f) {
    for (uint8_t b : f.bits) {
        if (b != 0) return false;
    }
    return true;
}

// The feature masks of the analysis.
enum ArMask : uint8_t {
    kArM1, kArM2, kArM3, kArM4, kArM5, kArM6, kArM7, kArM8, kArM9, kArM10, kArM11, kArM12, kArM13, kArM14,
    kArM15, kArMaskN, kArMaskK, kArMaskCount
};
const uint8_t* ArMaskBits(ArMask mask);

// The verb-noun mask: M1, M2 and M3 together.
void ArBuildVerbNounMask(uint8_t* out);

}  // namespace nlp

#endif  // NLP_MORPH_AR_INTERNAL_H
