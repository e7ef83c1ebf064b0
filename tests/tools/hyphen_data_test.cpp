// Hyphenation dictionaries that make_dictionary writes from Debian's
// pattern files (--hyphenation), asked through NlpEntry (code 3, every
// break) and checked against libhyphen's hnj_hyphen_hyphenate2 with its
// replacement output on the same patterns:
//   - hyphen-hu with a slice of hunspell-hu's stems as the list: the list's
//     words and the words outside it (the stems of the rest of hu_HU.dic,
//     and the letters of the pattern file's own spelling-change patterns)
//     are broken as libhyphen breaks them, "ssz" as "sz-sz";
//   - hyphen-en-us with a slice of hunspell-en-us's en_US.dic and .aff
//     (--affixes): every affixed form has the breaks of its own (fol-low-ing,
//     num-ber), as on a plain list of the same forms.
// Skipped without the data (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>
#include <hyphen.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kHuPatterns = "/usr/share/hyphen/hyph_hu_HU.dic";
constexpr const char* kHuDic = "/usr/share/hunspell/hu_HU.dic";
constexpr const char* kEnPatterns = "/usr/share/hyphen/hyph_en_US.dic";
constexpr const char* kEnDic = "/usr/share/hunspell/en_US.dic";
constexpr const char* kEnAff = "/usr/share/hunspell/en_US.aff";
constexpr const char* kAmericanWords = "/usr/share/dict/american-english";
constexpr uint16_t kWesternEuropean = 850;
constexpr uint8_t kSoftHyphen850 = 0xF0;     // the hyphen point in code page 850
constexpr uint16_t kCentralEuropean = 1250;  // Windows-1250: every Hungarian letter
constexpr uint8_t kEveryBreak = 0xFF;        // first output byte: every break is given
constexpr uint8_t kSoftHyphen = 0xAD;        // the hyphen point in Windows-1250

struct HyphenDictFree {
    void operator()(HyphenDict* d) const { hnj_hyphen_free(d); }
};
using PeerDictionary = std::unique_ptr<HyphenDict, HyphenDictFree>;

// libhyphen's hyphenated word (lower case, UTF-8), '-' at each break, the
// spelling changes made.
std::string PeerHyphenated(HyphenDict* dict, const std::string& word) {
    std::vector<char> hyphens(word.size() + 5, 0);
    std::vector<char> hyphenated(2 * word.size() + 16, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dict, word.data(), static_cast<int>(word.size()), hyphens.data(), hyphenated.data(), &rep,
                          &pos, &cut);
    if (rep != nullptr) {
        for (size_t i = 0; i < word.size(); ++i) std::free(rep[i]);
        std::free(rep);
        std::free(pos);
        std::free(cut);
    }
    std::string out = hyphenated.data();
    std::replace(out.begin(), out.end(), '=', '-');
    return out;
}

// The lines of a Hunspell .dic after its count line: each entry up to a
// '/', a tab or a blank.
std::vector<std::string> Stems(const std::string& path) {
    std::vector<std::string> stems;
    std::istringstream lines(ReadFileBytes(path));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const size_t end = line.find_first_of("/\t ");
        stems.push_back(line.substr(0, end));
    }
    return stems;
}

