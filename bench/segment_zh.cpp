// The Chinese segmentation benchmark: how fast and how well code 0x103
// (NLP_FN_TOKENIZE_FULL in code page 1381 or 950, language 4029 or 4030)
// cuts sentences into words as a host sees them, through NlpEntry and the
// token accessors, next to ICU's word BreakIterator on the same sentences
// in UTF-16 (same binary) and jieba's cut(HMM=False), which a python helper
// runs and times apart (its words come in a file). Two roads of 0x103: the
// Chinese engine (--dictionary, a dictionary whose engine section is the
// image of tools/zh_image.py) and the plain lattice (--lattice, a word
// dictionary of tools/zh_lattice_grammar.py, no engine). Each is timed in
// turn with ICU, round after round, in this thread's processor time; both
// sides walk their boundaries the same way (each appends the offsets of a
// sentence to a vector, which the scoring converts afterwards). Beside them
// the engine's own ZhGetSegments (--image), as a measure of what the chain
// adds, and code 1 on jieba's words. Built with -DNLP_BUILD_BENCH=ON and run
// by `scripts/run-bench.sh zh` and `zh-lattice`; a measurement, not a test.
//
//   segment_zh --sentences FILE --charset GB2312|BIG5 [--dictionary FILE] [--image FILE]
//              [--lattice FILE] [--jieba FILE --jieba-seconds S] [--repeat N]
//              [--dump FILE] [--disagreements FILE] [--only ours|icu]
//
// --sentences holds UTF-8 sentences, one a line; --jieba the same sentences
// as jieba's words separated by U+001F. Boundaries are counts of the
// non-blank characters before them; F1 is taken over the inner boundaries
// of each sentence, and over those that lie between two ideographs (the
// engine's own choices; elsewhere the tokeniser's units decide). --dump
// writes every token of every 0x103 answer (id, kind, offset and length in
// the sentence, flags, content class, trailing blanks, properties), a
// sentence a line after a line naming the road, so that two builds can be
// compared byte for byte. --disagreements writes each sentence whose
// boundaries differ from ICU's, a line: the sentence in UTF-8 cut "|" as
// ours, as ICU and as jieba, tab-separated, so that where we alone part
// from ICU can be told from where jieba does too. --only runs one side's loop --repeat times and
// nothing else, for an instruction count under callgrind (count TimeOurs or
// TimeIcu with --toggle-collect).
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "segment/chinese.h"

namespace {

struct Sentence {
    std::string utf8;
    std::string local;  // GB2312 or Big5
    icu::UnicodeString utf16;
    uint32_t characters = 0;
};

bool IsUtf8Start(unsigned char c) { return (c & 0xC0) != 0x80; }
bool IsBlank(uint32_t c) { return c == ' ' || c == '\t'; }

// Inner boundaries of a sentence, as counts of the non-blank characters
// before them, rising.
using Boundaries = std::vector<uint32_t>;

void Keep(Boundaries& out, uint32_t characters, uint32_t total) {
    if (characters > 0 && characters < total && (out.empty() || out.back() < characters)) out.push_back(characters);
}

uint32_t NonBlankLocal(const std::string& local) {
    uint32_t n = 0;
    for (size_t i = 0; i < local.size();) {
        const unsigned char c = static_cast<unsigned char>(local[i]);
        if (!IsBlank(c)) ++n;
        i += c >= 0x80 && i + 1 < local.size() ? 2 : 1;
    }
    return n;
}

// Boundaries of cuts at byte offsets of the local bytes (rising).
Boundaries LocalBoundaries(const std::string& local, const std::vector<uint32_t>& cuts) {
    Boundaries out;
    const uint32_t total = NonBlankLocal(local);
    uint32_t characters = 0;
    size_t next = 0;
    for (uint32_t i = 0; i <= local.size();) {
        while (next < cuts.size() && cuts[next] < i) ++next;
        if (next < cuts.size() && cuts[next] == i) Keep(out, characters, total);
        if (i == local.size()) break;
        const unsigned char c = static_cast<unsigned char>(local[i]);
        if (!IsBlank(c)) ++characters;
        i += c >= 0x80 && i + 1 < local.size() ? 2 : 1;
    }
    return out;
}

// Boundaries of cuts at UTF-16 offsets (ICU's, rising).
Boundaries Utf16Boundaries(const icu::UnicodeString& text, const std::vector<int32_t>& cuts) {
    Boundaries out;
    uint32_t total = 0;
    for (int32_t k = 0; k < text.length(); ++k) {
        const char16_t c = text[k];
        if (!(c >= 0xDC00 && c <= 0xDFFF) && !IsBlank(c)) ++total;
    }
    uint32_t characters = 0;
    int32_t last = 0;
    for (int32_t p : cuts) {
        for (int32_t k = last; k < p && k < text.length(); ++k) {
            const char16_t c = text[k];
            if (!(c >= 0xDC00 && c <= 0xDFFF) && !IsBlank(c)) ++characters;
        }
        last = std::max(last, p);
        Keep(out, characters, total);
    }
    return out;
}

// Boundaries of UTF-8 words.
Boundaries WordBoundaries(const std::vector<std::string>& words) {
    uint32_t total = 0;
    for (const std::string& w : words) {
        for (unsigned char c : w) total += IsUtf8Start(c) && !IsBlank(c) ? 1 : 0;
    }
    Boundaries out;
    uint32_t characters = 0;
    for (const std::string& w : words) {
        for (unsigned char c : w) characters += IsUtf8Start(c) && !IsBlank(c) ? 1 : 0;
        Keep(out, characters, total);
    }
    return out;
}

// `utf8` with "|" at boundaries `b`.
std::string Marked(const std::string& utf8, const Boundaries& b) {
    std::string out;
    uint32_t characters = 0;
    size_t next = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (IsUtf8Start(c) && !IsBlank(c)) {
            if (next < b.size() && b[next] == characters) {
                out += '|';
                ++next;
            }
            ++characters;
        }
        out += utf8[i];
    }
    return out;
}

