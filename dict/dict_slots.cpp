// The session's dictionary slots. Closing a slot releases what it holds and
// zeroes it. Nothing can be loaded into a slot yet, so a slot holds no data
// of its own to release.
#include <cstring>

#include "core/session.h"
#include "dict/dictionary.h"

namespace nlp {

uint16_t DicCloseSlot(NlpSession& session, int handle) {
    if (handle < 1 || handle > kMaxDicts) return NLP_RC_BAD_DICT;
    DictSlot& slot = session.dicts[handle - 1];
    if ((slot.open & kSlotOpen) == 0) return NLP_RC_BAD_DICT;
    std::memset(&slot, 0, sizeof slot);
    return NLP_RC_OK;
}

}  // namespace nlp
