// libFuzzer target: the readers of make_dictionary's public sources on
// arbitrary bytes. The first byte chooses the reader, the rest is cut at
// NUL bytes into the files it reads:
//   0: a libhyphen pattern file, then words (one a line) it hyphenates;
//   1: a Hunspell .aff, then its .dic, expanded into entries;
//   2: a plain word list, then a pattern file, compiled into a dictionary
//      with its hyphenation section and first-letter alternates;
//   3: the ranking lists of the capped converters (tools/word_use.h), a
//      closed-class list then a web-text list, and words looked up in both.
//   4: a phonetic rule set, then words (one a line) whose sound forms the
//      compiled section gives.
// Built with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh runs it
// on a seed corpus written by fuzz/make_source_seeds.cpp.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/dict_builder.h"
#include "tools/dict_compile.h"
#include "tools/hunspell_source.h"
#include "tools/hyphen_patterns.h"
#include "tools/sound_rules.h"
#include "tools/word_use.h"

namespace {

// The files are written under /tmp, one set per process.
std::string FilePath(int n) {
    return "/tmp/nlp-source-fuzz-" + std::to_string(getpid()) + "-" + std::to_string(n);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::vector<std::string> Parts(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 3) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    parts.resize(3);
    return parts;
}

void HyphenateLines(const std::string& patternFile, const std::string& words) {
    nlp::tools::HyphenPatterns patterns;
    std::string error;
    if (!patterns.Load(patternFile, &error)) return;
    size_t start = 0;
    while (start <= words.size()) {
        size_t end = words.find('\n', start);
        if (end == std::string::npos) end = words.size();
        // Bytes as code points: the letters of any language the file names.
        std::u32string word;
        for (size_t i = start; i < end; ++i) word += static_cast<char32_t>(static_cast<uint8_t>(words[i]));
        const std::vector<uint32_t> breaks = patterns.Hyphenate(word);
        for (size_t i = 0; i < breaks.size(); ++i) {
            if (breaks[i] == 0 || breaks[i] >= word.size() || (i > 0 && breaks[i] <= breaks[i - 1])) __builtin_trap();
        }
        start = end + 1;
    }
}

void SoundForms(const std::string& ruleFile, const std::string& words) {
    std::vector<uint8_t> section;
    nlp::tools::SoundRuleReport report;
    std::string error;
    if (!nlp::tools::CompileSoundRules(ruleFile, &section, &report, &error)) return;
    size_t start = 0;
    while (start <= words.size()) {
        size_t end = words.find('\n', start);
        if (end == std::string::npos) end = words.size();
        try {
            // At most 98 letters, each one or two bytes of UTF-8.
            const std::string form = nlp::tools::SoundForm(section, words.substr(start, end - start));
            size_t letters = 0;
            for (const char c : form) letters += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
            if (letters > 98) __builtin_trap();
        } catch (const std::invalid_argument&) {
            // a character without a letter code
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string> parts = Parts(data + 1, size - 1);
    const std::string first = FilePath(1);
    const std::string second = FilePath(2);
    if (!WriteFile(first, parts[0]) || !WriteFile(second, parts[1])) return 0;
    std::string error;
    switch (data[0] % 5) {
        case 0:
            HyphenateLines(first, parts[1]);
            break;
        case 1: {
            nlp::tools::HunspellWords words;
            nlp::tools::ReadHunspell(second, first, &words, &error);
            break;
        }
        case 3: {
            nlp::tools::WordUse use;
            const auto asIs = [](const std::string& utf8, std::string* out) {
                *out = utf8;
                return true;
            };
            use.ReadClosedClass(first, asIs, &error);
            use.ReadFrequent(second, asIs, &error);
            size_t start = 0;
            while (start <= parts[2].size()) {
                size_t end = parts[2].find('\n', start);
                if (end == std::string::npos) end = parts[2].size();
                const std::string word = parts[2].substr(start, end - start);
                if (use.FrequentWithPrefix(word, end - start) > use.FrequentCount() ||
                    (use.IsFrequent(word) && use.FrequentWithPrefix(word, 0) == 0)) {
                    __builtin_trap();
                }
                use.IsClosedClass(word);
                start = end + 1;
            }
            break;
        }
        case 4:
            SoundForms(first, parts[1]);
            break;
        default: {
            nlp::tools::CompileOptions options;
            options.wordList = first;
            options.hyphenation = second;
            nlp::tools::BuiltDictionary built;
            nlp::tools::CompileReport report;
            nlp::tools::CompileDictionary(options, &built, &report, &error);
            break;
        }
    }
    std::remove(first.c_str());
    std::remove(second.c_str());
    return 0;
}
