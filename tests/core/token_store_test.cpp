// The token store: layouts, the pool and its limits, ids, chains, properties
// and owned blocks, components, texts and classes, walks, joins and splits.
// Chains are built through the internal API and read back through it and
// through the accessor exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "support/request_builder.h"
#include "support/test_code_page.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "tokens/token_blocks.h"
#include "tokens/token_cut.h"
#include "tokens/token_store.h"

namespace nlp::test {
namespace {

// ---- Layouts ------------------------------------------------------------

TEST(TokenLayout, NodeAndPoolFieldsSitAtTheirDocumentedOffsets) {
    // Each row holds a name, the field's real offset, the offset with 4-byte addresses, and a 1
    // where the field lies behind a text address and so moves when addresses widen. The pool's own
    // rows follow from the others: three kind records of 10 bytes starting at 12 put the sentinel
    // at 42, and its 20 bytes put the session handle at 62. Move one field and the rows after it
    // must move too.
    const LayoutField rows[] = {
        {"token kind", offsetof(TokenNodeLayout, kind), 0, 0},
        {"token blanks", offsetof(TokenNodeLayout, trailingBlanks), 2, 0},
        {"token prev", offsetof(TokenNodeLayout, prev), 4, 0},
        {"token next", offsetof(TokenNodeLayout, next), 6, 0},
        {"token text", offsetof(TokenNodeLayout, text), 8, 0},
        {"token length", offsetof(TokenNodeLayout, length), 12, 1},
        {"token class", offsetof(TokenNodeLayout, contentClass), 14, 1},
        {"token flags", offsetof(TokenNodeLayout, flags), 16, 1},
        {"token first property", offsetof(TokenNodeLayout, firstProperty), 18, 1},
        {"property next", offsetof(PropertyNodeLayout, next), 0, 0},
        {"property code", offsetof(PropertyNodeLayout, code), 2, 0},
        {"property value", offsetof(PropertyNodeLayout, value), 4, 0},
        {"kind unit", offsetof(TokKindRecord, unit), 0, 0},
        {"kind count", offsetof(TokKindRecord, count), 4, 0},
        {"kind free head", offsetof(TokKindRecord, freeHead), 8, 0},
        {"pool bytes left", offsetof(TokenPoolHeader, bytesLeft), 4, 0},
        {"pool used", offsetof(TokenPoolHeader, used), 8, 0},
        {"pool kinds", offsetof(TokenPoolHeader, kinds), 12, 0},
        {"pool sentinel", offsetof(TokenPoolHeader, sentinel), 42, 0},
        {"pool handle", offsetof(TokenPoolHeader, sessionHandle), 62, 1},
    };
    ExpectLayout(rows);
    // kAddressWidening is added once to each of these structures because each holds one
    // address-sized field: the token's text, the property's value, and in the pool header the text
    // of the sentinel embedded in it. TokKindRecord holds none, so it is 10 bytes on every build.
    EXPECT_EQ(sizeof(TokenNodeLayout), 20 + kAddressWidening);
    EXPECT_EQ(sizeof(PropertyNodeLayout), 8 + kAddressWidening);
    EXPECT_EQ(sizeof(TokKindRecord), 10u);
    EXPECT_EQ(sizeof(TokenPoolHeader), 64 + kAddressWidening);
    // The minimum counts only two token nodes beyond the header, since the sentinel already lies
    // inside the header. With 4-byte addresses that is 64 + 2 * 20 = 104.
    EXPECT_EQ(kTokMinAreaSize, sizeof(TokenPoolHeader) + 2 * sizeof(TokenNodeLayout));
}

// The test above allows for wider addresses and compares against sizeof expressions; this one pins
// plain numbers, so a change that shifts both sides of a comparison there still shows up here on a
// 32-bit target. On other targets it reports itself as skipped.
TEST(TokenLayout, ThirtyTwoBitBuildMatchesTheDocumentedSizes) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "documented sizes hold on 32-bit targets";
    EXPECT_EQ(sizeof(TokenNodeLayout), 20u);
    EXPECT_EQ(sizeof(PropertyNodeLayout), 8u);
    EXPECT_EQ(sizeof(TokenPoolHeader), 64u);
    EXPECT_EQ(kTokSentinelOffset, 42u);
    EXPECT_EQ(kTokMinAreaSize, 104u);
}

// ---- Fixture ------------------------------------------------------------

constexpr uint16_t kPropA = 0x3001;
constexpr uint16_t kPropB = 0x3002;
constexpr uint16_t kPropC = 0x3003;
constexpr uint8_t kSoftHyphenByte = 0xAD;
// A pool with room for exactly one compound token of two components.
constexpr size_t kRoomForOneCompound = sizeof(TokenPoolHeader) + 3 * sizeof(TokenNodeLayout) + 2 * sizeof(PropertyNodeLayout);

// A code page of ASCII letters, digits, blank, full stop, hyphen-minus (the
// separator) and a soft hyphen (the hyphen mark).
std::vector<uint16_t> TestSymbols() {
    // The table is indexed by byte value, so the soft hyphen's entry is laid over the ASCII table
    // at index 0xAD. The final-mark test depends on this entry: without it a soft hyphen could not
    // be told from other bytes and the marks '!' and 17 would not come out.
    std::vector<uint16_t> symbols = AsciiTestSymbols();
    symbols[kSoftHyphenByte] = 112;
    return symbols;
}

// Fixture for the store's tests. It owns the two area buffers and binds them to the session; the
// helpers then make, link and read tokens in whichever area is active. Ids are offsets into that
// area, so an id held by a test is good only until UseAreaA or UseAreaB lays the pool out again.
// Make takes texts by address, which is why the tests build tokens over the long-lived literals
// input_ and other_.
class TokenStoreTest : public SessionTest {
protected:
    // The base class runs first because it provides the handle that the lookup needs. The code
    // page is registered before any token is made, and a pool of 4096 bytes in area A is left
    // active; tests that need another size or area call UseAreaA or UseAreaB again, which starts
    // from an empty pool.
    void SetUp() override {
        SessionTest::SetUp();
        session_ = SesLookup(handle_);
        std::vector<uint16_t> symbols = TestSymbols();
        ASSERT_EQ(NlpRegisterCodePage(handle_, 2001, symbols.data()), NLP_RC_OK);
        UseAreaA(4096);
    }

    // Binds a fresh area A of `size` bytes, makes it active and lays out a pool.
    void UseAreaA(size_t size) {
        // The buffer is filled before it is bound, because assign may move the vector's storage
        // and an address taken earlier would then dangle. Filling with zeros also gives two runs
        // of the same size the same starting bytes, which the tests that compare whole areas byte
        // for byte rely on.
        areaA_.assign(size, 0);
        SesSetTokenArea(*session_, kTokenAreaA, areaA_.data(), static_cast<uint32_t>(size));
        // The area is made active before TokInitPool, which takes only the session and so lays out
        // the pool of the active area. With area B still active, the header would be written there
        // instead.
        session_->activeArea = &session_->areaA;
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    }

    // Same steps for the second area, whose ids carry the lowest bit. Area A stays bound with its
    // buffer, so both areas can be addressed at once: the id tests look up pointers in both, and
    // the owned-block tests check that laying out one area leaves the other's blocks alone.
    void UseAreaB(size_t size) {
        areaB_.assign(size, 0);
        SesSetTokenArea(*session_, kTokenAreaB, areaB_.data(), static_cast<uint32_t>(size));
        session_->activeArea = &session_->areaB;
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    }

    // A kind-1 token over `length` bytes of `text`, with the class of its text.
    TokenId Make(const char* text, size_t length, uint16_t blanks = 0, uint16_t kind = NLP_TOK_KIND_TEXT,
                 uint16_t flags = 0) {
        // The node refers to these bytes in place, as
        // GetTextJoinsACompoundTokensTextIntoABlockOfThePool shows by reading the same address
        // back. The text must therefore outlive the token, and two tokens are joined into one
        // simple token only when their addresses, blanks included, run on.
        const auto* bytes = reinterpret_cast<const uint8_t*>(text);
        // The class is worked out here because TokMakeNode stores the class it is handed. The
        // flags go into the computation as well, since NLP_TOK_FLAG_TWO_BYTE changes how bytes are
        // grouped into characters.
        uint16_t cls = TokTextClass(*session_, bytes, static_cast<uint32_t>(length), flags);
        TokenId id = 0;
        EXPECT_EQ(TokMakeNode(*session_, kind, blanks, flags, bytes, static_cast<uint16_t>(length), cls, &id),
                  NLP_RC_OK);
        return id;
    }

    // Answers its argument so that making and linking can be nested, as in Append(Make(...)). Make
    // alone leaves a token unattached, and such a token must be named to
    // ExpectCountsMatchReachableNodes or the pool's counts will not match.
    TokenId Append(TokenId token) {
        EXPECT_EQ(TokAppendToken(*session_, token), NLP_RC_OK);
        return token;
    }

    // The node is zeroed first, so after a failed load the caller goes on with links and
    // properties of 0 and the loops that follow those links end at once. The result is a copy:
    // changes reach the pool only through Store.
    TokenNode Load(TokenId token) {
        TokenNode node{};
        EXPECT_TRUE(TokLoad(*session_, token, &node)) << token;
        return node;
    }

    void Store(TokenId token, const TokenNode& node) { ASSERT_TRUE(TokStore(*session_, token, node)); }

    // The main chain from the sentinel, through the exports.
    std::vector<TokenId> MainChain() {
        // Starts at the sentinel, whose id depends on the active area (42 in area A and 43 in area
        // B with 4-byte addresses), and leaves the sentinel itself out of the result. An empty
        // chain gives an empty vector, because the first step already answers NLP_RC_END.
        std::vector<TokenId> chain;
        TokenId token = TokChainAnchor(*session_);
        // The chain is circular, so a wrong link could keep the walk going round for ever. The
        // bound of 1000 steps turns that into a chain of the wrong length, which the caller's
        // comparison reports. Tests with longer chains would need a larger bound.
        for (int i = 0; i < 1000; ++i) {
            uint16_t next = 0;
            uint16_t status = NlpGetNextToken(handle_, token, &next);
            if (status != NLP_RC_OK) {
                EXPECT_EQ(status, NLP_RC_END);
                break;
            }
            chain.push_back(next);
            token = next;
        }
        return chain;
    }

    // The codes of a token's whole property chain, links included.
    std::vector<uint16_t> PropertyCodes(TokenId token) {
        std::vector<uint16_t> codes;
        // The bound of 100 keeps a property chain bent into a loop from hanging the test.
        // Component links are properties like the others here, so a compound of two pieces with
        // one property added gives three codes.
        for (TokenId id = Load(token).firstProperty; id != 0 && codes.size() < 100;) {
            PropertyNode property{};
            EXPECT_TRUE(TokLoadProperty(*session_, id, &property));
            codes.push_back(property.code);
            id = property.next;
        }
        return codes;
    }

    // The result is built from a zero-terminated buffer, so a text holding a zero byte would be
    // cut there, and texts must fit in 255 bytes and the terminator. With the default filter,
    // shift-out text comes back in its brackets; pass NLP_KIND_FILTER_TEXT to compare the bare
    // text.
    std::string Text(TokenId token, uint32_t filter = NLP_KIND_FILTER_ALL) {
        char buffer[256];
        EXPECT_EQ(NlpGetString(handle_, token, buffer, sizeof buffer, filter), NLP_RC_OK);
        return buffer;
    }

    // The texts of a token's components, in order, through the exports.
    std::vector<std::string> ComponentTexts(TokenId token) {
        // A simple token has a component count of 0 and gives an empty vector, which is how the
        // tests tell a simple result from a compound one. Components are numbered from 1. The text
        // filter leaves out the brackets round shift-out text, so the strings can be compared with
        // the pieces the test passed to Make.
        uint32_t count = 0;
        EXPECT_EQ(NlpGetNumComponent(handle_, token, &count), NLP_RC_OK);
        std::vector<std::string> texts;
        for (uint32_t i = 1; i <= count; ++i) {
            uint16_t component = 0;
            EXPECT_EQ(NlpGetComponent(handle_, token, i, &component), NLP_RC_OK);
            texts.push_back(Text(component, NLP_KIND_FILTER_TEXT));
        }
        return texts;
    }

    uint32_t PoolCount(int kind) {
        // Reads the count straight from the header in the area instead of asking the store, so it
        // does not depend on the code under test. For record 1, with the record table at 12, the
        // count sits at 12 + 10 + 4 = 26, which is not a multiple of four; get32le reads it byte
        // by byte.
        return get32le(session_->activeArea->base + offsetof(TokenPoolHeader, kinds) + kind * sizeof(TokKindRecord) +
                       offsetof(TokKindRecord, count));
    }

    // Checks that the pool's counts are exactly the nodes reachable from the
    // main chain and from `unattached`, that no node is reached twice, and
    // that components are out of the main chain.
    void ExpectCountsMatchReachableNodes(std::vector<TokenId> unattached = {}) {
        // The sets serve two purposes: a failed insert shows a node reachable by two ways, which
        // would be freed twice later, and their sizes are the counts the pool must hold. A count
        // above the set's size means a node was neither freed nor linked. For one unattached
        // compound of two pieces the sets hold 3 tokens and 2 properties.
        std::set<TokenId> tokens, properties;
        // A std::function rather than a plain lambda because the visitor calls itself for
        // components. The ASSERT inside it leaves only this call of the visitor; the walk over the
        // other tokens goes on.
        std::function<void(TokenId)> visit = [&](TokenId token) {
            EXPECT_TRUE(tokens.insert(token).second) << "token reached twice: " << token;
            TokenNode node = Load(token);
            for (TokenId id = node.firstProperty; id != 0;) {
                PropertyNode property{};
                ASSERT_TRUE(TokLoadProperty(*session_, id, &property));
                EXPECT_TRUE(properties.insert(id).second) << "property reached twice: " << id;
                if (property.code == NLP_TPROP_COMPONENT) {
                    TokenId component = static_cast<TokenId>(property.value);
                    // A component is reached only through its owner's link property, whose value
                    // is the component's id. Its own chain links must be 0: a join that forgot to
                    // take a piece out of the main chain would leave it both linked there and
                    // owned here.
                    EXPECT_EQ(Load(component).prev, 0) << "component in a chain";
                    EXPECT_EQ(Load(component).next, 0) << "component in a chain";
                    visit(component);
                }
                id = property.next;
            }
        };
        for (TokenId token : MainChain()) visit(token);
        for (TokenId token : unattached) visit(token);
        EXPECT_EQ(PoolCount(kPoolTokens), tokens.size());
        EXPECT_EQ(PoolCount(kPoolProperties), properties.size());
    }

    // A compound token over pieces that lie apart, unattached.
    TokenId Compound(std::initializer_list<TokenId> parts) {
        // Joins from left to right, so each result is the first operand of the next join. The
        // pieces must lie apart: pieces whose texts run on merge into one simple token. Two pieces
        // apart cost three token nodes and two link properties; a third adds one token and one
        // link, since the existing compound is extended. The list must not be empty.
        auto it = parts.begin();
        TokenId result = *it++;
        for (; it != parts.end(); ++it) {
            TokenId joined = 0;
            EXPECT_EQ(TokJoinTokens(*session_, result, *it, &joined), NLP_RC_OK);
            result = joined;
        }
        return result;
    }

