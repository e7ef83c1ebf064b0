// The Tamil engine in the engine frame: the row of language index 36. The
// loader opens the lexicon from the engine data in the image (TaOpen; no
// memory fails the load), the word lookup verifies through TaCheckWord and
// the lookup services analyse through TaAnalyseWord, whose 84-byte records
// the Tamil formatter writes. A word whose first code is a Tamil script
// code is converted to the transliteration whole before either, and the
// forms of its analyses back to script; the letter codes reach the
// engine's letters through the inverse of the Tamil code table, and its
// forms come back through the table.
#include <cstring>

#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/engine_frame.h"
#include "morph/tamil.h"
#include "nlp.h"
#include "tables/tamil_tables.h"

namespace nlp {

namespace {

const TaLexicon* LexiconOf(const DictSlot& slot) { return EngineContext<const TaLexicon>(slot); }

uint16_t OpenTamil(const EngineLoad& load, void** context) {
    const size_t size = load.imageEnd > load.engineData ? static_cast<size_t>(load.imageEnd - load.engineData) : 0;
    TaLexicon* lexicon = nullptr;
    const uint16_t status = TaOpen(*load.session, load.engineData, size, &lexicon);
    if (status != NLP_RC_OK) return status;
    *context = lexicon;
    return NLP_RC_OK;
}

uint16_t CloseTamil(NlpSession& session, DictSlot&, void* context) {
    TaClose(session, static_cast<TaLexicon*>(context));
    return NLP_RC_OK;
}

// The engine letters of a word in letter codes (`length` codes): false
// when the word has a code without a letter, or is longer than a
// conversion holds. *script tells whether the word came in script codes.
bool EngineLetters(const uint8_t* word, uint32_t length, char out[kTaConvertSize], bool* script) {
    *script = false;
    if (length >= kTaConvertSize) return false;
    if (length > 0 && TaIsScriptCode(word[0])) {
        *script = true;
        return TaScriptToLetters(word, length, out);
    }
    size_t i = 0;
    for (; i < length && word[i] != 0; ++i) {
        const uint8_t letter = kTaInverseTable[word[i]];
        if (letter == 0) return false;
        out[i] = static_cast<char>(letter);
    }
    out[i] = 0;
    return true;
}

bool VerifyTamil(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length) {
    const TaLexicon* lexicon = LexiconOf(slot);
    TaWorkRecord* record = request.session != nullptr ? request.session->tamilWork : nullptr;
    char letters[kTaConvertSize];
    bool script = false;
    if (lexicon == nullptr || record == nullptr || !EngineLetters(word, length, letters, &script)) return false;
    return TaCheckWord(*lexicon, *record, letters) == kTaFound;
}

// The form of a result record (engine letters) in letter codes, in script
// when the word came in script. False when it cannot be written.
bool FormCodes(uint8_t* r, bool script) {
    const uint32_t n = r[kTaResultLength];
    uint8_t codes[kTaConvertSize] = {};
    if (n >= kTaConvertSize) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t code = kTaCodeTable[r[kTaResultForm + i]];
        if (code >= kTaNoCode) return false;
        codes[i] = static_cast<uint8_t>(code);
    }
    if (script) {
        uint8_t converted[kTaConvertSize];
        if (!TaTranslitToScript(codes, converted)) return false;
        std::memcpy(codes, converted, sizeof codes);
    }
    const size_t m = std::strlen(reinterpret_cast<const char*>(codes));
    if (m > kTaResultEnd - kTaResultForm) return false;
    std::memset(r + kTaResultForm, 0, kTaResultEnd - kTaResultForm);
    std::memcpy(r + kTaResultForm, codes, m);
    r[kTaResultLength] = static_cast<uint8_t>(m);
    return true;
}

uint16_t AnalyseTamil(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length,
                      EngineAnalysis* out) {
    *out = EngineAnalysis{};
    const TaLexicon* lexicon = LexiconOf(slot);
    TaWorkRecord* record = request.session != nullptr ? request.session->tamilWork : nullptr;
    char letters[kTaConvertSize];
    bool script = false;
    if (lexicon == nullptr || record == nullptr || !EngineLetters(word, length, letters, &script)) return NLP_RC_OK;
    if (TaAnalyseWord(record->results, *lexicon, *record, letters) != kTaFound) return NLP_RC_OK;
    uint32_t count = 0;
    while (count < kTaResultCount && record->results[count * kTaResultSize + kTaResultPresent] != 0) {
        if (!FormCodes(record->results + count * kTaResultSize, script)) return NLP_RC_OK;
        ++count;
    }
    out->count = count;
    out->records = record->results;
    out->size = static_cast<uint32_t>(kTaResultCount * kTaResultSize);
    return NLP_RC_OK;
}

}  // namespace

extern const EngineOps kTamilEngine{"Tamil engine", OpenTamil, CloseTamil, nullptr, 0,
                                    VerifyTamil, nullptr, AnalyseTamil, nullptr, TaFreeWorkRecord};

}  // namespace nlp
