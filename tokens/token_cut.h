// Cutting a simple token into pieces from its front, one piece at a time,
// each piece taking its properties as it is cut off: the road of the
// Japanese post-processor (segment/ja_post.cpp), which re-cuts a sentence's
// runs along the segments of its engine.
//
// The cutter takes the nodes that a TokSplitToken call on the rest followed
// by TokAddProperty calls on the piece take, in the same order (the new
// rest's token node at each cut, then the piece's property nodes), and
// leaves the same tokens, so that every id and every byte of the chain is
// what those calls leave. What it saves is the work they repeat on every
// piece: the rest's content class is worked out once, when the rest is
// final, instead of after every cut; a piece's property chain is extended
// where the cutter left its end instead of walked for it; nodes already
// resolved are not resolved again.
#ifndef NLP_TOKENS_TOKEN_CUT_H
#define NLP_TOKENS_TOKEN_CUT_H

#include <cstddef>
#include <cstdint>

#include "base/session.h"
#include "tokens/text_class.h"
#include "tokens/token_store.h"

namespace nlp {

class TokFrontCutter {
public:
    // `token` is the first rest. A compound token, a token with properties
    // or one that names no node leaves the cutter false: nothing is done.
    TokFrontCutter(NlpSession& session, TokenId token);
    ~TokFrontCutter() { Finish(); }
    TokFrontCutter(const TokFrontCutter&) = delete;
    TokFrontCutter& operator=(const TokFrontCutter&) = delete;

    explicit operator bool() const { return rest_ != 0; }
    // Whether the token was in a chain: each rest is then linked after the
    // piece before it.
    bool linked() const { return linked_; }

    // The token that holds the text not yet cut off, and its node as it
    // stands (its content class is not kept up while it may still be cut).
    TokenId rest() const { return rest_; }
    const TokenNode& restNode() const { return restNode_; }

    // Cuts `offset` bytes off the front of the rest, as TokSplitToken(rest(),
    // offset) does: the rest's node keeps the front and becomes the piece, a
    // new token linked after it (when the rest is in a chain) becomes the
    // rest. NLP_RC_OK; NLP_RC_SPLIT_FAILED for offset 0 or past the rest's
    // length and NLP_RC_FULL when no token node is left, with nothing changed.
    uint16_t Cut(uint32_t offset);

    // Makes the rest the piece (its content class written first when a cut
    // left it out); Cut answers NLP_RC_BAD_TOKEN afterwards.
    void TakeRest();

    // The piece that properties go to: the last cut off, or the rest taken.
    TokenId piece() const { return piece_; }
    uint16_t pieceClass() const { return pieceRef_ ? pieceRef_.contentClass() : 0; }

    // Adds a property to the piece as TokAddProperty does: at the end of its
    // chain, or (kTokAddFirst) at its head. NLP_RC_OK, NLP_RC_FULL,
    // NLP_RC_NO_MEMORY (an owned block not recorded stays the caller's),
    // NLP_RC_BAD_TOKEN when there is no piece.
    uint16_t AddProperty(uint16_t code, uintptr_t value, int mode);

    // Adds `count` properties at the end of the piece's chain, in order: the
    // nodes, taken in the same order, and the chain that as many
    // AddProperty(kTokAddLast) calls leave, with the pool resolved once
    // (tokens/token_segments.cpp). The first failure ends it, answered as
    // AddProperty answers, with the properties before it added; *added
    // tells how many were. `freshBlocks`: every owned block among the values
    // has just been allocated by the caller (none recorded yet), and is
    // recorded without the search for an entry of it.
    uint16_t AddLastProperties(const TokPropertyValue* values, size_t count, size_t* added, bool freshBlocks = false);

    // Sets flag bits on the piece.
    void AddFlags(uint16_t flags) const {
        if (pieceRef_) pieceRef_.setFlags(static_cast<uint16_t>(pieceRef_.flags() | flags));
    }

    // Writes the rest's content class when a cut left it out (the
    // destructor does it too, so that no exit leaves it out).
    void Finish();

private:
    NlpSession& session_;
    // The content classes of the pieces, with the code page's tables found
    // once for the cutter, not for every piece.
    TokClassReader classes_;
    TokenId rest_ = 0;
    TokenNode restNode_{};
    TokenRef restRef_;
    bool restClassPending_ = false;
    bool linked_ = false;
    bool taken_ = false;  // the rest is the piece: no more cuts
    TokenId piece_ = 0;
    TokenRef pieceRef_;
    TokenId pieceLast_ = 0;  // the last property of the piece's chain; 0: none
};

}  // namespace nlp

#endif  // NLP_TOKENS_TOKEN_CUT_H
