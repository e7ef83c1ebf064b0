// The token store's fresh roads against the general roads they stand for:
// TokJoinFreshBlanks against TokMakeNode and TokJoinTokens, TokAppender
// against TokMakeNode and TokAppendToken. Each case is played on a fresh
// buffer once a road; the buffers, the node tags and the answers must come
// out the same, byte for byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "base/session.h"
#include "support/request_builder.h"
#include "tokens/token_store.h"

namespace nlp::test {
namespace {

// What a road leaves: the whole buffer, the node tags with the count of
// tags in use behind them, and the area's generation.
struct PoolState {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tags;
    uint64_t generation = 0;
};

const uint8_t kText[] = "a marker, then blanks";

class TokenFreshRoadsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session_ = SesLookup(handle_);
        ASSERT_NE(session_, nullptr);
    }

    // Binds a fresh buffer of `size` bytes as area A or B, makes it active
    // and lays out a pool.
    void Bind(bool inB, size_t size) {
        buffer_.assign(size, 0);
        SesSetTokenArea(*session_, inB ? kTokenAreaB : kTokenAreaA, buffer_.data(), static_cast<uint32_t>(size));
        session_->activeArea = inB ? &session_->areaB : &session_->areaA;
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    }

    PoolState State() const {
        const TokenArea& area = *session_->activeArea;
        const uint8_t* tags = area.nodeTags;
        return {buffer_, std::vector<uint8_t>(tags, tags + tokstore::kTagCount + sizeof(uint32_t)), area.generation};
    }

    TokenId Make(const TokenNode& fields) {
        TokenId id = 0;
        EXPECT_EQ(TokMakeNode(*session_, fields.kind, fields.trailingBlanks, fields.flags, fields.text, fields.length,
                              fields.contentClass, &id),
                  NLP_RC_OK);
        return id;
    }

    static bool SameNode(const TokenNode& a, const TokenNode& b) {
        return a.kind == b.kind && a.trailingBlanks == b.trailingBlanks && a.prev == b.prev && a.next == b.next &&
               a.text == b.text && a.length == b.length && a.contentClass == b.contentClass && a.flags == b.flags &&
               a.firstProperty == b.firstProperty;
    }

    static void ExpectSame(const PoolState& fresh, const PoolState& general) {
        EXPECT_TRUE(fresh.bytes == general.bytes) << "the buffers differ";
        EXPECT_TRUE(fresh.tags == general.tags) << "the node tags differ";
    }

    NlpSession* session_ = nullptr;
    std::vector<uint8_t> buffer_;
};

// ---- A marker joined to the blanks after it -------------------------------

constexpr uint32_t kJoinBytes = 2 * sizeof(TokenNodeLayout) + 2 * sizeof(PropertyNodeLayout);
constexpr int kRoomy = 1 << 20;  // no filling: the pool has room to spare

enum class Waiting { kNothing, kToken, kProperty };

struct FreshJoinCase {
    const char* name;
    Waiting waiting;  // a node freed before the join
    int slack;        // bytes left beyond the join's four nodes, or kRoomy
};

const FreshJoinCase kFreshJoinCases[] = {
    {"roomy", Waiting::kNothing, kRoomy},
    {"exact fit", Waiting::kNothing, 0},
    {"eight over", Waiting::kNothing, 8},
    {"eight short", Waiting::kNothing, -8},
    {"freed token, roomy", Waiting::kToken, kRoomy},
    {"freed token, exact fit", Waiting::kToken, 0},
    {"freed token, eight short", Waiting::kToken, -8},
    {"freed property, roomy", Waiting::kProperty, kRoomy},
    {"freed property, exact fit", Waiting::kProperty, 0},
    {"freed property, eight short", Waiting::kProperty, -8},
};

// What a join road answers and leaves.
struct JoinOutcome {
    bool fresh = false;  // TokJoinFreshBlanks took the nodes
    uint16_t status = 0;
    TokenId joined = 0;
    PoolState state;
    bool generationMoved = false;
};

class TokJoinFreshBlanksTest : public TokenFreshRoadsTest {
protected:
    static constexpr TokenNode kBlanks{NLP_TOK_KIND_TEXT, 2, 0, 0, kText + 9, 0, 0, 0, 0};

