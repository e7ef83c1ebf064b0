// The Chinese image writer (zh_image_writer.h); the layout it writes is the
// one described in segment/chinese.h.
#include "support/zh_image_writer.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "segment/zh_internal.h"
#include "tools/dict_builder.h"

namespace nlp::test {

using namespace nlp::tools;

namespace {

// Turns a ZhImageModel into image bytes and supplies the models the tests use. Write() appends the
// tables of little-endian words to one data buffer in a fixed order, puts the text and byte areas
// after them, and then fills the header from the same counts, so a new table needs both its bytes
// and its size field. Order() fixes the entry numbering for Write() and EntryNumber() alike.
// Numbers stored in reference lists therefore hold only while no further entry is added, and
// FullerGb() looks them up after its last Add().
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Placed {
    uint32_t cell = 0;
    ZhEntryDesc desc;
};

// The entries in image order.
std::vector<Placed> Order(const ZhImageModel& m) {
    std::vector<Placed> out;
    for (const auto& [cell, entries] : m.cells) {
        std::vector<ZhEntryDesc> sorted = entries;
        // strcmp compares bytes as unsigned values, so the texts sort by character code. The
        // stable sort keeps the order of addition for equal texts, such as one word entered with
        // two kinds, which makes their entry numbers predictable.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ZhEntryDesc& a, const ZhEntryDesc& b) { return std::strcmp(a.rest.c_str(), b.rest.c_str()) < 0; });
        for (const ZhEntryDesc& e : sorted) out.push_back(Placed{cell, e});
    }
    return out;
}

// A list that is not empty switches on its own flag, and `plain` does the same for the scrambling
// flag, so a fixture need not set these in m.flags. Bits already there are kept.
uint32_t AllFlags(const ZhImageModel& m) {
    uint32_t flags = m.flags;
    if (m.plain) flags |= kZhFlagPlain;
    if (!m.lists[1].empty()) flags |= kZhFlagList1;
    if (!m.lists[2].empty()) flags |= kZhFlagList2;
    if (!m.lists[3].empty()) flags |= kZhFlagList3;
    if (!m.lists[4].empty()) flags |= kZhFlagList4;
    return flags;
}

}  // namespace

std::string Encode(std::string_view utf8, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::invalid_argument("no converter");
    // Two output bytes per input byte plus 8 is more than GB2312 or Big5 needs: 中国 is 6 bytes of
    // UTF-8, gets a buffer of 20 and fills 4, and the resize below cuts it to 20 - 16 = 4.
    std::string in(utf8), out(in.size() * 2 + 8, '\0');
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // The descriptor is closed before this check, so throwing leaks nothing, and no partial text
    // is returned.
    if (r == static_cast<size_t>(-1)) throw std::invalid_argument("a character without a form: " + in);
    out.resize(out.size() - outLeft);
    return out;
}
std::string Gb(std::string_view utf8) { return Encode(utf8, "GB2312"); }
std::string Big5(std::string_view utf8) { return Encode(utf8, "BIG5"); }

// Big5 has 157 trail bytes per lead byte, 0x40..0x7E (63) and 0xA1..0xFE (94); subtracting 0x62
// lets the upper run continue at 63. 0xA4A4 gives 3 * 157 + 66 = 537. In GB2312 0xD6D0 gives 38 *
// 94 + 47 = 3619. `ch` needs two bytes, and a lead byte below the first one wraps to a huge
// number.
uint32_t ZhImageModel::CellOf(std::string_view ch) const {
    const auto b1 = static_cast<uint8_t>(ch[0]), b2 = static_cast<uint8_t>(ch[1]);
    if (encoding == 0) return (b1 - 0xA1u) * 157 + (b2 < 0xA1 ? b2 - 0x40u : b2 - 0x62u);
    return (b1 - 0xB0u) * 94 + (b2 - 0xA1u);
}

// A one-character word gets an empty rest. The returned reference points into the cell's vector,
// so a later Add() to the same cell can invalidate it; set further fields at once.
ZhEntryDesc& ZhImageModel::Add(std::string_view word, uint8_t kind) {
    ZhEntryDesc e;
    e.rest = std::string(word.substr(2));
    e.kind = kind;
    auto& list = cells[CellOf(word)];
    list.push_back(e);
    return list.back();
}

// Rebuilds the full order on each call and returns the position of the first entry that matches in
// both word and kind, or -1. Adding an entry that sorts earlier shifts the number.
int32_t ZhImageModel::EntryNumber(std::string_view word, uint8_t kind) const {
    const uint32_t cell = CellOf(word);
    const std::string rest(word.substr(2));
    const std::vector<Placed> order = Order(*this);
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].cell == cell && order[i].desc.rest == rest && order[i].desc.kind == kind) return static_cast<int32_t>(i);
    }
    return -1;
}

