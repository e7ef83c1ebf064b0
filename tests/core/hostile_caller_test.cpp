// Callers that feed the tokeniser and the token accessors what a careless or
// hostile host would: texts that end exactly where a token runs on into the
// next segment, and token or property ids that name no node of the kind the
// accessor reads. Every segment lies in a heap block of exactly its length,
// so the sanitizer build reports any read past a segment; every accessor
// must answer NLP_RC_BAD_TOKEN for every id that names no node of its kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/session.h"
#include "tokens/token_store.h"
#include "nlp.h"
#include "support/request_builder.h"
#include "support/segments.h"

namespace nlp::test {
namespace {

constexpr uint16_t kEnglish = 6011;

class HostileCallerTest : public SessionTest {
protected:
    uint16_t Tokenise(Segments& segments, uint16_t function, uint16_t codePage, uint16_t languageId) {
        NlpRequest request = MakeRequest(function, handle_);
        request.words = segments.records();
        request.wordCount = segments.count();
        request.output = output_.data();
        request.outputSize = static_cast<uint32_t>(output_.size());
        request.codePage = codePage;
        request.languageId = languageId;
        request.inputForm = NLP_FORM_TEXT;
        const uint16_t status = Submit(request);
        first_ = request.chainId;
        return status;
    }

    // Every token of the chain and, recursively, every component.
    std::vector<uint16_t> Tokens() const {
        std::vector<uint16_t> all;
        std::vector<uint16_t> pending;
        for (uint16_t id = first_; id != 0;) {
            pending.push_back(id);
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, id, &next) != NLP_RC_OK) break;
            id = next;
        }
        while (!pending.empty()) {
            const uint16_t id = pending.back();
            pending.pop_back();
            all.push_back(id);
            uint32_t count = 0;
            NlpGetNumComponent(handle_, id, &count);
            for (uint32_t n = 1; n <= count; ++n) {
                uint16_t component = 0;
                NlpGetComponent(handle_, id, n, &component);
                if (component != id) pending.push_back(component);
            }
        }
        return all;
    }

    // Reads everything the accessors give of every token.
    std::vector<std::string> ReadAll() const {
        std::vector<std::string> texts;
        for (uint16_t id : Tokens()) {
            for (uint32_t filter : {255u, 254u, 1u, 2u, 8u}) {
                char buffer[64];
                EXPECT_EQ(NlpGetString(handle_, id, buffer, sizeof buffer, filter), NLP_RC_OK);
                if (filter == 255) texts.emplace_back(buffer);
                uint16_t length = 0;
                NlpGetTokenLen(handle_, id, filter, &length);
            }
            uint32_t charClass = 0;
            NlpGetBeginType(handle_, id, &charClass);
        }
        return texts;
    }

    std::vector<uint8_t> output_ = std::vector<uint8_t>(4096);
    uint16_t first_ = 0;
};

// A token that runs on into the next segment is one compound token whose
// text lies in two blocks; the hyphen joiners, the sentence end test and the
// accessors read it piece by piece.
TEST_F(HostileCallerTest, TokensAcrossSegmentsAreReadPieceByPiece) {
    struct Case {
        const char* what{};
        std::vector<std::string> segments;
        uint16_t function{};
        uint16_t codePage{};
        std::string joined;  // a token text the chain must hold
    } cases[] = {
        {"full stops on both sides of a segment end", {"a.", ".x"}, NLP_FN_TOKENIZE_FULL, 850, ".."},
        {"hyphens on both sides of a segment end", {"then-", "-x"}, NLP_FN_TOKENIZE_FULL, 850, "--"},
        {"a lead byte that ends its segment", {"x !\xb0", "\xa1" "and"}, NLP_FN_TOKENIZE_WORDS, 949, ""},
        {"a lead byte that ends its segment, full", {"x !\xb0", "\xa1" "and"}, NLP_FN_TOKENIZE_FULL, 949, ""},
        {"an end mark that runs on", {"Yes!", "!", "! no"}, NLP_FN_TOKENIZE_WORDS, 850, "!!!"},
        {"one character in each segment", {"-", "-", "."}, NLP_FN_TOKENIZE_FULL, 850, "--"},
    };
    for (const Case& c : cases) {
        Segments segments(c.segments);
        const uint16_t status = Tokenise(segments, c.function, c.codePage, kEnglish);
        EXPECT_TRUE(status == NLP_RC_END || status == NLP_RC_OK) << c.what << ": " << status;
        const std::vector<std::string> texts = ReadAll();
        if (!c.joined.empty()) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.joined), texts.end()) << c.what;
        }
    }
}

