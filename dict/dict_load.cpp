// Loading of compiled dictionary files, module qomzdi0a (dict_load.h):
// DicLoadCompiled reads a file (dict_format.h describes it) whole into
// memory under its per-file lock, checks it and makes its descriptor,
// short-word buckets, rule cursor and engine; DicUnloadSlot gives it all
// back. Called by the open and close requests (dict_slots.cpp).
//
// The file is not trusted: every offset, count and block number the load
// follows is checked against the image, and one that reaches outside fails
// the load with NLP_RC_BAD_FORMAT.
#include "dict/dict_load.h"

#include "dict/ana_sections.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/bytes.h"
#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "base/test_hooks.h"
#include "dict/engine_frame.h"
#include "dict/hyphenate.h"
#include "dict/lookup_index.h"
#include "dict/rule_sections.h"
#include "dict/word_list.h"
#include "platform/streams.h"

namespace nlp {

namespace {

constexpr ErrorSite kLockNotCreated{214, "qomzdi0a"};
constexpr ErrorSite kLockNotTaken{238, "qomzdi0a"};
constexpr ErrorSite kLockNotReleased{263, "qomzdi0a"};
constexpr ErrorSite kRuleSetBufferMissing{471, "qomzdi0a"};
constexpr ErrorSite kNoEngineForIndex{532, "qomzdi0a"};
constexpr ErrorSite kEngineNotBuilt{537, "qomzdi0a"};
constexpr ErrorSite kEngineFailed{549, "qomzdi0a"};

constexpr uint16_t kEngineAlreadyLoaded = 113;  // an engine answer that counts as NLP_RC_OK
constexpr size_t kAnalysisListBytes = 128;
constexpr uint32_t kAnalysisListCapacity = 64;
constexpr size_t kBucketHead = 32;   // entries 0..31 of the short-word buckets
constexpr uint8_t kLastBucketClass = 31;
// The high bit of a word's first byte is dropped before classing, so 0x85 and 0x05 both give class
// 5.
constexpr uint8_t kShortWordClassMask = 0x7F;
constexpr size_t kRuleSectionHead = 21;

// Secondary descriptors use only these sections.
constexpr uint8_t kSecondarySections[] = {2, 4, 6, 7, 8, 11};

NLP_TEST_WRITABLE DicRuleSetReader g_ruleSetReader = AnaLoadGlobalRuleSet;

// The address of `need` bytes at block `block` inside `extent` bytes from
// `base`, or null when they do not fit.
uint8_t* BlockAddress(uint8_t* base, size_t extent, uint16_t blockSize, uint32_t block, size_t need) {
    // Widening before the multiplication keeps the product out of 32 bits, and the test below
    // subtracts instead of adding so that a large need cannot wrap. With 512-byte blocks and an
    // extent of 2000, block 3 starts at 1536: a need of 464 bytes fits and 465 gives null.
    size_t offset = size_t{block} * blockSize;
    if (offset >= extent || need > extent - offset) return nullptr;
    return base + offset;
}

// Both section loaders write through the answer without testing it for null, so a number added to
// kSecondarySections or kDictSections needs a case here too.
uint8_t** SectionField(DictDescriptor& d, uint8_t number) {
    switch (number) {
        case 0: return &d.section0;
        case 2: return &d.section2;
        case 3: return &d.section3;
        case 4: return &d.section4;
        case 5: return &d.section5;
        case 6: return &d.section6;
        case 7: return &d.section7;
        case 8: return &d.section8;
        case 11: return &d.section11;
        default: return nullptr;
    }
}

// A number missing from kDictSections gives 0, which MakeSecondary would take for a header offset,
// so each number in kSecondarySections has to be in that table.
size_t SectionOffset(uint8_t number) {
    for (const DictSectionField& field : kDictSections) {
        if (field.number == number) return field.offset;
    }
    return 0;
}

// Versions 21 and 22 have no fields where later versions keep sections.
void ClearFieldsOfOlderVersions(uint8_t* header, uint8_t version) {
    // The zeros go into the image itself. The section loaders then read block number 0 from these
    // fields and take the section as absent, so this has to run before they do.
    if (version == 21) std::memset(header + hdr::kV10Section, 0, hdr::kVersion21End - hdr::kV10Section);
    if (version == 22) std::memset(header + hdr::kSection11, 0, hdr::kVersion22End - hdr::kSection11);
}

// The secondary sub-dictionary: its own header and block size, sections
// relative to its header.
uint16_t MakeSecondary(DictDescriptor& main, uint8_t version) {
    auto* secondary = static_cast<DictDescriptor*>(MemCalloc(1, sizeof(DictDescriptor)));
    if (secondary == nullptr) return NLP_RC_LOAD_NO_MEMORY;  // never flag 0x200 over a missing descriptor
    // Attached before the first check, so that a failure further down leaves it where
    // DicUnloadSlot finds and frees it.
    main.secondary = secondary;
    // The block number is counted in the main dictionary's block size, and room for the whole
    // header is asked for because its fields are read without further checks.
    uint8_t* header =
        BlockAddress(main.header, main.extent, main.blockSize, get16be(main.header + hdr::kSecondaryBlock),
                     kDictHeaderSize);
    if (header == nullptr) return NLP_RC_BAD_FORMAT;
    secondary->header = header;
    // The secondary may use only what follows its own header: with an image of 10000 bytes and the
    // header at 4096, its extent is 5904.
    secondary->extent = main.extent - static_cast<size_t>(header - main.header);
    secondary->blockSize = get16be(header + hdr::kBlockSize);
    // A block size of 0 would put every section on the header itself.
    if (secondary->blockSize == 0 || secondary->blockSize > kMaxBlockSize) return NLP_RC_BAD_FORMAT;
    ClearFieldsOfOlderVersions(header, version);
    for (uint8_t number : kSecondarySections) {
        uint16_t block = get16be(header + SectionOffset(number));
        // Here block number 0 marks an absent section, while SetMainSections goes by the count
        // word that follows the block number.
        if (block == 0) continue;
        uint8_t* section = BlockAddress(header, secondary->extent, secondary->blockSize, block, 1);
        if (section == nullptr) return NLP_RC_BAD_FORMAT;
        *SectionField(*secondary, number) = section;
    }
    return NLP_RC_OK;
}

uint16_t SetMainSections(DictDescriptor& d) {
    for (const DictSectionField& field : kDictSections) {
        uint16_t count = get16be(d.header + field.offset + 2);
        if (count == 0) continue;
        // Only the first byte of the section is known to lie in the image. Whoever reads on has to
        // bound the read by the extent, as PreloadRuleSet does for section 7.
        uint8_t* section = BlockAddress(d.header, d.extent, d.blockSize, get16be(d.header + field.offset), 1);
        if (section == nullptr) return NLP_RC_BAD_FORMAT;
        *SectionField(d, field.number) = section;
    }
    uint16_t v10 = get16be(d.header + hdr::kV10Section);
    if (v10 != 0) {
        uint8_t* section = BlockAddress(d.header, d.extent, d.blockSize, v10, sizeof kV10Tag);
        if (section == nullptr) return NLP_RC_BAD_FORMAT;
        // A wrong tag does not fail the load; the section merely stays null in the descriptor.
        if (std::memcmp(section, kV10Tag, sizeof kV10Tag) == 0) d.v10Section = section;
    }
    if (d.section7 != nullptr) {
        // Block number plus block count gives the first block after the section: block 5 with 3
        // blocks of 512 bytes ends at 4096. The end may equal the extent, so afterSection7 can
        // point just past the image and must be bounded before it is read.
        size_t end = (size_t{get16be(d.header + hdr::kSection7)} + get16be(d.header + hdr::kSection7 + 2)) *
                     d.blockSize;
        if (end > d.extent) return NLP_RC_BAD_FORMAT;
        d.afterSection7 = d.header + end;
    }
    return NLP_RC_OK;
}

// Section 7 announces a preloaded rule set with "FF0" after its records.
uint16_t PreloadRuleSet(DictSlot& slot, NlpSession& session) {
    DictDescriptor& d = *slot.descriptor;
    if (d.section7 == nullptr) return NLP_RC_OK;
    const size_t available = d.extent - static_cast<size_t>(d.section7 - d.header);
    if (available < 4) return NLP_RC_BAD_FORMAT;
    const size_t n = get16be(d.section7 + 2);
    // Records take 8 bytes each, so with n = 5 the mark is looked for at byte 40 of the section. A
    // section without the mark is normal and loads without a rule set.
    const size_t mark = 8 * n;
    if (mark + sizeof kRuleSetMark > available) return NLP_RC_BAD_FORMAT;
    if (std::memcmp(d.section7 + mark, kRuleSetMark, sizeof kRuleSetMark) != 0 || n <= 1) return NLP_RC_OK;
    // The test above leaves n at 2 or more, so n - 1 cannot wrap. With n = 5 the page number is at
    // byte 44, four bytes after the start of the mark.
    const size_t pageField = 8 * (n - 1) + 12;
    if (pageField + 2 > available) return NLP_RC_BAD_FORMAT;
    const uint16_t page = get16be(d.section7 + pageField);

    // The descriptor owns the buffer from here on, so DicUnloadSlot frees it even when the reader
    // fails. The work record belongs to this function and is freed before the reader's status is
    // returned.
    d.ruleSet = static_cast<uint8_t*>(MemCalloc(1, kRuleSetBufferSize));
    if (d.ruleSet == nullptr) return ErrInternal(session, kRuleSetBufferMissing);
    auto* work = static_cast<uint8_t*>(MemCalloc(1, kRuleSetWorkSize));
    if (work == nullptr) return NLP_RC_NO_MEMORY;
    uint16_t status = g_ruleSetReader(slot, page, d.ruleSet, work, session);
    MemFree(work);
    return status;
}

// Slots are compared by address. A slot outside the session's table, such as the separately
// allocated companion, gets -1.
int SlotIndex(const NlpSession& session, const DictSlot& slot) {
    for (int i = 0; i < kMaxDicts; ++i) {
        if (&session.dicts[i] == &slot) return i;
    }
    return -1;
}

uint16_t OpenEngine(DictSlot& slot, NlpSession& session) {
    DictDescriptor& d = *slot.descriptor;
    const uint16_t sectionBlock = get16be(d.header + hdr::kEngineSection);
    if (sectionBlock == 0) return NLP_RC_OK;
    uint8_t* section = BlockAddress(d.header, d.extent, d.blockSize, sectionBlock, kEngineSectionSize);
    if (section == nullptr) return NLP_RC_BAD_FORMAT;
    d.engineSection = section;
    const uint16_t dataOffset = get16be(section + kEngineDataOffset);
    if (dataOffset == 0) return NLP_RC_OK;
    // The data's block number is relative to the engine section: section block 10 with offset 4
    // gives block 14. The sum is made in 32 bits because two 16-bit numbers can exceed 65535.
    uint8_t* data = BlockAddress(d.header, d.extent, d.blockSize, uint32_t{sectionBlock} + dataOffset, 1);
    if (data == nullptr) return NLP_RC_BAD_FORMAT;
    d.engineData = data;
    // Without an engine, engineData keeps pointing into the image and engineOpen stays false, so
    // the unload does not try to close it. A size given for an engine that is not present
    // contradicts itself and is refused.
    if (get16be(section + kEnginePresent) == 0) {
        return get16be(section + kEngineSizeWord) != 0 ? NLP_RC_BAD_FORMAT : NLP_RC_OK;  // no engine
    }
    // The largest product, 65535 times 65535, still fits in 32 bits. An offset equal to the extent
    // passes the next test; the engine is also handed the end of the image.
    const uint32_t engineOffset = uint32_t{get16be(section + kEngineFileBlock)} * d.blockSize;
    if (engineOffset > d.extent) return NLP_RC_BAD_FORMAT;

    const EngineOps& ops = DicEngineOps(DicLanguageIndexOf(d));
    d.engineData = nullptr;  // only an engine that opened leaves engine data to close
    if (ops.engine == nullptr) return ErrInternal(session, kNoEngineForIndex);
    if (ops.open == nullptr) return ErrInternal(session, kEngineNotBuilt);
    EngineLoad load{&session, &slot, SlotIndex(session, slot), slot.name, slot.file, engineOffset, data,
                    d.header + d.extent};
    void* context = nullptr;
    uint16_t status = ops.open(load, &context);
    if (status == kEngineAlreadyLoaded) status = NLP_RC_OK;
    if (status != NLP_RC_OK) return ErrInternal(session, kEngineFailed);
    d.engineData = context;
    // Set before the work area is made, so that a failure there still lets DicUnloadSlot close the
    // engine that has just opened.
    d.engineOpen = true;
    session.chineseEngineBits |= ops.chineseBit;
    if (ops.createWorkArea != nullptr && ops.createWorkArea(session) != NLP_RC_OK) {
        return ErrInternal(session, kEngineFailed);
    }
    return NLP_RC_OK;
}

uint16_t MakeRuleCursor(DictSlot& slot, uint8_t ruleFlag) {
    DictDescriptor& d = *slot.descriptor;
    const uint16_t block = get16be(d.header + hdr::kRuleSection);
    if (ruleFlag == 0 || block == 0) return NLP_RC_OK;
    auto* cursor = static_cast<RuleSectionCursor*>(MemCalloc(1, sizeof(RuleSectionCursor)));
    if (cursor == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    // The slot owns the cursor before the checks run, so the unload after a failed load frees it.
    slot.ruleCursor = cursor;
    cursor->file = slot.file;
    // The image is the file read from its first byte, so this offset holds in the file and in the
    // image alike.
    cursor->sectionOffset = uint32_t{block} * d.blockSize;
    const uint8_t* s = BlockAddress(d.header, d.extent, d.blockSize, block, sizeof kV10Tag);
    if (s == nullptr) return NLP_RC_BAD_FORMAT;
    if (std::memcmp(s, kV10Tag, sizeof kV10Tag) != 0) return NLP_RC_OK;  // section pointer stays 0

    const size_t available = d.extent - cursor->sectionOffset;
    // The 21 bytes cover the head fields read below, the last of them at bytes 18 and 19.
    if (available < kRuleSectionHead) return NLP_RC_BAD_FORMAT;
    // With s[16] = 1, s[11] = 2 and s[17] = 3, k is 4 * (64 + 2) + 3 = 267 and second is 256 + 3 +
    // 1 = 260. Then v1 comes from bytes 264 to 266, v2 from bytes 260 to 262, and the index byte
    // from 267.
    const size_t k = 4 * (64 * size_t{s[16]} + s[11]) + s[17];
    const size_t second = 256 * size_t{s[16]} + s[17] + 1;
    // A k below 3 would make k - 3 wrap. Byte k is itself read further down, so it has to lie
    // inside the section's available bytes.
    if (k < 3 || k >= available || second + 3 > available) return NLP_RC_BAD_FORMAT;
    const uint32_t v1 = get24be(s + k - 3);
    const uint32_t v2 = get24be(s + second);
    if (v1 >= available) return NLP_RC_BAD_FORMAT;
    // v1 is an offset into the section and is checked above, while v2 is only subtracted. With v1
    // = 1000, s[1000] = 20 and v2 = 900 the position is 120.
    const uint16_t position = static_cast<uint16_t>(s[v1] + v1 - v2);
    const uint16_t dataStart = static_cast<uint16_t>(get16be(s + 18) + 1);
    // This makes byte 20 of the rule data readable: a data start of 100 needs 121 available bytes,
    // because byte 120 is the last one read.
    if (size_t{dataStart} + kRuleSectionHead > available) return NLP_RC_BAD_FORMAT;

    // The fields are filled only after all the checks, so a cursor whose section is not null has
    // its positions and data pointers set as well.
    cursor->section = s;
    cursor->dataStart = dataStart;
    cursor->position[0] = cursor->position[1] = position;
    for (const uint8_t*& data : cursor->data) data = s + dataStart;
    cursor->dataByte20 = s[dataStart + 20];
    cursor->indexByte = s[k];
    return NLP_RC_OK;
}

// The short-word buckets: entry 0 the count n, entries 1..31 by first-code
// class the index of the first word of that class or more (n + 32: none),
// entries 32.. the image offset of each word. The longest word replaces the
// width field for the lookup.
uint16_t MakeShortWordBuckets(DictDescriptor& d, uint8_t version) {
    uint8_t* image = d.header;
    const uint16_t start = get16be(image + hdr::kShortWords);
    const size_t n = start == 0 ? 0 : get16be(image + hdr::kShortWordCount);  // offset 0: no table
    const size_t width = get16be(image + hdr::kShortWordWidth);
    // The head is allocated even when there are no words; entry 0 is then 0 and entries 1 to 31
    // all hold 32, the value for none.
    auto* buckets = static_cast<uint16_t*>(MemCalloc(n + kBucketHead, sizeof(uint16_t)));
    if (buckets == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    d.shortWordBuckets = buckets;
    buckets[0] = static_cast<uint16_t>(n);

    size_t position = start;
    size_t longest = 0;
    for (size_t i = 0; i < n; ++i) {
        // Offsets are stored in 16 bits, so each word has to start within the first 65536 bytes of
        // the image.
        if (position >= d.extent || position > UINT16_MAX) return NLP_RC_BAD_FORMAT;
        size_t length = width;
        size_t advance = width;
        // In this version width is only the longest a word can be, and a word ends at the last
        // zero of a run. With width 6, bytes 41 42 00 43 give length 2 and an advance of 3. A word
        // with no such zero within width takes the full width and skips no terminator. Earlier
        // versions step by the fixed width.
        if (version == kVersionLast) {
            for (size_t j = 0; j < width; ++j) {
                if (position + j >= d.extent) return NLP_RC_BAD_FORMAT;
                bool endsHere = image[position + j] == 0 &&
                                (position + j + 1 >= d.extent || image[position + j + 1] != 0);
                if (endsHere) {
                    length = j;
                    advance = j + 1;
                    break;
                }
            }
        }
        // The position was found to be below the extent, so the subtraction cannot wrap.
        if (length > d.extent - position) return NLP_RC_BAD_FORMAT;
        buckets[kBucketHead + i] = static_cast<uint16_t>(position);
        if (length > longest) longest = length;
        position += advance;
    }
    // Three words of classes 3, 3 and 7 give 32 in entries 1 to 3, 34 in entries 4 to 7, and 35,
    // which is n + 32, in entries 8 to 31.
    for (uint8_t cls = 1; cls <= kLastBucketClass; ++cls) {
        buckets[cls] = static_cast<uint16_t>(n + kBucketHead);
        for (size_t i = 0; i < n; ++i) {
            // The first byte can be read even for a word of length 0, since each stored offset was
            // checked against the extent. Classes above 31 share the last entry: 0x41 is 65 and
            // counts as 31.
            uint8_t wordClass = image[buckets[kBucketHead + i]] & kShortWordClassMask;
            if (wordClass > kLastBucketClass) wordClass = kLastBucketClass;
            if (wordClass >= cls) {
                buckets[cls] = static_cast<uint16_t>(kBucketHead + i);
                break;
            }
        }
    }
    // This changes the image in place, so the width has to be read before this point. Without
    // words the field becomes 0.
    put16be(image + hdr::kShortWordWidth, static_cast<uint16_t>(longest));
    return NLP_RC_OK;
}

// Reads the file into the slot under its lock (held in *mutex).
uint16_t ReadFile(DictSlot& slot, uint8_t ruleFlag, NlpSession& session,
                  std::unique_ptr<platform::NamedMutex>* mutex, bool* dated) {
    std::FILE* file = slot.file;
    const long long end = platform::StreamSize(file);
    if (end < 0) return NLP_RC_IO_ERROR;
    uint16_t status = DicLockFile(slot.name, session, mutex);
    if (status != NLP_RC_OK) return status;
    // The allocator and the image checks work with a 32-bit size, so a file of 4 GB or more is
    // answered as one that cannot be held in memory.
    if (static_cast<uint64_t>(end) > UINT32_MAX) return NLP_RC_LOAD_NO_MEMORY;
    const uint32_t size = static_cast<uint32_t>(end);

    // The allocator sets status, so an empty file and a failed allocation reach the caller as
    // different answers.
    auto* image = static_cast<uint8_t*>(DicAllocData(session, slot.name, size, &status));
    if (image == nullptr) return status;
    slot.image = image;
    slot.descriptor = static_cast<DictDescriptor*>(MemCalloc(1, sizeof(DictDescriptor)));
    if (slot.descriptor == nullptr) return NLP_RC_LOAD_NO_MEMORY;

    if (!platform::SeekFile(file, 0)) return NLP_RC_IO_ERROR;
    if (platform::ReadFile(file, image, size) != size) return NLP_RC_IO_ERROR;
    // The checks run with the lock still held, since the engine opened during them is handed
    // slot.file. The caller releases the lock on every path through *mutex.
    return DicAcceptImage(slot, size, ruleFlag, session, dated);
}

}  // namespace

#ifdef NLP_TEST_HOOKS
void DicSetRuleSetReader(DicRuleSetReader reader) {
    g_ruleSetReader = reader != nullptr ? reader : AnaLoadGlobalRuleSet;
}
#endif

uint16_t DicAcceptImage(DictSlot& slot, size_t imageSize, uint8_t ruleFlag, NlpSession& session, bool* dated) {
    uint8_t* image = slot.image;
    DictDescriptor& d = *slot.descriptor;
    *dated = false;
    if (imageSize < kDictNoticeOffset + kDictNoticeLength) return NLP_RC_BAD_FORMAT;
    if (std::memcmp(image + kDictNoticeOffset, kDictRightsNotice, kDictNoticeLength) != 0) return NLP_RC_BAD_FORMAT;

    const uint8_t version = image[hdr::kVersion];
    if (version < kVersionFirst || version > kVersionLast) return NLP_RC_BAD_VERSION;
    if (version == kVersionLast) {
        // For these older Japanese dictionaries the two bytes of the embedded-list field are
        // copied over the engine-section field, where OpenEngine later reads its block number.
        if (image[hdr::kLanguageIndex] == lang::kJapanese && DicHeaderYear(image) < kJapaneseEngineYear) {
            std::memcpy(image + hdr::kEngineSection, image + hdr::kEmbeddedList, 2);
        }
        *dated = DicHeaderIsDated(image);
    }
    ClearFieldsOfOlderVersions(image, version);

    d.header = image;
    d.extent = imageSize;
    d.blockSize = get16be(image + hdr::kBlockSize);
    WordListView view;
    if (!DicMakeWordListView(image, imageSize, &view)) return NLP_RC_BAD_FORMAT;  // block size, tables, index

    uint16_t status = NLP_RC_OK;
    if (get16be(image + hdr::kSecondarySize) != 0) {
        status = MakeSecondary(d, version);
        if (status != NLP_RC_OK) return status;
    }
    status = SetMainSections(d);
    if (status != NLP_RC_OK) return status;
    // The buckets rewrite the header's width field, so they are made before an
    // engine checks the image it then reads in place.
    status = MakeShortWordBuckets(d, version);
    if (status != NLP_RC_OK) return status;
    // The rule set is found through section7, so this has to come after SetMainSections.
    status = PreloadRuleSet(slot, session);
    if (status != NLP_RC_OK) return status;
    status = OpenEngine(slot, session);
    if (status != NLP_RC_OK) return status;
    return MakeRuleCursor(slot, ruleFlag);
}

uint16_t DicLoadCompiled(DictSlot& slot, uint8_t ruleFlag, NlpSession& session) {
    uint16_t status = NLP_RC_OK;
    std::FILE* file = DicOpenFile(slot.name, 1, &status, 0);
    if (file == nullptr) return status;
    slot.file = file;
    // DicUnloadSlot frees whatever the slot holds, so old pointers must not survive into a failed
    // load. The rule cursor, analysis list and analysis area are not cleared here; the slot has to
    // arrive with them null.
    slot.descriptor = nullptr;
    slot.image = nullptr;

    std::unique_ptr<platform::NamedMutex> mutex;
    bool dated = false;
    status = ReadFile(slot, ruleFlag, session, &mutex, &dated);
    // The lock is given back whether or not the read succeeded, and a failure of the read takes
    // precedence over a failure to release.
    const uint16_t released = DicUnlockFile(session, &mutex);
    if (status == NLP_RC_OK) status = released;

    if (status == NLP_RC_OK) {
        const uint8_t* header = slot.image;
        slot.analysisArea = nullptr;
        if (slot.descriptor->section6 != nullptr) {
            // 128 bytes hold the 64 entries of 16 bits that the capacity states, so the two
            // constants have to change together.
            slot.analysisList = static_cast<uint16_t*>(MemCalloc(1, kAnalysisListBytes));
            if (slot.analysisList == nullptr) status = NLP_RC_LOAD_NO_MEMORY;
            slot.analysisListCapacity = slot.analysisList != nullptr ? kAnalysisListCapacity : 0;
        }
        if (status == NLP_RC_OK) {
            // This assignment replaces earlier flags, so it has to precede the bits added below.
            slot.flags = header[hdr::kMarker];
            if (get16be(header + hdr::kShortWords) != 0) slot.flags |= kSlotShortWords;
            if (get16be(header + hdr::kHeaderBlocks) != 0) slot.flags |= kSlotHeaderBlocks;
            if (get16be(header + hdr::kSecondarySize) != 0) slot.flags |= kSlotSecondary;
            if (dated) slot.flags |= kSlotDated;
            return NLP_RC_OK;
        }
    }
    // The unload's own status is dropped so that the caller learns why the load failed. Mode 2
    // also closes the file opened above.
    DicUnloadSlot(slot, 2, session);
    return status;
}

uint16_t DicUnloadSlot(DictSlot& slot, uint8_t mode, NlpSession& session) {
    uint16_t status = NLP_RC_OK;
    MemFree(slot.ruleCursor);
    slot.ruleCursor = nullptr;
    MemFree(slot.analysisList);
    slot.analysisList = nullptr;
    slot.analysisListCapacity = 0;
    MemFree(slot.analysisArea);
    slot.analysisArea = nullptr;
    if (DictDescriptor* d = slot.descriptor; d != nullptr) {
        // These indexes are released through the descriptors, so they go before the descriptors
        // do. The secondary is null for a dictionary without a sub-dictionary.
        DicFreeExactIndex(d->secondary);
        DicFreeExactIndex(d);
        AnaFreeHitMarks(d->secondary);
        AnaFreeHitMarks(d);
        HypFreeBreakIndex(d->secondary);
        HypFreeBreakIndex(d);
        DicFreeDescriptorRuleIndex(d);
        MemFree(d->secondary);
        MemFree(d->ruleSet);
        // The engine closes while the image still exists, because OpenEngine gave it pointers into
        // that image. A failed close is remembered but does not stop the rest from being freed.
        if (d->engineOpen) {
            const EngineOps& ops = DicEngineOps(DicLanguageIndexOf(*d));
            if (ops.close == nullptr || ops.close(session, slot, d->engineData) != NLP_RC_OK) {
                status = NLP_RC_INTERNAL;
            }
            session.chineseEngineBits &= static_cast<uint8_t>(~ops.chineseBit);
        }
        MemFree(d->shortWordBuckets);
    }
    // The section pointers in the descriptor point into this block and are not freed one by one;
    // after this call they must not be used.
    DicFreeData(session, slot.image);
    MemFree(slot.descriptor);
    slot.image = nullptr;
    slot.descriptor = nullptr;
    if ((mode == 1 || mode == 2) && slot.file != nullptr) {
        // An engine failure recorded earlier is not overwritten by a failed file close. In other
        // modes the file stays open and slot.file keeps its value.
        if (!platform::CloseStream(slot.file) && status == NLP_RC_OK) status = NLP_RC_IO_ERROR;
        slot.file = nullptr;
    }
    return status;
}

std::string DicLockName(const char* path) {
    std::string name = std::string(kDicSlotMutexPrefix) + path;
    // The prefix is rewritten as well: the path C:\d\en.dic gives _SEM32_C__d_en_dic. A '/' stays
    // as it is.
    for (char& c : name) {
        if (c == ':' || c == '\\' || c == '.') c = '_';
    }
    return name;
}

uint16_t DicLockFile(const char* path, NlpSession& session, std::unique_ptr<platform::NamedMutex>* mutex) {
    mutex->reset();
    std::unique_ptr<platform::NamedMutex> created;
    // Building the name allocates strings, and this keeps a failed allocation from leaving the
    // function as an exception.
    try {
        created = platform::NamedMutex::Create(DicLockName(path));
    } catch (const std::bad_alloc&) {
        return NLP_RC_NO_MEMORY;
    }
    if (created == nullptr) return ErrInternal(session, kLockNotCreated);
    // Ten waits of 5000 ms add up to 50 seconds at the normal wait scale. A wait that times out is
    // tried again, while one that fails ends the loop at once.
    for (int wait = 0; wait < kLockWaits; ++wait) {
        platform::WaitResult result = created->Wait(kLockWaitMs);
        // Ownership passes to the caller only once the lock is held, so a mutex that is not null
        // is one DicUnlockFile has to release.
        if (result == platform::WaitResult::kObtained) {
            *mutex = std::move(created);
            return NLP_RC_OK;
        }
        if (result == platform::WaitResult::kFailed) break;
    }
    created.reset();  // closed here, once; *mutex stays null so the exit does not close it again
    return ErrInternal(session, kLockNotTaken);
}

uint16_t DicUnlockFile(NlpSession& session, std::unique_ptr<platform::NamedMutex>* mutex) {
    if (*mutex == nullptr) return NLP_RC_OK;
    // The result is kept first because the reset destroys the mutex, which happens whether or not
    // the release worked.
    const bool released = (*mutex)->Release();
    mutex->reset();
    return released ? NLP_RC_OK : ErrInternal(session, kLockNotReleased);
}

void* DicAllocData(NlpSession&, const char*, uint32_t size, uint16_t* status) {
    if (size == 0) {
        *status = NLP_RC_ZERO_SIZE;
        return nullptr;
    }
    // File images read whole and walked, and the inflection tables laid out
    // beside them: large blocks on large pages.
    void* block = MemAllocLarge(size);
    *status = block != nullptr ? NLP_RC_OK : NLP_RC_LOAD_NO_MEMORY;
    return block;
}

void DicFreeData(NlpSession&, void* block) { MemFree(block); }

}  // namespace nlp
