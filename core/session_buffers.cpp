// The session buffers that language selection creates on demand: the text
// buffer of Japanese sessions and the segmentation buffers of Chinese ones.
// Both are freed at session close.
#include "base/memory.h"
#include "base/session.h"

namespace nlp {

// Attaches the object to the session only once its buffer exists, so a failed call leaves
// textBuffer null and SesSetLanguage tries again the next time Japanese is selected.
uint16_t SesCreateTextBuffer(NlpSession& session) {
    if (session.textBuffer != nullptr) return NLP_RC_OK;
    auto* object = static_cast<SesTextBuffer*>(MemCalloc(1, sizeof(SesTextBuffer)));
    if (object == nullptr) return NLP_RC_NO_MEMORY;
    object->buffer = static_cast<uint8_t*>(MemAlloc(kTextBufferInitial));
    if (object->buffer == nullptr) {
        MemFree(object);
        return NLP_RC_NO_MEMORY;
    }
    object->capacity = kTextBufferInitial;
    session.textBuffer = object;
    return NLP_RC_OK;
}

// Here a non-zero capacity, not the pointer, marks the buffers as usable: a failed call leaves an
// object with capacity 0, which the next call fills instead of allocating another.
uint16_t SesCreateSegBuffers(NlpSession& session) {
    SesSegBuffers* object = session.segBuffers;
    if (object != nullptr && object->capacity != 0) return NLP_RC_OK;
    if (object == nullptr) {
        object = static_cast<SesSegBuffers*>(MemCalloc(1, sizeof(SesSegBuffers)));
        if (object == nullptr) return NLP_RC_NO_MEMORY;
        // Attached before its blocks exist, so session close frees the object even if they never
        // get allocated.
        session.segBuffers = object;
    }
    object->first = static_cast<uint8_t*>(MemAlloc(kSegBufferBytes));
    object->second = static_cast<uint8_t*>(MemAlloc(kSegBufferBytes));
    object->records = static_cast<uint8_t*>(MemAlloc(kSegBufferRecords * kSegRecordSize));
    if (object->first == nullptr || object->second == nullptr || object->records == nullptr) {
        MemFree(object->first);
        MemFree(object->second);
        MemFree(object->records);
        // Session close frees these three pointers again, so stale values would be freed twice.
        object->first = object->second = object->records = nullptr;
        object->capacity = 0;
        object->recordCapacity = 0;
        return NLP_RC_NO_MEMORY;
    }
    // Set only when all three blocks exist, since later calls return early on it.
    object->capacity = kSegBufferBytes;
    object->recordCapacity = kSegBufferRecords;
    return NLP_RC_OK;
}

}  // namespace nlp
