// Proof-reading results as text for tests. See proof_results.h.
#include "support/proof_results.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>

#include "base/bytes.h"
#include "tokens/token_store.h"
#include "tokens/token_properties.h"
#include "nlp.h"
#include "support/request_builder.h"

namespace nlp::test {

namespace {

// Renders proof-reading result tokens as short strings, so that tests can compare whole chains.
// DescribeResults follows the token links and has DescribeResult print each token: first its own
// span, then its property records in chain order. RecordSize supplies the distance from a record's
// start to its text, which for word and base-form records depends on whether the extension is
// present. ProofBufferFor stands apart from that walk and only estimates an output size.
uint32_t RecordSize(uint16_t code, bool extended) {
    switch (code) {
        case NLP_TPROP_RESULT_WORD:
            return extended ? sizeof(NlpProofWord) : offsetof(NlpProofWord, extension);
        case NLP_TPROP_RESULT_BASE_FORM:
        case NLP_TPROP_RESULT_RELATED:
            return extended ? sizeof(NlpProofBaseForm) : offsetof(NlpProofBaseForm, extension);
        case NLP_TPROP_RESULT_SENTENCE:
            return sizeof(NlpProofSentence);
        default:
            return sizeof(NlpProofText);
    }
}

}  // namespace

std::string DescribeResult(uint16_t handle, uint16_t token, bool extended) {
    uint16_t kind = 0;
    NlpGetTokenType(handle, token, &kind);
    uintptr_t address = 0;
    uint16_t length = 0;
    NlpGetStringAddr(handle, token, &address);
    NlpGetTokenLen(handle, token, 255, &length);
    std::string out = std::to_string(kind) + ":" + std::string(reinterpret_cast<const char*>(address), length);
    ForEachProperty(handle, token, [&](uint16_t code, uintptr_t value) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(value);
        const uint32_t size = RecordSize(code, extended);
        char buffer[64];
        // A sentence record starts with its number, not with a text pointer, so it has to leave
        // before the pointer is read and checked below.
        if (code == NLP_TPROP_RESULT_SENTENCE) {
            out += " N" + std::to_string(get32le(r));
            return;
        }
        const uint8_t* text = reinterpret_cast<const uint8_t*>(getPtr(r));
        // A failed expectation marks the test but does not stop the walk, so the remaining records
        // still appear in the output.
        EXPECT_EQ(text, r + size) << "record " << std::hex << code << " of " << out;
        uint8_t textLength = 0;
        switch (code) {
            case NLP_TPROP_RESULT_WORD: {
                const uint8_t* p = r + offsetof(NlpProofWord, position);
                const uint8_t flags = r[offsetof(NlpProofWord, flags)];
                // Either of the two top flag bits, or both low bits together, selects the four
                // separate part bytes; otherwise the same four bytes are read as one little-endian
                // word number. Flags 0x03 or 0x40 print Wp, while 0x01 prints W#.
                if ((flags & 0xC0) != 0 || (flags & 3) == 3) {
                    std::snprintf(buffer, sizeof buffer, " Wp%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
                } else {
                    std::snprintf(buffer, sizeof buffer, " W#%u", get32le(p));
                }
                out += buffer;
                std::snprintf(buffer, sizeof buffer, " f%02x c%02x", flags, r[offsetof(NlpProofWord, wordClass)]);
                out += buffer;
                if (extended) {
                    std::snprintf(buffer, sizeof buffer, " x%02x", r[offsetof(NlpProofWord, extension)]);
                    out += buffer;
                }
                textLength = r[offsetof(NlpProofWord, length)];
                break;
            }
            case NLP_TPROP_RESULT_BASE_FORM:
            case NLP_TPROP_RESULT_RELATED:
                std::snprintf(buffer, sizeof buffer, " %c c%02x", code == NLP_TPROP_RESULT_RELATED ? 'R' : 'B',
                              r[offsetof(NlpProofBaseForm, wordClass)]);
                out += buffer;
                textLength = r[offsetof(NlpProofBaseForm, length)];
                break;
            default:
                out += code == NLP_TPROP_RESULT_SPELLING ? " S" : " I";
                textLength = r[offsetof(NlpProofText, length)];
                break;
        }
        // The record's own length bounds the copy, so zero bytes inside the text, as in UCS-2, are
        // kept.
        out += " \"" + std::string(reinterpret_cast<const char*>(text), textLength) + "\"";
    });
    return out;
}

uint32_t ProofBufferFor(uint32_t results) {
    constexpr uint32_t kShortText = 8;
    // Budgets one token node, one property node, one full word record and 10 bytes for text per
    // result. Longer words or tokens with several records use this up sooner.
    return static_cast<uint32_t>(sizeof(TokenPoolHeader) +
                                 results * (sizeof(TokenNodeLayout) + sizeof(PropertyNodeLayout) +
                                            sizeof(NlpProofWord) + kShortText + 2));
}

std::vector<std::string> DescribeResults(uint16_t handle, uint16_t first, bool extended) {
    std::vector<std::string> out;
    // Token 0 ends the chain. The limit of 1000 stops a chain that links back to itself, so a
    // longer list comes back cut off.
    for (uint16_t token = first; token != 0 && out.size() < 1000;) {
        out.push_back(DescribeResult(handle, token, extended));
        uint16_t next = 0;
        if (NlpGetNextToken(handle, token, &next) != NLP_RC_OK) break;
        token = next;
    }
    return out;
}

}  // namespace nlp::test
