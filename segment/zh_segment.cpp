// Chinese segmentation and checking: a text of fewer than 512 characters
// is loaded as two-byte characters, every position collects up to eight
// candidate segments from the rules (user words, dictionary words, numbers
// and dates, full-width Latin words, reduplication and idiom patterns,
// names), and the path of the smallest total cost is chosen. ZhCheckText
// then marks doubtful segments (the word lookup's verification and the
// text mode); ZhGetSegments hands the segments out with their tags, flag
// bytes and extra values (code 17, the text mode, the token chain).
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/memory.h"
#include "segment/zh_internal.h"
#include "segment/zh_trie.h"
#include "segment/zh_trie_search.h"
#include "tables/zh_tables.h"
#include "text/lead_bytes.h"

namespace nlp {

constexpr uint32_t kMaxCandidatesAt = 8;

struct ZhSegCandidate {
    uint32_t length = 0;  // characters
    uint32_t tag = 0;
    uint32_t cost = 0;
    int32_t extra = 0;    // entry number or -1
};

struct ZhCell {
    uint32_t count = 0;
    ZhSegCandidate candidates[kMaxCandidatesAt];
};

struct ZhSegment {
    uint32_t first = 0;
    int32_t entry = 0;
    uint32_t tag = 0;
    uint32_t mark = 0;
};

struct ZhWork {
    uint32_t count = 0;
    uint8_t chars[2 * kZhMaxChars + 2] = {};
    uint32_t offsets[kZhMaxChars + 1] = {};
    int32_t cellAt[kZhMaxChars + 1] = {};   // the cell of each loaded character, -1 none
    uint32_t classAt[kZhMaxChars + 1] = {}; // its cell class word (0 without a cell)
    uint32_t segmentCount = 0;
    ZhSegment segments[kZhMaxChars + 1];
    uint32_t starts[kZhMaxChars + 1] = {};
    uint8_t flagBytes[kZhMaxChars + 4] = {};
    uint32_t tags[kZhMaxChars + 1] = {};
    const uint32_t* extras[kZhMaxChars] = {};
    ZhCell* cells = nullptr;
    int64_t cellCapacity = 0;  // -1: none
    uint32_t* extraBuffer = nullptr;
    size_t extraSlots = 0;
    // The best path to each position, as one word: its cumulative cost in
    // the high half, in the low one the candidate that ends it (ChoosePath).
    // The smaller word is the cheaper path and, of equal ones, the one tried
    // first. One more for the candidates that end past the text.
    uint64_t bestTo[kZhMaxChars + 2] = {};
    // The node of each position's next character among its cell's words in
    // the trie, kNoNode none (TakeCells).
    uint32_t firstNode[kZhMaxChars + 1] = {};
    ZhEntryTrie trie;
    bool idioms = false;  // the text has a candidate of the first idiom table
    // The first four bytes of the rows of the idiom tables (bucket tables
    // 10 to 12), hashed to a bit (IdiomBit): a text whose bytes there have
    // no bit set is in no row.
    uint8_t idiomKeys[65536 / 8] = {};
};

namespace {

constexpr uint8_t kCr = 0x0D, kLf = 0x0A;
constexpr uint32_t kTagNone = 0, kTagWord = 1, kTagKind2 = 2, kTagKind1 = 3, kTagUser = 4, kTagName = 5;
constexpr uint32_t kTagName3 = 6, kTagForeign = 7, kTagLatin = 10, kTagUserCorrection = 13;
constexpr uint32_t kTagPlainNumber = 15, kTagUnknownLatin = 25, kTagSpace = 26;
constexpr uint32_t kTagAabb = 27, kTagANotAb = 28, kTagAxa = 29, kTagAaLook = 30, kTagALookLook = 31;
constexpr uint32_t kTagIdiom = 32, kTagEnd = 35, kTagOther = 18;
constexpr uint32_t kCostSingle = 324, kCostUnreached = 165888, kCostPattern = 400;
// A dictionary word of kind k costs kCostWordBase - k, one of one character
// kCostCharacterBase - k (tools/zh_image.py reads these to set the kinds).
constexpr uint32_t kCostWordBase = 329, kCostCharacterBase = 366;
constexpr uint32_t kMaxLatinLetters = 24;

enum class Mode { kSegments, kChecking };

struct Analysis {
    ZhWork& w;
    Mode mode = {};
    const uint8_t* at(uint32_t p) const { return w.chars + 2 * size_t{p}; }
    bool Same(uint32_t a, uint32_t b) const { return at(a)[0] == at(b)[0] && at(a)[1] == at(b)[1]; }
    int32_t Cell(uint32_t p) const { return w.cellAt[p]; }
    uint32_t Class(uint32_t p) const { return w.classAt[p]; }
    bool Checking() const { return mode == Mode::kChecking; }

