// The fixture of the user-dictionary store tests: a fresh directory with one
// tree file, keys and data made from words, and the enumeration of the
// file's records. Used by add_tree_test.cpp and add_commit_test.cpp.
#ifndef NLP_TESTS_ADDENDA_ADD_TREE_FIXTURE_H
#define NLP_TESTS_ADDENDA_ADD_TREE_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "addenda/add_btree.h"
#include "addenda/add_store.h"
#include "addenda/add_tree.h"

namespace nlp::test {


// Gives the tree tests a directory of their own, one open file in it and short wrappers round the
// store calls. A word becomes a key of one length byte and its text, "cat" being 3, c, a, t, so
// 255 bytes is the most it can hold. Data is computed from the word, so Walk can check a record
// without a list of what was inserted. The wrappers share list_ and id_: Create and Reopen set
// id_, and Node looks the file up by it, so Create comes first.
inline std::vector<uint8_t> Key(const std::string& word) {
    std::vector<uint8_t> key(word.size() + 1);
    key[0] = static_cast<uint8_t>(word.size());
    if (!word.empty()) std::memcpy(key.data() + 1, word.data(), word.size());
    return key;
}

// Byte i is letter i of the repeated word plus i, modulo 256: "ab" with length 3 gives a, c, c.
// The word must not be empty unless the length is 0.
inline std::vector<uint8_t> DataFor(const std::string& word, size_t length) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(word[i % word.size()] + i);
    return data;
}

inline std::atomic<int> g_treeDirectories{0};

class AddTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = ::testing::TempDir() + "nlp-add-" + std::to_string(getpid()) + "-" +
                     std::to_string(g_treeDirectories.fetch_add(1));
        // A directory left by an earlier process with the same id has to go first:
        // create_directories answers false for one that exists, and the assertion would fail.
        std::filesystem::remove_all(directory_);
        ASSERT_TRUE(std::filesystem::create_directories(directory_));
        path_ = directory_ + "/tree.adb";
        ASSERT_EQ(AddInitFileList(&list_), ADD_RC_OK);
    }
    void TearDown() override {
        AddFreeFileList(list_);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    AddendaFileNode& Create(const AddendaCreateParams& params, uint16_t cacheSize = 0) {
        id_ = 0;
        EXPECT_EQ(AddCreateFile(list_, path_.c_str(), cacheSize, kAddModeWriteBack, params, &id_), ADD_RC_OK);
        return Node();
    }
    AddendaFileNode& Create() {
        AddendaCreateParams params{};
        params.kind = 8;
        params.codePage = 999;
        params.languageId = 6011;
        return Create(params);
    }
    AddendaFileNode& Node() {
        AddendaFileNode* node = AddFindFileNode(nullptr, id_, list_->first);
        EXPECT_NE(node, nullptr);
        return *node;
    }
    uint16_t Reopen(AddOpenInfo* info = nullptr) {
        EXPECT_EQ(AddCloseFile(list_, id_), ADD_RC_OK);
        AddOpenInfo local{};
        return AddOpen(list_, path_.c_str(), kAddModeWriteBack, 0, &id_, info != nullptr ? info : &local);
    }
    uint16_t Insert(const std::string& word, size_t length) {
        std::vector<uint8_t> data = DataFor(word, length);
        return AddInsertWord(Node(), Key(word).data(), data.data(), data.size(), nullptr, nullptr);
    }
    uint16_t Delete(const std::string& word) { return AddDeleteWord(Node(), Key(word).data(), nullptr); }
    // Every key and its data in the order the enumeration gives them.
    std::vector<std::string> Walk(int direction, bool checkData) {
        // Starts wherever the cursor stands, and stops at a failure as well as at the end, so an
        // error that repeats cannot keep the loop running.
        std::vector<std::string> words;
        for (;;) {
            uint8_t key[256];
            std::vector<uint8_t> data;
            uint16_t status = AddNextEntry(Node(), direction, key, &data, nullptr);
            if (status == ADD_RC_END) break;
            EXPECT_EQ(status, ADD_RC_OK);
            if (status != ADD_RC_OK) break;
            std::string word(reinterpret_cast<char*>(key + 1), key[0]);
            if (checkData) {
                EXPECT_EQ(data, DataFor(word, data.size())) << word;
            }
            words.push_back(word);
        }
        return words;
    }
    // Sees only what has reached the file, not changes still held in memory.
    std::vector<uint8_t> FileBytes() const {
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string directory_;
    std::string path_;
    AddendaFileList* list_ = nullptr;
    uint32_t id_ = 0;
};

// Four digits with leading zeros keep string order equal to number order up to 9999: w0009 comes
// before w0010.
inline std::string Word(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "w%04d", i);
    return buffer;
}

}  // namespace nlp::test

#endif  // NLP_TESTS_ADDENDA_ADD_TREE_FIXTURE_H
