// The token accessor exports: handle, output and id checks (no id reads
// outside its area), walking chains, token fields, components and
// properties. Chains are built through the token store and read back only
// through the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/session.h"
#include "support/request_builder.h"
#include "tokens/token_store.h"

namespace nlp::test {
namespace {

// Neither code may be 0, which the property lookups take to mean any code, nor 0x3999, which the
// cycle test searches for because no node carries it.
constexpr uint16_t kPropA = 0x3001;
constexpr uint16_t kPropB = 0x3002;

// Builds chains by hand in a 2048-byte area, without submitting a request. New nodes and pools go
// to whichever area session_->activeArea points at, while a read finds its area from the id alone,
// so tests switch the active area only to choose where something is built.
class TokenAccessorTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session_ = SesLookup(handle_);
        // The area is bound and made active before the pool is laid out, because TokInitPool takes
        // only the session and works on its active area.
        area_.assign(2048, 0);
        SesSetTokenArea(*session_, kTokenAreaA, area_.data(), static_cast<uint32_t>(area_.size()));
        session_->activeArea = &session_->areaA;
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    }

    // Creates a node that is in no chain until Append links it or Join makes it a component. The
    // node keeps the address of the text, so the text must outlive it. The length is passed
    // because most texts start or stop inside a longer literal. A failure is reported without
    // stopping the test, and the id then starts from 0.
    TokenId Make(const char* text, uint16_t length, uint16_t blanks = 0, uint16_t kind = NLP_TOK_KIND_TEXT,
                 uint16_t flags = 0, uint16_t cls = 1) {
        TokenId id = 0;
        EXPECT_EQ(TokMakeNode(*session_, kind, blanks, flags, reinterpret_cast<const uint8_t*>(text), length, cls, &id),
                  NLP_RC_OK);
        return id;
    }

    // Hands the same id back so that a test can build and link a token in one expression.
    TokenId Append(TokenId token) {
        EXPECT_EQ(TokAppendToken(*session_, token), NLP_RC_OK);
        return token;
    }

    // Binds a second area of 1024 bytes as area B, makes it active and
    // lays out its pool; the area it left is answered.
    TokenArea* UseAreaB() {
        // The new area must be active before TokInitPool runs, and it stays active afterwards. A
        // caller that wants to build in the earlier area again has to restore the returned pointer
        // itself.
        areaB_.assign(1024, 0);
        SesSetTokenArea(*session_, kTokenAreaB, areaB_.data(), static_cast<uint32_t>(areaB_.size()));
        TokenArea* left = session_->activeArea;
        session_->activeArea = &session_->areaB;
        EXPECT_EQ(TokInitPool(*session_), NLP_RC_OK);
        return left;
    }

    // The joined token is in no chain yet, so callers append it. Its two parts keep their own ids,
    // which the component accessors then answer.
    TokenId Join(TokenId a, TokenId b) {
        TokenId joined = 0;
        EXPECT_EQ(TokJoinTokens(*session_, a, b, &joined), NLP_RC_OK);
        return joined;
    }

    // TokAddProperty returns only a status, so the new node's id is found by walking the token's
    // properties for the same code and value. With two equal pairs the earlier one is returned, so
    // tests give repeated codes different values, such as kPropA with 1 or 8. Without a match the
    // result is the last property seen, or 0 when there is none.
    TokenId AddProperty(TokenId token, uint16_t code, uintptr_t value, int mode = kTokAddLast) {
        EXPECT_EQ(TokAddProperty(*session_, token, code, value, mode), NLP_RC_OK);
        TokenId found = 0;
        for (TokenId id = TokFirstRealProperty(*session_, token); id != 0;) {
            found = id;
            // Zeroed on each pass, so a load that fills in nothing leaves next at 0 and the walk
            // ends.
            PropertyNode node{};
            TokLoadProperty(*session_, id, &node);
            if (node.code == code && node.value == value) return id;
            id = node.next;
        }
        return found;
    }

    NlpSession* session_ = nullptr;
    // The session is given this vector's raw data pointer, so anything that reallocates it while
    // it is bound leaves the session pointing at freed memory.
    std::vector<uint8_t> area_;
    std::vector<uint8_t> areaB_;
    // The words start at offsets 0, 4 and 8 with lengths 3, 3 and 5, which the tests pass as
    // pointer and length.
    const char* input_ = "one two three";
    const char* other_ = "FOUR five";
};

// Every accessor, called with a handle, a token (or property) id, and
// outputs that it reports back: the status and whether every output is 0.
struct Call {
    const char* name{};
    // Returns the accessor's status and always writes outputsZero, so a caller can reuse one flag
    // for several calls.
    std::function<uint16_t(uint16_t handle, uint16_t id, bool* outputsZero)> run;
};

