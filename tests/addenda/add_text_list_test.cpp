// Text word lists through NlpEntry: the save as text (code 23) and the
// import of the open request (code 9), field by field, with hyphenated
// written forms, long values over several lines, raw bytes and CR LF line
// ends; one golden file; the save options; what a text list cannot carry.
#include "user_dict_fixture.h"

#include "addenda/add_text_list.h"
#include "dict/dict_format.h"

namespace nlp::test {
namespace {

// Sends user dictionaries through save and open and compares what comes back. The usual path
// creates a binary dictionary, adds words with their WordData, saves it with column 2 as a text
// list, opens that under a second handle and checks what Words and Fetch give. Other tests write
// the text by hand, so the import is tried without a save before it.
class TextListTest : public UserDictTest {
protected:
    // Saves a new binary dictionary of these words as the text list `name`
    // and opens that; answers the text list's handle.
    uint8_t SaveAndReopen(const std::vector<std::string>& words, const std::vector<WordData>& data,
                          const std::string& name) {
        const uint8_t h = Create(PathOf(name + ".adb"));
        EXPECT_EQ(Add(h, words, data), NLP_RC_OK);
        EXPECT_EQ(Save(h, PathOf(name + ".add"), 2), NLP_RC_OK);
        EXPECT_EQ(Close(h), NLP_RC_OK);
        uint8_t list = 0;
        EXPECT_EQ(Open(PathOf(name + ".add"), &list), NLP_RC_OK);
        return list;
    }
};

bool SameData(const WordData& a, const WordData& b) {
    return a.attribute == b.attribute && a.form == b.form && a.pair == b.pair && a.list == b.list &&
           a.secondList == b.secondList && a.raw == b.raw;
}

// The expected side is what the binary dictionary answers, not the literal of the case, so a value
// that Add itself may tidy, such as "india , juliet", does not count as a difference made by the
// text list.
TEST_F(TextListTest, EveryFieldReadsBackAsSaved) {
    std::string raw;
    // 224 bytes, 0x20 to 0xFF. The line end, 0x0A, lies below the range; a value that holds it
    // refuses the save.
    for (int b = 0x20; b < 0x100; ++b) raw += static_cast<char>(b);
    // WordData is filled in the order attribute, form, pair, list, second list, raw. The raw value
    // "[list]lima" starts with a keyword and is still carried, unlike "x [list]y" further down.
    // The long list has 100 + 1 + 150 = 251 bytes, far past the 80 columns of the golden file.
    const struct {
        const char* what;
        std::string word;
        WordData data;
    } cases[] = {
        {"attribute", "alpha", {1, "", "", "", "", ""}},
        {"list", "bravo", {0, "", "", "one two,three", "", ""}},
        {"paired word", "charlie", {0, "", "delta", "", "", ""}},
        {"second list", "echo", {0, "", "", "", "x y", ""}},
        {"raw bytes", "foxtrot", {0, "", "", "", "", raw}},
        {"everything", "golf", {1, "", "hotel", "india , juliet", "kilo", "[list]lima"}},
        {"a long list over several lines", "mike", {0, "", "", std::string(100, 'n') + " " + std::string(150, 'o'), "", ""}},
        {"a hyphenated written form", "foot-ball", {0, "", "", "sport", "", ""}},
        {"a written form that is not the word", "colour", {0, "color", "", "", "", ""}},
    };
    std::vector<std::string> words;
    std::vector<WordData> data;
    for (const auto& c : cases) {
        words.push_back(c.word);
        data.push_back(c.data);
    }
    const uint8_t h = Create(PathOf("fields.adb"));
    ASSERT_EQ(Add(h, words, data), NLP_RC_OK);
    ASSERT_EQ(Save(h, PathOf("fields.add"), 2), NLP_RC_OK);
    const std::string text = ReadText(PathOf("fields.add"));
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, kAddLineLimit) << text.substr(start, end - start);
    }
    uint8_t list = 0;
    ASSERT_EQ(Open(PathOf("fields.add"), &list), NLP_RC_OK);
    EXPECT_EQ(Slot(list).kind, kKindAdd);
    EXPECT_EQ(Slot(list).languageId, 6011) << "from the header line";
    for (const auto& c : cases) {
        // The dictionary is keyed by the word without hyphens and keeps the hyphenated spelling as
        // the form: "foot-ball" is fetched as "football".
        std::string key = c.word;
        key.erase(std::remove(key.begin(), key.end(), '-'), key.end());
        const Fetched saved = Fetch({h}, key, 1, 4096);
        const Fetched read = Fetch({list}, key, 1, 4096);
        ASSERT_EQ(read.status, NLP_RC_OK) << c.what;
        EXPECT_TRUE(SameData(saved.data, read.data)) << c.what << ": [" << read.data.list << "] [" << read.data.form
                                                     << "]";
    }
    // Checks the literal as well, since the comparison above would also hold if both dictionaries
    // had lost the hyphen.
    EXPECT_EQ(Fetch({list}, "football", 1).data.form, "foot-ball");
    // The imported list saved again is the same file.
    ASSERT_EQ(Save(list), NLP_RC_OK);
    EXPECT_EQ(ReadText(PathOf("fields.add")), text);
}

