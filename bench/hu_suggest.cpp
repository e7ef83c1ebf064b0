// The Hungarian suggestion benchmark: seeded misspellings of the Hungarian
// man pages' words (scripts/run-bench.sh hu-suggest) that both engines
// accept - a swap, a deletion, a doubling, a dropped accent (á->a, é->e,
// ő->ö, ű->ü), y<->z, or a neighbouring key of the Hungarian keyboard -
// through NlpEntry code 2 on an engine handle, against Hunspell's suggest()
// with hu_HU. The lexicon is written from hunspell-hu alone, so the words are
// held aside from it. Prints top-1 and top-5 (the word that was misspelt
// among the first one or five suggestions), the words without suggestions,
// words per second of the two sides timed in turn in thread processor time
// (best and slowest of --repeat rounds), the ratio and the memory of both.
//
//   hu_suggest LEXICON TOKENS AFF DIC [--words N] [--seed N] [--repeat N] [--show N]
#include <hunspell/hunspell.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench_common.h"

namespace {

// UTF-8 <-> UTF-16 for the Basic Multilingual Plane; false for anything else.
bool FromUtf8(const std::string& s, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
        unsigned c = extra == 0 ? b : (b & (0x3Fu >> extra));
        for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        out->push_back(static_cast<char16_t>(c));
    }
    return !out->empty();
}

