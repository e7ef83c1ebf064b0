// Tokenisation of long and unusual input through NlpEntry and the token
// accessors, in the built-in code pages: every input byte belongs to a token
// text, its blanks or a marker, however long a run is (token lengths are 16
// bits); a word of more pieces than any buffer holds still makes progress;
// the ellipsis counts characters in every code page; a text record without
// text is named where the request stops; the scan's fast path cuts as the
// character by character scan does.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tokenise/scanner.h"
#include "nlp.h"
#include "support/request_builder.h"

namespace nlp::test {
namespace {

constexpr uint16_t kLatin1 = 819;
constexpr uint16_t kPc = 850;
constexpr uint16_t kUcs2 = NLP_CCSID_UCS2;
constexpr uint16_t kGb2312 = 1381;
constexpr uint16_t kGbk = 1386;
constexpr uint16_t kBig5 = 950;
constexpr uint16_t kShiftJis = 943;
constexpr uint16_t kKorean = 949;
constexpr uint16_t kEnglish = 6011;
constexpr uint32_t kLargestBuffer = 65536;
constexpr uint16_t kKindSentence = 3;

// Characters as the code page holds them: one byte, or two (high first) in
// UCS-2.
std::string Encode(const std::u16string& chars, uint16_t codePage) {
    std::string bytes;
    for (char16_t c : chars) {
        if (codePage == kUcs2) bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(static_cast<char>(c & 0xFF));
    }
    return bytes;
}

std::u16string Chars(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The caller's records, each text in a heap block of its own (so no two
// records are contiguous in memory).
class Records {
public:
    void Add(const std::string& bytes, uint8_t kind = 1) {
        blocks_.push_back(std::make_unique<char[]>(bytes.size() + 1));
        std::memcpy(blocks_.back().get(), bytes.data(), bytes.size());
        NlpWordRecord record{};
        record.text = blocks_.back().get();
        record.length = static_cast<uint16_t>(bytes.size());
        record.kind = kind;
        records_.push_back(record);
    }
    // The bytes cut into records of at most `most` bytes.
    void AddCut(const std::string& bytes, size_t most) {
        for (size_t at = 0; at < bytes.size(); at += most) Add(bytes.substr(at, most));
    }
    NlpWordRecord* data() { return records_.data(); }
    const std::vector<NlpWordRecord>& all() const { return records_; }
    uint16_t count() const { return static_cast<uint16_t>(records_.size()); }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<NlpWordRecord> records_;
};

// One stretch of input a token (or a component) stands for: its text and
// the blanks after it.
struct Stretch {
    const char* at{};
    uint32_t bytes{};
};

// What a host reads of a token: its id, fields, components, and its
// properties' codes with the values that are no addresses.
struct Seen {
    ChainToken fields;
    std::vector<uint16_t> components;
    std::vector<uintptr_t> properties;
    bool operator==(const Seen&) const = default;
};

// `records` names the records a value may point at (the sentence's start
// record), which is then kept as the record's index.
Seen SeeToken(uint16_t handle, uint16_t token, const Records& records) {
    Seen s{};
    s.fields = ReadChainToken(handle, token);
    uint32_t components = 0;
    NlpGetNumComponent(handle, token, &components);
    for (uint32_t i = 1; i <= components; ++i) {
        uint16_t component = 0;
        NlpGetComponent(handle, token, i, &component);
        s.components.push_back(component);
    }
    ForEachProperty(handle, token, [&](uint16_t code, uintptr_t value) {
        s.properties.push_back(code);
        const auto* record = reinterpret_cast<const NlpWordRecord*>(value);
        const std::vector<NlpWordRecord>& all = records.all();
        if (!all.empty() && record >= all.data() && record < all.data() + all.size()) {
            s.properties.push_back(static_cast<uintptr_t>(record - all.data()));
        } else {
            s.properties.push_back(value > 0xFFFFFF ? 1 : value);  // a block's address differs from run to run
        }
    });
    return s;
}

class LongInputTest : public SessionTest {
protected:
    NlpRequest Request(uint16_t function, uint16_t codePage, Records& records, uint32_t outputSize) {
        output_.assign(outputSize, 0);
        NlpRequest request = MakeRequest(function, handle_);
        request.codePage = codePage;
        request.languageId = kEnglish;
        request.inputForm = NLP_FORM_TEXT;
        request.words = records.data();
        request.wordCount = records.count();
        request.output = output_.data();
        request.outputSize = outputSize;
        return request;
    }

    // The stretches of the chain from `first`, components in their place.
    void Collect(uint16_t first, std::vector<Stretch>* out) {
        for (uint16_t token = first; token != 0;) {
            uint16_t kind = 0;
            NlpGetTokenType(handle_, token, &kind);
            uint32_t components = 0;
            NlpGetNumComponent(handle_, token, &components);
            if (components == 0) {
                Add(token, out);
            } else {
                // The token's own length and blanks must cover its components
                // (a host reads offsets from them); a null stretch marks one
                // that does not.
                const size_t before = out->size();
                for (uint32_t i = 1; i <= components; ++i) {
                    uint16_t component = 0;
                    NlpGetComponent(handle_, token, i, &component);
                    Add(component, out);
                }
                uint32_t covered = 0;
                for (size_t i = before; i < out->size(); ++i) covered += (*out)[i].bytes;
                uint16_t length = 0, blanks = 0;
                NlpGetTokenLen(handle_, token, 255, &length);
                NlpGetNumTrail(handle_, token, &blanks);
                if (covered != static_cast<uint32_t>(length) + blanks) out->push_back(Stretch{nullptr, 0});
            }
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, token, &next) != NLP_RC_OK) break;
            token = next;
        }
    }

