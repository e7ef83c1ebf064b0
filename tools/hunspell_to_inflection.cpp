// Builds an inflection-engine control block (morph/inf_data.h) from a
// Hunspell dictionary of an inflecting language (Debian's hunspell-cs):
// every headword's suffix forms are expanded from the .aff file's SFX rules
// (one level of continuation flags; prefix forms are left out), the forms of
// a headword are cut at their common prefix into a stem and an ending set,
// the commonest ending sets become paradigm classes whose base ending is the
// headword's, and the stems of those classes fill the letter tree up to the
// engine's entry limit, those that carry the most running text first
// (tools/word_use.h: the closed-class words of --closed-class, then the
// stems with the most forms in the web-text list of --frequent, then the
// shorter); the .aff file's REP pairs, and every two neighbouring small
// letters of the forms swapped, become suggestion's rewrites. One rule
// allows every pair; the letters are the dictionary's ISO 8859-2 bytes
// (small letters first, the commonest first, then the capitals), mapped to
// the letter codes of code page 912.
//
//   hunspell_to_inflection AFF DIC OUT.bin FORMS.txt [--classes N] [--entries N]
//                          [--closed-class FILE] [--frequent FILE]
//
// FORMS.txt receives every form the block accepts with its base form
// ("form<TAB>base", UTF-8), for the benchmark.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dict/engine.h"
#include "morph/inf_data.h"
#include "tables/codepage_tables.h"
#include "tools/command_line.h"
#include "tools/inflection_writer.h"
#include "tools/word_use.h"

namespace {

using nlp::tools::InfLexicon;

// UTF-8 <-> ISO 8859-2 through iconv; false when a character has no byte.
struct Converter {
    iconv_t toLatin2 = iconv_open("ISO-8859-2", "UTF-8");
    iconv_t toUtf8 = iconv_open("UTF-8", "ISO-8859-2");
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        for (iconv_t cd : {toLatin2, toUtf8}) {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    }
    static bool Run(iconv_t cd, const std::string& in, std::string* out) {
        out->assign(in.size() * 4 + 4, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out->data();
        size_t dstLeft = out->size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
        out->resize(out->size() - dstLeft);
        return true;
    }
    bool Latin2(const std::string& in, std::string* out) const { return Run(toLatin2, in, out); }
    std::string Utf8(const std::string& in) const {
        std::string out;
        Run(toUtf8, in, &out);
        return out;
    }
};

// A suffix rule: strip, add, the condition on the end of the word, and its
// continuation flags.
struct Suffix {
    std::string strip, add, flags;
    std::vector<std::pair<bool, std::string>> condition;  // per letter: negated, the letters ("" = any)
};

bool Matches(const Suffix& s, const std::string& word) {
    if (word.size() < s.strip.size() || word.compare(word.size() - s.strip.size(), s.strip.size(), s.strip) != 0) {
        return false;
    }
    if (s.condition.size() > word.size()) return false;
    const size_t start = word.size() - s.condition.size();
    for (size_t i = 0; i < s.condition.size(); ++i) {
        const auto& [negated, letters] = s.condition[i];
        if (letters.empty()) continue;
        const bool in = letters.find(word[start + i]) != std::string::npos;
        if (in == negated) return false;
    }
    return true;
}

std::vector<std::pair<bool, std::string>> ParseCondition(const std::string& c) {
    std::vector<std::pair<bool, std::string>> out;
    if (c == ".") return out;
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] == '[') {
            const size_t end = c.find(']', i);
            std::string set = c.substr(i + 1, end - i - 1);
            const bool negated = !set.empty() && set[0] == '^';
            if (negated) set.erase(0, 1);
            out.emplace_back(negated, set);
            i = end;
        } else if (c[i] == '.') {
            out.emplace_back(false, "");
        } else {
            out.emplace_back(false, std::string(1, c[i]));
        }
    }
    return out;
}

struct Headword {
    std::string stem;
    std::vector<std::string> endings;  // sorted
    std::string base;                  // the headword's ending
    std::vector<std::string> forms;
    std::string word;
    std::string prefixes;  // the flags of its prefix rules
};

// A stem the tree may take: a headword, or a headword with a prefix of
// the .aff file in front of every form (ne-, nej-: the negated and
// superlative words, stems of their own in the same class).
struct Candidate {
    size_t headword = 0;
    std::string prefix;
};

}  // namespace

