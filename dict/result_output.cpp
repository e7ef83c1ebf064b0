// Result output: the one writer of result words (suggestions, hyphenated
// and dehyphenated words, stored user-dictionary forms) into the caller's
// output area. A result record is a u8 byte count followed by the word's
// bytes in the caller's code page; in append mode several words share one
// record, joined by the code page's form of code 191. Dictionary entries
// are stored in lower case, so the writer restores the case of the input
// word. Every byte is written only after its room is checked: here, or,
// for a record opened by WrdOpenPlainRecord whose bytes its caller writes,
// once for the most that caller may write.
#include "base/languages.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "text/codepage.h"

namespace nlp {
namespace {

constexpr uint8_t kCodeSharpS = 58;
constexpr uint8_t kCodeCapitalS = 147;
constexpr uint8_t kCodeGreekFinalCapital = 227;
constexpr uint8_t kCodeGreekSigmaCapital = 226;
constexpr uint32_t kCasePlainFinal = 0x200;

struct Writer {
    EngineRequest& request;
    WordEngine& engine;
    const uint8_t* table = nullptr;  // one byte a code: the code page's table (or none: the code itself)
    bool singleByte = false;

    Writer(EngineRequest& r, WordEngine& e) : request(r), engine(e) {
        const CodePageSlot* page = r.session->currentCodePage;
        // The Chinese engine's words are already in the caller's bytes.
        singleByte = (page == nullptr || page->charConverter == nullptr) && !ChineseBytes();
        table = r.codeToByte;
    }

    void Byte(uint8_t value) {
        if (engine.cursor >= engine.end) WrdFail(request, WRD_ST_OUTPUT_FULL);
        *engine.cursor++ = value;
        engine.room = static_cast<uint32_t>(engine.end - engine.cursor);
    }

    // Writes one code in the caller's code page and counts its bytes in
    // the current record.
    void Code(uint8_t code) {
        if (singleByte && *engine.recordStart != 0xFF && engine.cursor < engine.end) {
            *engine.cursor++ = table != nullptr ? table[code] : code;
            ++*engine.recordStart;
            return;
        }
        WideCode(code);
    }

    // The code through the code page's converter, and every full case.
    [[gnu::noinline]] void WideCode(uint8_t code) {
        uint8_t bytes[2];
        uint32_t width = 1;
        if (singleByte) {
            bytes[0] = table != nullptr ? table[code] : code;
        } else if (ChineseBytes()) {
            bytes[0] = code;
        } else {
            WrdCodeToOutput(request, bytes, code, &width);
        }
        if (*engine.recordStart + width > 0xFF) WrdFail(request, WRD_ST_OUTPUT_FULL);
        for (uint32_t i = 0; i < width; ++i) Byte(bytes[i]);
        *engine.recordStart = static_cast<uint8_t>(*engine.recordStart + width);
    }

