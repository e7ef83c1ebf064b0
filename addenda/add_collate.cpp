// Key comparison, rank tables, normalisation rules, the built-in table
// choice and record packing of user dictionaries (add_collate.h). Called by
// the tree search and record code and by tree creation.
//
// Rule text: its first byte is the delimiter D; each rule is D from D to D
// followed by an optional decimal count (ASCII digits, spaces ignored) that
// runs to the next D or to the end. A 0xFF byte right after the rule's first
// D anchors it at the start of the key, a 0xFF elsewhere in `from` at the
// end; 0xFF bytes belong neither to from nor to. Rules apply in order, each
// to the result of the one before: anchored ones once, unanchored ones to
// every occurrence from left to right (scanning on behind each replacement),
// up to count times (0 or none: all).
//
// Packing: nibbles, high nibble first. A byte at index i (first occurrence)
// of the 30-byte table is nibble i + 1 when i < 15, nibbles 0, i - 14 when
// i < 30; any other byte is 0, 0, high 4 bits, low 4 bits. A final half byte
// is padded with 0.
#include "addenda/add_collate.h"

#include <cstring>

#include "addenda/add_store.h"

namespace nlp {

namespace {

constexpr uint8_t kAnchor = 0xFF;
constexpr uint8_t kNoRank = 255;

struct Rule {
    const uint8_t* from = nullptr;
    size_t fromLength = 0;
    const uint8_t* to = nullptr;
    size_t toLength = 0;
    bool atStart = false;
    bool atEnd = false;
    unsigned count = 0;  // 0 = every occurrence
};

// Copies the bytes of [p, end) but 0xFF into out; answers the count and
// whether a 0xFF was seen (and where).
size_t CopyWithoutAnchors(const uint8_t* p, const uint8_t* end, uint8_t* out, bool* leading, bool* elsewhere) {
    size_t n = 0;
    for (const uint8_t* q = p; q < end; ++q) {
        if (*q == kAnchor) {
            if (q == p) *leading = true; else *elsewhere = true;
            continue;
        }
        out[n++] = *q;
    }
    return n;
}

// Replaces `length` bytes at `at` of the key by `to`. False when the key
// would grow beyond 255 bytes.
bool Replace(uint8_t* key, size_t at, size_t length, const uint8_t* to, size_t toLength) {
    const size_t keyLength = key[0];
    if (keyLength - length + toLength > kAddMaxKey) return false;
    uint8_t* body = key + 1;
    std::memmove(body + at + toLength, body + at + length, keyLength - at - length);
    std::memcpy(body + at, to, toLength);
    key[0] = static_cast<uint8_t>(keyLength - length + toLength);
    return true;
}

bool ApplyRule(const Rule& rule, uint8_t* key) {
    if (rule.fromLength == 0) return false;  // nothing to look for
    const uint8_t* body = key + 1;
    if (rule.atStart) {
        if (key[0] < rule.fromLength || std::memcmp(body, rule.from, rule.fromLength) != 0) return false;
        return Replace(key, 0, rule.fromLength, rule.to, rule.toLength);
    }
    if (rule.atEnd) {
        if (key[0] < rule.fromLength) return false;
        const size_t at = key[0] - rule.fromLength;
        if (std::memcmp(body + at, rule.from, rule.fromLength) != 0) return false;
        return Replace(key, at, rule.fromLength, rule.to, rule.toLength);
    }
    bool changed = false;
    unsigned done = 0;
    size_t at = 0;
    while (at + rule.fromLength <= key[0] && (rule.count == 0 || done < rule.count)) {
        if (std::memcmp(key + 1 + at, rule.from, rule.fromLength) != 0) {
            ++at;
            continue;
        }
        if (!Replace(key, at, rule.fromLength, rule.to, rule.toLength)) break;
        changed = true;
        ++done;
        at += rule.toLength;
    }
    return changed;
}

int CompareRange(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength, uint8_t secondary,
                 uint8_t truncation, const AddendaTree& tree) {
    if (truncation == 1 && bLength > aLength) bLength = aLength;
    if (truncation == 2 && aLength > bLength) aLength = bLength;
    const size_t common = aLength < bLength ? aLength : bLength;
    for (size_t i = 0; i < common; ++i) {
        int d = tree.weights[a[i]] - tree.weights[b[i]];
        if (d != 0) return d;
    }
    if (aLength != bLength) return static_cast<int>(aLength) - static_cast<int>(bLength);
    if (secondary != 1) return 0;
    for (size_t i = 0; i < common; ++i) {
        int d = tree.ranks[a[i]] - tree.ranks[b[i]];
        if (d != 0) return d;
    }
    return 0;
}

}  // namespace

int AddStripRules(const uint8_t* rules, uint8_t* key) {
    if (rules == nullptr || rules[0] == 0) return 0;
    const uint8_t delimiter = rules[0];
    const uint8_t* end = rules + std::strlen(reinterpret_cast<const char*>(rules));
    const uint8_t* p = rules;
    bool changed = false;
    uint8_t from[kAddRulesMax];
    uint8_t to[kAddRulesMax];
    while (p < end && *p == delimiter) {
        const uint8_t* fromStart = p + 1;
        const uint8_t* fromEnd = static_cast<const uint8_t*>(std::memchr(fromStart, delimiter, end - fromStart));
        if (fromEnd == nullptr) break;
        const uint8_t* toStart = fromEnd + 1;
        const uint8_t* toEnd = static_cast<const uint8_t*>(std::memchr(toStart, delimiter, end - toStart));
        if (toEnd == nullptr) break;
        const uint8_t* countStart = toEnd + 1;
        const uint8_t* countEnd = static_cast<const uint8_t*>(std::memchr(countStart, delimiter, end - countStart));
        if (countEnd == nullptr) countEnd = end;

        Rule rule{};
        bool leading = false;
        bool elsewhere = false;
        rule.fromLength = CopyWithoutAnchors(fromStart, fromEnd, from, &leading, &elsewhere);
        rule.from = from;
        bool unused1 = false;
        bool unused2 = false;
        rule.toLength = CopyWithoutAnchors(toStart, toEnd, to, &unused1, &unused2);
        rule.to = to;
        rule.atStart = leading;
        rule.atEnd = !leading && elsewhere;
        for (const uint8_t* q = countStart; q < countEnd; ++q) {
            if (*q >= '0' && *q <= '9' && rule.count < 100000) rule.count = rule.count * 10 + (*q - '0');
        }
        if (ApplyRule(rule, key)) changed = true;
        p = countEnd;
    }
    return changed ? 1 : 0;
}

int AddCompareKeys(const uint8_t* stored, const AddSearchKey& search, AddendaTree& tree) {
    const uint8_t* a = stored;
    const uint8_t* b = search.key;
    uint8_t storedNorm[kAddMaxKey + 1];
    bool storedChanged = false;
    if (tree.rules[0] != 0) {
        std::memcpy(storedNorm, stored, static_cast<size_t>(stored[0]) + 1);
        storedChanged = AddStripRules(tree.rules, storedNorm) == 1;
        if (!tree.searchKeyCached) {
            std::memcpy(tree.searchKeyNorm, search.key, static_cast<size_t>(search.key[0]) + 1);
            tree.searchKeyChanged = AddStripRules(tree.rules, tree.searchKeyNorm) == 1;
            tree.searchKeyCached = true;
        }
        if (storedChanged) a = storedNorm;
        if (tree.searchKeyChanged) b = tree.searchKeyNorm;
    }
    int d = CompareRange(a + 1, a[0], b + 1, b[0], search.secondary, search.truncation, tree);
    if (d == 0 && (storedChanged || (tree.rules[0] != 0 && tree.searchKeyChanged))) {
        d = CompareRange(stored + 1, stored[0], search.key + 1, search.key[0], search.secondary, search.truncation,
                         tree);
    }
    return d;
}

void AddBuildRankTable(AddendaTree& tree) {
    std::memset(tree.ranks, kNoRank, sizeof tree.ranks);
    for (size_t i = 0; i < kAddSequenceMax && tree.sequence[i] != 0; ++i) {
        tree.ranks[tree.sequence[i]] = static_cast<uint8_t>(i < kNoRank ? i : kNoRank);
    }
}

size_t AddPackedLength(const uint8_t* data, size_t length, const uint8_t* table) {
    size_t nibbles = 0;
    for (size_t i = 0; i < length; ++i) {
        const void* hit = std::memchr(table, data[i], kAddTableBytes);
        const size_t index = hit != nullptr ? static_cast<const uint8_t*>(hit) - table : kAddTableBytes;
        nibbles += index < 15 ? 1 : index < kAddTableBytes ? 2 : 4;
    }
    return (nibbles + 1) / 2;
}

int AddPackData(const uint8_t* data, size_t length, uint8_t* out, size_t* outLength, const uint8_t* table) {
    const size_t capacity = *outLength;
    size_t nibble = 0;
    auto put = [&](uint8_t v) -> bool {
        const size_t byte = nibble / 2;
        if (byte >= capacity) return false;
        if (nibble % 2 == 0) out[byte] = static_cast<uint8_t>(v << 4); else out[byte] |= v;
        ++nibble;
        return true;
    };
    for (size_t i = 0; i < length; ++i) {
        const void* hit = std::memchr(table, data[i], kAddTableBytes);
        const size_t index = hit != nullptr ? static_cast<const uint8_t*>(hit) - table : kAddTableBytes;
        bool ok = true;
        if (index < 15) {
            ok = put(static_cast<uint8_t>(index + 1));
        } else if (index < kAddTableBytes) {
            ok = put(0) && put(static_cast<uint8_t>(index - 14));
        } else {
            ok = put(0) && put(0) && put(static_cast<uint8_t>(data[i] >> 4)) && put(static_cast<uint8_t>(data[i] & 15));
        }
        if (!ok) return 1;
    }
    *outLength = (nibble + 1) / 2;
    return 0;
}

int AddExpandData(const uint8_t* packed, size_t packedLength, uint8_t* out, size_t* expected, const uint8_t* table) {
    const size_t want = *expected;
    const size_t nibbles = packedLength * 2;
    size_t nibble = 0;
    size_t made = 0;
    auto get = [&](uint8_t* v) -> bool {
        if (nibble >= nibbles) return false;
        const uint8_t byte = packed[nibble / 2];
        *v = nibble % 2 == 0 ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 15);
        ++nibble;
        return true;
    };
    while (made < want) {
        uint8_t n = 0;
        if (!get(&n)) break;
        uint8_t value = 0;
        if (n != 0) {
            value = table[n - 1];
        } else {
            uint8_t m = 0;
            if (!get(&m)) break;
            if (m != 0) {
                value = table[14 + m];
            } else {
                uint8_t h = 0;
                uint8_t l = 0;
                if (!get(&h) || !get(&l)) break;
                value = static_cast<uint8_t>(h << 4 | l);
            }
        }
        if (out != nullptr) out[made] = value;
        ++made;
    }
    *expected = made;
    if (made != want) return 1;
    if (nibble == nibbles) return 0;
    // One zero padding nibble may be left in the last byte.
    return nibble + 1 == nibbles && (packed[packedLength - 1] & 15) == 0 ? 0 : 1;
}

const AddCollation* AddCodePageCollation(uint16_t codePage) {
    if (codePage == 850) return &kAddCollations[kAddCollationCp850];
    if (codePage == 500) return &kAddCollations[kAddCollationCp500];
    return nullptr;
}

const AddCollation& AddLanguageCollation(uint16_t languageId) {
    switch (languageId) {
        case 9752: return kAddCollations[kAddCollationIcelandic];
        case 6754: case 18835: return kAddCollations[kAddCollationNordic];
        case 4365: case 8914: case 15840: return kAddCollations[kAddCollationCentralEuropean];
        case 5942: return kAddCollations[kAddCollationGreek];
        case 17919: return kAddCollations[kAddCollationRussian];
        case 19621: return kAddCollations[kAddCollationTurkish];
        default: return kAddCollations[kAddCollationGeneral];
    }
}

void AddIdentityWeights(uint8_t weights[256]) {
    for (int c = 0; c < 255; ++c) weights[c] = static_cast<uint8_t>(c);
    weights[255] = 0;
}

}  // namespace nlp
