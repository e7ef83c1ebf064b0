// The noun and adjective entries (classes 1 to 105) of the Hebrew speller's
// entry check (he_entries.cpp). HeCheckNoun accepts the rest as the entry's
// form itself, with a pronominal suffix (following the other readings its
// letters allow), as a plural, feminine or construct form, as the feminine
// plural with the first person suffix, or written without a vav or yod;
// under command 3 each reading is a kind 2 record.
#include "morph/he_engine.h"
#include "morph/he_forms.h"

namespace nlp {

namespace {

// The noun classes whose plural readings are checked, and the further ones
// checked for the entry as written (PluralClass).
constexpr HeClassRange kPluralNounClasses{1, 52};
constexpr HeClassRange kPluralNounClassesUpper{71, 78};
constexpr unsigned kPluralNounClassWritten = 80;
constexpr HeClassRange kPluralNounClassesWritten{91, 98};
// The classes whose pronominal readings under the article also try the
// defective forms (CheckVariant).
constexpr HeClassRange kDefectiveGroupClasses{31, 38};
constexpr HeClassRange kDefectiveGroupClassesUpper{91, 98};

// A short run of letters held by value, with no terminating zero; n is its length. Nothing checks
// n against the six places, so an ending built with Of or letter by letter has to stay within six.
struct Letters {
    uint8_t at[6] = {};
    size_t n = 0;
};

Letters Of(std::initializer_list<uint8_t> l) {
    Letters out;
    for (uint8_t c : l) out.at[out.n++] = c;
    return out;
}

// The pronominal suffix of subtype t and person p.
const Letters& SuffixString(int t, int p) {
    // The table is filled at compile time from kHePronominalSuffixes, ten persons to a subtype, so
    // subtype 2 and person 3 give entry 23. A person above 9 would read the next subtype's row,
    // which is why callers test it first. The references handed out stay valid for the whole run.
    static constexpr struct Table {
        Letters at[40] = {};
    } kTable = [] {
        Table table{};
        for (size_t i = 0; i < 40; ++i) {
            const uint8_t* s = kHePronominalSuffixes[i];
            table.at[i].n = HeSuffixLength(s);
            for (size_t k = 0; k < table.at[i].n; ++k) table.at[i].at[k] = s[k];
        }
        return table;
    }();
    return kTable.at[t * 10 + p];
}

bool IsFinalStatus(const HeContext& c, uint16_t r) { return HeIsFinal(c.lookup.command->mode, r); }

// The lower status is the stronger answer, as in LookupSplits, so the minimum merges the results
// of several checks and kHeNotFound serves as the neutral start.
uint16_t Smaller(uint16_t a, uint16_t b) { return a < b ? a : b; }

// Writes one analysis record. The readings with a pronominal suffix pass its person, 0 to 9, as
// `pair`, the others pass 10. A null ending selects kHeOwnSuffix, which is not the same as an
// ending of no letters, so the two must not be swapped.
void Record(HeContext& c, uint16_t status, uint8_t f4, uint8_t f1, int pair, const Letters* ending,
            bool variant = false) {
    HeSuffixInfo& x = c.lookup.suffix;
    const uint16_t saved = x.variant;
    // The flag is raised for this one record and then put back, because LookupSplits sets it for a
    // whole round of searches and relies on it afterwards.
    if (variant) x.variant = 1;
    if (ending == nullptr) HeRecordEntryAnalysis(c, kHeKindNoun, status, f4, f1, '9', pair, kHeOwnSuffix, kHeOwnSuffixLength);
    else HeRecordEntryAnalysis(c, kHeKindNoun, status, f4, f1, '9', pair, ending->at, ending->n);
    x.variant = saved;
}

// Compares the rest with a form cut at k and followed by the ending, which starts at q in the
// rest. Where q is above k, the rest has a letter in between that SuffixSplit has tested itself.
bool Matches(const HeContext& c, size_t from, size_t k, size_t q, const Letters& ending) {
    return MatchesWithEnding(c, c.entry.form, c.entry.formLength, from, k, q, ending.at, ending.n);
}

// Past the end of the rest the answer is 0, which equals no letter, so callers can ask for the
// place after the form without testing the length.
uint8_t RestLetter(const HeContext& c, size_t i) {
    return i < RestAfterFirstLength(c) ? RestAfterFirst(c)[i] : 0;
}

// Callers ask for i = n - 3, the two letters before the last, and must make sure of n >= 3 first,
// since a size_t below zero wraps to a huge index.
bool BothAt(const uint8_t* f, size_t n, size_t i, uint8_t l) { return i + 1 < n && f[i] == l && f[i + 1] == l; }

// Records an entry accepted in its own form, with no ending. The field f4 starts at '1' and is
// lowered to '0' by the tests below when article is 1, as it is until the prefix takes in a he.
void RecordNounAnalysis(HeContext& c, uint16_t status) {
    const unsigned cls = c.entry.classCode;
    const bool wide = HeIsWideNoun(cls);
    const uint8_t f1 = wide ? '2' : '1';
    uint8_t f4 = '1';
    if (c.lookup.suffix.article == 1) {
        const uint8_t* t = c.entry.text;
        const size_t n = c.entry.textLength;
        const bool endsInHe = EndsWith(t, n, {kHeHe}) || EndsWith(t, n, {kHeHe, kHeGershayim});
        f4 = endsInHe && InRange(cls, kHeNounClassesWithF2Two) ? '1' : '0';
        if (wide) f4 = cls == 62 || cls == 102 ? '0' : '1';
    }
    // These classes override whatever the article tests chose, so this step has to come last.
    if (cls == 12 || cls == 14) f4 = '2';
    if (cls == 13) f4 = '1';
    static const Letters kEmpty{};
    Record(c, status, f4, f1, 10, &kEmpty);
}

// The next reading of a pronominal suffix; false at the end of the chain.
bool NextReading(int* t, int* p) {
    // Walks from the suffix class found for the word to the weaker readings of the same letters.
    // Subtype 3 goes to 2, and 2 and 1 go to 0, so the chain cannot loop. From (3, 2) it runs (2,
    // 2), (2, 1), (0, 2) and stops; from (1, 5) it runs (0, 5), (0, 3) and stops. A reading with
    // an empty string also ends it.
    const int T = *t, P = *p;
    if (T == 0) {
        if (P == 5) *p = 3;
        else if (P == 6) *p = 8;
        else if (P == 7) *p = 9;
        else return false;
    } else if (T == 1) {
        *t = 0;
        *p = P == 1 ? 2 : P;
    } else if (T == 2) {
        if (P == 0) *t = 0;
        else if (P == 1) *t = 0, *p = 2;
        else if (P == 2) *p = 1;
        else *t = 0;
    } else {
        *t = 2;
    }
    return SuffixString(*t, *p).n > 0;
}

// k and q for reading (T, P) on the current form; false when refused.
bool SuffixSplit(const HeContext& c, int T, int P, size_t* from, size_t* k, size_t* q) {
    // Each subtype admits its own classes and cuts the form in its own way; a class named in no
    // branch is refused. Class 4 under subtype 0 is admitted with its form uncut.
    const unsigned cls = c.entry.classCode;
    const uint8_t* f = c.entry.form;
    const size_t n = c.entry.formLength;
    if (n == 0) return false;
    const uint8_t x = f[n - 1];
    const bool p3489 = P == 3 || P == 4 || P == 8 || P == 9;
    *from = 0;
    *k = n;
    // The largest size_t marks that no separate q was chosen; the end of the function then sets q
    // to k, so the ending follows the cut form directly.
    size_t qq = static_cast<size_t>(-1);
    // Refuses a cut longer than the form, where the unsigned subtraction would wrap.
    auto minus = [&](size_t d) {
        if (n < d) return false;
        *k = n - d;
        return true;
    };
    bool ok = true;
    if (T == 0) {
        if (cls == 1 || cls == 2 || cls == 3 || cls == 7 || cls == 10 || cls == 14 || cls == 31 || cls == 34 ||
            cls == 37 || cls == 52 || cls == 54) {
            if (cls == 7 && !p3489) return false;
            // A final he gives way to the suffix, except for person 3 when the rest has a he in
            // that same place; then the form is kept whole and the ending comes after it.
            if (x == kHeHe && !(P == 3 && RestLetter(c, n - 1) == kHeHe)) ok = minus(1);
        } else if (cls == 4) {
        } else if (cls == 21 || cls == 24) {
            // The rest must carry a vav straight after the form. With a form of 4 letters the vav
            // is at index 4 and the ending is looked for from 5, but for person 3 it is looked for
            // from 4, so the vav counts as part of the ending.
            if (RestLetter(c, n) != kHeVav) return false;
            qq = P == 3 ? n : n + 1;
        } else if (Between(cls, 71, 74) || Between(cls, 91, 93)) {
            if (x == kHeHe || x == kHeTav) return false;
        } else {
            return false;
        }
    } else if (T == 1) {
        if (!(Between(cls, 71, 74) || cls == 77 || cls == 80 || cls == 92)) return false;
        if (x != kHeHe && x != kHeTav) return false;
        if (cls == 77 && !p3489) return false;
        ok = minus(1);
    } else if (T == 2) {
        if (cls == 1 || cls == 3 || cls == 7 || cls == 10 || cls == 31 || cls == 71 || cls == 73 || cls == 91 ||
            cls == 93) {
            if (cls == 7 && !p3489) return false;
            if (cls == 10 && x == kHeYod) return false;
            if (x == kHeHe) ok = minus(1);
        } else if (cls == 21) {
            if (RestLetter(c, n) != kHeVav) return false;
            qq = n + 1;
        } else if (cls == 41 || cls == 47) {
            ok = minus(1);
        } else if (cls == 61 || cls == 101) {
            ok = minus(2);
        } else if (cls == 63 || cls == 103) {
            ok = minus(3);
        } else if (cls == 64) {
            // Class 64 has two stems. A form of 6 letters gives k = 3 with from = 1 for persons 6
            // and up, and k = 4 with from = 0 for the others. CheckNounPlurals uses the same two
            // cuts.
            if (P >= 6) {
                ok = minus(3);
                *from = 1;
            } else {
                ok = minus(2);
            }
        } else if (cls == 66) {
            // Classes 66 and 67 share the persons between them: 66 takes those up to 5 and 67
            // those from 6, both with two letters cut off.
            if (P > 5) return false;
            ok = minus(2);
        } else if (cls == 67) {
            if (P < 6) return false;
            ok = minus(2);
        } else {
            return false;
        }
    } else {
        if (cls == 2 || cls == 52) {
            if (x == kHeHe) ok = minus(1);
        } else if (cls == 62 || cls == 102) {
            ok = minus(2);
        } else if (cls == 72 || cls == 77 || cls == 80) {
            if (x == kHeHe) {
                // A doubled yod or vav before the final he loses one of its letters along with the
                // he. Five letters ending in yod, yod, he are cut to 3, while five with single
                // letters there are cut to 4.
                ok = n >= 3 && (BothAt(f, n, n - 3, kHeYod) || BothAt(f, n, n - 3, kHeVav)) ? minus(2) : minus(1);
            } else if (x == kHeTav && n >= 3) {
                ok = minus(1);
                if (f[n - 2] == kHeVav) {
                    // The form ends in vav and tav, and the rest must have a yod where the tav
                    // stood. With n = 5 the first four letters are compared, index 4 must be yod,
                    // and the ending starts at 5.
                    if (RestLetter(c, n - 1) != kHeYod) return false;
                    qq = n;
                }
            }
        } else {
            return false;
        }
    }
    if (!ok) return false;
    *q = qq == static_cast<size_t>(-1) ? *k : qq;
    return true;
}

// Tries every reading in the suffix chain on a form before going to the next form. Outside command
// 3 the first match answers; under command 3 mode 0 goes on to record the remaining readings too,
// while other modes stop at the first record.
uint16_t CheckNounSuffixes(HeContext& c) {
    const HeSuffixInfo& x = c.lookup.suffix;
    if (x.kind != kHePronominal || x.person > 9) return kHeNotFound;
    const uint16_t mode = c.lookup.command->mode;
    bool found = false;
    HeSetFormList(c);
    while (HeNextForm(c)) {
        int t = x.subtype, p = x.person;
        do {
            size_t from = 0, k = 0, q = 0;
            const Letters& s = SuffixString(t, p);
            // In a do-while loop `continue` jumps to the condition, so a refused reading still
            // steps on to the next one through NextReading.
            if (!SuffixSplit(c, t, p, &from, &k, &q) || !Matches(c, from, k, q, s)) continue;
            if (!Command3(c)) return c.entry.variant;
            found = true;
            Record(c, c.entry.variant, '9', t <= 1 ? '1' : '2', p, &s);
            // Person 2 of these subtypes is recorded as person 1 as well, with the same letters,
            // since the chain leads from person 1 to 2 but not back within subtypes 0 and 1.
            if (mode == 0 && t <= 1 && p == 2) {
                const Letters& s2 = SuffixString(t, 2);
                Record(c, c.entry.variant, '9', '1', 1, &s2);
            }
            const uint8_t last = c.entry.form[c.entry.formLength - 1];
            if (mode == 0 && t == 2 && p == 1 && last == kHeYod) {
                const Letters& s2 = SuffixString(2, 2);
                Record(c, c.entry.variant, '9', '2', 2, &s2);
            }
            if (mode != 0) return c.entry.variant;
        } while (NextReading(&t, &p));
    }
    return found ? c.entry.variant : kHeNotFound;
}

// Up to two readings are tested on a form. `first`, cut at k, answers with the entry's variant;
// `second`, cut at k2, is the yod taken as a person 0 suffix and answers kHeReserved. Classes that
// set neither flag match nothing.
uint16_t CheckNounPlurals(HeContext& c) {
    const unsigned cls = c.entry.classCode;
    const HeSuffixInfo& x = c.lookup.suffix;
    const bool a = x.article == 1;
    uint16_t status = kHeNotFound;
    HeSetFormList(c);
    while (HeNextForm(c)) {
        const uint8_t* f = c.entry.form;
        const size_t n = c.entry.formLength;
        if (n == 0) continue;
        const uint8_t last = f[n - 1];
        uint8_t fa = '1', fb = '2';
        bool first = false, second = false;
        size_t k = n, k2 = n, from = 0, from2 = 0;
        Letters ending;
        // Selects the records for a match of `first`: 0 the plural alone, 3 the plural and the
        // form in tav, 1 or 2 the form in tav alone. The tav record also needs article to be 1.
        int recordMode = 0;
        auto minus = [&](size_t d, size_t* out) {
            if (n < d) return false;
            *out = n - d;
            return true;
        };
        if (x.kind != kHePluralEnding) {
            ending = Of({kHeYod});
            fa = fb = '2';
            if (cls == 1 || cls == 3 || cls == 7 || cls == 8 || cls == 15 || cls == 31 || cls == 37 || cls == 71 ||
                cls == 73 || cls == 91 || cls == 93) {
                first = last == kHeHe ? minus(1, &k) : true;
                // The yod can also be a suffix, except after a form already ending in yod and for
                // the classes from 7 to 37 other than 31. Class 31 thus gets both readings and
                // class 15 just the first.
                second = first && !((Between(cls, 7, 37) && cls != 31) || last == kHeYod);
                k2 = k;
            } else if (cls == 21) {
                ending = Of({kHeVav, kHeYod});
                first = true;
            } else if (cls == 41) {
                first = second = minus(1, &k);
                k2 = k;
            } else if (cls == 61 || cls == 67 || cls == 68 || cls == 101) {
                first = minus(2, &k);
                second = first && cls != 67;
                k2 = k;
            } else if (cls == 63 || cls == 103) {
                first = second = minus(3, &k);
                k2 = k;
            } else if (cls == 64) {
                // Both stems of class 64 are tried: from a form of 6 letters, `first` takes k = 3
                // with from = 1 and `second` takes k2 = 4 from the start.
                first = minus(3, &k);
                from = 1;
                second = minus(2, &k2);
            } else if (cls == 66) {
                second = minus(2, &k2);
            }
        } else if (x.subtype == 0) {
            ending = Of({kHeYod, kHeMem});
            if (cls == 1 || cls == 6 || cls == 7 || cls == 8 || cls == 9 || cls == 31 || cls == 36 || cls == 71 ||
                cls == 96) {
                first = last == kHeHe ? minus(1, &k) : true;
            } else if (cls == 3 || cls == 33 || cls == 73 || cls == 93) {
                // The full spelling has two yods. The spelling with one is left to
                // CheckDefectiveForms for classes 3 and 73, which answers kHeReserved.
                ending = Of({kHeYod, kHeYod, kHeMem});
                first = true;
            } else if (cls == 20) {
                first = true;
            } else if (cls == 21) {
                ending = Of({kHeVav, kHeYod, kHeMem});
                first = true;
            } else if (cls == 41 || cls == 46 || cls == 47 || cls == 48) {
                ending = Of({kHeMem});
                first = true;
            }
        } else if (x.subtype == 1) {
            ending = Of({kHeVav, kHeTav});
            fa = a ? '0' : '1';
            if (cls == 2 || cls == 52) {
                first = last == kHeHe ? minus(n >= 3 && BothAt(f, n, n - 3, kHeVav) ? 2 : 1, &k) : true;
            } else if (cls == 72 || cls == 74 || cls == 76 || cls == 77 || cls == 78 || cls == 80 || cls == 92) {
                if (last == kHeHe) {
                    if (n >= 3 && BothAt(f, n, n - 3, kHeYod)) {
                        first = minus(2, &k);
                    } else if (n >= 3 && BothAt(f, n, n - 3, kHeVav)) {
                        first = minus(2, &k);
                        // Cutting vav and he and adding vav and tav yields the same letters as
                        // turning the he into tav. The written word can therefore be either form,
                        // and the class decides which of the two is recorded.
                        recordMode = cls == 72 || cls == 77 ? 3 : cls == 76 || cls == 78 ? 1 : cls == 74 ? 2 : 0;
                    } else if (n >= 2 && f[n - 2] == kHeVav) {
                        first = minus(2, &k);
                        if (cls == 72 || cls == 74 || cls == 77) recordMode = 2;
                    } else if (cls != 74) {
                        first = minus(1, &k);
                    }
                } else if (last == kHeTav) {
                    if (cls == 74) {
                    } else if (n <= 2) {
                        first = true;
                    } else if (f[n - 2] != kHeVav) {
                        first = minus(1, &k);
                    } else if (RestLetter(c, n - 1) == kHeYod) {
                        // The final tav is replaced by yod, vav, tav when the rest has a yod in
                        // its place; the vav before the tav stays, so n = 5 gives k = 4 and a
                        // match of 7 letters.
                        first = minus(1, &k);
                        ending = Of({kHeYod, kHeVav, kHeTav});
                    }
                } else {
                    first = cls != 74;
                }
            }
        } else if (x.subtype == 2) {
            // Here the he turns into tav with nothing else added, and the fields become '2' and
            // '1', the same pair the tav record below uses.
            if (a && last == kHeHe && (Between(cls, 71, 78) || cls == 80)) {
                first = minus(1, &k);
                ending = Of({kHeTav});
                fa = '2';
                fb = '1';
            }
        }
        if (first && Matches(c, from, k, k, ending)) {
            if (!Command3(c)) return c.entry.variant;
            if (recordMode == 0 || recordMode == 3) Record(c, c.entry.variant, fa, fb, 10, nullptr);
            if (recordMode != 0 && a) {
                const Letters tav = Of({kHeTav});
                Record(c, c.entry.variant, '2', '1', 10, &tav);
            }
            status = Smaller(status, c.entry.variant);
        }
        if (second && Matches(c, from2, k2, k2, ending)) {
            if (!Command3(c)) return kHeReserved;
            // Class 68 still answers kHeReserved for this reading but leaves no record of it.
            if (cls != 68) {
                const Letters yy = Of({kHeYod, kHeYod});
                Record(c, kHeReserved, '9', '2', 0, &yy, true);
            }
            status = Smaller(status, kHeReserved);
        }
        // The first form that answers ends the search in every mode, after both of its readings
        // have been tried.
        if (status != kHeNotFound) break;
    }
    return status;
}

// Tests the form with vav, tav, yod added, cutting its end much as the plural check does. A match
// gives kHeReserved whatever variant the entry has, and the first one ends the search.
uint16_t CheckPluralSuffixOtay(HeContext& c) {
    const unsigned cls = c.entry.classCode;
    if (!(cls == 2 || cls == 52 || cls == 62 || cls == 72 || cls == 76 || cls == 77 || cls == 80 || cls == 102)) {
        return kHeNotFound;
    }
    HeSetFormList(c);
    while (HeNextForm(c)) {
        const uint8_t* f = c.entry.form;
        const size_t n = c.entry.formLength;
        if (n == 0) continue;
        const uint8_t last = f[n - 1];
        size_t k = n;
        Letters ending = Of({kHeVav, kHeTav, kHeYod});
        bool ok = true;
        if (cls == 2 || cls == 52) {
            if (last == kHeHe) k = n - 1;
        } else if (cls == 62 || cls == 102) {
            ok = n >= 2;
            k = n >= 2 ? n - 2 : 0;
        } else if (last == kHeHe) {
            // Forms below three letters are handled first, because BothAt is asked about n - 3.
            if (n < 3) k = n - 1;
            else if (BothAt(f, n, n - 3, kHeYod) || BothAt(f, n, n - 3, kHeVav)) k = n - 2;
            else k = n - 1;
        } else if (last == kHeTav && n > 2) {
            k = n - 1;
            if (f[n - 2] == kHeVav) {
                ok = RestLetter(c, n - 1) == kHeYod;
                ending = Of({kHeYod, kHeVav, kHeTav, kHeYod});
            }
        }
        if (!ok || !Matches(c, 0, k, k, ending)) continue;
        if (Command3(c)) {
            // The record spells the ending with two yods, although the letters matched have one.
            const Letters record = Of({kHeVav, kHeTav, kHeYod, kHeYod});
            Record(c, kHeReserved, '9', '2', 0, &record);
        }
        return kHeReserved;
    }
    return kHeNotFound;
}

// Accepts spellings that lack a letter of the full form, or that have a yod before the form, and
// answers kHeReserved. Under command 3 it goes on through all the forms, so several may be
// recorded.
uint16_t CheckDefectiveForms(HeContext& c) {
    const unsigned cls = c.entry.classCode;
    const HeSuffixInfo& x = c.lookup.suffix;
    uint16_t status = kHeNotFound;
    HeSetFormList(c);
    while (HeNextForm(c)) {
        const size_t n = c.entry.formLength;
        if (x.kind != kHePluralEnding) {
            if (x.person > 9) return status;
            const Letters& s = SuffixString(x.subtype, x.person);
            const uint8_t f1 = x.subtype == 0 ? '1' : '2';
            if (cls == 21 || cls == 24) {
                if (!Matches(c, 0, n, n, s)) continue;
                if (!Command3(c)) return kHeReserved;
                // The word was matched without the vav that SuffixSplit demands for these classes;
                // the record puts it back in front of the suffix.
                Letters ending = Of({kHeVav});
                for (size_t i = 0; i < s.n; ++i) ending.at[ending.n++] = s.at[i];
                Record(c, kHeReserved, '9', f1, x.person, &ending);
                status = kHeReserved;
            } else if (Between(cls, 31, 34) || cls == 37 || Between(cls, 91, 94) || cls == 97) {
                const uint8_t* r = RestAfterFirst(c);
                const size_t rn = RestAfterFirstLength(c);
                // The rest has to be exactly a yod, the form and the suffix: a form of 3 and a
                // suffix of 2 need 6 letters. The length is tested first, so that r[0] and the
                // comparisons after it stay inside the rest.
                if (rn < 1 + n + s.n || r[0] != kHeYod || rn != 1 + n + s.n) continue;
                if (!HeSameLetters(r + 1, c.entry.form, n) || !HeSameLetters(r + 1 + n, s.at, s.n)) continue;
                if (!Command3(c)) return kHeReserved;
                Record(c, kHeReserved, '9', f1, x.person, nullptr);
                if (x.subtype == 0 && x.person == 0) Record(c, kHeReserved, '2', '2', 10, nullptr);
                status = kHeReserved;
            } else {
                return status;
            }
        } else if (cls == 3 || cls == 21 || cls == 73) {
            if (!Matches(c, 0, n, n, Of({kHeYod, kHeMem}))) continue;
            if (!Command3(c)) return kHeReserved;
            // The match was on yod and mem; the record gives the full ending, with the vav or
            // second yod restored.
            const Letters ending = cls == 21 ? Of({kHeVav, kHeYod, kHeMem}) : Of({kHeYod, kHeYod, kHeMem});
            Record(c, kHeReserved, '1', '2', 10, &ending);
            status = kHeReserved;
        } else {
            return status;
        }
    }
    return status;
}

// For entries whose forms are given as codes. Code 255 ends the list early. Codes 0 to 9 are
// persons with f1 '1' and 10 to 19 the same persons with f1 '2', so 13 becomes person 3. Only 20
// and 22 are accepted without article being 1.
uint16_t CheckCodedNounForms(HeContext& c) {
    const HeSuffixInfo& x = c.lookup.suffix;
    const bool a = x.article == 1;
    uint16_t r = kHeNotFound;
    uint16_t codes[4];
    if (HeCollectFormCodes(c, codes) == kHeFound) {
        for (uint16_t code : codes) {
            if (code == 255) break;
            uint8_t f4 = 0, f1 = 0;
            int pair = 10;
            if (code <= 9 && a) f4 = '9', f1 = '1', pair = code;
            else if (code >= 10 && code <= 19 && a) f4 = '9', f1 = '2', pair = code - 10;
            else if (code == 20) f4 = '1', f1 = '1';
            else if ((code == 21 || code == 23) && a) f4 = '2', f1 = code == 21 ? '1' : '2';
            else if (code == 22) f4 = '1', f1 = '2';
            else continue;
            if (!Command3(c)) return kHeFound;
            Record(c, kHeFound, f4, f1, pair, nullptr);
            r = kHeFound;
        }
    }
    HeWordSplit& s = c.lookup.split;
    const size_t before = RestBeforeSuffix(c);
    const uint8_t lastBefore = LetterBeforeSuffix(c);
    const bool retry = x.kind == kHePronominal && x.person == 0 &&
                       ((x.subtype == 1 && lastBefore == kHeVav) ||
                        (x.subtype == 0 && lastBefore != kHeYod && before >= 2));
    // Looks the word up again with a yod added at its end, for a person 0 suffix that may stand
    // for a double yod. The bound leaves room for the yod within the word buffer.
    if (!IsFinalStatus(c, r) && a && retry && s.length + 1 < kHeMaxWord) {
        s.word[s.length] = kHeYod;
        // Both lengths grow together, so the place where the suffix begins does not move. The word
        // belongs to the caller and is used for later entries and splits, so the lengths and the
        // zero are put back before returning.
        ++s.length;
        ++s.suffixLength;
        const uint16_t again = HeCollectFormCodes(c, codes);
        if (again == kHeFound) {
            if (Command3(c)) Record(c, kHeReserved, '9', '2', 0, nullptr);
            r = Smaller(r, kHeReserved);
        }
        --s.length;
        --s.suffixLength;
        s.word[s.length] = 0;
    }
    return r;
}

// The mem and yod test of the plural readings: the word ends in mem and
// the entry text in yod not after alef, with two letters or more.
bool MemYodTest(const HeContext& c) {
    const HeWordSplit& s = c.lookup.split;
    const uint8_t* t = c.entry.text;
    const size_t n = c.entry.textLength;
    return s.length > 0 && s.word[s.length - 1] == kHeMem && n >= 2 && t[n - 1] == kHeYod && t[n - 2] != kHeAlef;
}

// The noun classes whose plural readings are checked (CheckNounPlurals); with
// `withOthers`, also those checked only for the entry as written.
bool PluralClass(unsigned cls, bool withOthers) {
    return InRange(cls, kPluralNounClasses) || InRange(cls, kPluralNounClassesUpper) ||
           (withOthers && (cls == kPluralNounClassWritten || InRange(cls, kPluralNounClassesWritten)));
}

// Runs one check under another variant and restores the entry's own, so that code reading the
// entry afterwards sees the status it came with.
uint16_t WithVariant(HeContext& c, uint16_t variant, uint16_t (*check)(HeContext&)) {
    const uint16_t saved = c.entry.variant;
    c.entry.variant = variant;
    const uint16_t r = check(c);
    c.entry.variant = saved;
    return r;
}

// Takes the entry text itself first, then the plurals, then the suffixes; each later step runs
// only while the answer so far is not final for the mode.
uint16_t CheckWritten(HeContext& c) {
    const unsigned cls = c.entry.classCode;
    const HeSuffixInfo& x = c.lookup.suffix;
    const HeCommand& command = *c.lookup.command;
    uint16_t r = kHeNotFound;
    const size_t rn = RestAfterFirstLength(c);
    if (c.entry.textLength == rn && HeSameLetters(c.entry.text, RestAfterFirst(c), rn) && cls != 15 &&
        cls != 52 && cls != 54 && cls != 67) {
        // Class 9 stands as written only when CheckWordOfLength has set endingFlag, that is, when
        // the word's last letter failed HeMayEndWord.
        if (cls == 9 && command.endingFlag == 0) return kHeNotFound;
        if (!Command3(c)) return kHeFound;
        RecordNounAnalysis(c, kHeFound);
        const bool yodSeven = cls == 7 && EndsWith(c.entry.text, c.entry.textLength, {kHeYod});
        // For these classes the bare form is also the one recorded with '2' and '2', the fields
        // CheckNounPlurals uses for its yod ending, so mode 0 records it a second time.
        if (command.mode == 0 && x.article == 1 && (cls == 41 || cls == 48 || yodSeven)) {
            static const Letters kEmpty{};
            Record(c, kHeFound, '2', '2', 10, &kEmpty);
        }
        return kHeFound;
    }
    if (x.kind == kHePluralEnding) {
        if (PluralClass(cls, true)) r = CheckNounPlurals(c);
        // A final mem may belong to a suffix instead of the plural. Unless the entry text ends in
        // a yod that allows this, the plural answer stands.
        if (!MemYodTest(c)) return r;
    } else if (x.kind == kHePronominal) {
        // A suffix ending in yod can equally be the yod ending of CheckNounPlurals, which takes
        // that path because the kind is not kHePluralEnding.
        if (x.person <= 9 && SuffixString(x.subtype, x.person).at[SuffixString(x.subtype, x.person).n - 1] == kHeYod) {
            if (x.article != 1) return r;
            r = CheckNounPlurals(c);
        }
    } else {
        return r;
    }
    if (x.article == 1 && !IsFinalStatus(c, r)) return Smaller(r, CheckNounSuffixes(c));
    return r;
}

// The counterpart of CheckWritten for a word with a vav or yod added or left out. An unextended
// form gives kHeReserved at once; otherwise plurals, suffixes and defective spellings are tried in
// turn and the strongest answer is kept.
uint16_t CheckVariant(HeContext& c) {
    const unsigned cls = c.entry.classCode;
    const HeSuffixInfo& x = c.lookup.suffix;
    const HeCommand& command = *c.lookup.command;
    uint16_t r = kHeNotFound;
    if (cls != 52 && cls != 54 && cls != 67 && HeMatchForm(c, 0, 0, nullptr, 0) != kHeNotFound) {
        if (cls == 9 && command.endingFlag == 0) return kHeNotFound;
        if (!Command3(c)) return kHeReserved;
        RecordNounAnalysis(c, kHeReserved);
        return kHeReserved;
    }
    bool toSuffixes = false;
    if (x.kind == kHePluralEnding) {
        if (PluralClass(cls, false)) r = CheckNounPlurals(c);
        toSuffixes = MemYodTest(c);
    } else if (x.kind == kHePronominal) {
        // Subtype 0 with person 0 is a reading the yod ending shares, so the plurals are tried
        // before the suffixes; other suffixes go straight on.
        if (x.subtype != 0 || x.person != 0) {
            toSuffixes = true;
        } else if (x.article == 1) {
            r = CheckNounPlurals(c);
            toSuffixes = true;
        }
    }
    if (toSuffixes) {
        if (x.article == 1 && !IsFinalStatus(c, r)) r = Smaller(r, CheckNounSuffixes(c));
        // A person 0 suffix after a vav may be the feminine plural with that suffix. It is tried
        // under both variants, but outside mode 0 the second run is skipped once there is an
        // answer.
        if (x.kind == kHePronominal && x.subtype == 1 && x.person == 0 && x.article == 1 &&
            LetterBeforeSuffix(c) == kHeVav && (command.mode == 0 || r == kHeNotFound)) {
            r = Smaller(r, WithVariant(c, kHeFound, CheckPluralSuffixOtay));
            if (command.mode == 0 || r == kHeNotFound) r = Smaller(r, WithVariant(c, kHeReserved, CheckPluralSuffixOtay));
        }
    }
    // Outside mode 0 one answer is enough. Mode 0 goes on to the defective spellings even after a
    // match, so that their records are written too.
    if (command.mode != 0 && r != kHeNotFound) return r;
    const unsigned t = x.subtype, p = x.person;
    const bool group3 = InRange(cls, kDefectiveGroupClasses) || InRange(cls, kDefectiveGroupClassesUpper);
    const bool defective =
        (x.kind == kHePluralEnding && t == 0 && (cls == 3 || cls == 21 || cls == 73)) ||
        (x.kind == kHePronominal && x.article == 1 &&
         (((t == 0 || t == 2) && cls == 21) || (t == 0 && cls == 24) || (t == 0 && group3) ||
          (t == 2 && p >= 6 && p <= 9 && group3)));
    if (!defective) return r;
    const uint16_t d = WithVariant(c, kHeFound, CheckDefectiveForms);
    r = Smaller(r, d);
    if (!(command.mode != 0 && d != kHeNotFound)) r = Smaller(r, WithVariant(c, kHeReserved, CheckDefectiveForms));
    return r;
}

}  // namespace

// Entries with coded forms are decided by their codes before the variant is looked at; for the
// rest, kHeFound as variant means the word is compared as written.
uint16_t HeCheckNoun(HeContext& c) {
    if (c.entry.formKind == 2) return CheckCodedNounForms(c);
    if (c.entry.variant == kHeFound) return CheckWritten(c);
    return CheckVariant(c);
}

}  // namespace nlp
