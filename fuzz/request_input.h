// The input of the request fuzz target (request_fuzz.cpp) and its seed
// writer (make_request_seeds.cpp): a run of steps, each an operation byte
// followed by its fields, read front to back. A step that runs out of
// bytes reads zeros, so every byte string is a valid input.
//
//   tokenise   function, code page, language, flags (bit 0 abbreviation
//              check, bit 1 continuation, bits 2-4 step limit), output
//              size (u16), dictionary list, segment count, then per
//              segment: kind, length, bytes
//   word       function, code page, language, input form, four option
//              bytes, hyphenation position, output size (u16), dictionary
//              list, word count, then per word: length, bytes, group flags
//   user       action (create, open, close), name, language, output size
//              (u16), handle
//   accessors  count, then per call: accessor, id (u16), argument (u16)
//   raw        function (u16), then 24 bytes spread over the scalar
//              fields of the request, output size (u16), dictionary list
//   exports    export, then two u16 arguments
//   session    (closes the session and opens a new one)
#ifndef NLP_FUZZ_REQUEST_INPUT_H
#define NLP_FUZZ_REQUEST_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nlp::fuzz {

enum Step : uint8_t {
    kStepTokenise,
    kStepWord,
    kStepUser,
    kStepAccessors,
    kStepRaw,
    kStepExports,
    kStepSession,
    kStepCount,
};

// Dictionary lists a step can name: none, the compiled dictionary, it and
// every user dictionary open, a fuzzed handle, it and a fuzzed handle, 21
// handles.
constexpr uint8_t kDictListKinds = 6;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t U16() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    std::string Bytes(size_t n) {
        std::string out;
        while (n-- > 0 && at_ < size_) out.push_back(static_cast<char>(data_[at_++]));
        return out;
    }

private:
    const uint8_t* data_{};
    size_t size_{};
    size_t at_ = 0;
};

class Writer {
public:
    Writer& Byte(uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    Writer& U16(uint16_t v) { return Byte(static_cast<uint8_t>(v)).Byte(static_cast<uint8_t>(v >> 8)); }
    Writer& Text(const std::string& s) {
        Byte(static_cast<uint8_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace nlp::fuzz

#endif  // NLP_FUZZ_REQUEST_INPUT_H
