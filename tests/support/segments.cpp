// Tokenisation input for tests (segments.h).
#include "support/segments.h"

#include <cstring>

namespace nlp::test {

// Copies each segment into its own heap block and points a record at it. Blocks and records grow
// in step, one pair per segment. The heap blocks stay in place when the vectors reallocate, so the
// text pointers remain valid. Plain texts take the same path as kind 1.
Segments::Segments(const std::vector<Seg>& segs) {
    for (const Seg& seg : segs) {
        blocks_.push_back(std::make_unique<char[]>(seg.bytes.size()));
        if (!seg.bytes.empty()) std::memcpy(blocks_.back().get(), seg.bytes.data(), seg.bytes.size());
        NlpWordRecord record{};
        record.text = blocks_.back().get();
        record.length = static_cast<uint16_t>(seg.bytes.size());
        record.kind = seg.kind;
        records_.push_back(record);
    }
}

namespace {

std::vector<Seg> TextSegments(const std::vector<std::string>& texts) {
    std::vector<Seg> segs;
    for (const std::string& text : texts) segs.push_back(Seg{1, text});
    return segs;
}

}  // namespace

Segments::Segments(const std::vector<std::string>& texts) : Segments(TextSegments(texts)) {}

}  // namespace nlp::test
