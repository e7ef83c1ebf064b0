// The stored-phrase lookup of the abbreviation check (the phrase look-up of
// TokAbbrevLookups, stream.h): the word before a full stop, the full stop
// and the text tokens after them are looked up in the listed dictionaries
// as one phrase that grows a token at a time (AddAppendAndLookup,
// addenda/add_requests.h). Called by the sentence splitter through the
// look-ups.
#include <vector>

#include "addenda/add_requests.h"
#include "tokenise/stream.h"

namespace nlp {

uint16_t TokLookupStoredPhrase(NlpSession& session, const NlpWordRecord& word, TokenId, TokenId stop,
                               uint16_t dictCount, const uint8_t* dictIds, TokStream& stream, TokenId* phraseEnd) {
    *phraseEnd = 0;
    if (dictCount == 0 || word.text == nullptr) return NLP_RC_NOT_FOUND;
    std::vector<uint8_t> phrase(reinterpret_cast<const uint8_t*>(word.text),
                                reinterpret_cast<const uint8_t*>(word.text) + word.length);
    uint16_t result = NLP_RC_NOT_FOUND;
    for (TokenId current = stop;;) {
        bool mayEnd = false;
        const uint16_t status = AddAppendAndLookup(session, current, &phrase, dictCount, dictIds, &mayEnd);
        if (status == NLP_RC_OK) {
            // A phrase that may end a sentence may also go on: a longer one
            // is looked for.
            *phraseEnd = current;
            result = mayEnd ? kTokAbbrevCandidate : NLP_RC_OK;
            if (!mayEnd) break;
        } else if (status != NLP_RC_NOT_FOUND) {
            break;
        }
        TokenNode node{};
        TokenId next = 0;
        if (TokStreamNext(stream, current, 0, &next) != NLP_RC_OK) break;
        if (!TokLoad(session, next, &node) || node.kind != NLP_TOK_KIND_TEXT) break;
        current = next;
    }
    return result;
}

}  // namespace nlp
