// Writes the seed corpus of text_list_fuzz into the directory given: text
// word lists with every section keyword, continuation lines, long values,
// raw bytes, CR LF line ends, and a header of each kind; each carries its
// own header line.
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const std::string directory = argv[1];
    const std::vector<std::string> seeds = {
        "QAV v1.0 t4-us english\nalpha\nbravo [list]one two,three\n",
        "QAV v1.0 t4-us english\ncharlie [pairs]delta [alt]x y [selected]\nfoot-ball [form]Foot-ball\n",
        "QAV v1.0 t4-us english\r\nmike\r\n  [list]" + std::string(72, 'n') + "\r\n  [more]ooo\r\n",
        "QAV v1.0 t4-german\nzuk-ker\ngarten [data]\x01\x02\xff [list]a\n\tlampe\n",
        "QAV v1.0 t5-french\nl'homme\nU.S.\nand/or [unknown]x\n",
        "QAV v1.0 t10-italian\nperche' [data][list]\nx/y\n\n\n",
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = directory + "/seed" + std::to_string(i);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return 1;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), file);
        std::fclose(file);
    }
    return 0;
}
