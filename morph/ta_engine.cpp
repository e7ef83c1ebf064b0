// The Tamil engine in the engine frame: the row of language index 36. The
// loader opens the lexicon from the engine data in the image (TaOpen; no
// memory fails the load), the word lookup verifies through TaCheckWord and
// suggests the spellings one edit away that TaCheckWord accepts, and the
// lookup services analyse through TaAnalyseWord, whose 84-byte records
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

// Corrections: the spellings one edit away from the word, in the codes it
// came in (script codes or letter codes), that the engine accepts. Each
// kind of edit keeps its own list (neighbours exchanged, a code left out,
// a code for another, a code added), ordered by the length of the lexicon
// stem the check found (the longer, the more plainly a word); the answer
// merges the lists by that length, the kinds in that order among equals.
class TamilCorrections {
public:
    TamilCorrections(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length)
        : request_(request), slot_(slot), word_(word), length_(length) {
        const bool script = length > 0 && TaIsScriptCode(word[0]);
        for (uint32_t c = 1; c < 256; ++c) {
            const uint8_t code = static_cast<uint8_t>(c);
            if (script ? TaIsScriptCode(code) : kTaInverseTable[code] != 0) alphabet_[alphabetSize_++] = code;
        }
    }

    uint32_t Collect(EngineCandidates* out) {
        if (length_ == 0 || length_ + 1 >= kTaConvertSize) return 0;
        uint8_t w[kTaConvertSize] = {};
        for (uint32_t i = 0; i + 1 < length_; ++i) {
            if (word_[i] == word_[i + 1]) continue;
            std::memcpy(w, word_, length_);
            w[i] = word_[i + 1];
            w[i + 1] = word_[i];
            Try(kSwap, w, length_);
        }
        for (uint32_t i = 0; i < length_ && length_ > 1; ++i) {
            std::memcpy(w, word_, i);
            std::memcpy(w + i, word_ + i + 1, length_ - i - 1);
            Try(kDrop, w, length_ - 1);
        }
        for (uint32_t i = 0; i < length_; ++i) {
            std::memcpy(w, word_, length_);
            for (uint32_t a = 0; a < alphabetSize_; ++a) {
                if (alphabet_[a] == word_[i]) continue;
                w[i] = alphabet_[a];
                Try(kChange, w, length_);
            }
        }
        for (uint32_t i = 0; i <= length_; ++i) {
            std::memcpy(w, word_, i);
            std::memcpy(w + i + 1, word_ + i, length_ - i);
            for (uint32_t a = 0; a < alphabetSize_; ++a) {
                w[i] = alphabet_[a];
                Try(kAdd, w, length_ + 1);
            }
        }
        uint32_t count = 0;
        uint32_t next[kKinds] = {};
        while (count < kMaxEngineCandidates) {
            uint32_t best = kKinds;
            for (uint32_t kind = 0; kind < kKinds; ++kind) {
                if (next[kind] >= found_[kind]) continue;
                if (best == kKinds || lists_[kind][next[kind]].weight > lists_[best][next[best]].weight) best = kind;
            }
            if (best == kKinds) break;
            const Found& f = lists_[best][next[best]++];
            EngineAddCandidate(f.codes, f.length, out, &count);
        }
        return count;
    }

private:
    enum Kind : uint32_t { kSwap, kDrop, kChange, kAdd, kKinds };
    static constexpr uint32_t kPerKind = kMaxEngineCandidates;
    struct Found {
        uint8_t codes[kTaConvertSize] = {};
        uint32_t length = 0;
        uint32_t weight = 0;
    };

    bool Known(const uint8_t* w, uint32_t n) const {
        for (uint32_t kind = 0; kind < kKinds; ++kind) {
            for (uint32_t i = 0; i < found_[kind]; ++i) {
                const Found& f = lists_[kind][i];
                if (f.length == n && std::memcmp(f.codes, w, n) == 0) return true;
            }
        }
        return false;
    }

    void Try(Kind kind, const uint8_t* w, uint32_t n) {
        if (found_[kind] >= kPerKind || n > kEngineCandidateSize) return;
        if (!VerifyTamil(request_, slot_, w, n) || Known(w, n)) return;
        // Kept in the order of the stem's length, the earlier edit first
        // among equals.
        const TaWorkRecord* record = request_.session->tamilWork;
        const uint32_t weight = static_cast<uint32_t>(std::strlen(record->stem));
        uint32_t at = found_[kind]++;
        Found* list = lists_[kind];
        while (at > 0 && list[at - 1].weight < weight) {
            list[at] = list[at - 1];
            --at;
        }
        std::memcpy(list[at].codes, w, n);
        list[at].length = n;
        list[at].weight = weight;
    }

    EngineRequest& request_;
    DictSlot& slot_;
    const uint8_t* word_ = nullptr;
    uint32_t length_ = 0;
    uint8_t alphabet_[256] = {};
    uint32_t alphabetSize_ = 0;
    Found lists_[kKinds][kPerKind] = {};
    uint32_t found_[kKinds] = {};
};

uint32_t SuggestTamil(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length,
                      EngineCandidates* out) {
    if (LexiconOf(slot) == nullptr) return 0;
    return TamilCorrections(request, slot, word, length).Collect(out);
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
                                    VerifyTamil, SuggestTamil, AnalyseTamil, nullptr, TaFreeWorkRecord};

}  // namespace nlp