struct Score {
    uint64_t common = 0, ours = 0, theirs = 0;
    void Add(const Boundaries& a, const Boundaries& b) {
        size_t j = 0;
        for (uint32_t x : a) {
            while (j < b.size() && b[j] < x) ++j;
            if (j < b.size() && b[j] == x) ++common;
        }
        ours += a.size();
        theirs += b.size();
    }
    double F1() const {
        const double p = ours != 0 ? double(common) / ours : 1, r = theirs != 0 ? double(common) / theirs : 1;
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
};

// Which non-blank characters of the local bytes are ideographs (GB2312
// lead bytes from 0xB0; Big5 0xA4-0xC6 and 0xC9-0xF9).
std::vector<bool> Ideographs(const std::string& local, bool big5) {
    std::vector<bool> out;
    for (size_t i = 0; i < local.size();) {
        const unsigned char c = static_cast<unsigned char>(local[i]);
        const bool pair = c >= 0x80 && i + 1 < local.size();
        if (!IsBlank(c)) out.push_back(pair && (big5 ? (c >= 0xA4 && c <= 0xC6) || (c >= 0xC9 && c <= 0xF9) : c >= 0xB0));
        i += pair ? 2 : 1;
    }
    return out;
}

// The boundaries that lie between two ideographs.
Boundaries BetweenIdeographs(const Boundaries& b, const std::vector<bool>& ideographs) {
    Boundaries out;
    for (uint32_t x : b) {
        if (x < ideographs.size() && ideographs[x - 1] && ideographs[x]) out.push_back(x);
    }
    return out;
}

// F1 of one cut against ICU's and jieba's, over all inner boundaries and
// over those between two ideographs.
struct Scores {
    Score icu, jieba, icuInRuns, jiebaInRuns;
    void Add(const Boundaries& b, const Boundaries& icuB, const Boundaries* jiebaB, const std::vector<bool>& ideographs) {
        icu.Add(b, icuB);
        icuInRuns.Add(BetweenIdeographs(b, ideographs), BetweenIdeographs(icuB, ideographs));
        if (jiebaB != nullptr) {
            jieba.Add(b, *jiebaB);
            jiebaInRuns.Add(BetweenIdeographs(b, ideographs), BetweenIdeographs(*jiebaB, ideographs));
        }
    }
    // "vs ICU A (B between ideographs)[, vs jieba C (D)]"
    std::string Line(bool withJieba) const {
        char line[160];
        const int n = std::snprintf(line, sizeof line, "vs ICU %.3f (%.3f between ideographs)", icu.F1(), icuInRuns.F1());
        if (withJieba && n > 0 && static_cast<size_t>(n) < sizeof line) {
            std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", vs jieba %.3f (%.3f)", jieba.F1(),
                          jiebaInRuns.F1());
        }
        return line;
    }
};

