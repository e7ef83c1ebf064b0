// A small Hungarian lexicon for tests, compiled from a morphology source
// (tools/hu_morphology.h) by the lexicon writer (tools/hu_lexicon_writer.h).
// Stems: nouns (N, 0x8002) ház fa alma almá k kar karó hossz szál sakk kör
// té; adjectives (A, 0x8003) nagy kacagó mesebeli; verbs (V, 0) tudja ír;
// the prefix (P, 0x8001) meg; leg (L, 0x8000); the proper name (R, 0x800A)
// Budapest; numerals (M, 0x8006) for the number words and symbol names;
// the bound stem (B, 0x800E) tév; the whole word (W) stb. Inner morphemes:
// comparative obb/ebb, plural ok/ak/ek. Endings: ra re ban ben öt os je ét
// val (category e), szal rel del (category n, doubled joint).
#ifndef NLP_TESTS_SUPPORT_HU_LEXICON_FIXTURE_H
#define NLP_TESTS_SUPPORT_HU_LEXICON_FIXTURE_H

#include <string>
#include <vector>

#include "tools/hu_lexicon_writer.h"

namespace nlp::test {

// The fixture's lexicon source.
tools::HuLexiconSource HuFixtureSource();

// Writes `image` to a new file in the test's temporary directory; answers
// its path.
std::string HuWriteFile(const std::vector<uint8_t>& image, const std::string& name);

// Writes the fixture lexicon with `layout`; answers its path.
std::string HuWriteFixtureLexicon(const std::string& name, const tools::HuLexiconLayout& layout = {});

// The UTF-8 `text` in the canonical code (the test words are all mappable).
std::string HuCanonical(const std::string& text);
// The UTF-8 `text` in Windows-1250.
std::string HuCp1250(const std::string& text);
// The UTF-16 big-endian bytes of `text`, as the route reads code page 13488.
std::string HuUtf16Be(const std::u16string& text);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_HU_LEXICON_FIXTURE_H
