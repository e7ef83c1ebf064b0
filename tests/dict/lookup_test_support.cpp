// The lookup tests' fixture (lookup_test_support.h).
#include "lookup_test_support.h"

#include <cstring>

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/lookup_index.h"

namespace nlp::test {

using namespace nlp::tools;

// Puts back the process-wide lookup switches a test may have changed, so that the next test starts
// with no user search and the exact index on.
void LookupTest::TearDown() {
    DicSetUserSearch(nullptr);
    DicEnableExactIndexForTest(true);
    DictTest::TearDown();
}

BuiltDictionary LookupTest::OpenBuilt(const DictRecipe& recipe) {
    BuiltDictionary built = BuildDictionary(recipe);
    OpenBuilt(built);
    return built;
}

// The assertion returns from this function only: after a failed open, handle_of_built_ keeps its
// earlier value and the recipe overload still hands back its image.
void LookupTest::OpenBuilt(const BuiltDictionary& built) {
    const std::string path = Put("lookup.dic", built);
    OpenRecord record{};
    ASSERT_EQ(Open(path, &record), NLP_RC_OK);
    handle_of_built_ = record.handle;
}

void LookupTest::CloseBuilt() { ASSERT_EQ(Close(handle_of_built_), NLP_RC_OK); }

EngineRequest& LookupTest::Request() { return WrdSessionRequest(Session()); }

WordEngine& LookupTest::Engine() { return *Request().engine; }

// The work word's three forms share e.forms, kWordBufferSize apart. Length and case pattern are
// zeroed before the codes are appended one by one; refolding from position 0 then comes before the
// any-capital bit, which is derived from the initial and inside bits.
void LookupTest::SetWord(const std::string& spelling, uint32_t statusWord) {
    EngineRequest& request = Request();
    WordEngine& e = Engine();
    list_[0] = handle_of_built_;
    request.dictList = list_;
    request.dictCount = 1;
    request.status = 0;
    e.slots = Session().dicts;
    e.listIndex = 0;
    e.descriptor = nullptr;
    e.record = nullptr;
    e.word = e.forms;
    e.folded = e.forms + kWordBufferSize;
    e.alphabet = e.forms + 2 * kWordBufferSize;
    e.length = 0;
    e.casePattern = 0;
    e.statusWord = statusWord;
    e.modeWord = 0;
    e.transformWord = 0;
    for (uint8_t code : Codes(spelling)) WrdAppendChar(code, request, false);
    WrdRefoldWord(0, e);
    if ((e.casePattern & (kCaseInitialCapital | kCaseCapitalInside)) != 0) e.casePattern |= kCaseAnyCapital;
    e.entriesDecoded = 0;
}

// The descriptor is set after SetWord, which clears it; set earlier, it would be lost.
bool LookupTest::Lookup(const std::string& spelling, DictDescriptor* descriptor) {
    SetWord(spelling);
    Engine().descriptor = descriptor;
    DicLookupWord(Engine().folded[0], Request());
    return Found();
}

bool LookupTest::Found() { return (Engine().statusWord & kStFound) != 0; }

// The section must hold the number of the block after it, known only once it is appended. It is
// therefore appended, patched and copied over itself: placed in block 5, it gets 6 at offset 22,
// and the append that follows supplies that block.
void AppendEngineSection(BuiltDictionary& built) {
    std::vector<uint8_t> section(32, 0);
    std::memcpy(section.data(), kEngineTag, sizeof kEngineTag);
    put16be(section.data() + 4, 1);   // the engine data follow in the next block
    put16be(section.data() + 24, 1);  // an engine is present
    const uint16_t block = built.AppendBlocks(section);
    put16be(section.data() + 22, static_cast<uint16_t>(block + 1));
    std::copy(section.begin(), section.end(), built.bytes.begin() + size_t{block} * built.blockSize);
    built.AppendBlocks({0xE0});
    built.Set16(hdr::kEngineSection, block);
}

}  // namespace nlp::test