    // Internal failures leave their location in the session. The pair of line and module is what a
    // caller gets to tell one failure from another, so the tests pin the exact values, and they
    // must stay as they are even when the code around the failure moves.
    void ExpectError(uint32_t line, const char* module) {
        EXPECT_EQ(session_->error.line, line);
        EXPECT_STREQ(session_->error.module, module);
    }

    NlpSession* session_ = nullptr;
    std::vector<uint8_t> areaA_, areaB_;
    // Two input segments: tokens within one are contiguous where the text says so.
    const char* input_ = "abc defg hij klm ab12 -- x";
    // Being a separate literal, this text never runs on from input_ as the tests use the two, so
    // joining across them yields a compound. Word starts in input_ are abc 0, defg 4, hij 9, klm
    // 13, ab12 17 and -- 22; here they are XYZW 0, QRS 5 and TUV 9. The offsets written in the
    // tests count on these positions.
    const char* other_ = "XYZW QRS TUV";
};

// ---- Pool ---------------------------------------------------------------

TEST_F(TokenStoreTest, InitPoolChecksTheArea) {
    struct Case {
        const char* what{};
        bool base{};
        uint32_t size{};
        uint16_t expected{};
    };
    // Each refused row breaks one condition only: the missing base comes with a size that would
    // do, and the short sizes come with a real buffer. So the answer shows which check refused.
    // One byte under the minimum and the minimum itself pin the boundary exactly.
    const Case cases[] = {
        {"no base", false, 4096, NLP_RC_NO_BUFFER},
        {"one byte below the minimum", true, kTokMinAreaSize - 1, NLP_RC_BUFFER_TOO_SMALL},
        {"empty", true, 0, NLP_RC_BUFFER_TOO_SMALL},
        {"the minimum", true, kTokMinAreaSize, NLP_RC_OK},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(4096);
        SesSetTokenArea(*session_, kTokenAreaA, c.base ? buffer.data() : nullptr, c.size);
        EXPECT_EQ(TokInitPool(*session_), c.expected) << c.what;
    }
}

TEST_F(TokenStoreTest, InitPoolWritesTheHeaderWithAnEmptyCircularChain) {
    // The buffer starts as 0xAA instead of zeros, so every zero read back below must have been
    // written by TokInitPool. The same fill shows at the end that the first byte behind the header
    // was left alone.
    std::vector<uint8_t> buffer(1000, 0xAA);
    SesSetTokenArea(*session_, kTokenAreaA, buffer.data(), 1000);
    ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    const uint8_t* p = buffer.data();
    const size_t header = sizeof(TokenPoolHeader);
    // The bytes left and the bytes used add up to the size of the area. With 4-byte addresses a
    // 1000-byte area starts with 64 used and 936 left; node and text allocations move bytes from
    // one number to the other.
    EXPECT_EQ(get32le(p + offsetof(TokenPoolHeader, bytesLeft)), 1000 - header);
    EXPECT_EQ(get32le(p + offsetof(TokenPoolHeader, used)), header);
    // The record order is fixed: tokens, properties, then text, whose unit is two bytes. The loop
    // below depends on it, as does any reader that indexes the records by kind.
    const uint32_t units[] = {sizeof(TokenNodeLayout), sizeof(PropertyNodeLayout), 2};
    for (int kind = 0; kind < 3; ++kind) {
        const uint8_t* record = p + offsetof(TokenPoolHeader, kinds) + kind * sizeof(TokKindRecord);
        EXPECT_EQ(get32le(record + offsetof(TokKindRecord, unit)), units[kind]);
        EXPECT_EQ(get32le(record + offsetof(TokKindRecord, count)), 0u);
        EXPECT_EQ(get16le(record + offsetof(TokKindRecord, freeHead)), 0);
    }
    const uint8_t* sentinel = p + kTokSentinelOffset;
    EXPECT_EQ(get16le(sentinel + offsetof(TokenNodeLayout, kind)), NLP_TOK_KIND_END);
    EXPECT_EQ(get16le(sentinel + offsetof(TokenNodeLayout, trailingBlanks)), 0);
    // Both links of the sentinel point at the sentinel itself, so appending the first token needs
    // no special case: its neighbours before and after are simply the same node. The value carries
    // no area bit, because this is area A.
    EXPECT_EQ(get16le(sentinel + offsetof(TokenNodeLayout, prev)), kTokSentinelOffset);
    EXPECT_EQ(get16le(sentinel + offsetof(TokenNodeLayout, next)), kTokSentinelOffset);
    EXPECT_EQ(get16le(p + offsetof(TokenPoolHeader, sessionHandle)), handle_);
    EXPECT_EQ(buffer[header], 0xAA) << "nothing is written past the header";
    EXPECT_TRUE(MainChain().empty());
}

TEST_F(TokenStoreTest, NodesOfAnEarlierPoolAreRefusedWhenItIsLaidOutAgain) {
    // A pool full of tokens; then, in the same buffer, a pool whose nodes lie
    // a text block further on, so that every earlier node start falls inside
    // one of its nodes: no earlier id names a node any more, however far the
    // earlier pool reached, and the new nodes all do.
    UseAreaA(kTokPoolLimit);
    // Fills the pool with empty tokens until it answers full and keeps the ids. The tokens are
    // left unattached, since the test only asks whether an id names a node. With 4-byte addresses
    // a pool of 65534 bytes gives (65534 - 64) / 20 = 3273 ids.
    auto fill = [&]() {
        std::vector<TokenId> ids;
        for (TokenId id = 0; TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 0, 0, nullptr, 0, 0, &id) == NLP_RC_OK;) {
            ids.push_back(id);
        }
        return ids;
    };
    const std::vector<TokenId> first = fill();
    ASSERT_GT(first.size(), 2000u);
    // The second round lays the pool out once more, now over the shifted nodes of the first round.
    // The first fill's ids must stay refused then too, and the new ids, which start at the same
    // shifted places again, must be accepted.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
        // A two-byte text takes one unit and one more for its count, 4 bytes in all. With 20-byte
        // nodes the new starts are 68, 88, 108 against the earlier 64, 84, 104, so no start of one
        // fill coincides with one of the other. Without this block the two fills would give the
        // same ids and the test would show nothing.
        ASSERT_NE(TokAllocText(*session_, 2), nullptr);
        const std::vector<TokenId> later = fill();
        ASSERT_GT(later.size(), 2000u);
        TokenNode node{};
        for (TokenId id : first) EXPECT_FALSE(TokLoad(*session_, id, &node)) << "round " << round << ", id " << id;
        for (TokenId id : later) EXPECT_TRUE(TokLoad(*session_, id, &node)) << "round " << round << ", id " << id;
    }
}

TEST_F(TokenStoreTest, MinimumAreaHoldsTwoTokensAndTheThirdIsFull) {
    UseAreaA(kTokMinAreaSize);
    Append(Make(input_, 3));
    Append(Make(input_ + 4, 4));
    // The outputs start from a value that no success or failure leaves here, so the checks for 0
    // prove that a failing call clears the id. Callers can then treat 0 as no token without
    // looking at the status again.
    TokenId third = 0xBEEF;
    EXPECT_EQ(TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 0, 0, nullptr, 0, 0, &third), NLP_RC_FULL);
    EXPECT_EQ(third, 0);
    TokenId property = 0xBEEF;
    EXPECT_EQ(TokMakeProperty(*session_, kPropA, 1, &property), NLP_RC_FULL);
    // The two nodes have used the area up to its last byte (64 + 2 * 20 = 104 with 4-byte
    // addresses), so even one byte of text, which needs a unit and its count, finds no room.
    EXPECT_EQ(TokAllocText(*session_, 1), nullptr);
    EXPECT_EQ(MainChain().size(), 2u);
}

TEST_F(TokenStoreTest, FreedNodesAreReusedFirst) {
    TokenId a = Make(input_, 3);
    TokenId b = Make(input_ + 4, 4);
    TokenId p = 0, q = 0;
    ASSERT_EQ(TokMakeProperty(*session_, kPropA, 0, &p), NLP_RC_OK);
    ASSERT_EQ(TokFreeToken(*session_, a), NLP_RC_OK);
    EXPECT_EQ(TokFreePropertyNode(*session_, p), 0);
    EXPECT_EQ(PoolCount(kPoolTokens), 1u);
    EXPECT_EQ(PoolCount(kPoolProperties), 0u);
    // The token just freed is handed out again under the same id. An id kept after its token was
    // freed can therefore name a new, unrelated token, so callers must drop ids when they free.
    EXPECT_EQ(Make(input_ + 9, 3), a);
    ASSERT_EQ(TokMakeProperty(*session_, kPropB, 0, &q), NLP_RC_OK);
    EXPECT_EQ(q, p);
    EXPECT_NE(Make(input_ + 9, 3), b) << "a fresh node once the free list is empty";
    EXPECT_EQ(PoolCount(kPoolTokens), 3u);

    // A token's first property too takes a freed node before fresh bytes.
    EXPECT_EQ(TokFreePropertyNode(*session_, q), 0);
    // Node p, which is also q, was just freed and is the only one on the property free list, so
    // b's first property lands there. The next property made has to come from fresh bytes, and a's
    // property must follow it directly, one property node further on. The count of 3 at the end is
    // b's property, the loose one and a's.
    ASSERT_EQ(TokAddProperty(*session_, b, kPropA, 0, kTokAddFirst), NLP_RC_OK);
    EXPECT_EQ(Load(b).firstProperty, p);
    TokenId fresh = 0;
    ASSERT_EQ(TokMakeProperty(*session_, kPropB, 0, &fresh), NLP_RC_OK);
    ASSERT_EQ(TokAddProperty(*session_, a, kPropA, 0, kTokAddFirst), NLP_RC_OK);
    EXPECT_EQ(Load(a).firstProperty, fresh + sizeof(PropertyNodeLayout)) << "then the fresh bytes after the last";
    EXPECT_EQ(PoolCount(kPoolProperties), 3u);
}

TEST_F(TokenStoreTest, TextBlocksTakeWholeUnitsWithTheirCountInFront) {
    const uint32_t usedBefore = get32le(areaA_.data() + offsetof(TokenPoolHeader, used));
    uint8_t* text = TokAllocText(*session_, 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, areaA_.data() + usedBefore + 2);
    EXPECT_EQ(get16le(text - 2), 4) << "3 units of text and one for the count";
    EXPECT_EQ(get32le(areaA_.data() + offsetof(TokenPoolHeader, used)), usedBefore + 8);
    // The text record counts two-byte units, not blocks: five bytes round up to 3 units, plus one
    // for the count in front, so one call raises the count by 4 and the used bytes by 8. The
    // address handed out points behind the count.
    EXPECT_EQ(PoolCount(kPoolText), 4u);
}

TEST_F(TokenStoreTest, NodesStayInsideTheAreaAndItsFirst65534Bytes) {
    struct Case {
        bool areaB{};
        size_t size{};
    };
    // With 4-byte addresses the 300-byte area holds (300 - 64) / 20 = 11 nodes and leaves 16 bytes
    // unused. The 200000-byte areas must hold no more than the 65534-byte one, because ids are 16
    // bits wide; area B is tried too since its ids are one higher and come closest to 0xFFFF.
    const Case cases[] = {{false, 300}, {false, 65534}, {false, 200000}, {true, 200000}};
    for (const Case& c : cases) {
        if (c.areaB) {
            UseAreaB(c.size);
        } else {
            UseAreaA(c.size);
        }
        std::vector<uint8_t>& area = c.areaB ? areaB_ : areaA_;
        const size_t usable = std::min<size_t>(c.size, kTokPoolLimit);
        // The fill comes after the pool is laid out and spares the header, which would otherwise
        // be destroyed. Bytes beyond the usable part must still be 0xAA at the end, which proves
        // that no node spilled over.
        std::fill(area.begin() + sizeof(TokenPoolHeader), area.end(), 0xAA);
        size_t made = 0;
        for (;;) {
            TokenId id = 0;
            if (TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 0, 0, nullptr, 0, 0, &id) != NLP_RC_OK) break;
            ASSERT_EQ((id & 1) != 0, c.areaB);
            // Clearing the lowest bit turns the id back into an offset in either area. The whole
            // node must end inside the usable part, not just begin there.
            ASSERT_LE((id & ~1u) + sizeof(TokenNodeLayout), usable) << c.size;
            ASSERT_NE(id, 0xFFFF);
            ++made;
        }
        EXPECT_EQ(made, (usable - sizeof(TokenPoolHeader)) / sizeof(TokenNodeLayout)) << c.size;
        for (size_t i = usable; i < area.size(); ++i) {
            ASSERT_EQ(area[i], 0xAA) << "byte " << i << " of an area of " << c.size;
        }
    }
}

// ---- Ids and links ------------------------------------------------------

TEST_F(TokenStoreTest, AreaBIdsAreOddAndTheSameOffsetInAreaAIsEven) {
    UseAreaB(1000);
    TokenId inB = Make(other_, 4);
    EXPECT_EQ(inB & 1, 1);
    EXPECT_EQ(TokChainAnchor(*session_), kTokSentinelOffset | 1);
    // The bit is known to be set, so the exclusive or clears it and leaves the plain offset. Area
    // A is still bound from SetUp, so a pointer at the same offset there gives the even id; the
    // same distance into two buffers thus yields two ids that differ only in the area bit.
    const uint32_t offset = inB ^ 1;
    EXPECT_EQ(TokIdFromPointer(areaB_.data() + offset, *session_), inB);
    EXPECT_EQ(TokIdFromPointer(areaA_.data() + offset, *session_), offset);
    EXPECT_EQ(TokIdFromPointer(nullptr, *session_), 0);
    uint8_t elsewhere = 0;
    // A pointer that lies in neither area gives 0, the same answer as a null pointer. Zero can
    // stand for no token because offset 0 belongs to the pool header.
    EXPECT_EQ(TokIdFromPointer(&elsewhere, *session_), 0);
    EXPECT_EQ(TokNodeAddress(*session_, inB), areaB_.data() + offset);
}

TEST_F(TokenStoreTest, AppendKeepsTheChainCircularThroughTheSentinel) {
    // With three appends the ring is sentinel, a, b, c and back to the sentinel. The raw links of
    // a and c name the sentinel, yet TokGetNext and TokGetPrev answer NLP_RC_END there instead of
    // handing the sentinel out, so a caller that walks the chain never mistakes it for a token.
    const TokenId sentinel = TokChainAnchor(*session_);
    TokenId a = Append(Make(input_, 3, 1));
    TokenId b = Append(Make(input_ + 4, 4, 1));
    TokenId c = Append(Make(input_ + 9, 3));
    EXPECT_EQ(Load(sentinel).next, a);
    EXPECT_EQ(Load(sentinel).prev, c);
    EXPECT_EQ(Load(a).prev, sentinel);
    EXPECT_EQ(Load(c).next, sentinel);
    EXPECT_EQ(Load(b).prev, a);
    EXPECT_EQ(Load(b).next, c);
    TokenId out = 0;
    EXPECT_EQ(TokGetNext(*session_, c, &out), NLP_RC_END);
    EXPECT_EQ(TokGetPrev(*session_, a, &out), NLP_RC_END);
    EXPECT_EQ(TokGetPrev(*session_, c, &out), NLP_RC_OK);
    EXPECT_EQ(out, b);
}

