// The Hunspell affix expander of make_dictionary (hunspell_source.h).
#include "tools/hunspell_source.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "dict/dict_format.h"
#include "dict/engine.h"
#include "tools/text_encoding.h"

namespace nlp::tools {

namespace {

// Examples beyond this number are dropped, while the count goes on.
constexpr size_t kLeftOutExamples = 5;

using Flag = uint32_t;
using Flags = std::vector<Flag>;

// How flags are spelled in a flag field. The text is UTF-8 by the time it is parsed, so kChar and
// kUtf8 are read the same way, one character per flag.
enum class FlagKind { kChar, kLong, kNumber, kUtf8 };

// One element of an affix condition: any character, or one of (or none
// of) a set.
struct CondElement {
    bool any = false;
    bool negate = false;
    std::u32string set;
    // An empty set matches no character, or with negate every character.
    bool Matches(char32_t c) const {
        if (any) return true;
        const bool in = set.find(c) != std::u32string::npos;
        return negate ? !in : in;
    }
};

// One affix line: take strip off the word, put add in its place, provided the condition holds.
// continuation lists the flags the new form carries, which may allow one more affix or limit where
// the form can stand.
struct Rule {
    std::u32string strip;
    std::u32string add;
    Flags continuation;
    std::vector<CondElement> condition;
};

// All rules under one flag. cross lets a rule combine with an affix on the other side, and
// Expander asks for it on both sides when it adds a prefix to a suffixed form.
struct AffixClass {
    bool prefix = false;
    bool cross = false;
    std::vector<Rule> rules;
};

// The affix file after parsing. Forms keep pointers to the rules in classes, so nothing here may
// change once expansion has begun. A special flag of 0 means that the file does not declare it.
struct Affixes {
    FlagKind kind = FlagKind::kChar;
    std::vector<Flags> aliases;  // AF: alias n is aliases[n - 1]
    std::map<Flag, AffixClass> classes;
    Flag needAffix = 0;
    Flag forbidden = 0;
    Flag onlyInCompound = 0;
    Flag circumfix = 0;
    // The places of compounds (COMPOUNDFLAG, COMPOUNDBEGIN, COMPOUNDMIDDLE,
    // COMPOUNDEND): with any of them the forms get compound classes.
    Flag compoundAny = 0;
    Flag compoundBegin = 0;
    Flag compoundMiddle = 0;
    Flag compoundEnd = 0;
    // Names of directives that had no effect here, held once each however often they occur.
    std::set<std::string> ignored;

    bool Compounds() const { return compoundAny != 0 || compoundBegin != 0 || compoundMiddle != 0 || compoundEnd != 0; }
};

// Where a form may stand: alone, or as a part of a compound.
constexpr uint8_t kAlone = 0x01;
// Separate bits, so that the places of several forms with one spelling can be joined with an or.
constexpr uint8_t kBegin = 0x02;
constexpr uint8_t kMiddle = 0x04;
constexpr uint8_t kEnd = 0x08;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field) fields.push_back(field);
    return fields;
}

std::u32string Decode(const std::string& text) {
    std::u32string out;
    DecodeUtf8(text, &out);
    return out;
}

// The flags of a flag field (an alias number when the file has AF).
Flags ParseFlags(const Affixes& a, const std::string& field, bool aliasesApply = true) {
    Flags flags;
    // With aliases the field is a number: "3" means aliases[2]. A field that is no number, or one
    // out of range, gives no flags.
    if (aliasesApply && !a.aliases.empty()) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(field.c_str(), &end, 10);
        if (end != field.c_str() && n >= 1 && n <= a.aliases.size()) return a.aliases[n - 1];
        return flags;
    }
    const std::u32string text = Decode(field);
    switch (a.kind) {
        case FlagKind::kLong:
            // Two characters make one flag, packed into high and low halves: "Aa" becomes
            // 0x410061. A single character left at the end is ignored.
            for (size_t i = 0; i + 1 < text.size(); i += 2) flags.push_back(text[i] << 16 | text[i + 1]);
            break;
        case FlagKind::kNumber: {
            // Decimal numbers separated by commas, so "12,7" gives the flags 12 and 7.
            std::istringstream in(field);
            std::string number;
            while (std::getline(in, number, ',')) flags.push_back(static_cast<Flag>(std::strtoul(number.c_str(), nullptr, 10)));
            break;
        }
        default:
            flags.assign(text.begin(), text.end());
            break;
    }
    return flags;
}

