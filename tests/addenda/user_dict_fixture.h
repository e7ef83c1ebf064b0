// The fixture of the user-dictionary request tests: a session with a
// private temporary directory (TMPDIR), and the requests of user
// dictionaries through NlpEntry: create, open and close, add and delete
// words (with their stored data), list, fetch, save, and the word
// services that consult them. Used by the add_*_words, lookup, text-list
// and save tests.
#ifndef NLP_TESTS_ADDENDA_USER_DICT_FIXTURE_H
#define NLP_TESTS_ADDENDA_USER_DICT_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "addenda/add_btree.h"
#include "addenda/add_store.h"
#include "base/bytes.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "nlp.h"
#include "support/add_checker.h"
#include "support/request_builder.h"

namespace nlp::test {

// Turns each user-dictionary request into one call with plain arguments and results, so that tests
// need not build requests or decode buffers. Create or Open answers a handle, the other helpers
// take it, and Close gives it up. Nearly every helper fills an NlpRequest for the session in
// handle_, submits it and copies the results out. Fetch also leaves its raw bytes in answer_ for
// tests of the layout. This counter and the process id form the directory name, so tests running
// at the same time do not share files.
inline std::atomic<int> g_userDictDirectories{0};

// A file that cannot be opened reads as empty, with no error of its own.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and the file can
// be opened again right after the call. Earlier content is dropped.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The data a caller stores with a word, in text of code page 850.
struct WordData {
    // Zero and empty strings mean that the caller gives nothing for that field.
    uint16_t attribute = 0;
    std::string form;
    std::string pair;
    std::string list;
    std::string secondList;
    // Holds arbitrary bytes, zeros included, so its size counts and not a terminator.
    std::string raw;
};

// One word as a fetch answers it.
struct Fetched {
    uint16_t status = 0;
    uint32_t found = 0;
    uint8_t handle = 0;
    uint32_t used = 0;
    // Filled only when the fetch succeeds with one word found. Otherwise it keeps its empty
    // defaults.
    WordData data;
};

// One listed word.
struct Listed {
    uint16_t flags{};
    std::string word;
    // Lets a test compare a whole listing with one EXPECT_EQ.
    bool operator==(const Listed& other) const { return flags == other.flags && word == other.word; }
};

class UserDictTest : public SessionTest {
protected:
    void SetUp() override {
        directory_ = ::testing::TempDir() + "nlp-userdict-" + std::to_string(getpid()) + "-" +
                     std::to_string(g_userDictDirectories.fetch_add(1));
        SessionTest::SetUp();
        // Process ids are used again, so a directory of the same name may remain from an earlier
        // run.
        std::filesystem::remove_all(directory_);
        ASSERT_TRUE(std::filesystem::create_directories(directory_ + "/tmp"));
        temp_ = directory_ + "/tmp";
        // TMP and TEMP are cleared as well, which leaves TMPDIR as the only one of the three that
        // names a directory.
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
            const char* value = std::getenv(name);
            // The value is copied before unsetenv, which may make the pointer from getenv invalid.
            // A variable that was not set is kept as an empty string, which TearDown takes as a
            // sign to unset it.
            saved_.emplace_back(name, value != nullptr ? value : "");
            unsetenv(name);
        }
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    void TearDown() override {
        // The base teardown runs first, while the directory and TMPDIR are still in place.
        SessionTest::TearDown();
        for (const auto& [name, value] : saved_) {
            if (value.empty()) unsetenv(name.c_str()); else setenv(name.c_str(), value.c_str(), 1);
        }
        // With an error code the removal does not throw, so leftover files cannot fail a test that
        // has passed.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }
    // Dereferences the lookup directly, so it may be called only while handle_ names a live
    // session.
    NlpSession& Session() { return *SesLookup(handle_); }
    // Handles count from 1: handle 1 is dicts[0]. Handle 0, which Create answers on failure, must
    // not be passed.
    DictSlot& Slot(uint8_t handle) { return Session().dicts[handle - 1]; }
    AddendaFileNode* TreeOf(uint8_t handle) {
        // The slot holds only the id of the open file. The tree is found by searching the
        // session's user files for that id.
        return AddFindFileNode(nullptr, Slot(handle).openFileId, Session().userFiles->first);
    }

    // Creates (code 11) and opens a binary dictionary; answers its handle.
    uint8_t Create(const std::string& name, uint16_t languageId = 6011) {
        NlpRequest request = MakeRequest(NLP_FN_CREATE_USER_DICT, handle_);
        request.fileName = name.c_str();
        uint8_t output[32] = {};
        request.output = output;
        request.outputSize = sizeof output;
        request.languageId = languageId;
        const uint16_t status = Submit(request);
        // EXPECT is used because ASSERT cannot return from a function that has a result. The
        // caller gets 0 and should stop on it.
        EXPECT_EQ(status, NLP_RC_OK) << name;
        return status == NLP_RC_OK ? output[0] : 0;
    }
    uint16_t Open(const std::string& name, uint8_t* handle) {
        NlpRequest request = MakeRequest(NLP_FN_OPEN_DICT, handle_);
        request.fileName = name.c_str();
        // Zeroed so that the handle reads 0 if the request writes nothing. Unlike Create, this
        // leaves the status to the caller, so refusals can be tested too.
        uint8_t output[32] = {};
        request.output = output;
        request.outputSize = sizeof output;
        const uint16_t status = Submit(request);
        *handle = output[0];
        return status;
    }
    uint16_t Close(uint8_t handle) {
        NlpRequest request = MakeRequest(NLP_FN_CLOSE_DICT, handle_);
        request.dictCount = 1;
        request.dicts[0] = handle;
        return Submit(request);
    }

    // The caller's layout of `data`, pointing into it.
    static AddendaEntryData Layout(const WordData& data) {
        // The structure borrows its pointers from `data`, which must stay alive and unchanged
        // until the request is done. Lengths are cut to 16 bits, so no field may be longer than
        // 65535 bytes.
        AddendaEntryData e{};
        e.attribute = data.attribute;
        e.writtenFormLength = static_cast<uint16_t>(data.form.size());
        e.writtenForm = data.form.data();
        e.pairedWordLength = static_cast<uint16_t>(data.pair.size());
        e.pairedWord = data.pair.data();
        e.listLength = static_cast<uint16_t>(data.list.size());
        e.list = data.list.data();
        e.secondListLength = static_cast<uint16_t>(data.secondList.size());
        e.secondList = data.secondList.data();
        e.rawLength = static_cast<uint16_t>(data.raw.size());
        e.raw = reinterpret_cast<const uint8_t*>(data.raw.data());
        return e;
    }

    // Adds (code 13) or deletes (code 21) words; answers the request's
    // status and, in *statuses, each word's.
    uint16_t Update(uint16_t function, uint8_t handle, const std::vector<std::string>& words,
                    const std::vector<WordData>& data = {}, uint16_t replaceMode = 0,
                    std::vector<uint16_t>* statuses = nullptr) {
        std::vector<NlpWordRecord> records(words.size());
        // Sized in full before the loop, because the records keep addresses of its elements and
        // growth would move them.
        std::vector<AddendaEntryData> layouts(words.size());
        for (size_t i = 0; i < words.size(); ++i) {
            records[i].text = words[i].data();
            records[i].length = static_cast<uint16_t>(words[i].size());
            // `data` may be shorter than `words`. The words beyond it keep a null data pointer.
            if (i < data.size()) {
                layouts[i] = Layout(data[i]);
                records[i].data = &layouts[i];
            }
        }
        NlpRequest request =
            WordListRequest(function, handle_, records.data(), static_cast<uint16_t>(records.size()), {handle}, 850, 0);
        request.addWordsParam = replaceMode;
        const uint16_t status = Submit(request);
        if (statuses != nullptr) {
            statuses->clear();
            // The request writes each status into the caller's records, so they are read after
            // Submit and come in the order of `words`.
            for (const NlpWordRecord& r : records) statuses->push_back(r.status);
        }
        return status;
    }
    uint16_t Add(uint8_t handle, const std::vector<std::string>& words, const std::vector<WordData>& data = {},
                 uint16_t replaceMode = 0, std::vector<uint16_t>* statuses = nullptr) {
        return Update(NLP_FN_ADD_WORDS, handle, words, data, replaceMode, statuses);
    }
    uint16_t Delete(uint8_t handle, const std::vector<std::string>& words, std::vector<uint16_t>* statuses = nullptr) {
        return Update(NLP_FN_DELETE_WORDS, handle, words, {}, 0, statuses);
    }

    // Verifies one word (code 1, word list) against the listed handles.
    uint16_t Verify(const std::vector<uint8_t>& handles, const std::string& word) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        NlpRequest request = WordListRequest(NLP_FN_VERIFY, handle_, &record, 1, handles, 850, 0);
        request.verifySwitch = 1;
        const uint16_t status = Submit(request);
        // On found or not found the word's own status is the answer. Any other status means the
        // request was refused, and that refusal is returned in its place.
        return status == NLP_RC_OK || status == NLP_RC_NOT_FOUND ? record.status : status;
    }

