// The token recognisers and the per-language handlers through NlpEntry
// (NLP_FN_TOKENIZE_FULL) and the token accessors: numbers, amounts,
// ordinals, Roman numerals, dates, times, telephone numbers, contractions,
// elisions, slash compounds and the hyphen joiners, in code page 850 and
// (dates, times, numbers) in UCS-2. The word operations the hyphen joiners
// ask are replaced by doubles that know a small word list.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/session.h"
#include "nlp.h"
#include "support/request_builder.h"
#include "tables/elision_lists.h"
#include "text/codepage.h"
#include "tokenise/language_handlers.h"
#include "tokenise/post_process.h"
#include "tokenise/recognisers.h"
#include "tokens/token_properties.h"
#include "tokens/token_store.h"

namespace nlp::test {
namespace {

// The language ids go into NlpRequest::languageId and, through TokHandlerIndex, choose the row of
// the handler table. The same text is therefore run under several languages below: the handlers
// differ in which recognisers they use and in how they treat hyphens, slashes and apostrophes.
constexpr uint16_t kUsEnglish = 6011;
constexpr uint16_t kBritish = 5991;
constexpr uint16_t kGerman = 4841;
constexpr uint16_t kFrench = 7013;
constexpr uint16_t kItalian = 9771;
constexpr uint16_t kCatalan = 3820;
constexpr uint16_t kCp850 = 850;
constexpr char kCent = '\xbd';   // the cent sign in code page 850

// ---- Doubles of the word operations -----------------------------------------

// The words the double's dictionary knows; records joined by a dropped
// hyphen (group flags 0xc0) are one word.
std::set<std::string> g_known;
// Both counters are set to zero in SetUp, and again inside a test that runs more than one text. A
// count of zero is how a test shows that the joiner settled a hyphen without asking the word
// operations.
int g_verifyCalls = 0;
int g_dehyphenateCalls = 0;
std::map<std::string, std::string> g_respellings;   // dehyphenation: joined word -> new spelling
uint32_t g_fullBelow = 0;                            // dehyphenation answers 76 below this capacity
// The dictionary numbers of the latest verification. SetUp does not clear it, so it says something
// only after a verification within the same test.
std::vector<uint8_t> g_lastDicts;

// Turns the word records back into the words a dictionary would look up. The records inter, with
// the dropped-hyphen flag, and national give the one word "international" with members {0, 1};
// without the flag they give two words with members {0} and {1}. The flag on the last record
// changes nothing, as no record follows it. A request without words gives one empty word that has
// no members.
std::vector<std::string> Groups(const NlpRequest& request, std::vector<std::vector<size_t>>* members) {
    // There is an open word from the start, because the loop appends to words.back() and
    // members->back() before it decides whether the next record begins a new word.
    std::vector<std::string> words(1);
    members->assign(1, {});
    for (size_t i = 0; i < request.wordCount; ++i) {
        const NlpWordRecord& record = request.words[i];
        words.back().append(record.text, record.length);
        members->back().push_back(i);
        if (record.groupFlags == kPartDroppedHyphen && i + 1 < request.wordCount) continue;
        if (i + 1 < request.wordCount) {
            words.emplace_back();
            members->emplace_back();
        }
    }
    return words;
}

// Stands in for the verification: it looks up each group in g_known and answers NLP_RC_OK only
// when all of them are there. The joiner can also read the answer for a single word from the
// record statuses, so with only "ab" known, the words ab and cd give OK on the first record,
// NOT_FOUND on the second and NOT_FOUND as the result.
uint16_t FakeVerify(NlpSession&, NlpRequest& request, int form) {
    ++g_verifyCalls;
    EXPECT_EQ(form, 1);
    EXPECT_EQ(request.function, NLP_FN_VERIFY);
    // The list is copied, since the request belongs to the caller and may be gone when the test
    // looks at it.
    g_lastDicts.assign(request.dicts, request.dicts + request.dictCount);
    std::vector<std::vector<size_t>> members;
    std::vector<std::string> words = Groups(request, &members);
    bool all = true;
    for (size_t g = 0; g < words.size(); ++g) {
        const uint16_t status = g_known.count(words[g]) != 0 ? NLP_RC_OK : NLP_RC_NOT_FOUND;
        all &= status == NLP_RC_OK;
        // The status goes to every record of the group, not just the first: records joined by a
        // dropped hyphen are found or not found together.
        for (size_t i : members[g]) request.words[i].status = status;
    }
    return all ? NLP_RC_OK : NLP_RC_NOT_FOUND;
}

// Stands in for the dehyphenation: it joins the record texts without hyphens and writes the new
// spelling where g_respellings has one, else the joined word itself. The two outcomes have
// different return codes, NLP_RC_SPELLING_CHANGED and NLP_RC_OK, and both leave a word in the
// output.
uint16_t FakeDehyphenate(NlpSession&, NlpRequest& request) {
    ++g_dehyphenateCalls;
    EXPECT_EQ(request.function, NLP_FN_DEHYPHENATE);
    // This comes after the call was counted, so an attempt with too small a buffer is counted as
    // well. The test of the growing buffer relies on that.
    if (request.outputSize < g_fullBelow) return NLP_RC_FULL;
    std::string joined;
    for (size_t i = 0; i < request.wordCount; ++i) joined.append(request.words[i].text, request.words[i].length);
    auto it = g_respellings.find(joined);
    const std::string& word = it != g_respellings.end() ? it->second : joined;
    // The result is a two-byte length, high byte first, followed by the letters. "Zucker" gives 0,
    // 6 and six letters, with outputUsed 8. As the high byte is fixed at zero, the double can
    // serve words of at most 255 bytes.
    request.output[0] = 0;
    request.output[1] = static_cast<uint8_t>(word.size());
    std::memcpy(request.output + 2, word.data(), word.size());
    request.outputUsed = static_cast<uint32_t>(word.size() + 2);
    return it != g_respellings.end() ? NLP_RC_SPELLING_CHANGED : NLP_RC_OK;
}

// ---- Handlers that prepare a case before the language's own -------------------

// Gives every lone full stop of the sentence NLP_TPROP_ABBREVIATION (once per
// run), then hands over to the United States English handler.
bool g_stopsMarked = false;

// The marking has to happen once, on the first call of a run, because the walk calls this handler
// again for later tokens. Marking again would put back the property that the real handler has just
// taken off a full stop. A test must set g_stopsMarked to false before each run.
uint16_t MarkFullStopsThenUsEnglish(TokenId* current, TokenId* first, TokenId* last, uint32_t row,
                                    TokHandlerContext& context, NlpSession& session) {
    for (TokenId t = *first; !g_stopsMarked && t != 0; t = TokChainNext(session, t)) {
        TokenNode node;
        TokText text;
        // The text is read as characters and not as bytes, so that the size of one and the symbol
        // test mean the same in a two-byte code page.
        if (TokLoad(session, t, &node) && node.kind == NLP_TOK_KIND_TEXT && TokReadChars(session, t, &text) &&
            text.chars.size() == 1 && text.Symbol(0) == kSymFullStop) {
            EXPECT_EQ(TokAddProperty(session, t, NLP_TPROP_ABBREVIATION, NLP_TPROP_ABBREV_KNOWN, kTokAddLast), NLP_RC_OK);
        }
        // The end test stands after the work, so the last token of the sentence is examined too,
        // and the loop does not run on into the next sentence of the chain.
        if (t == *last) break;
    }
    g_stopsMarked = true;
    return TokHandleUsEnglish(current, first, last, row, context, session);
}

// The Italian handler with the property link of the line end after the
// current token broken while it runs (mended afterwards).
uint16_t BreakLineEndThenItalian(TokenId* current, TokenId* first, TokenId* last, uint32_t row,
                                 TokHandlerContext& context, NlpSession& session) {
    // The id of the line end is fetched before the handler runs, since the handler may join tokens
    // and move *current, after which the chain would no longer lead from there to the same node.
    const TokenId lineEnd = TokChainNext(session, *current);
    TokenNode node;
    // Only a line end that directly follows the current token is damaged. On other tokens the
    // handler runs on an untouched chain, so the failure can come only from the join across the
    // line end.
    const bool breaks = TokLoad(session, lineEnd, &node) && node.kind == NLP_TOK_KIND_LINE_END;
    const TokenId kept = node.firstProperty;
    if (breaks) {
        node.firstProperty = 0xFFFE;   // no node of the area
        TokStore(session, lineEnd, node);
    }
    const uint16_t status = TokHandleItalian(current, first, last, row, context, session);
    // The node is loaded afresh before the link is mended. Storing the copy taken earlier would
    // undo whatever the handler changed in the other fields of the node.
    if (breaks && TokLoad(session, lineEnd, &node)) {
        node.firstProperty = kept;
        TokStore(session, lineEnd, node);
    }
    return status;
}

// The United States English handler put in its row by a test: the walk
// then calls it on every text token and joins each slash on reaching it.
uint16_t UsEnglishAsATestHandler(TokenId* current, TokenId* first, TokenId* last, uint32_t row,
                                 TokHandlerContext& context, NlpSession& session) {
    return TokHandleUsEnglish(current, first, last, row, context, session);
}

// Runs `body` on a thread with a 1 MiB stack, as a host's worker may have.
void OnSmallStack(const std::function<void()>& body) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1u << 20), 0);
    pthread_t thread;
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // pthread_create takes; the body travels through the void pointer instead.
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    // Only the address of `body` is handed over, not a copy. That is sound because the thread is
    // joined before this function returns, so the function object outlives its use.
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// ---- Fixture ------------------------------------------------------------------