// For directives that name a flag itself. Aliases are switched off, because the field is then the
// flag and not a number in the alias list. An empty field gives 0, which Has never finds.
Flag OneFlag(const Affixes& a, const std::string& field) {
    const Flags flags = ParseFlags(a, field, false);
    return flags.empty() ? 0 : flags[0];
}

// One element per character of the word: "[^aeiou]y" becomes two elements, a negated set and the
// single letter y.
std::vector<CondElement> ParseCondition(const std::u32string& text) {
    std::vector<CondElement> out;
    for (size_t i = 0; i < text.size(); ++i) {
        CondElement e;
        if (text[i] == U'.') {
            e.any = true;
        } else if (text[i] == U'[') {
            size_t close = text.find(U']', i);
            // A set without its closing bracket runs to the end of the text.
            if (close == std::u32string::npos) close = text.size();
            size_t from = i + 1;
            if (from < close && text[from] == U'^') {
                e.negate = true;
                ++from;
            }
            e.set = text.substr(from, close - from);
            // Moves to the closing bracket; the loop's own step then passes it.
            i = close;
        } else {
            e.set = std::u32string(1, text[i]);
        }
        out.push_back(e);
    }
    return out;
}

// Flag 0 stands for an undeclared flag and is never present, so callers need not check whether the
// file declared one.
bool Has(const Flags& flags, Flag flag) { return flag != 0 && std::find(flags.begin(), flags.end(), flag) != flags.end(); }

// Whether `rule` applies to `word` (a suffix at its end, a prefix at its start).
bool Applies(const Rule& rule, bool prefix, const std::u32string& word) {
    // Comes first because the comparisons below subtract these sizes from the word's length and
    // index by them.
    if (word.size() < rule.condition.size() || word.size() < rule.strip.size()) return false;
    if (prefix) {
        if (word.compare(0, rule.strip.size(), rule.strip) != 0) return false;
        for (size_t i = 0; i < rule.condition.size(); ++i) {
            if (!rule.condition[i].Matches(word[i])) return false;
        }
    } else {
        if (word.compare(word.size() - rule.strip.size(), rule.strip.size(), rule.strip) != 0) return false;
        // A suffix condition is lined up with the end of the word. For "pony" and "[^aeiou]y" at
        // is 2, so the n is tested against the set and the y against y; with strip "y" and add
        // "ies" the result is "ponies".
        const size_t at = word.size() - rule.condition.size();
        for (size_t i = 0; i < rule.condition.size(); ++i) {
            if (!rule.condition[i].Matches(word[at + i])) return false;
        }
    }
    // The word keeps at least one character of its own.
    return word.size() > rule.strip.size() || !rule.add.empty();
}

// To be called only after Applies returned true, which guarantees that the word is long enough for
// strip and carries it at the right end.
std::u32string Apply(const Rule& rule, bool prefix, const std::u32string& word) {
    if (prefix) return rule.add + word.substr(rule.strip.size());
    return word.substr(0, word.size() - rule.strip.size()) + rule.add;
}

