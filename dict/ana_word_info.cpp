// The word-information list of CJK and user dictionaries (tag numbers and
// part-of-speech codes) that the CJK road of 17, the lattice segmentation
// and the Korean analyser read.
//
// The list lives in the session's word-information array: entry 0 holds
// the item count and the answering handle, entries 1 to 100 the items
// (allocated on first use and kept), a null entry after the last one.
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_analyse.h"
#include "dict/ana_internal.h"
#include "dict/ana_sections.h"
#include "dict/ana_services.h"
#include "dict/dictionary.h"
#include "dict/lookup.h"
#include "tables/lookup_tables.h"

namespace nlp {

namespace {

// Turns a dictionary hit into a list of tag numbers and part-of-speech codes kept in the session.
// AnaGetWordInfo is the centre: for a user dictionary it parses the numbers stored with the word,
// for a compiled one it looks up a nibble key, follows the entry's references to their rule-set
// classes and converts each class tag. AnaGetWordInfoAll tries several handles until one answers,
// and AnaWordInfoList gives a view of the result. The list is shared by all callers of a session,
// so the next call overwrites it, and it should be read only after a call that filled it.
constexpr uint16_t kLangIdKorean = 11438;
constexpr uint16_t kLangIdChineseTraditional = 4030;
constexpr uint16_t kLangIdChineseSimplified = 4029;
constexpr uint16_t kLangIdJapaneseTags = 10564;
// The EBCDIC digits 0 to 9 are the consecutive bytes 240 to 249, so subtracting 240 gives a
// digit's value.
constexpr uint8_t kEbcdicZero = 240;
constexpr uint8_t kEbcdicNine = 249;
constexpr uint8_t kEbcdicBlank = 0x40;
constexpr uint8_t kItemSeparator = 155;
constexpr uint32_t kMaxKeyBytes = 32;
// 102 entries: the head, 100 items and one that is never filled, so a null follows even a full
// list.
constexpr size_t kArrayEntries = 1 + kWordInfoItems + 1;

// Part-of-speech codes of a tag's last letter (EBCDIC A C I J N P R V).
struct PartOfSpeech {
    uint8_t letter = 0;
    uint8_t code = 0;
};
// The letter P has code 0, so 0 is a real answer and "none" needs its own value, 255.
constexpr PartOfSpeech kPartsOfSpeech[] = {{0xC1, 4}, {0xC3, 7}, {0xC9, 6}, {0xD1, 3},
                                           {0xD5, 2}, {0xD7, 0}, {0xD9, 5}, {0xE5, 1}};

// These four bytes are stored in place of the pointer in entry 0 of the array; that entry must
// never be dereferenced or freed as an item.
struct ListHead {
    uint16_t count = 0;
    uint16_t handle = 0;
};

ListHead HeadOf(uint8_t** array) {
    ListHead head{};
    // A missing array reads as an empty list with handle 0.
    if (array != nullptr) std::memcpy(static_cast<void*>(&head), &array[0], sizeof head);
    return head;
}

void SetHead(uint8_t** array, ListHead head) {
    static_assert(sizeof(ListHead) <= sizeof(uint8_t*), "the head fits the array's first entry");
    std::memcpy(&array[0], &head, sizeof head);
}

// The session's list, made on first use; null when memory runs out.
uint8_t** ListArray(NlpSession& session) {
    if (session.wordInfoArray == nullptr) {
        session.wordInfoArray = static_cast<uint8_t**>(MemCalloc(kArrayEntries, sizeof(uint8_t*)));
    }
    return session.wordInfoArray;
}

// Item i of the list (made on first use), cleared; null when memory runs out.
WordInfoItem* NewItem(uint8_t** array, uint16_t i) {
    // Items are reused from call to call, so entries beyond the current count can still hold an
    // older, longer list; only the head's count tells which are valid. The index must stay below
    // kWordInfoItems to keep the closing null.
    if (array[1 + i] == nullptr) array[1 + i] = static_cast<uint8_t*>(MemCalloc(1, sizeof(WordInfoItem)));
    auto* item = reinterpret_cast<WordInfoItem*>(array[1 + i]);
    if (item != nullptr) {
        *item = WordInfoItem{};
        // The struct's own default of 0 would read as the code of P.
        item->partOfSpeech = kNoPartOfSpeech;
    }
    return item;
}

bool TagEquals(const uint8_t* tag, size_t n, const uint8_t* listed) {
    size_t i = 0;
    for (; i < n && listed[i] != 0; ++i) {
        if (tag[i] != listed[i]) return false;
    }
    // Both must end at the same place: a listed tag that is only the beginning of the tag does not
    // match, nor does a longer one. A tag that fills all n bytes needs no terminator, but the
    // listed one does.
    return listed[i] == 0 && (i == n || tag[i] == 0);
}

// Numbers are 1-based, so the first listed tag gives 1 and 0 is left for a missing tag.
uint16_t ListPosition(const uint8_t* tag, size_t n, const uint8_t (*list)[kCjkTagSize], size_t count,
                      uint16_t* number) {
    for (size_t i = 0; i < count; ++i) {
        if (TagEquals(tag, n, list[i])) {
            *number = static_cast<uint16_t>(i + 1);
            return NLP_RC_OK;
        }
    }
    *number = 0;
    return NLP_RC_BAD_FORMAT;
}

uint16_t SlotHandle(const NlpSession& session, const DictSlot& slot) {
    for (int i = 0; i < kMaxDicts; ++i) {
        // Compared by address, so the slot must be the session's own element; a copy would give 0.
        if (&session.dicts[i] == &slot) return static_cast<uint16_t>(i + 1);
    }
    return 0;
}

// The word-list lookup of a nibble key in a compiled slot: the hit's entry
// and sense. The work word is restored afterwards.
bool LookUpKey(NlpSession& session, DictSlot& slot, const uint8_t* key, uint32_t n, uint32_t* entry,
               uint16_t* sense) {
    // The lookup borrows the session's engine, which may be in the middle of another word. The
    // form buffers, their pointers, the length, the case pattern and the dictionary list are
    // therefore saved and put back; the descriptor, the slots and the status word keep the values
    // of this lookup.
    EngineRequest& request = WrdSessionRequest(session);
    WordEngine& e = *request.engine;
    uint8_t handle = static_cast<uint8_t>(SlotHandle(session, slot));
    const uint8_t* savedList = request.dictList;
    const uint8_t savedCount = request.dictCount;
    const uint32_t savedIndex = e.listIndex;
    uint8_t forms[3 * kWordBufferSize];
    std::memcpy(forms, e.forms, sizeof forms);
    uint8_t* word = e.word;
    uint8_t* folded = e.folded;
    uint8_t* alphabet = e.alphabet;
    const uint32_t length = e.length;
    const uint32_t pattern = e.casePattern;
    // The three forms are laid side by side in e.forms. The pointers are reset because they may
    // stand elsewhere when this is called.
    e.word = e.forms;
    e.folded = e.forms + kWordBufferSize;
    e.alphabet = e.forms + 2 * kWordBufferSize;
    std::memcpy(e.word, key, n);
    std::memcpy(e.folded, key, n);
    e.word[n] = 0;
    e.folded[n] = 0;
    e.length = n;
    e.casePattern = kCaseLower;
    // Points to a local variable, so the saved list has to be back in place before the function
    // returns.
    request.dictList = &handle;
    request.dictCount = 1;
    request.side->slots = session.dicts;
    e.slots = session.dicts;
    e.listIndex = 0;
    e.descriptor = slot.descriptor;
    // Overwrites the whole status word, so a found bit left by an earlier lookup cannot be taken
    // for this one's.
    e.statusWord = kStQuiet;
    bool found = false;
    try {
        DicLookupWord(e.folded[0], request);
        // Skipped when the engine throws, so a lookup broken off by EngineExit counts as a miss.
        found = (e.statusWord & kStFound) != 0;
    } catch (const EngineExit&) {
    }
    if (found) {
        *entry = e.entryNumber;
        *sense = static_cast<uint16_t>(e.endingCounter);
    }
    std::memcpy(e.forms, forms, sizeof forms);
    e.word = word;
    e.folded = folded;
    e.alphabet = alphabet;
    e.length = length;
    e.casePattern = pattern;
    request.dictList = savedList;
    request.dictCount = savedCount;
    e.listIndex = savedIndex;
    return found;
}

// The items of a user-dictionary word: decimal numbers separated by 155.
uint16_t UserItems(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length, uint8_t** array) {
    AnaStoredData data;
    const uint16_t status = AnaReadStoredData(session, slot, word, length, &data);
    if (status != NLP_RC_OK) return status;
    uint16_t count = 0;
    bool first = true;
    const std::vector<uint8_t>& items = data.secondList;
    // The "<=" gives an empty list one pass, which yields a single item with tag number 0.
    for (size_t at = 0; at <= items.size() && count < kWordInfoItems;) {
        size_t end = at;
        while (end < items.size() && items[end] != kItemSeparator) ++end;
        uint32_t value = 0;
        // Reads up to the first code that is not a digit. Capping at each step keeps the value at
        // 65535 however many digits follow, without overflowing 32 bits.
        for (size_t i = at; i < end && WrdIsDigit(items[i]); ++i) {
            value = value * 10 + (items[i] - kCodeDigitZero);
            if (value > UINT16_MAX) value = UINT16_MAX;
        }
        // Zeros are dropped except in first place: the numbers 12, 0, 7 give the items 12 and 7,
        // while 0, 7 gives both.
        if (first || value != 0) {
            WordInfoItem* item = NewItem(array, count);
            if (item == nullptr) return NLP_RC_NO_MEMORY;
            item->tagNumber = static_cast<uint16_t>(value);
            item->partOfSpeech = 0;
            ++count;
        }
        first = false;
        at = end + 1;
    }
    // Written only once all items stand, so running out of memory leaves the empty head the caller
    // set.
    SetHead(array, ListHead{count, 0});
    return NLP_RC_OK;
}

}  // namespace

uint8_t AnaPartOfSpeech(const uint8_t* tag) {
    size_t n = 0;
    while (n < kTagSize && tag[n] != 0) ++n;
    while (n > 0 && tag[n - 1] == kEbcdicBlank) --n;
    // Tags are padded with blanks or ended by a zero; one with nothing else in it has no last
    // letter. The bytes 0xD5 0x40 are trimmed to 0xD5 and give 2.
    if (n == 0) return kNoPartOfSpeech;
    for (const PartOfSpeech& p : kPartsOfSpeech) {
        if (p.letter == tag[n - 1]) return p.code;
    }
    return kNoPartOfSpeech;
}

uint16_t AnaTagCodeNumber(const uint8_t* tag, uint16_t languageId, uint16_t* number) {
    *number = 0;
    if (languageId == kLangIdKorean) return ListPosition(tag, kTagSize, kKoreanTags, kKoreanTagCount, number);
    if (languageId == kLangIdChineseSimplified || languageId == kLangIdChineseTraditional) {
        uint8_t cut[kTagSize] = {};
        size_t n = 0;
        for (; n < kTagSize && tag[n] != 0; ++n) {
            // At the first digit zero the key takes the byte two places on and ends there. The
            // bytes X, F0, F1, Y become X, Y, so the zero, the byte behind it and everything after
            // Y do not take part in the comparison.
            if (tag[n] == kEbcdicZero) {
                cut[n] = n + 2 < kTagSize ? tag[n + 2] : 0;
                ++n;
                break;
            }
            cut[n] = tag[n];
        }
        return ListPosition(cut, n, kChineseTags, kChineseTagCount, number);
    }
    if (languageId == kLangIdJapaneseTags) {
        uint32_t value = 0;
        // The bytes F1 F2 C1 give 12. Seven digits at most fit 32 bits, so the cap at 65535 can
        // wait until after the loop; a tag without leading digits gives 0 and still succeeds.
        for (size_t i = 0; i < kTagSize && tag[i] >= kEbcdicZero && tag[i] <= kEbcdicNine; ++i) {
            value = value * 10 + (tag[i] - kEbcdicZero);
        }
        *number = static_cast<uint16_t>(value > UINT16_MAX ? UINT16_MAX : value);
    }
    return NLP_RC_OK;
}

WordInfoView AnaWordInfoList(const NlpSession& session) {
    WordInfoView view{};
    uint8_t** array = session.wordInfoArray;
    if (array == nullptr) return view;
    const ListHead head = HeadOf(array);
    view.count = head.count;
    view.handle = head.handle;
    // The view borrows the item pointers; they stay with the session, and the next fill changes
    // what they show.
    for (uint16_t i = 0; i < head.count && i < kWordInfoItems; ++i) {
        view.items[i] = reinterpret_cast<WordInfoItem*>(array[1 + i]);
    }
    return view;
}

uint16_t AnaGetWordInfo(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length, uint32_t* entry,
                        uint16_t* sense) {
    // This exit, like a missed lookup below, leaves the previous list standing, so the list says
    // nothing about the word after these statuses.
    if (!AnaGrammatical(slot)) return NLP_RC_NOTHING_FOUND;
    uint8_t** array = ListArray(session);
    if (array == nullptr) return NLP_RC_NO_MEMORY;
    // User dictionaries are read by the word itself; entry and sense are neither used nor set for
    // them.
    if (AnaIsUserKind(slot.kind)) {
        SetHead(array, ListHead{});
        return UserItems(session, slot, word, length, array);
    }
    if (slot.descriptor == nullptr || length == 0) return NLP_RC_NOT_FOUND;
    // *entry is input as well as output: a caller reusing the variable for another word must set
    // it to 0 first, or the old hit is used again.
    uint32_t hit = entry != nullptr ? *entry : 0;
    uint16_t hitSense = sense != nullptr ? *sense : 0;
    if (hit == 0) {
        uint8_t key[2 * kMaxKeyBytes];
        uint32_t n = 0;
        for (uint32_t i = 0; i < length && n + 2 <= sizeof key; ++i) {
            // Each half byte gets 1 added, so no code is 0, the value LookUpKey puts behind the
            // key as its end.
            key[n++] = static_cast<uint8_t>((word[i] >> 4) + 1);
            key[n++] = static_cast<uint8_t>((word[i] & 0x0F) + 1);
        }
        // Tests the full length of the word, since the loop above stops at 32 bytes.
        if (2 * length >= kNibbleKeyLimit) return NLP_RC_NOT_FOUND;
        // Only the first byte has its halves exchanged: 0x8A 0x41 gives 11, 9, 5, 2. The low half
        // thus becomes the first code, the one LookUpKey passes to DicLookupWord.
        if (n >= 2) std::swap(key[0], key[1]);
        if (!LookUpKey(session, slot, key, n, &hit, &hitSense)) return NLP_RC_NOT_FOUND;
    }
    SetHead(array, ListHead{});
    AnaImage image;
    AnaPrepareHitMarks(*slot.descriptor);
    if (!AnaImageOf(*slot.descriptor, &image)) return NLP_RC_NO_ENTRY;
    AnaReference refs[kMaxReferences];
    uint16_t count = 0;
    AnaReadHitList(image, hit, hitSense, refs, &count);
    if (count == 0) return NLP_RC_NO_ENTRY;
    uint16_t status = NLP_RC_OK;
    for (uint16_t i = 0; i < count; ++i) {
        WordInfoItem* item = NewItem(array, i);
        if (item == nullptr) return NLP_RC_NO_MEMORY;
        uint16_t classRecord = 0;
        // One reference without a rule set or class ends the call with 62, though the items before
        // it stay counted in the list; *entry and *sense are not set then.
        if (refs[i].ruleSet == 0 || AnaFindRuleSetClass(image, refs[i].ruleSet, &classRecord) != NLP_RC_OK) {
            return NLP_RC_NO_ENTRY;
        }
        const uint8_t* cls = AnaClassRecord(image, classRecord);
        if (cls == nullptr) return NLP_RC_NO_ENTRY;
        // NewItem cleared the item, so the byte after the copied tag is the terminating zero.
        std::memcpy(item->tag, cls, kTagSize);
        item->partOfSpeech = AnaPartOfSpeech(item->tag);
        item->ruleSet = refs[i].ruleSet;
        // An unknown tag does not stop the loop: its item stays with tag number 0, the rest are
        // filled, and 9 is answered at the end.
        if (AnaTagCodeNumber(item->tag, slot.languageId, &item->tagNumber) != NLP_RC_OK) status = NLP_RC_BAD_FORMAT;
        // Raised item by item, so the count never covers one that is only partly filled.
        SetHead(array, ListHead{static_cast<uint16_t>(i + 1), 0});
    }
    if (entry != nullptr) *entry = hit;
    if (sense != nullptr) *sense = hitSense;
    return status;
}

uint16_t AnaGetWordInfoAll(NlpSession& session, const uint8_t* handles, uint16_t count, const uint8_t* word,
                           uint32_t length, uint16_t* answered) {
    // Lets the loop start, and is the answer when there are no handles or none of them is open.
    uint16_t status = NLP_RC_NOT_FOUND;
    for (uint16_t i = 0; i < count; ++i) {
        if (status != NLP_RC_NOTHING_FOUND && status != NLP_RC_NO_ENTRY && status != NLP_RC_NOT_FOUND) break;
        const uint8_t handle = handles[i];
        // A skipped handle leaves the status of the one before it in force.
        if (handle == 0 || handle > kMaxDicts || session.dicts[handle - 1].open == 0) continue;
        status = AnaGetWordInfo(session, session.dicts[handle - 1], word, length, nullptr, nullptr);
        if (status == NLP_RC_OK) {
            ListHead head = HeadOf(session.wordInfoArray);
            if (head.count == 0) {
                status = NLP_RC_NOT_FOUND;
                continue;
            }
            // The head names the dictionary only when a single one was asked. With handles 3 and 5
            // where 5 answers, the head's handle is 0 and *answered is 2.
            head.handle = count == 1 ? handle : 0;
            SetHead(session.wordInfoArray, head);
            if (answered != nullptr) *answered = static_cast<uint16_t>(i + 1);
        }
    }
    return status;
}

}  // namespace nlp
