// The writer of the Hebrew speller's root-and-pattern test data
// (hebrew_root_writer.h; the format is described in morph/he_roots.h).
#include "support/hebrew_root_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "base/bytes.h"

namespace nlp::test {

using namespace nlp::tools;

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
void Append16(Bytes& b, uint32_t v) {
    if (v > 0xFFFF) throw std::length_error("Hebrew root data: a u16 overflows");
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void Put16(Bytes& b, size_t at, uint32_t v) {
    if (v > 0xFFFF) throw std::length_error("Hebrew root data: a u16 overflows");
    put16be(b.data() + at, static_cast<uint16_t>(v));
}

// Interns strings into a numbered list.
uint8_t Intern(std::vector<std::string>& list, const std::string& s) {
    auto at = std::find(list.begin(), list.end(), s);
    if (at == list.end()) at = list.insert(list.end(), s);
    return static_cast<uint8_t>(at - list.begin());
}

// A nested table: ten u16 offsets, the payload, then sub-lists 0 to 8 of
// `records` (sorted by letters, each with its u16), sub-list 9 empty at the
// end. closing: each sub-list ends with a closing record whose u16 is
// `closing[k]`.
struct Nested {
    Bytes payload;                                      // from byte 20
    std::map<std::string, uint32_t> records;            // letters -> u16
    uint32_t emptyValue = 0;                            // sub-list 0
    std::map<size_t, uint32_t> closing;                 // sub-list length -> closing u16

    Bytes Build() const {
        Bytes b(20 + payload.size(), 0);
        std::copy(payload.begin(), payload.end(), b.begin() + 20);
        Put16(b, 0, static_cast<uint32_t>(b.size()));
        Append16(b, emptyValue);
        for (size_t k = 1; k < 10; ++k) {
            Put16(b, 2 * k, static_cast<uint32_t>(b.size()));
            if (k == 9) break;
            for (const auto& [letters, value] : records) {
                if (letters.size() != k) continue;
                Append(b, letters);
                Append16(b, value);
            }
            const auto close = closing.find(k);
            if (close != closing.end()) {
                b.insert(b.end(), k, 0xFF);
                Append16(b, close->second);
            }
        }
        return b;
    }
};

Bytes AffixTable(const std::map<std::string, std::vector<HeAffixAnalysis>>& affixes, int kind,
                 std::vector<std::string>& codes, std::vector<std::string>& features) {
    Nested table;
    for (const auto& [letters, analyses] : affixes) {
        const uint32_t offset = 20 + static_cast<uint32_t>(table.payload.size());
        table.payload.push_back(static_cast<uint8_t>(analyses.size()));
        for (const HeAffixAnalysis& a : analyses) {
            table.payload.push_back(a.kind);
            table.payload.push_back(Intern(codes, a.code));
            if (kind >= 1) table.payload.push_back(a.column);
            if (kind == 2) table.payload.push_back(Intern(features, a.feature));
        }
        if (letters.empty()) table.emptyValue = offset;
        else table.records[letters] = offset;
    }
    return table.Build();
}

void RootRecord(Bytes& b, const HeRootDesc& r) {
    std::string letters = r.letters;
    letters.resize(4, ' ');
    Append(b, letters);
    b.push_back(r.column);
    b.push_back(r.mask);
    b.push_back(r.longMask);
}

}  // namespace

HeRootDataImage WriteHeRootData(const HeRootDataDesc& desc) {
    std::vector<std::string> codes, features;
    Bytes sections[13];
    sections[0] = AffixTable(desc.prefixes, 0, codes, features);
    sections[1] = AffixTable(desc.shortSuffixes, 1, codes, features);
    sections[2] = AffixTable(desc.longSuffixes, 2, codes, features);

    // Patterns in cell order, their strings in pools by length.
    std::vector<HePatternDesc> patterns = desc.patterns;
    auto cellOf = [](const HePatternDesc& p) {
        return (p.column + 20u * p.prefixKind) * 7 + static_cast<uint32_t>(p.surface.size()) - 1;
    };
    std::stable_sort(patterns.begin(), patterns.end(),
                     [&](const HePatternDesc& a, const HePatternDesc& b) { return cellOf(a) < cellOf(b); });
    std::vector<std::string> pools[10];
    std::vector<std::string> lengthCodes;
    for (const HePatternDesc& p : patterns) {
        const std::string strings[4] = {p.surface, p.form, p.root, p.lemma};
        std::string lengths;
        uint8_t indexes[4];
        for (int k = 0; k < 4; ++k) {
            if (strings[k].size() > 9) throw std::length_error("Hebrew root data: a pattern string over 9 letters");
            lengths += static_cast<char>('0' + strings[k].size());
            indexes[k] = Intern(pools[strings[k].size()], strings[k]);
        }
        sections[8].insert(sections[8].end(), indexes, indexes + 4);
        sections[8].push_back(Intern(lengthCodes, lengths));
        sections[8].push_back(Intern(codes, p.code));
    }
    sections[3].assign(20, 0);
    for (size_t n = 0; n < 10; ++n) {
        Put16(sections[3], 2 * n, static_cast<uint32_t>(sections[3].size()));
        for (const std::string& s : pools[n]) Append(sections[3], s);
    }
    for (const std::string& s : lengthCodes) Append(sections[9], s);

    // Cells: the first pattern, or 30000 + the next cell's first.
    std::vector<uint32_t> cells(980, 0);
    size_t next = patterns.size();
    for (uint32_t c = 980; c-- > 0;) {
        size_t first = patterns.size();
        for (size_t i = 0; i < patterns.size(); ++i) {
            if (cellOf(patterns[i]) == c) {
                first = i;
                break;
            }
        }
        if (first < patterns.size()) {
            cells[c] = static_cast<uint32_t>(first);
            next = first;
        } else {
            cells[c] = 30000 + static_cast<uint32_t>(next);
        }
    }
    for (uint32_t v : cells) Append16(sections[10], v);

    // Root index (section 11, 12) and the root area with section 7 and 6.
    Append16(sections[11], static_cast<uint32_t>(desc.indexRoots.size()));
    Bytes records;
    Bytes index;
    for (const auto& [skeleton, roots] : desc.indexRoots) {
        std::string padded = skeleton;
        padded.resize(3, ' ');
        Append(index, padded);
        Append16(index, 0);  // filled below
        for (const HeRootDesc& r : roots) RootRecord(records, r);
    }
    const uint32_t recordsStart = static_cast<uint32_t>(index.size()) + 5;
    {
        uint32_t at = recordsStart;
        size_t i = 0;
        for (const auto& entry : desc.indexRoots) {
            Put16(index, 5 * i + 3, at);
            at += static_cast<uint32_t>(entry.second.size() * 7);
            ++i;
        }
        index.insert(index.end(), 3, 0xFF);
        Append16(index, at);
    }
    sections[12] = index;
    sections[12].insert(sections[12].end(), records.begin(), records.end());

    Bytes area;
    Nested skeletons;
    uint32_t groupBase[5] = {};
    for (size_t length = 1; length <= 4; ++length) {
        groupBase[length] = static_cast<uint32_t>(area.size());
        for (const auto& [skeleton, block] : desc.areaRoots) {
            if (skeleton.size() != length) continue;
            if (block.aligned) {
                // Zero bytes (records no prefix kind takes) close the block
                // before, so that this one ends on the boundary.
                const size_t size = (block.roots.size() + 1 + block.hidden.size()) * 7;
                while ((area.size() + size) % 512 != 0) area.push_back(0);
            }
            skeletons.records[skeleton] = static_cast<uint32_t>(area.size()) - groupBase[length];
            for (const HeRootDesc& r : block.roots) RootRecord(area, r);
            if (block.aligned) {
                RootRecord(area, HeRootDesc{"    ", 0, 0, 0});
                for (const HeRootDesc& r : block.hidden) RootRecord(area, r);
            }
        }
        skeletons.closing[length] = static_cast<uint32_t>(area.size()) - groupBase[length];
    }
    sections[7] = skeletons.Build();
    for (size_t length = 0; length < 5; ++length) {
        sections[6].resize(sections[6].size() + 4);
        put32be(sections[6].data() + 4 * length, groupBase[length]);
    }
    for (const std::string& c : codes) {
        if (c.size() != 5) throw std::invalid_argument("Hebrew root data: affix codes have five characters");
        Append(sections[4], c);
    }
    for (const std::string& f : features) {
        if (f.size() != 3) throw std::invalid_argument("Hebrew root data: feature codes have three characters");
        Append(sections[5], f);
    }

    HeRootDataImage image;
    for (size_t r = 0; r < 13; ++r) image.sections[r] = sections[r];
    image.rootArea = area;
    return image;
}

HebrewData WithRootData(HebrewData data, const HeRootDataDesc& desc) {
    HeRootDataImage image = WriteHeRootData(desc);
    data.rootSections = image.sections;
    data.rootArea = image.rootArea;
    return data;
}

// FIX-HER's roots and patterns, and the words they are made for (kaf tav
// bet, k-t-b, "write", in its forms):
//   כתב, וכתבו     root כתב by the pattern XXX: rebuilt as written (0)
//   כותב          XוXX rebuilt as כתוב (72, 'H') and, by the root's second
//                 record, XוXX as written (0)
//   כותביי        a six-letter stem; כוותביי a seven-letter one (never)
//   כרתי          the root כרת under the skeleton כר shares its tav with
//                 the suffix תי
//   הדבר          דבר with the prefix ה, and with the assimilated tav
//                 restored, התדבר as a hitpael (prefix kind 4)
//   התמם          the doubled tav: תמם as a hitpael
//   הזדקן         the metathesis undone: התזקן, root זקן
//   כתביהו        the long suffix יהו with its feature code 123 (the short
//                 split finds the area block of כתבה, which no pattern fits)
//   הסתר          סתר, then the metathesis gives the area block of סר
//   גדל           an area block ending on a 512-byte boundary whose only
//                 fitting record follows the closing one
std::string PatternText(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<uint8_t>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        out += HebrewText(utf8.substr(i, 2));
        i += 2;
    }
    return out;
}

