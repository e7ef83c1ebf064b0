// The Korean word analysis: KoAnalyseWord tries every split of a word into
// a stem and what follows it (particles, endings, pre-final endings,
// nominalisers, auxiliary verbs), the whole word, its contraction and
// compound splits, and keeps one KoResult per analysis whose stem the
// dictionary knows; words with a Latin lead and words that begin with
// Hanja have analysers of their own. The lookup service of NLP_FN_LOOKUP
// calls KoServeCjkWord (korean.h), which keeps the
// analysis state in the session and hands the results over for formatting.
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "base/session.h"
#include "morph/ko_internal.h"
#include "morph/korean.h"
#include "nlp.h"

namespace nlp {

using namespace ko;

namespace {

// Analysis kinds (which rule made a record).
constexpr uint16_t kKindWholeWord = 1;
constexpr uint16_t kKindWordParticle = 3;
constexpr uint16_t kKindStemEnding = 4;
constexpr uint16_t kKindStemParticle = 5;
// Where a pre-final ending was split off as well, the record gets the kind plus one, so the number
// after such a kind is taken: 6 becomes 7, 21 becomes 22. Keep those gaps when adding kinds.
constexpr uint16_t kKindEnding = 6;
constexpr uint16_t kKindNominaliser = 8;
constexpr uint16_t kKindCopula = 10;
constexpr uint16_t kKindCopulaSecond = 12;
constexpr uint16_t kKindAuxiliary = 14;
constexpr uint16_t kKindLocative = 16;
constexpr uint16_t kKindRestored = 21;
constexpr uint16_t kKindNominaliserRestored = 23;
constexpr uint16_t kKindSecondRestored = 25;
constexpr uint16_t kKindAuxiliaryRestored = 27;
constexpr uint16_t kKindTopic = 29;
// Also covers 42 and 43: Main adds 1 when the cut has a plain ending after it and 2 when it has a
// restored ending.
constexpr uint16_t kKindCompound = 41;
constexpr uint16_t kKindLatinEnding = 61;
constexpr uint16_t kKindLatinNoun = 62;
constexpr uint16_t kKindLatinWord = 63;
constexpr uint16_t kKindHanja = 71;
constexpr uint16_t kKindGuess = 99;

// Tag numbers the whole-word pass gives by tag class.
constexpr uint16_t kTagNoun = 1;
constexpr uint16_t kTagAdverb = 4;
constexpr uint16_t kTagLatinLead = 12;

constexpr uint8_t kPartOfSpeechVerb = 1;
constexpr uint8_t kPartOfSpeechNoun = 2;

// These limits count bytes, two to a syllable. Split points are even, so the tests let through a
// rest of up to 24 bytes (12 syllables), an ending rest of up to 20 bytes (below 21), a compound
// of up to 28 bytes (29 or less) and a guessed word of up to 18 bytes (below 20).
constexpr size_t kLongestRest = 24;    // the part after a split point
constexpr size_t kEndingRest = 21;     // the part after it that the ending splits take
constexpr size_t kCompoundLimit = 29;  // the longest word the compound split takes
constexpr size_t kGuessLimit = 20;

// The found flag.
constexpr uint8_t kFoundRecord = 1;
// Kept apart from kFoundRecord so that a negative-prefix analysis does not hold back the locative,
// auxiliary and compound splits, which test for kFoundRecord. It does hold back the guess and
// further negative-prefix tries, which want the flag at 0.
constexpr uint8_t kFoundNegative = 4;

// Copies a Johab string into a NUL-terminated field, cut on a syllable.
template <size_t N>
void Put(uint8_t (&field)[N], std::string_view s) {
    // One byte is kept for the NUL, then an odd count drops to the even one below so that no half
    // syllable is left. With N = 8 and a string of 10 bytes, n becomes 7, then 6, and the last two
    // bytes are zero.
    size_t n = s.size() < N ? s.size() : N - 1;
    n -= n % 2;
    std::memcpy(field, s.data(), n);
    std::memset(field + n, 0, N - n);
}

std::string_view Text(const uint8_t* field, size_t size) {
    size_t n = 0;
    while (n < size && field[n] != 0) ++n;
    return {reinterpret_cast<const char*>(field), n};
}

KoString Written(std::string_view ending) {
    KoString e(ending);
    KoNormaliseVowel(e);
    return e;
}

// The rest of a word after a noun: 에 goes before a rest that begins with 서.
KoString NounRest(std::string_view rest) {
    // A rest 서 is stored as 에서; a rest that begins with another syllable is stored unchanged.
    KoString r;
    if (KoFirst(rest) == KoSyl("서")) r = KoText("에").view();
    r.append(rest);
    return r;
}

// A stem and ending whose negative-prefix analysis the question put off.
struct KoDeferred {
    // Both parts are copies because the candidates Endings reads them from are local arrays, gone
    // by the time Main goes through the list.
    KoString stem;
    KoString ending;
};

// The analysis of one word. Main moves the split point and calls Particle and Endings there; they
// write records through New and leave in r the cut that the compound split and the guess try
// afterwards. The state belongs to the caller and must outlive this object.
struct Analyser {
    KoContext ctx;
    uint8_t mode = 0;
    KoAnalysisState& state;
    uint8_t found = 0;
    bool stop = false;  // the question has its answer
    // The question (mode 2) asks only whether there is an analysis, which
    // any record answers, a negative-prefix one too. It therefore puts the
    // negative-prefix analyses off: the records answer alike whether they
    // come before or after one (those that depend on the found flag, the
    // locative and compound splits and the guess, are made when no
    // negative-prefix analysis came before them, and with one the answer
    // is yes anyway). Only when nothing else answers are the stems and
    // endings the analysis would have tried, those for which it found
    // nothing with the found flag clear, tried in their order.
    std::vector<KoDeferred> deferred{};

