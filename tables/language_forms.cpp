// The per-language tables of the word engine (code maps, elided prefixes,
// the letters that may follow an elision, exception words) and the lists of
// the Portuguese clitic forms, declared in language_forms.h. The words are
// written here in UTF-8 and turned into internal letter codes at compile
// time (the letter-code design is in README.md); README.md says what each
// list holds and why.
#include "tables/language_forms.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace nlp {
namespace {

// The internal code of one lower-case letter, 0 when the letter has none here.
constexpr uint8_t LetterCode(char32_t c) {
    if (c >= U'a' && c <= U'z') return static_cast<uint8_t>(1 + (c - U'a'));
    switch (c) {
        case U'\'': return 27;
        case U'á': return 29; case U'é': return 30; case U'í': return 31; case U'ó': return 32;
        case U'ú': return 33; case U'ý': return 34;
        case U'à': return 35; case U'è': return 36; case U'ì': return 37; case U'ò': return 38;
        case U'ù': return 39;
        case U'â': return 40; case U'ê': return 41; case U'î': return 42; case U'ô': return 43;
        case U'û': return 44;
        case U'ä': return 45; case U'ë': return 46; case U'ï': return 47; case U'ö': return 48;
        case U'ü': return 49;
        case U'ç': return 50; case U'ñ': return 51; case U'ã': return 52; case U'õ': return 53;
        case U'œ': return 54; case U'å': return 55; case U'æ': return 56; case U'ÿ': return 57;
        default: return 0;
    }
}

// Decodes one UTF-8 character of `s` at `i` (two-byte forms are all these
// tables use beyond ASCII).
constexpr char32_t NextChar(std::u8string_view s, size_t& i) {
    const unsigned b = s[i++];
    if (b < 0x80) return b;
    const unsigned b2 = s[i++];
    return static_cast<char32_t>(((b & 0x1F) << 6) | (b2 & 0x3F));
}

constexpr size_t CodeCount(std::u8string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        NextChar(s, i);
        ++n;
    }
    return n;
}

using Words = std::initializer_list<std::u8string_view>;

// Words as {u8 length; [u8 0;] codes}, ended by a length of 0.
consteval size_t PackedSize(Words words, bool reserved) {
    size_t n = 1;
    for (std::u8string_view w : words) n += 1 + (reserved ? 1 : 0) + CodeCount(w);
    return n;
}

template <size_t N>
consteval std::array<uint8_t, N> Pack(Words words, bool reserved) {
    std::array<uint8_t, N> out{};
    size_t at = 0;
    for (std::u8string_view w : words) {
        out[at++] = static_cast<uint8_t>(CodeCount(w));
        if (reserved) out[at++] = 0;
        for (size_t i = 0; i < w.size();) {
            const uint8_t code = LetterCode(NextChar(w, i));
            if (code == 0) throw "a letter without an internal code";
            out[at++] = code;
        }
    }
    out[at] = 0;
    return out;
}

// Letters as zero-terminated codes.
template <size_t N>
consteval std::array<uint8_t, N> Letters(std::u8string_view letters) {
    std::array<uint8_t, N> out{};
    size_t at = 0;
    for (size_t i = 0; i < letters.size();) out[at++] = LetterCode(NextChar(letters, i));
    out[at] = 0;
    return out;
}

#define NLP_WORDS(...) Pack<PackedSize({__VA_ARGS__}, false)>({__VA_ARGS__}, false)
#define NLP_PREFIXES(...) Pack<PackedSize({__VA_ARGS__}, true)>({__VA_ARGS__}, true)
#define NLP_LETTERS(text) Letters<CodeCount(text) + 1>(text)

// A code map that is the identity but for the pairs given.
consteval std::array<uint8_t, 256> CodeMap(std::initializer_list<std::array<uint8_t, 2>> pairs) {
    std::array<uint8_t, 256> map{};
    for (unsigned c = 0; c < 256; ++c) map[c] = static_cast<uint8_t>(c);
    for (const auto& p : pairs) map[p[0]] = p[1];
    return map;
}

// Dutch and Afrikaans: the acute and grave accents of emphasis (één, vóór,
// dàt) are a second spelling of the plain vowel.
constexpr auto kDutchMap = CodeMap({{29, 1}, {30, 5}, {31, 9}, {32, 15}, {33, 21}, {34, 25},
                                    {35, 1}, {36, 5}, {37, 9}, {38, 15}, {39, 21}});
