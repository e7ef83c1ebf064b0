// A test that opens Hebrew dictionaries through NlpEntry (a word list with
// the speller's section appended) and asks them about words in code page
// 862.
#ifndef NLP_TESTS_MORPH_HEBREW_ENTRY_FIXTURE_H
#define NLP_TESTS_MORPH_HEBREW_ENTRY_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "dict_fixture.h"
#include "support/request_builder.h"

namespace nlp::test {

class HebrewEntryTest : public DictTest {
protected:
    static constexpr uint8_t kHebrewLanguageIndex = 17;
    static constexpr uint8_t kServedByLookups = 0x20;  // the marker of grammatical information

    // Opens a Hebrew dictionary carrying `section` (with `marker`); its
    // handle, 0 when the open fails.
    uint8_t OpenHebrew(const std::string& name, const std::vector<uint8_t>& section, uint8_t marker = 0) {
        tools::DictRecipe recipe;
        recipe.languageIndex = kHebrewLanguageIndex;
        recipe.marker = marker;
        recipe.words = {{"zz", {}}};
        tools::BuiltDictionary built = tools::BuildDictionary(recipe);
        built.AppendEngineSection(section);
        Put(name, built);
        OpenRecord record{};
        return Open(PathOf(name), &record) == NLP_RC_OK ? record.handle : 0;
    }
    // A request of `function` for `words` in code page 862 with dictionary
    // `handle`, not yet submitted.
    NlpRequest WordRequest(uint16_t function, Words& words, uint8_t handle, uint8_t* output, uint32_t size) {
        NlpRequest r = WordListRequest(function, handle_, words.records.data(), static_cast<uint16_t>(words.records.size()), {handle}, 862, 0);
        r.output = output;
        r.outputSize = size;
        return r;
    }
};

}  // namespace nlp::test

#endif  // NLP_TESTS_MORPH_HEBREW_ENTRY_FIXTURE_H