// An entry whose data pass any fixed batch the save might read entries in
// is written whole, as a binary file and as a text list, among small ones.
TEST_F(TextListTest, AnEntryOfNearlySixtyFourKilobytesIsSavedWhole) {
    WordData large;
    // 60000 raw bytes and 3000 of list make 63000, below the 65536 of 16 bits. The running
    // alphabet lets a misplaced piece show, which one repeated letter would not.
    for (int i = 0; i < 60000; ++i) large.raw += static_cast<char>('a' + i % 26);
    large.list = std::string(3000, 'l');
    const uint8_t h = Create(PathOf("large.adb"));
    ASSERT_EQ(Add(h, {"apple", "large", "zoo"}, {WordData{}, large, WordData{}}), NLP_RC_OK);
    for (const auto& [name, column] : {std::pair{"large-copy.adb", 1}, std::pair{"large.add", 2}}) {
        ASSERT_EQ(Save(h, PathOf(name), static_cast<uint16_t>(column)), NLP_RC_OK) << name;
        uint8_t copy = 0;
        ASSERT_EQ(Open(PathOf(name), &copy), NLP_RC_OK) << name;
        // The small words on both sides show that the large one neither cuts off nor repeats its
        // neighbours.
        EXPECT_EQ(Words(copy), (std::vector<std::string>{"apple", "large", "zoo"})) << name;
        const Fetched f = Fetch({copy}, "large", 1, 70000);
        ASSERT_EQ(f.status, NLP_RC_OK) << name;
        EXPECT_TRUE(f.data.raw == large.raw && f.data.list == large.list) << name;
        ASSERT_EQ(Close(copy), NLP_RC_OK);
    }
}

TEST_F(TextListTest, AGoldenFile) {
    WordData cat;
    cat.attribute = 1;
    cat.list = "animal pet";
    WordData ice;
    ice.pair = "glace";
    // Two bytes, 0x01 and 'z': the hex escape stops at z, which is no hex digit. A letter from a
    // to f in its place would be drawn into the escape.
    ice.raw = "\x01z";
    WordData longer;
    longer.list = std::string(60, 'a') + " " + std::string(30, 'b');
    const uint8_t h = Create(PathOf("golden.adb"));
    ASSERT_EQ(Add(h, {"ice-cream", "Cat", "zebra", "long"}, {ice, cat, WordData{}, longer}), NLP_RC_OK);
    ASSERT_EQ(Save(h, PathOf("golden.add"), 2), NLP_RC_OK);
    // "long" stands alone, as its 91-byte list does not fit behind it. The next line takes 2
    // blanks, 6 for "[list]", 60 a's, a blank and 11 b's, which is 80 columns; the 19 b's left
    // over follow "[more]". The cut falls inside the run of b's, so the import has to join the
    // pieces without a blank.
    const std::string expected =
        "QAV v1.0 t4-us english\n"
        "Cat [selected] [list]animal pet\n"
        "ice-cream [pairs]glace [data]\x01z\n"
        "long\n"
        "  [list]" + std::string(60, 'a') + " " + std::string(11, 'b') + "\n"
        "  [more]" + std::string(19, 'b') + "\n"
        "zebra\n";
    EXPECT_EQ(ReadText(PathOf("golden.add")), expected);
}