// Greek: the medial sigma has the final sigma as its second form.
constexpr auto kGreekMap = CodeMap({{98, 99}});
// Russian: ё is commonly written е.
constexpr auto kRussianMap = CodeMap({{121, 86}});
// Italian: a word followed by an apostrophe may stand for the word with an
// accent on its last vowel (citta' for città, perche' for perché).
constexpr auto kItalianMap = CodeMap({{35, 1}, {36, 5}, {30, 5}, {37, 9}, {31, 9}, {38, 15}, {32, 15},
                                      {39, 21}, {33, 21}});

// French: c' stands only before e; the other prefixes before any vowel or h.
constexpr auto kFrenchC = NLP_PREFIXES(u8"c");
constexpr auto kFrenchCLetters = NLP_LETTERS(u8"eéèê");
constexpr auto kFrenchPrefixes = NLP_PREFIXES(u8"l", u8"d", u8"j", u8"m", u8"n", u8"s", u8"t", u8"qu",
                                              u8"jusqu", u8"lorsqu", u8"puisqu", u8"quoiqu", u8"quelqu",
                                              u8"presqu");
constexpr auto kFrenchLetters = NLP_LETTERS(u8"aeiouyhàâæéèêëîïôœùûüÿ");
// Words with an aspirated h (and onze): no elision before them.
constexpr auto kFrenchExceptions =
    NLP_WORDS(u8"haricot", u8"hibou", u8"hasard", u8"hache", u8"haine", u8"hall", u8"hamac", u8"hameau",
              u8"hanche", u8"handicap", u8"hangar", u8"hareng", u8"haut", u8"hauteur", u8"hérisson", u8"héros",
              u8"hêtre", u8"hockey", u8"homard", u8"honte", u8"hors", u8"huit", u8"hurler", u8"onze");
constexpr ElisionGroup kFrenchGroups[] = {
    {kFrenchC.data(), kFrenchCLetters.data()},
    {kFrenchPrefixes.data(), kFrenchLetters.data()},
};

// Italian: articles, articulated prepositions and the short forms before a
// vowel or h.
constexpr auto kItalianPrefixes =
    NLP_PREFIXES(u8"l", u8"dell", u8"all", u8"dall", u8"nell", u8"sull", u8"coll", u8"pell", u8"quell",
                 u8"quest", u8"bell", u8"sant", u8"un", u8"d", u8"c", u8"m", u8"t", u8"s", u8"v", u8"n");
constexpr auto kItalianLetters = NLP_LETTERS(u8"aeiouhàèéìíòóùú");
// A semi-vowel i takes lo/la, not l'.
constexpr auto kItalianExceptions = NLP_WORDS(u8"iato", u8"iena", u8"iodio");
constexpr ElisionGroup kItalianGroups[] = {{kItalianPrefixes.data(), kItalianLetters.data()}};

// Catalan: the articles and weak pronouns before a vowel or h.
constexpr auto kCatalanPrefixes = NLP_PREFIXES(u8"l", u8"d", u8"m", u8"t", u8"s", u8"n");
constexpr auto kCatalanLetters = NLP_LETTERS(u8"aeiouhàèéíïòóúü");
// A semi-consonant i, and "la una" (the hour), keep the full article.
constexpr auto kCatalanExceptions = NLP_WORDS(u8"hiena", u8"iogurt", u8"iode", u8"iot", u8"una");
constexpr ElisionGroup kCatalanGroups[] = {{kCatalanPrefixes.data(), kCatalanLetters.data()}};

constexpr LanguageTable kEmpty{nullptr, nullptr, 0, nullptr};
constexpr LanguageTable kDutch{kDutchMap.data(), nullptr, 0, nullptr};
constexpr LanguageTable kFrench{nullptr, kFrenchGroups, 2, kFrenchExceptions.data()};
constexpr LanguageTable kItalian{kItalianMap.data(), kItalianGroups, 1, kItalianExceptions.data()};
constexpr LanguageTable kCatalan{nullptr, kCatalanGroups, 1, kCatalanExceptions.data()};
constexpr LanguageTable kGreek{kGreekMap.data(), nullptr, 0, nullptr};
constexpr LanguageTable kRussian{kRussianMap.data(), nullptr, 0, nullptr};

// Portuguese clitic forms.
constexpr auto kTails = NLP_WORDS(u8"ei", u8"ás", u8"á", u8"emos", u8"eis", u8"ão", u8"ia", u8"ias",
                                  u8"íamos", u8"íeis", u8"iam");
constexpr auto kPronouns =
    NLP_WORDS(u8"me", u8"te", u8"se", u8"o", u8"a", u8"os", u8"as", u8"lo", u8"la", u8"los", u8"las", u8"no",
              u8"na", u8"nos", u8"nas", u8"lhe", u8"lhes", u8"vos", u8"mo", u8"ma", u8"mos", u8"mas", u8"to",
              u8"ta", u8"tos", u8"tas", u8"lho", u8"lha", u8"lhos", u8"lhas");
