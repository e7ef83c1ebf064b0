// What the session modules share among themselves: table slots and the
// seams through which session open reaches the components it sets up.
#ifndef NLP_ENTRY_SESSION_INTERNAL_H
#define NLP_ENTRY_SESSION_INTERNAL_H

#include "base/session.h"

namespace nlp {

// Finds the lowest empty table slot, growing the table by four when every
// slot is taken. Answers NLP_RC_OK with the slot index, or NLP_RC_NO_MEMORY.
uint16_t SesTakeSlot(int* index);
void SesStoreInSlot(int index, NlpSession* session);
// Empties the slot of `handle`; frees the table when every slot is empty.
void SesReleaseSlot(uint16_t handle);

// The components that session open and close call. Tests replace single
// entries to reach failure paths; SesResetHooksForTest puts them back.
struct SesHooks {
    int (*createUserFileList)(NlpSession&);      // 0 success, 11 no memory
    void (*freeUserFileList)(NlpSession&);
    uint16_t (*createWordEngine)(NlpSession&);
    void (*freeWordEngine)(NlpSession&);
    uint16_t (*closeDictSlot)(NlpSession&, int handle);
};
SesHooks& SesHooksForTest();
void SesResetHooksForTest();
const SesHooks& SesCurrentHooks();

}  // namespace nlp

#endif  // NLP_ENTRY_SESSION_INTERNAL_H