// One token of the chain as a host sees it.
struct Tok {
    // The node id in the token area. Two runs that build the same nodes in the same order give the
    // same ids, which the comparison of the walk with the language's own handler uses.
    uint16_t id{};
    std::string text;   // ASCII, also for UCS-2 input
    std::map<uint16_t, uintptr_t> props;   // the first value of each code
    std::map<uint16_t, int> counts;        // how often each code is there
    std::string chain;   // every property after the component links, first to last
    // Asks for presence and not for the value, because many properties are mere flags with the
    // value 0.
    bool Has(uint16_t code) const { return props.count(code) != 0; }
};

// What a case expects of one token: the properties it has (with their
// values where given, -1 = any) and those it has not.
using Props = std::map<uint16_t, long>;
using Codes = std::vector<uint16_t>;

// Run is the way in for most tests: it builds word records, submits them as one request, checks
// the status against expectedStatus_ and reads the text tokens of the resulting chain into Tok
// values. Expect puts one case on top of that. The tests at the end go round Run and work on the
// token pool directly through OpenPool.
class RecognisersTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        g_known.clear();
        g_respellings.clear();
        g_verifyCalls = g_dehyphenateCalls = 0;
        g_fullBelow = 0;
        // The word operations are replaced for the process and not for one session, so TearDown
        // has to put the real ones back. It resets the language handlers for the same reason,
        // which also covers a test that ended early on a failed assertion.
        TokSetWordOpsForTest(TokWordOps{FakeVerify, FakeDehyphenate});
        output_.assign(32768, 0);
    }
    void TearDown() override {
        TokResetWordOpsForTest();
        TokResetLanguageHandlersForTest();
        SessionTest::TearDown();
    }

    // An empty token pool in `area`, in code page 850, for recognisers
    // called on tokens made by hand.
    static void OpenPool(NlpSession& session, std::vector<uint8_t>& area) {
        // The assertions here leave only this function, not the test that called it, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(CpActivate(session, kCp850), NLP_RC_OK);
        ASSERT_EQ(CpSelect(session, kCp850), NLP_RC_OK);
        // The order matters: the area is given its memory first, then made the active one, and
        // only then is the pool set up in it. The session works directly in the vector's memory,
        // so the caller must not resize the vector while it uses the tokens.
        SesSetTokenArea(session, kTokenAreaA, area.data(), static_cast<uint32_t>(area.size()));
        session.activeArea = &session.areaA;
        ASSERT_EQ(TokInitPool(session), NLP_RC_OK);
    }

    // The codes of the token's properties, first to last, as a host reads them.
    std::vector<uint16_t> CodesOf(TokenId token) const {
        std::vector<uint16_t> codes;
        ForEachProperty(handle_, token, [&](uint16_t code, uintptr_t) { codes.push_back(code); });
        return codes;
    }

    // Tokenises the lines (a line end between two) and answers the text
    // tokens of every sentence.
    std::vector<Tok> Run(const std::vector<std::string>& lines, uint16_t language = kUsEnglish,
                         uint16_t codePage = kCp850, uint16_t dictCount = 0) {
        // Set before anything else, since the reading of the answer in Ascii depends on it just as
        // the writing of the input does.
        ucs2_ = codePage == NLP_CCSID_UCS2;
        texts_.clear();
        std::vector<NlpWordRecord> records;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string bytes;
            for (char c : lines[i]) {
                // A UCS-2 character is written high byte first, so an ASCII letter becomes a zero
                // byte and then the letter: "a/b" takes six bytes.
                if (ucs2_) bytes.push_back('\0');
                bytes.push_back(c);
            }
            // Each text is held through a pointer of its own, because the records keep raw
            // addresses into it. A short std::string stores its characters inside the object, so
            // growing a vector of plain strings would move them and leave the earlier records
            // pointing at freed memory.
            texts_.push_back(std::make_unique<std::string>(bytes));
            NlpWordRecord text{};
            text.text = texts_.back()->data();
            text.length = static_cast<uint16_t>(bytes.size());
            text.kind = 1;
            records.push_back(text);
            // A line end is put between lines but not after the last one: the lines "inter-" and
            // "national" become three records, of kinds 1, 2 and 1.
            if (i + 1 < lines.size()) {
                // The length 2 has to be given here, as the literal begins with a zero byte and
                // would otherwise be taken for an empty string.
                texts_.push_back(std::make_unique<std::string>(ucs2_ ? std::string("\0\n", 2) : "\n"));
                NlpWordRecord end{};
                end.text = texts_.back()->data();
                end.length = static_cast<uint16_t>(texts_.back()->size());
                end.kind = 2;
                records.push_back(end);
            }
        }
        NlpRequest request = MakeRequest(NLP_FN_TOKENIZE_FULL, handle_);
        request.codePage = codePage;
        request.languageId = language;
        request.inputForm = NLP_FORM_TEXT;
        request.words = records.data();
        request.wordCount = static_cast<uint16_t>(records.size());
        request.output = output_.data();
        request.outputSize = static_cast<uint32_t>(output_.size());
        request.dictCount = dictCount;
        // The dictionaries are numbered from 1, so a count of 2 lists 1 and 2. A count of 0 means
        // that there is nothing to ask about an uncertain hyphen.
        for (uint16_t d = 0; d < dictCount; ++d) request.dicts[d] = static_cast<uint8_t>(d + 1);
        status_ = Submit(request);
        // Kept after the call so that a test can read the error module and line the call left in
        // the request.
        lastRequest_ = request;
        // A successful run ends with NLP_RC_END, the default of expectedStatus_, and not with
        // NLP_RC_OK. A test that wants a failure sets the member first and puts it back before its
        // next good run.
        EXPECT_EQ(status_, expectedStatus_);
        std::vector<Tok> tokens;
        // The limit of 500 text tokens ends the loop if a damaged chain leads back to one of its
        // own text tokens; the test then fails on its contents rather than hanging.
        for (uint16_t t = request.chainId; t != 0 && tokens.size() < 500;) {
            uint16_t kind = 0;
            NlpGetTokenType(handle_, t, &kind);
            // Sentence and line-end tokens are passed over, so indexes in the tests count text
            // tokens only.
            if (kind == 1) tokens.push_back(Read(t));
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return tokens;
    }

    std::string Ascii(const uint8_t* bytes, size_t length) const {
        std::string out;
        for (size_t i = 0; i < length; ++i) {
            // In UCS-2 the letter is the second byte of each pair, so only bytes at odd offsets
            // are kept: 0, a, 0, b gives "ab". The length passed in is in bytes for both kinds of
            // code page.
            if (!ucs2_ || i % 2 == 1) out.push_back(static_cast<char>(bytes[i]));
        }
        return out;
    }

    // Collects what a host can learn of a token through the accessors, copied into a Tok. The
    // properties are recorded in three ways, since some tests want a value, some the number of
    // repeats and some the exact order.
    Tok Read(uint16_t token) {
        Tok tok{token, {}, {}, {}, {}};
        char buffer[512] = {};
        uint16_t length = 0;
        NlpGetTokenLen(handle_, token, 255, &length);
        NlpGetString(handle_, token, buffer, sizeof buffer, 255);
        tok.text = Ascii(reinterpret_cast<const uint8_t*>(buffer), std::min<size_t>(length, sizeof buffer));
        ForEachProperty(handle_, token, [&](uint16_t code, uintptr_t value) {
            // Component links name the nodes a compound was made from. They are left out so that a
            // test can list the properties of a compound without knowing those ids.
            if (code == NLP_TPROP_COMPONENT) return;
            // A code can be there more than once, as with the position of each slash; the first
            // one in the chain gives the value, and the count shows the rest.
            if (tok.props.count(code) == 0) tok.props[code] = value;
            ++tok.counts[code];
            char shown[16];
            std::snprintf(shown, sizeof shown, "%s%x:", tok.chain.empty() ? "" : " ", code);
            tok.chain += shown;
            // For a text block the value is an address, which may differ between two runs with
            // equal results. Writing out the text makes the chains comparable; other values are
            // shown as decimal numbers.
            tok.chain += code == NLP_TPROP_JOINED_TEXT || code == NLP_TPROP_LAST_PART ? BlockText(value)
                                                                                      : std::to_string(value);
        });
        return tok;
    }

    // The text a text-block property names.
    std::string Block(const Tok& tok, uint16_t code) const {
        auto it = tok.props.find(code);
        if (it == tok.props.end()) return "<none>";
        return BlockText(it->second);
    }

    std::string BlockText(uintptr_t value) const {
        // The value of a text-block property is the address of the block. The block holds a
        // pointer to the text and directly after it, at offset sizeof(uintptr_t), the length in
        // bytes as a 16-bit number.
        const auto* block = reinterpret_cast<const uint8_t*>(value);
        const auto* text = reinterpret_cast<const uint8_t*>(getPtr(block));
        return Ascii(text, get16le(block + sizeof(uintptr_t)));
    }

    // Each token as "text{code:value ...}" with its whole chain of
    // properties, a text block as its text.
    static std::vector<std::string> Shown(const std::vector<Tok>& tokens) {
        std::vector<std::string> out;
        for (const Tok& tok : tokens) out.push_back(tok.text + "{" + tok.chain + "}");
        return out;
    }

    static std::vector<uint16_t> Ids(const std::vector<Tok>& tokens) {
        std::vector<uint16_t> out;
        for (const Tok& tok : tokens) out.push_back(tok.id);
        return out;
    }

    // Answers the first token with that text, or null. The pointer leads into the vector passed
    // in, so the vector must be a named one that stays alive, not the temporary result of Run.
    static const Tok* Find(const std::vector<Tok>& tokens, const std::string& text) {
        for (const Tok& tok : tokens) {
            if (tok.text == text) return &tok;
        }
        return nullptr;
    }

    static std::vector<std::string> Texts(const std::vector<Tok>& tokens) {
        std::vector<std::string> out;
        for (const Tok& tok : tokens) out.push_back(tok.text);
        return out;
    }

    // Checks one token of a one-line text against a case.
    void Expect(const std::string& input, const std::string& token, const Props& present, const Codes& absent,
                uint16_t language = kUsEnglish, uint16_t codePage = kCp850) {
        // Only the token named by the case is checked, so the text around it, such as "paid" or
        // "call", can be there to give context without being described.
        std::vector<Tok> tokens = Run({input}, language, codePage);
        const Tok* tok = Find(tokens, token);
        ASSERT_NE(tok, nullptr) << input << ": no token " << token;
        for (const auto& [code, value] : present) {
            ASSERT_TRUE(tok->Has(code)) << input << ": missing 0x" << std::hex << code;
            // A negative value means that the property must be there but its value does not
            // matter. This is why Props holds signed numbers although the properties themselves
            // are unsigned.
            if (value >= 0) {
                EXPECT_EQ(tok->props.at(code), static_cast<uintptr_t>(value)) << input << std::hex << " 0x" << code;
            }
        }
        for (uint16_t code : absent) EXPECT_FALSE(tok->Has(code)) << input << ": has 0x" << std::hex << code;
    }

    std::vector<uint8_t> output_;
    std::vector<std::unique_ptr<std::string>> texts_;
    bool ucs2_ = false;
    uint16_t status_ = 0;
    uint16_t expectedStatus_ = NLP_RC_END;
    NlpRequest lastRequest_{};
};