    void Add(uint16_t token, std::vector<Stretch>* out) {
        uint16_t length = 0, blanks = 0;
        uintptr_t address = 0;
        NlpGetTokenLen(handle_, token, 255, &length);
        NlpGetNumTrail(handle_, token, &blanks);
        NlpGetStringAddr(handle_, token, &address);
        const uint32_t bytes = static_cast<uint32_t>(length) + blanks;
        if (bytes != 0) out->push_back(Stretch{reinterpret_cast<const char*>(address), bytes});
    }

    // Tokenises all of `records`, continuing while more is to come; answers
    // the stretches of every chain in order. Every call must deliver a step.
    std::vector<Stretch> TokeniseAll(uint16_t function, uint16_t codePage, Records& records,
                                     uint32_t outputSize = kLargestBuffer) {
        std::vector<Stretch> stretches;
        NlpRequest request = Request(function, codePage, records, outputSize);
        for (int call = 0; call < 20000; ++call) {
            const uint16_t status = Submit(request);
            if (status != NLP_RC_END && status != NLP_RC_FULL) {
                ADD_FAILURE() << "call " << call << " answers " << status;
                break;
            }
            if (status == NLP_RC_FULL) {
                EXPECT_GT(request.count, 0u) << "call " << call << " made no progress";
            }
            Collect(request.chainId, &stretches);
            if (request.moreToCome == 0) return stretches;
            request.continuation = 1;
        }
        ADD_FAILURE() << "the text never ended";
        return stretches;
    }

    // Every token of every chain of `records`, a request continued while more
    // is to come (each call filling `outputSize` bytes).
    std::vector<Seen> SeeAll(uint16_t function, uint16_t codePage, Records& records, uint32_t outputSize) {
        NlpRequest request = Request(function, codePage, records, outputSize);
        std::vector<Seen> seen;
        for (int call = 0; call < 5000; ++call) {
            const uint16_t status = Submit(request);
            if (status != NLP_RC_END && status != NLP_RC_FULL) {
                ADD_FAILURE() << "call " << call << " answers " << status;
                break;
            }
            for (uint16_t token = request.chainId; token != 0;) {
                seen.push_back(SeeToken(handle_, token, records));
                uint16_t next = 0;
                if (NlpGetNextToken(handle_, token, &next) != NLP_RC_OK) break;
                token = next;
            }
            if (request.moreToCome == 0) break;
            request.continuation = 1;
        }
        return seen;
    }

