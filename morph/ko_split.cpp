// The Korean analyser's splitting rules, which consult only the built-in
// tables: whether the rest of a word is a particle that fits its stem,
// endings that begin inside the stem's last syllable (a final consonant, a
// contracted or elided vowel), pre-final endings peeled off a stem,
// derivational suffixes and auxiliary verbs split off a stem, and the
// written form of an ending. The word analysis (ko_analyse.cpp) proposes
// the splits; the stem checks (ko_stems.cpp) decide them.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "morph/ko_internal.h"

namespace nlp {

using namespace ko;

namespace {

bool SylIn(uint16_t s, std::initializer_list<uint16_t> list) { return std::find(list.begin(), list.end(), s) != list.end(); }

bool InEndings(std::string_view key) { return KoFindMorpheme(key, kKoEndingTable) != kKoNoRow; }

// A two-syllable stem beginning with 모 passes the exceptions of the
// final-consonant splits.
bool MoException(std::string_view stem) { return stem.size() == 4 && KoFirst(stem) == KoSyl("모"); }

KoString Concat(uint16_t syllable, std::string_view rest) {
    KoString s = KoOf(syllable);
    s.append(rest);
    return s;
}

KoString Concat(std::string_view head, std::string_view rest) {
    KoString s(head);
    s.append(rest);
    return s;
}

// A candidate is dropped without notice when the array is full or one of its pieces exceeds its
// limit, so the count stays within kKoMaxSplits and earlier calls take precedence over later ones.
void Add(KoSplit (&out)[kKoMaxSplits], size_t* n, std::string_view stem, std::string_view ending) {
    if (*n >= kKoMaxSplits || stem.size() > kKoSplitStemLimit || ending.size() > kKoSplitEndingLimit) return;
    out[*n].stem.assign(stem);
    out[*n].ending.assign(ending);
    ++*n;
}

KoString WithLast(std::string_view stem, uint16_t syllable) {
    KoString s(stem);
    KoSetLast(s, syllable);
    return s;
}

}  // namespace

// Undoes the contraction of a stem's last vowel with the 아 or 어 of an ending. at is a byte offset,
// two bytes to a syllable. restored receives the stem's syllable and bare the vowel that opens the
// ending: 봐 gives 보 and ㅏ, 줘 gives 주 and ㅓ, 셔 gives 시 and ㅓ. A syllable with a final consonant is
// refused. On false both outputs are left unwritten.
bool KoContraction(std::string_view word, size_t at, uint16_t* restored, uint16_t* bare) {
    const uint16_t p = KoAt(word, at);
    if (p == 0 || KoHasFinal(p)) return false;
    const uint8_t v = KoVowel(p);
    switch (v) {
        case kVowWA: *restored = KoWithVowel(p, kVowO); *bare = KoBareVowel(kVowA); return true;
        case kVowWO: *restored = KoWithVowel(p, kVowU); *bare = KoBareVowel(kVowEO); return true;
        case kVowYEO: *restored = KoWithVowel(p, kVowI); *bare = KoBareVowel(kVowEO); return true;
        case kVowWAE: *restored = KoWithVowel(p, kVowOE); *bare = KoBareVowel(kVowEO); return true;
        // The syllable stays as it is and its vowel is also handed to the ending: 하얘 becomes 하얘
        // with ㅒ, from which the stem checks restore ㅎ.
        case kVowYAE: *restored = p; *bare = KoBareVowel(kVowYAE); return true;
        default: break;
    }
    if (p == KoSyl("퍼") && at == 0) {
        *restored = KoSyl("푸");
        *bare = KoBareVowel(kVowEO);
        return true;
    }
    // 모아 comes from 모으 with ㅏ. The test on at also keeps the unsigned at - 2 from wrapping round.
    if (p == KoSyl("아") && at >= 2 && KoAt(word, at - 2) == KoSyl("모")) {
        *restored = KoSyl("으");
        *bare = KoBareVowel(kVowA);
        return true;
    }
    // From the third syllable on (byte offset 4) an open ㅓ syllable is accepted with any initial.
    // Callers try KoElision only after a false result here, so its narrower list applies to the
    // first two syllables.
    if (v == kVowEO && at >= 4) {
        *restored = p;
        *bare = KoBareVowel(kVowEO);
        return true;
    }
    return false;
}

// Handles a stem vowel that has swallowed the ending's vowel, so that one written vowel serves
// both: 가 gives the stem syllable 가 and the ending vowel ㅏ. 해 alone changes its syllable, to 하
// with ㅐ.
bool KoElision(uint16_t p, uint16_t* kept, uint16_t* bare) {
    if (p == 0 || KoHasFinal(p)) return false;
    const uint8_t i = KoInitial(p), v = KoVowel(p);
    bool elides = false;
    if (v == kVowA) elides = !(i == kIniD || i == kIniB || i == kIniBB || i == kIniO || i == kIniK || i == kIniH);
    if (v == kVowEO) {
        elides = i == kIniGG || i == kIniN || i == kIniDD || i == kIniBB || i == kIniR || i == kIniS ||
                 i == kIniSS || i == kIniK || i == kIniT || i == kIniP;
    }
    if (v == kVowAE || v == kVowE) elides = true;
    if (!elides) return false;
    *kept = p == KoSyl("해") ? KoSyl("하") : p;
    *bare = KoBareVowel(v);
    return true;
}

// Judges only whether the particle's first syllable agrees with the end of the stem; KoParticleAt
// asks the table whether the particle exists. s is the byte offset of the particle, and the first
// rule that applies decides.
bool KoParticleFits(std::string_view word, size_t s) {
    if (s < 2 || s > word.size()) return false;
    const std::string_view stem = word.substr(0, s), rest = word.substr(s);
    const uint16_t p = KoLast(stem);
    if (KoIsForeignLead(stem.substr(s - 2))) return true;
    const uint16_t f = KoFirst(rest);
    // 나, 너 and 저 change before 가 (내가, 네가, 제가), so that particle is refused and anything else
    // passes. 네 and 제 take only what begins with 게 or 가.
    if (stem.size() == 2) {
        if (SylIn(p, {KoSyl("나"), KoSyl("너"), KoSyl("저")})) return rest != KoText("가").view();
        if (SylIn(p, {KoSyl("네"), KoSyl("제")})) return f == KoSyl("게") || f == KoSyl("가");
    }
    if (SylIn(f, {KoSyl("는"), KoSyl("니"), KoSyl("를"), KoSyl("가"), KoSyl("와"), KoSyl("여"), KoSyl("고"),
                  KoSyl("나"), KoSyl("다"), KoSyl("든"), KoSyl("라"), KoSyl("랑"), KoSyl("며"), KoSyl("야")})) {
        return !KoHasFinal(p);
    }
    // These follow a consonant. 이고 and 이며 are exempt and reach the last return, so they fit after
    // a vowel and a consonant alike.
    if (SylIn(f, {KoSyl("은"), KoSyl("을"), KoSyl("과"), KoSyl("아"), KoSyl("으")}) ||
        (f == KoSyl("이") && !KoStartsWith(rest, KoText("이고")) && !KoStartsWith(rest, KoText("이며")))) {
        return KoHasFinal(p);
    }
    // 학교로 and 서울로 fit, 집로 does not. After 으 it is refused, because the particle there is 으로 and
    // begins a syllable earlier.
    if (f == KoSyl("로")) return p != KoSyl("으") && (!KoHasFinal(p) || KoFinal(p) == kFinL);
    return true;
}

// Variant spellings are turned into one table key, while agreement is tested on the word as
// written: 집으로 and 학교로 both ask the table for 으로. keyOut may be null and is written only on true.
bool KoParticleAt(std::string_view word, size_t s, KoString* keyOut) {
    if (s < 2 || s >= word.size()) return false;
    const std::string_view stem = word.substr(0, s), rest = word.substr(s);
    const uint16_t f = KoFirst(rest);
    KoString key(rest);
    if (f == KoSyl("로")) {
        if (KoLast(stem) == KoSyl("으")) return false;
        key = Concat(KoSyl("으"), rest);
    } else if (f == KoSyl("서") &&
               ((stem.size() == 4 && (stem == KoText("여기").view() || stem == KoText("저기").view() ||
                                      stem == KoText("거기").view())) ||
                stem == KoText("어디").view() || KoEndsWith(stem, KoText("학교")))) {
        // After these place words 서 stands for 에서: 거기서 is looked up as 거기 and 에서.
        key = Concat(KoSyl("에"), rest);
    } else if (KoStartsWith(rest, KoText("한테"))) {
        key = Concat(KoText("에게"), rest.substr(4));
    } else if (f == KoSyl("께")) {
        if (KoAt(rest, 2) != KoSyl("옵")) key = Concat(KoText("에게"), rest.substr(2));
    } else if (stem.size() == 2 && SylIn(KoLast(stem), {KoSyl("내"), KoSyl("네"), KoSyl("제")}) &&
               f == KoSyl("게")) {
        key = Concat(KoSyl("에"), rest);
    }
    if (!KoParticleFits(word, s) || KoFindMorpheme(key, kKoParticleTable) == kKoNoRow) return false;
    if (keyOut != nullptr) *keyOut = key;
    return true;
}

// Collects the ways to cut word near byte offset s into a stem and a final ending, which may start
// inside the syllable before s. 간다 with s at 2 has the stem 간 and the rest 다; the key 는다 is looked
// up and the candidate is 가 with ㄴ다. An empty rest leaves only cuts inside the syllable. Those are
// added before the plain cut, and the number of candidates is returned.
size_t KoSplitFinalEnding(std::string_view word, size_t s, KoSplit (&out)[kKoMaxSplits]) {
    size_t n = 0;
    if (s < 2 || s > word.size()) return 0;
    const std::string_view stem = word.substr(0, s), rest = word.substr(s);
    const uint16_t p = KoLast(stem);
    const uint8_t final = KoFinal(p);
    const KoString cleared = WithLast(stem, KoWithFinal(p, kFinNone));
    const bool mo = MoException(stem);
    if (final == kFinN) {
        // A last syllable 는 or 은 is normally an ending in its own right, so its ㄴ is not cut off,
        // except in 는 alone, in 는 after 가 and in 그은.
        const bool refused = (p == KoSyl("는") && stem.size() > 2 && KoBeforeLast(stem) != KoSyl("가")) ||
                             (p == KoSyl("은") && stem != KoText("그은").view());
        if (!refused || mo) {
            // With nothing after it the ㄴ is looked up as 은 (간); with more after it the key begins
            // with 는 (간다, 는다).
            const KoString key = rest.empty() ? KoOf(KoSyl("은")) : Concat(KoSyl("는"), rest);
            if (InEndings(key)) Add(out, &n, cleared, Concat(kKoBareN, rest));
        }
    } else if (final == kFinL) {
        if (p != KoSyl("을") || mo) {
            if (InEndings(Concat(KoSyl("을"), rest))) {
                // The ㄹ may belong to the ending alone or to the stem as well, so 갈 gives both 가
                // with ㄹ and 갈 with ㄹ.
                Add(out, &n, cleared, Concat(kKoBareL, rest));
                Add(out, &n, stem, Concat(kKoBareL, rest));
            }
        }
    } else if (final == kFinB) {
        if (p != KoSyl("읍") || mo) {
            // 갑시다 is looked up as 읍시다, 갑니다 as 습니다.
            const uint16_t head = KoFirst(rest) == KoSyl("시") ? KoSyl("읍") : KoSyl("습");
            if (InEndings(Concat(head, rest))) Add(out, &n, cleared, Concat(kKoBareB, rest));
        }
    } else if (final == kFinM) {
        if (p != KoSyl("음") || mo) {
            if (InEndings(Concat(KoSyl("음"), rest))) Add(out, &n, cleared, Concat(kKoBareM, rest));
        }
    }
    if (!KoHasFinal(p)) {
        // One key serves both vowels: 봐서 and 줘서 are each looked up as 아서.
        const bool keyHeld = InEndings(Concat(KoSyl("아"), rest));
        uint16_t restored = 0, bare = 0;
        if (KoContraction(word, s - 2, &restored, &bare)) {
            if (keyHeld) {
                Add(out, &n, WithLast(stem, restored), Concat(bare, rest));
                // 켜 and 펴 can be stems themselves, so 켜서 gives 키 with ㅓ서 and then 켜 with ㅓ서.
                if (KoVowel(p) == kVowYEO && (KoInitial(p) == kIniK || KoInitial(p) == kIniP)) {
                    Add(out, &n, stem, Concat(bare, rest));
                }
            }
        } else if (KoElision(p, &restored, &bare) && keyHeld) {
            Add(out, &n, WithLast(stem, restored), Concat(bare, rest));
        }
    }
    const uint16_t f = KoFirst(rest);
    if ((f == KoSyl("여") && p == KoSyl("하")) ||
        (KoStartsWith(rest, KoText("거라")) && SylIn(p, {KoSyl("가"), KoSyl("나"), KoSyl("있"), KoSyl("자")})) ||
        (KoStartsWith(rest, KoText("너라")) && p == KoSyl("오"))) {
        Add(out, &n, stem, rest);
    }
    bool fits = false;
    if (!rest.empty() && InEndings(rest)) {
        const uint8_t pv = KoVowel(p);
        // Vowel harmony: 아 wants ㅏ or ㅗ before it, 어 another vowel. 았 is the exception and takes
        // 어, as in 받았어.
        if (KoBegins(rest, kIniO, kVowA)) {
            fits = (pv == kVowA || pv == kVowO) && p != KoSyl("았");
        } else if (KoBegins(rest, kIniO, kVowEO)) {
            fits = p == KoSyl("았") || (pv != kVowA && pv != kVowO);
        } else if (KoBegins(rest, kIniO, kVowO) ||
                   ((KoBegins(rest, kIniR) || KoBegins(rest, kIniM)) && final != kFinL) ||
                   rest == KoText("나마").view() || rest == KoText("소서").view()) {
            // 가면 is accepted and 먹면 refused. For endings in ㄹ or ㅁ a stem in ㄹ goes to the last
            // branch, so 살면 is accepted too.
            fits = mo || (!KoHasFinal(p) && p != KoSyl("으"));
        } else {
            fits = true;
        }
        if (fits) Add(out, &n, stem, rest);
    }
    if (!fits && f == KoSyl("이") && p == KoSyl("없")) Add(out, &n, stem, rest);
    return n;
}

// Peels 겠, the past 었 in its several forms and the honorific 시 off a stem, from the end inwards.
// out[0] is written even when nothing is peeled; further entries hold other readings. surface
// keeps the pieces as written, normalised reduces them to basic forms. 가셨겠 gives 가 with 셨겠 (시었겠)
// in out[0] and 가시 with 었겠 in out[1].
size_t KoPreFinalEndings(std::string_view stemIn, KoPreFinal (&out)[kKoMaxPreFinals]) {
    // What is removed is gathered from the end of the stem (last piece
    // first) and put in text order at the end; a second candidate takes
    // what followed the point where it branches off.
    KoString w(stemIn);
    std::vector<uint16_t> surface, normal;
    size_t n = 1;
    auto joined = [](const std::vector<uint16_t>& pieces) {
        KoString s;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) KoAppend(s, *it);
        return s;
    };
    // Copies the pieces gathered so far, so it must be called before the main reading pushes those
    // of the same syllable; otherwise they would appear twice.
    auto second = [&](const KoString& stem, std::initializer_list<uint16_t> surf,
                      std::initializer_list<uint16_t> norm) {
        if (n >= kKoMaxPreFinals) return;
        KoPreFinal& c = out[n++];
        c.stem = stem;
        c.surface.clear();
        c.normalised.clear();
        for (uint16_t s : surf) KoAppend(c.surface, s);
        c.surface += joined(surface);
        for (uint16_t s : norm) KoAppend(c.normalised, s);
        c.normalised += joined(normal);
    };
    auto drop = [&]() { w.resize(w.size() - 2); };
    auto push = [&](uint16_t surf, uint16_t norm) {
        surface.push_back(surf);
        normal.push_back(norm);
    };
    const uint16_t kGet = KoSyl("겠"), kEot = KoSyl("었"), kAt = KoSyl("았"), kYeot = KoSyl("였"),
                   kSyeot = KoSyl("셨"), kSi = KoSyl("시"), kEu = KoSyl("으");
    // kMerged allows a last look for ㅆ inside the final syllable, kEuBeforeSi first considers a
    // linking 으, and kEnd stops the peeling.
    enum class Next { kMerged, kEuBeforeSi, kEnd };
    // A stem keeps at least one syllable.
    auto removable = [&](uint16_t syllable) { return w.size() >= 4 && KoLast(w) == syllable; };

