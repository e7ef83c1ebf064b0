// The verb entries (classes 111 to 129) of the Hebrew speller's entry check
// (he_entries.cpp runs HeCheckVerbForms when the word ends in a letter that
// may end a word and the prefix allows a verb). The rest is tried as the
// entry with the ending its suffix reading names (a first try, per class,
// and for some classes a second try with another ending), else as the
// entry itself; under command 3 each reading is a kind 3 record.
#include "morph/he_engine.h"
#include "morph/he_forms.h"

namespace nlp {

namespace {

struct Ending {
    const uint8_t* letters = nullptr;
    size_t length = 0;
};

constexpr uint8_t kHe[] = {kHeHe};
constexpr uint8_t kYod[] = {kHeYod};
constexpr uint8_t kTav[] = {kHeTav};
constexpr uint8_t kYodTav[] = {kHeYod, kHeTav};
constexpr uint8_t kVavTav[] = {kHeVav, kHeTav};
constexpr uint8_t kYodHe[] = {kHeYod, kHeHe};
constexpr uint8_t kYodVavTav[] = {kHeYod, kHeVav, kHeTav};
constexpr uint8_t kYodMem[] = {kHeYod, kHeMem};
constexpr uint8_t kYodYodHe[] = {kHeYod, kHeYod, kHeHe};
constexpr uint8_t kYodYodVavTav[] = {kHeYod, kHeYod, kHeVav, kHeTav};

template <size_t N>
Ending E(const uint8_t (&s)[N]) {
    return Ending{s, N};
}
const Ending kEmpty{};

// F1, F2 and F4 of the codes of coded forms.
constexpr char kCodedFeatures[] = "111112121122211212220";

// The case of one check: features, the first try, the second try.
struct VerbCase {
    bool none = false;  // no first try
    uint8_t fa = '1', fb = '1', fc = '1';
    Ending first;
    int drop = 0;
    bool hasSecond = false;
    Ending second;
    int secondDrop = 0;
    Ending recordEnding;
    bool yodTavRecord = false;
    bool secondRecord = false;
};

VerbCase CaseOf(const HeContext& c) {
    const unsigned cls = c.entry.classCode;
    const HeSuffixInfo& x = c.lookup.suffix;
    const bool a = x.article == 1;
    const uint8_t before = LetterBeforeSuffix(c);
    VerbCase v;
    if (x.kind == kHePluralEnding && x.subtype == 1) {
        v.fb = v.fc = '2';
        v.fa = cls <= 120 || !a ? '1' : '0';
        if (before == kHeYod) {
            v.fa = '1';
            v.first = E(kYodVavTav);
            v.hasSecond = true;
            v.second = E(kYodVavTav);
            v.recordEnding = E(kVavTav);
            if (cls == 111 || cls == 113 || cls == 114 || cls == 120 || cls == 124) {
                v.first = E(kVavTav);
            } else if (cls == 112) {
            } else if (cls == 118) {
                v.second = E(kYodYodVavTav);
                v.recordEnding = E(kYodVavTav);
                v.drop = 1;
                v.secondDrop = 1;
            } else if (cls == 123) {
                v.first = E(kVavTav);
                if (a) v.fa = '0';
            } else {
                v.first = kEmpty;
                v.hasSecond = false;
            }
        } else if (cls == 114 || cls == 117 || cls == 119 || cls == 124 || cls == 127 || cls == 129) {
            v.first = E(kVavTav);
        } else if (cls == 115 || cls == 116 || cls == 118 || cls == 125 || cls == 126) {
            v.first = E(kVavTav);
            v.drop = 3;
        } else {
            v.first = kEmpty;
        }
    } else if (x.kind == kHePluralEnding && x.subtype == 2) {
        v.fa = '1', v.fb = '1', v.fc = '2';
        v.first = E(kTav);
        if (before != kHeYod) {
            if (cls == 117) {
            } else if (cls == 119) {
                v.drop = 2;
            } else if (cls == 124 || cls == 125) {
                if (a) v.fa = '2';
                else v.first = kEmpty;
                if (cls == 125) v.drop = 1;
            } else if (cls == 127) {
                if (a) v.fa = '0';
            } else if (cls == 129) {
                const uint8_t earlier = LetterBeforeSuffix(c, 2);
                if (earlier == kHeYod || earlier == kHeVav) {
                    if (a) v.fa = '2';
                    else v.first = kEmpty;
                } else {
                    v.drop = 2;
                }
            } else {
                v.first = kEmpty;
            }
        } else if (cls == 111 || cls == 120) {
        } else if (cls == 112 || cls == 116) {
            v.first = E(kYodTav);
            v.yodTavRecord = true;
            if (cls == 116) v.drop = 1;
        } else if (cls == 123) {
            v.first = E(kYodTav);
            v.hasSecond = true;
            v.second = E(kTav);
            v.recordEnding = E(kYodTav);
            v.fa = '2';
        } else if (cls == 124) {
            if (a) v.fa = '2';
            else v.first = kEmpty;
        } else if (cls == 126) {
            if (a) v.fa = '0';
            v.first = E(kYodTav);
            v.drop = 1;
            v.yodTavRecord = true;
        } else {
            v.first = kEmpty;
        }
    } else if (x.kind == kHePronominal && x.person == 0) {
        v.fb = v.fc = '1';
        if (x.subtype != 0) {
            if (cls == 123 || cls == 124) {
                if (a) {
                    v.first = E(kYod);
                    v.fa = v.fb = '2';
                }
            } else {
                v.none = true;
            }
        } else if (cls == 123) {
            if (a) v.fa = '0';
        } else if (cls == 124 || cls == 125 || cls == 126 || cls == 127 || cls == 129) {
            v.fb = '2';
            if (a) {
                v.first = E(kYod);
                v.fa = '2';
            }
            if (cls == 125 || cls == 126) v.drop = 1;
        }
    } else if (x.kind == kHePronominal && x.person == 4) {
        v.fa = v.fb = '1', v.fc = '2';
        if (x.subtype <= 1) {
            if (cls == 114 || cls == 119 || cls == 124 || cls == 129) {
                v.first = E(kHe);
            } else if (cls == 115 || cls == 118 || cls == 125) {
                v.secondRecord = true;
            } else {
                v.none = true;
            }
        } else {
            v.hasSecond = true;
            v.second = E(kYodHe);
            v.secondDrop = 1;
            v.recordEnding = E(kYodHe);
            if (cls == 113 || cls == 123) {
                v.first = E(kYodHe);
            } else if (cls == 114 || cls == 124) {
                v.first = E(kHe);
                v.second = E(kHe);
                v.secondDrop = 0;
                v.recordEnding = E(kHe);
            } else if (cls == 118) {
                v.first = E(kYodYodHe);
                v.drop = 1;
                v.recordEnding = E(kYodYodHe);
            } else {
                v.none = true;
                v.hasSecond = false;
            }
        }
    } else {
        v.none = true;  // other persons, and no suffix: the fallback alone
    }
    return v;
}

void Record(HeContext& c, uint16_t status, uint8_t f4, uint8_t f1, uint8_t f2, const Ending& ending, bool own,
            bool variant) {
    HeSuffixInfo& x = c.lookup.suffix;
    const uint16_t saved = x.variant;
    if (variant) x.variant = 1;
    if (own) HeRecordEntryAnalysis(c, kHeKindVerb, status, f4, f1, f2, 10, kHeOwnSuffix, kHeOwnSuffixLength);
    else HeRecordEntryAnalysis(c, kHeKindVerb, status, f4, f1, f2, 10, ending.letters, ending.length);
    x.variant = saved;
}

uint16_t Fallback(HeContext& c, const VerbCase& v) {
    const unsigned cls = c.entry.classCode;
    const uint16_t variant = c.entry.variant;
    const uint8_t fa = cls <= 123 || c.lookup.suffix.article == 0 ? '1' : '0';
    if (HeMatchForm(c, 0, 0, nullptr, 0) != kHeNotFound) {
        if (Command3(c)) {
            Record(c, variant, fa, '1', '1', kEmpty, false,
                   variant == kHeReserved || c.lookup.split.doubledVav == 1);
        }
        return variant;
    }
    if (!v.hasSecond) return kHeNotFound;
    if (HeMatchForm(c, 1, v.secondDrop, v.second.letters, v.second.length) == kHeNotFound) return kHeNotFound;
    if (Command3(c)) Record(c, kHeReserved, fa, v.fb, v.fc, v.recordEnding, false, true);
    return kHeReserved;
}

}  // namespace

uint16_t HeCheckVerbForms(HeContext& c) {
    const HeEntryState& e = c.entry;
    const unsigned cls = e.classCode;
    if (e.formKind == 2) {
        uint16_t codes[4];
        if (HeCollectFormCodes(c, codes) == kHeNotFound) return kHeNotFound;
        if (Command3(c)) {
            const unsigned code = codes[0] <= 6 ? codes[0] : 6;
            Record(c, kHeFound, static_cast<uint8_t>(kCodedFeatures[3 * code + 2]),
                   static_cast<uint8_t>(kCodedFeatures[3 * code]), static_cast<uint8_t>(kCodedFeatures[3 * code + 1]),
                   kEmpty, true, false);
        }
        return kHeFound;
    }
    const HeSuffixInfo& x = c.lookup.suffix;
    const uint16_t variant = e.variant;
    if (x.kind == kHePluralEnding && x.subtype == 0) {
        const int drop = cls == 115 || cls == 116 || cls == 120 || cls == 125 || cls == 126 ? 1 : 0;
        const Ending ending = E(kYodMem);
        if (HeMatchForm(c, 1, drop, ending.letters, ending.length) != kHeNotFound) {
            if (Command3(c)) Record(c, variant, '1', '2', '1', kEmpty, true, false);
            return variant;
        }
        if (cls == 111 && HeMatchForm(c, 1, 1, ending.letters, ending.length) != kHeNotFound) {
            if (Command3(c)) {
                Record(c, c.lookup.split.doubledVav == 1 ? kHeFound : kHeReserved, '1', '2', '1', kEmpty, true, true);
            }
            return kHeReserved;
        }
        return Fallback(c, VerbCase{});
    }
    const VerbCase v = CaseOf(c);
    if (v.none) return Fallback(c, v);
    if (HeMatchForm(c, 1, v.drop, v.first.letters, v.first.length) == kHeNotFound) return Fallback(c, v);
    if (!Command3(c)) return variant;
    static constexpr uint8_t kYodTavEnding[] = {kHeYod, kHeTav};
    if (v.yodTavRecord) Record(c, variant, v.fa, v.fb, v.fc, E(kYodTavEnding), false, false);
    else Record(c, variant, v.fa, v.fb, v.fc, kEmpty, true, false);
    if (v.secondRecord) {
        const uint8_t fa = cls == 125 && x.article == 1 ? '0' : v.fa;
        Record(c, variant, fa, '1', '1', kEmpty, true, false);
    }
    return variant;
}

}  // namespace nlp
