// Building and reading the leaf records of a user-dictionary tree
// (add_record.h). Called by insert and replace, by the get and the
// enumeration.
#include "addenda/add_record.h"

#include <cstring>

#include "addenda/add_collate.h"
#include "base/bytes.h"

namespace nlp {

namespace {

bool Packed(const AddendaTree& tree) { return (tree.options & kAddOptCompressed) != 0; }

// Writes `bytes` into a new overflow chain; answers its first page.
uint16_t WriteChain(AddWorkingSet& ws, const uint8_t* bytes, size_t length, uint16_t* first) {
    // An exact multiple of the chunk room gets one more, empty chunk: 2040 bytes make three pages
    // holding 1020, 1020 and 0 bytes, while 2000 bytes make two holding 1020 and 980.
    const size_t pages = length / kAddChunkRoom + 1;  // the last chunk holds fewer than 1020 bytes
    std::vector<uint16_t> numbers(pages);
    std::vector<uint8_t*> images(pages);
    // All pages are taken before any is written, because each page's link needs the number of the
    // page after it. After a failure the pages already taken stay in the working set until the
    // caller aborts it.
    for (size_t i = 0; i < pages; ++i) {
        uint16_t status = ws.Take(&numbers[i], &images[i]);
        if (status != ADD_RC_OK) return status;
    }
    // Images stay valid: the working set keeps each page's buffer in place.
    for (size_t i = 0; i < pages; ++i) {
        const size_t at = i * kAddChunkRoom;
        const size_t n = length - at < kAddChunkRoom ? length - at : kAddChunkRoom;
        uint8_t* image = nullptr;
        uint16_t status = ws.Load(numbers[i], &image);
        if (status != ADD_RC_OK) return status;
        // A link of 0 ends the chain; AddReadRecord stops there.
        put16le(image, i + 1 < pages ? numbers[i + 1] : 0);
        put16le(image + 2, static_cast<uint16_t>(n));
        std::memcpy(image + 4, bytes + at, n);
    }
    *first = numbers[0];
    return ADD_RC_OK;
}

}  // namespace

uint16_t AddBuildRecord(AddWorkingSet& ws, const AddendaTree& tree, const uint8_t* key, const uint8_t* data,
                        size_t length, AddBytes* entry) {
    if (length > kAddMaxPackedData) return ADD_RC_FORMAT;
    const size_t keyLength = key[0];
    AddBytes stored(data, data + length);
    if (Packed(tree)) {
        size_t packedLength = AddPackedLength(data, length, tree.compression);
        // The limit applies to the packed size too, since data within it may still pack to
        // something larger.
        if (packedLength > kAddMaxPackedData) return ADD_RC_FORMAT;
        stored.assign(packedLength, 0);
        if (AddPackData(data, length, stored.data(), &packedLength, tree.compression) != 0) return ADD_RC_FORMAT;
        // AddPackData leaves the size really used in packedLength, so the spare room is cut off
        // before the record is measured.
        stored.resize(packedLength);
    }
    // The length field leaves out its own two bytes. A 5-byte key with 10 data bytes gives 5 + 1 +
    // 10 = 16 and an entry of 18 bytes; in a compressed file the unpacked length adds 2 to both.
    const size_t lengthField = keyLength + 1 + stored.size() + (Packed(tree) ? 2 : 0);
    entry->clear();
    if (lengthField < kAddInPageLimit) {
        entry->resize(lengthField + 2);
        uint8_t* e = entry->data();
        put16le(e, static_cast<uint16_t>(lengthField));
        std::memcpy(e + 2, key, keyLength + 1);
        size_t at = 3 + keyLength;
        if (Packed(tree)) {
            put16le(e + at, static_cast<uint16_t>(length));
            at += 2;
        }
        if (!stored.empty()) std::memcpy(e + at, stored.data(), stored.size());
        return ADD_RC_OK;
    }
    uint16_t first = 0;
    uint16_t status = WriteChain(ws, stored.data(), stored.size(), &first);
    if (status != ADD_RC_OK) return status;
    // The entry of a long record keeps only the key, the unpacked data length and the first chain
    // page. A 5-byte key gives 12 bytes: field value 10 plus the flag, data length at offset 8,
    // page number at 10.
    entry->resize(keyLength + 7);
    uint8_t* e = entry->data();
    put16le(e, static_cast<uint16_t>((keyLength + 5) | kAddLongRecord));
    std::memcpy(e + 2, key, keyLength + 1);
    put16le(e + 3 + keyLength, static_cast<uint16_t>(length));
    put16le(e + 5 + keyLength, first);
    return ADD_RC_OK;
}

// 0 can stand for "no chain" because valid page numbers start at 2.
uint16_t AddRecordOverflow(const uint8_t* entry) {
    if ((get16le(entry) & kAddLongRecord) == 0) return 0;
    return get16le(entry + 5 + entry[2]);
}

size_t AddRecordDataLength(const AddendaTree& tree, const uint8_t* entry) {
    const uint16_t length = get16le(entry);
    const size_t keyLength = entry[2];
    if ((length & kAddLongRecord) != 0 || Packed(tree)) return get16le(entry + 3 + keyLength);
    // An uncompressed in-page record stores no data length, so it is derived from the field: 16 -
    // 5 - 1 = 10.
    return length - keyLength - 1;
}

uint16_t AddReadRecord(AddendaFileNode& node, const uint8_t* entry, AddBytes* data) {
    AddendaTree& tree = *node.tree;
    const uint16_t length = get16le(entry);
    const size_t keyLength = entry[2];
    const size_t announced = AddRecordDataLength(tree, entry);
    AddBytes stored;
    if ((length & kAddLongRecord) == 0) {
        const size_t at = 3 + keyLength + (Packed(tree) ? 2 : 0);
        stored.assign(entry + at, entry + length + 2);
    } else {
        // Everything needed from `entry` is read before the first AddGetPage, which may reuse the
        // cache buffer the entry lies in.
        uint16_t page = get16le(entry + 5 + keyLength);
        for (uint32_t steps = 0;; ++steps) {
            // A chain cannot have more pages than the file, so the step count ends a chain that
            // loops back on itself.
            if (steps >= tree.nextPage || !AddValidPage(tree, page)) return ADD_RC_FORMAT;
            uint16_t cacheIndex = 0;
            uint16_t status = AddGetPage(node, page, false, &cacheIndex);
            if (status != ADD_RC_OK) return status;
            const uint8_t* image = AddCacheBuffer(tree, cacheIndex);
            const size_t used = get16le(image + 2);
            // Checked before copying: `used` comes from the file and must not lead past the page's
            // end.
            if (used > kAddChunkRoom || stored.size() + used > kAddMaxPackedData) return ADD_RC_FORMAT;
            stored.insert(stored.end(), image + 4, image + 4 + used);
            page = get16le(image);
            if (page == 0) break;
        }
    }
    if (!Packed(tree)) {
        if (stored.size() != announced) return ADD_RC_FORMAT;
        *data = std::move(stored);
        return ADD_RC_OK;
    }
    // The announced length sizes the output buffer and is passed to AddExpandData as its room.
    data->assign(announced, 0);
    size_t made = announced;
    if (AddExpandData(stored.data(), stored.size(), data->data(), &made, tree.compression) != 0) {
        data->clear();
        return ADD_RC_FORMAT;
    }
    return ADD_RC_OK;
}

}  // namespace nlp