    // The honorific 셨 or 시 last in w.
    auto honorific = [&]() -> Next {
        const uint16_t last = KoLast(w);
        drop();
        const uint16_t before = KoLast(w);
        // After these syllables 시 may be part of the stem (가시, 마시, 모시), so a reading that leaves
        // it there is offered as well.
        const bool branches = SylIn(before, {KoSyl("가"), KoSyl("계"), KoSyl("마"), KoSyl("모"), KoSyl("부"),
                                             KoSyl("쑤"), KoSyl("자"), KoSyl("도")});
        if (last == kSyeot) {
            if (before == KoSyl("적")) {
                KoAppend(w, kSi);
                push(kEot, kEot);
                return Next::kEnd;
            }
            if (branches) second(w + KoOf(kSi), {kEot}, {kEot});
            surface.push_back(kSyeot);
            normal.push_back(kEot);
            normal.push_back(kSi);
            return before == kEu ? Next::kEuBeforeSi : Next::kEnd;
        }
        if (before == kEu) {
            push(kSi, kSi);
            return Next::kEuBeforeSi;
        }
        // Directly after a consonant 시 is not taken as the honorific, and the syllable just
        // removed is put back.
        if (KoHasFinal(before)) {
            KoAppend(w, kSi);
            return Next::kEnd;
        }
        if (branches) second(w + KoOf(kSi), {}, {});
        push(kSi, kSi);
        return Next::kEnd;
    };