    // Every byte of every record lies in exactly one stretch, in order.
    static ::testing::AssertionResult Accounted(const Records& records, const std::vector<Stretch>& stretches) {
        size_t r = 0, offset = 0;
        const std::vector<NlpWordRecord>& all = records.all();
        auto skipDone = [&]() {
            while (r < all.size() && offset >= all[r].length) {
                ++r;
                offset = 0;
            }
        };
        for (size_t i = 0; i < stretches.size(); ++i) {
            if (stretches[i].at == nullptr) {
                return ::testing::AssertionFailure() << "the token before stretch " << i
                                                     << " has a length that does not cover its components";
            }
            skipDone();
            if (r == all.size()) return ::testing::AssertionFailure() << "stretch " << i << " after the text";
            if (stretches[i].at != all[r].text + offset) {
                return ::testing::AssertionFailure() << "stretch " << i << " does not begin at byte " << offset
                                                     << " of record " << r;
            }
            if (offset + stretches[i].bytes > all[r].length) {
                return ::testing::AssertionFailure() << "stretch " << i << " runs past record " << r;
            }
            offset += stretches[i].bytes;
        }
        skipDone();
        if (r != all.size()) return ::testing::AssertionFailure() << "record " << r << " byte " << offset << " is lost";
        return ::testing::AssertionSuccess();
    }

    std::vector<uint8_t> output_;
};

struct LongCase {
    const char* name{};
    std::u16string chars;
};

std::vector<LongCase> LongCases(uint16_t codePage) {
    std::mt19937 random(17);
    std::u16string noise;
    for (int i = 0; i < 40000; ++i) {
        noise.push_back(static_cast<char16_t>(codePage == kUcs2 ? random() & 0xFFFF : random() & 0xFF));
    }
    std::u16string nuls = Chars("word");
    for (int i = 0; i < 200; ++i) nuls += std::u16string(1, u'\0') + Chars(i % 3 == 0 ? " a " : "b") + u'\0';
    return {
        {"100,000 hyphens", std::u16string(100000, u'-')},
        {"1 MB of blanks", std::u16string(1000000, u' ')},
        {"a 70,000-character word", std::u16string(70000, u'k')},
        {"a long word between words", Chars("one ") + std::u16string(70000, u'k') + Chars(" two.")},
        {"NUL bytes", nuls},
        {"random bytes", noise},
    };
}

TEST_F(LongInputTest, EveryInputByteBelongsToATokenTextItsBlanksOrAMarker) {
    for (uint16_t codePage : {kLatin1, kUcs2}) {
        for (const LongCase& c : LongCases(codePage)) {
            Records records;
            records.AddCut(Encode(c.chars, codePage), 65534);
            records.Add("\n", 2);
            records.Add(Encode(Chars("End."), codePage));
            for (uint16_t function : {NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS, NLP_FN_TOKENIZE_FULL}) {
                EXPECT_TRUE(Accounted(records, TokeniseAll(function, codePage, records)))
                    << c.name << ", code page " << codePage << ", function " << function;
            }
        }
    }
}

TEST_F(LongInputTest, ARunLongerThanALengthFieldIsCutIntoTokensThatFit) {
    Records records;
    records.AddCut(std::string(100000, '-'), 65535);
    NlpRequest request = Request(NLP_FN_TOKENIZE, kLatin1, records, kLargestBuffer);
    ASSERT_EQ(Submit(request), NLP_RC_END);
    std::vector<uint16_t> lengths;
    for (uint16_t token = request.chainId; token != 0;) {
        uint16_t length = 0;
        NlpGetTokenLen(handle_, token, 255, &length);
        lengths.push_back(length);
        uint16_t next = 0;
        if (NlpGetNextToken(handle_, token, &next) != NLP_RC_OK) break;
        token = next;
    }
    EXPECT_EQ(lengths, (std::vector<uint16_t>{65535, 34465}));
}

// A word in more one-byte records than any token area can hold as one
// compound token: a small buffer answers 93 (a bigger one may help), the
// largest gets the word in cut pieces, call after call.
TEST_F(LongInputTest, AWordOfMoreSegmentsThanAnyBufferHoldsStillGoesForward) {
    Records records;
    for (int i = 0; i < 2400; ++i) records.Add("w");
    records.Add(" ends.");
    for (uint16_t function : {NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS, NLP_FN_TOKENIZE_FULL}) {
        NlpRequest small = Request(function, kLatin1, records, 16384);
        EXPECT_EQ(Submit(small), NLP_RC_BUFFER_TOO_SMALL) << function;
        EXPECT_EQ(small.moreToCome, 1) << function;
        EXPECT_TRUE(Accounted(records, TokeniseAll(function, kLatin1, records))) << function;
    }
}

TEST_F(LongInputTest, AnEllipsisInsideASentenceDoesNotEndIt) {
    for (uint16_t codePage : {kLatin1, kPc, kUcs2}) {
        Records records;
        records.Add(Encode(Chars("Options (local, global, ...) are kept. Next one."), codePage));
        NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, codePage, records, kLargestBuffer);
        EXPECT_EQ(Submit(request), NLP_RC_END) << codePage;
        EXPECT_EQ(request.count, 2u) << "code page " << codePage;
        uint16_t kind = 0;
        NlpGetTokenType(handle_, request.chainId, &kind);
        EXPECT_EQ(kind, kKindSentence);
    }
}