// Reads the file twice: first the raw bytes for the SET line, then the converted text for
// everything else. *charset is handed back because the word file is converted with it too.
bool ReadAffixes(const std::string& path, Affixes* a, std::string* charset, std::string* error) {
    std::string bytes;
    if (!ReadFileBytes(path, &bytes)) {
        *error = "cannot read " + path;
        return false;
    }
    // The character set is named by SET, in ASCII, before anything else needs it.
    std::istringstream scan(bytes);
    std::string line;
    while (std::getline(scan, line)) {
        const std::vector<std::string> f = Fields(line);
        // The first SET line decides; later ones have no effect.
        if (f.size() >= 2 && f[0] == "SET") {
            *charset = f[1];
            break;
        }
    }
    std::string text;
    if (!ToUtf8(*charset, bytes, &text)) {
        *error = path + ": cannot read the character set \"" + *charset + "\"";
        return false;
    }
    std::istringstream lines(text);
    bool aliasCount = false;
    // Directives that change nothing the expander makes, and those that the
    // library's own rules stand in for.
    static const std::set<std::string> kQuiet = {"SET", "TRY", "KEY", "WORDCHARS", "NOSUGGEST", "KEEPCASE",
                                                 "LANG", "NAME", "VERSION", "HOME", "AUTHOR", "LICENSE"};
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = Fields(line);
        if (f.empty() || f[0][0] == '#') continue;
        const std::string& key = f[0];
        if (key == "FLAG" && f.size() >= 2) {
            // Any other value means one character per flag. Flags are parsed as their lines are
            // met, so this line has to stand before those that use flags.
            a->kind = f[1] == "long" ? FlagKind::kLong : f[1] == "num" ? FlagKind::kNumber
                    : f[1] == "UTF-8"  ? FlagKind::kUtf8
                                       : FlagKind::kChar;
        } else if (key == "AF" && f.size() >= 2) {
            if (!aliasCount) {
                aliasCount = true;  // the first AF line gives their number
                continue;
            }
            // Each further line is the next alias. It is parsed as plain flags, since reading it
            // through the aliases collected so far would turn it into a lookup.
            a->aliases.push_back(ParseFlags(*a, f[1], false));
        } else if (key == "NEEDAFFIX" && f.size() >= 2) {
            a->needAffix = OneFlag(*a, f[1]);
        } else if (key == "FORBIDDENWORD" && f.size() >= 2) {
            a->forbidden = OneFlag(*a, f[1]);
        } else if (key == "ONLYINCOMPOUND" && f.size() >= 2) {
            a->onlyInCompound = OneFlag(*a, f[1]);
        } else if (key == "CIRCUMFIX" && f.size() >= 2) {
            a->circumfix = OneFlag(*a, f[1]);
        } else if (key == "COMPOUNDFLAG" && f.size() >= 2) {
            a->compoundAny = OneFlag(*a, f[1]);
        } else if (key == "COMPOUNDBEGIN" && f.size() >= 2) {
            a->compoundBegin = OneFlag(*a, f[1]);
        } else if (key == "COMPOUNDMIDDLE" && f.size() >= 2) {
            a->compoundMiddle = OneFlag(*a, f[1]);
        } else if (key == "COMPOUNDEND" && f.size() >= 2) {
            a->compoundEnd = OneFlag(*a, f[1]);
        } else if ((key == "PFX" || key == "SFX") && f.size() >= 4) {
            const Flag flag = OneFlag(*a, f[1]);
            // The header and the rules of a class are separate lines with the same flag; whichever
            // comes first creates the class.
            AffixClass& c = a->classes[flag];
            c.prefix = key == "PFX";
            if (f.size() == 4 && (f[2] == "Y" || f[2] == "N")) {
                c.cross = f[2] == "Y";  // the class header: its rules follow
                continue;
            }
            Rule rule;
            // "0" stands for nothing to strip, and in the added part for nothing to add.
            rule.strip = f[2] == "0" ? std::u32string() : Decode(f[2]);
            std::string add = f[3];
            const size_t slash = add.find('/');
            if (slash != std::string::npos) {
                // In "ies/XY" the part behind the slash holds the flags of the new form and the
                // part before it is the text. These flags go through the aliases when the file has
                // them.
                rule.continuation = ParseFlags(*a, add.substr(slash + 1));
                add = add.substr(0, slash);
            }
            rule.add = add == "0" ? std::u32string() : Decode(add);
            // A rule without a condition gets one free character, so it still needs a word of at
            // least one character.
            rule.condition = ParseCondition(f.size() >= 5 ? Decode(f[4]) : std::u32string(U"."));
            c.rules.push_back(std::move(rule));
        } else if (kQuiet.count(key) == 0 && key.size() > 1 &&
                   std::all_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            // Collected so that the caller can be told which directives the expansion did not take
            // into account.
            a->ignored.insert(key);
        }
    }
    return true;
}

// The expansion of one stem: its words, each with the prefix rule that
// made it (null for none).
struct Form {
    std::u32string word;
    const Rule* prefix = nullptr;
    uint8_t places = kAlone;  // kAlone and the compound places
};

class Expander {
public:
    // Holds a reference, so the affixes must outlive the expander and the forms it produced.
    explicit Expander(const Affixes& a) : a_(a) {}

