// Writes Hungarian engine lexicon files (the format is described in
// hungarian/hu_lexicon.h): the three prefix tables packed into front-coded
// blocks with their indexes, carried records and links, the two category
// matrices and the morpheme record arrays. tools/make_hu_lexicon, the tests
// (tests/support/hu_lexicon_fixture.h) and the benchmark build their
// lexicons with it.
#ifndef NLP_TOOLS_HU_LEXICON_WRITER_H
#define NLP_TOOLS_HU_LEXICON_WRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nlp::tools {

// One key of a prefix table (canonical code, no zero byte, at most 254
// bytes; table 3 keys are stored reversed, as given here) and its data.
struct HuTableKey {
    std::string key;
    std::vector<uint8_t> data;  // exactly the table's data width
};

struct HuMatrixSource {
    uint8_t first_row = 0, last_row = 0, first_column = 0, last_column = 0;
    std::vector<std::pair<uint8_t, uint8_t>> bits;  // {row, column} set
};

struct HuLexiconSource {
    std::vector<HuTableKey> tables[3];  // stems, inner morphemes, endings
    std::vector<uint8_t> stem_records;  // raw records of stem_width bytes
    uint32_t stem_width = 3;
    std::vector<uint8_t> attach_records;
    uint32_t attach_width = 5;
    HuMatrixSource matrices[2];
    // Sections to leave out (for damaged fixtures), by id.
    std::vector<uint32_t> omit_sections;
};

struct HuLexiconLayout {
    uint32_t block_size = 256;
    bool file_prefix = false;  // the 28-byte prefix before the header
    bool links = true;         // carry records through links where they can
    uint32_t max_matches = 0;  // 0 = the most any word can collect
};

// Appends a stem record {category; features} or an attachment record.
void HuAddStemRecord(HuLexiconSource& source, uint8_t category, uint16_t features);
void HuAddAttachRecord(HuLexiconSource& source, uint8_t category, uint16_t required, uint16_t mask);

// Builds the file image; false with a reason when a key cannot be stored.
bool HuWriteLexicon(const HuLexiconSource& source, const HuLexiconLayout& layout, std::vector<uint8_t>* image,
                    std::string* error);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HU_LEXICON_WRITER_H