struct Case {
    std::string input;
    std::string token;
    Props present;
    Codes absent;
};

// ---- Numbers and amounts ---------------------------------------------------------

TEST_F(RecognisersTest, NumbersAreReadWithGroupsDecimalsAndRanges) {
    // Positions count from 1: the point of "1,234.56" is its sixth character, and the marks divide
    // it into three groups. A grouping fault, as in "1,00" or "1234,567", leaves a number with an
    // extra mark on it. In a range the groups and decimals are those of the first number:
    // "1.5-2-3" has 2 groups and the decimal position 2. If a later part is no number, as in
    // "1-2-3a", nothing of the parts before it remains.
    const Case cases[] = {
        {"1,234.56", "1,234.56", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_DECIMAL_POS, 6}, {NLP_TPROP_GROUPS, 3}}, {NLP_TPROP_BAD_GROUPING}},
        {"1,000", "1,000", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_GROUPS, 2}}, {NLP_TPROP_BAD_GROUPING, NLP_TPROP_DECIMAL_POS}},
        {"1,00", "1,00", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_BAD_GROUPING, 0}}, {}},
        {"1234,567", "1234,567", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_BAD_GROUPING, 0}}, {}},
        {"1234", "1234", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_GROUPS, 1}}, {NLP_TPROP_BAD_GROUPING}},
        {"10-20", "10-20", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_RANGE, 0}, {NLP_TPROP_GROUPS, 1}}, {}},
        {"1.2.3", "1.2.3", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_BAD_GROUPING, 0}}, {}},
        {"10-2a", "10-2a", {}, {NLP_TPROP_NUMBER, NLP_TPROP_RANGE, NLP_TPROP_GROUPS}},
        {"1.5-2-3", "1.5-2-3", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_RANGE, 0}, {NLP_TPROP_DECIMAL_POS, 2}, {NLP_TPROP_GROUPS, 2}}, {}},
        {"1-2-3a", "1-2-3a", {}, {NLP_TPROP_NUMBER, NLP_TPROP_RANGE}},
    };
    for (const Case& c : cases) Expect(c.input, c.token, c.present, c.absent);
}

TEST_F(RecognisersTest, LongChainOfRangesNeedsNoDeepStack) {
    // The text has 20001 digits and 20000 hyphens, 40001 bytes, which still fits the 16-bit length
    // of a word record. On a stack of 1 MiB, one nested call for each hyphen would have about 52
    // bytes to live in, so reading the parts by recursion would overflow.
    std::string text = "1";
    for (int i = 0; i < 20000; ++i) text += "-1";
    std::vector<Tok> tokens;
    OnSmallStack([&] { tokens = Run({text}); });
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_TRUE(tokens[0].Has(NLP_TPROP_NUMBER));
    // One range property stands for the whole chain; it is not added again at each hyphen.
    EXPECT_EQ(tokens[0].counts[NLP_TPROP_RANGE], 1);
    EXPECT_EQ(tokens[0].props[NLP_TPROP_GROUPS], 1u);
}

TEST_F(RecognisersTest, CommaDecimalLanguagesSwapTheMarks) {
    // In German the point groups and the comma begins the decimals, so "1.000,5" has its decimal
    // mark at position 6. The English spelling "1,234.56" is still taken as a number there, but
    // with bad grouping.
    Expect("1.000,5", "1.000,5", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_DECIMAL_POS, 6}, {NLP_TPROP_GROUPS, 3}},
           {NLP_TPROP_BAD_GROUPING}, kGerman);
    Expect("1,234.56", "1,234.56", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_BAD_GROUPING, 0}}, {}, kGerman);
    Expect("1.000,5", "1.000,5", {}, {NLP_TPROP_NUMBER}, 4839);   // Swiss German reads no numbers
}

TEST_F(RecognisersTest, DollarAmountsCountTheDecimalsFromTheSign) {
    // The dollar sign is position 1, so the point in "$12.5" is at 4, where the bare number would
    // have it at 3. Cents are odd unless there are exactly two digits after the point: one digit
    // and three digits are both marked, and an amount without decimals is not.
    const Case cases[] = {
        {"paid $12.5", "$12.5", {{NLP_TPROP_DOLLARS, 0}, {NLP_TPROP_AMOUNT, 0}, {NLP_TPROP_ODD_CENTS, 0}, {NLP_TPROP_DECIMAL_POS, 4}}, {}},
        {"paid $12.50", "$12.50", {{NLP_TPROP_DOLLARS, 0}, {NLP_TPROP_AMOUNT, 0}, {NLP_TPROP_DECIMAL_POS, 4}}, {NLP_TPROP_ODD_CENTS}},
        {"paid $1,000", "$1,000", {{NLP_TPROP_DOLLARS, 0}, {NLP_TPROP_GROUPS, 2}}, {NLP_TPROP_ODD_CENTS, NLP_TPROP_DECIMAL_POS}},
        {"paid $12.505", "$12.505", {{NLP_TPROP_ODD_CENTS, 0}}, {}},
    };
    for (const Case& c : cases) Expect(c.input, c.token, c.present, c.absent);
    Expect("paid $12.5", "$12.5", {}, {NLP_TPROP_DOLLARS}, kBritish);   // amounts are United States only
}

TEST_F(RecognisersTest, CentSignJoinsTheNumberBeforeIt) {
    // The sign is taken into the token of the number even across a space. The spelling of the
    // joined token then includes that space, and the property for a spaced sign tells the two
    // forms apart.
    std::vector<Tok> tokens = Run({std::string("50") + kCent + " and 7 " + kCent});
    EXPECT_EQ(Texts(tokens), (std::vector<std::string>{std::string("50") + kCent, "and", std::string("7 ") + kCent}));
    EXPECT_TRUE(tokens[0].Has(NLP_TPROP_AMOUNT) && tokens[0].Has(NLP_TPROP_CENTS));
    EXPECT_FALSE(tokens[0].Has(NLP_TPROP_SPACED_SIGN));
    EXPECT_TRUE(tokens[2].Has(NLP_TPROP_CENTS) && tokens[2].Has(NLP_TPROP_SPACED_SIGN));

    tokens = Run({std::string("x ") + kCent});
    EXPECT_EQ(tokens.size(), 2u) << "no number before it";
    EXPECT_FALSE(tokens[1].Has(NLP_TPROP_CENTS));
}

TEST_F(RecognisersTest, OrdinalSuffixesMustFitTheNumber) {
    // A wrong suffix does not stop the token from being an ordinal; it adds a second property. 11,
    // 12 and 13 take th, so "11st" is bad while "21st" is good. A lone d is the short form of nd
    // and rd, hence good after 2 and 3 and bad after 1 and 4. The digit count covers all that
    // stands before the suffix, marks included: 5 for "1,000th". In "1,00th" the suffix fits, but
    // the grouping does not.
    const Case cases[] = {
        {"21st", "21st", {{NLP_TPROP_ORDINAL, 0}, {NLP_TPROP_ORDINAL_DIGITS, 2}}, {NLP_TPROP_BAD_ORDINAL, NLP_TPROP_SHORT_ORDINAL}},
        {"22nd", "22nd", {{NLP_TPROP_ORDINAL, 0}}, {NLP_TPROP_BAD_ORDINAL}},
        {"23RD", "23RD", {{NLP_TPROP_ORDINAL, 0}}, {NLP_TPROP_BAD_ORDINAL}},
        {"13th", "13th", {{NLP_TPROP_ORDINAL, 0}}, {NLP_TPROP_BAD_ORDINAL}},
        {"11st", "11st", {{NLP_TPROP_ORDINAL, 0}, {NLP_TPROP_BAD_ORDINAL, 0}}, {}},
        {"12nd", "12nd", {{NLP_TPROP_BAD_ORDINAL, 0}}, {}},
        {"21th", "21th", {{NLP_TPROP_BAD_ORDINAL, 0}}, {}},
        {"2d", "2d", {{NLP_TPROP_ORDINAL, 0}, {NLP_TPROP_SHORT_ORDINAL, 0}}, {NLP_TPROP_BAD_ORDINAL}},
        {"3d", "3d", {{NLP_TPROP_SHORT_ORDINAL, 0}}, {NLP_TPROP_BAD_ORDINAL}},
        {"1d", "1d", {{NLP_TPROP_SHORT_ORDINAL, 0}, {NLP_TPROP_BAD_ORDINAL, 0}}, {}},
        {"4d", "4d", {{NLP_TPROP_SHORT_ORDINAL, 0}, {NLP_TPROP_BAD_ORDINAL, 0}}, {}},
        {"1,000th", "1,000th", {{NLP_TPROP_ORDINAL, 0}, {NLP_TPROP_ORDINAL_DIGITS, 5}}, {NLP_TPROP_BAD_ORDINAL}},
        {"1,00th", "1,00th", {{NLP_TPROP_BAD_ORDINAL, 0}}, {}},
        {"4s", "4s", {}, {NLP_TPROP_ORDINAL, NLP_TPROP_NUMBER}},
        {"4t", "4t", {}, {NLP_TPROP_ORDINAL, NLP_TPROP_NUMBER}},
    };
    for (const Case& c : cases) Expect(c.input, c.token, c.present, c.absent);
}