    Next next = Next::kMerged;
    bool examine = true;
    if (removable(kGet)) {
        drop();
        push(kGet, kGet);
        if (KoLast(w) == KoSyl("죽")) {
            out[1].stem.assign(stemIn);
            out[1].surface.clear();
            out[1].normalised.clear();
            n = 2;
            examine = false;
        }
    }
    if (examine) {
        bool twice = false;
        // 었었 is taken as two pieces. After a single 었 the tests go on, so 갔었 loses 었 here and its
        // ㅆ further down.
        if (removable(kEot)) {
            drop();
            push(kEot, kEot);
            if (removable(kEot)) {
                drop();
                push(kEot, kEot);
                twice = true;
            }
        }
        if (twice) {
            next = removable(kSi) ? honorific() : Next::kEnd;
        } else if (removable(kAt)) {
            // 모았 is 모으 with ㅆ, while 받았 is 받 with 았; both are normalised to 었.
            if (KoBeforeLast(w) == KoSyl("모")) {
                KoSetLast(w, kEu);
                push(kKoBareSS, kEot);
            } else {
                drop();
                push(kAt, kEot);
            }
            next = Next::kEnd;
        } else if (removable(kYeot)) {
            // 하였 leaves 하; any other 였 is read as 이 with 었, so 보였 gives 보이.
            if (KoBeforeLast(w) == KoSyl("하")) {
                drop();
                push(kKoBareEOSS, kEot);
            } else {
                KoSetLast(w, KoSyl("이"));
                push(kEot, kEot);
            }
            next = Next::kEnd;
        } else if (removable(kSyeot) || removable(kSi)) {
            next = honorific();
        }
    }
    if (next == Next::kEuBeforeSi) {
        // The linking 으 goes only if a consonant precedes it: 먹으시 leaves 먹.
        if (w.size() >= 4 && KoHasFinal(KoBeforeLast(w))) drop();
        next = Next::kMerged;
    }
    const uint16_t last = KoLast(w);
    if (next == Next::kMerged && KoFinal(last) == kFinSS && last != KoSyl("있")) {
        const uint8_t v = KoVowel(last), i = KoInitial(last);
        const uint16_t plain = KoWithFinal(last, kFinNone);
        switch (v) {
            case kVowA: case kVowAE: case kVowEO: case kVowE:
                normal.push_back(kEot);
                if (v == kVowAE && i == kIniH) {
                    KoSetLast(w, KoSyl("하"));
                    surface.push_back(kKoBareSS);
                } else if (!(v == kVowA && i == kIniH)) {
                    KoSetLast(w, w.size() == 2 && last == KoSyl("펐") ? KoSyl("푸") : plain);
                    surface.push_back(kKoBareSS);
                }
                break;
            case kVowYEO: {
                KoString kept = w;
                KoSetLast(kept, plain);
                // 가졌 is read as 가져 with ㅆ here and as 가지 with ㅓㅆ below.
                second(kept, {kKoBareSS}, {kEot});
                KoSetLast(w, KoSyllable(i, kVowI, kFinNone));
                push(kKoBareEOSS, kEot);
                break;
            }
            // The contracted vowels are taken apart: 봤 gives 보 with ㅏㅆ, 줬 gives 주 with ㅓㅆ, 됐 gives
            // 되 with ㅓㅆ.
            case kVowWA: KoSetLast(w, KoSyllable(i, kVowO, kFinNone)); push(kKoBareASS, kEot); break;
            case kVowWO: KoSetLast(w, KoSyllable(i, kVowU, kFinNone)); push(kKoBareEOSS, kEot); break;
            case kVowWAE: KoSetLast(w, KoSyllable(i, kVowOE, kFinNone)); push(kKoBareEOSS, kEot); break;
            case kVowYAE: KoSetLast(w, KoSyllable(i, kVowYA, kFinH)); push(kKoBareSS, kEot); break;
            default: normal.push_back(kEot); break;
        }
    }
    out[0].stem = w;
    out[0].surface = joined(surface);
    out[0].normalised = joined(normal);
    return n;
}

