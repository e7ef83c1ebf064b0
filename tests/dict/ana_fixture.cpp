// The fixture of the lookup-service tests (ana_fixture.h).
#include "ana_fixture.h"

#include <cstring>

#include "base/bytes.h"
#include "services/lookup_services.h"
#include "tools/grammar_text.h"

namespace nlp::test {

using namespace nlp::tools;

namespace {

// EBCDIC letters lie in three separate runs, so each needs its own base: 0xD5 is 'J' + 4, an N. A
// byte outside the handled ranges shows as '?', which makes a wrong tag visible in a failed
// comparison.
char Ascii(uint8_t e) {
    if (e >= 0xC1 && e <= 0xC9) return static_cast<char>('A' + (e - 0xC1));
    if (e >= 0xD1 && e <= 0xD9) return static_cast<char>('J' + (e - 0xD1));
    if (e >= 0xE2 && e <= 0xE9) return static_cast<char>('S' + (e - 0xE2));
    if (e >= 0xF0 && e <= 0xF9) return static_cast<char>('0' + (e - 0xF0));
    if (e == 0x6D) return '_';
    if (e == 0x40) return ' ';
    return '?';
}

// A bounded reader over a result. Once ok turns false nothing sets it back, so callers may read
// several fields and test it once afterwards.
struct Cursor {
    const uint8_t* bytes{};
    uint32_t used{};
    uint32_t at = 0;
    bool ok = true;
    // Past the end it answers 0 and does not move, so a count read there is 0 and its loop does
    // not run.
    uint8_t Byte() {
        if (at >= used) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    uint16_t U16() {
        // The low byte is read in its own statement because the two operands of | have no fixed
        // order of evaluation.
        const uint8_t lo = Byte();
        return static_cast<uint16_t>(lo | Byte() << 8);
    }
    std::string Text(uint32_t n) {
        if (at + n > used) {
            ok = false;
            // Moving to the end keeps later reads from picking up bytes in the middle of a field
            // that was cut off.
            at = used;
            return "";
        }
        std::string s(reinterpret_cast<const char*>(bytes + at), n);
        at += n;
        return s;
    }
    std::string Counted() { return Text(Byte()); }
};

}  // namespace

GrammarRecipe SampleGrammar() {
    GrammarRecipe recipe;
    std::string error;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(tools::ReadGrammarFile(NLP_SAMPLE_GRAMMAR, &recipe, &error)) << error;
    return recipe;
}

std::string TagText(const uint8_t* tag, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && tag[i] != 0; ++i) s += Ascii(tag[i]);
    return s;
}

// Reads a counted word and a record count, then for each record 7 tag bytes, a class byte, two
// 16-bit numbers, counted forms and 4-byte values.
AnalysisResult ReadAnalysisResult(const uint8_t* bytes, uint32_t used) {
    AnalysisResult r;
    Cursor c{bytes, used};
    r.word = c.Counted();
    const uint8_t count = c.Byte();
    for (uint8_t i = 0; i < count && c.ok; ++i) {
        Analysis a;
        const std::string tag = c.Text(7);
        // The size is passed on because a failed read gives an empty string, of which no byte may
        // be looked at.
        a.tag = TagText(reinterpret_cast<const uint8_t*>(tag.data()), tag.size());
        a.cls = c.Byte();
        a.reserved = c.U16();
        a.key = c.U16();
        const uint8_t forms = c.Byte();
        for (uint8_t f = 0; f < forms && c.ok; ++f) a.forms.push_back(c.Counted());
        const uint8_t values = c.Byte();
        for (uint8_t v = 0; v < values && c.ok; ++v) a.values.push_back(c.Text(4));
        // A record cut off in the middle is dropped, so the list holds complete records.
        if (c.ok) r.records.push_back(a);
    }
    // Left-over bytes also count as an error. An output of 0 bytes is not whole, as even the
    // length of the word is missing.
    r.whole = c.ok && c.at == used;
    return r;
}

InfoResult ReadInfoResult(const uint8_t* bytes, uint32_t used) {
    InfoResult r;
    Cursor c{bytes, used};
    r.word = c.Counted();
    const uint8_t count = c.Byte();
    for (uint8_t i = 0; i < count && c.ok; ++i) {
        InfoRecord rec;
        const std::string tag = c.Text(7);
        rec.tag = TagText(reinterpret_cast<const uint8_t*>(tag.data()), tag.size());
        rec.cls = c.Byte();
        // Skips the 16-bit field that ReadAnalysisResult() keeps as reserved.
        c.U16();
        rec.ruleSet = c.U16();
        const uint8_t cells = c.Byte();
        for (uint8_t k = 0; k < cells && c.ok; ++k) {
            InfoCell cell;
            cell.cell = c.U16();
            const uint8_t forms = c.Byte();
            for (uint8_t f = 0; f < forms && c.ok; ++f) cell.forms.push_back(c.Counted());
            const uint8_t values = c.Byte();
            for (uint8_t v = 0; v < values && c.ok; ++v) cell.values.push_back(c.Text(4));
            // A cell that was cut off is added too, but the test after the loop then drops the
            // whole record.
            rec.cells.push_back(cell);
        }
        if (c.ok) r.records.push_back(rec);
    }
    r.whole = c.ok && c.at == used;
    return r;
}

// There is no count in front, so records are read until the bytes run out. Unlike the two readers
// above, an empty buffer is whole here and gives an empty list.
std::vector<RelatedRecord> ReadRelatedRecords(const uint8_t* bytes, uint32_t used, bool* whole) {
    std::vector<RelatedRecord> out;
    Cursor c{bytes, used};
    while (c.ok && c.at < used) {
        const uint8_t kind = c.Byte();
        const uint16_t length = c.U16();
        const std::string payload = c.Text(length);
        if (c.ok) out.push_back(RelatedRecord{kind, payload});
    }
    *whole = c.ok && c.at == used;
    return out;
}

void AnaTest::SetUp() {
    // Reset first: the session open installs what the user dictionaries give.
    AnaResetComponentsForTest();
    DictTest::SetUp();
    sample_ = OpenGrammar("sample.dic", SampleGrammar());
}

void AnaTest::TearDown() {
    AnaResetComponentsForTest();
    DictTest::TearDown();
}

// If the open fails the failure is recorded and the handle is what the record holds, 0 when
// nothing was filled in.
uint8_t AnaTest::OpenGrammar(const std::string& name, const GrammarRecipe& recipe) {
    Put(name, BuildGrammarDictionary(recipe));
    OpenRecord record{};
    EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK) << name;
    return record.handle;
}

