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
constexpr Ending E(const uint8_t (&s)[N]) {
    return Ending{s, N};
}
constexpr Ending kEmpty{};

// F1, F2 and F4 of the codes of coded forms.
constexpr char kCodedFeatures[] = "111112121122211212220";

// The case of one check: features, the first try, the second try.
struct VerbCase {
    bool none = false;  // no first try
    uint8_t fa = '1', fb = '1', fc = '1';
    Ending first{};
    int drop = 0;
    bool hasSecond = false;
    Ending second{};
    int secondDrop = 0;
    Ending recordEnding{};
    bool yodTavRecord = false;
    bool secondRecord = false;
};

// The suffix readings a verb case is chosen by.
enum class Reading : uint8_t {
    kNone,                  // other persons, and no suffix: the fallback alone
    kVavTav,                // the plural ending vav tav
    kTavOnly,               // the plural ending tav
    kPerson0Subtype0,       // pronominal suffix of person 0, subtype 0
    kPerson0OtherSubtypes,  // pronominal suffix of person 0, another subtype
    kPerson4LowSubtypes,    // pronominal suffix of person 4, subtypes 0 and 1
    kPerson4HighSubtypes,   // pronominal suffix of person 4, higher subtypes
};

Reading ReadingOf(const HeSuffixInfo& x) {
    if (x.kind == kHePluralEnding && x.subtype == 1) return Reading::kVavTav;
    if (x.kind == kHePluralEnding && x.subtype == 2) return Reading::kTavOnly;
    if (x.kind == kHePronominal && x.person == 0) {
        return x.subtype == 0 ? Reading::kPerson0Subtype0 : Reading::kPerson0OtherSubtypes;
    }
    if (x.kind == kHePronominal && x.person == 4) {
        return x.subtype <= 1 ? Reading::kPerson4LowSubtypes : Reading::kPerson4HighSubtypes;
    }
    return Reading::kNone;
}

// The letter before the suffix a row asks for.
enum class Before : uint8_t {
    kAny,
    kYod,
    kOther,               // not yod
    kOtherAfterYodOrVav,  // not yod, and the letter before it yod or vav
};

// What the article (suffix article 1) changes in a row's case.
enum class Article : uint8_t {
    kNoChange,
    kFeatureZero,    // F1 becomes '0'
    kFeatureTwo,     // F1 becomes '2'; without the article there is no first try
    kYodTry,         // the first try is yod, F1 '2'
    kYodTryBothTwo,  // the first try is yod, F1 and F2 '2'
};

// The verb classes whose F1 the article makes '0': in the vav tav readings
// after a letter other than yod, and for the entry as written (Fallback).
constexpr HeClassRange kArticleZeroVavTavClasses{121, 129};
constexpr HeClassRange kArticleZeroClasses{124, 129};

// A set of verb classes (kHeVerbClasses) as bits from class 111 up.
constexpr uint32_t kEveryVerbClass = 0xFFFFFFFF;
constexpr uint32_t Classes(std::initializer_list<unsigned> classes) {
    uint32_t mask = 0;
    for (unsigned cls : classes) mask |= 1u << (cls - kHeVerbClasses.first);
    return mask;
}
constexpr uint32_t ClassesIn(HeClassRange range) {
    uint32_t mask = 0;
    for (unsigned cls = range.first; cls <= range.last; ++cls) mask |= 1u << (cls - kHeVerbClasses.first);
    return mask;
}
bool HasClass(uint32_t mask, unsigned cls) {
    return mask == kEveryVerbClass || (InRange(cls, kHeVerbClasses) && (mask >> (cls - kHeVerbClasses.first) & 1) != 0);
}

struct VerbCaseRow {
    Reading reading = Reading::kNone;
    Before before = Before::kAny;
    uint32_t classes = kEveryVerbClass;
    Article article = Article::kNoChange;
    VerbCase v{};
};

