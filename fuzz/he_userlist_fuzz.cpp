// libFuzzer target: loads arbitrary bytes as a Hebrew speller user word list
// (morph/he_userlist.cpp, format in morph/he_userlist.h), walks its words
// both ways, adds a word, saves it and loads the saved file again: the
// second load must give the same words. A first byte from 0x80 up puts the
// header line before the rest, so that the words are reached. Built with
// NLP_FUZZ; scripts/test-all.sh runs it on the seeds of
// fuzz/make_he_userlist_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "morph/he_userlist.h"
#include "platform/file_replace.h"

namespace {

const std::string& Directory() {
    static const std::string directory = [] {
        std::string d = "/tmp/nlp-he-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        nlp::platform::SkipSyncForTest(true);
        return d;
    }();
    return directory;
}

std::vector<std::string> Walk(nlp::HeContext& lists, uint16_t slot) {
    std::vector<std::string> words;
    uint8_t out[nlp::kHeUserTokenWidth + 1] = {};
    for (uint16_t d = nlp::kHeListFirst; nlp::HeNextUserWord(lists, slot, d, out) == 0; d = nlp::kHeListNext) {
        words.emplace_back(reinterpret_cast<const char*>(out));
    }
    if (!words.empty()) {
        size_t back = 0;
        while (nlp::HeNextUserWord(lists, slot, nlp::kHeListPrevious, out) == 0) ++back;
        if (back + 1 != words.size()) std::abort();
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Directory() + "/list.add";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0 && data[0] >= 0x80) std::fputs("###Addenda$$$\n", file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    auto context = std::make_unique<nlp::HeContext>();
    nlp::HeContext& lists = *context;
    uint16_t slot = 0;
    if (nlp::HeLoadUserList(lists, path.c_str(), &slot) == 0) {
        Walk(lists, slot);
        const uint8_t word[] = {0x81, 0x82, 0x83};
        nlp::HeAddUserWord(lists, slot, word, sizeof word, 'z');
        const std::vector<std::string> words = Walk(lists, slot);
        if (nlp::HeSaveUserList(lists, slot) == 0) {
            nlp::HeFreeUserList(lists, slot);
            if (nlp::HeLoadUserList(lists, path.c_str(), &slot) != 0) std::abort();
            if (Walk(lists, slot) != words) std::abort();
        }
    }
    nlp::HeFreeUserLists(lists);
    return 0;
}
