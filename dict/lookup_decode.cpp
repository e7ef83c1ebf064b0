// The block decoders of the word-list lookup (lookup.h): the block fetch,
// the exact decoder with the case rules of a match (WrdMatchEntry) and the
// ending lists, the candidate and stem decoders with the candidate filter,
// the plain decoder of the related-entries walk, and the seek into the
// phrase-entry data. DicLookupWord (lookup.cpp) drives them block by block;
// entries are read with the bounded reader of word_list.h, so a damaged
// block ends its decoding instead of being read past its end.
#include <cstring>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/lookup.h"

namespace nlp {

namespace {

constexpr uint32_t kShortEntry = 4;          // entries below it are scored on their length alone
constexpr uint32_t kShortWord = 3;           // words below it take no longer entries
constexpr uint32_t kShortWordThreshold = 4;  // the keep threshold they set
constexpr uint8_t kRussianE = 86;            // е, the plain form of ё

NibbleCursor CursorOf(const WordEngine& e) { return NibbleCursor{e.cursorBytes, e.cursorNext, e.cursorEnd}; }
void StoreCursor(WordEngine& e, const NibbleCursor& c) {
    e.cursorBytes = c.bytes;
    e.cursorNext = c.next;
    e.cursorEnd = c.end;
}

// The decoded entry becomes the result word and the base word.
void SetEntry(WordEngine& e, const DictWord& word) {
    std::memcpy(e.entry, word.codes, word.length);
    e.entry[word.length] = 0;
    e.entryLength = word.length;
    std::memcpy(e.base, word.codes, word.length);
    e.base[word.length] = 0;
    e.baseLength = word.length;
}

void SetForm(WordEngine& e, const DictWord& form) {
    std::memcpy(e.entry, form.codes, form.length);
    e.entry[form.length] = 0;
    e.entryLength = form.length;
}

void RestoreBase(WordEngine& e) {
    std::memcpy(e.entry, e.base, e.baseLength);
    e.entry[e.baseLength] = 0;
    e.entryLength = e.baseLength;
}

DictWord BaseWord(const WordEngine& e) {
    DictWord w;
    w.length = e.baseLength;
    std::memcpy(w.codes, e.base, e.baseLength);
    return w;
}

// The length an ending gives a base of `baseLength` codes; false when the
// ending record lies outside the image.
bool EndingLength(const WordListView& view, uint8_t ending, uint32_t baseLength, int64_t* length) {
    if (view.endingTable == 0) return false;
    const size_t slot = view.endingTable + size_t{ending} * 2;
    if (slot > view.extent || view.extent - slot < 2) return false;
    const size_t record = get16be(view.base + slot);
    if (record > view.extent || view.extent - record < 2) return false;
    const uint8_t added = view.base[record];
    const uint8_t operation = view.base[record + 1];
    int64_t n = int64_t{baseLength} + added;
    if (operation == kOpRepeatLast) {
        n += 1;
    } else if (operation == kOpRemoveBeforeLast) {
        n -= 1;
    } else {
        n -= operation;
    }
    *length = n;
    return true;
}

void Score(EngineRequest& request) {
    const CandidateSink& sink = request.engine->sink;
    if (sink.score != nullptr) sink.score(request, sink.context);
}

void AddStem(EngineRequest& request) {
    const CandidateSink& sink = request.engine->sink;
    if (sink.addStem != nullptr) sink.addStem(request, sink.context);
}

bool Found(const WordEngine& e) { return (e.statusWord & kStFound) != 0; }

// The exact decoder's test of a decoded entry: the case-rule match, or under
// the spelling aid's collection the prefix match that offers the entry to
// the aid.
void MatchExact(EngineRequest& request) {
    WordEngine& e = *request.engine;
    if (e.matchProbe.score != nullptr) {
        e.matchProbe.score(request, e.matchProbe.context);
        return;
    }
    if ((e.modeWord & kModeAid) == 0) {
        WrdMatchEntry(request);
        return;
    }
    if (e.entryLength > e.length) return;
    WrdMatchResult(request);
    if (Found(e)) {
        AddStem(request);
        e.statusWord &= ~kStFound;
    }
}

void Record(const WordEngine& e, LookupAlternative& a) {
    a.entryNumber = e.entryNumber;
    a.endingCounter = e.endingCounter;
    a.length = e.entryLength;
    std::memcpy(a.word, e.entry, e.entryLength);
    a.word[e.entryLength] = 0;
    a.baseLength = e.baseLength;
    std::memcpy(a.base, e.base, e.baseLength);
    a.base[e.baseLength] = 0;
}

void KeepCaseAlternative(WordEngine& e) {
    for (uint32_t i = 0; i < e.alternativeCount; ++i) {
        const LookupAlternative& a = e.alternatives[i];
        if (a.length == e.entryLength && std::memcmp(a.word, e.entry, a.length) == 0) return;
    }
    if (e.alternativeCount < kMaxAlternatives) Record(e, e.alternatives[e.alternativeCount++]);
}

uint8_t Variant(const WordEngine& e, uint8_t code) { return e.variantMap[kCaseFold[code]]; }

// The variant rules, from the first position `pos` where the entry left
// the folded word. A Greek word takes its variant only in the last letter
// of the word or of a part before a part separator (σ typed for ς):
// elsewhere the codes must agree as they are. The rules change letters,
// never their case: a capital of the entry stands only against a capital
// of the word, as under the case rules (Αθήνα is not αθήνα).
bool VariantMatch(EngineRequest& request, uint32_t pos, bool initialCapital, bool hasLower) {
    WordEngine& e = *request.engine;
    const uint32_t n = e.length;
    const uint8_t* E = e.entry;
    const uint8_t* F = e.folded;
    const bool greek = (e.modeWord & kModeGreek) != 0;
    auto caseFits = [&](uint32_t i) { return !WrdIsCapital(E[i]) || WrdIsCapital(e.word[i]); };
    auto restAgrees = [&](uint32_t from, bool plain) {
        for (uint32_t i = from; i < n; ++i) {
            if (!caseFits(i)) return false;
            const bool mapped = !greek || i + 1 == n || E[i + 1] == kCodeSeparator;
            uint8_t a = mapped ? Variant(e, E[i]) : kCaseFold[E[i]];
            uint8_t b = mapped ? e.variantMap[F[i]] : F[i];
            if (plain) {
                a = kPlainForm[a];
                b = kPlainForm[b];
            }
            if (a != b) return false;
        }
        return true;
    };
    if (greek && restAgrees(pos, (e.modeWord & kModeFinalLetter) != 0)) return true;
    if ((e.statusWord & kStItalianApostrophe) != 0 && pos + 1 == n && e.variantMap[E[pos]] == F[pos] &&
        caseFits(pos)) {
        request.status = WRD_ST_FOUND;
        if (e.record != nullptr) e.record->status = WRD_ST_FOUND;
        return true;
    }
    if ((e.modeWord & kModeRussian) != 0 && F[pos] == kRussianE && Variant(e, E[pos]) == kRussianE && caseFits(pos) &&
        restAgrees(pos + 1, false)) {
        return true;
    }
    return initialCapital && hasLower && restAgrees(pos, false);
}

}  // namespace

bool DicFetchBlock(EngineRequest& request, uint32_t block, uint8_t* buffer) {
    const DictDescriptor* d = request.engine->descriptor;
    if (d == nullptr || d->header == nullptr) return false;
    const size_t blockSize = d->blockSize;
    if (blockSize == 0 || blockSize > kMaxBlockSize) return false;
    const size_t offset = size_t{block} * blockSize;
    if (offset > d->extent || blockSize > d->extent - offset) return false;
    std::memcpy(buffer, d->header + offset, blockSize);
    return true;
}

void WrdMatchEntry(EngineRequest& request) {
    WordEngine& e = *request.engine;
    const uint32_t n = e.length;
    if (e.entryLength != n || n == 0) return;
    const uint8_t* E = e.entry;
    const uint8_t* W = e.word;
    const uint8_t* F = e.folded;
    const bool collect = (e.statusWord & kStCollectAlternatives) != 0;
    if (std::memcmp(E, W, n) == 0) {
        if (collect) {
            if (!e.hasExactAlternative) Record(e, e.exactAlternative);
            e.hasExactAlternative = true;
            return;
        }
        e.exactMatch = true;
        e.statusWord |= kStFound;
        return;
    }
    const bool lower = (e.casePattern & kCaseLower) != 0;
    const bool inside = (e.casePattern & kCaseCapitalInside) != 0;
    const bool initial = (e.casePattern & kCaseInitialCapital) != 0;
    const bool allLower = lower && !inside && !initial;
    if (inside && lower) return;     // mixed case: only its own spelling
    if (inside && !initial) return;  // capitals that do not start the word
    const bool variants = (e.statusWord & kStItalianApostrophe) != 0 || (e.modeWord & (kModeGreek | kModeRussian)) != 0;
    if (allLower && !variants) return;

    uint32_t pos = 0;
    const bool firstFromWord = initial || (!lower && e.allCapitalsCount != 0);
    if (E[0] == F[0] || (firstFromWord && E[0] == W[0])) {
        pos = 1;
        while (pos < n && (E[pos] == F[pos] || (!lower && E[pos] == W[pos]))) ++pos;
    }
    if (pos == n && !allLower) {
        if (collect) {
            KeepCaseAlternative(e);
            return;
        }
        e.caseMatch = true;
        e.statusWord |= kStFound;
        return;
    }
    if ((e.statusWord & kStLanguageLookup) == 0 || e.variantMap == nullptr || pos >= n) return;
    if (VariantMatch(request, pos, initial, lower)) {
        e.variantMatch = true;
        e.statusWord |= kStFound;
    }
}

void DicExpandEndingList(EngineRequest& request, const WordListView& view, uint32_t list) {
    WordEngine& e = *request.engine;
    EndingList endings;
    if (!DicEndingList(view, list, &endings)) return;
    const uint32_t b = e.baseLength;
    const uint32_t L = e.length;
    const bool aid = (e.modeWord & kModeAid) != 0;
    if (b + endings.shortest > L || (!aid && L > b + endings.longest)) return;
    const DictWord base = BaseWord(e);
    for (uint32_t i = e.endingCounter; i < endings.count; ++i) {
        e.endingCounter = i + 1;
        int64_t length = 0;
        if (!EndingLength(view, endings.endings[i], b, &length)) return;
        if (length > L) return;
        if (length != L && !aid) continue;
        DictWord form = base;
        if (!DicApplyEnding(view, endings.endings[i], &form)) continue;
        SetForm(e, form);
        MatchExact(request);
        if (Found(e)) return;
        RestoreBase(e);
    }
    ++e.endingCounter;
}

void DicExpandCandidateEndings(EngineRequest& request, const WordListView& view, uint32_t list, bool stemMode) {
    WordEngine& e = *request.engine;
    EndingList endings;
    if (!DicEndingList(view, list, &endings)) return;
    const int64_t b = e.baseLength;
    const int64_t L = e.length;
    const int64_t d = stemMode ? 0 : e.allowedDifference;
    if (L < b + endings.shortest - d) return;
    if (!stemMode && L > b + endings.longest + d) return;
    const DictWord base = BaseWord(e);
    for (uint32_t i = e.endingCounter; i < endings.count; ++i) {
        e.endingCounter = i + 1;
        int64_t length = 0;
        if (!EndingLength(view, endings.endings[i], e.baseLength, &length)) return;
        if (length > L + d) return;
        DictWord form = base;
        if (!DicApplyEnding(view, endings.endings[i], &form)) continue;
        SetForm(e, form);
        if (stemMode) {
            AddStem(request);
        } else if (length >= L - d && form.length > 0 && form.codes[form.length - 1] != kCodeApostrophe) {
            Score(request);
        }
        RestoreBase(e);
        if (Found(e)) return;
    }
    ++e.endingCounter;
}

void DicFilterCandidate(EngineRequest& request, const WordListView& view) {
    WordEngine& e = *request.engine;
    const int64_t E = e.entryLength;
    const int64_t L = e.length;
    const int64_t d = e.allowedDifference;
    if (E == 0) return;
    const bool apostropheLast = e.entry[E - 1] == kCodeApostrophe;
    if (E < kShortEntry) {
        if (E > L + d) {
            e.statusWord |= kStStopEndings;
            return;
        }
        if (E >= L - d && !apostropheLast) Score(request);
        return;
    }
    if (L < kShortWord) {
        e.statusWord |= kStFilterRejected;
        e.keepThreshold = kShortWordThreshold;
        return;
    }
    bool mismatch = false;
    for (int64_t i = 1; i < L - 1 && i < E; ++i) {
        if (view.alphabetMap[kCaseFold[e.entry[i]]] != e.alphabet[i]) {
            mismatch = true;
            break;
        }
    }
    if (mismatch && DicPrefixFilter(request, view)) return;
    if (!apostropheLast) Score(request);
}

void DicDecodeBlockExact(EngineRequest& request, const WordListView& view) {
    WordEngine& e = *request.engine;
    NibbleCursor cursor = CursorOf(e);
    DictWord word;
    word.length = 0;
    // Entries that cannot be the word are only compared: the last one
    // decoded becomes the result word when the block ends.
    bool pending = false;
    uint32_t differsAt = 0;  // where the entry before sorted below the word (0: nowhere)
    for (;;) {
        EntryHead head;
        if (DicReadEntryHead(cursor, &head) != EntryHeadRead::kEntry) break;  // the end, a marker, or damage
        if (!DicExtendEntryWord(view, cursor, head, &word)) break;
        ++e.entriesDecoded;
        pending = true;
        if (differsAt != 0 && head.keep > differsAt) {
            ++e.entryNumber;  // it keeps the code by which the entry before sorted below the word
            continue;
        }
        const EntryOrder order = DicCheckEntryOrder(request, view, word.codes, word.length, &differsAt);
        if (order == EntryOrder::kBeyond) break;
        if (order == EntryOrder::kPass) {
            SetEntry(e, word);
            e.endingCounter = 0;
            pending = false;
            MatchExact(request);
            if (Found(e)) break;
            if (head.hasList && (e.statusWord & kStStopEndings) == 0) {
                DicExpandEndingList(request, view, head.list);
                if (Found(e)) break;
            }
        }
        ++e.entryNumber;
    }
    if (pending) {
        SetEntry(e, word);
        e.endingCounter = 0;
    }
    StoreCursor(e, cursor);
}

void DicDecodeBlockCandidates(EngineRequest& request, const WordListView& view, bool stemMode) {
    WordEngine& e = *request.engine;
    NibbleCursor cursor = CursorOf(e);
    DictWord word;
    word.length = 0;
    for (;;) {
        EntryHead head;
        const EntryHeadRead read = DicReadEntryHead(cursor, &head);
        if (read == EntryHeadRead::kBlockEnd || read == EntryHeadRead::kMalformed) break;
        if (read == EntryHeadRead::kMarker) {
            e.statusWord |= kStMarkerSeen;  // the entries after it form the second candidate group
            ++e.entryNumber;
            continue;
        }
        if (!DicExtendEntryWord(view, cursor, head, &word)) break;
        ++e.entriesDecoded;
        if ((e.statusWord & kStKeepThreshold) != 0 && head.keep > e.keepThreshold) {
            ++e.entryNumber;  // shares too much with a rejected entry
            continue;
        }
        SetEntry(e, word);
        e.endingCounter = 0;
        e.statusWord &= ~kStFilterRejected;
        if (stemMode) {
            const EntryOrder order = DicCheckEntryOrder(request, view);
            if (order == EntryOrder::kBeyond) break;
            if (order == EntryOrder::kPass) {
                AddStem(request);
            } else {
                e.statusWord |= kStStopEndings;
            }
        } else {
            DicFilterCandidate(request, view);
        }
        if (head.hasList && (e.statusWord & kStStopEndings) == 0) {
            DicExpandCandidateEndings(request, view, head.list, stemMode);
        }
        if (Found(e)) break;
        ++e.entryNumber;
    }
    StoreCursor(e, cursor);
}

void DicDecodeBlock(EngineRequest& request, const WordListView& view, DicEntryVisitor visit, void* context) {
    WordEngine& e = *request.engine;
    NibbleCursor cursor = CursorOf(e);
    DictWord word;
    word.length = 0;
    while (cursor.next < cursor.end) {
        EntryHead head;
        const EntryHeadRead read = DicReadEntryHead(cursor, &head);
        if (read == EntryHeadRead::kMalformed) break;
        if (read == EntryHeadRead::kBlockEnd) continue;
        if (read == EntryHeadRead::kMarker) {
            ++e.entryNumber;
            continue;
        }
        if (!DicExtendEntryWord(view, cursor, head, &word)) break;
        ++e.entriesDecoded;
        SetEntry(e, word);
        if (visit != nullptr && !visit(request, context)) break;
        ++e.entryNumber;
    }
    StoreCursor(e, cursor);
}

bool DicSeekPhraseEntry(EngineRequest& request, uint32_t entryNumber, uint32_t endingCounter) {
    WordEngine& e = *request.engine;
    const DictDescriptor* d = e.descriptor;
    if (d == nullptr || d->header == nullptr) return false;
    const size_t blockSize = d->blockSize;
    if (blockSize == 0 || blockSize > kMaxBlockSize) return false;
    const size_t block = get16be(d->header + hdr::kSection4);
    const size_t count = get16be(d->header + hdr::kSection4 + 2);
    if (count == 0 || block * blockSize > d->extent || count * blockSize > d->extent - block * blockSize) {
        return false;
    }
    // The page index: u16 pages; u24 first entry of page 0 at 8; of pages
    // 1.. from 11.
    const uint8_t* index = d->header + block * blockSize;
    const size_t pages = get16be(index);
    if (pages == 0 || 11 + 3 * (pages - 1) > count * blockSize) return false;
    uint32_t first = get24be(index + 8);
    size_t page = 0;
    for (size_t p = 1; p < pages; ++p) {
        const uint32_t pageFirst = get24be(index + 11 + 3 * (p - 1));
        if (pageFirst <= entryNumber) {
            ++page;
            first = pageFirst;
        }
    }
    if (first > entryNumber || !DicFetchBlock(request, static_cast<uint32_t>(block + count + page), e.blockB)) {
        return false;
    }
    NibbleCursor cursor{e.blockB, 0, static_cast<uint32_t>(2 * blockSize)};
    uint8_t value = 0;
    for (uint32_t n = first;; ++n) {
        if (!DicReadNibble(cursor, &value)) return false;
        uint32_t values = 0;
        if (value == 0 && (!DicReadNibbleNumber(cursor, &values) || !DicReadNibble(cursor, &value))) return false;
        const uint32_t skip = n == entryNumber ? (endingCounter <= values ? endingCounter : 0) : values;
        if (skip > cursor.end - cursor.next) return false;
        cursor.next += skip;
        if (n == entryNumber) break;
    }
    const uint8_t next = static_cast<uint8_t>(value + 1);
    e.phraseValue = next == 2 ? 0 : next;
    StoreCursor(e, cursor);
    return true;
}

}  // namespace nlp
