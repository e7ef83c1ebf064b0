// The Hebrew speller's lookup (commands 3 and 4): HeCheckWord normalises
// the word's last letter, HeFindWord takes the key of its rest and the
// key's block (he_load.cpp), and HeLookupSplits tries every valid prefix
// combination with the rest as written and with a vav or yod added or left
// out, handing the entries found to the entry check (he_entries.cpp). What
// the lexicon misses goes to the second chance. HeVerifyWord is the
// dictionary layer's verification.
#include <cstring>
#include <optional>

#include "morph/he_engine.h"
#include "morph/he_forms.h"
#include "morph/he_index.h"
#include "morph/he_second_chance.h"

namespace nlp {

namespace {

constexpr uint32_t kNoPosition = 0xFFFFFFFF;

// The sub-range of `letter`: its index among the block letters when it is
// not empty, with the end where the next non-empty one begins.
int SubRange(HeContext& c, uint8_t letter) {
    HeLookup& k = c.lookup;
    if (k.indexed != nullptr) {
        const HeSubRange* ranges = c.lookupIndex->ranges + k.indexed->firstRange;
        for (uint32_t i = 0; i < k.indexed->rangeCount; ++i) {
            if (ranges[i].letter != letter) continue;
            k.range = &ranges[i];
            k.subrangeEnd = ranges[i].end;
            return static_cast<int>(i);
        }
        return -1;
    }
    const HeBlockView& v = k.parsed;
    for (uint32_t i = 0; i < v.letterCount; ++i) {
        if (v.letters[i].letter != letter) continue;
        if (v.letters[i].size == 0) return -1;
        k.subrangeEnd = v.entriesSize;
        for (uint32_t j = i + 1; j < v.letterCount; ++j) {
            if (v.letters[j].size != 0) {
                k.subrangeEnd = v.letters[j].start;
                break;
            }
        }
        return static_cast<int>(i);
    }
    return -1;
}

// The first text letter of the entry at `position` (0 when it has none or
// does not fit).
uint8_t EntryLetter(const HeContext& c, uint32_t position) {
    const HeLookup& k = c.lookup;
    if (position + 3 >= c.lookup.subrangeEnd) return 0;
    const uint8_t* e = k.entries + position;
    return (e[2] & 31) != 0 ? e[3] : 0;
}

// Steps from the sub-range's start to the first entry whose first text
// letter is not below `letter`; its position when the letter is equal.
uint32_t SearchLetter(const HeContext& c, int range, uint8_t letter) {
    const HeLookup& k = c.lookup;
    uint32_t at = k.parsed.letters[range].start;
    while (at < k.subrangeEnd) {
        const uint8_t first = EntryLetter(c, at);
        if (first >= letter) return first == letter ? at : kNoPosition;
        const uint8_t distance = k.entries[at];
        if (distance == 0) break;
        at += distance;
    }
    return kNoPosition;
}

// The searches of one split in one walk of its sub-range: every letter
// asked for is answered as SearchLetter answers it, the walk going on only
// as far as the highest letter asked. An entry whose first letter is above
// every one before it is where the search of each letter up to its own
// stops; it is kept, and it is the answer for its own letter. The lookup
// index holds these stops of every sub-range it covers, walked once.
// Where a search ends: an entry's position (kNoPosition: none) and, when
// the lookup index covers the sub-range, the walk group of its stop.
struct Spot {
    uint32_t position = kNoPosition;
    const HeWalkGroup* group = nullptr;
};

class LetterWalk {
public:
    LetterWalk(const HeContext& c, int range) : c_(c), range_(range), at_(c.lookup.parsed.letters[range].start) {}

    Spot Find(uint8_t letter) { return Spot{Walk(letter), nullptr}; }

private:
    struct Stop {
        uint8_t letter = 0;
        uint32_t position = 0;
    };

    uint32_t Walk(uint8_t letter) {
        while (static_cast<int>(letter) > highest_ && !ended_) Step();
        if (static_cast<int>(letter) > highest_) return kNoPosition;
        if (overflow_) return SearchLetter(c_, range_, letter);
        for (size_t i = 0; i < count_; ++i) {
            if (stops_[i].letter >= letter) return stops_[i].letter == letter ? stops_[i].position : kNoPosition;
        }
        return kNoPosition;
    }

