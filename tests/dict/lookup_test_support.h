// The fixture of the lookup and transformation tests: a session with one
// built dictionary open, and the session's word engine set up by hand for
// one work word (the way an operation's driver and work-word builder leave
// it), so that the lookup routines can be called directly.
#ifndef NLP_TESTS_DICT_LOOKUP_TEST_SUPPORT_H
#define NLP_TESTS_DICT_LOOKUP_TEST_SUPPORT_H

#include <string>

#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict_fixture.h"

namespace nlp::test {

class LookupTest : public DictTest {
protected:
    void TearDown() override;

    // Builds and opens a dictionary; handle_of_built_ names its slot.
    tools::BuiltDictionary OpenBuilt(const tools::DictRecipe& recipe);
    void OpenBuilt(const tools::BuiltDictionary& built);
    void CloseBuilt();

    EngineRequest& Request();
    WordEngine& Engine();

    // Makes `spelling` the work word (folded, with its case pattern) for a
    // lookup in the open dictionary, with the engine's status word set to
    // `statusWord` and the mode and transformation words cleared.
    void SetWord(const std::string& spelling, uint32_t statusWord = kStQuiet);
    // An exact lookup of `spelling` (in `descriptor` when given); answers
    // the found bit.
    bool Lookup(const std::string& spelling, DictDescriptor* descriptor = nullptr);
    bool Found();

    uint8_t handle_of_built_ = 0;
    uint8_t list_[1] = {};
};

// Appends an engine section that marks an engine as present (its data one
// block after the section).
void AppendEngineSection(tools::BuiltDictionary& built);

}  // namespace nlp::test

#endif  // NLP_TESTS_DICT_LOOKUP_TEST_SUPPORT_H
