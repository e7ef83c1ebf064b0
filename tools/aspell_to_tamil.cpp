// aspell_to_tamil: a Tamil lexicon section (morph/tamil.h) from the word
// list of GNU Aspell's Tamil dictionary (Debian's aspell-ta: ta.cwl, once
// gunzipped), and the list of its headwords.
//
//   aspell_to_tamil CWL SECTION WORDS [--stems N] [--closed-class FILE] [--frequent FILE]
//
// ta.cwl is Aspell's prefix-compressed list: a 0x02 byte, then per word the
// number of bytes it shares with the word before (a byte below 0x20, or
// 0x1E and a byte that counts 30 more) and the bytes that follow, in UTF-8. Each
// headword, its two-part vowel signs composed, is converted to the
// engine's transliteration through the library's script conversion; the lexicon keeps N (9520, all a lexicon
// holds) distinct ones of at most 39 letters that pass the engine's letter
// scan, those that carry the most running text first (tools/word_use.h:
// the closed-class words of --closed-class, then the headwords with the
// most words of the web-text list of --frequent that begin with them, a
// stem and up to six characters of endings, then the shorter), the
// dictionary's order only among equals. A stem's class is what the
// web text of --frequent shows it with: each word of it that the engine
// splits into a stem and an ending, on a trial lexicon whose stems take
// both classes, counts for its stem as a noun ("pe") or a verb ("vi") by
// its ending (a verb needs two such words), and a stem shown with both
// takes both ("pe vi"). A stem the
// web text does not show is "vi" when it ends like a verb's imperative
// (-u after one of k s T t p R), otherwise "pe"; no sub-classes. The suffixes are the common noun endings
// below (attribute "pe") and a few verb endings (attribute "3").
// WORDS gets every headword, one per line: the UTF-8 text, a tab, the
// transliteration (empty when the conversion fails), a tab, and 1 when the
// lexicon kept it as a stem, else 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "morph/tamil.h"
#include "tables/tamil_tables.h"
#include "tools/command_line.h"
#include "tools/tamil_writer.h"
#include "tools/text_encoding.h"
#include "tools/word_use.h"

using namespace nlp;
using namespace nlp::tools;

namespace {

const char* const kNounSuffixes[] = {
    "kaL", "ai", "ukku", "kku", "il", "in", "iTam", "Al", "uTan", "OTu", "um", "E", "Avatu", "iliruntu",
    "kaLai", "kaLil", "kaLukku", "kaLin", "kaLAl", "kaLuTan", "kaLiTam", "kaLum", "kaLE", "iRku", "Ana",
    "kaLiliruntu", "uTaiya", "Otu", "aip", "aik", "ait", "ukkup", "ukkuk", "ilum", "aiyum",
};
const char* const kVerbSuffixes[] = {
    "kiREn2", "kiRAn2", "kiRAL", "kiRAr", "kiRatu", "kiROm", "kiRAy", "kiRIrkaL", "kiRArkaL", "kinRan2a",
    "tEn2", "tAn2", "tAL", "tAr", "tatu", "tOm", "vEn2", "vAn2", "vAL", "vAr", "kka", "ttu", "ttAn2", "kkum",
};

bool ReadWords(const std::string& path, std::vector<std::string>* words) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.empty() || d[0] != 0x02) return false;
    std::string previous;
    size_t i = 1;
    while (i < d.size()) {
        size_t shared = 0;
        if (d[i] == 0x1E) {  // the escape: 30 more than the byte after it
            shared = 30;
            ++i;
        }
        if (i >= d.size()) break;
        shared += static_cast<uint8_t>(d[i++]);
        size_t j = i;
        while (j < d.size() && static_cast<uint8_t>(d[j]) >= 0x20) ++j;
        if (shared > previous.size()) break;  // the list's end
        std::string word = previous.substr(0, shared) + d.substr(i, j - i);
        if (!word.empty()) words->push_back(word);
        previous = word;
        i = j;
    }
    return true;
}

// The headword with its two-part vowel signs written as one: ta.cwl
// spells some o, O and au vowels as the e sign followed by the aa (or au
// length) sign, as text rarely does and the script conversion does not
// read; false when the headword is not UTF-8.
bool ComposeVowelSigns(const std::string& utf8, std::string* out) {
    std::u32string text;
    if (!DecodeUtf8(utf8, &text)) return false;
    std::u32string composed;
    for (char32_t c : text) {
        if (!composed.empty() && (c == 0x0BBE || c == 0x0BD7)) {
            char32_t& last = composed.back();
            if (last == 0x0BC6 && c == 0x0BBE) { last = 0x0BCA; continue; }  // e + aa = o
            if (last == 0x0BC7 && c == 0x0BBE) { last = 0x0BCB; continue; }  // E + aa = O
            if (last == 0x0BC6 && c == 0x0BD7) { last = 0x0BCC; continue; }  // e + au length = au
        }
        composed.push_back(c);
    }
    *out = EncodeUtf8(composed);
    return true;
}