    bool Question() const { return mode != kKoModeRecords; }

    // A fresh record, or null when the state is full or the question has
    // its answer (then the analysis stops).
    KoResult* New(bool negative = false) {
        // For a question the call itself is the answer, so call New only once an analysis is
        // certain. After a null, look at stop: a full state leaves it clear, and the passes then
        // run on without storing anything.
        if (Question()) {
            stop = true;
            found = kFoundRecord;
            return nullptr;
        }
        // Set before the room check, so an analysis that no longer fits still counts as found and
        // holds back the weaker passes. An ordinary record after a negative-prefix one changes the
        // flag from 4 to 1.
        found = negative ? kFoundNegative : kFoundRecord;
        if (state.count >= kKoMaxResults) return nullptr;
        // The state is used again for later words, so the slot may still hold an old record and is
        // reset before the caller fills in just the fields its rule needs.
        KoResult* r = &state.results[state.count++];
        *r = KoResult{};
        return r;
    }
    static void Data(KoResult& r, const KoItem* item) {
        // Without an item the rule set and tag text keep the values of a fresh record, and only
        // the part of speech is marked as missing.
        if (item != nullptr) {
            r.ruleSet = item->ruleSet;
            std::memcpy(r.tagText, item->tag, 7);
            r.partOfSpeech = item->partOfSpeech;
        } else {
            r.partOfSpeech = kKoNoPartOfSpeech;
        }
    }
    static void Data(KoResult& r, const KoAnalysis& a) {
        r.ruleSet = a.ruleSet;
        std::memcpy(r.tagText, a.tag, 7);
        r.partOfSpeech = a.partOfSpeech;
    }