// Verb forms that end in z and drop it before lo/la: faz -> fá-lo, diz -> di-lo.
constexpr auto kAccentedExceptions =
    NLP_WORDS(u8"fá", u8"trá", u8"desfá", u8"refá", u8"satisfá", u8"fê", u8"desfê", u8"refê");
constexpr auto kPlainExceptions =
    NLP_WORDS(u8"di", u8"fi", u8"bendi", u8"maldi", u8"contradi", u8"predi", u8"condu", u8"produ", u8"tradu",
              u8"redu", u8"sedu", u8"introdu");

// The capital maps of the suggestion output (language_forms.h): a word
// written in capitals drops its accents. French usage writes capitals
// without them (L'HOPITAL); Greek writes no tonos on capitals (ΣΠΙΤΙ for
// σπίτι), keeps the dialytika (Ϊ, Ϋ) and has no capital of the final ς, so
// σ stays σ here (its table-form map would make it ς).
constexpr auto kSecondOutput = CodeMap({{29, 1}, {30, 5}, {31, 9}, {32, 15}, {33, 21}, {34, 25},
                                        {35, 1}, {36, 5}, {37, 9}, {38, 15}, {39, 21},
                                        {40, 1}, {41, 5}, {42, 9}, {43, 15}, {44, 21},
                                        {45, 1}, {46, 5}, {47, 9}, {48, 15}, {49, 21}});
constexpr auto kGreekOutput = CodeMap({{106, 81}, {107, 85}, {108, 87}, {109, 89}, {111, 95}, {121, 101},
                                       {124, 105}});

// The Dutch rejoin rules: {u8 entry size (the bytes of the entry); u8
// pattern length; pattern; u8 replacement length; replacement}, ended by a
// zero byte. A '-' in a rule's pattern is the hyphen's place, written as
// kDutchRejoinHyphen.
struct RejoinRule {
    std::u8string_view pattern;
    std::u8string_view replacement;
};
using RejoinRules = std::initializer_list<RejoinRule>;

constexpr uint8_t RejoinCode(char32_t c) { return c == U'-' ? kDutchRejoinHyphen : LetterCode(c); }

consteval size_t RejoinSize(RejoinRules rules) {
    size_t n = 1;
    for (const RejoinRule& r : rules) n += 3 + CodeCount(r.pattern) + CodeCount(r.replacement);
    return n;
}

template <size_t N>
consteval std::array<uint8_t, N> PackRejoin(RejoinRules rules) {
    std::array<uint8_t, N> out{};
    size_t at = 0;
    for (const RejoinRule& r : rules) {
        out[at++] = static_cast<uint8_t>(3 + CodeCount(r.pattern) + CodeCount(r.replacement));
        for (std::u8string_view part : {r.pattern, r.replacement}) {
            out[at++] = static_cast<uint8_t>(CodeCount(part));
            for (size_t i = 0; i < part.size();) {
                const uint8_t code = RejoinCode(NextChar(part, i));
                if (code == 0) throw "a letter without an internal code";
                out[at++] = code;
            }
        }
    }
    out[at] = 0;
    return out;
}

#define NLP_REJOIN(...) PackRejoin<RejoinSize({__VA_ARGS__})>({__VA_ARGS__})

