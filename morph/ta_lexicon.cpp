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

// Entries without a loaded text point here, so an entry can be compared as a string without a null
// test. It lies outside the pool and is not freed with it.
const char kEmpty[] = "";

// The longest text an entry of section position k may hold (the width of
// the work-record field it is copied into).
size_t EntryLimit(int32_t k) {
    // The tests rely on the sections lying in the order stems, classes, suffixes, attributes. Each
    // limit leaves one byte of the field for the NUL.
    if (k < kTaClasses) return kTaStemSize - 1;
    if (k < kTaSuffixes) return kTaClassSize - 1;
    if (k < kTaAttributes) return kTaStemSize - 1;
    return kTaAttributeSize - 1;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int Compare(const char* a, const char* b) {
    return std::strcmp(a, b);  // strcmp compares as unsigned char
}

// The exact-match index of the `count` entries of the section that
// begins at `first`: made only when the section is sorted with its
// non-empty texts distinct.
template <size_t Slots>
void MakeIndex(const TaLexicon& lexicon, int32_t first, int32_t count, TaExactIndex<Slots>& index) {
    // Cleared first, so that an early return below leaves the section to the binary search of
    // TaExactPosition.
    index.ready = false;
    std::memset(index.slots, 0, sizeof index.slots);
    for (int32_t k = first + 1; k < first + count; ++k) {
        const int order = Compare(lexicon.entries[k - 1], lexicon.entries[k]);
        // Empty neighbours may repeat, but an empty text after a non-empty one counts as unsorted.
        // A section whose last entries were not loaded therefore gets no index.
        if (order > 0 || (order == 0 && lexicon.lengths[k] != 0)) return;
    }
    std::memset(index.lengthsByFirst, 0, sizeof index.lengthsByFirst);
    for (int32_t k = first; k < first + count; ++k) {
        const size_t n = lexicon.lengths[k];
        if (n == 0) continue;
        // Bit n says that some text with this first letter has n letters: a five-letter text sets
        // bit 5. Lengths from 64 on have no bit, as the shift would be undefined.
        if (n < 64) index.lengthsByFirst[static_cast<uint8_t>(lexicon.entries[k][0])] |= uint64_t{1} << n;
        uint32_t h = TaHashStart();
        for (size_t i = 0; i < n; ++i) h = TaHashByte(h, lexicon.entries[k][i]);
        // The mask reaches every slot only if Slots is a power of two. Some slot must also stay
        // free, since a free slot is what ends a probe.
        size_t slot = h & (Slots - 1);
        while (index.slots[slot] != 0) slot = (slot + 1) & (Slots - 1);
        // The upper half keeps hash bits as a tag, the lower half the position plus one, so that 0
        // can mean a free slot. Position 0 with hash 0x12345678 is stored as 0x12340001.
        index.slots[slot] = (h & 0xFFFF0000u) | static_cast<uint32_t>(k - first + 1);
    }
    index.ready = true;
}

// Looks up head and tail as one text without joining them. The hash must be the one MakeIndex
// would compute over the head's letters followed by the tail's, or the probe starts at the wrong
// slot.
template <size_t Slots>
int32_t FindInIndex(const TaLexicon& lexicon, int32_t first, const TaExactIndex<Slots>& index, const char* head,
                    size_t headLength, const char* tail, size_t tailLength, uint32_t hash) {
    const size_t n = headLength + tailLength;
    const uint32_t tag = hash & 0xFFFF0000u;
    for (size_t slot = hash & (Slots - 1); index.slots[slot] != 0; slot = (slot + 1) & (Slots - 1)) {
        if ((index.slots[slot] & 0xFFFF0000u) != tag) continue;
        const int32_t k = first + static_cast<int32_t>(index.slots[slot] & 0xFFFFu) - 1;
        const char* e = lexicon.entries[k];
        // The length is compared first, which keeps both memcmp calls inside the entry's text.
        if (lexicon.lengths[k] == n && std::memcmp(e, head, headLength) == 0 &&
            std::memcmp(e + headLength, tail, tailLength) == 0) {
            return k - first;
        }
    }
    return -1;
}

}  // namespace

