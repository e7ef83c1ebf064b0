// The engines the lookup services call, as built. Only the tests replace
// them (NLP_TEST_HOOKS); in the shipped library the table is read-only.
#include "base/test_hooks.h"
#include "dict/ana_seams.h"
#include "services/lookup_services.h"

namespace nlp {

namespace {

constexpr AnaComponents kBuilt{KoServeCjkWord, ZhServeSegments, ZhServeRelated};
NLP_TEST_WRITABLE AnaComponents g_calls = kBuilt;

}  // namespace

const AnaComponents& AnaEngineCalls() { return g_calls; }

#ifdef NLP_TEST_HOOKS
void AnaSetKoreanAnalyser(AnaKoreanAnalyser analyser) { g_calls.korean = analyser != nullptr ? analyser : kBuilt.korean; }
void AnaSetChineseSegmenter(AnaChineseSegmenter segmenter) {
    g_calls.segmenter = segmenter != nullptr ? segmenter : kBuilt.segmenter;
}
void AnaSetChineseRelated(AnaChineseRelated related) {
    g_calls.chineseRelated = related != nullptr ? related : kBuilt.chineseRelated;
}
void AnaResetComponentsForTest() {
    g_calls = kBuilt;
    AnaSetStoredDataReader(nullptr);
}
#endif

}  // namespace nlp