TEST_F(TextListTest, HandWrittenListsWithCrLfTabsAndLooseSyntax) {
    // Loose spellings that the import accepts: a tab before a keyword, two blanks inside a value,
    // an indented line that carries on the word above, an unknown keyword, a keyword with no
    // value, an empty line. The words are not in order either; Words gives them sorted.
    const std::string lines[] = {
        "QAV v1.0 t4-us english",
        "walrus\t[list]tusk  whiskers [pairs]morse",
        "  [more]x",
        "\t[alt]seal",
        "otter [unknown]text [form]Ot-ter",
        "puffin [data]",
        "",
        "heron [selected]",
    };
    std::string lf;
    std::string crlf;
    for (const std::string& line : lines) {
        lf += line + "\n";
        // Same lines, other line end, so both files must give the same answers; a CR left on the
        // line could end up in a value such as the pair "morsex".
        crlf += line + "\r\n";
    }
    WriteBytes(PathOf("lf.add"), lf);
    WriteBytes(PathOf("crlf.add"), crlf);
    uint8_t a = 0;
    uint8_t b = 0;
    ASSERT_EQ(Open(PathOf("lf.add"), &a), NLP_RC_OK);
    ASSERT_EQ(Open(PathOf("crlf.add"), &b), NLP_RC_OK);
    EXPECT_EQ(Words(a), (std::vector<std::string>{"heron", "otter", "puffin", "walrus"}));
    for (uint8_t h : {a, b}) {
        const Fetched walrus = Fetch({h}, "walrus", 1);
        EXPECT_EQ(walrus.data.list, "tusk whiskers") << "cleaned: one blank between items";
        EXPECT_EQ(walrus.data.pair, "morsex") << "[more] goes on in the field before it";
        EXPECT_EQ(walrus.data.secondList, "seal");
        const Fetched otter = Fetch({h}, "otter", 1);
        EXPECT_EQ(otter.data.form, "Ot-ter");
        EXPECT_EQ(otter.data.list, "") << "text after the word that no keyword starts is no section";
        EXPECT_EQ(Fetch({h}, "heron", 1).data.attribute, 1);
        // `used` equal to the size of the fixed struct means that no field bytes follow it.
        EXPECT_EQ(Fetch({h}, "puffin", 1).used, sizeof(AddendaEntryData)) << "an empty value is no field";
    }
}

TEST_F(TextListTest, EntriesTheImportCannotTakeAreCounted) {
    const std::string huge(70000, 'v');
    // Two entries are refused and "fine" comes twice, yet the answer is partial: a refused entry
    // outranks a duplicate. The rest is still imported. In the next file the duplicate stands
    // alone and decides the answer.
    WriteBytes(PathOf("refused.add"), "QAV v1.0 t4-us english\n" + std::string(70, 'w') +
                                          "\nfine\nbig [list]" + huge + "\nfine\nlast\n");
    uint8_t h = 0;
    EXPECT_EQ(Open(PathOf("refused.add"), &h), NLP_RC_PARTIAL) << "a word of 70 bytes, a field of 70000";
    EXPECT_EQ(Words(h), (std::vector<std::string>{"fine", "last"}));
    WriteBytes(PathOf("twice.add"), "QAV v1.0 t4-us english\nfine\nfine\n");
    EXPECT_EQ(Open(PathOf("twice.add"), &h), NLP_RC_DUPLICATE);
    WriteBytes(PathOf("bad.add"), "QAX v1.0 t4-us english\nfine\n");
    EXPECT_NE(Open(PathOf("bad.add"), &h), NLP_RC_OK) << "no magic";
}

TEST_F(TextListTest, ValuesATextListCannotCarryRefuseTheSave) {
    const uint8_t h = Create(PathOf("uncarried.adb"));
    WordData lineEnd;
    // Written out, the value would break the line, and "b" at the start of the next one would read
    // back as a new word.
    lineEnd.raw = "a\nb";
    ASSERT_EQ(Add(h, {"one"}, {lineEnd}), NLP_RC_OK);
    EXPECT_EQ(Save(h, PathOf("uncarried.add"), 2), NLP_RC_BAD_FORMAT);
    EXPECT_FALSE(std::filesystem::exists(PathOf("uncarried.add")));
    // Removed first, or the next save would be refused because of "one" and prove nothing about
    // "two".
    ASSERT_EQ(Delete(h, {"one"}), NLP_RC_OK);
    WordData keyword;
    // Read back, the blank and "[list]" inside the value would start a new field and leave only
    // "x" as the data.
    keyword.raw = "x [list]y";
    ASSERT_EQ(Add(h, {"two"}, {keyword}), NLP_RC_OK);
    EXPECT_EQ(Save(h, PathOf("uncarried.add"), 2), NLP_RC_BAD_FORMAT);
    EXPECT_EQ(Save(h, PathOf("binary.adb"), 1), NLP_RC_OK) << "a binary file carries anything";
}