// The transliteration of a UTF-8 headword, empty when a character has no
// letter.
std::string Transliterate(const std::string& utf8) {
    std::vector<uint8_t> codes;
    try {
        codes = TamilCodes(utf8);
    } catch (const std::invalid_argument&) {
        return "";
    }
    if (codes.empty() || codes.size() >= kTaConvertSize) return "";
    codes.push_back(0);
    uint8_t out[kTaConvertSize];
    if (!TaScriptToTranslit(codes.data(), out)) return "";
    std::string letters;
    for (size_t i = 0; out[i] != 0; ++i) {
        if (kTaInverseTable[out[i]] == 0) return "";
        letters.push_back(static_cast<char>(kTaInverseTable[out[i]]));
    }
    return letters;
}

bool EndsLikeVerb(const std::string& s) {
    return s.size() >= 2 && s.back() == 'u' && std::strchr("ksTtpR", s[s.size() - 2]) != nullptr;
}

// The web-text words that show a stem as a noun, and as a verb: two for
// a verb, since the short verb endings (-kka, -kkum, -ttu) also end the
// dative and oblique forms of nouns (kaNakkukkum is kaNakku + ukku + um).
constexpr size_t kShownNoun = 1;
constexpr size_t kShownVerb = 2;

// How often the web text shows a stem with a noun ending and with a verb
// ending.
struct ClassEvidence {
    size_t noun = 0;
    size_t verb = 0;
};

// The classes the web text shows the stems in: on a lexicon whose stems
// all take both classes, each web-text word the engine accepts with an
// ending counts for the stem it splits into, as a noun when the ending is
// a noun's ("pe"), as a verb otherwise. A word the engine takes whole, or
// only through a sound rule, shows nothing.
std::map<std::string, ClassEvidence> ClassesInUse(const std::vector<std::string>& stems,
                                                 const std::vector<TaSuffixDesc>& suffixes,
                                                 const std::vector<std::string>& webWords) {
    TamilLexicon both;
    for (const std::string& stem : stems) both.stems.push_back({stem, "pe vi", ""});
    both.suffixes = suffixes;
    const std::vector<uint8_t> section = both.Write();
    auto lexicon = std::make_unique<TaLexicon>();
    TaLoadLexicon(section.data(), section.size(), lexicon.get());
    auto record = std::make_unique<TaWorkRecord>();
    std::map<std::string, ClassEvidence> evidence;
    for (const std::string& utf8 : webWords) {
        std::string composed;
        if (!ComposeVowelSigns(utf8, &composed)) continue;
        const std::string letters = Transliterate(composed);
        if (letters.empty() || TaVerifyCore(*lexicon, *record, letters.c_str()) != 1) continue;
        if (record->stemIndex < 0 || record->suffix[0] == 0) continue;
        ClassEvidence& e = evidence[lexicon->entries[kTaStems + record->stemIndex]];
        (std::strstr(record->attribute, "pe") != nullptr ? e.noun : e.verb) += 1;
    }
    TaFreeLexicon(lexicon.get());
    return evidence;
}

}  // namespace

constexpr char kUsage[] =
    "usage: aspell_to_tamil CWL SECTION WORDS [--stems N] [--closed-class FILE] [--frequent FILE]\n"
    "\n"
    "Writes a Tamil lexicon section (SECTION) and the list of its headwords (WORDS) from\n"
    "aspell-ta's ta.cwl, gunzipped (CWL).\n"
    "\n"
    "  --stems N   keep N stems, 1-9520 (default 9520, all a lexicon holds)\n"
    "  --closed-class FILE  words kept first (tools/ta-closed-class.txt)\n"
    "  --frequent FILE      words of web text: the headwords most of them begin with come next\n"
    "                       (tools/tesseract_words.py over tesseract-ocr-tam's tam.traineddata)\n"
    "  -h, --help  print this and exit\n";

