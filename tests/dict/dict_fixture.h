// A session with a fresh directory for dictionary files, and the requests
// of the dictionary tests: open and close through NlpEntry, the open record
// read back from the output buffer.
#ifndef NLP_TESTS_DICT_DICT_FIXTURE_H
#define NLP_TESTS_DICT_DICT_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/request_builder.h"
#include "tools/dict_builder.h"

namespace nlp {
struct NlpSession;
struct DictSlot;
}

namespace nlp::test {

// The open record of NLP_FN_OPEN_DICT (layout in dict/dictionary.h).
struct OpenRecord {
    uint8_t handle{};
    uint8_t kind{};
    uint8_t marker{};
    uint8_t version{};
    uint16_t languageId{};
    const char* path{};
};

// Word records over strings that outlive them: group flags per record (none
// when not given) and one following character for all.
struct Words {
    std::vector<std::string> texts;
    std::vector<NlpWordRecord> records;

    explicit Words(std::vector<std::string> t, std::vector<uint8_t> flags = {}, char following = ' ');
};

class DictTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `dictionary` as `name` in the test directory; answers its path.
    std::string Put(const std::string& name, const tools::BuiltDictionary& dictionary);
    // Writes raw bytes as `name` in the test directory; answers its path.
    std::string PutBytes(const std::string& name, const std::string& bytes);
    std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }
    void UseSearchPath(const std::string& path);

    // Writes a dictionary of `recipe` as `name` and opens it; answers its
    // handle.
    uint8_t OpenBuilt(const std::string& name, const tools::DictRecipe& recipe);
    // Opens `name` through NlpEntry; the record is read when the open
    // succeeded (NLP_RC_OK, NLP_RC_DUPLICATE or NLP_RC_PARTIAL).
    uint16_t Open(const std::string& name, OpenRecord* record = nullptr, uint8_t ruleFlag = 0);
    // A request of `function` for the word records of `words` (code page
    // 850, verification switch 1) with the dictionaries `dicts`.
    NlpRequest WordsRequest(uint16_t function, Words& words, const std::vector<uint8_t>& dicts);
    // Closes handle(s) through NlpEntry.
    uint16_t Close(uint8_t handle);
    uint16_t CloseHandles(uint16_t count, const uint8_t* handles);

    NlpSession& Session();
    DictSlot& Slot(uint8_t handle);

    std::string directory_;
    NlpRequest lastOpen_{};
    uint8_t output_[64] = {};
};

// A built dictionary of a few words, the usual fixture of these tests.
tools::BuiltDictionary SmallDictionary(uint8_t version = 21, uint8_t languageIndex = 2);

}  // namespace nlp::test

#endif  // NLP_TESTS_DICT_DICT_FIXTURE_H