bool IsLowerAscii(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// True when `word` has a form in `charset`.
bool Encodable(const std::string& word, const char* charset) {
    try {
        Encode(word, charset);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

class HyphenDataTest : public ConverterTest {
protected:
    // Code 3 on `word` (UTF-8, given in `charset` for code page
    // `codePage`), every break: the word in `charset` with '-' at each break
    // (`softHyphen` in the output); empty when no break is found.
    std::string Hyphenate(const std::string& word, uint8_t dict, const char* charset, uint16_t codePage,
                          uint16_t languageId, uint8_t softHyphen) {
        Words records({Encode(word, charset)});
        std::vector<uint8_t> output(256);
        NlpRequest r = WordListRequest(NLP_FN_HYPHENATE, handle_, records.records.data(), 1, {dict}, codePage,
                                       languageId, &output);
        const uint16_t status = Submit(r);
        if ((status != NLP_RC_OK && status != NLP_RC_SPELLING_CHANGED) || output[0] != kEveryBreak) return "";
        std::string out(reinterpret_cast<const char*>(output.data() + 2), output[1]);
        std::replace(out.begin(), out.end(), static_cast<char>(softHyphen), '-');
        return out;
    }

    // The share of `words` that code 3 breaks as libhyphen does (both in
    // lower case); the first disagreements into `shown`.
    double Agreement(const std::vector<std::string>& words, uint8_t dict, HyphenDict* peer, const char* charset,
                     uint16_t codePage, uint16_t languageId, uint8_t softHyphen, std::string* shown) {
        size_t same = 0;
        size_t listed = 0;
        for (const std::string& w : words) {
            const std::string ours = Hyphenate(w, dict, charset, codePage, languageId, softHyphen);
            const std::string theirs = PeerHyphenated(peer, w);
            if (ours == Encode(theirs, charset) || (ours.empty() && theirs == w)) {
                ++same;
            } else if (listed++ < 12) {
                *shown += " " + w + ": " + (ours.empty() ? "(none)" : "ours differ") + " / " + theirs + ";";
            }
        }
        return words.empty() ? 0 : static_cast<double>(same) / static_cast<double>(words.size());
    }
};

TEST_F(HyphenDataTest, HungarianWordsInAndOutsideTheListBreakAsLibhyphenWithTheirSpellingChanges) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kHuPatterns) && std::filesystem::exists(kHuDic),
                             kHuPatterns << " (hyphen-hu) or " << kHuDic << " (hunspell-hu) is missing");
    PeerDictionary peer(hnj_hyphen_load(kHuPatterns));
    ASSERT_NE(peer, nullptr);
    const std::vector<std::string> stems = Stems(kHuDic);
    ASSERT_GT(stems.size(), 90000u);
    // The list: every 40th stem the plain list takes (lower-case ASCII);
    // words of fewer than 5 letters are returned as they are.
    std::string list;
    std::vector<std::string> listed;
    std::vector<std::string> outside;
    for (size_t i = 0; i < stems.size(); ++i) {
        if (i % 40 == 0 && IsLowerAscii(stems[i])) {
            list += stems[i] + "\n";
            if (stems[i].size() >= 5) listed.push_back(stems[i]);
        } else if (i % 97 == 0 && stems[i].size() >= 5 &&
                   stems[i].find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ.-'") == std::string::npos &&
                   Encodable(stems[i], "CP1250")) {
            outside.push_back(stems[i]);
        }
    }
    const std::string words = PathOf("hu-words.txt");
    std::ofstream(words) << list;
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + words + " " + PathOf("hu.dic") +
                    " --language-index 32 --hyphenation " + kHuPatterns));
    OpenRecord record;
    ASSERT_EQ(Open(PathOf("hu.dic"), &record), NLP_RC_OK);
    {
        // A copy opens with the rule flag too (the rule cursor reads the section).
        std::filesystem::copy_file(PathOf("hu.dic"), PathOf("hu-copy.dic"));
        OpenRecord copy;
        EXPECT_EQ(Open(PathOf("hu-copy.dic"), &copy, 1), NLP_RC_OK);
        Close(copy.handle);
    }

    // The pattern file's own spelling-change patterns: their letters, as a
    // word ("as5szon2y/sz=,2,1": asszony).
    std::vector<std::string> examples;
    std::istringstream lines(ReadFileBytes(kHuPatterns));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos || line[0] == '%') continue;
        std::string letters;
        for (char c : line.substr(0, slash)) {
            if ((c < '0' || c > '9') && c != '.') letters += c;
        }
        // 5 letters or more (the ligatures of some patterns have no form)
        if (Utf8Prefix(letters, 5) != letters && Encodable(letters, "CP1250")) examples.push_back(letters);
    }
    ASSERT_GT(examples.size(), 1500u);

    const struct {
        const char* word;
        const char* hyphenated;
    } rows[] = {
        {"asszony", "asz-szony"}, {"asszonnyal", "asz-szony-nyal"}, {"hosszabbak", "hosz-szab-bak"},
        {"meggyes", "megy-gyes"}, {"frobnication", "frob-ni-ca-ti-on"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Hyphenate(row.word, record.handle, "CP1250", kCentralEuropean, NLP_LANG_HUNGARIAN, kSoftHyphen),
                  Encode(row.hyphenated, "CP1250"))
            << row.word;
        EXPECT_EQ(PeerHyphenated(peer.get(), row.word), row.hyphenated) << "libhyphen: " << row.word;
    }
    struct Set {
        const char* what;
        const std::vector<std::string>* words;
        double least;
    } sets[] = {{"the pattern file's examples", &examples, 0.97},
                {"the list's words", &listed, 0.99},
                {"words outside the list", &outside, 0.98}};
    for (const Set& set : sets) {
        std::string shown;
        const double share = Agreement(*set.words, record.handle, peer.get(), "CP1250", kCentralEuropean,
                                       NLP_LANG_HUNGARIAN, kSoftHyphen, &shown);
        std::printf("hyphen-hu, %s: %zu words, %.2f%% as libhyphen\n", set.what, set.words->size(), 100 * share);
        EXPECT_GE(share, set.least) << set.what << ":" << shown;
    }
}

