// The word engine's own rules through its internal interface: the status
// map, the driver's refusal of unknown operations, the work word's limits
// (64 codes, 16 hyphen positions), the building of every character as
// WrdAppendChar takes it, and the case restoration of result output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/operations.h"
#include "dict/work_word.h"
#include "support/request_builder.h"
#include "text/codepage.h"

namespace nlp::test {
namespace {

// Checks the word engine below the public entry, calling its building, key and output routines
// directly on the session's engine request. The fixture opens a session with an active code page,
// and its helpers set by hand the engine fields that a build needs. Request and engine belong to
// the session and are used again by each call, so results have to be read or copied before the
// next one. Failures appear either as an EngineExit exception or, in quiet mode, as a flag and a
// status.
TEST(WordEngineStatusMap, MapsEngineStatusesAndEverythingElseTo86) {
    struct Case {
        uint16_t engine{}, status{};
    } cases[] = {
        {0, 73},    {1, 73},   {2, 39},   {3, 81},   {256, 87}, {257, 65},  {258, 62},  {266, 104},
        {513, 19},  {514, 11}, {515, 37}, {518, 93}, {520, 12}, {522, 86},  {519, 86},  {1029, 51},
        {1030, 58}, {69, 86},
    };
    // Status 69 stands for values with no entry of their own and gives the general 86, as 519 and
    // 522 do too.
    for (const Case& c : cases) EXPECT_EQ(WrdMapStatus(c.engine), c.status) << c.engine;
}

class WordEngineTest : public SessionTest {
protected:
    // The order matters: the base class opens the session that is looked up here, and the engine
    // converts bytes through the tables of the session's active code page.
    void SetUp() override {
        SessionTest::SetUp();
        session_ = SesLookup(handle_);
        ASSERT_NE(session_, nullptr);
        ASSERT_EQ(CpActivate(*session_, 850), NLP_RC_OK);
        ASSERT_NE(session_->currentCodePage, nullptr);
    }

    // Starts with an empty dictionary list. The request returned is the one that the session
    // holds, which is why Emit can pick it up again after Build.
    EngineRequest& Setup(uint8_t operation) {
        EngineRequest& request = WrdSetupRequest(operation, output_, sizeof output_, session_->dicts, 0, nullptr,
                                                 *session_);
        return request;
    }

    // Builds the work word of `text` with `operation`; answers the engine
    // status.
    uint16_t Build(const std::string& text, uint8_t operation = WRD_OP_DEHYPHENATE) {
        record_ = NlpWordRecord{};
        // The record only points to the text, so the copy is kept in a member that outlives the
        // call.
        text_ = text;
        record_.text = text_.c_str();
        record_.length = static_cast<uint16_t>(text_.size());
        EngineRequest& request = Setup(operation);
        request.words = &record_;
        request.wordCount = 1;
        // WrdBuildWord is called without the driver, so the record, its index, the status word and
        // the join mode are set here.
        WordEngine& e = *request.engine;
        e.record = &record_;
        e.recordIndex = 1;
        e.statusWord = 0;
        e.joinMode = ' ';
        request.status = 0;
        // The engine leaves a failed operation by throwing. The catch can stay empty because the
        // reason is also in the request's status, which is what the caller gets.
        try {
            WrdBuildWord(request);
        } catch (const EngineExit&) {
        }
        return request.status;
    }

    // Building the input first leaves its case pattern in the engine, and WrdEmitWord then applies
    // that pattern to the result. The operation is switched in between, so one build serves any
    // kind of output.
    std::string Emit(const std::string& input, const std::string& result, uint8_t operation, uint8_t caseMode = 0) {
        EXPECT_EQ(Build(input), 0);
        EngineRequest& request = *session_->engineRequest;
        WordEngine& e = *request.engine;
        request.operation = operation;
        e.suggestCaseMode = caseMode;
        WrdInitOutput(request);
        uint8_t codes[70];
        for (size_t i = 0; i < result.size(); ++i) {
            const char c = result[i];
            // Small letters are coded from 1 and capitals from 129, so "d" is 4 and "D" is 132:
            // the high bit tells them apart.
            codes[i] = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 1)
                       : c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 129)
                       : c == '~'             ? 58  // sharp s
                                              : 27;
        }
        request.count = 0;
        WrdEmitWord(codes, static_cast<uint32_t>(result.size()), false, request);
        EXPECT_EQ(request.count, 1);
        // The first byte is the length of the entry and the letters follow it.
        return std::string(reinterpret_cast<const char*>(output_ + 1), output_[0]);
    }

