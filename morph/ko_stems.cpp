// The Korean analyser's stem checks: the stems that the splitting rules
// propose are looked up in the Korean dictionary through the
// word-information list of the lookup services (AnaGetWordInfoAll) and
// filtered by tag class. Here are the irregularity summary of a stem and
// whether an ending may follow it, the analysis of a stem with its ending
// (the stem itself, derived stems, restored irregular stems), the lookups
// of stems, words, nouns and 하-stems, the compound split, and the two
// fallbacks: 하-contraction and negative prefixes. Called by the word
// analysis (ko_analyse.cpp).
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "base/session.h"
#include "dict/ana_services.h"
#include "morph/ko_internal.h"
#include "nlp.h"

namespace nlp {

using namespace ko;

namespace {

bool SylIn(uint16_t s, std::initializer_list<uint16_t> list) { return std::find(list.begin(), list.end(), s) != list.end(); }

// Indexed by class number minus 17, so the order is fixed: class 18 yields 'D' and class 20 yields
// 'H'. KoIrregularFits compares against these letters.
constexpr uint16_t kLetterOrder[] = {'B', 'D', 'G', 'H', 'L', 'N', 'R', 'S', 'U'};  // classes 17 to 25

// Determiners and numerals that may stand before a one-syllable noun.
bool IsDeterminer(uint16_t s) {
    return SylIn(s, {KoSyl("이"), KoSyl("저"), KoSyl("그"), KoSyl("새"), KoSyl("두"), KoSyl("세"), KoSyl("헌"),
                     KoSyl("한"), KoSyl("석"), KoSyl("넉"), KoSyl("열"), KoSyl("큰")});
}

// A null item clears the fields, so an output slot that is used again does not keep the data of an
// earlier analysis.
void SetData(KoAnalysis& a, const KoItem* item) {
    if (item != nullptr) {
        std::memcpy(a.tag, item->tag, sizeof a.tag);
        a.ruleSet = item->ruleSet;
        a.partOfSpeech = item->partOfSpeech;
    } else {
        std::memset(a.tag, 0, sizeof a.tag);
        a.ruleSet = 0;
        a.partOfSpeech = kKoNoPartOfSpeech;
    }
}

// Writes analysis n (when there is room) and counts it.
void Emit(KoAnalysis (&out)[kKoMaxAnalyses], size_t* n, std::string_view form, const KoItem* item,
          std::string_view first = {}, std::string_view second = {}) {
    if (*n >= kKoMaxAnalyses) return;
    KoAnalysis& a = out[*n];
    a.form.assign(form);
    a.first.assign(first);
    a.second.assign(second);
    SetData(a, item);
    ++*n;
}

KoString WithLast(std::string_view s, uint16_t syllable) {
    KoString w(s);
    KoSetLast(w, syllable);
    return w;
}

// The first syllable's fields of an ending, in the forms the rules read.
struct Head {
    uint16_t syl = 0;
    uint8_t ini = 0, vow = 0, fin = 0;
    // A bare first syllable has the filler in place of an initial: the ending began inside the
    // stem's last syllable, as ㄴ다 does in 간다. The tests on syl make these helpers answer false for
    // an ending without a first syllable.
    bool bare() const { return syl != 0 && ini == kIniFill; }
    bool bareConsonant(uint8_t f) const { return bare() && vow == kVowFill && fin == f; }
    bool bareVowel(uint8_t v) const { return bare() && vow == v && fin == kFinNone; }
    bool begins(uint8_t i, uint8_t v = 0) const { return syl != 0 && ini == i && (v == 0 || vow == v); }
};
Head HeadOf(std::string_view e) {
    const uint16_t f = KoFirst(e);
    return Head{f, KoInitial(f), KoVowel(f), KoFinal(f)};
}

}  // namespace

// Borrows a list from the context's pool and turns to the heap when there is no pool or all its
// lists are lent. The pool works as a stack: lent is both the number of lists out and the index of
// the next one. These objects must therefore end in the reverse order of their creation, which
// plain local variables guarantee.
KoScratchInfo::KoScratchInfo(KoContext& ctx) {
    if (ctx.infos != nullptr && ctx.infos->lent < KoInfoPool::kLists) {
        pool_ = ctx.infos;
        list_ = &pool_->lists[pool_->lent++];
    } else {
        own_ = std::make_unique<KoInfo>();
        list_ = own_.get();
    }
    list_->count = 0;
}

KoScratchInfo::~KoScratchInfo() {
    if (pool_ != nullptr) --pool_->lent;
}

// Fills info with the dictionary items of word and returns whether there are any. The cache is
// asked first, then the lookup service. An empty word or a missing session gives an empty list.
// Running out of memory also looks like an unknown word to the caller; ctx.failure is what tells
// the two apart.
bool KoLookup(KoContext& ctx, std::string_view word, KoInfo* info) {
    info->count = 0;
    if (word.empty() || ctx.session == nullptr) return false;
    KoLookupCache* cache = ctx.cache;
    if (cache != nullptr) {
        for (size_t i = 0; i < cache->used; ++i) {
            const KoLookupCache::Entry& e = cache->entries[i];
            if (std::string_view(reinterpret_cast<const char*>(e.word), e.wordLength) != word) continue;
            info->count = e.count;
            std::copy(e.items, e.items + e.count, info->items);
            // An entry with no items is a remembered miss and answers false without another call
            // to the service.
            return info->count > 0;
        }
    }
    const uint16_t status = AnaGetWordInfoAll(*ctx.session, &ctx.handle, 1,
                                              reinterpret_cast<const uint8_t*>(word.data()),
                                              static_cast<uint32_t>(word.size()));
    // The first failure is kept and later ones do not replace it.
    if (status == NLP_RC_NO_MEMORY && ctx.failure == 0) ctx.failure = status;
    const WordInfoView list = status == NLP_RC_OK ? AnaWordInfoList(*ctx.session) : WordInfoView{};
    for (uint16_t i = 0; i < list.count && i < kKoMaxItems; ++i) {
        const WordInfoItem& from = *list.items[i];
        KoItem& to = info->items[info->count++];
        to.tagNumber = from.tagNumber;
        to.ruleSet = from.ruleSet;
        std::memcpy(to.tag, from.tag, sizeof to.tag);
        to.tag[sizeof to.tag - 1] = 0;
        to.partOfSpeech = from.partOfSpeech;
    }
    // A result is cached only if word and items fit an entry. One cut short by lack of memory is
    // left out, or the word would go on looking unknown. Entries are filled in turn, and once all
    // are in use the oldest is overwritten.
    if (cache != nullptr && info->count <= KoLookupCache::kItems && word.size() <= sizeof cache->entries[0].word &&
        status != NLP_RC_NO_MEMORY) {
        KoLookupCache::Entry& e = cache->entries[cache->next];
        cache->next = (cache->next + 1) % KoLookupCache::kEntries;
        if (cache->used < KoLookupCache::kEntries) ++cache->used;
        std::memcpy(e.word, word.data(), word.size());
        e.wordLength = static_cast<uint8_t>(word.size());
        e.count = info->count;
        std::copy(info->items, info->items + info->count, e.items);
    }
    return info->count > 0;
}

// Sums up the items of a stem in slots: the first is set by class 6, the second by class 9, the
// third when such an item lacks the irregular class 16. Letters for classes 17 to 25 follow, which
// is why used starts at 3. A class 9 found in any item counts for every item of the list.
KoIrregularity KoIrregularFlags(const KoInfo& list) {
    KoIrregularity r{};
    r.used = 3;
    const bool anyAdjective = KoFindTagged(list, kKoAllItems, 9) != nullptr;
    bool marked = false;
    for (uint16_t i = 0; i < list.count; ++i) {
        const bool irregular = KoFindTagged(list, i, 16) != nullptr;
        bool markedHere = false;
        if (KoFindTagged(list, i, 6) != nullptr) {
            r.slots[0] = 1;
            if (irregular) markedHere = true; else r.slots[2] = 1;
        }
        if (anyAdjective) {
            r.slots[1] = 1;
            if (irregular) markedHere = true; else r.slots[2] = 1;
        }
        // Letters are taken from the first irregular item only, so at most nine are added however
        // long the list is.
        if (markedHere && !marked) {
            marked = true;
            for (uint8_t cls = 17; cls <= 25; ++cls) {
                if (KoFindTagged(list, i, cls) != nullptr) r.slots[r.used++] = kLetterOrder[cls - 17];
            }
        }
    }
    return r;
}

// Tells whether ending e may stand after stem s with the stem unchanged. A pair is refused where
// the spelling would alter the stem or drop a vowel; such words are found through the restoring
// steps of KoAnalyseEnding instead. The checks for word class come first, then those for regular
// stems, then those for each irregular letter.
bool KoIrregularFits(std::string_view e, std::string_view s, const KoIrregularity& flags) {
    const Head h = HeadOf(e);
    const uint16_t last = KoLast(s);
    const uint8_t lastFinal = KoFinal(last), lastVowel = KoVowel(last);
    const uint16_t letter = flags.firstLetter();
    // 없 and 있 take verb-only endings even when their entries do not mark them as verbs.
    if (!flags.verb() && KoIsVerbOnlyEnding(e) && last != KoSyl("없") && last != KoSyl("있")) return false;
    if (!flags.adjective() && KoIsAdjectiveOnlyEnding(e)) return false;
    if (flags.regular() || letter == 0) {
        // A stem in ㄹ loses it before ㄴ, ㅅ and 오: 살 with 는 is refused here, and 사는 is traced back
        // to 살 by AnalyseLDropping. The next two tests refuse 가 with 으면, and 쓰 with 어, which is
        // written 써.
        if (lastFinal == kFinL && (h.begins(kIniN) || h.begins(kIniS) || h.begins(kIniO, kVowO))) return false;
        if (!KoHasFinal(last) && lastVowel != kVowEU && h.begins(kIniO, kVowEU)) return false;
        if (!KoHasFinal(last) && lastVowel == kVowEU && (h.begins(kIniO, kVowEO) || h.begins(kIniO, kVowEU))) {
            return false;
        }
    }
    if (h.begins(kIniO, kVowA) || h.begins(kIniO, kVowEO)) {
        // 가 with 아 is written 가 and 오 with 아 is written 와, so the uncontracted pairs are refused
        // before the regular flag is read.
        if ((!KoHasFinal(last) && (lastVowel == kVowA || lastVowel == kVowEO)) || last == KoSyl("오")) return false;
        if (flags.regular()) return true;
        // Irregular stems of these letters change before 아 and 어, as 돕 does in 도와. With any other
        // letter, or none, the ending is accepted.
        return !(letter == 'B' || letter == 'S' || letter == 'D' || letter == 'L' || letter == 'R' || letter == 'H' ||
                 letter == 'U');
    }
    if (h.begins(kIniO, kVowEU)) {
        if (flags.regular()) return true;
        // Fewer letters refuse 으 than refuse 아 and 어: 듣 with 으면 is written 들으면, but a stem marked
        // 'L', 'R' or 'U' passes.
        return !(letter == 'B' || letter == 'S' || letter == 'D' || letter == 'H');
    }
    if (lastFinal == kFinH && letter == 'H' && (h.begins(kIniN) || h.begins(kIniR) || h.begins(kIniM))) return false;
    if (lastFinal == kFinB && letter == 'B') {
        // For a ㅂ-irregular stem, initials other than ㄴ, ㄹ, ㅁ and ㅇ are accepted unless the
        // ending's first syllable is 시. ㅇ is accepted except with ㅗ, and ㄴ only for a verb, as in
        // 돕는. What is left, ㄹ, ㅁ and 오, is refused.
        const bool other = h.ini != kIniN && h.ini != kIniR && h.ini != kIniM && h.ini != kIniO;
        if (other) return h.syl != KoSyl("시");
        if (h.ini == kIniO && h.vow != kVowO) return true;
        return h.ini == kIniN && flags.verb();
    }
    return true;
}

// Looks for a noun or pronoun in three ways: the stem as it stands, the stem without a suffix such
// as 들, and a determiner with a one-syllable noun. answer is 1 for the first and last way, 2 when
// a suffix was removed (then in particle) and 0 when nothing was found. A stem that is in the
// dictionary ends the search, even if no class fits.
KoStemHit KoLookupStem(KoContext& ctx, std::string_view stem) {
    KoStemHit hit{};
    if (stem.size() < 2) return hit;
    KoScratchInfo info(ctx);
    if (KoLookup(ctx, stem, info.get())) {
        const KoItem* item = KoFindTagged(*info, kKoAllItems, 4);
        if (item == nullptr) item = KoFindTagged(*info, kKoAllItems, 5);
        if (item != nullptr) {
            hit.answer = 1;
            hit.hasItem = true;
            hit.item = *item;
            return hit;
        }
        // An adverb is reported through item and adverb while answer stays 0, so callers must not
        // take hasItem for success.
        if (const KoItem* adverb = KoFindTagged(*info, kKoAllItems, 10)) {
            hit.hasItem = true;
            hit.item = *adverb;
            hit.adverb = true;
        }
        return hit;
    }
    const uint16_t last = KoLast(stem);
    const bool suffix = SylIn(last, {KoSyl("들"), KoSyl("등"), KoSyl("뿐"), KoSyl("적")}) ||
                        (ctx.level != 1 && SylIn(last, {KoSyl("간"), KoSyl("화"), KoSyl("형"), KoSyl("성"),
                                                        KoSyl("상"), KoSyl("식"), KoSyl("시"), KoSyl("별"),
                                                        KoSyl("중"), KoSyl("측"), KoSyl("용")}));
    if (stem.size() > 2 && suffix) {
        size_t cut = 2;
        // 들뿐 is removed as one piece: 사람들뿐 gives 사람 with the particle 들뿐.
        if (last == KoSyl("뿐") && stem.size() > 4 && KoBeforeLast(stem) == KoSyl("들")) cut = 4;
        hit.particle.assign(stem.substr(stem.size() - cut));
        const std::string_view rest = stem.substr(0, stem.size() - cut);
        if (KoLookup(ctx, rest, info.get())) {
            if (const KoItem* noun = KoFindTagged(*info, kKoAllItems, 4)) {
                hit.answer = 2;
                hit.hasItem = true;
                hit.item = *noun;
                return hit;
            }
            const uint16_t p = KoFirst(hit.particle);
            const KoItem* pronoun = KoFindTagged(*info, kKoAllItems, 5);
            // A pronoun takes fewer suffixes than a noun: 우리들 can pass, but a pronoun before 적
            // does not.
            if (pronoun != nullptr && (p == KoSyl("뿐") || p == KoSyl("들") || p == KoSyl("등"))) {
                hit.answer = 2;
                hit.hasItem = true;
                hit.item = *pronoun;
                return hit;
            }
        }
        // particle remains filled although answer is 0, and the determiner rule below is not tried
        // for a stem with such a suffix.
        return hit;
    }
    if (stem.size() == 4 && IsDeterminer(KoFirst(stem))) {
        KoItem noun{};
        if (KoLookupNoun(ctx, stem.substr(2), &noun)) {
            hit.answer = 1;
            hit.hasItem = true;
            hit.item = noun;
        }
    }
    return hit;
}

// Works like KoLookup but also accepts a determiner joined to a one-syllable noun. For 그날, when it
// has no entry of its own, the list then holds the single item of 날.
bool KoLookupWord(KoContext& ctx, std::string_view word, KoInfo* info) {
    info->count = 0;
    if (word.size() < 2) return false;
    if (KoLookup(ctx, word, info)) return true;
    if (word.size() == 4 && IsDeterminer(KoFirst(word))) {
        KoItem noun{};
        if (KoLookupNoun(ctx, word.substr(2), &noun)) {
            info->count = 1;
            info->items[0] = noun;
            return true;
        }
    }
    return false;
}

// Copies the item out because the scratch list goes back to its pool on return. item is left
// untouched on false.
bool KoLookupNoun(KoContext& ctx, std::string_view s, KoItem* item) {
    KoScratchInfo info(ctx);
    if (!KoLookup(ctx, s, info.get())) return false;
    const KoItem* noun = KoFindTagged(*info, kKoAllItems, 4);
    if (noun == nullptr) return false;
    *item = *noun;
    return true;
}

// cut is the length in bytes of X in front of a contracted 하. X itself is tried first and needs
// class 1; then X하 is tried and needs class 8. item is written only when the result is true.
bool KoLookupHaStem(KoContext& ctx, std::string_view word, size_t cut, KoItem* item, bool* hasItem) {
    *hasItem = false;
    if (cut == 0 || cut > word.size()) return false;
    KoScratchInfo info(ctx);
    KoString x(word.substr(0, cut));
    if (KoLookup(ctx, x, info.get())) {
        if (const KoItem* n = KoFindTagged(*info, kKoAllItems, 1)) {
            *item = *n;
            *hasItem = true;
            return true;
        }
    }
    KoAppend(x, KoSyl("하"));
    if (KoLookup(ctx, x, info.get())) {
        if (const KoItem* a = KoFindTagged(*info, kKoAllItems, 8)) {
            *item = *a;
            *hasItem = true;
            return true;
        }
    }
    return false;
}

// Does the same for 스럽, in the opposite order: X스럽 as an entry of any class comes first, then X
// alone with class 11.
bool KoLookupHaStem2(KoContext& ctx, std::string_view word, size_t cut, KoItem* item, bool* hasItem) {
    *hasItem = false;
    if (cut == 0 || cut > word.size()) return false;
    KoScratchInfo info(ctx);
    KoString x(word.substr(0, cut));
    KoString withSuffix = x + KoString(KoText("스럽"));
    if (KoLookup(ctx, withSuffix, info.get())) {
        *item = info->items[0];
        *hasItem = true;
        return true;
    }
    if (KoLookup(ctx, x, info.get())) {
        if (const KoItem* s = KoFindTagged(*info, kKoAllItems, 11)) {
            *item = *s;
            *hasItem = true;
            return true;
        }
    }
    return false;
}

// Tests whether the first |split| bytes of whole can be divided into nouns. Only the size of split
// matters, not its sign; zero or a value beyond the end selects the whole word. noun counts in
// syllables, the cases in bytes. Four syllables divide as 2+2, five as 2+3 or 3+2, six as 2+2+2,
// 3+3 or 2+4, and other lengths are refused.
bool KoSplitCompound(KoContext& ctx, std::string_view whole, long split) {
    const size_t cut = static_cast<size_t>(split < 0 ? -split : split);
    const std::string_view w = cut != 0 && cut <= whole.size() ? whole.substr(0, cut) : whole;
    KoItem item{};
    auto noun = [&](size_t from, size_t syllables) { return KoLookupNoun(ctx, w.substr(2 * from, 2 * syllables), &item); };
    switch (w.size()) {
        case 6: {
            // With three syllables it is enough that the last two form a noun; the first is not
            // looked up.
            if (noun(1, 2)) return true;
            // When text follows the three syllables, a noun in the first two is also accepted,
            // provided the third begins with ㄹ or ㄴ or is itself a noun.
            if (whole.size() > 6 && noun(0, 2)) {
                const uint16_t c = KoAt(w, 4);
                return KoInitial(c) == kIniR || KoInitial(c) == kIniN || noun(2, 1);
            }
            return false;
        }
        case 8: return noun(0, 2) && noun(2, 2);
        case 10: return (noun(0, 2) && noun(2, 3)) || (noun(0, 3) && noun(3, 2));
        case 12:
            return (noun(0, 2) && noun(2, 2) && noun(4, 2)) || (noun(0, 3) && noun(3, 3)) ||
                   (noun(0, 2) && noun(2, 4));
        default: return false;
    }
}

namespace {

using KoAnalyses = KoAnalysis[kKoMaxAnalyses];

// What the lookup of the stem as it is found, for the derived stems.
struct StemAsIs {
    bool known = false;
    KoIrregularity flags{};
    bool hasIrregular = false;
    KoItem irregular{};  // a copy: the lookup's list is gone by then
};

// 1. The stem as it is.
StemAsIs AnalyseStemAsIs(KoContext& ctx, std::string_view s, std::string_view e, const Head& h, uint16_t last,
                         KoAnalyses& out, size_t* n) {
    StemAsIs stem;
    stem.flags.used = 3;
    KoScratchInfo info(ctx);
    if (KoLookup(ctx, s, info.get())) {
        stem.known = true;
        stem.flags = KoIrregularFlags(*info);
        const KoIrregularity& flags = stem.flags;
        // Refuses 살 with 으면, because 으 is not inserted after ㄹ, and 가 with 습니다, because an open
        // syllable takes ㅂ니다.
        const bool refused = (KoFinal(last) == kFinL && h.begins(kIniO, kVowEU)) ||
                             (!KoHasFinal(last) && h.begins(kIniS, kVowEU));
        if (!refused && (flags.verb() || flags.adjective()) && KoIrregularFits(e, s, flags)) {
            Emit(out, n, s, KoFindTagged(*info, kKoAllItems, 16));
        }
    }
    const KoItem* irregular = stem.known ? KoFindTagged(*info, kKoAllItems, 16) : nullptr;
    // Copied here because the derived-stem step may need the item after info has gone back to the
    // pool.
    if (irregular != nullptr) stem.irregular = *irregular;
    stem.hasIrregular = irregular != nullptr;
    return stem;
}

// 2. A derived stem: a base and a derivational suffix.
void AnalyseDerivedStem(KoContext& ctx, std::string_view s, std::string_view e, const Head& h, const StemAsIs& stem,
                        KoAnalyses& out, size_t* n) {
    KoString base, suffix;
    // If the dictionary has the base, the suffix decides which class it must have. If it does not,
    // the base may still be a noun with 들, 등, 뿐 or 적, or a verb made into a noun by ㅁ or 기. In the
    // analysis the suffix goes to first and the inner piece to second.
    if (s.size() >= 3 && KoSplitDerivedStem(s, e, ctx.level, &base, &suffix)) {
        KoScratchInfo b(ctx);
        if (KoLookup(ctx, base, b.get())) {
            const uint16_t sf = KoFirst(suffix);
            const KoItem* data = nullptr;
            bool ok = false;
            if (suffix.size() == 2 && SylIn(sf, {KoSyl("이"), KoSyl("있"), KoSyl("없")})) {
                data = KoFindTagged(*b, kKoAllItems, 4);
                if (data == nullptr) data = KoFindTagged(*b, kKoAllItems, 5);
                ok = data != nullptr && !h.bareVowel(kVowA) && !h.bareVowel(kVowEO);
            } else if (suffix == KoText("하").view()) {
                // Above level 3 any known base is accepted before 하 and the data come from the
                // stem's own irregular item, if it has one. At lower levels the base must have
                // class 1, which also supplies the data.
                if (ctx.level > 3) {
                    data = stem.hasIrregular ? &stem.irregular : nullptr;
                    ok = !h.begins(kIniO, kVowA);
                } else {
                    data = KoFindTagged(*b, kKoAllItems, 1);
                    ok = data != nullptr && !h.begins(kIniO, kVowA);
                }
            } else if (suffix == KoText("되").view() || suffix == KoText("짓").view()) {
                ok = true;
            } else if (suffix == KoText("스럽").view()) {
                data = KoFindTagged(*b, kKoAllItems, 11);
                ok = data != nullptr;
            } else if (suffix == KoText("받").view() || suffix == KoText("당하").view() ||
                       suffix == KoText("시키").view()) {
                data = KoFindTagged(*b, kKoAllItems, 1);
                ok = data != nullptr;
            } else if (suffix == KoText("같").view()) {
                data = KoFindTagged(*b, kKoAllItems, 4);
                ok = data != nullptr;
            } else if (suffix == KoText("답").view()) {
                // 답 is judged as a ㅂ-irregular stem without consulting the base. Leaving the
                // regular slot at 0 matters: with it set, KoIrregularFits would accept 답 with 아.
                KoIrregularity d{};
                // Without an entry of the stem itself, 답 makes adjectives.
                d.slots[0] = stem.known ? stem.flags.slots[0] : 0;
                d.slots[1] = stem.known ? stem.flags.slots[1] : 1;
                d.slots[2] = 0;
                d.slots[3] = 'B';
                d.used = 4;
                ok = KoIrregularFits(e, s, d);
                data = KoFindTagged(*b, kKoAllItems, 16);
            }
            if (ok) Emit(out, n, base, data, suffix);
        } else {
            const uint16_t bl = KoLast(base);
            if (base.size() >= 3 && SylIn(bl, {KoSyl("들"), KoSyl("등"), KoSyl("뿐"), KoSyl("적")})) {
                // The base is analysed again as a noun with a suffix: 사람들 yields the particle 들,
                // which becomes second, while form keeps the whole base.
                const KoStemHit hit = KoLookupStem(ctx, base);
                if (hit.answer != 0) Emit(out, n, base, hit.hasItem ? &hit.item : nullptr, suffix, hit.particle);
            } else if (!base.empty() && (KoFinal(bl) == kFinM || bl == KoSyl("기"))) {
                KoString form = base;
                KoString nominaliser;
                // The stem under the noun is rebuilt: 감 gives 가 with 음, 먹기 gives 먹 with 기. If the
                // base is 기 alone the form becomes empty, and KoLookup refuses that.
                if (KoFinal(bl) == kFinM) {
                    KoSetLast(form, KoWithFinal(bl, kFinNone));
                    nominaliser = KoText("음").view();
                } else {
                    form.resize(form.size() - 2);
                    nominaliser = KoText("기").view();
                }
                KoScratchInfo f(ctx);
                if (KoLookup(ctx, form, f.get())) {
                    const KoIrregularity ff = KoIrregularFlags(*f);
                    if (ff.verb() || ff.adjective()) Emit(out, n, form, nullptr, suffix, nominaliser);
                }
            }
        }
    }
}

// Writes `form` when the dictionary knows it with an item of class `cls`.
bool Restore(KoContext& ctx, KoAnalyses& out, size_t* n, const KoString& form, uint8_t cls,
             std::string_view first = {}) {
    KoScratchInfo r(ctx);
    if (!KoLookup(ctx, form, r.get())) return false;
    const KoItem* item = KoFindTagged(*r, kKoAllItems, cls);
    if (item == nullptr) return false;
    Emit(out, n, form, item, first);
    return true;
}

// 3. Irregular stems: at most one of 우 -> ㅂ, 고오/도오, and 르/러/ㅅ/ㄷ.
void AnalyseIrregularStem(KoContext& ctx, std::string_view s, const Head& h, uint16_t last, KoAnalyses& out, size_t* n) {
    // Lists the endings before which a ㅂ-irregular stem appears with 우, as in 추우면 or 추워, which was
    // split into 추우 with ㅓ.
    const bool wooEnding = h.begins(kIniN) || h.begins(kIniR) || h.begins(kIniM) || h.bareVowel(kVowEO) ||
                           h.bareConsonant(kFinN) || h.bareConsonant(kFinL) || h.bareConsonant(kFinM) ||
                           h.begins(kIniS, kVowI) || h.begins(kIniO, kVowO);
    if (s.size() >= 4 && last == KoSyl("우") && wooEnding) {
        KoString form(s.substr(0, s.size() - 2));
        // The 우 is already cut off, and ㅂ goes under the syllable before it: 추우 becomes 추 and then
        // 춥.
        KoSetLast(form, KoWithFinal(KoLast(form), kFinB));
        if (!Restore(ctx, out, n, form, 17)) {
            // When the full form has no entry, the word in front of the suffix is tried: 자랑스러우
            // gives 자랑스럽, then 자랑 with 스럽. 답 is handled likewise, except at level 1.
            if (s.size() > 6 && KoEndsWith(form, KoText("스럽"))) {
                Restore(ctx, out, n, form.substr(0, form.size() - 4), 11, KoText("스럽"));
            } else if (ctx.level != 1 && KoLast(form) == KoSyl("답") && form.size() > 2) {
                Restore(ctx, out, n, form.substr(0, form.size() - 2), 4, KoText("답"));
            }
        }
    } else if ((s == KoText("고오").view() || s == KoText("도오").view()) &&
               (h.vow == kVowA || h.bareConsonant(kFinN) || h.bareConsonant(kFinL) || h.bareConsonant(kFinM) ||
                h.begins(kIniS, kVowI) || h.begins(kIniO, kVowO))) {
        // These two stems show 오 instead of 우: 도와 is split into 도오 with ㅏ, and 돕 is restored from
        // it.
        Restore(ctx, out, n, KoString(s == KoText("고오").view() ? KoText("곱") : KoText("돕")), 17);
    } else if (s.size() >= 4 && (last == KoSyl("러") || last == KoSyl("라")) &&
               (h.bareConsonant(kFinSS) || h.bareVowel(kVowEO) || h.bareVowel(kVowA))) {
        const uint16_t before = KoBeforeLast(s);
        // 몰라 arrives as the stem 몰라 with ㅏ; ㄹ leaves the first syllable and the last becomes 르,
        // giving 모르. In the other branch 푸르러 merely loses its 러.
        if (KoFinal(before) == kFinL) {
            KoString form(s);
            KoPut(form, form.size() - 4, KoWithFinal(before, kFinNone));
            KoSetLast(form, KoSyl("르"));
            Restore(ctx, out, n, form, 21);
        } else if (before == KoSyl("르")) {
            Restore(ctx, out, n, KoString(s.substr(0, s.size() - 2)), 23);
        }
    } else if (h.begins(kIniO, kVowEO) || h.begins(kIniO, kVowA) || h.begins(kIniO, kVowEU)) {
        // 지어 leads to 짓 and 들어 to 듣. Both need the class of their irregularity, so a regular stem
        // such as 얻 is not invented from 얼.
        if (!KoHasFinal(last)) {
            Restore(ctx, out, n, WithLast(s, KoWithFinal(last, kFinS)), 24);
        } else if (KoFinal(last) == kFinL) {
            Restore(ctx, out, n, WithLast(s, KoWithFinal(last, kFinD)), 18);
        }
    }
}

// 4. ㅡ elision (써 -> 쓰, 아파 -> 아프).
void AnalyseEuElision(KoContext& ctx, std::string_view s, const Head& h, uint16_t last, KoAnalyses& out, size_t* n) {
    if (h.bare() && (h.vow == kVowFill || h.vow == KoVowel(last))) {
        const uint8_t beforeVowel = s.size() >= 4 ? KoVowel(KoBeforeLast(s)) : 0;
        const bool brightBefore = beforeVowel == kVowA || beforeVowel == kVowO;
        // Harmony looks at the syllable before the one restored. ㅓ needs a one-syllable stem or no
        // ㅏ or ㅗ there, so 써 gives 쓰; ㅏ needs ㅏ or ㅗ there, so 아파 gives 아프. A bare ㅆ is not tested
        // for harmony.
        const bool applies = (h.vow == kVowEO && (s.size() == 2 || !brightBefore)) ||
                             (h.vow == kVowA && s.size() >= 4 && brightBefore) ||
                             (h.bareConsonant(kFinSS) && (KoVowel(last) == kVowEO || KoVowel(last) == kVowA));
        if (applies) {
            const KoString form = WithLast(s, KoWithVowel(last, kVowEU));
            KoScratchInfo r(ctx);
            // A restored stem that carries class 13, 14 or 15 is refused, even if it also has
            // class 6 or 8.
            if (KoLookup(ctx, form, r.get()) && KoFindTagged(*r, kKoAllItems, 13) == nullptr &&
                KoFindTagged(*r, kKoAllItems, 14) == nullptr && KoFindTagged(*r, kKoAllItems, 15) == nullptr) {
                const KoItem* item = KoFindTagged(*r, kKoAllItems, 6);
                if (item == nullptr) item = KoFindTagged(*r, kKoAllItems, 8);
                if (item != nullptr) Emit(out, n, form, item);
            }
        }
    }
}

// 5. ㄹ dropping (사 -> 살).
void AnalyseLDropping(KoContext& ctx, std::string_view s, const Head& h, uint16_t last, KoAnalyses& out, size_t* n) {
    // These are the endings before which ㄹ disappears: 사는, 산 and 삽니다 all lead back to 살. Endings
    // in 서 and 스 are excluded, as ㄹ remains before them.
    if (!KoHasFinal(last) && (h.bareConsonant(kFinN) || h.bareConsonant(kFinB) || h.begins(kIniN) ||
                              (h.begins(kIniS) && h.vow != kVowEO && h.vow != kVowEU) || h.begins(kIniO, kVowO))) {
        const KoString form = WithLast(s, KoWithFinal(last, kFinL));
        KoScratchInfo r(ctx);
        if (KoLookup(ctx, form, r.get())) {
            const KoItem* item = KoFindTagged(*r, kKoAllItems, 6);
            if (item == nullptr) item = KoFindTagged(*r, kKoAllItems, 8);
            if (item != nullptr) Emit(out, n, form, item);
        }
    }
}

// 6. ㅎ irregularity (그러 -> 그렇, 파래 -> 파랗, 하얘 -> 하얗).
void AnalyseHIrregular(KoContext& ctx, std::string_view s, const Head& h, uint16_t last, KoAnalyses& out, size_t* n) {
    const uint8_t beforeVowel = s.size() >= 4 ? KoVowel(KoBeforeLast(s)) : 0;
    const bool bright = beforeVowel == kVowA || beforeVowel == kVowO;
    KoString hForm;
    if (!KoHasFinal(last) && (h.begins(kIniN) || h.begins(kIniM) || h.bareConsonant(kFinN) ||
                              h.bareConsonant(kFinL) || h.bareConsonant(kFinM) || h.bareConsonant(kFinB))) {
        hForm = WithLast(s, KoWithFinal(last, kFinH));
    } else if (s.size() >= 4 && (h.bareVowel(kVowAE) || (h.bareConsonant(kFinSS) && KoVowel(last) == kVowAE))) {
        // The ㅐ hides which vowel the stem had, so the syllable before decides: 파래 gives 파랗, 퍼래
        // gives 퍼렇. The ㅒ branch chooses between 얗 and 옇 in the same way.
        hForm = WithLast(s, KoSyllable(KoInitial(last), bright ? kVowA : kVowEO, kFinH));
    } else if (s.size() >= 4 && (h.bareVowel(kVowYAE) || (h.bareConsonant(kFinSS) && KoVowel(last) == kVowYAE))) {
        hForm = WithLast(s, KoSyllable(KoInitial(last), bright ? kVowYA : kVowYEO, kFinH));
    }
    if (!hForm.empty()) Restore(ctx, out, n, hForm, 20);
}

}  // namespace

// Finds the dictionary stems from which s followed by e can come and returns their number. Six
// steps run in a fixed order and add to the same array, so 사 with 는 can give both 사 and 살. With
// firstOnly the work ends after the first step that finds something, which saves lookups. The
// result of the first step is also passed to the second, where 하 and 답 use it.
size_t KoAnalyseEnding(KoContext& ctx, std::string_view s, std::string_view e, KoAnalysis (&out)[kKoMaxAnalyses],
                       bool firstOnly) {
    // All slots are cleared, also those past the returned count; form and the data fields are set
    // only where an analysis is written.
    for (KoAnalysis& a : out) {
        a.first.clear();
        a.second.clear();
    }
    size_t n = 0;
    if (s.size() < 2) return 0;
    const Head h = HeadOf(e);
    const uint16_t last = KoLast(s);
    const StemAsIs stem = AnalyseStemAsIs(ctx, s, e, h, last, out, &n);
    if (firstOnly && n > 0) return n;
    AnalyseDerivedStem(ctx, s, e, h, stem, out, &n);
    if (firstOnly && n > 0) return n;
    AnalyseIrregularStem(ctx, s, h, last, out, &n);
    if (firstOnly && n > 0) return n;
    AnalyseEuElision(ctx, s, h, last, out, &n);
    if (firstOnly && n > 0) return n;
    AnalyseLDropping(ctx, s, h, last, out, &n);
    if (firstOnly && n > 0) return n;
    AnalyseHIrregular(ctx, s, h, last, out, &n);
    return n;
}

// Handles a prefix written together with its verb. First 안 or 못 is removed, the remainder analysed
// and the prefix put back in front of each form, so 안가 is analysed through 가. If that gives
// nothing, a noun followed by a stem of one or two syllables is tried. Stems shorter than two
// syllables or longer than ten are refused.
size_t KoNegativePrefix(KoContext& ctx, std::string_view s, std::string_view e, KoAnalysis (&out)[kKoMaxAnalyses]) {
    size_t n = 0;
    if (s.size() < 4 || s.size() > 20) return 0;
    KoAnalysis found[kKoMaxAnalyses];
    const uint16_t f = KoFirst(s);
    if (f == KoSyl("안") || f == KoSyl("못")) {
        const size_t k = KoAnalyseEnding(ctx, s.substr(2), e, found);
        for (size_t i = 0; i < k; ++i) {
            // Analyses with a derivational suffix are skipped, so the results have empty first and
            // second.
            if (!found[i].first.empty() || n >= kKoMaxAnalyses) continue;
            out[n] = found[i];
            out[n].form = KoString(s.substr(0, 2)) + found[i].form;
            out[n].first.clear();
            out[n].second.clear();
            ++n;
        }
        if (n > 0) return n;
    }
    // The shorter tail is tried first, and the longer one only if it gave no result. The form
    // joins noun and stem, while the data are those of the noun.
    for (size_t tail = 2; tail <= 4 && n == 0; tail += 2) {
        if (tail == 4 && s.size() <= 4) break;
        // The noun first: one lookup, where the ending's analysis takes several.
        KoItem noun{};
        if (!KoLookupNoun(ctx, s.substr(0, s.size() - tail), &noun)) continue;
        const size_t k = KoAnalyseEnding(ctx, s.substr(s.size() - tail), e, found);
        if (k == 0) continue;
        for (size_t i = 0; i < k && n < kKoMaxAnalyses; ++i) {
            if (!found[i].first.empty()) continue;
            out[n].form = KoString(s.substr(0, s.size() - tail)) + found[i].form;
            out[n].first.clear();
            out[n].second.clear();
            SetData(out[n], &noun);
            ++n;
        }
    }
    return n;
}

// Restores words in which 하 has merged with the ending or dropped out. 예컨대 is cut into 예 and 컨대;
// if the dictionary confirms 예 or 예하, hit gets the form 예하 and the ending 건대. On false, form and
// restored are left as they were.
bool KoHaContraction(KoContext& ctx, std::string_view word, KoHaHit* hit) {
    struct Pattern {
        KoLiteral end;
        KoLiteral restored;
        bool suffixForm = false;  // the form is X스럽, else X하
    };
    static constexpr Pattern kPatterns[] = {
        {KoText("컨대"), KoText("건대"), false}, {KoText("토록"), KoText("도록"), false},
        {KoText("키로"), KoText("기로"), false}, {KoText("스런"), KoText("은"), true},
        {KoText("치"), KoText("지"), false},     {KoText("케"), KoText("게"), false},
        {KoText("지도"), KoText("지도"), false}, {KoText("코자"), KoText("고자"), false},
    };
    auto found = [&](size_t cut, bool suffixForm, std::string_view restored) {
        hit->form.assign(word.substr(0, cut));
        hit->form += suffixForm ? KoString(KoText("스럽")) : KoString(KoText("하"));
        hit->restored.assign(restored);
        return true;
    };
    bool matched = false;
    for (const Pattern& p : kPatterns) {
        // The word must be longer than the pattern, so that cut is above zero and something
        // remains to look up.
        if (word.size() <= p.end.length || !KoEndsWith(word, p.end)) continue;
        matched = true;
        const size_t cut = word.size() - p.end.length;
        if (KoLookupHaStem(ctx, word, cut, &hit->item, &hit->hasItem)) return found(cut, p.suffixForm, p.restored);
        // Only the first pattern that matches is looked up; a failed lookup does not lead on to
        // the others.
        break;
    }
    if (!matched && word.size() > 6 && KoAt(word, word.size() - 4) == KoSyl("못") && KoLast(word) == KoSyl("해")) {
        // Three syllables are cut off, 못해 and the one before it: 익숙지못해 gives 익숙 and 지못해. The third
        // syllable from the end is not checked, and the ending is kept as written.
        const size_t cut = word.size() - 6;
        if (KoLookupHaStem(ctx, word, cut, &hit->item, &hit->hasItem)) return found(cut, false, word.substr(cut));
    }
    if (word.size() > 4 && KoEndsWith(word, KoText("스런"))) {
        // A second chance for 스런, with the other lookup: 자랑스런 leaves 자랑, which passes if 자랑스럽 has
        // an entry or 자랑 has class 11. The result is 자랑스럽 with 은.
        const size_t cut = word.size() - 4;
        if (KoLookupHaStem2(ctx, word, cut, &hit->item, &hit->hasItem)) return found(cut, true, KoText("은"));
    }
    return false;
}

}  // namespace nlp