TEST_F(TokenStoreTest, InsertAfterAndUnlinkKeepTheNeighboursLinked) {
    TokenId a = Append(Make(input_, 3));
    TokenId c = Append(Make(input_ + 9, 3));
    TokenId b = Make(input_ + 4, 4);
    ASSERT_EQ(TokInsertAfter(*session_, a, b), NLP_RC_OK);
    EXPECT_EQ(MainChain(), (std::vector<TokenId>{a, b, c}));
    ASSERT_EQ(TokUnlink(*session_, b), NLP_RC_OK);
    EXPECT_EQ(MainChain(), (std::vector<TokenId>{a, c}));
    EXPECT_EQ(Load(b).prev, a) << "the unlinked token keeps its own links";
    EXPECT_EQ(Load(b).next, c);
    // The new token takes b's former place while b still holds its old links to a and c. A second
    // unlink that trusted those links would tie a to c and drop the new token from the chain, so
    // unlinking has to leave the neighbours alone when they no longer point at the token.
    ASSERT_EQ(TokInsertAfter(*session_, a, Make(input_ + 13, 3)), NLP_RC_OK);
    ASSERT_EQ(TokUnlink(*session_, b), NLP_RC_OK);
    EXPECT_EQ(MainChain().size(), 3u) << "a second unlink changes nothing";
}

TEST_F(TokenStoreTest, FreeChainFreesEveryTokenAfterTheGivenOne) {
    TokenId a = Append(Make(input_, 3, 1));
    // The compound brings three token nodes and two link properties, and gets one more property.
    // Before the call the pool holds five tokens and three properties; afterwards only a is left.
    // Freeing a chain token by token must therefore follow the component links and return their
    // nodes too.
    TokenId b = Append(Compound({Make(input_ + 4, 4, 1), Make(other_, 4, 1)}));
    ASSERT_EQ(TokAddProperty(*session_, b, kPropA, 0, kTokAddLast), NLP_RC_OK);
    Append(Make(input_ + 9, 3, 1));
    ASSERT_EQ(TokFreeChain(*session_, a), NLP_RC_OK);
    EXPECT_EQ(MainChain(), std::vector<TokenId>{a});
    EXPECT_EQ(PoolCount(kPoolTokens), 1u) << "components go with their compound token";
    EXPECT_EQ(PoolCount(kPoolProperties), 0u);
    // Given the sentinel, the call empties the whole chain: the token passed in stays, and for the
    // sentinel that is just the ring's own node.
    ASSERT_EQ(TokFreeChain(*session_, TokChainAnchor(*session_)), NLP_RC_OK);
    EXPECT_TRUE(MainChain().empty());
    EXPECT_EQ(PoolCount(kPoolTokens), 0u);
}

TEST_F(TokenStoreTest, FreeChainOnABrokenLinkRecordsItsLocation) {
    Append(Make(input_, 3));
    TokenId b = Append(Make(input_ + 4, 4));
    TokenNode node = Load(b);
    // The offset lies inside the 4096-byte area but far behind the bytes used so far, so a check
    // against the area's size alone would let it pass. TokFreeChain frees the first token and then
    // meets b, which cannot be taken out because its neighbour is not a node.
    node.next = 4000;  // beyond the used part of the area
    Store(b, node);
    EXPECT_EQ(TokFreeChain(*session_, TokChainAnchor(*session_)), NLP_RC_INTERNAL);
    ExpectError(916, "qomztm0a");
    EXPECT_EQ(PoolCount(kPoolTokens), 1u) << "the token that cannot leave the chain is not freed";
    // The freed first token is the only node on the free list. The first Make takes it and the
    // second must come from fresh bytes; equal ids would mean that the failed call had put a node
    // on the list twice, or b on it while still linked.
    TokenId fresh = Make(input_ + 9, 3);
    EXPECT_NE(fresh, b);
    EXPECT_NE(Make(input_ + 13, 3), fresh) << "the free list is intact";
}

// ---- Properties -----------------------------------------------------------

TEST_F(TokenStoreTest, PropertiesGoAtTheEndOrFirstAfterTheComponentLinks) {
    // The simple token goes through these chains: A; B A; B A C; 3004 B A C. The compound does the
    // same behind its two links. Keeping the links in front is a rule of the store: component
    // readers stop at the first property that is not a link, and the first place for a real
    // property is right after the last link.
    TokenId simple = Make(input_, 3);
    TokenId compound = Compound({Make(input_ + 4, 4), Make(other_, 4)});
    for (TokenId token : {simple, compound}) {
        ASSERT_EQ(TokAddProperty(*session_, token, kPropA, 0, kTokAddLast), NLP_RC_OK);
        ASSERT_EQ(TokAddProperty(*session_, token, kPropB, 0, kTokAddFirst), NLP_RC_OK);
        ASSERT_EQ(TokAddProperty(*session_, token, kPropC, 0, kTokAddLast), NLP_RC_OK);
        ASSERT_EQ(TokAddProperty(*session_, token, 0x3004, 0, kTokAddFirst), NLP_RC_OK);
    }
    EXPECT_EQ(PropertyCodes(simple), (std::vector<uint16_t>{0x3004, kPropB, kPropA, kPropC}));
    EXPECT_EQ(PropertyCodes(compound),
              (std::vector<uint16_t>{NLP_TPROP_COMPONENT, NLP_TPROP_COMPONENT, 0x3004, kPropB, kPropA, kPropC}));
    EXPECT_EQ(TokAddProperty(*session_, 0, kPropA, 0, kTokAddLast), NLP_RC_BAD_TOKEN);
}

// Several first properties at once take the nodes that as many single adds
// take, in the same order, and chain them as those do; in a pool that runs
// out on the way, both stop at the same property with the same answer. A
// freed property node waits on the free list, so the order in which nodes
// are taken shows in the ids.
TEST_F(TokenStoreTest, SeveralFirstPropertiesAreAddedAsOneAtATime) {
    // Adding each at the first place reverses them, so the chain reads 0x3004, kPropB, kPropA. The
    // comparison covers ids as well as codes, so a bulk add that built the right order from nodes
    // taken in another order would fail.
    const TokPropertyValue added[] = {{kPropA, 1}, {kPropB, 2}, {0x3004, 3}};
    struct Outcome {
        uint16_t status = 0;
        std::vector<std::pair<TokenId, uint16_t>> chain;  // id and code, links included
        bool operator==(const Outcome&) const = default;
    };
    constexpr size_t kToken = sizeof(TokenNodeLayout);
    constexpr size_t kProperty = sizeof(PropertyNodeLayout);
    // Shapes: a simple token, one with a freed property waiting, a compound
    // token; each pool of the second size holds two of the three properties
    // after two tokens that fill it up to the smallest area.
    const size_t roomForTwo[3] = {kToken + 2 * kProperty, kToken + 3 * kProperty, 3 * kToken + 4 * kProperty};
    for (int shape = 0; shape < 3; ++shape) {
        for (size_t area : {size_t{4096}, kTokMinAreaSize + roomForTwo[shape]}) {
            Outcome outcomes[2];
            for (int once = 0; once < 2; ++once) {
                UseAreaA(area);
                // These two tokens use up exactly the part of the small area that kTokMinAreaSize
                // stands for, so what remains is roomForTwo. They are made in the 4096-byte area
                // too, which keeps both sizes on the same path.
                Make(input_, 1);
                Make(input_, 1);
                TokenId token = shape == 2 ? Compound({Make(input_, 3), Make(other_, 4)}) : Make(input_, 3);
                if (shape == 1) {
                    ASSERT_EQ(TokAddProperty(*session_, token, kPropC, 9, kTokAddLast), NLP_RC_OK);
                    ASSERT_EQ(TokAddProperty(*session_, token, kPropC, 8, kTokAddLast), NLP_RC_OK);
                    // With false only the first kPropC is freed, the one with value 9, and its
                    // node goes to the free list while the one with value 8 stays on the token.
                    // The next property made must take that freed node before fresh bytes.
                    ASSERT_EQ(TokFreeProperties(*session_, token, kPropC, false), NLP_RC_OK);
                }
                Outcome& outcome = outcomes[once];
                if (once == 1) {
                    outcome.status = TokAddFirstProperties(*session_, token, added, std::size(added));
                } else {
                    outcome.status = NLP_RC_OK;
                    for (const TokPropertyValue& p : added) {
                        if (outcome.status == NLP_RC_OK) {
                            outcome.status = TokAddProperty(*session_, token, p.code, p.value, kTokAddFirst);
                        }
                    }
                }
                for (TokenId id = Load(token).firstProperty; id != 0 && outcome.chain.size() < 20;) {
                    PropertyNode property{};
                    ASSERT_TRUE(TokLoadProperty(*session_, id, &property));
                    outcome.chain.emplace_back(id, property.code);
                    id = property.next;
                }
            }
            // Index 0 holds the adds one by one and index 1 the single call, so the separate adds
            // are the reference. In the small area the single call may not refuse as a whole: it
            // must keep the two properties that fitted, leaving a chain of 2, 3 or 4 nodes for the
            // three shapes.
            EXPECT_EQ(outcomes[1], outcomes[0]) << "area " << area << ", shape " << shape;
            EXPECT_EQ(outcomes[1].status, area == 4096 ? NLP_RC_OK : NLP_RC_FULL) << "shape " << shape;
            EXPECT_EQ(outcomes[1].chain.size(), (shape == 2 ? 2u : 0u) + (shape == 1 ? 1u : 0u) + (area == 4096 ? 3u : 2u));
        }
    }
    EXPECT_EQ(TokAddFirstProperties(*session_, 0, added, std::size(added)), NLP_RC_BAD_TOKEN);
}

// A property chain that the host bent into a loop: every reader stops and
// answers as for a broken chain, and nothing is added to it.
TEST_F(TokenStoreTest, APropertyChainThatDoesNotEndIsReadAsBroken) {
    TokenId token = Compound({Make(input_, 3), Make(other_, 4)});
    ASSERT_EQ(TokAddProperty(*session_, token, kPropA, 0, kTokAddLast), NLP_RC_OK);
    TokenId property = 0;
    ASSERT_EQ(TokFindFirstProperty(*session_, token, kPropA, &property), NLP_RC_OK);
    PropertyNode node;
    ASSERT_TRUE(TokLoadProperty(*session_, property, &node));
    // The last property now points to itself, behind two intact links. Everything up to it is
    // still readable, which is what makes the case hard: a reader that stops at the first match
    // would answer as if the chain were whole.
    node.next = property;
    TokStoreProperty(*session_, property, node);
    const uint32_t properties = PoolCount(kPoolProperties);
    for (int mode : {kTokAddFirst, kTokAddLast}) {
        EXPECT_EQ(TokAddProperty(*session_, token, kPropB, 0, mode), NLP_RC_BAD_TOKEN);
    }
    EXPECT_EQ(PoolCount(kPoolProperties), properties) << "no property was made";
    // The property is still there and was found before the loop was made, yet the answer is now
    // that there is none: the chain is judged as a whole. The component readers likewise give the
    // answers for a simple token, a count of 0 and the token itself, though both links are in
    // order.
    EXPECT_EQ(TokFindFirstProperty(*session_, token, kPropA, &property), NLP_RC_NO_PROPERTY);
    EXPECT_EQ(TokCountComponents(*session_, token), 0u);
    EXPECT_EQ(TokGetComponent(*session_, token, 1), token);
    EXPECT_EQ(TokFirstRealProperty(*session_, token), 0);
    EXPECT_EQ(TokLastComponentLink(*session_, token), 0);
    // Starts at 1 so that the check for 0 shows the call clears the flags even when it refuses.
    // The caller can then use the value without having looked at the status.
    uint32_t flags = 1;
    EXPECT_EQ(TokOrClassFlags(*session_, token, &flags), NLP_RC_NO_PROPERTY);
    EXPECT_EQ(flags, 0u);
}

TEST_F(TokenStoreTest, AddPropertyToAFullPoolChangesNothing) {
    UseAreaA(kTokMinAreaSize);
    // Both nodes of the smallest area are taken by these tokens. The add must find that out before
    // it touches the chain, so that firstProperty still reads 0 and no half-made link is left.
    TokenId a = Make(input_, 3);
    Make(input_ + 4, 4);
    EXPECT_EQ(TokAddProperty(*session_, a, kPropA, 0, kTokAddLast), NLP_RC_FULL);
    EXPECT_EQ(Load(a).firstProperty, 0);
}

TEST_F(TokenStoreTest, FindPropertiesByCodeSkipsTheComponentLinks) {
    TokenId token = Compound({Make(input_, 3), Make(other_, 4)});
    // Each property's value equals its code, so one read at the end checks that
    // TokGetPropertyValue takes both from the same node. The chain is link, link, A, B, A.
    for (uint16_t code : {kPropA, kPropB, kPropA}) {
        ASSERT_EQ(TokAddProperty(*session_, token, code, code, kTokAddLast), NLP_RC_OK);
    }
    TokenId first = TokFirstRealProperty(*session_, token);
    TokenId found = 0;
    // Code 0 stands for any code but still passes over links, so the answer is the first kPropA.
    // Asking for the link code itself finds nothing: links are reached only through the component
    // calls.
    ASSERT_EQ(TokFindFirstProperty(*session_, token, 0, &found), NLP_RC_OK);
    EXPECT_EQ(found, first);
    ASSERT_EQ(TokFindFirstProperty(*session_, token, kPropB, &found), NLP_RC_OK);
    TokenId second = found;
    ASSERT_EQ(TokFindNextProperty(*session_, first, kPropA, &found), NLP_RC_OK);
    EXPECT_NE(found, first);
    // The id passed in is also the output. The call must read it before clearing the output, and
    // it leaves 0 behind when no further property of the code follows.
    EXPECT_EQ(TokFindNextProperty(*session_, found, kPropA, &found), NLP_RC_NO_PROPERTY);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(TokFindFirstProperty(*session_, token, NLP_TPROP_COMPONENT, &found), NLP_RC_NO_PROPERTY);
    EXPECT_EQ(TokFindFirstProperty(*session_, token, kPropC, &found), NLP_RC_NO_PROPERTY);
    uint16_t code = 0;
    uintptr_t value = 0;
    ASSERT_EQ(TokGetPropertyValue(*session_, second, &code, &value), NLP_RC_OK);
    EXPECT_EQ(code, kPropB);
    EXPECT_EQ(value, kPropB);
}

TEST_F(TokenStoreTest, FreePropertiesKeepsTheComponentLinks) {
    struct Case {
        const char* what{};
        uint16_t code{};
        bool all{};
        std::vector<uint16_t> left;
    };
    const uint16_t link = NLP_TPROP_COMPONENT;
    // All rows start from link, link, A, B, A. Freeing the first of any code and the first kPropA
    // both remove the same node and leave B, A; freeing every kPropA leaves B alone. Code 0 means
    // any code, and even then the links stay, since without them the component tokens could no
    // longer be reached or freed.
    const Case cases[] = {
        {"first of any code", 0, false, {link, link, kPropB, kPropA}},
        {"every one of any code", 0, true, {link, link}},
        {"first of a code", kPropA, false, {link, link, kPropB, kPropA}},
        {"every one of a code", kPropA, true, {link, link, kPropB}},
        {"links are not properties to free", link, true, {link, link, kPropA, kPropB, kPropA}},
    };
    for (const Case& c : cases) {
        UseAreaA(4096);
        TokenId token = Compound({Make(input_, 3), Make(other_, 4)});
        for (uint16_t code : {kPropA, kPropB, kPropA}) TokAddProperty(*session_, token, code, 0, kTokAddLast);
        ASSERT_EQ(TokFreeProperties(*session_, token, c.code, c.all), NLP_RC_OK) << c.what;
        EXPECT_EQ(PropertyCodes(token), c.left) << c.what;
        // The chain alone would look right if freed nodes were merely unlinked. Comparing the
        // counts shows that they really went back to the pool.
        ExpectCountsMatchReachableNodes({token});
    }
}

