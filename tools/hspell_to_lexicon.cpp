// hspell_to_lexicon: writes a Hebrew speller section (morph/he_engine.h)
// from Debian hspell's word list, and the list of its forms in CP862.
//
//   hspell_to_lexicon WORDS PREFIXES STEMS SECTION FORMS [--frequent FILE]
//
// WORDS, PREFIXES and STEMS are hspell's hebrew.wgz, hebrew.wgz.prefixes
// and hebrew.wgz.stems uncompressed (zcat): the forms in ISO-8859-8, each
// written as the letters that follow the previous form after a decimal
// count of the letters it drops; one prefix specifier byte per form; one
// line per form of three-character stem numbers (base 94 from '!', least
// significant first), one for each reading, naming the form of its lemma.
//
// The forms of each lemma are folded into paradigm entries of the noun,
// verb and object-suffix classes (tools/hspell_paradigms.h): one entry for
// every group of forms that one class's checker makes of one text, as long
// as it makes few words hspell does not list. Each form no entry makes is
// filed as a plain entry: class 155 when it takes every prefix, 182 for an
// imperative, 153 where hspell forbids the article; when the form is one
// of the web-text words, its lemma is the base text. The entries of one first letter stop at 60 KB (block offsets are
// 16-bit); the budget takes them by rank: first every entry with a form
// that the web-text words of --frequent hold (tools/tesseract_words.py
// prints those of tesseract-ocr-heb; a listed word counts for its form
// after any valid prefix letters), then the other paradigm entries, then
// the other plain forms, shorter ones first. The section is then read back
// with the speller and every form of 2 to 19 letters verified: a form a
// kept paradigm entry was to make and the speller refuses becomes a plain
// entry of its own. What does not fit, and what the speller still refuses,
// is counted on standard error.
//
// hspell's data gives no corpus frequencies (the frequency table is left
// empty) and no roots or patterns (its stems are lemmas, not roots: the
// root-and-pattern sections are left empty). make_dictionary
// --engine-section wraps the section into a dictionary of language index 17.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "morph/he_engine.h"
#include "tools/command_line.h"
#include "tools/hebrew_writer.h"
#include "tools/hspell_paradigms.h"

using namespace nlp::tools;

