// The result formatters of the lookup services (ana_format.h): the Tamil,
// Hebrew, Arabic, inflection-engine and automaton analyses as analysis
// records, and the reader of an analysis result. Each formatter checks
// its own room: a record that does not fit is not written (76).
#include "dict/ana_format.h"

#include <cstring>

#include "base/bytes.h"
#include "tables/lookup_tables.h"

namespace nlp {

namespace {

// Turns the analyses of different language engines into byte records for the caller, and reads
// such records back. A formatter first writes the head, which rewinds the output and sets the
// count byte, then builds records between Begin and End. End raises the count or takes the record
// back, so whole records remain when room runs out. Hebrew and inflection analyses that agree in
// their grouping key are joined into one record. Tamil records keep the engine's order, while the
// other formatters write from last to first.
constexpr uint8_t kFormSeparator = 191;
// Also the size of the work arrays on the stack, and small enough that a joined count fits in one
// byte.
constexpr uint32_t kMaxEngineAnalyses = 100;
constexpr uint8_t kTamilTag = 1;
constexpr uint8_t kTamilClass = 8;
constexpr uint8_t kTamilFirstU16 = 9;
constexpr uint8_t kTamilSecondU16 = 11;
constexpr uint8_t kTamilForms = 13;
constexpr uint8_t kTamilLength = 14;
constexpr uint8_t kTamilCodes = 15;
// 84 - 15 = 69 codes, the bytes left in a record after its fixed fields.
constexpr uint32_t kTamilMaxCodes = kTamilRecordSize - kTamilCodes;
constexpr uint8_t kHebrewText = 65;
constexpr uint32_t kHebrewTextSize = 64;
constexpr uint8_t kHebrewValue = 129;
constexpr uint8_t kHebrewFeatures = 197;
constexpr uint8_t kArabicStem = 14;
// 14 + 13 = 27, so a full-length stem runs right up to the key with no zero after it, and
// TextLength has to stop at this size.
constexpr uint32_t kArabicStemSize = 13;
constexpr uint8_t kArabicKey = 27;
constexpr uint8_t kArabicA = 29;
constexpr uint8_t kArabicB = 33;
constexpr uint8_t kUnknownClass = 255;
constexpr uint8_t kAutomatonKey = 1;
constexpr uint32_t kAsTyped = kCaseLower;

// A record being written: its start, so that one that does not fit is
// taken back.
struct Writer {
    EngineRequest& request;
    AnaOutput& out;
    bool raw = false;
    uint8_t* countByte = nullptr;
    uint8_t* start = nullptr;
    // Once a write finds no room, the rest of the record's writes do nothing until the next Begin.
    bool ok = true;