    uint16_t Main(std::string_view word);
    void Particle(std::string_view word, size_t s, long* r);
    bool Nominaliser(std::string_view stem, std::string_view rest);
    void Endings(std::string_view word, size_t s, long* r);
    void WholeWord(std::string_view word);
};

// Treats the stem before a particle as a verb turned into a noun: takes off ㅁ, 음 or 기 and has
// KoAnalyseEnding analyse what is left, with the nominaliser as its ending. Answers true when
// there was an analysis, even if New had no room to store it; Particle then clears r.
bool Analyser::Nominaliser(std::string_view stemIn, std::string_view rest) {
    const uint16_t last = KoLast(stemIn);
    KoString stem(stemIn), nominaliser;
    bool firstOnly = false;
    if (KoFinal(last) == kFinM) {
        const uint16_t before = KoBeforeLast(stem);
        // 음 comes off as a whole syllable only after a syllable with a final: 먹음 gives 먹 and 음. In
        // 마음 the syllable 마 is open, so the other branch takes just the final away and gives 마으
        // and a bare ㅁ, as 감 gives 가 and ㅁ.
        if (stem.size() >= 3 && last == KoSyl("음") && KoHasFinal(before) && before != KoSyl("모")) {
            stem.resize(stem.size() - 2);
            nominaliser = KoText("음").view();
        } else {
            KoSetLast(stem, KoWithFinal(last, kFinNone));
            nominaliser = KoOf(kKoBareM);
        }
    } else if (last == KoSyl("기") && stem.size() >= 4) {
        // The size test above leaves at least one syllable of stem once 기 is cut off. This
        // nominaliser keeps just the first analysis.
        stem.resize(stem.size() - 2);
        nominaliser = KoText("기").view();
        firstOnly = true;
    } else {
        return false;
    }
    KoPreFinal c[kKoMaxPreFinals];
    KoPreFinalEndings(stem, c);
    KoAnalysis a[kKoMaxAnalyses];
    // Uses the first pre-final candidate alone, while Endings goes through the whole set. When
    // that candidate has no surface text, the nominaliser itself is passed as the ending.
    const size_t k = KoAnalyseEnding(ctx, c[0].stem, c[0].surface.empty() ? nominaliser : c[0].surface, a, Question());
    const bool preFinal = !c[0].normalised.empty();
    bool any = false;
    for (size_t i = 0; i < k && !stop; ++i) {
        KoResult* r = New();
        any = true;
        if (r != nullptr) {
            Put(r->form, a[i].form);
            Put(r->restoredEnding, Written(nominaliser));
            Put(r->ending, rest);
            if (preFinal) Put(r->preFinal, c[0].normalised);
            Data(*r, a[i]);
            // A first part means the verb was built on a noun: the part is stored as the particle,
            // with kind 8, or 9 with a pre-final ending. Without one the form is a restored stem,
            // kind 23 or 24.
            if (!a[i].first.empty()) {
                r->tagNumber = kTagNoun;
                Put(r->particle, a[i].first);
                r->kind = preFinal ? kKindNominaliser + 1 : kKindNominaliser;
            } else {
                r->tagNumber = kKoTagRestored;
                r->kind = preFinal ? kKindNominaliserRestored + 1 : kKindNominaliserRestored;
            }
        }
        if (firstOnly) break;
    }
    return any;
}

// Takes word[0, s) as a noun or adverb and the rest as its particle, then tries the nominalisers
// on the same stem. The noun, adverb and nominaliser readings do not exclude one another, so one
// split can give several records.
void Analyser::Particle(std::string_view word, size_t s, long* r) {
    const std::string_view stem = word.substr(0, s), rest = word.substr(s);
    const KoStemHit hit = KoLookupStem(ctx, stem);
    if (hit.answer == 1 || hit.answer == 2) {
        if (KoResult* rec = New()) {
            Put(rec->form, stem);
            rec->tagNumber = kTagNoun;
            Data(*rec, hit.hasItem ? &hit.item : nullptr);
            Put(rec->ending, NounRest(rest));
            rec->kind = kKindStemEnding;
            if (!hit.particle.empty()) {
                Put(rec->particle, hit.particle);
                rec->kind = kKindStemParticle;
            }
        }
        if (stop) return;
    }
    if (hit.adverb && KoIsTopicParticle(rest)) {
        if (KoResult* rec = New()) {
            Put(rec->form, stem);
            rec->tagNumber = kTagAdverb;
            Data(*rec, &hit.item);
            Put(rec->ending, rest);
            rec->kind = kKindTopic;
        }
        if (stop) return;
    }
    if (Nominaliser(stem, rest) || stop) {
        *r = 0;
        // The stem has been explained as a nominalised verb, so this split offers no cut to the
        // compound split or the guess.
        return;
    }
    *r = found == 0 ? static_cast<long>(s) : 0;
    // Moves the cut one syllable left when the lookup itself split a particle off the stem. With s
    // = 6 and nothing found yet, r is 4 instead of 6; with something already found it is -2
    // instead of 0.
    if (!hit.particle.empty()) *r -= 2;
}

// Takes each way to cut a final ending near s, and for each the pre-final candidates of its stem.
// A candidate goes through the plain analysis, the negative prefix, the locative with copula and
// the auxiliary verb, in that order, and the later steps are skipped once a real record exists. A
// noun with a dropped copula is tried last, after the loops.
void Analyser::Endings(std::string_view word, size_t s, long* r) {
    KoSplit pairs[kKoMaxSplits];
    const size_t pairCount = KoSplitFinalEnding(word, s, pairs);
    for (size_t p = 0; p < pairCount && !stop; ++p) {
        KoPreFinal cands[kKoMaxPreFinals];
        const size_t candCount = KoPreFinalEndings(pairs[p].stem, cands);
        const KoString restored = Written(pairs[p].ending);
        for (size_t c = 0; c < candCount && !stop; ++c) {
            const KoPreFinal& cand = cands[c];
            const bool preFinal = !cand.normalised.empty();
            const std::string_view ending = cand.surface.empty() ? std::string_view(pairs[p].ending) : cand.surface;
            KoAnalysis a[kKoMaxAnalyses];
            size_t k = KoAnalyseEnding(ctx, cand.stem, ending, a, Question());
            // Taken before the negative-prefix call can refill a, so it describes the plain
            // analysis alone and is empty when that found nothing. The test that sets r below
            // relies on this.
            const KoString leftFirst = k > 0 ? a[0].first : KoString();
            bool negative = false;
            // A last resort, tried while the whole word has no analysis at all, not just this
            // candidate. A question stores the pair here, and Main tries it after everything else
            // has failed.
            if (k == 0 && found == 0 && ctx.level > 2) {
                if (Question()) {
                    deferred.push_back(KoDeferred{cand.stem, KoString(ending)});
                } else {
                    k = KoNegativePrefix(ctx, cand.stem, ending, a);
                    negative = k > 0;
                }
            }
            for (size_t i = 0; i < k && !stop; ++i) {
                KoResult* rec = New(negative);
                if (rec == nullptr) continue;
                Put(rec->form, a[i].form);
                Put(rec->restoredEnding, restored);
                if (preFinal) Put(rec->preFinal, cand.normalised);
                // The lead byte decides which fields are filled. With 0xB7 the first part goes to
                // ending and the second to particle; with another lead the first part goes to
                // particle. 0xAA counts as a copula when the kind is chosen but still fills
                // particle.
                const uint8_t lead = a[i].first.empty() ? 0 : static_cast<uint8_t>(a[i].first[0]);
                const bool copula = lead == 0xB7 || lead == 0xAA;
                const uint16_t extra = preFinal ? 1 : 0;
                if (lead == 0xB7) {
                    Put(rec->ending, a[i].first);
                    if (!a[i].second.empty()) Put(rec->particle, a[i].second);
                } else if (!a[i].first.empty()) {
                    Put(rec->particle, a[i].first);
                }
                // The kind follows from the parts present: no first part gives 21, a first part
                // that is no copula 6, a copula alone 10, a copula with a second part 12, or 25
                // when that part begins with 0xB7 or 0x8B. A pre-final ending adds 1 to each.
                if (a[i].first.empty()) {
                    rec->kind = kKindRestored + extra;
                    // A negative-prefix form has no dictionary data to copy, and its as-is tag
                    // makes Sort place it behind the known analyses.
                    if (negative) {
                        rec->tagNumber = kKoTagAsIs;
                        rec->partOfSpeech = kKoNoPartOfSpeech;
                    } else {
                        rec->tagNumber = kKoTagRestored;
                        Data(*rec, a[i]);
                        // Must come after Data, which writes the part of speech of the analysis
                        // into the same field.
                        rec->partOfSpeech = kPartOfSpeechVerb;
                    }
                } else if (!copula) {
                    rec->kind = kKindEnding + extra;
                    rec->tagNumber = kTagNoun;
                    Data(*rec, a[i]);
                } else if (a[i].second.empty()) {
                    rec->kind = kKindCopula + extra;
                    rec->tagNumber = kTagNoun;
                    Data(*rec, a[i]);
                } else {
                    const uint8_t second = static_cast<uint8_t>(a[i].second[0]);
                    if (second != 0xB7 && second != 0x8B) {
                        rec->kind = kKindCopulaSecond + extra;
                        rec->tagNumber = kTagNoun;
                        Data(*rec, a[i]);
                    } else {
                        rec->kind = kKindSecondRestored + extra;
                        if (negative) {
                            rec->tagNumber = kKoTagAsIs;
                            rec->partOfSpeech = kKoNoPartOfSpeech;
                        } else {
                            rec->tagNumber = kKoTagRestored;
                            Data(*rec, a[i]);
                        }
                    }
                }
            }
            if (stop) return;
            // The flag covers the whole word, so a record from an earlier split or candidate also
            // skips the two steps below. A negative-prefix record does not.
            if (found == kFoundRecord) continue;
            // A stem that ends in 이 (a copula) after a locative particle.
            bool located = false;
            // Six bytes are the least that hold a one-syllable noun, a one-syllable particle and
            // 이. For the stem 학교에서이 the body is 학교에서; if 에서 is recognised at byte 4, 학교 is looked
            // up as the noun.
            if (static_cast<uint8_t>(cand.stem.size() >= 2 ? cand.stem[cand.stem.size() - 2] : 0) == 0xB7 &&
                cand.stem.size() >= 6) {
                const std::string_view body = std::string_view(cand.stem).substr(0, cand.stem.size() - 2);
                for (size_t at = 2; at < body.size() && !located; at += 2) {
                    size_t length = 0;
                    if (!KoIsLocativeParticle(body, at, &length)) continue;
                    const KoStemHit hit = KoLookupStem(ctx, body.substr(0, at));
                    if (hit.answer == 1 || hit.answer == 2) {
                        located = true;
                        if (KoResult* rec = New()) {
                            Put(rec->form, body.substr(0, at));
                            Put(rec->ending, NounRest(body.substr(at)));
                            Put(rec->particle, hit.particle);
                            Put(rec->restoredEnding, pairs[p].ending);
                            if (preFinal) Put(rec->preFinal, cand.normalised);
                            rec->tagNumber = kTagNoun;
                            Data(*rec, hit.hasItem ? &hit.item : nullptr);
                            rec->kind = kKindLocative;
                        }
                    }
                    break;  // the first locative particle decides
                }
            }
            if (stop) return;
            if (located) continue;
            const uint8_t left = leftFirst.empty() ? 0 : static_cast<uint8_t>(leftFirst[0]);
            // Offers a cut one syllable before s, with the sign marking it as an ending split: s =
            // 6 gives -4. The compound record then stores the tail as a restored ending instead of
            // a plain one, and the guess uses the absolute value 4.
            if (left == 0xB7 || left == 0xD0 || left == 0x96) *r = -(static_cast<long>(s) - 2);
            KoAuxiliarySplit aux;
            if (!KoSplitAuxiliary(cand.stem, &aux)) continue;
            // Reuses a, so the results of the plain or negative-prefix analysis are gone from here
            // on. The main verb is analysed with its connective as the ending; the auxiliary and
            // the word's own ending are only copied into the record.
            const size_t m = KoAnalyseEnding(ctx, aux.main, aux.connective, a, Question());
            for (size_t i = 0; i < m && !stop; ++i) {
                KoResult* rec = New();
                if (rec == nullptr) continue;
                Put(rec->form, a[i].form);
                Put(rec->lead, Written(aux.connective));
                Put(rec->restoredEnding, restored);
                Put(rec->auxiliary, aux.auxiliary);
                if (preFinal) Put(rec->preFinal, cand.normalised);
                Data(*rec, a[i]);
                if (!a[i].first.empty()) {
                    rec->tagNumber = kTagNoun;
                    Put(rec->particle, a[i].first);
                    rec->kind = kKindAuxiliary + (preFinal ? 1 : 0);
                } else {
                    rec->tagNumber = kKoTagRestored;
                    rec->kind = kKindAuxiliaryRestored + (preFinal ? 1 : 0);
                }
            }
        }
    }
    if (stop || pairCount == 0) return;
    // A vowel-final noun whose copula 이 was dropped (학생이다 -> 친구다).
    const std::string_view rest = word.substr(s);
    // For 친구다 at s = 4 the syllable 구 has no final and the rest 다 must pass as a copula ending. A
    // noun that ends in a consonant is turned away here, as 이 is dropped only after a vowel.
    if (s >= 2 && s < word.size() && !KoHasFinal(KoAt(word, s - 2)) && !KoIsBare(KoFirst(rest)) &&
        KoIsCopulaEnding(rest)) {
        const KoStemHit hit = KoLookupStem(ctx, word.substr(0, s));
        // Stricter than Particle: answer 2 does not count, nor does a stem from which the lookup
        // split a particle.
        if (hit.answer == 1 && hit.particle.empty()) {
            if (KoResult* rec = New()) {
                Put(rec->form, word.substr(0, s));
                rec->tagNumber = kTagNoun;
                Data(*rec, hit.hasItem ? &hit.item : nullptr);
                // The dropped 이 is written back as the ending, so the record looks like that of a
                // word with the copula spelled out.
                Put(rec->ending, KoText("이"));
                Put(rec->restoredEnding, rest);
                rec->kind = kKindCopula;
            }
        }
    }
}

void Analyser::WholeWord(std::string_view word) {
    KoScratchInfo scratch(ctx);
    const KoInfo& info = *scratch;
    if (!KoLookupWord(ctx, word, scratch.get())) return;
    state.handle = ctx.handle;
    bool noun = false;
    for (uint16_t i = 0; i < info.count && !stop; ++i) {
        const KoItem& item = info.items[i];
        // Items of these tag classes give no record for a word that stands alone. A word with no
        // other items leaves the found flag as it was.
        if (KoInClass(item.tagNumber, 6) || KoInClass(item.tagNumber, 9) || KoInClass(item.tagNumber, 1) ||
            KoInClass(item.tagNumber, 12) || KoInClass(item.tagNumber, 11)) {
            continue;
        }
        uint16_t tag = item.tagNumber;
        if (KoInClass(tag, 4) || KoInClass(tag, 5)) {
            // Classes 4 and 5 share one noun record: the first such item supplies its data and
            // later ones are skipped. Items of the other classes get a record each.
            if (noun) continue;
            noun = true;
            tag = kTagNoun;
        } else if (KoInClass(tag, 10)) {
            tag = kTagAdverb;
        } else if (KoInClass(tag, 2)) {
            tag = 11;
        } else if (KoInClass(tag, 7)) {
            tag = 14;
        }
        if (KoResult* rec = New()) {
            Put(rec->form, word);
            rec->tagNumber = tag;
            Data(*rec, &item);
            rec->kind = kKindWholeWord;
        }
    }
}

// Runs the passes from the most to the least certain: splits, whole word, contraction, the word as
// a stem with its own particle, compound, guess. It can run more than once in a call of
// KoAnalyseWord, on a changed word, so it clears the found flag and the deferred list itself.
uint16_t Analyser::Main(std::string_view word) {
    found = 0;
    deferred.clear();
    // The cut for the compound split and the guess: 0 for none, positive for a particle split,
    // negative as a rule for an ending split. Later split points overwrite it, so a value from
    // further left in the word wins.
    long r = 0;
    const size_t length = word.size() - word.size() % 2;
    // The question asks the whole word first: of the words it is asked,
    // many are dictionary words, which the splits would try in vain.
    if (Question()) {
        WholeWord(word);
        if (stop) return NLP_RC_OK;
    }
    // Goes from the end of the word to its start, one syllable at a time. For a word of 30 bytes,
    // s runs from 30 to 6; Endings is called down to s = 10, and from s = 30 with an empty rest,
    // while Particle needs a rest.
    for (size_t s = length;; s -= 2) {
        if (length - s > kLongestRest) break;
        if (s > 0 && s < length && KoParticleAt(word, s)) {
            Particle(word, s, &r);
            if (stop) return NLP_RC_OK;
        }
        if (length - s < kEndingRest && s > 0) {
            Endings(word, s, &r);
            if (stop) return NLP_RC_OK;
        }
        // s is unsigned, so without this exit the step after 0 would wrap round to a huge value.
        if (s == 0) break;
    }
    // Records of the whole word come after those of the splits, and Sort keeps that order between
    // records with equal keys.
    if (!Question()) WholeWord(word);
    if (stop) return NLP_RC_OK;
    KoString stem, particle;
    if (KoFindContraction(word, &stem, &particle) != kKoNoRow) {
        if (KoResult* rec = New()) {
            Put(rec->form, stem);
            rec->tagNumber = kTagNoun;
            rec->partOfSpeech = kKoNoPartOfSpeech;
            Put(rec->ending, particle);
            rec->kind = kKindStemEnding;
        }
        if (stop) return NLP_RC_OK;
    }
    const KoStemHit whole = KoLookupStem(ctx, word);
    if (!whole.particle.empty()) {
        if (whole.answer != 0) {
            if (KoResult* rec = New()) {
                Put(rec->form, word.substr(0, word.size() - whole.particle.size()));
                rec->tagNumber = kTagNoun;
                Data(*rec, whole.hasItem ? &whole.item : nullptr);
                Put(rec->particle, whole.particle);
                rec->kind = kKindWordParticle;
            }
            if (stop) return NLP_RC_OK;
        }
        // Replaces whatever cut the splits left, also when the lookup gave no answer: a word of 8
        // bytes gets r = 6.
        r = static_cast<long>(length) - 2;
    }
    if (found != kFoundRecord && ctx.level >= 3 && length <= kCompoundLimit) {
        long used = r;
        bool split = KoSplitCompound(ctx, word, r);
        if (!split) {
            const long lastAt = static_cast<long>(length) - 2;
            // The second try uses another cut. For a word of 8 bytes, r = 4 moves on to 6, while 6
            // or a negative r falls back to 0, the word uncut. The test used != r avoids repeating
            // a split that has just failed.
            if (r < 0 || r == lastAt) {
                used = 0;
            } else if (r < lastAt) {
                used = r + 2;
            }
            split = used != r && KoSplitCompound(ctx, word, used);
        }
        if (split) {
            if (KoResult* rec = New()) {
                rec->tagNumber = kKoTagCompound;
                rec->partOfSpeech = kPartOfSpeechNoun;
                const size_t cut = static_cast<size_t>(used < 0 ? -used : used);
                // A cut of 0 stores the whole word as kind 41. A positive cut stores the tail as
                // ending (42), a negative one as restored ending (43).
                if (used == 0 || cut >= length) {
                    Put(rec->form, word);
                    rec->kind = kKindCompound;
                } else if (used > 0) {
                    Put(rec->form, word.substr(0, cut));
                    Put(rec->ending, word.substr(cut));
                    rec->kind = kKindCompound + 1;
                } else {
                    Put(rec->form, word.substr(0, cut));
                    Put(rec->restoredEnding, word.substr(cut));
                    rec->kind = kKindCompound + 2;
                }
            }
            if (stop) return NLP_RC_OK;
        }
    }
    if (found == 0 && r != 0 && ctx.level == kKoLevelGuess && length < kGuessLimit) {
        // r keeps the sign of the ending splits; the guess cuts at its
        // absolute value, never before the word's start.
        const size_t cut = static_cast<size_t>(r < 0 ? -r : r);
        if (cut > 0 && cut < length) {
            if (KoResult* rec = New()) {
                Put(rec->form, word.substr(0, cut));
                rec->tagNumber = kKoTagGuessed;
                rec->partOfSpeech = kKoNoPartOfSpeech;
                Put(rec->ending, word.substr(cut));
                rec->kind = kKindGuess;
            }
            if (stop) return NLP_RC_OK;
        }
    }
    // Filled by questions alone, and reached only when no pass above has answered. The first hit
    // settles it, and stop carries the yes, since a question stores no record.
    for (const KoDeferred& d : deferred) {
        KoAnalysis a[kKoMaxAnalyses];
        if (KoNegativePrefix(ctx, d.stem, d.ending, a) > 0) {
            stop = true;
            return NLP_RC_OK;
        }
    }
    return state.count > 0 ? NLP_RC_OK : NLP_RC_NOT_FOUND;
}

// Known analyses before guessed ones, longer forms first, equal keys in
// their order.
void Sort(KoAnalysisState& state) {
    // Sets the lengths that the comparison below and the copy in KoServeCjkWord rely on, so the
    // records must pass through here before they are handed over, even a single one.
    for (uint16_t i = 0; i < state.count; ++i) {
        state.results[i].formLength = static_cast<uint16_t>(Text(state.results[i].form, kKoFormSize).size());
    }
    auto before = [](const KoResult& a, const KoResult& b) {
        const bool aKnown = a.tagNumber < kKoTagAsIs, bKnown = b.tagNumber < kKoTagAsIs;
        if (aKnown != bKnown) return aKnown;
        // Must stay a strict comparison: with >= two records of equal length would be swapped for
        // ever, and the order in which they were found would be lost.
        return a.formLength > b.formLength;
    };
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (uint16_t i = 1; i < state.count; ++i) {
            if (before(state.results[i], state.results[i - 1])) {
                std::swap(state.results[i], state.results[i - 1]);
                swapped = true;
            }
        }
    }
}

// Splits off the leading run of foreign syllables. With nothing or a particle after it, the word
// gets one record; a noun after it gets one with the run as lead; any other rest goes through Main
// as a word of its own.
uint16_t ForeignLead(Analyser& a, std::string_view word) {
    size_t n = 0;
    while (n + 2 <= word.size() && KoIsForeignLead(word.substr(n))) n += 2;
    const std::string_view latin = word.substr(0, n), rest = word.substr(n);
    if (rest.empty() || KoParticleAt(word, n)) {
        // A question gets its yes through the status alone, with stop clear and no record;
        // KoAnalyseWord then finds no fallback to try and passes the status on.
        if (a.mode != kKoModeRecords) return NLP_RC_OK;
        KoResult* rec = a.New();
        if (rec == nullptr) return NLP_RC_OK;
        Put(rec->form, rest.empty() ? word : latin);
        rec->tagNumber = kKoTagLatin;
        rec->partOfSpeech = kKoNoPartOfSpeech;
        rec->kind = rest.empty() ? kKindWholeWord : kKindLatinEnding;
        if (!rest.empty()) Put(rec->ending, rest);
        return NLP_RC_OK;
    }
    KoItem noun{};
    if (KoLookupNoun(a.ctx, rest, &noun)) {
        if (a.mode != kKoModeRecords) return NLP_RC_OK;
        KoResult* rec = a.New();
        if (rec == nullptr) return NLP_RC_OK;
        Put(rec->form, rest);
        Put(rec->lead, latin);
        rec->tagNumber = kTagLatinLead;
        rec->partOfSpeech = kKoNoPartOfSpeech;
        rec->kind = kKindLatinNoun;
        return NLP_RC_OK;
    }
    const uint16_t status = a.Main(rest);
    if (status == NLP_RC_OK && a.state.count > 0) {
        // Only the record made first takes the lead and the new tag, and this happens before
        // sorting; further records stay as Main left them.
        KoResult& rec = a.state.results[0];
        Put(rec.lead, latin);
        rec.tagNumber = kTagLatinLead;
        rec.partOfSpeech = kKoNoPartOfSpeech;
        rec.kind = kKindLatinWord;
    }
    return status;
}

}  // namespace

