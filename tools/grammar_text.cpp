// The grammar-text reader (grammar_text.h).
#include "tools/grammar_text.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "dict/ana_analyse.h"
#include "dict/dict_format.h"
#include "tools/rule_builder.h"

namespace nlp::tools {

namespace {


// Turns a grammar text into a recipe, one line at a time. ParseGrammarText trims each line, splits
// it into words and passes it to Statement, which uses the small parsers above it and stores the
// result at once. Order therefore counts: a class must stand before its values. Spelling pairs
// alone are gathered and built into one rule section after the last line. The parsers report bad
// input by throwing std::invalid_argument, and ParseGrammarText turns that into false and a
// message.
constexpr uint8_t kCodeSeparator = 28;
constexpr uint8_t kBoundary = 117;  // a rule context item: the start or end of the word

// std::getline gives no part after a final separator, so one is added by hand: "a|" yields "a" and
// "", and the empty cell is then noticed. An empty text yields no parts at all.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    if (!text.empty() && text.back() == by) parts.push_back("");
    return parts;
}

// Dropping '\r' as well lets lines that end in CR LF parse like the others.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The whole string has to be a decimal number. The empty string needs its own test, since strtol
// reads it as 0 and stops at the terminator. A number too big for a long is clamped by strtol and
// then fails the range test.
long Number(const std::string& s, long low, long high) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < low || v > high) throw std::invalid_argument("not a number in range: " + s);
    return v;
}

// The line after its first n words.
std::string RestAfter(const std::string& line, int n) {
    // After each round the position is on the blank behind a word, so the result starts with that
    // blank; a line with no more than n words gives "".
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return "";
    }
    return line.substr(at);
}

std::string Blanks(std::string s) {
    for (char& c : s) {
        if (c == '_') c = ' ';
    }
    return s;
}

// Builds the bytes of one form, item by item. The empty ending is the single byte 0, which keeps
// it distinct from a form whose items are all empty, such as "+"; that one is rejected at the end.
GrammarEnding ParseEnding(const std::string& form) {
    if (form == "-") return GrammarEnding{0};
    GrammarEnding e;
    for (const std::string& item : Split(form, '+')) {
        if (item.empty()) continue;
        if (item[0] != '^') {
            const std::vector<uint8_t> codes = Codes(item);
            e.insert(e.end(), codes.begin(), codes.end());
            continue;
        }
        // For "^umlaut:-2" the name is "umlaut" and the argument "-2"; without a colon the
        // argument is empty.
        const std::string name = item.substr(1, item.find(':') == std::string::npos ? std::string::npos : item.find(':') - 1);
        const std::string arg = item.find(':') == std::string::npos ? "" : item.substr(item.find(':') + 1);
        if (name == "double") {
            e.push_back(cc::kDouble);
        } else if (name == "prefix0") {
            e.push_back(cc::kPrefix0);
        } else if (name == "prefix1") {
            e.push_back(cc::kPrefix1);
        } else if (name == "rules") {
            e.push_back(cc::kPrefixRules);
        } else if (name == "split") {
            e.push_back(cc::kSplit);
        } else if (name == "skip") {
            // Goes to the front of the bytes gathered so far, unlike the other codes, which are
            // appended.
            e.insert(e.begin(), kCodeSeparator);
        } else if (name == "umlaut") {
            const long p = Number(arg, -127, 127);
            e.push_back(cc::kVowel);
            // A negative position is stored as its two's complement byte: -2 becomes 254.
            e.push_back(static_cast<uint8_t>(p < 0 ? 256 + p : p));
        } else if (name == "link") {
            e.push_back(cc::kLinkLetters);
            // Letters and digits alternate: "s1e2" gives the code of s, 65, the code of e, 66.
            for (size_t i = 0; i + 1 < arg.size(); i += 2) {
                e.push_back(Codes(arg.substr(i, 1))[0]);
                e.push_back(static_cast<uint8_t>(64 + Number(arg.substr(i + 1, 1), 1, 9)));
            }
        } else if (name == "list") {
            // A count byte comes before the pairs: "3@-1" is written as the list code, 1, 3, 255.
            const std::vector<std::string> pairs = Split(arg, ',');
            e.push_back(cc::kRuleList);
            e.push_back(static_cast<uint8_t>(pairs.size()));
            for (const std::string& pair : pairs) {
                const size_t at = pair.find('@');
                if (at == std::string::npos) throw std::invalid_argument("a rule-list pair needs R@P");
                e.push_back(static_cast<uint8_t>(Number(pair.substr(0, at), 1, 255)));
                const long p = Number(pair.substr(at + 1), -128, 127);
                e.push_back(static_cast<uint8_t>(p < 0 ? 256 + p : p));
            }
        } else if (name.rfind("var", 0) == 0) {
            // Tested after the full names because it matches by prefix; "var3" takes element 2 of
            // the table.
            e.push_back(cc::kVariables[Number(name.substr(3), 1, 6) - 1]);
        } else {
            throw std::invalid_argument("an unknown class code " + item);
        }
    }
    if (e.empty()) throw std::invalid_argument("an empty form (write '-' for the empty ending)");
    return e;
}

