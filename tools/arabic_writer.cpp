// Arabic engine sections from a model (arabic_writer.h).
#include "tools/arabic_writer.h"

#include <algorithm>
#include <stdexcept>

namespace nlp::tools {

namespace {

// The Arabic letters in the order of their codes 0x51-0x6F, then 0x7A-0x7E.
constexpr char16_t kLetters[] = u"ءإأؤئابةتثجحخدذرزسشصضطظعغفقكلمنهوىيآ";
// Runs parallel to kLetters: entry i is the code page byte of letter i, so the two arrays must be
// extended or reordered together.
constexpr uint8_t kCp1256[] = {0xC1, 0xC5, 0xC3, 0xC4, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD,
                               0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0xD9, 0xDA,
                               0xDB, 0xDD, 0xDE, 0xDF, 0xE1, 0xE3, 0xE4, 0xE5, 0xE6, 0xEC, 0xED, 0xC2};
// Leaves out the terminating zero of the kLetters literal, so U+0000 is not taken for a letter.
constexpr size_t kLetterCount = 36;

// Record number at which each lexicon group begins. The steps vary between 2700 and 2702, so a
// start has to be looked up here and cannot be computed.
constexpr uint32_t kGroupStarts[] = {0, 2701, 5402, 8104, 10804, 13506, 16207, 18907, 21608, 24309, 27010};
constexpr size_t kMaxRecords = 29711;
// Pattern bytes that stand for a letter of any class. None lies in 0x51-0x6F or 0x7A-0x7E, so a
// real letter code cannot be mistaken for one.
constexpr uint8_t kPlaceholders[] = {0x24, 0x71, 0x73, 0xCF};

}  // namespace

// Code points of a UTF-8 text.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c = 0;
        size_t n = 1;
        // The lead byte sets the length, and a sequence cut off by the end of the text falls
        // through to the throw. Example: D8 A8 gives 0x18 << 6 | 0x28 = U+0628.
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) {
            c = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < s.size()) {
            c = (b & 0x0Fu) << 12 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6 |
                (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            n = 3;
        } else {
            throw std::invalid_argument("not UTF-8 the writer reads");
        }
        out.push_back(c);
        i += n;
    }
    return out;
}

namespace {

// The index found here is the common key of kLetters, kCp1256 and CodeOf; -1 means the character
// is not one of the 36 letters.
int LetterIndex(char32_t c) {
    for (size_t i = 0; i < kLetterCount; ++i) {
        if (kLetters[i] == c) return static_cast<int>(i);
    }
    return -1;
}

// Bridges the gap in the letter codes: index 30 gives 0x6F, index 31 jumps to 0x7A and index 35
// ends at 0x7E.
uint8_t CodeOf(size_t index) { return static_cast<uint8_t>(index < 31 ? 0x51 + index : 0x7A + index - 31); }

// Results are 1 to 11 and 15 to 35, so a class always fits the 36 rows of a pattern set's bitmaps.
// Codes 81 to 86 map in sequence to 15 to 20.
uint16_t ClassOf(uint8_t code) {
    if (code >= 1 && code <= 10) return code;
    if (code >= 81 && code <= 86) return static_cast<uint16_t>(code - 81 + 15);
    static constexpr uint8_t kListed[][2] = {{88, 21},  {89, 22},  {94, 23},  {95, 24},  {96, 25},
                                             {98, 26},  {101, 27}, {102, 28}, {109, 29}, {110, 30},
                                             {111, 31}, {122, 32}, {123, 33}, {124, 34}, {125, 35}};
    for (const auto& e : kListed) {
        if (e[0] == code) return e[1];
    }
    // The shared class of every code not singled out above, among them most plain consonants and
    // the digit codes 0x40-0x49.
    return 11;
}

bool IsPlaceholder(uint8_t c) { return std::find(std::begin(kPlaceholders), std::end(kPlaceholders), c) != std::end(kPlaceholders); }

// Low byte first, and only the low 16 bits of the value are kept, so callers must pass something
// that fits.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}
// Pads with zeros to the field size and insists on at least one, so a 13-byte field takes at most
// 12 letters and stays zero-terminated.
void PutText(std::vector<uint8_t>& out, const std::vector<uint8_t>& text, size_t size) {
    if (text.size() >= size) throw std::invalid_argument("text too long for its field");
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), size - text.size(), 0);
}

