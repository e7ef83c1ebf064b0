// The Tamil lexicon writer (tamil_writer.h); the format is
// described beside its reader in morph/tamil.h.
#include "tools/tamil_writer.h"

#include <algorithm>
#include <stdexcept>

#include "morph/tamil.h"
#include "tables/codepage_tables.h"
#include "tools/arabic_writer.h"

namespace nlp::tools {

namespace {

// Turns a lexicon model into section bytes and converts Tamil text to and from letter codes.
// Entries() checks the model against the format's limits and lays it out as one flat table of
// parallel blocks, which Write() hands to TaSectionOf() for scrambling. The FixTa functions build
// small models for that path, the variants each adding one stem to the base. The conversion
// functions work apart from the model and share the page map row for U+0B00 to U+0BFF.
constexpr char32_t kTamilPage = 0x0B00;

// Throws rather than shortening a text, so an oversized field stops the whole write.
void Check(const std::string& text, size_t limit, const char* what) {
    if (text.size() > limit) throw std::invalid_argument(std::string(what) + " too long: " + text);
}

}  // namespace

std::vector<std::string> TamilLexicon::Entries() const {
    if (stems.size() > static_cast<size_t>(kTaStemCount) || suffixes.size() > static_cast<size_t>(kTaSuffixCount)) {
        throw std::invalid_argument("too many stems or suffixes");
    }
    // Sorting works on copies, so the caller's model keeps its order and its unreversed suffixes.
    std::vector<TaStemDesc> s = stems;
    std::sort(s.begin(), s.end(), [](const TaStemDesc& a, const TaStemDesc& b) { return a.text < b.text; });
    std::vector<TaSuffixDesc> x = suffixes;
    // Reversal has to come before the sort, because the table is ordered by the reversed text:
    // "kaL" is sorted and stored as "Lak".
    for (TaSuffixDesc& suffix : x) std::reverse(suffix.text.begin(), suffix.text.end());
    std::sort(x.begin(), x.end(), [](const TaSuffixDesc& a, const TaSuffixDesc& b) { return a.text < b.text; });
    std::vector<std::string> entries(kTaEntryCount);
    // The texts go to the end of the block and the unused slots before them stay empty, which
    // keeps the block sorted. With 9520 slots and the two stems of FixTa(), stemStart is 9518:
    // "maram" takes slot 9518 and "paTi" 9519.
    const size_t stemStart = kTaStemCount - s.size();
    for (size_t i = 0; i < s.size(); ++i) {
        Check(s[i].text, kTaStemSize - 1, "stem");
        Check(s[i].cls, kTaClassSize - 1, "class");
        Check(s[i].subClass, kTaClassSize - 1, "sub-class");
        // One index serves all three blocks, so a stem, its class and its sub-class stay at the
        // same offset.
        entries[kTaStems + stemStart + i] = s[i].text;
        entries[kTaClasses + stemStart + i] = s[i].cls;
        entries[kTaSubClasses + stemStart + i] = s[i].subClass;
    }
    const size_t suffixStart = kTaSuffixCount - x.size();
    for (size_t i = 0; i < x.size(); ++i) {
        Check(x[i].text, kTaStemSize - 1, "suffix");
        Check(x[i].attribute, kTaAttributeSize - 1, "attribute");
        entries[kTaSuffixes + suffixStart + i] = x[i].text;
        entries[kTaAttributes + suffixStart + i] = x[i].attribute;
    }
    return entries;
}

std::vector<uint8_t> TamilLexicon::Write() const { return TaSectionOf(Entries()); }

std::vector<uint8_t> TaSectionOf(const std::vector<std::string>& entries) {
    std::vector<uint8_t> out;
    for (const std::string& e : entries) {
        if (e.size() > 255) throw std::invalid_argument("entry longer than 255 bytes");
        // The length byte is written unscrambled and must fit in 8 bits; an empty entry becomes a
        // single zero byte.
        out.push_back(static_cast<uint8_t>(e.size()));
        for (char c : e) out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ kTaScrambleMask));
    }
    return out;
}

TamilLexicon FixTa() {
    TamilLexicon l;
    l.stems = {{"maram", "pe", ""}, {"paTi", "vi", ""}};
    l.suffixes = {{"kaL", "pe"}};
    return l;
}

TamilLexicon FixTaWithSubClassVerb() {
    TamilLexicon l = FixTa();
    l.stems.push_back({"kuTi", "vi", "3/8"});
    return l;
}

TamilLexicon FixTaWithNounVerb() {
    TamilLexicon l = FixTa();
    l.stems.push_back({"aTi", "pe vi", ""});
    return l;
}

TamilLexicon FixTaWithOneLetterVerb() {
    TamilLexicon l = FixTa();
    l.stems.push_back({"m", "vi", ""});
    return l;
}

std::vector<uint8_t> TamilCodes(std::string_view utf8) {
    const uint16_t* page = kUcs2PageMap[kTamilPage >> 8];
    std::vector<uint8_t> out;
    for (char32_t c : DecodeUtf8(utf8)) {
        // 256 marks a character from another page, so one test below rejects it together with
        // unmapped characters (0) and codes wider than a byte.
        const uint16_t code = (c >> 8) == (kTamilPage >> 8) && page != nullptr ? page[c & 0xFF] : 256;
        if (code == 0 || code >= 256) throw std::invalid_argument("not a Tamil letter");
        out.push_back(static_cast<uint8_t>(code));
    }
    return out;
}

std::string TamilUtf8(const std::vector<uint8_t>& codes) {
    const uint16_t* page = kUcs2PageMap[kTamilPage >> 8];
    std::u32string text;
    for (uint8_t code : codes) {
        char32_t found = 0;
        // Searches the page map backwards, from code to character; if two characters shared a
        // code, the lower one would be returned. A hit includes 0x0B00 and so is never 0, which
        // lets 0 mean "not found".
        for (char32_t low = 0; low < 256 && found == 0; ++low) {
            if (page != nullptr && page[low] == code) found = kTamilPage | low;
        }
        if (found == 0) throw std::invalid_argument("not a Tamil letter code");
        text.push_back(found);
    }
    return EncodeUtf8(text);
}

std::string Ucs2Bytes(std::string_view utf8) {
    std::string out;
    for (char32_t c : DecodeUtf8(utf8)) {
        // A larger code point would need two 16-bit units, which UCS-2 does not have. High byte
        // first: U+0B85 gives 0B 85.
        if (c > 0xFFFF) throw std::invalid_argument("outside UCS-2");
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

}  // namespace nlp::tools