TEST_F(RecognisersTest, RomanNumeralsFollowTheStateMachine) {
    const struct {
        const char* text;
        bool roman;
    } cases[] = {{"MCMXCIX", true}, {"XIV", true},  {"MMXXIV", true}, {"XL", true},  {"CM", true},
                 {"MIM", false},    {"IIII", false}, {"VX", false},   {"IL", false}, {"DD", false}, {"XXXX", false}};
    for (const auto& c : cases) {
        std::vector<Tok> tokens = Run({c.text});
        ASSERT_EQ(tokens.size(), 1u) << c.text;
        EXPECT_EQ(tokens[0].Has(NLP_TPROP_ROMAN), c.roman) << c.text;
        // A word in capitals keeps this property whether or not it is a numeral as well, so a text
        // like "XIV" carries both.
        EXPECT_TRUE(tokens[0].Has(NLP_TPROP_ALL_CAPITALS)) << c.text;
    }
    EXPECT_FALSE(Run({"xiv"})[0].Has(NLP_TPROP_ROMAN)) << "lower case";
    EXPECT_TRUE(Run({"XIV"}, kFrench)[0].Has(NLP_TPROP_ROMAN)) << "every language with a handler";
    EXPECT_FALSE(Run({"XIV"}, 11438)[0].Has(NLP_TPROP_ROMAN)) << "the default row";
}

// ---- Dates, times, telephone numbers ----------------------------------------------

TEST_F(RecognisersTest, DatesTakeTheirFieldsFromTheLayout) {
    // The fields are month, day, year. Month and day are checked against fixed limits and not
    // against each other, so 2/30 passes while 1/32 has a bad day and 13/01 a bad month. With two
    // fields the second is a day if it can be one and else a year: "10-20" has a day at position
    // 4, "12/99" a year there. The separators must agree, which rules out "12/25-99". "10-20"
    // remains a number range besides being a date.
    const Case cases[] = {
        {"12/25/99", "12/25/99",
         {{NLP_TPROP_DATE, 0}, {NLP_TPROP_MONTH_POS, 1}, {NLP_TPROP_MONTH_LEN, 2}, {NLP_TPROP_DAY_POS, 4}, {NLP_TPROP_DAY_LEN, 2},
          {NLP_TPROP_YEAR_POS, 7}, {NLP_TPROP_YEAR_LEN, 2}},
         {NLP_TPROP_BAD_MONTH, NLP_TPROP_BAD_DAY}},
        {"13/01/99", "13/01/99", {{NLP_TPROP_DATE, 0}, {NLP_TPROP_BAD_MONTH, 0}}, {NLP_TPROP_BAD_DAY}},
        {"2/30/99", "2/30/99", {{NLP_TPROP_DATE, 0}, {NLP_TPROP_DAY_POS, 3}}, {NLP_TPROP_BAD_DAY}},
        {"1/32/1999", "1/32/1999", {{NLP_TPROP_BAD_DAY, 0}, {NLP_TPROP_YEAR_LEN, 4}}, {}},
        {"12/99", "12/99", {{NLP_TPROP_DATE, 0}, {NLP_TPROP_YEAR_POS, 4}, {NLP_TPROP_YEAR_LEN, 2}}, {NLP_TPROP_DAY_POS, NLP_TPROP_DAY_LEN}},
        {"10-20", "10-20", {{NLP_TPROP_DATE, 0}, {NLP_TPROP_DAY_POS, 4}, {NLP_TPROP_RANGE, 0}, {NLP_TPROP_NUMBER, 0}}, {}},
        {"12-25-1999", "12-25-1999", {{NLP_TPROP_DATE, 0}, {NLP_TPROP_YEAR_LEN, 4}}, {NLP_TPROP_RANGE}},
        {"12/25-99", "12/25-99", {}, {NLP_TPROP_DATE}},
        {"123/4/5", "123/4/5", {}, {NLP_TPROP_DATE}},
    };
    for (const Case& c : cases) Expect(c.input, c.token, c.present, c.absent);
}

TEST_F(RecognisersTest, TimesOfDayMarkHoursMinutesSecondsAndFractions) {
    // A fraction moves the fields: "12:30" is hour and minute, but "12:30.5" is minute 12, second
    // 30 and fraction 5, without an hour. A field out of range or too long, as in "12:75" and
    // "12:300", still leaves a time with a mark on the bad field. Four fields are no time, and
    // neither are two numbers with a point between them.
    const Case cases[] = {
        {"12:30", "12:30",
         {{NLP_TPROP_TIME, 0}, {NLP_TPROP_HOUR_POS, 1}, {NLP_TPROP_HOUR_LEN, 2}, {NLP_TPROP_MINUTE_POS, 4}, {NLP_TPROP_MINUTE_LEN, 2}},
         {NLP_TPROP_BAD_MINUTE, NLP_TPROP_SECOND_POS}},
        {"12:75", "12:75", {{NLP_TPROP_TIME, 0}, {NLP_TPROP_BAD_MINUTE, 0}}, {}},
        {"12:300", "12:300", {{NLP_TPROP_BAD_MINUTE, 0}}, {}},
        {"1:02:03", "1:02:03", {{NLP_TPROP_HOUR_LEN, 1}, {NLP_TPROP_MINUTE_POS, 3}, {NLP_TPROP_SECOND_POS, 6}, {NLP_TPROP_SECOND_LEN, 2}},
         {NLP_TPROP_FRACTION_POS}},
        {"12:30.5", "12:30.5",
         {{NLP_TPROP_MINUTE_POS, 1}, {NLP_TPROP_SECOND_POS, 4}, {NLP_TPROP_FRACTION_POS, 7}, {NLP_TPROP_FRACTION_LEN, 1}},
         {NLP_TPROP_HOUR_POS}},
        {"1:02:99", "1:02:99", {{NLP_TPROP_BAD_SECOND, 0}}, {}},
        {"12.30", "12.30", {{NLP_TPROP_NUMBER, 0}}, {NLP_TPROP_TIME}},
        {"1:2:3:4", "1:2:3:4", {}, {NLP_TPROP_TIME}},
    };
    for (const Case& c : cases) Expect(c.input, c.token, c.present, c.absent);
}

TEST_F(RecognisersTest, TelephoneNumbersWithAndWithoutAreaCodes) {
    // The shape is three digits and four, with three more in front for an area code. The slash is
    // accepted only after the area code, so "800/555-1234" matches and "800-555/1234" does not.
    // With brackets the separate tokens are joined into one, and a space after the closing bracket
    // becomes part of its text.
    const Case cases[] = {
        {"555-1234", "555-1234", {{NLP_TPROP_PHONE, 0}}, {NLP_TPROP_AREA_CODE, NLP_TPROP_DATE}},
        {"800-555-1234", "800-555-1234", {{NLP_TPROP_PHONE, 0}, {NLP_TPROP_AREA_CODE, 0}}, {}},
        {"800/555-1234", "800/555-1234", {{NLP_TPROP_PHONE, 0}, {NLP_TPROP_AREA_CODE, 0}}, {}},
        {"call (800) 555-1234", "(800) 555-1234", {{NLP_TPROP_PHONE, 0}, {NLP_TPROP_AREA_CODE, 0}}, {}},
        {"call (800)555-1234", "(800)555-1234", {{NLP_TPROP_AREA_CODE, 0}}, {}},
        {"5555-123", "5555-123", {}, {NLP_TPROP_PHONE}},
        {"800-555/1234", "800-555/1234", {}, {NLP_TPROP_PHONE}},
    };
    for (const Case& c : cases) Expect(c.input, c.token, c.present, c.absent);
    // Two digits in the brackets are no area code. The join must then leave all the pieces as they
    // were, while the local number is still recognised by itself.
    std::vector<Tok> tokens = Run({"call (80) 555-1234"});
    EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"call", "(", "80", ")", "555-1234"}));
    EXPECT_FALSE(tokens.back().Has(NLP_TPROP_AREA_CODE));
}

TEST_F(RecognisersTest, Ucs2TextIsRecognisedLikeSingleByteTextWithBytePositions) {
    // Positions and lengths are in bytes here. Character n begins at byte 2n - 1, so the day of
    // "12/25/99" moves from 4 to 7 and the year from 7 to 13, and a month of two digits has length
    // 4. Counts of groups are unchanged, but the digit count of an ordinal doubles to 4 as well.
    const Case cases[] = {
        {"12/25/99", "12/25/99",
         {{NLP_TPROP_DATE, 0}, {NLP_TPROP_MONTH_POS, 1}, {NLP_TPROP_MONTH_LEN, 4}, {NLP_TPROP_DAY_POS, 7}, {NLP_TPROP_YEAR_POS, 13}}, {}},
        {"13/01/99", "13/01/99", {{NLP_TPROP_BAD_MONTH, 0}}, {}},
        {"12:30.5", "12:30.5", {{NLP_TPROP_MINUTE_POS, 1}, {NLP_TPROP_SECOND_POS, 7}, {NLP_TPROP_FRACTION_POS, 13}}, {}},
        {"12:75", "12:75", {{NLP_TPROP_TIME, 0}, {NLP_TPROP_BAD_MINUTE, 0}, {NLP_TPROP_MINUTE_LEN, 4}}, {}},
        {"1,234.56", "1,234.56", {{NLP_TPROP_NUMBER, 0}, {NLP_TPROP_DECIMAL_POS, 11}, {NLP_TPROP_GROUPS, 3}}, {}},
        {"1,00", "1,00", {{NLP_TPROP_BAD_GROUPING, 0}}, {}},
        {"paid $12.5", "$12.5", {{NLP_TPROP_DOLLARS, 0}, {NLP_TPROP_ODD_CENTS, 0}, {NLP_TPROP_DECIMAL_POS, 7}}, {}},
        {"800-555-1234", "800-555-1234", {{NLP_TPROP_PHONE, 0}, {NLP_TPROP_AREA_CODE, 0}}, {}},
        {"21st", "21st", {{NLP_TPROP_ORDINAL, 0}, {NLP_TPROP_ORDINAL_DIGITS, 4}}, {NLP_TPROP_BAD_ORDINAL}},
    };
    for (const Case& c : cases) Expect(c.input, c.token, c.present, c.absent, kUsEnglish, NLP_CCSID_UCS2);
}

