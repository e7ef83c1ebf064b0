// The writer of the hyphenation sections (hyphen_sections.h): the codes of
// each entry's breaks, delta-coded entry after entry in 2-bit codes, the
// section index and, for break kinds, the sparse records of section 11.
#include "support/hyphen_sections.h"

#include <stdexcept>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/hyphenate.h"

namespace nlp::test {
namespace {

constexpr uint32_t kStepEscape = 255;

struct Parsed {
    std::string word;
    std::vector<uint32_t> breaks;  // codes before each break
    std::vector<uint8_t> kinds;
};

Parsed Parse(const std::string& pattern) {
    Parsed p;
    uint32_t codes = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '|' || c == '1' || c == '2' || c == '3') {
            p.breaks.push_back(codes);
            p.kinds.push_back(c == '|' ? 0 : static_cast<uint8_t>(c - '0'));
            continue;
        }
        p.word += c;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++codes;  // one code per character
    }
    return p;
}

// The list of break codes of a word: per break, zeros of 3 and a closing
// code 1..3 that together count the codes after the first vowel.
std::vector<uint8_t> BreakCodes(const Parsed& p, uint8_t languageIndex) {
    const std::vector<uint8_t> word = Codes(p.word);
    std::vector<uint8_t> out;
    uint32_t previous = 0;
    for (uint32_t b : p.breaks) {
        uint32_t vowel = previous;
        while (vowel < word.size() && !HypIsVowel(word[vowel], languageIndex)) ++vowel;
        if (vowel >= b || b >= word.size()) throw std::invalid_argument("break without a vowel before it: " + p.word);
        const uint32_t value = b - vowel;
        for (uint32_t z = (value - 1) / 3; z > 0; --z) out.push_back(0);
        out.push_back(static_cast<uint8_t>(value - 3 * ((value - 1) / 3)));
        previous = b;
    }
    return out;
}

struct CodeStream {
    std::vector<uint8_t> codes;
    void Count(uint32_t value) {
        for (; value >= 3; value -= 3) codes.push_back(3);
        codes.push_back(static_cast<uint8_t>(value));
    }
    void Number(uint32_t value, uint32_t digits) {
        for (uint32_t i = digits; i-- > 0;) codes.push_back(static_cast<uint8_t>((value >> (2 * i)) & 3));
    }
    // The list `now` as a delta from `before`.
    void Delta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, bool fresh) {
        if (!fresh && before == now) {
            Count(1);
            return;
        }
        size_t common = 0;
        while (!fresh && common < before.size() && common < now.size() && before[common] == now[common]) ++common;
        if (fresh || common == 0) {
            Count(0);
        } else if (common == before.size()) {
            Count(2);
        } else {
            Count(static_cast<uint32_t>(3 + before.size() - common));
        }
        Count(static_cast<uint32_t>(now.size() - common));
        for (size_t i = common; i < now.size(); ++i) codes.push_back(now[i]);
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes((codes.size() + 3) / 4, 0);
        for (size_t i = 0; i < codes.size(); ++i) bytes[i / 4] |= static_cast<uint8_t>(codes[i] << (6 - 2 * (i % 4)));
        return bytes;
    }
};

// Appends an index block and the data blocks; sets the section's fields.
void AppendSection(BuiltDictionary& d, size_t field, const std::vector<std::vector<uint8_t>>& blocks,
                   const std::vector<uint32_t>& firstEntries) {
    // Section 2 keeps its first entry numbers from byte 11, section 11 from
    // byte 8 (the layouts are described beside the reader).
    const size_t numbers = field == hdr::kSection2 ? 11 : 8;
    std::vector<uint8_t> index(numbers + 3 * blocks.size(), 0);
    put16be(index.data(), static_cast<uint16_t>(blocks.size()));
    for (size_t p = 0; p < blocks.size(); ++p) put24be(index.data() + numbers + 3 * p, firstEntries[p]);
    if (index.size() > d.blockSize) throw std::invalid_argument("hyphenation index does not fit one block");
    const uint16_t first = d.AppendBlocks(index);
    for (const auto& block : blocks) d.AppendBlocks(block);
    d.SetSection(field, first, 1);
}

}  // namespace

void AddHyphenation(BuiltDictionary& dictionary, const HyphenationRecipe& recipe) {
    const size_t entries = dictionary.fileOrder.size();
    std::vector<std::vector<uint8_t>> lists(entries);
    std::vector<std::vector<uint8_t>> kinds(entries);
    for (const std::string& pattern : recipe.patterns) {
        const Parsed p = Parse(pattern);
        size_t n = 0;
        while (n < entries && dictionary.fileOrder[n] != p.word) ++n;
        if (n == entries) throw std::invalid_argument("not an entry: " + p.word);
        lists[n] = BreakCodes(p, recipe.languageIndex);
        bool special = false;
        for (uint8_t k : p.kinds) special = special || k != 0;
        if (special) kinds[n] = p.kinds;
    }
    const size_t capacity = 4u * dictionary.blockSize;  // 2-bit codes of a block

    // Section 2: a record for every entry (entry numbers count from 1).
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint32_t> firsts;
    CodeStream stream;
    uint32_t inBlock = 0;
    for (size_t n = 0; n < entries; ++n) {
        CodeStream record;
        record.Delta(n > 0 ? lists[n - 1] : std::vector<uint8_t>{}, lists[n], inBlock == 0);
        const bool full = recipe.entriesPerBlock != 0 && inBlock == recipe.entriesPerBlock;
        if (inBlock > 0 && (full || stream.codes.size() + record.codes.size() > capacity)) {
            blocks.push_back(stream.Bytes());
            stream = CodeStream{};
            inBlock = 0;
            record = CodeStream{};
            record.Delta({}, lists[n], true);
        }
        if (inBlock == 0) firsts.push_back(static_cast<uint32_t>(n + 1));
        if (record.codes.size() > capacity) throw std::invalid_argument("hyphenation record too long");
        stream.codes.insert(stream.codes.end(), record.codes.begin(), record.codes.end());
        ++inBlock;
    }
    if (inBlock > 0) blocks.push_back(stream.Bytes());
    AppendSection(dictionary, hdr::kSection2, blocks, firsts);

    // Section 11: records only for entries with a break of a special kind.
    std::vector<size_t> special;
    for (size_t n = 0; n < entries; ++n) {
        if (!kinds[n].empty()) special.push_back(n);
    }
    if (special.empty()) return;
    if (dictionary.bytes[hdr::kVersion] != 23) throw std::invalid_argument("break kinds need a version-23 file");
    CodeStream kindStream;
    uint32_t previous = static_cast<uint32_t>(special[0] + 1);
    for (size_t i = 0; i < special.size(); ++i) {
        const uint32_t number = static_cast<uint32_t>(special[i] + 1);
        const uint32_t step = number - previous;
        if (i > 0 && step < kStepEscape) {
            kindStream.Number(step, 4);
        } else if (i == 0) {
            kindStream.Number(0, 4);
        } else {
            kindStream.Number(kStepEscape, 4);
            kindStream.Number(number, 12);
        }
        kindStream.Delta(i > 0 ? kinds[special[i - 1]] : std::vector<uint8_t>{}, kinds[special[i]], i == 0);
        previous = number;
    }
    if (kindStream.codes.size() > capacity) throw std::invalid_argument("break kinds do not fit one block");
    AppendSection(dictionary, hdr::kSection11, {kindStream.Bytes()}, {static_cast<uint32_t>(special[0] + 1)});
}

}  // namespace nlp::test