    // The words of `stem` with `flags` into `out`; the forms that are not
    // words alone are counted in `notWords`.
    void Expand(const std::u32string& stem, const Flags& flags, std::vector<Form>* out, size_t* notWords) {
        out->clear();
        // Keep reads the stem's flags through this pointer. It refers to the caller's argument and
        // is good only until Expand returns.
        stemFlags_ = &flags;
        // Such a stem gives no forms at all and counts once. When the file has compounds, a stem
        // that is only for compounds goes on, and Keep leaves kAlone out of its places.
        if (Has(flags, a_.forbidden) || (Has(flags, a_.onlyInCompound) && !a_.Compounds())) {
            ++*notWords;
            return;
        }
        const bool stemNeedsAffix = Has(flags, a_.needAffix);
        // A stem that needs an affix is passed over here without being counted, and its affixed
        // forms are still built below.
        if (!stemNeedsAffix) Keep(out, notWords, stem, nullptr, Flags{}, nullptr);
        for (Flag f : flags) {
            auto it = a_.classes.find(f);
            // Flags without a class, such as the special ones, have no rules to apply. Prefixes
            // wait for the second loop.
            if (it == a_.classes.end() || it->second.prefix) continue;
            const AffixClass& suffixes = it->second;
            for (const Rule& s : suffixes.rules) {
                if (!Applies(s, false, stem)) continue;
                const std::u32string once = Apply(s, false, stem);
                Keep(out, notWords, once, nullptr, s.continuation, nullptr);
                // Twofold suffixes: those the first one's continuation allows.
                for (Flag g : s.continuation) {
                    auto second = a_.classes.find(g);
                    if (second == a_.classes.end() || second->second.prefix) continue;
                    for (const Rule& s2 : second->second.rules) {
                        // The second suffix is tested on the word that already has the first, and
                        // the chain ends here: its own continuation is used only for the checks in
                        // Keep.
                        if (Applies(s2, false, once)) Keep(out, notWords, Apply(s2, false, once), nullptr, s2.continuation, nullptr);
                    }
                }
                if (!suffixes.cross) continue;
                // A prefix may be allowed by the stem or by the suffix just applied. One that
                // stands in both lists makes the same form twice, and ReadHunspell drops the
                // repeat.
                for (const Flags* source : {&flags, &s.continuation}) {
                    for (Flag p : *source) {
                        auto pc = a_.classes.find(p);
                        if (pc == a_.classes.end() || !pc->second.prefix || !pc->second.cross) continue;
                        for (const Rule& pr : pc->second.rules) {
                            if (Applies(pr, true, once)) {
                                // The suffix's continuation goes along as the other side, which
                                // lets Keep compare both affixes.
                                Keep(out, notWords, Apply(pr, true, once), &pr, pr.continuation, &s.continuation);
                            }
                        }
                    }
                }
            }
        }
        // Now the forms that start from a prefix. Cross combinations of the stem's own prefixes
        // and suffixes were made above, so only suffixes named by the prefix itself are added
        // here.
        for (Flag f : flags) {
            auto it = a_.classes.find(f);
            if (it == a_.classes.end() || !it->second.prefix) continue;
            for (const Rule& pr : it->second.rules) {
                if (!Applies(pr, true, stem)) continue;
                const std::u32string once = Apply(pr, true, stem);
                Keep(out, notWords, once, &pr, pr.continuation, nullptr);
                // Suffixes a prefix's continuation allows.
                for (Flag g : pr.continuation) {
                    auto sc = a_.classes.find(g);
                    if (sc == a_.classes.end() || sc->second.prefix) continue;
                    for (const Rule& s : sc->second.rules) {
                        // The roles are swapped compared with the cross forms above: the suffix is
                        // the last affix and the prefix is the other one.
                        if (Applies(s, false, once)) Keep(out, notWords, Apply(s, false, once), &pr, s.continuation, &pr.continuation);
                    }
                }
            }
        }
    }

private:
    // Keeps `word` made with affixes whose continuation flags are `last`
    // (and `other`, of the other affix of a prefixed suffix form).
    void Keep(std::vector<Form>* out, size_t* notWords, const std::u32string& word, const Rule* prefix, const Flags& last,
              const Flags* other) {
        // An affix that needs another one is satisfied when the form has an affix on the other
        // side. Two suffixes in a row pass no other side, so there the flag on the second still
        // drops the form.
        const bool needs = Has(last, a_.needAffix) && other == nullptr;
        const bool compoundOnly = Has(last, a_.onlyInCompound) || (other != nullptr && Has(*other, a_.onlyInCompound));
        // A circumfix is valid only as a pair. With the flag on the prefix alone or on the suffix
        // alone the form is dropped; with it on both, or on neither, it passes.
        const bool circumfixHere = Has(last, a_.circumfix);
        const bool circumfixThere = other != nullptr && Has(*other, a_.circumfix);
        if (needs || (compoundOnly && !a_.Compounds()) || Has(last, a_.forbidden) || circumfixHere != circumfixThere) {
            ++*notWords;
            return;
        }
        // Without compounds in the file, places keeps its default of kAlone.
        Form form{word, prefix};
        if (a_.Compounds()) {
            // the places of the stem's flags and of its affixes'
            auto has = [&](Flag flag) {
                return Has(*stemFlags_, flag) || Has(last, flag) || (other != nullptr && Has(*other, flag));
            };
            // The general compound flag opens all three places, while the others open one each. A
            // stem with the begin flag and the compound-only flag gives kBegin alone, 0x02, when
            // its affixes add nothing.
            form.places = static_cast<uint8_t>((compoundOnly || Has(*stemFlags_, a_.onlyInCompound) ? 0 : kAlone) |
                                               (has(a_.compoundAny) || has(a_.compoundBegin) ? kBegin : 0) |
                                               (has(a_.compoundAny) || has(a_.compoundMiddle) ? kMiddle : 0) |
                                               (has(a_.compoundAny) || has(a_.compoundEnd) ? kEnd : 0));
        }
        out->push_back(form);
    }