struct SetLayout {
    uint32_t bytes = 0;     // B
    uint32_t patterns = 0;  // offsets in the section
    uint32_t used = 0;      // 8 B
};

// Items of one pattern set: index and bitmaps (each cell its own bitmap),
// and the lists with their offsets.
void WriteIndex(std::vector<uint8_t>& out, const std::vector<ArPatternDesc>& set, SetLayout layout, bool noun1) {
    if (set.size() > layout.used) throw std::invalid_argument("too many patterns");
    // 288 cells are 36 rows by 8 columns. Column 0 is looked up by stem length, columns 1 to 7 by
    // the class of the letter at that position; each cell has one bit per pattern.
    std::vector<uint8_t> bitmaps(288 * layout.bytes, 0);
    auto setBit = [&](uint32_t row, uint32_t column, uint32_t p) {
        // Bits count from the most significant: pattern 10 is bit 0x20 of byte 1 in its cell.
        bitmaps[(row * 8 + column) * layout.bytes + p / 8] |= static_cast<uint8_t>(0x80 >> (p % 8));
    };
    for (uint32_t p = 0; p < set.size(); ++p) {
        for (unsigned n : set[p].lengths) setBit(n, 0, p);
        for (uint32_t i = 1; i <= 7; ++i) {
            const std::vector<uint8_t>& text = set[p].text;
            const size_t at = noun1 ? 0 : i - 1;
            // A position past the end of the text is not literal either, so it admits every class.
            // A noun-1 pattern looks only at its first letter, and only in column 1.
            const bool literal = (!noun1 || i == 1) && at < text.size() && !IsPlaceholder(text[at]);
            for (uint32_t row = 0; row < 36; ++row) {
                // With 0x57 as second letter of a verb pattern, column 2 gets the pattern's bit in
                // row 11 alone; a placeholder there sets it in all 36 rows.
                if (!literal || ClassOf(text[at]) == row) setBit(row, i, p);
            }
        }
    }
    // Offsets count from the start of the bitmaps, not of the section: for verbs, with 90 bytes a
    // cell, row 1 column 1 is cell 9 at 810.
    for (uint32_t cell = 0; cell < 288; ++cell) Put16(out, cell * layout.bytes);
    out.insert(out.end(), bitmaps.begin(), bitmaps.end());
}

// Returns the concatenated lists and fills `offsets` with where each pattern starts. Numbers
// beyond the set keep offset 0, the ten zero bytes that read as an empty text, flag 0 and no
// templates; the first real pattern therefore starts at 10.
std::vector<uint8_t> Lists(const std::vector<ArPatternDesc>& set, std::vector<uint16_t>& offsets, uint32_t count) {
    std::vector<uint8_t> lists(10, 0);  // offset 0: a pattern without templates
    offsets.assign(count, 0);
    for (size_t p = 0; p < set.size(); ++p) {
        // Only the start of a pattern must fit 16 bits; the last one may run on past 0xFFFF.
        if (lists.size() > 0xFFFF) throw std::invalid_argument("pattern lists past 16-bit offsets");
        offsets[p] = static_cast<uint16_t>(lists.size());
        PutText(lists, set[p].text, 9);
        // Asking for 9 and dropping the last byte, which is always zero, lets the text fill all 8
        // bytes; a text of 8 letters then has no terminator.
        lists.pop_back();  // 8 bytes of text
        lists.push_back(set[p].flag);
        lists.push_back(static_cast<uint8_t>(set[p].templates.size()));
        for (const ArTemplateDesc& t : set[p].templates) {
            PutText(lists, t.text, 9);
            lists.pop_back();
            lists.push_back(static_cast<uint8_t>(t.records.size()));
            for (const ArRecordDesc& r : t.records) {
                Put16(lists, r.bits);
                lists.push_back(r.link);
                lists.insert(lists.end(), r.features.begin(), r.features.end());
                // High byte first, unlike Put16, so that kind 1 (0x8000) is the top bit of the
                // first byte, the same bit order as the feature bytes. With the closing zero a
                // record takes 26 bytes.
                lists.push_back(static_cast<uint8_t>(r.suffixKinds >> 8));
                lists.push_back(static_cast<uint8_t>(r.suffixKinds));
                lists.push_back(0);
            }
        }
    }
    return lists;
}