    void Begin() {
        // The start is all that End needs to take a record back, as long as cursor and room move
        // by the same amount.
        start = out.cursor;
        ok = true;
    }
    void Byte(uint8_t b) {
        if (!ok || out.room < 1) {
            ok = false;
            return;
        }
        *out.cursor++ = b;
        --out.room;
    }
    // Low byte first, whatever the machine's own byte order.
    void U16(uint16_t v) {
        Byte(static_cast<uint8_t>(v));
        Byte(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(const uint8_t* p, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) Byte(p[i]);
    }
    void Zeros(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) Byte(0);
    }
    void Text(const uint8_t* codes, uint32_t n) {
        if (ok && AnaPackWord(request, out, codes, n, kAsTyped, raw) != NLP_RC_OK) ok = false;
    }
    // Ends a record: counted when whole, else taken back. Answers ok.
    bool End() {
        if (!ok) {
            out.room += static_cast<uint32_t>(out.cursor - start);
            out.cursor = start;
            return false;
        }
        // Stops at 255 instead of wrapping to 0.
        if (*countByte < UINT8_MAX) ++*countByte;
        return true;
    }
};

// The head of every result: the word and a count byte.
bool Head(Writer& w, const uint8_t* word, uint32_t length) {
    // Gives back the room used so far and starts over at out.start, so an earlier result in the
    // same output is overwritten.
    w.out.room += static_cast<uint32_t>(w.out.cursor - w.out.start);
    w.out.cursor = w.out.start;
    w.Begin();
    w.Text(word, length);
    // Taken before the 0 is written, so it points at the byte that End raises later.
    w.countByte = w.out.cursor;
    w.Byte(0);
    return w.ok;
}

// For zero-padded fields; a field without a zero counts at its full size.
uint32_t TextLength(const uint8_t* text, uint32_t size) {
    uint32_t n = 0;
    while (n < size && text[n] != 0) ++n;
    return n;
}

uint8_t ClassOf(const uint8_t table[kEngineCategories], uint32_t category) {
    return category < kEngineCategories ? table[category] : kUnknownClass;
}

// Answers nullptr for an index without a table, and AnaFormatInflection then writes class 255.
const uint8_t* InflectionClasses(uint8_t languageIndex) {
    switch (languageIndex) {
        case 10: return kFinnishEngineClasses;
        case 26: return kPolishEngineClasses;
        case 31: return kTurkishEngineClasses;
        case 32: return kHungarianEngineClasses;
        case 33: return kCzechEngineClasses;
        default: return nullptr;
    }
}

}  // namespace

// Bits 0 to 17 of A are mirrored into bits 31 to 14, so A = 1 gives the hex bytes 80 00 00 00.
// Bits 24 to 29 of A move to 8 to 13. Bits 8 to 11 of B go to 4 to 7, bit 12 to 3 and bit 13 to 2:
// B = 0x1300 gives 0x30 + 0x08 = 0x38 in the last byte. A's bits 18 to 20 are left out here, since
// AnaFormatArabic turns them into the class.
void AnaArabicValue(uint32_t a, uint32_t b, uint8_t out[4]) {
    uint32_t v = 0;
    for (uint32_t i = 0; i <= 17; ++i) {
        if ((a >> i) & 1u) v |= 1u << (31 - i);
    }
    for (uint32_t i = 24; i <= 29; ++i) {
        if ((a >> i) & 1u) v |= 1u << (i - 16);
    }
    v |= ((b >> 8) & 0x0Fu) << 4;
    if ((b >> 12) & 1u) v |= 1u << 3;
    if ((b >> 13) & 1u) v |= 1u << 2;
    put32be(out, v);
}

uint16_t AnaFormatTamil(EngineRequest& request, const EngineAnalysis& analysis, const uint8_t* word, uint32_t length,
                        AnaOutput& out, bool raw) {
    Writer w{request, out, raw};
    if (!Head(w, word, length)) return NLP_RC_FULL;
    const uint32_t records = analysis.records != nullptr ? analysis.size / kTamilRecordSize : 0;
    // The list ends at the given size, at kTamilMaxRecords or at a record whose first byte is 0,
    // whichever comes first.
    for (uint32_t i = 0; i < records && i < kTamilMaxRecords; ++i) {
        const uint8_t* r = analysis.records + i * kTamilRecordSize;
        if (r[0] == 0) break;
        w.Begin();
        w.Bytes(r + kTamilTag, kTagSize);
        w.Byte(r[kTamilClass]);
        w.U16(get16le(r + kTamilFirstU16));
        w.U16(get16le(r + kTamilSecondU16));
        const uint32_t forms = r[kTamilForms] > 0 ? 1 : 0;  // the engine gives one form
        for (uint32_t f = 0; f < forms; ++f) {
            w.Byte(static_cast<uint8_t>(f + 1));
            // A length byte beyond the field is cut to what the record can hold, so the read stays
            // inside it.
            const uint32_t n = r[kTamilLength] <= kTamilMaxCodes ? r[kTamilLength] : kTamilMaxCodes;
            w.Text(r + kTamilCodes, n);
        }
        // Ends the forms: their ordinals start at 1, so a reader can tell this 0 from another
        // form.
        w.Byte(0);
        if (!w.End()) return NLP_RC_FULL;
    }
    return NLP_RC_OK;
}

// Joins each analysis with the earlier ones that have the same features. With features A, B, A, B
// for analyses 0 to 3, the first record holds 3 and 1, the second 2 and 0. The class comes from
// the highest-numbered analysis of a group, whose text and value also stand first.
uint16_t AnaFormatHebrew(EngineRequest& request, const EngineAnalysis& analysis, const uint8_t* word, uint32_t length,
                         AnaOutput& out, bool raw) {
    Writer w{request, out, raw};
    if (!Head(w, word, length)) return NLP_RC_FULL;
    uint32_t n = analysis.records != nullptr ? analysis.size / kHebrewRecordSize : 0;
    // The engine's count and the byte size may disagree; the smaller one holds.
    if (n > analysis.count) n = analysis.count;
    if (n > kMaxEngineAnalyses) n = kMaxEngineAnalyses;
    bool written[kMaxEngineAnalyses] = {};
    auto record = [&](uint32_t i) { return analysis.records + i * kHebrewRecordSize; };
    for (uint32_t i = n; i-- > 0;) {
        if (written[i]) continue;
        const uint8_t* r = record(i);
        const uint32_t features = get32le(r + kHebrewFeatures);
        uint32_t joined[kMaxEngineAnalyses];
        uint32_t count = 0;
        joined[count++] = i;
        // Only lower indexes need a look: a higher one with these features would already have
        // taken i into its record.
        for (uint32_t k = 0; k < i; ++k) {
            if (!written[k] && get32le(record(k) + kHebrewFeatures) == features) joined[count++] = k;
        }
        w.Begin();
        w.Zeros(kTagSize);
        w.Byte(r[0] < kEngineCategories ? kHebrewEngineClasses[r[0]] : kUnknownClass);
        w.U16(0);
        // Grouping compares all 32 bits but the key keeps the low 16, so two records can carry the
        // same key.
        w.U16(static_cast<uint16_t>(features));
        w.Byte(static_cast<uint8_t>(count));
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* text = record(joined[k]) + kHebrewText;
            w.Text(text, TextLength(text, kHebrewTextSize));
        }
        w.Byte(static_cast<uint8_t>(count));
        // Values follow the order of the forms, so the first value belongs to the first form and
        // so on.
        for (uint32_t k = 0; k < count; ++k) w.U32(get32le(record(joined[k]) + kHebrewValue));
        if (!w.End()) return NLP_RC_FULL;
        for (uint32_t k = 0; k < count; ++k) written[joined[k]] = true;
    }
    return NLP_RC_OK;
}

