// The Korean analyser's pieces, for its own files and its tests: syllable
// fields, the searches over the morpheme tables and the tag classes
// (ko_tables.cpp), the splitting rules (ko_split.cpp), the stem checks
// against the dictionary (ko_stems.cpp) and the word analysis
// (ko_analyse.cpp). See morph/korean.h for the text model.
//
// Strings are std::string of Johab bytes (two a syllable); positions and
// lengths are in bytes. A bare syllable has the initial fill: a bare vowel
// has a vowel and no final (bare ㅏ), a bare consonant the vowel fill and a
// final (0x8445 ㄴ). That an ending begins with a consonant or a vowel
// speaks of the fields of its first syllable.
#ifndef NLP_MORPH_KO_INTERNAL_H
#define NLP_MORPH_KO_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "morph/korean.h"

namespace nlp {

// ---- Syllables ------------------------------------------------------------------

// Johab field codes.
namespace ko {
// initials
constexpr uint8_t kIniFill = 1, kIniG = 2, kIniGG = 3, kIniN = 4, kIniD = 5, kIniDD = 6, kIniR = 7, kIniM = 8,
                  kIniB = 9, kIniBB = 10, kIniS = 11, kIniSS = 12, kIniO = 13, kIniJ = 14, kIniJJ = 15,
                  kIniC = 16, kIniK = 17, kIniT = 18, kIniP = 19, kIniH = 20;
// vowels
constexpr uint8_t kVowFill = 2, kVowA = 3, kVowAE = 4, kVowYA = 5, kVowYAE = 6, kVowEO = 7, kVowE = 10,
                  kVowYEO = 11, kVowYE = 12, kVowO = 13, kVowWA = 14, kVowWAE = 15, kVowOE = 18, kVowYO = 19,
                  kVowU = 20, kVowWO = 21, kVowWE = 22, kVowWI = 23, kVowYU = 26, kVowEU = 27, kVowUI = 28,
                  kVowI = 29;
// finals
constexpr uint8_t kFinNone = 1, kFinG = 2, kFinN = 5, kFinD = 8, kFinL = 9, kFinM = 17, kFinB = 19, kFinS = 21,
                  kFinSS = 22, kFinH = 29;
}  // namespace ko

constexpr uint16_t KoSyllable(uint8_t initial, uint8_t vowel, uint8_t final) {
    return static_cast<uint16_t>(0x8000u | (initial & 31u) << 10 | (vowel & 31u) << 5 | (final & 31u));
}
constexpr uint8_t KoInitial(uint16_t syllable) { return (syllable >> 10) & 31; }
constexpr uint8_t KoVowel(uint16_t syllable) { return (syllable >> 5) & 31; }
constexpr uint8_t KoFinal(uint16_t syllable) { return syllable & 31; }
constexpr bool KoHasFinal(uint16_t syllable) { return KoFinal(syllable) > ko::kFinNone; }
constexpr bool KoIsBare(uint16_t syllable) { return KoInitial(syllable) == ko::kIniFill; }

constexpr uint16_t kKoBareN = KoSyllable(ko::kIniFill, ko::kVowFill, ko::kFinN);    // 0x8445
constexpr uint16_t kKoBareL = KoSyllable(ko::kIniFill, ko::kVowFill, ko::kFinL);    // 0x8449
constexpr uint16_t kKoBareM = KoSyllable(ko::kIniFill, ko::kVowFill, ko::kFinM);    // 0x8451
constexpr uint16_t kKoBareB = KoSyllable(ko::kIniFill, ko::kVowFill, ko::kFinB);    // 0x8453
constexpr uint16_t kKoBareSS = KoSyllable(ko::kIniFill, ko::kVowFill, ko::kFinSS);  // 0x8456
constexpr uint16_t kKoBareASS = KoSyllable(ko::kIniFill, ko::kVowA, ko::kFinSS);    // 0x8476
constexpr uint16_t kKoBareEOSS = KoSyllable(ko::kIniFill, ko::kVowEO, ko::kFinSS);  // 0x84F6
constexpr uint16_t KoBareVowel(uint8_t vowel) { return KoSyllable(ko::kIniFill, vowel, ko::kFinNone); }

// A Hangul literal in Johab, made at compile time from UTF-8 text of
// precomposed syllables (U+AC00..U+D7A3).
struct KoLiteral {
    uint8_t bytes[32] = {};
    uint8_t length = 0;
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes), length}; }
    operator std::string_view() const { return view(); }
};
consteval KoLiteral KoText(const char* utf8) {
    constexpr uint8_t kVowels[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    KoLiteral out{};
    for (size_t i = 0; utf8[i] != 0; i += 3) {
        const uint32_t c = (static_cast<uint8_t>(utf8[i]) & 0x0Fu) << 12 |
                           (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu) << 6 |
                           (static_cast<uint8_t>(utf8[i + 2]) & 0x3Fu);
        if (c < 0xAC00 || c > 0xD7A3 || out.length + 2u > sizeof out.bytes) throw "not a Hangul syllable";
        const uint32_t index = c - 0xAC00;
        const uint32_t t = index % 28;
        const uint16_t s = KoSyllable(static_cast<uint8_t>(index / (21 * 28) + 2), kVowels[index / 28 % 21],
                                      static_cast<uint8_t>(t <= 16 ? t + 1 : t + 2));
        out.bytes[out.length++] = static_cast<uint8_t>(s >> 8);
        out.bytes[out.length++] = static_cast<uint8_t>(s & 0xFF);
    }
    return out;
}
consteval uint16_t KoSyl(const char* utf8) {
    const KoLiteral k = KoText(utf8);
    return static_cast<uint16_t>(k.bytes[0] << 8 | k.bytes[1]);
}

using KoString = std::string;

// The syllable at byte `pos` (0 outside the string).
inline uint16_t KoAt(std::string_view s, size_t pos) {
    if (pos + 2 > s.size()) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(s[pos]) << 8 | static_cast<uint8_t>(s[pos + 1]));
}
inline uint16_t KoFirst(std::string_view s) { return KoAt(s, 0); }
inline uint16_t KoLast(std::string_view s) { return s.size() >= 2 ? KoAt(s, s.size() - 2) : 0; }
inline uint16_t KoBeforeLast(std::string_view s) { return s.size() >= 4 ? KoAt(s, s.size() - 4) : 0; }
inline void KoPut(KoString& s, size_t pos, uint16_t syllable) {
    s[pos] = static_cast<char>(syllable >> 8);
    s[pos + 1] = static_cast<char>(syllable & 0xFF);
}
inline void KoSetLast(KoString& s, uint16_t syllable) { KoPut(s, s.size() - 2, syllable); }
inline void KoAppend(KoString& s, uint16_t syllable) {
    s.push_back(static_cast<char>(syllable >> 8));
    s.push_back(static_cast<char>(syllable & 0xFF));
}
inline KoString KoOf(uint16_t syllable) {
    KoString s;
    KoAppend(s, syllable);
    return s;
}
inline bool KoStartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
inline bool KoEndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
inline uint16_t KoWithFinal(uint16_t s, uint8_t final) { return KoSyllable(KoInitial(s), KoVowel(s), final); }
inline uint16_t KoWithVowel(uint16_t s, uint8_t vowel) { return KoSyllable(KoInitial(s), vowel, KoFinal(s)); }
// Whether the first syllable of `s` has these fields (0 matches any).
inline bool KoBegins(std::string_view s, uint8_t initial, uint8_t vowel = 0) {
    const uint16_t f = KoFirst(s);
    return f != 0 && KoInitial(f) == initial && (vowel == 0 || KoVowel(f) == vowel);
}