    void Step() {
        const HeLookup& k = c_.lookup;
        if (at_ >= k.subrangeEnd) {
            ended_ = true;
            return;
        }
        const uint8_t first = EntryLetter(c_, at_);
        if (static_cast<int>(first) > highest_) {
            if (count_ < kStops) stops_[count_++] = Stop{first, at_};
            else overflow_ = true;
            highest_ = first;
        }
        const uint8_t distance = k.entries[at_];
        if (distance == 0) ended_ = true;
        at_ += distance;
    }

    static constexpr size_t kStops = 32;
    const HeContext& c_;
    int range_ = 0;
    uint32_t at_ = 0;
    int highest_ = -1;  // the highest first letter walked past
    bool ended_ = false;
    bool overflow_ = false;
    size_t count_ = 0;
    Stop stops_[kStops] = {};
};

// The searches of one split: the lookup index's stops, or a walk of the
// sub-range when the index does not cover the block.
class Searcher {
public:
    Searcher(const HeContext& c, int range) : c_(c) {
        if (c.lookup.indexed == nullptr) walk_.emplace(c, range);
    }

    Spot Find(uint8_t letter) {
        if (walk_) return walk_->Find(letter);
        const HeWalkGroup* group = HeIndexedStop(*c_.lookupIndex, *c_.lookup.range, letter);
        if (group == nullptr) return Spot{};
        const uint32_t at = group->count > 0 ? c_.lookupIndex->entries[group->first].position : group->end;
        return Spot{at, group};
    }

private:
    const HeContext& c_;
    std::optional<LetterWalk> walk_;
};

bool EntryTextEndsInGershayim(const HeContext& c) {
    return c.entry.textLength != 0 && c.entry.text[c.entry.textLength - 1] == kHeGershayim;
}

// Checks the entries from the spot with the search letter `letter`: the
// spot's walk group when it is the group of that letter.
uint16_t CheckAt(HeContext& c, const Spot& spot, uint8_t letter, uint16_t variant) {
    if (spot.position == kNoPosition) return kHeNotFound;
    c.lookup.split.searchLetter = letter;
    if (spot.group != nullptr && spot.group->letter == letter) return HeCheckGroup(c, *spot.group, variant);
    return HeCheckEntries(c, spot.position, variant);
}

// Withdraws the records written since the area held `count`.
void Withdraw(HeContext& c, uint16_t count) {
    if (c.result->count > count) {
        c.result->count = count;
        if (c.recordedCount > count) c.recordedCount = count;
    }
}

uint16_t LookupSplits(HeContext& c) {
    HeLookup& k = c.lookup;
    HeWordSplit& s = k.split;
    const uint16_t mode = k.command->mode;
    const uint16_t variants = k.command->variants;
    uint8_t* w = s.word;
    k.best = kHeNotFound;
    k.suffix.article = 1;
    k.prefixState = 0;  // the empty combination
    for (size_t p = 0;; ++p) {
        if (HeIsFinal(mode, k.best) || p > s.suffix || p >= s.length) break;
        s.stem = p;
        const size_t restLength = s.length - p;
        const uint8_t second = restLength > 1 ? w[p + 1] : 0;
        const uint8_t third = restLength > 2 ? w[p + 2] : 0;
        const int range = SubRange(c, w[p]);
        if (range >= 0) {
            const bool prefixEndsInVav = p > 0 && w[p - 1] == kHeVav;
            const bool vavAfterPrefix = p > 0 && w[p] == kHeVav && restLength >= 3;
            const bool doubled = vavAfterPrefix && second == kHeVav;
            // The direct search.
            k.suffix.variant = 0;
            s.doubledVav = 0;
            uint8_t letter = second;
            uint16_t v = kHeFound;
            bool skip = false;
            if (doubled) {
                s.doubledVav = 1;
                letter = third;
                v = kHeReserved;
            } else if (vavAfterPrefix && !prefixEndsInVav) {
                skip = true;
            }
            Searcher walk(c, range);
            const Spot direct = walk.Find(letter);
            if (!skip && direct.position != kNoPosition) {
                const uint16_t before = c.result->count;
                uint16_t r = CheckAt(c, direct, letter, v);
                if (r == kHeReserved) {
                    if (prefixEndsInVav && !EntryTextEndsInGershayim(c)) {
                        Withdraw(c, before);
                        r = kHeNotFound;
                    } else {
                        r = kHeFound;
                    }
                }
                if (r < k.best) k.best = r;
            }
            s.doubledVav = 0;
            // The vav and yod variants.
            const bool skipVariants = doubled && !prefixEndsInVav;
            if (variants != 2 && !skipVariants && !HeIsFinal(mode, k.best)) {
                k.suffix.variant = 1;
                auto check = [&](const Spot& spot, uint8_t l, uint16_t variant) {
                    const uint16_t r = CheckAt(c, spot, l, variant);
                    if (r < k.best) k.best = r;
                    return r;
                };
                bool toDirect = false;
                if ((second == kHeVav || second == kHeYod) && restLength > 2) {
                    check(walk.Find(third), third, kHeReserved);
                    toDirect = second == kHeYod;
                }
                if (!toDirect) {
                    if (!HeIsFinal(mode, k.best)) check(walk.Find(kHeYod), kHeYod, kHeReserved);
                    if (!HeIsFinal(mode, k.best) && second != kHeVav) {
                        check(walk.Find(kHeVav), kHeVav, kHeReserved);
                    }
                }
                if (!HeIsFinal(mode, k.best) && direct.position != kNoPosition) check(direct, second, kHeReserved);
                if (!HeIsFinal(mode, k.best) && w[p] == kHeVav) {
                    if (p > 0 && !prefixEndsInVav && second != kHeVav) {
                        s.doubledVav = 1;
                        uint16_t r = CheckAt(c, direct, second, kHeFound);
                        if (r == kHeFound) r = kHeReserved;
                        if (r < k.best) k.best = r;
                        s.doubledVav = 0;
                    } else if (p == 0 && second == kHeVav && restLength > 2) {
                        uint16_t r = CheckAt(c, walk.Find(third), third, kHeReserved);
                        if (r != kHeNotFound && EntryTextEndsInGershayim(c)) r = kHeFound;
                        if (r < k.best) k.best = r;
                    }
                }
                k.suffix.variant = 0;
            }
        }
        // The next split: one more prefix letter, while the prefix is valid.
        const uint8_t longer = HePrefixStep(k.prefixState, w[p]);
        if (longer == kHeNoCombination) break;
        k.prefixState = longer;
        if (w[p] == kHeHe) k.suffix.article = 0;
    }
    s.stem = 0;
    return k.best;
}

}  // namespace

bool HeReadBlockLetters(const uint8_t* b, uint32_t size, uint8_t first, HeBlockView* view) {
    if (b == nullptr || size < 2) return false;
    const bool ownIsPrefix = HePrefixLetterIndex(first) >= 0;
    uint32_t at = 2;
    uint32_t ownSize = 0;
    if (!ownIsPrefix) {
        if (size < 4) return false;
        ownSize = static_cast<uint32_t>(b[2]) << 8 | b[3];
        at = 4;
    }
    uint32_t sizes[8] = {};
    for (int i = 0; i < 8; ++i) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> i);
        if ((b[0] & bit) == 0) continue;
        if ((b[1] & bit) != 0) {
            if (at + 2 > size) return false;
            sizes[i] = static_cast<uint32_t>(b[at]) << 8 | b[at + 1];
            at += 2;
        } else {
            if (at + 1 > size) return false;
            sizes[i] = b[at++];
        }
    }
    view->entries = b + at;
    view->entriesSize = size - at;
    // The letters in code order, the key's first letter among them.
    view->letterCount = 0;
    bool ownPlaced = ownIsPrefix;
    uint32_t start = 0;
    auto place = [&](uint8_t letter, uint32_t n) {
        view->letters[view->letterCount++] = HeBlockLetter{letter, start, n};
        start += n;
    };
    for (int i = 0; i < 8; ++i) {
        if (!ownPlaced && first < kHePrefixLetters[i]) {
            place(first, ownSize);
            ownPlaced = true;
        }
        place(kHePrefixLetters[i], sizes[i]);
    }
    if (!ownPlaced) place(first, ownSize);
    return start <= view->entriesSize;
}

