// The morphology source compiler of tools/make_hu_lexicon
// (tools/hu_morphology.h).
#include "tools/hu_morphology.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "base/bytes.h"
#include "hungarian/hu_lexicon.h"

namespace nlp::tools {

namespace {

// Both end columns lie inside the range of category letters: 100 is the code of 'd' and 97 that of
// 'a'. "attach 1 X d" therefore sets the same bit as "ends 1 X".
constexpr uint8_t kColumnEndsBit15Clear = 100;
constexpr uint8_t kColumnEnds = 97;

// The canonical codes of the letters above ASCII.
struct CanonicalLetter {
    char32_t code_point = 0;
    uint8_t canonical = 0;
};
constexpr CanonicalLetter kLetters[] = {
    {0xE1, 0xA0}, {0xE4, 0x84}, {0xE9, 0x82}, {0xED, 0xA1}, {0xF3, 0xA2}, {0xF6, 0x94}, {0x151, 0x93},
    {0xFA, 0xA3}, {0xFC, 0x81}, {0x171, 0x96}, {0xC1, 0x8F}, {0xC4, 0x8E}, {0xC9, 0x90}, {0xCD, 0x8D},
    {0xD3, 0x95}, {0xD6, 0x99}, {0x150, 0xA7}, {0xDA, 0x97}, {0xDC, 0x9A}, {0x170, 0x98}, {0x2013, 0xC4},
};

// Decodes the character at *i. Position and result change only on success, so a caller sees *i
// still at the bad byte after a false.
bool NextCodePoint(const std::string& s, size_t* i, char32_t* out) {
    const auto b = static_cast<uint8_t>(s[*i]);
    // The leading bits of the first byte give the number of bytes that follow. A continuation byte
    // in first place, or a byte from 0xF8 up, gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || *i + static_cast<size_t>(extra) >= s.size()) return false;
    // The mask strips the length marker from the first byte. For C5 91 it leaves 5, and 5 << 6 |
    // 0x11 is 0x151, the letter ő.
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const auto n = static_cast<uint8_t>(s[*i + static_cast<size_t>(k)]);
        if ((n & 0xC0) != 0x80) return false;
        c = (c << 6) | (n & 0x3F);
    }
    *i += static_cast<size_t>(extra) + 1;
    *out = c;
    return true;
}

// The whole text must be a number of at most 16 bits: "12x" stops short of the end and "10000" is
// too large. std::stoul throws when there are no digits or the value overflows, which the catch
// turns into false.
bool ParseHex(const std::string& text, uint16_t* out) {
    try {
        size_t used = 0;
        const unsigned long v = std::stoul(text, &used, 16);
        if (used != text.size() || v > 0xFFFF) return false;
        *out = static_cast<uint16_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// Writes the words little-endian from the start and leaves the rest zero. The caller must not pass
// more words than width has room for.
std::vector<uint8_t> Data(std::initializer_list<uint16_t> words, size_t width) {
    std::vector<uint8_t> data(width, 0);
    size_t at = 0;
    for (uint16_t w : words) {
        put16le(data.data() + at, w);
        at += 2;
    }
    return data;
}

// The words a morpheme pattern stands for: each {x,y,...} group is one of
// its alternatives (an empty one allowed), groups multiply out left to
// right: {á,já}{t,n} is át, án, ját, ján. False on an unclosed group.
bool ExpandPattern(const std::string& pattern, std::vector<std::string>* out) {
    // One empty word to begin with, so that the first literal or group has something to extend. An
    // empty pattern yields that single empty word, which HuCanonicalFromUtf8 later refuses.
    std::vector<std::string> words{""};
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '}' || pattern[i] == ',') return false;
        if (pattern[i] != '{') {
            // Takes the literal text up to the next special character in one piece and appends it
            // to all words so far.
            const size_t next = std::min(pattern.find_first_of("{},", i), pattern.size());
            for (std::string& w : words) w += pattern.substr(i, next - i);
            i = next;
            continue;
        }
        const size_t close = pattern.find('}', i);
        if (close == std::string::npos) return false;
        // Each comma opens a new alternative, so "{,t}" gives an empty one and "t", and "{}" gives
        // one empty alternative.
        std::vector<std::string> choices{""};
        for (size_t k = i + 1; k < close; ++k) {
            if (pattern[k] == '{') return false;
            if (pattern[k] == ',') choices.emplace_back(); else choices.back() += pattern[k];
        }
        // The word count is multiplied by the number of alternatives, with the leftmost group
        // changing slowest.
        std::vector<std::string> product;
        for (const std::string& w : words) {
            for (const std::string& c : choices) product.push_back(w + c);
        }
        words = std::move(product);
        i = close + 1;
    }
    *out = std::move(words);
    return true;
}

}  // namespace

