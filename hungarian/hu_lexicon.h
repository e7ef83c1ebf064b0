// The Hungarian engine's lexicon file and its prefix tables: lexicon_open
// reads the section directory, the two category bit matrices, the three
// prefix tables' indexes and the two morpheme record arrays, and keeps the
// file open to read table blocks on demand; table_lookup answers every key
// of a table that is a prefix of a word. The segmentation
// (hungarian/hu_segment.cpp) works on what it finds; its state lives in the
// Lexicon too.
//
// File layout (all numbers little-endian). Offsets are from the start of
// the lexicon header, which is at file offset 0, or at 28 when the file's
// first u32 lies in 0x779FF320..0x779FF325 (a prefix of seven u32 words,
// not used further):
//   0  u32 magic: its low 16 bits are the bytes "XJ" ('X' first)
//   4  u32 not used
//   8  u32 n, the directory entries
//   12 n x {u32 section id; u32 offset; u32 length}
// Sections: 0x101/0x201, 0x102/0x202, 0x103/0x203 the data blocks and index
// of prefix tables 1 (stems), 2 (inner morphemes) and 3 (endings, keys
// reversed); 0x301 the two category matrices; 0x501 the stem records and
// 0x502 the attachment records.
//
// Index section of a table: u32 entry count, u32 max matches, u32 block
// size, u32 data width w (4, 6 and 5 for tables 1, 2 and 3), then one entry
// per block in key order: the block's first key (scrambled, ended by a
// scrambled zero; the key and its zero take at most 32 bytes), u32 block
// offset in the data section, i16 local carry count c, i16 total carry count
// t, and c carried records {u8 key length; w data bytes}: keys of earlier
// blocks that are prefixes of the index key, shortest first. An entry with
// t > c reaches the rest through a link: the nearest earlier entry holding
// a carried record no longer than the two index keys' common prefix, from
// its last such record down (and so on through that entry's link).
//
// A data block is a run of records {u8 L; u8 P; L - P key bytes
// (scrambled); w data bytes}, each key front-coded against the key before
// it (the first against the index key); L = 255 or the block's end ends it.
//
// Section 0x301: two matrices, each {u8 first row; u8 last row; u8 first
// column; u8 last column; bits, column by column, least significant bit
// first}. Sections 0x501 and 0x502: {u32 not used; u32 record width; u32
// record count; count x width bytes}: stem records {u8 category; u16
// feature word}, attachment records {u8 category; u16 required features;
// u16 feature mask}.
//
// A key byte k is stored as swap_nibbles(k) XOR kHuKeyMask; with the mask's
// two nibbles equal, the XOR and the nibble swap may be applied in either
// order.
#ifndef NLP_HUNGARIAN_HU_LEXICON_H
#define NLP_HUNGARIAN_HU_LEXICON_H

#include <cstdint>
#include <cstdio>
#include <vector>