    void Add(uint32_t p, uint32_t length, uint32_t tag, uint32_t cost, int32_t extra = -1) {
        ZhCell& c = w.cells[p];
        if (c.count < kMaxCandidatesAt) c.candidates[c.count++] = ZhSegCandidate{length, tag, cost, extra};
    }
    bool CellFull(uint32_t p) const { return w.cells[p].count >= kMaxCandidatesAt; }
};

uint32_t EncodingOf() { return ZhEngine().encoding; }

// The tests of a character below take the encoding when compiled (each rule
// is made once for each, AnalyseCells choosing).
template <uint32_t encoding>
bool IsSpace(const uint8_t* c) {
    return encoding == kZhEncodingBig5 ? c[0] == 0xA1 && c[1] == 0x40 : c[0] == 0xA1 && c[1] == 0xA1;
}

void Space(uint32_t encoding, uint8_t* out) {
    if (encoding == kZhEncodingBig5) {
        out[0] = 0xA1;
        out[1] = 0x40;
    } else if (encoding <= kZhEncodingGbk) {
        out[0] = out[1] = 0xA1;
    } else {
        out[0] = out[1] = 0xC0;
    }
}

void Widen(uint32_t encoding, uint8_t c, uint8_t* out) {
    if (encoding == kZhEncodingGb2312 || encoding == kZhEncodingGbk) {
        out[0] = 0xA3;
        out[1] = static_cast<uint8_t>(c | 0x80);
    } else if (encoding == kZhEncodingBig5) {
        const bool a2 = (c >= '0' && c <= '9') || (c >= 0x40 && c <= 0x5A) || (c >= 'a' && c <= 'v') || c == '$' ||
                        c == '%' || c == '\\';
        out[0] = c >= 'w' && c <= 'z' ? 0xA3 : (a2 ? 0xA2 : 0xA1);
        out[1] = kZhAsciiFullWidthByte[c];
    } else {
        out[0] = out[1] = 0xC0;
    }
}

bool IsDigitByte(uint8_t b) { return b >= '0' && b <= '9'; }

// LoadText for one encoding, known when compiled: the tests of each
// character do not ask which encoding it is.
template <uint32_t encoding>
size_t LoadTextIn(ZhWork& w, const uint8_t* text, size_t from, size_t end) {
    // The count is kept apart from the work area while its bytes are written.
    uint32_t count = 0;
    size_t i = from;
    size_t stop = from;
    while (i < end && count < kZhMaxChars) {
        // Most characters are pairs of the encoding (whose lead byte is
        // never a line break or 0xFF): taken first.
        if (encoding != kZhOtherEncoding && i + 1 < end &&
            ((encoding == kZhEncodingGb2312 && kGb2312Rows.IsPair(text[i], text[i + 1])) ||
             (encoding == kZhEncodingGbk && kGbk.IsPair(text[i], text[i + 1])) ||
             (encoding == kZhEncodingBig5 && kBig5.IsPair(text[i], text[i + 1])))) {
            uint8_t* out = w.chars + 2 * count;
            w.offsets[count] = static_cast<uint32_t>(i);
            out[0] = text[i];
            out[1] = text[i + 1];
            i += 2;
            stop = i;
            ++count;
            continue;
        }
        if (text[i] == kCr || text[i] == kLf) {
            const size_t runStart = i;
            uint32_t breaks = 0;
            while (i < end && (text[i] == kCr || text[i] == kLf)) {
                if (text[i] == kCr && i + 1 < end && text[i + 1] == kLf) ++i;
                ++breaks;
                ++i;
            }
            if (breaks >= 2) {
                stop = runStart;
                w.offsets[count] = static_cast<uint32_t>(stop);
                w.chars[2 * count] = 0;
                w.count = count;
                return i;
            }
            stop = i;
            continue;
        }
        uint8_t* out = w.chars + 2 * count;
        w.offsets[count] = static_cast<uint32_t>(i);
        const uint8_t a = text[i];
        const uint8_t b = i + 1 < end ? text[i + 1] : 0;
        size_t used = 1;
        if (a == 0xFF && b == 0xFF) {
            Space(encoding, out);
            used = 2;
        } else if (a >= 0x21 && a <= 0x7E) {
            Widen(encoding, a, out);
        } else if (a < 0x80) {
            Space(encoding, out);
        } else {
            // A byte that begins no character here: one placeholder for it,
            // or for the GBK pair or four-byte sequence it begins.
            const bool gb = encoding == kZhEncodingGb2312 || encoding == kZhEncodingGbk;
            if (gb && i + 3 < end && IsDigitByte(b) && text[i + 2] >= 0x81 && text[i + 2] <= 0xFE &&
                IsDigitByte(text[i + 3])) {
                used = 4;
            } else if (encoding == kZhEncodingGb2312 && b != 0 && kGbk.IsPair(a, b)) {
                used = 2;
            }
            out[0] = encoding == kZhEncodingBig5 ? 0xC8 : 0xAF;
            out[1] = 0xFE;
        }
        i += used;
        stop = i;
        ++count;
    }
    w.offsets[count] = static_cast<uint32_t>(stop);
    w.chars[2 * count] = 0;
    w.count = count;
    return i;
}

// Loads characters from `text` + `from` (up to `end`) into the work area:
// stops at the end, at 512 characters, or after a paragraph break (two or
// more line breaks). Answers the position after the piece.
size_t LoadText(ZhWork& w, const uint8_t* text, size_t from, size_t end) {
    switch (EncodingOf()) {
        case kZhEncodingBig5: return LoadTextIn<kZhEncodingBig5>(w, text, from, end);
        case kZhEncodingGb2312: return LoadTextIn<kZhEncodingGb2312>(w, text, from, end);
        case kZhEncodingGbk: return LoadTextIn<kZhEncodingGbk>(w, text, from, end);
        default: return LoadTextIn<kZhOtherEncoding>(w, text, from, end);
    }
}

// ---- The rules -------------------------------------------------------------------

void UserVisit(void* context, uint32_t bytes, bool correction) {
    auto& [a, p] = *static_cast<std::pair<Analysis*, uint32_t>*>(context);
    if (!correction) {
        a->Add(p, bytes / 2, kTagUser, 176);
    } else if (a->Checking()) {
        a->Add(p, bytes / 2, kTagUserCorrection, 167);
    }
}

void UserListRule(Analysis& a, uint32_t p) {
    std::pair<Analysis*, uint32_t> context{&a, p};
    ZhUserListPrefixes(a.at(p), 2 * (a.w.count - p), UserVisit, &context);
}

template <uint32_t encoding>
bool IsNot(const uint8_t* c) {
    return encoding == kZhEncodingBig5 ? c[0] == 0xA4 && c[1] == 0xA3 : c[0] == 0xB2 && c[1] == 0xBB;
}
template <uint32_t encoding>
bool IsLook(const uint8_t* c) {
    return encoding == kZhEncodingBig5 ? c[0] == 0xAC && c[1] == 0xDD : c[0] == 0xBF && c[1] == 0xB4;
}

// An entry's text against the first `bytes` bytes of `key`: -1 below, 0
// equal, 1 beginning with them but longer, 2 above.
int CompareToPrefix(const uint8_t* text, const uint8_t* key, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) {
        if (text[i] != key[i]) return text[i] < key[i] ? -1 : 2;
    }
    return text[bytes] == 0 ? 0 : 1;
}

// Entry e, of kind `kind`, equals the `bytes` bytes after character p: a word
// there, and the reduplication patterns it completes. True for a word that
// costs less than a character of its own.
template <uint32_t encoding>
[[gnu::noinline]] bool AddWord(Analysis& a, uint32_t p, uint32_t e, uint32_t bytes, uint8_t kind) {
    const uint32_t length = bytes / 2 + 1;
    bool cheap = false;
    if (kind == 1 || kind == 2) {
        if (a.Checking()) a.Add(p, length, kind == 2 ? kTagKind2 : kTagKind1, kind == 2 ? 185 : 231);
    } else if (kind >= kZhWordKind) {
        const uint32_t cost = kCostWordBase - kind;
        a.Add(p, length, kTagWord, cost, static_cast<int32_t>(e));
        cheap = cost < 232;
    } else {
        return false;  // kinds 0, 3 and 4 only lead the search to longer words
    }
    if (length == 2 && p > 0 && p + 2 < a.w.count && a.Same(p - 1, p) && a.Same(p + 2, p + 1)) {
        a.Add(p - 1, 4, kTagAabb, kCostPattern);
    }
    if (length == 2 && p >= 2 && IsNot<encoding>(a.at(p - 1)) && a.Same(p - 2, p)) a.Add(p - 2, 4, kTagANotAb, kCostPattern);
    return cheap;
}

template <uint32_t encoding>
[[gnu::always_inline]] inline int DictionaryRule(Analysis& a, uint32_t p) {
    const int32_t cell = a.Cell(p);
    const ZhEntryTrie& trie = a.w.trie;
    if (cell < 0 || trie.cells == nullptr) return 0;
    const ZhCellRecord& record = trie.cells[cell];
    const uint32_t first = record.first;
    int result = 0;
    if (record.headKind != 0) {
        const uint8_t kind = record.headKind;
        if (!a.Checking() || (kind != 1 && kind != 5)) {
            if (kind >= kZhWordKind) a.Add(p, 1, kTagWord, kCostCharacterBase - kind, static_cast<int32_t>(first));
        } else {
            a.Add(p, 1, kTagKind1, 231);
        }
    }
    if (p + 1 >= a.w.count) return result;
    // The entries that are prefixes of the text after character p, shortest
    // first: for each length the first entry not below that prefix; the
    // search ends at the first length that no entry begins with.
    const uint8_t* rest = a.at(p + 1);
    const uint32_t remaining = 2 * (a.w.count - p - 1);
    const auto word = [&](uint32_t e, uint32_t bytes, uint8_t kind) {
        if (AddWord<encoding>(a, p, e, bytes, kind)) result = 1;
    };
    if (record.laid != 0) {
        // Down the trie along the text, a character a step: at each node the
        // entries equal to the text so far, in their order.
        // The first step was taken with every position's (TakeCells).
        uint32_t node = a.w.firstNode[p];
        for (uint32_t bytes = 2; node != kNoNode; bytes += 2) {
            const ZhTrieNode& n = trie.nodes[node];
            for (uint32_t k = 0; k < n.entries && !a.CellFull(p); ++k) {
                word(n.entry + k, bytes, k == 0 ? n.kind : ZhEntryText(n.entry + k)[bytes + 1]);
            }
            if (n.childCount == 0 || a.CellFull(p) || bytes + 2 > remaining) break;
            const uint32_t end = n.children + n.childCount;
            const uint16_t key = static_cast<uint16_t>(rest[bytes] << 8 | rest[bytes + 1]);
            node = ZhFindChild(trie.keys, n.children, n.childCount, key);
            node = node == end ? kNoNode : node;
        }
        return result;
    }
    uint32_t lo = 0, end = 0;
    ZhCellEntries(cell, &lo, &end);
    for (uint32_t bytes = 2; bytes <= remaining && lo < end && !a.CellFull(p); bytes += 2) {
        uint32_t hi = end;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (CompareToPrefix(ZhEntryText(mid), rest, bytes) < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (lo >= end || CompareToPrefix(ZhEntryText(lo), rest, bytes) > 1) break;  // nothing begins so
        for (; lo < end && CompareToPrefix(ZhEntryText(lo), rest, bytes) == 0 && !a.CellFull(p); ++lo) {
            word(lo, bytes, ZhEntryText(lo)[bytes + 1]);  // the kind follows the text's NUL
        }
    }
    return result;
}

// The node of `key` among a root's children (ZhFindRootChild), or kNoNode;
// the node is asked of memory, to be read soon.
[[gnu::always_inline]] inline uint32_t Step(const ZhEntryTrie& trie, uint32_t children, uint16_t childCount,
                                             uint16_t key) {
    const uint32_t end = children + childCount;
    const uint32_t found = ZhFindRootChild(trie.keys, children, childCount, key);
    __builtin_prefetch(trie.nodes + found);
    return found == end ? kNoNode : found;
}

template <uint32_t encoding>
[[gnu::always_inline]] inline uint32_t NumberRule(Analysis& a, uint32_t p) {
    if (!ZhMayStartNumber<encoding>(a.at(p), a.Cell(p), a.Class(p))) return 0;
    const ZhNumber n = ZhNumberOrDate(a.w.chars, a.w.count, p, ZhEngine().dates);
    if (n.length == 0) return 0;
    const bool unit = n.tag >= 16 && n.tag <= 19;
    a.Add(p, n.length, n.tag, unit ? 204 : 167);
    if (unit && n.length > 1) {
        a.Add(p, n.length - 1, 14, 167);
        return n.length - 1;
    }
    return n.length;
}

template <uint32_t encoding>
[[gnu::always_inline]] inline uint32_t LatinRunRule(Analysis& a, uint32_t p) {
    if (!ZhIsFullWidthLetterIn<encoding>(a.at(p)) || a.CellFull(p)) return 0;
    const ZhWork& w = a.w;
    const uint32_t step = w.offsets[p + 1] - w.offsets[p];
    uint32_t q = p + 1;
    while (q < w.count && ZhIsFullWidthLetterIn<encoding>(a.at(q)) && w.offsets[q] - w.offsets[q - 1] == step &&
           (step == 1 || w.offsets[q + 1] - w.offsets[q] == 2 || q + 1 == w.count)) {
        ++q;
    }
    const uint32_t length = q - p;
    uint32_t tag = kTagLatin;
    if (a.Checking() && step == 2 && length >= 2 && length <= kMaxLatinLetters) {
        uint8_t word[2 * kMaxLatinLetters + 1];
        std::memcpy(word, a.at(p), 2 * length);
        word[2 * length] = 0;
        if (!ZhIsKnownLatinWord(word)) tag = kTagUnknownLatin;
    }
    a.Add(p, length, tag, 93);
    return length;
}

// The bit of idiomKeys for the two characters a and b.
uint32_t IdiomBit(const uint8_t* a, const uint8_t* b) {
    const uint32_t key = uint32_t{a[0]} << 24 | uint32_t{a[1]} << 16 | uint32_t{b[0]} << 8 | b[1];
    return (key * 2654435761u) >> 16;
}
bool HasIdiomBit(const ZhWork& w, const uint8_t* a, const uint8_t* b) {
    const uint32_t bit = IdiomBit(a, b);
    return (w.idiomKeys[bit >> 3] & (1u << (bit & 7))) != 0;
}

template <uint32_t encoding>
bool CommonIdeograph(const uint8_t* c) {
    return encoding == kZhEncodingBig5 ? c[0] >= 0xA4 && c[0] <= 0xC6 : c[0] >= 0xB0 && c[0] <= 0xD7;
}

template <uint32_t encoding>
void PatternRule(Analysis& a, uint32_t p) {
    const ZhState& s = ZhEngine();
    if ((s.flags & kZhFlagNoPatterns) != 0) return;
    if (p + 3 < a.w.count && CommonIdeograph<encoding>(a.at(p + 1)) && CommonIdeograph<encoding>(a.at(p + 3)) &&
        HasIdiomBit(a.w, a.at(p), a.at(p + 2))) {
        uint8_t key[6];
        std::memcpy(key, a.at(p), 2);
        std::memcpy(key + 2, a.at(p + 2), 2);
        std::memcpy(key + 4, a.at(p + 3), 2);
        for (size_t k = 10; k <= 12; ++k) {
            if (s.bucketRows[k] == 0) continue;
            const size_t compare = k == 12 ? 6 : 4;
            const int64_t hit = ZhBinarySearch(0, s.bucketRows[k], [&](uint32_t i) {
                return std::memcmp(key, s.buckets[k] + size_t{i} * s.bucketWidths[k], compare);
            });
            if (hit >= 0) {
                a.Add(p, k == 11 ? 3 : 4, kTagIdiom + static_cast<uint32_t>(k - 10), kCostPattern);
                a.w.idioms = a.w.idioms || k == 10;
                break;
            }
        }
    }
    if (p >= 2 && ZhField(a.Class(p - 2), kZhClassRepeat, 4) != 0) {
        if (!a.Same(p, p - 2) && IsLook<encoding>(a.at(p)) && a.Same(p - 1, p - 2)) a.Add(p - 2, 3, kTagAaLook, kCostPattern);
        if (encoding == kZhEncodingBig5 && IsLook<encoding>(a.at(p)) && a.Same(p - 1, p)) {
            a.Add(p - 2, 3, kTagALookLook, kCostPattern);
        }
        if (a.Same(p, p - 2) && (a.Class(p - 1) & kZhClassMiddle) != 0) a.Add(p - 2, 3, kTagAxa, kCostPattern);
    }
}

bool Ideograph(const Analysis& a, uint32_t p) {
    const int32_t cell = a.Cell(p);
    return cell >= 0 && static_cast<uint32_t>(cell) >= ZhEngine().firstIdeographCell;
}

void PersonalName(Analysis& a, uint32_t p) {
    if (p + 1 >= a.w.count || !Ideograph(a, p) || !Ideograph(a, p + 1)) return;
    const uint32_t s = ZhField(a.Class(p), kZhClassSurname, 2);
    if (s == 0) return;  // the compound-surname tables are empty
    bool three = false;
    if (p + 2 < a.w.count && Ideograph(a, p + 2)) {
        const uint32_t g1 = ZhField(a.Class(p + 1), kZhClassGivenFirst, 2);
        const uint32_t g2 = ZhField(a.Class(p + 2), kZhClassGivenLast, 2);
        three = g1 != 0 && g2 != 0 && s + g1 + g2 >= 4;
    }
    const uint32_t g = ZhField(a.Class(p + 1), kZhClassGivenLast, 2);
    const bool two = g != 0 && s + g >= 3;
    if (three && two) {
        a.Add(p, 3, kTagName3, 352);
        a.Add(p, 2, kTagName, 278);
    } else if (three || two) {
        a.Add(p, three ? 3 : 2, kTagName, 278);
    }
}

void ForeignName(Analysis& a, uint32_t p) {
    if (ZhField(a.Class(p), kZhClassForeignStart, 2) == 0) return;
    uint32_t end = 0;
    for (uint32_t q = p + 1; q < a.w.count && ZhField(a.Class(q), kZhClassForeignMiddle, 2) != 0; ++q) {
        if (ZhField(a.Class(q), kZhClassForeignEnd, 2) != 0) end = q + 1;
    }
    if (end == 0) return;
    const uint32_t length = end - p;
    a.Add(p, length, kTagForeign, length > 2 ? 352 : 278);
}

// An idiom of the first table followed, two characters on, by a word of
// two is cut after its third character.
void ShortenIdioms(ZhWork& w) {
    const uint32_t count = w.count;
    for (uint32_t p = 0; w.idioms && p + 5 <= count; ++p) {
        ZhCell& c = w.cells[p];
        for (uint32_t k = 0; k < c.count; ++k) {
            if (c.candidates[k].tag != kTagIdiom) continue;
            const ZhCell& later = w.cells[p + 3];
            for (uint32_t j = 0; j < later.count; ++j) {
                if (later.candidates[j].tag == kTagWord && later.candidates[j].length == 2) c.candidates[k].length = 3;
            }
        }
    }
}

// bestTo's low half: the position a path's last candidate starts at, times
// 16, plus the candidate's number, or kFromNowhere for the character before
// a position that no candidate reaches.
constexpr uint32_t kPlaceShift = 4;
constexpr uint32_t kFromNowhere = kMaxCandidatesAt;
static_assert(kMaxCandidatesAt < (1u << kPlaceShift) && (kZhMaxChars << kPlaceShift | kFromNowhere) <= 0xFFFF);

// The path of the smallest total cost through the candidates, into
// w.segments. Each candidate offers its end its path (ZhWork::bestTo), the
// smaller word kept without a branch: which candidate wins is the text's,
// and of equal costs the first tried stays, the later one's word being
// larger. A path costs far below 2^32 (an unreached position starts again
// from kCostUnreached, and no candidate costs more than a few hundred).
void ChoosePath(Analysis& a) {
    ZhWork& w = a.w;
    const uint32_t count = w.count;
    ShortenIdioms(w);
    uint64_t* bestTo = w.bestTo;  // cleared in TakeCells, its ends in AnalyseCellsIn
    for (uint32_t p = 0;; ++p) {
        uint64_t here = bestTo[p];
        if (here == UINT64_MAX) here = bestTo[p] = uint64_t{kCostUnreached} << 32 | (p - 1) << kPlaceShift | kFromNowhere;
        if (p == count) break;
        ZhCell& c = w.cells[p];
        // A position without a candidate is a single character.
        if (c.count == 0) a.Add(p, 1, kTagNone, kCostSingle);
        const uint64_t from = (here & ~uint64_t{0xFFFF}) | p << kPlaceShift;  // the low half is below 2^16
        for (uint32_t k = 0; k < c.count; ++k) {
            const ZhSegCandidate& d = c.candidates[k];
            // A candidate of no length or past the text offers the spare word.
            const uint32_t end = p + d.length;
            const uint32_t to = d.length != 0 && end <= count ? end : count + 1;
            const uint64_t offer = from + (uint64_t{d.cost} << 32) + k;
            bestTo[to] = std::min(bestTo[to], offer);
        }
    }
    uint32_t n = 0;
    for (uint32_t p = count; p > 0; ++n) p = static_cast<uint32_t>(bestTo[p] & 0xFFFF) >> kPlaceShift;
    w.segmentCount = n;
    uint32_t k = n;
    for (uint32_t p = count; p > 0;) {
        const uint32_t low = static_cast<uint32_t>(bestTo[p] & 0xFFFF);
        const uint32_t number = low & ((1u << kPlaceShift) - 1);
        p = low >> kPlaceShift;
        // A position on the path has a candidate: the first stands in, unread.
        const bool nowhere = number == kFromNowhere;
        const ZhSegCandidate& d = w.cells[p].candidates[nowhere ? 0 : number];
        w.segments[--k] = ZhSegment{p, nowhere ? -1 : d.extra, nowhere ? kTagNone : d.tag, 0};
    }
    w.segments[n] = ZhSegment{count, 0, kTagEnd, 0};
}

// Clears the counts and the paths, and takes each character's cell and cell
// class once, and with the trie the first step down it (DictionaryRule) at
// every position, before the rules: the searches do not wait on one
// another, so their reads of the keys overlap, and the nodes they find are
// asked of memory before their rules read them. The last position has no
// next character.
template <uint32_t encoding>
void TakeCells(ZhWork& w) {
    const uint32_t count = w.count;
    const uint32_t cellCount = ZhEngine().cellCount;
    const ZhEntryTrie& trie = w.trie;
    for (uint32_t p = 0; p < count; ++p) {
        w.cells[p].count = 0;
        w.bestTo[p + 1] = UINT64_MAX;
        const int32_t cell = ZhCellIn<encoding>(w.chars[2 * p], w.chars[2 * p + 1], cellCount);
        w.cellAt[p] = cell;
        if (trie.cells == nullptr) {
            w.classAt[p] = ZhCellClass(cell);
            continue;
        }
        uint32_t cellClass = 0;
        uint32_t node = kNoNode;
        if (cell >= 0) {
            const ZhCellRecord& record = trie.cells[cell];
            cellClass = record.cellClass;
            if (p + 1 < count) {
                const uint16_t next = static_cast<uint16_t>(w.chars[2 * p + 2] << 8 | w.chars[2 * p + 3]);
                node = Step(trie, record.children, record.childCount, next);
            }
        }
        w.classAt[p] = cellClass;
        w.firstNode[p] = node;
    }
}

// AnalyseCells in `encoding`.
template <uint32_t encoding>
bool AnalyseCellsIn(ZhWork& w, Mode mode) {
    const uint32_t count = w.count;
    if (w.cellCapacity < static_cast<int64_t>(count) + 1) {
        auto* cells = static_cast<ZhCell*>(MemRealloc(w.cells, (size_t{count} + 1) * sizeof(ZhCell)));
        if (cells == nullptr) {
            w.segmentCount = 0;
            w.segments[0] = ZhSegment{count, -1, kTagEnd, 0};
            return false;
        }
        w.cells = cells;
        w.cellCapacity = count + 1;
    }
    TakeCells<encoding>(w);
    w.cells[count].count = 0;
    w.bestTo[0] = 0;
    w.bestTo[count + 1] = UINT64_MAX;
    w.cellAt[count] = -1;
    w.classAt[count] = 0;
    w.idioms = false;
    const ZhState& s = ZhEngine();
    const bool userLists = !s.noUserLists && s.head != nullptr && s.head->next != nullptr;
    Analysis a{w, mode};
    for (uint32_t p = 0; p < count;) {
        if (IsSpace<encoding>(a.at(p))) {
            a.Add(p, 1, kTagSpace, 278);
            ++p;
            continue;
        }
        if (userLists) UserListRule(a, p);
        const int d = DictionaryRule<encoding>(a, p);
        const uint32_t n = NumberRule<encoding>(a, p);
        if (d <= 0 && n <= 1) {
            const uint32_t r = LatinRunRule<encoding>(a, p);
            if (r > 0) {
                p += r;
                continue;
            }
            PatternRule<encoding>(a, p);
            if (s.personalNames) PersonalName(a, p);
            if (s.foreignNames) ForeignName(a, p);
        }
        ++p;
    }

    ChoosePath(a);
    return true;
}

// Collects the candidates and chooses the cheapest path: false when the
// cells cannot be had (no segments then).
bool AnalyseCells(ZhWork& w, Mode mode) {
    return ZhWithEncoding([&](auto encoding) { return AnalyseCellsIn<encoding()>(w, mode); });
}

uint32_t SegmentLength(const ZhWork& w, uint32_t i) { return w.segments[i + 1].first - w.segments[i].first; }

// Marks the doubtful segments and appends their nodes to the list.
void MarkSegments(ZhWork& w) {
    ZhState& s = ZhEngine();
    if ((s.flags & kZhFlagNoMarks) != 0) return;
    Analysis a{w, Mode::kChecking};
    const bool big5 = s.encoding == kZhEncodingBig5;
    bool leading = true;
    int64_t lastSingle = -1;
    const uint32_t n = w.segmentCount;
    for (uint32_t i = 0; i < n; ++i) {
        ZhSegment& seg = w.segments[i];
        const uint32_t length = SegmentLength(w, i);
        const bool single = length == 1 && Ideograph(a, seg.first);
        if (single) {
            if (leading && ZhField(a.Class(seg.first), kZhClassStart, 2) == 0) seg.mark = 1;
            if (i > 0 && w.segments[i - 1].tag == kTagPlainNumber && i + 1 < n &&
                (w.segments[i + 1].tag == 18 || w.segments[i + 1].tag == 19 || w.segments[i + 1].tag == 21)) {
                seg.mark = 10;
            }
            lastSingle = i;
        } else if (Ideograph(a, seg.first)) {
            lastSingle = -1;
        }
        const uint32_t tag = seg.tag;
        leading = leading && (tag == kTagSpace || tag == 11 || tag == 12);
        if (big5 && (tag == 11 || tag == 12)) leading = true;
        bool byTag = true;
        switch (tag) {
            case 12: seg.mark = 7; break;
            case kTagKind1: seg.mark = 4; break;
            case kTagKind2: seg.mark = 5; break;
            case kTagUserCorrection: seg.mark = 6; break;
            case kTagUnknownLatin: seg.mark = 8; break;
            case 23: seg.mark = 10; break;
            case 24:
                if (i > 0 && i + 1 < n) {
                    seg.mark = 10;
                } else {
                    byTag = false;
                }
                break;
            default: byTag = false;
        }
        if (byTag || i == 0 || !single) continue;
        const uint32_t before = SegmentLength(w, i - 1);
        if (before >= 2 && i + 1 < n && SegmentLength(w, i + 1) >= 2 &&
            ZhField(a.Class(seg.first), kZhClassBetween, 2) == 0) {
            seg.mark = 2;
        }
        ZhSegment& previous = w.segments[i - 1];
        if (before == 1 && Ideograph(a, previous.first)) {
            uint8_t pair[4];
            std::memcpy(pair, a.at(previous.first), 2);
            std::memcpy(pair + 2, a.at(seg.first), 2);
            if (!ZhIsKnownPair(pair)) {
                seg.mark = 3;
                if (previous.mark == 0) previous.mark = 3;
            }
        }
    }
    if (lastSingle >= 0) {
        ZhSegment& seg = w.segments[lastSingle];
        if (seg.mark == 0 && ZhField(a.Class(seg.first), kZhClassEnd, 2) == 0) seg.mark = 11;
    }
    // The nodes, in text order after those of earlier pieces.
    ZhMarkNode** tail = &s.marks.first;
    while (*tail != nullptr) tail = &(*tail)->next;
    for (uint32_t i = 0; i < n; ++i) {
        const ZhSegment& seg = w.segments[i];
        if (seg.mark == 0) continue;
        uint32_t end = i + 1;
        if (seg.mark >= 1 && seg.mark <= 3) {
            while (end < n && w.segments[end].mark == 3) ++end;
        }
        auto* node = static_cast<ZhMarkNode*>(MemCalloc(1, sizeof(ZhMarkNode)));
        if (node == nullptr) return;
        node->offset = w.offsets[seg.first];
        node->length = w.offsets[w.segments[end].first] - w.offsets[seg.first];
        *tail = node;
        tail = &node->next;
        ++s.marks.count;
        i = end - 1;
    }
}

// The bits of the rows of the idiom tables (each at least 4 bytes wide).
void MarkIdiomKeys(ZhWork& w) {
    const ZhState& s = ZhEngine();
    for (size_t k = 10; k <= 12; ++k) {
        for (uint32_t i = 0; i < s.bucketRows[k]; ++i) {
            const uint8_t* row = s.buckets[k] + size_t{i} * s.bucketWidths[k];
            const uint32_t bit = IdiomBit(row, row + 2);
            w.idiomKeys[bit >> 3] = static_cast<uint8_t>(w.idiomKeys[bit >> 3] | 1u << (bit & 7));
        }
    }
}

}  // namespace

bool ZhAllocWork() {
    ZhState& s = ZhEngine();
    s.work = static_cast<ZhWork*>(MemCalloc(1, sizeof(ZhWork)));
    if (s.work == nullptr) return false;
    s.work->cellCapacity = -1;
    MarkIdiomKeys(*s.work);
    return ZhBuildTrie(s.work->trie);
}

void ZhFreeWork() {
    ZhState& s = ZhEngine();
    if (s.work == nullptr) return;
    MemFree(s.work->cells);
    MemFree(s.work->extraBuffer);
    ZhFreeTrie(s.work->trie);
    MemFree(s.work);
    s.work = nullptr;
}

void ZhClearMarkedList() {
    ZhState& s = ZhEngine();
    for (ZhMarkNode* node = s.marks.first; node != nullptr;) {
        ZhMarkNode* next = node->next;
        MemFree(node);
        node = next;
    }
    s.marks = ZhMarkList{};
}

void ZhSetOptions(uint32_t options) {
    ZhState& s = ZhEngine();
    s.noUserLists = (options & kZhOptNoUserLists) != 0;
    s.personalNames = (options & kZhOptPersonalNames) != 0;
    s.foreignNames = (options & kZhOptForeignNames) != 0;
    s.dates = (options & kZhOptDates) != 0;
}

uint32_t ZhCheckText(const uint8_t* text, uint32_t options, const ZhMarkList** list) {
    ZhClearMarkedList();
    ZhState& s = ZhEngine();
    if (list != nullptr) *list = &s.marks;
    if (!ZhLoaded() || s.work == nullptr) return ZH_RC_STATE;
    if (text == nullptr) return ZH_RC_NULL;
    ZhSetOptions(options);
    ZhWork& w = *s.work;
    const size_t length = std::strlen(reinterpret_cast<const char*>(text));
    uint32_t status = ZH_RC_CLEAN;
    if ((options & kZhOptPieces) == 0) {
        LoadText(w, text, 0, length);
        if (w.count >= kZhMaxChars) status = ZH_RC_TOO_LONG;
        if (AnalyseCells(w, Mode::kChecking)) MarkSegments(w);
    } else {
        for (size_t at = 0; at < length;) {
            const size_t next = LoadText(w, text, at, length);
            if (AnalyseCells(w, Mode::kChecking)) MarkSegments(w);
            if (next <= at) break;
            at = next;
        }
    }
    if (s.marks.count > 0 && status == ZH_RC_CLEAN) status = ZH_RC_MARKED;
    return status;
}

uint32_t ZhGetSegments(const uint8_t* text, uint32_t options, ZhSegmentResult* result) {
    if (result == nullptr) return ZH_RC_NULL;
    *result = ZhSegmentResult{};
    ZhState& s = ZhEngine();
    if (!ZhLoaded() || s.work == nullptr) return ZH_RC_NO_MEMORY;
    if (text == nullptr) return ZH_RC_NULL;
    ZhSetOptions(options);
    ZhWork& w = *s.work;
    LoadText(w, text, 0, std::strlen(reinterpret_cast<const char*>(text)));
    if (w.count >= kZhMaxChars) return ZH_RC_TOO_LONG;
    if (!AnalyseCells(w, Mode::kSegments)) return ZH_RC_OK;
    const uint32_t n = w.segmentCount;
    result->count = n;
    for (uint32_t i = 0; i <= n; ++i) w.starts[i] = w.offsets[w.segments[i].first];
    result->starts = w.starts;
    const uint8_t* tags = s.entryChars + 2 * size_t{s.entryCount};
    if ((options & kZhOptTags) != 0) {
        for (uint32_t i = 0; i < n; ++i) {
            const ZhSegment& seg = w.segments[i];
            w.tags[i] = seg.tag == kTagWord && seg.entry >= 0 ? tags[seg.entry] : kTagOther;
        }
        w.tags[n] = kTagOther;
        result->tags = w.tags;
    }
    if ((options & kZhOptFlagBytes) != 0) {
        for (uint32_t i = 0; i < n; ++i) {
            const ZhSegment& seg = w.segments[i];
            w.flagBytes[i] = seg.tag == kTagNone ? 0 : (seg.tag == kTagWord && seg.entry >= 0 ? ZhEntryAt(seg.entry).kind : 1);
        }
        w.flagBytes[n] = 0;
        result->flagBytes = w.flagBytes;
    }
    if ((options & kZhOptExtraValues) != 0 && (s.flags & kZhFlagExtraValues) != 0) {
        size_t slots = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const ZhSegment& seg = w.segments[i];
            slots += 1 + (seg.tag == kTagWord && seg.entry >= 0 ? ZhEntryAt(seg.entry).extraCount : 0);
        }
        if (w.extraSlots < slots) {
            const size_t want = w.extraSlots == 0 && slots <= 3 * size_t{n} ? 3 * size_t{n} : slots;
            auto* grown = static_cast<uint32_t*>(MemRealloc(w.extraBuffer, want * sizeof(uint32_t)));
            if (grown != nullptr) {
                w.extraBuffer = grown;
                w.extraSlots = want;
            }
        }
        if (w.extraSlots >= slots) {
            uint32_t* out = w.extraBuffer;
            for (uint32_t i = 0; i < n; ++i) {
                const ZhSegment& seg = w.segments[i];
                w.extras[i] = out;
                if (seg.tag == kTagWord && seg.entry >= 0) {
                    const ZhEntry e = ZhEntryAt(seg.entry);
                    for (uint32_t k = 0; k < e.extraCount; ++k) *out++ = e.extra[k];
                }
                *out++ = 0;
            }
            result->extraValues = w.extras;
        }
    }
    return ZH_RC_OK;
}

}  // namespace nlp
