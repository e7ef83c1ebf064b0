// The dictionary builder of the tests (dict_builder.h): writes compiled
// dictionaries in the layout described in dict/dict_format.h, step by step
// the inverse of the loader and of the word-list reader (dict/word_list.h).
#include "tools/dict_builder.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>

#include "base/bytes.h"
#include "dict/dict_format.h"

namespace nlp::tools {

namespace {

// Turns a recipe of words, inflected forms and settings into the bytes of a compiled dictionary.
// Codes maps spellings to one-byte letter codes; Writer sorts the words, packs them as nibbles
// into fixed-size blocks, and only then writes the tables and header that point at those blocks. A
// form that an ending list cannot carry, or that would keep a block from ending, becomes a word of
// its own, and the layout may start over for that. Optional sections and the secondary dictionary
// are appended as whole blocks afterwards, with their block numbers patched into the finished
// header.
constexpr uint8_t kLowerA = 1;
constexpr uint8_t kCapitalOffset = 128;
constexpr uint8_t kApostrophe = 27;
constexpr uint8_t kSeparator = 28;
constexpr uint8_t kDigitZero = 64;
// A nibble of 15 means "add 15 and read on", so a single nibble holds 0 to 14 by itself.
constexpr uint8_t kNibbleExtend = 15;
// The three low bits of a head nibble hold 0 to 6; 7 says that the rest of the value follows in
// further nibbles.
constexpr uint8_t kSmallExtended = 7;
// The top bit of an entry's first head nibble. kLiteralFlag is the same bit in the second head
// nibble, so the two never meet.
constexpr uint8_t kListFlag = 0x08;
constexpr uint8_t kLiteralFlag = 0x08;
constexpr uint8_t kClosingCode = 0xFF;
constexpr uint8_t kShortWordTableEnd = 0xFF;
// Offsets in the header count from the start of the file, and the tables begin right behind the
// notice.
constexpr size_t kTablesStart = kDictNoticeOffset + kDictNoticeLength;

using Codes_t = std::vector<uint8_t>;

// Lower-case letters with a capital at code + 128 (the letter-code design).
bool HasCapital(unsigned code) {
    // One set of ranges serves all scripts. Code 99 counts as having a capital because of the
    // Cyrillic т, although the Greek ς of the same code has none; 57 and 58 (ÿ and ß) are left
    // out.
    return (code >= 1 && code <= 26) || (code >= 29 && code <= 56) || (code >= 59 && code <= 61) ||
           (code >= 81 && code <= 111) || (code >= 119 && code <= 125);
}

uint8_t Fold(uint8_t code) {
    // 129 (A) folds to 1 (a). A code whose lower half has no capital, such as 185 = 57 + 128,
    // comes back unchanged.
    return code > kCapitalOffset && HasCapital(code - kCapitalOffset) ? static_cast<uint8_t>(code - kCapitalOffset)
                                                                      : code;
}

// The Latin letters of codes 29-61 in UTF-8, in code order.
constexpr const char* kLatinLetters[] = {"á", "é", "í", "ó", "ú", "ý", "à", "è", "ì", "ò", "ù",
                                         "â", "ê", "î", "ô", "û", "ä", "ë", "ï", "ö", "ü", "ç",
                                         "ñ", "ã", "õ", "œ", "å", "æ", "ÿ", "ß", "ø", "ð", "þ"};
// The empty strings hold the places of ÿ and ß, so that the same index means the same letter in
// both arrays. Code that matches against them must skip the empty ones.
constexpr const char* kLatinCapitals[] = {"Á", "É", "Í", "Ó", "Ú", "Ý", "À", "È", "Ì", "Ò", "Ù",
                                          "Â", "Ê", "Î", "Ô", "Û", "Ä", "Ë", "Ï", "Ö", "Ü", "Ç",
                                          "Ñ", "Ã", "Õ", "Œ", "Å", "Æ", "",  "",  "Ø", "Ð", "Þ"};
constexpr uint8_t kFirstLatin = 29;

// A letter of a script by its code, in UTF-8, with its capital at code +
// 128 ("" where there is none).
struct ScriptLetter {
    uint8_t code = 0;
    const char* lower = nullptr;
    const char* capital = nullptr;
};
// The Greek letters by code (81-111 and 120-124).
constexpr ScriptLetter kGreekLetters[] = {
    {81, "α", "Α"}, {82, "β", "Β"}, {83, "γ", "Γ"}, {84, "δ", "Δ"}, {85, "ε", "Ε"}, {86, "ζ", "Ζ"},
    {87, "η", "Η"}, {88, "θ", "Θ"}, {89, "ι", "Ι"}, {90, "κ", "Κ"}, {91, "λ", "Λ"}, {92, "μ", "Μ"},
    {93, "ν", "Ν"}, {94, "ξ", "Ξ"}, {95, "ο", "Ο"}, {96, "π", "Π"}, {97, "ρ", "Ρ"}, {98, "σ", "Σ"},
    {99, "ς", ""}, {100, "τ", "Τ"}, {101, "υ", "Υ"}, {102, "φ", "Φ"}, {103, "χ", "Χ"}, {104, "ψ", "Ψ"},
    {105, "ω", "Ω"}, {106, "ά", "Ά"}, {107, "έ", "Έ"}, {108, "ή", "Ή"}, {109, "ί", "Ί"}, {110, "ϊ", "Ϊ"},
    {111, "ό", "Ό"}, {120, "ΐ", ""}, {121, "ύ", "Ύ"}, {122, "ϋ", "Ϋ"}, {123, "ΰ", ""}, {124, "ώ", "Ώ"},
};

// The Cyrillic letters by code (81-111 and 120-125), with their capitals
// at code + 128. They share their codes with the Greek letters: a recipe
// names the script its words are written in.
constexpr ScriptLetter kCyrillicLetters[] = {
    {81, "а", "А"}, {82, "б", "Б"}, {83, "в", "В"}, {84, "г", "Г"}, {85, "д", "Д"}, {86, "е", "Е"},
    {87, "ж", "Ж"}, {88, "з", "З"}, {89, "и", "И"}, {90, "й", "Й"}, {91, "к", "К"}, {92, "л", "Л"},
    {93, "м", "М"}, {94, "н", "Н"}, {95, "о", "О"}, {96, "п", "П"}, {97, "р", "Р"}, {98, "с", "С"},
    {99, "т", "Т"}, {100, "у", "У"}, {101, "ф", "Ф"}, {102, "х", "Х"}, {103, "ц", "Ц"}, {104, "ч", "Ч"},
    {105, "ш", "Ш"}, {106, "щ", "Щ"}, {107, "ъ", "Ъ"}, {108, "ы", "Ы"}, {109, "ь", "Ь"}, {110, "э", "Э"},
    {111, "ю", "Ю"}, {120, "я", "Я"}, {121, "ё", "Ё"}, {122, "є", "Є"}, {123, "і", "І"}, {124, "ї", "Ї"},
    {125, "ґ", "Ґ"},
};

std::span<const ScriptLetter> Letters(Script script) {
    // Every script other than Cyrillic gets the Greek letters, so Latin text may also hold Greek
    // ones.
    if (script == Script::kCyrillic) return kCyrillicLetters;
    return kGreekLetters;
}

// Folding replaces code for code, so a folded word keeps its length and can be compared position
// by position with the original.
Codes_t FoldAll(const Codes_t& codes) {
    Codes_t folded(codes);
    for (uint8_t& c : folded) c = Fold(c);
    return folded;
}

size_t CommonPrefix(const Codes_t& a, const Codes_t& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

uint8_t Ebcdic(char c) {
    // EBCDIC digits run from 0xF0 to 0xF9, so '7' becomes 0xF7. A character outside digits, slash,
    // hyphen and space is refused.
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(0xF0 + (c - '0'));
    if (c == '/') return 0x61;
    if (c == '-') return 0x60;
    if (c == ' ') return 0x40;
    throw std::invalid_argument("date character");
}

// An ending record: operation and the codes appended.
struct Ending {
    uint8_t operation = 0;
    Codes_t added;
    // Gives the ending maps their key order, so two equal endings share one number. It also
    // settles the order of equally frequent endings in KeepListableForms.
    bool operator<(const Ending& other) const {
        return operation != other.operation ? operation < other.operation : added < other.added;
    }
};

// The ending that turns `base` into `form`: repeat-last or remove-before-last
// where they fit, else remove-and-append (never removing 0x10 or 0x20
// characters, which the operation byte would read as the other operations).
Ending EndingFor(const Codes_t& base, const Codes_t& form) {
    const size_t n = base.size();
    if (n >= 1 && form.size() > n && std::equal(base.begin(), base.end(), form.begin()) && form[n] == base[n - 1]) {
        // "run" to "running": the form starts with the whole base and its next letter repeats the
        // n, so only "ing" is stored.
        return Ending{kOpRepeatLast, Codes_t(form.begin() + static_cast<long>(n) + 1, form.end())};
    }
    if (n >= 2 && form.size() >= n - 1 && std::equal(base.begin(), base.end() - 2, form.begin()) &&
        form[n - 2] == base[n - 1] && CommonPrefix(base, form) < n - 1) {
        // "handel" to "handle": dropping the e before the last letter leaves "handl", so only "e"
        // is stored. The prefix test leaves bases that end in a double letter to plain removal,
        // which gives the same result there.
        return Ending{kOpRemoveBeforeLast, Codes_t(form.begin() + static_cast<long>(n) - 1, form.end())};
    }
    size_t keep = CommonPrefix(base, form);
    while (n - keep == kOpRepeatLast || n - keep == kOpRemoveBeforeLast) --keep;
    return Ending{static_cast<uint8_t>(n - keep), Codes_t(form.begin() + static_cast<long>(keep), form.end())};
}

// The closing nibble is always below 15, which is how a reader finds the end: 32 is written 15,
// 15, 2, and 15 itself needs a closing zero, 15, 0.
void PutNibbleNumber(std::vector<uint8_t>& nibbles, uint32_t value) {
    while (value >= kNibbleExtend) {
        nibbles.push_back(kNibbleExtend);
        value -= kNibbleExtend;
    }
    nibbles.push_back(static_cast<uint8_t>(value));
}

// A 3-bit head value with its extension.
void PutSmall(std::vector<uint8_t>& nibbles, uint8_t flags, uint32_t value) {
    // 5 with the list flag is the one nibble 13. 9 with the flag is 15 (8 | 7) followed by 2, and
    // 7 alone is 7 followed by 0.
    if (value < kSmallExtended) {
        nibbles.push_back(static_cast<uint8_t>(flags | value));
        return;
    }
    nibbles.push_back(static_cast<uint8_t>(flags | kSmallExtended));
    PutNibbleNumber(nibbles, value - kSmallExtended);
}

// A recipe word in letter codes. folded has the length of codes, and forms and formClasses run in
// parallel, so whatever drops a form must drop its class at the same index.
struct Prepared {
    Codes_t codes;
    Codes_t folded;
    std::vector<Codes_t> forms;
    uint8_t caseClass = 0;
    uint8_t phraseValue = 0;
    std::vector<uint8_t> formClasses;  // one for each form
};

// Keeps the forms of `p` that `keep` takes; every other form becomes a
// word of its own, with its own class, in `own`.
template <class Keep>
void SplitForms(Prepared& p, Keep keep, std::vector<Prepared>& own) {
    std::vector<Codes_t> kept;
    std::vector<uint8_t> keptClasses;
    for (size_t k = 0; k < p.forms.size(); ++k) {
        // Folded before the test because the form itself is moved away in either branch, and a
        // form that leaves needs its folded codes as a word.
        Codes_t folded = FoldAll(p.forms[k]);
        if (keep(p.forms[k], folded)) {
            kept.push_back(std::move(p.forms[k]));
            keptClasses.push_back(p.formClasses[k]);
        } else {
            // The new word has no forms and phrase value 0; the phrase value of its base word does
            // not pass on to it.
            own.push_back(Prepared{std::move(p.forms[k]), std::move(folded), {}, p.formClasses[k], 0, {}});
        }
    }
    p.forms = std::move(kept);
    p.formClasses = std::move(keptClasses);
}

// Where an entry starts. The nibble counts from the start of its block, block header included, and
// entries are numbered from 1 in file order.
struct EntryPlace {
    uint32_t block = 0;  // relative to the word list
    uint32_t nibble = 0;
    uint32_t entry = 0;
};

// Builds one dictionary and is then spent, since no step resets the members. The steps depend on
// each other: the layout needs sorted words and the character table, and Assemble needs the
// finished blocks and places.
class Writer {
public:
    explicit Writer(const DictRecipe& recipe) : recipe_(recipe) {}

    BuiltDictionary Build() {
        Prepare();
        // Must come before the layout, because the table decides how many nibbles each literal
        // letter takes.
        ChooseCharTable();
        // A block that the forms of its words would have to leave becomes
        // possible when those forms are words of their own.
        for (int round = 0;; ++round) {
            // A failed layout moves at least one form out of the lists and tries again. Ending and
            // list numbers survive the retry, since they stand for contents and not for places in
            // a block.
            try {
                LayOutBlocks();
                break;
            } catch (const FormsReachOut& reach) {
                // Sixteen repairs are allowed: rounds 0 to 15 may fail and be repaired, and a
                // failure in round 16 gives up.
                if (round == kLayoutRounds) throw std::invalid_argument("the forms of the words reach past their blocks");
                OwnReachingForms(reach.from, reach.to);
                blocks_.clear();
                places_.clear();
            }
        }
        BuiltDictionary built = Assemble();
        if (recipe_.caseSection) AppendCaseSection(built);
        if (recipe_.phraseSection) {
            std::vector<uint8_t> values;
            // words_ is in file order by now, so the value at index n belongs to entry n + 1.
            for (const Prepared& p : words_) values.push_back(p.phraseValue);
            AppendPhraseSection(built, values);
        }
        if (!recipe_.secondaryWords.empty()) AppendSecondary(built);
        return built;
    }

private:
    static constexpr int kLayoutRounds = 16;
    // Words from..to-1 began a block whose words cannot all stay in it.
    struct FormsReachOut {
        // Thrown by LayOutBlocks and caught in Build. Word `to` is the one that did not fit, and
        // no word after `from` up to and including it may begin a block.
        size_t from = 0;
        size_t to = 0;
    };

    uint32_t EndingIndex(const Ending& ending) {
        // The offered number is the next free position in endingOrder_. If the ending is known,
        // emplace changes nothing and the first number stands, so a number is always the ending's
        // index in endingOrder_.
        auto [it, inserted] = endings_.emplace(ending, static_cast<uint32_t>(endingOrder_.size()));
        if (inserted) endingOrder_.push_back(ending);
        return it->second;
    }

    void Prepare() {
        for (const WordEntry& entry : recipe_.words) {
            Prepared p{Codes(entry.word, recipe_.script), {}, {}, entry.caseClass, entry.phraseValue, {}};
            // An empty word must not get further: the sorting and index steps read its first code
            // without a check.
            if (p.codes.empty() || p.codes.size() > kMaxWordCodes) throw std::invalid_argument("word length");
            p.folded = FoldAll(p.codes);
            for (const std::string& form : entry.forms) {
                Codes_t codes = Codes(form, recipe_.script);
                // ListIndex subtracts the word's length from the form's in unsigned arithmetic,
                // which would wrap for a shorter form.
                if (codes.size() < p.codes.size() || codes.size() > kMaxWordCodes) {
                    throw std::invalid_argument("a form is never shorter than its word");
                }
                p.forms.push_back(codes);
                const size_t k = p.formClasses.size();
                // Forms beyond the end of the given classes take the class of their word.
                p.formClasses.push_back(k < entry.formClasses.size() ? entry.formClasses[k] : entry.caseClass);
            }

            words_.push_back(std::move(p));
        }
        // The order matters: this may add words, the sort puts them in place, and KeepNearForms
        // then needs the sorted words for its binary search.
        KeepListableForms();
        SortWords();
        if (words_.empty()) throw std::invalid_argument("no words");
        KeepNearForms();
        for (const Prepared& p : words_) {
            // Taken after the forms were split off; a form that became a word is counted as a
            // word, so none is missed.
            longest_ = std::max(longest_, p.codes.size());
            for (const Codes_t& form : p.forms) longest_ = std::max(longest_, form.size());
        }
        // Only a dated file of the last version gets sync points, and every block then gives up
        // room for their trailer.
        dated_ = recipe_.version == kVersionLast && HeaderDated();
    }

    // An ending list names endings 0 to 255, and the lookup expands a list
    // only for a word that begins like the entry (its first K + 1 codes, or
    // the whole entry when it is shorter): the forms of the 256 most
    // frequent endings that begin so are kept in the lists (their endings
    // take the first numbers), every other form becomes a word of its own.
    void KeepListableForms() {
        std::map<Ending, size_t> uses;
        for (const Prepared& p : words_) {
            for (const Codes_t& form : p.forms) ++uses[EndingFor(p.codes, form)];
        }
        std::vector<std::pair<size_t, Ending>> ranked;
        for (const auto& [ending, n] : uses) ranked.emplace_back(n, ending);
        // Stable, so endings used equally often stay in the order of the map and the same recipe
        // gives the same numbers each time.
        std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
        // endings_ is still empty here, so the rank becomes the number: the most frequent ending
        // is 0, and the last that a list can name is 255.
        for (size_t i = 0; i < ranked.size() && i <= UINT8_MAX; ++i) EndingIndex(ranked[i].second);
        std::vector<Prepared> own;
        for (Prepared& p : words_) {
            SplitForms(
                p,
                [&](const Codes_t& form, const Codes_t& folded) {
                    // A search and not EndingIndex, which would give a number to an ending that is
                    // about to leave the lists.
                    auto it = endings_.find(EndingFor(p.codes, form));
                    // With a key length of 2, three codes must agree: "run" keeps "running" but
                    // gives up "ran". A two-letter word must match in full.
                    const size_t head = std::min<size_t>(p.folded.size(), size_t{recipe_.keyLength} + 1);
                    // Reading `head` codes of the form stays in range because a form is never
                    // shorter than its word.
                    const bool begins =
                        std::equal(p.folded.begin(), p.folded.begin() + static_cast<long>(head), folded.begin());
                    return it != endings_.end() && it->second <= UINT8_MAX && begins;
                },
                own);
        }
        // Added after the loop, because growing words_ inside it could move the words the loop
        // refers to.
        for (Prepared& p : own) words_.push_back(std::move(p));
    }

    // Orders the words by their folded codes, then their codes (a word with
    // an ending list before the same word without), once each, and marks
    // where blocks may begin.
    // With a case section, spellings that fold alike come capitals first: the
    // lookup takes the first entry the case rules match, and a capitalised
    // word is then its own entry before a lower-case one of another class
    // (Haus, a word, before haus, a part of compounds).
    void SortWords() {
        const bool capitalsFirst = recipe_.caseSection;
        std::sort(words_.begin(), words_.end(), [capitalsFirst](const Prepared& a, const Prepared& b) {
            if (a.folded != b.folded) return a.folded < b.folded;
            // A capital's code is 128 higher, so the greater codes come first to put "Haus" ahead
            // of "haus".
            if (a.codes != b.codes) return capitalsFirst ? a.codes > b.codes : a.codes < b.codes;
            // std::unique keeps the first of equal words, so the spelling with the most forms
            // survives. The forms, class and phrase value of the dropped ones are lost, not
            // merged.
            return a.forms.size() > b.forms.size();
        });
        // Equality is by exact codes, not folded ones: "Haus" and "haus" both stay as entries.
        words_.erase(std::unique(words_.begin(), words_.end(),
                                 [](const Prepared& a, const Prepared& b) { return a.codes == b.codes; }),
                     words_.end());
        // The marks go by index into words_, so every new sort has to renew them.
        MarkSafeBoundaries();
    }

    // A form that sorts after more words than half a block holds would keep
    // blocks from ending between them: it becomes a word of its own.
    void KeepNearForms() {
        // With 512-byte blocks the reach is 42 words; very small blocks still allow 1.
        const size_t reach = std::max<size_t>(1, recipe_.blockSize / 12);
        // A copy of the sorted folded words, so the binary search does not depend on the words
        // being split in the loop.
        std::vector<Codes_t> folded;
        folded.reserve(words_.size());
        for (const Prepared& p : words_) folded.push_back(p.folded);
        bool moved = false;
        std::vector<Prepared> own;
        for (size_t i = 0; i < words_.size(); ++i) {
            const size_t before = words_[i].forms.size();
            SplitForms(
                words_[i],
                [&](const Codes_t&, const Codes_t& f) {
                    // The position found is the number of words that sort before the form. For
                    // word 10 and a reach of 42 it may be at most 53, which leaves words 11 to 52
                    // between the two.
                    const size_t at =
                        static_cast<size_t>(std::lower_bound(folded.begin(), folded.end(), f) - folded.begin());
                    return at <= i + 1 + reach;
                },
                own);
            // SplitForms can only take forms away, so a changed count means that some became words
            // and the order must be renewed.
            moved = moved || words_[i].forms.size() != before;
        }
        if (!moved) return;
        for (Prepared& p : own) words_.push_back(std::move(p));
        SortWords();
    }

    // The forms of words from..to-1 that sort at or after word `to` become
    // words of their own.
    void OwnReachingForms(size_t from, size_t to) {
        // Word `to` failed the boundary test because of a form in this range, so at least one form
        // moves out and each retry makes progress.
        const Codes_t limit = words_[to].folded;
        std::vector<Prepared> own;
        for (size_t i = from; i < to; ++i) {
            SplitForms(words_[i], [&](const Codes_t&, const Codes_t& f) { return f < limit; }, own);
        }
        for (Prepared& p : own) words_.push_back(std::move(p));
        SortWords();
    }

    // Where a block or a sync point may begin: not before a word that sorts
    // at or before a form of an earlier word of its first code (the search
    // would start past that word and miss the form). Also remembers, for
    // each word, the greatest form before it, for the block keys.
    void MarkSafeBoundaries() {
        safe_.assign(words_.size(), true);
        greatestBefore_.assign(words_.size(), Codes_t{});
        Codes_t greatest;
        for (size_t i = 0; i < words_.size(); ++i) {
            const Prepared& p = words_[i];
            // The greatest form starts afresh with each first code, since entries are searched
            // from the index record of their first code.
            if (i > 0 && p.folded[0] != words_[i - 1].folded[0]) greatest.clear();
            // If "run" lists "running", then "rune" and "runner" sort before that form and may not
            // begin a block, while "rural" may. A word equal to the greatest form is unsafe too.
            safe_[i] = greatest.empty() || greatest < p.folded;
            // Stored before the word's own forms are added, so it speaks of earlier words only.
            greatestBefore_[i] = greatest;
            for (const Codes_t& form : p.forms) greatest = std::max(greatest, FoldAll(form));
        }
    }

    bool HeaderDated() const {
        // Writes the date into a scratch header and asks the format's own test, so builder and
        // loader cannot disagree on what counts as dated.
        uint8_t header[kDictHeaderSize] = {};
        WriteDate(header);
        return DicHeaderIsDated(header);
    }

    void WriteDate(uint8_t* header) const {
        // Checked before the loop, which reads exactly that many characters. Ebcdic refuses
        // characters it does not know.
        if (recipe_.date.size() != kDictDateLength) throw std::invalid_argument("date of 8 characters");
        for (size_t i = 0; i < kDictDateLength; ++i) header[hdr::kDate + i] = Ebcdic(recipe_.date[i]);
    }

    void ChooseCharTable() {
        // Counts the letters of the words alone, as those are what entries spell out. The ranking
        // is made once; a letter that only a form moved later brings in can still be written with
        // PutLiteral's long code.
        std::map<uint8_t, size_t> frequency;
        for (const Prepared& p : words_) {
            for (uint8_t c : p.codes) ++frequency[c];
        }
        std::vector<std::pair<size_t, uint8_t>> ranked;
        for (auto [code, n] : frequency) ranked.emplace_back(n, code);
        std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
        // The first 15 places cost one nibble per letter and the others two, so the most frequent
        // letters come first. Places left over stay 0, a code that Codes never gives.
        for (size_t i = 0; i < ranked.size() && i < kCharTableSize; ++i) charTable_[i] = ranked[i].second;
    }

    // Place 3 is the nibble 3, and place 17 is 15, 2. A code outside the table, say 0x9A, is 15,
    // 15, 9, 10. For the second 15 to be unmistakable, the table may not hold more than 30 codes.
    void PutLiteral(std::vector<uint8_t>& nibbles, uint8_t code) const {
        for (size_t i = 0; i < kCharTableSize; ++i) {
            if (charTable_[i] != code) continue;
            if (i < kNibbleExtend) {
                nibbles.push_back(static_cast<uint8_t>(i));
            } else {
                nibbles.push_back(kNibbleExtend);
                nibbles.push_back(static_cast<uint8_t>(i - kNibbleExtend));
            }
            return;
        }
        nibbles.push_back(kNibbleExtend);
        nibbles.push_back(kNibbleExtend);
        nibbles.push_back(static_cast<uint8_t>(code >> 4));
        nibbles.push_back(static_cast<uint8_t>(code & 0x0F));
    }

    // The ending list of an entry, as an index into the lists.
    uint32_t ListIndex(const Prepared& p) {
        std::vector<uint8_t> list;
        // Starts at the greatest length a word may have, so the first form always lowers it.
        size_t shortest = kMaxWordCodes;
        size_t longest = 0;
        for (const Codes_t& form : p.forms) {
            const uint32_t ending = EndingIndex(EndingFor(p.codes, form));
            // KeepListableForms gave the endings of listed forms their numbers first; the endings
            // that entries add during the layout come after them and may pass 255.
            if (ending > UINT8_MAX) throw std::invalid_argument("an ending list names endings 0 to 255 only");
            list.push_back(static_cast<uint8_t>(ending));
            shortest = std::min(shortest, form.size() - p.codes.size());
            longest = std::max(longest, form.size() - p.codes.size());
        }
        // A list record is the count, the fewest and the most letters a form adds, then the ending
        // numbers. "run" with "runs" and "running" starts with 2, 1, 4.
        std::vector<uint8_t> record = {static_cast<uint8_t>(list.size()), static_cast<uint8_t>(shortest),
                                       static_cast<uint8_t>(longest)};
        record.insert(record.end(), list.begin(), list.end());
        // Words with the same endings in the same order share one list record.
        auto [it, inserted] = lists_.emplace(record, static_cast<uint32_t>(listOrder_.size()));
        if (inserted) listOrder_.push_back(record);
        return it->second;
    }

    std::vector<uint8_t> EncodeEntry(const Prepared& p, const Codes_t& previous, uint32_t keep) {
        std::vector<uint8_t> nibbles;
        // The list number is settled first because its flag goes into the very first nibble, while
        // the number itself follows the two head values.
        const bool hasList = !p.forms.empty();
        const uint32_t list = hasList ? ListIndex(p) : 0;
        if (recipe_.endingEntries && keep > 0) {
            // keep takes up to two more codes of the previous word, which the
            // ending removes again before appending the rest of the word
            uint32_t taken = std::min<uint32_t>(keep + 2, static_cast<uint32_t>(previous.size()));
            Codes_t base(previous.begin(), previous.begin() + taken);
            // After "house", "hound" keeps 3 letters: the head value takes 5, and the ending
            // removes 2 and adds "nd". At most 2 letters are removed, so the operation byte stays
            // clear of the repeat and remove-before-last codes.
            Ending ending{static_cast<uint8_t>(taken - keep), Codes_t(p.codes.begin() + keep, p.codes.end())};
            PutSmall(nibbles, hasList ? kListFlag : 0, taken);
            PutSmall(nibbles, 0, EndingIndex(ending));
        } else {
            PutSmall(nibbles, hasList ? kListFlag : 0, keep);
            // After "house", "hound" is written 3, then 10 (the literal flag and 2 letters), then
            // the letters n and d.
            PutSmall(nibbles, kLiteralFlag, static_cast<uint32_t>(p.codes.size() - keep));
        }
        if (hasList) PutNibbleNumber(nibbles, list);
        // A word that keeps nothing always spells itself out, even in ending style, so a reader
        // can start at it without a previous word.
        if (!recipe_.endingEntries || keep == 0) {
            for (size_t i = keep; i < p.codes.size(); ++i) PutLiteral(nibbles, p.codes[i]);
        }
        return nibbles;
    }

    // A block being filled. nibbles leaves out the block's header, so positions in the file are
    // kFirstEntryNibble further on; a sync pair holds such a position and the entry's distance
    // from firstEntry.
    struct Block {
        std::vector<uint8_t> nibbles;
        uint32_t firstEntry = 0;
        std::vector<std::pair<uint32_t, uint32_t>> sync;  // nibble, delta
        size_t firstWord = 0;
        size_t lastWord = 0;
    };

    void LayOutBlocks() {
        const uint32_t reserved = 1 + (dated_ ? static_cast<uint32_t>(kSyncTrailerSize) : 0);
        if (recipe_.blockSize <= reserved + 4) throw std::invalid_argument("block size");
        // Counted in nibbles: an undated block of 512 bytes gives 2 * 511 = 1022.
        const uint32_t usable = 2u * (recipe_.blockSize - reserved);
        uint32_t entry = 1;
        Codes_t previous;
        Block block;
        uint32_t sinceSync = 0;
        for (size_t i = 0; i < words_.size(); ++i) {
            // A word that does not fit closes the block and is tried again in an empty one.
            // Setting attempt to -1 makes the loop start over at 0 with whatever word i then
            // names.
            for (int attempt = 0; attempt < 2; ++attempt) {
                const Prepared& p = words_[i];  // i moves back when a block ends at an earlier word
                const bool first = block.nibbles.empty();
                // A sync point waits until enough entries have passed and the word is a safe
                // boundary, and is left out once the trailer is full.
                const bool sync = !first && dated_ && recipe_.syncEvery > 0 && sinceSync >= recipe_.syncEvery &&
                                  block.sync.size() < kSyncTriples && safe_[i];
                // Readers may enter at a block's first word or at a sync point, so those keep
                // nothing. That also makes an outdated `previous` harmless after a block has been
                // cut back.
                const uint32_t keep = (first || sync) ? 0 : static_cast<uint32_t>(CommonPrefix(previous, p.codes));
                std::vector<uint8_t> nibbles = EncodeEntry(p, previous, keep);
                const uint32_t start = static_cast<uint32_t>(kFirstEntryNibble + block.nibbles.size());
                // The 2 are the nibbles that BlockBytes adds to mark the end of the entries.
                if (start + nibbles.size() + 2 > usable) {
                    if (first) throw std::invalid_argument("an entry does not fit a block");
                    // The block ends before the last word that may begin one.
                    size_t cut = i;
                    while (cut > block.firstWord && !safe_[cut]) --cut;
                    // No word after the first may begin a block, so cutting here would hide a
                    // listed form from the search. Build splits such forms off and lays out again.
                    if (cut == block.firstWord) throw FormsReachOut{block.firstWord, i};
                    if (cut < i) {  // the words from the cut on go to the next block
                        // Undoes the words from the cut on: their nibbles, sync points, places and
                        // entry numbers all go back, so that these words are encoded again as if
                        // never seen.
                        const uint32_t cutEntry = places_[cut].entry;
                        block.nibbles.resize(places_[cut].nibble - kFirstEntryNibble);
                        while (!block.sync.empty() && block.firstEntry + block.sync.back().second >= cutEntry) {
                            block.sync.pop_back();
                        }
                        block.lastWord = cut - 1;
                        places_.resize(cut);
                        entry = cutEntry;
                    }
                    blocks_.push_back(block);
                    block = Block{};
                    sinceSync = 0;
                    // The word at the cut becomes the first of the new block and is encoded again,
                    // since it can no longer lean on the word before it.
                    i = cut;
                    attempt = -1;
                    continue;
                }
                if (first) {
                    block.firstEntry = entry;
                    block.firstWord = i;
                }
                if (sync) {
                    // The distance is stored and not the entry number, because the trailer has
                    // only 12 bits for it.
                    block.sync.emplace_back(start, entry - block.firstEntry);
                    sinceSync = 0;
                }
                // One place per word, at the word's own index; the cut above relies on that when
                // it shortens the list.
                places_.push_back(EntryPlace{static_cast<uint32_t>(blocks_.size()), start, entry});
                block.nibbles.insert(block.nibbles.end(), nibbles.begin(), nibbles.end());
                block.lastWord = i;
                break;
            }
            previous = words_[i].codes;
            ++entry;
            ++sinceSync;
        }
        // The last block is still open when the words run out. It is never empty, as Prepare
        // refuses a recipe without words.
        blocks_.push_back(block);
        // One past the last entry number, for the closing index record.
        nextEntry_ = entry;
    }

    std::vector<uint8_t> BlockBytes(const Block& block) const {
        std::vector<uint8_t> bytes(recipe_.blockSize, 0);
        put24be(bytes.data(), block.firstEntry);
        std::vector<uint8_t> nibbles = block.nibbles;
        // No entry can look like 0, 0: one that keeps nothing always has the literal flag in its
        // second head value.
        nibbles.push_back(0);  // keep 0, count 0: the entries end
        nibbles.push_back(0);
        for (size_t i = 0; i < nibbles.size(); ++i) {
            size_t at = kFirstEntryNibble + i;
            // Even positions take the high half of a byte. The bytes start at zero, so or-ing the
            // two halves in is enough.
            bytes[at / 2] |= static_cast<uint8_t>(at % 2 == 0 ? nibbles[i] << 4 : nibbles[i]);
        }
        for (size_t t = 0; t < block.sync.size(); ++t) {
            // The triples grow backwards from the end of the block, so the first sync point takes
            // the last three bytes.
            uint8_t* p = bytes.data() + recipe_.blockSize - 3 * (t + 1);
            auto [nibble, delta] = block.sync[t];
            // Two 12-bit numbers share three bytes: a distance of 0x123 and a nibble of 0x245
            // become 0x12, 0x32, 0x45.
            p[0] = static_cast<uint8_t>(delta >> 4);
            p[1] = static_cast<uint8_t>((delta & 0x0F) << 4 | (nibble >> 8));
            p[2] = static_cast<uint8_t>(nibble);
        }
        return bytes;
    }

    Codes_t KeyCodes(size_t word) const { return KeyCodesOf(words_[word].folded); }

    // Holds the first code and keyLength more, padded with zeros. The first code is left out of
    // the file but kept here, so that keys of words with different first letters never compare
    // equal.
    Codes_t KeyCodesOf(const Codes_t& folded) const {
        Codes_t key(recipe_.keyLength + 1, 0);
        for (size_t i = 0; i <= recipe_.keyLength && i < folded.size(); ++i) key[i] = folded[i];
        return key;
    }

    BuiltDictionary Assemble() {
        const uint16_t bs = recipe_.blockSize;
        // The tables, in this order after the notice.
        std::vector<uint8_t> tables;
        // Gives file offsets while the tables still stand in a vector of their own. Writing back
        // into that vector therefore subtracts kTablesStart.
        auto offset = [&]() { return kTablesStart + tables.size(); };
        const size_t charTable = offset();
        tables.insert(tables.end(), charTable_, charTable_ + kCharTableSize);
        const size_t alphabetMap = offset();
        for (int c = 0; c < 256; ++c) tables.push_back(static_cast<uint8_t>(c));

        // First-character index: one record per first code (and the closing record when asked for).
        std::vector<std::pair<uint8_t, EntryPlace>> records;
        for (size_t i = 0; i < words_.size(); ++i) {
            // The words are sorted by folded codes, so each first code forms one run and gets one
            // record, for the run's first entry.
            if (i == 0 || words_[i].folded[0] != words_[i - 1].folded[0]) {
                records.emplace_back(words_[i].folded[0], places_[i]);
            }
        }
        if (recipe_.closingRecord) {
            // Points one block past the last and at the next free entry number, which bounds the
            // run of the last real first code.
            records.emplace_back(kClosingCode,
                                 EntryPlace{static_cast<uint32_t>(blocks_.size()), kFirstEntryNibble, nextEntry_});
        }
        const size_t index = offset();
        // Only the room is reserved. The records hold block numbers in the file, and those are
        // known once the size of all tables is.
        tables.resize(tables.size() + records.size() * kIndexRecordSize);

        const size_t blockKeys = offset();
        for (size_t b = 0; b < blocks_.size(); ++b) {
            Codes_t key = KeyCodes(blocks_[b].firstWord);
            std::vector<uint8_t> bytes(key.begin() + 1, key.end());
            // The run goes on from the block before when its last word, or
            // a form of an earlier word, shares the key's codes.
            const size_t firstWord = blocks_[b].firstWord;
            const bool run = b > 0 && (KeyCodes(blocks_[b - 1].lastWord) == key ||
                                       KeyCodesOf(greatestBefore_[firstWord]) == key);
            // Folded codes stay below 128, so the top bit of the first key byte is free to mark a
            // continued run. With a key length of 0 there is no byte to mark.
            if (run && !bytes.empty()) bytes[0] |= 0x80;
            tables.insert(tables.end(), bytes.begin(), bytes.end());
        }

        const size_t endingTable = offset();
        // Room for a 16-bit offset per record. Each is filled in just before its record is added,
        // and the address is worked out anew each time because the growing vector may move.
        tables.resize(tables.size() + 2 * endingOrder_.size());
        const size_t endingLists = offset();
        tables.resize(tables.size() + 2 * listOrder_.size());
        for (size_t e = 0; e < endingOrder_.size(); ++e) {
            put16be(tables.data() + (endingTable - kTablesStart) + 2 * e, static_cast<uint16_t>(offset()));
            tables.push_back(static_cast<uint8_t>(endingOrder_[e].added.size()));
            tables.push_back(endingOrder_[e].operation);
            tables.insert(tables.end(), endingOrder_[e].added.begin(), endingOrder_[e].added.end());
        }
        for (size_t l = 0; l < listOrder_.size(); ++l) {
            put16be(tables.data() + (endingLists - kTablesStart) + 2 * l, static_cast<uint16_t>(offset()));
            tables.insert(tables.end(), listOrder_[l].begin(), listOrder_[l].end());
        }

        size_t shortWords = 0;
        size_t width = recipe_.shortWordWidth;
        if (!recipe_.shortWords.empty()) {
            std::vector<Codes_t> shorts;
            for (const std::string& w : recipe_.shortWords) shorts.push_back(Codes(w, recipe_.script));
            // ascending, so that the lookup halves each bucket of a first code
            std::sort(shorts.begin(), shorts.end());
            // A width of 0 in the recipe asks for the length of the longest short word.
            if (width == 0) {
                for (const Codes_t& w : shorts) width = std::max(width, w.size());
            }
            shortWords = offset();
            for (const Codes_t& w : shorts) {
                if (w.size() > width) throw std::invalid_argument("a short word longer than the width");
                tables.insert(tables.end(), w.begin(), w.end());
                // The last version ends each word with a zero and the table with 0xFF; the others
                // pad each word to the width, so 2 codes in a width of 4 get 2 zeros.
                if (recipe_.version == kVersionLast) {
                    tables.push_back(0);
                } else {
                    tables.resize(tables.size() + (width - std::min(width, w.size())));
                }
            }
            if (recipe_.version == kVersionLast) tables.push_back(kShortWordTableEnd);
        }
        // First-letter alternates: {code, three alternatives} per record.
        const size_t alternates = offset();
        // Records have a fixed size, so unused alternatives are filled with 0.
        for (const std::string& spelled : recipe_.firstLetterAlternates) {
            const Codes_t codes = Codes(spelled, recipe_.script);
            if (codes.empty() || codes.size() > kAlternateRecordSize) {
                throw std::invalid_argument("a first-letter alternate holds 2 to 4 letters");
            }
            for (size_t k = 0; k < kAlternateRecordSize; ++k) tables.push_back(k < codes.size() ? codes[k] : 0);
        }
        // The offsets taken above all lie at or before this end, so one check covers their casts
        // to 16 bits.
        if (offset() > UINT16_MAX) throw std::invalid_argument("tables beyond 64 KiB");

        // Rounded up to whole blocks: 1300 bytes of header, notice and tables take 3 blocks of
        // 512.
        const uint16_t headerBlocks = static_cast<uint16_t>((offset() + bs - 1) / bs);
        for (size_t r = 0; r < records.size(); ++r) {
            uint8_t* p = tables.data() + (index - kTablesStart) + r * kIndexRecordSize;
            p[0] = records[r].first;
            // Places count blocks from the start of the word list, so the header's blocks are
            // added to give a block of the file.
            put16be(p + 1, static_cast<uint16_t>(headerBlocks + records[r].second.block));
            put16be(p + 3, static_cast<uint16_t>(records[r].second.nibble));
            put24be(p + 5, records[r].second.entry);
        }

        BuiltDictionary built;
        built.blockSize = bs;
        built.headerBlocks = headerBlocks;
        built.wordListBlocks = static_cast<uint32_t>(blocks_.size());
        for (const Prepared& p : words_) {
            built.fileOrder.push_back(Spelling(p.codes.data(), p.codes.size(), recipe_.script));
        }
        std::vector<uint8_t>& out = built.bytes;
        out.assign(size_t{headerBlocks} * bs, 0);
        std::copy(kDictRightsNotice, kDictRightsNotice + kDictNoticeLength, out.begin() + kDictNoticeOffset);
        std::copy(tables.begin(), tables.end(), out.begin() + kTablesStart);
        for (const Block& block : blocks_) {
            std::vector<uint8_t> bytes = BlockBytes(block);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }

        // Taken after the last insertion into the bytes, which could have moved them.
        uint8_t* h = out.data();
        h[hdr::kKind] = recipe_.kind;
        h[hdr::kMarker] = recipe_.marker;
        h[hdr::kVersion] = recipe_.version;
        h[hdr::kLanguageIndex] = recipe_.languageIndex;
        put32be(h + hdr::kExportMark, 1);
        put16be(h + hdr::kLongestWord, static_cast<uint16_t>(longest_));
        put16be(h + hdr::kBlockSize, bs);
        put16be(h + hdr::kHeaderBlocks, headerBlocks);
        put16be(h + hdr::kCharTable, static_cast<uint16_t>(charTable));
        put16be(h + hdr::kAlphabetMap, static_cast<uint16_t>(alphabetMap));
        put16be(h + hdr::kIndex, static_cast<uint16_t>(index));
        put16be(h + hdr::kIndexCount, static_cast<uint16_t>(records.size()));
        put16be(h + hdr::kBlockKeys, static_cast<uint16_t>(blockKeys));
        put16be(h + hdr::kKeyLength, recipe_.keyLength);
        // An empty table is given as offset 0, and the same goes for the ending lists and the
        // short words.
        put16be(h + hdr::kEndingTable, endingOrder_.empty() ? 0 : static_cast<uint16_t>(endingTable));
        put16be(h + hdr::kEndingLists, listOrder_.empty() ? 0 : static_cast<uint16_t>(endingLists));
        put16be(h + hdr::kShortWords, static_cast<uint16_t>(shortWords));
        put16be(h + hdr::kShortWordCount, static_cast<uint16_t>(recipe_.shortWords.size()));
        put16be(h + hdr::kShortWordWidth, static_cast<uint16_t>(width));
        if (!recipe_.firstLetterAlternates.empty()) {
            put16be(h + hdr::kAlternates, static_cast<uint16_t>(alternates));
            put16be(h + hdr::kAlternateCount, static_cast<uint16_t>(recipe_.firstLetterAlternates.size()));
        }
        WriteDate(h);
        return built;
    }

    // Section 0: a table block, then the class codes of the entries in file
    // order, as many to a data block as fit with its sub-index marks.
    void AppendCaseSection(BuiltDictionary& built) const {
        const size_t bs = recipe_.blockSize;
        const size_t every = recipe_.caseMarkEvery;
        std::vector<std::vector<uint8_t>> data;
        std::vector<uint32_t> firsts;
        for (size_t i = 0; i < words_.size();) {
            // A mark stands for each full step that still has an entry behind it: with a step of
            // 100, 100 entries need none and 101 need one.
            auto marks = [&](size_t n) { return every == 0 || n == 0 ? size_t{0} : (n - 1) / every; };
            // Takes one more entry as long as the count byte, the marks and the packed codes fit.
            // A 64-byte block without marks holds 126 codes in its 63 remaining bytes.
            size_t n = 1;
            while (i + n < words_.size() && 1 + kCaseMarkSize * marks(n + 1) + (n + 2) / 2 <= bs) ++n;
            const size_t m = marks(n);
            if (1 + kCaseMarkSize * m + (n + 1) / 2 > bs) throw std::invalid_argument("case block size");
            std::vector<uint8_t> block(bs, 0);
            block[0] = static_cast<uint8_t>(m);
            // Counted in nibbles from the start of the block, behind the count byte and the marks.
            const size_t codesStart = 2 * (1 + kCaseMarkSize * m);
            for (size_t k = 1; k <= m; ++k) {
                // A mark pairs a number of entries to skip with the nibble where the next code
                // stands. Each entry has exactly one nibble, so that is a plain sum.
                put16be(block.data() + 1 + kCaseMarkSize * (k - 1), static_cast<uint16_t>(k * every));
                put16be(block.data() + 3 + kCaseMarkSize * (k - 1), static_cast<uint16_t>(codesStart + k * every));
            }
            for (size_t j = 0; j < n; ++j) {
                const size_t at = codesStart + j;
                const uint8_t code = static_cast<uint8_t>(kCaseEntryStart | (words_[i + j].caseClass & kCaseClassMask));
                block[at / 2] |= static_cast<uint8_t>(at % 2 == 0 ? code << 4 : code);
            }
            data.push_back(block);
            // Entry numbers start at 1, unlike the index into words_.
            firsts.push_back(static_cast<uint32_t>(i + 1));
            i += n;
        }
        // The table: the data blocks' first entries, then the alternatives:
        // the forms of ending lists whose class is not their entry's.
        std::vector<uint8_t> table(kCaseTableEntries + kCaseTableEntrySize * firsts.size(), 0);
        put16be(table.data(), static_cast<uint16_t>(firsts.size()));
        for (size_t p = 0; p < firsts.size(); ++p) {
            put24be(table.data() + kCaseTableEntries + kCaseTableEntrySize * p, firsts[p]);
        }
        std::vector<uint8_t> alternatives;
        size_t count = 0;
        for (size_t i = 0; i < words_.size(); ++i) {
            for (size_t k = 0; k < words_[i].forms.size(); ++k) {
                if (words_[i].formClasses[k] == words_[i].caseClass) continue;
                // The form's number counts from 1 and has one byte. It follows the order of
                // p.forms, the order in which ListIndex writes the endings. Forms that share their
                // entry's class never come this far.
                if (k + 1 > UINT8_MAX) throw std::invalid_argument("an alternative beyond form 255");
                uint8_t record[kCaseAlternativeSize] = {};
                put24be(record, static_cast<uint32_t>(i + 1));
                record[3] = static_cast<uint8_t>(k + 1);
                record[4] = static_cast<uint8_t>(words_[i].formClasses[k] & kCaseClassMask);
                alternatives.insert(alternatives.end(), record, record + kCaseAlternativeSize);
                ++count;
            }
        }
        // Without alternatives the table ends after the first entries and has no count field at
        // all.
        if (count > 0) {
            table.resize(table.size() + kCaseAlternativeCountSize, 0);
            put24be(table.data() + table.size() - kCaseAlternativeCountSize, static_cast<uint32_t>(count));
            table.insert(table.end(), alternatives.begin(), alternatives.end());
        }
        const uint16_t tableBlocks = static_cast<uint16_t>((table.size() + bs - 1) / bs);
        // The table goes in first and the data blocks directly after it, in the order of the first
        // entries listed in the table.
        const uint16_t first = built.AppendBlocks(table, tableBlocks);
        for (const auto& block : data) built.AppendBlocks(block);
        built.SetSection(hdr::kSection0, first, tableBlocks);
    }

    // A kind-3 dictionary of the secondary words, appended whole.
    void AppendSecondary(BuiltDictionary& built) const {
        // Inherits the block size, date, version and script, so its blocks line up with those of
        // the host file.
        DictRecipe sub = recipe_;
        sub.kind = kKindSecondary;
        sub.words = recipe_.secondaryWords;
        // Ends the recursion: the inner build finds no secondary words.
        sub.secondaryWords.clear();
        sub.caseSection = false;
        sub.shortWords.clear();
        sub.secondaryPhrases = false;
        if (recipe_.secondaryPhrases) {
            sub.marker = kDictMarkerPhrases;
            sub.phraseSection = true;
        }
        const BuiltDictionary secondary = BuildDictionary(sub);
        // The inner file is made of whole blocks, so the division is exact. The block numbers
        // inside it count from its own start, not from that of the host.
        const uint16_t blocks = static_cast<uint16_t>(secondary.bytes.size() / secondary.blockSize);
        const uint16_t first = built.AppendBlocks(secondary.bytes, blocks);
        built.Set16(hdr::kSecondaryBlock, first);
        built.Set16(hdr::kSecondarySize, blocks);
    }

    // Refers to the caller's recipe, which must outlive the writer.
    const DictRecipe& recipe_;
    std::vector<Prepared> words_;
    size_t longest_ = 0;
    bool dated_ = false;
    uint8_t charTable_[kCharTableSize] = {};
    std::map<Ending, uint32_t> endings_;
    // The endings by number; endings_ answers the opposite question. lists_ and listOrder_ work
    // together in the same way.
    std::vector<Ending> endingOrder_;
    std::map<std::vector<uint8_t>, uint32_t> lists_;
    std::vector<std::vector<uint8_t>> listOrder_;
    std::vector<Block> blocks_;
    std::vector<EntryPlace> places_;
    std::vector<bool> safe_;                // a block or sync point may begin at the word
    std::vector<Codes_t> greatestBefore_;   // the greatest folded form of earlier words of its first code
    uint32_t nextEntry_ = 1;
};

}  // namespace

std::vector<uint8_t> Codes(std::string_view ascii, Script script) {
    std::vector<uint8_t> codes;
    for (size_t at = 0; at < ascii.size(); ++at) {
        const char c = ascii[at];
        if (static_cast<unsigned char>(c) >= 0x80) {
            bool known = false;
            // The Latin letters are tried before those of the script.
            for (size_t i = 0; i < std::size(kLatinLetters) && !known; ++i) {
                for (const char* form : {kLatinLetters[i], kLatinCapitals[i]}) {
                    const std::string_view f(form);
                    // An empty capital would match at any place, so it is skipped.
                    if (f.empty() || ascii.substr(at, f.size()) != f) continue;
                    const bool capital = form == kLatinCapitals[i];
                    // "É" stands at index 1, so its code is 29 + 1 + 128 = 158.
                    codes.push_back(static_cast<uint8_t>(kFirstLatin + i + (capital ? kCapitalOffset : 0)));
                    // The loop itself steps over one byte, so only the remaining bytes of the
                    // letter are added.
                    at += f.size() - 1;
                    known = true;
                    break;
                }
            }
            for (const ScriptLetter& g : Letters(script)) {
                if (known) break;
                for (const char* form : {g.lower, g.capital}) {
                    const std::string_view f(form);
                    if (f.empty() || ascii.substr(at, f.size()) != f) continue;
                    codes.push_back(static_cast<uint8_t>(g.code + (form == g.capital ? kCapitalOffset : 0)));
                    at += f.size() - 1;
                    known = true;
                    break;
                }
            }
            // Also met by an accent written as a separate combining character: its base letter is
            // coded, then the accent matches nothing.
            if (!known) throw std::invalid_argument("character without a letter code");
        } else if (c >= 'a' && c <= 'z') {
            codes.push_back(static_cast<uint8_t>(kLowerA + (c - 'a')));
        } else if (c >= 'A' && c <= 'Z') {
            codes.push_back(static_cast<uint8_t>(kCapitalOffset + kLowerA + (c - 'A')));
        } else if (c >= '0' && c <= '9') {
            codes.push_back(static_cast<uint8_t>(kDigitZero + (c - '0')));
        } else if (c == '\'') {
            codes.push_back(kApostrophe);
        } else if (c == '-') {
            codes.push_back(kSeparator);
        } else {
            throw std::invalid_argument("character without a letter code");
        }
    }
    return codes;
}

// The inverse of Codes, provided the script is the same: code 81 is α or а depending on it. Codes
// that stand for no letter come out as "?".
std::string Spelling(const uint8_t* codes, size_t length, Script script) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = codes[i];
        if (c >= kLowerA && c < kLowerA + 26) {
            text += static_cast<char>('a' + (c - kLowerA));
        } else if (c > kCapitalOffset && c <= kCapitalOffset + 26) {
            text += static_cast<char>('A' + (c - kCapitalOffset - kLowerA));
        } else if (c >= kDigitZero && c < kDigitZero + 10) {
            text += static_cast<char>('0' + (c - kDigitZero));
        } else if (c == kApostrophe) {
            text += '\'';
        } else if (c == kSeparator) {
            text += '-';
        } else if (c >= kFirstLatin && c < kFirstLatin + std::size(kLatinLetters)) {
            text += kLatinLetters[c - kFirstLatin];
        } else if (c >= kFirstLatin + kCapitalOffset && c < kFirstLatin + kCapitalOffset + std::size(kLatinCapitals) &&
                   *kLatinCapitals[c - kFirstLatin - kCapitalOffset] != 0) {
            text += kLatinCapitals[c - kFirstLatin - kCapitalOffset];
        } else {
            const char* letter = "?";
            for (const ScriptLetter& g : Letters(script)) {
                if (c == g.code) letter = g.lower;
                // A Greek code of 227 (99 + 128) finds no capital and stays "?".
                if (c == g.code + kCapitalOffset && *g.capital != 0) letter = g.capital;
            }
            text += letter;
        }
    }
    return text;
}