TEST_F(LongInputTest, ATextRecordWithoutTextStopsTheRequestAndIsNamed) {
    for (uint16_t function : {NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS}) {
        for (int emptyAt : {0, 2}) {
            Records records;
            for (int i = 0; i < 4; ++i) records.Add(i == emptyAt ? std::string() : std::string("Some words. "));
            NlpRequest request = Request(function, kLatin1, records, kLargestBuffer);
            EXPECT_EQ(Submit(request), NLP_RC_NO_TEXT) << function << " " << emptyAt;
            EXPECT_EQ(request.moreToCome, 0);
            NlpWordRecord* stop = request.contRecord;  // packed field: copied before comparing
            const char* stopText = request.contText;
            EXPECT_EQ(stop, records.data() + emptyAt) << function << " " << emptyAt;
            EXPECT_EQ(stopText, records.data()[emptyAt].text);
        }
    }
}

// Random lines of words, numbers, punctuation runs, apostrophes, hyphens,
// blanks, Latin-1 letters, controls (the shift bytes among them) and NUL,
// that end in a line-end marker, or in the middle of a word where the next
// record goes on.
Records RandomLines(uint16_t codePage) {
    const std::u16string alphabet =
        u"aaaaeeeettnnssAAEE0123  ..,,--''!?()$%/:;\"\u00e9\u00df\u00c4\u00bf\t\u0001\u000e\u000f";
    std::mt19937 random(1717);
    Records records;
    for (int line = 0; line < 300; ++line) {
        std::u16string text;
        const int length = static_cast<int>(random() % 90);
        for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
        if (line % 7 == 3) text.push_back(u'\0');
        if (!text.empty()) records.Add(Encode(text, codePage));
        if (line % 5 != 4) records.Add("\n", 2);
    }
    return records;
}

