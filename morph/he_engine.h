// The Hebrew speller: the state of one dictionary's speller (HeContext),
// its command dispatcher and the operations its files share. The engine
// frame's row of language index 17 (he_frame.cpp) opens, verifies and
// suggests through it; every operation runs as a command of HeDispatch.
//
// Engine section (big-endian), from the section offset:
//   0             12       header: u32 A (index size + 676), u32 B, u32 L
//   12            A - 676  index area (below 65536 bytes)
//   12 + A - 676  676      section table: 26 records of 26 bytes (20 bytes
//                          not used, u32 offset of the section in the index
//                          area, u16 not used); records 0-21 locate:
//                            0 prefix table (offset 0), 1, 2 suffix tables,
//                            3 ten u16 pool offsets, 4 affix codes, 5 feature
//                            codes, 6 five u32 root-area offsets, 7 skeleton
//                            table, 8 pattern records, 9 length codes, 10
//                            980 u16, 11 u16 n, 12 n + 1 root index records
//                            of 5 bytes, 13, 14 the in-memory blocks, 15 not
//                            used, 16 three records of 12 bytes {u16 size,
//                            2 bytes, 3-byte key, 1 byte, u32}, 17 u16 key
//                            count K, 18 K sorted 3-byte keys, 19 K u16 block
//                            offsets from the key's first-letter base, 20
//                            the alphabet (the first letters of the keys in
//                            key order, zero-terminated), 21 26 u32
//                            first-letter bases in the lexicon
//   12 + A        B        root area
//   12 + A + B    L        lexicon blocks, one per key
//   12 + A + B + L         frequency table: 2501 slots {u32 key, 4 bytes;
//                          when the key is not 0xFFFFFFFF u32 count, 4 bytes}
// The nested tables (sections 0, 1, 2, 7) begin with ten u16 offsets of
// sub-lists from the section start.
//
// The block of key i (alphabet position p of its first letter) starts at
// base[p] + offset[i] and ends at base[p] + offset[i + 1] while key i + 1
// has the same first letter, else at base[p + 1]. The blocks of the keys of
// the first two section-16 records are sections 13 and 14 themselves.
//
// Block: byte 0 marks the prefix letters (bet, he, vav, yod, kaf, lamed,
// mem, shin from bit 0x80 down) whose sub-ranges are not empty, byte 1 the
// ones whose size takes two bytes; when the key's first letter (tav for the
// key '0') is not a prefix letter, a u16 at byte 2 is the size of its own
// sub-range; then the marked sizes in letter order; then the sub-ranges in
// letter code order. A sub-range holds the entries of the words that begin
// with its letter, sorted by text:
//   u8 distance to the next entry (0 ends the walk), u8 class,
//   u8 form kind (top 3 bits) and text length n, n letters (the word from
//   its second letter, regular forms); when the form kind is not 0: u8 m
//   and the lemma from its second letter; then the alternative written
//   forms up to the next entry: {u8 code, u8 length, letters} for form kind
//   2, {u8 length, letters} otherwise.
#ifndef NLP_MORPH_HE_ENGINE_H
#define NLP_MORPH_HE_ENGINE_H

#include <cstddef>
#include <cstdint>

#include "dict/ana_format.h"
#include "morph/he_key.h"
#include "morph/he_record.h"

