// Request blocks and sessions for tests.
#ifndef NLP_TESTS_SUPPORT_REQUEST_BUILDER_H
#define NLP_TESTS_SUPPORT_REQUEST_BUILDER_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nlp.h"

namespace nlp::test {

// A zeroed request for `function` on session `handle`.
NlpRequest MakeRequest(uint16_t function, uint16_t handle = 0);

// A request for `function` on session `handle` over the `count` word
// records at `words`, a word list in code page `codePage` and language
// `languageId`, with the dictionaries `dicts`, writing into `output` when
// one is given.
NlpRequest WordListRequest(uint16_t function, uint16_t handle, NlpWordRecord* words, uint16_t count,
                           const std::vector<uint8_t>& dicts, uint16_t codePage, uint16_t languageId,
                           std::vector<uint8_t>* output = nullptr);

// Opens a session through NlpEntry; answers its handle (0 on failure).
uint16_t OpenSession();

// Closes session `handle` through NlpEntry; answers the status.
uint16_t CloseSession(uint16_t handle);

// Submits `request` through NlpEntry; answers the status.
uint16_t Submit(NlpRequest& request);

// Code 0x103 on `text` (one text record in code page `codePage`, language
// `languageId`, dictionary `dict`) on session `handle`, into
// `output` (8192 bytes when it is empty; `text` and `output` must outlive
// the walk): the chain's first token; *status := the request's answer.
uint16_t TokenChain(uint16_t handle, const std::string& text, uint16_t codePage, uint16_t languageId, uint8_t dict,
                    std::vector<uint8_t>* output, uint16_t* status);

// The texts of the tokens code 0x103 makes of `text` (one text record in
// code page `codePage`, language `languageId`, dictionary `dict`) on session
// `handle`, in chain order, empty texts left out (at most 4096 tokens);
// *status := the request's answer.
std::vector<std::string> TokenTexts(uint16_t handle, const std::string& text, uint16_t codePage, uint16_t languageId,
                                    uint8_t dict, uint16_t* status);

// Calls visit(code, value) for each property of `token` on session
// `handle`, in chain order, as a host walks them with the accessors.
template <typename Visit>
void ForEachProperty(uint16_t handle, uint16_t token, Visit visit) {
    uint16_t property = 0;
    for (uint16_t status = NlpGetFirstProperty(handle, token, 0, &property); status == NLP_RC_OK;
         status = NlpGetNextProperty(handle, property, 0, &property)) {
        uint16_t code = 0;
        uintptr_t value = 0;
        NlpGetPval(handle, property, &code, &value);
        visit(code, value);
    }
}

// What a host reads of a token's own fields with the accessors.
struct ChainToken {
    uint16_t id{}, kind{}, length{}, blanks{}, content{}, flags{};
    uintptr_t address{};
    bool operator==(const ChainToken&) const = default;
};

inline ChainToken ReadChainToken(uint16_t handle, uint16_t token) {
    ChainToken t{};
    t.id = token;
    NlpGetTokenType(handle, token, &t.kind);
    NlpGetTokenLen(handle, token, 255, &t.length);
    NlpGetNumTrail(handle, token, &t.blanks);
    NlpGetContent(handle, token, &t.content);
    NlpGetStringFlag(handle, token, &t.flags);
    NlpGetStringAddr(handle, token, &t.address);
    return t;
}

// Selects the UCS-2 code page and `languageId` for session `handle` by a
// proof-reading request without text; answers whether the request was
// validated (and refused for want of text) and the code page is current.
bool SelectUcs2Language(uint16_t handle, uint16_t languageId);

// Points the library's named mutexes at a lock directory of this test
// process, so that test processes running side by side never wait for each
// other's session opens.
void UsePrivateLockDirectory();

// Removes `path` (a file or a directory with what it holds) when the test
// program ends.
void RemoveWhenTheProgramEnds(const std::string& path);

// A test with one open session, closed again at the end. Restores the
// library's test hooks on both sides.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    uint16_t handle_ = 0;
};

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_REQUEST_BUILDER_H
