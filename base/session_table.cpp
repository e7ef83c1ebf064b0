// The process-wide session table: handle lookup, slot allocation for the
// session open and release for the close. The table grows by four slots and
// is freed with the last session.
#include "base/session.h"

#include "base/memory.h"

namespace nlp {

namespace {

NlpSession** g_table = nullptr;
uint16_t g_count = 0;

constexpr uint16_t kTableGrowth = 4;

}  // namespace

NlpSession* SesLookup(uint16_t handle) {
    if (handle == 0 || handle > g_count) return nullptr;
    return g_table[handle - 1];
}

uint16_t SesExportNotAvailable(uint16_t handle) {
    return SesLookup(handle) == nullptr ? NLP_RC_BAD_SESSION : NLP_RC_NOT_AVAILABLE;
}

uint16_t SesTableSize() { return g_count; }

uint16_t SesTakeSlot(int* index) {
    if (g_table == nullptr) {
        auto* table = static_cast<NlpSession**>(MemCalloc(kTableGrowth, sizeof(NlpSession*)));
        if (table == nullptr) return NLP_RC_NO_MEMORY;
        g_table = table;
        g_count = kTableGrowth;
    }
    for (int i = 0; i < g_count; ++i) {
        if (g_table[i] == nullptr) {
            *index = i;
            return NLP_RC_OK;
        }
    }
    if (g_count > UINT16_MAX - kTableGrowth) return NLP_RC_NO_MEMORY;
    uint16_t grown = static_cast<uint16_t>(g_count + kTableGrowth);
    auto* table = static_cast<NlpSession**>(MemRealloc(g_table, grown * sizeof(NlpSession*)));
    if (table == nullptr) return NLP_RC_NO_MEMORY;  // the old table stays
    for (int i = g_count; i < grown; ++i) table[i] = nullptr;
    *index = g_count;
    g_table = table;
    g_count = grown;
    return NLP_RC_OK;
}

void SesStoreInSlot(int index, NlpSession* session) { g_table[index] = session; }

void SesReleaseSlot(uint16_t handle) {
    if (handle == 0 || handle > g_count) return;
    g_table[handle - 1] = nullptr;
    for (int i = 0; i < g_count; ++i) {
        if (g_table[i] != nullptr) return;
    }
    MemFree(g_table);
    g_table = nullptr;
    g_count = 0;
}

}  // namespace nlp
