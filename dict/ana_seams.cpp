// The stored data of user-dictionary words for the word services
// (ana_seams.h): read through the user dictionaries' operations; the tests
// may put a reader of their own in their place.
#include "dict/ana_seams.h"

#include <atomic>

namespace nlp {

#ifdef NLP_TEST_HOOKS
namespace {

std::atomic<AnaStoredDataReader> g_testReader{nullptr};

}  // namespace

void AnaSetStoredDataReader(AnaStoredDataReader reader) { g_testReader.store(reader, std::memory_order_release); }
#endif

uint16_t AnaReadStoredData(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                           AnaStoredData* out) {
    *out = AnaStoredData{};
#ifdef NLP_TEST_HOOKS
    if (const AnaStoredDataReader reader = g_testReader.load(std::memory_order_acquire); reader != nullptr) {
        return reader(session, slot, word, length, out);
    }
#endif
    return kUserWordOps.readStoredData(session, slot, word, length, out);
}

}  // namespace nlp
