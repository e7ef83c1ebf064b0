// hunspell_to_arabic: an Arabic engine section (morph/arabic.h) from a
// Hunspell dictionary (Debian's hunspell-ar: ar.aff, ar.dic), and the forms
// of its stems.
//
//   hunspell_to_arabic AFF DIC SECTION FORMS [--stems N] [--morphology FILE]
//                      [--closed-class FILE] [--frequent FILE]
//
// The morphology (--morphology, tools/ar-morphology.txt) gives the verb
// measures, the nouns derived from verbs, the broken plurals, and what each
// ending, pronoun clitic and proclitic marks. From it the section gets:
//   - verb patterns: each measure's perfect, its imperfect after each person
//     letter and its imperative, leading to the perfect, with the persons
//     each marks; a stem of hunspell-ar of a measure's perfect shape whose
//     imperfect hunspell-ar lists too becomes a verb entry of that measure,
//     and the forms the measure and its endings give (imperfects,
//     imperatives, inflected perfects that hunspell-ar lists as verbs only)
//     leave the lexicon, their uses counting for the verb;
//   - noun-2 patterns: the derived nouns, which reach the verb's entry, and
//     the broken plurals, which reach the singular;
//   - affix features: every prefix and suffix the features its parts mark
//     (the feature numbers are listed below), so that a prefix, a stem and
//     a suffix must agree (the article goes with no possessor and no verb, an
//     imperfect's person letter with its own endings only, and so on); an
//     affix the morphology cannot read is left out;
//   - stem feature rows: a noun (and a verb no measure places, as hunspell-ar
//     lists its forms) takes the numbers and tenses its own forms show.
// Without --morphology every affix goes with every stem.
//
// The lexicon fills N records (29,711, what the groups at their fixed record
// numbers hold; a verb that is a noun too takes two) of stems of 1 to 12
// letters, those that carry the most running text (tools/word_use.h: the
// closed-class words of --closed-class, then the stems that most words of
// the web-text list of --frequent come from, a word taken back to a stem by
// a prefix string and a suffix rule of the affix file, then the shorter; the
// dictionary's order among equals). Nouns are matched by an identity noun-1
// pattern (the candidate is the core itself) and by up to 15 noun-1 patterns
// that undo the suffix rules which take letters off a stem (the core's last
// letter, the first of such an ending, gives way to the letters taken off:
// مدرسات is مدرسا + ت, and مدرسا becomes مدرسة). The prefix table holds the
// affix file's prefix strings, the suffix table the 254 endings the forms of
// the chosen stems show most often after the whole stem (one or two suffix
// rules deep; the last-letter index reaches no further). FORMS gets those
// forms, one per line in UTF-8: the stem, each suffix rule that applies, the
// suffixes their continuation classes allow, and the prefixes of the stem and
// of its suffixed forms (cross products), as Hunspell's unmunch would list
// them (unmunch itself reads no flag aliases). A form may still be one
// Hunspell refuses. Needs FLAG long, as ar.aff has.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/arabic_writer.h"
#include "tools/command_line.h"
#include "tools/word_use.h"

using namespace nlp::tools;

namespace {

constexpr size_t kMaxStems = 29711;
constexpr size_t kMaxFormsPerStem = 400;
constexpr size_t kMaxAffixLetters = 6;
constexpr size_t kMaxSuffixes = 254;
constexpr size_t kNoun1Patterns = 16;
constexpr size_t kMaxTemplates = 8;
constexpr uint16_t kSharedLetterClass = 11;  // the class of every letter the engine gives none of its own

std::u32string Decode(const std::string& s) { return DecodeUtf8(s); }
std::string Encode(const std::u32string& s) { return EncodeUtf8(s); }

// One position of a rule's condition: a set of characters, its complement,
// or any character.
struct CharClass {
    bool any = false;
    bool negated = false;
    std::u32string chars;
    bool Matches(char32_t c) const {
        if (any) return true;
        const bool in = chars.find(c) != std::u32string::npos;
        return negated ? !in : in;
    }
};

struct Rule {
    bool prefix = false;
    bool cross = false;
    std::u32string strip;
    std::u32string add;
    std::string continuation;  // flags, two characters each
    std::vector<CharClass> condition;

    // The word with the rule applied, or empty when it does not apply.
    std::u32string Apply(const std::u32string& w) const {
        if (w.size() < condition.size() || w.size() <= strip.size()) return {};
        const size_t base = prefix ? 0 : w.size() - condition.size();
        for (size_t i = 0; i < condition.size(); ++i) {
            if (!condition[i].Matches(w[base + i])) return {};
        }
        if (prefix) {
            if (w.compare(0, strip.size(), strip) != 0) return {};
            return add + w.substr(strip.size());
        }
        if (w.compare(w.size() - strip.size(), strip.size(), strip) != 0) return {};
        return w.substr(0, w.size() - strip.size()) + add;
    }
};

std::vector<CharClass> ParseCondition(const std::u32string& text) {
    std::vector<CharClass> out;
    if (text == U".") return out;
    for (size_t i = 0; i < text.size(); ++i) {
        CharClass c;
        if (text[i] == U'.') {
            c.any = true;
        } else if (text[i] == U'[') {
            size_t j = i + 1;
            if (j < text.size() && text[j] == U'^') {
                c.negated = true;
                ++j;
            }
            while (j < text.size() && text[j] != U']') c.chars.push_back(text[j++]);
            i = j;
        } else {
            c.chars.push_back(text[i]);
        }
        out.push_back(c);
    }
    return out;
}

struct Affixes {
    std::vector<std::string> aliases;  // AF n is aliases[n - 1]
    std::map<std::string, std::vector<Rule>> rules;
    std::set<std::u32string> prefixStrings;

    std::string Flags(const std::string& field) const {
        if (!field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const size_t n = std::strtoul(field.c_str(), nullptr, 10);
            return n >= 1 && n <= aliases.size() ? aliases[n - 1] : std::string();
        }
        return field;
    }
};

bool ReadAffixes(const char* path, Affixes& a) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    std::map<std::string, bool> cross;
    bool flagLong = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "FLAG") {
            std::string value;
            fields >> value;
            flagLong = value == "long";
        } else if (kind == "AF") {
            std::string flags;
            fields >> flags;
            if (flags.find_first_not_of("0123456789") == std::string::npos) continue;  // the count line
            a.aliases.push_back(flags);
        } else if (kind == "PFX" || kind == "SFX") {
            std::string flag, second, third, fourth;
            fields >> flag >> second >> third;
            if (!(fields >> fourth)) {  // a header: flag, cross product, count
                cross[flag] = second == "Y";
                continue;
            }
            Rule r;
            r.prefix = kind == "PFX";
            r.cross = cross[flag];
            if (second != "0") r.strip = Decode(second);
            const size_t slash = third.find('/');
            const std::string add = third.substr(0, slash);
            if (add != "0") r.add = Decode(add);
            if (slash != std::string::npos) r.continuation = a.Flags(third.substr(slash + 1));
            r.condition = ParseCondition(Decode(fourth));
            if (r.prefix && !r.add.empty() && r.add.size() <= kMaxAffixLetters && IsArabicWord(Encode(r.add))) {
                a.prefixStrings.insert(r.add);
            }
            a.rules[flag].push_back(r);
        }
    }
    return flagLong;
}

