// libFuzzer target: loads arbitrary bytes as a Japanese engine section
// (segment/japanese.h) and, when they load, segments a string with it (no
// dictionaries listed: character-type runs, class transitions, trie
// patterns and empty arcs only), from the section's tables alone and then
// through its index: the two answers must be the same. Byte 0 gives the
// string's length (at most 127), the next bytes are the string and the
// rest is the section. Built with NLP_FUZZ (clang, ASan and UBSan);
// scripts/test-all.sh runs it on a seed corpus written by
// fuzz/make_ja_seeds.cpp. Each segment's name must be as long as it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/session.h"
#include "nlp.h"
#include "segment/japanese.h"

namespace {

// The segments of a chain, freed, and the status, as one text.
std::string Answer(nlp::JaContext& context, nlp::JaSegment* chain, uint16_t status) {
    std::string out = std::to_string(status);
    for (nlp::JaSegment* s = chain; s != nullptr; s = s->next) {
        if (s->nameLength != std::strlen(s->name)) __builtin_trap();  // the copy of a name takes its length
        out += '|';
        out += s->text;
        out += '/';
        out += s->name;
        out += '/' + std::to_string(s->number) + '/' + std::to_string(s->flag);
    }
    nlp::JaFreeSegments(context, chain);
    return out;
}

}  // namespace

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
        std::vector<std::string> answers;
        for (int indexed = 0; indexed < 2; ++indexed) {
            if (indexed == 1 && !nlp::JaBuildIndex(*context)) break;
            for (int pass = 0; pass < 2; ++pass) {  // the second reuses what the first left
                uint16_t status = 0;
                nlp::JaSegment* chain = nlp::JaSegmentString(data + 1, static_cast<uint32_t>(length), 0, nullptr,
                                                             *context, *session, &status);
                answers.push_back(Answer(*context, chain, status));
            }
        }
        if (answers.size() == 4 && (answers[2] != answers[0] || answers[3] != answers[1])) __builtin_trap();
    }
    nlp::JaFreeContext(context);
    std::free(session);
    return 0;
}
