// The Tamil engine's lexicon and work record (tamil.h): the load of the
// lexicon section into one block of texts, the open and close that the
// engine frame's row calls at load and unload, the binary search over the
// sorted sections, and the small text routines the verification is built
// from.
#include <cstring>

#include "base/memory.h"
#include "base/session.h"
#include "morph/tamil.h"

namespace nlp {

namespace {

const char kEmpty[] = "";

// The longest text an entry of section position k may hold (the width of
// the work-record field it is copied into).
size_t EntryLimit(int32_t k) {
    if (k < kTaClasses) return kTaStemSize - 1;
    if (k < kTaSuffixes) return kTaClassSize - 1;
    if (k < kTaAttributes) return kTaStemSize - 1;
    return kTaAttributeSize - 1;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int Compare(const char* a, const char* b) {
    return std::strcmp(a, b);  // strcmp compares as unsigned char
}

}  // namespace

void TaDescramble(char* out, const uint8_t* in, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(in[i] ^ kTaScrambleMask);
    out[n] = 0;
}

int32_t TaLoadLexicon(const uint8_t* section, size_t size, TaLexicon* lexicon) {
    for (const char*& e : lexicon->entries) e = kEmpty;
    lexicon->pool = nullptr;
    // First pass: the entries the section holds whole, and their room.
    size_t at = 0;
    size_t room = 0;
    int32_t count = 0;
    while (count < kTaEntryCount && at < size) {
        const size_t n = section[at];
        if (n > size - at - 1) break;
        if (n <= EntryLimit(count)) room += n + 1;
        at += 1 + n;
        ++count;
    }
    if (room == 0) return count;
    auto* pool = static_cast<char*>(MemAlloc(room));
    if (pool == nullptr) return -1;
    lexicon->pool = pool;
    at = 0;
    for (int32_t k = 0; k < count; ++k) {
        const size_t n = section[at];
        if (n <= EntryLimit(k)) {
            TaDescramble(pool, section + at + 1, n);
            lexicon->entries[k] = pool;
            pool += n + 1;
        }
        at += 1 + n;
    }
    return count;
}

void TaFreeLexicon(TaLexicon* lexicon) {
    if (lexicon == nullptr) return;
    MemFree(lexicon->pool);
    lexicon->pool = nullptr;
    for (const char*& e : lexicon->entries) e = kEmpty;
}

uint16_t TaOpen(NlpSession& session, const uint8_t* section, size_t size, TaLexicon** out) {
    *out = nullptr;
    auto* lexicon = static_cast<TaLexicon*>(MemCalloc(1, sizeof(TaLexicon)));
    if (lexicon == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    if (TaLoadLexicon(section, size, lexicon) < 0) {
        MemFree(lexicon);
        return NLP_RC_LOAD_NO_MEMORY;
    }
    if (session.tamilWork == nullptr) {
        auto* record = static_cast<TaWorkRecord*>(MemCalloc(1, sizeof(TaWorkRecord)));
        if (record == nullptr) {
            TaFreeLexicon(lexicon);
            MemFree(lexicon);
            return NLP_RC_LOAD_NO_MEMORY;
        }
        record->stemIndex = -1;
        session.tamilWork = record;
    }
    ++session.tamilWork->users;
    *out = lexicon;
    return NLP_RC_OK;
}

void TaClose(NlpSession& session, TaLexicon* lexicon) {
    if (lexicon != nullptr) {
        TaFreeLexicon(lexicon);
        MemFree(lexicon);
    }
    TaWorkRecord* record = session.tamilWork;
    if (record != nullptr && (record->users <= 1 || --record->users == 0)) TaFreeWorkRecord(session);
}

void TaFreeWorkRecord(NlpSession& session) {
    MemFree(session.tamilWork);
    session.tamilWork = nullptr;
}

int32_t TaNearestIndex(const char* key, int32_t low, int32_t high, const char* const* section) {
    const int32_t mid = (low + high) / 2;
    if (low > high) return mid;
    if (low >= high && !(low > 0 && high > 0)) return mid;
    const int order = Compare(section[mid], key);
    const int32_t r = order < 0 ? TaNearestIndex(key, mid + 1, high, section) : mid;
    if (order <= 0) return r;
    return TaNearestIndex(key, low, mid - 1, section);
}

void TaResetRecord(const char* word, bool keepSuffix, TaWorkRecord& record) {
    const size_t n = std::strlen(word);
    if (word != record.word) {
        const size_t m = n < kTaWordSize - 1 ? n : kTaWordSize - 1;
        std::memmove(record.word, word, m);
        record.word[m] = 0;
    }
    record.initial = 0;
    record.stem[0] = 0;
    record.cls[0] = 0;
    record.subClass[0] = 0;
    record.stemIndex = -1;
    if (!keepSuffix) {
        record.suffix[0] = 0;
        record.attribute[0] = 0;
    }
}

void TaTrim(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && IsSpace(text[n - 1])) --n;
    size_t start = 0;
    while (start < n && IsSpace(text[start])) ++start;
    std::memmove(text, text + start, n - start);
    text[n - start] = 0;
}

bool TaContains(const char* needle, const char* haystack) { return std::strstr(haystack, needle) != nullptr; }

bool TaCharInSet(char c, const char* set) { return set[0] != 0 && c != 0 && std::strchr(set, c) != nullptr; }

void TaAppendChar(char* text, size_t size, char c) {
    const size_t n = std::strlen(text);
    if (n + 1 >= size) return;
    text[n] = c;
    text[n + 1] = 0;
}

void TaReverse(char* out, size_t size, const char* text) {
    const size_t length = std::strlen(text);
    size_t n = length < size - 1 ? length : size - 1;
    char buffer[kTaWordSize];
    if (n > sizeof buffer - 1) n = sizeof buffer - 1;
    for (size_t i = 0; i < n; ++i) buffer[i] = text[length - 1 - i];
    std::memcpy(out, buffer, n);
    out[n] = 0;
}

void TaSubstring(char* out, size_t size, const char* text, int32_t start, int32_t length) {
    const size_t n = std::strlen(text);
    if (start < 0 || length < 1 || static_cast<size_t>(start) + static_cast<size_t>(length) > n) {
        out[0] = 0;
        return;
    }
    size_t m = static_cast<size_t>(length);
    if (m > size - 1) m = size - 1;
    std::memmove(out, text + start, m);
    out[m] = 0;
}

void TaLowerCopy(char* out, size_t size, const char* text) {
    size_t i = 0;
    for (; text[i] != 0 && i + 1 < size; ++i) {
        const char c = text[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out[i] = 0;
}

}  // namespace nlp