namespace {

constexpr uint8_t kEveryPrefix = 63;  // hspell's specifier of a form that takes every prefix
constexpr uint8_t kImperative = 16;
constexpr uint32_t kLetterBudget = 60 * 1024;
// The ranks the letter budget takes entries by.
constexpr uint32_t kRankWritten = 0;        // a form of the web-text words
constexpr uint32_t kRankOtherParadigm = 1;
constexpr uint32_t kRankOtherPlain = 2;     // plus the form's length

constexpr char kUsage[] =
    "usage: hspell_to_lexicon WORDS PREFIXES STEMS SECTION FORMS [--frequent FILE]\n"
    "\n"
    "Writes a Hebrew speller section (SECTION) and its forms in CP862 (FORMS) from hspell's\n"
    "hebrew.wgz, hebrew.wgz.prefixes and hebrew.wgz.stems, uncompressed (WORDS, PREFIXES, STEMS).\n"
    "\n"
    "  --frequent FILE  words of web text (UTF-8): the entries of forms they hold fit first\n"
    "  -h, --help       print this and exit\n";

std::vector<uint8_t> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// hspell's prefix-compressed list: a form ends where a count begins; the
// count drops letters of it, and the letters after the count complete the
// next form. A count at the very end begins no form (the letters it keeps
// are only the start of the last form, not a form of their own).
std::vector<std::string> DecodeWords(const std::vector<uint8_t>& data) {
    std::vector<std::string> words;
    std::string word;
    bool open = false;  // letters were added since the last count
    for (size_t i = 0; i < data.size();) {
        if (data[i] >= '0' && data[i] <= '9') {
            size_t drop = 0;
            while (i < data.size() && data[i] >= '0' && data[i] <= '9' && drop <= 1000) {
                drop = drop * 10 + (data[i++] - '0');
            }
            if (!open) throw std::runtime_error("a count that follows no form");
            if (drop > word.size()) throw std::runtime_error("a count that drops more letters than the form has");
            words.push_back(word);
            word.resize(word.size() - drop);
            open = false;
        } else {
            word += static_cast<char>(data[i++]);
            open = true;
        }
    }
    if (open) words.push_back(word);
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

// The forms of 2 to 19 letters that the speller refuses on `section`.
std::vector<size_t> Refused(const std::vector<uint8_t>& section, const std::vector<std::vector<uint8_t>>& forms) {
    nlp::HeContext* context = nullptr;
    if (nlp::HeOpen(section.data(), section.size(), 0, &context) != nlp::kHeDone) {
        nlp::HeClose(context);
        throw std::runtime_error("the section written does not open");
    }
    std::vector<size_t> refused;
    for (size_t i = 0; i < forms.size(); ++i) {
        if (forms[i].size() < 2 || forms[i].size() > nlp::kHeMaxLetters) continue;
        uint16_t status = nlp::kHeNotFound;
        const uint16_t answer = nlp::HeVerifyWord(*context, forms[i].data(), forms[i].size(), 'a', &status);
        if (answer != nlp::kHeDone || status != nlp::kHeDone) refused.push_back(i);
    }
    nlp::HeClose(context);
    return refused;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    nlp::tools::CommandLine commandLine("hspell_to_lexicon", kUsage);
    commandLine.Operands(&files, 5, 5, "WORDS PREFIXES STEMS SECTION FORMS");
    std::string frequentFile;
    commandLine.Text("--frequent", &frequentFile);
    int status = 0;
    if (!commandLine.Parse(argc, argv, &status)) return status;
    try {
        // The forms people write: each listed word, and what follows each
        // valid prefix combination it begins with.
        std::unordered_set<std::string> written;
        if (!frequentFile.empty()) {
            std::ifstream in(frequentFile, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + frequentFile);
            std::string line;
            while (in >> line) {
                std::string text;
                try {
                    text = HebrewText(line);
                } catch (const std::invalid_argument&) {
                    continue;
                }
                const auto* letters = reinterpret_cast<const uint8_t*>(text.data());
                for (size_t p = 0; p + 2 <= text.size() && p <= 5; ++p) {
                    if (p == 0 || nlp::HeIsPrefixCombination(letters, p)) written.insert(text.substr(p));
                }
            }
        }
        auto isWritten = [&](const HeWord& w) { return written.count(std::string(w.begin(), w.end())) != 0; };
        const std::vector<std::string> words = DecodeWords(ReadAll(files[0].c_str()));
        const std::vector<uint8_t> prefixes = ReadAll(files[1].c_str());
        const std::vector<uint8_t> stemData = ReadAll(files[2].c_str());
        // The lemmas' form numbers of each form, one a reading.
        std::vector<std::vector<size_t>> stems;
        for (size_t i = 0; i < stemData.size();) {
            size_t end = i;
            while (end < stemData.size() && stemData[end] != '\n') ++end;
            std::vector<size_t> lemmas;
            for (size_t at = i; at + 3 <= end; at += 3) {
                lemmas.push_back(static_cast<size_t>(stemData[at] - 33) + static_cast<size_t>(stemData[at + 1] - 33) * 94 +
                                 static_cast<size_t>(stemData[at + 2] - 33) * 94 * 94);
            }
            stems.push_back(std::move(lemmas));
            i = end + 1;
        }
        if (prefixes.size() != words.size()) throw std::runtime_error("the prefix specifiers do not match the forms");
        // The forms in CP862 and, for each, hspell's number of it.
        std::vector<HeWord> forms;
        std::vector<size_t> number;
        std::vector<size_t> ours(words.size(), SIZE_MAX);
        std::ofstream formsOut(files[4], std::ios::binary);
        size_t skipped = 0;
        std::vector<uint8_t> word;
        for (size_t i = 0; i < words.size(); ++i) {
            if (!ToCp862(words[i], &word) || word.size() < 2 || word.size() > 32) {
                ++skipped;
                continue;
            }
            formsOut.write(reinterpret_cast<const char*>(word.data()), static_cast<std::streamsize>(word.size()));
            formsOut.put('\n');
            ours[i] = forms.size();
            forms.push_back(word);
            number.push_back(i);
        }
        std::vector<std::vector<size_t>> lemmas(forms.size());
        for (size_t f = 0; f < forms.size(); ++f) {
            if (number[f] >= stems.size()) continue;
            for (size_t l : stems[number[f]]) {
                if (l < ours.size() && ours[l] != SIZE_MAX) lemmas[f].push_back(ours[l]);
            }
        }
        std::vector<bool> made;
        ParadigmStats paradigms;
        const std::vector<ParadigmEntry> chosen = ChooseParadigms(forms, lemmas, &made, &paradigms);

        HebrewData data;
        data.letterBudget = kLetterBudget;
        data.byRank = true;
        std::vector<size_t> entryOf(forms.size(), SIZE_MAX);  // the paradigm entry that makes a form
        for (const ParadigmEntry& p : chosen) {
            HeEntryDesc e;
            e.word = p.text;
            e.classCode = p.classCode;
            HeEntryFiling filing;
            filing.rank = kRankOtherParadigm;
            for (size_t f : p.forms) {
                if (isWritten(forms[f])) filing.rank = kRankWritten;
                if (forms[f] != p.text) filing.covers.push_back(forms[f]);
                entryOf[f] = data.entries.size();
            }
            if (p.lemma != p.text && !p.lemma.empty() && p.lemma[0] == p.text[0]) {
                e.formKind = 1;
                e.lemma = p.lemma;
            }
            data.entries.push_back(std::move(e));
            data.filings.push_back(std::move(filing));
        }
        // A plain entry of form f.
        auto plain = [&](size_t f) {
            HeEntryDesc e;
            e.word = forms[f];
            const uint8_t desc = prefixes[number[f]];
            e.classCode = desc == kEveryPrefix ? 155 : desc == kImperative ? 182 : 153;
            HeEntryFiling filing;
            const bool writtenForm = isWritten(forms[f]);
            filing.rank = writtenForm ? kRankWritten : kRankOtherPlain + static_cast<uint32_t>(forms[f].size());
            // The lemma costs its letters again: only the forms people
            // write carry it (the others analyse as themselves), so that
            // more of the rare ones fit.
            for (size_t l : writtenForm ? lemmas[f] : std::vector<size_t>{}) {
                const HeWord& lemma = forms[l];
                if (lemma != forms[f] && lemma[0] == forms[f][0]) {
                    e.formKind = 1;
                    e.lemma = lemma;
                    break;
                }
            }
            data.entries.push_back(std::move(e));
            data.filings.push_back(std::move(filing));
        };
        for (size_t f = 0; f < forms.size(); ++f) {
            if (!made[f]) plain(f);
        }
        HebrewWriteStats stats;
        std::vector<uint8_t> section = data.Write(&stats);
        // What the paradigms were meant to make and the speller refuses
        // gets a plain entry.
        size_t mended = 0;
        std::vector<bool> dropped(data.entries.size(), false);
        for (size_t i : stats.droppedIndexes) dropped[i] = true;
        for (size_t f : Refused(section, forms)) {
            if (!made[f] || dropped[entryOf[f]]) continue;
            plain(f);
            ++mended;
        }
        if (mended > 0) section = data.Write(&stats);
        const std::vector<size_t> refused = Refused(section, forms);
        std::ofstream out(files[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(section.data()), static_cast<std::streamsize>(section.size()));
        if (!out || !formsOut) throw std::runtime_error("cannot write the output");
        std::cerr << words.size() << " forms, " << skipped << " not in Hebrew letters; " << paradigms.entries
                  << " paradigm entries make " << paradigms.formsMade << " forms (and " << paradigms.strays
                  << " words hspell does not list), " << mended
                  << " of them refused and filed plain, " << paradigms.plainForms << " forms plain; " << stats.keys
                  << " blocks with " << stats.filed << " entries; left out for the 60 KB letter budget: "
                  << stats.droppedKeys << " blocks and " << stats.droppedEntries << " entries; the speller refuses "
                  << refused.size() << " of the forms of 2 to 19 letters; section " << section.size() << " bytes\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hspell_to_lexicon: %s\n", e.what());
        return 1;
    }
    return 0;
}
