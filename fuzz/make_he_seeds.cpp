// Writes the seed corpus of the Hebrew fuzz target (he_section_fuzz.cpp):
// each seed a length byte, a word and a section of
// tools/hebrew_writer without its frequency table (FIX-HE, and a
// lexicon with entries of every family, forms and coded forms; FIX-HER of
// hebrew_root_writer with words for each road of the second chance).
//
//   he_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "support/hebrew_root_writer.h"
#include "tools/hebrew_writer.h"

using namespace nlp::test;
using namespace nlp::tools;

namespace {

std::vector<uint8_t> Seed(const char* utf8, const HebrewData& data) {
    const std::vector<uint8_t> word = HebrewCp862(utf8);
    std::vector<uint8_t> section = data.Write();
    section.resize(HebrewLayoutOf(section).frequency);
    std::vector<uint8_t> seed{static_cast<uint8_t>(word.size())};
    seed.insert(seed.end(), word.begin(), word.end());
    seed.insert(seed.end(), section.begin(), section.end());
    return seed;
}

HeEntryDesc Entry(const char* utf8, uint8_t cls, std::vector<const char*> forms = {}, uint8_t kind = 0) {
    HeEntryDesc e{HebrewCp862(utf8), cls, kind, {}, {}};
    for (const char* f : forms) e.forms.push_back(HeFormDesc{HebrewCp862(f), static_cast<uint8_t>(kind == 2 ? 12 : 0)});
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    HebrewData families = FixHe();
    families.entries.push_back(Entry("שלום", 155, {"שלם"}));
    families.entries.push_back(Entry("ספר", 1));
    families.entries.push_back(Entry("כותבה", 111));
    families.entries.push_back(Entry("אכלה", 115));
    families.entries.push_back(Entry("תלמיד", 131));
    families.entries.push_back(Entry("אוהב", 141));
    families.entries.push_back(Entry("מתי", 211));
    families.entries.push_back(Entry("ילד", 3, {"ילדך"}, 2));
    families.entries.push_back(Entry("ורד", 155, {"וורד"}));
    const std::vector<std::vector<uint8_t>> seeds = {
        Seed("בדגר", FixHe()),      Seed("דגק", FixHe()),        Seed("ושלם", families),
        Seed("ספרים", families),    Seed("תלמידכם", families),   Seed("הוורד", families),
        Seed("כותבים", families),   Seed("שלוםדגר", families),
        // FIX-HER: the second chance over root-and-pattern data.
        Seed("כותב", FixHer()),     Seed("הזדקן", FixHer()),     Seed("כתביהו", FixHer()),
        Seed("הדבר", FixHer()),     Seed("התמם", FixHer()),      Seed("כרתי", FixHer()),
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size()) return 1;
        std::fclose(f);
    }
    return 0;
}