int main(int argc, char** argv) {
    std::vector<std::string> files;
    size_t wanted = kTaStemCount;
    nlp::tools::CommandLine commandLine("aspell_to_tamil", kUsage);
    commandLine.Operands(&files, 3, 3, "CWL SECTION WORDS");
    commandLine.Number("--stems", 1, kTaStemCount, &wanted);
    std::string closedClassFile, frequentFile;
    commandLine.Text("--closed-class", &closedClassFile);
    commandLine.Text("--frequent", &frequentFile);
    int status = 0;
    if (!commandLine.Parse(argc, argv, &status)) return status;
    const char* const cwl = files[0].c_str();
    const char* const sectionFile = files[1].c_str();
    const char* const listFile = files[2].c_str();
    std::vector<std::string> words;
    if (!ReadWords(cwl, &words)) {
        std::fprintf(stderr, "error: %s: not an Aspell prefix-compressed word list\n", cwl);
        return 1;
    }
    for (std::string& word : words) {
        std::string composed;
        if (ComposeVowelSigns(word, &composed)) word = composed;
    }
    WordUse use;
    {
        const auto asIs = [](const std::string& utf8, std::string* out) {
            *out = utf8;
            return true;
        };
        std::string error;
        if ((!closedClassFile.empty() && !use.ReadClosedClass(closedClassFile, asIs, &error)) ||
            (!frequentFile.empty() && !use.ReadFrequent(frequentFile, asIs, &error))) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 1;
        }
    }
    // The headwords the lexicon can hold, each spelling once, with the
    // running text each carries.
    constexpr size_t kEndingBytes = 18;  // six Tamil characters of UTF-8
    std::vector<std::string> letters(words.size());
    std::vector<size_t> candidates;
    std::vector<StemUse> uses;
    std::set<std::string> spellings;
    for (size_t i = 0; i < words.size(); ++i) {
        letters[i] = Transliterate(words[i]);
        char scanned[kTaWordSize];
        if (letters[i].empty() || letters[i].size() >= kTaStemSize ||
            TaScanLetters(letters[i].c_str(), scanned) != letters[i].size() || !spellings.insert(letters[i]).second) {
            continue;
        }
        StemUse u;
        u.closedClass = use.IsClosedClass(words[i]);
        u.attested = use.FrequentWithPrefix(words[i], kEndingBytes);
        u.length = letters[i].size();
        candidates.push_back(i);
        uses.push_back(u);
    }
    std::vector<bool> keep(words.size());
    size_t closedClass = 0, others = 0;
    for (size_t rank : RankByUse(uses)) {
        if (closedClass + others == wanted) break;
        keep[candidates[rank]] = true;
        closedClass += uses[rank].closedClass ? 1 : 0;
        others += uses[rank].closedClass ? 0 : 1;
    }
    TamilLexicon lexicon;
    for (const char* s : kNounSuffixes) lexicon.suffixes.push_back({s, "pe"});
    for (const char* s : kVerbSuffixes) lexicon.suffixes.push_back({s, "3"});
    std::vector<std::string> kept;
    for (size_t i = 0; i < words.size(); ++i) {
        if (keep[i]) kept.push_back(letters[i]);
    }
    const std::map<std::string, ClassEvidence> evidence = ClassesInUse(kept, lexicon.suffixes, use.FrequentWords());
    std::ofstream list(listFile, std::ios::binary);
    size_t headwords = 0, shown = 0, shownBoth = 0, shownVerb = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (keep[i]) {
            const auto e = evidence.find(letters[i]);
            std::string cls = EndsLikeVerb(letters[i]) ? "vi" : "pe";
            if (e != evidence.end()) {
                const bool noun = e->second.noun >= kShownNoun, verb = e->second.verb >= kShownVerb;
                if (noun || verb) {
                    cls = noun && verb ? "pe vi" : noun ? "pe" : "vi";
                    ++shown;
                    shownBoth += noun && verb ? 1 : 0;
                    shownVerb += !noun ? 1 : 0;
                }
            }
            lexicon.stems.push_back({letters[i], cls, ""});
        }
        list << words[i] << '\t' << letters[i] << '\t' << (keep[i] ? 1 : 0) << '\n';
        ++headwords;
    }
    const std::vector<uint8_t> section = lexicon.Write();
    std::ofstream out(sectionFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(section.data()), static_cast<std::streamsize>(section.size()));
    if (!out || !list) {
        std::fprintf(stderr, "error: cannot write %s or %s\n", sectionFile, listFile);
        return 1;
    }
    std::fprintf(stderr,
                 "%zu headwords, %zu stems (%zu closed-class words; %zu classed by the web text: %zu nouns, %zu verbs, "
                 "%zu both), %zu suffixes\n",
                 headwords, lexicon.stems.size(), closedClass, shown, shown - shownBoth - shownVerb, shownVerb, shownBoth,
                 lexicon.suffixes.size());
    return 0;
}