// Each analysis gets a record of its own with one form and one value; nothing is joined here.
uint16_t AnaFormatArabic(EngineRequest& request, const EngineAnalysis& analysis, const uint8_t* word, uint32_t length,
                         AnaOutput& out, bool raw) {
    Writer w{request, out, raw};
    if (!Head(w, word, length)) return NLP_RC_FULL;
    uint32_t n = analysis.records != nullptr ? analysis.size / kArabicRecordSize : 0;
    if (n > analysis.count) n = analysis.count;
    for (uint32_t i = n; i-- > 0;) {
        const uint8_t* r = analysis.records + i * kArabicRecordSize;
        const uint32_t a = get32le(r + kArabicA);
        const uint32_t b = get32le(r + kArabicB);
        uint8_t value[4];
        AnaArabicValue(a, b, value);
        w.Begin();
        w.Zeros(kTagSize);
        w.Byte(ClassOf(kArabicEngineClasses, (a >> 18) & 0x07u));
        w.U16(0);
        w.U16(get16le(r + kArabicKey));
        w.Byte(1);
        w.Text(r + kArabicStem, TextLength(r + kArabicStem, kArabicStemSize));
        w.Byte(1);
        // Copied as AnaArabicValue lays it out, most significant byte first, unlike U32, which
        // starts with the low byte.
        w.Bytes(value, 4);
        if (!w.End()) return NLP_RC_FULL;
    }
    return NLP_RC_OK;
}