TEST_F(TokenStoreTest, OrClassFlagsMapsTheJapaneseWordClasses) {
    struct Case {
        std::vector<uint32_t> values;
        uint16_t status{};
        uint32_t flags{};
    };
    // The mapped values of all class properties are OR-ed. The last two rows separate two ways of
    // getting 0: value 5 is a class property that sets no flag and is answered with success, while
    // a token without any class property is answered with NLP_RC_NO_PROPERTY.
    const Case cases[] = {
        {{13, 18}, NLP_RC_OK, 0x30},
        {{97}, NLP_RC_OK, 0xFF},
        {{19, 107, 24}, NLP_RC_OK, 0x40},
        {{5}, NLP_RC_OK, 0},
        {{}, NLP_RC_NO_PROPERTY, 0},
    };
    for (const Case& c : cases) {
        TokenId token = Make(input_, 3);
        // A decoy: value 13 contributes flags under the class code but stands here under another
        // code. If codes were not compared, the rows with 0 flags would come out different, and
        // the empty row would not report a missing property.
        TokAddProperty(*session_, token, kPropA, 13, kTokAddLast);
        for (uint32_t value : c.values) TokAddProperty(*session_, token, NLP_TPROP_CLASS_FLAGS, value, kTokAddLast);
        uint32_t flags = 0xDEAD;
        EXPECT_EQ(TokOrClassFlags(*session_, token, &flags), c.status);
        EXPECT_EQ(flags, c.flags);
    }
}

// ---- Owned blocks -----------------------------------------------------------

uintptr_t NewBlock() { return reinterpret_cast<uintptr_t>(MemAlloc(32)); }

// Under the sanitizer build a block that is never freed fails the test
// program (leak detection), and one freed twice fails it at once.
TEST_F(TokenStoreTest, AnOwnedBlockIsFreedWithItsNode) {
    TokenId token = Make(input_, 3);
    ASSERT_EQ(TokAddProperty(*session_, token, NLP_TPROP_OWNED_BLOCK, NewBlock(), kTokAddLast), NLP_RC_OK);
    ASSERT_EQ(TokAddProperty(*session_, token, NLP_TPROP_OWNED_BLOCK, NewBlock(), kTokAddLast), NLP_RC_OK);
    // Only the first of the two blocks goes here, so a record must remain for the second. Freeing
    // the token then frees its remaining property and with it the block; the empty record list
    // proves that both records went along with their blocks.
    ASSERT_EQ(TokFreeProperties(*session_, token, NLP_TPROP_OWNED_BLOCK, false), NLP_RC_OK);
    EXPECT_NE(session_->ownedBlocks, nullptr);
    ASSERT_EQ(TokFreeToken(*session_, token), NLP_RC_OK);
    EXPECT_EQ(session_->ownedBlocks, nullptr) << "no block is left recorded";
}

TEST_F(TokenStoreTest, OwnedBlocksOfEarlierChainsAreFreedWhenTheirPoolIsLaidOutAgain) {
    TokenId inA = Append(Compound({Make(input_, 3), Make(other_, 4)}));
    ASSERT_EQ(TokAddProperty(*session_, inA, NLP_TPROP_OWNED_BLOCK, NewBlock(), kTokAddFirst), NLP_RC_OK);
    // This token is never put in a chain, while the block above hangs on a compound in the chain.
    // Both must be freed when the pool is laid out again, so the blocks have to be found through
    // the session's own records and not by walking tokens.
    ASSERT_EQ(TokAddProperty(*session_, Make(input_ + 9, 3), NLP_TPROP_OWNED_BLOCK, NewBlock(), kTokAddLast), NLP_RC_OK);
    UseAreaB(1000);
    ASSERT_EQ(TokAddProperty(*session_, Append(Make(other_, 4)), NLP_TPROP_OWNED_BLOCK, NewBlock(), kTokAddLast),
              NLP_RC_OK);

    // A new output buffer for the next request: area A's old buffer is gone.
    areaA_.assign(areaA_.size(), 0xEE);
    session_->activeArea = &session_->areaA;
    std::vector<uint8_t> next(2000);
    SesSetTokenArea(*session_, kTokenAreaA, next.data(), 2000);
    ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    EXPECT_NE(session_->ownedBlocks, nullptr) << "area B's block stays";

    // The area is switched before the second TokInitPool because blocks are released area by area.
    // Laying out area A above left B's block recorded; only now does the list become empty.
    session_->activeArea = &session_->areaB;
    ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    EXPECT_EQ(session_->ownedBlocks, nullptr);
}

TEST_F(TokenStoreTest, AnOwnedBlockThatCannotBeRecordedStaysTheCallers) {
    TokenId token = Make(input_, 3);
    void* block = MemAlloc(16);
    // Set after the block itself was allocated, so the allocation that fails is the one the store
    // makes to record ownership. The add must then leave neither a property nor a count behind,
    // and the caller still owns the block, which is why the test frees it itself.
    MemFailAllocationForTest(1);
    EXPECT_EQ(TokAddProperty(*session_, token, NLP_TPROP_OWNED_BLOCK, reinterpret_cast<uintptr_t>(block), kTokAddLast),
              NLP_RC_NO_MEMORY);
    EXPECT_EQ(Load(token).firstProperty, 0);
    EXPECT_EQ(PoolCount(kPoolProperties), 0u);
    MemFree(block);
}

TEST_F(TokenStoreTest, ReleaseOwnedBlocksFreesThoseOfBothAreas) {
    // One block is recorded under each area, and area B is active when the release is called.
    // Unlike TokInitPool, which frees the blocks of one area only, this call must clear both.
    TokAddProperty(*session_, Make(input_, 3), NLP_TPROP_OWNED_BLOCK, NewBlock(), kTokAddLast);
    UseAreaB(1000);
    TokAddProperty(*session_, Make(other_, 4), NLP_TPROP_OWNED_BLOCK, NewBlock(), kTokAddLast);
    TokReleaseOwnedBlocks(*session_);
    EXPECT_EQ(session_->ownedBlocks, nullptr);
}

// An arena's blocks are owned as heap blocks are, without entries: freeing
// a token frees none, one added to a second token is not taken for a heap
// block, and all go when their pool is laid out again or the session
// closes. A block the arena cannot hold is a heap block, and the arena is
// larger the next time. (The sanitizer build fails on a block freed twice
// or left.)
TEST_F(TokenStoreTest, ArenaBlocksLiveUntilTheirPoolIsLaidOutAgain) {
    void* name = TokTakeBlock(*session_, 16);
    ASSERT_TRUE(TokIsArenaBlock(*session_, name));
    const TokenId token = Make(input_, 3);
    // Two tokens get the same arena block, which for heap blocks would mean a double free. Freeing
    // the first token must leave the block usable for the second, so arena blocks are told apart
    // by address and never freed one by one.
    for (TokenId owner : {token, Make(other_, 4)}) {
        ASSERT_EQ(TokAddProperty(*session_, owner, NLP_TPROP_OWNED_BLOCK, reinterpret_cast<uintptr_t>(name), kTokAddLast),
                  NLP_RC_OK);
    }
    ASSERT_EQ(TokFreeToken(*session_, token), NLP_RC_OK);
    TokGiveBackBlock(*session_, TokTakeBlock(*session_, 16));

    constexpr size_t kLarge = 1500;  // more than a first arena holds
    void* large = TokTakeBlock(*session_, kLarge);
    ASSERT_NE(large, nullptr);
    EXPECT_FALSE(TokIsArenaBlock(*session_, large));
    ASSERT_EQ(TokAddProperty(*session_, Make(input_ + 4, 4), NLP_TPROP_OWNED_BLOCK, reinterpret_cast<uintptr_t>(large),
                             kTokAddLast),
              NLP_RC_OK);
    // Taken and given back without being attached, since a block that no property owns would
    // otherwise be left over. The request also counts towards the size wanted: after UseAreaA lays
    // the pool out again, a block of 1500 bytes comes from the arena itself.
    TokGiveBackBlock(*session_, TokTakeBlock(*session_, kLarge));
    UseAreaA(4096);
    EXPECT_TRUE(TokIsArenaBlock(*session_, TokTakeBlock(*session_, kLarge))) << "the arena grew";

    UseAreaB(1000);
    void* inB = TokTakeBlock(*session_, 8);
    EXPECT_TRUE(TokIsArenaBlock(*session_, inB));
    ASSERT_EQ(TokAddProperty(*session_, Make(other_, 4), NLP_TPROP_OWNED_BLOCK, reinterpret_cast<uintptr_t>(inB),
                             kTokAddFirst),
              NLP_RC_OK);
    // Releases what both areas own, heap blocks as well as arenas. Afterwards the address of inB
    // is only compared, not read: it no longer belongs to any arena.
    TokReleaseOwnedBlocks(*session_);
    EXPECT_EQ(session_->ownedBlocks, nullptr);
    EXPECT_FALSE(TokIsArenaBlock(*session_, inB));
}

// ---- Components ---------------------------------------------------------------

TEST_F(TokenStoreTest, ComponentQueriesFollowTheLinksInTextOrder) {
    TokenId abc = Make(input_, 3, 1), xyzw = Make(other_, 4, 1), hij = Make(input_ + 9, 3);
    TokenId token = Compound({abc, xyzw, hij});
    TokAddProperty(*session_, token, kPropA, 0, kTokAddLast);
    EXPECT_EQ(TokCountComponents(*session_, token), 3u);
    // Component numbers start at 1, and 0 is answered like 1. A number past the last component
    // gives the token itself, so the caller must compare the answer with the token, not with 0, to
    // notice that there is no such component. A simple token answers itself for number 1 in the
    // same way.
    EXPECT_EQ(TokGetComponent(*session_, token, 0), abc);
    EXPECT_EQ(TokGetComponent(*session_, token, 2), xyzw);
    EXPECT_EQ(TokGetComponent(*session_, token, 4), token);
    PropertyNode last{};
    ASSERT_TRUE(TokLoadProperty(*session_, TokLastComponentLink(*session_, token), &last));
    // A link property's value is the component's id, so the last link leads straight to the last
    // component in text order without a walk over the tokens.
    EXPECT_EQ(last.value, hij);
    PropertyNode real{};
    ASSERT_TRUE(TokLoadProperty(*session_, TokFirstRealProperty(*session_, token), &real));
    EXPECT_EQ(real.code, kPropA);
    TokenId simple = Make(input_ + 13, 3);
    EXPECT_EQ(TokCountComponents(*session_, simple), 0u);
    EXPECT_EQ(TokGetComponent(*session_, simple, 1), simple);
    EXPECT_EQ(TokLastComponentLink(*session_, simple), 0);
}