// Adds the content on a block boundary and answers its first block number. The count is a minimum:
// with blocks of 512, 700 bytes take 2 blocks for a count of 1 and 3 for a count of 3. The rest is
// zero. Pointers into bytes do not survive the call.
uint16_t BuiltDictionary::AppendBlocks(const std::vector<uint8_t>& content, uint16_t count) {
    bytes.resize((bytes.size() + blockSize - 1) / blockSize * blockSize, 0);
    const uint16_t first = static_cast<uint16_t>(bytes.size() / blockSize);
    const size_t size = std::max<size_t>(size_t{count} * blockSize, (content.size() + blockSize - 1) / blockSize * blockSize);
    std::vector<uint8_t> blocks(size, 0);
    std::copy(content.begin(), content.end(), blocks.begin());
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    return first;
}

void BuiltDictionary::SetSection(size_t field, uint16_t block, uint16_t count) {
    // The field holds two 16-bit numbers side by side, the first block and then the count.
    put16be(bytes.data() + field, block);
    put16be(bytes.data() + field + 2, count);
}

void BuiltDictionary::Set16(size_t offset, uint16_t value) { put16be(bytes.data() + offset, value); }

void BuiltDictionary::EmbedWordList(const BuiltDictionary& list) {
    // The size is tested first, so the kind byte is read only when a whole header is there. Only
    // its low four bits tell the kind.
    if (list.bytes.size() < kDictHeaderSize || (list.bytes[hdr::kKind] & 0x0F) != kKindStw) {
        throw std::invalid_argument("an embedded word list is a compiled list of kind 5");
    }
    const uint16_t first = AppendBlocks(list.bytes);
    Set16(hdr::kEmbeddedList, first);
}

