// Tokenisation input for tests: the caller's segment records, every text a
// heap block of exactly its length, so that the sanitizer build reports any
// read past the end of a segment.
#ifndef NLP_TESTS_SUPPORT_SEGMENTS_H
#define NLP_TESTS_SUPPORT_SEGMENTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nlp.h"

namespace nlp::test {

// One segment: its kind (1 text, 2 to 6 markers) and its bytes.
struct Seg {
    uint8_t kind = 0;
    std::string bytes;
};

class Segments {
public:
    explicit Segments(const std::vector<Seg>& segs);
    // Text segments only.
    explicit Segments(const std::vector<std::string>& texts);
    NlpWordRecord* records() { return records_.data(); }
    uint16_t count() const { return static_cast<uint16_t>(records_.size()); }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<NlpWordRecord> records_;
};

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_SEGMENTS_H
