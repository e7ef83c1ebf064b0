// The Hebrew speller's entry checks beside the noun and verb ones: the
// checkers of the object-suffix, participle, plain and fixed families that
// the entry walk (he_walk.cpp) runs, the form helpers every checker shares
// (HeSetFormList, HeNextForm, HeMatchForm, HeCollectFormCodes) and the
// writer of the internal records (HeRecordEntryAnalysis).
#include <cstring>

#include "morph/he_engine.h"
#include "morph/he_forms.h"

namespace nlp {

// Decides whether the rest of a split word fits the dictionary entry under check and, when
// Command3 holds, writes the reading as a record. The checkers share the context: they take the
// word from lookup.split and the entry from entry, and answer 87 when nothing fits. Most matching
// goes through HeMatchForm, which restarts the form list and steps it with HeNextForm; coded forms
// go through HeCollectFormCodes instead. HeRecordEntryAnalysis then rebuilds prefix, lemma and
// written form from the same state, so split and entry must stay unchanged between match and
// record.
const uint8_t kHeOwnSuffix[1] = {'X'};

namespace {

// F7 to F9 by pair index (10: none).
constexpr char kPairs[] = "101112122113123201212222213223999";

// Stops at room when no zero is found, so a text that fills its buffer is never read past its end.
size_t TextLength(const uint8_t* t, size_t room) {
    size_t n = 0;
    while (n < room && t[n] != 0) ++n;
    return n;
}

// Appends n letters to a zero-terminated text of kHeTextSize, stopping at
// 63 letters.
void Append(uint8_t* text, const uint8_t* letters, size_t n) {
    // The search stops one byte short of the buffer, so the closing zero always has a place. Text
    // already in the buffer is kept, which means a fresh buffer must begin with a zero.
    size_t at = TextLength(text, kHeTextSize - 1);
    for (size_t i = 0; i < n && at < kHeTextSize - 1; ++i) text[at++] = letters[i];
    text[at] = 0;
}

// Once the area is full the last record is handed out again: count stays at kHeMaxRecords and
// later readings overwrite that slot. Callers reset the record themselves, as it may hold an
// earlier reading.
HeRecord& NextRecord(HeContext& c) {
    HeResultArea& area = *c.result;
    if (area.count < kHeMaxRecords) return area.records[area.count++];
    return area.records[kHeMaxRecords - 1];
}

// Notes one position per record written, so an entry with two readings appears twice. Positions
// beyond the limit are dropped.
void NoteRecorded(HeContext& c) {
    if (c.recordedCount < kHeMaxRecords) c.recorded[c.recordedCount++] = c.entry.position;
}

// The written form of a lemma with the word's prefix and suffix: out = P,
// A, S with the letters that the suffix takes the place of dropped.
void BuildWrittenForm(const HeContext& c, unsigned cls, const uint8_t* lemma, size_t lemmaLength,
                      const uint8_t* suffix, size_t suffixLength, uint8_t* out) {
    const HeWordSplit& s = c.lookup.split;
    uint8_t a[kHeTextSize + 1];
    size_t n = 0;
    const Prefix p{s.word, s.stem};
    // A lemma that begins with a single vav gets it doubled after a prefix, unless the prefix is
    // vav alone; a lemma that already begins with two is left as it is.
    if (lemmaLength > 0 && lemma[0] == kHeVav && !(lemmaLength > 1 && lemma[1] == kHeVav) && p.length > 0 &&
        !p.Is({kHeVav})) {
        a[n++] = kHeVav;
    }
    for (size_t i = 0; i < lemmaLength && n < kHeTextSize - 1; ++i) a[n++] = lemma[i];
    uint8_t sx[kHeTextSize];
    size_t sn = suffixLength < kHeTextSize ? suffixLength : kHeTextSize - 1;
    // The suffix may be null when its length is 0, so the copy is skipped then.
    if (sn > 0) std::memcpy(sx, suffix, sn);
    if (sn > 0 && n > 0) {
        const uint8_t last = a[n - 1];
        if (last == kHeHe) {
            // The longer endings are tested before the plain he: a lemma in yod-yod-he before
            // vav-tav loses two letters, so 5 letters become 3, where the last branch would drop
            // only the he.
            if (n >= 3 && EndsWith(a, n, {kHeYod, kHeYod, kHeHe}) && BeginsWith(sx, sn, {kHeVav, kHeTav})) n -= 2;
            else if (sx[0] == kHeVav && EndsWith(a, n, {kHeVav, kHeVav, kHeHe})) n -= 2;
            else if (cls != 62 && cls != 102) n -= 1;
        } else if (last == kHeYod) {
            if (cls == 41 || cls == 46 || cls == 48) {
                // Lemma yod and suffix yod-yod would give three; shortening the suffix to one
                // leaves two. With another suffix the lemma's own yod goes instead.
                if (sn == 2 && sx[0] == kHeYod && sx[1] == kHeYod) sn = 1;
                else n -= 1;
            } else if (cls == 111 && sn == 1 && sx[0] == kHeYod) {
                n -= 1;
            }
        } else if (last == kHeTav) {
            if (sx[0] == kHeTav) {
                // The lemma's tav and the suffix's tav are written once.
                n -= 1;
            } else if (BeginsWith(sx, sn, {kHeVav, kHeTav})) {
                // A lemma in vav-tav keeps its length and turns the tav into yod before the suffix
                // vav-tav. Otherwise the tav is dropped only from 4 letters up, counting a vav
                // doubled above; a 3-letter lemma keeps it.
                if (EndsWith(a, n, {kHeVav, kHeTav})) a[n - 1] = kHeYod;
                else if (n >= 4) n -= 1;
            }
        }
    }
    // Append looks for the end of the existing text, so out must be made empty first.
    out[0] = 0;
    Append(out, s.word, s.stem);
    Append(out, a, n);
    Append(out, sx, sn);
}

}  // namespace

// Tries the form without a table suffix first, then the class's ten suffixes. Entries of form kind
// 2 carry their reading as a code beside each form and never reach the suffix table. Answers the
// entry's variant (0 or 72), or 87.
uint16_t HeCheckObjectSuffixForms(HeContext& c) {
    static constexpr uint8_t kObjectSuffixes[4][10][3] = {
        {{0x89}, {0x8B}, {0x8B}, {0x85}, {0x84}, {0x90, 0x85}, {0x8B, 0x8E}, {0x8B, 0x90}, {0x8E}, {0x90}},
        {{0x89}, {0x8B}, {0x8B}, {0x85}, {0x84}, {0x90, 0x85}, {0x8B, 0x8E}, {0x8B, 0x90}, {0x84, 0x8E}, {0x84, 0x90}},
        {{0x89, 0x89}, {0x89, 0x8B}, {0x89, 0x89, 0x8B}, {0x89, 0x85}, {0x89, 0x84}, {0x89, 0x90, 0x85},
         {0x89, 0x8B, 0x8E}, {0x89, 0x8B, 0x90}, {0x89, 0x84, 0x8E}, {0x89, 0x84, 0x90}},
        {{0x89}, {0x8B}, {0x89, 0x8B}, {0x85}, {0x84}, {0x90, 0x85}, {0x8B, 0x8E}, {0x8B, 0x90}, {0x84, 0x8E},
         {0x84, 0x90}},
    };
    const HeEntryState& e = c.entry;
    const unsigned cls = e.classCode;
    const uint16_t mode = c.lookup.command->mode;
    bool found = false;
    auto record = [&](int pair) {
        if (Command3(c)) HeRecordEntryAnalysis(c, kHeKindObjectVerb, e.variant, '9', '9', '9', pair, kHeOwnSuffix, kHeOwnSuffixLength);
    };
    if (e.formKind == 2) {
        const size_t r = RestAfterFirstLength(c);
        // The rest equals the lemma itself, so no code applies and pair 10 (all '9') is recorded.
        if (r == e.baseLength && HeSameLetters(RestAfterFirst(c), e.base, r)) {
            record(10);
            return e.variant;
        }
        uint16_t codes[4];
        if (HeCollectFormCodes(c, codes) == kHeNotFound) return kHeNotFound;
        record(codes[0] < 10 ? codes[0] : 10);
        // A second reading is written only in mode 0; any further codes collected are not
        // recorded. Without Command3 the collector stops at its first match and codes[1] is still
        // 255.
        if (mode == 0 && codes[1] != 255) record(codes[1] < 10 ? codes[1] : 10);
        return e.variant;
    }
    if (HeMatchForm(c, 0, 0, nullptr, 0) != kHeNotFound) {
        record(10);
        return e.variant;
    }
    // The class picks the row by its distance from the range's first class, so the range may not
    // grow beyond the table's four rows.
    if (InRange(cls, kHeSuffixTableClasses)) {
        for (int person = 0; person <= 9; ++person) {
            const uint8_t* s = kObjectSuffixes[cls - kHeSuffixTableClasses.first][person];
            // Unused bytes of a table cell are zero, so the first zero gives the suffix length, 1
            // to 3 for the cells here.
            const size_t n = s[0] == 0 ? 0 : s[1] == 0 ? 1 : s[2] == 0 ? 2 : 3;
            if (HeMatchForm(c, 1, 0, s, n) == kHeNotFound) continue;
            found = true;
            record(person);
            // In classes 131 and 132 a match on suffix 2 stands for reading 1 as well, and both
            // are wanted when every reading is collected.
            if (mode == 0 && person == 2 && (cls == 131 || cls == 132)) record(1);
            if (mode != 0) break;
        }
    }
    return found ? e.variant : kHeNotFound;
}

// Accepts only a whole-form match. The class gives f4: 143 gives '1', 144 gives '2'; the '9'
// passed for f2 is replaced by the recorder, which derives it from the class again.
uint16_t HeCheckParticipleForms(HeContext& c) {
    const unsigned cls = c.entry.classCode;
    if (HeMatchForm(c, 0, 0, nullptr, 0) == kHeNotFound) return kHeNotFound;
    if (Command3(c)) {
        const uint8_t f4 = cls == 141 || cls == 143 ? '1' : cls == 142 || cls == 144 ? '2' : cls == 145 ? '0' : '9';
        HeRecordEntryAnalysis(c, kHeKindParticiple, c.entry.variant, f4, '9', '9', 10, nullptr, 0);
    }
    return c.entry.variant;
}

// The class may restrict the prefix, and that is checked before any form is compared: 174 and 179,
// for instance, accept no prefix or a lone vav, while 175 and 180 accept none at all.
uint16_t HeCheckPlainForms(HeContext& c) {
    const unsigned cls = c.entry.classCode;
    const Prefix p = PrefixOf(c);
    if ((cls == 172 || cls == 177) && c.lookup.suffix.article != 1) return kHeNotFound;
    if ((cls == 173 || cls == 178) && !HeInP4(p)) return kHeNotFound;
    if ((cls == 174 || cls == 179) && !(p.length == 0 || p.Is({kHeVav}))) return kHeNotFound;
    if ((cls == 175 || cls == 180) && p.length != 0) return kHeNotFound;
    if (HeMatchForm(c, 0, 0, nullptr, 0) == kHeNotFound) return kHeNotFound;
    if (Command3(c)) {
        // The record kind by class; 11 for the classes outside these rows.
        static constexpr struct {
            HeClassRange classes;
            uint8_t kind = 0;
        } kPlainKinds[] = {{{151, 155}, 0}, {{161, 162}, 4}, {{181, 184}, 10}, {{191, 194}, 7}, {{201, 203}, 8}};
        // Class 161 falls in the second row and gets kind 4; class 172 is in no row and stays 11.
        uint8_t kind = 11;
        for (const auto& row : kPlainKinds) {
            if (InRange(cls, row.classes)) {
                kind = row.kind;
                break;
            }
        }
        HeRecordEntryAnalysis(c, kind, c.entry.variant, '9', '9', '9', 10, nullptr, 0);
    }
    return c.entry.variant;
}

// Compares the entry text alone, without the alternative forms, and answers 0 on a match whatever
// the entry's variant.
uint16_t HeCheckFixedForm(HeContext& c) {
    const HeEntryState& e = c.entry;
    const size_t r = RestAfterFirstLength(c);
    if (e.textLength != r || !HeSameLetters(e.text, RestAfterFirst(c), r)) return kHeNotFound;
    if (!Command3(c)) return kHeFound;
    const HeWordSplit& s = c.lookup.split;
    HeRecord& rec = NextRecord(c);
    rec = HeRecord{};
    rec.kind = kHeKindRoot;
    Append(rec.word, s.word, s.length);
    Append(rec.prefix, s.word, s.stem);
    // Entry texts start at the second letter, so the lemma's first letter comes from the word,
    // just after the prefix.
    Append(rec.lemma, s.word + s.stem, 1);
    Append(rec.lemma, e.base, e.baseLength);
    Append(rec.written, s.word, s.length);
    std::memset(rec.features, '9', kHeFeatureCount);
    rec.features[4] = '4';
    rec.features[5] = e.classCode == 212 ? 1 : 0;
    rec.value = e.classCode;
    NoteRecorded(c);
    return kHeFound;
}

// Must run before each pass over the forms: HeNextForm takes a null form as the sign that nothing
// has been delivered yet, and without the reset an entry reached as written would yield no form
// the second time.
void HeSetFormList(HeContext& c) {
    HeEntryState& e = c.entry;
    e.cursor = e.variant == kHeFound ? nullptr : e.forms;
    e.form = nullptr;
    e.formLength = 0;
}

// The next form of the list HeSetFormList set: the entry text alone when
// the entry was reached as written, else each alternative form (only the
// first under a doubled vav read as one). False at the end.
bool HeNextForm(HeContext& c) {
    HeEntryState& e = c.entry;
    if (e.variant == kHeFound) {
        if (e.form != nullptr) return false;
        e.form = e.text;
        e.formLength = e.textLength;
        return true;
    }
    if (e.cursor == nullptr || e.cursor >= e.formsEnd) return false;
    if (e.form != nullptr && c.lookup.split.doubledVav == 1) return false;
    const uint8_t* at = e.cursor;
    if (e.formKind == 2) ++at;  // the code
    if (at >= e.formsEnd) return false;
    const uint32_t n = *at++;
    // A length that runs past the entry ends the list for good, so no later call reads from this
    // point again.
    if (n > static_cast<uint32_t>(e.formsEnd - at)) {
        e.cursor = e.formsEnd;
        return false;
    }
    e.form = at;
    e.formLength = n;
    // For form kind 2 the cursor has also passed the code: with n = 3 it moves 5 bytes, code,
    // length and letters.
    e.cursor = at + n;
    return true;
}

// Mode 0 wants the rest to equal a form and ignores drop and suffix. Other modes want the form
// less some letters, followed by the suffix; drop says which letters go. The first form that fits
// decides, and e.form is left on it.
uint16_t HeMatchForm(HeContext& c, int mode, int drop, const uint8_t* suffix, size_t suffixLength) {
    const uint8_t* r = RestAfterFirst(c);
    const size_t rn = RestAfterFirstLength(c);
    HeSetFormList(c);
    while (HeNextForm(c)) {
        const uint8_t* f = c.entry.form;
        const size_t fn = c.entry.formLength;
        if (mode == 0) {
            if (fn == rn && HeSameLetters(f, r, rn)) return c.entry.variant;
            continue;
        }
        if (drop == 2) {
            // Drop 2 removes the last letter but one and keeps the last. A 5-letter form with a
            // 1-letter suffix needs a rest of 5: letters 1 to 3 of the form, its letter 5, then
            // the suffix.
            if (fn < 2 || rn != fn - 1 + suffixLength) continue;
            if (!HeSameLetters(f, r, fn - 2) || r[fn - 2] != f[fn - 1]) continue;
            if (HeSameLetters(r + fn - 1, suffix, suffixLength)) return c.entry.variant;
            continue;
        }
        size_t d = static_cast<size_t>(drop);
        // Drop 3 takes two letters when a doubled vav stands before the form's last letter, else
        // one.
        if (drop == 3) d = fn >= 3 && f[fn - 3] == kHeVav && f[fn - 2] == kHeVav ? 2 : 1;
        // Testing fn against d first keeps the unsigned difference from wrapping on short forms.
        if (fn < d || rn != fn - d + suffixLength) continue;
        if (!HeSameLetters(f, r, fn - d)) continue;
        if (HeSameLetters(r + fn - d, suffix, suffixLength)) return c.entry.variant;
    }
    return kHeNotFound;
}

// Reads every item as code, length, letters, so it may be called only for entries of form kind 2.
// 255 marks an unused place. Answers 0 or 87, never 72; the caller supplies the variant.
uint16_t HeCollectFormCodes(HeContext& c, uint16_t codes[4]) {
    for (int i = 0; i < 4; ++i) codes[i] = 255;
    const HeEntryState& e = c.entry;
    const uint8_t* r = RestAfterFirst(c);
    const size_t rn = RestAfterFirstLength(c);
    const HeWordSplit& s = c.lookup.split;
    const size_t restLength = s.length - s.stem;
    int found = 0;
    for (const uint8_t* at = e.forms; at + 2 <= e.formsEnd;) {
        const uint8_t code = at[0];
        const uint32_t n = at[1];
        if (n > static_cast<uint32_t>(e.formsEnd - at - 2)) break;
        const uint8_t* letters = at + 2;
        at += 2 + n;
        // The length must agree both with the split's rest less its first letter and with the rest
        // the helper gives.
        if (n + 1 != restLength || n != rn || !HeSameLetters(letters, r, n)) continue;
        if (!Command3(c)) {
            codes[0] = code;
            return kHeFound;
        }
        // Matches beyond the fourth are passed over; the walk goes on only in mode 0.
        if (found < 4) codes[found++] = code;
        if (c.lookup.command->mode != 0) break;
    }
    return found > 0 ? kHeFound : kHeNotFound;
}

void HeRecordEntryAnalysis(HeContext& c, uint8_t kind, uint16_t status, uint8_t f4, uint8_t f1, uint8_t f2,
                           int pairIndex, const uint8_t* suffix, size_t suffixLength) {
    const HeEntryState& e = c.entry;
    const HeWordSplit& s = c.lookup.split;
    const unsigned cls = e.classCode;
    // The suffix of this record: the word's own, or the one given.
    const uint8_t* sx = s.word + s.suffix;
    size_t sn = s.length - s.suffix;
    // The own-suffix marker is recognised by its address, not its letter, so callers must pass
    // kHeOwnSuffix itself. A null suffix means a record without one.
    if (suffix != kHeOwnSuffix) {
        sx = suffix;
        sn = suffix != nullptr ? suffixLength : 0;
    }
    // Reading the doubled vav as one swaps 0 and 72 for this record only; the checker still
    // answers the entry's variant.
    if (s.doubledVav == 1) {
        if (status == kHeFound) status = kHeReserved;
        else if (status == kHeReserved) status = kHeFound;
    }
    NoteRecorded(c);
    HeRecord& rec = NextRecord(c);
    rec = HeRecord{};
    rec.kind = kind;
    rec.features[0] = f1;
    rec.features[3] = f4;
    // Out-of-range indexes fall back to 10. Each pair is three characters: index 3 starts at 9 and
    // gives '1', '1', '3'.
    const int pair = pairIndex >= 0 && pairIndex <= 10 ? pairIndex : 10;
    rec.features[6] = static_cast<uint8_t>(kPairs[3 * pair]);
    rec.features[7] = static_cast<uint8_t>(kPairs[3 * pair + 1]);
    rec.features[8] = static_cast<uint8_t>(kPairs[3 * pair + 2]);
    rec.features[2] = rec.features[4] = rec.features[5] = '9';
    rec.value = cls;
    rec.marker = e.formKind != 2 && status == kHeReserved ? kHeMarkerAlternative : 0;
    uint8_t f2Value = '9';
    if (kind == kHeKindNoun) {
        // For nouns and participles f2 comes from the class and the argument is ignored; only the
        // verb kind uses it.
        f2Value = InRange(cls, kHeNounClassesWithF2Two) ? '2' : '1';
        if (cls == 16 || cls == 17 || cls == 86 || cls == 87) {
            rec.kind = kHeKindNounArticle;
            rec.features[3] = '9';
        }
    } else if (kind == kHeKindVerb) {
        f2Value = f2;
    } else if (kind == kHeKindParticiple) {
        f2Value = cls == 141 || cls == 142 ? '2' : cls == 143 || cls == 144 ? '1' : cls == 145 ? '0' : '9';
    }
    rec.features[1] = f2Value;
    Append(rec.prefix, s.word, s.stem);
    // The lemma.
    const uint8_t restFirst = s.stem < s.length ? s.word[s.stem] : 0;
    const bool shinHe = e.baseLength >= 1 && e.baseLength <= 2 && e.base[0] == kHeShin &&
                        (e.baseLength == 1 || e.base[1] == kHeHe);
    // A rest that begins with nun over a base of shin or shin-he has a lemma in alef: nun with
    // base shin-he gives alef-shin-he.
    const uint8_t first = restFirst == kHeNun && shinHe ? kHeAlef : restFirst;
    Append(rec.lemma, &first, 1);
    bool keepsRegular = false;
    if (cls == 52 || cls == 54) {
        const uint8_t yod = kHeYod;
        Append(rec.lemma, &yod, 1);
        Append(rec.lemma, e.base, e.baseLength);
    } else if (e.baseLength > 0 && e.base[e.baseLength - 1] == kHeGershayim) {
        // A base that ends in gershayim loses the sign and gains a vav after the first letter; the
        // marker set above is cleared.
        const uint8_t vav = kHeVav;
        Append(rec.lemma, &vav, 1);
        Append(rec.lemma, e.base, e.baseLength - 1);
        rec.marker = 0;
    } else {
        Append(rec.lemma, e.base, e.baseLength);
        // With gershayim before the last letter, the lemma's last letter stays regular, outside
        // the exempt classes.
        keepsRegular = e.baseLength >= 2 && e.base[e.baseLength - 2] == kHeGershayim && !InRange(cls, kHePlainAfterPrefixClasses);
    }
    // The written form.
    if ((c.lookup.suffix.variant == 1 && e.formKind != 2) || cls == 52 || cls == 54) {
        uint8_t lemma[kHeTextSize];
        size_t ln = 0;
        if (HeIsWideNoun(cls)) {
            // Wide nouns start from the entry text, not the lemma. Under a pronominal suffix its
            // ending is cut first: 5 letters in class 63 leave 2, or 3 with the word's first
            // letter.
            size_t n = e.textLength;
            if (c.lookup.suffix.kind == kHePronominal) {
                const size_t cut = cls == 63 || cls == 103 ? 3 : 2;
                n = n > cut ? n - cut : 0;
            }
            lemma[ln++] = restFirst;
            for (size_t i = 0; i < n && ln < kHeTextSize - 1; ++i) lemma[ln++] = e.text[i];
        } else {
            ln = TextLength(rec.lemma, kHeTextSize);
            std::memcpy(lemma, rec.lemma, ln);
            if ((cls == 52 || cls == 54) && ln >= 2) {
                // Takes out the second letter, the yod added to the lemma above, so that it shows
                // in the lemma but not in the written form.
                std::memmove(lemma + 1, lemma + 2, ln - 2);
                --ln;
            }
        }
        BuildWrittenForm(c, cls, lemma, ln, sx, sn, rec.written);
    } else {
        Append(rec.written, s.word, s.length);
    }
    size_t wordLength = s.length;
    if (status == kHeReserved && e.formKind == 2) {
        if (wordLength > 0) --wordLength;
        rec.marker = kHeMarkerAlternative;
        // The written form is shortened with the word only if it still has the word's full length.
        // This must come before the final forms are set, since it exposes a new last letter.
        if (TextLength(rec.written, kHeTextSize) == s.length && s.length > 0) rec.written[s.length - 1] = 0;
    }
    Append(rec.word, s.word, wordLength);
    auto finalize = [](uint8_t* text) {
        const size_t n = TextLength(text, kHeTextSize);
        if (n > 0) text[n - 1] = HeFinalForm(text[n - 1]);
    };
    // The lookup works on a word whose last letter was made regular, so the record's texts get
    // their final letters back here. Plain-ending classes keep all three regular; class 9 keeps
    // the lemma regular, and the other two as well when f1 is '1'.
    const bool plainEnding = InRange(cls, kHePlainEndingClasses);
    if (!plainEnding && cls != 9 && !keepsRegular) finalize(rec.lemma);
    if (!plainEnding && !(cls == 9 && f1 == '1')) {
        finalize(rec.written);
        finalize(rec.word);
    }
}

}  // namespace nlp
