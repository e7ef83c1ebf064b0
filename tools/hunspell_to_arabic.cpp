// hunspell_to_arabic: an Arabic engine section (morph/arabic.h) from a
// Hunspell dictionary (Debian's hunspell-ar: ar.aff, ar.dic), and the forms
// of its stems.
//
//   hunspell_to_arabic AFF DIC SECTION FORMS [--stems N] [--closed-class FILE] [--frequent FILE]
//
// The lexicon holds up to N stems (29,711, what the groups at their fixed
// record numbers hold) of 1 to 12 letters, those that carry the most
// running text (tools/word_use.h: the closed-class words of --closed-class,
// then the stems that most words of the web-text list of --frequent come
// from, a word taken back to a stem by a prefix string and a suffix rule
// of the affix file, then the shorter; the dictionary's order among
// equals): kind-2 entries that take any prefix, matched by an identity
// noun-1 pattern (the candidate is the core itself) and by up to 15 noun-1
// patterns that undo the suffix rules which take letters off a stem (the
// core's last letter, the first of such an ending, gives way to the letters
// taken off: مدرسات is مدرسا + ت, and مدرسا becomes مدرسة). The prefix table holds
// the affix file's prefix strings, the suffix table the 254 endings the forms
// of the chosen stems show most often after the whole stem (one or two
// suffix rules deep; the last-letter index reaches no further); every affix carries every feature. FORMS gets those forms, one per
// line in UTF-8: the stem, each suffix rule that applies, the suffixes
// their continuation classes allow, and the prefixes of the stem and of
// its suffixed forms (cross products), as Hunspell's unmunch would list
// them (unmunch itself reads no flag aliases). A form may still be one
// Hunspell refuses; the benchmark asks Hunspell. Needs FLAG long, as ar.aff has.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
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
std::vector<Form> Forms(const Affixes& a, const std::u32string& stem, const std::string& flags) {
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
    for (const Rule* p : prefixes) {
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
    size_t wanted, size_t* closedClass) {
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
        if (kept == wanted) break;
        keep[i] = true;
        ++kept;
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
    "usage: hunspell_to_arabic AFF DIC SECTION FORMS [--stems N] [--closed-class FILE] [--frequent FILE]\n"
    "\n"
    "Writes an Arabic engine section (SECTION) and the forms of its stems (FORMS) from a Hunspell\n"
    "dictionary with FLAG long (AFF, DIC: hunspell-ar's ar.aff and ar.dic).\n"
    "\n"
    "  --stems N   keep N stems, 1-29711 (default 29711)\n"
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
            continue;
        }
        seen.emplace(word, stems.size());
        stems.emplace_back(word, flags);
    }
    size_t closedClass = 0;
    const std::vector<std::pair<std::u32string, std::string>> chosen =
        ChooseByUse(affixes, stems, use, wanted, &closedClass);

    ArabicData data;
    ArPatternSpec identity;
    identity.text = {0x73};
    identity.lengths = {1};
    identity.templates = {{{0x73}, {{ArPatternBits(2), 1}}}};
    data.nouns1 = {identity};
    for (const std::u32string& p : affixes.prefixStrings) data.prefixes.push_back({ArabicCodes(Encode(p))});
    std::ofstream forms(formsFile);
    std::map<std::u32string, size_t> endings;
    // Endings that took letters off the stem: by the class of the ending's
    // first letter, the letters taken off (a noun-1 pattern of that class
    // puts them back in place of the core's last letter).
    std::map<uint16_t, std::map<std::u32string, size_t>> restorations;
    size_t formCount = 0;
    for (const auto& [stem, flags] : chosen) {
        data.lexicon.push_back({ArabicCodes(Encode(stem)), 0, 1, ArEntryBits(2)});
        for (const Form& f : Forms(affixes, stem, flags)) {
            forms << Encode(f.text) << '\n';
            ++formCount;
            if (!f.known || f.ending.empty() || !Usable(f.ending)) continue;
            if (f.strip.empty()) {
                ++endings[f.ending];
            } else if (f.strip.size() <= kMaxAffixLetters && Usable(f.strip)) {
                const std::u32string rest = f.ending.substr(1);
                if (!rest.empty()) ++endings[rest];
                ++restorations[ArLetterClass(ArabicCodes(Encode(f.ending.substr(0, 1)))[0])][f.strip];
            }
        }
    }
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
        std::vector<std::pair<size_t, std::u32string>> texts;
        for (const auto& [text, count] : restorations[cls]) texts.emplace_back(count, text);
        std::sort(texts.rbegin(), texts.rend());
        ArPatternSpec restore;
        restore.text = {ArClassLetter(cls)};
        restore.lengths = {1};
        for (size_t t = 0; t < texts.size() && t < kMaxTemplates; ++t) {
            restore.templates.push_back({ArabicCodes(Encode(texts[t].second)), {{ArPatternBits(2), 1}}});
        }
        data.nouns1.push_back(restore);
    }
    // The most frequent endings: the last-letter index is a byte, so every
    // letter's first suffix must come before record 255.
    std::vector<std::pair<size_t, std::u32string>> ranked;
    for (const auto& [ending, count] : endings) ranked.emplace_back(count, ending);
    std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    if (ranked.size() > kMaxSuffixes) ranked.resize(kMaxSuffixes);
    for (const auto& r : ranked) data.suffixes.push_back({ArabicCodes(Encode(r.second))});
    const std::vector<uint8_t> section = data.Write();
    std::ofstream out(sectionFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(section.data()), static_cast<std::streamsize>(section.size()));
    if (!out || !forms) {
        std::fprintf(stderr, "error: cannot write %s or %s\n", sectionFile, formsFile);
        return 1;
    }
    std::printf("%zu stems of %zu (%zu closed-class words), %zu prefixes, %zu suffixes, %zu noun-1 patterns, %zu forms; section %zu bytes\n",
                chosen.size(), stems.size(), closedClass, data.prefixes.size(), data.suffixes.size(), data.nouns1.size(), formCount,
                section.size());
    return 0;
}