void BuiltDictionary::AppendEngineSection(const std::vector<uint8_t>& engineData) {
    const size_t dataBlocks = (engineData.size() + blockSize - 1) / blockSize;
    // Counts the blocks present, one for the section and those of the data. It comes before the
    // first append, so a refusal leaves the dictionary as it was.
    if ((bytes.size() + blockSize - 1) / blockSize + 1 + dataBlocks > UINT16_MAX) {
        throw std::invalid_argument("the engine data passes the 16-bit block numbers");
    }
    std::vector<uint8_t> section(kEngineSectionSize, 0);
    std::copy(std::begin(kEngineTag), std::end(kEngineTag), section.begin());
    put16be(section.data() + kEngineDataOffset, 1);
    put16be(section.data() + kEngineSizeWord, static_cast<uint16_t>(dataBlocks));
    const uint16_t block = AppendBlocks(section);
    // The number of the data's first block is known only once the section is in place, so it is
    // written into the file's bytes and not into `section`. The data must be the very next thing
    // appended.
    put16be(bytes.data() + size_t{block} * blockSize + kEngineFileBlock, static_cast<uint16_t>(block + 1));
    put16be(bytes.data() + size_t{block} * blockSize + kEnginePresent, 1);
    AppendBlocks(engineData);
    Set16(hdr::kEngineSection, block);
    // A Japanese file of the last version dated before 1994 keeps its engine
    // block where later files keep the embedded word list.
    if (bytes[hdr::kLanguageIndex] == lang::kJapanese && bytes[hdr::kVersion] == kVersionLast &&
        DicHeaderYear(bytes.data()) < kJapaneseEngineYear) {
        // Both uses share one header field, so a value other than 0 means that a word list already
        // holds it.
        if (get16be(bytes.data() + hdr::kEmbeddedList) != 0) {
            throw std::invalid_argument("a Japanese file dated before 1994 cannot carry both a word list and an engine");
        }
        Set16(hdr::kEmbeddedList, block);
    }
}