// Every id that names no node of the kind an accessor reads answers
// NLP_RC_BAD_TOKEN with its outputs 0: ids inside nodes, property ids given
// as tokens and token ids given as properties, ids of freed nodes and of
// text blocks, ids past the pool and in an area without one.
TEST_F(HostileCallerTest, ForgedIdsAnswerBadToken) {
    // Sentence heads carry properties; "can't" and the segment break make
    // components and joins, and joins free nodes.
    Segments segments({"Mr. Smith can", "'t go. He said ", "\"no\" 12.5 x-", "ray."});
    ASSERT_EQ(Tokenise(segments, NLP_FN_TOKENIZE_FULL, 850, kEnglish), NLP_RC_END);
    ASSERT_NE(first_, 0);

    // What really is a node, read through the store.
    NlpSession& session = *SesLookup(handle_);
    std::set<uint16_t> tokens = {static_cast<uint16_t>(kTokSentinelOffset)};
    std::set<uint16_t> properties;
    for (uint16_t id : Tokens()) {
        tokens.insert(id);
        TokenNode node{};
        ASSERT_TRUE(TokLoad(session, id, &node));
        for (TokenId p = node.firstProperty; p != 0;) {
            properties.insert(p);
            PropertyNode property{};
            ASSERT_TRUE(TokLoadProperty(session, p, &property));
            p = property.next;
        }
    }
    ASSERT_GT(properties.size(), 3u);

    int forgedTokens = 0;
    int forgedProperties = 0;
    for (uint32_t id = 1; id < output_.size() + 256; ++id) {
        const uint16_t forged = static_cast<uint16_t>(id);
        if (tokens.count(forged) == 0) {
            ++forgedTokens;
            uint16_t u16 = 0xABCD;
            uint32_t u32 = 0xABCDu;
            uintptr_t address = 0xABCD;
            char text[16] = "unchanged";
            EXPECT_EQ(NlpGetNextToken(handle_, forged, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(u16, 0) << id;
            EXPECT_EQ(NlpGetPrevToken(handle_, forged, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetTokenType(handle_, forged, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetTokenLen(handle_, forged, 255, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetContent(handle_, forged, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetString(handle_, forged, text, sizeof text, 255), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(text[0], '\0') << id;
            EXPECT_EQ(NlpGetStringAddr(handle_, forged, &address), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(address, 0u) << id;
            EXPECT_EQ(NlpGetStringFlag(handle_, forged, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetNumTrail(handle_, forged, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetBeginType(handle_, forged, &u32), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetNumComponent(handle_, forged, &u32), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetComponent(handle_, forged, 1, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(NlpGetFirstProperty(handle_, forged, 0, &u16), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(u16, 0) << id;
        }
        if (properties.count(forged) == 0) {
            ++forgedProperties;
            uint16_t next = 0xABCD;
            uint16_t code = 0xABCD;
            uintptr_t value = 0xABCD;
            EXPECT_EQ(NlpGetNextProperty(handle_, forged, 0, &next), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(next, 0) << id;
            EXPECT_EQ(NlpGetPval(handle_, forged, &code, &value), NLP_RC_BAD_TOKEN) << id;
            EXPECT_EQ(code, 0) << id;
            EXPECT_EQ(value, 0u) << id;
        }
    }
    EXPECT_GT(forgedTokens, 1000);
    EXPECT_GT(forgedProperties, 1000);

    // The real ones still read.
    for (uint16_t id : tokens) {
        uint16_t kind = 0;
        EXPECT_EQ(NlpGetTokenType(handle_, id, &kind), NLP_RC_OK) << id;
    }
    for (uint16_t id : properties) {
        uint16_t code = 0;
        uintptr_t value = 0;
        EXPECT_EQ(NlpGetPval(handle_, id, &code, &value), NLP_RC_OK) << id;
    }
}

}  // namespace
}  // namespace nlp::test
