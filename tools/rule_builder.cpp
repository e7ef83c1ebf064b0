// Writes rule sections for tests (rule_builder.h); inverts the reader of
// dict/rule_sections.cpp.
#include "tools/rule_builder.h"

#include <algorithm>

#include "base/bytes.h"
#include "dict/dict_format.h"

namespace nlp::tools {

// Lays out the section front to back in one growing vector: an 18-byte header, the class table and
// classes, then the code index and rules. Each table is reserved before its bodies, and its
// offsets, counted from the section's start, are filled in as the bodies are appended. Counts and
// lengths are narrowed without a check, so callers must keep them within their fields.
std::vector<uint8_t> BuildRuleSection(std::array<int8_t, 4> states, const std::vector<ClassDef>& classes,
                                      const std::vector<RuleDesc>& rules) {
    std::vector<uint8_t> s(18, 0);
    std::copy(kV10Tag, kV10Tag + 4, s.begin());
    for (size_t k = 0; k < 4; ++k) s[6 + k] = static_cast<uint8_t>(states[k]);
    // The class table, then the classes.
    const size_t table = s.size();
    put16be(s.data() + 12, static_cast<uint16_t>(table));
    s.resize(table + 2 * classes.size());
    for (size_t c = 0; c < classes.size(); ++c) {
        // The size before appending is the class's offset: with two classes the table fills bytes
        // 18 to 21 and the first class starts at 22. The pointer is fetched anew because appending
        // may reallocate.
        put16be(s.data() + table + 2 * c, static_cast<uint16_t>(s.size()));
        const ClassDef& params = classes[c];
        s.push_back(params.flags);
        s.push_back(static_cast<uint8_t>(params.singles.size()));
        s.insert(s.end(), params.singles.begin(), params.singles.end());
        s.push_back(static_cast<uint8_t>(params.strings.size()));
        for (const auto& str : params.strings) {
            s.push_back(static_cast<uint8_t>(str.size()));
            s.insert(s.end(), str.begin(), str.end());
        }
    }
    // The codes in order of first appearance.
    std::vector<uint8_t> codes;
    for (const RuleDesc& r : rules) {
        if (std::find(codes.begin(), codes.end(), r.code) == codes.end()) codes.push_back(r.code);
    }
    const size_t index = s.size();
    s[11] = static_cast<uint8_t>(codes.size());
    put16be(s.data() + 16, static_cast<uint16_t>(index));
    s.resize(index + 4 * codes.size());
    for (size_t k = 0; k < codes.size(); ++k) {
        s[index + 4 * k] = codes[k];
        put24be(s.data() + index + 4 * k + 1, static_cast<uint32_t>(s.size()));
        // Rescanning for each code makes its rules contiguous: codes 7, 9, 7 give both rules of 7,
        // then that of 9.
        for (const RuleDesc& r : rules) {
            if (r.code != codes[k]) continue;
            // A next of -1 is stored as 0xFF; before 1 and after 2 pack into 0x12.
            std::vector<uint8_t> body{r.state, static_cast<uint8_t>(r.next),
                                      static_cast<uint8_t>(r.before << 4 | (r.after & 0x0F))};
            for (const auto* part : {&r.match, &r.right, &r.left, &r.replacement}) {
                body.push_back(static_cast<uint8_t>(part->size()));
                body.insert(body.end(), part->begin(), part->end());
            }
            // The length leaves itself out: 3 fixed bytes, 4 part lengths and the parts, which may
            // thus total 248 bytes.
            s.push_back(static_cast<uint8_t>(body.size()));
            s.insert(s.end(), body.begin(), body.end());
        }
    }
    return s;
}

}  // namespace nlp::tools