// A form of a stem, with the letters the suffix rules took off the stem's
// end and the letters they added (both rules together).
struct Form {
    std::u32string text;
    std::u32string strip;
    std::u32string ending;
    bool known = true;  // the ending is known: no second rule took letters off
};

// The forms of a stem: unmunch's expansion, with one level of continuation
// suffixes.
std::vector<Form> Forms(const Affixes& a, const std::u32string& stem, const std::string& flags, bool prefixed = true) {
    std::vector<Form> forms{{stem, {}, {}, true}};
    std::vector<std::pair<Form, bool>> suffixed;  // form, may take a prefix
    std::vector<const Rule*> prefixes;
    auto rulesOf = [&](const std::string& f, auto&& each) {
        for (size_t i = 0; i + 1 < f.size(); i += 2) {
            const auto it = a.rules.find(f.substr(i, 2));
            if (it == a.rules.end()) continue;
            for (const Rule& r : it->second) each(r);
        }
    };
    rulesOf(flags, [&](const Rule& r) {
        if (r.prefix) {
            prefixes.push_back(&r);
            return;
        }
        const std::u32string once = r.Apply(stem);
        if (once.empty()) return;
        suffixed.push_back({Form{once, r.strip, r.add, true}, r.cross});
        rulesOf(r.continuation, [&](const Rule& second) {
            if (second.prefix) return;
            const std::u32string twice = second.Apply(once);
            if (twice.empty()) return;
            suffixed.push_back({Form{twice, r.strip, r.add + second.add, second.strip.empty()}, r.cross && second.cross});
        });
    });
    for (const auto& s : suffixed) forms.push_back(s.first);
    for (const Rule* p : prefixed ? prefixes : std::vector<const Rule*>{}) {
        const std::u32string bare = p->Apply(stem);
        if (!bare.empty()) forms.push_back({bare, {}, {}, p->strip.empty()});
        if (!p->cross) continue;
        for (const auto& s : suffixed) {
            if (!s.second) continue;
            const std::u32string both = p->Apply(s.first.text);
            if (!both.empty()) forms.push_back({both, s.first.strip, s.first.ending, s.first.known && p->strip.empty()});
        }
    }
    std::sort(forms.begin(), forms.end(), [](const Form& x, const Form& y) { return x.text < y.text; });
    forms.erase(std::unique(forms.begin(), forms.end(), [](const Form& x, const Form& y) { return x.text == y.text; }),
                forms.end());
    if (forms.size() > kMaxFormsPerStem) forms.resize(kMaxFormsPerStem);
    return forms;
}

// --- The morphology of tools/ar-morphology.txt ---------------------------
//
// Features (1-160) of the affixes, pattern records and stem rows:
//   1-13     perfect, by person (kPersons order)
//   18-30    imperfect, by person
//   31-48    the plain noun features (60-77) again, for the nouns derived
//            from a verb: they reach the verb's own entry, whose check
//            takes features of the imperfect's range
//   60-77    noun, 6 × state (indefinite, definite, with a possessor) + number
//            (sg, fs, fp, mp, du, and rel: the relative adjective's endings)
//   78-95    the same, for an ending that took the stem's last letters off
//            (matched by the noun-1 patterns that put them back)
//   96, 97   a perfect or imperfect ending on a verb form the lexicon lists
//            as it stands (a verb no measure of the source places)
//   98, 110  the same, for an ending that took letters off
//   111, 112 a pronoun clitic alone on a verb form the lexicon lists (the
//            form is inflected already), plain and after letters taken off
//   140-144  imperative: 2ms, 2fs, 2d, 2mp, 2fp
// The verb measures match with features 1-30 and 140-144, every noun with
// 60-91; a prefix and a suffix go together when their features meet.
constexpr const char* kPersons[] = {"3ms", "3fs", "3md", "3fd", "3mp", "3fp", "2ms",
                                    "2fs", "2d",  "2mp", "2fp", "1s",  "1p"};
constexpr const char* kImperativePersons[] = {"2ms", "2fs", "2d", "2mp", "2fp"};
constexpr const char* kNumbers[] = {"sg", "fs", "fp", "mp", "du", "rel"};
constexpr unsigned kPerfect = 1;
constexpr unsigned kImperfect = 18;
constexpr unsigned kNoun = 60;
constexpr unsigned kRestored = 78;
constexpr unsigned kListedPerfect = 96;
constexpr unsigned kListedImperfect = 97;
constexpr unsigned kRestoredPerfect = 98;
constexpr unsigned kRestoredImperfect = 110;
constexpr unsigned kListedClitic = 111;
constexpr unsigned kRestoredClitic = 112;
constexpr unsigned kImperative = 140;
constexpr unsigned kIndefinite = 0, kDefinite = 1, kPossessed = 2;
constexpr unsigned kNumberCount = 6;

// Lexicon links: the noun-1 identity and restoration patterns and the broken
// plurals find nouns, the measures and the derived nouns verbs.
constexpr uint8_t kNounLink = 1;
constexpr uint8_t kVerbLink = 2;
constexpr unsigned kVerbClass = 3;      // stem-class selector and entry class bits of verbs
constexpr unsigned kDerived = 31;