// Analyses one word into state, replacing what it held. When the main analysis fails, or gives one
// weak record, it tries the contraction with 하, and after that a final ㄴ or ㄹ as a shortened
// particle. A question gets its answer as the status alone.
uint16_t KoAnalyseWord(NlpSession& session, uint8_t handle, uint8_t mode, uint8_t level, const uint8_t* bytes,
                       uint32_t length, KoAnalysisState& state) {
    state.count = 0;
    state.handle = 0;
    // An odd last byte is dropped and a word that is too long is cut without notice. At most
    // kKoWordCopySize - 2 bytes are kept, so at least two zero bytes follow the copy.
    const uint32_t kept = length < kKoWordCopySize - 1 ? length - length % 2 : kKoWordCopySize - 2;
    std::memcpy(state.word, bytes, kept);
    std::memset(state.word + kept, 0, kKoWordCopySize - kept);
    state.wordLength = static_cast<uint16_t>(kept);
    const std::string_view word(reinterpret_cast<const char*>(state.word), kept);
    // Empties the lookups and lent infos left from the previous word, which may have been analysed
    // with another handle or level.
    state.lookups.used = 0;
    state.lookups.next = 0;
    state.infos.lent = 0;
    Analyser a{KoContext{&session, handle, level, 0, &state.lookups, &state.infos}, mode, state};
    if (word.empty()) return NLP_RC_NOT_FOUND;
    uint16_t status = NLP_RC_NOT_FOUND;
    if (KoIsForeignLead(word)) {
        status = ForeignLead(a, word);
    } else if (const size_t n = KoLeadRunLength(word); n > 0) {
        // The run of Hanja alone settles a question. For records, the form is just that run, and
        // what follows it is not analysed.
        if (mode != kKoModeRecords) return NLP_RC_OK;
        KoResult* rec = a.New();
        if (rec == nullptr) return NLP_RC_OK;
        Put(rec->form, word.substr(0, n));
        rec->tagNumber = kKoTagHanja;
        rec->partOfSpeech = kKoNoPartOfSpeech;
        rec->kind = kKindHanja;
        // Called for the form length it sets; a single record needs no ordering.
        Sort(state);
        return kKoFixedForm;
    } else {
        status = a.Main(word);
    }
    if (a.stop) return NLP_RC_OK;
    // One record that is merely as-is or a compound is weak enough for the contraction below to
    // replace it; two or more records are kept.
    const bool onlyGuess = status == NLP_RC_OK && state.count == 1 &&
                           (state.results[0].tagNumber == kKoTagAsIs || state.results[0].tagNumber == kKoTagCompound);
    if ((status == NLP_RC_NOT_FOUND || onlyGuess) && word.size() >= 6 && level >= 2) {
        KoHaHit hit;
        if (KoHaContraction(a.ctx, word, &hit)) {
            if (mode != kKoModeRecords) return NLP_RC_OK;
            // Drops the weak record, so that the contraction becomes the only analysis.
            state.count = 0;
            if (KoResult* rec = a.New()) {
                Put(rec->form, hit.form);
                rec->tagNumber = kKoTagRestored;
                a.Data(*rec, hit.hasItem ? &hit.item : nullptr);
                Put(rec->restoredEnding, hit.restored);
                rec->kind = kKindRestored;
            }
            status = NLP_RC_OK;
        }
    }
    if (status == NLP_RC_NOT_FOUND) {
        const uint16_t last = KoLast(word);
        const uint8_t final = KoFinal(last);
        // A final ㄹ or ㄴ may be what is left of 를 or 는. 친굴 becomes 친구를 and 난 becomes 나는, and the
        // longer word goes through Main from the start, so the records describe the written-out
        // form.
        if (final == kFinL || final == kFinN) {
            KoString longer(word);
            KoSetLast(longer, KoWithFinal(last, kFinNone));
            longer += KoString(final == kFinL ? KoText("를") : KoText("는"));
            status = a.Main(longer);
            if (a.stop) return NLP_RC_OK;
        }
    }
    Sort(state);
    // A failure during the lookups is reported only when there is nothing to show; records that
    // were found outrank it.
    if (a.ctx.failure != 0 && state.count == 0) return a.ctx.failure;
    return state.count > 0 ? NLP_RC_OK : status;
}