// Writes n + 1 bytes, the NUL included. An input byte equal to the mask becomes 0 and ends the
// text early.
void TaDescramble(char* out, const uint8_t* in, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(in[i] ^ kTaScrambleMask);
    out[n] = 0;
}

// The section is a run of entries, each a length byte and that many scrambled bytes. Returns how
// many entries it holds whole, which may be 0, or -1 without memory. Entries over their limit are
// counted and stay empty, so later positions do not shift.
int32_t TaLoadLexicon(const uint8_t* section, size_t size, TaLexicon* lexicon) {
    for (const char*& e : lexicon->entries) e = kEmpty;
    std::memset(lexicon->lengths, 0, sizeof lexicon->lengths);
    lexicon->stemIndex.ready = false;
    lexicon->suffixIndex.ready = false;
    lexicon->pool = nullptr;
    // First pass: the entries the section holds whole, and their room.
    size_t at = 0;
    size_t room = 0;
    int32_t count = 0;
    while (count < kTaEntryCount && at < size) {
        const size_t n = section[at];
        // With at = 10 and size = 15, four bytes follow the length byte, so n = 5 ends the count.
        // The subtraction cannot wrap because at < size.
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
        // Must be the same test as in the first pass, or the texts would not fit the room: kept
        // lengths 3 and 5 take 4 + 6 = 10 bytes.
        if (n <= EntryLimit(k)) {
            TaDescramble(pool, section + at + 1, n);
            lexicon->entries[k] = pool;
            lexicon->lengths[k] = static_cast<uint8_t>(std::strlen(pool));  // a scrambled text may hold a 0
            pool += n + 1;
        }
        at += 1 + n;
    }
    // Indexed only now, because MakeIndex compares neighbouring texts and needs the whole section
    // in place.
    MakeIndex(*lexicon, kTaStems, kTaStemCount, lexicon->stemIndex);
    MakeIndex(*lexicon, kTaSuffixes, kTaSuffixCount, lexicon->suffixIndex);
    return count;
}

// Returns the position within the section, or -1. Any `first` other than kTaStems is treated as
// the suffix section. The hash serves the index only; the binary search ignores it.
int32_t TaExactPosition(const TaLexicon& lexicon, int32_t first, const char* head, size_t headLength,
                        const char* tail, size_t tailLength, uint32_t hash) {
    const bool stems = first == kTaStems;
    // An empty word goes to the search, since the index leaves empty texts out.
    if (headLength + tailLength != 0 && (stems ? lexicon.stemIndex.ready : lexicon.suffixIndex.ready)) {
        return stems ? FindInIndex(lexicon, first, lexicon.stemIndex, head, headLength, tail, tailLength, hash)
                     : FindInIndex(lexicon, first, lexicon.suffixIndex, head, headLength, tail, tailLength, hash);
    }
    char key[kTaWordSize];
    if (headLength + tailLength > sizeof key - 1) return -1;
    std::memcpy(key, head, headLength);
    std::memcpy(key + headLength, tail, tailLength);
    key[headLength + tailLength] = 0;
    const int32_t count = stems ? kTaStemCount : kTaSuffixCount;
    const int32_t k = TaNearestIndex(key, 0, count - 1, lexicon.entries + first);
    // The search returns a position even when the key is absent, so the text there has to be
    // compared.
    return Compare(lexicon.entries[first + k], key) == 0 ? k : -1;
}

// Frees the texts but not the TaLexicon itself, which stays the caller's. The entries go back to
// the empty text so that none points into the freed pool.
void TaFreeLexicon(TaLexicon* lexicon) {
    if (lexicon == nullptr) return;
    MemFree(lexicon->pool);
    lexicon->pool = nullptr;
    for (const char*& e : lexicon->entries) e = kEmpty;
    std::memset(lexicon->lengths, 0, sizeof lexicon->lengths);
    lexicon->stemIndex.ready = false;
    lexicon->suffixIndex.ready = false;
}