// ASCII passes unchanged and the other letters go through kLetters, so one canonical byte is one
// letter. On false *canonical may hold the part converted so far.
bool HuCanonicalFromUtf8(const std::string& utf8, std::string* canonical) {
    canonical->clear();
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c;
        if (!NextCodePoint(utf8, &i, &c) || c == 0) return false;
        if (c < 0x80) {
            canonical->push_back(static_cast<char>(c));
            continue;
        }
        bool found = false;
        for (const CanonicalLetter& l : kLetters) {
            if (l.code_point == c) {
                canonical->push_back(static_cast<char>(l.canonical));
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    // The same upper bound as in the writer's table check, counted in canonical bytes; an accented
    // letter counts once although UTF-8 takes two bytes for it.
    return !canonical->empty() && canonical->size() <= 254;
}

// Both matrices cover exactly the range that Statement accepts as a category, so no bit a
// statement sets is dropped when the matrix is written.
HuMorphologyBuilder::HuMorphologyBuilder() {
    for (HuMatrixSource& m : source_.matrices) {
        m.first_row = 'A';
        m.last_row = 'z';
        m.first_column = 'A';
        m.last_column = 'z';
    }
}

// Returns the position of the record in stem_records, appending it only when the pair is new. The
// map size is read before the insertion, so the first pair gets 0 and the numbers keep step with
// the array. Records must therefore not be appended around this method.
uint16_t HuMorphologyBuilder::StemRecord(uint8_t category, uint16_t features) {
    auto [it, added] = stems_.try_emplace({category, features}, static_cast<uint16_t>(stems_.size()));
    if (added) HuAddStemRecord(source_, category, features);
    return it->second;
}

// Shares equal attachment records in the same way, with a numbering of its own.
uint16_t HuMorphologyBuilder::AttachRecord(uint8_t category, uint16_t required, uint16_t mask) {
    auto [it, added] = attachments_.try_emplace({category, required, mask}, static_cast<uint16_t>(attachments_.size()));
    if (added) HuAddAttachRecord(source_, category, required, mask);
    return it->second;
}

// The matrix number is 0 or 1 here, while statements write 1 or 2. Setting a cell twice is
// harmless, as the writer ors the bits.
void HuMorphologyBuilder::SetBit(int matrix, uint8_t row, uint8_t column) {
    source_.matrices[matrix].bits.push_back({row, column});
}

bool HuMorphologyBuilder::AddStem(const std::string& word, uint8_t category, uint16_t features) {
    std::string key;
    // Conversion comes first, so a refused word leaves neither a key nor a stem record behind.
    if (!HuCanonicalFromUtf8(word, &key)) return false;
    source_.tables[0].push_back({key, Data({StemRecord(category, features)}, hu::kHuStemDataWidth)});
    return true;
}

// Adds to both counters without resetting them, so several lists can be summed. Lines are taken
// whole: unlike in Read, a '#' or a blank is part of the word.
void HuMorphologyBuilder::AddWords(std::istream& in, size_t* added, size_t* skipped) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (AddStem(line, kHuWordCategory, kHuWordFeatures)) ++*added; else ++*skipped;
    }
    // The word features have bit 15 set, so the end column of the second matrix is the one that
    // lets these words stand alone.
    SetBit(1, kHuWordCategory, kColumnEnds);
}