TEST_F(TokenStoreTest, FindComponentAtCountsLengthsAndBlanksOfTheFilteredKind) {
    TokenId shift = Make("\x0e", 1, 0, NLP_TOK_KIND_SHIFT);
    TokenId abc = Make(input_, 3, 1), xyzw = Make(other_, 4, 2);
    TokenId token = Compound({shift, abc, xyzw});
    struct Case {
        uint32_t offset{};
        uint32_t filter{};
        bool found{};
        TokenId component;
        uint32_t inner{};
        uint32_t index{};
    };
    // The shift token takes 1 place, abc 3 and a blank, XYZW 4 and two blanks. Filtered to text,
    // offsets 1 to 4 fall in abc and 5 to 10 in XYZW, so 10 is the second blank, place 6 of XYZW,
    // and 11 is outside. The index still counts all components: abc is number 2 even when the
    // shift token is filtered out.
    const Case cases[] = {
        {1, NLP_KIND_FILTER_ALL, true, shift, 1, 1},  {2, NLP_KIND_FILTER_ALL, true, abc, 1, 2},
        {1, NLP_TOK_KIND_TEXT, true, abc, 1, 2},     {4, NLP_TOK_KIND_TEXT, true, abc, 4, 2},
        {5, NLP_TOK_KIND_TEXT, true, xyzw, 1, 3},    {10, NLP_TOK_KIND_TEXT, true, xyzw, 6, 3},
        {11, NLP_TOK_KIND_TEXT, false, 0, 0, 0},     {0, NLP_TOK_KIND_TEXT, false, 0, 0, 0},
        {1, NLP_TOK_KIND_SHIFT, true, shift, 1, 1},  {2, NLP_TOK_KIND_SHIFT, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TokComponentAt at{};
        ASSERT_EQ(TokFindComponentAt(*session_, token, c.offset, c.filter, &at), c.found) << c.offset;
        if (!c.found) continue;
        EXPECT_EQ(at.component, c.component) << c.offset << "/" << c.filter;
        EXPECT_EQ(at.offset, c.inner) << c.offset << "/" << c.filter;
        EXPECT_EQ(at.index, c.index) << c.offset << "/" << c.filter;
    }
}

TEST_F(TokenStoreTest, RecomputeFromComponentsCoversTheTextUpToTheLastNonEmptyComponent) {
    TokenId abc = Make(input_, 3, 1, NLP_TOK_KIND_TEXT, NLP_TOK_FLAG_SHIFT_OUT);
    TokenId x12 = Make("12", 2, 2);
    TokenId empty = Make(input_, 0, 3);
    TokenId token = Compound({abc, x12, empty});
    TokenNode node = Load(token);
    // The compound's summary fields are wiped so that the values read back can only come from the
    // components. The compound flag is kept, because the recomputation adds the components' flags
    // to those present.
    node.length = 0;
    node.flags = NLP_TOK_FLAG_COMPOUND;
    node.contentClass = 0;
    node.trailingBlanks = 0;
    Store(token, node);
    ASSERT_EQ(TokRecomputeFromComponents(*session_, token), NLP_RC_OK);
    node = Load(token);
    // Length covers abc, its blank and the two digits: 3 + 1 + 2 = 6. The empty last component
    // adds no length, and the blanks before it cannot count as inner blanks, so the trailing
    // blanks are 2 + 3 = 5.
    EXPECT_EQ(node.length, 3 + 1 + 2);
    EXPECT_EQ(node.trailingBlanks, 2 + 3);
    EXPECT_EQ(node.flags, NLP_TOK_FLAG_COMPOUND | NLP_TOK_FLAG_SHIFT_OUT);
    EXPECT_EQ(node.contentClass, 1 | 4);
}

// ---- Texts and classes ------------------------------------------------------

TEST_F(TokenStoreTest, TextClassKeepsLetterAndDigitClassesAndCountsTheRestAsOther) {
    struct Case {
        const char* text{};
        uint16_t expected{};
    };
    // Lower case gives 1, capitals 2, digits 4 and anything else 8, OR-ed over the text: "a-b" is
    // 1 | 8 = 9 and "12.5" is 4 | 8 = 12. An empty text has no class at all.
    const Case cases[] = {{"abc", 1}, {"ABC", 2}, {"Abc", 3}, {"a1", 5}, {"a-b", 9}, {"12.5", 12}, {"", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(TokTextClass(*session_, reinterpret_cast<const uint8_t*>(c.text),
                               static_cast<uint32_t>(std::strlen(c.text)), 0),
                  c.expected)
            << c.text;
    }
}

// The class of a text as the class of each of its characters gives it, a
// character at a time, against which the store's class of texts and of the
// pieces a split makes are checked.
uint16_t ClassOfEachCharacter(const NlpSession& session, const std::string& text, uint16_t flags) {
    const CodePageSlot* page = session.currentCodePage;
    // Every character is two bytes wide when the page is UCS-2 or the token says so; otherwise
    // only a lead byte of the current page starts a pair. The page may be absent, so it is tested
    // before each use.
    const bool wide = (page != nullptr && page->codePage == NLP_CCSID_UCS2) || (flags & NLP_TOK_FLAG_TWO_BYTE) != 0;
    uint16_t mask = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = static_cast<uint8_t>(text[i]);
        // A pair needs a second byte. A text that ends on half a character, as cut pieces can, has
        // its last byte classed on its own instead of reading past the end.
        const bool pair = i + 1 < text.size() &&
                          (wide || (page != nullptr && page->classTable != nullptr && IsLeadByteOf(page->classTable, code)));
        if (pair) code = code << 8 | static_cast<uint8_t>(text[i + 1]);
        const uint16_t charClass = ChrClassOf(session, code);
        // Only the classes 1, 2 and 4 go into the mask as they are; any other class becomes 8.
        // Characters of class kClassNone add nothing, so a text made only of those has class 0.
        if (charClass != kClassNone) mask |= charClass == 1 || charClass == 2 || charClass == 4 ? charClass : 8;
        i += pair ? 2 : 1;
    }
    return mask;
}

TEST_F(TokenStoreTest, TextsAndSplitPiecesOfDoubleByteAndUcs2TextAreClassedCharacterByCharacter) {
    // Bytes that are letters, digits, punctuation, blanks, NUL, lead and
    // trail bytes of the double-byte pages, and the high bytes of UCS-2
    // letters, punctuation and ideographs.
    const uint8_t bytes[] = {'a', 'Z', '7', '.', ' ', 0x00, 0x01, 0x03, 0x0E, 0x20, 0x30, 0x4E, 0x7F, 0x80, 0x81,
                             0x82, 0x9F, 0xA1, 0xA3, 0xA4, 0xB0, 0xC8, 0xD7, 0xE0, 0xFE, 0xFF};
    struct Page {
        uint16_t codePage{};
        uint16_t ucs2Language{};  // UCS-2 for this language instead
    };
    const Page pages[] = {{1381, 0}, {950, 0}, {932, 0}, {1386, 0}, {819, 0}, {0, 4029}, {0, 4030}, {0, 5942}, {0, 6011}};
    // A fixed seed and a generator written out here give the same texts in the same order on every
    // run, so a failing round can be repeated by its number. The high bits are used because the
    // low bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.codePage != 0 ? p.codePage : p.ucs2Language);
        if (p.codePage != 0) {
            ASSERT_EQ(CpSelect(*session_, p.codePage), NLP_RC_OK);
        } else {
            ASSERT_TRUE(SelectUcs2Language(handle_, p.ucs2Language));
        }
        for (int round = 0; round < 300; ++round) {
            // Lengths run from 0 to 12. Odd lengths and random bytes give lone lead bytes, pairs
            // with unlikely trail bytes and halves at the end, which a reader that takes several
            // bytes at once is most likely to get wrong.
            std::string text(next(13), '\0');
            for (char& c : text) c = static_cast<char>(bytes[next(sizeof bytes)]);
            const uint16_t flags = round % 2 != 0 ? NLP_TOK_FLAG_TWO_BYTE : 0;
            const auto* data = reinterpret_cast<const uint8_t*>(text.data());
            ASSERT_EQ(TokTextClass(*session_, data, static_cast<uint32_t>(text.size()), flags),
                      ClassOfEachCharacter(*session_, text, flags))
                << "round " << round;
            if (text.empty()) continue;
            // The same text cut into pieces: each piece has the class of its own text.
            UseAreaA(4096);
            const TokenId token = Append(Make(text.data(), text.size(), 1, NLP_TOK_KIND_TEXT, flags));
            std::vector<uint16_t> lengths;
            for (size_t left = text.size(); left > 1 && lengths.size() < 4;) {
                // Adds 1 to a number below left - 1, so a cut takes between 1 and left - 1 bytes
                // and something always remains. With 5 bytes left the cut is 1 to 4. At most four
                // cuts are made, and they may fall inside a two-byte character on purpose.
                lengths.push_back(static_cast<uint16_t>(1 + next(static_cast<uint32_t>(left - 1))));
                left -= lengths.back();
            }
            TokenId last = 0;
            ASSERT_EQ(TokSplitIntoPieces(*session_, token, lengths.data(), static_cast<uint32_t>(lengths.size()),
                                         NLP_KIND_FILTER_ALL, &last),
                      NLP_RC_OK);
            size_t at = 0;
            // Walks from the original token, which keeps its id as the first piece, to the last
            // one the call answered. A one-byte text gets no cuts, so the call answers the token
            // itself and the loop ends after one piece. The final sum shows that the pieces cover
            // the text without gap or overlap.
            for (TokenId piece = token;; piece = Load(piece).next) {
                const TokenNode node = Load(piece);
                EXPECT_EQ(node.contentClass, ClassOfEachCharacter(*session_, text.substr(at, node.length), flags))
                    << "round " << round << ", piece at " << at;
                at += node.length;
                if (piece == last) break;
            }
            EXPECT_EQ(at, text.size());
        }
    }
}

TEST_F(TokenStoreTest, CopyTextTakesTheFilteredComponentsAndBracketsShiftOutText) {
    TokenId token = Compound({Make("ab", 2), Make("XY", 2, 0, NLP_TOK_KIND_TEXT, NLP_TOK_FLAG_SHIFT_OUT | NLP_TOK_FLAG_TWO_BYTE),
                              Make("\x0f", 1, 0, NLP_TOK_KIND_SHIFT), Make("cd", 2)});
    // Here the shift token stands ahead of the text, while in the first token it stands between
    // two texts. Filtered to NLP_TOK_KIND_TEXT the leading one is left out and the inner one kept,
    // so the two tokens together pin that difference.
    TokenId lead = Compound({Make("\x0e", 1, 0, NLP_TOK_KIND_SHIFT), Make("ef", 2)});
    TokenId simple = Make("XY", 2, 0, NLP_TOK_KIND_TEXT, NLP_TOK_FLAG_SHIFT_OUT | NLP_TOK_FLAG_TWO_BYTE);
    struct Case {
        TokenId token;
        uint32_t filter{};
        std::string text;
        uint16_t length{};
    };
    // The length is that of the stored bytes without the brackets copying puts round shift-out
    // text: 2 + 2 + 1 + 2 = 7 for the first row, though 9 bytes are copied. A caller sizing a
    // buffer from NlpGetTokenLen must allow for those brackets; for the simple token the length is
    // 2 and the copy has 4 bytes.
    const Case cases[] = {
        {token, NLP_KIND_FILTER_ALL, "ab\x0eXY\x0f\x0f" "cd", 7},
        {token, NLP_KIND_FILTER_TEXT, "abXYcd", 6},
        {token, NLP_TOK_KIND_TEXT, "ab\x0eXY\x0f\x0f" "cd", 7},
        {token, NLP_TOK_KIND_SHIFT, "\x0f", 1},
        {lead, NLP_TOK_KIND_TEXT, "ef", 2},
        {lead, NLP_KIND_FILTER_ALL, "\x0e" "ef", 3},
        {simple, NLP_KIND_FILTER_ALL, "\x0eXY\x0f", 2},
        {simple, NLP_KIND_FILTER_TEXT, "XY", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.token, c.filter), c.text) << c.filter;
        uint16_t length = 0;
        EXPECT_EQ(NlpGetTokenLen(handle_, c.token, c.filter, &length), NLP_RC_OK);
        EXPECT_EQ(length, c.length) << c.filter;
    }
}

TEST_F(TokenStoreTest, CopyTextNeverWritesPastTheBuffer) {
    TokenId token = Make("abcdef", 6);
    struct Case {
        uint32_t size{};
        std::string expected;  // the buffer's bytes, '#' untouched
    };
    // With 7 bytes there is room for the six letters and a zero after them; with 6 the text fills
    // the buffer and no zero is written. The last expected string is built with an explicit length
    // because it contains that zero. The count answered leaves the zero out: 0, 3, 6 and 6.
    const Case cases[] = {{0, "########"}, {3, "abc#####"}, {6, "abcdef##"}, {7, std::string("abcdef\0#", 8)}};
    for (const Case& c : cases) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        uint32_t written = 99;
        ASSERT_EQ(TokCopyText(*session_, token, reinterpret_cast<uint8_t*>(buffer), c.size, NLP_KIND_FILTER_ALL, &written),
                  NLP_RC_OK);
        EXPECT_EQ(std::string(buffer, 8), c.expected) << c.size;
        EXPECT_EQ(written, std::min<uint32_t>(c.size, 6));
    }
}

TEST_F(TokenStoreTest, GetTextJoinsACompoundTokensTextIntoABlockOfThePool) {
    TokenId simple = Make(input_, 3);
    TokenId token = Compound({Make(input_, 3, 1), Make("\x0f", 1, 0, NLP_TOK_KIND_SHIFT), Make(other_, 4)});
    const uint8_t* address = nullptr;
    uint32_t length = 0;
    // For a simple token the answer is the address of the input text itself, with nothing copied.
    // A compound's text does not lie in one place, so it is put together in a text block of the
    // pool, without the blank and the shift character: 3 + 4 = 7 bytes. That block lives only as
    // long as the pool.
    ASSERT_EQ(TokGetText(*session_, simple, &address, &length, 0), NLP_RC_OK);
    EXPECT_EQ(address, reinterpret_cast<const uint8_t*>(input_));
    EXPECT_EQ(length, 3u);
    ASSERT_EQ(TokGetText(*session_, token, &address, &length, 3), NLP_RC_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(address), length), "abcXYZW");
    EXPECT_TRUE(address > areaA_.data() && address + length <= areaA_.data() + areaA_.size());

    // The same token passes with 3, the number of its components, and with 4 it is refused as an
    // internal error whose location is recorded.
    EXPECT_EQ(TokGetText(*session_, token, &address, &length, 4), NLP_RC_INTERNAL);
    ExpectError(648, "qomzx30a");
}

TEST_F(TokenStoreTest, GetTextAnswersFullWhenNoTextBlockIsLeft) {
    UseAreaA(kRoomForOneCompound);
    // Three tokens and two links fill this pool to the last byte. Joining the text needs a text
    // block, so the answer is full, although nothing is wrong with the token itself.
    TokenId token = Compound({Make(input_, 3), Make(other_, 4)});
    const uint8_t* address = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(TokGetText(*session_, token, &address, &length, 0), NLP_RC_FULL);
}

TEST_F(TokenStoreTest, FirstCharClassLooksAtTheFirstCharacterOfTheText) {
    struct Case {
        const char* what{};
        TokenId token;
        uint32_t expected{};
    };
    // The line-end row has letters as its text and still gives 0, so the kind is looked at before
    // the text. In the compound row the first component is empty and is passed over: the class
    // comes from "xy" in the second.
    const Case cases[] = {
        {"capital", Make("Abc", 3), 2},
        {"digit", Make("1a", 2), 4},
        {"separator", Make("-x", 2), 8},
        {"line end", Make("ab", 2, 0, NLP_TOK_KIND_LINE_END), 0},
        {"empty", Make(input_, 0), 0},
        {"compound", Compound({Make(input_, 0, 1), Make("xy", 2)}), 1},
    };
    for (const Case& c : cases) {
        uint32_t cls = 99;
        EXPECT_EQ(NlpGetBeginType(handle_, c.token, &cls), NLP_RC_OK);
        EXPECT_EQ(cls, c.expected) << c.what;
    }
}

TEST_F(TokenStoreTest, Ucs2LengthCountsTwoBytesPerCharacter) {
    // Three one-byte characters need 6 bytes. The next token has four bytes but only two
    // characters, so 4. The compound has 3 + 4 = 7 characters and needs 14 bytes; the blank
    // between its components is not counted.
    EXPECT_EQ(TokGetUcs2Length(*session_, Make("abc", 3)), 6u);
    EXPECT_EQ(TokGetUcs2Length(*session_, Make("\x82\xa0\x82\xa2", 4, 0, NLP_TOK_KIND_TEXT, NLP_TOK_FLAG_TWO_BYTE)), 4u);
    EXPECT_EQ(TokGetUcs2Length(*session_, Compound({Make(input_, 3, 1), Make(other_, 4)})), 14u);
}

TEST_F(TokenStoreTest, LastSeparatorOffsetCountsFromTheEndOfTheText) {
    // The answer is the length of the text from the last separator on: "-ef" gives 3. Zero means
    // there is none, which cannot be confused with a separator in last place, since that would
    // give 1. In the compound, "-c" and XYZW give 2 + 4 = 6, again without the blank between them.
    EXPECT_EQ(TokLastSeparatorOffset(*session_, Make("ab-cd-ef", 8)), 3u);
    EXPECT_EQ(TokLastSeparatorOffset(*session_, Make("abc", 3)), 0u);
    EXPECT_EQ(TokLastSeparatorOffset(*session_, Compound({Make("ab-c", 4, 1), Make(other_, 4)})), 6u);
}

TEST_F(TokenStoreTest, FinalMarkTellsSeparatorsAndHyphenMarksBeforeWordsAndLineEnds) {
    const char soft[] = {static_cast<char>(kSoftHyphenByte), 0};
    struct Case {
        const char* what{};
        const char* text{};
        uint16_t blanks{};
        uint16_t followingKind{};   // 0: nothing follows
        bool isEnd{};
        uint8_t expected{};
    };
    // Directly before a word the marks are '$' and '!'; before a line end they are 20 and 17, and
    // blanks in between do no harm there. A blank before a word, no following token, a range that
    // ends with the token itself, or a text of more than the one mark all give 0.
    const Case cases[] = {
        {"separator before a word", "-", 0, NLP_TOK_KIND_TEXT, false, '$'},
        {"hyphen mark before a word", soft, 0, NLP_TOK_KIND_TEXT, false, '!'},
        {"separator before a line end", "-", 1, NLP_TOK_KIND_LINE_END, false, 20},
        {"hyphen mark before a line end", soft, 2, NLP_TOK_KIND_LINE_END, false, 17},
        {"separator and blank before a word", "-", 1, NLP_TOK_KIND_TEXT, false, 0},
        {"separator ending the range", "-", 1, NLP_TOK_KIND_LINE_END, true, 0},
        {"separator at the chain's end", "-", 1, 0, false, 0},
        {"two separators", "--", 0, NLP_TOK_KIND_TEXT, false, 0},
        {"a letter", "x", 0, NLP_TOK_KIND_TEXT, false, 0},
    };
    for (const Case& c : cases) {
        UseAreaA(4096);
        TokenId token = Append(Make(c.text, std::strlen(c.text), c.blanks));
        if (c.followingKind != 0) Append(Make("\n", 1, 0, c.followingKind));
        uint8_t mark = 99;
        // The token passes itself as the end of the range in one row. The line end behind it then
        // lies outside the range and must not be looked at, although it is in the chain. The mark
        // starts at 99, so a 0 really was written.
        EXPECT_EQ(TokCheckFinalMark(*session_, token, c.isEnd ? token : 0, nullptr, &mark), NLP_RC_OK);
        EXPECT_EQ(mark, c.expected) << c.what;
    }
}