std::vector<Call> EveryAccessor() {
    // Outputs start as 0xAB bytes, so a zero seen afterwards can only have been written by the
    // accessor. The entries capture this helper by copy because they are run after this function
    // has returned.
    auto fill = [](auto& value) { std::memset(&value, 0xAB, sizeof value); };
    return {
        {"NlpGetNextToken", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             uint16_t rc = NlpGetNextToken(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetPrevToken", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             uint16_t rc = NlpGetPrevToken(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetTokenType", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             uint16_t rc = NlpGetTokenType(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetTokenLen", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             uint16_t rc = NlpGetTokenLen(h, id, NLP_KIND_FILTER_ALL, &out); *zero = out == 0; return rc; }},
        {"NlpGetContent", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             uint16_t rc = NlpGetContent(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetString", [=](uint16_t h, uint16_t id, bool* zero) {
             char out[8]; fill(out);
             // Only the first byte is tested: a refused read has to leave an empty string, not a
             // cleared buffer.
             uint16_t rc = NlpGetString(h, id, out, sizeof out, NLP_KIND_FILTER_ALL); *zero = out[0] == 0; return rc; }},
        {"NlpGetStringAddr", [=](uint16_t h, uint16_t id, bool* zero) {
             uintptr_t out; fill(out);
             uint16_t rc = NlpGetStringAddr(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetStringFlag", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             uint16_t rc = NlpGetStringFlag(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetNumTrail", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             uint16_t rc = NlpGetNumTrail(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetBeginType", [=](uint16_t h, uint16_t id, bool* zero) {
             uint32_t out; fill(out);
             uint16_t rc = NlpGetBeginType(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetComponent", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             // Index 1 asks for the first component. On a token without components it answers the
             // token itself.
             uint16_t rc = NlpGetComponent(h, id, 1, &out); *zero = out == 0; return rc; }},
        {"NlpGetNumComponent", [=](uint16_t h, uint16_t id, bool* zero) {
             uint32_t out; fill(out);
             uint16_t rc = NlpGetNumComponent(h, id, &out); *zero = out == 0; return rc; }},
        {"NlpGetFirstProperty", [=](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out; fill(out);
             uint16_t rc = NlpGetFirstProperty(h, id, 0, &out); *zero = out == 0; return rc; }},
    };
}

// Kept apart from the token accessors because these take a property id. The order matters: the
// test for id 0 picks entry 0 and entry 1 by position, since the two answer with different
// statuses.
std::vector<Call> EveryPropertyAccessor() {
    return {
        {"NlpGetNextProperty", [](uint16_t h, uint16_t id, bool* zero) {
             uint16_t out = 0xABAB;
             uint16_t rc = NlpGetNextProperty(h, id, 0, &out); *zero = out == 0; return rc; }},
        {"NlpGetPval", [](uint16_t h, uint16_t id, bool* zero) {
             uint16_t code = 0xABAB;
             uintptr_t value = 0xABAB;
             // Both outputs have to be cleared; one left at 0xABAB makes the flag false.
             uint16_t rc = NlpGetPval(h, id, &code, &value); *zero = code == 0 && value == 0; return rc; }},
    };
}

TEST_F(TokenAccessorTest, EveryAccessorRefusesAnInvalidHandle) {
    TokenId token = Append(Make(input_, 3));
    TokenId property = AddProperty(token, kPropA, 1);
    // Covers zero, the neighbour of the open handle and the largest value. The token and property
    // ids are good ones, so the handle is the only reason to refuse.
    for (uint16_t handle : {uint16_t{0}, uint16_t(handle_ + 1), uint16_t{0xFFFF}}) {
        for (const Call& call : EveryAccessor()) {
            bool zero = false;
            // Only the status is required here. What the call did to its outputs is reported in
            // zero but not asserted.
            EXPECT_EQ(call.run(handle, token, &zero), NLP_RC_BAD_SESSION) << call.name << " " << handle;
        }
        for (const Call& call : EveryPropertyAccessor()) {
            bool zero = false;
            EXPECT_EQ(call.run(handle, property, &zero), NLP_RC_BAD_SESSION) << call.name << " " << handle;
        }
    }
}

TEST_F(TokenAccessorTest, TokenIdZeroIsRefusedWithTheOutputsCleared) {
    for (const Call& call : EveryAccessor()) {
        bool zero = false;
        EXPECT_EQ(call.run(handle_, 0, &zero), NLP_RC_BAD_TOKEN) << call.name;
        EXPECT_TRUE(zero) << call.name;
    }
    bool zero = false;
    // NlpGetNextProperty has a status of its own for id 0, while NlpGetPval answers it like any
    // other bad id. Both still clear their outputs.
    EXPECT_EQ(EveryPropertyAccessor()[0].run(handle_, 0, &zero), NLP_RC_NULL_PROPERTY);
    EXPECT_TRUE(zero);
    EXPECT_EQ(EveryPropertyAccessor()[1].run(handle_, 0, &zero), NLP_RC_BAD_TOKEN);
    EXPECT_TRUE(zero);
}

// Ids that name no node of the session's areas: they are refused, so no
// accessor reads outside an area (the sanitizer build checks the reads).
TEST_F(TokenAccessorTest, IdsOutsideTheirAreaAreRefused) {
    TokenId token = Append(Make(input_, 3));
    TokenId property = AddProperty(token, kPropA, 1);
    // The used offset is stored little-endian in the pool header and marks where the nodes end, so
    // taken as an id it names the first place that holds none.
    const uint32_t used = get32le(area_.data() + offsetof(TokenPoolHeader, used));

    std::vector<uint8_t> small(sizeof(TokenPoolHeader) + 4);
    std::vector<uint8_t> stale(600);
    SesSetTokenArea(*session_, kTokenAreaB, stale.data(), static_cast<uint32_t>(stale.size()));
    session_->activeArea = &session_->areaB;
    ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    // This node lies in area B only until the pool is laid out again on the next line. After that
    // its id points beyond the used part of the fresh, empty pool.
    TokenId staleInB = Make(other_, 4);
    ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);  // the next request lays the pool out again
    // Area B stays bound while A is active again, so the odd ids below are judged against a real
    // 600-byte area and not a missing one.
    session_->activeArea = &session_->areaA;

    struct Case {
        const char* what{};
        uint16_t id{};
    };
    // The low bit of an id selects the area and the rest is the offset. So 2046 is offset 2046 of
    // area A, where only 2 of the 2048 bytes remain and no node fits, and 0xFFFF is offset 0xFFFE
    // of area B, far beyond its 600 bytes.
    const Case cases[] = {
        {"past the used part of area A", static_cast<uint16_t>(used)},
        {"inside the header", 12},
        {"past the end of area A", 2046},
        {"far past the end of area A", 0xFFFE},
        {"the largest odd id", 0xFFFF},
        {"a token of area B's earlier pool", staleInB},
    };
    for (const Case& c : cases) {
        for (const Call& call : EveryAccessor()) {
            bool zero = false;
            EXPECT_EQ(call.run(handle_, c.id, &zero), NLP_RC_BAD_TOKEN) << call.name << ": " << c.what;
            EXPECT_TRUE(zero) << call.name << ": " << c.what;
        }
        for (const Call& call : EveryPropertyAccessor()) {
            bool zero = false;
            EXPECT_EQ(call.run(handle_, c.id, &zero), NLP_RC_BAD_TOKEN) << call.name << ": " << c.what;
            EXPECT_TRUE(zero) << call.name << ": " << c.what;
        }
    }

    // An odd id while area B is missing, and area A shrunk below a header.
    SesSetTokenArea(*session_, kTokenAreaB, nullptr, 0);
    uint16_t kind = 0;
    // Setting the low bit turns a good id of area A into the same offset in area B, which has no
    // buffer at this point.
    EXPECT_EQ(NlpGetTokenType(handle_, token | 1, &kind), NLP_RC_BAD_TOKEN);
    // The ids were good in the 2048-byte buffer. Their offsets must now be checked against the
    // size of the buffer bound in its place.
    SesSetTokenArea(*session_, kTokenAreaA, small.data(), static_cast<uint32_t>(small.size()));
    EXPECT_EQ(NlpGetTokenType(handle_, token, &kind), NLP_RC_BAD_TOKEN);
    uint16_t code = 0;
    uintptr_t value = 0;
    EXPECT_EQ(NlpGetPval(handle_, property, &code, &value), NLP_RC_BAD_TOKEN);
}

// The token and the property are both valid, so the null output alone decides the status.
TEST_F(TokenAccessorTest, AMissingOutputIsRefused) {
    TokenId token = Append(Make(input_, 3));
    TokenId property = AddProperty(token, kPropA, 1);
    uint16_t u16 = 0;
    uintptr_t address = 0;
    EXPECT_EQ(NlpGetNextToken(handle_, token, nullptr), NLP_RC_NULL_ARG);
    EXPECT_EQ(NlpGetTokenLen(handle_, token, NLP_KIND_FILTER_ALL, nullptr), NLP_RC_NULL_ARG);
    EXPECT_EQ(NlpGetString(handle_, token, nullptr, 8, NLP_KIND_FILTER_ALL), NLP_RC_NULL_ARG);
    // With size 0 there is nothing to write, so a null buffer is accepted here although size 8 is
    // refused on the line before.
    EXPECT_EQ(NlpGetString(handle_, token, nullptr, 0, NLP_KIND_FILTER_ALL), NLP_RC_OK);
    EXPECT_EQ(NlpGetStringAddr(handle_, token, nullptr), NLP_RC_NULL_ARG);
    EXPECT_EQ(NlpGetBeginType(handle_, token, nullptr), NLP_RC_NULL_ARG);
    EXPECT_EQ(NlpGetNextProperty(handle_, property, 0, nullptr), NLP_RC_NULL_ARG);
    // Each of the two outputs is left out in turn, since having one of them is not enough.
    EXPECT_EQ(NlpGetPval(handle_, property, &u16, nullptr), NLP_RC_NULL_ARG);
    EXPECT_EQ(NlpGetPval(handle_, property, nullptr, &address), NLP_RC_NULL_ARG);
}

TEST_F(TokenAccessorTest, WalkingAChainOfThreeTokensEndsAtTheSentinel) {
    TokenId first = Append(Make(input_, 3, 1));
    TokenId second = Append(Make(input_ + 4, 3, 1));
    TokenId third = Append(Make(input_ + 8, 5));
    const TokenId expected[] = {second, third};
    TokenId token = first;
    // Each answer feeds the next call, so a wrong link fails at the step where it occurs. ASSERT
    // stops the test there, before a bad id is followed further.
    for (TokenId want : expected) {
        uint16_t next = 0;
        ASSERT_EQ(NlpGetNextToken(handle_, token, &next), NLP_RC_OK);
        EXPECT_EQ(next, want);
        token = next;
    }
    // Starts non-zero so that the 0 expected below shows the end of the chain clears the output.
    uint16_t next = 0xABAB;
    EXPECT_EQ(NlpGetNextToken(handle_, third, &next), NLP_RC_END);
    EXPECT_EQ(next, 0);
    uint16_t prev = 0;
    ASSERT_EQ(NlpGetPrevToken(handle_, third, &prev), NLP_RC_OK);
    EXPECT_EQ(prev, second);
    prev = 0xABAB;
    // The start of the chain is reported the same way as its end: NLP_RC_END and id 0, never the
    // id of the sentinel.
    EXPECT_EQ(NlpGetPrevToken(handle_, first, &prev), NLP_RC_END);
    EXPECT_EQ(prev, 0);
    uint16_t kind = 0;
    // The sentinel can still be read through its own id, and its kind marks it as the end.
    ASSERT_EQ(NlpGetTokenType(handle_, TokChainAnchor(*session_), &kind), NLP_RC_OK);
    EXPECT_EQ(kind, NLP_TOK_KIND_END);
}

// The reads answer from the token a thread resolved last while nothing that
// can end its node happened in the session since: each such change must end
// the answers for the token read just before it.
TEST_F(TokenAccessorTest, ATokenReadJustBeforeItsNodeIsGoneIsRefused) {
    // Declared outside the lambda that fills it, because the session stays bound to this buffer
    // while the accessors run after that lambda has returned.
    std::vector<uint8_t> copy;
    struct Change {
        const char* what{};
        std::function<void(TokenId)> apply;
    };
    // Each leaves the pool's header as a read checks it (the session's
    // handle, a used offset past the token's node).
    const Change changes[] = {
        {"the token freed", [&](TokenId token) { ASSERT_EQ(TokFreeToken(*session_, token), NLP_RC_OK); }},
        {"the pool laid out again, a property where the token was",
         [&](TokenId) {
             // The new pool holds one token and two properties, so its used offset again reaches
             // past the place of the old second token. A check of the bounds alone would accept
             // the old id.
             ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
             const TokenId token = Append(Make(input_, 3, 1));
             AddProperty(token, kPropA, 1);
             AddProperty(token, kPropB, 2);
         }},
        {"the pool laid out again, its old used offset written back as a host might",
         [&](TokenId) {
             // Read before the pool is laid out, since TokInitPool resets it. Writing it back puts
             // the old id below the used offset once more, so the bound cannot be what refuses it.
             const uint32_t used = get32le(area_.data() + offsetof(TokenPoolHeader, used));
             ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
             put32le(area_.data() + offsetof(TokenPoolHeader, used), used);
         }},
        {"another buffer bound, a copy of the first",
         [&](TokenId) {
             // The copy has the same header and the same nodes at the same offsets. Only the
             // change of binding tells the two buffers apart.
             copy = area_;
             SesSetTokenArea(*session_, kTokenAreaA, copy.data(), static_cast<uint32_t>(copy.size()));
         }},
    };
    for (const Change& change : changes) {
        // Each round starts by undoing the last change: the fixture's buffer is bound again and
        // its pool laid out afresh.
        SesSetTokenArea(*session_, kTokenAreaA, area_.data(), static_cast<uint32_t>(area_.size()));
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
        const TokenId first = Append(Make(input_, 3, 1));
        const TokenId second = Append(Make(input_ + 4, 3));
        // The walk leaves the second token resolved last.
        uint16_t next = 0;
        ASSERT_EQ(NlpGetNextToken(handle_, first, &next), NLP_RC_OK);
        ASSERT_EQ(next, second);
        uint16_t kind = 0;
        // Proves that the id is good just before the change, so the refusals below come from the
        // change itself.
        ASSERT_EQ(NlpGetTokenType(handle_, second, &kind), NLP_RC_OK);
        change.apply(second);
        for (const Call& call : EveryAccessor()) {
            bool zero = false;
            EXPECT_EQ(call.run(handle_, second, &zero), NLP_RC_BAD_TOKEN) << call.name << ", " << change.what;
            EXPECT_TRUE(zero) << call.name << ", " << change.what;
        }
    }
}

TEST_F(TokenAccessorTest, FieldAccessorsReadTheTokensFields) {
    // Blanks, flags and class are given values other than Make's defaults, so a field that was
    // lost or mixed up shows. Blanks and length are both 3, so those two would not show an
    // exchange between them.
    TokenId token = Append(Make(input_ + 4, 3, 3, NLP_TOK_KIND_TEXT, NLP_TOK_FLAG_TWO_BYTE | NLP_TOK_FLAG_SHIFT_OUT, 2));
    uint16_t kind = 0, cls = 0, flags = 0, trail = 0, length = 0;
    uintptr_t address = 0;
    // The token has no components, so the count starts at 99 to show that the 0 is written and not
    // left over.
    uint32_t begin = 0, count = 99;
    EXPECT_EQ(NlpGetTokenType(handle_, token, &kind), NLP_RC_OK);
    EXPECT_EQ(NlpGetContent(handle_, token, &cls), NLP_RC_OK);
    EXPECT_EQ(NlpGetStringFlag(handle_, token, &flags), NLP_RC_OK);
    EXPECT_EQ(NlpGetNumTrail(handle_, token, &trail), NLP_RC_OK);
    EXPECT_EQ(NlpGetTokenLen(handle_, token, 1, &length), NLP_RC_OK);
    EXPECT_EQ(NlpGetStringAddr(handle_, token, &address), NLP_RC_OK);
    EXPECT_EQ(NlpGetNumComponent(handle_, token, &count), NLP_RC_OK);
    EXPECT_EQ(NlpGetBeginType(handle_, token, &begin), NLP_RC_OK);
    EXPECT_EQ(kind, NLP_TOK_KIND_TEXT);
    EXPECT_EQ(cls, 2);
    EXPECT_EQ(flags, NLP_TOK_FLAG_TWO_BYTE | NLP_TOK_FLAG_SHIFT_OUT);
    EXPECT_EQ(trail, 3);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(input_ + 4)) << "the whole address, pointer-width";
    EXPECT_EQ(count, 0u);
    char text[16];
    ASSERT_EQ(NlpGetString(handle_, token, text, sizeof text, NLP_KIND_FILTER_ALL), NLP_RC_OK);
    // The flags make the copied string carry a 0x0E byte before the text and a 0x0F byte after it,
    // while the length above stays 3. In a literal like this a text starting with a digit or a
    // letter from a to f would be swallowed by the hex escape, so it would have to be split.
    EXPECT_STREQ(text, "\x0etwo\x0f");
}

// NlpGetString fills a buffer too small for a simple token's text (with
// its shift bytes and the terminating zero) as far as it goes, and writes
// nothing past it: texts of every length the copy treats apart.
TEST_F(TokenAccessorTest, ASimpleTokensTextIsCutToTheBuffer) {
    // Exactly 40 characters, the longest length in the list. A longer length would read past the
    // literal.
    const char* text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    const uint16_t lengths[] = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 40};
    for (const uint16_t flags : {0, NLP_TOK_FLAG_TWO_BYTE | NLP_TOK_FLAG_SHIFT_OUT}) {
        for (const uint16_t length : lengths) {
            // The pool is not laid out again between rounds, so all 2 x 11 = 22 tokens have to fit
            // into the fixture's area. Their texts take no room there, as a node holds only the
            // address.
            const TokenId token = Append(Make(text, length, 0, NLP_TOK_KIND_TEXT, flags));
            std::string whole(text, length);
            if (flags != 0) whole = "\x0e" + whole + "\x0f";
            // The terminating zero becomes part of the expected bytes, so cutting at the buffer
            // size also decides whether it is still written.
            whole.push_back('\0');
            // Runs from an empty buffer to one byte more than needed. For length 3 without flags,
            // whole has 4 bytes and the sizes go from 0 to 5. The longest case needs 43 bytes and
            // tries 44, which stays inside the 64 of out.
            for (uint32_t size = 0; size <= whole.size() + 1; ++size) {
                char out[64];
                std::memset(out, 0xAB, sizeof out);
                ASSERT_EQ(NlpGetString(handle_, token, out, size, NLP_KIND_FILTER_ALL), NLP_RC_OK);
                std::string expected = whole.substr(0, std::min<size_t>(size, whole.size()));
                // Padding with the fill byte lets one comparison cover all 64 bytes. For length 3
                // and size 2 that is "ab" without a terminator and then 62 untouched bytes, so a
                // write past the buffer size fails as well.
                expected.resize(sizeof out, '\xAB');
                EXPECT_EQ(std::string(out, sizeof out), expected) << "length " << length << ", size " << size;
            }
        }
    }
}

TEST_F(TokenAccessorTest, ComponentsAreReachedByIndexAndTheTokenItselfPastThem) {
    TokenId one = Make(input_, 3, 1), four = Make(other_, 4, 1);
    TokenId token = Append(Join(one, four));
    TokenId simple = Append(Make(input_ + 8, 5));
    struct Case {
        TokenId token;
        uint32_t index{};
        TokenId expected;
    };
    // Index 0 and index 1 both give the first component and 2 gives the second. Index 5 is past
    // the count of 2 and gives the token itself, as any index does for a token without components.
    const Case cases[] = {{token, 0, one},   {token, 1, one},     {token, 2, four},
                          {token, 5, token}, {simple, 1, simple}, {simple, 0, simple}};
    for (const Case& c : cases) {
        uint16_t component = 0;
        EXPECT_EQ(NlpGetComponent(handle_, c.token, c.index, &component), NLP_RC_OK);
        EXPECT_EQ(component, c.expected) << c.index;
    }
    uint32_t count = 0;
    EXPECT_EQ(NlpGetNumComponent(handle_, token, &count), NLP_RC_OK);
    EXPECT_EQ(count, 2u);
    uint16_t own = 0, sum = 0;
    // The filter decides which length is answered. NLP_KIND_FILTER_ALL gives the compound's own 3
    // + 1 + 4 = 8, and a single kind adds up the components of that kind, 3 + 4 = 7, leaving out
    // the blank.
    NlpGetTokenLen(handle_, token, NLP_KIND_FILTER_ALL, &own);
    NlpGetTokenLen(handle_, token, NLP_TOK_KIND_TEXT, &sum);
    EXPECT_EQ(own, 3 + 1 + 4) << "the compound token's own length, blanks between included";
    EXPECT_EQ(sum, 3 + 4);
    uint16_t next = 0;
    EXPECT_EQ(NlpGetNextToken(handle_, token, &next), NLP_RC_OK);
    EXPECT_EQ(next, simple) << "components are not in the main chain";
}

TEST_F(TokenAccessorTest, PropertiesAreFoundAfterTheComponentLinks) {
    // C++ does not fix which of the two Make calls runs first, so which component gets the lower
    // id is open. Nothing below depends on it.
    TokenId token = Append(Join(Make(input_, 3, 1), Make(other_, 4, 1)));
    int marker = 0;
    // A real pointer is used as the value because it needs the full pointer width, so a narrower
    // store or read would show.
    const uintptr_t address = reinterpret_cast<uintptr_t>(&marker);
    TokenId a = AddProperty(token, kPropA, address);
    TokenId b = AddProperty(token, kPropB, 7);
    // Same code as the first property but another value, which lets AddProperty tell the two apart
    // and return the new id.
    TokenId a2 = AddProperty(token, kPropA, 8);

    uint16_t found = 0;
    ASSERT_EQ(NlpGetFirstProperty(handle_, token, 0, &found), NLP_RC_OK);
    EXPECT_EQ(found, a) << "code 0: the first property after the links, not a link";
    ASSERT_EQ(NlpGetFirstProperty(handle_, token, kPropB, &found), NLP_RC_OK);
    EXPECT_EQ(found, b);
    found = 0xABAB;
    // The token does have component links, yet asking for their code finds nothing: the lookup
    // keeps them out of sight even when they are named.
    EXPECT_EQ(NlpGetFirstProperty(handle_, token, NLP_TPROP_COMPONENT, &found), NLP_RC_NO_PROPERTY);
    EXPECT_EQ(found, 0);
    // The requested code is wider than 16 bits. Here it is 0x13001, whose low half equals kPropA,
    // so cutting it down to 16 bits would wrongly find a property.
    EXPECT_EQ(NlpGetFirstProperty(handle_, token, 0x10000 | kPropA, &found), NLP_RC_NO_PROPERTY);

    ASSERT_EQ(NlpGetNextProperty(handle_, a, 0, &found), NLP_RC_OK);
    EXPECT_EQ(found, b);
    // The properties stand in the order a, b, a2. Searching for kPropA from a has to step over b
    // and must not answer a itself.
    ASSERT_EQ(NlpGetNextProperty(handle_, a, kPropA, &found), NLP_RC_OK);
    EXPECT_EQ(found, a2);
    found = 0xABAB;
    EXPECT_EQ(NlpGetNextProperty(handle_, a2, 0, &found), NLP_RC_NO_PROPERTY);
    EXPECT_EQ(found, 0);

    uint16_t code = 0;
    uintptr_t value = 0;
    ASSERT_EQ(NlpGetPval(handle_, a, &code, &value), NLP_RC_OK);
    EXPECT_EQ(code, kPropA);
    EXPECT_EQ(value, address) << "address values are pointer-width";
}

TEST_F(TokenAccessorTest, OddIdsResolveInAreaB) {
    TokenId inA = Append(Make(input_, 3, 1));
    UseAreaB();
    // This is the first token of a pool laid out just like the one in area A, so it lands at the
    // same offset and the two ids differ only in the low bit.
    TokenId inB = Append(Make(other_, 9, 0, NLP_TOK_KIND_RESULT));
    AddProperty(inB, kPropB, 5);
    ASSERT_EQ(inB, inA | 1) << "the same offset in the other area";

    uint16_t kind = 0;
    ASSERT_EQ(NlpGetTokenType(handle_, inA, &kind), NLP_RC_OK);
    EXPECT_EQ(kind, NLP_TOK_KIND_TEXT);
    ASSERT_EQ(NlpGetTokenType(handle_, inB, &kind), NLP_RC_OK);
    EXPECT_EQ(kind, NLP_TOK_KIND_RESULT);
    char text[16];
    ASSERT_EQ(NlpGetString(handle_, inB, text, sizeof text, NLP_KIND_FILTER_ALL), NLP_RC_OK);
    EXPECT_STREQ(text, other_);
    uint16_t property = 0;
    ASSERT_EQ(NlpGetFirstProperty(handle_, inB, 0, &property), NLP_RC_OK);
    // The property was added while area B was active, so its id is odd too.
    EXPECT_EQ(property & 1, 1);
    uint16_t next = 0xABAB;
    EXPECT_EQ(NlpGetNextToken(handle_, inB, &next), NLP_RC_END);
    // The property belongs to the token in area B. The token at the same offset in area A must not
    // show it.
    EXPECT_EQ(NlpGetFirstProperty(handle_, inA, 0, &property), NLP_RC_NO_PROPERTY);
}

// A chain may reach from a token's area into the other one: the reads of
// a token answer from the whole chain, there as well, whether it ends or
// breaks in the other area.
TEST_F(TokenAccessorTest, AChainReachingIntoTheOtherAreaIsReadThere) {
    struct Case {
        const char* what;
        bool broken;         // the property in area B links to no node
        uint16_t textStatus;
        uint16_t anyStatus;  // NlpGetFirstProperty with the code 0
        uint16_t bStatus;    // and with the code of the property in area B
    };
    const Case cases[] = {
        {"ends in B", false, NLP_RC_OK, NLP_RC_OK, NLP_RC_OK},
        {"breaks in B", true, NLP_RC_BAD_TOKEN, NLP_RC_NO_PROPERTY, NLP_RC_NO_PROPERTY},
    };
    // Area B stays bound for both rounds, and the pointer to area A is kept so that each round can
    // switch back and forth.
    TokenArea* areaA = UseAreaB();
    for (const Case& c : cases) {
        session_->activeArea = areaA;
        const TokenId token = Append(Make(input_, 3, 1));
        const TokenId inA = AddProperty(token, kPropA, 1);
        session_->activeArea = &session_->areaB;
        // The token lies in area A but the active area decides where its property goes, so the
        // chain runs from the token through inA to inB in the other area.
        const TokenId inB = AddProperty(token, kPropB, 2);
        ASSERT_EQ(inA & 1, 0) << c.what;
        ASSERT_EQ(inB & 1, 1) << c.what;
        if (c.broken) {
            PropertyNode property{};
            ASSERT_TRUE(TokLoadProperty(*session_, inB, &property));
            // The id is odd and so means offset 1000 of area B, below its 1024 bytes. The bound of
            // the buffer does not stop it; the used offset has to.
            property.next = 1001;  // inside area B, beyond its used part
            ASSERT_TRUE(TokStoreProperty(*session_, inB, property));
        }
        // The token read first, so that the reads below find it resolved.
        uint16_t kind = 0;
        ASSERT_EQ(NlpGetTokenType(handle_, token, &kind), NLP_RC_OK) << c.what;
        char text[8];
        EXPECT_EQ(NlpGetString(handle_, token, text, sizeof text, NLP_KIND_FILTER_ALL), c.textStatus) << c.what;
        if (c.textStatus == NLP_RC_OK) {
            EXPECT_STREQ(text, "one") << c.what;
        }
        uint16_t found = 0xABAB;
        EXPECT_EQ(NlpGetFirstProperty(handle_, token, 0, &found), c.anyStatus) << c.what;
        // In the broken case inA is intact and comes before the break, yet it is not answered: a
        // property is given out only when the chain behind it ends properly.
        EXPECT_EQ(found, c.anyStatus == NLP_RC_OK ? inA : 0) << c.what;
        found = 0xABAB;
        // Here the match is the last node before the break, and it is withheld for the same
        // reason.
        EXPECT_EQ(NlpGetFirstProperty(handle_, token, kPropB, &found), c.bStatus) << c.what;
        EXPECT_EQ(found, c.bStatus == NLP_RC_OK ? inB : 0) << c.what;
    }
}

// A token's next token may lie in the other area: NlpGetNextToken answers
// it there, and the end there.
TEST_F(TokenAccessorTest, ANextTokenInTheOtherAreaIsAnswered) {
    struct Case {
        uint16_t kind;  // of the next token, in area B
        uint16_t status;
    };
    const Case cases[] = {{NLP_TOK_KIND_TEXT, NLP_RC_OK}, {NLP_TOK_KIND_END, NLP_RC_END}};
    TokenArea* areaA = UseAreaB();
    for (const Case& c : cases) {
        session_->activeArea = &session_->areaB;
        // Made but never appended, so the only way to reach it is the link written by hand below.
        const TokenId inB = Make(other_, 4, 0, c.kind);
        session_->activeArea = areaA;
        const TokenId inA = Append(Make(input_, 3, 1));
        TokenNode node{};
        ASSERT_TRUE(TokLoad(*session_, inA, &node));
        // Append linked the token within area A. This replaces that link with an odd id, so the
        // step to the next token crosses into area B.
        node.next = inB;
        ASSERT_TRUE(TokStore(*session_, inA, node));
        // The token read first, so that the read below finds it resolved.
        uint16_t kind = 0;
        ASSERT_EQ(NlpGetTokenType(handle_, inA, &kind), NLP_RC_OK) << c.kind;
        uint16_t next = 0xABAB;
        EXPECT_EQ(NlpGetNextToken(handle_, inA, &next), c.status) << c.kind;
        // A next node of kind END is reported as the end with id 0, although the node has an id of
        // its own.
        EXPECT_EQ(next, c.status == NLP_RC_OK ? inB : 0) << c.kind;
    }
}

TEST_F(TokenAccessorTest, BrokenLinksAndCyclesEndTheReadInsideTheArea) {
    TokenId a = Append(Make(input_, 3, 1));
    TokenId b = Append(Make(input_ + 4, 3));
    TokenId p = AddProperty(b, kPropA, 1);
    TokenId q = AddProperty(b, kPropB, 2);

    TokenNode node{};
    ASSERT_TRUE(TokLoad(*session_, a, &node));
    node.next = 2040;  // inside the area, beyond its used part
    ASSERT_TRUE(TokStore(*session_, a, node));
    uint16_t next = 0xABAB;
    EXPECT_EQ(NlpGetNextToken(handle_, a, &next), NLP_RC_BAD_TOKEN);
    EXPECT_EQ(next, 0);

    PropertyNode property{};
    ASSERT_TRUE(TokLoadProperty(*session_, q, &property));
    // The chain now runs p, q, p and so on without an end.
    property.next = p;  // a cycle
    ASSERT_TRUE(TokStoreProperty(*session_, q, property));
    uint16_t found = 0;
    // No property has this code, so a search can stop only by noticing that the chain does not
    // end. A reader that trusted the links would loop forever here.
    EXPECT_EQ(NlpGetFirstProperty(handle_, b, 0x3999, &found), NLP_RC_NO_PROPERTY);
    EXPECT_EQ(NlpGetNextProperty(handle_, p, 0x3999, &found), NLP_RC_NO_PROPERTY);
    char text[8];
    EXPECT_EQ(NlpGetString(handle_, b, text, sizeof text, NLP_KIND_FILTER_ALL), NLP_RC_BAD_TOKEN)
        << "a simple token's text is refused while its chain does not end";
}

TEST_F(TokenAccessorTest, AccessorsChangeNothing) {
    TokenId token = Append(Join(Make(input_, 3, 1), Make(other_, 4, 1)));
    TokenId property = AddProperty(token, kPropA, 1);
    // Taken after the chain is built, so only what the accessors do can make a difference. It
    // covers the whole buffer, header included.
    const std::vector<uint8_t> before = area_;
    for (const Call& call : EveryAccessor()) {
        bool zero = false;
        // The status is ignored on purpose, as some of these reads may have nothing to answer.
        // Only the bytes of the area count.
        call.run(handle_, token, &zero);
    }
    for (const Call& call : EveryPropertyAccessor()) {
        bool zero = false;
        call.run(handle_, property, &zero);
    }
    EXPECT_EQ(area_, before);
}

}  // namespace
}  // namespace nlp::test

namespace nlp::test {
namespace {

// Ids of a chain name nothing once the next request binds another buffer:
// an accessor must not read the new buffer's bytes as nodes.
TEST_F(SessionTest, IdsOfAnEarlierRequestAreRefusedAfterTheBufferChanges) {
    static const char kText[] = "ab cd";
    // Uses the plain session fixture, because here the buffers are bound by real requests and not
    // by hand.
    NlpWordRecord segment{};
    segment.text = kText;
    segment.length = 5;
    segment.kind = 1;
    alignas(8) uint8_t first[2048];
    NlpRequest tokenise = MakeRequest(NLP_FN_TOKENIZE, handle_);
    tokenise.words = &segment;
    tokenise.wordCount = 1;
    tokenise.output = first;
    tokenise.outputSize = sizeof first;
    Submit(tokenise);
    const uint16_t chain = tokenise.chainId;
    ASSERT_NE(chain, 0);
    uint16_t kind = 0;
    ASSERT_EQ(NlpGetTokenType(handle_, chain, &kind), NLP_RC_OK);

    alignas(8) uint8_t other[2048];
    // Non-zero bytes fill the place where the old chain lay, so an accessor that took them for a
    // node would find something there instead of an empty area.
    std::memset(other, 0x11, sizeof other);
    NlpRequest lookup = MakeRequest(NLP_FN_LOOKUP, handle_);
    lookup.output = other;
    lookup.outputSize = sizeof other;
    Submit(lookup);
    char text[16];
    EXPECT_EQ(NlpGetTokenType(handle_, chain, &kind), NLP_RC_BAD_TOKEN);
    // The id was good before the second request, and the session is still open, so the refusal is
    // for the token and not for the session.
    EXPECT_EQ(NlpGetString(handle_, chain, text, sizeof text, 255), NLP_RC_BAD_TOKEN);
}

}  // namespace
}  // namespace nlp::test

namespace nlp::test {
namespace {

// A chain that NLP_FN_TOKENIZE leaves for `text` in `output`: its first id.
uint16_t Tokenise(uint16_t handle, const char* text, std::vector<uint8_t>* output, NlpWordRecord* segment) {
    *segment = NlpWordRecord{};
    // Cleared first, so a segment used again carries nothing over from its last request. The
    // caller owns text, segment and output and must keep the text and the output alive while it
    // reads the chain, since the nodes stay in output.
    segment->text = text;
    segment->length = static_cast<uint16_t>(std::strlen(text));
    segment->kind = 1;
    NlpRequest request = MakeRequest(NLP_FN_TOKENIZE, handle);
    request.words = segment;
    request.wordCount = 1;
    request.output = output->data();
    request.outputSize = static_cast<uint32_t>(output->size());
    Submit(request);
    return request.chainId;
}

// Reads the text through its address and length, so it needs no terminating zero and the text
// itself must still exist. It returns "?" when either accessor fails, which matches none of the
// expected words and shows up in the comparison.
std::string TextOf(uint16_t handle, uint16_t token) {
    uintptr_t address = 0;
    uint16_t length = 0;
    if (NlpGetStringAddr(handle, token, &address) != NLP_RC_OK || NlpGetTokenLen(handle, token, 255, &length) != NLP_RC_OK) {
        return "?";
    }
    return std::string(reinterpret_cast<const char*>(address), length);
}

// The reads a host makes of every token are answered from the thread's last
// session lookup when the handle is the same: reads of two sessions in turn
// must each find their own session, and a session's close must end the
// answers its handle was given.
TEST(TokenAccessorLookup, ReadsOfTwoSessionsInTurnAnswerEachFromItsOwnChain) {
    const uint16_t first = OpenSession();
    const uint16_t second = OpenSession();
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    std::vector<uint8_t> outFirst(2048), outSecond(2048);
    NlpWordRecord segFirst{}, segSecond{};
    uint16_t a = Tokenise(first, "alpha beta", &outFirst, &segFirst);
    uint16_t b = Tokenise(second, "gamma delta epsilon", &outSecond, &segSecond);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    std::vector<std::string> readFirst, readSecond;
    // The chains have 2 and 3 tokens, so 8 steps are ample, and the limit keeps a chain that never
    // ends from hanging the test. Reading one token of each session per step makes the handle
    // change between reads while both chains last.
    for (int steps = 0; steps < 8 && (a != 0 || b != 0); ++steps) {
        uint16_t kind = 0;
        if (a != 0) {
            EXPECT_EQ(NlpGetTokenType(first, a, &kind), NLP_RC_OK);
            readFirst.push_back(TextOf(first, a));
            // The id is passed by value, so the same variable can receive the answer. Any status
            // but NLP_RC_OK ends this session's walk.
            if (NlpGetNextToken(first, a, &a) != NLP_RC_OK) a = 0;
        }
        if (b != 0) {
            EXPECT_EQ(NlpGetTokenType(second, b, &kind), NLP_RC_OK);
            readSecond.push_back(TextOf(second, b));
            if (NlpGetNextToken(second, b, &b) != NLP_RC_OK) b = 0;
        }
    }
    EXPECT_EQ(readFirst, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(readSecond, (std::vector<std::string>{"gamma", "delta", "epsilon"}));

    // The second session's last read is the thread's last lookup; its close
    // must still refuse the handle.
    const uint16_t kept = Tokenise(second, "zeta", &outSecond, &segSecond);
    uint16_t kind = 0;
    ASSERT_EQ(NlpGetTokenType(second, kept, &kind), NLP_RC_OK);
    ASSERT_EQ(CloseSession(second), NLP_RC_OK);
    // The output buffer still holds the chain after the close, so the handle is what must be
    // refused, ahead of any look at the token.
    EXPECT_EQ(NlpGetTokenType(second, kept, &kind), NLP_RC_BAD_SESSION);
    EXPECT_EQ(NlpGetContent(second, kept, &kind), NLP_RC_BAD_SESSION);
    CloseSession(first);
}

// A pool names the session that laid it out: when another session lays its
// pool out in the same buffer, the first session's ids name nothing there.
TEST(TokenAccessorLookup, AnotherSessionsPoolInTheSameBufferIsNotRead) {
    const uint16_t first = OpenSession();
    const uint16_t second = OpenSession();
    std::vector<uint8_t> shared(2048);
    NlpWordRecord segFirst{}, segSecond{};
    const uint16_t token = Tokenise(first, "alpha beta", &shared, &segFirst);
    ASSERT_NE(token, 0);
    // The second request writes over the first session's pool. Its nodes are well formed, so an id
    // of the first session may well point at a readable node that is not its own.
    ASSERT_NE(Tokenise(second, "gamma", &shared, &segSecond), 0);
    for (const Call& call : EveryAccessor()) {
        bool zero = false;
        EXPECT_EQ(call.run(first, token, &zero), NLP_RC_BAD_TOKEN) << call.name;
        EXPECT_TRUE(zero) << call.name;
    }
    CloseSession(second);
    CloseSession(first);
}

// The used offset of a pool's header bounds the nodes an id may name: a host
// that writes a smaller one over its output buffer after the request leaves
// the nodes past it unnamed, and no accessor reads them; a node that ends at
// the offset is still read, and the offset put back names them all again.
TEST(TokenAccessorLookup, NodesPastTheUsedOffsetAHostWroteAreRefused) {
    const uint16_t handle = OpenSession();
    std::vector<uint8_t> output(2048);
    NlpWordRecord segment{};
    std::vector<uint16_t> chain;
    // Collects the ids while the header is still as the request left it, since the chain cannot be
    // walked once the offset has been cut.
    for (uint16_t id = Tokenise(handle, "alpha beta gamma delta", &output, &segment); id != 0;) {
        chain.push_back(id);
        if (NlpGetNextToken(handle, id, &id) != NLP_RC_OK) id = 0;
    }
    const std::vector<std::string> words{"alpha", "beta", "gamma", "delta"};
    ASSERT_EQ(chain.size(), words.size());
    // The cut has to be placed by offset and not by position in the chain, so the lowest id is
    // looked up instead of taking the first one.
    const uint16_t lowest = *std::min_element(chain.begin(), chain.end());
    uint8_t* used = output.data() + offsetof(TokenPoolHeader, used);
    const uint32_t usedBefore = get32le(used);

    struct Cut {
        const char* what{};
        uint32_t used{};
        uint16_t kept{};  // the one node that still lies below the offset, or 0
    };
    const Cut cuts[] = {
        {"at the end of the lowest node", static_cast<uint32_t>((lowest & ~1u) + sizeof(TokenNodeLayout)), lowest},
        {"at the end of the header", static_cast<uint32_t>(sizeof(TokenPoolHeader)), 0},
    };
    for (const Cut& cut : cuts) {
        // Written straight into the output buffer, as a host could do, without telling the
        // session. The check must therefore read the header again and not rely on a bound
        // remembered from an earlier read.
        put32le(used, cut.used);
        for (size_t i = 0; i < chain.size(); ++i) {
            const uint16_t token = chain[i];
            if (token == cut.kept) {
                EXPECT_EQ(TextOf(handle, token), words[i]) << cut.what;
                continue;
            }
            for (const Call& call : EveryAccessor()) {
                bool zero = false;
                const std::string where = std::string(call.name) + ", " + cut.what + ", id " + std::to_string(token);
                EXPECT_EQ(call.run(handle, token, &zero), NLP_RC_BAD_TOKEN) << where;
                EXPECT_TRUE(zero) << where;
            }
        }
    }

    // Only the offset was changed and the nodes were left alone, so restoring it has to bring back
    // all four texts in chain order.
    put32le(used, usedBefore);
    std::vector<std::string> texts;
    for (uint16_t token : chain) texts.push_back(TextOf(handle, token));
    EXPECT_EQ(texts, words);
    CloseSession(handle);
}

}  // namespace
}  // namespace nlp::test
