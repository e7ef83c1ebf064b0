// Whether this run requires the real-data tests' data (require_data.h).
#include "support/require_data.h"

#include <cstdlib>
#include <cstring>

namespace nlp::test {

bool DataRequired() {
    const char* value = std::getenv("NLP_REQUIRE_DATA");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace nlp::test
