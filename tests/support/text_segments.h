// The caller's running text as tests hand it over: segment records (text
// and marker segments), each text in a heap block of its exact length so
// that the sanitizer build catches any read past a segment.
#ifndef NLP_TESTS_SUPPORT_TEXT_SEGMENTS_H
#define NLP_TESTS_SUPPORT_TEXT_SEGMENTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "nlp.h"
#include "support/segments.h"

namespace nlp::test {

// A segment: kind 1 text, 2 line end, 3 to 6 markers.
using Segment = Seg;
inline Segment TextSegment(const std::string& bytes) { return Segment{1, bytes}; }
inline Segment LineEndSegment() { return Segment{2, "\n"}; }

// ASCII text as big-endian UCS-2.
std::string Ucs2(const std::string& ascii);

// The segment records of support/segments.h, with texts made of lines and
// the offsets of addresses in them.
class SegmentList : public Segments {
public:
    using Segments::Segments;
    // A text of lines: one text segment per line (none for an empty line), a
    // line end after each line but the last.
    static SegmentList Lines(const std::string& text);

    // The offset of `address` in segment `index`'s text, or -1.
    long OffsetIn(uint16_t index, const void* address);
};

// A request of `function` on session `handle` over the segments as running
// text (input form 0, code page 850), with `output` (made `outputSize`
// bytes, zeroed) as its output buffer.
NlpRequest TextRequest(uint16_t function, uint16_t handle, uint16_t languageId, SegmentList& segments,
                       std::vector<uint8_t>& output, uint32_t outputSize);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_TEXT_SEGMENTS_H
