// Writes the seed corpus of source_read_fuzz into the directory given:
// small pattern files (one level with exceptions and directives, two
// levels, a Latin-1 one) with words to hyphenate, Hunspell affix files with
// their stems (single-letter, long and numeric flags, aliases, cross
// products, twofold suffixes, circumfixes), word lists with patterns, the
// ranking lists of the capped converters with words to look up, and a
// phonetic rule set with words.
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Seed {
    char reader{};   // 0 patterns, 1 Hunspell, 2 word list and patterns, 3 ranking lists, 4 sound rules
    std::string first;
    std::string second;  // reader 3: the web-text list, a NUL, the words to look up
};

const char* const kPatterns =
    "UTF-8\nLEFTHYPHENMIN 2\nRIGHTHYPHENMIN 3\nNOHYPHEN ',-\n% Liang's example\n"
    "hy3ph\nhe2n\nhena4\nhen5at\n1na\nn2at\n1tio\n2io\no2n\n.ta9b8le.\nm1s1t\nter1d\nab1by\nc1k/k=k,1,1\n";

const char* const kTwoLevels =
    "ISO8859-1\nCOMPOUNDLEFTHYPHENMIN 2\nCOMPOUNDRIGHTHYPHENMIN 3\n1-1\n1'1\nNEXTLEVEL\n"
    "\xe9" "1t\n1ba\nn1n\n.un1\n2b1l\n";

const char* const kWords = "hyphenation\ntable\namsterdam\nabby\nwell-known\n\xe9t\xe9\nx\n\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    const std::vector<Seed> seeds = {
        {0, kPatterns, kWords},
        {0, kTwoLevels, kWords},
        {1,
         "SET UTF-8\nNEEDAFFIX n\nFORBIDDENWORD !\nONLYINCOMPOUND o\nCIRCUMFIX c\nREP 1\nREP f ph\n"
         "PFX U Y 1\nPFX U 0 un .\nSFX S Y 2\nSFX S y ies [^aeiou]y\nSFX S 0 s [^y]\n"
         "SFX D N 2\nSFX D 0 d e\nSFX D 0 ed [^e]\nSFX G Y 1\nSFX G e ing/L e\nSFX L Y 1\nSFX L 0 ly .\n"
         "SFX O Y 1\nSFX O 0 s/o .\nPFX B Y 1\nPFX B 0 be/c .\nSFX E Y 1\nSFX E 0 en/c .\n",
         "8\nwalk/SDU\nlady/S\nbake/DG\npony/S\ncran/nS\nghost/!\nkind/O\nsag/BE\n"},
        {1,
         "SET ISO8859-1\nFLAG long\nAF 2\nAF AaBb\nAF Bb\nSFX Aa Y 1\nSFX Aa 0 e/Bb .\nSFX Bb Y 1\nSFX Bb 0 n [^n]\n",
         "3\nsch\xf6n/1\nklein/2\nbl\xe4u/AaBb\n"},
        {1, "FLAG num\nPFX 10 Y 1\nPFX 10 0 re .\nSFX 200 Y 1\nSFX 200 e ing e\n",
         "2\nmake/10,200\nwrite/200\n"},
        {2, "walk\nwalks\nWalker\nhyphenation\ntable\nzebra\nzebras\nzoo\n", kPatterns},
        {3, "# pronouns\nje na se\n\tpro  nebo\n#\n",
         std::string("je\njeden\njedna\nna\nnad\nsoubor\nsouboru\n") + '\0' + "je\nsoubor\nnic\n\nj"},
        {4,
         "# rules in the form of Aspell's phonet files\nversion 1.0\nfollowup 1\n"
         "AH(AEIOUY)-^ *H\nA^ *\nCC< C\nC(EIY)- S\nC K\nDG(EIY) K\nD T\nE(HR) _\nGG9 K\nG K\n"
         "ING6 N\nMB$ M\nPH F\nTH @\nTCH-- _\nX KS\n\xcb< E\n",
         "fonetik\nbadger\naccept\nthing\ndumb\nsinging\nx\n\n"},
    };
    int n = 0;
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::string bytes(1, seed.reader);
        bytes += seed.first;
        bytes += '\0';
        bytes += seed.second;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        if (std::fclose(file) != 0) return 1;
    }
    std::printf("%d seeds written to %s\n", n, argv[1]);
    return 0;
}