// The pieces of the forms text and the arrays of values, categories and keys run in parallel, one
// entry per analysis. Equal keys join analyses into one record, whose class is that of its
// highest-numbered member.
uint16_t AnaFormatInflection(EngineRequest& request, uint8_t languageIndex, const EngineAnalysis& analysis,
                             const uint8_t* word, uint32_t length, AnaOutput& out, bool raw) {
    Writer w{request, out, raw};
    if (!Head(w, word, length)) return NLP_RC_FULL;
    uint32_t n = analysis.count < kMaxEngineAnalyses ? analysis.count : kMaxEngineAnalyses;
    // Without one of these arrays no analysis can be described, so the result is a head with a
    // count of 0.
    if (analysis.values == nullptr || analysis.categories == nullptr || analysis.keys == nullptr) n = 0;
    const uint8_t* forms[kMaxEngineAnalyses];
    uint32_t lengths[kMaxEngineAnalyses];
    uint32_t cut = 0;
    uint32_t at = 0;
    // The loop runs one step past the text so that the last form needs no separator: ab, 191, c
    // has length 4 and gives a form at 0 of length 2 and one at 3 of length 1. Two separators in a
    // row give an empty form.
    for (uint32_t i = 0; i <= analysis.formsLength && cut < n; ++i) {  // the forms text, cut at each 191
        if (i == analysis.formsLength || analysis.forms[i] == kFormSeparator) {
            forms[cut] = analysis.forms + at;
            lengths[cut] = i - at;
            ++cut;
            at = i + 1;
        }
    }
    // Analyses for which the text has no form are dropped, since forms and lengths are filled only
    // up to cut.
    n = cut;
    const uint8_t* classes = InflectionClasses(languageIndex);
    bool written[kMaxEngineAnalyses] = {};
    for (uint32_t i = n; i-- > 0;) {
        if (written[i]) continue;
        uint32_t joined[kMaxEngineAnalyses];
        uint32_t count = 0;
        joined[count++] = i;
        for (uint32_t k = 0; k < i; ++k) {
            if (!written[k] && analysis.keys[k] == analysis.keys[i]) joined[count++] = k;
        }
        w.Begin();
        w.Zeros(kTagSize);
        w.Byte(classes != nullptr ? ClassOf(classes, analysis.categories[i]) : kUnknownClass);
        w.U16(0);
        w.U16(analysis.keys[i]);
        w.Byte(static_cast<uint8_t>(count));
        for (uint32_t k = 0; k < count; ++k) w.Text(forms[joined[k]], lengths[joined[k]]);
        w.Byte(static_cast<uint8_t>(count));
        for (uint32_t k = 0; k < count; ++k) w.U32(analysis.values[joined[k]]);
        if (!w.End()) return NLP_RC_FULL;
        for (uint32_t k = 0; k < count; ++k) written[joined[k]] = true;
    }
    return NLP_RC_OK;
}

// Records here vary in length: a category byte, a form length, the form, an attribute count and
// the attributes. A first pass forwards collects the starts, because writing goes from last to
// first and a start cannot be found from behind.
uint16_t AnaFormatAutomaton(EngineRequest& request, uint8_t languageIndex, const EngineAnalysis& analysis,
                            const uint8_t* word, uint32_t length, AnaOutput& out, bool raw) {
    Writer w{request, out, raw};
    if (!Head(w, word, length)) return NLP_RC_FULL;
    const uint8_t* starts[kMaxEngineAnalyses];
    uint32_t n = 0;
    for (uint32_t at = 0; n < analysis.count && n < kMaxEngineAnalyses && analysis.records != nullptr;) {
        if (at + 2 > analysis.size) break;
        const uint32_t formEnd = at + 2 + analysis.records[at + 1];
        // The order of the tests matters: the first shows that the attribute count lies inside the
        // records before that byte is read. A form of 3 codes with 2 attributes takes 2 + 3 + 1 +
        // 2 = 8 bytes. A record cut short ends the list, and those before it are kept.
        if (formEnd + 1 > analysis.size || formEnd + 1 + analysis.records[formEnd] > analysis.size) break;
        starts[n++] = analysis.records + at;
        at = formEnd + 1 + analysis.records[formEnd];
    }
    for (uint32_t i = n; i-- > 0;) {
        const uint8_t* r = starts[i];
        const uint8_t* attributes = r + 2 + r[1];
        w.Begin();
        w.Zeros(kTagSize);
        w.Byte(languageIndex == 34 ? ClassOf(kThaiEngineClasses, r[0]) : kUnknownClass);
        w.U16(0);
        w.U16(kAutomatonKey);
        w.Byte(1);
        w.Text(r + 2, r[1]);
        w.Byte(attributes[0]);
        for (uint32_t k = 0; k < attributes[0]; ++k) w.U32(attributes[1 + k]);  // one zero-extended value per byte
        if (!w.End()) return NLP_RC_FULL;
    }
    return NLP_RC_OK;
}