    // Lays out the case: a bare marker, a node freed when the case says so,
    // and the pool filled with text until `slack` bytes beyond the join's
    // are left. Answers the marker.
    TokenId Prepare(const FreshJoinCase& c, bool inB, size_t size) {
        Bind(inB, size);
        const TokenId marker = Make(TokenNode{NLP_TOK_KIND_LINE_END, 0, 0, 0, kText, 8, 0, 0, 0});
        if (c.waiting == Waiting::kToken) {
            EXPECT_EQ(TokFreeToken(*session_, Make(kBlanks)), NLP_RC_OK);
        } else if (c.waiting == Waiting::kProperty) {
            TokenId property = 0;
            EXPECT_EQ(TokMakeProperty(*session_, 0x3001, 7, &property), NLP_RC_OK);
            TokFreePropertyNode(*session_, property);
        }
        if (c.slack != kRoomy) {
            const uint32_t want = kJoinBytes + c.slack;
            const uint32_t take = TokBytesLeft(*session_) - want;  // a text block of n units takes 2n bytes
            EXPECT_NE(TokAllocText(*session_, take - kTokTextUnit), nullptr);
            EXPECT_EQ(TokBytesLeft(*session_), want);
        }
        return marker;
    }

    JoinOutcome General(TokenId marker, JoinOutcome outcome) {
        TokenId blanks = 0;
        outcome.status = TokMakeNode(*session_, kBlanks.kind, kBlanks.trailingBlanks, kBlanks.flags, kBlanks.text,
                                     kBlanks.length, kBlanks.contentClass, &blanks);
        if (outcome.status == NLP_RC_OK) outcome.status = TokJoinTokens(*session_, marker, blanks, &outcome.joined);
        return outcome;
    }

    JoinOutcome Play(const FreshJoinCase& c, bool inB, size_t size, bool freshRoad) {
        const TokenId marker = Prepare(c, inB, size);
        const PoolState before = State();
        JoinOutcome outcome;
        if (freshRoad) {
            outcome.fresh = TokJoinFreshBlanks(*session_, marker, kBlanks, &outcome.joined);
            if (outcome.fresh) {
                outcome.status = NLP_RC_OK;
            } else {
                // Declined: nothing changed, and the general road makes the join.
                const PoolState declined = State();
                ExpectSame(declined, before);
                EXPECT_EQ(declined.generation, before.generation);
                EXPECT_EQ(outcome.joined, 0);
                outcome = General(marker, outcome);
            }
        } else {
            outcome = General(marker, outcome);
        }
        outcome.state = State();
        outcome.generationMoved = outcome.state.generation != before.generation;
        return outcome;
    }
};

TEST_F(TokJoinFreshBlanksTest, LeavesWhatMakingAndJoiningLeave) {
    const size_t sizes[] = {kTokPoolLimit, kTokPoolLimit + 1000, 70000};
    for (const FreshJoinCase& c : kFreshJoinCases) {
        for (const bool inB : {false, true}) {
            for (const size_t size : sizes) {
                SCOPED_TRACE(testing::Message() << c.name << (inB ? ", area B, " : ", area A, ") << size << " bytes");
                const JoinOutcome general = Play(c, inB, size, false);
                const JoinOutcome fresh = Play(c, inB, size, true);
                EXPECT_EQ(fresh.fresh, c.waiting == Waiting::kNothing && c.slack >= 0);
                EXPECT_EQ(fresh.status, general.status);
                EXPECT_EQ(general.status, c.slack < 0 && c.waiting == Waiting::kNothing ? NLP_RC_FULL : NLP_RC_OK);
                EXPECT_EQ(fresh.joined, general.joined);
                EXPECT_EQ(fresh.joined & 1, general.status == NLP_RC_OK && inB ? 1 : 0);
                ExpectSame(fresh.state, general.state);
                EXPECT_TRUE(fresh.generationMoved);
                EXPECT_TRUE(general.generationMoved);
            }
        }
    }
}

// ---- Appending --------------------------------------------------------------