namespace nlp {

// Speller statuses.
constexpr uint16_t kHeFound = 0;
constexpr uint16_t kHeBeyondWindow = 3;
constexpr uint16_t kHeSeekFailed = 5;
constexpr uint16_t kHeNoFile = 9;
constexpr uint16_t kHeAlreadyLoaded = 11;
constexpr uint16_t kHeBadCommand = 27;
constexpr uint16_t kHeTooMany = 28;
constexpr uint16_t kHeBadLength = 37;
constexpr uint16_t kHeTableNoMemory = 47;
constexpr uint16_t kHeReadFailed = 58;
constexpr uint16_t kHeNoMemory = 60;
constexpr uint16_t kHeNoSuggestion = 62;
constexpr uint16_t kHeNotLoaded = 65;
constexpr uint16_t kHeReserved = 72;  // found under a condition the caller weighs
constexpr uint16_t kHeDone = 73;
constexpr uint16_t kHeInternal = 86;
constexpr uint16_t kHeNotFound = 87;

// Commands of HeDispatch.
enum HeCommandCode : uint16_t {
    kHeLoadIndex = 1,
    kHeCloseIndex = 2,
    kHeAnalyse = 3,
    kHeVerify = 4,
    kHeVerifyParts = 5,
    kHeSuggestWords = 6,
    kHeLoadUserList = 9,
    kHeAddUserWord = 10,
    kHeNoOperation = 11,
    kHeSaveUserList = 12,
    kHeNextUserWord = 13,
    kHeFreeUserList = 14,
};

constexpr size_t kHeSectionCount = 22;
constexpr size_t kHeSectionTableSize = 676;
constexpr size_t kHeSectionRecordSize = 26;
constexpr size_t kHeSectionOffsetField = 20;
constexpr size_t kHeHeaderSize = 12;
constexpr uint32_t kHeMaxIndex = 65536;
constexpr size_t kHeBaseCount = 26;
constexpr size_t kHeFrequencySlots = 2501;
constexpr uint32_t kHeEmptySlot = 0xFFFFFFFF;
constexpr size_t kHeMemoryBlocks = 2;
constexpr size_t kHeSection16RecordSize = 12;
constexpr size_t kHeMaxLetters = 19;    // the longest word verified or corrected
constexpr size_t kHeMaxSuggestions = 16;
constexpr size_t kHeSuggestionSize = 20;
constexpr size_t kHeUserListSlots = 5;
constexpr size_t kHePathSize = 260;

// Index sections by record number.
enum HeSection : uint8_t {
    kHePrefixTable = 0,
    kHePoolOffsets = 3,
    kHeRootOffsets = 6,
    kHeSkeletonTable = 7,
    kHePatternTable = 10,
    kHeRootCount = 11,
    kHeRootIndex = 12,
    kHeMemoryBlock1 = 13,
    kHeMemoryBlock2 = 14,
    kHeMemoryKeys = 16,
    kHeKeyCount = 17,
    kHeKeyTable = 18,
    kHeKeyOffsets = 19,
    kHeAlphabet = 20,
    kHeBases = 21,
};

// The command record of commands 3 and 4 (and the lookup's own checks).
// Modes: 0 collects every reading; 1 stops at the first find (0 or 72); 2
// stops at the first 0; 3 stops like 1 and searches no vav or yod variants.
struct HeCommand {
    uint16_t mode = 0;
    uint16_t command = 0;
    uint16_t variants = 0;    // 2: the vav and yod variants are not searched
    uint16_t endingFlag = 0;  // 0: the word ends in a letter that may end a word
};

// How the word under lookup is split: prefix letters, the rest up to the
// suffix, the suffix. Positions are indexes into word.
struct HeWordSplit {
    uint8_t* word = nullptr;
    size_t length = 0;
    size_t stem = 0;           // the rest's start (= the prefix length)
    size_t suffix = 0;         // the suffix's start
    size_t suffixLength = 0;
    uint8_t searchLetter = 0;  // the rest's second letter, or the one a variant puts there
    uint16_t doubledVav = 0;   // 1: the rest's doubled vav is read as one
};

// The entry under check.
struct HeEntryState {
    uint32_t position = 0;  // in the block's entry area
    uint16_t variant = 0;   // 0 reached as written, 72 through a vav or yod variant
    uint8_t formKind = 0;
    uint8_t classCode = 0;
    const uint8_t* text = nullptr;
    uint32_t textLength = 0;
    const uint8_t* base = nullptr;
    uint32_t baseLength = 0;
    const uint8_t* forms = nullptr;     // the alternative written forms
    const uint8_t* formsEnd = nullptr;  // the entry's end
    // The form cursor of HeSetFormList.
    const uint8_t* cursor = nullptr;
    const uint8_t* form = nullptr;
    uint32_t formLength = 0;
};

// A block's letters: the eight prefix letters and the key's first letter,
// sorted, each with its sub-range in the entry area (size 0: none).
struct HeBlockLetter {
    uint8_t letter = 0;
    uint32_t start = 0;
    uint32_t size = 0;
};

// A block as its header gives it: the entry area and the letters'
// sub-ranges in it.
struct HeBlockView {
    const uint8_t* entries = nullptr;  // the block's entry area
    uint32_t entriesSize = 0;
    HeBlockLetter letters[9];
    uint32_t letterCount = 0;
};

// Reads the header of the block of `size` bytes at `block` whose key
// begins with `keyFirst` into *view; false when the header or its sizes do
// not fit in the block.
bool HeReadBlockLetters(const uint8_t* block, uint32_t size, uint8_t keyFirst, HeBlockView* view);

// How much shorter or longer than an entry's form the rest of a word may
// be for a family's checker (he_forms.h, HeFormWindowOf).
struct HeFormWindow {
    int8_t shorter = 0;  // the rest at least the form's length less this
    int8_t longer = 0;   // and at most its length and this
};
constexpr size_t kHeFamilies = 4;

struct HeKeyBlock;   // he_index.h
struct HeSubRange;   // he_index.h

// The lookup of one word.
struct HeLookup {
    HeCommand* command = nullptr;
    HeWordSplit split;
    HeSuffixInfo suffix;
    uint8_t key[kHeKeySize] = {};
    const uint8_t* entries = nullptr;  // the block's entry area
    uint32_t entriesSize = 0;
    const HeKeyBlock* indexed = nullptr;  // the block in the lookup index, when it covers it
    const HeSubRange* range = nullptr;    // with `indexed`: the sub-range searched
    HeBlockView parsed;                   // without: the block's letters
    uint32_t subrangeEnd = 0;          // of the sub-range searched
    uint8_t prefixState = 0;           // the split's prefix combination (he_key.h)
    HeFormWindow windows[kHeFamilies];  // the families' windows for the word's suffix reading
    uint16_t best = 0;
};

struct HeUserList;      // he_userlist.cpp
struct HeLookupIndex;   // he_index.h

// The request record of HeDispatch; each command reads its own fields.
struct HeRequest {
    uint8_t word[kHeMaxWord] = {};      // commands 3 to 6 and 10, zero-terminated
    char path[kHePathSize] = {};        // command 9
    uint16_t mode = 0;                  // commands 3 to 5
    uint16_t capacity = 0;              // command 6
    uint16_t suggestMode = 0;           // command 6: 0 all edits, 2 splits and confusions only
    int (*poll)(void* data) = nullptr;  // command 6: a zero answer stops the generation
    void* pollData = nullptr;
    uint16_t slot = 0;                  // commands 10, 12 to 14
    uint16_t direction = 0;             // command 13
    uint8_t tag = 0;                    // command 10
    uint16_t loadWhole = 0;             // command 1
};

// The result record of HeDispatch.
struct HeResult {
    uint16_t status = 0;
    uint16_t count = 0;                // command 6: suggestions; command 9: the slot
    HeResultArea* analyses = nullptr;  // command 3: the caller's area (null: a local one)
    uint8_t suggestions[kHeMaxSuggestions][kHeSuggestionSize] = {};  // command 6
    uint8_t word[kHeMaxWord] = {};   // command 13
};

// One record of the best list of a suggestion.
struct HeBest {
    uint8_t penalty = 0;
    uint8_t slot = 0;  // index into the output slots
};

// The speller state of one dictionary ("HEBREW"), zeroed at open.
struct HeContext {
    // The engine section lies at sectionOffset in an image of imageSize bytes.
    const uint8_t* image = nullptr;
    uint64_t imageSize = 0;
    uint32_t sectionOffset = 0;
    uint32_t a = 0, b = 0, l = 0;

