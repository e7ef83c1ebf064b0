// Loads and stores of multi-byte numbers in caller buffers and file images.
//
// Records in the caller's buffers and in files sit at any byte offset, so
// they are never read by casting a pointer to a wider type: every access goes
// through these helpers, which assemble the value byte by byte in the stated
// byte order (a little-endian store on a little-endian host copies the value
// whole, which the compiler turns into one store of its width). The
// pointer-width helpers store a machine address in
// sizeof(uintptr_t) bytes, little-endian, for the address fields of the
// layouts written into caller buffers.
#ifndef NLP_BASE_BYTES_H
#define NLP_BASE_BYTES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nlp {

inline uint16_t get16le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t get32le(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void put16le(uint8_t* p, uint16_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

inline void put32le(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
}

inline uint16_t get16be(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint32_t get24be(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

inline uint32_t get32be(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

inline void put16be(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline void put24be(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}

inline void put32be(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// A pointer-width value (a machine address), little-endian.
inline uintptr_t getPtr(const uint8_t* p) {
    if constexpr (sizeof(uintptr_t) == 8) {
        return static_cast<uintptr_t>(get32le(p)) | (static_cast<uintptr_t>(get32le(p + 4)) << 16 << 16);
    } else {
        return get32le(p);
    }
}

inline void putPtr(uint8_t* p, uintptr_t v) {
    put32le(p, static_cast<uint32_t>(v));
    if constexpr (sizeof(uintptr_t) == 8) put32le(p + 4, static_cast<uint32_t>(v >> 16 >> 16));
}

}  // namespace nlp

#endif  // NLP_BASE_BYTES_H
