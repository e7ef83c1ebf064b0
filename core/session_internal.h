// What session open and close share: the seams through which they reach
// the components they set up (the session table is in base/session.h).
#ifndef NLP_ENTRY_SESSION_INTERNAL_H
#define NLP_ENTRY_SESSION_INTERNAL_H

#include "base/session.h"

namespace nlp {

// The components that session open and close call. Tests replace single
// entries to reach failure paths; SesResetHooksForTest puts them back.
struct SesHooks {
    int (*createUserFileList)(NlpSession&) = nullptr;  // 0 success, 11 no memory
    void (*freeUserFileList)(NlpSession&) = nullptr;
    uint16_t (*createWordEngine)(NlpSession&) = nullptr;
    void (*freeWordEngine)(NlpSession&) = nullptr;
    uint16_t (*closeDictSlot)(NlpSession&, int handle) = nullptr;
};
#ifdef NLP_TEST_HOOKS
SesHooks& SesHooksForTest();
void SesResetHooksForTest();
#endif
const SesHooks& SesCurrentHooks();

}  // namespace nlp

#endif  // NLP_ENTRY_SESSION_INTERNAL_H