void HeSetSuffixReading(HeLookup& k, const HeSuffixInfo& suffix) {
    k.suffix = suffix;
    for (size_t f = 0; f < kHeFamilies; ++f) k.windows[f] = HeFormWindowOf(static_cast<HeFamily>(f), suffix);
}

// The lexicon lookup of a word whose last letter is regular.
uint16_t HeFindWord(HeContext& c, HeCommand& command, uint8_t* word, size_t length) {
    HeLookup& k = c.lookup;
    k.command = &command;
    size_t suffixLength = 0;
    HeSetSuffixReading(k, HeSuffixClass(word, length, &suffixLength));
    k.split = HeWordSplit{word, length, 0, length - suffixLength, suffixLength, 0, 0};
    HeKeyBefore(word, k.split.suffix, k.key);
    c.recordedCount = 0;
    const HeKeyBlock* indexed = HeIndexedKey(c, k.key);
    k.indexed = nullptr;
    k.range = nullptr;
    if (indexed != nullptr) {
        // The key's block as the lookup index holds it.
        if (indexed->status != kHeFound) return indexed->status;
        c.block = indexed->block;
        c.blockSize = indexed->blockSize;
        if (indexed->covered) {
            k.indexed = indexed;
            k.entries = indexed->entries;
            k.entriesSize = indexed->entriesSize;
        }
    } else {
        const uint16_t status = HeLocateKey(c, k.key);
        if (status != kHeFound) return status;
    }
    if (k.indexed == nullptr) {
        const uint8_t first = k.key[0] == kHeNoLetterKey ? kHeTav : k.key[0];
        if (!HeReadBlockLetters(c.block, c.blockSize, first, &k.parsed)) return kHeReadFailed;
        k.entries = k.parsed.entries;
        k.entriesSize = k.parsed.entriesSize;
    }
    command.variants = command.mode == 3 ? 2 : 0;
    return LookupSplits(c);
}

