// How tools/hspell_to_lexicon folds hspell's forms into the Hebrew
// speller's paradigm entries: an entry of a noun, verb or object-suffix
// class stands for every form that its class's checker makes of it, so one
// entry replaces a paradigm's worth of plain ones.
//
// The checker itself is the judge (EntryJudge): a word is made by an entry
// when the speller's entry check, run on that one entry as the lookup runs
// it for the word without prefix letters, accepts it. ChooseParadigms
// takes hspell's lemmas one by one and, among the entries whose text is one
// of the lemma's shortest forms, keeps the one that makes most of the
// lemma's forms not yet made, as long as it makes few words that hspell
// does not list (at most one for every four forms it makes, tried on the
// endings the checkers know); the forms no entry makes stay plain entries.
#ifndef NLP_TOOLS_HSPELL_PARADIGMS_H
#define NLP_TOOLS_HSPELL_PARADIGMS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace nlp::tools {

using HeWord = std::vector<uint8_t>;  // CP862 letters, final forms as written

// Runs the speller's entry check on a single entry.
class EntryJudge {
public:
    EntryJudge();
    ~EntryJudge();
    EntryJudge(const EntryJudge&) = delete;
    EntryJudge& operator=(const EntryJudge&) = delete;
    // True when the entry (HebrewEntryBytes) of a word with first letter
    // `first` makes `word` (2 to 19 letters) with no prefix letters.
    bool Makes(const std::vector<uint8_t>& entry, uint8_t first, const HeWord& word);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One paradigm entry: its text, class, lemma (formKind 1 when it differs)
// and the forms it makes.
struct ParadigmEntry {
    HeWord text;
    uint8_t classCode = 0;
    HeWord lemma;
    std::vector<size_t> forms;  // indexes into the form list
};

struct ParadigmStats {
    size_t entries = 0;
    size_t formsMade = 0;   // forms that a paradigm entry stands for
    size_t plainForms = 0;  // forms left as plain entries
    size_t strays = 0;      // words the entries make that hspell does not list (of those tried)
};

// forms: hspell's forms; lemmas[i]: the lemma form indexes of form i.
// made[i] := true for the forms a chosen entry makes.
std::vector<ParadigmEntry> ChooseParadigms(const std::vector<HeWord>& forms,
                                           const std::vector<std::vector<size_t>>& lemmas,
                                           std::vector<bool>* made, ParadigmStats* stats);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HSPELL_PARADIGMS_H
