// The morphology source (tools/hu_morphology.h) of the test lexicon
// (tests/support/hu_lexicon_fixture.h) and of the lexicon fuzz target's
// seeds (fuzz/make_hu_lexicon_seeds.cpp).
#ifndef NLP_TESTS_SUPPORT_HU_FIXTURE_MORPHOLOGY_H
#define NLP_TESTS_SUPPORT_HU_FIXTURE_MORPHOLOGY_H

namespace nlp::test {

// Source text that HuFixtureSource parses at run time, so an edit here changes the lexicon of
// every test built on it. The fourth field of a stem line is hexadecimal without a prefix, as 800A
// for Budapest. The attach lines name the class letters of the stem lines and the categories c, p,
// e and n of the inner and ending lines; classes P, L and B appear in no attach or ends line.
inline constexpr const char* kHuFixtureMorphology = R"(
stem ház N 8002
stem fa N 8002
stem alma N 8002
stem almá N 8002
stem k N 8002
stem kar N 8002
stem karó N 8002
stem hossz N 8002
stem szál N 8002
stem sakk N 8002
stem kör N 8002
stem té N 8002
stem nagy A 8003
stem kacagó A 8003
stem mesebeli A 8003
stem tudja V 0
stem ír V 0
stem meg P 8001
stem leg L 8000
stem Budapest R 800A
stem tév B 800E
stem stb. W 8012
stem öt M 8006
stem ötödik M 8006
stem húsz M 8006
stem hús M 8006
stem ezer M 8006
stem millió M 8006
stem százalék M 8006
stem else M 8006
stem tized M 8006
inner obb A 8003 c 0 0
inner ebb A 8003 c 0 0
inner ok N 8002 p 0 0
inner ak N 8002 p 0 0
inner ek N 8002 p 0 0
ending ra e 0 0
ending re e 0 0
ending ban e 0 0
ending ben e 0 0
ending öt e 0 0
ending os e 0 0
ending je e 0 0
ending ét e 0 0
ending val e 0 0
ending v e 0 0
ending szal n 0 0
ending rel n 0 0
ending del n 0 0
attach 2 NAMRW en
attach 2 A c
attach 2 NA p
ends 2 NAMRW
ends 1 V
)";

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_HU_FIXTURE_MORPHOLOGY_H