TEST_F(TextListTest, SaveOptions) {
    const uint8_t h = Create(PathOf("opts.adb"));
    ASSERT_EQ(Add(h, {"word"}), NLP_RC_OK);
    // Column picks binary (1) or text (2); row picks the family, 0 for adb and add, 2 for stw, 3
    // for abb and abr; language 0xFFFF leaves the language alone. The German case has to stay
    // last: it changes the language of the slot, and the successful cases before it expect 6011.
    const struct {
        const char* what;
        std::string name;
        uint16_t column;
        uint16_t row;
        uint16_t language;
        uint16_t status;
        uint8_t kind;  // of the file written
    } cases[] = {
        {"own name, binary", "", 0, 0, 0xFFFF, NLP_RC_OK, kKindAdb},
        {"text under a new name", "opts.add", 2, 0, 0xFFFF, NLP_RC_OK, kKindAdd},
        {"text of row 2", "opts.stw", 2, 2, 0xFFFF, NLP_RC_OK, kKindStw},
        {"binary of row 3", "opts.abb", 1, 3, 0xFFFF, NLP_RC_OK, kKindAbb},
        {"text of row 3", "opts.abr", 2, 3, 0xFFFF, NLP_RC_OK, kKindAbr},
        {"a change of kind without a name", "", 2, 0, 0xFFFF, NLP_RC_BAD_NAME, 0},
        {"row 4", "x.adb", 0, 4, 0xFFFF, NLP_RC_NULL_ARG, 0},
        {"column 3", "x.adb", 3, 0, 0xFFFF, NLP_RC_NULL_ARG, 0},
        {"an unknown language", "x.adb", 0, 0, 4321, NLP_RC_NULL_ARG, 0},
        {"a new language", "german.add", 2, 0, 4841, NLP_RC_OK, kKindAdd},
    };
    for (const auto& c : cases) {
        const std::string path = c.name.empty() ? PathOf("opts.adb") : PathOf(c.name);
        EXPECT_EQ(Save(h, c.name.empty() ? "" : path, c.column, c.row, c.language), c.status) << c.what;
        if (c.status != NLP_RC_OK) continue;
        if (c.name.empty()) {
            // The file under its own name is still open as `h`, so its bytes are read instead of
            // opening it a second time; byte 17 of the header holds the kind.
            const std::vector<uint8_t> file = ReadBytes(path);
            EXPECT_EQ(file[17], c.kind) << c.what;
            continue;
        }
        uint8_t opened = 0;
        ASSERT_EQ(Open(path, &opened), NLP_RC_OK) << c.what;
        EXPECT_EQ(Slot(opened).kind, c.kind) << c.what;
        EXPECT_EQ(Slot(opened).languageId, c.language == 0xFFFF ? 6011 : c.language) << c.what;
        EXPECT_EQ(Words(opened), std::vector<std::string>{"word"}) << c.what;
        EXPECT_EQ(Close(opened), NLP_RC_OK);
    }
    EXPECT_EQ(ReadText(PathOf("german.add")), "QAV v1.0 t4-german\nword\n");
    // No language is passed here, so 4841 can only come from the German save before it. The header
    // keeps it in bytes 14 and 15, low byte first.
    ASSERT_EQ(Save(h, PathOf("german.adb"), 1), NLP_RC_OK);
    EXPECT_EQ(get16le(ReadBytes(PathOf("german.adb")).data() + 14), 4841) << "the slot keeps its new language";
    EXPECT_EQ(Save(9), NLP_RC_BAD_DICT);
    uint8_t list = 0;
    // Uses the list that the second case wrote; this is the counterpart of the case that asks for
    // text without a name.
    ASSERT_EQ(Open(PathOf("opts.add"), &list), NLP_RC_OK);
    EXPECT_EQ(Save(list, "", 1), NLP_RC_BAD_NAME) << "a text list as binary needs a name";
}

}  // namespace
}  // namespace nlp::test
