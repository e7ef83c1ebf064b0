// Paradigm entries from hspell's lemmas (hspell_paradigms.h).
#include "tools/hspell_paradigms.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "morph/he_engine.h"
#include "tools/hebrew_writer.h"

namespace nlp::tools {

namespace {

// The classes tried, nouns first: the noun and adjective classes whose
// forms the noun checker spells out, the verb classes and the verbs with
// object suffixes. (Classes 9, 12, 16, 17, 86 and 87 depend on conditions
// of the word's ending or article that hspell does not mark.)
constexpr uint8_t kClasses[] = {
    1,   2,   3,   4,   6,   7,   8,   10,  14,  20,  21,  24,  31,  33,  34,  36,  37,  41,  46,  47,  48,  52,  61,
    62,  63,  64,  66,  67,  68,  71,  72,  73,  74,  76,  77,  78,  80,  91,  92,  93,  96,  98,  101, 102, 103, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 131, 132, 133, 134,
};

constexpr size_t kCandidateTexts = 6;  // the shortest forms of a group tried as entry texts
constexpr size_t kMaxLetters = 19;     // the longest word the speller verifies
constexpr size_t kMadePerStray = 4;    // an entry may make one word hspell lacks for every four of its forms

std::string Key(const HeWord& w) { return std::string(w.begin(), w.end()); }

HeWord Written(HeWord w) {
    if (!w.empty()) w.back() = HeFinalForm(HeRegularForm(w.back()));
    return w;
}

// The endings the checkers put after an entry's letters (the pronominal
// suffixes, after nothing, vav, yod, tav and the plural endings), so that
// what an entry makes beyond hspell's forms shows up.
std::vector<HeWord> Endings() {
    std::vector<HeWord> out;
    const std::vector<HeWord> before = {{}, {kHeVav}, {kHeYod}, {kHeTav}, {kHeVav, kHeTav}, {kHeVav, kHeYod},
                                        {kHeYod, kHeYod}, {kHeYod, kHeMem}};
    const std::vector<HeWord> plain = {{}, {kHeHe}, {kHeVav}, {kHeYod}, {kHeTav}, {kHeMem}, {kHeNun},
                                       {kHeHe, kHeMem}, {kHeHe, kHeNun}, {kHeYod, kHeHe}, {kHeYod, kHeVav}};
    for (const HeWord& b : before) {
        for (const HeWord& p : plain) {
            HeWord e = b;
            e.insert(e.end(), p.begin(), p.end());
            out.push_back(e);
        }
        for (const auto& s : kHePronominalSuffixes) {
            HeWord e = b;
            e.insert(e.end(), s, s + HeSuffixLength(s));
            out.push_back(e);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The words an entry text may make: the text without up to three of its
// last letters, followed by each ending.
std::vector<HeWord> Probes(const HeWord& text, const std::vector<HeWord>& endings) {
    HeWord base = text;
    base.back() = HeRegularForm(base.back());
    std::vector<HeWord> out;
    for (size_t drop = 0; drop <= 3 && drop < base.size(); ++drop) {
        const HeWord stem(base.begin(), base.end() - static_cast<long>(drop));
        for (const HeWord& e : endings) {
            HeWord w = stem;
            w.insert(w.end(), e.begin(), e.end());
            if (w.size() < 2 || w.size() > kMaxLetters) continue;
            out.push_back(Written(w));
        }
    }
    return out;
}

// Whether `word` begins with the letters of entry text `text` but its last
// three (the most a checker drops before an ending); a word that does not
// is not tried.
bool SharesStem(const HeWord& text, const HeWord& word) {
    const size_t n = std::min(text.size(), word.size());
    const size_t need = n > 3 ? n - 3 : 0;
    for (size_t i = 0; i < need; ++i) {
        if (HeRegularForm(text[i]) != HeRegularForm(word[i])) return false;
    }
    return true;
}

}  // namespace

struct EntryJudge::State {
    HeContext context;
    HeCommand command;
    HeResultArea area;
};

EntryJudge::EntryJudge() : state_(std::make_unique<State>()) {}
EntryJudge::~EntryJudge() = default;

bool EntryJudge::Makes(const std::vector<uint8_t>& entry, uint8_t first, const HeWord& word) {
    const size_t n = word.size();
    if (n < 2 || n > kMaxLetters || HeRegularForm(word[0]) != HeRegularForm(first) || entry.empty()) return false;
    uint8_t w[kHeMaxWord] = {};
    std::memcpy(w, word.data(), n);
    State& s = *state_;
    HeContext& c = s.context;
    s.command = HeCommand{1, kHeVerify, 0, static_cast<uint16_t>(HeMayEndWord(w[n - 1]) ? 0 : 1)};
    w[n - 1] = HeRegularForm(w[n - 1]);
    size_t suffixLength = 0;
    HeLookup& k = c.lookup;
    k.command = &s.command;
    HeSetSuffixReading(k, HeSuffixClass(w, n, &suffixLength));
    k.suffix.article = 1;
    k.suffix.variant = 0;
    k.prefixState = 0;  // no prefix
    k.split = HeWordSplit{w, n, 0, n - suffixLength, suffixLength, w[1], 0};
    k.entries = entry.data();
    k.entriesSize = static_cast<uint32_t>(entry.size());
    k.subrangeEnd = k.entriesSize;
    c.recordedCount = 0;
    s.area.count = 0;
    c.result = &s.area;
    const uint16_t r = HeCheckEntries(c, 0, kHeFound);
    return r == kHeFound || r == kHeReserved;
}

std::vector<ParadigmEntry> ChooseParadigms(const std::vector<HeWord>& forms,
                                           const std::vector<std::vector<size_t>>& lemmas, std::vector<bool>* made,
                                           ParadigmStats* stats) {
    std::unordered_set<std::string> known;
    for (const HeWord& f : forms) known.insert(Key(Written(f)));
    std::map<size_t, std::vector<size_t>> byLemma;
    for (size_t i = 0; i < forms.size(); ++i) {
        for (size_t l : lemmas[i]) {
            if (l < forms.size()) byLemma[l].push_back(i);
        }
    }
    made->assign(forms.size(), false);
    const std::vector<HeWord> endings = Endings();
    EntryJudge judge;
    std::vector<ParadigmEntry> out;
    ParadigmStats counts;
    for (auto& [lemma, members] : byLemma) {
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        // The lemma's forms by their first two letters: an entry makes only
        // words that begin with its own two.
        std::map<std::pair<uint8_t, uint8_t>, std::vector<size_t>> groups;
        for (size_t i : members) {
            const HeWord& f = forms[i];
            if (f.size() >= 2 && f.size() <= kMaxLetters) groups[{f[0], f[1]}].push_back(i);
        }
        for (auto& [letters, group] : groups) {
            std::vector<size_t> texts = group;
            std::stable_sort(texts.begin(), texts.end(),
                             [&](size_t a, size_t b) { return forms[a].size() < forms[b].size(); });
            if (texts.size() > kCandidateTexts) texts.resize(kCandidateTexts);
            for (;;) {
                std::vector<size_t> left;
                for (size_t i : group) {
                    if (!(*made)[i]) left.push_back(i);
                }
                if (left.size() < 2) break;
                struct Candidate {
                    size_t text = 0;
                    uint8_t cls = 0;
                    std::vector<size_t> makes;
                };
                std::vector<Candidate> candidates;
                for (size_t t : texts) {
                    for (uint8_t cls : kClasses) {
                        HeEntryDesc desc;
                        desc.word = forms[t];
                        desc.classCode = cls;
                        const std::vector<uint8_t> bytes = HebrewEntryBytes(desc);
                        Candidate c{t, cls, {}};
                        for (size_t i : left) {
                            if (SharesStem(forms[t], forms[i]) && judge.Makes(bytes, forms[t][0], forms[i])) {
                                c.makes.push_back(i);
                            }
                        }
                        if (c.makes.size() >= 2) candidates.push_back(std::move(c));
                    }
                }
                std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
                    if (a.makes.size() != b.makes.size()) return a.makes.size() > b.makes.size();
                    return (a.text == lemma) > (b.text == lemma);
                });
                const Candidate* chosen = nullptr;
                std::map<size_t, std::vector<HeWord>> probes;  // by entry text
                for (const Candidate& c : candidates) {
                    auto at = probes.find(c.text);
                    if (at == probes.end()) at = probes.emplace(c.text, Probes(forms[c.text], endings)).first;
                    HeEntryDesc desc;
                    desc.word = forms[c.text];
                    desc.classCode = c.cls;
                    const std::vector<uint8_t> bytes = HebrewEntryBytes(desc);
                    // At most one word hspell does not list for every
                    // kMadePerStray of its forms.
                    const size_t allowed = c.makes.size() / kMadePerStray;
                    size_t stray = 0;
                    for (const HeWord& p : at->second) {
                        if (known.count(Key(p)) == 0 && judge.Makes(bytes, forms[c.text][0], p) && ++stray > allowed) {
                            break;
                        }
                    }
                    if (stray <= allowed) {
                        counts.strays += stray;
                        chosen = &c;
                        break;
                    }
                }
                if (chosen == nullptr) break;
                ParadigmEntry e;
                e.text = forms[chosen->text];
                e.classCode = chosen->cls;
                e.lemma = forms[lemma];
                e.forms = chosen->makes;
                for (size_t i : chosen->makes) (*made)[i] = true;
                counts.formsMade += chosen->makes.size();
                out.push_back(std::move(e));
            }
        }
    }
    counts.entries = out.size();
    for (bool m : *made) counts.plainForms += m ? 0 : 1;
    if (stats != nullptr) *stats = counts;
    return out;
}

}  // namespace nlp::tools