namespace nlp::hu {

constexpr uint8_t kHuKeyMask = 0xEE;
constexpr uint16_t kHuLexiconMagic = 0x4A58;  // "XJ", 'X' first
constexpr uint32_t kHuLexiconPrefixFirst = 0x779FF320;
constexpr uint32_t kHuLexiconPrefixLast = 0x779FF325;
constexpr uint32_t kHuLexiconPrefixSize = 28;
constexpr uint32_t kHuLexiconHeaderSize = 12;
constexpr uint32_t kHuDirectoryEntrySize = 12;

constexpr uint32_t kHuSectionStemBlocks = 0x101;
constexpr uint32_t kHuSectionStemIndex = 0x201;
constexpr uint32_t kHuSectionInnerBlocks = 0x102;
constexpr uint32_t kHuSectionInnerIndex = 0x202;
constexpr uint32_t kHuSectionEndingBlocks = 0x103;
constexpr uint32_t kHuSectionEndingIndex = 0x203;
constexpr uint32_t kHuSectionMatrices = 0x301;
constexpr uint32_t kHuSectionStemRecords = 0x501;
constexpr uint32_t kHuSectionAttachRecords = 0x502;

constexpr uint32_t kHuIndexHeaderSize = 16;
constexpr uint32_t kHuMaxIndexKey = 32;  // key bytes and their zero
constexpr uint8_t kHuBlockEnd = 255;
// Data widths of tables 1 (stems), 2 (inner morphemes) and 3 (endings).
constexpr uint32_t kHuStemDataWidth = 4;
constexpr uint32_t kHuInnerDataWidth = 6;
constexpr uint32_t kHuEndingDataWidth = 5;
constexpr uint32_t kHuStemRecordWidth = 3;
constexpr uint32_t kHuAttachRecordWidth = 5;
// Limits a sound lexicon stays within: matches a lookup may collect, the
// bytes of one block.
constexpr uint32_t kHuMaxMatchesLimit = 4096;
constexpr uint32_t kHuMaxBlockSize = 1u << 20;

// Codes of the lexicon.
constexpr int kHuLexDirNoMemory = -2101;
constexpr int kHuLexDirCannotOpen = -2102;
constexpr int kHuLexDirReadError = -2104;
constexpr int kHuLexBadMagic = -2117;
constexpr int kHuLexMatCannotOpen = -302;
constexpr int kHuLexMatCannotSeek = -306;
constexpr int kHuLexMatReadError = -304;
constexpr int kHuLexMatNoMemory = -1801;
constexpr int kHuLexTabNoMemory = -501;
constexpr int kHuLexCannotOpen = -202;
constexpr int kHuLexCannotSeek = -206;
constexpr int kHuLexReadError = -204;
constexpr int kHuLexRecNoMemory = -401;
constexpr int kHuLexTooManyMatches = -520;

inline uint8_t hu_unscramble(uint8_t stored) {
    const uint8_t x = static_cast<uint8_t>(stored ^ kHuKeyMask);
    return static_cast<uint8_t>((x << 4) | (x >> 4));
}
inline uint8_t hu_scramble(uint8_t key) {
    const uint8_t x = static_cast<uint8_t>((key << 4) | (key >> 4));
    return static_cast<uint8_t>(x ^ kHuKeyMask);
}

struct DirectoryEntry {
    uint32_t id = 0;
    uint64_t offset = 0;  // from the start of the file
    uint32_t length = 0;
};

struct BitMatrix {
    uint8_t first_row = 0, last_row = 0, first_column = 0, last_column = 0;
    std::vector<uint8_t> bits;
};

struct IndexEntry {
    std::vector<uint8_t> key;      // unscrambled, without its zero
    std::vector<uint8_t> carried;  // c records of w + 1 bytes
    uint32_t block_offset = 0;
    int16_t local_carries = 0;
    int16_t total_carries = 0;
    int32_t link_entry = 0;  // -1 = none
    int32_t link_record = 0;
};

struct CacheSlot {
    std::vector<uint8_t> block;
    int32_t entry = 0;  // -1 = empty
};

struct LexiconTable {
    std::FILE* file = nullptr;  // the lexicon's kept file (not owned)
    uint64_t data_offset = 0;
    uint32_t data_length = 0;
    std::vector<CacheSlot> slots;
    std::vector<IndexEntry> entries;
    uint32_t entry_count = 0, block_size = 0, width = 0, max_matches = 0, slot_count = 0;
    bool preload = false;
};

struct MorphemeArray {
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    uint32_t width = 0;
};

// The segmentation's result: one per segmentation found.
struct SegmentRecord {
    uint8_t stem[3][1 + kHuStemDataWidth] = {};
    uint8_t inner[1 + kHuInnerDataWidth] = {};
    uint8_t ending[1 + kHuEndingDataWidth] = {};
    uint16_t stem_features[3] = {};
    uint16_t word_features = 0;  // the inner morpheme's, else the last stem's
    uint16_t last_features = 0;
};
static_assert(sizeof(SegmentRecord) == 38);

struct Lexicon;
// A morphological predicate of the segmentation (hungarian/hu_segment.cpp).
using SegmentPredicate = bool (*)(Lexicon&);

constexpr int kHuMaxWord = 64;

// The morphemes of the segmentation in progress, and its caches.
struct SegmentState {
    uint8_t word[kHuMaxWord + 1] = {};
    uint8_t reversed[kHuMaxWord + 1] = {};
    int length = 0;
    uint32_t mode = 0;
    uint8_t position_marks[kHuMaxWord + 1] = {};
    uint8_t rejection = 0;
    int stems = 0;
    const uint8_t* stem_match[3] = {};
    int stem_start[3] = {};
    int stem_length[3] = {};
    uint8_t stem_category[3] = {};
    uint16_t stem_features[3] = {};
    const uint8_t* inner_match = nullptr;
    int inner_length = 0;
    uint8_t inner_category = 0;
    uint16_t inner_features = 0;
    const uint8_t* ending_match = nullptr;
    int ending_length = 0;
    SegmentRecord* results = nullptr;
    int count = 0;
    int max_results = 0;
    bool endings_cached = false;
    int ending_count = 0;
    std::vector<uint8_t> endings;  // table 3 matches of the reversed word
    int inner_cached_at = 0;       // -1 = none
    int inner_count = 0;
};

struct Lexicon {
    uint32_t language = 0;
    bool hungarian = false;
    SegmentPredicate single_stem = nullptr, prefix_stem = nullptr, superlative = nullptr, compound = nullptr,
                     three_stems = nullptr;
    std::vector<DirectoryEntry> directory;
    MorphemeArray stem_records;    // 0x501
    MorphemeArray attach_records;  // 0x502
    std::FILE* file = nullptr;
    uint64_t file_size = 0;
    LexiconTable tables[3];  // stems, inner morphemes, endings
    BitMatrix matrices[2];
    std::vector<uint8_t> stem_results[3];
    std::vector<uint8_t> inner_results;
    std::vector<uint8_t> ending_results;
    SegmentState seg;
};

// Opens the lexicon at `path` for `language` (primary language; 14 is
// Hungarian, which also reads table 2 and sets the predicates). options:
// cache slots of tables 1 to 3 (0 = one per block) and their preload flags.
// 0, or a negative code; *out is null on failure.
int lexicon_open(Lexicon** out, const char* path, const uint32_t options[6], uint32_t language);
// Closes the kept file and frees everything; null is allowed.
void lexicon_close(Lexicon* lexicon);

// The offset of a section from the start of the file, or -1.
int64_t find_section(const Lexicon& lexicon, uint32_t id, uint32_t* length = nullptr);
// 1 when the matrix has the bit [row][column]; 0 also outside its ranges.
int matrix_test(const BitMatrix& matrix, int row, int column);

inline uint32_t table_width(const LexiconTable& table) { return table.width; }
inline uint32_t table_max_matches(const LexiconTable& table) { return table.max_matches; }
// Every key of `table` that is a prefix of the zero-terminated `word`
// (canonical code), shortest first, as records {u8 key length; w data
// bytes} in `results` (room for max matches records). Answers the count,
// kHuLexTooManyMatches, or a read code (a damaged block answers
// kHuLexReadError).
int table_lookup(LexiconTable& table, const uint8_t* word, uint8_t* results);

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_LEXICON_H
