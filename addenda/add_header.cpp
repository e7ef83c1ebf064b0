// The header items of a user-dictionary file (add_tree.h; layout in
// add_format.h): written once when the file is created, read when it is
// opened, through the chain of continuation pages when they do not fit
// page 1. Every length and link read is checked: a header that cannot be
// read whole and well formed answers ADD_RC_FORMAT.
#include <cstring>

#include "addenda/add_collate.h"
#include "addenda/add_page.h"
#include "addenda/add_tree.h"
#include "base/bytes.h"

namespace nlp {

namespace {

// `length` fits the u16 field: the create checks the one item that could
// exceed it.
void PutItem(std::vector<uint8_t>& out, uint8_t tag, const uint8_t* bytes, size_t length) {
    // The offset is taken before the resize and turned into a pointer only after it, because
    // growing the vector may move its storage. Into an empty vector, the 256 weights put length
    // 256, tag 1 and the body, 259 bytes in all.
    const size_t at = out.size();
    out.resize(at + kAddItemHead + length);
    put16le(out.data() + at, static_cast<uint16_t>(length));
    out[at + 2] = tag;
    // An empty item is just its three-byte head; its `bytes` may be null, so nothing is copied
    // then.
    if (length > 0) std::memcpy(out.data() + at + kAddItemHead, bytes, length);
}

// The item bytes of the header: from page 1, then the continuation pages.
uint16_t CollectItems(AddendaFileNode& node, const uint8_t* page1, std::vector<uint8_t>* items) {
    const AddendaTree& tree = *node.tree;
    if ((tree.flags & kAddFlagContinues) == 0) {
        // The word counts the bytes after itself, so length + 2 is the offset where the items end.
        // A header with the weights and an empty sequence has 259 + 3 = 262 item bytes, stores 24
        // + 262 - 2 = 284, and its items end at offset 286. A count that leaves no item bytes is
        // refused.
        const size_t length = tree.headerWord0;
        if (length <= addhdr::kLengthBase || length + 2 > kAddPageSize) return ADD_RC_FORMAT;
        items->assign(page1 + addhdr::kSize, page1 + length + 2);
        return ADD_RC_OK;
    }
    // With continuation the word is a page number instead, and the rest of page 1 belongs to the
    // items. An item cut at its end is completed by the bytes appended below, which is why the
    // items are parsed only once all are joined.
    items->assign(page1 + addhdr::kSize, page1 + kAddPageSize);
    uint16_t page = tree.headerWord0;
    uint8_t buffer[kAddPageSize];
    for (uint32_t steps = 0; page != 0; ++steps) {
        // A chain with more links than the file has pages must have come back to one of them, so
        // the step count ends a cyclic chain. The link is checked before it is used to read.
        if (steps >= tree.nextPage || !AddValidPage(tree, page)) return ADD_RC_FORMAT;
        uint16_t status = AddReadPage(buffer, node.file, page, kAddPageSize);
        if (status != ADD_RC_OK) return status;
        const size_t used = get16le(buffer + 2);
        // The data starts at byte 4, so 1020 is the largest count that stays inside the 1024-byte
        // buffer. A count of 0 is accepted and adds nothing.
        if (used > kAddChunkRoom) return ADD_RC_FORMAT;
        items->insert(items->end(), buffer + 4, buffer + 4 + used);
        page = get16le(buffer);
    }
    return ADD_RC_OK;
}

}  // namespace

// Weights and sequence are written in every case, since the reader refuses a header without
// weights; the other items appear only when the caller supplies them. The caller keeps ownership
// of all inputs, as their bytes are copied.
std::vector<uint8_t> AddSerialiseItems(const AddendaCreateParams& params, const uint8_t* weights,
                                       const uint8_t* sequence, size_t sequenceLength) {
    std::vector<uint8_t> out;
    // The terminating zero is not stored; the reader adds one when it hands the text out.
    const size_t textLength = params.text != nullptr ? std::strlen(params.text) : 0;
    if (textLength > 0) PutItem(out, kAddItemText, reinterpret_cast<const uint8_t*>(params.text), textLength);
    PutItem(out, kAddItemWeights, weights, kAddWeightBytes);
    PutItem(out, kAddItemSequence, sequence, sequenceLength);
    if (params.rules != nullptr && params.rulesLength > 0) PutItem(out, kAddItemRules, params.rules, params.rulesLength);
    if (params.table4 != nullptr) PutItem(out, kAddItemTable4, params.table4, kAddTableBytes);
    if (params.compression != nullptr) PutItem(out, kAddItemCompression, params.compression, kAddTableBytes);
    if (params.opaque != nullptr && params.opaqueLength > 0) PutItem(out, kAddItemOpaque, params.opaque, params.opaqueLength);
    return out;
}

// The tree's flags, first header word and next page must be set before this call, as the
// collecting step depends on them. Items are stored into the tree as they are met, so a failure
// can leave it partly filled.
uint16_t AddReadHeaderItems(AddendaFileNode& node, const uint8_t* page1, AddOpenInfo* info) {
    AddendaTree& tree = *node.tree;
    std::vector<uint8_t> items;
    uint16_t status = CollectItems(node, page1, &items);
    if (status != ADD_RC_OK) return status;
    bool haveWeights = false;
    size_t at = 0;
    while (at < items.size()) {
        if (items.size() - at < kAddItemHead) return ADD_RC_FORMAT;
        const size_t length = get16le(items.data() + at);
        const uint8_t tag = items[at + 2];
        // The check above guarantees room for the head, so this subtraction cannot wrap around.
        if (items.size() - at - kAddItemHead < length) return ADD_RC_FORMAT;
        const uint8_t* body = items.data() + at + kAddItemHead;
        switch (tag) {
            case kAddItemWeights:
                if (length != kAddWeightBytes) return ADD_RC_FORMAT;
                std::memcpy(tree.weights, body, kAddWeightBytes);
                haveWeights = true;
                break;
            case kAddItemSequence:
                if (length > kAddSequenceMax) return ADD_RC_FORMAT;
                // Clearing first leaves zeros behind a sequence shorter than the array.
                std::memset(tree.sequence, 0, sizeof tree.sequence);
                std::memcpy(tree.sequence, body, length);
                break;
            case kAddItemRules:
                if (length > kAddRulesMax) return ADD_RC_FORMAT;
                std::memset(tree.rules, 0, sizeof tree.rules);
                std::memcpy(tree.rules, body, length);
                break;
            case kAddItemTable4:
                if (length != kAddTableBytes) return ADD_RC_FORMAT;
                std::memcpy(tree.table4, body, kAddTableBytes);
                tree.options |= kAddOptTable4;
                break;
            case kAddItemCompression:
                if (length != kAddTableBytes) return ADD_RC_FORMAT;
                std::memcpy(tree.compression, body, kAddTableBytes);
                // This option changes how leaf pages are parsed: AddListEntries then expects an
                // original data length in every in-page record.
                tree.options |= kAddOptCompressed;
                break;
            case kAddItemText:
                if (info != nullptr && info->text != nullptr && info->textCapacity > 0) {
                    // The text is cut to leave room for the terminator: 12 bytes into a capacity
                    // of 10 give 9 bytes and a zero.
                    const size_t n = length < info->textCapacity - 1 ? length : info->textCapacity - 1;
                    std::memcpy(info->text, body, n);
                    info->text[n] = '\0';
                }
                break;
            case kAddItemOpaque:
                if (info != nullptr) info->opaqueLength = static_cast<uint16_t>(length);
                break;
            default:
                return ADD_RC_FORMAT;
        }
        at += kAddItemHead + length;
    }
    // Keys cannot be ordered without weights.
    if (!haveWeights) return ADD_RC_FORMAT;
    // Items are accepted in any order, so the rank table waits until the loop has stored them all.
    AddBuildRankTable(tree);
    return ADD_RC_OK;
}

}  // namespace nlp