HeRootDataDesc FixHerRoots() {
    const std::string plain = "00000";
    HeRootDataDesc d;
    for (const char* p : {"", "ו", "ה", "ב", "ש", "מ"}) d.prefixes[HebrewText(p)] = {{0, plain}};
    d.prefixes[HebrewText("הת")] = {{4, plain}};
    for (const char* s : {"", "ה", "ו", "ימ", "תי"}) d.shortSuffixes[HebrewText(s)] = {{7, plain}};
    d.longSuffixes[HebrewText("יהו")] = {{7, plain, 20, "123"}};
    auto pattern = [&](uint8_t kind, uint8_t column, const char* surface, const char* form, const char* lemma) {
        d.patterns.push_back({kind, column, PatternText(surface), PatternText(form), "XXX", PatternText(lemma), plain});
    };
    pattern(0, 0, "XXX", "XXX", "XXX");
    pattern(0, 0, "XוXX", "XXוX", "XXX");
    pattern(0, 2, "XוXX", "XוXX", "XXX");
    pattern(0, 0, "XוXXיי", "XוXXיי", "XXX");
    pattern(0, 0, "XווXXיי", "XווXXיי", "XXX");
    pattern(4, 0, "XXX", "XXX", "התXXX");
    pattern(4, 1, "XXX", "XXX", "תXXX");
    auto root = [](const char* letters, uint8_t column, uint8_t mask, uint8_t longMask) {
        std::string text = HebrewText(letters);
        text.resize(4, ' ');
        return HeRootDesc{text, column, mask, longMask};
    };
    d.indexRoots[HebrewText("כתב")] = {root("כתב", 0, 0x11, 0x01), root("כתב", 2, 0x01, 0x00)};
    d.indexRoots[HebrewText("כר")] = {root("כרת", 0, 0x01, 0x00)};
    d.indexRoots[HebrewText("דבר")] = {root("דבר", 0, 0x11, 0x00)};
    d.indexRoots[HebrewText("ממ")] = {root("תממ", 0, 0x10, 0x00)};
    d.indexRoots[HebrewText("זקנ")] = {root("זקנ", 1, 0x10, 0x00)};
    d.indexRoots[HebrewText("סתר")] = {root("סתר", 0, 0x01, 0x00)};
    d.areaRoots[HebrewText("כתבה")] = HeRootBlock{{root("כתבה", 0, 0x01, 0x01)}, false, {}};
    d.areaRoots[HebrewText("סר")] = HeRootBlock{{root("סרט", 0, 0x10, 0x00)}, false, {}};
    d.areaRoots[HebrewText("גדל")] = HeRootBlock{{root("גדל", 5, 0x00, 0x00)}, true, {root("גדל", 0, 0x01, 0x00)}};
    return d;
}

// The two readings of הדבר: ((value / 256) << 25) + features + 0x200000,
// the features of code 00000 in table 0 (F1-F3 '0', F4 '9', F5 '0', F7-F9
// '9') packing to 0x18287; prefix kind 0 (value 0) 30, kind 4 (value
// 16384) 70.
constexpr uint32_t kFixHerFeatures = 0x18287;

HebrewData FixHer() {
    HebrewData d = WithRootData(FixHe(), FixHerRoots());
    d.frequencies.push_back({kFixHerFeatures + 0x200000, 30});
    d.frequencies.push_back({(64u << 25) + kFixHerFeatures + 0x200000, 70});
    return d;
}

}  // namespace nlp::test
