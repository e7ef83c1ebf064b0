// Blocks for NLP_TPROP_OWNED_BLOCK properties that a post-processor makes
// for every segment (the Japanese segment names, segment/ja_post.cpp), taken
// from a small arena of the session's, one per token area, instead of the
// heap. A host sees what an owned block always was: the property's value
// points at a block that lives at least until its node is freed. An arena
// block lives on until its area's pool is laid out again or the session
// closes, when the arena is emptied whole; freeing its node frees nothing.
// The arena is bounded: a block it cannot hold is a heap block, owned and
// freed as any other (tokens/token_pool.cpp).
#ifndef NLP_TOKENS_TOKEN_BLOCKS_H
#define NLP_TOKENS_TOKEN_BLOCKS_H

#include <cstddef>

#include "base/session.h"

namespace nlp {

// A block of `bytes` for a property about to be made in the active area;
// null when there is no memory. The caller hands it to the property or,
// when no node takes it over, back to TokGiveBackBlock.
void* TokTakeBlock(NlpSession& session, size_t bytes);

// A block from TokTakeBlock that no property took over.
void TokGiveBackBlock(NlpSession& session, void* block);

// Whether `block` lies in an arena: a property that owns it needs no entry
// in the session's record of owned blocks.
bool TokIsArenaBlock(const NlpSession& session, const void* block);

}  // namespace nlp

#endif  // NLP_TOKENS_TOKEN_BLOCKS_H
