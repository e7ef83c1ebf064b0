// The process-wide session table: handle lookup, slot allocation for the
// session open and release for the close. The table grows by four slots and
// is freed with the last session. One mutex guards it: sessions open, close
// and are looked up on any thread. Every accessor call looks its session up,
// so each thread keeps its last lookup and takes the mutex only when another
// handle is asked for or a session has closed since.
#include "base/session.h"

#include <atomic>
#include <mutex>

#include "base/memory.h"

namespace nlp {

namespace {

std::mutex g_tableMutex;  // guards the two below
NlpSession** g_table = nullptr;
uint16_t g_count = 0;

constexpr uint16_t kTableGrowth = 4;


// The lowest empty slot, after making the table or growing it by four when
// every slot is taken; -1 when memory runs out (the old table stays). The
// caller holds the mutex.
int FreeSlot() {
    if (g_table == nullptr) {
        auto* table = static_cast<NlpSession**>(MemCalloc(kTableGrowth, sizeof(NlpSession*)));
        if (table == nullptr) return -1;
        g_table = table;
        g_count = kTableGrowth;
    }
    for (int i = 0; i < g_count; ++i) {
        if (g_table[i] == nullptr) return i;
    }
    if (g_count > UINT16_MAX - kTableGrowth) return -1;
    uint16_t grown = static_cast<uint16_t>(g_count + kTableGrowth);
    auto* table = static_cast<NlpSession**>(MemRealloc(g_table, grown * sizeof(NlpSession*)));
    if (table == nullptr) return -1;
    for (int i = g_count; i < grown; ++i) table[i] = nullptr;
    const int index = g_count;
    g_table = table;
    g_count = grown;
    return index;
}

}  // namespace

const TokenArea kNoTokenArea{};

namespace sestable {

// Counts the closes: a thread's last lookup stands while the count is the
// one it was made under (a slot that held a session changes only when that
// session closes).
std::atomic<uint64_t> g_sessionCloses{0};
constinit thread_local LastLookup t_lastLookup [[gnu::tls_model("initial-exec")]];

NlpSession* LookupLocked(uint16_t handle) {
    const std::lock_guard<std::mutex> guard(g_tableMutex);
    if (handle == 0 || handle > g_count) return nullptr;
    NlpSession* session = g_table[handle - 1];
    if (session != nullptr) {
        t_lastLookup = LastLookup{.handle = handle, .session = session,
                                  .closes = g_sessionCloses.load(std::memory_order_relaxed)};
    }
    return session;
}

}  // namespace sestable

uint16_t SesTableSize() {
    const std::lock_guard<std::mutex> guard(g_tableMutex);
    return g_count;
}

uint16_t SesPrepareSlot() {
    const std::lock_guard<std::mutex> guard(g_tableMutex);
    return FreeSlot() >= 0 ? NLP_RC_OK : NLP_RC_NO_MEMORY;
}

uint16_t SesTakeSlot(NlpSession* session, int* index) {
    const std::lock_guard<std::mutex> guard(g_tableMutex);
    const int free = FreeSlot();
    if (free < 0) return NLP_RC_NO_MEMORY;
    g_table[free] = session;
    *index = free;
    return NLP_RC_OK;
}

void SesReleaseSlot(uint16_t handle) {
    const std::lock_guard<std::mutex> guard(g_tableMutex);
    if (handle == 0 || handle > g_count) return;
    g_table[handle - 1] = nullptr;
    sestable::g_sessionCloses.fetch_add(1, std::memory_order_release);
    for (int i = 0; i < g_count; ++i) {
        if (g_table[i] != nullptr) return;
    }
    MemFree(g_table);
    g_table = nullptr;
    g_count = 0;
}

}  // namespace nlp
