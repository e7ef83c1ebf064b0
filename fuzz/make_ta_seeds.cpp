// Writes the seed corpus of the Tamil fuzz target (ta_lexicon_fuzz.cpp):
// each seed a length byte, a word, and the runs of a section of
// tools/tamil_writer (FIX-TA and its variants), the empty entries
// of each section given as a count.
//
//   ta_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "tools/tamil_writer.h"

using namespace nlp::tools;

namespace {

// The section's entries as runs: each stretch of empty entries becomes a
// count, the entries after it their bytes.
std::vector<uint8_t> Runs(const std::vector<std::string>& entries) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < entries.size()) {
        size_t empty = 0;
        while (i < entries.size() && entries[i].empty() && empty < 0xFFFF) ++empty, ++i;
        std::vector<std::string> texts;
        while (i < entries.size() && !entries[i].empty()) texts.push_back(entries[i++]);
        const std::vector<uint8_t> bytes = TaSectionOf(texts);
        out.push_back(static_cast<uint8_t>(empty));
        out.push_back(static_cast<uint8_t>(empty >> 8));
        out.push_back(static_cast<uint8_t>(bytes.size()));
        out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<uint8_t> Seed(const std::string& word, bool script, const TamilLexicon& lexicon) {
    std::vector<uint8_t> seed{static_cast<uint8_t>(word.size() | (script ? 0x80 : 0))};
    seed.insert(seed.end(), word.begin(), word.end());
    const std::vector<uint8_t> runs = Runs(lexicon.Entries());
    seed.insert(seed.end(), runs.begin(), runs.end());
    return seed;
}

std::string ScriptCodes(const char* utf8) {
    const std::vector<uint8_t> codes = TamilCodes(utf8);
    return std::string(codes.begin(), codes.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::vector<std::vector<uint8_t>> seeds = {
        Seed("marankaL", false, FixTa()),          Seed("ammaramA", false, FixTa()),
        Seed(ScriptCodes("மரங்கள்"), true, FixTa()), Seed("kuTi", false, FixTaWithSubClassVerb()),
        Seed("aTikaL", false, FixTaWithNounVerb()), Seed("mkaL", false, FixTaWithOneLetterVerb()),
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size()) return 1;
        std::fclose(f);
    }
    return 0;
}
