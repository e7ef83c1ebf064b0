// The two-byte form of token texts and the join of a token range into the
// session's text buffer (two_byte_text.h), for the Japanese engine.
#include "tokens/two_byte_text.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "nlp.h"
#include "tables/codepage_tables.h"
#include "tokens/token_store.h"
#include "tokens/token_store_internal.h"

namespace nlp {

const uint16_t kJaHalfToFullKana[64] = {
    0x0000, 0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3,
    0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1,
    0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB,
    0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2,
    0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

namespace {

constexpr uint16_t kVoicedKana[] = {
    0x82AA, 0x82AC, 0x82AE, 0x82B0, 0x82B2, 0x82B4, 0x82B6, 0x82B8, 0x82BA, 0x82BC, 0x82BE, 0x82C0, 0x82C3,
    0x82C5, 0x82C7, 0x82CE, 0x82D1, 0x82D4, 0x82D7, 0x82DA, 0x82CF, 0x82D2, 0x82D5, 0x82D8, 0x82DB, 0x834B,
    0x834D, 0x834F, 0x8351, 0x8353, 0x8355, 0x8357, 0x8359, 0x835B, 0x835D, 0x835F, 0x8361, 0x8364, 0x8366,
    0x8368, 0x836F, 0x8372, 0x8375, 0x8378, 0x837B, 0x8370, 0x8373, 0x8376, 0x8379, 0x837C, 0x8394,
};

constexpr uint16_t kTwoByteBlank = 0x8140;
constexpr uint16_t kKatakanaU = 0x8345;   // its voiced form is 0x8394
constexpr uint16_t kUcs2Multiplication = 215;
constexpr uint16_t kUcs2HalfWidthFirst = 0xFF60;
constexpr uint16_t kUcs2HalfWidthLast = 0xFF9F;

// A code through a two-level pair table (null: the code as it is).
uint16_t ThroughPairs(const uint8_t* table, uint16_t code) {
    if (table == nullptr) return code;
    const uint8_t* row = table + 256 + 512 * static_cast<size_t>(table[code >> 8]);
    const uint8_t* entry = row + 2 * static_cast<size_t>(code & 0xFF);
    return static_cast<uint16_t>(entry[0] << 8 | entry[1]);
}

// Where the two-byte codes of a piece go: room the caller made for them
// (at most two bytes for every byte of the piece, and for every blank).
struct TwoByteOut {
    uint8_t* at = nullptr;

    void Put(uint16_t code) {
        if (code < 0x100) code = kTwoByteBlank;  // no two-byte form
        at[0] = static_cast<uint8_t>(code >> 8);
        at[1] = static_cast<uint8_t>(code & 0xFF);
        at += 2;
    }
};

// The kana a letter and a sound mark make; the letter when they make none.
uint16_t WithSoundMark(uint16_t letter, bool semiVoiced) {
    if (!semiVoiced && letter == kKatakanaU) return 0x8394;
    const uint16_t combined = static_cast<uint16_t>(letter + (semiVoiced ? 2 : 1));
    return TokIsVoicedKana(combined) ? combined : letter;
}

const DoubleByteCodePage* Page932() {
    for (size_t i = 0; i < kDoubleByteCodePageCount; ++i) {
        if (kDoubleByteCodePages[i].ccsid == 932) return &kDoubleByteCodePages[i];
    }
    return nullptr;
}

void SingleBytes(const CodePageSlot& page, const TokenNode& piece, TwoByteOut* out) {
    const auto* byteToDouble = static_cast<const uint16_t*>(page.leadByteData[0]);
    for (uint32_t i = 0; i < piece.length; ++i) {
        const uint8_t b = piece.text[i];
        const uint16_t symbol = page.symbolTable != nullptr ? page.symbolTable[b] : 0;
        if (symbol == kSymbolVoicedMark || symbol == kSymbolSemiVoicedMark) continue;  // taken with its letter
        uint16_t code = ThroughPairs(page.pairToInternal, byteToDouble != nullptr ? byteToDouble[b] : 0);
        if (i + 1 < piece.length && page.symbolTable != nullptr) {
            const uint16_t mark = page.symbolTable[piece.text[i + 1]];
            if (mark == kSymbolVoicedMark || mark == kSymbolSemiVoicedMark) {
                code = WithSoundMark(code, mark == kSymbolSemiVoicedMark);
            }
        }
        out->Put(code);
    }
}

void Ucs2Text(const CodePageSlot& page, const TokenNode& piece, TwoByteOut* out) {
    const DoubleByteCodePage* sjis = Page932();
    for (uint32_t i = 0; i + 1 < piece.length; i += 2) {
        const uint16_t c = static_cast<uint16_t>(piece.text[i] << 8 | piece.text[i + 1]);
        if (c == kUcs2VoicedMark || c == kUcs2SemiVoicedMark) continue;
        uint16_t code;
        if (c < 256 && c != kUcs2Multiplication) {
            code = sjis != nullptr ? sjis->byteToDouble[c] : 0;
        } else {
            const uint16_t wide =
                c >= kUcs2HalfWidthFirst && c <= kUcs2HalfWidthLast ? kJaHalfToFullKana[c - kUcs2HalfWidthFirst] : c;
            code = ThroughPairs(page.pairToInternal, wide);
            if (i + 3 < piece.length) {
                const uint16_t mark = static_cast<uint16_t>(piece.text[i + 2] << 8 | piece.text[i + 3]);
                if (mark == kUcs2VoicedMark || mark == kUcs2SemiVoicedMark) {
                    code = WithSoundMark(code, mark == kUcs2SemiVoicedMark);
                }
            }
        }
        out->Put(code);
    }
}

}  // namespace

bool TokIsVoicedKana(uint16_t code) {
    for (uint16_t k : kVoicedKana) {
        if (k == code) return true;
    }
    return false;
}

namespace {

// Puts a piece's two-byte codes, blanks after it left out.
void PutPiece(const CodePageSlot& page, bool ucs2, const TokenNode& piece, TwoByteOut* to) {
    if (ucs2) {
        Ucs2Text(page, piece, to);
    } else if ((piece.flags & NLP_TOK_FLAG_TWO_BYTE) != 0) {
        for (uint32_t i = 0; i + 1 < piece.length; i += 2) {
            to->Put(ThroughPairs(page.pairToInternal, static_cast<uint16_t>(piece.text[i] << 8 | piece.text[i + 1])));
        }
    } else {
        SingleBytes(page, piece, to);
    }
}

// TokTextToTwoByte with the pieces read into `pieces`.
uint16_t TextToTwoByte(const NlpSession& session, TokenId token, uint32_t kindFilter, std::vector<TokenNode>& pieces,
                       std::vector<uint8_t>* out) {
    if (!TokTextPieces(session, token, kindFilter, &pieces)) return NLP_RC_BAD_TOKEN;
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr) return NLP_RC_OK;
    const bool ucs2 = page->codePage == NLP_CCSID_UCS2;
    // Room for the most the pieces can give, cut back to what they gave.
    size_t room = 0;
    for (const TokenNode& piece : pieces) room += 2 * (static_cast<size_t>(piece.length) + piece.trailingBlanks);
    const size_t begin = out->size();
    out->resize(begin + room);
    TwoByteOut to{out->data() + begin};
    for (size_t p = 0; p < pieces.size(); ++p) {
        const TokenNode& piece = pieces[p];
        if (piece.text == nullptr) continue;
        PutPiece(*page, ucs2, piece, &to);
        if (pieces.size() > 1 && p + 1 < pieces.size()) {
            for (uint16_t b = 0; b < piece.trailingBlanks; ++b) to.Put(kTwoByteBlank);
        }
    }
    out->resize(static_cast<size_t>(to.at - out->data()));
    return NLP_RC_OK;
}

// The bytes a join gathers: a run of usual length in the frame's own
// bytes, a longer one on the heap.
class JoinBytes {
public:
    JoinBytes() = default;
    JoinBytes(const JoinBytes&) = delete;
    JoinBytes& operator=(const JoinBytes&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    // Where `room` more bytes may go; null when no memory is left.
    uint8_t* Room(size_t room) {
        if (room > capacity_ - size_) {
            const size_t want = std::max(size_ + room, 2 * capacity_);
            auto* grown = static_cast<uint8_t*>(MemAlloc(want));
            if (grown == nullptr) return nullptr;
            std::memcpy(grown, data_, size_);
            MemFree(heap_);
            heap_ = grown;
            data_ = grown;
            capacity_ = want;
        }
        return data_ + size_;
    }
    void EndAt(const uint8_t* end) { size_ = static_cast<size_t>(end - data_); }

    ~JoinBytes() {
        if (heap_ != nullptr) MemFree(heap_);
    }

private:
    uint8_t local_[256] = {};
    uint8_t* heap_ = nullptr;
    uint8_t* data_ = local_;
    size_t size_ = 0;
    size_t capacity_ = sizeof(local_);
};

// Appends the two-byte form of a text token (TextToTwoByte's) to `out`,
// walking its pieces as they lie.
uint16_t JoinTokenText(const TokView& view, const CodePageSlot* page, TokenId token, JoinBytes* out) {
    const bool ucs2 = page != nullptr && page->codePage == NLP_CCSID_UCS2;
    // The blanks after a piece are put when another piece follows.
    uint16_t pendingBlanks = 0;
    bool roomLeft = true;
    const bool read = tokstore::ForEachPiece(view, token, NLP_KIND_FILTER_TEXT, [&](TokenRef ref) {
        if (page == nullptr || !roomLeft) return;
        const TokenNode piece = ref.Decode();
        const uint32_t length = piece.text != nullptr ? piece.length : 0;
        uint8_t* at = out->Room(2 * (static_cast<size_t>(pendingBlanks) + length));
        if (at == nullptr) {
            roomLeft = false;
            return;
        }
        TwoByteOut to{at};
        for (uint16_t b = 0; b < pendingBlanks; ++b) to.Put(kTwoByteBlank);
        // A piece without text gives nothing, nor do the blanks after it.
        if (piece.text != nullptr) PutPiece(*page, ucs2, piece, &to);
        out->EndAt(to.at);
        pendingBlanks = piece.text != nullptr ? piece.trailingBlanks : 0;
    });
    if (!read) return NLP_RC_BAD_TOKEN;
    return roomLeft ? NLP_RC_OK : NLP_RC_NO_MEMORY;
}

}  // namespace

uint16_t TokTextToTwoByte(const NlpSession& session, TokenId token, uint32_t kindFilter, std::vector<uint8_t>* out) {
    std::vector<TokenNode> pieces;
    return TextToTwoByte(session, token, kindFilter, pieces, out);
}

uint16_t TokJoinRangeText(NlpSession& session, TokenId first, TokenId last) {
    if (first == 0) return NLP_RC_NO_FIRST_TOKEN;
    if (last == 0) return NLP_RC_NO_LAST_TOKEN;
    SesTextBuffer* buffer = session.textBuffer;
    if (buffer == nullptr) return NLP_RC_NO_MEMORY;
    const TokView view(session);
    JoinBytes joined;
    size_t extra = 0;
    for (TokenId t = first;;) {
        TokenNode node;
        if (!TokLoad(session, t, &node)) return NLP_RC_BAD_TOKEN;
        if (node.kind == NLP_TOK_KIND_TEXT) {
            const uint16_t status = JoinTokenText(view, session.currentCodePage, t, &joined);
            if (status != NLP_RC_OK) return status;
        } else if (node.kind >= NLP_TOK_KIND_BREAK && node.kind <= NLP_TOK_KIND_MARKER_6) {
            extra += 2;
        }
        if (node.trailingBlanks != 0) extra += 2;
        if (t == last) break;
        TokenId next = 0;
        if (TokGetNext(session, t, &next) != NLP_RC_OK) break;  // the chain ended first
        t = next;
    }
    const size_t need = joined.size() + extra + 2;
    if (need > UINT32_MAX) return NLP_RC_NO_MEMORY;
    if (need > buffer->capacity) {
        auto* grown = static_cast<uint8_t*>(MemRealloc(buffer->buffer, need));
        if (grown == nullptr) return NLP_RC_NO_MEMORY;
        buffer->buffer = grown;
        buffer->capacity = static_cast<uint32_t>(need);
    }
    std::memset(buffer->buffer, 0, buffer->capacity);
    if (joined.size() != 0) std::memcpy(buffer->buffer, joined.data(), joined.size());
    buffer->used = static_cast<uint32_t>(joined.size());
    return NLP_RC_OK;
}

}  // namespace nlp