// Writes the count, the affixes sorted by the letter they are looked up by (a prefix's first, a
// suffix's last), then a 256-byte index from that letter to the first affix having it. The list is
// taken by value because it is sorted and extended here.
void WriteAffixes(std::vector<uint8_t>& out, std::vector<ArAffixDesc> affixes, const ArFeatureBits& empty,
                  bool suffix) {
    auto key = [suffix](const ArAffixDesc& a) {
        std::vector<uint8_t> k = a.text;
        if (suffix) std::reverse(k.begin(), k.end());
        return k;
    };
    std::stable_sort(affixes.begin(), affixes.end(), [&](const ArAffixDesc& a, const ArAffixDesc& b) {
        // Suffixes compare from their end: ها (7A 56) sorts before ه (7A), because 56 is below 7A.
        // Affixes sharing a letter thus lie together, as the index requires.
        const uint8_t ka = a.text.empty() ? 0 : (suffix ? a.text.back() : a.text.front());
        const uint8_t kb = b.text.empty() ? 0 : (suffix ? b.text.back() : b.text.front());
        return ka != kb ? ka < kb : key(a) < key(b);
    });
    // Added after the sort, which would otherwise put the empty text first. It is included in the
    // count but gets no index entry, having no letter.
    affixes.push_back(ArAffixDesc{{}, empty});
    Put16(out, static_cast<uint32_t>(affixes.size()));
    std::array<uint8_t, 256> index;
    index.fill(255);
    for (size_t i = 0; i < affixes.size(); ++i) {
        const ArAffixDesc& a = affixes[i];
        PutText(out, a.text, 7);
        out.insert(out.end(), a.features.begin(), a.features.end());
        if (suffix) out.push_back(a.kind);
        out.push_back(static_cast<uint8_t>(a.text.size()));
        if (!a.text.empty()) {
            const uint8_t letter = suffix ? a.text.back() : a.text.front();
            // Only the first affix of a run is recorded. 255 means no affix has the letter, so
            // position 255 itself cannot be stored.
            if (index[letter] == 255 && i < 255) index[letter] = static_cast<uint8_t>(i);
        }
    }
    out.insert(out.end(), index.begin(), index.end());
}

// Exactly 20 bytes (13 + 2 + 1 + 4), the stride ArLayoutOf uses for the jump entries.
void PutEntry(std::vector<uint8_t>& out, const ArEntryDesc& e) {
    PutText(out, e.word, 13);
    Put16(out, e.value);
    out.push_back(e.link);
    Put32(out, e.bits);
}

}  // namespace

std::vector<uint8_t> ArabicCodes(std::string_view utf8) {
    std::vector<uint8_t> codes;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c >= U'0' && c <= U'9') {
            codes.push_back(static_cast<uint8_t>(0x40 + (c - U'0')));
            continue;
        }
        const int i = LetterIndex(c);
        if (i < 0) throw std::invalid_argument("not an Arabic letter the engine knows");
        codes.push_back(CodeOf(static_cast<size_t>(i)));
    }
    return codes;
}

std::string ArabicCp1256(std::string_view utf8) {
    std::string out;
    for (char32_t c : DecodeUtf8(utf8)) {
        // All ASCII passes through unchanged, spaces and punctuation included, whereas ArabicCodes
        // accepts only the digits.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        const int i = LetterIndex(c);
        if (i < 0) throw std::invalid_argument("not an Arabic letter the engine knows");
        out.push_back(static_cast<char>(kCp1256[i]));
    }
    return out;
}

bool IsArabicWord(std::string_view utf8) {
    try {
        const std::u32string s = DecodeUtf8(utf8);
        // The empty test is needed because all_of is true for an empty text. Digits make the
        // answer false even though ArabicCodes takes them.
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char32_t c) { return LetterIndex(c) >= 0; });
    } catch (const std::invalid_argument&) {
        return false;
    }
}

uint16_t ArLetterClass(uint8_t code) { return ClassOf(code); }

// Gives the lowest letter code of the class, 0x58 for class 21. A class no letter has, such as 3
// or 12, yields the fallback, so the result's class can differ from the one asked for.
uint8_t ArClassLetter(uint16_t cls) {
    for (int code = 0x51; code <= 0x7E; ++code) {
        if (ClassOf(static_cast<uint8_t>(code)) == cls) return static_cast<uint8_t>(code);
    }
    return 0x57;  // ب, of class 11
}

ArFeatureBits ArAllFeatures() {
    ArFeatureBits f;
    f.fill(0xFF);
    return f;
}