// The engine's own cut of one sentence, in pieces of fewer than 512
// characters (an internal call: what the chain adds is the difference).
void EngineCuts(const std::string& local, std::string& piece, std::vector<uint32_t>* cuts) {
    cuts->clear();
    for (size_t at = 0; at < local.size();) {
        size_t n = 0;
        while (at + n < local.size() && n < 1000) n += static_cast<unsigned char>(local[at + n]) >= 0x80 ? 2 : 1;
        if (at + n > local.size()) n = local.size() - at;
        piece.assign(local, at, n);
        nlp::ZhSegmentResult r{};
        if (nlp::ZhGetSegments(reinterpret_cast<const uint8_t*>(piece.c_str()), 0, &r) == nlp::ZH_RC_OK) {
            for (uint32_t k = 0; k < r.count; ++k) cuts->push_back(static_cast<uint32_t>(at + r.starts[k]));
        }
        at += n;
    }
}

// The process's resident bytes (/proc/self/statm), 0 when unknown.
size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// What one side costs in memory from before it is set up until after its
// first run: heap growth and resident growth; and the processor time of
// that set-up and first run.
struct Footprint {
    size_t heap = 0, resident = 0;
    double firstSeconds = 0;
};
class FootprintMark {
public:
    Footprint Since() const {
        Footprint f;
        f.heap = bench::HeapGrowth(heap_);
        const size_t now = ResidentBytes();
        f.resident = now > resident_ ? now - resident_ : 0;
        f.firstSeconds = bench::ThreadSeconds() - seconds_;
        return f;
    }

private:
    size_t heap_ = bench::HeapInUse();
    size_t resident_ = ResidentBytes();
    double seconds_ = bench::ThreadSeconds();
};

class ZhSession : public bench::BenchSession {
public:
    ZhSession(uint16_t codePage, uint16_t languageId) : codePage_(codePage), languageId_(languageId) {}

    // Code 0x103 on `text`: the chain's first token, 0 when the request fails.
    uint16_t Tokenise(const std::string& text) {
        NlpWordRecord record;
        NlpRequest r = OneRecord(NLP_FN_TOKENIZE_FULL, text, record, NLP_FORM_TEXT, output_.data(),
                                 static_cast<uint32_t>(output_.size()));
        record.kind = 1;
        r.codePage = codePage_;
        r.languageId = languageId_;
        NlpEntry(&r);
        if (r.status != NLP_RC_END && r.status != NLP_RC_OK) return 0;
        return r.chainId;
    }

