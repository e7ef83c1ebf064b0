// The Chinese engine's user word lists and related words. User word lists
// hang in a chain after the empty head that every load makes; each is tied
// to a text file of lines "word" or "word#correction" (read with LF or
// CR LF, written with CR LF), sorted by bytes in memory. Their words count
// as known (plain) or as known misspellings (with a correction) in checks,
// segmentation and candidates, and a changed list is saved at shutdown
// through a new file renamed over the old one. Related words are the
// entries that reference list 2 of the image links to a word's entry
// (function code 5).
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "platform/file_replace.h"
#include "platform/platform.h"
#include "segment/zh_internal.h"

namespace nlp {

namespace {

// Keeps the user's own words in memory, answers lookups on them, and collects the words related to
// an entry of the loaded image. Everything works on the one state behind ZhEngine. Attaching
// parses a text file into a sorted array and appends the list to the chain; lookups walk the chain
// from the node after the head, so lists are asked in the order they were attached, while new
// words go to the last one. Related words are gathered first as entry numbers, then as texts, in
// two state buffers that later calls reuse.
constexpr uint8_t kHasCorrection = 1;
constexpr char kCorrectionMark = '#';

// One collected entry number with the reference list that named it, 1 to 4, or 0 for the looked-up
// word itself. An entry of kPairEnd closes the array.
struct Pair {
    uint32_t entry = 0;
    uint32_t group = 0;
};
constexpr uint32_t kPairEnd = 0xFFFFFFFF;

size_t WordLength(const uint8_t* entry) { return std::strlen(reinterpret_cast<const char*>(entry)); }

// Orders by bytes first and by length on a tie, so a word sorts before its own extensions: "ab"
// against "abc" ties over 2 bytes and gives -1. Search and Insert must share this order, or stored
// words would be missed.
int CompareWord(const uint8_t* word, uint32_t length, const uint8_t* entry) {
    const size_t n = WordLength(entry);
    const int order = std::memcmp(word, entry, length < n ? length : n);
    if (order != 0) return order;
    return length == n ? 0 : (length < n ? -1 : 1);
}

// The entry of `word` in `list`, or null.
const uint8_t* Search(const ZhUserWordList& list, const uint8_t* word, uint32_t length) {
    const int64_t hit = ZhBinarySearch(0, list.count, [&](uint32_t i) { return CompareWord(word, length, list.entries[i]); });
    return hit >= 0 ? list.entries[hit] : nullptr;
}

// The ASCII form of a word of full-width Latin letters; 0 when it is none.
uint32_t Folding(const uint8_t* word, uint32_t length, uint8_t* out) {
    // The upper bound keeps the result within the callers' buffers of kZhMaxWordBytes, as 6 bytes
    // in give 3 out. One character that is no full-width letter rejects the whole word, and what
    // was already written to out then means nothing.
    if (length < 2 || length % 2 != 0 || length > 2 * kZhMaxWordBytes) return 0;
    for (uint32_t i = 0; i < length; i += 2) {
        if (!ZhIsFullWidthLetter(word + i)) return 0;
        out[i / 2] = ZhFullWidthToAscii(word + i);
    }
    return length / 2;
}

// Lays out one block as word, 0, flag byte, correction, 0, hence the 3 extra bytes: "ab" with "cd"
// takes 7 bytes, plain "ab" takes 5. The flag follows the pointer and not the length, so an empty
// correction that is not null still marks a misspelling. The caller owns the block until Insert
// succeeds.
uint8_t* MakeEntry(const uint8_t* word, size_t wordLength, const uint8_t* correction, size_t correctionLength) {
    auto* entry = static_cast<uint8_t*>(MemAlloc(wordLength + correctionLength + 3));
    if (entry == nullptr) return nullptr;
    std::memcpy(entry, word, wordLength);
    entry[wordLength] = 0;
    entry[wordLength + 1] = correction != nullptr ? kHasCorrection : 0;
    if (correctionLength != 0) std::memcpy(entry + wordLength + 2, correction, correctionLength);
    entry[wordLength + 2 + correctionLength] = 0;
    return entry;
}

// Skips the word, its terminator and the flag byte. A plain entry holds an empty string there, so
// the result can be read for either kind.
const uint8_t* CorrectionOf(const uint8_t* entry) { return entry + WordLength(entry) + 2; }

// Inserts in order (replacing an equal word): false when memory runs out.
bool Insert(ZhUserWordList& list, uint8_t* entry) {
    const uint32_t length = static_cast<uint32_t>(WordLength(entry));
    uint32_t lo = 0, hi = list.count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int order = CompareWord(entry, length, list.entries[mid]);
        if (order == 0) {
            // The list owns its entries, so the old one is freed before its slot is reused. The
            // later entry wins: a file with "ab" and then "ab#cd" keeps only the one with the
            // correction.
            MemFree(list.entries[mid]);
            list.entries[mid] = entry;
            return true;
        }
        if (order < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    // Here lo is the first slot whose entry sorts after the new word. With a and c stored and b
    // arriving, the search ends at lo = 1, c moves to slot 2 and b takes slot 1. If growing fails,
    // the array and count stay as they were and the caller must still free the entry.
    auto* grown = static_cast<uint8_t**>(MemRealloc(list.entries, (size_t{list.count} + 1) * sizeof(uint8_t*)));
    if (grown == nullptr) return false;
    list.entries = grown;
    std::memmove(list.entries + lo + 1, list.entries + lo, (list.count - lo) * sizeof(uint8_t*));
    list.entries[lo] = entry;
    ++list.count;
    return true;
}

// Commit is reached only after every line was written, so a failed write returns before the new
// file takes the old one's place. An empty correction still gets its mark, so "ab#" reads back as
// the same entry.
uint32_t SaveWordList(const ZhUserWordList& list) {
    platform::ReplacementFile file;
    if (!file.Create(list.path)) return ZH_RC_OPEN_FAILED;
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint8_t* entry = list.entries[i];
        bool ok = file.Write(entry, WordLength(entry));
        if (entry[WordLength(entry) + 1] == kHasCorrection) {
            const uint8_t* correction = CorrectionOf(entry);
            ok = ok && file.Write(&kCorrectionMark, 1) && file.Write(correction, WordLength(correction));
        }
        if (!ok || !file.Write("\r\n", 2)) return ZH_RC_BAD_DATA;
    }
    return file.Commit() ? ZH_RC_OK : ZH_RC_BAD_DATA;
}

// Gathers the related entries of `entry` into the pair buffer; answers
// their number (the end marker not counted).
uint32_t CollectRelated(uint32_t entry, const bool excluded[5]) {
    ZhState& s = ZhEngine();
    const ZhEntry e = ZhEntryAt(entry);
    const bool anyList = (s.flags & (kZhFlagList1 | kZhFlagList2 | kZhFlagList3 | kZhFlagList4)) != 0;
    // The references by list: list 4 and 1 from the flag byte, 2 and 3 from
    // the count byte, stored in the order 4, 1, 2, 3.
    uint32_t counts[5] = {0, (e.flagByte >> 7) & 1u, e.countByte & 0x0Fu, uint32_t{e.countByte} >> 4, (e.flagByte >> 6) & 1u};
    uint32_t firstRef[5] = {0, counts[4], counts[4] + counts[1], counts[4] + counts[1] + counts[2], 0};
    // A first pass sizes the buffer: reference r owns the values from offset r up to offset r + 1.
    // Repeats are counted here although the filling pass drops them, so room is an upper bound.
    // Both passes must skip the same lists, or the second could write past the end.
    size_t room = 2;  // the entry and the end marker
    if (anyList && e.kind >= kZhWordKind) {
        for (int list = 1; list <= 4; ++list) {
            if (excluded[list] || s.refs[list].indexCount == 0) continue;
            for (uint32_t k = 0; k < counts[list]; ++k) {
                const uint32_t r = get16le(e.refs + 2 * (firstRef[list] + k));
                room += ZhU32(s.refs[list].offsets, r + 1) - ZhU32(s.refs[list].offsets, r);
            }
        }
    }
    // The old pairs are not needed, so a new block replaces the buffer without copying. If that
    // fails, an old buffer of at least 2 pairs still serves for the word and the end marker, and
    // room = 2 makes the filling below skip the lists.
    if (s.relatedPairsSize < room * sizeof(Pair)) {
        void* grown = MemAlloc(room * sizeof(Pair));
        if (grown == nullptr) {
            if (s.relatedPairsSize < 2 * sizeof(Pair)) return 0;
            room = 2;  // the word itself
        } else {
            MemFree(s.relatedPairs);
            s.relatedPairs = static_cast<uint8_t*>(grown);
            s.relatedPairsSize = room * sizeof(Pair);
        }
    }
    auto* pairs = reinterpret_cast<Pair*>(s.relatedPairs);
    uint32_t n = 0;
    if (!excluded[0]) pairs[n++] = Pair{entry, 0};
    if (room > 2 && anyList && e.kind >= kZhWordKind) {
        for (int list = 1; list <= 4; ++list) {
            if (excluded[list] || s.refs[list].indexCount == 0) continue;
            for (uint32_t k = 0; k < counts[list]; ++k) {
                const uint32_t r = get16le(e.refs + 2 * (firstRef[list] + k));
                for (uint32_t v = ZhU32(s.refs[list].offsets, r); v < ZhU32(s.refs[list].offsets, r + 1); ++v) {
                    const uint32_t value = ZhU32(s.refs[list].values, v);
                    // Each entry is kept once, under the first list that named it. With the word
                    // itself excluded, a reference back to it is not caught here;
                    // ZhGetRelatedWords drops it.
                    bool seen = false;
                    for (uint32_t j = 0; j < n && !seen; ++j) seen = pairs[j].entry == value;
                    if (!seen) pairs[n++] = Pair{value, static_cast<uint32_t>(list)};
                }
            }
        }
    }
    pairs[n] = Pair{kPairEnd, 0};
    return n;
}

}  // namespace

// ---- The lookups of the other passes -------------------------------------------------

bool ZhUserListLookup(const uint8_t* word, uint32_t length, int* found) {
    *found = 0;
    const ZhState& s = ZhEngine();
    if (s.head == nullptr) return false;
    uint8_t folded[kZhMaxWordBytes];
    const uint32_t foldedLength = Folding(word, length, folded);
    // In each list the word as written is tried before its ASCII form, and the first list that has
    // either decides the answer: 1 for a plain entry, 2 for one with a correction.
    for (const ZhUserWordList* list = s.head->next; list != nullptr; list = list->next) {
        const uint8_t* hit = Search(*list, word, length);
        if (hit == nullptr && foldedLength != 0) hit = Search(*list, folded, foldedLength);
        if (hit != nullptr) {
            *found = hit[WordLength(hit) + 1] == kHasCorrection ? 2 : 1;
            return true;
        }
    }
    return false;
}

bool ZhUserListCorrection(const uint8_t* word, uint32_t length, uint8_t out[kZhMaxWordBytes + 1]) {
    const ZhState& s = ZhEngine();
    if (s.head == nullptr) return false;
    uint8_t folded[kZhMaxWordBytes];
    const uint32_t foldedLength = Folding(word, length, folded);
    for (const ZhUserWordList* list = s.head->next; list != nullptr; list = list->next) {
        // Unlike ZhUserListLookup, a plain entry or an empty correction does not end the search:
        // the folded form and then the later lists still get their turn.
        for (int pass = 0; pass < 2; ++pass) {
            const uint8_t* hit = pass == 0 ? Search(*list, word, length)
                                           : (foldedLength != 0 ? Search(*list, folded, foldedLength) : nullptr);
            if (hit == nullptr || hit[WordLength(hit) + 1] != kHasCorrection) continue;
            const uint8_t* correction = CorrectionOf(hit);
            size_t n = WordLength(correction);
            if (n == 0) continue;
            // A longer correction is cut so that it and its terminator fit the caller's
            // kZhMaxWordBytes + 1 bytes.
            if (n > kZhMaxWordBytes) n = kZhMaxWordBytes;
            std::memcpy(out, correction, n);
            out[n] = 0;
            return true;
        }
    }
    return false;
}

void ZhUserListPrefixes(const uint8_t* text, uint32_t length, void (*visit)(void*, uint32_t, bool), void* context) {
    const ZhState& s = ZhEngine();
    if (s.head == nullptr) return;
    for (const ZhUserWordList* list = s.head->next; list != nullptr; list = list->next) {
        for (uint32_t i = 0; i < list->count; ++i) {
            const uint8_t* entry = list->entries[i];
            const size_t n = WordLength(entry);
            // Only words of whole 2-byte characters count, so a 3-byte ASCII entry is passed over.
            // Testing n against length first keeps the comparison inside the text. A prefix held
            // by two lists is visited twice.
            if (n == 0 || n % 2 != 0 || n > length || std::memcmp(entry, text, n) != 0) continue;
            visit(context, static_cast<uint32_t>(n), entry[n + 1] == kHasCorrection);
        }
    }
}

void ZhUserListWords(void (*visit)(void*, const uint8_t*, uint32_t), void* context) {
    const ZhState& s = ZhEngine();
    if (s.head == nullptr) return;
    for (const ZhUserWordList* list = s.head->next; list != nullptr; list = list->next) {
        for (uint32_t i = 0; i < list->count; ++i) {
            const uint8_t* entry = list->entries[i];
            const size_t n = WordLength(entry);
            // Misspellings are left out, so the visitor sees plain words only. It gets the list's
            // own bytes, which last until the entry is replaced or its list is freed.
            if (entry[n + 1] != kHasCorrection) visit(context, entry, static_cast<uint32_t>(n));
        }
    }
}

// ---- Attaching, saving and freeing -----------------------------------------------------

uint32_t ZhAttachWordList(const char* path) {
    ZhState& s = ZhEngine();
    if (!ZhLoaded() || s.head == nullptr) return ZH_RC_STATE;
    if (path == nullptr) return ZH_RC_NULL;
    std::vector<uint8_t> bytes;
    // A path without a file is accepted and gives an empty list that words can be added to; a file
    // that exists but cannot be read is an error.
    if (platform::FileExists(path) && !platform::ReadWholeFile(path, &bytes)) return ZH_RC_BAD_DATA;
    auto* list = static_cast<ZhUserWordList*>(MemCalloc(1, sizeof(ZhUserWordList)));
    if (list == nullptr) return ZH_RC_NO_MEMORY;
    const size_t pathLength = std::strlen(path);
    list->path = static_cast<char*>(MemAlloc(pathLength + 1));
    if (list->path == nullptr) {
        MemFree(list);
        return ZH_RC_NO_MEMORY;
    }
    std::memcpy(list->path, path, pathLength + 1);
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = at;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        size_t lineEnd = end;
        if (lineEnd > at && bytes[lineEnd - 1] == '\r') --lineEnd;
        const uint8_t* line = bytes.data() + at;
        const size_t n = lineEnd - at;
        // Moving on before the checks below lets each of them skip a line with continue. A last
        // line without LF works too, since end then equals the size. Lines with a zero byte are
        // skipped because entries are zero-terminated.
        at = end + 1;
        if (n == 0 || std::memchr(line, 0, n) != nullptr) continue;
        // The first mark splits the line: "ab#c#d" gives the word "ab" and the correction "c#d",
        // while "#x" has no word and is skipped.
        const auto* mark = static_cast<const uint8_t*>(std::memchr(line, kCorrectionMark, n));
        const size_t wordLength = mark != nullptr ? static_cast<size_t>(mark - line) : n;
        if (wordLength == 0) continue;
        uint8_t* entry = mark != nullptr ? MakeEntry(line, wordLength, mark + 1, n - wordLength - 1)
                                         : MakeEntry(line, wordLength, nullptr, 0);
        if (entry == nullptr || !Insert(*list, entry)) {
            MemFree(entry);
            ZhFreeWordListNoSave(list);
            return ZH_RC_NO_MEMORY;
        }
    }
    // The list joins the chain only once it is read completely, so the failure paths above can
    // free it without unlinking anything.
    ZhUserWordList* last = s.head;
    while (last->next != nullptr) last = last->next;
    last->next = list;
    return ZH_RC_OK;
}

