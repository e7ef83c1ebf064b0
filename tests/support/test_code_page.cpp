// Code pages shared by tests. See test_code_page.h.
#include "support/test_code_page.h"

namespace nlp::test {

// Gives all 256 bytes symbol 300, then overwrites the known characters: 'c' becomes 3, 'C' 131 and
// '7' 71.
std::vector<uint16_t> AsciiTestSymbols() {
    std::vector<uint16_t> symbols(256, 300);
    for (int i = 0; i < 26; ++i) {
        symbols['a' + i] = static_cast<uint16_t>(1 + i);
        symbols['A' + i] = static_cast<uint16_t>(129 + i);
    }
    for (int d = 0; d < 10; ++d) symbols['0' + d] = static_cast<uint16_t>(64 + d);
    symbols[' '] = 191;
    symbols['.'] = 63;
    symbols['-'] = 28;
    return symbols;
}

}  // namespace nlp::test