void Add(ArFeatureBits& f, unsigned k) { f[(k - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((k - 1) % 8)); }
bool Has(const ArFeatureBits& f, unsigned k) { return (f[(k - 1) / 8] & (0x80 >> ((k - 1) % 8))) != 0; }
void Unite(ArFeatureBits& f, const ArFeatureBits& g) {
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(f[i] | g[i]);
}
bool Empty(const ArFeatureBits& f) {
    return std::all_of(f.begin(), f.end(), [](uint8_t b) { return b == 0; });
}
void AddNoun(ArFeatureBits& f, unsigned base, unsigned state, unsigned number) {
    Add(f, base + state * kNumberCount + number);
    if (base == kNoun) Add(f, kDerived + state * kNumberCount + number);
}
ArFeatureBits AllNouns(unsigned base) {
    ArFeatureBits f{};
    for (unsigned s = 0; s < 3; ++s) {
        for (unsigned n = 0; n < kNumberCount; ++n) AddNoun(f, base, s, n);
    }
    return f;
}
ArFeatureBits AllVerbs() {
    ArFeatureBits f{};
    for (unsigned i = 0; i < std::size(kPersons); ++i) {
        Add(f, kPerfect + i);
        Add(f, kImperfect + i);
    }
    for (unsigned i = 0; i < std::size(kImperativePersons); ++i) Add(f, kImperative + i);
    Add(f, kListedPerfect);
    Add(f, kListedImperfect);
    Add(f, kListedClitic);
    return f;
}

int IndexOf(const char* const* list, size_t n, const std::string& name) {
    for (size_t i = 0; i < n; ++i) {
        if (name == list[i]) return static_cast<int>(i);
    }
    return -1;
}

struct Measure {
    std::string name;
    std::u32string perfect, imperfect, imperative;
};

struct NounPattern {
    std::string name;  // "derived" or "plural"
    std::u32string text;
    std::vector<std::u32string> templates;
};

// What an ending marks, by use (alone at the end, or before a clitic).
struct EndingMarks {
    bool end = false;
    bool clitic = false;
    bool indefinite = false;  // closes an indefinite word only (the accusative's alif)
    std::vector<int> perfect, imperfect, imperative, numbers;
};

struct Morphology {
    std::vector<Measure> measures;
    std::map<char32_t, std::vector<int>> persons;  // person letter → persons
    std::vector<NounPattern> nouns;
    std::multimap<std::u32string, EndingMarks> endings;
    std::map<std::u32string, std::pair<bool, bool>> clitics;  // text → (verb, noun)
    struct Proclitic {
        int slot = 0;
        bool verb = false, imperfect = false, noun = false, article = false;
    };
    std::map<std::u32string, Proclitic> proclitics;
};

std::vector<int> Names(const std::string& list, const char* const* names, size_t n, const std::string& line) {
    std::vector<int> out;
    std::istringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        const int i = IndexOf(names, n, name);
        if (i < 0) throw std::runtime_error("unknown person or number '" + name + "' in: " + line);
        out.push_back(i);
    }
    return out;
}

std::u32string Field(const std::string& f) { return f == "-" ? std::u32string() : Decode(f); }

Morphology ReadMorphology(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    Morphology m;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        const auto need = [&](size_t n) {
            if (f.size() < n) throw std::runtime_error("too few fields: " + line);
        };
        if (key == "measure") {
            need(4);
            m.measures.push_back({f[0], Field(f[1]), Field(f[2]), Field(f[3])});
        } else if (key == "person") {
            need(2);
            const std::u32string letter = Decode(f[0]);
            for (size_t i = 1; i < f.size(); ++i) {
                const int p = IndexOf(kPersons, std::size(kPersons), f[i]);
                if (p < 0 || letter.size() != 1) throw std::runtime_error("bad person line: " + line);
                m.persons[letter[0]].push_back(p);
            }
        } else if (key == "derived" || key == "plural") {
            need(key == "derived" ? 3 : 2);
            NounPattern n{key, {}, {}};
            n.text = Field(f[key == "derived" ? 1 : 0]);
            for (size_t i = key == "derived" ? 2 : 1; i < f.size(); ++i) n.templates.push_back(Field(f[i]));
            m.nouns.push_back(n);
        } else if (key == "ending") {
            need(3);
            EndingMarks e;
            e.end = f[1] == "end" || f[1] == "both" || f[1] == "indefinite";
            e.indefinite = f[1] == "indefinite";
            e.clitic = f[1] == "clitic" || f[1] == "both";
            for (size_t i = 2; i < f.size(); ++i) {
                const size_t colon = f[i].find(':');
                const std::string kind = f[i].substr(0, colon), list = f[i].substr(colon + 1);
                const auto persons = [&] { return Names(list, kPersons, std::size(kPersons), line); };
                if (kind == "perfect") {
                    e.perfect = persons();
                } else if (kind == "imperfect") {
                    e.imperfect = persons();
                } else if (kind == "imperative") {
                    e.imperative = Names(list, kImperativePersons, std::size(kImperativePersons), line);
                } else if (kind == "noun") {
                    e.numbers = Names(list, kNumbers, std::size(kNumbers), line);
                } else {
                    throw std::runtime_error("unknown mark: " + line);
                }
            }
            m.endings.emplace(Field(f[0]), e);
        } else if (key == "clitic") {
            need(2);
            m.clitics[Field(f[0])] = {f[1] != "noun", f[1] != "verb"};
        } else if (key == "proclitic") {
            need(3);
            Morphology::Proclitic p;
            p.slot = std::atoi(f[1].c_str());
            for (size_t i = 2; i < f.size(); ++i) {
                p.verb |= f[i] == "verb";
                p.imperfect |= f[i] == "imperfect";
                p.noun |= f[i] == "noun" || f[i] == "article";
                p.article |= f[i] == "article";
            }
            m.proclitics[Field(f[0])] = p;
        } else {
            throw std::runtime_error("unknown line: " + line);
        }
    }
    return m;
}

// The root letter a pattern character stands for (0-3), or -1.
int Radical(char32_t c) {
    switch (c) {
        case U'f': return 0;
        case U'c': return 1;
        case U'l': return 2;
        case U'q': return 3;
        default: return -1;
    }
}

// The root of `word` when it has the shape of `pattern`.
bool RootOf(const std::u32string& pattern, const std::u32string& word, std::u32string* root) {
    if (pattern.size() != word.size()) return false;
    std::u32string r(4, 0);
    for (size_t i = 0; i < pattern.size(); ++i) {
        const int k = Radical(pattern[i]);
        if (k < 0) {
            if (pattern[i] != word[i]) return false;
        } else if (r[k] == 0) {
            r[k] = word[i];
        } else if (r[k] != word[i]) {
            return false;
        }
    }
    *root = r;
    return true;
}

std::u32string Spell(const std::u32string& pattern, const std::u32string& root) {
    std::u32string out;
    for (char32_t c : pattern) {
        const int k = Radical(c);
        out.push_back(k < 0 ? c : root[k]);
    }
    return out;
}

// A pattern or template text in the engine's letters, radicals as
// placeholders.
std::vector<uint8_t> PatternCodes(const std::u32string& text) {
    static constexpr uint8_t kRadicals[] = {0x24, 0x71, 0x73, 0xCF};
    std::vector<uint8_t> out;
    for (char32_t c : text) {
        const int k = Radical(c);
        if (k >= 0) {
            out.push_back(kRadicals[k]);
        } else {
            const std::vector<uint8_t> code = ArabicCodes(Encode(std::u32string(1, c)));
            out.insert(out.end(), code.begin(), code.end());
        }
    }
    return out;
}

