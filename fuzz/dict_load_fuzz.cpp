// libFuzzer target: loads arbitrary bytes as a compiled dictionary image
// (the checks, descriptor, rule set, engine frame, rule cursor and
// short-word buckets of dict/dict_load.h), then walks the word list of
// every view the reader accepts, with ending lists, sync trailers and block
// keys. Built with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh
// runs it on a seed corpus written by fuzz/make_seed_corpus.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/session.h"
#include "dict/dict_load.h"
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
            const nlp::DictDescriptor& d = *slot.descriptor;
            WalkEverything(d.header, d.extent);
            if (d.secondary != nullptr) WalkEverything(d.secondary->header, d.secondary->extent);
        }
    }
    nlp::DicUnloadSlot(slot, 0, *session);
    session->error = nlp::ErrorLocation{};
    return 0;
}