    // Fetches the data of `word` (code 24).
    Fetched Fetch(const std::vector<uint8_t>& handles, const std::string& word, uint8_t option,
                  uint32_t size = 512) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        // Filled with a non-zero pattern, so bytes the request did not write are not mistaken for
        // empty fields.
        answer_.assign(size, 0xEE);
        NlpRequest request = MakeRequest(NLP_FN_GET_STORED_DATA, handle_);
        request.inputForm = NLP_FORM_WORD_LIST;
        request.words = &record;
        request.wordCount = 1;
        request.fetchOption = option;
        request.dictCount = static_cast<uint16_t>(handles.size());
        if (!handles.empty()) std::memcpy(request.dicts, handles.data(), handles.size());
        request.output = answer_.data();
        request.outputSize = size;
        Fetched f;
        f.status = Submit(request);
        f.found = request.count;
        f.handle = request.stopHandle;
        f.used = request.outputUsed;
        if (f.status == NLP_RC_OK && f.found == 1) {
            const uint8_t* a = answer_.data();
            // Reads one field by its length and its absolute address. For length 0 the address is
            // not looked at. Otherwise the field must lie behind the structure and within the
            // bytes used, and it is copied so that it outlives the next Fetch.
            auto text = [&](size_t lengthAt, size_t addressAt) {
                const uint16_t n = get16le(a + lengthAt);
                if (n == 0) return std::string();
                const auto* p = reinterpret_cast<const char*>(getPtr(a + addressAt));
                EXPECT_GE(reinterpret_cast<const uint8_t*>(p), a + sizeof(AddendaEntryData));
                EXPECT_LE(reinterpret_cast<const uint8_t*>(p) + n, a + f.used);
                return std::string(p, n);
            };
            f.data.attribute = get16le(a + offsetof(AddendaEntryData, attribute));
            f.data.form = text(offsetof(AddendaEntryData, writtenFormLength), offsetof(AddendaEntryData, writtenForm));
            f.data.pair = text(offsetof(AddendaEntryData, pairedWordLength), offsetof(AddendaEntryData, pairedWord));
            f.data.list = text(offsetof(AddendaEntryData, listLength), offsetof(AddendaEntryData, list));
            f.data.secondList =
                text(offsetof(AddendaEntryData, secondListLength), offsetof(AddendaEntryData, secondList));
            f.data.raw = text(offsetof(AddendaEntryData, rawLength), offsetof(AddendaEntryData, raw));
        }
        return f;
    }

