// The front cutter of tokens/token_cut.h: a simple token cut into pieces
// from its front, each piece given its properties as it is cut off.
#include "tokens/token_cut.h"

#include <algorithm>

#include "tokens/token_store_internal.h"

namespace nlp {

namespace {

// The token node TokAllocNode takes: from the fresh bytes in line while no
// freed node waits in the active area's pool (the road of every cut), else
// through TokAllocNode itself.
[[gnu::always_inline]] inline TokenId TakeTokenNode(NlpSession& session) {
    TokenId id = 0;
    uint8_t* at = nullptr;
    switch (tokstore::TakeFreshNodeInLine(session, kPoolTokens, &id, &at)) {
        case tokstore::FreshNode::kTaken:
            return id;
        case tokstore::FreshNode::kFull:
            return 0;
        default:
            return TokAllocNode(session, kPoolTokens);
    }
}

}  // namespace

TokFrontCutter::TokFrontCutter(NlpSession& session, TokenId token) : session_(session), classes_(session) {
    const TokView view(session);
    const TokenRef ref = view.Token(token);
    if (!ref || ref.kind() == NLP_TOK_KIND_END || ref.compound() || ref.firstProperty() != 0) return;
    rest_ = token;
    restRef_ = ref;
    restNode_ = ref.Decode();
    linked_ = tokstore::InChain(view, token, ref);
}

uint16_t TokFrontCutter::Cut(uint32_t offset) {
    if (rest_ == 0 || taken_) return NLP_RC_BAD_TOKEN;
    if (offset == 0 || offset > restNode_.length) return NLP_RC_SPLIT_FAILED;
    const TokenId second = TakeTokenNode(session_);
    const TokenRef secondRef = second != 0 ? TokView::TokenOf(session_, second) : TokenRef();
    if (!secondRef) return NLP_RC_FULL;
    const TokenId after = linked_ ? restNode_.next : TokenId{0};
    // The rest's content class is written when it is final (Finish).
    const TokenNode tail{restNode_.kind,
                         restNode_.trailingBlanks,
                         linked_ ? rest_ : TokenId{0},
                         after,
                         restNode_.text != nullptr ? restNode_.text + offset : nullptr,
                         static_cast<uint16_t>(restNode_.length - offset),
                         0,
                         restNode_.flags,
                         0};
    TokenNode front = restNode_;
    front.length = static_cast<uint16_t>(offset);
    front.trailingBlanks = 0;
    if (linked_) front.next = second;
    front.contentClass = classes_.TextClass(front.text, front.length, front.flags);
    restRef_.Encode(front);
    secondRef.Encode(tail);
    if (linked_) {
        const TokenRef next = TokView::TokenOf(session_, after);
        if (next) next.setPrev(second);
    }
    piece_ = rest_;
    pieceRef_ = restRef_;
    pieceLast_ = 0;
    rest_ = second;
    restRef_ = secondRef;
    restNode_ = tail;
    restClassPending_ = true;
    return NLP_RC_OK;
}

void TokFrontCutter::TakeRest() {
    if (rest_ == 0 || taken_) return;
    Finish();
    taken_ = true;
    piece_ = rest_;
    pieceRef_ = restRef_;
    pieceLast_ = 0;
}

uint16_t TokFrontCutter::AddProperty(uint16_t code, uintptr_t value, int mode) {
    if (!pieceRef_) return NLP_RC_BAD_TOKEN;
    // A simple token has no component links: the first place is the head.
    const bool head = mode == kTokAddFirst || pieceLast_ == 0;
    const TokenId next = head ? pieceRef_.firstProperty() : TokenId{0};
    TokenId id = 0;
    const uint16_t status = TokMakePropertyInLine(session_, code, value, &id, next);
    if (status != NLP_RC_OK) return status;
    if (head) {
        pieceRef_.setFirstProperty(id);
        if (pieceLast_ == 0) pieceLast_ = id;
    } else {
        TokView::PropertyOf(session_, pieceLast_).setNext(id);
        pieceLast_ = id;
    }
    return NLP_RC_OK;
}

void TokFrontCutter::Finish() {
    if (!restClassPending_) return;
    restClassPending_ = false;
    restNode_.contentClass = classes_.TextClass(restNode_.text, restNode_.length, restNode_.flags);
    restRef_.setContentClass(restNode_.contentClass);
}

}  // namespace nlp