    uint8_t* index = nullptr;        // the index area, indexSize bytes
    uint32_t indexSize = 0;
    uint32_t sections[kHeSectionCount] = {};  // offsets in the index area
    uint16_t loaded = 0;

    int16_t keyCount = 0;
    const uint8_t* keys = nullptr;
    const uint8_t* keyOffsets = nullptr;
    const uint8_t* alphabet = nullptr;
    uint32_t alphabetLength = 0;
    uint32_t bases[kHeBaseCount] = {};
    const uint8_t* memoryBlocks[kHeMemoryBlocks] = {};
    uint32_t memoryBlockSizes[kHeMemoryBlocks] = {};
    uint8_t memoryKeys[kHeMemoryBlocks][kHeKeySize] = {};
    const uint8_t* block = nullptr;  // the current block
    uint32_t blockSize = 0;

    uint32_t* frequency = nullptr;   // 2501 pairs {key, count}, owned
    HeLookupIndex* lookupIndex = nullptr;  // made at open, freed with the index (he_index.h)
    HeResultArea* result = nullptr;  // the current result
    // The readings of a verification, which no caller sees: kept here rather
    // than zeroed anew for every word (only the first `count` are read).
    HeResultArea checkAnalyses;
    HeUserList* userLists[kHeUserListSlots] = {};

    // The suggestion's work fields.
    uint8_t suggestWord[kHeMaxWord] = {};
    HeResultArea suggestAnalyses;
    HeBest best[kHeMaxSuggestions];
    uint16_t bestCount = 0;
    uint16_t bestCapacity = 0;

    HeLookup lookup;
    HeEntryState entry;
    uint32_t recorded[kHeMaxRecords] = {};  // entry positions of the records of the word
    uint16_t recordedCount = 0;

