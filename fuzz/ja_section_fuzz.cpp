// libFuzzer target: loads arbitrary bytes as a Japanese engine section
// (segment/japanese.h) and, when they load, segments a string with it (no
// dictionaries listed: character-type runs, class transitions, trie
// patterns and empty arcs only). Byte 0 gives the string's length (at most
// 127), the next bytes are the string and the rest is the section. Built
// with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh runs it on a
// seed corpus written by fuzz/make_ja_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/session.h"
#include "nlp.h"
#include "segment/japanese.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t length = data[0] & 127;
    if (size < 1 + length) return 0;
    auto* session = static_cast<nlp::NlpSession*>(std::calloc(1, sizeof(nlp::NlpSession)));
    auto* context = static_cast<nlp::JaContext*>(std::calloc(1, sizeof(nlp::JaContext)));
    if (session == nullptr || context == nullptr) {
        std::free(session);
        std::free(context);
        return 0;
    }
    if (nlp::JaLoadData(data + 1 + length, size - 1 - length, context, session) == NLP_RC_OK) {
        uint16_t status = 0;
        for (int pass = 0; pass < 2; ++pass) {  // the second reuses what the first left
            nlp::JaFreeSegments(nlp::JaSegmentString(data + 1, static_cast<uint32_t>(length), 0, nullptr, *context,
                                                     *session, &status));
        }
    }
    nlp::JaFreeContext(context);
    std::free(session);
    return 0;
}