// Random lines of double-byte text: runs of bytes of every value, one
// character of ASCII words, blanks, punctuation and controls, or two from
// 0x80 up (a lead byte or not, as the code page has it, with any byte after
// it), some lines cut in two records at any byte, that end as RandomLines'
// do.
Records RandomDoubleByteLines() {
    const std::string ascii = "aaaaeeeettnnssAAEE0123  ..,,--''!?()$%/:;\"\t\x01\x0e\x0f";
    std::mt19937 random(2929);
    Records records;
    for (int line = 0; line < 300; ++line) {
        std::string text;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length;) {
            // A run of one sort of character.
            const int sort = static_cast<int>(random() % 5);
            for (int run = 1 + static_cast<int>(random() % 8); run > 0 && i < length; --run, ++i) {
                if (sort < 2) {
                    text.push_back(ascii[random() % ascii.size()]);
                } else {
                    text.push_back(static_cast<char>(0x80 + random() % 0x80));
                    text.push_back(static_cast<char>(sort == 2 ? ascii[random() % ascii.size()] : 0x40 + random() % 0xC0));
                }
            }
        }
        if (line % 7 == 3) text.push_back('\0');
        if (line % 3 == 1 && text.size() > 1) {
            const size_t cut = 1 + random() % (text.size() - 1);
            records.Add(text.substr(0, cut));
            records.Add(text.substr(cut));
        } else if (!text.empty()) {
            records.Add(text);
        }
        if (line % 5 != 4) records.Add("\n", 2);
    }
    return records;
}

TEST_F(LongInputTest, TheFastScanCutsAsTheCharacterByCharacterScan) {
    for (uint16_t codePage : {kLatin1, kPc, kUcs2, kGb2312, kGbk, kBig5, kShiftJis, kKorean}) {
        Records records = codePage == kLatin1 || codePage == kPc || codePage == kUcs2 ? RandomLines(codePage)
                                                                                       : RandomDoubleByteLines();
        for (uint16_t function : {NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS, NLP_FN_TOKENIZE_FULL}) {
            // One request, and many that continue where the buffer filled.
            for (uint32_t outputSize : {kLargestBuffer, 16384u}) {
                std::vector<Seen> seen[2];
                for (int fast = 0; fast < 2; ++fast) {
                    TokUseFastScanForTest(fast == 1);
                    seen[fast] = SeeAll(function, codePage, records, outputSize);
                }
                TokUseFastScanForTest(true);
                EXPECT_GT(seen[0].size(), 1000u);
                EXPECT_TRUE(seen[0] == seen[1])
                    << "code page " << codePage << ", function " << function << ", buffer " << outputSize;
            }
        }
    }
}

// The word records of the text mode, as a host reads them.
struct Word {
    const char* text{};
    uint16_t length{};
    uint8_t groupFlags{}, following{};
    bool operator==(const Word&) const = default;
};

TEST_F(LongInputTest, TheFastScanCollectsWordsAsTheCharacterByCharacterScan) {
    for (uint16_t codePage : {kLatin1, kPc, kUcs2, kGb2312, kBig5, kShiftJis}) {
        Records records = codePage == kLatin1 || codePage == kPc || codePage == kUcs2 ? RandomLines(codePage)
                                                                                       : RandomDoubleByteLines();
        std::vector<Word> seen[2];
        for (int fast = 0; fast < 2; ++fast) {
            TokUseFastScanForTest(fast == 1);
            NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, codePage, records, 4096);
            for (int call = 0; call < 1000; ++call) {
                const uint16_t status = Submit(request);
                ASSERT_TRUE(status == NLP_RC_OK || status == NLP_RC_END) << status;
                const auto* words = reinterpret_cast<const NlpWordRecord*>(output_.data());
                for (uint32_t i = 0; i < request.count; ++i) {
                    seen[fast].push_back(Word{words[i].text, words[i].length, words[i].groupFlags, words[i].following});
                }
                if (request.moreToCome == 0) break;
                request.continuation = 1;
            }
        }
        TokUseFastScanForTest(true);
        EXPECT_GT(seen[0].size(), 1000u);
        EXPECT_TRUE(seen[0] == seen[1]) << "code page " << codePage;
    }
}

}  // namespace
}  // namespace nlp::test