// Punctuation is joined, and words of capitals read as numerals, alike in
// UCS-2 and in a single-byte code page (where one character of each is
// told by other reads of it): the same tokens with the same property codes.
TEST_F(RecognisersTest, Ucs2PunctuationJoinsAndNumeralsAreThoseOfSingleByteText) {
    const char* const inputs[] = {
        "and/or then", "well-known fact", "one, two. three", "XIV and GNU", "the 1990's end",
        "pages 1-2", "it is so-", "a - b", "x/y/z", "IV-VI",
    };
    for (const char* input : inputs) {
        const std::vector<Tok> single = Run({input});
        const std::vector<Tok> wide = Run({input}, kUsEnglish, NLP_CCSID_UCS2);
        // This has to be an assertion that ends the test, because the loop below uses the same
        // index for both lists.
        ASSERT_EQ(Texts(wide), Texts(single)) << input;
        for (size_t i = 0; i < single.size(); ++i) {
            // The codes and how often each occurs are compared, but not the values, because
            // positions in UCS-2 are byte positions and differ from those of the single-byte run.
            EXPECT_EQ(wide[i].counts, single[i].counts) << input << ", token " << i;
        }
    }
}

// ---- Contractions, elisions, slash compounds -----------------------------------------

TEST_F(RecognisersTest, ContractionsAreSplitOffOrMarked) {
    // Most contractions become a token of their own that begins with the apostrophe and carries
    // the property. "don't" is the exception: it stays whole and is marked as a negation, since
    // cutting at its apostrophe would not give a word and a suffix.
    const struct {
        const char* input;
        std::vector<std::string> texts;
        size_t marked;        // the token with the property
        uint16_t code;
    } cases[] = {
        {"John's", {"John", "'s"}, 1, NLP_TPROP_CONTRACTION},
        {"we'll", {"we", "'ll"}, 1, NLP_TPROP_CONTRACTION},
        {"they're", {"they", "'re"}, 1, NLP_TPROP_CONTRACTION},
        {"I'M", {"I", "'M"}, 1, NLP_TPROP_CONTRACTION},
        {"don't", {"don't"}, 0, NLP_TPROP_NEGATION},
        {"1990's", {"1990", "'s"}, 1, NLP_TPROP_CONTRACTION},
    };
    for (const auto& c : cases) {
        std::vector<Tok> tokens = Run({c.input});
        ASSERT_EQ(Texts(tokens), c.texts) << c.input;
        EXPECT_TRUE(tokens[c.marked].Has(c.code)) << c.input;
        EXPECT_FALSE(tokens[0].Has(NLP_TPROP_CONTRACTION)) << c.input;
    }
    std::vector<Tok> tokens = Run({"John'x"});
    EXPECT_EQ(Texts(tokens), std::vector<std::string>{"John'x"});
    // An apostrophe with an unknown ending must leave no trace, neither a split nor a property.
    EXPECT_TRUE(tokens[0].props.empty());
    EXPECT_TRUE(Run({"1990's"})[0].Has(NLP_TPROP_NUMBER)) << "the number before the suffix is still a number";
}

TEST_F(RecognisersTest, ElisionsAreSplitFromTheWordAfterThem) {
    // The apostrophe stays with the elided word, so "l'homme" gives l' and homme. A split needs
    // the part before the apostrophe in the list of that language: x is not in the French one, and
    // the Catalan list has single letters only, so "qu'home" remains whole. In the comparison
    // below, two texts stand for a split.
    const struct {
        uint16_t language;
        const char* input;
        std::vector<std::string> texts;
    } cases[] = {
        {kFrench, "l'homme", {"l'", "homme"}},
        {kFrench, "Jusqu'ici", {"Jusqu'", "ici"}},
        {kFrench, "x'abc", {"x'abc"}},
        {kItalian, "dell'anno", {"dell'", "anno"}},
        {kItalian, "qualcun'altra", {"qualcun'", "altra"}},
        {kCatalan, "l'home", {"l'", "home"}},
        {kCatalan, "qu'home", {"qu'home"}},
        {kUsEnglish, "l'homme", {"l'homme"}},
    };
    for (const auto& c : cases) {
        std::vector<Tok> tokens = Run({c.input}, c.language);
        ASSERT_EQ(Texts(tokens), c.texts) << c.input;
        EXPECT_EQ(tokens[0].Has(NLP_TPROP_ELISION), c.texts.size() == 2) << c.input;
    }
}

TEST(LanguageHandlerRows, RowPastTheTableIsTheDefaultRow) {
    // An id with a row of its own comes back unchanged from the round trip. An unknown id, and an
    // index at or far beyond the number of rows, lead to the default row, so TokLanguageIdAt can
    // take an index that was never checked.
    EXPECT_EQ(TokLanguageIdAt(TokHandlerIndex(16077)), 16077);
    EXPECT_EQ(TokLanguageIdAt(TokHandlerIndex(11438)), kDefaultHandlerLanguage);
    EXPECT_EQ(TokLanguageIdAt(kLanguageHandlerRows), kDefaultHandlerLanguage);
    EXPECT_EQ(TokLanguageIdAt(9999), kDefaultHandlerLanguage);
}

TEST(ElisionLists, HaveTheirSizesAndAreSortedForTheSearch) {
    // The shortest and longest lengths are bounds for the part before the apostrophe; a row
    // outside them would break a search that first rules out words by length.
    const struct {
        const ElisionPrefix* rows;
        uint16_t count;
        uint16_t shortest;
        uint16_t longest;
    } lists[] = {{kFrenchElisions, 14, 1, 6}, {kItalianElisions, 53, 1, 7}, {kCatalanElisions, 6, 1, 1}};
    for (const auto& list : lists) {
        for (uint16_t i = 0; i < list.count; ++i) {
            EXPECT_GE(list.rows[i].length, list.shortest);
            EXPECT_LE(list.rows[i].length, list.longest);
            if (i == 0) continue;
            const ElisionPrefix& a = list.rows[i - 1];
            const ElisionPrefix& b = list.rows[i];
            // The comparison is strict, so a repeated row fails here just as one out of order
            // does. Order is by the letters, with a shorter prefix before a longer one that begins
            // with it.
            EXPECT_TRUE(std::lexicographical_compare(a.letters, a.letters + a.length, b.letters, b.letters + b.length));
        }
    }
}

TEST_F(RecognisersTest, SlashCompoundIsOneTokenSpelledWhole) {
    std::vector<Tok> tokens = Run({"and/or then"});
    ASSERT_EQ(Texts(tokens), (std::vector<std::string>{"and/or", "then"}));
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "and/or");
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_LAST_PART), "or");
    // Indexing the map adds a zero entry if the code is missing. Positions begin at 1, so a
    // missing property shows up as 0 against 4 and fails.
    EXPECT_EQ(tokens[0].props[NLP_TPROP_SLASH_POS], 4u);

    // Spaces around the slash prevent the join, and so does a language whose handler does not join
    // slashes.
    EXPECT_EQ(Texts(Run({"and / or"})), (std::vector<std::string>{"and", "/", "or"}));
    EXPECT_EQ(Texts(Run({"and/or"}, kFrench)), (std::vector<std::string>{"and", "/", "or"})) << "English only";
}

TEST_F(RecognisersTest, SplitsInsideAJoinStayOutsideIt) {
    // The elision inside the second half is split off, and the hyphen join is then not made at
    // all, where an English contraction only ends the compound early: the suffix 's remains a
    // token after it and the last part is John, not John's.
    EXPECT_EQ(Texts(Run({"grand-l'homme"}, kFrench)), (std::vector<std::string>{"grand", "-", "l'", "homme"}));

    std::vector<Tok> tokens = Run({"well-John's"});
    ASSERT_EQ(Texts(tokens), (std::vector<std::string>{"well-John", "'s"}));
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_LAST_PART), "John");
    EXPECT_TRUE(tokens[1].Has(NLP_TPROP_CONTRACTION));

    tokens = Run({"and/or's"});
    ASSERT_EQ(Texts(tokens), (std::vector<std::string>{"and/or", "'s"}));
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "and/or");
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_LAST_PART), "or");
    EXPECT_TRUE(tokens[1].Has(NLP_TPROP_CONTRACTION));
}

