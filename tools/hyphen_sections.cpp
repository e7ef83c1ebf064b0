// The writer of the hyphenation sections (hyphen_sections.h): the codes of
// each entry's breaks, delta-coded entry after entry in 2-bit codes, the
// section index and, for break kinds, the sparse records of section 11.
#include "tools/hyphen_sections.h"

#include <map>
#include <stdexcept>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/hyphenate.h"

namespace nlp::tools {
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

// The first vowel of `word` at or after `from`, or its length.
uint32_t VowelFrom(const std::vector<uint8_t>& word, uint32_t from, uint8_t languageIndex) {
    while (from < word.size() && !HypIsVowel(word[from], languageIndex)) ++from;
    return from;
}

// The list of break codes of a word: per break, zeros of 3 and a closing
// code 1..3 that together count the codes after the first vowel.
std::vector<uint8_t> BreakCodes(const std::vector<uint8_t>& word, const std::vector<uint32_t>& breaks,
                                uint8_t languageIndex) {
    std::vector<uint8_t> out;
    uint32_t previous = 0;
    for (uint32_t b : breaks) {
        const uint32_t vowel = VowelFrom(word, previous, languageIndex);
        if (vowel >= b || b >= word.size()) {
            throw std::invalid_argument("break without a vowel before it: " + Spelling(word.data(), word.size()));
        }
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
    // The list `now` as a delta from `before` (`fresh`: not from it; with
    // `whole`, only the same list again or a new one).
    void Delta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, bool fresh, bool whole = false) {
        if (!fresh && before == now) {
            Count(1);
            return;
        }
        fresh = fresh || whole;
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
    if (blocks.size() > UINT16_MAX) throw std::invalid_argument("hyphenation section of too many blocks");
    put16be(index.data(), static_cast<uint16_t>(blocks.size()));
    for (size_t p = 0; p < blocks.size(); ++p) put24be(index.data() + numbers + 3 * p, firstEntries[p]);
    const auto indexBlocks = static_cast<uint16_t>((index.size() + d.blockSize - 1) / d.blockSize);
    const uint16_t first = d.AppendBlocks(index, indexBlocks);
    for (const auto& block : blocks) d.AppendBlocks(block);
    d.SetSection(field, first, indexBlocks);
}

}  // namespace

void AddHyphenation(BuiltDictionary& dictionary, const HyphenationRecipe& recipe) {
    const size_t entries = dictionary.fileOrder.size();
    std::map<std::string, size_t> numbers;
    for (size_t n = 0; n < entries; ++n) numbers.emplace(dictionary.fileOrder[n], n);
    std::vector<EntryBreaks> breaks(entries);
    for (const std::string& pattern : recipe.patterns) {
        const Parsed p = Parse(pattern);
        auto it = numbers.find(p.word);
        if (it == numbers.end()) throw std::invalid_argument("not an entry: " + p.word);
        EntryBreaks& entry = breaks[it->second];
        entry.breaks = p.breaks;
        bool special = false;
        for (uint8_t k : p.kinds) special = special || k != 0;
        entry.kinds = special ? p.kinds : std::vector<uint8_t>{};
    }
    AddEntryBreaks(dictionary, breaks, recipe.languageIndex, recipe.entriesPerBlock);
}

size_t DropUncodableBreaks(const std::vector<uint8_t>& word, uint8_t languageIndex, EntryBreaks* entry) {
    EntryBreaks kept;
    uint32_t previous = 0;
    for (size_t i = 0; i < entry->breaks.size(); ++i) {
        const uint32_t b = entry->breaks[i];
        if (b <= previous && i > 0) continue;
        if (VowelFrom(word, previous, languageIndex) >= b || b >= word.size()) continue;
        kept.breaks.push_back(b);
        if (i < entry->kinds.size()) kept.kinds.push_back(entry->kinds[i]);
        previous = b;
    }
    const size_t dropped = entry->breaks.size() - kept.breaks.size();
    if (!entry->kinds.empty()) kept.kinds.resize(kept.breaks.size(), 0);
    *entry = std::move(kept);
    return dropped;
}

void AddEntryBreaks(BuiltDictionary& dictionary, const std::vector<EntryBreaks>& breaks, uint8_t languageIndex,
                    uint32_t entriesPerBlock, bool wholeLists) {
    const size_t entries = dictionary.fileOrder.size();
    if (breaks.size() != entries) throw std::invalid_argument("one list of breaks per entry");
    std::vector<std::vector<uint8_t>> lists(entries);
    std::vector<std::vector<uint8_t>> kinds(entries);
    for (size_t n = 0; n < entries; ++n) {
        if (breaks[n].breaks.empty()) continue;
        lists[n] = BreakCodes(Codes(dictionary.fileOrder[n]), breaks[n].breaks, languageIndex);
        bool special = false;
        for (uint8_t k : breaks[n].kinds) special = special || k != 0;
        if (special) kinds[n] = breaks[n].kinds;
    }
    const size_t capacity = 4u * dictionary.blockSize;  // 2-bit codes of a block

    // Section 2: a record for every entry (entry numbers count from 1).
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint32_t> firsts;
    CodeStream stream;
    uint32_t inBlock = 0;
    for (size_t n = 0; n < entries; ++n) {
        CodeStream record;
        record.Delta(n > 0 ? lists[n - 1] : std::vector<uint8_t>{}, lists[n], inBlock == 0, wholeLists);
        const bool full = entriesPerBlock != 0 && inBlock == entriesPerBlock;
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
    // A data block holds the records of consecutive entries; its first
    // record steps 0 from the block's first entry number and starts a list
    // of its own.
    std::vector<std::vector<uint8_t>> kindBlocks;
    std::vector<uint32_t> kindFirsts;
    CodeStream kindStream;
    uint32_t previous = 0;
    const std::vector<uint8_t>* previousKinds = nullptr;
    for (size_t i = 0; i < special.size(); ++i) {
        const uint32_t number = static_cast<uint32_t>(special[i] + 1);
        auto record = [&](bool first) {
            CodeStream r;
            const uint32_t step = number - previous;
            if (first) {
                r.Number(0, 4);
            } else if (step < kStepEscape) {
                r.Number(step, 4);
            } else {
                r.Number(kStepEscape, 4);
                r.Number(number, 12);
            }
            r.Delta(first ? std::vector<uint8_t>{} : *previousKinds, kinds[special[i]], first);
            return r;
        };
        CodeStream r = record(kindStream.codes.empty());
        if (!kindStream.codes.empty() && kindStream.codes.size() + r.codes.size() > capacity) {
            kindBlocks.push_back(kindStream.Bytes());
            kindStream = CodeStream{};
            r = record(true);
        }
        if (kindStream.codes.empty()) kindFirsts.push_back(number);
        if (r.codes.size() > capacity) throw std::invalid_argument("break kinds of an entry do not fit a block");
        kindStream.codes.insert(kindStream.codes.end(), r.codes.begin(), r.codes.end());
        previous = number;
        previousKinds = &kinds[special[i]];
    }
    kindBlocks.push_back(kindStream.Bytes());
    AppendSection(dictionary, hdr::kSection11, kindBlocks, kindFirsts);
}

}  // namespace nlp::tools