// The verb cases, first match wins; each reading ends in a row for every
// class.
constexpr VerbCaseRow kVerbCases[] = {
    // Vav tav after yod: F1 stays '1'; the second try is yod vav tav.
    {Reading::kVavTav, Before::kYod, Classes({111, 113, 114, 120, 124}), Article::kNoChange,
     {.fb = '2', .fc = '2', .first = E(kVavTav), .hasSecond = true, .second = E(kYodVavTav), .recordEnding = E(kVavTav)}},
    {Reading::kVavTav, Before::kYod, Classes({112}), Article::kNoChange,
     {.fb = '2', .fc = '2', .first = E(kYodVavTav), .hasSecond = true, .second = E(kYodVavTav), .recordEnding = E(kVavTav)}},
    {Reading::kVavTav, Before::kYod, Classes({118}), Article::kNoChange,
     {.fb = '2', .fc = '2', .first = E(kYodVavTav), .drop = 1, .hasSecond = true, .second = E(kYodYodVavTav),
      .secondDrop = 1, .recordEnding = E(kYodVavTav)}},
    {Reading::kVavTav, Before::kYod, Classes({123}), Article::kFeatureZero,
     {.fb = '2', .fc = '2', .first = E(kVavTav), .hasSecond = true, .second = E(kYodVavTav), .recordEnding = E(kVavTav)}},
    {Reading::kVavTav, Before::kYod, kEveryVerbClass, Article::kNoChange,
     {.fb = '2', .fc = '2', .second = E(kYodVavTav), .recordEnding = E(kVavTav)}},
    // Vav tav after another letter: the article makes F1 '0' from class 121 up.
    {Reading::kVavTav, Before::kOther, Classes({114, 117, 119}), Article::kNoChange,
     {.fb = '2', .fc = '2', .first = E(kVavTav)}},
    {Reading::kVavTav, Before::kOther, Classes({124, 127, 129}), Article::kFeatureZero,
     {.fb = '2', .fc = '2', .first = E(kVavTav)}},
    {Reading::kVavTav, Before::kOther, Classes({115, 116, 118}), Article::kNoChange,
     {.fb = '2', .fc = '2', .first = E(kVavTav), .drop = 3}},
    {Reading::kVavTav, Before::kOther, Classes({125, 126}), Article::kFeatureZero,
     {.fb = '2', .fc = '2', .first = E(kVavTav), .drop = 3}},
    {Reading::kVavTav, Before::kOther, ClassesIn(kArticleZeroVavTavClasses), Article::kFeatureZero, {.fb = '2', .fc = '2'}},
    {Reading::kVavTav, Before::kOther, kEveryVerbClass, Article::kNoChange, {.fb = '2', .fc = '2'}},
    // Tav after another letter.
    {Reading::kTavOnly, Before::kOther, Classes({117}), Article::kNoChange, {.fc = '2', .first = E(kTav)}},
    {Reading::kTavOnly, Before::kOther, Classes({119}), Article::kNoChange, {.fc = '2', .first = E(kTav), .drop = 2}},
    {Reading::kTavOnly, Before::kOther, Classes({124}), Article::kFeatureTwo, {.fc = '2', .first = E(kTav)}},
    {Reading::kTavOnly, Before::kOther, Classes({125}), Article::kFeatureTwo,
     {.fc = '2', .first = E(kTav), .drop = 1}},
    {Reading::kTavOnly, Before::kOther, Classes({127}), Article::kFeatureZero, {.fc = '2', .first = E(kTav)}},
    {Reading::kTavOnly, Before::kOtherAfterYodOrVav, Classes({129}), Article::kFeatureTwo,
     {.fc = '2', .first = E(kTav)}},
    {Reading::kTavOnly, Before::kOther, Classes({129}), Article::kNoChange, {.fc = '2', .first = E(kTav), .drop = 2}},
    {Reading::kTavOnly, Before::kOther, kEveryVerbClass, Article::kNoChange, {.fc = '2'}},
    // Tav after yod.
    {Reading::kTavOnly, Before::kYod, Classes({111, 120}), Article::kNoChange, {.fc = '2', .first = E(kTav)}},
    {Reading::kTavOnly, Before::kYod, Classes({112}), Article::kNoChange,
     {.fc = '2', .first = E(kYodTav), .yodTavRecord = true}},
    {Reading::kTavOnly, Before::kYod, Classes({116}), Article::kNoChange,
     {.fc = '2', .first = E(kYodTav), .drop = 1, .yodTavRecord = true}},
    {Reading::kTavOnly, Before::kYod, Classes({123}), Article::kNoChange,
     {.fa = '2', .fc = '2', .first = E(kYodTav), .hasSecond = true, .second = E(kTav), .recordEnding = E(kYodTav)}},
    {Reading::kTavOnly, Before::kYod, Classes({124}), Article::kFeatureTwo, {.fc = '2', .first = E(kTav)}},
    {Reading::kTavOnly, Before::kYod, Classes({126}), Article::kFeatureZero,
     {.fc = '2', .first = E(kYodTav), .drop = 1, .yodTavRecord = true}},
    {Reading::kTavOnly, Before::kYod, kEveryVerbClass, Article::kNoChange, {.fc = '2'}},
    // Pronominal suffixes of person 0.
    {Reading::kPerson0OtherSubtypes, Before::kAny, Classes({123, 124}), Article::kYodTryBothTwo, {}},
    {Reading::kPerson0OtherSubtypes, Before::kAny, kEveryVerbClass, Article::kNoChange, {.none = true}},
    {Reading::kPerson0Subtype0, Before::kAny, Classes({123}), Article::kFeatureZero, {}},
    {Reading::kPerson0Subtype0, Before::kAny, Classes({124, 127, 129}), Article::kYodTry, {.fb = '2'}},
    {Reading::kPerson0Subtype0, Before::kAny, Classes({125, 126}), Article::kYodTry, {.fb = '2', .drop = 1}},
    {Reading::kPerson0Subtype0, Before::kAny, kEveryVerbClass, Article::kNoChange, {}},
    // Pronominal suffixes of person 4.
    {Reading::kPerson4LowSubtypes, Before::kAny, Classes({114, 119, 124, 129}), Article::kNoChange,
     {.fc = '2', .first = E(kHe)}},
    {Reading::kPerson4LowSubtypes, Before::kAny, Classes({115, 118, 125}), Article::kNoChange,
     {.fc = '2', .secondRecord = true}},
    {Reading::kPerson4LowSubtypes, Before::kAny, kEveryVerbClass, Article::kNoChange, {.none = true, .fc = '2'}},
    {Reading::kPerson4HighSubtypes, Before::kAny, Classes({113, 123}), Article::kNoChange,
     {.fc = '2', .first = E(kYodHe), .hasSecond = true, .second = E(kYodHe), .secondDrop = 1, .recordEnding = E(kYodHe)}},
    {Reading::kPerson4HighSubtypes, Before::kAny, Classes({114, 124}), Article::kNoChange,
     {.fc = '2', .first = E(kHe), .hasSecond = true, .second = E(kHe), .recordEnding = E(kHe)}},
    {Reading::kPerson4HighSubtypes, Before::kAny, Classes({118}), Article::kNoChange,
     {.fc = '2', .first = E(kYodYodHe), .drop = 1, .hasSecond = true, .second = E(kYodHe), .secondDrop = 1,
      .recordEnding = E(kYodYodHe)}},
    {Reading::kPerson4HighSubtypes, Before::kAny, kEveryVerbClass, Article::kNoChange,
     {.none = true, .fc = '2', .second = E(kYodHe), .secondDrop = 1, .recordEnding = E(kYodHe)}},
};

