// Writes the seed corpus of the Chinese image fuzz target (zh_image_fuzz.cpp):
// each seed a length byte, a text and an image of tests/support/zh_image_writer
// of 127 cells (the minimal image, and one with tags, extra values, pairs,
// related links, similar characters, English words and an idiom row), the
// data plain so that mutations reach the tables.
//
//   zh_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "segment/chinese.h"
#include "support/zh_image_writer.h"

using namespace nlp::test;

namespace {

std::vector<uint8_t> Seed(const std::string& text, const std::vector<uint8_t>& image) {
    std::vector<uint8_t> seed{static_cast<uint8_t>(text.size())};
    seed.insert(seed.end(), text.begin(), text.end());
    seed.insert(seed.end(), image.begin(), image.end());
    return seed;
}

ZhImageModel Small() {
    ZhImageModel m;
    m.plain = true;
    m.flags = nlp::kZhFlagTags | nlp::kZhFlagExtraValues;
    const std::string a = "\xB0\xA1", b = "\xB0\xA2", c = "\xB0\xA3", d = "\xB1\xA1";
    m.Add(a + b).extra = {18};
    m.Add(a + b + c).tag = 4;
    m.Add(b + c, 1).second = a + b;
    m.Add(c);
    m.Add(d + a, 40);
    m.pairs[0].push_back({b, 1});
    m.similar[1] = c;
    m.letterWords = {"hello", "help"};
    m.prefixWords = {"think"};
    m.bucketWidths[12] = 6;
    m.buckets[12] = {a + a + b};
    m.lists[2] = {{0, 1}};
    for (auto& e : m.cells[0]) {
        if (e.rest == b) e.refs[2] = {0};
    }
    m.classes[2] = 0x3F | (1u << 27);
    m.classes[94] = 2u << 10;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string ab = "\xB0\xA1\xB0\xA2";
    const std::vector<std::vector<uint8_t>> seeds = {
        Seed(ab, MinimalGb().Write()),
        Seed(ab + "\xB0\xA3", Small().Write()),
        Seed("\xB0\xA2\xB0\xA3\xB1\xA1", Small().Write()),
        Seed("\xA3\xE8\xA3\xE5\xA3\xEC\xA3\xF0", Small().Write()),
        Seed("12\xB1\xA1" "ab\r\n\r\n\x80", Small().Write()),
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size()) return 1;
        std::fclose(f);
    }
    return 0;
}
