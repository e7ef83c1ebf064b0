// libFuzzer target: loads arbitrary bytes as a compiled dictionary image
// (the checks, descriptor, rule set, engine frame, rule cursor and
// short-word buckets of dict/dict_load.h), then walks the word list of
// every view the reader accepts, with ending lists, sync trailers and block
// keys, and makes the exact-lookup index of each loaded word list, every
// candidate of which must decode (dict/lookup_index_table.h), and the
// indexes of the hyphenation sections and of the rule section, which must
// answer as the readers they stand in for (dict/hyphenate.h,
// dict/rule_sections.h). Built with NLP_FUZZ (clang, ASan and UBSan);
// scripts/test-all.sh runs it on a seed corpus written by
// fuzz/make_seed_corpus.cpp.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dict_load.h"
#include "dict/hyphenate.h"
#include "dict/lookup.h"
#include "dict/lookup_index_table.h"
#include "dict/rule_sections.h"
#include "dict/word_list.h"

namespace {

void WalkEverything(const uint8_t* header, size_t extent) {
    nlp::WordListView view;
    if (!nlp::DicMakeWordListView(header, extent, &view)) return;
    size_t forms = 0;
    nlp::DicWalkWordList(view, true, [&](const nlp::WalkedEntry& entry) {
        forms += entry.word->length;
        return true;
    });
    for (uint32_t b = view.headerBlocks; b < view.blockCount; ++b) {
        nlp::SyncPoint points[nlp::kSyncTriples];
        nlp::DicReadSyncPoints(nlp::DicBlock(view, b), view.blockSize, points);
        const uint8_t* key = nlp::DicBlockKey(view, b);
        if (key != nullptr && view.keyLength > 0) forms += key[view.keyLength - 1];
    }
    if (forms == 0xFFFFFFFFu) std::abort();  // keeps the walk from being optimised away
}

// The candidate `p` of `index` decodes, as it did when the index was made.
void MustDecode(const nlp::ExactIndex& index, const nlp::WordListView& view, const nlp::IndexPointer& p) {
    nlp::IndexCandidate candidate;
    if (!nlp::DicIndexDecode(index, view, p, &candidate)) std::abort();
}

// The index of the descriptor's word list, with and without the sync
// trailers: the candidate every slot names, in place or in its list,
// decodes; a written-out group lies inside the written-out bytes.
void IndexEverything(nlp::DictDescriptor& d, bool dated) {
    const nlp::WordListView* view = nlp::DicDescriptorView(&d);
    if (view == nullptr) return;
    for (const bool useSync : {false, true}) {
        if (useSync && !dated) continue;
        nlp::ExactIndex* index = nlp::DicMakeExactIndex(d, *view, useSync);
        if (index == nullptr) continue;
        for (size_t i = 0; i < size_t{index->bucketCount} * nlp::kBucketSlots; ++i) {
            const uint32_t slot = index->slots[i];
            if (slot == 0) continue;
            const uint32_t payload = nlp::DicIndexPayload(*index, slot);
            if (!nlp::DicIndexSlotOverflows(*index, slot)) {
                MustDecode(*index, *view, nlp::DicIndexInlinePointer(*index, payload));
                continue;
            }
            if (payload >= index->overflowCount) std::abort();
            const uint32_t head = index->overflow[payload];
            if (head >= nlp::kSpelledGroup) {
                if (head - nlp::kSpelledGroup >= index->spelledSize) std::abort();
                continue;
            }
            if (head == 0 || head > nlp::kMaxOverflowCandidates || payload + head >= index->overflowCount) std::abort();
            for (uint32_t k = 1; k <= head; ++k) {
                MustDecode(*index, *view, nlp::DicIndexOverflowPointer(index->overflow[payload + k]));
            }
        }
        nlp::DicDestroyExactIndex(index);
    }
}

// The break index of `d` against fresh section readers, entry by entry
// from the first data block's first entry.
void CheckBreakIndex(nlp::DictDescriptor& d) {
    const nlp::HypBreakIndex* index = nlp::HypBreakIndexOf(d);
    nlp::HypSectionReader probe;
    if (index == nullptr || !nlp::HypOpenSection(d.header, d.extent, d.blockSize, nlp::hdr::kSection2, &probe)) return;
    const uint32_t first = nlp::HypBlockFirstEntry(probe, 0);
    for (uint32_t entry = first > 2 ? first - 2 : 0; entry < first + 3000; ++entry) {
        nlp::HypSectionReader breaks;
        nlp::HypSectionReader kindReader;
        nlp::HypCodeList codes;
        nlp::HypCodeList kinds;
        nlp::HypOpenSection(d.header, d.extent, d.blockSize, nlp::hdr::kSection2, &breaks);
        const bool has = nlp::HypReadEntryCodes(breaks, entry, &codes);
        if (has && d.section11 != nullptr &&
            nlp::HypOpenSection(d.header, d.extent, d.blockSize, nlp::hdr::kSection11, &kindReader)) {
            nlp::HypReadEntryKinds(kindReader, entry, &kinds);
        }
        nlp::HypEntryLists lists;
        if (nlp::HypIndexedLists(*index, entry, &lists) != has) std::abort();
        if (!has) continue;
        if (lists.codeCount != codes.count || lists.kindCount != kinds.count ||
            std::memcmp(lists.codes, codes.codes, codes.count) != 0 ||
            (kinds.count != 0 && std::memcmp(lists.kinds, kinds.codes, kinds.count) != 0)) {
            std::abort();
        }
    }
}

// The rule section of `d` through its index and rule by rule, over words
// made of the input's bytes.
void CheckRuleIndex(nlp::DictDescriptor& d, const uint8_t* data, size_t size) {
    const nlp::RuleSection indexed = nlp::DicIndexedRuleSection(d, nlp::hdr::kRuleSection);
    if (indexed.index == nullptr) return;
    const nlp::RuleSection plain{indexed.data, indexed.size};
    for (size_t at = 0; at + 1 < size && at < 64 * 16; at += 16) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size - at, 1 + data[at] % 24));
        uint8_t a[nlp::kRuleOutputSize];
        uint8_t b[nlp::kRuleOutputSize];
        const uint32_t n = nlp::DicApplyRuleSection(indexed, data + at, length, a);
        const uint32_t m = nlp::DicApplyRuleSection(plain, data + at, length, b);
        if (n != m || std::memcmp(a, b, n + 1) != 0) std::abort();
        // Marks, where the walk gives them, are the rewritten word's.
        nlp::RuleMarks marks;
        if (!nlp::DicRuleSectionMarks(indexed, data + at, length, &marks)) continue;
        uint32_t k = 0;
        uint32_t j = 0;
        for (uint32_t p = 0; p <= length; ++p) {
            for (; k < marks.count && marks.gap[k] == p; ++k) {
                if (j >= n || a[j++] != marks.code[k]) std::abort();
            }
            if (p < length && (j >= n || a[j++] != data[at + p])) std::abort();
        }
        if (k != marks.count || j != n) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nlp::NlpSession* session = static_cast<nlp::NlpSession*>(std::calloc(1, sizeof(nlp::NlpSession)));
    if (size == 0 || session == nullptr) return 0;

    WalkEverything(data, size);  // the reader alone must be safe on any bytes

    nlp::DictSlot slot{};
    slot.image = static_cast<uint8_t*>(nlp::MemAlloc(size));
    slot.descriptor = static_cast<nlp::DictDescriptor*>(nlp::MemCalloc(1, sizeof(nlp::DictDescriptor)));
    if (slot.image != nullptr && slot.descriptor != nullptr) {
        std::memcpy(slot.image, data, size);
        bool dated = false;
        const uint8_t ruleFlag = data[size - 1] & 1;
        if (nlp::DicAcceptImage(slot, size, ruleFlag, *session, &dated) == NLP_RC_OK) {
            nlp::DictDescriptor& d = *slot.descriptor;
            WalkEverything(d.header, d.extent);
            if (d.secondary != nullptr) WalkEverything(d.secondary->header, d.secondary->extent);
            IndexEverything(d, dated);
            if (d.secondary != nullptr) IndexEverything(*d.secondary, false);
            CheckBreakIndex(*slot.descriptor);
            if (d.secondary != nullptr) CheckBreakIndex(*d.secondary);
            CheckRuleIndex(*slot.descriptor, data, size);
        }
    }
    nlp::DicUnloadSlot(slot, 0, *session);
    session->error = nlp::ErrorLocation{};
    return 0;
}