// The Korean road of the lookup service: the session keeps the state; a
// word that begins with Hanja gives its one fixed record like any analysis.
uint16_t KoServeCjkWord(NlpSession& session, DictSlot&, uint8_t handle, const uint8_t* word, uint32_t length,
                        AnaCjkResult* results, uint32_t capacity, uint32_t* count) {
    *count = 0;
    // Without the session's array the state lives for this call only: own receives the block and
    // is freed at the end. Otherwise the block stays in the session for the next word and own
    // remains null.
    void* own = nullptr;
    void** block = session.koreanLookupArray != nullptr
                       ? reinterpret_cast<void**>(&session.koreanLookupArray[kKoreanStateEntry])
                       : &own;
    if (*block == nullptr) *block = MemCalloc(1, sizeof(KoAnalysisState));
    if (*block == nullptr) return NLP_RC_NO_MEMORY;
    KoAnalysisState& state = *static_cast<KoAnalysisState*>(*block);
    uint16_t status = KoAnalyseWord(session, handle, kKoModeRecords, kKoLevelLookup, word, length, state);
    if (status == kKoFixedForm) status = NLP_RC_OK;
    if (status == NLP_RC_OK) {
        // The records are sorted by now, so when capacity is short it is the last-ranked ones that
        // are left out, and the status does not tell the caller.
        for (uint16_t i = 0; i < state.count && *count < capacity; ++i) {
            const KoResult& from = state.results[i];
            AnaCjkResult& to = results[(*count)++];
            to = AnaCjkResult{};
            to.length = from.formLength;
            std::memcpy(to.form, from.form, from.formLength);
            to.tagNumber = from.tagNumber;
            to.key = from.ruleSet;
            std::memcpy(to.tag, from.tagText, sizeof to.tag);
            to.cls = from.partOfSpeech;
        }
    }
    MemFree(own);
    return status;
}

}  // namespace nlp