// A compound of several slashes is joined one slash after another, each
// join taking the compound before it as its first word: the joined text and
// last part are the whole compound's, and each slash leaves its position.
TEST_F(RecognisersTest, SlashCompoundOfSeveralSlashesIsJoinedSlashBySlash) {
    const struct {
        std::vector<std::string> lines;
        uint16_t codePage;
        std::vector<std::string> shown;
    } cases[] = {
        {{"a/b/c"}, kCp850, {"a/b/c{300a:a/b/c 3009:c 3035:4 3035:2}"}},
        {{"x/y/z/w"}, kCp850, {"x/y/z/w{300a:x/y/z/w 3009:w 3035:6 3035:4 3035:2}"}},
        {{"a/b /c"}, kCp850, {"a/b{300a:a/b 3009:b 3035:2}", "/{3022:0}", "c{}"}},
        {{"a/b/", "c"}, kCp850, {"a/b/\nc{300a:a/b/c 3009:c 3035:4 3035:2}"}},
        {{"a/b/c"}, NLP_CCSID_UCS2, {"a/b/c{300a:a/b/c 3009:c 3035:7 3035:3}"}},
        {{"and/or/not-so"}, kCp850, {"and/or/not-so{300a:and/or/not-so 3009:so 3035:7 3035:4}"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(Run(c.lines, kUsEnglish, c.codePage)), c.shown) << c.lines[0];
    }
}

// With a handler put in by a test the walk reaches every slash itself: the
// same tokens, properties and node ids as the language's own handler.
TEST_F(RecognisersTest, WalkJoinsTheSlashesOfACompoundAsTheOwnHandlerDoes) {
    const std::vector<std::vector<std::string>> inputs = {
        {"a/b/c"}, {"x/y/z/w then"}, {"a/b /c"}, {"a/b/", "c"}, {"and/or/not-so"}, {"a/b/c's/d"}, {"1/2/3 a/b,c/d"},
    };
    for (const auto& lines : inputs) {
        for (uint16_t codePage : {kCp850, uint16_t{NLP_CCSID_UCS2}}) {
            // The reset is needed in each round, since the round before left the test handler in
            // the row, and the first run would otherwise be compared with itself.
            TokResetLanguageHandlersForTest();
            const std::vector<Tok> own = Run(lines, kUsEnglish, codePage);
            TokSetLanguageHandlerForTest(TokHandlerIndex(kUsEnglish), UsEnglishAsATestHandler);
            const std::vector<Tok> walked = Run(lines, kUsEnglish, codePage);
            EXPECT_EQ(Shown(walked), Shown(own)) << lines[0] << " " << codePage;
            // Equal ids show more than equal texts do: both ways must create their nodes and
            // properties in the same order and number.
            EXPECT_EQ(Ids(walked), Ids(own)) << lines[0] << " " << codePage;
        }
    }
}

// A sentence of tokens made by hand over one text (so that their texts run
// on), one token a piece, post-processed in United States English in
// `area` made `size` bytes: the status, then each text token as Shown shows
// it with its id. Empty when the area cannot hold the sentence.
std::vector<std::string> PostProcessInArea(NlpSession& session, const std::string& text,
                                           const std::vector<size_t>& cuts, std::vector<uint8_t>& area, size_t size,
                                           uint16_t* status) {
    // The area is filled with zeros for each call, so nothing left by the run before can make a
    // broken link look whole.
    area.assign(size, 0);
    SesSetTokenArea(session, kTokenAreaA, area.data(), static_cast<uint32_t>(area.size()));
    session.activeArea = &session.areaA;
    // An area too small for the pool or the sentence gives an empty list and leaves *status as the
    // caller set it. Both handlers meet the same limit here, so the comparison in the test still
    // holds.
    if (TokInitPool(session) != NLP_RC_OK) return {};
    session.handlerIndex = TokHandlerIndex(kUsEnglish);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    TokenId first = 0, last = 0;
    if (TokMakeNode(session, NLP_TOK_KIND_SENTENCE, 0, 0, nullptr, 0, 0, &first) != NLP_RC_OK ||
        TokAppendToken(session, first) != NLP_RC_OK) {
        return {};
    }
    // The cuts are boundaries and not lengths, one more than there are pieces: {0, 1, 2} makes the
    // tokens [0, 1) and [1, 2).
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const auto length = static_cast<uint16_t>(cuts[i + 1] - cuts[i]);
        const uint16_t cls = TokTextClass(session, bytes + cuts[i], length, 0);
        // `last` receives the id of each new token in turn, so after the loop it is the end of the
        // sentence, as the post-processing needs it.
        if (TokMakeNode(session, NLP_TOK_KIND_TEXT, 0, 0, bytes + cuts[i], length, cls, &last) != NLP_RC_OK ||
            TokAppendToken(session, last) != NLP_RC_OK) {
            return {};
        }
    }
    *status = TokPostProcess(session, &first, &last, 0, nullptr);
    // The status comes first in the list, so the text tokens begin at index 1 and a different
    // answer makes the lists differ even if the tokens agree.
    std::vector<std::string> shown{std::to_string(*status)};
    // first and last were passed by address, so they name the ends as they are after the joins.
    // The loop ends at last and does not rely on the chain ending there.
    for (TokenId t = first; t != 0; t = t == last ? 0 : TokChainNext(session, t)) {
        TokenNode node;
        TokBytes spelling;
        // This is checked for the sentence token too, before the filter on text tokens: after a
        // join that ran out of room, each node on the chain must still load and give its bytes.
        EXPECT_TRUE(TokLoad(session, t, &node) && TokReadBytes(session, t, &spelling.bytes)) << t;
        if (node.kind != NLP_TOK_KIND_TEXT) continue;
        std::string line = std::to_string(t) + " " + std::string(spelling.bytes.begin(), spelling.bytes.end()) + "{";
        TokenId property = 0;
        for (uint16_t found = TokFindFirstProperty(session, t, 0, &property); found == NLP_RC_OK;
             found = TokFindNextProperty(session, property, 0, &property)) {
            // The search runs with code 0 and so does not say which code it found; code and value
            // are read back from the property itself.
            uint16_t code = 0;
            uintptr_t value = 0;
            EXPECT_EQ(TokGetPropertyValue(session, property, &code, &value), NLP_RC_OK);
            const uint8_t* block = nullptr;
            uint16_t length = 0;
            char shownCode[16];
            std::snprintf(shownCode, sizeof shownCode, "%x:", code);
            line += shownCode;
            if (code == NLP_TPROP_JOINED_TEXT || code == NLP_TPROP_LAST_PART) {
                EXPECT_TRUE(TokReadTextBlock(session, value, &block, &length));
                line += std::string(reinterpret_cast<const char*>(block), length) + " ";
            } else {
                line += std::to_string(value) + " ";
            }
        }
        shown.push_back(line + "}");
    }
    return shown;
}

// An area that fills up at any join of a compound of several slashes,
// after the first join too, leaves what the walk leaves: the same answer,
// tokens and properties, each token readable.
TEST_F(RecognisersTest, AreaFullInACompoundOfSeveralSlashesLeavesWhatTheWalkLeaves) {
    NlpSession* session = SesLookup(handle_);
    ASSERT_EQ(CpActivate(*session, kCp850), NLP_RC_OK);
    ASSERT_EQ(CpSelect(*session, kCp850), NLP_RC_OK);
    const std::vector<size_t> kCuts = {0, 1, 2, 3, 4, 5, 6, 7};   // one token a character
    std::vector<uint8_t> area;
    // Counts the sizes at which the first join succeeded and a later one found the area full.
    // Without it the test would still pass if no size in the range reached that state.
    int fullAfterTheFirstJoin = 0;
    // The sizes go up byte by byte, 961 of them, so that the area runs out at each possible
    // allocation of the sentence in turn, from the first nodes to the last property.
    for (size_t size = 64; size <= 1024; ++size) {
        uint16_t own = 0, walked = 0;
        TokResetLanguageHandlersForTest();
        const std::vector<std::string> ownShown = PostProcessInArea(*session, "x/y/z/w", kCuts, area, size, &own);
        TokSetLanguageHandlerForTest(TokHandlerIndex(kUsEnglish), UsEnglishAsATestHandler);
        const std::vector<std::string> walkedShown = PostProcessInArea(*session, "x/y/z/w", kCuts, area, size, &walked);
        ASSERT_EQ(walkedShown, ownShown) << size;
        // The blank in front and the brace behind pin the spelling to exactly x/y: the first slash
        // was joined and the second was not. The size test guards the index, as a list may be
        // empty.
        if (own == NLP_RC_FULL && ownShown.size() > 1 && ownShown[1].find(" x/y{") != std::string::npos) {
            ++fullAfterTheFirstJoin;
        }
    }
    EXPECT_GT(fullAfterTheFirstJoin, 0);
}

// ---- Hyphen joiners --------------------------------------------------------------

TEST_F(RecognisersTest, HyphenatedWordOnOneLineBecomesOneToken) {
    // The hyphens are joined one after the other, and the properties describe the last one:
    // "well-" takes 5 characters and "known" ends at 10, so the second hyphen is at 11 and the
    // last part is ish. There is no joined text because on one line the spelling is simply the
    // token's own text.
    std::vector<Tok> tokens = Run({"a well-known-ish fact"}, kUsEnglish, kCp850, 1);
    ASSERT_EQ(Texts(tokens), (std::vector<std::string>{"a", "well-known-ish", "fact"}));
    EXPECT_EQ(Block(tokens[1], NLP_TPROP_LAST_PART), "ish");
    EXPECT_EQ(tokens[1].props[NLP_TPROP_HYPHEN_POS], 11u);
    EXPECT_FALSE(tokens[1].Has(NLP_TPROP_JOINED_TEXT));

    EXPECT_EQ(Texts(Run({"well - known"}, kUsEnglish, kCp850, 1)), (std::vector<std::string>{"well", "-", "known"}));
    EXPECT_EQ(Texts(Run({"well -known"}, kUsEnglish, kCp850, 1)), (std::vector<std::string>{"well", "-", "known"}));
    // A hyphen within a line was typed by the writer and is kept as it is. Only one at a line end
    // raises the question, although a dictionary is listed here.
    EXPECT_EQ(g_verifyCalls, 0) << "nothing uncertain on one line";
}