    // Lists the words (code 22) into a buffer of `size` bytes; answers the
    // status, the records in *out and the more-to-come byte in *more.
    uint16_t List(uint8_t handle, uint32_t size, bool continuation, std::vector<Listed>* out, uint8_t* more) {
        // At least one byte is allocated, so that size 0 still passes a real address and only the
        // size is tested.
        std::vector<uint8_t> buffer(size == 0 ? 1 : size, 0);
        NlpRequest request = MakeRequest(NLP_FN_LIST_USER_WORDS, handle_);
        request.dictCount = 1;
        request.dicts[0] = handle;
        request.output = buffer.data();
        request.outputSize = size;
        request.continuation = continuation ? 1 : 0;
        const uint16_t status = Submit(request);
        out->clear();
        size_t at = 0;
        for (uint32_t i = 0; i < request.count && at + 3 <= request.outputUsed; ++i) {
            const uint8_t n = buffer[at + 2];
            out->push_back({get16le(buffer.data() + at), std::string(buffer.begin() + at + 3, buffer.begin() + at + 3 + n)});
            at += 3 + n;
        }
        // The records must fill the used bytes exactly: four words of three letters give 4 x (3 +
        // 3) = 24.
        EXPECT_EQ(at, request.outputUsed);
        *more = request.moreToCome;
        return status;
    }
    // Every listed word, in one call with a large buffer.
    std::vector<std::string> Words(uint8_t handle) {
        std::vector<Listed> listed;
        uint8_t more = 0;
        // The OK is part of the check. If 65536 bytes did not hold all the words, this would fail
        // and not pass a short list off as complete.
        EXPECT_EQ(List(handle, 1 << 16, false, &listed, &more), NLP_RC_OK);
        std::vector<std::string> words;
        for (const Listed& l : listed) words.push_back(l.word);
        return words;
    }

    // Saves (code 23): options 0x66 (1 binary, 2 text), 0x68 (row) and 0x6A
    // (language, 0xFFFF keeps it).
    uint16_t Save(uint8_t handle, const std::string& name = "", uint16_t column = 0, uint16_t row = 0,
                  uint16_t language = 0xFFFF) {
        NlpRequest request = MakeRequest(NLP_FN_SAVE_USER_DICT, handle_);
        request.dictCount = 1;
        request.dicts[0] = handle;
        // With no name the pointer is null and the dictionary is saved to its own file, which the
        // read-only test relies on when it edits that file afterwards.
        request.fileName = name.empty() ? nullptr : name.c_str();
        request.saveOption1 = column;
        request.saveOption2 = row;
        request.saveOption3 = language;
        return Submit(request);
    }

    std::string directory_;
    std::string temp_;
    // A member and not a local, because the addresses in the answer point into it and tests
    // inspect them after Fetch returns.
    std::vector<uint8_t> answer_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace nlp::test

#endif  // NLP_TESTS_ADDENDA_USER_DICT_FIXTURE_H