TEST_F(HyphenDataTest, EveryAffixedFormOfAHunspellSourceHasTheBreaksOfItsOwn) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kEnPatterns) && std::filesystem::exists(kEnDic) &&
                                 std::filesystem::exists(kAmericanWords),
                             kEnPatterns << " (hyphen-en-us), " << kEnDic << " (hunspell-en-us) or " << kAmericanWords
                                         << " (wamerican) is missing");
    PeerDictionary peer(hnj_hyphen_load(kEnPatterns));
    ASSERT_NE(peer, nullptr);
    // The stems that begin like these words, with the whole .aff.
    const std::vector<std::string> leads = {"follow", "contain", "number"};
    const std::string slice = PathOf("en-slice.dic");
    std::ofstream(slice) << LeadSlice(kEnDic, leads, 3);
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + slice + " " + PathOf("en.dic") + " --affixes " + kEnAff +
                    " --hyphenation " + kEnPatterns));
    OpenRecord record;
    ASSERT_EQ(Open(PathOf("en.dic"), &record), NLP_RC_OK);

    const struct {
        const char* word;
        const char* hyphenated;
    } rows[] = {
        {"following", "fol-low-ing"}, {"containing", "con-tain-ing"}, {"number", "num-ber"}, {"numbers", "num-bers"},
        {"containers", "con-tain-ers"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Hyphenate(row.word, record.handle, "CP850", kWesternEuropean, NLP_LANG_US_ENGLISH, kSoftHyphen850),
                  row.hyphenated)
            << row.word;
    }
    // The words of wamerican that the dictionary holds: mostly forms of its
    // stems' affixes.
    std::vector<std::string> candidates;
    std::istringstream lines(ReadFileBytes(kAmericanWords));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() >= 5 && IsLowerAscii(line) &&
            std::any_of(leads.begin(), leads.end(), [&](const std::string& l) { return line.compare(0, 3, l, 0, 3) == 0; })) {
            candidates.push_back(line);
        }
    }
    const std::vector<uint16_t> statuses = Verify(candidates, record.handle, kWesternEuropean, NLP_LANG_US_ENGLISH);
    std::vector<std::string> known;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (statuses[i] == NLP_RC_OK) known.push_back(candidates[i]);
    }
    ASSERT_GT(known.size(), 500u);
    std::string shown;
    const double share = Agreement(known, record.handle, peer.get(), "CP850", kWesternEuropean, NLP_LANG_US_ENGLISH,
                                   kSoftHyphen850, &shown);
    std::printf("hyphen-en-us with hunspell-en-us's affixes: %zu words of the dictionary, %.2f%% as libhyphen\n",
                known.size(), 100 * share);
    EXPECT_GE(share, 0.995) << shown;
}

}  // namespace
}  // namespace nlp::test