    NlpSession* session_ = nullptr;
    NlpWordRecord record_{};
    std::string text_;
    uint8_t output_[128] = {};
};

TEST_F(WordEngineTest, DriverRefusesUnknownOperations) {
    // Codes below 4 and code 7 skip the dictionary-list check; the others
    // need a list, and an empty one answers 12 first.
    for (uint8_t op : {uint8_t{2}, uint8_t{7}}) {
        EngineRequest& request = Setup(op);
        request.dictCount = 0;
        request.verifySwitch = 0;
        WrdRunOperation(request);
        EXPECT_EQ(WrdMapStatus(request.status), NLP_RC_BAD_FUNCTION) << int(op);
    }
    EngineRequest& request = Setup(17);
    WrdRunOperation(request);
    EXPECT_EQ(WrdMapStatus(request.status), NLP_RC_BAD_DICT_COUNT) << "an empty list is refused first";

    // With a list that passes, codes above 16 are refused.
    DictSlot& slot = session_->dicts[0];
    // Filled in by hand, with no file behind it: the open flag and a language are enough for the
    // list check to pass.
    slot.open = kSlotOpen;
    slot.languageIndex = 2;
    // Handles count from one, so 1 names the first slot.
    const uint8_t list[] = {1};
    EngineRequest& listed = WrdSetupRequest(17, output_, sizeof output_, session_->dicts, 1, list, *session_);
    WrdRunOperation(listed);
    EXPECT_EQ(WrdMapStatus(listed.status), NLP_RC_BAD_FUNCTION);
    // Put back before the session is closed, so that the made-up slot does not look like an open
    // dictionary.
    slot = DictSlot{};
}

TEST_F(WordEngineTest, WorkWordLimits) {
    EXPECT_EQ(Build(std::string(64, 'a')), 0);
    EXPECT_EQ(session_->engineRequest->engine->length, 64u);
    EXPECT_EQ(Build(std::string(65, 'a')), WRD_ST_WORD_TOO_LONG);
    // The record receives the engine's own status number, not the one mapped for the public entry.
    EXPECT_EQ(record_.status, WRD_ST_WORD_TOO_LONG);

    // The text has 18 letters and 17 hyphens, one more hyphen than the engine keeps.
    std::string pieces = "a";
    for (int i = 0; i < 17; ++i) pieces += "-b";
    EXPECT_EQ(Build(pieces), 0) << "the 17th hyphen is dropped, the word still builds";
    const WordEngine& e = *session_->engineRequest->engine;
    EXPECT_EQ(e.length, 18u);
    EXPECT_EQ(e.hyphenCount, 16);
    // A position is the number of letters before the hyphen, so the first is 1 and the sixteenth
    // is 16.
    EXPECT_EQ(e.hyphens[0], 1);
    EXPECT_EQ(e.hyphens[15], 16);

    // The status is shared with words that are too long, so it means "cannot be built" in both
    // cases.
    EXPECT_EQ(Build(""), WRD_ST_WORD_TOO_LONG) << "an empty word cannot be built";
    EXPECT_EQ(Build("Ab'9"), 0);
    // Each character adds its part: "A" the initial and the general capital flag, then "b", the
    // apostrophe and the digit one flag each. The reference `e` still holds after a new build
    // because the engine stays with the session.
    EXPECT_EQ(e.casePattern, kCaseInitialCapital | kCaseAnyCapital | kCaseLower | kCaseApostrophe | kCaseDigit);
    EXPECT_EQ(Build("aBc"), 0);
    EXPECT_EQ(e.casePattern, kCaseCapitalInside | kCaseAnyCapital | kCaseLower);
    EXPECT_EQ(e.folded[1], 2) << "the folded form is lower case";
}