// The features of a suffix text: the endings and clitics it is made of.
// `known` is false when no reading of the source explains it.
ArFeatureBits EndingFeatures(const Morphology& m, const std::u32string& text, unsigned nounBase, bool* known) {
    ArFeatureBits f{};
    *known = false;
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        const std::u32string ending = text.substr(0, cut), clitic = text.substr(cut);
        bool verbOk = true, nounOk = true;
        if (!clitic.empty()) {
            const auto c = m.clitics.find(clitic);
            if (c == m.clitics.end()) continue;
            verbOk = c->second.first;
            nounOk = c->second.second;
        }
        const auto [first, last] = m.endings.equal_range(ending);
        for (auto it = first; it != last; ++it) {
            const EndingMarks& e = it->second;
            if (!(clitic.empty() ? e.end : e.clitic)) continue;
            *known = true;
            // On a listed verb form an ending inflects it; a clitic alone
            // does not (the form already is a person).
            const bool verbal = !e.perfect.empty() || !e.imperfect.empty() || !e.imperative.empty();
            const bool inflects = !ending.empty();
            if (verbOk && nounBase == kNoun) {
                for (int p : e.perfect) Add(f, kPerfect + p);
                for (int p : e.imperfect) Add(f, kImperfect + p);
                for (int p : e.imperative) Add(f, kImperative + p);
                if (inflects || clitic.empty()) {
                    if (!e.perfect.empty()) Add(f, kListedPerfect);
                    if (!e.imperfect.empty() || !e.imperative.empty()) Add(f, kListedImperfect);
                }
                if (!inflects && verbal) Add(f, kListedClitic);
            } else if (verbOk) {
                if (inflects || clitic.empty()) {
                    if (!e.perfect.empty()) Add(f, kRestoredPerfect);
                    if (!e.imperfect.empty() || !e.imperative.empty()) Add(f, kRestoredImperfect);
                }
                if (!inflects && verbal) Add(f, kRestoredClitic);
            }
            if (nounOk) {
                for (int n : e.numbers) {
                    if (clitic.empty()) {
                        AddNoun(f, nounBase, kIndefinite, n);
                        if (!e.indefinite) AddNoun(f, nounBase, kDefinite, n);
                    } else {
                        AddNoun(f, nounBase, kPossessed, n);
                    }
                }
            }
        }
    }
    return f;
}

// The features of a prefix text: the proclitics it is made of, in slot
// order (لل is ل before the article, whose alef it drops).
ArFeatureBits PrefixFeatures(const Morphology& m, const std::u32string& text, bool* known) {
    // Every way of reading the text as proclitics in rising slots.
    ArFeatureBits f{};
    *known = false;
    struct State {
        size_t at = 0;
        int slot = 0;
        bool verb = true, imperfectOnly = false, noun = true, article = false;
    };
    std::vector<State> open{State{}};
    while (!open.empty()) {
        const State s = open.back();
        open.pop_back();
        if (s.at == text.size()) {
            *known = true;
            if (s.verb && !s.article) {
                for (unsigned i = 0; i < std::size(kPersons); ++i) Add(f, kImperfect + i);
                Add(f, kListedImperfect);
                Add(f, kRestoredImperfect);
                Add(f, kListedClitic);
                Add(f, kRestoredClitic);
                if (!s.imperfectOnly) {
                    for (unsigned i = 0; i < std::size(kPersons); ++i) Add(f, kPerfect + i);
                    for (unsigned i = 0; i < std::size(kImperativePersons); ++i) Add(f, kImperative + i);
                    Add(f, kListedPerfect);
                    Add(f, kRestoredPerfect);
                }
            }
            if (s.noun) {
                for (unsigned n = 0; n < kNumberCount; ++n) {
                    for (unsigned base : {kNoun, kRestored}) {
                        if (s.article) {
                            AddNoun(f, base, kDefinite, n);
                        } else {
                            AddNoun(f, base, kIndefinite, n);
                            AddNoun(f, base, kPossessed, n);
                        }
                    }
                }
            }
            continue;
        }
        for (const auto& [clitic, p] : m.proclitics) {
            std::u32string spelled = clitic;
            // ل before the article: لل.
            const bool lamArticle = p.article && s.slot == 3 && text.compare(s.at - 1, 1, U"ل") == 0;  // after ل
            if (lamArticle) spelled = U"ل";
            if (p.slot <= s.slot || text.compare(s.at, spelled.size(), spelled) != 0) continue;
            State next = s;
            next.at += spelled.size();
            next.slot = p.slot;
            next.verb = s.verb && (p.verb || p.imperfect);
            next.imperfectOnly = s.imperfectOnly || (p.imperfect && !p.verb);
            next.noun = s.noun && p.noun;
            next.article = s.article || p.article;
            open.push_back(next);
        }
    }
    return f;
}

bool Usable(const std::u32string& affix) {
    return affix.size() <= kMaxAffixLetters && (affix.empty() || IsArabicWord(Encode(affix)));
}