// ---- Walks ------------------------------------------------------------------

class TokenWalkTest : public TokenStoreTest {
protected:
    // Builds the chain sentence start, "abc", marker of kind 6, "defg", line end. The base SetUp
    // has to run first because it lays out the pool these tokens go into. The marker between the
    // two words is what tells walks that skip kind 6 from those that do not.
    void SetUp() override {
        TokenStoreTest::SetUp();
        head_ = Append(Make(input_, 0, 0, NLP_TOK_KIND_SENTENCE));
        w1_ = Append(Make(input_, 3, 1));
        m6_ = Append(Make(input_, 0, 0, NLP_TOK_KIND_MARKER_6));
        w2_ = Append(Make(input_ + 4, 4));
        end_ = Append(Make("\n", 1, 0, NLP_TOK_KIND_LINE_END));
    }
    TokenId head_ = 0, w1_ = 0, m6_ = 0, w2_ = 0, end_ = 0;
};

TEST_F(TokenWalkTest, WalkToKindGoesBackToTheNearestTokenOfTheKindWithinTheSentence) {
    struct Case {
        TokenId from;
        uint16_t kind{};
        uint16_t status{};
        TokenId found;
    };
    // The search begins with the token before the given one, so a text token asked for text finds
    // the previous text. Kind 0 takes any kind, including the marker. Meeting the sentence start
    // while looking for something else has its own status and still answers that token; starting
    // from the sentence start itself answers 0.
    const Case cases[] = {
        {end_, NLP_TOK_KIND_TEXT, NLP_RC_OK, w2_},
        {w2_, NLP_TOK_KIND_TEXT, NLP_RC_OK, w1_},
        {w1_, NLP_TOK_KIND_TEXT, kTokWalkSentenceStart, head_},
        {end_, NLP_TOK_KIND_SENTENCE, NLP_RC_OK, head_},
        {w2_, 0, NLP_RC_OK, m6_},
        {head_, 0, kTokWalkSentenceStart, 0},
    };
    for (const Case& c : cases) {
        TokenId out = 99;
        uint16_t kind = 99;
        EXPECT_EQ(TokWalkToKind(*session_, c.from, c.kind, &out, &kind), c.status) << c.from;
        EXPECT_EQ(out, c.found) << c.from;
        if (c.found != 0) {
            EXPECT_EQ(kind, Load(c.found).kind);
        }
    }
}

TEST_F(TokenWalkTest, WalkToKindOnABrokenLinkRecordsItsLocation) {
    TokenNode node = Load(w2_);
    node.prev = 0x7FF0;
    Store(w2_, node);
    TokenId out = 0;
    uint16_t kind = 0;
    // The walk from the line end finds w2 and stops there without reading w2's broken link, so it
    // succeeds. Only the walk that starts at w2 has to follow the link, and that one reports the
    // error. Damage is thus noticed when a link is used, not before.
    EXPECT_EQ(TokWalkToKind(*session_, end_, NLP_TOK_KIND_TEXT, &out, &kind), NLP_RC_OK);
    EXPECT_EQ(TokWalkToKind(*session_, w2_, NLP_TOK_KIND_TEXT, &out, &kind), NLP_RC_INTERNAL);
    ExpectError(1163, "qomzts0a");
}

TEST_F(TokenWalkTest, WalkUntilStepsToTheKindSkippingKindSixUpToTheEnd) {
    struct Case {
        TokenId end;
        TokStep step;
        TokenId from;
        uint16_t kind{};
        uint16_t status{};
        TokenId found;
    };
    // The step function sets the direction. The end token is still examined: a line end is found
    // when it is itself the end, but not when the range ends at w2 before it. Kind 0 takes the
    // next token other than the marker, so w1 leads to w2; the marker is found only when its kind
    // is asked for. End 0 goes on to the end of the chain.
    const Case cases[] = {
        {end_, TokGetNext, head_, NLP_TOK_KIND_LINE_END, NLP_RC_OK, end_},
        {end_, TokGetNext, w1_, 0, NLP_RC_OK, w2_},
        {end_, TokGetNext, head_, NLP_TOK_KIND_MARKER_6, NLP_RC_OK, m6_},
        {w2_, TokGetNext, head_, NLP_TOK_KIND_LINE_END, NLP_RC_NO_MATCH, 0},
        {0, TokGetNext, w1_, NLP_TOK_KIND_SENTENCE, NLP_RC_NO_MATCH, 0},
        {head_, TokGetPrev, end_, NLP_TOK_KIND_TEXT, NLP_RC_OK, w2_},
        {w1_, TokGetPrev, end_, NLP_TOK_KIND_SENTENCE, NLP_RC_NO_MATCH, 0},
    };
    for (const Case& c : cases) {
        TokenId out = 99;
        EXPECT_EQ(TokWalkUntil(*session_, c.end, c.step, c.from, c.kind, &out), c.status);
        EXPECT_EQ(out, c.found);
    }
}

// ---- Joins --------------------------------------------------------------------

// The first and the second token of a join, each simple or compound, given by
// the pieces of text they are made of.
struct Piece {
    // Length excludes the blanks behind the piece, which are given apart. Two pieces run on when
    // the second text begins right after the first one's length and blanks.
    const char* text{};
    size_t length{};
    uint16_t blanks{};
};

struct JoinCase {
    const char* what{};
    std::vector<Piece> first;
    std::vector<Piece> second;
    // An empty list says that the result must be simple, and then text is compared; otherwise the
    // strings are the components in order and text stays empty. Length counts the blanks between
    // the parts but not those at the end, which blanks holds.
    std::vector<std::string> components;  // empty: the result is simple
    std::string text;                     // of a simple result
    uint16_t length{};
    uint16_t blanks{};
};

class TokenJoinTest : public TokenStoreTest {
protected:
    TokenId Build(const std::vector<Piece>& pieces, uint16_t flags) {
        // All pieces are made before the first join, then joined from left to right. The list must
        // hold at least one piece. The same flags go on each piece, so a side built with
        // NLP_TOK_FLAG_SHIFT_OUT carries that flag in its components as well as in the whole.
        std::vector<TokenId> ids;
        for (const Piece& p : pieces) ids.push_back(Make(p.text, p.length, p.blanks, NLP_TOK_KIND_TEXT, flags));
        TokenId token = ids.front();
        for (size_t i = 1; i < ids.size(); ++i) {
            TokenId joined = 0;
            EXPECT_EQ(TokJoinTokens(*session_, token, ids[i], &joined), NLP_RC_OK);
            token = joined;
        }
        return token;
    }
};

TEST_F(TokenJoinTest, JoinsKeepTheChainAndTheComponentInvariants) {
    const char* in = input_;   // "abc defg hij klm ..."
    const char* ot = other_;   // "XYZW QRS TUV"
    const Piece abc{in, 3, 1}, defg{in + 4, 4, 1}, hij{in + 9, 3, 1}, xyzw{ot, 4, 1}, qrs{ot + 5, 3, 1},
        tuv{ot + 9, 3, 2};
    // Lengths follow from the pieces: "abc defg" is 3 + 1 + 4 = 8; abc, XYZW, QRS is 3 + 1 + 4 + 1
    // + 3 = 12 even though the last two merge into one component. When a compound is involved,
    // only the components that touch at the seam are tried for merging, so "XYZW QRS" replaces
    // XYZW and the rest stays.
    const JoinCase cases[] = {
        {"simple, simple, contiguous", {abc}, {defg}, {}, "abc defg", 8, 1},
        {"simple, simple, apart", {abc}, {xyzw}, {"abc", "XYZW"}, "", 8, 1},
        {"compound, compound", {abc, xyzw}, {hij, tuv}, {"abc", "XYZW", "hij", "TUV"}, "", 8 + 1 + 7, 2},
        {"compound, simple, contiguous with the last component", {abc, xyzw}, {qrs}, {"abc", "XYZW QRS"}, "",
         12, 1},
        {"compound, simple, apart", {abc, xyzw}, {hij}, {"abc", "XYZW", "hij"}, "", 12, 1},
        {"simple, compound, contiguous with the first component", {abc}, {defg, xyzw}, {"abc defg", "XYZW"}, "",
         13, 1},
        {"simple, compound, apart", {qrs}, {defg, xyzw}, {"QRS", "defg", "XYZW"}, "", 13, 1},
    };
    for (const JoinCase& c : cases) {
        for (bool inChain : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (inChain ? ", in the chain" : ", unattached"));
            UseAreaA(4096);
            TokenId before = Append(Make(in + 13, 3, 1));
            // Only the first side has the shift-out flag, so finding it on the result proves that
            // flags are combined and not taken from the second side. Each side also gets its own
            // property to show whose properties come first.
            TokenId a = Build(c.first, NLP_TOK_FLAG_SHIFT_OUT);
            TokenId b = Build(c.second, 0);
            ASSERT_EQ(TokAddProperty(*session_, a, kPropA, 0, kTokAddLast), NLP_RC_OK);
            ASSERT_EQ(TokAddProperty(*session_, b, kPropB, 0, kTokAddLast), NLP_RC_OK);
            if (inChain) {
                Append(a);
                Append(b);
            }
            TokenId after = Append(Make(in + 22, 2));

            TokenId joined = 0;
            ASSERT_EQ(TokJoinTokens(*session_, a, b, &joined), NLP_RC_OK);
            std::vector<TokenId> expectedChain{before, after};
            // In the chain the joined token must stand where the first one stood, between before
            // and after, with the second gone. Unattached operands must leave a result that is in
            // no chain, so the chain then holds just the two outer tokens.
            if (inChain) expectedChain.insert(expectedChain.begin() + 1, joined);
            EXPECT_EQ(MainChain(), expectedChain);

            TokenNode node = Load(joined);
            EXPECT_EQ(node.length, c.length);
            EXPECT_EQ(node.trailingBlanks, c.blanks);
            EXPECT_EQ(node.text, reinterpret_cast<const uint8_t*>(c.first.front().text));
            EXPECT_EQ(ComponentTexts(joined), c.components);
            if (c.components.empty()) {
                EXPECT_EQ(Text(joined, NLP_KIND_FILTER_TEXT), c.text);
                EXPECT_EQ(node.flags & NLP_TOK_FLAG_COMPOUND, 0);
                EXPECT_EQ(PropertyCodes(joined), (std::vector<uint16_t>{kPropA, kPropB}));
            } else {
                EXPECT_EQ(node.flags & NLP_TOK_FLAG_COMPOUND, NLP_TOK_FLAG_COMPOUND);
                std::vector<uint16_t> codes(c.components.size(), NLP_TPROP_COMPONENT);
                codes.push_back(kPropA);
                codes.push_back(kPropB);
                EXPECT_EQ(PropertyCodes(joined), codes) << "links first, then the first's and the second's";
            }
            EXPECT_EQ(node.flags & NLP_TOK_FLAG_SHIFT_OUT, NLP_TOK_FLAG_SHIFT_OUT) << "flags are OR-ed";
            uint16_t cls = 0;
            for (const std::vector<Piece>* side : {&c.first, &c.second}) {
                for (const Piece& p : *side) {
                    // Classes are taken from the pieces alone, so the blank that a simple join
                    // takes into its text must not add the class for other characters to the
                    // result.
                    cls |= TokTextClass(*session_, reinterpret_cast<const uint8_t*>(p.text),
                                        static_cast<uint32_t>(p.length), 0);
                }
            }
            EXPECT_EQ(node.contentClass, cls) << "classes are OR-ed";
            ExpectCountsMatchReachableNodes(inChain ? std::vector<TokenId>{} : std::vector<TokenId>{joined});
        }
    }
}

TEST_F(TokenStoreTest, JoinOfTheEdgeCaseTokens) {
    // A 3-byte token with a blank and the 4-byte token after it in the same
    // text: one simple token of 8 bytes; the 4-byte text elsewhere: a
    // compound token of 8 bytes with two links.
    TokenId a = Append(Make(input_, 3, 1));
    // The text at offset 4 is exactly 3 bytes and one blank behind the start of the first token,
    // so the two run on. The result keeps the first token's id and gives back the second node; its
    // length of 8 includes the blank, and the second token's two blanks are its trailing blanks.
    TokenId b = Append(Make(input_ + 4, 4, 2));
    TokenId joined = 0;
    ASSERT_EQ(TokJoinTokens(*session_, a, b, &joined), NLP_RC_OK);
    EXPECT_EQ(joined, a);
    uint16_t length = 0, blanks = 0;
    NlpGetTokenLen(handle_, joined, NLP_KIND_FILTER_ALL, &length);
    NlpGetNumTrail(handle_, joined, &blanks);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(blanks, 2);
    EXPECT_EQ(ComponentTexts(joined).size(), 0u);

    TokenId d = Append(Make(input_, 3, 1));
    TokenId e = Append(Make(other_, 4, 2));
    ASSERT_EQ(TokJoinTokens(*session_, d, e, &joined), NLP_RC_OK);
    NlpGetTokenLen(handle_, joined, NLP_KIND_FILTER_ALL, &length);
    NlpGetNumTrail(handle_, joined, &blanks);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(blanks, 2);
    EXPECT_EQ(ComponentTexts(joined), (std::vector<std::string>{"abc", "XYZW"}));
}

TEST_F(TokenStoreTest, JoinWithoutNodesLeftChangesNothing) {
    UseAreaA(kTokMinAreaSize);
    TokenId a = Append(Make(input_, 3, 1));
    TokenId b = Append(Make(other_, 4));
    // The two texts lie apart, so a compound node and two links would be needed, and the area has
    // no bytes left. The join must see this before it unlinks anything: chain, lengths and counts
    // are checked to be as before, and joined is cleared to 0.
    TokenId joined = 99;
    EXPECT_EQ(TokJoinTokens(*session_, a, b, &joined), NLP_RC_FULL);
    EXPECT_EQ(joined, 0);
    EXPECT_EQ(MainChain(), (std::vector<TokenId>{a, b}));
    EXPECT_EQ(Load(a).length, 3);
    ExpectCountsMatchReachableNodes();
}

TEST_F(TokenStoreTest, MergeRunJoinsFromFirstToLast) {
    TokenId before = Append(Make(input_ + 22, 2, 1));
    TokenId a = Append(Make(input_, 3, 1));
    Append(Make(input_ + 4, 4, 1));
    TokenId c = Append(Make(other_, 4, 1));
    TokenId after = Append(Make(input_ + 9, 3));
    TokenId first = 0, last = 0;
    // The token named as last stands before the first one, so going forward never meets it. The
    // run is checked before any join is made; otherwise the tokens up to the chain's end would
    // already have been merged when the mistake showed.
    EXPECT_EQ(TokMergeRun(*session_, a, before, &first, &last), NLP_RC_NO_LAST_TOKEN);
    EXPECT_EQ(MainChain().size(), 5u) << "nothing joined";
    // The first pair runs on and becomes "abc defg"; XYZW lies elsewhere, so the next join makes a
    // compound with two components. The run ends as one token, which is why first and last come
    // back equal, and callers must go on with these ids instead of their old ones.
    ASSERT_EQ(TokMergeRun(*session_, a, c, &first, &last), NLP_RC_OK);
    EXPECT_EQ(first, last);
    EXPECT_EQ(MainChain(), (std::vector<TokenId>{before, first, after}));
    EXPECT_EQ(ComponentTexts(first), (std::vector<std::string>{"abc defg", "XYZW"}));
    ExpectCountsMatchReachableNodes();
}

