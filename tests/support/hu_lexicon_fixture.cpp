// The test lexicon of tests/support/hu_lexicon_fixture.h.
#include "support/hu_lexicon_fixture.h"

#include "support/hu_fixture_morphology.h"
#include "support/request_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "hungarian/hu_chartables.h"
#include "tools/hu_morphology.h"

namespace nlp::test {

// Parses the morphology text anew on each call. A parse error is a non-fatal test failure carrying
// the builder's message, so the caller still receives a source.
tools::HuLexiconSource HuFixtureSource() {
    tools::HuMorphologyBuilder builder;
    std::istringstream in(kHuFixtureMorphology);
    std::string error;
    EXPECT_TRUE(builder.Read(in, &error)) << error;
    return builder.source();
}

std::string HuWriteFile(const std::vector<uint8_t>& image, const std::string& name) {
    static int serial = 0;
    // The process id separates test programs running at once and the counter separates calls
    // within one, so callers may reuse a name.
    const std::string path = ::testing::TempDir() + "nlp-hu-" + std::to_string(getpid()) + "-" +
                             std::to_string(++serial) + "-" + name;
    // Registered before the file is opened, so the path is on record even if writing fails.
    RemoveWhenTheProgramEnds(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

std::string HuWriteFixtureLexicon(const std::string& name, const tools::HuLexiconLayout& layout) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(tools::HuWriteLexicon(HuFixtureSource(), layout, &image, &error)) << error;
    return HuWriteFile(image, name);
}

std::string HuCanonical(const std::string& text) {
    std::string out;
    EXPECT_TRUE(tools::HuCanonicalFromUtf8(text, &out)) << text;
    return out;
}

// Decodes each UTF-8 character to a code point, then maps it to one byte. The input must be
// well-formed and use sequences of at most three bytes, which also makes the code point fit a
// char16_t.
std::string HuCp1250(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        char32_t c = b;
        // A lead byte of the form 110xxxxx has one continuation byte. For á, C3 A1, the lead
        // leaves 3 and the next byte adds 0x21, giving 0xE1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : 2;
        if (extra > 0) c = b & (extra == 1 ? 0x1F : 0x0F);
        for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<uint8_t>(text[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        // Zero counts as having no mapping, so the text must not contain U+0000.
        const uint8_t byte = hu::to_engine_byte(static_cast<char16_t>(c));
        EXPECT_NE(byte, 0) << text;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

// Shifts put the high byte first whatever the host's byte order; á becomes 00 E1.
std::string HuUtf16Be(const std::u16string& text) {
    std::string out;
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    return out;
}

}  // namespace nlp::test