    const Affixes& a_;
    const Flags* stemFlags_ = nullptr;
};

// The compound class of a spelling from the places its forms may stand:
// 1 alone only, 4 alone or before other parts, 3 alone and as the last
// part, 5 the last part only, 6 a part only.
uint8_t CompoundClass(uint8_t places) {
    // Beginning and middle count as one place. kAlone with kBegin gives kClassAloneOrBefore, kEnd
    // by itself gives kClassLastOnly, and kEnd with kBegin but not kAlone gives kClassPartOnly, as
    // does a form without any place.
    const bool alone = (places & kAlone) != 0;
    const bool before = (places & (kBegin | kMiddle)) != 0;
    const bool last = (places & kEnd) != 0;
    if (alone) return last ? kClassAnywhere : before ? kClassAloneOrBefore : kClassAlone;
    return last && !before ? kClassLastOnly : kClassPartOnly;
}

// The case-folded codes, by which the writer orders its entries.
std::vector<uint8_t> Folded(const std::vector<uint8_t>& codes) {
    // Codes are replaced one for one, so the length stays the same and positions in the folded and
    // plain codes correspond.
    std::vector<uint8_t> out(codes);
    for (uint8_t& c : out) c = kCaseFold[c];
    return out;
}

}  // namespace

// The affix file is read first, because it names the character set of the word file and the
// spelling of its flags. Each stem is then expanded, coded and packed into entries; the compound
// classes follow when all stems are done.
bool ReadHunspell(const std::string& dic, const std::string& aff, HunspellWords* out, std::string* error) {
    *out = HunspellWords{};
    Affixes affixes;
    std::string charset;
    if (!ReadAffixes(aff, &affixes, &charset, error)) return false;
    std::string bytes;
    if (!ReadFileBytes(dic, &bytes)) {
        *error = "cannot read " + dic;
        return false;
    }
    std::string text;
    if (!ToUtf8(charset, bytes, &text)) {
        *error = dic + ": cannot read the character set \"" + charset + "\"";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the stem count
    Expander expander(affixes);
    std::vector<Form> forms;
    // Holds the exact codes over all stems, so a spelling enters the entries once, with the stem
    // that produced it first.
    std::set<std::vector<uint8_t>> seen;
    std::map<std::vector<uint8_t>, uint8_t> places;  // of every spelling, over all its forms
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;  // comments of some files
        // The stem ends at an unescaped '/' (its flags follow) or a blank
        // (morphological fields follow).
        std::string stem;
        std::string flagField;
        size_t i = 0;
        for (; i < line.size(); ++i) {
            // An escaped slash belongs to the word: "km\/h/S" gives the stem "km/h" and the flag
            // field "S".
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '/') {
                stem += '/';
                ++i;
            } else if (line[i] == '/' || line[i] == ' ' || line[i] == '\t') {
                break;
            } else {
                stem += line[i];
            }
        }
        if (i < line.size() && line[i] == '/') {
            const size_t end = line.find_first_of(" \t", i + 1);
            flagField = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        }
        if (stem.empty()) continue;
        ++out->stems;
        // The flags are a temporary that lives until this call ends, which is as long as the
        // expander looks at them.
        expander.Expand(Decode(stem), ParseFlags(affixes, flagField), &forms, &out->notWords);
        // Group by prefix rule; entries of each group built below.
        std::map<const Rule*, std::vector<std::vector<uint8_t>>> groups;
        for (const Form& form : forms) {
            std::vector<uint8_t> codes;
            const std::string spelled = EncodeUtf8(form.word);
            try {
                // A character without a code throws. The empty result then sends the form to the
                // left-out count below instead of ending the whole run.
                codes = Codes(spelled);
            } catch (const std::invalid_argument&) {
                codes.clear();
            }
            bool digit = false;
            // A single code from 64 to 73 is enough to leave the form out.
            for (uint8_t c : codes) digit = digit || (c >= 64 && c <= 73);
            if (codes.empty() || digit || codes.size() > kMaxWordCodes) {
                // Counted before repeats are removed, so the same spelling from two stems counts
                // twice.
                ++out->leftOut;
                if (out->leftOutExamples.size() < kLeftOutExamples) out->leftOutExamples.push_back(spelled);
                continue;
            }
            // This has to come before the check for repeats: a spelling seen earlier can gain a
            // place from another stem. If one form may stand alone and another only last, the
            // spelling gets both bits.
            places[codes] |= form.places;
            if (!seen.insert(codes).second) continue;
            ++out->forms;
            groups[form.prefix].push_back(std::move(codes));
        }
        // Each group: the first form in the writer's order becomes an
        // entry, with the later forms that begin with it as its ending list
        // (the lookup expands a list only for words that begin like its
        // entry); the rest make entries the same way.
        for (auto& [prefix, members] : groups) {
            // In folded order a form sorts before the longer ones that begin with it, so one pass
            // can pick the entries. The plain codes settle ties between spellings that differ only
            // in case, which keeps the output the same from run to run.
            std::sort(members.begin(), members.end(), [](const auto& x, const auto& y) {
                const auto fx = Folded(x);
                const auto fy = Folded(y);
                return fx != fy ? fx < fy : x < y;
            });
            std::vector<bool> taken(members.size(), false);
            for (size_t k = 0; k < members.size(); ++k) {
                if (taken[k]) continue;
                taken[k] = true;
                // With "make", "makes" and "making" in a group, "make" takes "makes" as an ending
                // form, and "making" becomes an entry of its own, as it does not begin with
                // "make".
                WordEntry entry{Spelling(members[k].data(), members[k].size()), {}};
                std::vector<const std::vector<uint8_t>*> attached;
                for (size_t m = k + 1; m < members.size(); ++m) {
                    const auto entryFolded = Folded(members[k]);
                    const auto formFolded = Folded(members[m]);
                    // The comparison uses folded codes, so a capitalised form can still belong to
                    // a lower-case entry.
                    if (taken[m] || formFolded.size() < entryFolded.size() ||
                        !std::equal(entryFolded.begin(), entryFolded.end(), formFolded.begin())) {
                        continue;
                    }
                    // Marked so that the form neither starts an entry nor joins a second one.
                    taken[m] = true;
                    attached.push_back(&members[m]);
                }
                // Shorter forms come first; those of equal length stay in the sorted order.
                std::stable_sort(attached.begin(), attached.end(), [](auto* x, auto* y) { return x->size() < y->size(); });
                for (auto* form : attached) entry.forms.push_back(Spelling(form->data(), form->size()));
                out->entries.push_back(std::move(entry));
            }
        }
    }
    if (affixes.Compounds()) {
        out->compoundClasses = true;
        // Done only now, because a later stem can still add places to a spelling whose entry was
        // built long before.
        for (WordEntry& entry : out->entries) {
            // The map is keyed by codes, so this relies on Codes turning the entry's spelling back
            // into the codes it was made from.
            entry.caseClass = CompoundClass(places[Codes(entry.word)]);
            // formClasses runs parallel to forms, with the class of each form at the same
            // position.
            for (const std::string& form : entry.forms) entry.formClasses.push_back(CompoundClass(places[Codes(form)]));
        }
    }
    // The set yields the names sorted, and they are joined with single blanks.
    for (const std::string& key : affixes.ignored) out->ignored += (out->ignored.empty() ? "" : " ") + key;
    return true;
}

}  // namespace nlp::tools
