// The Chinese segmentation benchmark: how fast and how well the Chinese
// engine cuts sentences into words, by ZhGetSegments alone and through
// NlpEntry (NLP_FN_TOKENIZE_FULL in code page 1381 or 950 with the engine's
// dictionary), next to ICU's word BreakIterator on the same sentences in
// UTF-16 (same binary) and jieba's cut(HMM=False), which a python helper
// runs and times apart (its words come in a file). The engine and ICU are
// timed in turn in this thread's processor time. Also the code 1 words
// per second of the engine's verification on jieba's words. Built with
// -DNLP_BUILD_BENCH=ON and run by `scripts/run-bench.sh zh`; a measurement,
// not a test.
//
//   segment_zh [--dictionary FILE --image FILE] --sentences FILE --charset GB2312|BIG5
//              [--lattice FILE] [--jieba FILE --jieba-seconds S] [--repeat N]
//
// --sentences holds UTF-8 sentences, one a line; --jieba the same sentences
// as jieba's words separated by U+001F. Boundaries are counts of the
// non-blank characters before them. --lattice names a word dictionary
// (tools/zh_lattice_grammar.py): NLP_FN_TOKENIZE_FULL in a session that
// lists it and no Chinese engine dictionary cuts the runs with the plain
// lattice, timed in turn with ICU as well; without --image the engine's
// lines are left out.
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "segment/chinese.h"