// Needs at least one attached list and puts the word into the last one. An equal word is replaced
// along with its correction, so adding it again with a null correction makes it plain. The changed
// mark is what later makes ZhFreeWordList write the file.
uint32_t ZhAddUserWord(const char* word, const char* correction) {
    ZhState& s = ZhEngine();
    if (!ZhLoaded() || s.head == nullptr || s.head->next == nullptr) return ZH_RC_STATE;
    if (word == nullptr || word[0] == 0) return ZH_RC_NULL;
    ZhUserWordList* list = s.head->next;
    while (list->next != nullptr) list = list->next;
    const auto* w = reinterpret_cast<const uint8_t*>(word);
    const auto* c = reinterpret_cast<const uint8_t*>(correction);
    uint8_t* entry = MakeEntry(w, std::strlen(word), c, c != nullptr ? std::strlen(correction) : 0);
    if (entry == nullptr || !Insert(*list, entry)) {
        MemFree(entry);
        return ZH_RC_NO_MEMORY;
    }
    list->changed = 1;
    return ZH_RC_OK;
}

// Frees the list even when saving fails; the status is then the only trace of it. Neither this nor
// ZhFreeWordListNoSave unlinks the list or frees its followers, so a caller walking the chain must
// read next beforehand.
uint32_t ZhFreeWordList(ZhUserWordList* list) {
    const uint32_t status = list->changed != 0 ? SaveWordList(*list) : ZH_RC_OK;
    ZhFreeWordListNoSave(list);
    return status;
}

