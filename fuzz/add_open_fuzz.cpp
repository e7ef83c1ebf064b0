// libFuzzer target: opens arbitrary bytes as a binary user-dictionary file
// (addenda/add_tree.h) and walks it: the enumeration both ways with every
// record's data read as a word's stored fields (as the fetch and the lookup
// services read them), searches in every mode, and a few inserts and deletes that
// split, release and take pages of whatever tree the bytes describe. Built
// with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh runs it on a
// seed corpus written by fuzz/make_add_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "addenda/add_btree.h"
#include "addenda/add_entry.h"
#include "addenda/add_requests.h"
#include "addenda/add_store.h"
#include "addenda/add_tree.h"

namespace {

void Walk(nlp::AddendaFileNode& node, int direction) {
    uint8_t key[256];
    std::vector<uint8_t> data;
    for (int n = 0; n < 2000; ++n) {
        if (nlp::AddNextEntry(node, direction, key, &data, nullptr) != nlp::ADD_RC_OK) return;
        nlp::AddEntryFields fields;
        nlp::AddParseEntryData(&fields, data.data(), data.size());
        nlp::AnaStoredData stored;
        nlp::AddStoredDataOfRecord(data.data(), data.size(), &stored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/nlp-add-fuzz-" + std::to_string(getpid()) + ".adb";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    nlp::AddendaFileList* list = nullptr;
    if (nlp::AddInitFileList(&list) != nlp::ADD_RC_OK) return 0;
    uint32_t id = 0;
    char text[64];
    nlp::AddOpenInfo info{};
    info.text = text;
    info.textCapacity = sizeof text;
    if (nlp::AddOpen(list, path.c_str(), nlp::kAddModeWriteBack, 0, &id, &info) == nlp::ADD_RC_OK) {
        nlp::AddendaFileNode* node = nlp::AddFindFileNode(nullptr, id, list->first);
        Walk(*node, 1);
        Walk(*node, 0);
        const uint8_t words[][4] = {{3, 'a', 'b', 'c'}, {0}, {1, 0xFF}, {2, 'z', 'z'}};
        for (const auto& word : words) {
            uint16_t status = 0;
            for (int mode = 0; mode < 3; ++mode) nlp::AddSearch(*node, word, mode, &status);
            std::vector<uint8_t> record(word[0] * 300u + 10u, word[0]);
            nlp::AddInsertWord(*node, word, record.data(), record.size(), nullptr, list->work);
            Walk(*node, 1);
            nlp::AddDeleteWord(*node, word, list->work);
        }
        nlp::AddCloseFile(list, id);
    }
    nlp::AddFreeFileList(list);
    std::remove(path.c_str());
    return 0;
}
