// libFuzzer target: loads arbitrary bytes as a Tamil lexicon section
// (morph/tamil.h) through TaOpen and, when they load, verifies and
// analyses a word with it and converts the word both ways (and to engine
// letters in one pass). Byte 0: the
// word's length (low 7 bits, up to 127 so that the 78-letter limit is
// crossed) and script mode (0x80: the word is script codes, converted to
// the transliteration first, as the engine frame does); then the word;
// then runs that build the section, each a u16 count of empty entries
// (little-endian), a u16 byte count and that many bytes of entries, so
// that inputs reach the later sections of 32752 entries while staying
// small. The analysis goes into a heap block of exactly its documented
// size. Built with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh
// runs it on a seed corpus written by fuzz/make_ta_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/session.h"
#include "morph/tamil.h"
#include "nlp.h"
#include "tables/tamil_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t length = data[0] & 0x7F;
    const bool script = (data[0] & 0x80) != 0;
    if (size < 1 + length) return 0;
    std::vector<uint8_t> word(data + 1, data + 1 + length);
    word.push_back(0);
    std::vector<uint8_t> section;
    for (size_t at = 1 + length; at + 4 <= size;) {
        const size_t empty = (data[at] | data[at + 1] << 8) % (nlp::kTaEntryCount + 1);
        size_t n = data[at + 2] | data[at + 3] << 8;
        at += 4;
        if (n > size - at) n = size - at;
        if (section.size() + empty > 4 * nlp::kTaEntryCount) break;
        section.insert(section.end(), empty, 0);
        section.insert(section.end(), data + at, data + at + n);
        at += n;
    }

    std::unique_ptr<nlp::NlpSession> session(new nlp::NlpSession{});
    nlp::TaLexicon* lexicon = nullptr;
    if (nlp::TaOpen(*session, section.data(), section.size(), &lexicon) != NLP_RC_OK) return 0;
    uint8_t converted[nlp::kTaConvertSize];
    nlp::TaTranslitToScript(word.data(), converted);
    char engineLetters[nlp::kTaConvertSize];
    nlp::TaScriptToLetters(word.data(), word.size(), engineLetters);
    std::vector<char> letters(word.begin(), word.end());
    if (script) {
        letters.assign(nlp::kTaConvertSize, 0);
        if (nlp::TaScriptToTranslit(word.data(), converted)) {
            for (size_t i = 0; converted[i] != 0; ++i) letters[i] = static_cast<char>(nlp::kTaInverseTable[converted[i]]);
        }
    }
    nlp::TaCheckWord(*lexicon, *session->tamilWork, letters.data());
    std::unique_ptr<uint8_t[]> area(new uint8_t[nlp::kTaResultCount * nlp::kTaResultSize]);
    nlp::TaAnalyseWord(area.get(), *lexicon, *session->tamilWork, letters.data());
    nlp::TaClose(*session, lexicon);
    return 0;
}
