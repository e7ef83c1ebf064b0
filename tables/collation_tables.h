// The built-in key orders of user dictionaries: weight tables and secondary
// sequences for files created without tables of their own (code pages 850
// and 500), the per-language tables of the create request over the internal
// letter code, and the Spanish normalisation rules. Generated data in
// collation_tables.cpp (tools/gen_collation.py); addenda/add_collate.cpp
// chooses among them.
#ifndef NLP_TABLES_COLLATION_TABLES_H
#define NLP_TABLES_COLLATION_TABLES_H

#include <cstdint>

namespace nlp {

// One key order: the primary weight of each key byte and the sequence that
// orders bytes of equal weight.
struct AddCollation {
    const uint8_t* weights = nullptr;  // 256 bytes
    const uint8_t* sequence = nullptr;
    uint16_t sequenceLength = 0;
};

// Rows of kAddCollations, in this order.
enum AddCollationRow : int {
    kAddCollationCp850,
    kAddCollationCp500,
    kAddCollationGeneral,
    kAddCollationIcelandic,
    kAddCollationNordic,           // Finnish and Swedish
    kAddCollationCentralEuropean,  // Czech, Hungarian and Polish
    kAddCollationTurkish,
    kAddCollationGreek,
    kAddCollationRussian,
    kAddCollationCount,
};

extern const AddCollation kAddCollations[kAddCollationCount];

// The rule text (normalisation rules) of Spanish dictionaries.
extern const uint8_t kAddSpanishRules[];
extern const uint16_t kAddSpanishRulesLength;

}  // namespace nlp

#endif  // NLP_TABLES_COLLATION_TABLES_H