// The work word as the building's rule gives it, a character at a time:
// a byte of the hyphen class records a hyphen position where hyphens are
// recorded (U+2010 is a part separator elsewhere), every other byte goes
// through the byte-to-code table into WrdAppendChar.
struct Built {
    std::vector<uint8_t> word, folded, hyphens;
    uint32_t casePattern = 0;
    bool found = false, separator = false;
    uint16_t status = 0;
    // Compares all fields, including any added later. A failed build leaves the word fields empty,
    // so two failures are equal when their statuses are.
    bool operator==(const Built&) const = default;
};

// Serves as the yardstick: it resets the engine, feeds one byte at a time and copies the outcome
// out, since the real build will overwrite the same fields.
Built BuiltByRule(EngineRequest& request, const std::string& text, bool hyphensHere, bool recordHyphens) {
    WordEngine& e = *request.engine;
    e.length = 0;
    e.casePattern = 0;
    e.hyphenCount = 0;
    // In quiet mode a failure is read from the found flag and the status, so no exception has to
    // be caught here.
    e.statusWord = kStQuiet;
    e.joinMode = 0;
    request.status = 0;
    const CodePageSlot* page = request.session->currentCodePage;
    for (unsigned char byte : text) {
        if ((e.statusWord & kStFound) != 0) break;
        const uint16_t symbol = page->symbolTable[byte];
        const bool hyphen = symbol == kInternalSeparator || symbol == kSymbolHyphen;
        if (hyphen && hyphensHere) {
            WrdAppendChar(kCodeHyphenMark, request, recordHyphens);
        } else {
            WrdAppendChar(symbol == kSymbolHyphen ? kCodeSeparator : page->toInternal[byte], request, recordHyphens);
        }
    }
    Built b;
    b.found = (e.statusWord & kStFound) != 0;
    b.status = request.status;
    if (!b.found && e.length != 0) {
        b.word.assign(e.word, e.word + e.length);
        // The folded form is worked out from the table here, not read from the engine, so that the
        // engine's own folding is checked against it.
        for (uint8_t code : b.word) b.folded.push_back(kCaseFold[code]);
        b.casePattern = e.casePattern;
        // A capital in either place implies the general flag, which is added once the word is
        // complete.
        if ((b.casePattern & (kCaseCapitalInside | kCaseInitialCapital)) != 0) b.casePattern |= kCaseAnyCapital;
        b.separator = (e.statusWord & kStHasSeparator) != 0;
        b.hyphens.assign(e.hyphens, e.hyphens + e.hyphenCount);
    } else if (!b.found) {
        b.found = true;  // an empty word cannot be built
        b.status = WRD_ST_WORD_TOO_LONG;
    }
    return b;
}

Built BuiltByEngine(EngineRequest& request) {
    const WordEngine& e = *request.engine;
    Built b;
    b.found = (e.statusWord & kStFound) != 0;
    b.status = request.status;
    if (!b.found && e.length != 0) {
        b.word.assign(e.word, e.word + e.length);
        b.folded.assign(e.folded, e.folded + e.length);
        b.casePattern = e.casePattern;
        b.separator = (e.statusWord & kStHasSeparator) != 0;
        b.hyphens.assign(e.hyphens, e.hyphens + e.hyphenCount);
        // A zero code closes both forms just behind the last letter and is not counted in the
        // length.
        EXPECT_EQ(e.word[e.length], 0);
        EXPECT_EQ(e.folded[e.length], 0);
        EXPECT_EQ(e.alphabet[0], 0) << "the alphabet form is cut";
    }
    return b;
}

