// User dictionaries under double-byte code pages and UCS-2 through
// NlpEntry: the words a request adds in one code page are listed (code 22)
// and saved as text lists (code 23) in the code page of the request that
// asks, shift bytes and all, and such a list reads back; the listing's
// bound on the caller's buffer; the fields a fetch (code 24) gives back.
#include "user_dict_fixture.h"

namespace nlp::test {
namespace {

constexpr uint16_t kJapanese = 10564;
constexpr uint16_t kKorean = 11438;
constexpr uint16_t kChinese = 4029;

std::string Ucs2(std::initializer_list<uint16_t> units) {
    std::string s;
    for (uint16_t u : units) {
        s += static_cast<char>(u >> 8);
        s += static_cast<char>(u & 0xFF);
    }
    return s;
}

class CodePageListTest : public UserDictTest {
protected:
    NlpRequest In(NlpRequest request, uint16_t codePage, uint16_t languageId) {
        request.codePage = codePage;
        request.languageId = languageId;
        return request;
    }
    // Adds one word given in `codePage`; answers the word's status.
    uint16_t AddIn(uint8_t handle, const std::string& word, uint16_t codePage, uint16_t languageId,
                   const WordData& data = {}) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        AddendaEntryData layout = Layout(data);
        record.data = &layout;
        NlpRequest request = WordListRequest(NLP_FN_ADD_WORDS, handle_, &record, 1, {handle}, codePage, languageId);
        const uint16_t status = Submit(request);
        return status == NLP_RC_OK ? record.status : status;
    }
    uint16_t SaveTextIn(uint8_t handle, const std::string& path, uint16_t codePage, uint16_t languageId) {
        NlpRequest request = In(MakeRequest(NLP_FN_SAVE_USER_DICT, handle_), codePage, languageId);
        request.dictCount = 1;
        request.dicts[0] = handle;
        request.fileName = path.c_str();
        request.saveOption1 = 2;
        request.saveOption3 = 0xFFFF;
        return Submit(request);
    }
    uint16_t OpenIn(const std::string& path, uint16_t codePage, uint16_t languageId, uint8_t* handle) {
        NlpRequest request = In(MakeRequest(NLP_FN_OPEN_DICT, handle_), codePage, languageId);
        request.fileName = path.c_str();
        uint8_t output[32] = {};
        request.output = output;
        request.outputSize = sizeof output;
        const uint16_t status = Submit(request);
        *handle = output[0];
        return status;
    }
    // Lists the words (code 22) into `size` bytes: the status, the raw
    // output in *bytes (outputUsed of it) and the more-to-come byte.
    uint16_t ListIn(uint8_t handle, uint32_t size, uint16_t codePage, uint16_t languageId, std::string* bytes,
                    uint8_t* more = nullptr) {
        std::vector<uint8_t> buffer(size + 16, 0xEE);
        NlpRequest request = In(MakeRequest(NLP_FN_LIST_USER_WORDS, handle_), codePage, languageId);
        request.dictCount = 1;
        request.dicts[0] = handle;
        request.output = buffer.data();
        request.outputSize = size;
        const uint16_t status = Submit(request);
        bytes->assign(buffer.begin(), buffer.begin() + request.outputUsed);
        for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "written past the buffer";
        if (more != nullptr) *more = request.moreToCome;
        return status;
    }
    // The words of a listing's records.
    static std::vector<std::string> RecordWords(const std::string& bytes) {
        std::vector<std::string> words;
        for (size_t at = 0; at + 3 <= bytes.size(); at += 3 + static_cast<uint8_t>(bytes[at + 2])) {
            words.push_back(bytes.substr(at + 3, static_cast<uint8_t>(bytes[at + 2])));
        }
        return words;
    }
};

// One word of a dictionary as each code page writes it.
struct Written {
    uint16_t codePage = 0;
    std::string word;
    std::string lineEnd = "\n";
};
struct DictionaryCase {
    const char* what;
    uint16_t languageId = 0;
    uint16_t addedIn = 0;
    std::string word;  // in the code page it is added in
    std::vector<Written> written;
};

const DictionaryCase kCases[] = {
    {"Japanese", kJapanese, 932, "\x82\xA0\x82\xA2",  // あい in Shift-JIS
     {{932, "\x82\xA0\x82\xA2"},
      {943, "\x82\xA0\x82\xA2"},
      {930, "\x0E\x44\x81\x44\x82\x0F"},  // the host code, between shift bytes
      {939, "\x0E\x44\x81\x44\x82\x0F"}}},
    {"Japanese from the host code", kJapanese, 930, "\x0E\x44\x81\x44\x82\x0F",
     {{932, "\x82\xA0\x82\xA2"}, {930, "\x0E\x44\x81\x44\x82\x0F"}}},
    {"Korean", kKorean, 949, "\xB0\xA1",  // 가 in EUC-KR
     {{949, "\xB0\xA1"},
      {1363, "\xB0\xA1"},
      {933, "\x0E\x88\x61\x0F"},
      {NLP_CCSID_UCS2, Ucs2({0xAC00}), Ucs2({0x0A})}}},
    {"Korean from UCS-2", kKorean, NLP_CCSID_UCS2, Ucs2({0xAC00}),
     {{949, "\xB0\xA1"}, {NLP_CCSID_UCS2, Ucs2({0xAC00}), Ucs2({0x0A})}}},
    {"Chinese", kChinese, 1386, "\xD6\xD0",  // 中 in GBK
     {{1386, "\xD6\xD0"}, {1381, "\xD6\xD0"}}},
    {"English in UCS-2", 6011, NLP_CCSID_UCS2, Ucs2({'w', 'a', 'l', 'k'}),
     {{850, "walk"}, {NLP_CCSID_UCS2, Ucs2({'w', 'a', 'l', 'k'}), Ucs2({0x0A})}}},
};

TEST_F(CodePageListTest, ATextListHoldsTheWordsInTheCodePageOfTheSaveAndReadsBack) {
    int file = 0;
    for (const DictionaryCase& c : kCases) {
        const uint8_t h = Create(PathOf("words" + std::to_string(file) + ".adb"), c.languageId);
        ASSERT_EQ(AddIn(h, c.word, c.addedIn, c.languageId), NLP_RC_OK) << c.what;
        for (const Written& w : c.written) {
            const std::string path = PathOf("words" + std::to_string(file++) + ".add");
            const std::string where = std::string(c.what) + " saved in " + std::to_string(w.codePage);
            ASSERT_EQ(SaveTextIn(h, path, w.codePage, c.languageId), NLP_RC_OK) << where;
            const std::string text = ReadText(path);
            EXPECT_EQ(text.substr(text.find('\n') + 1), w.word + w.lineEnd) << where;
            uint8_t list = 0;
            ASSERT_EQ(OpenIn(path, w.codePage, c.languageId, &list), NLP_RC_OK) << where;
            std::string listed;
            ASSERT_EQ(ListIn(list, 256, w.codePage, c.languageId, &listed), NLP_RC_OK) << where;
            EXPECT_EQ(RecordWords(listed), std::vector<std::string>{w.word}) << where << ": read back";
            ASSERT_EQ(ListIn(list, 256, c.addedIn, c.languageId, &listed), NLP_RC_OK) << where;
            EXPECT_EQ(RecordWords(listed), std::vector<std::string>{c.word}) << where << ": the same key";
            EXPECT_EQ(Close(list), NLP_RC_OK);
        }
        EXPECT_EQ(Close(h), NLP_RC_OK);
    }
}

// A listing record is written only whole: a buffer one byte short of the
// first record answers that it is too small, and nothing passes its end.
TEST_F(CodePageListTest, AListingRecordInTheCallersCodePageFitsOrIsLeftForTheNextCall) {
    const uint8_t h = Create(PathOf("short.adb"), kJapanese);
    ASSERT_EQ(AddIn(h, "\x82\xA0\x82\xA2", 932, kJapanese), NLP_RC_OK);
    ASSERT_EQ(AddIn(h, "\x82\xA4", 932, kJapanese), NLP_RC_OK);  // う
    const std::string first = std::string("\0\0\x06", 3) + "\x0E\x44\x81\x44\x82\x0F";
    const std::string second = std::string("\0\0\x04", 3) + "\x0E\x44\x83\x0F";
    std::string bytes;
    uint8_t more = 0;
    EXPECT_EQ(ListIn(h, 8, 930, kJapanese, &bytes, &more), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(more, 1);
    EXPECT_EQ(ListIn(h, 9, 930, kJapanese, &bytes, &more), NLP_RC_FULL);
    EXPECT_EQ(bytes, first);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(ListIn(h, 16, 930, kJapanese, &bytes, &more), NLP_RC_OK);
    EXPECT_EQ(bytes, first + second);
    EXPECT_EQ(more, 0);
}

// The fields stored with a word under a double-byte code page come back as
// the caller gave them; the second list as stored.
TEST_F(CodePageListTest, TheFieldsOfAWordAddedUnderADoubleBytePageFetchAsGiven) {
    WordData data;
    data.list = "abc";
    data.pair = "xy";
    data.secondList = "\x82\xA4";
    const uint8_t h = Create(PathOf("fields.adb"), kJapanese);
    ASSERT_EQ(AddIn(h, "\x82\xA0", 932, kJapanese, data), NLP_RC_OK);
    NlpWordRecord record{};
    const std::string word = "\x82\xA0";
    record.text = word.data();
    record.length = static_cast<uint16_t>(word.size());
    std::vector<uint8_t> answer(512, 0);
    NlpRequest request = In(MakeRequest(NLP_FN_GET_STORED_DATA, handle_), 932, kJapanese);
    request.inputForm = NLP_FORM_WORD_LIST;
    request.words = &record;
    request.wordCount = 1;
    request.fetchOption = 1;
    request.dictCount = 1;
    request.dicts[0] = h;
    request.output = answer.data();
    request.outputSize = static_cast<uint32_t>(answer.size());
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    ASSERT_EQ(request.count, 1u);
    auto text = [&](size_t lengthAt, size_t addressAt) {
        const uint16_t n = get16le(answer.data() + lengthAt);
        return n == 0 ? std::string() : std::string(reinterpret_cast<const char*>(getPtr(answer.data() + addressAt)), n);
    };
    EXPECT_EQ(text(offsetof(AddendaEntryData, listLength), offsetof(AddendaEntryData, list)), "abc");
    EXPECT_EQ(text(offsetof(AddendaEntryData, pairedWordLength), offsetof(AddendaEntryData, pairedWord)), "xy");
    EXPECT_EQ(text(offsetof(AddendaEntryData, secondListLength), offsetof(AddendaEntryData, secondList)), "\x82\xA4");
}

// In a Korean UCS-2 session a Korean dictionary's words are pairs and an
// English one's letter codes: each is written back as its own, whichever
// dictionary the session used last.
TEST_F(CodePageListTest, EachDictionaryOfAUcs2SessionWritesItsWordsAsTheyWereBuilt) {
    const uint8_t korean = Create(PathOf("korean.adb"), kKorean);
    const uint8_t english = Create(PathOf("english.adb"), 6011);
    const std::string ga = Ucs2({0xAC00});
    const std::string walk = Ucs2({'w', 'a', 'l', 'k'});
    ASSERT_EQ(AddIn(korean, ga, NLP_CCSID_UCS2, kKorean), NLP_RC_OK);
    ASSERT_EQ(AddIn(english, walk, NLP_CCSID_UCS2, kKorean), NLP_RC_OK);
    for (int round = 0; round < 2; ++round) {
        for (const auto& [handle, word] : {std::pair{korean, ga}, std::pair{english, walk}}) {
            std::string listed;
            ASSERT_EQ(ListIn(handle, 256, NLP_CCSID_UCS2, kKorean, &listed), NLP_RC_OK);
            EXPECT_EQ(RecordWords(listed), std::vector<std::string>{word}) << "round " << round;
            const std::string path = PathOf("saved" + std::to_string(handle) + ".add");
            ASSERT_EQ(SaveTextIn(handle, path, NLP_CCSID_UCS2, kKorean), NLP_RC_OK);
            const std::string text = ReadText(path);
            EXPECT_EQ(text.substr(text.find('\n') + 1), word + Ucs2({0x0A})) << "round " << round;
        }
        // The other dictionary's word built last.
        ASSERT_EQ(AddIn(korean, ga, NLP_CCSID_UCS2, kKorean), NLP_RC_DUPLICATE);
    }
}

}  // namespace
}  // namespace nlp::test