TEST_F(TokenStoreTest, MergeRunOfPiecesThatRunOnKeepsEveryPropertyInOrder) {
    // "abc", " " and "defg" lie one after another in the text: the run
    // becomes its first token, the others' nodes freed, the properties of
    // each in turn after those of the one before (none on the middle one,
    // two on the last), as the pairwise joins leave them.
    TokenId before = Append(Make(input_ + 22, 2, 1));
    // The blank after abc is not counted as trailing here; it is a token of its own that starts
    // where abc ends. So all three texts follow each other without gaps: 3 + 1 + 4 bytes give the
    // 8 of "abc defg".
    TokenId a = Append(Make(input_, 3, 0));
    TokenId b = Append(Make(input_ + 3, 1, 0));
    TokenId c = Append(Make(input_ + 4, 4, 1));
    TokenId after = Append(Make(input_ + 9, 3));
    ASSERT_EQ(TokAddProperty(*session_, a, kPropA, 1, kTokAddLast), NLP_RC_OK);
    ASSERT_EQ(TokAddProperty(*session_, c, kPropB, 2, kTokAddLast), NLP_RC_OK);
    ASSERT_EQ(TokAddProperty(*session_, c, kPropC, 3, kTokAddLast), NLP_RC_OK);
    TokenId first = 0, last = 0;
    ASSERT_EQ(TokMergeRun(*session_, a, c, &first, &last), NLP_RC_OK);
    EXPECT_EQ(first, a);
    EXPECT_EQ(last, a);
    EXPECT_EQ(MainChain(), (std::vector<TokenId>{before, a, after}));
    EXPECT_EQ(Text(a), "abc defg");
    EXPECT_EQ(Load(a).trailingBlanks, 1);
    EXPECT_EQ(PropertyCodes(a), (std::vector<uint16_t>{kPropA, kPropB, kPropC}));
    uint16_t kind = 0;
    EXPECT_EQ(NlpGetTokenType(handle_, b, &kind), NLP_RC_BAD_TOKEN) << "freed";
    EXPECT_EQ(NlpGetTokenType(handle_, c, &kind), NLP_RC_BAD_TOKEN) << "freed";
    ExpectCountsMatchReachableNodes();

    // A run whose second pair does not run on is joined the general way
    // from there: the merged first pair becomes a compound's first piece.
    TokenId d = Append(Make(input_ + 13, 3, 0));
    // The single blank at offset 16 follows "klm" directly, so d and e merge into "klm " first.
    // XYZW lies in the other text, and the merged token becomes the first component. The property
    // of e must move up to the compound instead of staying on the component.
    TokenId e = Append(Make(input_ + 16, 1, 0));
    TokenId f = Append(Make(other_, 4, 0));
    ASSERT_EQ(TokAddProperty(*session_, e, kPropA, 4, kTokAddLast), NLP_RC_OK);
    ASSERT_EQ(TokMergeRun(*session_, d, f, &first, &last), NLP_RC_OK);
    EXPECT_EQ(ComponentTexts(first), (std::vector<std::string>{"klm ", "XYZW"}));
    EXPECT_EQ(PropertyCodes(first).back(), kPropA);
    ExpectCountsMatchReachableNodes();
}

// ---- Splits -------------------------------------------------------------------

TEST_F(TokenStoreTest, SplittingASimpleTokenRecomputesBothClasses) {
    struct Case {
        uint32_t offset{};
        uint16_t status{};
        std::string first, second;
        uint16_t firstClass{}, secondClass{};
    };
    // A cut at 2 gives "ab" with class 1 and "12x." with 4 | 1 | 8 = 13. A cut at 6, the full
    // length, is allowed and leaves an empty second token of class 0. Offsets 0 and 7 are refused,
    // so a first part is never empty.
    const Case cases[] = {
        {2, NLP_RC_OK, "ab", "12x.", 1, 4 | 1 | 8},
        {6, NLP_RC_OK, "ab12x.", "", 1 | 4 | 8, 0},
        {7, NLP_RC_SPLIT_FAILED, "ab12x.", "", 0, 0},
        {0, NLP_RC_SPLIT_FAILED, "ab12x.", "", 0, 0},
    };
    for (const Case& c : cases) {
        UseAreaA(4096);
        TokenId token = Append(Make("ab12x.", 6, 2));
        TokenId tail = Append(Make(input_, 3));
        TokenId second = 99;
        ASSERT_EQ(TokSplitToken(*session_, token, c.offset, NLP_KIND_FILTER_ALL, &second), c.status) << c.offset;
        EXPECT_EQ(Text(token), c.first);
        if (c.status != NLP_RC_OK) {
            EXPECT_EQ(second, 0);
            EXPECT_EQ(MainChain(), (std::vector<TokenId>{token, tail}));
            continue;
        }
        EXPECT_EQ(MainChain(), (std::vector<TokenId>{token, second, tail}));
        EXPECT_EQ(Text(second), c.second);
        // The trailing blanks belong after the end of the text, so they go to the second part,
        // also when that part is empty. The first part now ends in the middle of a text and has
        // none.
        EXPECT_EQ(Load(token).trailingBlanks, 0);
        EXPECT_EQ(Load(second).trailingBlanks, 2);
        EXPECT_EQ(Load(token).contentClass, c.firstClass);
        EXPECT_EQ(Load(second).contentClass, c.secondClass);
    }
}

struct SplitCase {
    const char* what{};
    uint32_t offset{};
    std::vector<std::string> firstComponents;   // empty: the first part is simple
    std::string firstText;
    uint16_t firstLength{}, firstBlanks{};
    std::vector<std::string> secondComponents;  // empty: the second part is simple
    std::string secondText;
    uint16_t secondLength{}, secondBlanks{};
    // Tells which part must hold the compound's own property after the split. In the cases below
    // it stays with the first part when the cut falls in or after the last component, and goes to
    // the second otherwise.
    bool propertiesMove{};                         // T's other properties go to the second part
};

TEST_F(TokenStoreTest, SplittingACompoundTokenKeepsTheInvariants) {
    // T = [abc + 1 blank, XYZW + 1 blank, hij + 2 blanks]: length 12.
    const SplitCase cases[] = {
        {"inside the first component", 2, {}, "ab", 2, 0, {"c", "XYZW", "hij"}, "", 10, 2, true},
        {"inside a middle component", 5, {"abc", "X"}, "", 5, 0, {"YZW", "hij"}, "", 7, 2, true},
        {"inside the last component", 10, {"abc", "XYZW", "h"}, "", 10, 0, {}, "ij", 2, 2, false},
        {"at the end", 12, {"abc", "XYZW", "hij"}, "", 12, 0, {}, "", 0, 2, false},
        {"after the first component", 4, {}, "abc", 3, 1, {"XYZW", "hij"}, "", 8, 2, true},
        {"after the second component", 9, {"abc", "XYZW"}, "", 8, 1, {}, "hij", 3, 2, true},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        UseAreaA(4096);
        TokenId before = Append(Make(input_ + 22, 2, 1));
        TokenId token = Append(Compound({Make(input_, 3, 1), Make(other_, 4, 1), Make(input_ + 9, 3, 2)}));
        ASSERT_EQ(TokAddProperty(*session_, token, kPropA, 0, kTokAddLast), NLP_RC_OK);
        TokenId after = Append(Make(input_ + 13, 3));
        ASSERT_EQ(Load(token).length, 12);

        TokenId second = 0;
        ASSERT_EQ(TokSplitToken(*session_, token, c.offset, NLP_TOK_KIND_TEXT, &second), NLP_RC_OK);
        EXPECT_EQ(MainChain(), (std::vector<TokenId>{before, token, second, after}));

        struct Side {
            TokenId id;
            const std::vector<std::string>& components;
            const std::string& text;
            uint16_t length{}, blanks{};
        };
        // Both parts are held to the same rules, so a mistake on either side shows. The second
        // member of each is a reference into the case, which lives for the whole loop; only the
        // ids are copied.
        for (const Side& side : {Side{token, c.firstComponents, c.firstText, c.firstLength, c.firstBlanks},
                                 Side{second, c.secondComponents, c.secondText, c.secondLength, c.secondBlanks}}) {
            TokenNode node = Load(side.id);
            EXPECT_EQ(ComponentTexts(side.id), side.components) << side.id;
            EXPECT_EQ(node.length, side.length) << side.id;
            EXPECT_EQ(node.trailingBlanks, side.blanks) << side.id;
            EXPECT_EQ((node.flags & NLP_TOK_FLAG_COMPOUND) != 0, !side.components.empty()) << side.id;
            if (side.components.empty()) {
                EXPECT_EQ(Text(side.id), side.text);
            }
            if (!side.components.empty()) {
                uint16_t cls = 0;
                for (uint32_t i = 1; i <= side.components.size(); ++i) {
                    cls |= Load(TokGetComponent(*session_, side.id, i)).contentClass;
                }
                EXPECT_EQ(node.contentClass, cls) << "the OR of the components' classes";
            }
        }
        TokenId found = 0;
        EXPECT_EQ(TokFindFirstProperty(*session_, c.propertiesMove ? second : token, kPropA, &found), NLP_RC_OK);
        EXPECT_EQ(TokFindFirstProperty(*session_, c.propertiesMove ? token : second, kPropA, &found),
                  NLP_RC_NO_PROPERTY);
        // A part that turns simple no longer needs its component and link nodes. The count check
        // shows that they were given back, and that no component ended up in both parts.
        ExpectCountsMatchReachableNodes();
    }
}

TEST_F(TokenStoreTest, SplittingACompoundTokenRefusesOffsetsOutsideIt) {
    TokenId token = Append(Compound({Make(input_, 3, 1), Make(other_, 4)}));
    TokenId second = 99;
    // The token is 3 + 1 + 4 = 8 long, so 9 is the first offset past its end, while 8 would still
    // be a cut. Second is cleared each time, and the components must still be whole afterwards.
    for (uint32_t offset : {0u, 9u, 100u}) {
        EXPECT_EQ(TokSplitToken(*session_, token, offset, NLP_TOK_KIND_TEXT, &second), NLP_RC_SPLIT_FAILED) << offset;
        EXPECT_EQ(second, 0);
    }
    EXPECT_EQ(ComponentTexts(token), (std::vector<std::string>{"abc", "XYZW"}));
}

