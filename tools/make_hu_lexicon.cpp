// make_hu_lexicon: writes a Hungarian engine lexicon file from a
// morphology source (tools/hu_morphology.h gives its statements) and/or a
// word list (one word a line, UTF-8, each stored as a whole-word stem).
//
//   make_hu_lexicon OUT.lex [--morphology FILE]... [--words FILE]...
//                   [--block-size N] [--no-links] [--file-prefix]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "hungarian/hu_lexicon.h"
#include "tools/command_line.h"
#include "tools/hu_lexicon_writer.h"
#include "tools/hu_morphology.h"

namespace {

// Collects morphology files and word lists into one builder, has the whole lexicon encoded in
// memory and then writes it out. Parsing only records the sources and layout; no input is opened
// until the command line has been accepted. All sources go into the same builder, so the image is
// made from their union. A source that fails to open or read, or an encoding error, ends the run
// with status 1 before the output is opened.
constexpr char kUsage[] =
    "usage: make_hu_lexicon OUT.lex [--morphology FILE]... [--words FILE]... [--block-size N] [--no-links]\n"
    "                       [--file-prefix]\n"
    "\n"
    "Writes a Hungarian engine lexicon from morphology sources and word lists, read in the order given.\n"
    "\n"
    "  --morphology FILE  morphology statements (tools/hu_morphology.h)\n"
    "  --words FILE       a word list, one UTF-8 word a line, each a whole-word stem\n"
    "  --block-size N     bytes of a table block, 2-1048576 (default 1024)\n"
    "  --no-links         carry the records of every block without links\n"
    "  --file-prefix      write the 28-byte prefix before the header\n"
    "  -h, --help         print this and exit\n";

struct Source {
    bool morphology = false;  // else a word list
    std::string path;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace nlp::tools;
    HuLexiconLayout layout;
    layout.block_size = 1024;
    bool noLinks = false;
    std::vector<std::string> output;
    // Both options append to this one list, which keeps their order when they are mixed; a list
    // for each kind would lose it.
    std::vector<Source> sources;
    CommandLine commandLine("make_hu_lexicon", kUsage);
    commandLine.Operands(&output, 1, 1, "the lexicon to write");
    commandLine.Value("--morphology", [&](const char* path, std::string*) {
        sources.push_back({true, path});
        return true;
    });
    commandLine.Value("--words", [&](const char* path, std::string*) {
        sources.push_back({false, path});
        return true;
    });
    commandLine.Number("--block-size", 2, nlp::hu::kHuMaxBlockSize, &layout.block_size);
    commandLine.Flag("--no-links", &noLinks);
    commandLine.Flag("--file-prefix", &layout.file_prefix);
    int status = 0;
    if (!commandLine.Parse(argc, argv, &status)) return status;
    // The flag is the negative of the layout field, so it is inverted once Parse has set it.
    layout.links = !noLinks;
    const char* out = output[0].c_str();

    HuMorphologyBuilder builder;
    size_t added = 0, skipped = 0;
    for (const Source& source : sources) {
        std::ifstream in(source.path);
        std::string error;
        // An unopened stream is caught first, and the short circuit keeps word lists away from
        // Read.
        if (!in || (source.morphology && !builder.Read(in, &error))) {
            std::fprintf(stderr, "%s: %s\n", source.path.c_str(), in ? error.c_str() : "cannot be read");
            return 1;
        }
        if (!source.morphology) builder.AddWords(in, &added, &skipped);
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!HuWriteLexicon(builder.source(), layout, &image, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Opening truncates an existing file, so it waits until the image is complete. Binary mode
    // keeps bytes equal to a newline from being translated on platforms that do so.
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // A failed open leaves the stream in a failed state that write does not clear, so this test
    // covers it too.
    if (!file) {
        std::fprintf(stderr, "%s: cannot be written\n", out);
        return 1;
    }
    std::fprintf(stderr, "%s: %zu bytes, %zu stems, %zu inner morphemes, %zu endings (%zu words added, %zu skipped)\n",
                 out, image.size(), builder.source().tables[0].size(), builder.source().tables[1].size(),
                 builder.source().tables[2].size(), added, skipped);
    return 0;
}