// The `wanted` stems that carry the most running text, in the dictionary's
// order. A word of the web-text list counts for each stem it comes from:
// the word less a prefix string of the affix file, less the letters one
// suffix rule (or a rule and one of its continuations) adds, with the
// letters the rule took off put back.
std::vector<std::pair<std::u32string, std::string>> ChooseByUse(
    const Affixes& a, const std::vector<std::pair<std::u32string, std::string>>& stems, const WordUse& use,
    const std::map<std::u32string, size_t>& folded, const std::vector<size_t>& cost, size_t wanted,
    size_t* closedClass) {
    // The letters a suffix adds: the letters it may have taken off.
    std::map<std::u32string, std::set<std::u32string>> undo{{{}, {{}}}};
    size_t longest = 0;
    for (const auto& [flag, rules] : a.rules) {
        for (const Rule& r : rules) {
            if (r.prefix) continue;
            undo[r.add].insert(r.strip);
            longest = std::max(longest, r.add.size());
            for (size_t i = 0; i + 1 < r.continuation.size(); i += 2) {
                const auto it = a.rules.find(r.continuation.substr(i, 2));
                if (it == a.rules.end()) continue;
                for (const Rule& second : it->second) {
                    if (second.prefix || !second.strip.empty()) continue;
                    undo[r.add + second.add].insert(r.strip);
                    longest = std::max(longest, r.add.size() + second.add.size());
                }
            }
        }
    }
    std::map<std::u32string, size_t> index;
    for (size_t i = 0; i < stems.size(); ++i) index.emplace(stems[i].first, i);
    for (const auto& [word, verb] : folded) index.emplace(word, verb);  // a verb's forms count for it
    std::vector<StemUse> uses(stems.size());
    for (size_t i = 0; i < stems.size(); ++i) {
        uses[i].closedClass = use.IsClosedClass(Encode(stems[i].first));
        uses[i].length = stems[i].first.size();
    }
    std::vector<std::u32string> prefixes{{}};
    prefixes.insert(prefixes.end(), a.prefixStrings.begin(), a.prefixStrings.end());
    for (const std::string& listed : use.FrequentWords()) {
        const std::u32string word = Decode(listed);
        std::set<size_t> from;
        for (const std::u32string& p : prefixes) {
            if (word.size() <= p.size() || word.compare(0, p.size(), p) != 0) continue;
            const std::u32string rest = word.substr(p.size());
            for (size_t k = 0; k < rest.size() && k <= longest; ++k) {
                const auto added = undo.find(rest.substr(rest.size() - k));
                if (added == undo.end()) continue;
                for (const std::u32string& strip : added->second) {
                    const auto it = index.find(rest.substr(0, rest.size() - k) + strip);
                    if (it != index.end()) from.insert(it->second);
                }
            }
        }
        for (size_t i : from) ++uses[i].attested;
    }
    std::vector<bool> keep(stems.size());
    *closedClass = 0;
    size_t kept = 0;
    for (size_t i : RankByUse(uses)) {
        if (kept + cost[i] > wanted) continue;
        keep[i] = true;
        kept += cost[i];
        *closedClass += uses[i].closedClass ? 1 : 0;
    }
    std::vector<std::pair<std::u32string, std::string>> chosen;
    for (size_t i = 0; i < stems.size(); ++i) {
        if (keep[i]) chosen.push_back(stems[i]);
    }
    return chosen;
}

}  // namespace

constexpr char kUsage[] =
    "usage: hunspell_to_arabic AFF DIC SECTION FORMS [--stems N] [--morphology FILE] [--closed-class FILE]\n"
    "       [--frequent FILE]\n"
    "\n"
    "Writes an Arabic engine section (SECTION) and the forms of its stems (FORMS) from a Hunspell\n"
    "dictionary with FLAG long (AFF, DIC: hunspell-ar's ar.aff and ar.dic).\n"
    "\n"
    "  --stems N   fill N lexicon records, 1-29711 (default 29711); a verb of a measure that is a\n"
    "              noun too takes two\n"
    "  --morphology FILE    the verb measures, derived nouns, broken plurals and what the endings and\n"
    "                       clitics mark (tools/ar-morphology.txt); without it every affix goes with\n"
    "                       every stem\n"
    "  --closed-class FILE  words whose stems are kept first (tools/ar-closed-class.txt)\n"
    "  --frequent FILE      words of web text: the stems most of them come from are kept next\n"
    "                       (tools/tesseract_words.py over tesseract-ocr-ara's ara.traineddata)\n"
    "  -h, --help  print this and exit\n";