// Cutting a token into pieces in one call leaves the area exactly as the
// same cuts one after another do (every node, id and class byte for byte),
// also when a cut fails on the way or the pool runs out.
TEST_F(TokenStoreTest, CuttingIntoPiecesIsCuttingTimeAfterTime) {
    // The chain's three tokens and the one property use half of the token room, which leaves three
    // nodes for cuts. Four cuts therefore fail at the fourth with three pieces made. With one
    // spare token made and freed beforehand, one node comes from the free list and two from fresh
    // bytes, and the fourth cut fails again.
    const size_t fits2 = sizeof(TokenPoolHeader) + 6 * sizeof(TokenNodeLayout) + sizeof(PropertyNodeLayout);
    const struct {
        const char* what;
        bool compound;
        std::vector<uint16_t> lengths;
        size_t area;
        uint16_t status;
        bool inChain = true;
        uint32_t freed = 0;  // nodes given back before the token is made
    } cases[] = {
        {"pieces of a simple token", false, {1, 2, 2}, 4096, NLP_RC_OK},
        {"the last cut takes the whole rest", false, {2, 4}, 4096, NLP_RC_OK},
        {"a cut past the rest", false, {2, 9}, 4096, NLP_RC_SPLIT_FAILED},
        {"a cut of nothing first", false, {0, 2}, 4096, NLP_RC_SPLIT_FAILED},
        {"a cut of nothing later", false, {2, 0}, 4096, NLP_RC_SPLIT_FAILED},
        {"the pool runs out", false, {1, 1, 1, 1}, fits2, NLP_RC_FULL},
        {"no cut", false, {}, 4096, NLP_RC_OK},
        {"a compound token", true, {2, 3, 1}, 4096, NLP_RC_OK},
        {"a token in no chain", false, {1, 2, 2}, 4096, NLP_RC_OK, false},
        {"the pool holds the pieces exactly", false, {1, 1}, fits2, NLP_RC_OK},
        {"freed nodes are taken first", false, {1, 1, 1, 1}, 4096, NLP_RC_OK, true, 2},
        {"fewer freed nodes than pieces, then the pool runs out", false, {1, 1, 1, 1}, fits2, NLP_RC_FULL, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> areas[2];
        TokenId lasts[2] = {};
        uint16_t statuses[2] = {};
        // Way 0 cuts with TokSplitToken and sets the measure; way 1 makes one call. UseAreaA
        // zeroes the buffer each time, so all differences at the end come from the cuts. The areas
        // are compared whole: free lists, used bytes and stale contents count, not only the nodes
        // in the chain.
        for (int way = 0; way < 2; ++way) {
            UseAreaA(c.area);
            Append(Make(other_, 4, 1));
            const TokenId made = c.compound ? Compound({Make(input_, 3, 1), Make(input_ + 4, 4, 2)}) : Make("ab12x.", 6, 2);
            const TokenId token = c.inChain ? Append(made) : made;
            ASSERT_EQ(TokAddProperty(*session_, token, kPropA, 7, kTokAddLast), NLP_RC_OK);
            Append(Make(input_ + 9, 3));
            std::vector<TokenId> spare(c.freed);
            // All spares are made before the first is freed; freeing each at once would hand the
            // same node out again and leave only one on the free list. With two on the list, the
            // order in which they are taken shows in the piece ids.
            for (TokenId& id : spare) id = Make("zz", 2);
            for (TokenId id : spare) ASSERT_EQ(TokFreeToken(*session_, id), NLP_RC_OK);
            TokenId last = token;
            uint16_t status = NLP_RC_OK;
            if (way == 0) {
                for (size_t i = 0; i < c.lengths.size() && status == NLP_RC_OK; ++i) {
                    TokenId rest = 0;
                    // The token being cut keeps its id as the front piece and the rest gets a new
                    // one, so the next cut is made on the rest. Last moves on only after a
                    // success: when a cut fails it still names the last good rest, and the single
                    // call must answer the same id.
                    status = TokSplitToken(*session_, last, c.lengths[i], NLP_KIND_FILTER_ALL, &rest);
                    if (status == NLP_RC_OK) last = rest;
                }
            } else {
                status = TokSplitIntoPieces(*session_, token, c.lengths.data(), static_cast<uint32_t>(c.lengths.size()),
                                            NLP_KIND_FILTER_ALL, &last);
            }
            statuses[way] = status;
            lasts[way] = last;
            areas[way] = areaA_;
            if (c.inChain) ExpectCountsMatchReachableNodes();
        }
        EXPECT_EQ(statuses[0], c.status);
        EXPECT_EQ(statuses[1], statuses[0]);
        EXPECT_EQ(lasts[1], lasts[0]);
        EXPECT_TRUE(areas[1] == areas[0]) << "the areas differ";
    }
}

// The front cutter leaves the area exactly as a split of the rest followed
// by the piece's property adds does, piece after piece (every node, id and
// class byte for byte, the nodes taken from the free lists and the fresh
// bytes in the same order), also when a cut fails or the pool runs out on
// the way, for a token in a chain or in none.
TEST_F(TokenStoreTest, FrontCutterTakesTheNodesOfSplitsAndAddsInTurn) {
    struct Add {
        uint16_t code;
        uintptr_t value;
        int mode;
    };
    struct Piece {
        // The offset counts from the start of what is left, not from the start of the token.
        // Cutting "ab12x." at 1 and then at 2 gives "a", "b1" and the rest "2x.".
        uint16_t offset;  // 0 with takeRest: the rest is the last piece
        std::vector<Add> adds;
        bool takeRest = false;
    };
    const std::vector<Add> three{{kPropA, 1, kTokAddLast}, {kPropB, 2, kTokAddLast}, {kPropC, 3, kTokAddLast}};
    const std::vector<Add> fourth{{kPropA, 4, kTokAddLast}, {kPropB, 5, kTokAddLast}, {kPropC, 6, kTokAddFirst}};
    const size_t token = sizeof(TokenNodeLayout), property = sizeof(PropertyNodeLayout);
    // Before the cuts: three tokens, four properties, two of the tokens
    // and all the properties of one of them on the free lists.
    const size_t before = sizeof(TokenPoolHeader) + 3 * token + 4 * property;
    const struct {
        const char* what;
        std::vector<Piece> pieces;
        size_t area;
        uint16_t status;
        bool inChain = true;
    } cases[] = {
        {"pieces with properties, the rest last", {{1, three}, {2, fourth}, {0, three, true}}, 4096, NLP_RC_OK},
        {"a first place on a bare piece and after others", {{2, {{kPropC, 9, kTokAddFirst}}}, {1, fourth}}, 4096,
         NLP_RC_OK},
        {"the whole rest cut off", {{2, three}, {4, three}}, 4096, NLP_RC_OK},
        {"the rest taken without a cut", {{0, fourth, true}}, 4096, NLP_RC_OK},
        {"a cut past the rest", {{2, three}, {9, three}}, 4096, NLP_RC_SPLIT_FAILED},
        {"a cut of nothing", {{2, three}, {0, three}}, 4096, NLP_RC_SPLIT_FAILED},
        {"no token node left", {{1, three}, {1, three}, {1, three}}, before + 2 * property, NLP_RC_FULL},
        {"no property node left", {{1, three}, {1, three}, {1, three}}, before + token + 2 * property, NLP_RC_FULL},
        {"a token in no chain", {{1, three}, {2, fourth}, {0, three, true}}, 4096, NLP_RC_OK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> areas[2];
        std::vector<TokenId> pieces[2];
        uint16_t statuses[2] = {};
        for (int way = 0; way < 2; ++way) {
            UseAreaA(c.area);
            Append(Make(other_, 4, 1));
            const TokenId spare = Make(input_, 3);
            const TokenId withProperties = Append(Make(input_ + 4, 4));
            for (uint16_t code : {kPropA, kPropB, kPropC, kPropA}) {
                ASSERT_EQ(TokAddProperty(*session_, withProperties, code, 1, kTokAddLast), NLP_RC_OK);
            }
            ASSERT_EQ(TokFreeToken(*session_, spare), NLP_RC_OK);
            ASSERT_EQ(TokFreeToken(*session_, withProperties), NLP_RC_OK);
            // This token takes one of the two freed token nodes, and in the chain cases the next
            // token takes the other, so there the cuts need fresh bytes. The four freed property
            // nodes are still waiting: a first piece with three properties takes three of them,
            // and the later adds use the fourth before fresh bytes.
            const TokenId made = Make("ab12x.", 6, 2);
            const TokenId first = c.inChain ? Append(made) : made;
            if (c.inChain) Append(Make(input_ + 9, 3));
            uint16_t status = NLP_RC_OK;
            if (way == 0) {
                TokenId rest = first;
                for (size_t i = 0; i < c.pieces.size() && status == NLP_RC_OK; ++i) {
                    const Piece& piece = c.pieces[i];
                    // A split leaves the front piece under the old id and overwrites rest with the
                    // new one, so the piece's id has to be kept before the call. When the rest
                    // itself is the last piece there is no split, and the id is already right.
                    TokenId at = rest;
                    if (!piece.takeRest) {
                        status = TokSplitToken(*session_, rest, piece.offset, NLP_KIND_FILTER_ALL, &rest);
                        if (status != NLP_RC_OK) break;
                    }
                    pieces[way].push_back(at);
                    for (size_t k = 0; k < piece.adds.size() && status == NLP_RC_OK; ++k) {
                        status = TokAddProperty(*session_, at, piece.adds[k].code, piece.adds[k].value, piece.adds[k].mode);
                    }
                }
            } else {
                TokFrontCutter cutter(*session_, first);
                ASSERT_TRUE(cutter);
                EXPECT_EQ(cutter.linked(), c.inChain);
                for (size_t i = 0; i < c.pieces.size() && status == NLP_RC_OK; ++i) {
                    const Piece& piece = c.pieces[i];
                    if (piece.takeRest) {
                        cutter.TakeRest();
                    } else {
                        status = cutter.Cut(piece.offset);
                        if (status != NLP_RC_OK) break;
                    }
                    // Recorded after the cut but before the adds, as in the other way. A piece
                    // whose adds run out of room is thus listed in both, and a piece whose cut
                    // failed in neither, so the two lists can be compared even for failing rows.
                    pieces[way].push_back(cutter.piece());
                    for (size_t k = 0; k < piece.adds.size() && status == NLP_RC_OK; ++k) {
                        status = cutter.AddProperty(piece.adds[k].code, piece.adds[k].value, piece.adds[k].mode);
                    }
                }
            }
            statuses[way] = status;
            areas[way] = areaA_;
            if (c.inChain) ExpectCountsMatchReachableNodes();
        }
        EXPECT_EQ(statuses[0], c.status);
        EXPECT_EQ(statuses[1], statuses[0]);
        EXPECT_EQ(pieces[1], pieces[0]);
        EXPECT_TRUE(areas[1] == areas[0]) << "the areas differ";
    }
}

// A piece's properties added in one call leave the area exactly as as many
// adds at the end of its chain do, one after another (every node, id and
// link byte for byte, the same status and count added): with room for all,
// some or none of them, with a freed node waiting on the free list, with an
// owned block among them (recorded once, freed once: the sanitizer build's
// leak check tells), after a property the piece has, and in area B.
TEST_F(TokenStoreTest, FrontCutterAddsPropertiesInOneCallAsAddsAtTheEndDo) {
    constexpr uint16_t kOwned = NLP_TPROP_OWNED_BLOCK;
    const size_t token = sizeof(TokenNodeLayout), property = sizeof(PropertyNodeLayout);
    // The chain's two tokens and the rest the cut makes.
    const size_t tokens = sizeof(TokenPoolHeader) + 3 * token;
    const std::vector<uint16_t> three{kPropA, kPropB, kPropC};
    const struct {
        const char* what;
        std::vector<uint16_t> codes;
        size_t area;
        uint16_t status;
        // How many of the codes must have been added, also when the status is full: the call keeps
        // what fitted. With room for two and one property already on the piece, only one of the
        // three goes on.
        size_t added;
        bool freedProperty = false;  // a freed property node waits on the free list
        bool propertyBefore = false;  // the piece has a property before the call
        uint16_t cut = 2;             // 0: the rest is taken
        bool areaB = false;
        bool arena = false;  // the owned blocks are an arena's (freshBlocks)
    } cases[] = {
        {"room for all", three, 4096, NLP_RC_OK, 3},
        {"none to add", {}, 4096, NLP_RC_OK, 0},
        {"room for two of three", three, tokens + 2 * property, NLP_RC_FULL, 2},
        {"room for one of three", three, tokens + property, NLP_RC_FULL, 1},
        {"room for none", three, tokens, NLP_RC_FULL, 0},
        {"a freed node first", three, 4096, NLP_RC_OK, 3, true},
        {"a freed node and room for one more", three, tokens + 2 * property, NLP_RC_FULL, 2, true},
        {"an owned block among them", {kPropA, kOwned, kPropC}, 4096, NLP_RC_OK, 3},
        {"an owned block first and a freed node", {kOwned, kPropB, kOwned}, 4096, NLP_RC_OK, 3, true},
        {"an owned block with no room left", {kPropA, kPropB, kOwned}, tokens + 2 * property, NLP_RC_FULL, 2},
        {"after a property of the piece", three, 4096, NLP_RC_OK, 3, false, true},
        {"after a property, room for one more", three, tokens + 2 * property, NLP_RC_FULL, 1, false, true},
        {"the rest taken", three, 4096, NLP_RC_OK, 3, false, false, 0},
        {"in area B", {kPropA, kOwned, kPropC}, 4096, NLP_RC_OK, 3, true, false, 2, true},
        {"arena blocks among them", {kOwned, kPropB, kOwned}, 4096, NLP_RC_OK, 3, false, false, 2, false, true},
        {"arena blocks, room for two", {kOwned, kPropB, kOwned}, tokens + 2 * property, NLP_RC_FULL, 2, false, false, 2,
         false, true},
        {"arena blocks after a property", {kPropA, kOwned}, 4096, NLP_RC_OK, 2, false, true, 2, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> areas[2];
        std::vector<uint16_t> codes[2];
        TokenId pieces[2] = {};
        uint16_t statuses[2] = {};
        size_t added[2] = {};
        bool recorded[2] = {};  // whether an owned block is recorded
        for (int way = 0; way < 2; ++way) {
            if (c.areaB) {
                UseAreaB(c.area);
            } else {
                UseAreaA(c.area);
            }
            std::vector<uint8_t>& area = c.areaB ? areaB_ : areaA_;
            if (c.freedProperty) {
                // Makes a token with one property and frees both. The token node is taken again by
                // the next token made, while the property node stays on the free list for the call
                // under test, which must use it before fresh bytes.
                const TokenId spare = Make(other_, 4);
                ASSERT_EQ(TokAddProperty(*session_, spare, kPropC, 9, kTokAddLast), NLP_RC_OK);
                ASSERT_EQ(TokFreeToken(*session_, spare), NLP_RC_OK);
            }
            const TokenId first = Append(Make("ab12x.", 6, 2));
            Append(Make(input_ + 9, 3));
            std::vector<TokPropertyValue> values;
            for (size_t i = 0; i < c.codes.size(); ++i) {
                uintptr_t value = 10 + i;
                if (c.codes[i] == kOwned) {
                    // Heap blocks are recorded one by one in the session, arena blocks are not, so
                    // the same codes take two paths in the store. Plain values are 10, 11 and 12
                    // in turn, which shows a value stored with the wrong code.
                    value = c.arena ? reinterpret_cast<uintptr_t>(TokTakeBlock(*session_, 24)) : NewBlock();
                }
                values.push_back({c.codes[i], value});
            }
            TokFrontCutter cutter(*session_, first);
            ASSERT_TRUE(cutter);
            if (c.cut != 0) {
                ASSERT_EQ(cutter.Cut(c.cut), NLP_RC_OK);
            } else {
                cutter.TakeRest();
            }
            if (c.propertyBefore) {
                ASSERT_EQ(cutter.AddProperty(kPropB, 7, kTokAddLast), NLP_RC_OK);
            }
            uint16_t status = NLP_RC_OK;
            if (way == 0) {
                for (const TokPropertyValue& v : values) {
                    status = cutter.AddProperty(v.code, v.value, kTokAddLast);
                    if (status != NLP_RC_OK) break;
                    ++added[way];
                }
            } else {
                // Starts at a number that no case expects, so the call has to write the count
                // itself, also when there is nothing to add and the answer is 0.
                added[way] = 99;
                status = cutter.AddLastProperties(values.data(), values.size(), &added[way], c.arena);
            }
            // The cutter is still in scope here, while in the test before this one its block ends
            // before the buffer is copied. It is finished by hand so that the chain and the counts
            // are read only after its work is complete.
            cutter.Finish();
            statuses[way] = status;
            pieces[way] = cutter.piece();
            codes[way] = PropertyCodes(pieces[way]);
            ExpectCountsMatchReachableNodes();
            // The blocks differ from way to way: their values are left out.
            areas[way] = area;
            for (TokenId id = Load(pieces[way]).firstProperty; id != 0;) {
                PropertyNode node{};
                ASSERT_TRUE(TokLoadProperty(*session_, id, &node));
                const size_t at = (id & ~1u) + offsetof(PropertyNodeLayout, value);
                if (node.code == kOwned) std::fill(areas[way].begin() + at, areas[way].begin() + at + sizeof(uintptr_t), 0);
                id = node.next;
            }
            // A block not added stays the caller's.
            for (size_t i = std::min(added[way], values.size()); i < values.size(); ++i) {
                if (values[i].code == kOwned) TokGiveBackBlock(*session_, reinterpret_cast<void*>(values[i].value));
            }
            // Read before the release, which empties the list. Both ways must agree on whether a
            // record exists: for heap blocks that were added there is one, and an add that
            // recorded a block and then found no room for its property would show here.
            recorded[way] = session_->ownedBlocks != nullptr;
            TokReleaseOwnedBlocks(*session_);
            EXPECT_EQ(session_->ownedBlocks, nullptr);
        }
        EXPECT_EQ(statuses[0], c.status);
        EXPECT_EQ(added[0], c.added);
        EXPECT_EQ(statuses[1], statuses[0]);
        EXPECT_EQ(added[1], added[0]);
        EXPECT_EQ(pieces[1], pieces[0]);
        EXPECT_EQ(codes[1], codes[0]);
        EXPECT_EQ(recorded[1], recorded[0]);
        EXPECT_TRUE(areas[1] == areas[0]) << "the areas differ";
    }
}

// The cutter takes only a simple token without properties.
TEST_F(TokenStoreTest, FrontCutterRefusesTokensWithPropertiesOrComponents) {
    const TokenId withProperty = Append(Make(input_, 3));
    ASSERT_EQ(TokAddProperty(*session_, withProperty, kPropA, 1, kTokAddLast), NLP_RC_OK);
    const TokenId compound = Append(Compound({Make(input_ + 4, 4, 1), Make(other_, 4, 1)}));
    // Four things are refused for different reasons: a property already on the token, component
    // links, the sentinel, and no token at all. A refused cutter converts to false and stays
    // harmless to call: its methods answer NLP_RC_BAD_TOKEN, so a caller can go over to
    // TokSplitToken and TokAddProperty.
    for (TokenId token : {withProperty, compound, TokChainAnchor(*session_), TokenId{0}}) {
        TokFrontCutter cutter(*session_, token);
        EXPECT_FALSE(cutter) << token;
        EXPECT_EQ(cutter.Cut(1), NLP_RC_BAD_TOKEN);
        EXPECT_EQ(cutter.AddProperty(kPropA, 1, kTokAddLast), NLP_RC_BAD_TOKEN);
    }
}

TEST_F(TokenStoreTest, SplitWithoutNodesLeftChangesNothing) {
    UseAreaA(kRoomForOneCompound);
    TokenId token = Append(Compound({Make(input_, 3, 1), Make(other_, 4)}));
    TokenId second = 99;
    // Offset 5 lies inside XYZW, so the split needs new nodes for the rest, and the compound has
    // used the whole pool. The shortage must be found before a component is shortened or a link
    // moved, which the unchanged texts, length and counts confirm.
    EXPECT_EQ(TokSplitToken(*session_, token, 5, NLP_KIND_FILTER_ALL, &second), NLP_RC_FULL);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(ComponentTexts(token), (std::vector<std::string>{"abc", "XYZW"}));
    EXPECT_EQ(Load(token).length, 8);
    ExpectCountsMatchReachableNodes();
}

}  // namespace
}  // namespace nlp::test