// Cuts by spelling alone and leaves it to the caller to look base up. The first matching branch
// decides, so 당하 is tested before 하. base comes out empty when s is nothing but the suffix.
bool KoSplitDerivedStem(std::string_view s, std::string_view e, uint8_t level, KoString* base, KoString* suffix) {
    std::string_view suf;
    const uint16_t last = KoLast(s);
    if (s.size() >= 8 && KoEndsWith(s, KoText("당하"))) {
        suf = s.substr(s.size() - 4);
    } else if (last == KoSyl("하")) {
        suf = s.substr(s.size() - 2);
    } else if (last == KoSyl("이") &&
               (KoFirst(e) == KoSyl("로") ||
                (!KoBegins(e, kIniO, kVowEU) && !KoIsVerbOnlyEnding(e) && !KoIsAdjectiveOnlyEnding(e)))) {
        // 이 is cut off only before an ending in 로, or one that neither begins with 으 nor is
        // restricted to verbs or to adjectives.
        suf = s.substr(s.size() - 2);
    } else if (last != KoSyl("이") && SylIn(last, {KoSyl("있"), KoSyl("없"), KoSyl("되"), KoSyl("같"), KoSyl("짓"),
                                                  KoSyl("받")})) {
        suf = s.substr(s.size() - 2);
    } else if (last != KoSyl("이") && s.size() >= 4 && (KoEndsWith(s, KoText("스럽")) || KoEndsWith(s, KoText("시키")))) {
        suf = s.substr(s.size() - 4);
    } else if (level != 1 && last == KoSyl("답")) {
        suf = s.substr(s.size() - 2);
    } else {
        return false;
    }
    base->assign(s.substr(0, s.size() - suf.size()));
    suffix->assign(suf);
    return true;
}