bool BuiltDictionary::Write(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing writes out what is still buffered, so its result counts too. It stands first in the
    // condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && ok;
}

BuiltDictionary BuildDictionary(const DictRecipe& recipe) { return Writer(recipe).Build(); }

std::vector<WordEntry> GeneratedWords(size_t count, size_t length) {
    std::vector<WordEntry> words;
    for (size_t n = 0; n < count; ++n) {
        // Counts in base 26 with 'a' as zero, right-aligned: with length 3, number 28 gives "abc".
        // The words come out in ascending order, and they repeat once the count passes 26 to the
        // power of the length.
        std::string word(length, 'a');
        size_t value = n;
        for (size_t i = length; i-- > 0 && value > 0;) {
            word[i] = static_cast<char>('a' + value % 26);
            value /= 26;
        }
        words.push_back(WordEntry{word, {}});
    }
    return words;
}

void AppendPhraseSection(BuiltDictionary& dictionary, const std::vector<uint8_t>& values) {
    constexpr size_t kPagesField = 0;
    constexpr size_t kFirstPageEntry = 8;
    constexpr size_t kPageEntries = 11;  // the first entry numbers of pages 1, 2, ...
    // A page is one block, two entries' worth of nibbles to the byte: 1024 nibbles for a block
    // size of 512.
    const size_t pageNibbles = size_t{dictionary.blockSize} * 2;
    std::vector<std::vector<uint8_t>> pages;
    std::vector<uint32_t> firsts;
    std::vector<uint8_t> nibbles;
    for (size_t n = 0; n < values.size(); ++n) {
        const uint8_t value = values[n];
        // 2 would be written as nibble 1, which already stands for 0, and values above 16 do not
        // fit a nibble. The value 1 has the three-nibble form 0, 0, 0, and 3 to 16 become 2 to 15.
        if (value == 2 || value > 16) throw std::invalid_argument("phrase value the reader cannot give");
        const std::vector<uint8_t> entry =
            value == 1 ? std::vector<uint8_t>{0, 0, 0} : std::vector<uint8_t>{static_cast<uint8_t>(value == 0 ? 1 : value - 1)};
        // An entry is never split between pages: three nibbles that find only two left open a new
        // page, and the rest of the old one stays zero.
        if (n == 0 || nibbles.size() + entry.size() > pageNibbles) {
            if (n != 0) pages.push_back(nibbles);
            nibbles.clear();
            firsts.push_back(static_cast<uint32_t>(n + 1));
        }
        nibbles.insert(nibbles.end(), entry.begin(), entry.end());
    }
    pages.push_back(nibbles);
    // Without values there is still one empty page, and its first entry number is 1, so pages and
    // firsts keep the same length.
    if (firsts.empty()) firsts.push_back(1);
    if (pages.size() > UINT16_MAX) throw std::invalid_argument("phrase pages beyond the index");
    // The first page's entry number sits at byte 8 and the later ones follow from byte 11, three
    // bytes each; three pages make 17 bytes.
    std::vector<uint8_t> index(kPageEntries + 3 * (pages.size() - 1), 0);
    put16be(index.data() + kPagesField, static_cast<uint16_t>(pages.size()));
    put24be(index.data() + kFirstPageEntry, firsts[0]);
    for (size_t p = 1; p < pages.size(); ++p) put24be(index.data() + kPageEntries + 3 * (p - 1), firsts[p]);
    const uint16_t indexBlocks = static_cast<uint16_t>((index.size() + dictionary.blockSize - 1) / dictionary.blockSize);
    const uint16_t block = dictionary.AppendBlocks(index, indexBlocks);
    for (const std::vector<uint8_t>& page : pages) {
        std::vector<uint8_t> bytes((page.size() + 1) / 2, 0);
        for (size_t i = 0; i < page.size(); ++i) bytes[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? page[i] << 4 : page[i]);
        // The count of 1 gives even an empty page its block, so the pages follow the index one
        // block each.
        dictionary.AppendBlocks(bytes, 1);
    }
    dictionary.SetSection(hdr::kSection4, block, indexBlocks);
}

}  // namespace nlp::tools