// ---- Tables and tag classes (ko_tables.cpp) -------------------------------------

constexpr uint16_t kKoNoRow = 65535;
constexpr uint8_t kKoParticleTable = 1;
constexpr uint8_t kKoEndingTable = 2;
// The row of `key` in the particle (1) or ending (2) table, or kKoNoRow.
uint16_t KoFindMorpheme(std::string_view key, uint8_t which);
// The row of a contracted word, with its stem and particle; or kKoNoRow.
uint16_t KoFindContraction(std::string_view word, KoString* stem, KoString* particle);

constexpr uint16_t kKoAllItems = 65535;
constexpr uint8_t kKoTagClasses = 25;
// Whether a tag number is in tag class `cls` (1 to 25; others hold none).
bool KoInClass(uint16_t tagNumber, uint8_t cls);
// The first item (of all items with index kKoAllItems, else of item `index`
// only) whose tag number is in class `cls`, or null.
const KoItem* KoFindTagged(const KoInfo& list, uint16_t index, uint8_t cls);

bool KoIsForeignLead(std::string_view word);
size_t KoLeadRunLength(std::string_view word);
bool KoIsTopicParticle(std::string_view s);
// Whether `s` from `position` begins with a locative particle; the
// particle's length goes to *length.
bool KoIsLocativeParticle(std::string_view s, size_t position, size_t* length = nullptr);
bool KoIsCopulaEnding(std::string_view s);
bool KoIsVerbOnlyEnding(std::string_view e);
bool KoIsAdjectiveOnlyEnding(std::string_view e);

// ---- Splitting rules (ko_split.cpp) -----------------------------------------------

bool KoParticleAt(std::string_view word, size_t s, KoString* key = nullptr);
bool KoParticleFits(std::string_view word, size_t s);

struct KoSplit {
    KoString stem;
    KoString ending;
};
constexpr size_t kKoMaxSplits = 4;
constexpr size_t kKoSplitStemLimit = 98;
constexpr size_t kKoSplitEndingLimit = 20;
size_t KoSplitFinalEnding(std::string_view word, size_t s, KoSplit (&out)[kKoMaxSplits]);

