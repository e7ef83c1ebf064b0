// The compiler of sound rules (sound_rules.h): an Aspell phonetic rule set
// into a rule section of tools/rule_builder.h.
//
// Each rule of the set becomes a pattern over the codes from the position
// where it is tried: one set of codes per position (its letters, its
// group, its looked-at letters), how many of them it replaces, and whether
// the word starts before it or ends after it. Patterns meet (position by
// position, their sets intersected) where a compiled rule must hold the
// conditions of two rules of the set at once.
#include "tools/sound_rules.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <stdexcept>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/rule_sections.h"
#include "tools/rule_builder.h"
#include "tools/text_encoding.h"

namespace nlp::tools {

namespace {

constexpr char kSigns[] = "*@#$%&+";       // written as the codes 74 to 80
constexpr uint8_t kFirstSignCode = 74;
constexpr int kDefaultPriority = 5;
constexpr size_t kMaxCompiledRules = 20000;  // far above what a set gives; stops a runaway
constexpr size_t kMaxSectionBytes = 0xFFFF;  // the section's offsets are 16 bits wide

using CodeSet = std::bitset<256>;

CodeSet AnyCode() {
    CodeSet s;
    s.set();
    s.reset(0);
    return s;
}

struct Pattern {
    std::vector<CodeSet> items;
    size_t replaced = 1;      // the first codes, replaced by the rule
    bool atStart = false;     // the word starts before the first code
    bool notAtStart = false;  // a code stands before the first code
    bool atEnd = false;       // the word ends after the last item
};

// Both patterns at once (the replaced count is a's); false when no word
// fits both.
bool Meet(const Pattern& a, const Pattern& b, Pattern* out) {
    if ((a.atEnd && b.items.size() > a.items.size()) || (b.atEnd && a.items.size() > b.items.size())) return false;
    Pattern r;
    r.replaced = a.replaced;
    r.atStart = a.atStart || b.atStart;
    r.notAtStart = a.notAtStart || b.notAtStart;
    r.atEnd = a.atEnd || b.atEnd;
    if (r.atStart && r.notAtStart) return false;
    const size_t n = std::max(a.items.size(), b.items.size());
    for (size_t j = 0; j < n; ++j) {
        const CodeSet x = (j < a.items.size() ? a.items[j] : AnyCode()) & (j < b.items.size() ? b.items[j] : AnyCode());
        if (x.none()) return false;
        r.items.push_back(x);
    }
    *out = r;
    return true;
}

// One rule of the set, its group (when replaced) spelt out.
struct SetRule {
    Pattern pattern;
    std::vector<uint8_t> replacement;
    int priority = kDefaultPriority;
    bool looksAhead = false;  // it has letters it only looks at
    bool rewrites = false;    // '<'
    std::vector<Pattern> passedOver;  // where the follow-up check passes it over
};

// The lower-case letter code of a letter of the set (a capital or not), 0
// when it has none.
uint8_t LetterOf(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    try {
        const std::vector<uint8_t> codes = Codes(EncodeUtf8(std::u32string(1, c)));
        return codes.size() == 1 && WrdIsLowerLetter(codes[0]) ? codes[0] : 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

bool IsMarker(char32_t c) { return c == U'-' || c == U'<' || c == U'^' || c == U'$' || (c >= U'0' && c <= U'9'); }

// Parses one rule; false when a letter or sign has no code.
bool ParseRule(const std::u32string& pattern, const std::u32string& replacement, SetRule* rule, bool* approximate) {
    size_t at = 0;
    Pattern& p = rule->pattern;
    while (at < pattern.size() && pattern[at] != U'(' && !IsMarker(pattern[at])) {
        const uint8_t code = LetterOf(pattern[at++]);
        if (code == 0) return false;
        CodeSet one;
        one.set(code);
        p.items.push_back(one);
    }
    if (p.items.empty()) return false;
    if (at < pattern.size() && pattern[at] == U'(') {
        CodeSet group;
        for (++at; at < pattern.size() && pattern[at] != U')'; ++at) {
            const uint8_t code = LetterOf(pattern[at]);
            if (code == 0) return false;
            group.set(code);
        }
        if (at >= pattern.size() || group.none()) return false;
        ++at;
        p.items.push_back(group);
    }
    size_t dashes = 0;
    size_t carets = 0;
    for (; at < pattern.size(); ++at) {
        const char32_t c = pattern[at];
        if (c == U'-') {
            ++dashes;
        } else if (c == U'<') {
            rule->rewrites = true;
        } else if (c >= U'0' && c <= U'9') {
            rule->priority = static_cast<int>(c - U'0');
        } else if (c == U'^') {
            ++carets;
        } else if (c == U'$') {
            p.atEnd = true;
        } else {
            return false;
        }
    }
    if (carets > 1) *approximate = true;  // "^^": taken as "^"
    p.atStart = carets > 0;
    // A rule for the end of the word also needs a letter before it.
    if (p.atEnd && !p.atStart) p.notAtStart = true;
    rule->looksAhead = dashes > 0;
    p.replaced = p.items.size() > dashes ? p.items.size() - dashes : 1;
    if (replacement != U"_") {
        for (const char32_t c : replacement) {
            const char* sign = c < 0x80 ? std::char_traits<char>::find(kSigns, sizeof kSigns - 1, static_cast<char>(c))
                                        : nullptr;
            const uint8_t code = sign != nullptr ? static_cast<uint8_t>(kFirstSignCode + (sign - kSigns)) : LetterOf(c);
            if (code == 0) return false;
            rule->replacement.push_back(code);
        }
    }
    return true;
}

// The rules of one pattern whose replaced positions hold one code each.
std::vector<SetRule> SpellOut(const SetRule& rule) {
    std::vector<SetRule> out{rule};
    for (size_t j = 0; j < rule.pattern.replaced; ++j) {
        std::vector<SetRule> next;
        for (const SetRule& r : out) {
            for (unsigned c = 1; c < 256; ++c) {
                if (!r.pattern.items[j].test(c)) continue;
                SetRule one = r;
                one.pattern.items[j].reset();
                one.pattern.items[j].set(c);
                next.push_back(one);
            }
        }
        out = std::move(next);
    }
    return out;
}

// The lowest code of a set (its only one, where the set holds one).
uint8_t LowestCode(const CodeSet& set) {
    for (unsigned c = 1; c < 256; ++c) {
        if (set.test(c)) return static_cast<uint8_t>(c);
    }
    return 0;
}

uint8_t FirstCode(const Pattern& p) { return LowestCode(p.items[0]); }

class Compiler {
public:
    Compiler(const std::vector<SetRule>& rules, bool followup) {
        for (const SetRule& r : rules) byLetter_[FirstCode(r.pattern)].push_back(r);
        for (auto& [letter, list] : byLetter_) {
            std::vector<SetRule> spelt;
            for (const SetRule& r : list) {
                for (SetRule& one : SpellOut(r)) spelt.push_back(std::move(one));
            }
            list = std::move(spelt);
        }
        if (followup) {
            for (auto& [letter, list] : byLetter_) {
                for (SetRule& r : list) r.passedOver = PassedOver(r);
            }
        }
    }

    // The section's rules, letter by letter, and a dropping rule for every
    // other code a word may hold.
    std::vector<RuleDesc> Compile(size_t* approximated) {
        for (const auto& [letter, list] : byLetter_) {
            Pattern start;
            start.items.push_back(CodeSet().set(letter));
            Emit(list, 0, start, 1, true, approximated);
        }
        for (unsigned c = 1; c <= 73; ++c) {
            if (c == kCodeFullStop || byLetter_.count(static_cast<uint8_t>(c)) != 0) continue;
            Pattern alone;
            alone.items.push_back(CodeSet().set(c));
            Write(alone, {});
        }
        return std::move(out_);
    }

private:
    // The stretches where the follow-up check passes `r` over: a rule of
    // its last replaced letter that starts no word, is not of lower
    // priority and matches more than that letter from there.
    std::vector<Pattern> PassedOver(const SetRule& r) const {
        std::vector<Pattern> out;
        const size_t k = r.pattern.replaced;
        if (k <= 1 || r.looksAhead) return out;
        const uint8_t last = LowestCode(r.pattern.items[k - 1]);
        const auto found = byLetter_.find(last);
        if (found == byLetter_.end()) return out;
        for (const SetRule& other : found->second) {
            if (other.pattern.atStart || other.pattern.items.size() <= 1 || other.priority < r.priority) continue;
            Pattern shifted;
            shifted.items.assign(k - 1, AnyCode());
            shifted.items.insert(shifted.items.end(), other.pattern.items.begin(), other.pattern.items.end());
            shifted.atEnd = other.pattern.atEnd;
            Pattern met;
            if (Meet(r.pattern, shifted, &met)) out.push_back(met);
        }
        return out;
    }

    // `s`, a rule of the letter that '<' rule `r` writes back, tried on the
    // word after r's replacement: in the positions of the word as it was.
    static bool AfterRewrite(const Pattern& s, const SetRule& r, Pattern* out) {
        const size_t k = r.pattern.replaced;
        Pattern mapped;
        mapped.items.assign(r.pattern.items.begin(), r.pattern.items.begin() + static_cast<long>(k));
        mapped.items.insert(mapped.items.end(), s.items.begin() + 1, s.items.end());
        mapped.replaced = k + s.replaced - 1;
        mapped.atStart = s.atStart;
        mapped.notAtStart = s.notAtStart;
        mapped.atEnd = s.atEnd;
        Pattern met;
        if (!Meet(mapped, r.pattern, &met)) return false;
        met.replaced = mapped.replaced;
        *out = met;
        return true;
    }

    // Writes the rules of `list` from `from` on under the condition
    // `context`, the rule for the rules passed over before each rule, and
    // last a rule that drops `drop` codes.
    void Emit(const std::vector<SetRule>& list, size_t from, const Pattern& context, size_t drop, bool rewrite,
              size_t* approximated) {
        if (out_.size() > kMaxCompiledRules) throw std::length_error("the rules grow past " +
                                                                     std::to_string(kMaxCompiledRules));
        for (size_t n = from; n < list.size(); ++n) {
            const SetRule& r = list[n];
            for (const Pattern& passed : r.passedOver) {
                Pattern met;
                if (Meet(context, passed, &met)) Emit(list, n + 1, met, drop, rewrite, approximated);
            }
            Pattern here;
            if (!Meet(r.pattern, context, &here)) continue;
            if (r.rewrites && rewrite && r.replacement.size() == 1) {
                // The replacement is rewritten by the rules of its letter
                // (whose own '<' rules then apply as they stand).
                std::vector<SetRule> after;
                const auto found = byLetter_.find(r.replacement[0]);
                if (found != byLetter_.end()) {
                    for (const SetRule& s : found->second) {
                        SetRule m = s;
                        if (!AfterRewrite(s.pattern, r, &m.pattern)) continue;
                        m.passedOver.clear();
                        for (const Pattern& passed : s.passedOver) {
                            Pattern mp;
                            if (AfterRewrite(passed, r, &mp)) m.passedOver.push_back(mp);
                        }
                        m.rewrites = false;
                        after.push_back(std::move(m));
                    }
                }
                Emit(after, 0, here, r.pattern.replaced, false, approximated);
                continue;
            }
            if (r.rewrites && rewrite && r.replacement.size() > 1) ++*approximated;
            Write(here, r.replacement);
        }
        Pattern dropped = context;
        dropped.replaced = drop;
        Write(dropped, {});
    }

    // One rule of the section for each code of the replaced positions.
    void Write(const Pattern& p, const std::vector<uint8_t>& replacement) {
        SetRule one;
        one.pattern = p;
        for (const SetRule& spelt : SpellOut(one)) {
            const Pattern& q = spelt.pattern;
            RuleDesc desc;
            desc.code = FirstCode(q);
            for (size_t j = 1; j < q.replaced; ++j) desc.match.push_back(LowestCode(q.items[j]));
            for (size_t j = q.replaced; j < q.items.size(); ++j) {
                const CodeSet& set = q.items[j];
                if (set == AnyCode()) {
                    desc.right.push_back(kRuleAnyCode);
                } else if (set.count() == 1) {
                    desc.right.push_back(LowestCode(set));
                } else {
                    desc.right.push_back(kRuleClassItem);
                    desc.right.push_back(ClassOf(set));
                }
            }
            if (q.atEnd) desc.right.push_back(kRuleWordEdge);
            if (q.atStart) desc.left.push_back(kRuleBoundary);
            if (q.notAtStart) desc.before = 1;
            desc.replacement = replacement;
            out_.push_back(std::move(desc));
        }
    }

    uint8_t ClassOf(const CodeSet& set) {
        for (size_t k = 0; k < classSets_.size(); ++k) {
            if (classSets_[k] == set) return static_cast<uint8_t>(k + 1);
        }
        if (classSets_.size() >= UINT8_MAX - 1) throw std::length_error("more than 254 letter groups");
        classSets_.push_back(set);
        ClassDef def;
        for (unsigned c = 1; c < 256; ++c) {
            if (set.test(c)) def.singles.push_back(static_cast<uint8_t>(c));
        }
        classes_.push_back(def);
        return static_cast<uint8_t>(classSets_.size());
    }

public:
    std::vector<ClassDef> classes_;

private:
    std::map<uint8_t, std::vector<SetRule>> byLetter_;
    std::vector<CodeSet> classSets_;
    std::vector<RuleDesc> out_;
};

// The fields of a line: the runs of characters between blanks and tabs.
std::vector<std::u32string> Fields(const std::u32string& line) {
    std::vector<std::u32string> out;
    std::u32string field;
    for (const char32_t c : line) {
        if (c == U' ' || c == U'\t' || c == U'\r') {
            if (!field.empty()) out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) out.push_back(field);
    return out;
}

std::string Narrow(const std::u32string& text) { return EncodeUtf8(text); }

}  // namespace

bool CompileSoundRules(const std::string& path, std::vector<uint8_t>* section, SoundRuleReport* report,
                       std::string* error) {
    *report = SoundRuleReport{};
    std::string bytes;
    if (!ReadFileBytes(path, &bytes)) {
        *error = "cannot read " + path;
        return false;
    }
    std::u32string text;
    if (!DecodeUtf8(bytes, &text)) {
        std::string utf8;
        if (!ToUtf8("ISO-8859-1", bytes, &utf8) || !DecodeUtf8(utf8, &text)) {
            *error = path + ": neither UTF-8 nor ISO 8859-1";
            return false;
        }
    }
    bool followup = true;
    std::vector<SetRule> rules;
    std::u32string line;
    size_t lineStart = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != U'\n') continue;
        line = text.substr(lineStart, at - lineStart);
        lineStart = at + 1;
        const std::vector<std::u32string> fields = Fields(line);
        if (fields.empty() || fields[0][0] == U'#') continue;
        const std::string keyword = Narrow(fields[0]);
        if (keyword == "version") continue;
        if (keyword == "followup" || keyword == "collapse_result") {
            const bool on = fields.size() > 1 && fields[1] != U"0";
            if (keyword == "followup") followup = on;
            if (keyword == "collapse_result" && on) ++report->approximated;
            continue;
        }
        ++report->rules;
        SetRule rule;
        bool approximate = false;
        if (fields.size() < 2 || !ParseRule(fields[0], fields[1], &rule, &approximate)) {
            ++report->skipped;
            continue;
        }
        if (approximate) ++report->approximated;
        rules.push_back(std::move(rule));
    }
    if (rules.empty()) {
        *error = path + " holds no rule";
        return false;
    }
    try {
        Compiler compiler(rules, followup);
        const std::vector<RuleDesc> descs = compiler.Compile(&report->approximated);
        for (const RuleDesc& r : descs) {
            if (4 + r.match.size() + r.right.size() + r.left.size() + r.replacement.size() + 3 > UINT8_MAX) {
                throw std::length_error("a rule longer than 255 bytes");
            }
        }
        report->sectionRules = descs.size();
        *section = BuildRuleSection({0, -1, -1, -1}, compiler.classes_, descs);
    } catch (const std::exception& e) {
        *error = path + ": " + e.what();
        return false;
    }
    if (section->size() > kMaxSectionBytes) {
        *error = path + ": the section takes " + std::to_string(section->size()) + " bytes, more than " +
                 std::to_string(kMaxSectionBytes);
        return false;
    }
    return true;
}

bool AppendSoundRuleSection(BuiltDictionary& dictionary, const std::vector<uint8_t>& section, std::string* error) {
    if (get16be(dictionary.bytes.data() + hdr::kRuleSection) != 0) {
        *error = "the dictionary has a rule section already";
        return false;
    }
    const size_t blocks = (section.size() + dictionary.blockSize - 1) / dictionary.blockSize;
    if (dictionary.bytes.size() / dictionary.blockSize + blocks > UINT16_MAX) {
        *error = "the sound rules pass the format's block numbers";
        return false;
    }
    const uint16_t block = dictionary.AppendBlocks(section, static_cast<uint16_t>(blocks));
    dictionary.Set16(hdr::kRuleSection, block);
    dictionary.bytes[hdr::kMarker] |= kDictMarkerSoundRules;
    return true;
}

std::string SoundForm(const std::vector<uint8_t>& section, const std::string& word) {
    std::vector<uint8_t> codes = Codes(word);
    if (codes.empty()) return {};
    for (uint8_t& c : codes) c = kCaseFold[c];
    uint8_t out[kRuleOutputSize];
    const uint32_t n = DicApplyRuleSection(RuleSection{section.data(), section.size()}, codes.data(),
                                           static_cast<uint32_t>(codes.size()), out);
    std::string form;
    for (uint32_t i = 0; i < n; ++i) {
        if (out[i] >= kFirstSignCode && out[i] < kFirstSignCode + sizeof kSigns - 1) {
            form += kSigns[out[i] - kFirstSignCode];
        } else {
            const uint8_t capital = kCaseInverse[out[i]];
            form += Spelling(&capital, 1);
        }
    }
    return form;
}

}  // namespace nlp::tools
