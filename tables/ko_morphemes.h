// The Korean analyser's morpheme tables (generated into
// tables/ko_morphemes.cpp by tools/gen_ko_tables.py from
// tables/ko_morphemes.txt): verb and adjective endings, particles, and
// contracted pronoun-and-particle words with their stem and particle.
// Every string is in the internal Korean code (two bytes a Hangul syllable,
// Johab), NUL-padded to its field; the rows of each table rise strictly by
// their bytes, compared unsigned, for the analyser's binary searches.
#ifndef NLP_TABLES_KO_MORPHEMES_H
#define NLP_TABLES_KO_MORPHEMES_H

#include <cstdint>

namespace nlp {

constexpr uint16_t kKoEndingsRows = 756;
constexpr uint16_t kKoEndingWidth = 21;
constexpr uint16_t kKoParticlesRows = 413;
constexpr uint16_t kKoParticleWidth = 25;
constexpr uint16_t kKoContractionRows = 70;

extern const uint8_t kKoEndings[kKoEndingsRows][kKoEndingWidth];
extern const uint8_t kKoParticles[kKoParticlesRows][kKoParticleWidth];

// A contracted word (걸로) with the stem (것) and particle (으로) it stands for.
struct KoContractionRow {
    uint8_t word[15] = {};
    uint8_t stem[11] = {};
    uint8_t particle[11] = {};
};
static_assert(sizeof(KoContractionRow) == 37, "a contraction row is 37 bytes");

extern const KoContractionRow kKoContractions[kKoContractionRows];

}  // namespace nlp

#endif  // NLP_TABLES_KO_MORPHEMES_H
