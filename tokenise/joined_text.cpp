// The text blocks of words joined from several tokens: NLP_TPROP_JOINED_TEXT
// spells the whole word, NLP_TPROP_LAST_PART names the part after its last kept
// hyphen and NLP_TPROP_HYPHEN_POS gives that hyphen's place. Built by the hyphen
// joiners (tokenise/join_hyphens.cpp) and the slash-compound joiner; proof-reading
// checks these spellings instead of the pieces.
#include <cstring>
#include <iterator>

#include "base/session.h"
#include "tokenise/post_process.h"
#include "tokenise/recognisers.h"
#include "tokens/token_properties.h"

namespace nlp {

namespace {

// The spelling of a joined word and where its last kept hyphen stands.
struct Spelled {
    TokBytes buffer;
    std::pmr::vector<uint8_t>& bytes = buffer.bytes;
    bool kept = false;
    uint32_t hyphenAt = 0;     // 0-based byte offset of the last kept hyphen
    uint32_t lastPartAt = 0;   // 0-based byte offset of the text after it
};

void Append(Spelled* out, const uint8_t* text, uint32_t length) {
    if (text != nullptr && length != 0) out->bytes.insert(out->bytes.end(), text, text + length);
}

void AppendHyphen(Spelled* out, const std::vector<uint8_t>& hyphen) {
    out->kept = true;
    out->hyphenAt = static_cast<uint32_t>(out->bytes.size());
    out->bytes.insert(out->bytes.end(), hyphen.begin(), hyphen.end());
    out->lastPartAt = static_cast<uint32_t>(out->bytes.size());
}

// Puts the spelling into the token area and names it by the properties.
uint16_t Record(NlpSession& session, TokenId token, const Spelled& spelled, bool spellWhole) {
    if (!spellWhole && !spelled.kept) return NLP_RC_OK;
    const auto total = static_cast<uint32_t>(spelled.bytes.size());
    // A text block's length is 16 bits.
    if ((spellWhole && total > kTokMaxBlockLength) || (spelled.kept && total - spelled.lastPartAt > kTokMaxBlockLength)) {
        return NLP_RC_FULL;
    }
    uint8_t* copy = TokAllocText(session, total);
    if (copy == nullptr) return NLP_RC_FULL;
    if (total != 0) std::memcpy(copy, spelled.bytes.data(), total);
    uint16_t flags = 0;
    uint16_t status = NLP_RC_OK;
    if (spelled.kept) {
        uintptr_t last = 0;
        status = TokMakeTextBlock(session, copy + spelled.lastPartAt,
                                  static_cast<uint16_t>(total - spelled.lastPartAt), &last);
        if (status == NLP_RC_OK) status = TokAddProperty(session, token, NLP_TPROP_LAST_PART, last, kTokAddFirst);
        if (status == NLP_RC_OK) {
            status = TokAddProperty(session, token, NLP_TPROP_HYPHEN_POS, (spelled.hyphenAt + 1) & 0xFFFF, kTokAddFirst);
        }
        flags |= NLP_TOK_FLAG_LAST_PART;
    }
    if (status == NLP_RC_OK && spellWhole) {
        uintptr_t joined = 0;
        status = TokMakeTextBlock(session, copy, static_cast<uint16_t>(total), &joined);
        if (status == NLP_RC_OK) status = TokAddProperty(session, token, NLP_TPROP_JOINED_TEXT, joined, kTokAddFirst);
        flags |= NLP_TOK_FLAG_JOINED_TEXT;
    }
    if (status != NLP_RC_OK) return status;
    TokenNode node;
    if (!TokLoad(session, token, &node)) return NLP_RC_BAD_TOKEN;
    node.flags |= flags;
    TokStore(session, token, node);
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokSetJoinedText(NlpSession& session, TokenId token, const std::vector<TokPart>& parts,
                          const std::vector<uint8_t>& hyphen, bool spellWhole) {
    Spelled spelled;
    for (const TokPart& part : parts) {
        Append(&spelled, part.text, part.length);
        if (part.groupFlags == kPartKeptHyphen) AppendHyphen(&spelled, hyphen);
    }
    return Record(session, token, spelled, spellWhole);
}

uint16_t TokSetDehyphenatedText(TokHandlerContext& context, NlpSession& session, TokenId token,
                                const std::vector<TokPart>& parts, const std::vector<uint8_t>& hyphen) {
    Spelled spelled;
    for (size_t i = 0; i < parts.size();) {
        // A run of parts joined by dropped hyphens: parts[i .. end].
        size_t end = i;
        while (end + 1 < parts.size() && parts[end].groupFlags == kPartDroppedHyphen) ++end;
        bool rebuilt = false;
        if (end > i) {
            std::vector<NlpWordRecord> records(end - i + 1);
            for (size_t k = i; k <= end; ++k) {
                NlpWordRecord& record = records[k - i];
                record.text = reinterpret_cast<const char*>(parts[k].text);
                record.length = parts[k].length;
                record.kind = 1;
                record.groupFlags = k < end ? kPartDroppedHyphen : kPartLast;
                record.following = k < end ? parts[k].following : context.fromInternal[kSymLetterZero];
            }
            std::vector<uint8_t> word;
            uint16_t status = TokDehyphenateParts(context, session, records, &word);
            if (status == NLP_RC_LOAD_NO_MEMORY || status == NLP_RC_INTERNAL) return status;
            if (status == NLP_RC_SPELLING_CHANGED) {
                spelled.bytes.insert(spelled.bytes.end(), word.begin(), word.end());
                rebuilt = true;
            }
        }
        for (size_t k = i; k <= end; ++k) {
            if (!rebuilt) Append(&spelled, parts[k].text, parts[k].length);
        }
        if (parts[end].groupFlags == kPartKeptHyphen) AppendHyphen(&spelled, hyphen);
        i = end + 1;
    }
    return Record(session, token, spelled, true);
}

namespace {

// The two properties and the flag of TokSetLastPartAfterHyphen, the text
// after the hyphen (`restLength` bytes at `address`) found, the hyphen at
// byte `hyphenAt`.
uint16_t RecordLastPart(NlpSession& session, TokenId token, const uint8_t* address, uint32_t restLength,
                        uint32_t hyphenAt) {
    uintptr_t block = 0;
    uint16_t status = TokMakeTextBlock(session, address, static_cast<uint16_t>(restLength), &block);
    if (status != NLP_RC_OK) return status;
    const TokPropertyValue properties[] = {{NLP_TPROP_LAST_PART, block}, {NLP_TPROP_HYPHEN_POS, (hyphenAt + 1) & 0xFFFF}};
    status = TokAddFirstProperties(session, token, properties, std::size(properties));
    if (status != NLP_RC_OK) return status;
    const TokenRef node = TokView::TokenOf(session, token);
    if (!node) return NLP_RC_BAD_TOKEN;
    node.setFlags(node.flags() | NLP_TOK_FLAG_LAST_PART);
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokSetLastPartAfterHyphen(NlpSession& session, TokenId token) {
    const TokenRef simple = TokView::TokenOf(session, token);
    if (simple && !simple.compound()) {
        // A simple token (a hyphenated word whose pieces ran on is one): the
        // rest lies in its own text, read in place.
        const uint8_t* own = simple.text();
        const uint32_t length = own != nullptr ? simple.length() : 0;
        TokChar mark;
        if (!TokFindLastSymbol(session, own, length, (simple.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0, kSymHyphenMinus,
                               &mark)) {
            return NLP_RC_OK;
        }
        const uint32_t after = mark.offset + mark.width;
        return RecordLastPart(session, token, own + after, length - after, mark.offset);
    }
    TokText text;
    if (!TokReadChars(session, token, &text)) return NLP_RC_BAD_TOKEN;
    size_t hyphen = text.chars.size();
    for (size_t i = text.chars.size(); i-- > 0;) {
        if (text.Symbol(i) == kSymHyphenMinus) {
            hyphen = i;
            break;
        }
    }
    if (hyphen == text.chars.size()) return NLP_RC_OK;
    const TokChar& mark = text.chars[hyphen];
    const uint32_t after = mark.offset + mark.width;

    // The text after the hyphen, in the token's own text when one component
    // holds all of it; else a copy in the token area.
    const uint8_t* address = nullptr;
    const uint32_t restLength = text.Length() - after;
    if (restLength > kTokMaxBlockLength) return NLP_RC_FULL;   // a block's length is 16 bits
    uint32_t base = 0;
    const bool read = TokForEachTextPiece(session, token, [&](TokenRef piece) {
        if (after >= base && after <= base + piece.length() && base + piece.length() == text.Length()) {
            address = piece.text() + (after - base);
        }
        base += piece.length();
    });
    if (!read) return NLP_RC_BAD_TOKEN;
    if (address == nullptr) {
        uint8_t* copy = TokAllocText(session, restLength);
        if (copy == nullptr) return NLP_RC_FULL;
        if (restLength != 0) std::memcpy(copy, text.bytes.data() + after, restLength);
        address = copy;
    }
    return RecordLastPart(session, token, address, restLength, mark.offset);
}

}  // namespace nlp