ArFeatureBits ArFeaturesOf(std::initializer_list<unsigned> features) {
    ArFeatureBits f{};
    // Features are numbered from 1 to 160, most significant bit first: feature 10 is bit 0x40 of
    // byte 1.
    for (unsigned k : features) f[(k - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((k - 1) % 8));
    return f;
}

uint16_t ArPatternBits(unsigned kind, unsigned first, unsigned second, unsigned suffixCondition, unsigned selector) {
    // Fields wider than their bits are cut by the masks, not refused. Example: (1, 1, 5, 0, 3)
    // gives 1 + 8 + 160 + 0x1800 = 0x18A9.
    return static_cast<uint16_t>((kind & 7) | (first & 3) << 3 | (second & 15) << 5 | (suffixCondition & 3) << 9 |
                                 (selector & 31) << 11);
}

uint32_t ArEntryBits(unsigned kind, unsigned first, unsigned second, unsigned stemKind, unsigned featureRow,
                     unsigned exceptionRow) {
    // The low nine bits are laid out as in ArPatternBits, and bits 13 to 15 stay zero. Example:
    // (1, 1, 5, 0, 1) gives 0x100A9.
    return (kind & 7u) | (first & 3u) << 3 | (second & 15u) << 5 | (stemKind & 15u) << 9 | (featureRow & 63u) << 16 |
           (exceptionRow & 31u) << 22;
}

ArabicData::ArabicData() {
    // Replaces the zero rows of the member initializers, so a row the model leaves alone has every
    // feature set.
    stemFeatures.fill(ArAllFeatures());
    classFeatures.fill(ArAllFeatures());
}

// Emits the 22 items in the fixed order that ArLayoutOf walks; a change of order or size here must
// be made there too.
std::vector<uint8_t> ArabicData::Write() const {
    std::vector<uint8_t> out;
    WriteIndex(out, verbs, {90, 720, 720}, false);
    WriteIndex(out, nouns1, {2, 20, 16}, true);
    WriteIndex(out, nouns2, {4, 40, 32}, false);
    WriteAffixes(out, prefixes, emptyPrefix, false);
    WriteAffixes(out, suffixes, emptySuffix, true);
    std::vector<uint16_t> offsets[3];
    // Lists also fills the offsets, so all three calls must come before the loop that writes the
    // offset tables, although the lists themselves follow those tables.
    const std::vector<uint8_t> lists[3] = {Lists(verbs, offsets[0], 720), Lists(nouns1, offsets[1], 20),
                                           Lists(nouns2, offsets[2], 40)};
    for (const auto& o : offsets) {
        Put16(out, static_cast<uint32_t>(o.size()));
        for (uint16_t v : o) Put16(out, v);
    }
    for (const auto& l : lists) {
        Put32(out, static_cast<uint32_t>(l.size()));
        out.insert(out.end(), l.begin(), l.end());
    }
    for (const auto& row : stemFeatures) out.insert(out.end(), row.begin(), row.end());
    for (const auto& row : classFeatures) out.insert(out.end(), row.begin(), row.end());

    std::vector<ArEntryDesc> sorted = lexicon;
    if (sorted.size() > kMaxRecords) throw std::invalid_argument("more lexicon records than the groups hold");
    for (const ArEntryDesc& e : sorted) {
        if (e.word.empty() || e.word.size() > 12) throw std::invalid_argument("lexicon word of 1 to 12 letters");
    }
    // Groups and jump entries rely on this order. Stability keeps records of the same word in the
    // order the model gives them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ArEntryDesc& a, const ArEntryDesc& b) { return a.word < b.word; });
    std::vector<size_t> sizes;
    for (size_t k = 0, start = 0; start < sorted.size(); ++k) {
        // A group ends where the next one starts or where the records run out: 3000 records make
        // groups of 2701 and 299. No group is empty, so `sizes[k] - 1` below cannot wrap.
        const size_t end = k + 1 < std::size(kGroupStarts) ? std::min<size_t>(kGroupStarts[k + 1], sorted.size())
                                                         : sorted.size();
        sizes.push_back(end - start);
        start = end;
    }
    const size_t groups = sizes.size();
    // One more than the groups, for the closing entry with the last record; an empty lexicon
    // writes a zero count and no entries.
    const size_t jumps = groups > 0 ? groups + 1 : 0;
    Put16(out, static_cast<uint32_t>(jumps));
    uint32_t boundary = 0;
    if (jumps > 0) Put16(out, 0);
    for (size_t k = 0; k < groups; ++k) {
        // Each group adds its size less one: 3000 records give the boundaries 0, 2700 and 2998.
        boundary += static_cast<uint32_t>(sizes[k] - 1);
        Put16(out, boundary);
    }
    // The first record of each group, then the last of all: records 0, 2701 and 2999 out of 3000.
    // These are copies, as the full list below holds them again.
    for (size_t k = 0; k < groups; ++k) PutEntry(out, sorted[kGroupStarts[k]]);
    if (jumps > 0) PutEntry(out, sorted.back());
    Put16(out, 0);
    for (const ArEntryDesc& e : sorted) PutEntry(out, e);
    return out;
}

// Finds the items by adding up fixed sizes and the counts stored in the section. A count read past
// the end throws std::out_of_range through at().
ArSectionLayout ArLayoutOf(const std::vector<uint8_t>& s) {
    ArSectionLayout l;
    size_t at = 0;
    auto u16 = [&](size_t p) { return static_cast<size_t>(s.at(p) | s.at(p + 1) << 8); };
    auto u32 = [&](size_t p) { return u16(p) | u16(p + 2) << 16; };
    // Index and bitmap sizes of the three pattern sets: 288 offsets of 2 bytes, then 288 cells of
    // 90, 2 and 4 bytes.
    const size_t fixed[] = {576, 25920, 576, 576, 576, 1152};
    for (int k = 1; k <= 6; ++k) {
        l.item[k] = at;
        at += fixed[k - 1];
    }
    l.item[7] = at;
    at += 2 + 28 * u16(at);
    l.item[8] = at;
    at += 256;
    l.item[9] = at;
    at += 2 + 29 * u16(at);
    l.item[10] = at;
    at += 256;
    for (int k = 11; k <= 13; ++k) {
        l.item[k] = at;
        at += 2 + 2 * u16(at);
    }
    for (int k = 14; k <= 16; ++k) {
        l.item[k] = at;
        at += 4 + u32(at);
    }
    l.item[17] = at;
    at += 1280;
    l.item[18] = at;
    at += 640;
    l.item[19] = at;
    const size_t jumps = u16(at);
    at += 2 + 2 * jumps;
    l.item[20] = at;
    at += 20 * jumps;
    l.item[21] = at;
    at += 2;
    l.item[22] = at;
    l.item[0] = s.size();
    return l;
}

ArabicData FixAr() {
    ArabicData d;
    // Nouns: one identity pattern, whose candidate is the core itself.
    ArPatternDesc identity;
    identity.text = {0x73};
    identity.lengths = {1};
    // The lone placeholder 0x73 admits every letter class, so this pattern is not narrowed by the
    // core's last letter.
    identity.templates = {{{0x73}, {{ArPatternBits(2, 1), kFixArNounLink}}}};
    d.nouns1 = {identity};
    // Verbs: three root letters, the stem as it stands; pattern field 5.
    ArPatternDesc verb;
    verb.text = {0x24, 0x71, 0x73};
    verb.lengths = {3};
    ArRecordDesc record{ArPatternBits(1, 1, 5, 0, 3), kFixArVerbLink, ArFeaturesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                                                    11, 12, 13, 14})};
    verb.templates = {{{0x24, 0x71, 0x73}, {record}}};
    d.verbs = {verb};
    d.prefixes = {{ArabicCodes("و")}, {ArabicCodes("ال")}};
    d.suffixes = {{ArabicCodes("ه")}, {ArabicCodes("ها")}};
    auto noun = [](std::string_view w, uint16_t value) {
        return ArEntryDesc{ArabicCodes(w), value, kFixArNounLink, ArEntryBits(2, 1, 3)};
    };
    // كتب occurs as a noun and as a verb, and the stable sort keeps the noun first.
    d.lexicon = {noun("كتب", 0x1234), noun("مشي", 2), noun("مدرسة", 3), noun("أكل", 4),
                 ArEntryDesc{ArabicCodes("كتب"), 0x42, kFixArVerbLink, ArEntryBits(1, 1, 5, 0, 1)}};
    // Twelve records of one word with values 100 to 111 make a run of duplicates. The lexicon then
    // has 17 records in one group, with boundaries 0 and 16.
    for (uint16_t i = 0; i < 12; ++i) d.lexicon.push_back(noun("درس", static_cast<uint16_t>(100 + i)));
    return d;
}

}  // namespace nlp::tools