// Recognises two shapes. In one an auxiliary follows a connective 아 or 어: 먹어보 gives 먹, 어 and 보. In
// the other 하 or 싶 follows an adnominal form and a dependent noun: 먹은척하 gives 먹, 은 and 척하. A false
// result can leave auxiliary already written, so out has meaning on true alone.
bool KoSplitAuxiliary(std::string_view s, KoAuxiliarySplit* out) {
    if (s.size() < 4) return false;
    const uint16_t last = KoLast(s);
    size_t auxLength = 0;
    if (SylIn(last, {KoSyl("지"), KoSyl("보"), KoSyl("오"), KoSyl("가"), KoSyl("주"), KoSyl("대"), KoSyl("두"),
                     KoSyl("놓"), KoSyl("있")})) {
        auxLength = 2;
    } else if (s.size() >= 8 && (KoEndsWith(s, KoText("버리")) || KoEndsWith(s, KoText("드리")))) {
        auxLength = 4;
    }
    if (auxLength != 0) {
        const std::string_view r = s.substr(0, s.size() - auxLength);
        const uint16_t p = KoLast(r);
        out->auxiliary.assign(s.substr(r.size()));
        uint16_t restored = 0, bare = 0;
        if (p == KoSyl("어") || (p == KoSyl("아") && KoBeforeLast(r) != KoSyl("모"))) {
            out->main.assign(r.substr(0, r.size() - 2));
            out->connective = KoOf(p);
        } else if (p == KoSyl("해")) {
            out->main = WithLast(r, KoSyl("하"));
            out->connective = KoOf(KoBareVowel(kVowAE));
        } else if (p == KoSyl("여") && KoBeforeLast(r) == KoSyl("하")) {
            out->main.assign(r.substr(0, r.size() - 2));
            out->connective = KoOf(p);
        } else if (r.size() >= 4 && KoContraction(r, r.size() - 2, &restored, &bare)) {
            // A syllable must precede the contracted one: 나와보 gives 나오 with ㅏ, but 와보 is not
            // split.
            out->main = WithLast(r, restored);
            out->connective = KoOf(bare);
        } else if (KoElision(p, &restored, &bare) || p == KoSyl("펴") || p == KoSyl("켜")) {
            // One vowel serves stem and connective, so the stem stays whole: 가보 gives 가 and ㅏ. 펴
            // and 켜 are named because KoElision does not accept ㅕ.
            out->main.assign(r);
            out->connective = KoOf(KoBareVowel(KoVowel(p)));
        } else {
            return false;
        }
        return !out->main.empty();
    }
    if (s.size() < 6 || (last != KoSyl("하") && last != KoSyl("싶"))) return false;
    const uint16_t x = KoAt(s, s.size() - 6), y = KoBeforeLast(s);
    // The final consonant of x picks the nouns allowed: 척 goes with ㄴ, 뻔 with ㄹ, 듯 and 양 with
    // either. 듯싶 and 성싶 are accepted whatever x is.
    const bool adnominal =
        (KoFinal(x) == kFinN && SylIn(y, {KoSyl("체"), KoSyl("척"), KoSyl("양"), KoSyl("듯")})) ||
        (KoFinal(x) == kFinL && SylIn(y, {KoSyl("만"), KoSyl("법"), KoSyl("뻔"), KoSyl("양"), KoSyl("듯")})) ||
        (last == KoSyl("싶") && (y == KoSyl("듯") || y == KoSyl("성")));
    if (!adnominal) return false;
    const std::string_view r = s.substr(0, s.size() - 4);
    out->auxiliary.assign(s.substr(r.size()));
    if (SylIn(x, {KoSyl("은"), KoSyl("을"), KoSyl("는"), KoSyl("늘")})) {
        out->main.assign(r.substr(0, r.size() - 2));
        out->connective = KoOf(x);
    } else {
        // 갈듯하 gives 가 with a bare ㄹ, while 먹을듯하 takes the branch above and gives 먹 with 을.
        out->main = WithLast(r, KoWithFinal(x, kFinNone));
        out->connective = KoOf(KoSyllable(kIniFill, kVowFill, KoFinal(x)));
    }
    return !out->main.empty();
}