GrammarReference ParseReference(const std::string& text) {
    GrammarReference ref;
    std::string rest = text;
    const size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        ref.ordinal = static_cast<uint16_t>(Number(rest.substr(hash + 1), 0, 255));
        rest = rest.substr(0, hash);
    }
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
        // "N1@1,3" gives positions 1 and 3 and leaves "N1" as the paradigm; without '@' the
        // positions stay empty.
        for (const std::string& p : Split(rest.substr(at + 1), ',')) {
            ref.positions.push_back(static_cast<uint16_t>(Number(p, 0, 63)));
        }
        rest = rest.substr(0, at);
    }
    ref.paradigm = rest;
    return ref;
}

// Shorter values are padded with blanks on the right, so "sg" is stored as 's', 'g' and two
// blanks.
std::array<uint8_t, 4> Value(const std::string& text) {
    const std::string v = Blanks(text);
    if (v.size() > 4) throw std::invalid_argument("a value of more than 4 characters: " + text);
    std::array<uint8_t, 4> out = {' ', ' ', ' ', ' '};
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<uint8_t>(v[i]);
    return out;
}

struct SpellingPair {
    std::vector<uint8_t> from;
    std::vector<uint8_t> to;
};

// Each branch tests the word count along with the verb, so a known verb with a wrong count ends in
// the last branch and is an error too.
void Statement(const std::vector<std::string>& w, const std::string& line, GrammarRecipe& r,
               std::vector<SpellingPair>& spellings) {
    const std::string& verb = w[0];
    if (verb == "language" && w.size() == 2) {
        r.layout.languageIndex = static_cast<uint8_t>(Number(w[1], 1, 36));
    } else if (verb == "version" && w.size() == 2) {
        r.layout.version = static_cast<uint8_t>(Number(w[1], 21, 23));
    } else if (verb == "class" && w.size() == 4) {
        r.classes.push_back(GrammarClass{w[1], w[2], static_cast<uint8_t>(Number(w[3], 0, 255))});
    } else if (verb == "values" && w.size() >= 4 && w.size() % 2 == 0) {
        GrammarClass* cls = nullptr;
        // The search does not stop at a match, so of two classes with one name the later gets the
        // values.
        for (GrammarClass& c : r.classes) {
            if (c.name == w[1]) cls = &c;
        }
        if (cls == nullptr) throw std::invalid_argument("values of no class " + w[1]);
        for (size_t i = 2; i + 1 < w.size(); i += 2) {
            cls->values.emplace_back(static_cast<uint16_t>(Number(w[i], 1, 65535)), Value(w[i + 1]));
        }
    } else if (verb == "paradigm" && w.size() >= 4) {
        GrammarParadigm p{w[1], w[2]};
        // Cut from the line rather than from its words, so blanks around '|' and ',' are optional.
        // Blank forms are skipped, but a cell left with none is an error.
        for (const std::string& cell : Split(RestAfter(line, 3), '|')) {
            std::vector<GrammarEnding> forms;
            for (const std::string& form : Split(Trim(cell), ',')) {
                if (!Trim(form).empty()) forms.push_back(ParseEnding(Trim(form)));
            }
            if (forms.empty()) throw std::invalid_argument("an empty cell");
            p.cells.push_back(forms);
        }
        r.paradigms.push_back(p);
    } else if (verb == "global" && w.size() == 3) {
        r.globalRules.emplace_back(ParseEnding(w[1]), ParseEnding(w[2]));
    } else if (verb == "word" && w.size() >= 2) {
        GrammarWord word{w[1]};
        Codes(w[1]);
        for (size_t i = 2; i < w.size(); ++i) word.references.push_back(ParseReference(w[i]));
        r.words.push_back(word);
    } else if (verb == "related" && w.size() >= 4 && w[3] == ":") {
        GrammarRelated related{w[1], w[2]};
        std::vector<GrammarRelatedItem> group;
        // Runs one step past the last word so that the end of the line closes the last group as
        // ';' does. Groups without items are not stored.
        for (size_t i = 4; i <= w.size(); ++i) {
            if (i == w.size() || w[i] == ";") {
                if (!group.empty()) related.groups.push_back(group);
                group.clear();
                continue;
            }
            const std::string& item = w[i];
            using Item = GrammarRelatedItem;
            if (item.rfind("note:", 0) == 0) group.push_back(Item{Item::kAnnotation, Blanks(item.substr(5))});
            else if (item.rfind("comment:", 0) == 0) group.push_back(Item{Item::kComment, Blanks(item.substr(8))});
            else if (item.rfind("field:", 0) == 0) group.push_back(Item{Item::kField, item.substr(6)});
            else group.push_back(Item{Item::kWord, item});
        }
        r.related.push_back(related);
    } else if (verb == "phrase" && (w.size() == 2 || w.size() == 3)) {
        // the words of the phrase joined by '_'; the entry joins them by
        // the part separator
        std::string entry = w[1];
        for (char& c : entry) {
            if (c == '_') c = '-';
        }
        // Leading, trailing or doubled separators would make an empty word within the phrase.
        if (entry.empty() || entry.front() == '-' || entry.back() == '-' || entry.find("--") != std::string::npos ||
            Codes(entry).size() > kMaxWordCodes) {
            throw std::invalid_argument("a phrase is words joined by '_': " + w[1]);
        }
        WordEntry phrase{entry, {}};
        phrase.phraseValue = w.size() == 3 ? static_cast<uint8_t>(Number(w[2], 0, 16)) : kPhraseEntryValue;
        // The range test above lets 2 through, so it is refused here.
        if (phrase.phraseValue == 2) throw std::invalid_argument("a phrase value is 0, 1 or 3 to 16");
        r.layout.secondaryWords.push_back(phrase);
        r.layout.secondaryPhrases = true;
    } else if (verb == "restricting" && w.size() == 1) {
        r.restricting = true;
    } else if (verb == "spelling" && w.size() == 3) {
        spellings.push_back(SpellingPair{Codes(w[1]), Codes(w[2])});
    } else {
        throw std::invalid_argument("a statement this text does not know");
    }
}

}  // namespace