    // The tokens of code 0x103 as byte offsets into `text`, walked with the
    // accessors as a host walks them.
    bool Tokens(const std::string& text, std::vector<uint32_t>* cuts) {
        cuts->clear();
        const uint16_t chain = Tokenise(text);
        if (chain == 0) return false;
        const auto begin = reinterpret_cast<uintptr_t>(text.data());
        for (uint16_t t = chain; t != 0;) {
            uintptr_t address = 0;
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

    // Every token of the 0x103 answer on `text`, a line.
    bool Dump(const std::string& text, std::string* line) {
        line->clear();
        const uint16_t chain = Tokenise(text);
        if (chain == 0) return false;
        const auto begin = reinterpret_cast<uintptr_t>(text.data());
        char field[96];
        for (uint16_t t = chain; t != 0;) {
            uint16_t kind = 0, length = 0, flags = 0, contentClass = 0, trailing = 0;
            uintptr_t address = 0;
            NlpGetTokenType(session_, t, &kind);
            NlpGetTokenLen(session_, t, NLP_KIND_FILTER_ALL, &length);
            NlpGetStringFlag(session_, t, &flags);
            NlpGetContent(session_, t, &contentClass);
            NlpGetNumTrail(session_, t, &trailing);
            const bool inText = NlpGetStringAddr(session_, t, &address) == NLP_RC_OK && address >= begin &&
                                address <= begin + text.size();
            std::snprintf(field, sizeof field, "%s%u:%u@%ld+%u/%x/%x/%u", line->empty() ? "" : " ", unsigned{t},
                          unsigned{kind}, inText ? static_cast<long>(address - begin) : -1L, unsigned{length},
                          unsigned{flags}, unsigned{contentClass}, unsigned{trailing});
            *line += field;
            bench::ForEachProperty(session_, t, [&](uint16_t, uint16_t code, uintptr_t value) {
                // An address names the caller's record: its place varies.
                if (code == NLP_TPROP_SENTENCE_RECORD) value = 0;
                std::snprintf(field, sizeof field, "{%x=%lx}", unsigned{code}, static_cast<unsigned long>(value));
                *line += field;
            });
            uint16_t next = 0;
            if (NlpGetNextToken(session_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return true;
    }

    bool Verify(const std::string& word) {
        NlpWordRecord record;
        uint8_t out[64];
        NlpRequest r = OneRecord(NLP_FN_VERIFY, word, record, NLP_FORM_WORD_LIST, out, sizeof out);
        record.following = ' ';
        r.codePage = codePage_;
        r.languageId = languageId_;
        r.verifySwitch = 1;
        NlpEntry(&r);
        return r.status == NLP_RC_OK && record.status == NLP_RC_OK;
    }

private:
    uint16_t codePage_{}, languageId_{};
    std::vector<uint8_t> output_ = std::vector<uint8_t>(65534);
};

struct Options {
    std::string dictionary, image, sentences, jieba, lattice, dump, only, disagreements, charset = "GB2312";
    double jiebaSeconds = 0;
    int repeat = 5;
};

bool ReadOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::printf("usage: segment_zh --sentences FILE --charset GB2312|BIG5 [--dictionary FILE] [--image FILE]\n"
                        "                  [--lattice FILE] [--jieba FILE --jieba-seconds S] [--repeat N]\n"
                        "                  [--dump FILE] [--disagreements FILE] [--only ours|icu]\n");
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "segment_zh: %s wants a value\n", arg.c_str());
            return false;
        }
        const char* value = argv[++i];
        if (arg == "--dictionary") o->dictionary = value;
        else if (arg == "--image") o->image = value;
        else if (arg == "--sentences") o->sentences = value;
        else if (arg == "--jieba") o->jieba = value;
        else if (arg == "--lattice") o->lattice = value;
        else if (arg == "--dump") o->dump = value;
        else if (arg == "--only") o->only = value;
        else if (arg == "--disagreements") o->disagreements = value;
        else if (arg == "--jieba-seconds") o->jiebaSeconds = std::atof(value);
        else if (arg == "--charset") o->charset = value;
        else if (arg == "--repeat") o->repeat = std::max(1, std::atoi(value));
        else {
            std::fprintf(stderr, "segment_zh: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    if (o->sentences.empty() || (o->charset != "GB2312" && o->charset != "BIG5") ||
        (!o->only.empty() && o->only != "ours" && o->only != "icu")) {
        std::fprintf(stderr, "segment_zh: --sentences and --charset GB2312|BIG5 are needed (--help)\n");
        return false;
    }
    return true;
}

// The timed loops, apart so that callgrind can count each alone.
__attribute__((noinline)) bool TimeOurs(ZhSession& session, const std::vector<Sentence>& sentences,
                                        std::vector<std::vector<uint32_t>>& cuts) {
    for (size_t i = 0; i < sentences.size(); ++i) {
        if (!session.Tokens(sentences[i].local, &cuts[i])) return false;
    }
    return true;
}

__attribute__((noinline)) bool TimeIcu(icu::BreakIterator& words, const std::vector<Sentence>& sentences,
                                       std::vector<std::vector<int32_t>>& cuts) {
    for (size_t i = 0; i < sentences.size(); ++i) {
        words.setText(sentences[i].utf16);
        std::vector<int32_t>& out = cuts[i];
        out.clear();
        for (int32_t p = words.next(); p != icu::BreakIterator::DONE; p = words.next()) out.push_back(p);
    }
    return true;
}

__attribute__((noinline)) bool TimeEngine(const std::vector<Sentence>& sentences,
                                          std::vector<std::vector<uint32_t>>& cuts) {
    std::string piece;
    for (size_t i = 0; i < sentences.size(); ++i) EngineCuts(sentences[i].local, piece, &cuts[i]);
    return true;
}

void PrintFootprint(const char* name, const Footprint& f) {
    std::printf("  %-22s heap +%zu KB, resident +%zu KB, set-up and first run %.3f s\n", name, f.heap / 1024,
                f.resident / 1024, f.firstSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ReadOptions(argc, argv, &o)) return 2;
    const bool big5 = o.charset == "BIG5";
    std::vector<Sentence> sentences;
    std::vector<std::vector<std::string>> jieba;
    std::ifstream in(o.sentences);
    std::ifstream jin(o.jieba);
    uint64_t characters = 0;
    for (std::string line; std::getline(in, line);) {
        std::string jline;
        if (!o.jieba.empty()) std::getline(jin, jline);
        Sentence s;
        s.utf8 = line;
        if (!bench::Convert(o.charset.c_str(), "UTF-8", line, &s.local) || s.local.empty() || s.local.size() >= 65535) {
            continue;
        }
        s.utf16 = icu::UnicodeString::fromUTF8(line);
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
    const double c = static_cast<double>(characters);
    const size_t n = sentences.size();
    if (o.only.empty()) std::printf("%zu sentences, %llu characters (%s)\n", n, static_cast<unsigned long long>(characters), o.charset.c_str());

    // ICU, set up and run once.
    const FootprintMark icuMark;
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale(big5 ? "zh_TW" : "zh_CN"), error));
    if (U_FAILURE(error)) return 1;
    std::vector<std::vector<int32_t>> icuCuts(n);
    TimeIcu(*words, sentences, icuCuts);
    const Footprint icuFootprint = icuMark.Since();
    std::vector<Boundaries> icuBoundaries(n), jiebaBoundaries(n);
    for (size_t i = 0; i < n; ++i) {
        icuBoundaries[i] = Utf16Boundaries(sentences[i].utf16, icuCuts[i]);
        if (!o.jieba.empty()) jiebaBoundaries[i] = WordBoundaries(jieba[i]);
    }
    const auto icuRun = [&] { return TimeIcu(*words, sentences, icuCuts); };
    if (o.only == "icu") {
        for (int r = 0; r < o.repeat; ++r) icuRun();
        return 0;
    }

    std::ofstream dump;
    if (!o.dump.empty()) dump.open(o.dump, std::ios::binary);

    // One road of 0x103 (a session that lists `path`): set up, dumped,
    // timed in turn with ICU, scored.
    const auto road = [&](const char* name, const std::string& path) -> bool {
        const FootprintMark mark;
        ZhSession session(big5 ? 950 : 1381, big5 ? 4030 : 4029);
        if (!session.Open(path)) return false;
        std::vector<std::vector<uint32_t>> cuts(n);
        if (!TimeOurs(session, sentences, cuts)) {
            std::fprintf(stderr, "code 0x103 fails (%s)\n", name);
            return false;
        }
        const Footprint footprint = mark.Since();
        if (o.only == "ours") {
            for (int r = 1; r < o.repeat; ++r) TimeOurs(session, sentences, cuts);
            return true;
        }
        if (dump.is_open()) {
            dump << "# " << name << '\n';
            std::string line;
            for (const Sentence& s : sentences) {
                if (!session.Dump(s.local, &line)) line = "(fails)";
                dump << line << '\n';
            }
            if (!dump) {
                std::fprintf(stderr, "cannot write %s\n", o.dump.c_str());
                return false;
            }
        }
        std::vector<bench::RoundTimes> times;
        if (!bench::ThreadSecondsInTurn(o.repeat, {[&] { return TimeOurs(session, sentences, cuts); }, icuRun},
                                        &times)) {
            std::fprintf(stderr, "code 0x103 fails (%s)\n", name);
            return false;
        }
        Scores ours, jiebaScores;
        std::ofstream disagreements;
        if (!o.disagreements.empty()) disagreements.open(o.disagreements, std::ios::binary);
        for (size_t i = 0; i < n; ++i) {
            const Boundaries b = LocalBoundaries(sentences[i].local, cuts[i]);
            if (disagreements.is_open() && b != icuBoundaries[i]) {
                disagreements << Marked(sentences[i].utf8, b) << '\t' << Marked(sentences[i].utf8, icuBoundaries[i])
                              << '\t' << Marked(sentences[i].utf8, jiebaBoundaries[i]) << '\n';
            }
            const std::vector<bool> ideographs = Ideographs(sentences[i].local, big5);
            const Boundaries* jiebaB = o.jieba.empty() ? nullptr : &jiebaBoundaries[i];
            ours.Add(b, icuBoundaries[i], jiebaB, ideographs);
            if (jiebaB != nullptr) jiebaScores.Add(*jiebaB, icuBoundaries[i], nullptr, ideographs);
        }
        std::printf("%s 0x103 with the accessors, in turn with ICU's word BreakIterator:\n", name);
        std::printf("  0x103               %s\n", bench::RateLine(c, times[0], "chars").c_str());
        std::printf("  ICU                 %s\n", bench::RateLine(c, times[1], "chars").c_str());
        std::printf("  ratio 0x103/ICU     %s\n", bench::RatioLine(times[0], times[1]).c_str());
        std::printf("  boundary F1: 0x103 %s\n", ours.Line(!o.jieba.empty()).c_str());
        if (!o.jieba.empty()) std::printf("               jieba %s\n", jiebaScores.Line(false).c_str());
        std::printf("  memory:\n");
        PrintFootprint("0x103 (open, 1st run)", footprint);
        PrintFootprint("ICU (create, 1st run)", icuFootprint);
        return true;
    };

    if (!o.dictionary.empty() && !road("Chinese engine", o.dictionary)) return 1;
    if (!o.lattice.empty() && !road("plain lattice", o.lattice)) return 1;
    if (!o.only.empty()) return 0;

    if (!o.image.empty()) {
        // The engine alone (an internal call), in turn with ICU: what the
        // chain of 0x103 adds to it.
        std::vector<uint8_t> bytes;
        {
            std::ifstream f(o.image, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(f), {});
        }
        if (nlp::ZhLoadImage(bytes.data(), bytes.size(), 0) != nlp::ZH_RC_OK) {
            std::fprintf(stderr, "the image does not load (is a Chinese dictionary still open?)\n");
            return 1;
        }
        std::vector<std::vector<uint32_t>> engineCuts(n);
        std::vector<bench::RoundTimes> times;
        bench::ThreadSecondsInTurn(o.repeat, {[&] { return TimeEngine(sentences, engineCuts); }, icuRun}, &times);
        nlp::ZhShutdown();
        Scores engine;
        for (size_t i = 0; i < n; ++i) {
            const Boundaries b = LocalBoundaries(sentences[i].local, engineCuts[i]);
            engine.Add(b, icuBoundaries[i], o.jieba.empty() ? nullptr : &jiebaBoundaries[i],
                       Ideographs(sentences[i].local, big5));
        }
        std::printf("ZhGetSegments alone (internal), in turn with ICU:\n");
        std::printf("  engine              %s\n", bench::RateLine(c, times[0], "chars").c_str());
        std::printf("  ratio engine/ICU    %s\n", bench::RatioLine(times[0], times[1]).c_str());
        std::printf("  boundary F1: engine %s\n", engine.Line(!o.jieba.empty()).c_str());
    }
    if (o.jiebaSeconds > 0) {
        std::printf("jieba cut(HMM=False) %10.0f chars/s (python, best of 3 in its own processor time, timed apart)\n",
                    c / o.jiebaSeconds);
    }

    if (!o.jieba.empty() && !o.dictionary.empty()) {
        ZhSession session(big5 ? 950 : 1381, big5 ? 4030 : 4029);
        if (!session.Open(o.dictionary)) return 1;
        std::vector<std::string> list;
        for (const auto& ws : jieba) {
            for (const std::string& w : ws) {
                std::string local;
                if (!w.empty() && static_cast<unsigned char>(w[0]) >= 0x80 &&
                    bench::Convert(o.charset.c_str(), "UTF-8", w, &local)) {
                    list.push_back(local);
                }
            }
        }
        uint64_t known = 0;
        std::vector<bench::RoundTimes> times;
        bench::ThreadSecondsInTurn(1, {[&] {
                                       known = 0;
                                       for (const std::string& w : list) known += session.Verify(w) ? 1 : 0;
                                       return true;
                                   }},
                                   &times);
        std::printf("code 1 on jieba's words: %zu words, %.0f words/s, %.1f%% accepted\n", list.size(),
                    static_cast<double>(list.size()) / times[0].Best(), 100.0 * known / std::max<size_t>(list.size(), 1));
    }
    return 0;
}