struct KoPreFinal {
    KoString stem;
    KoString surface;     // the pre-final endings as written, or the bare remnant of a contraction
    KoString normalised;  // the same in dictionary form: 겠, 었, 시, 시었
};
constexpr size_t kKoMaxPreFinals = 2;
size_t KoPreFinalEndings(std::string_view stem, KoPreFinal (&out)[kKoMaxPreFinals]);

bool KoSplitDerivedStem(std::string_view stem, std::string_view ending, uint8_t level, KoString* base,
                        KoString* suffix);
struct KoAuxiliarySplit {
    KoString main;
    KoString connective;
    KoString auxiliary;
};
bool KoSplitAuxiliary(std::string_view stem, KoAuxiliarySplit* out);
void KoNormaliseVowel(KoString& ending);

// The vowel contraction of a stem's last syllable at byte `at` of `word`
// (봐 -> 보 + bare ㅏ): whether it applies, the restored syllable and the
// bare vowel of the ending.
bool KoContraction(std::string_view word, size_t at, uint16_t* restored, uint16_t* bare);
// The vowel elision of a last syllable (가 -> 가 + bare ㅏ, 해 -> 하 + bare ㅐ).
bool KoElision(uint16_t syllable, uint16_t* kept, uint16_t* bare);

// ---- Stem checks (ko_stems.cpp) ---------------------------------------------------

// What the checks work with: the session, the one dictionary, the level,
// the first allocation failure of a lookup, the lookups made (when a cache
// is given) and the lists to borrow (when a pool is given).
struct KoContext {
    NlpSession* session = nullptr;
    uint8_t handle = 0;
    uint8_t level = 0;
    uint16_t failure = 0;
    KoLookupCache* cache = nullptr;
    KoInfoPool* infos = nullptr;
};

// A list of the context's pool for as long as it lives, or one of its own
// on the heap when the context has no pool or has lent every list.
class KoScratchInfo {
public:
    explicit KoScratchInfo(KoContext& ctx);
    ~KoScratchInfo();
    KoScratchInfo(const KoScratchInfo&) = delete;
    KoScratchInfo& operator=(const KoScratchInfo&) = delete;
    KoInfo& operator*() const { return *list_; }
    KoInfo* operator->() const { return list_; }
    KoInfo* get() const { return list_; }

private:
    KoInfoPool* pool_ = nullptr;
    std::unique_ptr<KoInfo> own_;
    KoInfo* list_ = nullptr;
};
// Looks `word` up; false when the dictionary does not know it.
bool KoLookup(KoContext& ctx, std::string_view word, KoInfo* info);

struct KoIrregularity {
    uint16_t slots[3 + 9] = {};  // verb, adjective, regular, then the letters
    uint16_t used = 0;
    bool verb() const { return slots[0] != 0; }
    bool adjective() const { return slots[1] != 0; }
    bool regular() const { return slots[2] != 0; }
    uint16_t firstLetter() const { return used > 3 ? slots[3] : 0; }
};
KoIrregularity KoIrregularFlags(const KoInfo& list);
bool KoIrregularFits(std::string_view ending, std::string_view stem, const KoIrregularity& flags);

struct KoAnalysis {
    KoString form;
    KoString first;   // the derivational suffix split off
    KoString second;  // the nominaliser or particle split off
    uint8_t tag[8] = {};
    uint16_t ruleSet = 0;
    uint8_t partOfSpeech = 0;
};
constexpr size_t kKoMaxAnalyses = 5;
// The analyses of a stem with its ending (at most kKoMaxAnalyses); with
// `firstOnly` the first one found, for a caller that asks only whether
// there is one.
size_t KoAnalyseEnding(KoContext& ctx, std::string_view stem, std::string_view ending,
                       KoAnalysis (&out)[kKoMaxAnalyses], bool firstOnly = false);

struct KoStemHit {
    uint8_t answer = 0;  // 0 not found, 1 found, 2 found after a suffix was split off
    bool hasItem = false;
    KoItem item;
    bool adverb = false;
    KoString particle;
};
KoStemHit KoLookupStem(KoContext& ctx, std::string_view stem);
bool KoLookupWord(KoContext& ctx, std::string_view word, KoInfo* info);
bool KoLookupNoun(KoContext& ctx, std::string_view s, KoItem* item);
bool KoLookupHaStem(KoContext& ctx, std::string_view word, size_t cut, KoItem* item, bool* hasItem);
bool KoLookupHaStem2(KoContext& ctx, std::string_view word, size_t cut, KoItem* item, bool* hasItem);
bool KoSplitCompound(KoContext& ctx, std::string_view word, long split);
size_t KoNegativePrefix(KoContext& ctx, std::string_view stem, std::string_view ending,
                        KoAnalysis (&out)[kKoMaxAnalyses]);
// The 하-contraction fallback: the form, restored ending and item of the
// first pattern that holds.
struct KoHaHit {
    KoString form;
    KoString restored;
    bool hasItem = false;
    KoItem item;
};
bool KoHaContraction(KoContext& ctx, std::string_view word, KoHaHit* hit);

}  // namespace nlp

#endif  // NLP_MORPH_KO_INTERNAL_H
