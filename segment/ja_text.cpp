// Japanese texts longer than a string: cut into pieces at a punctuation
// mark and each piece segmented as a string (ja_lattice.cpp); the fold of
// full-width Latin letters.
// Module qomzcj0a.
#include <cstring>

#include "nlp.h"
#include "segment/japanese.h"
#include "text/lead_bytes.h"

namespace nlp {
namespace {

uint32_t CharacterCount(const uint8_t* text, uint32_t length) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++n) i += kShiftJis.IsLead(text[i]) && i + 1 < length ? 2 : 1;
    return n;
}

// JaCutPiece; with `force` a text shorter than the limit is cut as well.
const uint8_t* CutPiece(const uint8_t* text, uint32_t length, uint8_t* piece, uint32_t limit, bool force,
                        uint32_t* pieceLength, uint32_t* restLength) {
    if (length < limit && !force) {
        std::memcpy(piece, text, length);
        piece[length] = 0;
        *pieceLength = length;
        *restLength = 0;
        return nullptr;
    }
    static constexpr uint16_t kMarks[] = {0x8141, 0xA4,   0x2C,   0x8143, 0xA3,   0x8176, 0x29,  0x816A,
                                          0x8178, 0x22,   0x8168, 0xFA57, 0x27,   0x8166, 0xFA56};
    const uint32_t startIndex = ((limit & ~1u) - 4) / 2;
    // The characters up to the start index, with where each ends.
    uint16_t codes[kJaPieceLimit];
    uint32_t ends[kJaPieceLimit];
    uint32_t count = 0;
    for (uint32_t i = 0; i < length && count <= startIndex && count < kJaPieceLimit;) {
        const uint32_t width = kShiftJis.IsLead(text[i]) && i + 1 < length ? 2 : 1;
        codes[count] = width == 2 ? static_cast<uint16_t>(text[i] << 8 | text[i + 1]) : text[i];
        i += width;
        ends[count++] = i;
    }
    uint32_t cut = count - 1;
    bool found = false;
    for (uint16_t mark : kMarks) {
        for (uint32_t k = count; k-- > 0;) {
            if (codes[k] == mark) {
                cut = k;
                found = true;
                break;
            }
        }
        if (found) break;
    }
    const uint32_t bytes = ends[cut];
    std::memcpy(piece, text, bytes);
    piece[bytes] = 0;
    *pieceLength = bytes;
    *restLength = length - bytes;
    return *restLength > 0 ? text + bytes : nullptr;
}

}  // namespace

const uint8_t* JaCutPiece(const uint8_t* text, uint32_t length, uint8_t* piece, uint32_t limit,
                          uint32_t* pieceLength, uint32_t* restLength) {
    return CutPiece(text, length, piece, limit, false, pieceLength, restLength);
}

JaSegment* JaSegmentText(const uint8_t* text, uint32_t length, uint16_t dictCount, const uint8_t* dictIds,
                         JaContext& c, NlpSession& session, uint16_t* status) {
    // A text of one-byte characters can hold more characters than a string
    // may: it is cut as a longer one is (one of no more bytes than a string
    // has characters cannot, and is not counted).
    if (length < kJaPieceLimit && (length <= kJaMaxChars || CharacterCount(text, length) <= kJaMaxChars)) {
        return JaSegmentString(text, length, dictCount, dictIds, c, session, status);
    }
    JaSegment* head = nullptr;
    JaSegment** tail = &head;
    uint8_t piece[kJaPieceLimit + 1];
    const uint8_t* rest = text;
    uint32_t restLength = length;
    while (rest != nullptr && restLength > 0) {
        uint32_t pieceLength = 0, left = 0;
        const bool force = CharacterCount(rest, restLength) > kJaMaxChars;
        const uint8_t* next = CutPiece(rest, restLength, piece, kJaPieceLimit, force, &pieceLength, &left);
        JaSegment* chain = JaSegmentString(piece, pieceLength, dictCount, dictIds, c, session, status);
        if (*status != NLP_RC_OK) {
            JaFreeSegments(c, head);
            return nullptr;
        }
        *tail = chain;
        while (*tail != nullptr) tail = &(*tail)->next;
        rest = next;
        restLength = left;
    }
    *status = NLP_RC_OK;
    return head;
}

void JaFoldFullWidth(uint8_t* text, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        if (kShiftJis.IsLead(text[i]) && i + 1 < length) {
            if (text[i] == 0x82 && text[i + 1] >= 0x81 && text[i + 1] <= 0x9A) text[i + 1] -= 33;
            i += 2;
        } else {
            ++i;
        }
    }
}

}  // namespace nlp