// Appends, frees an unattached token, appends into the freed node, appends
// from fresh bytes again, then links a token made apart with an appender made
// anew: TokAppender against TokMakeNode and TokAppendToken, its appends one
// by one and in runs (the run ended before the free and at the end).
TEST_F(TokenFreshRoadsTest, AppenderLaysTokensOutAsAppendTokenDoes) {
    const TokenNode fields[] = {
        {NLP_TOK_KIND_TEXT, 1, 0, 0, kText, 1, 1, 0, 0},      {NLP_TOK_KIND_TEXT, 0, 0, 0, kText + 2, 6, 1, 0, 0},
        {NLP_TOK_KIND_TEXT, 1, 0, 0, kText + 8, 1, 8, 0, 0},  {NLP_TOK_KIND_TEXT, 1, 0, 0, kText + 10, 4, 1, 0, 0},
        {NLP_TOK_KIND_TEXT, 0, 0, 0, kText + 15, 6, 1, 0, 0}, {NLP_TOK_KIND_TEXT, 1, 0, 0, kText + 2, 1, 8, 0, 0},
        {NLP_TOK_KIND_TEXT, 0, 0, 0, kText + 4, 3, 1, 0, 0},
    };
    constexpr size_t kFreeAfter = 2;  // the unattached token is freed after this many appends
    const TokenNode apart{NLP_TOK_KIND_LINE_END, 0, 0, 0, kText, 0, 0, 0, 0};
    enum class Road { kGeneral, kAppend, kRun };
    struct Outcome {
        std::vector<TokenId> ids;
        TokenId freed = 0;
        PoolState state;
        bool generationMoved = false;
    };
    auto play = [&](Road road) {
        Bind(false, 4096);
        Outcome outcome;
        outcome.freed = Make(apart);
        const uint64_t before = session_->activeArea->generation;
        {
            TokAppender append(*session_);
            EXPECT_TRUE(static_cast<bool>(append));
            for (size_t i = 0; i < std::size(fields); ++i) {
                if (i == kFreeAfter) {
                    append.EndRun();
                    EXPECT_EQ(TokFreeToken(*session_, outcome.freed), NLP_RC_OK);
                }
                TokenId id = 0;
                if (road == Road::kAppend) {
                    TokenNode made{};
                    EXPECT_EQ(append.Append(fields[i], &id, &made), NLP_RC_OK);
                    TokenNode stored{};
                    EXPECT_TRUE(TokLoad(*session_, id, &stored));
                    EXPECT_TRUE(SameNode(made, stored)) << "the node Append answers";
                } else if (road == Road::kRun) {
                    EXPECT_EQ(append.AppendInRun(fields[i], &id), NLP_RC_OK);
                } else {
                    id = Make(fields[i]);
                    EXPECT_EQ(TokAppendToken(*session_, id), NLP_RC_OK);
                }
                outcome.ids.push_back(id);
            }
            append.EndRun();
        }
        outcome.generationMoved = session_->activeArea->generation != before;
        const TokenId linked = Make(apart);
        if (road != Road::kGeneral) {
            TokAppender link(*session_);
            TokenNode node{};
            EXPECT_EQ(link.Link(linked, &node), NLP_RC_OK);
        } else {
            EXPECT_EQ(TokAppendToken(*session_, linked), NLP_RC_OK);
        }
        outcome.ids.push_back(linked);
        outcome.state = State();
        return outcome;
    };
    const Outcome general = play(Road::kGeneral);
    for (const Road road : {Road::kAppend, Road::kRun}) {
        const Outcome appended = play(road);
        EXPECT_EQ(appended.ids, general.ids);
        EXPECT_EQ(appended.ids[kFreeAfter], appended.freed) << "the freed node is taken first";
        EXPECT_TRUE(appended.generationMoved);
        ExpectSame(appended.state, general.state);
    }
}


// A run's appends trust that only the appender takes from the pool until
// the run ends; test builds stop where something else took meanwhile
// (the take would otherwise hand out that node a second time).
TEST_F(TokenFreshRoadsTest, ARunStopsWhereSomethingElseTookFromThePool) {
    const TokenNode word{NLP_TOK_KIND_TEXT, 1, 0, 0, kText, 1, 1, 0, 0};
    // Two appends of a run, perhaps a take by the general road, then a
    // third append or the run's end.
    auto play = [&](bool takeBetween, bool endNext) {
        Bind(false, 4096);
        TokAppender append(*session_);
        TokenId id = 0;
        append.AppendInRun(word, &id);  // the appender's first take
        append.AppendInRun(word, &id);
        if (takeBetween) Make(word);
        if (!endNext) append.AppendInRun(word, &id);
        append.EndRun();
    };
    for (const bool endNext : {false, true}) {
        play(false, endNext);
        EXPECT_DEATH(play(true, endNext), "") << (endNext ? "the run's end" : "the next append");
    }
}

}  // namespace
}  // namespace nlp::test