// Where a Dutch word is broken at a line end, its spelling may change at
// the break; the rules give the unbroken spelling back. The first rule whose
// pattern matches the letters around a hyphen applies, so each rule that
// keeps a word as it is stands before the rule it protects the word from.
//  - The trema: a vowel that starts a syllable after a vowel it would
//    otherwise be read with carries a trema (zeeën, België, ruïne, geïnd,
//    poëzie, coördinatie, reünie, Israël, Kanaän, continuüm), and the trema
//    is dropped at the break (zee-en, Belgi-e, ru-ine). No trema follows
//    before ij (be-ijveren, na-ijver), after the diphthongs ai ei oi ui
//    (aai-en, ei-eren, gooi-en, rui-en; but exequi-en, where u is part of
//    qu), in i-ee and i-eu (financi-eel, ambiti-eus), after ee before u, and
//    after au and ou before i. Latin -eum (muse-um, athene-um) keeps its
//    spelling.
//  - The old spelling of the diminutives of words that end in a long
//    vowel: the vowel was written single before the break and double when
//    unbroken (oma-tje omaatje, auto-tje autootje, menu-tje menuutje); the
//    present spelling breaks after the double vowel (omaa-tje), and so do
//    the diphthongs au, eu and ou (kou-tje). The schwa e of words like
//    kadetje is the reason e has no such rule.
// Checked against the words of Debian's hunspell-nl: of the 2,261 trema
// letters after a vowel in its words without a hyphen, 2,256 come back
// (Huët, Samuël and Immanuël do not: u-e has no rule, as individu-eel,
// actu-eel and du-et keep their spelling); of the 301,553 breaks that
// Debian's hyphen-nl patterns give the list's lower-case words without an
// accent, 50 are changed (carri-er, bi-eleman, zo-iets).
constexpr auto kDutchRejoin = NLP_REJOIN(
    {u8"aa-tje", u8"aatje"}, {u8"oo-tje", u8"ootje"}, {u8"uu-tje", u8"uutje"}, {u8"au-tje", u8"autje"},
    {u8"eu-tje", u8"eutje"}, {u8"ou-tje", u8"outje"}, {u8"a-tje", u8"aatje"}, {u8"o-tje", u8"ootje"},
    {u8"u-tje", u8"uutje"},
    {u8"a-ij", u8"aij"}, {u8"e-ij", u8"eij"}, {u8"i-ij", u8"iij"}, {u8"o-ij", u8"oij"}, {u8"u-ij", u8"uij"},
    {u8"qui-e", u8"quië"}, {u8"ai-e", u8"aie"}, {u8"ei-e", u8"eie"}, {u8"oi-e", u8"oie"}, {u8"ui-e", u8"uie"},
    {u8"i-ee", u8"iee"}, {u8"i-eu", u8"ieu"}, {u8"ee-u", u8"eeu"}, {u8"e-um", u8"eum"}, {u8"au-i", u8"aui"},
    {u8"ou-i", u8"oui"},
    {u8"a-a", u8"aä"}, {u8"a-e", u8"aë"}, {u8"a-i", u8"aï"}, {u8"a-u", u8"aü"}, {u8"e-e", u8"eë"},
    {u8"e-i", u8"eï"}, {u8"e-u", u8"eü"}, {u8"i-e", u8"ië"}, {u8"o-e", u8"oë"}, {u8"o-i", u8"oï"},
    {u8"o-o", u8"oö"}, {u8"u-i", u8"uï"}, {u8"u-u", u8"uü"});

// Words the rules give a trema they are written without: geuit (ge-uit,
// from uiten), paella, maestro and maestoso (loans), dieet (di-eet; its plural diëten
// has the trema).
constexpr auto kDutchRejoinExceptionWords =
    NLP_WORDS(u8"geüit", u8"geüite", u8"paëlla", u8"maëstro", u8"maëstro's", u8"maëstoso", u8"diëet");

}  // namespace

const LanguageTable kLanguageTables[kLanguageTableCount] = {
    kEmpty,    // 0
    kEmpty,    // 1 US English
    kEmpty,    // 2 UK English
    kEmpty,    // 3 German
    kDutch,    // 4 Dutch
    kFrench,   // 5 French
    kFrench,   // 6 Canadian French
    kItalian,  // 7 Italian
    kEmpty,    // 8 Spanish
    kEmpty,    // 9 Swedish
    kEmpty,    // 10 Finnish
    kEmpty,    // 11 Danish
    kEmpty,    // 12 Norwegian Bokmal
    kEmpty,    // 13 Portuguese (its forms use kPortugueseLists)
    kEmpty,    // 14 Icelandic
    kGreek,    // 15 Greek
    kDutch,    // 16 Afrikaans
    kEmpty,    // 17 Hebrew
    kEmpty,    // 18 Arabic
    kCatalan,  // 19 Catalan
    kEmpty,    // 20 Brazilian Portuguese
    kEmpty,    // 21 Swiss German
    kDutch,    // 22 Dutch (second index)
    kEmpty,    // 23 Norwegian Nynorsk
    kEmpty,    // 24 Australian English
    kRussian,  // 25 Russian
    kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,  // 26-35
    kEmpty, kEmpty, kEmpty, kEmpty,                                                  // 36-39
};

const PortugueseLists kPortugueseLists = {kTails.data(), kPronouns.data(), kAccentedExceptions.data(),
                                          kPlainExceptions.data()};

const uint8_t* const kSecondOutputMap = kSecondOutput.data();
const uint8_t* const kGreekOutputMap = kGreekOutput.data();
const uint8_t* const kDutchRejoinRules = kDutchRejoin.data();
const uint8_t* const kDutchRejoinExceptions = kDutchRejoinExceptionWords.data();

}  // namespace nlp