    // The analysis records of the last analysis service call (he_frame.cpp).
    uint8_t analyses[kHeMaxRecords * kHebrewRecordSize] = {};
};

// Opens the speller on the engine section at `sectionOffset` of an image:
// a zeroed context, the index (command 1) and the frequency table. 73, 9
// without an image, 86 when the context cannot be had, or the failure of
// the index or the table (*context is left for HeClose then).
uint16_t HeOpen(const uint8_t* image, uint64_t imageSize, uint32_t sectionOffset, HeContext** context);
// Frees the index (command 2), the frequency table and the context.
void HeClose(HeContext* context);

// Runs one command; answers its status, also stored in result.status.
uint16_t HeDispatch(HeContext& context, uint16_t command, HeRequest& request, HeResult& result);

// Commands 1 and 2 (he_load.cpp). 0, 58, 60 or 11; 0.
uint16_t HeLoadIndex(HeContext& context);
uint16_t HeFreeIndex(HeContext& context);
// The frequency table into context.frequency: 73, 47 or 58.
uint16_t HeLoadFrequencyTable(HeContext& context);
// Makes the block of `key` current: 0, 87 without a read, 5 or 58.
uint16_t HeLocateKey(HeContext& context, const uint8_t key[kHeKeySize]);
// What HeLocateKey answers for `key`, found in the section itself (the
// lookup index's source): the status and, for 0, the block.
uint16_t HeFindKeyBlock(const HeContext& context, const uint8_t key[kHeKeySize], const uint8_t** block,
                        uint32_t* size);

// Commands 3 and 4 (he_lookup.cpp): 0, 72, 87 or a file error. The word
// (zero-terminated, at most 63 characters) has its last letter made regular
// during the lookup and given back on every exit.
uint16_t HeCheckWord(HeContext& context, HeCommand& command, uint8_t* word, HeResultArea& result);
// The lookup of a word whose last letter is already regular: its key, the
// key's block and the prefix splits, without the second chance.
uint16_t HeFindWord(HeContext& context, HeCommand& command, uint8_t* word, size_t length);
// Gives the lookup the reading of its word's ending and the families' form
// windows that follow from it (the entry walk reads both).
void HeSetSuffixReading(HeLookup& lookup, const HeSuffixInfo& suffix);

// The dictionary layer's verification: *status 73 (72 too with mode 'a'),
// 72 or 87. Answers 73, 86 without a word or output, 37 for a length
// outside 2 to 19, or a file error (with *status 87).
uint16_t HeVerifyWord(HeContext& context, const uint8_t* word, size_t length, char mode, uint16_t* status);
// The same on a word the caller lends: `length` letters in a buffer of
// kHeMaxWord bytes, zero after them; its last letter is changed during the
// lookup and given back.
uint16_t HeVerifyLetters(HeContext& context, uint8_t* word, size_t length, char mode, uint16_t* status);

// The dictionary layer's suggestion: up to 16 zero-terminated words into
// slots. 73 (also with none), 37, or another speller status.
uint16_t HeSuggest(HeContext& context, const uint8_t* word, size_t length, uint32_t* count,
                   uint8_t slots[kHeMaxSuggestions][kHeSuggestionSize]);
// Command 6.
uint16_t HeSuggestCore(HeContext& context, HeRequest& request, HeResult& result);

// The entry check (he_entries.cpp) and the family checkers.
uint16_t HeCheckEntries(HeContext& context, uint32_t position, uint16_t variant);
uint16_t HeCheckNoun(HeContext& context);
uint16_t HeCheckVerbForms(HeContext& context);
// The checkers of the other families (he_entries.cpp).
uint16_t HeCheckObjectSuffixForms(HeContext& context);
uint16_t HeCheckParticipleForms(HeContext& context);
uint16_t HeCheckPlainForms(HeContext& context);
uint16_t HeCheckFixedForm(HeContext& context);
void HeSetFormList(HeContext& context);
bool HeNextForm(HeContext& context);
uint16_t HeMatchForm(HeContext& context, int mode, int drop, const uint8_t* suffix, size_t suffixLength);
uint16_t HeCollectFormCodes(HeContext& context, uint16_t codes[4]);
void HeRecordEntryAnalysis(HeContext& context, uint8_t kind, uint16_t status, uint8_t f4, uint8_t f1, uint8_t f2,
                           int pairIndex, const uint8_t* suffix, size_t suffixLength);
// The suffix text that keeps the word's own suffix in a record.
extern const uint8_t kHeOwnSuffix[1];
constexpr size_t kHeOwnSuffixLength = 0xFFFF;

// A status is final when the mode is not 0 and it is not 87, except 72 in
// mode 2.
inline bool HeIsFinal(uint16_t mode, uint16_t status) {
    return mode != 0 && status != kHeNotFound && !(mode == 2 && status == kHeReserved);
}

}  // namespace nlp

#endif  // NLP_MORPH_HE_ENGINE_H
