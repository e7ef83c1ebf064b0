// The grammatical-dictionary writer (grammar_builder.h): paradigms and
// words in, a compiled dictionary with its word list and grammar sections
// out.
#include "tools/grammar_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include <unistd.h>

#include "base/bytes.h"
#include "dict/ana_analyse.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "nlp.h"
#include "tables/codepage_tables.h"
#include "tables/lookup_tables.h"
#include "tools/grammar_sections.h"

namespace nlp::tools {

namespace {

constexpr uint8_t kCodeSeparator = 28;
// AppendRelated puts this code twice before the text of an annotation, and kFieldCode once before
// the text of a field.
constexpr uint8_t kAnnotationCode = 3;
constexpr uint8_t kFieldCode = 25;
constexpr uint8_t kCodeBlank = 191;

using Codes_t = std::vector<uint8_t>;

constexpr uint16_t kCheckCodePage = 850;
// A request counts its words in 16 bits, so a batch must stay below 65536 forms.
constexpr size_t kCheckBatch = 500;
// Round numbers run from 0 to this value, so Build lays the entries out at most nine times before
// it gives up.
constexpr int kMaxLayoutRounds = 8;

// The ending-list forms that the word-list search of the library does not
// reach in `built` (a form sorts past a block boundary after words that
// lie between it and its entry): each is verified through NlpEntry in a
// session of its own.
std::set<Codes_t> Unreached(const BuiltDictionary& built, const std::vector<Codes_t>& forms) {
    std::set<Codes_t> unreached;
    if (forms.empty()) return unreached;
    // The inverse of the code page's symbol table, from internal code to byte. The bytes are
    // walked downwards, so where several bytes share a symbol the lowest one is written last and
    // wins; a symbol of 256 or more has no internal code and is passed over.
    uint8_t toByte[256] = {};
    for (size_t i = 0; i < kSingleByteCodePageCount; ++i) {
        if (kSingleByteCodePages[i].ccsid != kCheckCodePage) continue;
        for (int b = 255; b >= 0; --b) {
            const uint16_t symbol = kSingleByteCodePages[i].symbols[b];
            if (symbol < 256) toByte[symbol] = static_cast<uint8_t>(b);
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nlp-grammar-XXXXXX";
    // mkstemp replaces the six X characters in place, so from here on path holds the real name.
    // The descriptor is closed at once because Write and the library both take the file by name.
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("no temporary file for the layout check");
    close(fd);
    if (!built.Write(path)) throw std::runtime_error("cannot write " + path);
    NlpRequest r{};
    r.function = NLP_FN_OPEN_SESSION;
    NlpEntry(&r);
    // The handle ties the later requests to this session, and each path below that ends the check
    // closes it.
    const uint16_t session = r.handle;
    uint8_t record[64] = {};
    r = NlpRequest{};
    r.function = NLP_FN_OPEN_DICT;
    r.handle = session;
    r.codePage = kCheckCodePage;
    r.fileName = path.c_str();
    r.output = record;
    r.outputSize = sizeof record;
    NlpEntry(&r);
    const bool opened = r.status == NLP_RC_OK;
    // The file goes whether or not the open succeeded; the verify requests name the dictionary by
    // session and record, not by path.
    std::remove(path.c_str());
    if (!opened) {
        r.function = NLP_FN_CLOSE_SESSION;
        NlpEntry(&r);
        throw std::runtime_error("the layout check cannot open the dictionary: status " + std::to_string(r.status));
    }
    // With 1200 forms this makes three requests, of 500, 500 and 200 words.
    for (size_t at = 0; at < forms.size(); at += kCheckBatch) {
        const size_t n = std::min(kCheckBatch, forms.size() - at);
        // Both vectors get their full size before any pointer is taken: the records point into the
        // strings through c_str, so a string must not grow or move once its record is filled.
        std::vector<std::string> texts(n);
        std::vector<NlpWordRecord> words(n);
        for (size_t i = 0; i < n; ++i) {
            for (uint8_t c : forms[at + i]) texts[i] += static_cast<char>(toByte[c]);
            words[i] = NlpWordRecord{};
            words[i].text = texts[i].c_str();
            words[i].length = static_cast<uint16_t>(texts[i].size());
            words[i].following = ' ';
        }
        NlpRequest v{};
        v.function = NLP_FN_VERIFY;
        v.handle = session;
        v.codePage = kCheckCodePage;
        v.inputForm = NLP_FORM_WORD_LIST;
        v.verifySwitch = 1;
        v.dictCount = 1;
        // The first byte that the open request wrote to its output is what selects the dictionary
        // here.
        v.dicts[0] = record[0];
        v.words = words.data();
        v.wordCount = static_cast<uint16_t>(n);
        NlpEntry(&v);
        for (size_t i = 0; i < n; ++i) {
            // A form of fewer than two codes counts as unreached whatever status it got, so Build
            // makes it an entry of its own.
            if (words[i].status != NLP_RC_OK || forms[at + i].size() < 2) unreached.insert(forms[at + i]);
        }
    }
    r = NlpRequest{};
    r.function = NLP_FN_CLOSE_SESSION;
    r.handle = session;
    NlpEntry(&r);
    return unreached;
}

// The codes that end the literal part of an ending. Literal stops at the first of them, and
// Generate starts to carry out operations there.
bool IsClassCode(uint8_t c) {
    return c == cc::kPrefix0 || c == cc::kPrefix1 || c == cc::kSplit || c == cc::kDouble || c == cc::kLinkLetters ||
           c == cc::kPrefixRules || c == cc::kRuleList || c == cc::kVowel;
}
// Generate gives up on an ending with one of these codes in its literal part, because they do not
// stand for one fixed letter.
bool IsVariable(uint8_t c) { return std::find(std::begin(cc::kVariables), std::end(cc::kVariables), c) != std::end(cc::kVariables); }

uint8_t Fold(uint8_t c) { return kCaseFold[c]; }

// The letter codes of a text: its words, blanks as code 191.
Codes_t TextCodes(const std::string& text) {
    Codes_t codes;
    size_t at = 0;
    // The bound is inclusive so that an empty last word is still visited: "ab cd" gives the codes
    // of ab, 191 and the codes of cd, while "ab " gives those of ab and a final 191. An empty text
    // gives no codes.
    while (at <= text.size()) {
        const size_t blank = std::min(text.find(' ', at), text.size());
        const Codes_t word = Codes(text.substr(at, blank - at));
        codes.insert(codes.end(), word.begin(), word.end());
        if (blank < text.size()) codes.push_back(kCodeBlank);
        at = blank + 1;
    }
    return codes;
}

// The literal part of an ending and whether it holds only what this writer
// generates.
Codes_t Literal(const GrammarEnding& e) {
    // Trailing zeros are dropped as well, so the empty ending, stored as the single code 0, has a
    // literal part of length 0.
    Codes_t lit;
    for (uint8_t c : e) {
        if (IsClassCode(c)) break;
        lit.push_back(c);
    }
    while (!lit.empty() && lit.back() == 0) lit.pop_back();
    return lit;
}

// Generates one form: stem + literal part, then the class codes this writer
// knows (prefixes, doubling, vowel change). False for forms it leaves out.
bool Generate(const Codes_t& stem, const GrammarEnding& e, const std::vector<uint16_t>& positions, Codes_t* form) {
    // An ending that begins with the separator gives no form; Endings refuses such an ending
    // altogether when more codes follow.
    if (!e.empty() && e[0] == kCodeSeparator) return false;
    *form = stem;
    size_t i = 0;
    for (; i < e.size() && !IsClassCode(e[i]); ++i) {
        if (IsVariable(e[i])) return false;
        form->push_back(e[i]);
    }
    while (!form->empty() && form->back() == 0) form->pop_back();
    // The first position of the reference serves both operations below: it is the index where a
    // prefix goes in and the index of the code to double. Without positions it is 0.
    const size_t p1 = positions.empty() ? 0 : positions[0];
    while (i < e.size()) {
        const uint8_t c = e[i++];
        if (c == cc::kPrefix0 || c == cc::kPrefix1) {
            // A prefix may go in at the very end of the form, so a position equal to the size is
            // accepted; doubling needs a code at the position and refuses it.
            if (p1 > form->size()) return false;
            const uint8_t* prefix = kAnaPrefixes[c == cc::kPrefix1 ? 1 : 0];
            form->insert(form->begin() + static_cast<long>(p1), prefix, prefix + kAnaPrefixLength);
        } else if (c == cc::kDouble) {
            if (p1 >= form->size()) return false;
            // The literal part is already appended, so the position counts in the whole form. With
            // stem run, literal ing and position 2, runing becomes running: code 2 is the n, and
            // its copy goes in at index 3.
            form->insert(form->begin() + static_cast<long>(p1) + 1, (*form)[p1]);
        } else if (c == cc::kVowel) {
            if (i >= e.size()) return false;
            const uint8_t b = e[i++];
            // The byte after the vowel code is an index from 0, or from kFromEnd upwards a
            // distance back from the end: 255 addresses the last code, as in a form of four codes,
            // where 4 - (256 - 255) is 3.
            const long at = b >= cc::kFromEnd ? static_cast<long>(form->size()) - (256 - b) : b;
            if (at < 0 || at >= static_cast<long>(form->size())) return false;
            uint8_t& code = (*form)[static_cast<size_t>(at)];
            // The vowel map is indexed by folded codes, so the case is noted first and put back
            // afterwards. A code beyond the map stays as it is, and the form still counts as
            // generated.
            const bool capital = code != Fold(code);
            const uint8_t folded = Fold(code);
            if (folded < kAnaVowelMapSize) {
                const uint8_t mapped = kAnaVowelMapGenerate[folded];
                code = capital ? kCaseInverse[mapped] : mapped;
            }
        } else {
            return false;  // split, link letters, global rules: not generated here
        }
    }
    // A zero code left inside the form, an empty form or one longer than kMaxWordCodes is refused
    // here, after the operations, since they change the length.
    return std::find(form->begin(), form->end(), 0) == form->end() && !form->empty() && form->size() <= kMaxWordCodes;
}

// One way to analyse a word: a rule set (numbered from 1), the ordinal of the matching ending, and
// the positions its class codes work at. Positions take part in both comparisons, so references
// that differ only there remain separate members of a RefSet.
struct Ref {
    uint16_t ruleSet = 0;
    uint16_t ordinal = 0;
    std::vector<uint16_t> positions;
    bool operator<(const Ref& o) const {
        return std::tie(ruleSet, ordinal, positions) < std::tie(o.ruleSet, o.ordinal, o.positions);
    }
    bool operator==(const Ref& o) const {
        return ruleSet == o.ruleSet && ordinal == o.ordinal && positions == o.positions;
    }
};
using RefSet = std::set<Ref>;

// The senses run one ahead of the forms: senses[0] belongs to the word itself and senses[k + 1] to
// forms[k], so the two vectors must grow together.
struct Entry {
    Codes_t word;
    std::vector<Codes_t> forms;  // ending-list forms, in sense order
    std::vector<RefSet> senses;  // sense 0, then one per form
};

// Turns a recipe into a dictionary. Lay decides which forms are entries and which stay in ending
// lists; Number then ties the entries to the file order, and the append methods write the sections
// from those numbers. Lay must not run again after Number, because numbered_ points into entries_.
// The recipe is held by reference and has to outlive the builder.
class Builder {
public:
    explicit Builder(const GrammarRecipe& recipe) : r_(recipe) {
        // Class numbers start at 1, as the class records of the rule sets count them; paradigm
        // numbers start at 0, and RefOf adds the 1. When a name occurs twice, the later one takes
        // the index.
        for (size_t i = 0; i < r_.classes.size(); ++i) classIndex_[r_.classes[i].name] = static_cast<uint16_t>(i + 1);
        for (size_t i = 0; i < r_.paradigms.size(); ++i) paradigmIndex_[r_.paradigms[i].name] = static_cast<uint16_t>(i);
    }

    BuiltDictionary Build() {
        // The forms the search does not reach in an ending list become
        // entries of their own, until the layout holds none.
        BuiltDictionary built;
        // A layout can be judged only once it is built, so each round lays out, builds and checks.
        // Every unreached form joins standalone_, which never shrinks, and the next Lay makes it
        // an entry; this may shift block boundaries and put other forms out of reach, hence the
        // repetition.
        for (int round = 0;; ++round) {
            Lay();
            // A fresh copy in each round: it starts with the words of the plain list, if there are
            // any, and the entries of this round are added to them without those of the round
            // before.
            DictRecipe layout = r_.layout;
            layout.marker |= kDictMarkerGrammar;
            if (!r_.related.empty()) layout.marker |= kDictMarkerRelated;
            std::vector<Codes_t> listed;
            for (const auto& [key, e] : entries_) {
                WordEntry w{Spelling(e.word.data(), e.word.size()), {}};
                for (const Codes_t& f : e.forms) {
                    w.forms.push_back(Spelling(f.data(), f.size()));
                    listed.push_back(f);
                }
                layout.words.push_back(w);
            }
            built = BuildDictionary(layout);
            const std::set<Codes_t> unreached = Unreached(built, listed);
            if (unreached.empty()) break;
            if (round == kMaxLayoutRounds) throw std::runtime_error("the ending-list layout does not settle");
            standalone_.insert(unreached.begin(), unreached.end());
        }
        // The numbering has to come before the sections: they need the entry numbers, the first
        // entry with references and the numbers of the global and the empty rule set.
        Number(built);
        AppendParadigms(built);
        AppendHits(built);
        AppendPositions(built);
        AppendRelated(built);
        if (!r_.spellingRules.empty()) built.Set16(hdr::kV10Section, built.AppendBlocks(r_.spellingRules));
        return built;
    }

    std::vector<std::vector<std::string>> Forms(const std::string& word, const GrammarReference& ref) const {
        std::vector<std::vector<std::string>> out;
        // The outer list keeps one element for each cell of the paradigm; a cell whose endings are
        // all left out by Generate gives an empty inner list, so cell numbers stay aligned.
        for (const std::vector<Codes_t>& cell : CellForms(Codes(word), ref)) {
            std::vector<std::string> forms;
            for (const Codes_t& f : cell) forms.push_back(Spelling(f.data(), f.size()));
            out.push_back(forms);
        }
        return out;
    }

private:
    const GrammarParadigm& ParadigmOf(const GrammarReference& ref) const {
        auto it = paradigmIndex_.find(ref.paradigm);
        if (it == paradigmIndex_.end()) throw std::invalid_argument("no paradigm " + ref.paradigm);
        return r_.paradigms[it->second];
    }

    // Finds the stem by taking the first ending of cell 1 off the word, then applies each ending
    // of the paradigm to that stem. With y as that first ending, city gives the stem cit, and an
    // ending ies gives cities.
    std::vector<std::vector<Codes_t>> CellForms(const Codes_t& word, const GrammarReference& ref,
                                                Codes_t* stemOut = nullptr) const {
        const GrammarParadigm& p = ParadigmOf(ref);
        if (p.cells.empty() || p.cells[0].empty()) throw std::invalid_argument("a paradigm without cell 1");
        const GrammarEnding& first = p.cells[0][0];
        // The stem is found by cutting literal codes off the end, which cannot undo a prefix, a
        // doubling or a vowel change.
        if (std::any_of(first.begin(), first.end(), IsClassCode)) {
            throw std::invalid_argument("the first ending of cell 1 takes no class codes: " + p.name);
        }
        const Codes_t lit = Literal(first);
        // The length is tested first, so the backward comparison cannot run past the start of the
        // word. Case is ignored in the match, but the stem is cut from the word itself and keeps
        // its capitals.
        if (lit.size() > word.size() || !std::equal(lit.rbegin(), lit.rend(), word.rbegin(),
                                                     [](uint8_t a, uint8_t b) { return Fold(a) == Fold(b); })) {
            throw std::invalid_argument("a word its paradigm's cell 1 does not give: " + Spelling(word.data(), word.size()) +
                                        " in " + p.name);
        }
        const Codes_t stem(word.begin(), word.end() - static_cast<long>(lit.size()));
        if (stemOut != nullptr) *stemOut = stem;
        std::vector<std::vector<Codes_t>> out;
        for (const std::vector<GrammarEnding>& cell : p.cells) {
            std::vector<Codes_t> forms;
            for (const GrammarEnding& e : cell) {
                Codes_t f;
                if (Generate(stem, e, ref.positions, &f)) forms.push_back(f);
            }
            out.push_back(forms);
        }
        return out;
    }

    Ref RefOf(const GrammarReference& ref, uint16_t ordinal) const {
        // Rule sets are numbered in the order of the paradigms, from 1; AppendParadigms must write
        // them in that same order.
        return Ref{static_cast<uint16_t>(paradigmIndex_.at(ref.paradigm) + 1), ordinal, ref.positions};
    }

    // The form ordinal that makes the analysis of `form` find `stem`: the
    // analysis takes the ordinal-th ending that matches (from 0), so each
    // ending before the right one that matches the form as well counts.
    uint16_t OrdinalFor(const GrammarReference& ref, const Codes_t& form, const Codes_t& stem) {
        // The stored order of the endings decides the ordinal, so it comes from Endings, as it
        // does for the section itself. It is cached by paradigm because Lay asks for each form
        // again in every round.
        const uint16_t index = paradigmIndex_.at(ref.paradigm);
        auto cached = storedEndings_.find(index);
        if (cached == storedEndings_.end()) {
            std::vector<std::vector<uint16_t>> rules;
            cached = storedEndings_.emplace(index, Endings(r_.paradigms[index], &rules)).first;
        }
        const std::vector<uint8_t>& flat = cached->second;
        AnaRecord record{};
        record.position1 = ref.positions.size() > 0 ? ref.positions[0] : 0;
        record.position2 = ref.positions.size() > 1 ? ref.positions[1] : 0;
        const AnaContext context{nullptr, nullptr};
        uint16_t matches = 0;
        // Each ending is preceded by its length: with lengths 2 and 3 the steps go from 0 to 3 to
        // 7.
        for (size_t at = 0; at < flat.size(); at += 1u + flat[at]) {
            record.matched = 0;
            record.ordinalCountdown = 0;
            if (!AnaMatchEnding(context, record, flat.data() + at, form.data(), static_cast<uint32_t>(form.size()))) {
                continue;
            }
            // A match that leaves another stem is a competing analysis that comes up first, so it
            // is counted and passed over. If two such endings precede the right one, the ordinal
            // is 2.
            if (record.stemLength == stem.size() &&
                std::equal(stem.begin(), stem.end(), record.stem, [](uint8_t a, uint8_t b) { return Fold(a) == Fold(b); })) {
                return matches;
            }
            ++matches;
        }
        return 0;
    }

    // Whether the word-list search for `form` meets the entry `word` and
    // expands its ending list: the form is not shorter and begins with the
    // word's first K + 1 codes (the codes the search compares).
    bool Reachable(const Codes_t& word, const Codes_t& form) const {
        // With keys of 8 codes up to nine codes are compared, so a word of nine codes or fewer
        // must be a whole prefix of the form, case aside. A form such as better fails for good at
        // the first code.
        const size_t head = std::min<size_t>(word.size(), size_t{r_.layout.keyLength} + 1);
        if (form.size() < word.size()) return false;
        for (size_t i = 0; i < head; ++i) {
            if (Fold(word[i]) != Fold(form[i])) return false;
        }
        return true;
    }

    // The entries: words, their ending-list forms and the references of
    // each sense.
    void Lay() {
        // Words that are spelled alike share one entry, with the references of all of them merged
        // into one set.
        std::map<Codes_t, RefSet> lemmaRefs;
        std::vector<Codes_t> order;
        for (const GrammarWord& w : r_.words) {
            const Codes_t codes = Codes(w.word);
            if (lemmaRefs.find(codes) == lemmaRefs.end()) order.push_back(codes);
            RefSet& refs = lemmaRefs[codes];
            for (const GrammarReference& ref : w.references) {
                Codes_t stem;
                // Called for the stem and for its checks; the forms themselves are collected in
                // the pass below.
                CellForms(codes, ref, &stem);
                // An ordinal given in the recipe wins; 0 means that it is worked out from the word
                // and its stem.
                refs.insert(RefOf(ref, ref.ordinal != 0 ? ref.ordinal : OrdinalFor(ref, codes, stem)));
            }
        }
        // Every form and the words that give it.
        std::map<Codes_t, std::map<Codes_t, RefSet>> owners;
        for (const GrammarWord& w : r_.words) {
            const Codes_t codes = Codes(w.word);
            for (const GrammarReference& ref : w.references) {
                Codes_t stem;
                for (const std::vector<Codes_t>& cell : CellForms(codes, ref, &stem)) {
                    for (const Codes_t& f : cell) {
                        // A form equal to the word is left out, since sense 0 of the entry covers
                        // it. The ordinal depends on the form and the stem and not on the cell, so
                        // a form that several cells of one reference give adds a single member to
                        // the set.
                        if (f != codes) owners[f][codes].insert(RefOf(ref, OrdinalFor(ref, f, stem)));
                    }
                }
            }
        }
        // Lay runs once a round, so the results of the last round go. standalone_ and
        // storedEndings_ stay: the first carries what the check found, the second does not depend
        // on the layout.
        entries_.clear();
        numbered_.clear();
        for (const Codes_t& lemma : order) entries_[lemma] = Entry{lemma, {}, {lemmaRefs[lemma]}};
        std::map<Codes_t, std::vector<std::pair<Codes_t, RefSet>>> listed;  // lemma -> its ending-list forms
        for (const auto& [form, byWord] : owners) {
            auto own = entries_.find(form);
            if (own != entries_.end()) {
                // The form is also a word of the recipe, so it is no ending-list form; its
                // analyses join those of the word. If saw is listed and see gives saw, the entry
                // saw refers to both paradigms.
                for (const auto& [word, refs] : byWord) own->second.senses[0].insert(refs.begin(), refs.end());
                continue;
            }
            // An ending list belongs to one word, so a form goes there only when a single word
            // gives it, no earlier round found it unreached and the search meets the word on its
            // way. Any other form becomes an entry with the references of all its words.
            if (byWord.size() == 1 && standalone_.count(form) == 0 && Reachable(byWord.begin()->first, form)) {
                listed[byWord.begin()->first].emplace_back(form, byWord.begin()->second);
                continue;
            }
            RefSet all;
            for (const auto& [word, refs] : byWord) all.insert(refs.begin(), refs.end());
            entries_[form] = Entry{form, {}, {all}};
        }
        // A listed form stays only when no entry sorts between it and its
        // word: the blocks and sync points the search narrows to begin at
        // entries, and one between would leave the word behind.
        auto sortKey = [](const Codes_t& codes) {
            // Folded codes come first and the exact codes break ties, so spellings that differ
            // only in case are neighbours but remain distinct.
            Codes_t folded(codes);
            for (uint8_t& c : folded) c = Fold(c);
            return std::make_pair(folded, codes);
        };
        std::set<std::pair<Codes_t, Codes_t>> sorted;
        for (const auto& [word, e] : entries_) sorted.insert(sortKey(word));
        // The words of the plain list share the file with the grammar's entries and can separate a
        // form from its word just as well.
        for (const WordEntry& w : r_.layout.words) sorted.insert(sortKey(Codes(w.word)));
        // A form made an entry can itself lie between another word and its form, so the passes
        // repeat until one changes nothing. Each change takes a form off the lists, so this ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& [lemma, forms] : listed) {
                for (size_t i = 0; i < forms.size();) {
                    // Only the entry right after the word needs a look: if that one does not sort
                    // before the form, none does. In alphabetical order an entry walker lies
                    // between walk and walking, so walking becomes an entry, while walked sorts
                    // before walker and stays.
                    const auto next = sorted.upper_bound(sortKey(lemma));
                    if (next == sorted.end() || !(*next < sortKey(forms[i].first))) {
                        ++i;
                        continue;
                    }
                    entries_[forms[i].first] = Entry{forms[i].first, {}, {forms[i].second}};
                    sorted.insert(sortKey(forms[i].first));
                    // The index stays put, as the next form moves into the freed place.
                    forms.erase(forms.begin() + static_cast<long>(i));
                    changed = true;
                }
            }
        }
        for (auto& [lemma, forms] : listed) {
            // Shorter forms come first, and forms of equal length keep their code order. The
            // references move with their form, so the senses appended below match the forms one
            // for one.
            std::stable_sort(forms.begin(), forms.end(),
                             [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
            Entry& e = entries_[lemma];
            for (auto& [form, refs] : forms) {
                e.forms.push_back(form);
                e.senses.push_back(refs);
            }
        }
    }

    // Entry numbers in file order.
    void Number(const BuiltDictionary& built) {
        // An entry's number is its place in the file, from 1. Words that come from the plain list
        // alone have no Entry and get a null pointer, which the append methods must test for.
        for (size_t i = 0; i < built.fileOrder.size(); ++i) {
            const Codes_t codes = Codes(built.fileOrder[i]);
            auto it = entries_.find(codes);
            if (it != entries_.end()) numbered_.emplace_back(static_cast<uint32_t>(i + 1), &it->second);
            else numbered_.emplace_back(static_cast<uint32_t>(i + 1), nullptr);
        }
        firstWithRefs_ = 0;
        for (const auto& [n, e] : numbered_) {
            const bool has = e != nullptr && !e->senses[0].empty();
            if (has && firstWithRefs_ == 0) firstWithRefs_ = n;
            if (!has && firstWithRefs_ != 0) needsNone_ = true;
        }
        // The two extra rule sets follow the paradigms: with four paradigms and both present, the
        // global rules get 5 and the empty set 6. AppendParadigms must push them in this order; a
        // number of 0 means that the set does not exist.
        uint16_t next = static_cast<uint16_t>(r_.paradigms.size() + 1);
        if (!r_.globalRules.empty()) globalSet_ = next++;
        if (needsNone_) noneSet_ = next++;
    }

    // Collects the distinct endings of a paradigm in the order the analysis tries them and, for
    // each cell, the numbers of its endings in that order. The same result feeds the stored rule
    // set and OrdinalFor, so a change of order here changes the ordinals too.
    static std::vector<uint8_t> Endings(const GrammarParadigm& p, std::vector<std::vector<uint16_t>>* rules) {
        std::vector<GrammarEnding> endings;
        bool empty = false;
        for (const auto& cell : p.cells) {
            for (const GrammarEnding& e : cell) {
                if (e == GrammarEnding{0}) empty = true;
                else if (std::find(endings.begin(), endings.end(), e) == endings.end()) endings.push_back(e);
            }
        }
        // The analysis takes the first ending that matches: the longest
        // literal part first, an ending with class codes (which may fail to
        // undo) before a plain one, the empty ending last.
        std::stable_sort(endings.begin(), endings.end(), [](const GrammarEnding& a, const GrammarEnding& b) {
            // An ending ies is thus tried before s, which would also match a word in ies but leave
            // another stem.
            const size_t la = Literal(a).size();
            const size_t lb = Literal(b).size();
            if (la != lb) return la > lb;
            return Literal(a).size() < a.size() && Literal(b).size() == b.size();
        });
        if (empty) endings.push_back(GrammarEnding{0});
        for (const GrammarEnding& e : endings) {
            if (e.size() > 1 && e[0] == kCodeSeparator) {
                throw std::invalid_argument("an ending that begins with '-' reads as the skip form: " + p.name);
            }
        }
        for (const auto& cell : p.cells) {
            std::vector<uint16_t> codes;
            for (const GrammarEnding& e : cell) {
                // Ending numbers start at 1. With the stored order ing, ed, s and the empty
                // ending, a cell with ed alone gets 2 and one with the empty ending gets 4.
                codes.push_back(static_cast<uint16_t>(std::find(endings.begin(), endings.end(), e) - endings.begin() + 1));
            }
            rules->push_back(codes);
        }
        std::vector<uint8_t> flat;  // endings, each preceded by its length (for the caller to unpack)
        for (const GrammarEnding& e : endings) {
            flat.push_back(static_cast<uint8_t>(e.size()));
            flat.insert(flat.end(), e.begin(), e.end());
        }
        return flat;
    }

    void AppendParadigms(BuiltDictionary& built) {
        ParadigmSectionDesc desc;
        // Classes are written in recipe order, so the numbers in classIndex_ are valid as class
        // records. A class without values gets a class record but no tag list.
        for (const GrammarClass& c : r_.classes) {
            desc.classes.emplace_back(c.tag, c.cls);
            if (c.values.empty()) continue;
            TagListDesc tags{c.tag, {}, {}};
            for (const auto& [cell, value] : c.values) tags.values.push_back(TagValueDesc{cell, value});
            desc.tags.push_back(tags);
        }
        for (const GrammarParadigm& p : r_.paradigms) {
            auto it = classIndex_.find(p.cls);
            if (it == classIndex_.end()) throw std::invalid_argument("no class " + p.cls);
            RuleSetDesc set;
            set.classRecord = it->second;
            std::vector<std::vector<uint16_t>> rules;
            const std::vector<uint8_t> flat = Endings(p, &rules);
            // Takes the flat list apart again: the length byte at each step is skipped, and that
            // many codes after it make one ending.
            for (size_t at = 0; at < flat.size(); at += 1 + flat[at]) {
                set.endings.emplace_back(flat.begin() + static_cast<long>(at) + 1,
                                         flat.begin() + static_cast<long>(at) + 1 + flat[at]);
            }
            // One rule for each cell, in cell order, holding the numbers of the endings the cell
            // may take.
            for (const auto& codes : rules) set.rules.push_back(RuleDescCodes{{}, 1, {}, codes});
            desc.ruleSets.push_back(set);
        }
        if (globalSet_ != 0) {
            RuleSetDesc global;
            global.classRecord = 1;
            // Each pair becomes two endings with a rule each, the rule naming the ending just
            // pushed: the first pair uses endings 1 and 2, the second 3 and 4. An empty side is
            // stored as the single code 0.
            for (const auto& [a, b] : r_.globalRules) {
                global.endings.push_back(a.empty() ? GrammarEnding{0} : a);
                global.rules.push_back(RuleDescCodes{{}, 1, {}, {static_cast<uint16_t>(global.endings.size())}});
                global.endings.push_back(b.empty() ? GrammarEnding{0} : b);
                global.rules.push_back(RuleDescCodes{{}, 1, {}, {static_cast<uint16_t>(global.endings.size())}});
            }
            desc.ruleSets.push_back(global);
            desc.globalRuleSet = globalSet_;
        }
        if (noneSet_ != 0) {
            RuleSetDesc none;
            none.kind = RuleSetDesc::kNone;
            desc.ruleSets.push_back(none);
        }
        // Reached without classes only when there are no paradigms either, since a paradigm of an
        // unknown class has thrown above.
        if (desc.classes.empty()) return;
        AppendParadigmSection(built, desc);
    }

    static std::vector<HitItem> Items(const RefSet& refs) {
        std::vector<HitItem> items;
        // Positions are not part of a hit item; AppendPositions writes them in the same set order,
        // so the n-th list there belongs to the n-th item here.
        for (const Ref& ref : refs) items.push_back(HitItem{ref.ruleSet, ref.ordinal});
        return items;
    }

    void AppendHits(BuiltDictionary& built) {
        if (firstWithRefs_ == 0) return;
        std::vector<HitEntry> entries;
        for (const auto& [n, e] : numbered_) {
            if (n < firstWithRefs_) continue;
            HitEntry hit;
            if (e == nullptr || e->senses[0].empty()) {
                // Number has reserved the empty rule set for this case, so noneSet_ is not 0 here.
                hit.defaults = {HitItem{noneSet_}};
            } else {
                hit.defaults = Items(e->senses[0]);
                size_t last = e->senses.size();
                while (last > 1 && e->senses[last - 1] == e->senses[0]) --last;  // trailing senses take the default
                // Neighbouring senses with equal references share a group. With default A and
                // forms B, B, C, A the last sense is trimmed to the default, and the groups are B
                // of width 2 and C of width 1.
                for (size_t s = 1; s < last;) {
                    size_t width = 1;
                    while (s + width < last && e->senses[s + width] == e->senses[s]) ++width;
                    hit.groups.push_back(SenseGroup{static_cast<uint32_t>(width), GroupList::kMore, Items(e->senses[s])});
                    s += width;
                }
            }
            // Consecutive entries without groups whose items agree are stored once, and alsoNext
            // counts the followers. Positions are not compared, as the position section has its
            // own record of them.
            if (!entries.empty() && hit.groups.empty() && entries.back().groups.empty() &&
                entries.back().defaults.size() == hit.defaults.size() &&
                std::equal(hit.defaults.begin(), hit.defaults.end(), entries.back().defaults.begin(),
                           [](const HitItem& a, const HitItem& b) { return a.ruleSet == b.ruleSet && a.ordinal == b.ordinal; })) {
                ++entries.back().alsoNext;
                continue;
            }
            entries.push_back(hit);
        }
        AppendHitSection(built, firstWithRefs_, entries);
    }

    void AppendPositions(BuiltDictionary& built) {
        bool any = false;
        for (const auto& [n, e] : numbered_) {
            if (e == nullptr) continue;
            for (const RefSet& refs : e->senses) {
                for (const Ref& ref : refs) any = any || !ref.positions.empty();
            }
        }
        // When no reference has positions the section is left out entirely. Otherwise it starts at
        // the same entry as the hit section.
        if (!any || firstWithRefs_ == 0) return;
        std::vector<PositionEntry> entries;
        for (const auto& [n, e] : numbered_) {
            if (n < firstWithRefs_) continue;
            bool has = false;
            if (e != nullptr) {
                for (const RefSet& refs : e->senses) {
                    for (const Ref& ref : refs) has = has || !ref.positions.empty();
                }
            }
            if (!has) {
                // Entries without positions are gathered into runs of at most 2040: 5000 of them
                // in a row make runs of 2040, 2040 and 920.
                if (!entries.empty() && entries.back().senses.empty() && entries.back().runValue == 0 &&
                    entries.back().runLength < 255 * 8) {
                    ++entries.back().runLength;
                } else {
                    entries.push_back(PositionEntry{{}, 0, 1});
                }
                continue;
            }
            PositionEntry p;
            for (const RefSet& refs : e->senses) {
                SensePositions sense;
                sense.perReference = true;
                // A reference without positions still gets a list, holding a single 0, because the
                // lists are matched to references by order and a gap would shift those after it.
                for (const Ref& ref : refs) sense.lists.push_back(ref.positions.empty() ? std::vector<uint16_t>{0} : ref.positions);
                p.senses.push_back(sense);
            }
            entries.push_back(p);
        }
        AppendPositionSection(built, firstWithRefs_, entries);
    }

    // The entry number, block and index of every word of the word list.
    struct Place {
        uint32_t entry = 0;
        // Counted from the start of the file, header blocks included; the index below counts
        // entries from the first one of the block.
        uint16_t block = 0;
        uint16_t index = 0;
    };
    std::map<std::string, Place> Places(const BuiltDictionary& built) const {
        std::map<std::string, Place> places;
        std::vector<uint32_t> firsts;
        for (uint32_t b = 0; b < built.wordListBlocks; ++b) {
            // A word-list block begins with the number of its first entry, as 24 bits with the
            // high byte first; 0 marks a block that does not start an entry range.
            firsts.push_back(get24be(built.bytes.data() + size_t{built.headerBlocks + b} * built.blockSize));
        }
        // Entries and blocks both ascend, so one pass is enough and b does not go back. With first
        // entries 1, 40 and 75, entry 50 lies in the second block at index 10.
        size_t b = 0;
        for (size_t i = 0; i < built.fileOrder.size(); ++i) {
            const uint32_t entry = static_cast<uint32_t>(i + 1);
            while (b + 1 < firsts.size() && firsts[b + 1] != 0 && firsts[b + 1] <= entry) ++b;
            places[built.fileOrder[i]] =
                Place{entry, static_cast<uint16_t>(built.headerBlocks + b), static_cast<uint16_t>(entry - firsts[b])};
        }
        return places;
    }

    void AppendRelated(BuiltDictionary& built) {
        if (r_.related.empty()) return;
        const std::map<std::string, Place> places = Places(built);
        // Looks a word up by its exact spelling among the entries of the file. A form that stands
        // only in an ending list is not found, and the outputs are then left unchanged.
        auto entryOf = [&](const std::string& word, uint32_t* entry, uint16_t* block, uint16_t* index) {
            auto it = places.find(word);
            if (it == places.end()) return false;
            *entry = it->second.entry;
            *block = it->second.block;
            *index = it->second.index;
            return true;
        };
        std::map<uint32_t, RelatedEntry> byEntry;
        uint16_t maxBlock = 0;
        uint16_t maxIndex = 0;
        std::vector<std::pair<uint32_t, const GrammarRelated*>> heads;
        for (const GrammarRelated& related : r_.related) {
            uint32_t entry = 0;
            uint16_t block = 0;
            uint16_t index = 0;
            if (!entryOf(related.word, &entry, &block, &index)) {
                throw std::invalid_argument("a related entry of no word: " + related.word);
            }
            // The number is stored before the loop below reuses entry for the related words.
            heads.emplace_back(entry, &related);
            for (const auto& group : related.groups) {
                for (const GrammarRelatedItem& item : group) {
                    if (item.kind != GrammarRelatedItem::kWord) continue;
                    if (!entryOf(item.text, &entry, &block, &index)) {
                        throw std::invalid_argument("a related word that is no entry: " + item.text);
                    }
                    maxBlock = std::max(maxBlock, block);
                    maxIndex = std::max(maxIndex, index);
                }
            }
        }
        // A reference has 24 bits for block and index together, so the largest of each has to be
        // known before any is written. Indexes up to 255 keep the field at 0; otherwise it holds
        // the number of index bits. A largest index of 300 needs 9 bits and leaves 15 for the
        // block, so blocks must be below 32768; 11 bits are the most an index can get.
        uint16_t field66 = 0;
        if (maxIndex > 0xFF) {
            int s = 1;
            while (s < 3 && maxIndex >= (1u << (8 + s))) ++s;
            if (maxIndex >= (1u << (8 + s)) || maxBlock >= (1u << (16 - s))) {
                throw std::invalid_argument("entry references that do not fit 24 bits");
            }
            field66 = static_cast<uint16_t>(8 + s);
        }
        for (const auto& [entry, related] : heads) {
            auto it = classIndex_.find(related->cls);
            if (it == classIndex_.end()) throw std::invalid_argument("no class " + related->cls);
            RelatedGroup group;
            group.cls = r_.classes[it->second - 1].cls;
            for (const auto& items : related->groups) {
                for (const GrammarRelatedItem& item : items) {
                    RelatedItem out;
                    if (item.kind == GrammarRelatedItem::kWord) {
                        uint32_t n = 0;
                        out.kind = RelatedItem::kReference;
                        // The result needs no test: the pass above has thrown for a word that is
                        // not found.
                        entryOf(item.text, &n, &out.block, &out.index);
                    } else {
                        out.kind = RelatedItem::kText;
                        Codes_t text = TextCodes(item.text);
                        if (item.kind == GrammarRelatedItem::kAnnotation) {
                            text.insert(text.begin(), {kAnnotationCode, kAnnotationCode});
                        } else if (item.kind == GrammarRelatedItem::kField) {
                            text.insert(text.begin(), kFieldCode);
                        } else if (!text.empty()) {
                            text[0] = kCaseInverse[text[0]];  // a comment begins with a capital: never read as a code
                        }
                        out.text = text;
                    }
                    group.items.push_back(out);
                }
                // Each group of the source ends with a closing item, so several groups can follow
                // one another in the same item list.
                group.items.push_back(RelatedItem{RelatedItem::kClose});
            }
            // Several records for one word add their groups to the same entry, in recipe order.
            byEntry[entry].groups.push_back(group);
        }
        const uint32_t first = byEntry.begin()->first;
        const uint32_t last = byEntry.rbegin()->first;
        std::vector<RelatedEntry> entries;
        // The section is indexed by entry number from first, so the gaps are filled with empty
        // entries: heads at 12 and 15 give four entries, of which 13 and 14 are empty.
        for (uint32_t n = first; n <= last; ++n) {
            auto it = byEntry.find(n);
            entries.push_back(it != byEntry.end() ? it->second : RelatedEntry{});
        }
        AppendRelatedSection(built, first, entries, field66, r_.restricting);
    }

    const GrammarRecipe& r_;
    std::map<std::string, uint16_t> classIndex_;
    std::map<std::string, uint16_t> paradigmIndex_;
    // The entries of the current round by their exact codes. Map nodes do not move on insertion,
    // so the pointers in numbered_ hold until Lay clears both.
    std::map<Codes_t, Entry> entries_;
    std::set<Codes_t> standalone_;  // forms the search does not reach in an ending list
    std::map<uint16_t, std::vector<uint8_t>> storedEndings_;  // per paradigm: its endings in stored order
    std::vector<std::pair<uint32_t, const Entry*>> numbered_;
    // 0 as long as no entry has references; the hit and position sections are then not written.
    uint32_t firstWithRefs_ = 0;
    bool needsNone_ = false;
    uint16_t globalSet_ = 0;
    uint16_t noneSet_ = 0;
};

}  // namespace

BuiltDictionary BuildGrammarDictionary(const GrammarRecipe& recipe) { return Builder(recipe).Build(); }

// Keeps one Builder, so the class and paradigm indexes are made once and serve each call of Forms.
// Only the word generation is used; nothing is laid out.
struct GrammarFormGenerator::Impl {
    explicit Impl(const GrammarRecipe& recipe) : builder(recipe) {}
    Builder builder;
};

GrammarFormGenerator::GrammarFormGenerator(const GrammarRecipe& recipe) : impl_(new Impl(recipe)) {}
// The generator owns its Impl through a raw pointer, but not the recipe, which must still exist
// whenever Forms is called.
GrammarFormGenerator::~GrammarFormGenerator() { delete impl_; }

std::vector<std::vector<std::string>> GrammarFormGenerator::Forms(const std::string& word,
                                                                  const GrammarReference& ref) const {
    return impl_->builder.Forms(word, ref);
}

std::vector<std::vector<std::string>> GrammarForms(const GrammarRecipe& recipe, const std::string& word,
                                                   const GrammarReference& ref) {
    // Builds the name indexes anew on each call; for many words of one recipe GrammarFormGenerator
    // does this only once.
    return Builder(recipe).Forms(word, ref);
}

bool GrammarEntryOf(const BuiltDictionary& built, const std::string& word, uint32_t* entry, uint16_t* block,
                    uint16_t* index) {
    const auto it = std::find(built.fileOrder.begin(), built.fileOrder.end(), word);
    if (it == built.fileOrder.end()) return false;
    *entry = static_cast<uint32_t>(it - built.fileOrder.begin() + 1);
    const size_t bs = built.blockSize;
    // Going from the last block backwards, the first block whose first entry is not past the
    // word's number is the one that holds it. This gives the same block and index as Places, for a
    // single word and without a map.
    for (uint32_t b = built.wordListBlocks; b-- > 0;) {
        const uint32_t absolute = built.headerBlocks + b;
        const uint32_t firstEntry = get24be(built.bytes.data() + absolute * bs);
        if (firstEntry != 0 && firstEntry <= *entry) {
            *block = static_cast<uint16_t>(absolute);
            *index = static_cast<uint16_t>(*entry - firstEntry);
            return true;
        }
    }
    return false;
}

}  // namespace nlp::tools