// The paradigm classes 0 to 2 are the engine's own.
constexpr size_t kFirstParadigm = 3;

constexpr char kUsage[] =
    "usage: hunspell_to_inflection AFF DIC OUT.bin FORMS.txt [--classes N] [--entries N]\n"
    "                              [--closed-class FILE] [--frequent FILE]\n"
    "\n"
    "Writes an inflection-engine control block (OUT.bin) and every form it accepts with its base\n"
    "form (FORMS.txt) from a Hunspell dictionary in ISO 8859-2 (AFF, DIC: hunspell-cs).\n"
    "\n"
    "  --classes N  the commonest N ending sets become paradigm classes, 1-509 (default 500)\n"
    "  --entries N  entries of the letter tree, 1-180000 (default 180000)\n"
    "  --closed-class FILE  words whose stems are kept first (tools/cs-closed-class.txt)\n"
    "  --frequent FILE      words of web text: the stems with the most forms there come next\n"
    "                       (tools/tesseract_words.py over tesseract-ocr-ces's ces.traineddata)\n"
    "  -h, --help   print this and exit\n";

int main(int argc, char** argv) {
    std::vector<std::string> files;
    size_t maxClasses = 500;
    size_t maxEntries = nlp::kInfMaxEntries;
    nlp::tools::CommandLine commandLine("hunspell_to_inflection", kUsage);
    commandLine.Operands(&files, 4, 4, "AFF DIC OUT.bin FORMS.txt");
    commandLine.Number("--classes", 1, nlp::kInfMaxClasses - kFirstParadigm, &maxClasses);
    commandLine.Number("--entries", 1, nlp::kInfMaxEntries, &maxEntries);
    std::string closedClassFile, frequentFile;
    commandLine.Text("--closed-class", &closedClassFile);
    commandLine.Text("--frequent", &frequentFile);
    int status = 0;
    if (!commandLine.Parse(argc, argv, &status)) return status;
    const char* const affFile = files[0].c_str();
    const char* const dicFile = files[1].c_str();
    const char* const blockFile = files[2].c_str();
    const char* const formsFile = files[3].c_str();
    Converter cv;
    nlp::tools::WordUse use;
    {
        const auto latin2 = [&cv](const std::string& utf8, std::string* out) { return cv.Latin2(utf8, out); };
        std::string error;
        if ((!closedClassFile.empty() && !use.ReadClosedClass(closedClassFile, latin2, &error)) ||
            (!frequentFile.empty() && !use.ReadFrequent(frequentFile, latin2, &error))) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::map<char, std::vector<Suffix>> suffixes;
    std::map<char, std::vector<std::string>> prefixRules;  // flag: the letters each rule puts in front
    std::string forbidden, needAffix;
    std::vector<std::pair<std::string, std::string>> replacements;  // REP: typed, meant
    {
        std::ifstream aff(affFile);
        if (!aff) {
            std::fprintf(stderr, "cannot read %s\n", affFile);
            return 1;
        }
        std::string line;
        while (std::getline(aff, line)) {
            std::string latin;
            if (!cv.Latin2(line, &latin)) continue;
            std::istringstream in(latin);
            std::string key, flag, a, b, c;
            in >> key >> flag;
            if (key == "FORBIDDENWORD") forbidden += flag;
            if (key == "NEEDAFFIX") needAffix += flag;
            if (key == "REP" && in >> a) replacements.push_back({flag, a});
            if ((key != "SFX" && key != "PFX") || flag.size() != 1) continue;
            if (!(in >> a >> b >> c)) continue;
            if (a == "Y" || a == "N") continue;  // the group's header
            if (key == "PFX") {
                // Only the prefixes that strip nothing and apply to any
                // word: those are the whole of hunspell-cs's.
                if (a == "0" && c == "." && b.find('/') == std::string::npos) prefixRules[flag[0]].push_back(b);
                continue;
            }
            Suffix s;
            s.strip = a == "0" ? "" : a;
            const size_t slash = b.find('/');
            if (slash != std::string::npos) {
                s.flags = b.substr(slash + 1);
                b.resize(slash);
            }
            s.add = b == "0" ? "" : b;
            s.condition = ParseCondition(c);
            suffixes[flag[0]].push_back(s);
        }
    }
    auto expand = [&](const std::string& word, const std::string& flags, std::vector<std::string>* forms) {
        for (char f : flags) {
            auto it = suffixes.find(f);
            if (it == suffixes.end()) continue;
            for (const Suffix& s : it->second) {
                if (!Matches(s, word)) continue;
                const std::string form = word.substr(0, word.size() - s.strip.size()) + s.add;
                forms->push_back(form);
                for (char g : s.flags) {  // one level of continuation
                    auto jt = suffixes.find(g);
                    if (jt == suffixes.end()) continue;
                    for (const Suffix& t : jt->second) {
                        if (Matches(t, form)) forms->push_back(form.substr(0, form.size() - t.strip.size()) + t.add);
                    }
                }
            }
        }
    };

    std::vector<Headword> words;
    std::map<std::pair<std::vector<std::string>, std::string>, size_t> frequency;
    {
        std::ifstream dic(dicFile);
        if (!dic) {
            std::fprintf(stderr, "cannot read %s\n", dicFile);
            return 1;
        }
        std::string line;
        std::getline(dic, line);  // the count
        while (std::getline(dic, line)) {
            const size_t cut = line.find_first_of("\t ");
            if (cut != std::string::npos) line.resize(cut);
            std::string latin;
            if (line.empty() || !cv.Latin2(line, &latin)) continue;
            std::string word = latin, flags;
            const size_t slash = latin.find('/');
            if (slash != std::string::npos) {
                word = latin.substr(0, slash);
                flags = latin.substr(slash + 1);
            }
            if (word.empty() || flags.find_first_of(forbidden.empty() ? std::string("\x01") : forbidden) !=
                                    std::string::npos) {
                continue;
            }
            Headword h;
            h.word = word;
            for (char f : flags) {
                if (prefixRules.count(f) != 0) h.prefixes.push_back(f);
            }
            if (needAffix.empty() || flags.find_first_of(needAffix) == std::string::npos) h.forms.push_back(word);
            expand(word, flags, &h.forms);
            std::sort(h.forms.begin(), h.forms.end());
            h.forms.erase(std::unique(h.forms.begin(), h.forms.end()), h.forms.end());
            if (h.forms.empty()) continue;
            size_t common = std::min(word.size(), h.forms[0].size());
            for (const std::string& f : h.forms) {
                size_t k = 0;
                while (k < common && k < f.size() && f[k] == word[k]) ++k;
                common = k;
            }
            if (common == 0 || common > 250) continue;  // a stem needs a letter
            h.stem = word.substr(0, common);
            h.base = word.substr(common);
            for (const std::string& f : h.forms) h.endings.push_back(f.substr(common));
            std::sort(h.endings.begin(), h.endings.end());
            ++frequency[{h.endings, h.base}];
            words.push_back(std::move(h));
        }
    }
    // Every stem the tree may take, and the running text it carries.
    std::vector<Candidate> candidates;
    std::vector<nlp::tools::StemUse> uses;
    auto useOf = [&](const Headword& h, const std::string& prefix) {
        nlp::tools::StemUse u;
        u.length = prefix.size() + h.word.size();
        std::string form;
        for (const std::string& f : h.forms) {
            form.assign(prefix).append(f);
            u.closedClass = u.closedClass || use.IsClosedClass(form);
            u.attested += use.IsFrequent(form) ? 1 : 0;
        }
        return u;
    };
    // The ending sets of the stems that carry text.
    std::map<std::pair<std::vector<std::string>, std::string>, size_t> used;
    for (size_t i = 0; i < words.size(); ++i) {
        const Headword& h = words[i];
        std::vector<std::string> prefixes{""};
        for (char f : h.prefixes) {
            for (const std::string& p : prefixRules[f]) prefixes.push_back(p);
        }
        std::sort(prefixes.begin() + 1, prefixes.end());
        prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
        for (const std::string& p : prefixes) {
            const nlp::tools::StemUse u = useOf(h, p);
            if (!p.empty() && !u.closedClass && u.attested == 0) continue;  // a prefixed word nobody writes
            if (u.closedClass || u.attested != 0) ++used[{h.endings, h.base}];
            candidates.push_back({i, p});
            uses.push_back(u);
        }
    }
    // The ending sets that most stems carrying text have, then the
    // commonest, become the paradigm classes 3, 4, ...
    std::vector<std::pair<std::pair<size_t, size_t>, std::pair<std::vector<std::string>, std::string>>> ranked;
    for (const auto& [key, n] : frequency) ranked.push_back({{used[key], n}, key});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (ranked.size() > maxClasses) ranked.resize(maxClasses);
    std::map<std::pair<std::vector<std::string>, std::string>, uint16_t> classOf;
    for (size_t i = 0; i < ranked.size(); ++i) classOf[ranked[i].second] = static_cast<uint16_t>(kFirstParadigm + i);

    // Letters: the ISO 8859-2 bytes of the forms; symbols from 3 on.
    std::array<size_t, 256> letterCount{};
    for (const Headword& h : words) {
        if (classOf.count({h.endings, h.base}) == 0) continue;
        for (const std::string& f : h.forms) for (char c : f) ++letterCount[static_cast<uint8_t>(c)];
    }
    // Engine letters are ISO 8859-2 bytes; their letter codes come from
    // code page 912.
    const uint16_t* cp912 = nullptr;
    for (size_t i = 0; i < nlp::kSingleByteCodePageCount; ++i) {
        if (nlp::kSingleByteCodePages[i].ccsid == 912) cp912 = nlp::kSingleByteCodePages[i].symbols;
    }
    if (cp912 == nullptr) return 1;
    auto isCapital = [&](uint8_t c) { return cp912[c] < 256 && (cp912[c] & nlp::kCodeCapitalBit) != 0; };
    // The surface alphabet is also the order in which suggestion tries its
    // insertions and replacements, and its candidates keep the order they
    // were found in: the small letters come first, the commonest first, then
    // the capitals (which begin only names).
    std::vector<uint8_t> letters;
    for (int c = 0; c < 256; ++c) {
        if (letterCount[static_cast<size_t>(c)] != 0) letters.push_back(static_cast<uint8_t>(c));
    }
    std::stable_sort(letters.begin(), letters.end(), [&](uint8_t a, uint8_t b) {
        if (isCapital(a) != isCapital(b)) return !isCapital(a);
        return letterCount[a] > letterCount[b];
    });
    InfLexicon x;
    x.name = "cs_CZ";
    x.surface = {0x01, 0x02, 0x03};  // reserved, null, word end: engine letters no word holds
    x.firstLetter = 3;
    std::array<uint8_t, 256> symbol{};
    for (uint8_t c : letters) {
        symbol[c] = static_cast<uint8_t>(x.surface.size());
        x.surface.push_back(c);
    }
    const uint8_t S = static_cast<uint8_t>(x.surface.size());
    x.lexicalCount = static_cast<uint16_t>(S + 3);
    x.nullSymbol = 1;
    x.silentSymbol = 1;
    x.wordEndSurface = 2;
    x.wordEndLexical = 2;
    x.boundary = {S, static_cast<uint8_t>(S + 1), static_cast<uint8_t>(S + 2)};
    for (uint8_t c : letters) x.pairs.emplace_back(symbol[c], symbol[c]);
    x.pairs.emplace_back(x.wordEndLexical, x.wordEndSurface);
    x.rules.push_back({1, {{}}, {1}});
    // The .aff file's replacements become the rewrite rules of suggestion,
    // those whose sides are letters of the forms only (no word breaks or
    // anchors).
    auto lettersOnly = [&](const std::string& t) {
        return !t.empty() &&
               std::all_of(t.begin(), t.end(), [&](char c) { return letterCount[static_cast<uint8_t>(c)] != 0; });
    };
    for (const auto& [typed, meant] : replacements) {
        if (typed != meant && lettersOnly(typed) && lettersOnly(meant)) x.rewrites.push_back(typed + "=" + meant);
    }
    // Suggestion's edits insert, replace and delete one letter; two letters
    // typed the wrong way round are its rewrites: yx=xy for every two small
    // letters that stand side by side as xy in a form.
    {
        std::set<std::pair<uint8_t, uint8_t>> pairs;
        for (const Headword& h : words) {
            if (classOf.count({h.endings, h.base}) == 0) continue;
            for (const std::string& f : h.forms) {
                for (size_t i = 0; i + 1 < f.size(); ++i) {
                    const auto a = static_cast<uint8_t>(f[i]), b = static_cast<uint8_t>(f[i + 1]);
                    if (a != b && !isCapital(a) && !isCapital(b)) pairs.insert({a, b});
                }
            }
        }
        for (const auto& [a, b] : pairs) {
            const char typed[] = {static_cast<char>(b), static_cast<char>(a), '\0'};
            const char meant[] = {static_cast<char>(a), static_cast<char>(b), '\0'};
            x.rewrites.push_back(std::string(typed) + "=" + meant);
        }
    }
    x.rootClass = 0;
    x.wordEndClass = 2;
    x.featureBound = 0;
    auto lex = [&](const std::string& s) {
        std::vector<uint8_t> out;
        for (char c : s) out.push_back(symbol[static_cast<uint8_t>(c)]);
        return out;
    };
    const std::vector<uint8_t> b1 = {x.boundary[0]};
    x.classes.resize(kFirstParadigm + ranked.size());
    x.classes[0].entries = {{b1, {}, 1}};
    x.classes[1].flags = 0x01;
    x.classes[2].ending = 0;
    x.endings.push_back({});
    size_t entries = 1;
    for (size_t i = 0; i < ranked.size(); ++i) {
        InfLexicon::Class& c = x.classes[kFirstParadigm + i];
        std::set<std::string> prefixes;
        for (const std::string& e : ranked[i].second.first) {
            c.entries.push_back({e.empty() ? b1 : lex(e), {}, 2});
            for (size_t k = 1; k < e.size(); ++k) prefixes.insert(e.substr(0, k));
            ++entries;
        }
        entries += prefixes.size();
        c.ending = static_cast<int>(x.endings.size());
        x.endings.push_back(lex(ranked[i].second.second));
    }
    // The stems, those that carry the most running text first, each that
    // still fits the tree.
    std::unordered_set<std::string> prefixes;
    std::ofstream forms(formsFile);
    size_t stems = 0, formCount = 0, closedClass = 0, attested = 0, prefixed = 0;
    for (size_t rank : nlp::tools::RankByUse(uses)) {
        const Candidate& candidate = candidates[rank];
        const Headword& h = words[candidate.headword];
        auto it = classOf.find({h.endings, h.base});
        if (it == classOf.end()) continue;
        const std::string stem = candidate.prefix + h.stem;
        size_t added = 1;
        for (size_t k = 1; k < stem.size(); ++k) added += prefixes.count(stem.substr(0, k)) == 0 ? 1 : 0;
        if (entries + added > maxEntries) continue;
        prefixed += candidate.prefix.empty() ? 0 : 1;
        closedClass += uses[rank].closedClass ? 1 : 0;
        attested += !uses[rank].closedClass && uses[rank].attested != 0 ? 1 : 0;
        for (size_t k = 1; k < stem.size(); ++k) prefixes.insert(stem.substr(0, k));
        entries += added;
        x.classes[1].entries.push_back({lex(stem), {}, it->second});
        ++stems;
        const std::string base = cv.Utf8(candidate.prefix + h.word);
        for (const std::string& f : h.forms) {
            forms << cv.Utf8(candidate.prefix + f) << '\t' << base << '\n';
            ++formCount;
        }
    }
    for (uint8_t c : letters) {
        const uint16_t code = cp912[c];
        if (code == 0 || code >= 256) continue;
        x.outputMap[c] = static_cast<uint8_t>(code);
        x.inputMap[code] = c;
    }
    x.outputMap[' '] = 191;
    x.outputMap['+'] = 28;
    const std::vector<uint8_t> block = nlp::tools::WriteInflectionBlock(x);
    std::FILE* out = std::fopen(blockFile, "wb");
    if (out == nullptr || std::fwrite(block.data(), 1, block.size(), out) != block.size()) {
        std::fprintf(stderr, "cannot write %s\n", blockFile);
        return 1;
    }
    std::fclose(out);
    std::printf("%zu headwords, %zu ending sets; %zu classes, %zu stems (%zu with a closed-class form, %zu more with "
                "forms in the web-text list; %zu with a prefix), %zu forms, %zu entries, %zu rewrites, %zu bytes\n",
                words.size(), frequency.size(), ranked.size(), stems, closedClass, attested, prefixed, formCount,
                entries, x.rewrites.size(), block.size());
    return 0;
}
