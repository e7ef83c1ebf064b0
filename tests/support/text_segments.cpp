// Segment records of running text for tests. See text_segments.h.
#include "support/text_segments.h"

#include <cstring>

#include "support/request_builder.h"

namespace nlp::test {

// Turns test text into segment records and into requests over them. Lines cuts a text at its
// newlines, and OffsetIn maps an address back to a position in one segment. TextRequest stores
// pointers to the segments and the output, so both must outlive the request's use.
std::string Ucs2(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back('\0');
        out.push_back(c);
    }
    return out;
}

SegmentList SegmentList::Lines(const std::string& text) {
    std::vector<Segment> segments;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty()) segments.push_back(TextSegment(line));
        // Checked after the piece is stored, so text behind the last newline is kept: "a\n\nb"
        // gives a, two line ends and b.
        if (end == std::string::npos) break;
        segments.push_back(LineEndSegment());
        start = end + 1;
    }
    return SegmentList(segments);
}

long SegmentList::OffsetIn(uint16_t index, const void* address) {
    if (index >= count()) return -1;
    const char* p = static_cast<const char*>(address);
    const NlpWordRecord& record = records()[index];
    // The address just past the last byte still counts as inside and yields the segment's length.
    if (p < record.text || p > record.text + record.length) return -1;
    return static_cast<long>(p - record.text);
}

NlpRequest TextRequest(uint16_t function, uint16_t handle, uint16_t languageId, SegmentList& segments,
                       std::vector<uint8_t>& output, uint32_t outputSize) {
    // Sized before data() is taken, as assign may move the storage.
    output.assign(outputSize, 0);
    NlpRequest request = MakeRequest(function, handle);
    request.languageId = languageId;
    request.inputForm = NLP_FORM_TEXT;
    request.words = segments.records();
    request.wordCount = segments.count();
    request.output = output.data();
    request.outputSize = outputSize;
    return request;
}

}  // namespace nlp::test
