// Environment lookup of the platform layer (platform.h). Session open reads
// its settings through GetEnvironment, whose answer tells a value that fits
// from one that needs a larger buffer.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>

namespace nlp::platform {

size_t GetEnvironment(const char* name, char* buffer, size_t capacity) {
    if (buffer == nullptr) capacity = 0;
    if (capacity > 0) buffer[0] = '\0';
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    if (value == nullptr) return 0;
    size_t length = std::strlen(value);
    if (length >= capacity) return length + 1;
    std::memcpy(buffer, value, length + 1);
    return length;
}

}  // namespace nlp::platform