namespace {

// HeCheckWord on a word of `length` letters (its first zero byte).
uint16_t CheckWordOfLength(HeContext& c, HeCommand& command, uint8_t* word, size_t length, HeResultArea& result) {
    result.count = 0;
    c.result = &result;
    if (length == 0) return kHeNotFound;
    const uint8_t last = word[length - 1];
    command.endingFlag = HeMayEndWord(last) ? 0 : 1;
    word[length - 1] = HeRegularForm(last);
    // The last letter goes back on every exit.
    struct Restore {
        uint8_t* at = nullptr;
        uint8_t letter = 0;
        ~Restore() { *at = letter; }
    } restore{word + length - 1, last};

    const uint16_t r1 = HeFindWord(c, command, word, length);
    uint16_t r2 = kHeNotFound;
    if (command.endingFlag == 0) {
        if (command.mode == 1 && r1 == kHeReserved) return kHeReserved;
        if (!(command.mode != 0 && r1 == kHeFound)) {
            HeCommand second = command;
            if (second.mode == 3) second.mode = 2;
            r2 = HeSecondChance(c, second, word, length);
            if (command.mode == 3 && r2 == kHeReserved) r2 = kHeNotFound;
        }
    }
    return r1 < r2 ? r1 : r2;
}

}  // namespace

uint16_t HeCheckWord(HeContext& c, HeCommand& command, uint8_t* word, HeResultArea& result) {
    size_t length = 0;
    while (length + 1 < kHeMaxWord && word[length] != 0) ++length;
    return CheckWordOfLength(c, command, word, length, result);
}

uint16_t HeVerifyLetters(HeContext& c, uint8_t* word, size_t length, char mode, uint16_t* status) {
    if (word == nullptr || status == nullptr) return kHeInternal;
    *status = kHeNotFound;
    if (length < 2 || length > kHeMaxLetters) return kHeBadLength;
    // Command 4 in mode 1, without the request and result records of the
    // dispatcher; the word as far as its first zero byte.
    uint16_t answer = kHeNotLoaded;
    if (c.loaded != 0) {
        size_t n = 0;
        while (n < length && word[n] != 0) ++n;
        HeCommand record{1, kHeVerify, 0, 0};
        c.checkAnalyses.count = 0;
        answer = CheckWordOfLength(c, record, word, n, c.checkAnalyses);
    }
    if (answer == kHeFound) {
        *status = kHeDone;
    } else if (answer == kHeReserved) {
        *status = mode == 'a' ? kHeDone : kHeReserved;
    } else if (answer != kHeNotFound) {
        return answer;
    }
    return kHeDone;
}

uint16_t HeVerifyWord(HeContext& c, const uint8_t* word, size_t length, char mode, uint16_t* status) {
    if (word == nullptr || status == nullptr) return kHeInternal;
    uint8_t copy[kHeMaxWord] = {};
    if (length <= kHeMaxLetters) {
        for (size_t i = 0; i < length; ++i) copy[i] = word[i];  // at most 19 letters: no call
    }
    return HeVerifyLetters(c, copy, length, mode, status);  // reads no word of another length
}

}  // namespace nlp