namespace {

struct Sentence {
    std::string utf8;
    std::string local;  // GB2312 or Big5
    uint32_t characters = 0;
};

bool IsUtf8Start(unsigned char c) { return (c & 0xC0) != 0x80; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

using Boundaries = std::set<uint32_t>;

// Boundaries of a cut of the local bytes (offsets into `local`).
Boundaries LocalBoundaries(const std::string& local, const std::vector<uint32_t>& cuts) {
    Boundaries out;
    uint32_t characters = 0;
    size_t next = 0;
    for (uint32_t i = 0; i <= local.size();) {
        while (next < cuts.size() && cuts[next] < i) ++next;
        if (next < cuts.size() && cuts[next] == i && characters > 0) out.insert(characters);
        if (i == local.size()) break;
        const unsigned char c = static_cast<unsigned char>(local[i]);
        if (!IsBlank(c)) ++characters;
        i += c >= 0x80 && i + 1 < local.size() ? 2 : 1;
    }
    return out;
}

// Boundaries of UTF-8 words.
Boundaries WordBoundaries(const std::vector<std::string>& words) {
    Boundaries out;
    uint32_t characters = 0;
    for (const std::string& w : words) {
        for (unsigned char c : w) {
            if (IsUtf8Start(c) && !IsBlank(c)) ++characters;
        }
        out.insert(characters);
    }
    out.erase(characters);
    out.erase(0);
    return out;
}

struct Score {
    uint64_t common = 0, ours = 0, theirs = 0;
    void Add(const Boundaries& a, const Boundaries& b) {
        for (uint32_t x : a) common += b.count(x);
        ours += a.size();
        theirs += b.size();
    }
    double F1() const {
        const double p = ours != 0 ? double(common) / ours : 1, r = theirs != 0 ? double(common) / theirs : 1;
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
};

// The engine's cut of one sentence, in pieces of fewer than 512 characters.
std::vector<uint32_t> EngineCuts(const std::string& local) {
    std::vector<uint32_t> cuts;
    std::string piece;
    for (size_t at = 0; at < local.size();) {
        size_t n = 0;
        while (at + n < local.size() && n < 1000) n += static_cast<unsigned char>(local[at + n]) >= 0x80 ? 2 : 1;
        if (at + n > local.size()) n = local.size() - at;
        piece.assign(local, at, n);
        nlp::ZhSegmentResult r{};
        if (nlp::ZhGetSegments(reinterpret_cast<const uint8_t*>(piece.c_str()), 0, &r) == nlp::ZH_RC_OK) {
            for (uint32_t k = 0; k < r.count; ++k) cuts.push_back(static_cast<uint32_t>(at + r.starts[k]));
        }
        at += n;
    }
    return cuts;
}

class ZhSession : public bench::BenchSession {
public:
    ZhSession(uint16_t codePage, uint16_t languageId) : codePage_(codePage), languageId_(languageId) {}

    // The tokens of code 0x103 as byte offsets into `text`.
    bool Tokens(const std::string& text, std::vector<uint32_t>* cuts) {
        NlpWordRecord record;
        NlpRequest r = OneRecord(NLP_FN_TOKENIZE_FULL, text, record, NLP_FORM_TEXT, output_.data(),
                                 static_cast<uint32_t>(output_.size()));
        record.kind = 1;
        r.codePage = codePage_;
        r.languageId = languageId_;
        NlpEntry(&r);
        if (r.status != NLP_RC_END && r.status != NLP_RC_OK) return false;
        cuts->clear();
        for (uint16_t t = r.chainId; t != 0;) {
            uintptr_t address = 0;
            const auto begin = reinterpret_cast<uintptr_t>(text.data());
            if (NlpGetStringAddr(session_, t, &address) == NLP_RC_OK && address >= begin &&
                address < begin + text.size()) {
                cuts->push_back(static_cast<uint32_t>(address - begin));
            }
            uint16_t next = 0;
            if (NlpGetNextToken(session_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return true;
    }

    bool Verify(const std::string& word) {
        NlpWordRecord record;
        uint8_t out[64];
        NlpRequest s = SubmitWordIn(word, record, out);
        return s.status == NLP_RC_OK && record.status == NLP_RC_OK;
    }

private:
    NlpRequest SubmitWordIn(const std::string& text, NlpWordRecord& record, uint8_t* output) {
        record = NlpWordRecord{};
        record.text = text.data();
        record.length = static_cast<uint16_t>(text.size());
        record.following = ' ';
        NlpRequest r = Request(NLP_FN_VERIFY);
        r.codePage = codePage_;
        r.languageId = languageId_;
        r.inputForm = NLP_FORM_WORD_LIST;
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.words = &record;
        r.wordCount = 1;
        r.output = output;
        r.outputSize = 64;
        r.verifySwitch = 1;
        NlpEntry(&r);
        return r;
    }
    uint16_t codePage_{}, languageId_{};
    std::vector<uint8_t> output_ = std::vector<uint8_t>(1 << 20);
};

}  // namespace

int main(int argc, char** argv) {
    std::string dictionary, image, sentencesPath, jiebaPath, latticePath, charset = "GB2312";
    double jiebaSeconds = 0;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--dictionary") dictionary = argv[i + 1];
        else if (arg == "--image") image = argv[i + 1];
        else if (arg == "--sentences") sentencesPath = argv[i + 1];
        else if (arg == "--jieba") jiebaPath = argv[i + 1];
        else if (arg == "--lattice") latticePath = argv[i + 1];
        else if (arg == "--jieba-seconds") jiebaSeconds = std::atof(argv[i + 1]);
        else if (arg == "--charset") charset = argv[i + 1];
        else if (arg == "--repeat") repeat = std::atoi(argv[i + 1]);
    }
    const bool big5 = charset == "BIG5";
    std::vector<Sentence> sentences;
    std::vector<std::vector<std::string>> jieba;
    std::ifstream in(sentencesPath);
    std::ifstream jin(jiebaPath);
    uint64_t characters = 0;
    for (std::string line; std::getline(in, line);) {
        std::string jline;
        if (!jiebaPath.empty()) std::getline(jin, jline);
        Sentence s;
        s.utf8 = line;
        if (!bench::Convert(charset.c_str(), "UTF-8", line, &s.local) || s.local.empty() || s.local.size() > 60000) continue;
        for (unsigned char c : line) s.characters += IsUtf8Start(c) ? 1 : 0;
        characters += s.characters;
        sentences.push_back(s);
        std::vector<std::string> words;
        for (size_t a = 0, b; a <= jline.size(); a = b + 1) {
            b = jline.find('\x1f', a);
            if (b == std::string::npos) b = jline.size();
            words.push_back(jline.substr(a, b - a));
        }
        jieba.push_back(words);
    }
    std::printf("%zu sentences, %llu characters (%s)\n", sentences.size(), static_cast<unsigned long long>(characters),
                charset.c_str());

    // ICU.
    UErrorCode error = U_ZERO_ERROR;
    const size_t heap2 = bench::HeapInUse();
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale(big5 ? "zh_TW" : "zh_CN"), error));
    const size_t icuHeap = bench::HeapGrowth(heap2);
    if (U_FAILURE(error)) return 1;
    std::vector<icu::UnicodeString> unicode;
    for (const Sentence& s : sentences) unicode.push_back(icu::UnicodeString::fromUTF8(s.utf8));
    std::vector<Boundaries> icuBoundaries(sentences.size());
    const auto runIcu = [&] {
        for (size_t i = 0; i < sentences.size(); ++i) {
            words->setText(unicode[i]);
            Boundaries b;
            uint32_t characters = 0;
            int32_t last = 0;
            for (int32_t p = words->next(); p != icu::BreakIterator::DONE; p = words->next()) {
                for (int32_t k = last; k < p; ++k) {
                    const char16_t c = unicode[i][k];
                    if (!(c >= 0xDC00 && c <= 0xDFFF) && c != ' ' && c != '\t') ++characters;
                }
                b.insert(characters);
                last = p;
            }
            b.erase(characters);
            b.erase(0);
            icuBoundaries[i] = b;
        }
        return true;
    };

    const double c = static_cast<double>(characters);
    std::vector<Boundaries> jiebaBoundaries;
    for (const auto& ws : jieba) jiebaBoundaries.push_back(WordBoundaries(ws));
    ZhSession session(big5 ? 950 : 1381, big5 ? 4030 : 4029);
    if (!image.empty()) {
        // The engine alone, in turn with ICU (processor time of this thread).
        std::vector<uint8_t> bytes;
        {
            std::ifstream f(image, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(f), {});
        }
        const size_t heap0 = bench::HeapInUse();
        if (nlp::ZhLoadImage(bytes.data(), bytes.size(), 0) != nlp::ZH_RC_OK) {
            std::fprintf(stderr, "the image does not load\n");
            return 1;
        }
        const size_t engineHeap = bench::HeapGrowth(heap0) + bytes.size();
        std::vector<std::vector<uint32_t>> engineCuts(sentences.size());
        double engineSeconds = 0, icuSeconds = 0, entrySeconds = 0, icuSeconds2 = 0;
        bench::BestThreadSecondsInTurn(
            repeat,
            [&] {
                for (size_t i = 0; i < sentences.size(); ++i) engineCuts[i] = EngineCuts(sentences[i].local);
                return true;
            },
            runIcu, &engineSeconds, &icuSeconds);
        nlp::ZhShutdown();

        // Through NlpEntry.
        const size_t heap1 = bench::HeapInUse();
        if (!session.Open(dictionary)) return 1;
        const size_t entryHeap = bench::HeapGrowth(heap1);
        std::vector<std::vector<uint32_t>> entryCuts(sentences.size());
        bench::BestThreadSecondsInTurn(
            repeat,
            [&] {
                for (size_t i = 0; i < sentences.size(); ++i) {
                    if (sentences[i].local.size() >= 65535 || !session.Tokens(sentences[i].local, &entryCuts[i])) {
                        return false;
                    }
                }
                return true;
            },
            runIcu, &entrySeconds, &icuSeconds2);

        Score engineJieba, entryJieba, engineIcu, jiebaIcu;
        for (size_t i = 0; i < sentences.size(); ++i) {
            const Boundaries e = LocalBoundaries(sentences[i].local, engineCuts[i]);
            const Boundaries t = LocalBoundaries(sentences[i].local, entryCuts[i]);
            engineIcu.Add(e, icuBoundaries[i]);
            if (!jiebaPath.empty()) {
                engineJieba.Add(e, jiebaBoundaries[i]);
                entryJieba.Add(t, jiebaBoundaries[i]);
                jiebaIcu.Add(jiebaBoundaries[i], icuBoundaries[i]);
            }
        }
        std::printf("ZhGetSegments alone  %10.0f chars/s  %.2fx ICU  heap %zu KB (image included)\n", c / engineSeconds,
                    icuSeconds / engineSeconds, engineHeap / 1024);
        std::printf("NlpEntry 0x103       %10.0f chars/s  %.2fx ICU  heap %zu KB\n", c / entrySeconds,
                    icuSeconds2 / entrySeconds, entryHeap / 1024);
        std::printf("ICU BreakIterator    %10.0f chars/s  heap %zu KB\n", c / icuSeconds, icuHeap / 1024);
        if (jiebaSeconds > 0) {
            std::printf("jieba cut(HMM=False) %10.0f chars/s  (python, timed apart)  engine %.2fx jieba\n",
                        c / jiebaSeconds, jiebaSeconds / engineSeconds);
        }
        std::printf("boundary F1: engine vs ICU %.3f", engineIcu.F1());
        if (!jiebaPath.empty()) {
            std::printf(", engine vs jieba %.3f, 0x103 vs jieba %.3f, jieba vs ICU %.3f", engineJieba.F1(),
                        entryJieba.F1(), jiebaIcu.F1());
        }
        std::printf("\n");
    }

    if (!latticePath.empty()) {
        // The plain lattice: 0x103 with the word dictionary alone, in turn
        // with ICU, every round's time kept for the spread.
        ZhSession lattice(big5 ? 950 : 1381, big5 ? 4030 : 4029);
        const size_t heap = bench::HeapInUse();
        if (!lattice.Open(latticePath)) return 1;
        const size_t latticeHeap = bench::HeapGrowth(heap);
        std::vector<std::vector<uint32_t>> latticeCuts(sentences.size());
        std::vector<double> latticeRounds, icuRounds;
        for (int round = 0; round < repeat; ++round) {
            double latticeSeconds = 0, icuSeconds = 0;
            const bool done = bench::BestThreadSecondsInTurn(
                1,
                [&] {
                    for (size_t i = 0; i < sentences.size(); ++i) {
                        if (sentences[i].local.size() >= 65535 || !lattice.Tokens(sentences[i].local, &latticeCuts[i])) {
                            return false;
                        }
                    }
                    return true;
                },
                runIcu, &latticeSeconds, &icuSeconds);
            if (!done) {
                std::fprintf(stderr, "code 0x103 with the lattice dictionary fails\n");
                return 1;
            }
            latticeRounds.push_back(latticeSeconds);
            icuRounds.push_back(icuSeconds);
        }
        Score latticeIcu, latticeJieba, jiebaIcu;
        for (size_t i = 0; i < sentences.size(); ++i) {
            const Boundaries l = LocalBoundaries(sentences[i].local, latticeCuts[i]);
            latticeIcu.Add(l, icuBoundaries[i]);
            if (!jiebaPath.empty()) {
                latticeJieba.Add(l, jiebaBoundaries[i]);
                jiebaIcu.Add(jiebaBoundaries[i], icuBoundaries[i]);
            }
        }
        const auto [lBest, lWorst] = std::minmax_element(latticeRounds.begin(), latticeRounds.end());
        const auto [iBest, iWorst] = std::minmax_element(icuRounds.begin(), icuRounds.end());
        std::printf("lattice 0x103        %10.0f chars/s (worst round %.0f)  %.2fx ICU  heap %zu KB\n", c / *lBest,
                    c / *lWorst, *iBest / *lBest, latticeHeap / 1024);
        std::printf("ICU BreakIterator    %10.0f chars/s (worst round %.0f)\n", c / *iBest, c / *iWorst);
        std::printf("boundary F1: lattice vs ICU %.3f", latticeIcu.F1());
        if (!jiebaPath.empty()) {
            std::printf(", lattice vs jieba %.3f, jieba vs ICU %.3f", latticeJieba.F1(), jiebaIcu.F1());
        }
        std::printf("\n");
    }

    if (!jiebaPath.empty() && !image.empty()) {
        std::vector<std::string> list;
        for (const auto& ws : jieba) {
            for (const std::string& w : ws) {
                std::string local;
                if (!w.empty() && static_cast<unsigned char>(w[0]) >= 0x80 && bench::Convert(charset.c_str(), "UTF-8", w, &local)) {
                    list.push_back(local);
                }
            }
        }
        uint64_t known = 0;
        const double verifySeconds = bench::BestSeconds(1, [&] {
            known = 0;
            for (const std::string& w : list) known += session.Verify(w) ? 1 : 0;
            return true;
        });
        std::printf("code 1 on jieba's words: %zu words, %.0f words/s, %.1f%% accepted\n", list.size(),
                    list.size() / verifySeconds, 100.0 * known / std::max<size_t>(list.size(), 1));
    }
    return 0;
}
