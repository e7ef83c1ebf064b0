// The byte arrays of the Java route (core/java_route.cpp calls these): the
// request block in its 311-byte form (as a 32-bit build lays it out), written field by field and
// read back without touching the caller's addresses, and the serialised
// word list.
//
// The request's address fields are pointer-width in the caller's block and
// four bytes in the 311-byte form. Each is written as its value on a
// 32-bit build, where the form is the block byte for byte, and as 0 on a
// wider one, where no value fits; none is ever read back, so the Java side
// cannot redirect where the library later reads or writes.
#include <cstddef>
#include <cstring>

#include "base/bytes.h"
#include "core/java_route.h"

namespace nlp {

namespace {

enum class Kind : uint8_t {
    kBytes,    // `count` single bytes
    kU16,      // `count` u16 values
    kU32,      // `count` u32 values
    kAddress,  // one machine address (4 bytes in the 311-byte form)
};

struct FieldRun {
    size_t native = 0;  // offset in NlpRequest
    size_t wire = 0;    // offset in the 311-byte form
    Kind kind = {};
    size_t count = 0;
};

constexpr size_t kWordRecord = offsetof(NlpRequest, abbrevRecord);

#define RUN(field, doc, kind, count) {offsetof(NlpRequest, field), doc, Kind::kind, count}
#define REC(field, doc, kind, count) {kWordRecord + offsetof(NlpWordRecord, field), doc, Kind::kind, count}

// Every byte of the request, in order, as runs of fields of one kind.
constexpr FieldRun kRuns[] = {
    RUN(reserved00, 0x00, kBytes, 8),
    RUN(javaVm, 0x08, kAddress, 1),
    RUN(reserved0C, 0x0C, kBytes, 12),
    RUN(valueFilter, 0x18, kAddress, 1),
    RUN(words, 0x1C, kAddress, 1),
    RUN(contRecord, 0x20, kAddress, 1),
    RUN(pairList2, 0x24, kAddress, 1),
    RUN(secondForm, 0x28, kAddress, 1),
    RUN(fileName, 0x2C, kAddress, 1),
    RUN(fileTable, 0x30, kAddress, 1),
    RUN(contText, 0x34, kAddress, 1),
    RUN(output, 0x38, kAddress, 1),
    RUN(pairList1, 0x3C, kAddress, 1),
    RUN(reserved40, 0x40, kBytes, 4),
    RUN(chainHandle, 0x44, kU32, 3),         // chainHandle, count, stepLimit
    RUN(handle, 0x50, kU16, 2),              // handle, chainId
    RUN(outputSize, 0x54, kU32, 3),          // outputSize, outputUsed, errorLine
    RUN(reserved60, 0x60, kBytes, 4),
    RUN(abbrevCheck, 0x64, kU16, 5),         // to secondFormLength
    RUN(reserved6E, 0x6E, kBytes, 2),
    RUN(hyphenPosition, 0x70, kU16, 6),      // to function
    RUN(reserved7C, 0x7C, kBytes, 2),
    RUN(languageId, 0x7E, kU16, 8),          // to dictCount2
    RUN(reserved8E, 0x8E, kBytes, 2),
    RUN(entryMark, 0x90, kU16, 1),
    RUN(reserved92, 0x92, kBytes, 6),
    RUN(candidateDistance, 0x98, kU16, 20),
    RUN(openOption, 0xC0, kBytes, 68),       // the option bytes and both handle lists
    REC(text, 0x104, kAddress, 1),
    REC(data, 0x108, kAddress, 1),
    REC(length, 0x10C, kU16, 2),             // length, status
    REC(kind, 0x110, kBytes, 4),
    RUN(reserved114, 0x114, kBytes, 35),     // to the end of the block
};

#undef RUN
#undef REC

constexpr size_t NativeWidth(const FieldRun& run) {
    switch (run.kind) {
        case Kind::kBytes: return run.count;
        case Kind::kU16: return 2 * run.count;
        case Kind::kU32: return 4 * run.count;
        case Kind::kAddress: return sizeof(void*);
    }
    return 0;
}

constexpr size_t WireWidth(const FieldRun& run) {
    return run.kind == Kind::kAddress ? 4 : NativeWidth(run);
}

// The runs cover the block and the 311-byte form without gap or overlap.
constexpr bool RunsCoverTheBlock() {
    size_t native = 0;
    size_t wire = 0;
    for (const FieldRun& run : kRuns) {
        if (run.native != native || run.wire != wire) return false;
        native += NativeWidth(run);
        wire += WireWidth(run);
    }
    return native == sizeof(NlpRequest) && wire == kVmRequestBytes;
}
static_assert(RunsCoverTheBlock(), "the field runs must describe every byte of NlpRequest");

}  // namespace

void ReqMarshalRequest(const NlpRequest& request, uint8_t out[kVmRequestBytes]) {
    const auto* block = reinterpret_cast<const uint8_t*>(&request);
    for (const FieldRun& run : kRuns) {
        const uint8_t* from = block + run.native;
        uint8_t* to = out + run.wire;
        switch (run.kind) {
            case Kind::kBytes:
                std::memcpy(to, from, run.count);
                break;
            case Kind::kU16:
                for (size_t i = 0; i < run.count; ++i) {
                    uint16_t v;
                    std::memcpy(&v, from + 2 * i, 2);
                    put16le(to + 2 * i, v);
                }
                break;
            case Kind::kU32:
                for (size_t i = 0; i < run.count; ++i) {
                    uint32_t v;
                    std::memcpy(&v, from + 4 * i, 4);
                    put32le(to + 4 * i, v);
                }
                break;
            case Kind::kAddress: {
                uintptr_t v;
                std::memcpy(&v, from, sizeof v);
                put32le(to, sizeof(uintptr_t) == 4 ? static_cast<uint32_t>(v) : 0);
                break;
            }
        }
    }
}

void ReqUnmarshalRequest(const uint8_t in[kVmRequestBytes], NlpRequest& request) {
    auto* block = reinterpret_cast<uint8_t*>(&request);
    for (const FieldRun& run : kRuns) {
        const uint8_t* from = in + run.wire;
        uint8_t* to = block + run.native;
        switch (run.kind) {
            case Kind::kBytes:
                std::memcpy(to, from, run.count);
                break;
            case Kind::kU16:
                for (size_t i = 0; i < run.count; ++i) {
                    uint16_t v = get16le(from + 2 * i);
                    std::memcpy(to + 2 * i, &v, 2);
                }
                break;
            case Kind::kU32:
                for (size_t i = 0; i < run.count; ++i) {
                    uint32_t v = get32le(from + 4 * i);
                    std::memcpy(to + 4 * i, &v, 4);
                }
                break;
            case Kind::kAddress:
                break;  // the caller's addresses stay
        }
    }
}

uint64_t ReqVmWordListSize(const NlpRequest& request) {
    if (request.words == nullptr) return 0;
    uint64_t size = 0;
    for (uint32_t i = 0; i < request.wordCount; ++i) {
        const NlpWordRecord& word = request.words[i];
        size += 2 + (word.text != nullptr ? word.length : 0);
    }
    return size;
}

void ReqVmSerializeWords(uint8_t* buffer, const NlpRequest& request) {
    if (request.words == nullptr) return;
    for (uint32_t i = 0; i < request.wordCount; ++i) {
        const NlpWordRecord& word = request.words[i];
        const uint16_t length = word.text != nullptr ? word.length : 0;
        put16le(buffer, length);
        if (length != 0) std::memcpy(buffer + 2, word.text, length);
        buffer += 2 + length;
    }
}

}  // namespace nlp
