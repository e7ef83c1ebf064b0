// Writes the seed corpus of he_userlist_fuzz into the directory given:
// Hebrew user word lists with and without their header line, CR LF line
// ends, a last word without a line end, long tokens and raw bytes.
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> texts = {
        "###Addenda$$$\n\x81\x82\x83" "a\n\x80\x8C\x93x\n",
        "###Addenda$$$\r\n\x99\x8C\x85\x8Dz\r\n\x84\x81\x89\x9A" "b",
        "###Addenda$$$\n" + std::string(62, '\x85') + "\n" + std::string(63, '\x86') + "\n",
        "###Addenda$$\n\x81\x82\n",
        "\x80\x81q\n\n\t \x82\x83r\x01\xff\n",
    };
    if (argc != 2) return 1;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i) + ".add";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return 1;
        const bool written = std::fwrite(texts[i].data(), 1, texts[i].size(), file) == texts[i].size();
        if (std::fclose(file) != 0 || !written) return 1;
    }
    return 0;
}