TEST_F(RecognisersTest, WithoutDictionariesLineEndHyphensAreKeptUnasked) {
    std::vector<Tok> tokens = Run({"inter-", "national now"}, kUsEnglish, kCp850, 0);
    ASSERT_EQ(tokens.size(), 2u);
    // The hyphen might have come from the line break or belong to the word. With no dictionary to
    // settle it, it is kept, and the joined text is needed because the token's own text has a line
    // end in it.
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "inter-national");
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_LAST_PART), "national");
    EXPECT_EQ(tokens[0].props[NLP_TPROP_HYPHEN_POS], 6u);
    EXPECT_EQ(g_verifyCalls, 0);
}

TEST_F(RecognisersTest, DictionariesDecideTheHyphensAtLineEnds) {
    // All hyphens dropped is tried first, then settings in which each bit keeps one hyphen. For
    // foot-ball-game "footballgame" is unknown, setting 1 gives foot and ballgame, also unknown,
    // and setting 2 gives football and game, which are known. When no hyphen is left there is no
    // last part. If no setting works, all the hyphens stay.
    const struct {
        const char* what;
        std::set<std::string> known;
        std::vector<std::string> lines;
        std::string joined;
        std::string lastPart;
    } cases[] = {
        {"the joined word is known", {"international"}, {"inter-", "national"}, "international", "<none>"},
        {"only the parts are known", {"inter", "national"}, {"inter-", "national"}, "inter-national", "national"},
        {"the second setting settles both", {"football", "game"}, {"foot-", "ball-", "game"}, "football-game", "game"},
        {"nothing known: all kept", {}, {"foot-", "ball-", "game"}, "foot-ball-game", "game"},
    };
    for (const auto& c : cases) {
        g_known = c.known;
        g_verifyCalls = 0;
        std::vector<Tok> tokens = Run(c.lines, kUsEnglish, kCp850, 2);
        ASSERT_EQ(tokens.size(), 1u) << c.what;
        EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), c.joined) << c.what;
        EXPECT_EQ(Block(tokens[0], NLP_TPROP_LAST_PART), c.lastPart) << c.what;
        EXPECT_GE(g_verifyCalls, 1) << c.what;
        EXPECT_EQ(g_lastDicts, (std::vector<uint8_t>{1, 2})) << c.what;
    }
}

TEST_F(RecognisersTest, AfterTheFirstSettingSettlesTheCountingGoesOnAtTwo) {
    // The hyphen of cd-ef stands inside a line; the other three are
    // uncertain. Setting 1 settles ab-cd; of the two left only setting 2
    // (ef and gh together) is tried, which settles neither, so both are
    // kept although setting 1 (ef, ghij) would have settled them.
    g_known = {"ab", "cd", "ef", "ghij"};
    std::vector<Tok> tokens = Run({"ab-", "cd-ef-", "gh-", "ij"}, kUsEnglish, kCp850, 1);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "ab-cd-ef-gh-ij");
    EXPECT_EQ(g_verifyCalls, 3) << "all dropped, setting 1, then setting 2";
}

TEST_F(RecognisersTest, ManyUncertainHyphensAreTriedOnlyUpToTheCap) {
    // Fourteen lines of one letter and a hyphen make fourteen uncertain hyphens, and no word is
    // known, so no attempt succeeds early. The number of verifications is then bounded by the cap
    // alone, and all the hyphens must still be in the result.
    std::vector<std::string> lines;
    std::string expected;
    for (int i = 0; i < 14; ++i) {
        lines.push_back(std::string(1, static_cast<char>('a' + i)) + "-");
        expected += std::string(1, static_cast<char>('a' + i)) + "-";
    }
    lines.push_back("z");
    expected += "z";
    std::vector<Tok> tokens = Run(lines, kUsEnglish, kCp850, 1);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), expected);
    EXPECT_LE(g_verifyCalls, 1 << kMaxTriedHyphens) << "not 2 to the power 14";
}

TEST_F(RecognisersTest, VerificationErrorStopsTheSentence) {
    TokSetWordOpsForTest(TokWordOps{[](NlpSession&, NlpRequest&, int) -> uint16_t { return NLP_RC_INTERNAL; },
                                    FakeDehyphenate});
    // Run checks this value itself, so it is set before the call that fails and put back before
    // the next one.
    expectedStatus_ = NLP_RC_INTERNAL;
    Run({"inter-", "national"}, kUsEnglish, kCp850, 1);
    expectedStatus_ = NLP_RC_END;
    // The failing double is still in place, so a good result here proves that it was not called.
    EXPECT_EQ(Run({"inter-national"}, kUsEnglish, kCp850, 1).size(), 1u) << "nothing asked on one line";
}

TEST_F(RecognisersTest, DehyphenationInternalErrorStopsTheSentenceOtherAnswersKeepTheTexts) {
    // With the joined word known, the hyphen is dropped, and only then does German go on to ask
    // for the spelling. Without this entry the dehyphenation would not be reached.
    g_known = {"Zukker"};
    TokSetWordOpsForTest(TokWordOps{FakeVerify, [](NlpSession&, NlpRequest&) -> uint16_t { return NLP_RC_INTERNAL; }});
    expectedStatus_ = NLP_RC_INTERNAL;
    Run({"Zuk-", "ker"}, kGerman, kCp850, 1);

    // An answer other than an internal error means just that there is no better spelling: the
    // joined text is then the parts put together, and the sentence goes on.
    TokSetWordOpsForTest(TokWordOps{FakeVerify, [](NlpSession&, NlpRequest&) -> uint16_t { return NLP_RC_NOT_FOUND; }});
    expectedStatus_ = NLP_RC_END;
    std::vector<Tok> tokens = Run({"Zuk-", "ker"}, kGerman, kCp850, 1);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "Zukker");
}

TEST_F(RecognisersTest, GermanLineEndSpellingIsRebuiltByDehyphenation) {
    g_known = {"Zukker"};
    // Older German spelling turns ck into k-k at a line break, so dropping the hyphen from Zuk-ker
    // is not enough and the word has to be respelled. The list stays in force for the English run,
    // where a changed text would show that the question had been asked.
    g_respellings = {{"Zukker", "Zucker"}};
    std::vector<Tok> tokens = Run({"Zuk-", "ker und"}, kGerman, kCp850, 1);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "Zucker");
    EXPECT_EQ(g_dehyphenateCalls, 1);

    // English spells the joined word without asking.
    g_dehyphenateCalls = 0;
    tokens = Run({"Zuk-", "ker und"}, kUsEnglish, kCp850, 1);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "Zukker");
    EXPECT_EQ(g_dehyphenateCalls, 0);
}

TEST_F(RecognisersTest, DehyphenationBufferGrowsWhileItMayAndElseTheTextsStand) {
    g_known = {"Zukker"};
    g_respellings = {{"Zukker", "Zucker"}};
    // The double answers "full" for 64 and 80 bytes and accepts 96, so three calls are expected.
    // The capacity grows by 16 bytes each time.
    g_fullBelow = kResultBufferInitial + 2 * kResultBufferStep;
    std::vector<Tok> tokens = Run({"Zuk-", "ker"}, kGerman, kCp850, 1);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "Zucker");
    EXPECT_EQ(g_dehyphenateCalls, 3) << "64, 80, then 96 bytes";

    // One more than the limit means that no permitted size is enough. From 64 to 256 in steps of
    // 16 there are (256 - 64) / 16 + 1 = 13 attempts, after which the joiner gives up and keeps
    // its own text without reporting an error.
    g_fullBelow = kResultBufferLimit + 1;
    g_dehyphenateCalls = 0;
    tokens = Run({"Zuk-", "ker"}, kGerman, kCp850, 1);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "Zukker");
    EXPECT_EQ(g_dehyphenateCalls, 13) << "64 to 256 bytes";
}

TEST_F(RecognisersTest, PlainJoinerDropsLineEndHyphensUnlessRepeated) {
    // This joiner decides by the text alone. A hyphen at a line end is dropped, unless the next
    // line begins with one too; then a single hyphen is kept, as in anti-virus. Inside a line
    // nothing changes, so there is a last part but no joined text.
    const struct {
        std::vector<std::string> lines;
        std::string joined;
        std::string lastPart;
    } cases[] = {
        {{"anti-", "virus x"}, "antivirus", "<none>"},
        {{"anti-", "-virus x"}, "anti-virus", "virus"},
        {{"ex-moglie x"}, "<none>", "moglie"},
    };
    for (const auto& c : cases) {
        std::vector<Tok> tokens = Run(c.lines, kItalian, kCp850, 1);
        ASSERT_EQ(tokens.size(), 2u) << c.joined;
        EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), c.joined);
        EXPECT_EQ(Block(tokens[0], NLP_TPROP_LAST_PART), c.lastPart);
    }
    EXPECT_EQ(g_verifyCalls, 0) << "dictionaries listed, none asked";
}

TEST_F(RecognisersTest, PlainJoinWithABrokenLinkIsAnInternalError) {
    TokSetLanguageHandlerForTest(TokHandlerIndex(kItalian), BreakLineEndThenItalian);
    // The damaged link must be reported and not passed over, as a join that went on could lose the
    // properties of the line end.
    expectedStatus_ = NLP_RC_INTERNAL;
    Run({"anti-", "virus x"}, kItalian);
    EXPECT_STREQ(lastRequest_.errorModule, "qomzx30a");
    // The value is copied first because the assertion macros take their arguments by reference,
    // and a reference cannot be bound to a field of a packed structure.
    const uint32_t line = lastRequest_.errorLine;   // the request is packed
    EXPECT_NE(line, 0u);
}

TEST_F(RecognisersTest, PortugueseOfPortugalAsksTheDictionariesAndBrazilianDoesNot) {
    // The two ids run the same text with a dictionary listed and no word known. The joiner that
    // asks keeps the hyphen for want of an answer, and the plain one drops it, so the result alone
    // shows which of them ran.
    std::vector<Tok> tokens = Run({"ab-", "cd x"}, 16072, kCp850, 1);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "ab-cd") << "nothing known: the hyphen is kept";
    EXPECT_GE(g_verifyCalls, 1);

    g_verifyCalls = 0;
    tokens = Run({"ab-", "cd x"}, 16077, kCp850, 1);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "abcd");
    EXPECT_EQ(g_verifyCalls, 0);
}