// Each open makes its own lexicon, while the work record is made once per session and shared, with
// `users` counting the opens. *out stays null on failure, and what was allocated here is released.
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
        // Zeroed memory would name stem 0, a valid position; -1 stands for no stem.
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
    // With two users the first close lowers the count to 1 and keeps the record; the second finds
    // 1 and frees it.
    if (record != nullptr && (record->users <= 1 || --record->users == 0)) TaFreeWorkRecord(session);
}

void TaFreeWorkRecord(NlpSession& session) {
    MemFree(session.tamilWork);
    // The null makes a later TaOpen create a new record, and VerifyTamil and AnalyseTamil test for
    // it before using the record.
    session.tamilWork = nullptr;
}

// In a sorted section, finds the last text not above the key, or 0 when all are above it. In "b",
// "d", "f" the key "e" goes from mid 1 to the range 2..2, then to 2..1, whose middle is 1, "d". A
// range of 0..0 is answered without comparing.
int32_t TaNearestIndex(const char* key, int32_t low, int32_t high, const char* const* section) {
    const int32_t mid = (low + high) / 2;
    if (low > high) return mid;
    if (low >= high && !(low > 0 && high > 0)) return mid;
    const int order = Compare(section[mid], key);
    const int32_t r = order < 0 ? TaNearestIndex(key, mid + 1, high, section) : mid;
    if (order <= 0) return r;
    return TaNearestIndex(key, low, mid - 1, section);
}

// Prepares the record for another word, cut to the field. `word` may point into the record: it is
// copied before the other fields are cleared, and memmove allows overlap. With keepSuffix, the
// suffix and attribute already in the record survive.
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

// Trims in place, the end first: " ab " gives n = 3 and start = 1, so two letters move to the
// front. A text of spaces becomes empty.
void TaTrim(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && IsSpace(text[n - 1])) --n;
    size_t start = 0;
    while (start < n && IsSpace(text[start])) ++start;
    std::memmove(text, text + start, n - start);
    text[n - start] = 0;
}

// The needle comes first, the reverse of strstr; an empty needle is found in any text.
bool TaContains(const char* needle, const char* haystack) { return std::strstr(haystack, needle) != nullptr; }

// The test of c is needed because strchr would match the set's terminating NUL.
bool TaCharInSet(char c, const char* set) { return set[0] != 0 && c != 0 && std::strchr(set, c) != nullptr; }

// A full field is left unchanged: with size 4, "abc" takes no further letter.
void TaAppendChar(char* text, size_t size, char c) {
    const size_t n = std::strlen(text);
    if (n + 1 >= size) return;
    text[n] = c;
    text[n + 1] = 0;
}

// When the room is short, the beginning of the text is lost: "abcd" with size 3 gives "dc". The
// buffer lets `out` be `text` itself. The size must be at least 1.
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
    // A range past the end gives an empty text, not a shorter one: start 2 and length 3 in "abcd"
    // reach 5 > 4. Only a small `out` shortens the result.
    if (start < 0 || length < 1 || static_cast<size_t>(start) + static_cast<size_t>(length) > n) {
        out[0] = 0;
        return;
    }
    size_t m = static_cast<size_t>(length);
    if (m > size - 1) m = size - 1;
    std::memmove(out, text + start, m);
    out[m] = 0;
}

// Changes only A to Z, whatever the locale, and leaves other codes as they are. The copy is cut to
// the size, which must be at least 1.
void TaLowerCopy(char* out, size_t size, const char* text) {
    size_t i = 0;
    for (; text[i] != 0 && i + 1 < size; ++i) {
        const char c = text[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out[i] = 0;
}

}  // namespace nlp