int main(int argc, char** argv) {
    std::vector<std::string> files;
    size_t wanted = kMaxStems;
    nlp::tools::CommandLine commandLine("hunspell_to_arabic", kUsage);
    commandLine.Operands(&files, 4, 4, "AFF DIC SECTION FORMS");
    commandLine.Number("--stems", 1, kMaxStems, &wanted);
    std::string closedClassFile, frequentFile;
    commandLine.Text("--closed-class", &closedClassFile);
    commandLine.Text("--frequent", &frequentFile);
    std::string morphologyFile;
    commandLine.Text("--morphology", &morphologyFile);
    int status = 0;
    if (!commandLine.Parse(argc, argv, &status)) return status;
    const char* const affFile = files[0].c_str();
    const char* const dicFile = files[1].c_str();
    const char* const sectionFile = files[2].c_str();
    const char* const formsFile = files[3].c_str();
    Affixes affixes;
    if (!ReadAffixes(affFile, affixes)) {
        std::fprintf(stderr, "error: %s: not an affix file with FLAG long\n", affFile);
        return 1;
    }
    Morphology morphology;
    if (!morphologyFile.empty()) {
        try {
            morphology = ReadMorphology(morphologyFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s: %s\n", morphologyFile.c_str(), e.what());
            return 1;
        }
    }
    WordUse use;
    {
        const auto arabic = [](const std::string& utf8, std::string* out) {
            *out = utf8;
            return IsArabicWord(utf8);
        };
        std::string error;
        if ((!closedClassFile.empty() && !use.ReadClosedClass(closedClassFile, arabic, &error)) ||
            (!frequentFile.empty() && !use.ReadFrequent(frequentFile, arabic, &error))) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 1;
        }
    }
    std::ifstream dic(dicFile);
    if (!dic) {
        std::fprintf(stderr, "error: cannot read %s\n", dicFile);
        return 1;
    }
    // Every usable stem with its flags, the first occurrence of each.
    std::vector<std::pair<std::u32string, std::string>> stems;
    std::vector<std::vector<std::string>> lineFlags;  // each line's flags, of homographs too
    std::map<std::u32string, size_t> seen;
    std::string line;
    std::getline(dic, line);  // the count
    while (std::getline(dic, line)) {
        const size_t end = line.find_first_of("\t ");
        const std::string entry = line.substr(0, end);
        const size_t slash = entry.find('/');
        const std::u32string word = Decode(entry.substr(0, slash));
        if (word.empty() || word.size() > 12 || !IsArabicWord(Encode(word))) continue;
        const std::string flags = slash == std::string::npos ? "" : affixes.Flags(entry.substr(slash + 1));
        const auto it = seen.find(word);
        if (it != seen.end()) {
            stems[it->second].second += flags;  // homograph lines: the union of their flags
            lineFlags[it->second].push_back(flags);
            continue;
        }
        seen.emplace(word, stems.size());
        stems.emplace_back(word, flags);
        lineFlags.push_back({flags});
    }
    // What each stem is: the number endings and tenses its forms show.
    enum : unsigned {
        kCatPerfect = 1u << kNumberCount,
        kCatImperfect = kCatPerfect << 1,
        kCatClitic = kCatImperfect << 1,
    };
    constexpr unsigned kCatVerb = kCatPerfect | kCatImperfect | kCatClitic;
    constexpr unsigned kCatNumbers = (1u << kNumberCount) - 1;
    std::map<std::u32string, ArFeatureBits> endingFeatures;  // plain readings
    std::map<std::u32string, bool> endingKnown;
    const auto plain = [&](const std::u32string& e) -> const ArFeatureBits& {
        auto it = endingFeatures.find(e);
        if (it == endingFeatures.end()) {
            bool known = false;
            it = endingFeatures.emplace(e, EndingFeatures(morphology, e, kNoun, &known)).first;
            endingKnown[e] = known;
        }
        return it->second;
    };
    const auto numbersOf = [](const ArFeatureBits& f, unsigned base) {
        unsigned mask = 0;
        for (unsigned s = 0; s < 3; ++s) {
            for (unsigned n = 0; n < kNumberCount; ++n) {
                if (Has(f, base + s * kNumberCount + n)) mask |= 1u << n;
            }
        }
        return mask;
    };
    std::vector<unsigned> stemCategory(stems.size(), 0);
    std::vector<bool> verbOnly(stems.size(), false);
    for (size_t i = 0; i < stems.size(); ++i) {
        // Each line of the dictionary is a noun, a verb or both by the
        // endings its forms show; the stem is what its lines are.
        // A line whose forms show no ending decides nothing; the stem of
        // such lines only is a noun.
        unsigned c = 0;
        bool noun = false, decided = false;
        for (const std::string& flags : lineFlags[i]) {
            unsigned nounOnly = 0, verbal = 0, both = 0;
            bool endings = false;
            for (const Form& f : Forms(affixes, stems[i].first, flags, false)) {
                if (!f.known || !Usable(f.ending) || f.ending.empty()) continue;
                endings = true;
                if (!f.strip.empty()) {
                    bool known = false;
                    const ArFeatureBits e = EndingFeatures(morphology, f.ending, kRestored, &known);
                    nounOnly |= numbersOf(e, kRestored);
                    verbal |= (Has(e, kRestoredPerfect) ? kCatPerfect : 0u) |
                              (Has(e, kRestoredImperfect) ? kCatImperfect : 0u) |
                              (Has(e, kRestoredClitic) ? kCatClitic : 0u);
                    continue;
                }
                const ArFeatureBits& e = plain(f.ending);
                const unsigned numbers = numbersOf(e, kNoun);
                const unsigned tenses = (Has(e, kListedPerfect) ? kCatPerfect : 0u) |
                                        (Has(e, kListedImperfect) ? kCatImperfect : 0u) |
                                        (Has(e, kListedClitic) ? kCatClitic : 0u);
                if (numbers != 0 && tenses == 0) nounOnly |= numbers;
                else if (numbers == 0 && tenses != 0) verbal |= tenses;
                else both |= numbers | tenses;
            }
            if (!endings) continue;
            decided = true;
            const bool lineNoun = nounOnly != 0 || verbal == 0;
            c |= nounOnly | verbal;
            if (lineNoun) c |= 1u | (both & kCatNumbers);
            if (verbal != 0) c |= both & kCatVerb;
            noun = noun || lineNoun;
        }
        if (!decided) {
            noun = true;
            c = 1;
        }
        stemCategory[i] = c;
        verbOnly[i] = !noun;
    }

    // Verbs the measures place: a stem of a measure's perfect shape whose
    // imperfect the dictionary lists too. The forms the measure and the
    // endings give them (imperfects, imperatives, inflected perfects) leave
    // the lexicon when hunspell-ar lists them as verbs only; their uses
    // count for the verb.
    std::vector<int> measureOf(stems.size(), -1);
    std::map<std::u32string, size_t> folded;
    std::vector<std::u32string> perfectEndings{{}}, imperfectEndings{{}}, imperativeEndings{{}};
    for (const auto& [text, e] : morphology.endings) {
        if (!e.end || text.empty()) continue;
        if (!e.perfect.empty()) perfectEndings.push_back(text);
        if (!e.imperfect.empty()) imperfectEndings.push_back(text);
        if (!e.imperative.empty()) imperativeEndings.push_back(text);
    }
    for (size_t i = 0; i < stems.size(); ++i) {
        for (size_t k = 0; k < morphology.measures.size() && measureOf[i] < 0; ++k) {
            const Measure& ms = morphology.measures[k];
            std::u32string root;
            if (!RootOf(ms.perfect, stems[i].first, &root)) continue;
            if (seen.count(U"ي" + Spell(ms.imperfect, root)) == 0) continue;
            measureOf[i] = static_cast<int>(k);
            const auto fold = [&](const std::u32string& w) {
                const auto it = seen.find(w);
                if (it != seen.end() && it->second != i && verbOnly[it->second]) folded.emplace(w, i);
            };
            for (const std::u32string& e : perfectEndings) fold(stems[i].first + e);
            for (const auto& [letter, persons] : morphology.persons) {
                const std::u32string imperfect = std::u32string(1, letter) + Spell(ms.imperfect, root);
                for (const std::u32string& e : imperfectEndings) fold(imperfect + e);
            }
            for (const std::u32string& e : imperativeEndings) fold(Spell(ms.imperative, root) + e);
        }
    }
    // A folded form that is itself a verb of a measure stays.
    for (size_t i = 0; i < stems.size(); ++i) {
        if (measureOf[i] >= 0) folded.erase(stems[i].first);
    }
    std::vector<std::pair<std::u32string, std::string>> candidates;
    std::vector<int> candidateMeasure;
    std::vector<unsigned> category;
    std::vector<size_t> cost;
    std::map<size_t, size_t> renumber;
    for (size_t i = 0; i < stems.size(); ++i) {
        if (folded.count(stems[i].first) != 0) continue;
        renumber[i] = candidates.size();
        candidates.push_back(stems[i]);
        candidateMeasure.push_back(measureOf[i]);
        unsigned c = stemCategory[i];
        size_t records = 1;
        if (measureOf[i] >= 0) {
            // The measure serves the verb; the noun entry only what is a noun.
            c = verbOnly[i] ? 0 : c & kCatNumbers;
            records = c == 0 ? 1 : 2;
        }
        category.push_back(c);
        cost.push_back(records);
    }
    for (auto& f : folded) f.second = renumber.at(f.second);
    size_t closedClass = 0;
    std::vector<std::pair<std::u32string, std::string>> chosen;
    std::vector<size_t> chosenIndex;
    {
        const auto keep = ChooseByUse(affixes, candidates, use, folded, cost, wanted, &closedClass);
        size_t j = 0;
        for (size_t i = 0; i < candidates.size() && j < keep.size(); ++i) {
            if (candidates[i].first == keep[j].first) {
                chosen.push_back(keep[j++]);
                chosenIndex.push_back(i);
            }
        }
    }

    ArabicData data;
    // Stem feature rows: the most frequent categories, each its row; a rarer
    // one takes the smallest frequent row that holds it, else row 0 (every
    // feature).
    const auto rowFeatures = [](unsigned c) {
        ArFeatureBits f{};
        for (unsigned n = 0; n < kNumberCount; ++n) {
            if ((c & (1u << n)) == 0) continue;
            for (unsigned s = 0; s < 3; ++s) {
                AddNoun(f, kNoun, s, n);
                AddNoun(f, kRestored, s, n);
            }
        }
        if ((c & kCatPerfect) != 0) {
            Add(f, kListedPerfect);
            Add(f, kRestoredPerfect);
        }
        if ((c & kCatImperfect) != 0) {
            Add(f, kListedImperfect);
            Add(f, kRestoredImperfect);
        }
        if ((c & kCatClitic) != 0) {
            Add(f, kListedClitic);
            Add(f, kRestoredClitic);
        }
        return f;
    };
    std::map<unsigned, size_t> categoryCount;
    for (size_t i : chosenIndex) {
        if (category[i] != 0) ++categoryCount[category[i]];
    }
    std::vector<std::pair<size_t, unsigned>> byCount;
    for (const auto& [c, n] : categoryCount) byCount.emplace_back(n, c);
    std::sort(byCount.rbegin(), byCount.rend());
    std::map<unsigned, unsigned> rowOf;
    for (size_t k = 0; k + 1 < data.stemFeatures.size() && k < byCount.size(); ++k) {
        rowOf[byCount[k].second] = static_cast<unsigned>(k + 1);
        data.stemFeatures[k + 1] = rowFeatures(byCount[k].second);
    }
    const auto rowFor = [&](unsigned c) -> unsigned {
        const auto it = rowOf.find(c);
        if (it != rowOf.end()) return it->second;
        unsigned best = 0;
        int bestBits = 99;
        for (const auto& [rc, row] : rowOf) {
            if ((rc & c) == c && std::popcount(rc) < bestBits) {
                best = row;
                bestBits = std::popcount(rc);
            }
        }
        return best;
    };
    data.classFeatures[kVerbClass] = AllVerbs();
    Unite(data.classFeatures[kVerbClass], AllNouns(kDerived));
    size_t rowless = 0;  // stems whose category no frequent row holds: row 0, every feature

    // Nouns: the identity pattern (the core is the stem) takes the plain
    // endings and the endings of listed verb forms; the restoration
    // patterns (below) the endings that took letters off.
    ArFeatureBits identityFeatures = AllNouns(kNoun);
    Add(identityFeatures, kListedPerfect);
    Add(identityFeatures, kListedImperfect);
    Add(identityFeatures, kListedClitic);
    ArPatternDesc identity;
    identity.text = {0x73};
    identity.lengths = {1};
    identity.templates = {{{0x73}, {{ArPatternBits(2), kNounLink, identityFeatures}}}};
    data.nouns1 = {identity};

    // Verbs: per measure the perfect, the imperfect after each person
    // letter and the imperative, each leading to the perfect; patterns of
    // one spelling share one entry with a template per measure.
    std::map<std::u32string, size_t> verbPattern;
    const auto addVerb = [&](const std::u32string& text, const std::u32string& stem, unsigned measure,
                             const ArFeatureBits& features) {
        auto it = verbPattern.find(text);
        if (it == verbPattern.end()) {
            it = verbPattern.emplace(text, data.verbs.size()).first;
            ArPatternDesc p;
            p.text = PatternCodes(text);
            p.lengths = {static_cast<unsigned>(text.size())};
            data.verbs.push_back(p);
        }
        ArPatternDesc& p = data.verbs[it->second];
        const std::vector<uint8_t> t = PatternCodes(stem);
        ArRecordDesc r{ArPatternBits(1, 0, measure, 0, kVerbClass), kVerbLink, features};
        for (ArTemplateDesc& existing : p.templates) {
            if (existing.text == t) {
                existing.records.push_back(r);
                return;
            }
        }
        p.templates.push_back({t, {r}});
    };
    for (size_t k = 0; k < morphology.measures.size(); ++k) {
        const Measure& ms = morphology.measures[k];
        const unsigned number = static_cast<unsigned>(k + 1);
        ArFeatureBits perfect{}, imperative{};
        for (unsigned i = 0; i < std::size(kPersons); ++i) Add(perfect, kPerfect + i);
        for (unsigned i = 0; i < std::size(kImperativePersons); ++i) Add(imperative, kImperative + i);
        addVerb(ms.perfect, ms.perfect, number, perfect);
        for (const auto& [letter, persons] : morphology.persons) {
            ArFeatureBits f{};
            for (int p : persons) Add(f, kImperfect + p);
            addVerb(std::u32string(1, letter) + ms.imperfect, ms.perfect, number, f);
        }
        addVerb(ms.imperative, ms.perfect, number, imperative);
    }
    // Nouns derived from a verb lead to its perfect (a verb-base entry);
    // broken plurals to their singular, and take no number ending.
    ArFeatureBits pluralFeatures{};
    for (unsigned s = 0; s < 3; ++s) AddNoun(pluralFeatures, kNoun, s, 0);
    std::map<std::u32string, size_t> nounPattern;
    for (const NounPattern& n : morphology.nouns) {
        auto it = nounPattern.find(n.text);
        if (it == nounPattern.end()) {
            it = nounPattern.emplace(n.text, data.nouns2.size()).first;
            ArPatternDesc p;
            p.text = PatternCodes(n.text);
            p.lengths = {static_cast<unsigned>(n.text.size())};
            data.nouns2.push_back(p);
        }
        for (const std::u32string& t : n.templates) {
            ArRecordDesc r{ArPatternBits(2), kNounLink, pluralFeatures};
            if (n.name == "derived") {
                // The verb's entry of the measure whose perfect the template is.
                unsigned measure = 0;
                for (size_t k = 0; k < morphology.measures.size() && measure == 0; ++k) {
                    if (morphology.measures[k].perfect == t) measure = static_cast<unsigned>(k + 1);
                }
                if (measure == 0) {
                    std::fprintf(stderr, "error: %s: %s leads to no measure's perfect\n", morphologyFile.c_str(),
                                 Encode(n.text).c_str());
                    return 1;
                }
                r = {ArPatternBits(1, 0, measure, 0, kVerbClass), kVerbLink, AllNouns(kDerived)};
            }
            data.nouns2[it->second].templates.push_back({PatternCodes(t), {r}});
        }
    }

    std::ofstream forms(formsFile);
    std::map<std::u32string, size_t> endings;
    // Endings that took letters off the stem: by the class of the ending's
    // first letter, the letters taken off (a noun-1 pattern of that class
    // puts them back in place of the core's last letter).
    std::map<uint16_t, std::map<std::u32string, size_t>> restorations;
    std::map<std::pair<uint16_t, std::u32string>, ArFeatureBits> restorationFeatures;
    // What is left of such an ending after its first letter, with the
    // numbers the whole ending marks.
    std::map<std::u32string, ArFeatureBits> leftovers;
    std::set<std::u32string> plainSeen;
    size_t unreadRestorations = 0;
    size_t formCount = 0, verbs = 0, records = 0;
    for (size_t k = 0; k < chosen.size(); ++k) {
        const auto& [stem, flags] = chosen[k];
        const size_t i = chosenIndex[k];
        const std::vector<uint8_t> word = ArabicCodes(Encode(stem));
        if (category[i] != 0) {
            const unsigned row = rowFor(category[i]);
            rowless += row == 0 ? 1 : 0;
            data.lexicon.push_back({word, 0, kNounLink, ArEntryBits(2, 0, 0, 0, row)});
        }
        if (candidateMeasure[i] >= 0) {
            ++verbs;
            const unsigned number = static_cast<unsigned>(candidateMeasure[i] + 1);
            data.lexicon.push_back({word, 0, kVerbLink, ArEntryBits(1, 0, number, 0, kVerbClass)});
        }
        for (const Form& f : Forms(affixes, stem, flags)) {
            forms << Encode(f.text) << '\n';
            ++formCount;
            if (!f.known || f.ending.empty() || !Usable(f.ending)) continue;
            if (f.strip.empty()) {
                ++endings[f.ending];
                plainSeen.insert(f.ending);
            } else if (f.strip.size() <= kMaxAffixLetters && Usable(f.strip)) {
                const std::u32string rest = f.ending.substr(1);
                if (!rest.empty()) ++endings[rest];
                bool known = false;
                const ArFeatureBits whole = EndingFeatures(morphology, f.ending, kRestored, &known);
                ArFeatureBits marks = whole;
                if (morphologyFile.empty()) {
                    marks = ArAllFeatures();
                } else if (!known) {
                    ++unreadRestorations;  // no pattern puts its letters back
                }
                Unite(leftovers[rest], marks);
                const uint16_t cls = ArLetterClass(ArabicCodes(Encode(f.ending.substr(0, 1)))[0]);
                ++restorations[cls][f.strip];
                Unite(restorationFeatures[{cls, f.strip}], marks);
            }
        }
    }
    records = data.lexicon.size();
    // The classes restored most often, each with its most frequent texts.
    std::vector<std::pair<size_t, uint16_t>> classes;
    for (const auto& [cls, texts] : restorations) {
        size_t total = 0;
        for (const auto& t : texts) total += t.second;
        classes.emplace_back(total, cls);
    }
    std::sort(classes.rbegin(), classes.rend());
    for (size_t k = 0; k < classes.size() && data.nouns1.size() < kNoun1Patterns; ++k) {
        const uint16_t cls = classes[k].second;
        // The letters without a class of their own share one: a pattern of
        // that class would put the letters back after any of them.
        if (!morphologyFile.empty() && cls == kSharedLetterClass) continue;
        std::vector<std::pair<size_t, std::u32string>> texts;
        for (const auto& [text, count] : restorations[cls]) texts.emplace_back(count, text);
        std::sort(texts.rbegin(), texts.rend());
        ArPatternDesc restore;
        restore.text = {ArClassLetter(cls)};
        restore.lengths = {1};
        for (size_t t = 0; t < texts.size() && t < kMaxTemplates; ++t) {
            restore.templates.push_back(
                {ArabicCodes(Encode(texts[t].second)),
                 {{ArPatternBits(2), kNounLink, restorationFeatures[{cls, texts[t].second}]}}});
        }
        data.nouns1.push_back(restore);
    }
    // The affixes' features: what the source reads in them; one it cannot
    // read keeps every feature.
    size_t unread = 0;
    const auto suffixFeatures = [&](const std::u32string& text) {
        // Its plain reading when a form ends in it as it stands (the empty
        // suffix always), and what it is left of a longer ending.
        const bool whole = text.empty() || plainSeen.count(text) != 0;
        ArFeatureBits f{};
        if (whole) {
            f = plain(text);
            if (!endingKnown[text]) {
                if (morphologyFile.empty()) return ArAllFeatures();
                ++unread;  // left out: it would go with every stem
                return ArFeatureBits{};
            }
        }
        const auto left = leftovers.find(text);
        if (left != leftovers.end()) Unite(f, left->second);
        return f;
    };
    for (const std::u32string& p : affixes.prefixStrings) {
        bool known = false;
        ArFeatureBits f = PrefixFeatures(morphology, p, &known);
        if (!known) {
            if (morphologyFile.empty()) {
                f = ArAllFeatures();
            } else {
                ++unread;  // left out: it would go with every stem
            }
        }
        if (!Empty(f)) data.prefixes.push_back({ArabicCodes(Encode(p)), f});
    }
    {
        bool known = false;
        data.emptyPrefix = morphologyFile.empty() ? ArAllFeatures() : PrefixFeatures(morphology, {}, &known);
        data.emptySuffix = suffixFeatures({});
    }
    // The most frequent endings: the last-letter index is a byte, so every
    // letter's first suffix must come before record 255.
    std::vector<std::pair<size_t, std::u32string>> ranked;
    for (const auto& [ending, count] : endings) ranked.emplace_back(count, ending);
    std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    if (ranked.size() > kMaxSuffixes) ranked.resize(kMaxSuffixes);
    for (const auto& r : ranked) {
        const ArFeatureBits f = suffixFeatures(r.second);
        if (!Empty(f)) data.suffixes.push_back({ArabicCodes(Encode(r.second)), f});
    }
    const std::vector<uint8_t> section = data.Write();
    std::ofstream out(sectionFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(section.data()), static_cast<std::streamsize>(section.size()));
    if (!out || !forms) {
        std::fprintf(stderr, "error: cannot write %s or %s\n", sectionFile, formsFile);
        return 1;
    }
    std::printf("%zu stems of %zu (%zu closed-class words, %zu verbs of a measure, %zu forms they give left out), "
                "%zu lexicon records (%zu nouns with every feature), %zu prefixes, %zu suffixes (%zu affixes and "
                "%zu restored forms the morphology does not read), "
                "%zu verb, %zu noun-1 and %zu noun-2 patterns, %zu forms; section %zu bytes\n",
                chosen.size(), stems.size(), closedClass, verbs, folded.size(), records, rowless, data.prefixes.size(),
                data.suffixes.size(), unread, unreadRestorations, data.verbs.size(), data.nouns1.size(),
                data.nouns2.size(), formCount,
                section.size());
    return 0;
}