NlpRequest AnaTest::Request(uint16_t function, Words& words, std::vector<uint8_t> handles, uint32_t size) {
    // Replaces the previous output, so a result must be read before the next request is made. The
    // filler lets untouched bytes be told from written zeros.
    output_.assign(size, 0xEE);
    // The request keeps pointers into words and output_, so both must stay in place until it has
    // been submitted.
    NlpRequest request = MakeRequest(function, handle_);
    request.codePage = 850;
    request.inputForm = NLP_FORM_WORD_LIST;
    request.words = words.records.data();
    request.wordCount = static_cast<uint16_t>(words.records.size());
    request.dictCount = static_cast<uint16_t>(handles.size());
    // At most 20 handles are copied, while dictCount above keeps the full number.
    for (size_t i = 0; i < handles.size() && i < 20; ++i) request.dicts[i] = handles[i];
    request.output = output_.data();
    request.outputSize = size;
    return request;
}

uint16_t AnaTest::Lookup(const std::string& word, AnalysisResult* result, uint32_t size) {
    Words words({word});
    NlpRequest request = Request(NLP_FN_LOOKUP, words, {sample_}, size);
    const uint16_t status = Submit(request);
    // Read whatever the status is, so that tests can look at the records left by a lookup that ran
    // out of room.
    if (result != nullptr) *result = ReadAnalysisResult(output_.data(), request.outputUsed);
    return status;
}

}  // namespace nlp::test
