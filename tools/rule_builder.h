// A writer of rule sections (the layout is described beside the reader, in
// dict/rule_sections.h) for the tests of the rule interpreter and of the
// operations that apply rules.
#ifndef NLP_TOOLS_RULE_BUILDER_H
#define NLP_TOOLS_RULE_BUILDER_H

#include <array>
#include <cstdint>
#include <vector>

namespace nlp::tools {

struct RuleDesc {
    uint8_t code = 0;              // the first code the rule matches
    uint8_t state = 0;             // 0: every state below 50
    int8_t next = -1;              // -1 keeps the state
    uint8_t before = 0;            // fewest codes before the match
    uint8_t after = 0;             // fewest codes from the match to the end
    std::vector<uint8_t> match = {};    // codes after the first one
    std::vector<uint8_t> right = {};    // context items
    std::vector<uint8_t> left = {};
    std::vector<uint8_t> replacement = {};
};

struct ClassDef {
    uint8_t flags = 0;             // 0x01: may match nothing
    std::vector<uint8_t> singles = {};
    std::vector<std::vector<uint8_t>> strings = {};
};

// A tagged section with the pass states, the classes (numbered from 1) and
// the rules; rules of one code keep their order, codes are indexed in
// order of first appearance.
std::vector<uint8_t> BuildRuleSection(std::array<int8_t, 4> states, const std::vector<ClassDef>& classes,
                                      const std::vector<RuleDesc>& rules);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_RULE_BUILDER_H