TEST_F(WordEngineTest, EveryCharacterBuildsAsWrdAppendCharTakesIt) {
    struct Operation {
        uint8_t code{};
        uint8_t dictCount{};
        bool hyphensHere{}, recordHyphens{};
    } operations[] = {
        {WRD_OP_VERIFY, 1, false, false},
        {WRD_OP_DEHYPHENATE, 0, true, false},
        {WRD_OP_USER_UPDATE, 1, true, true},
    };
    int pages = 0;
    for (uint32_t codePage : {850u, 437u, 819u, 1252u, 1250u, 1251u, 1253u, 857u, 1257u}) {
        // A code page that cannot be activated is skipped; the count after the loops makes sure
        // that at least three were really tested.
        if (CpActivate(*session_, codePage) != NLP_RC_OK) continue;
        ++pages;
        for (const Operation& op : operations) {
            for (int byte = 1; byte < 256; ++byte) {
                const char c = static_cast<char>(byte);
                // The byte is tried alone, at the end, between letters, doubled, and as the 63rd
                // character of a text of 64, close to the limit of the work word.
                const std::string texts[] = {std::string(1, c), std::string("a") + c, std::string("A") + c + "b",
                                             std::string("x") + c + c + "Y",
                                             std::string(62, 'q') + c + "Z"};
                for (const std::string& text : texts) {
                    record_ = NlpWordRecord{};
                    text_ = text;
                    record_.text = text_.c_str();
                    record_.length = static_cast<uint16_t>(text_.size());
                    EngineRequest& request = Setup(op.code);
                    request.dictCount = op.dictCount;
                    request.words = &record_;
                    request.wordCount = 1;
                    WordEngine& e = *request.engine;
                    // Cleared so that no language or compound setting left in the engine can
                    // affect the comparison.
                    e.languageIndex = 0;
                    e.compoundFlags = 0;
                    const Built expected = BuiltByRule(request, text, op.hyphensHere, op.recordHyphens);
                    // The rule-based build used the same engine, so the record, join mode, status
                    // word and status are set afresh before the real one.
                    e.record = &record_;
                    e.recordIndex = 1;
                    e.joinMode = 0;
                    e.statusWord = kStQuiet;
                    request.status = 0;
                    WrdBuildWord(request);
                    const Built built = BuiltByEngine(request);
                    ASSERT_TRUE(built == expected) << "code page " << codePage << ", operation " << int(op.code)
                                                   << ", byte " << byte << ", text of " << text.size();
                }
            }
        }
    }
    EXPECT_GE(pages, 3);
    ASSERT_EQ(CpActivate(*session_, 850), NLP_RC_OK);
}

TEST_F(WordEngineTest, PreparedWordsIgnoreTheLastOperation) {
    ASSERT_EQ(Build("foot-ball"), 0) << "a dehyphenation records the hyphen";
    EXPECT_EQ(session_->engineRequest->engine->length, 8u);
    NlpWordRecord record{};
    const std::string text = "foot-ball";
    record.text = text.c_str();
    record.length = static_cast<uint16_t>(text.size());
    uint32_t length = 0;
    // Room for 64 codes and the closing zero.
    uint8_t word[70] = {}, folded[70] = {};
    ASSERT_EQ(WrdPrepareWord(&length, word, folded, nullptr, session_->dicts, &record, 1, 0, nullptr, *session_),
              NLP_RC_OK);
    // The same text gave 8 codes when dehyphenated. Here its hyphen takes a place in the word, at
    // index 4, so the operation that ran before must not shape the result.
    EXPECT_EQ(length, 9u) << "the hyphen-minus stays a part separator";
    EXPECT_EQ(word[4], kCodeSeparator);
    EXPECT_EQ(word[9], 0);
    const std::string longer(65, 'a');
    record.text = longer.c_str();
    record.length = 65;
    EXPECT_EQ(WrdPrepareWord(&length, word, folded, nullptr, session_->dicts, &record, 1, 0, nullptr, *session_),
              NLP_RC_PARTIAL);
}

