// The verdicts of one proof-reading call (PrfVerifyWord): each word the
// call has verified, by its text and following character, with the status
// the verification answered and the word record as it left it. Within a
// call that asks the word engine nothing but verification a word's verdict
// depends on these alone (the dictionary list, the switches and the code
// page are the call's). The store (dict/verdict_store.h) belongs to the
// session's ProofState.
#include "dict/verdict_store.h"
#include "proof/proof_internal.h"

namespace nlp {

// What a word's verification answered and left in its record.
struct PrfVerdict {
    uint16_t status = 0;
    uint16_t recordStatus = 0;
    uint8_t recordKind = 0;
    uint8_t recordGroupFlags = 0;
    uint8_t recordReserved = 0;
};

struct PrfVerdicts : VerdictStore<PrfVerdict> {};

PrfVerdicts* PrfOpenVerdicts(ProofState& state) { return OpenVerdictStore(state.verdicts); }

void PrfFreeVerdicts(PrfVerdicts*& verdicts) { FreeVerdictStore(verdicts); }

bool PrfFindVerdict(const PrfVerdicts& v, NlpWordRecord& record, PrfVerdictProbe* probe, uint16_t* status) {
    PrfVerdict verdict;
    if (!v.Find(reinterpret_cast<const uint8_t*>(record.text), record.length, record.following, probe, &verdict)) {
        return false;
    }
    record.status = verdict.recordStatus;
    record.kind = verdict.recordKind;
    record.groupFlags = verdict.recordGroupFlags;
    record.reserved = verdict.recordReserved;
    *status = verdict.status;
    return true;
}

void PrfKeepVerdict(PrfVerdicts& v, const PrfVerdictProbe& probe, const NlpWordRecord& record, uint16_t status) {
    const PrfVerdict verdict{status, record.status, record.kind, record.groupFlags, record.reserved};
    v.Keep(probe, reinterpret_cast<const uint8_t*>(record.text), record.length, record.following, verdict);
}

}  // namespace nlp
