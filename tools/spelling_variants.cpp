// The variant spellings of make_dictionary (spelling_variants.h).
#include "tools/spelling_variants.h"

#include <iterator>
#include <string_view>

#include "dict/dict_format.h"

namespace nlp::tools {

namespace {

struct SpellingPair {
    std::string_view a;
    std::string_view b;
};

// The spellings American and British English write differently, in
// either direction: one place of a word respelt.
constexpr SpellingPair kEnglishPairs[] = {
    {"or", "our"},      // color, colour
    {"er", "re"},       // center, centre
    {"ize", "ise"},     // realize, realise
    {"yze", "yse"},     // analyze, analyse
    {"og", "ogue"},     // catalog, catalogue
    {"ense", "ence"},   // defense, defence
    {"led", "lled"},    // traveled, travelled
    {"ling", "lling"},  // traveling, travelling
    {"ler", "ller"},    // traveler, traveller
    {"lment", "llment"},  // fulfillment, fulfilment
    {"lful", "llful"},  // skillful, skilful
    {"gment", "gement"},  // judgment, judgement
    {"e", "ae"},        // anemia, anaemia
    {"e", "oe"},        // fetus, foetus
    {"ow", "ough"},     // plow, plough
};

bool Respells(const std::unordered_set<std::string>& main, const std::string& word, std::string_view from,
              std::string_view to) {
    for (size_t at = word.find(from); at != std::string::npos; at = word.find(from, at + 1)) {
        std::string respelt = word;
        respelt.replace(at, from.size(), to);
        if (main.count(respelt) != 0) return true;
    }
    return false;
}

}  // namespace

bool HasSpellingPairs(uint8_t languageIndex) {
    return languageIndex == lang::kUsEnglish || languageIndex == lang::kUkEnglish ||
           languageIndex == lang::kAustralianEnglish;
}

std::vector<std::string> SpellingVariants(const std::unordered_set<std::string>& main,
                                          const std::vector<std::string>& candidates, uint8_t languageIndex) {
    std::vector<std::string> variants;
    if (!HasSpellingPairs(languageIndex)) return variants;
    std::unordered_set<std::string> taken;
    for (const std::string& word : candidates) {
        // names are left out: their spellings are their own
        if (word.empty() || word[0] < 'a' || word[0] > 'z' || main.count(word) != 0 || taken.count(word) != 0) continue;
        for (const SpellingPair& pair : kEnglishPairs) {
            if (Respells(main, word, pair.a, pair.b) || Respells(main, word, pair.b, pair.a)) {
                variants.push_back(word);
                taken.insert(word);
                break;
            }
        }
    }
    return variants;
}

}  // namespace nlp::tools