// For a language index not listed here the output is left untouched, head included.
uint16_t AnaFormatEngine(EngineRequest& request, uint8_t languageIndex, const EngineAnalysis& analysis,
                         const uint8_t* word, uint32_t length, AnaOutput& out, bool raw) {
    switch (languageIndex) {
        case 1: case 34: return AnaFormatAutomaton(request, languageIndex, analysis, word, length, out, raw);
        case 10: case 26: case 31: case 32: case 33:
            return AnaFormatInflection(request, languageIndex, analysis, word, length, out, raw);
        case 17: return AnaFormatHebrew(request, analysis, word, length, out, raw);
        case 18: return AnaFormatArabic(request, analysis, word, length, out, raw);
        case 36: return AnaFormatTamil(request, analysis, word, length, out, raw);
        default: return NLP_RC_NO_ENTRY;
    }
}

// Expects a form count and a value list in each record, which AnaFormatTamil does not write.
// Nothing is copied: the word and the pointers in a record refer into `bytes`. Records are handed
// over as they are read, so `visit` may have been called even when the answer is false.
bool AnaReadAnalysis(const uint8_t* bytes, uint32_t used, const uint8_t** word, AnaRecordVisitor visit,
                     void* context) {
    uint32_t at = 0;
    auto have = [&](uint32_t n) { return at + n <= used; };
    // The length byte has to be inside the result before its value can be used; the same two-part
    // test guards each form.
    if (!have(1) || !have(1u + bytes[0])) return false;
    *word = bytes;
    at = 1u + bytes[0];
    if (!have(1)) return false;
    const uint32_t records = bytes[at++];
    for (uint32_t r = 0; r < records; ++r) {
        AnaParsedRecord rec{};
        // Tag, class, two u16 fields and the form count, 7 + 1 + 2 + 2 + 1 = 13 bytes, are checked
        // in one go.
        if (!have(kTagSize + 1 + 2 + 2 + 1)) return false;
        rec.tag = bytes + at;
        rec.cls = bytes[at + kTagSize];
        rec.reserved = get16le(bytes + at + kTagSize + 1);
        rec.key = get16le(bytes + at + kTagSize + 3);
        at += kTagSize + 5;
        const uint32_t forms = bytes[at++];
        for (uint32_t f = 0; f < forms; ++f) {
            if (!have(1) || !have(1u + bytes[at])) return false;
            // Forms beyond kAnaParsedForms are not kept but still stepped over, so that the value
            // count is read from the right place.
            if (rec.formCount < kAnaParsedForms) rec.forms[rec.formCount++] = bytes + at;
            at += 1u + bytes[at];
        }
        if (!have(1)) return false;
        const uint32_t values = bytes[at++];
        if (!have(4 * values)) return false;
        for (uint32_t v = 0; v < values; ++v) {
            if (rec.valueCount < kAnaParsedValues) rec.values[rec.valueCount++] = bytes + at;
            at += 4;
        }
        // A stop asked for by the visitor counts as success, and the bytes after this record are
        // not checked.
        if (!visit(rec, context)) return true;
    }
    return true;
}

}  // namespace nlp
