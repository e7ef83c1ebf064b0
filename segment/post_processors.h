// The token post-processors of Chinese and Japanese sessions.
#ifndef NLP_SEGMENT_POST_PROCESSORS_H
#define NLP_SEGMENT_POST_PROCESSORS_H

#include <cstdint>

#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;

// Segments runs of Chinese tokens with the Chinese engine and re-cuts the
// chain.
uint16_t ZhPostProcessTokens(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                             const uint8_t* dictIds);

// Segments runs of Japanese tokens with the Japanese lattice and re-cuts the
// chain.
uint16_t JaPostProcessTokens(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                             const uint8_t* dictIds);

#ifdef NLP_TEST_HOOKS
// Tests: false makes the Japanese post-processor re-cut every token a
// segment at a time, by splits and property adds, instead of cutting a
// simple token along all its segments in one walk (true, the default).
// Tests compare the two.
void JaEnableFrontCutterForTest(bool enabled);
#endif

}  // namespace nlp

#endif  // NLP_SEGMENT_POST_PROCESSORS_H