    bool ChineseBytes() const {
        const NlpSession& session = *request.session;
        if (session.chineseEngineBits == 0 || request.dictCount == 0 || request.side->slots == nullptr) return false;
        const uint8_t handle = request.dictList[0];
        if (handle == 0 || handle > kMaxDicts) return false;
        return LangIsChinese(request.side->slots[handle - 1].languageId);
    }
};

}  // namespace

void WrdEmitWord(const uint8_t* codes, uint32_t length, bool append, EngineRequest& request) {
    WordEngine& engine = *request.engine;
    Writer out{request, engine};
    const uint32_t pattern = engine.casePattern;
    const bool inputLower = (pattern & kCaseLower) != 0;
    const bool inputInitial = (pattern & kCaseInitialCapital) != 0;
    if (length == 0) return;

    uint8_t first = codes[0];
    bool ownCase = false;
    if (append) {
        if (!inputLower) first = kCaseInverse[first];
        out.Code(kCodeInvalid);
    } else {
        if (request.operation == WRD_OP_SUGGEST && (engine.suggestCaseMode == 2 || engine.suggestCaseMode == 3)) {
            first = inputLower ? kCaseFold[first] : kCaseInverse[first];
        } else if (request.operation == WRD_OP_SUGGEST && engine.suggestCaseMode == 1) {
            first = inputInitial ? kCaseInverse[first] : kCaseFold[first];
        } else if (request.operation == WRD_OP_SUGGEST) {
            if (engine.room < length + 1) WrdFail(request, WRD_ST_OUTPUT_FULL);
            if (inputLower || engine.mixedMode == 0) {
                const WordClass c = WrdClassifyWord(codes, length);
                ownCase = c.lowerCase && c.capitalInside;
            }
            if (!ownCase && inputInitial) first = kCaseInverse[first];
        } else if (inputInitial) {
            first = kCaseInverse[first];
        }
        engine.recordStart = engine.cursor;
        ++request.count;
        out.Byte(0);
    }

    const bool allCapitals = !inputLower && !ownCase && request.operation != WRD_OP_HYPHENATE;
    auto written = [&](uint32_t i) -> uint8_t {
        if (i == 0) return first;
        return allCapitals ? kCaseInverse[codes[i]] : codes[i];
    };

    // Where the hit took the final-letter substitution, the last vowel is
    // written in its plain form.
    int plainAt = -1;
    if ((pattern & kCasePlainFinal) != 0 && (engine.modeWord & kModeFinalLetter) != 0) {
        for (int i = static_cast<int>(length) - 1; i >= 0; --i) {
            const uint8_t code = written(static_cast<uint32_t>(i));
            if (kLetterClass[code] == kClassVowel) {
                if (!WrdIsCapital(code)) plainAt = i;
                break;
            }
        }
    }
    // The usual case, every code as it is (the first in its case) in one
    // byte, within the room and the record's 255 bytes: as the loop below
    // writes it, in one pass.
    if (plainAt < 0 && !allCapitals && (engine.statusWord & kStMapCapitals) == 0 &&
        engine.languageIndex != lang::kGreek && out.singleByte && engine.cursor < engine.end &&
        static_cast<size_t>(engine.end - engine.cursor) >= length && *engine.recordStart + length < 0xFF) {
        uint8_t* to = engine.cursor;
        const uint8_t* table = out.table;
        to[0] = table != nullptr ? table[first] : first;
        if (table != nullptr) {
            for (uint32_t i = 1; i < length; ++i) to[i] = table[codes[i]];
        } else {
            for (uint32_t i = 1; i < length; ++i) to[i] = codes[i];
        }
        engine.cursor += length;
        *engine.recordStart = static_cast<uint8_t>(*engine.recordStart + length);
        engine.room = static_cast<uint32_t>(engine.end - engine.cursor);
        return;
    }
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t code = written(i);
        if (static_cast<int>(i) == plainAt) code = kPlainForm[code];
        if ((engine.statusWord & kStMapCapitals) != 0 && WrdIsCapital(code)) {
            // The output tables drop accents, which only a word in capitals
            // loses: an initial capital keeps its accent (Άνθρωπος, École).
            const uint8_t* map = engine.outputMap == nullptr ? WrdLanguageTable(engine.languageIndex).codeMap
                                 : allCapitals              ? engine.outputMap
                                                            : nullptr;
            if (map != nullptr) code = kCaseInverse[map[kCaseFold[code]]];
        }
        if (i + 1 == length && engine.languageIndex == lang::kGreek && code == kCodeGreekFinalCapital) {
            code = kCodeGreekSigmaCapital;
        }
        if (allCapitals && code == kCodeSharpS) {
            out.Code(kCodeCapitalS);
            out.Code(kCodeCapitalS);
            continue;
        }
        out.Code(code);
    }
    engine.room = static_cast<uint32_t>(engine.end - engine.cursor);
}

bool WrdOpenPlainRecord(EngineRequest& request, uint32_t most, PlainRecord* record) {
    WordEngine& engine = *request.engine;
    const uint32_t pattern = engine.casePattern;
    const bool inputLower = (pattern & kCaseLower) != 0;
    // What WrdEmitWord's usual road asks of a record it opens, for every
    // word of up to `most` codes.
    if (most == 0 || most >= 0xFF || request.operation == WRD_OP_SUGGEST ||
        (!inputLower && request.operation != WRD_OP_HYPHENATE) ||
        ((pattern & kCasePlainFinal) != 0 && (engine.modeWord & kModeFinalLetter) != 0) ||
        (engine.statusWord & kStMapCapitals) != 0 || engine.languageIndex == lang::kGreek ||
        request.codeToByte == nullptr || engine.cursor >= engine.end ||
        static_cast<size_t>(engine.end - engine.cursor) <= most) {
        return false;
    }
    const Writer out{request, engine};
    if (!out.singleByte) return false;
    engine.recordStart = engine.cursor;
    ++request.count;
    *engine.cursor++ = 0;
    record->bytes = engine.cursor;
    record->table = out.table;
    record->invertFirst = (pattern & kCaseInitialCapital) != 0;
    return true;
}

void WrdClosePlainRecord(EngineRequest& request, uint32_t length) {
    WordEngine& engine = *request.engine;
    engine.cursor += length;
    *engine.recordStart = static_cast<uint8_t>(length);
    engine.room = static_cast<uint32_t>(engine.end - engine.cursor);
}

}  // namespace nlp
