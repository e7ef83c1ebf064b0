// What the two token-store files share: a token's property chain read into
// lists, the kind filter of the text operations, and the link helpers that
// joins and splits are made of. Not for use outside the token store.
#ifndef NLP_TOKENS_TOKEN_STORE_INTERNAL_H
#define NLP_TOKENS_TOKEN_STORE_INTERNAL_H

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tokens/token_store.h"

namespace nlp::tokstore {

// A bound on the nodes of one chain: more steps than nodes fit in a pool
// mean a cycle.
uint32_t MaxNodes();

// A token's property chain: the component links with their components (only
// a compound token has any), then every other property.
struct Chain {
    std::vector<TokenId> links;
    std::vector<TokenId> components;
    std::vector<TokenId> others;
};

// False when the token or a node of its chain cannot be resolved, or the
// chain does not end.
bool ReadChain(const NlpSession& session, TokenId token, Chain* chain);

// Makes `ids` the token's property chain, in this order.
bool WriteChain(NlpSession& session, TokenId token, const std::vector<TokenId>& ids);

std::vector<TokenId> Concat(std::initializer_list<const std::vector<TokenId>*> parts);

// A new component link to `component`: NLP_RC_OK or NLP_RC_FULL.
uint16_t MakeLink(NlpSession& session, TokenId component, TokenId* out);
void SetLink(NlpSession& session, TokenId link, TokenId component);

// Put a node back on its free list, leaving whatever it pointed to alone.
void FreeNodeOnly(NlpSession& session, TokenId token);
void FreeLinkOnly(NlpSession& session, TokenId link);

// Takes the token out of its chain (when it is in one) and clears its links.
void DetachFromChain(NlpSession& session, TokenId token);
// `token` takes the chain place of `old` (when old is in a chain); old's
// links are cleared.
void TakePlace(NlpSession& session, TokenId old, TokenId token);
bool IsLinkedInChain(const NlpSession& session, TokenId token);

// Which components a kind filter takes, in text order: 255 all, 254 text
// only, 1 text and the shift characters after a text component, any other
// value that kind.
class KindFilter {
public:
    explicit KindFilter(uint32_t filter) : filter_(filter) {}
    bool Takes(uint16_t kind) {
        bool take;
        if (filter_ == NLP_KIND_FILTER_ALL) {
            take = true;
        } else if (filter_ == NLP_KIND_FILTER_TEXT) {
            take = kind == NLP_TOK_KIND_TEXT;
        } else if (filter_ == NLP_TOK_KIND_TEXT) {
            take = kind == NLP_TOK_KIND_TEXT || (kind == NLP_TOK_KIND_SHIFT && seenText_);
        } else {
            take = kind == filter_;
        }
        if (kind == NLP_TOK_KIND_TEXT) seenText_ = true;
        return take;
    }

private:
    uint32_t filter_ = 0;
    bool seenText_ = false;
};

}  // namespace nlp::tokstore

#endif  // NLP_TOKENS_TOKEN_STORE_INTERNAL_H