// Chooses by the verb and the exact number of fields, so a known verb with a missing or extra
// field ends at the general error on the last lines.
bool HuMorphologyBuilder::Statement(const std::string& line, std::string* error) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    auto category = [](const std::string& s, uint8_t* c) {
        // The bounds are those of the matrices; the few signs between 'Z' and 'a' are accepted as
        // well.
        if (s.size() != 1 || static_cast<uint8_t>(s[0]) < 'A' || static_cast<uint8_t>(s[0]) > 'z') return false;
        *c = static_cast<uint8_t>(s[0]);
        return true;
    };
    uint8_t cat = 0, attachCat = 0;
    uint16_t features = 0, required = 0, mask = 0;
    std::string key;
    if (verb == "stem" && args.size() == 3) {
        if (!category(args[1], &cat) || !ParseHex(args[2], &features)) return *error = "bad category or features", false;
        if (!AddStem(args[0], cat, features)) return *error = "a character without a canonical code", false;
        return true;
    }
    std::vector<std::string> morphemes;
    // Only inner morphemes and endings are expanded. Braces in a stem are ordinary ASCII
    // characters of the word.
    if ((verb == "inner" || verb == "ending") && !args.empty() && !ExpandPattern(args[0], &morphemes)) {
        return *error = "an unclosed or nested {group}", false;
    }
    if (verb == "inner" && args.size() == 6) {
        if (!category(args[1], &cat) || !ParseHex(args[2], &features) || !category(args[3], &attachCat) ||
            !ParseHex(args[4], &required) || !ParseHex(args[5], &mask)) {
            return *error = "bad category or number", false;
        }
        for (const std::string& m : morphemes) {
            if (!HuCanonicalFromUtf8(m, &key)) return *error = "a character without a canonical code", false;
            // The stem record number comes first and the attachment number second. All
            // alternatives of the pattern share both records, and those already added stay if a
            // later one fails.
            source_.tables[1].push_back({key, Data({StemRecord(cat, features), AttachRecord(attachCat, required, mask)},
                                                   hu::kHuInnerDataWidth)});
        }
        return true;
    }
    if (verb == "ending" && args.size() == 4) {
        if (!category(args[1], &attachCat) || !ParseHex(args[2], &required) || !ParseHex(args[3], &mask)) {
            return *error = "bad category or number", false;
        }
        for (const std::string& m : morphemes) {
            if (!HuCanonicalFromUtf8(m, &key)) return *error = "a character without a canonical code", false;
            // Reversed after conversion, so each byte is a whole letter: "ban" is stored as "nab".
            // Endings can then be matched from the end of a word with the same prefix tables.
            std::string reversed(key.rbegin(), key.rend());
            source_.tables[2].push_back(
                {reversed, Data({AttachRecord(attachCat, required, mask)}, hu::kHuEndingDataWidth)});
        }
        return true;
    }
    if ((verb == "attach" && args.size() == 3) || (verb == "ends" && args.size() == 2)) {
        if (args[0] != "1" && args[0] != "2") return *error = "the matrix is 1 or 2", false;
        const int m = args[0] == "1" ? 0 : 1;
        // Each character of the field is a category of its own: "attach 1 AB CD" sets the four
        // cells AC, AD, BC and BD.
        for (char left : args[1]) {
            if (!category(std::string(1, left), &cat)) return *error = "bad category", false;
            if (verb == "ends") {
                SetBit(m, cat, m == 0 ? kColumnEndsBit15Clear : kColumnEnds);
                continue;
            }
            for (char right : args[2]) {
                if (!category(std::string(1, right), &attachCat)) return *error = "bad category", false;
                SetBit(m, cat, attachCat);
            }
        }
        return true;
    }
    *error = "unknown statement or wrong number of fields";
    return false;
}

// Stops at the first bad statement; what earlier lines added stays in the source. Blank and
// comment lines are counted too, so the reported number is that of the line in the text.
bool HuMorphologyBuilder::Read(std::istream& in, std::string* error) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Cuts at the first '#' wherever it stands, so a word in a statement cannot contain one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string reason;
        if (!Statement(line, &reason)) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace nlp::tools