TEST_F(RecognisersTest, SoftHyphensAreLeftOutOfTheSpelling) {
    // In both cases the soft hyphen goes, within a line and at its end. The escape \xf0 may be
    // followed directly by the n of national only because n is no hexadecimal digit; a letter from
    // a to f would be read as part of the number.
    const std::vector<std::string> cases[] = {{"inter\xf0national x"}, {"inter\xf0", "national x"}};
    for (const auto& lines : cases) {
        std::vector<Tok> tokens = Run(lines, kUsEnglish, kCp850, 1);
        ASSERT_EQ(tokens.size(), 2u) << lines.size();
        EXPECT_EQ(Block(tokens[0], NLP_TPROP_JOINED_TEXT), "international") << lines.size();
        EXPECT_FALSE(tokens[0].Has(NLP_TPROP_LAST_PART)) << lines.size();
    }
    EXPECT_EQ(g_verifyCalls, 0) << "a soft hyphen is never uncertain";
}

TEST_F(RecognisersTest, NumbersJoinedByAHyphenMakeARange) {
    // The walk joins a range even when only the part after the hyphen is a number, while the plain
    // joiner wants digits in front. The compound counts as a number only if it begins with one.
    // The count has to be exactly 1 also for "1-2-", whose first part is a range before the join.
    const struct {
        const char* what;
        uint16_t language;
        std::vector<std::string> lines;
        bool range;
        bool number;
    } cases[] = {
        {"walk, digits first", kUsEnglish, {"10-", "2,5 x"}, true, true},
        {"walk, a word first", kUsEnglish, {"a-1,5 x"}, true, false},
        {"plain, digits first", kItalian, {"10-", "2,5 x"}, true, true},
        {"plain, a range first", kItalian, {"1-2-", "3,5 x"}, true, true},
        {"plain, a word first", kItalian, {"a-", "2,5 x"}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<Tok> tokens = Run(c.lines, c.language, kCp850, 1);
        ASSERT_EQ(tokens.size(), 2u) << c.what;
        EXPECT_EQ(tokens[0].counts[NLP_TPROP_RANGE], c.range ? 1 : 0) << c.what;
        EXPECT_EQ(tokens[0].Has(NLP_TPROP_NUMBER), c.number) << c.what;
    }
}

TEST_F(RecognisersTest, FullStopThatEndsAHyphenWalkIsNoAbbreviation) {
    // The full stop has to carry the abbreviation property before the hyphen walk reaches it, or
    // its absence afterwards would prove nothing. The second text is the counter-check: without a
    // hyphen the same mark stays.
    TokSetLanguageHandlerForTest(TokHandlerIndex(kUsEnglish), MarkFullStopsThenUsEnglish);
    // SetUp does not reset this flag, so it is cleared before each of the two runs; otherwise the
    // second would start without its mark.
    g_stopsMarked = false;
    std::vector<Tok> tokens = Run({"well-known. x"});
    ASSERT_EQ(Texts(tokens), (std::vector<std::string>{"well-known", ".", "x"}));
    EXPECT_FALSE(tokens[1].Has(NLP_TPROP_ABBREVIATION));

    g_stopsMarked = false;
    tokens = Run({"known. x"});
    ASSERT_EQ(Texts(tokens), (std::vector<std::string>{"known", ".", "x"}));
    EXPECT_TRUE(tokens[1].Has(NLP_TPROP_ABBREVIATION)) << "no walk, no change";
}

// ---- Failing recognisers keep what was there -------------------------------------------

TEST_F(RecognisersTest, FailedOrdinalTakesOffOnlyWhatItAdded) {
    NlpSession* session = SesLookup(handle_);
    std::vector<uint8_t> area(4096, 0);
    ASSERT_NO_FATAL_FAILURE(OpenPool(*session, area));
    // The suffix st fits the digit 1, but the number before it is incomplete, so the recogniser
    // has to turn the token down and take back what it may have added by then.
    const std::string text = "1,st";   // a number part that ends in a group mark
    TokenId token = 0;
    ASSERT_EQ(TokMakeNode(*session, NLP_TOK_KIND_TEXT, 0, 0, reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<uint16_t>(text.size()), 13, &token),
              NLP_RC_OK);
    // A property from before the attempt. A recogniser that cleared the whole list on failure
    // would take this one along with its own.
    ASSERT_EQ(TokAddProperty(*session, token, NLP_TPROP_ABBREVIATION, NLP_TPROP_ABBREV_KNOWN, kTokAddFirst), NLP_RC_OK);
    EXPECT_EQ(TokRecogniseOrdinal(*session, token), NLP_RC_NO_MATCH);
    EXPECT_EQ(CodesOf(token), std::vector<uint16_t>{NLP_TPROP_ABBREVIATION});
}

// A time or a date adds up to a dozen properties before it may give up; the
// log keeps the first few codes itself and the rest apart, and a rollback
// takes off every one of them and nothing else, after a repeated code too.
TEST_F(RecognisersTest, ARollbackOfManyPropertiesTakesOffEveryOneAndOnlyThem) {
    NlpSession* session = SesLookup(handle_);
    std::vector<uint8_t> area(4096, 0);
    ASSERT_NO_FATAL_FAILURE(OpenPool(*session, area));
    const std::string text = "12:60:61.5";
    // The counts lie on both sides of 8 and well beyond it, so that the log is used both with few
    // codes and with more than it keeps in itself.
    for (const size_t added : {size_t{7}, size_t{8}, size_t{9}, size_t{13}}) {
        SCOPED_TRACE(added);
        TokenId token = 0;
        ASSERT_EQ(TokMakeNode(*session, NLP_TOK_KIND_TEXT, 0, 0, reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<uint16_t>(text.size()), 13, &token),
                  NLP_RC_OK);
        ASSERT_EQ(TokAddProperty(*session, token, NLP_TPROP_ABBREVIATION, NLP_TPROP_ABBREV_KNOWN, kTokAddFirst),
                  NLP_RC_OK);
        // The log is made after the abbreviation was added and so knows nothing of it. Only what
        // goes through log.Add is subject to the rollback.
        TokPropertyLog log(*session, token);
        for (size_t i = 0; i < added; ++i) {
            // The last code is one added before: the newest of it goes first.
            const uint16_t code = i + 1 == added ? uint16_t{0x7100} : static_cast<uint16_t>(0x7100 + i);
            ASSERT_EQ(log.Add(code, i), NLP_RC_OK);
        }
        // One more than was added, for the abbreviation that was there first; the repeated code
        // counts as a property of its own.
        EXPECT_EQ(CodesOf(token).size(), added + 1);
        log.Rollback();
        EXPECT_TRUE(log.Empty());
        EXPECT_EQ(CodesOf(token), std::vector<uint16_t>{NLP_TPROP_ABBREVIATION});
    }
}

// A property added when absent goes directly after the component links of a
// compound, before the properties it carries; a code the token carries
// already is not added again, and a rollback takes off only those added.
TEST_F(RecognisersTest, APropertyAddedWhenAbsentGoesAfterTheComponentLinks) {
    NlpSession* session = SesLookup(handle_);
    std::vector<uint8_t> area(4096, 0);
    ASSERT_NO_FATAL_FAILURE(OpenPool(*session, area));
    const std::string texts[] = {"12", "34"};
    TokenId parts[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(TokMakeNode(*session, NLP_TOK_KIND_TEXT, 0, 0, reinterpret_cast<const uint8_t*>(texts[i].data()),
                              static_cast<uint16_t>(texts[i].size()), kChDigit, &parts[i]),
                  NLP_RC_OK);
    }
    TokenId compound = 0;
    // The join makes a third node that refers to the two parts through component links. Those
    // links stand at the head of its property chain, which is what makes the place of insertion
    // matter.
    ASSERT_EQ(TokJoinTokens(*session, parts[0], parts[1], &compound), NLP_RC_OK);
    ASSERT_EQ(TokCountComponents(*session, compound), 2u);
    ASSERT_EQ(TokAddProperty(*session, compound, NLP_TPROP_ABBREVIATION, NLP_TPROP_ABBREV_KNOWN, kTokAddFirst),
              NLP_RC_OK);
    TokPropertyLog log(*session, compound);
    // Each new property goes directly behind the links, so the later one ends up in front: range,
    // number, then the abbreviation from before. Asking for the abbreviation again answers OK
    // without adding it, so a caller need not tell the two outcomes apart.
    EXPECT_EQ(log.AddIfAbsent(NLP_TPROP_NUMBER, kTPropFlag), NLP_RC_OK);
    EXPECT_EQ(log.AddIfAbsent(NLP_TPROP_ABBREVIATION, kTPropFlag), NLP_RC_OK);
    EXPECT_EQ(log.AddIfAbsent(NLP_TPROP_RANGE, kTPropFlag), NLP_RC_OK);
    EXPECT_EQ(CodesOf(compound), (std::vector<uint16_t>{NLP_TPROP_RANGE, NLP_TPROP_NUMBER, NLP_TPROP_ABBREVIATION}));
    // A property put in between or before the links would end the list of parts too early. The
    // components are numbered from 1 and must still be the two parts in text order.
    EXPECT_EQ(TokCountComponents(*session, compound), 2u);
    EXPECT_EQ(TokGetComponent(*session, compound, 1), parts[0]);
    EXPECT_EQ(TokGetComponent(*session, compound, 2), parts[1]);
    // The abbreviation survives although it was passed to AddIfAbsent, since the log records only
    // what it really added.
    log.Rollback();
    EXPECT_EQ(CodesOf(compound), std::vector<uint16_t>{NLP_TPROP_ABBREVIATION});
}

}  // namespace
}  // namespace nlp::test