std::string ToUtf8(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) {
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

std::string BigEndian(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    return out;
}

// The rows of the Hungarian keyboard (QWERTZ); a key's neighbours are the
// keys left and right of it.
const std::u16string kRows[] = {u"\u00F6\u00FC\u00F3", u"qwertzuiop\u0151\u00FA", u"asdfghjkl\u00E9\u00E1\u0171",
                                u"\u00EDyxcvbnm"};

bool IsLetter(char16_t u) { return (u >= 'a' && u <= 'z') || u >= 0xC0; }

// One misspelling of `w` of the kind `kind`, or an empty string when that
// kind does not apply to the word.
std::u16string Misspell(const std::u16string& w, int kind, std::mt19937_64& rng) {
    std::u16string m = w;
    const size_t n = w.size();
    auto at = [&](size_t limit) { return static_cast<size_t>(bench::Below(rng, limit)); };
    switch (kind) {
        case 0: {  // swap
            const size_t i = at(n - 1);
            if (m[i] == m[i + 1]) return {};
            std::swap(m[i], m[i + 1]);
            return m;
        }
        case 1:  // deletion
            m.erase(at(n), 1);
            return m;
        case 2: {  // doubling
            const size_t i = at(n);
            if (!IsLetter(m[i])) return {};
            m.insert(i, 1, m[i]);
            return m;
        }
        case 3: {  // a dropped accent
            std::vector<size_t> places;
            for (size_t i = 0; i < n; ++i) {
                if (m[i] == u'\u00E1' || m[i] == u'\u00E9' || m[i] == u'\u0151' || m[i] == u'\u0171') places.push_back(i);
            }
            if (places.empty()) return {};
            const size_t i = places[at(places.size())];
            m[i] = m[i] == u'\u00E1' ? u'a' : m[i] == u'\u00E9' ? u'e' : m[i] == u'\u0151' ? u'\u00F6' : u'\u00FC';
            return m;
        }
        case 4: {  // y <-> z
            std::vector<size_t> places;
            for (size_t i = 0; i < n; ++i) {
                if (m[i] == u'y' || m[i] == u'z') places.push_back(i);
            }
            if (places.empty()) return {};
            const size_t i = places[at(places.size())];
            m[i] = m[i] == u'y' ? u'z' : u'y';
            return m;
        }
        default: {  // a neighbouring key
            const size_t i = at(n);
            for (const std::u16string& row : kRows) {
                const size_t k = row.find(m[i]);
                if (k == std::u16string::npos) continue;
                std::vector<char16_t> next;
                if (k > 0) next.push_back(row[k - 1]);
                if (k + 1 < row.size()) next.push_back(row[k + 1]);
                m[i] = next[at(next.size())];
                return m;
            }
            return {};
        }
    }
}

class HuSession : public bench::BenchSession {
public:
    bool Verify(const std::u16string& word) {
        NlpWordRecord record;
        return SubmitUtf16(NLP_FN_VERIFY, BigEndian(word), record, NLP_FORM_WORD_LIST).status == NLP_RC_OK;
    }
    // Code 2: the suggestions of the block, in order.
    std::vector<std::u16string> Suggest(const std::u16string& word) {
        NlpWordRecord record;
        const std::string be = BigEndian(word);
        const NlpRequest r = SubmitUtf16(NLP_FN_SUGGEST, be, record, NLP_FORM_WORD_LIST, output_, sizeof output_);
        std::vector<std::u16string> out;
        if (r.status != NLP_RC_OK && r.status != NLP_RC_FULL) return out;
        size_t at = 1 + output_[0] + 5;
        const uint8_t count = output_[at - 1];
        for (uint8_t k = 0; k < count; ++k) {
            std::u16string text;
            for (size_t i = 0; i + 1 < output_[at]; i += 2) {
                text.push_back(static_cast<char16_t>(output_[at + 1 + i] << 8 | output_[at + 2 + i]));
            }
            out.push_back(text);
            at += 1 + output_[at];
        }
        return out;
    }

private:
    uint8_t output_[2048]{};
};

struct Tally {
    size_t top1 = 0, top5 = 0, none = 0;
    void Count(const std::vector<std::u16string>& s, const std::u16string& word) {
        if (s.empty()) ++none;
        if (!s.empty() && s[0] == word) ++top1;
        if (std::find(s.begin(), s.begin() + static_cast<long>(std::min<size_t>(5, s.size())), word) != s.end()) ++top5;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s LEXICON TOKENS AFF DIC [--words N] [--seed N] [--repeat N] [--show N]\n", argv[0]);
        return 2;
    }
    size_t wanted = 2000;
    uint64_t seed = 33;
    int repeat = 2;
    size_t show = 0;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--words" && bench::NextNumber(argc, argv, i, wanted)) continue;
        if (a == "--seed" && bench::NextNumber(argc, argv, i, seed)) continue;
        if (a == "--repeat" && bench::NextNumber(argc, argv, i, repeat)) continue;
        if (a == "--show" && bench::NextNumber(argc, argv, i, show)) continue;
        std::fprintf(stderr, "bad argument %s\n", argv[i]);
        return 2;
    }
    const size_t heapBefore = bench::HeapInUse();
    HuSession session;
    if (!session.Open(argv[1])) return 1;
    const size_t ourHeap = bench::HeapGrowth(heapBefore);
    const size_t hunBefore = bench::HeapInUse();
    Hunhandle* hun = Hunspell_create(argv[3], argv[4]);
    const size_t hunHeap = bench::HeapGrowth(hunBefore);

    // The man pages' distinct small-letter words of 4 to 20 letters that both accept.
    std::vector<std::u16string> words;
    {
        std::ifstream in(argv[2]);
        std::set<std::u16string> seen;
        std::string line;
        std::u16string w;
        while (std::getline(in, line)) {
            if (!FromUtf8(line, &w) || w.size() < 4 || w.size() > 20) continue;
            if (!std::all_of(w.begin(), w.end(), IsLetter) || !seen.insert(w).second) continue;
            if (Hunspell_spell(hun, line.c_str()) == 0 || !session.Verify(w)) continue;
            words.push_back(w);
        }
    }
    if (words.empty()) {
        std::fprintf(stderr, "%s: no words both engines accept\n", argv[2]);
        return 1;
    }
    // Misspellings that both reject, every kind in turn.
    std::mt19937_64 rng(seed);
    std::vector<std::pair<std::u16string, std::u16string>> cases;  // {misspelt, word}
    size_t kindCount[6] = {};
    for (size_t tries = 0; cases.size() < wanted && tries < wanted * 50; ++tries) {
        const int kind = static_cast<int>(tries % 6);
        const std::u16string& word = words[bench::Below(rng, words.size())];
        const std::u16string m = Misspell(word, kind, rng);
        if (m.empty() || m == word || session.Verify(m) || Hunspell_spell(hun, ToUtf8(m).c_str()) != 0) continue;
        cases.push_back({m, word});
        ++kindCount[kind];
    }
    std::printf("Hungarian suggestions: %zu misspellings (seed %llu) of %zu man-page words both engines accept\n",
                cases.size(), static_cast<unsigned long long>(seed), words.size());
    std::printf("  kinds: swap %zu, deletion %zu, doubling %zu, accent %zu, y<->z %zu, keyboard %zu\n", kindCount[0],
                kindCount[1], kindCount[2], kindCount[3], kindCount[4], kindCount[5]);

    // The two sides in turn, in the measuring thread's processor time; the
    // tallies are of the last round (both are deterministic).
    Tally ours, theirs;
    std::vector<double> ourRounds, hunRounds;
    for (int round = 0; round < repeat; ++round) {
        ours = Tally{};
        double start = bench::ThreadSeconds();
        std::vector<std::string> missed;
        for (const auto& [m, word] : cases) {
            const std::vector<std::u16string> got = session.Suggest(m);
            const size_t before = ours.top5;
            ours.Count(got, word);
            if (ours.top5 != before || missed.size() >= show || round + 1 < repeat) continue;
            std::string line = "  " + ToUtf8(m) + " (" + ToUtf8(word) + "):";
            for (size_t k = 0; k < got.size() && k < 5; ++k) line += " " + ToUtf8(got[k]);
            missed.push_back(line);
        }
        ourRounds.push_back(bench::ThreadSeconds() - start);
        for (const std::string& line : missed) std::printf("%s\n", line.c_str());
        theirs = Tally{};
        start = bench::ThreadSeconds();
        for (const auto& [m, word] : cases) {
            char** list = nullptr;
            const int n = Hunspell_suggest(hun, &list, ToUtf8(m).c_str());
            std::vector<std::u16string> s;
            for (int i = 0; i < n; ++i) {
                std::u16string u;
                if (FromUtf8(list[i], &u)) s.push_back(u);
            }
            Hunspell_free_list(hun, &list, n);
            theirs.Count(s, word);
        }
        hunRounds.push_back(bench::ThreadSeconds() - start);
    }
    Hunspell_destroy(hun);
    const auto [ourBest, ourWorst] = std::minmax_element(ourRounds.begin(), ourRounds.end());
    const auto [hunBest, hunWorst] = std::minmax_element(hunRounds.begin(), hunRounds.end());
    const double ourSeconds = *ourBest, hunSeconds = *hunBest;

    const double n = static_cast<double>(cases.size());
    auto pct = [n](size_t k) { return 100.0 * static_cast<double>(k) / n; };
    std::printf("  NlpEntry code 2:          top-1 %.1f%%, top-5 %.1f%%, no suggestion %zu\n", pct(ours.top1),
                pct(ours.top5), ours.none);
    std::printf("  Hunspell hu_HU suggest(): top-1 %.1f%%, top-5 %.1f%%, no suggestion %zu\n", pct(theirs.top1),
                pct(theirs.top5), theirs.none);
    std::printf("  speed, thread processor time, the sides in turn, %d rounds: NlpEntry best %.1f words/s (slowest "
                "round %.1f), Hunspell best %.1f (slowest %.1f); ratio of the best %.1f\n",
                repeat, n / ourSeconds, n / *ourWorst, n / hunSeconds, n / *hunWorst, hunSeconds / ourSeconds);
    std::printf("  memory: ours %zu heap bytes with the lexicon open, Hunspell %zu\n", ourHeap, hunHeap);
    return 0;
}