bool BeforeMatches(Before before, const HeContext& c) {
    const uint8_t letter = LetterBeforeSuffix(c);
    switch (before) {
        case Before::kAny: return true;
        case Before::kYod: return letter == kHeYod;
        case Before::kOther: return letter != kHeYod;
        case Before::kOtherAfterYodOrVav: {
            const uint8_t earlier = LetterBeforeSuffix(c, 2);
            return letter != kHeYod && (earlier == kHeYod || earlier == kHeVav);
        }
    }
    return false;
}

// The rows of each reading: from the first of them to the last (the first
// match wins, so the rows outside make no difference).
constexpr size_t kVerbCaseCount = sizeof kVerbCases / sizeof kVerbCases[0];
constexpr size_t kReadingCount = static_cast<size_t>(Reading::kPerson4HighSubtypes) + 1;
constexpr struct ReadingRows {
    size_t first[kReadingCount] = {};
    size_t end[kReadingCount] = {};
} kReadingRows = [] {
    ReadingRows t{};
    for (size_t r = 0; r < kReadingCount; ++r) t.first[r] = kVerbCaseCount;
    for (size_t i = 0; i < kVerbCaseCount; ++i) {
        const size_t r = static_cast<size_t>(kVerbCases[i].reading);
        if (t.first[r] == kVerbCaseCount) t.first[r] = i;
        t.end[r] = i + 1;
    }
    return t;
}();

VerbCase CaseOf(const HeContext& c) {
    const Reading reading = ReadingOf(c.lookup.suffix);
    const unsigned cls = c.entry.classCode;
    const bool article = c.lookup.suffix.article == 1;
    const size_t r = static_cast<size_t>(reading);
    for (size_t i = kReadingRows.first[r]; i < kReadingRows.end[r]; ++i) {
        const VerbCaseRow& row = kVerbCases[i];
        if (row.reading != reading || !HasClass(row.classes, cls) || !BeforeMatches(row.before, c)) continue;
        VerbCase v = row.v;
        switch (row.article) {
            case Article::kNoChange: break;
            case Article::kFeatureZero:
                if (article) v.fa = '0';
                break;
            case Article::kFeatureTwo:
                if (article) v.fa = '2';
                else v.first = kEmpty;
                break;
            case Article::kYodTry:
            case Article::kYodTryBothTwo:
                if (article) {
                    v.first = E(kYod);
                    v.fa = '2';
                    if (row.article == Article::kYodTryBothTwo) v.fb = '2';
                }
                break;
        }
        return v;
    }
    return VerbCase{.none = true};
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
    const uint8_t fa = !InRange(cls, kArticleZeroClasses) || c.lookup.suffix.article == 0 ? '1' : '0';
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
