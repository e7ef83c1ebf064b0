// hspell_to_lexicon: writes a Hebrew speller section (morph/he_engine.h)
// from Debian hspell's word list, and the list of its forms in CP862.
//
//   hspell_to_lexicon WORDS PREFIXES STEMS SECTION FORMS
//
// WORDS, PREFIXES and STEMS are hspell's hebrew.wgz, hebrew.wgz.prefixes
// and hebrew.wgz.stems uncompressed (zcat): the forms in ISO-8859-8, each
// written as the letters that follow the previous form after a decimal
// count of the letters it drops; one prefix specifier byte per form; one
// line per form of three-character stem numbers (base 94 from '!', least
// significant first) naming the form of its lemma. Every form is filed as
// a plain entry under the library's own key (tools/hebrew_writer):
// class 155 when it takes every prefix, 182 for an imperative, 153 where
// hspell forbids the article; its lemma is the base text. Blocks of one
// first letter stop at 60 KB (block offsets are 16-bit); what does not fit
// is counted on standard error. make_dictionary --engine-section wraps the
// section into a dictionary of language index 17.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/hebrew_writer.h"

using namespace nlp::tools;

namespace {

constexpr uint8_t kEveryPrefix = 63;  // hspell's specifier of a form that takes every prefix
constexpr uint8_t kImperative = 16;
constexpr uint32_t kLetterBudget = 60 * 1024;

constexpr char kUsage[] =
    "usage: hspell_to_lexicon WORDS PREFIXES STEMS SECTION FORMS\n"
    "\n"
    "Writes a Hebrew speller section (SECTION) and its forms in CP862 (FORMS) from hspell's\n"
    "hebrew.wgz, hebrew.wgz.prefixes and hebrew.wgz.stems, uncompressed (WORDS, PREFIXES, STEMS).\n"
    "\n"
    "  -h, --help  print this and exit\n";

std::vector<uint8_t> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> DecodeWords(const std::vector<uint8_t>& data) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < data.size();) {
        if (data[i] >= '0' && data[i] <= '9') {
            size_t drop = 0;
            while (i < data.size() && data[i] >= '0' && data[i] <= '9') drop = drop * 10 + (data[i++] - '0');
            words.push_back(word);
            word.resize(drop < word.size() ? word.size() - drop : 0);
        } else {
            word += static_cast<char>(data[i++]);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// ISO-8859-8 letters to CP862; false for any other character.
bool ToCp862(const std::string& iso, std::vector<uint8_t>* out) {
    out->clear();
    for (char ch : iso) {
        const auto c = static_cast<uint8_t>(ch);
        if (c >= 0xE0 && c <= 0xFA) out->push_back(static_cast<uint8_t>(c - 0xE0 + 0x80));
        else if (c == '"' || c == '\'') out->push_back(c);
        else return false;
    }
    return !out->empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    nlp::tools::CommandLine commandLine("hspell_to_lexicon", kUsage);
    commandLine.Operands(&files, 5, 5, "WORDS PREFIXES STEMS SECTION FORMS");
    int status = 0;
    if (!commandLine.Parse(argc, argv, &status)) return status;
    try {
        const std::vector<std::string> words = DecodeWords(ReadAll(files[0].c_str()));
        const std::vector<uint8_t> prefixes = ReadAll(files[1].c_str());
        const std::vector<uint8_t> stemData = ReadAll(files[2].c_str());
        std::vector<size_t> stems;  // the lemma's form number of each form
        for (size_t i = 0; i < stemData.size();) {
            size_t end = i;
            while (end < stemData.size() && stemData[end] != '\n') ++end;
            size_t lemma = stems.size();
            if (end - i >= 3) {
                lemma = static_cast<size_t>(stemData[i] - 33) + static_cast<size_t>(stemData[i + 1] - 33) * 94 +
                        static_cast<size_t>(stemData[i + 2] - 33) * 94 * 94;
            }
            stems.push_back(lemma);
            i = end + 1;
        }
        if (prefixes.size() != words.size()) throw std::runtime_error("the prefix specifiers do not match the forms");
        HebrewData data;
        data.letterBudget = kLetterBudget;
        std::ofstream forms(files[4], std::ios::binary);
        size_t skipped = 0;
        std::vector<uint8_t> word, lemma;
        for (size_t i = 0; i < words.size(); ++i) {
            if (!ToCp862(words[i], &word) || word.size() < 2 || word.size() > 32) {
                ++skipped;
                continue;
            }
            forms.write(reinterpret_cast<const char*>(word.data()), static_cast<std::streamsize>(word.size()));
            forms.put('\n');
            HeEntrySpec e;
            e.word = word;
            const uint8_t spec = prefixes[i];
            e.classCode = spec == kEveryPrefix ? 155 : spec == kImperative ? 182 : 153;
            if (i < stems.size() && stems[i] < words.size() && ToCp862(words[stems[i]], &lemma) && lemma != word &&
                lemma[0] == word[0] && lemma.size() <= 32) {
                e.formKind = 1;
                e.lemma = lemma;
            }
            data.entries.push_back(std::move(e));
        }
        HebrewWriteStats stats;
        const std::vector<uint8_t> section = data.Write(&stats);
        std::ofstream out(files[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(section.data()), static_cast<std::streamsize>(section.size()));
        if (!out || !forms) throw std::runtime_error("cannot write the output");
        std::cerr << words.size() << " forms, " << skipped << " not in Hebrew letters; " << stats.keys << " blocks with "
                  << stats.filed << " entries; left out for the 60 KB letter budget: " << stats.droppedKeys
                  << " blocks with " << stats.droppedEntries << " entries; section " << section.size() << " bytes\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hspell_to_lexicon: %s\n", e.what());
        return 1;
    }
    return 0;
}