// Statements add to whatever the recipe already holds. After false it keeps what the lines before
// the failing one stored, so the caller should not go on with it.
bool ParseGrammarText(const std::string& text, GrammarRecipe* recipe, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::vector<SpellingPair> spellings;
    try {
        while (std::getline(in, line)) {
            // Blank lines count too, so the message gives the line's place in the text.
            ++number;
            const size_t hash = line.find('#');
            const std::string body = Trim(hash == std::string::npos ? line : line.substr(0, hash));
            if (body.empty()) continue;
            Statement(Words(body), body, *recipe, spellings);
        }
        if (!spellings.empty()) {
            std::vector<RuleDesc> rules;
            for (const SpellingPair& s : spellings) {
                // The first letter of FROM selects the rule and the others are its match: for
                // "abc" these are a and then b, c. The boundary on both sides confines the rule to
                // the whole word.
                RuleDesc rule{s.from[0]};
                rule.match.assign(s.from.begin() + 1, s.from.end());
                rule.right = {kBoundary};
                rule.left = {kBoundary};
                rule.replacement = s.to;
                rules.push_back(rule);
            }
            recipe->spellingRules = BuildRuleSection({0, -1, -1, -1}, {}, rules);
        }
    } catch (const std::exception& e) {
        *error = "line " + std::to_string(number) + ": " + e.what();
        return false;
    }
    return true;
}

bool ReadGrammarFile(const std::string& path, GrammarRecipe* recipe, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gives an empty text, which parses successfully and leaves the recipe
    // unchanged.
    return ParseGrammarText(text.str(), recipe, error);
}

}  // namespace nlp::tools