// Rewrites an ending in place so that it begins with a whole syllable: ㅓㅆ becomes 었 and ㅐ서 becomes
// 어서. Endings that already begin with one are left alone, apart from 여, 거라 and 너라.
void KoNormaliseVowel(KoString& e) {
    const uint16_t f = KoFirst(e);
    if (f == 0) return;
    if (e == KoText("여").view()) {
        e = KoText("어").view();
        return;
    }
    if (KoStartsWith(e, KoText("거라")) || KoStartsWith(e, KoText("너라"))) {
        KoPut(e, 0, KoSyl("어"));
        return;
    }
    if (!KoIsBare(f)) return;
    const uint8_t v = KoVowel(f), fin = KoFinal(f);
    const bool beforeNi = KoAt(e, 2) == KoSyl("니");
    if (v == kVowA || v == kVowEO) {
        KoPut(e, 0, KoSyllable(kIniO, v, fin));
    } else if (v == kVowYEO || v == kVowAE || v == kVowE || v == kVowYAE) {
        KoPut(e, 0, KoSyllable(kIniO, kVowEO, fin));
    } else if (v == kVowFill && (fin == kFinN || fin == kFinM || fin == kFinB || fin == kFinL)) {
        // ㅂ니다 becomes 습니다, because 니 follows, and ㅂ시다 becomes 읍시다.
        KoPut(e, 0, KoSyllable(beforeNi ? kIniS : kIniO, kVowEU, fin));
    }
}

}  // namespace nlp