std::vector<uint8_t> ZhImageModel::Write() const {
    const std::vector<Placed> order = Order(*this);
    const uint32_t flags = AllFlags(*this);
    // Whether the two optional bytes exist is settled once per image, so word entries share one
    // layout even where an entry has no tag or references.
    const bool flagByte = (flags & (kZhFlagTags | kZhFlagTwo | kZhFlagList4 | kZhFlagList1)) != 0;
    const bool countByte = (flags & (kZhFlagList2 | kZhFlagList3)) != 0;

    // Entry records.
    std::vector<uint8_t> records;
    // Offsets count from the start of the records, not of the data area. The extra one pushed
    // after the loop closes the last entry, hence the 4 * count + 4 in the header.
    std::vector<uint32_t> offsets;
    for (const Placed& p : order) {
        offsets.push_back(static_cast<uint32_t>(records.size()));
        const ZhEntryDesc& e = p.desc;
        records.insert(records.end(), e.rest.begin(), e.rest.end());
        records.push_back(0);
        records.push_back(e.kind);
        // Kinds below the word kind end here, after an optional second text; their extra values,
        // tag and references are not written.
        if (e.kind < kZhWordKind) {
            if (!e.second.empty()) {
                records.insert(records.end(), e.second.begin(), e.second.end());
                records.push_back(0);
            }
            continue;
        }
        if ((flags & kZhFlagExtraValues) != 0) {
            records.push_back(static_cast<uint8_t>(e.extra.size()));
            records.insert(records.end(), e.extra.begin(), e.extra.end());
        }
        if (flagByte) {
            // The tag keeps its low five bits. The top two bits just say that a list 4 or list 1
            // reference follows, which is why an entry may have at most one of each.
            records.push_back(static_cast<uint8_t>((e.tag & 0x1F) | (e.refs[4].empty() ? 0 : 0x40) |
                                                   (e.refs[1].empty() ? 0 : 0x80)));
        }
        // Two four-bit counts, so at most 15 references to either list. Two references to list 2
        // and none to list 3 give 0x02.
        if (countByte) records.push_back(static_cast<uint8_t>(e.refs[2].size() | (e.refs[3].size() << 4)));
        for (int list : {4, 1, 2, 3}) {
            for (uint16_t r : e.refs[list]) {
                records.push_back(static_cast<uint8_t>(r));
                records.push_back(static_cast<uint8_t>(r >> 8));
            }
        }
    }
    offsets.push_back(static_cast<uint32_t>(records.size()));

    std::vector<uint8_t> data;
    for (uint32_t o : offsets) Put32(data, o);
    // Cell entry index and classes.
    std::vector<uint32_t> cellStart(cellCount + 1, 0);
    {
        uint32_t n = 0;
        size_t k = 0;
        for (uint32_t c = 0; c <= cellCount; ++c) {
            // Entries come in cell order, so k just moves forward. Cell c owns the numbers from
            // cellStart[c] up to, but not including, cellStart[c + 1]. With two entries in cell 0
            // the index reads 0, 2, 2 and so on: an empty cell repeats the value.
            while (k < order.size() && order[k].cell < c) {
                ++k;
                ++n;
            }
            cellStart[c] = n;
        }
        cellStart[cellCount] = static_cast<uint32_t>(order.size());
    }
    for (uint32_t v : cellStart) Put32(data, v);
    for (uint32_t c = 0; c < cellCount; ++c) Put32(data, classes.count(c) != 0 ? classes.at(c) : 0);
    // Pairs.
    std::vector<uint8_t> pairRecords;
    uint32_t pairCount = 0;
    for (const auto& [cell, list] : pairs) pairCount += static_cast<uint32_t>(list.size());
    // Without pairs the index is left out altogether, and kZhCellIndexSize shrinks to match. Keys
    // must lie below cellCount: pairCount sums the whole map, but the loop writes just the cells
    // in range.
    if (pairCount != 0) {
        uint32_t n = 0;
        for (uint32_t c = 0; c <= cellCount; ++c) {
            Put32(data, n);
            if (c < cellCount && pairs.count(c) != 0) {
                auto list = pairs.at(c);
                std::sort(list.begin(), list.end());
                for (const auto& [second, flag] : list) {
                    pairRecords.push_back(static_cast<uint8_t>(second[0]));
                    pairRecords.push_back(static_cast<uint8_t>(second[1]));
                    pairRecords.push_back(flag);
                }
                n += static_cast<uint32_t>(list.size());
            }
        }
    }
    // Reference lists 1, 2, 3, 4.
    for (int list = 1; list <= 4; ++list) {
        if (lists[list].empty()) continue;
        uint32_t n = 0;
        // Running totals from 0, one more than the list has references, then the values. Two
        // references of two entries each give 0, 2, 4 and four values.
        Put32(data, 0);
        for (const auto& values : lists[list]) {
            n += static_cast<uint32_t>(values.size());
            Put32(data, n);
        }
        for (const auto& values : lists[list]) {
            for (uint32_t v : values) Put32(data, v);
        }
    }
    // Similar characters.
    std::vector<uint8_t> similarText;
    if (!similar.empty()) {
        // This zero byte takes offset 0, leaving it free to mean a cell without similar
        // characters. The first text starts at 1; with four bytes and its terminator, the next
        // starts at 6. Cells must lie below cellCount, since they index `at`.
        similarText.push_back(0);
        std::vector<uint32_t> at(cellCount, 0);
        for (const auto& [cell, chars] : similar) {
            at[cell] = static_cast<uint32_t>(similarText.size());
            similarText.insert(similarText.end(), chars.begin(), chars.end());
            similarText.push_back(0);
        }
        for (uint32_t v : at) Put32(data, v);
    }
    // English.
    std::vector<std::string> letters = letterWords, prefixed = prefixWords;
    std::sort(letters.begin(), letters.end());
    std::sort(prefixed.begin(), prefixed.end());
    std::vector<std::string> texts;
    std::vector<uint32_t> letterIndex, prefixIndex;
    std::vector<std::string> prefixes;
    if (!letters.empty()) {
        // Value k counts the words whose first letter comes before letter k, so 27 values bound 26
        // ranges. In FullerGb() value 7 is 2 and value 8 is 5, so the words under h are numbers 2
        // to 4. Words must start with a lower-case letter.
        for (int k = 0; k <= 26; ++k) {
            letterIndex.push_back(static_cast<uint32_t>(std::count_if(letters.begin(), letters.end(),
                                                                      [&](const std::string& w) { return w[0] - 'a' < k; })));
        }
        for (const std::string& w : letters) texts.push_back(w.substr(1));
    }
    for (const std::string& w : prefixed) {
        const std::string p = w.substr(0, 2);
        // Sorting has put equal prefixes side by side, so comparing with the last one is enough.
        // Prefixed words are numbered after the letter words: after 7 of those, thanks and think
        // under th give the index 7, 9.
        if (prefixes.empty() || prefixes.back() != p) {
            prefixes.push_back(p);
            prefixIndex.push_back(static_cast<uint32_t>(texts.size()));
        }
        texts.push_back(w.substr(2));
    }
    if (!prefixes.empty()) prefixIndex.push_back(static_cast<uint32_t>(texts.size()));
    const uint32_t letterCount = letters.empty() ? 0 : 26;
    for (uint32_t v : letterIndex) Put32(data, v);
    for (uint32_t v : prefixIndex) Put32(data, v);
    std::string englishText;
    if (!texts.empty()) {
        // The texts have no terminators; the next offset is the end of a text. apple and apply are
        // stored as pple and pply, giving 0, 4, 8.
        Put32(data, 0);
        for (const std::string& t : texts) {
            englishText += t;
            Put32(data, static_cast<uint32_t>(englishText.size()));
        }
    }
    data.insert(data.end(), records.begin(), records.end());
    data.insert(data.end(), pairRecords.begin(), pairRecords.end());
    data.insert(data.end(), similarText.begin(), similarText.end());
    for (const std::string& p : prefixes) data.insert(data.end(), p.begin(), p.end());
    data.insert(data.end(), englishText.begin(), englishText.end());
    uint32_t bucketSize = 0;
    std::array<uint32_t, 13> bucketWords{};
    for (size_t k = 0; k < 13; ++k) {
        std::vector<std::string> rows = buckets[k];
        std::sort(rows.begin(), rows.end());
        for (const std::string& r : rows) {
            std::string row = r;
            row.resize(bucketWidths[k], '\0');
            data.insert(data.end(), row.begin(), row.end());
        }
        bucketSize += static_cast<uint32_t>(rows.size()) * bucketWidths[k];
        // The row count fills the low 18 bits and the width the bits above: one row of 6 bytes
        // gives 1 + 6 * 262144 = 1572865.
        bucketWords[k] = static_cast<uint32_t>(rows.size()) | (bucketWidths[k] << 18);
    }

    std::vector<uint8_t> image(kZhHeaderSize, 0);
    std::memcpy(image.data(), signature.data(), std::min<size_t>(4, signature.size()));
    PutHeader(image, kZhEncoding, encoding);
    PutHeader(image, kZhImageSize, static_cast<uint32_t>(data.size() + kZhHeaderSize));
    PutHeader(image, kZhDataSize, static_cast<uint32_t>(data.size()));
    PutHeader(image, kZhEntryTextSize, static_cast<uint32_t>(records.size()));
    // Two words per cell, for the entry index and the class, plus the closing index word: 127
    // cells give 4 * 254 + 4 = 1020 bytes. With 12 bytes of entry offsets and 6 of records that
    // makes the 1038 data bytes of MinimalGb().
    PutHeader(image, kZhCellIndexSize, 4 * (2 * cellCount + (pairCount != 0 ? cellCount + 1 : 0)) + 4);
    PutHeader(image, kZhPairTableSize, 3 * pairCount);
    PutHeader(image, kZhBucketTableSize, bucketSize);
    PutHeader(image, kZhEntryCount, static_cast<uint32_t>(order.size()));
    PutHeader(image, kZhPairCount, pairCount);
    PutHeader(image, kZhCellCount, cellCount);
    PutHeader(image, kZhFirstIdeographCell, firstIdeographCell);
    PutHeader(image, kZhCapabilityA, capability[0]);
    PutHeader(image, kZhCapabilityB, capability[1]);
    PutHeader(image, kZhCapabilityC, capability[2]);
    PutHeader(image, kZhFlags, flags);
    PutHeader(image, kZhLetterIndexCount, letterCount);
    PutHeader(image, kZhPrefixCount, static_cast<uint32_t>(prefixes.size()));
    PutHeader(image, kZhEnglishWordCount, static_cast<uint32_t>(texts.size()));
    PutHeader(image, kZhEnglishTextSize, static_cast<uint32_t>(englishText.size()));
    PutHeader(image, kZhEntryTableSize, 4 * static_cast<uint32_t>(order.size()) + 4);
    PutHeader(image, kZhSimilarTextSize, static_cast<uint32_t>(similarText.size()));
    for (size_t k = 0; k < 13; ++k) PutHeader(image, kZhBucketWords + 4 * k, bucketWords[k]);
    const int slot[5] = {0, 1, 2, 3, 0};  // header order 4, 1, 2, 3
    for (int list = 1; list <= 4; ++list) {
        uint32_t values = 0;
        for (const auto& v : lists[list]) values += static_cast<uint32_t>(v.size());
        PutHeader(image, kZhRefIndexCounts + 4 * slot[list], static_cast<uint32_t>(lists[list].size()));
        PutHeader(image, kZhRefValueCounts + 4 * slot[list], values);
    }
    // Must come after the last change to the data, on which it works in place. The header is not
    // passed to it and stays readable.
    if ((flags & kZhFlagPlain) == 0) ZhScramble(data.data(), data.size());
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

// Stores the value low byte first over four existing bytes. It does not grow the image, so offset
// + 4 must lie within it.
void PutHeader(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t HeaderAt(const std::vector<uint8_t>& image, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{image[offset + i]} << (8 * i);
    return v;
}

ZhImageModel MinimalGb() {
    ZhImageModel m;
    m.plain = true;
    m.cells[0].push_back(ZhEntryDesc{});
    ZhEntryDesc second;
    second.rest = "\xB0\xA2";
    m.cells[0].push_back(second);
    return m;
}

namespace {

// Class word fields.
uint32_t Numeral(uint32_t c) { return c << 27; }
uint32_t Unit(uint32_t u) { return u << 10; }
constexpr uint32_t kSingleWord = 0x3F;  // not marked between, at the start, at the end

// `enc` must produce the encoding that m.encoding names, because CellOf() reads the encoded bytes
// by that rule.
void Vocabulary(ZhImageModel& m, std::string (*enc)(std::string_view)) {
    struct Word {
        const char* utf8 = nullptr;
        uint8_t kind = 0;
        uint8_t tag = 0;
    } words[] = {
        {"中国", 60, 4}, {"中国人", 40, 4}, {"人民", 50, 4}, {"中华", 30, 4}, {"国家", 50, 4}, {"我们", 90, 20},
        {"学生", 40, 4}, {"学习", 40, 12}, {"研究", 40, 12}, {"研究生", 30, 4}, {"生命", 30, 4}, {"起源", 30, 4},
        {"的", 120, 26}, {"是", 100, 12}, {"在", 80, 21}, {"我", 80, 20}, {"人", 40, 4}, {"中", 30, 8},
        {"国", 20, 4}, {"再见", 30, 12}, {"现在", 40, 8}, {"高兴", 30, 1},
        {"安装", 40, 12}, {"研究所", 20, 4}, {"看", 50, 12},
    };
    for (const Word& w : words) m.Add(enc(w.utf8), w.kind).tag = w.tag;
    // A kind-1 entry: a known misspelling and its correction.
    ZhEntryDesc& wrong = m.Add(enc("按装"), 1);
    wrong.second = enc("安装");
    // Single characters that stand alone unmarked.
    for (const char* c : {"的", "是", "在", "我", "人", "中", "国", "看"}) m.classes[m.CellOf(enc(c))] |= kSingleWord;
    // Numerals and units.
    for (const char* c : {"一", "二", "三", "四", "五", "六", "七", "八", "九"}) m.classes[m.CellOf(enc(c))] |= Numeral(1);
    m.classes[m.CellOf(enc("两"))] |= Numeral(3);
    m.classes[m.CellOf(enc("十"))] |= Numeral(4);
    m.classes[m.CellOf(enc("百"))] |= Numeral(5);
    m.classes[m.CellOf(enc("千"))] |= Numeral(6);
    m.classes[m.CellOf(enc("万"))] |= Numeral(7);
    m.classes[m.CellOf(enc("零"))] |= Numeral(15);
    m.classes[m.CellOf(enc("第"))] |= kZhClassNumberPrefix;
    // Reduplication: 看 and 试 repeat, 一 stands between (看一看, 试试看).
    m.classes[m.CellOf(enc("看"))] |= 1u << kZhClassRepeat;
    m.classes[m.CellOf(enc("试"))] |= 1u << kZhClassRepeat;
    // ORed onto the numeral already set for 一; a plain assignment would lose it.
    m.classes[m.CellOf(enc("一"))] |= kZhClassMiddle;
    m.classes[m.CellOf(enc("个"))] |= Unit(1);
    m.classes[m.CellOf(enc("年"))] |= Unit(2);
    m.classes[m.CellOf(enc("月"))] |= Unit(3);
    m.classes[m.CellOf(enc("日"))] |= Unit(4);
}

}  // namespace

ZhImageModel FullerGb() {
    ZhImageModel m;
    m.cellCount = 72 * 94;  // lead bytes B0..F7
    m.flags = kZhFlagTags | kZhFlagExtraValues;
    Vocabulary(m, Gb);
    // Extra values (attribute numbers) on a few words.
    for (auto& [cell, entries] : m.cells) {
        for (ZhEntryDesc& e : entries) {
            // One value per word entry: 70 for tag 12, otherwise 18. Lower kinds are passed over,
            // as Write() emits no extra values for them.
            if (e.kind >= kZhWordKind) e.extra = {static_cast<uint8_t>(e.tag == 12 ? 70 : 18)};
        }
    }
    // Pairs: 中国, 人民 and 学生 as known pairs; 再 见 with flag 0.
    auto pair = [&](const char* a, const char* b, uint8_t flag) {
        m.pairs[m.CellOf(Gb(a))].push_back({Gb(b), flag});
    };
    pair("中", "国", 1);
    pair("人", "民", 1);
    pair("学", "生", 1);
    pair("再", "见", 0);
    pair("现", "再", 1);
    // Related words: 中国 links to 中华 and 国家 (twice, through two references).
    m.lists[2] = {{0, 0}, {0}};  // entry numbers filled below
    // Similar characters: 在 and 再, 现 and 见.
    m.similar[m.CellOf(Gb("在"))] = Gb("再");
    m.similar[m.CellOf(Gb("再"))] = Gb("在");
    m.similar[m.CellOf(Gb("安"))] = Gb("按案");
    // Idioms: table 12 holds 一心一意 by {一, 一, 意}.
    m.bucketWidths[12] = 6;
    // Three two-byte characters fill the width of 6 exactly. With the width left at 0, Write()
    // would cut the row to nothing.
    m.buckets[12] = {Gb("一一意")};
    m.letterWords = {"hello", "help", "world", "house", "apple", "apply", "table"};
    m.prefixWords = {"thanks", "think"};
    // The kinds must repeat those in Vocabulary(), since EntryNumber() matches both; a miss
    // returns -1, which the casts below would store as 0xFFFFFFFF.
    const int32_t zhonghua = m.EntryNumber(Gb("中华"), 30), guojia = m.EntryNumber(Gb("国家"), 50);
    const int32_t zhongguo = m.EntryNumber(Gb("中国"), 60);
    m.lists[2] = {{static_cast<uint32_t>(zhonghua), static_cast<uint32_t>(guojia)},
                  {static_cast<uint32_t>(guojia), static_cast<uint32_t>(zhongguo)}};
    // The cell of 中 holds other words too, so the entry is found by its rest. The values 0 and 1
    // select references within lists[2]; they are not entry numbers.
    for (ZhEntryDesc& e : m.cells[m.CellOf(Gb("中国"))]) {
        if (e.rest == Gb("国")) e.refs[2] = {0, 1};
    }
    return m;
}

// The encoding is set before the first Add(), since it decides the cell. The 89 lead bytes with
// 157 cells each make 13973 cells.
ZhImageModel SmallBig5() {
    ZhImageModel m;
    m.encoding = 0;
    m.cellCount = 89 * 157;  // lead bytes A1..F9
    m.flags = kZhFlagTags;
    for (const char* w : {"中國", "人民", "學生", "的", "是"}) m.Add(Big5(w), 60).tag = 4;
    for (const char* c : {"的", "是"}) m.classes[m.CellOf(Big5(c))] |= kSingleWord;
    return m;
}

BuiltDictionary ChineseDictionary(const std::vector<uint8_t>& image, uint8_t languageIndex) {
    DictRecipe recipe;
    recipe.languageIndex = languageIndex;
    recipe.marker = 0x20;  // the lookup services serve it
    recipe.words = {{"zz", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    built.AppendEngineSection(image);
    return built;
}

}  // namespace nlp::test