void ZhFreeWordListNoSave(ZhUserWordList* list) {
    for (uint32_t i = 0; i < list->count; ++i) MemFree(list->entries[i]);
    MemFree(list->entries);
    MemFree(list->path);
    MemFree(list);
}

// ---- Related words ------------------------------------------------------------------------

uint32_t ZhGetRelatedWords(const uint8_t* word, uint32_t options, const char* const** result) {
    // Cleared first, so a failure, an unknown word or a word without related ones leaves the
    // caller with null. The last two still return ZH_RC_OK.
    if (result != nullptr) *result = nullptr;
    if (word == nullptr || result == nullptr) return ZH_RC_NULL;
    ZhState& s = ZhEngine();
    if (!ZhLoaded()) return ZH_RC_NOT_LOADED;
    if ((s.flags & kZhFlagList2) == 0) return ZH_RC_OK;
    const int32_t entry = ZhFindWord(word);
    if (entry < 0) return ZH_RC_OK;
    const bool withWord = (options & kZhOptWithWord) != 0;
    // Index 0 stands for the word itself and 1 to 4 for the reference lists, so only list 2 is
    // followed.
    const bool excluded[5] = {!withWord, true, false, true, true};
    const uint32_t n = CollectRelated(static_cast<uint32_t>(entry), excluded);
    if (n == 0) return ZH_RC_OK;
    const auto* pairs = reinterpret_cast<const Pair*>(s.relatedPairs);
    // One block holds n + 1 pointers, the last one null, and then the texts, each with 3 bytes
    // more than textLength for the first character and the terminator. With 8-byte pointers, two
    // words of textLength 2 and 4 need 24 + 5 + 7 = 36 bytes.
    size_t size = (size_t{n} + 1) * sizeof(char*);
    for (uint32_t i = 0; i < n; ++i) size += ZhEntryAt(pairs[i].entry).textLength + 3;
    // The block belongs to the engine state and is overwritten or replaced by a later call, so
    // callers must copy what they want to keep.
    if (s.relatedWordsSize < size) {
        auto* grown = static_cast<uint8_t*>(MemAlloc(size));
        if (grown == nullptr) return ZH_RC_NO_MEMORY;
        MemFree(s.relatedWords);
        s.relatedWords = grown;
        s.relatedWordsSize = size;
    }
    auto** pointers = reinterpret_cast<char**>(s.relatedWords);
    char* text = reinterpret_cast<char*>(s.relatedWords + (size_t{n} + 1) * sizeof(char*));
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (pairs[i].entry == static_cast<uint32_t>(entry) && !withWord) continue;
        const ZhEntry e = ZhEntryAt(pairs[i].entry);
        pointers[k++] = text;
        // An entry's text lacks its first character, whose 2 bytes stand in entryChars at twice
        // the entry number.
        std::memcpy(text, s.entryChars + 2 * size_t{pairs[i].entry}, 2);
        std::memcpy(text + 2, e.text, e.textLength);
        text[2 + e.textLength] = 0;
        text += e.textLength + 3;
    }
    pointers[k] = nullptr;
    if (k == 0) return ZH_RC_OK;
    *result = pointers;
    return ZH_RC_OK;
}

}  // namespace nlp