// A byte becomes two codes, each a half-byte plus one, which keeps zero free to end the word: 0xA0
// gives 11 and 1. Turning the key back must also undo the swapped pair, so that 3 and 9 become
// 0x82 again.
TEST_F(WordEngineTest, NibbleKeysRoundTrip) {
    WordEngine& e = *session_->engineRequest->engine;
    const uint8_t bytes[] = {0x82, 0xA0, 0x93, 0x0F};
    std::memcpy(e.word, bytes, 4);
    e.length = 4;
    EXPECT_EQ(WrdToNibbleKey(e), NLP_RC_OK);
    ASSERT_EQ(e.length, 8u);
    const uint8_t key[] = {3, 9, 11, 1, 10, 4, 1, 16};  // 9 3 swapped to 3 9
    EXPECT_EQ(std::memcmp(e.word, key, 8), 0);
    EXPECT_EQ(std::memcmp(e.folded, key, 8), 0);
    uint8_t back[8] = {};
    EXPECT_EQ(WrdFromNibbleKey(e.word, e.length, back), 4u);
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);

    // 19 bytes would need 38 codes.
    std::memset(e.word, 0x41, 19);
    e.length = 19;
    EXPECT_EQ(WrdToNibbleKey(e), NLP_RC_NOT_FOUND) << "38 codes are too many for a key";
}

TEST_F(WordEngineTest, ResultOutputRestoresTheInputsCase) {
    struct Case {
        const char* what{};
        const char* input{};
        const char* result{};
        uint8_t operation{}, caseMode{};
        const char* written{};
    } cases[] = {
        {"initial capital", "Dgo", "dog", WRD_OP_SUGGEST, 0, "Dog"},
        {"all capitals", "DGO", "dog", WRD_OP_SUGGEST, 0, "DOG"},
        {"lower case", "dgo", "dog", WRD_OP_SUGGEST, 0, "dog"},
        {"an entry in its own mixed case", "mcdonlad", "McDonald", WRD_OP_SUGGEST, 0, "McDonald"},
        {"own case under all capitals", "MCDONLAD", "McDonald", WRD_OP_SUGGEST, 0, "McDonald"},
        {"case mode 1 lower-cases", "dgo", "Dog", WRD_OP_SUGGEST, 1, "dog"},
        {"case mode 2 capitalises without lower case", "DGO", "dog", WRD_OP_SUGGEST, 2, "DOG"},
        {"sharp s in capitals", "STRASE", "stra~e", WRD_OP_DEHYPHENATE, 0, "STRASSE"},
        {"hyphenation keeps the rest", "ABC", "abc", WRD_OP_HYPHENATE, 0, "Abc"},
    };
    // An entry with capitals inside keeps its own case even for an input in all capitals. The
    // sharp s has no single capital here, so it is written "SS" and the word grows from six
    // letters to seven. Hyphenation restores just the first capital, hence "Abc".
    for (const Case& c : cases) EXPECT_EQ(Emit(c.input, c.result, c.operation, c.caseMode), c.written) << c.what;
}

TEST_F(WordEngineTest, ResultOutputStopsAtTheEndOfTheRoom) {
    ASSERT_EQ(Build("abcdefghijklmnop"), 0);
    EngineRequest& request = *session_->engineRequest;
    request.outputSize = 16;  // room 12
    // The fill comes before WrdInitOutput, so a zero found later was written by the engine, and a
    // byte that still has the pattern was left alone.
    std::memset(output_, 0xEE, sizeof output_);
    WrdInitOutput(request);
    const WordEngine& e = *request.engine;
    bool full = false;
    try {
        WrdEmitWord(e.word, e.length, false, request);
    } catch (const EngineExit& exit) {
        full = exit.status == WRD_ST_OUTPUT_FULL;
    }
    EXPECT_TRUE(full);
    // The room of 12 holds the length byte and 11 letters; the other 5 of the 16 are not written.
    EXPECT_EQ(output_[0], 11) << "the length counts what was written";
    EXPECT_EQ(output_[12], 0) << "the last four bytes stay zero";
    // The first byte behind the area of 16 still has the fill pattern.
    EXPECT_EQ(output_[16], 0xEE);
}

}  // namespace
}  // namespace nlp::test
