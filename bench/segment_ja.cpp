// The Japanese segmentation benchmark: Japanese sentences cut into words
// through NlpEntry (NLP_FN_TOKENIZE_FULL on IBM-943, the host walking every
// token with the accessors), next to MeCab's parseToNode on the same
// sentences in UTF-8 with the same IPADIC (mecab-ipadic-utf8), and ICU's
// word BreakIterator as a reference that neither side's data comes from.
// Built with -DNLP_BUILD_BENCH=ON and run by `scripts/run-bench.sh ja`; a
// measurement, not a test.
//
//   segment_ja --dictionary FILE --sentences FILE [--repeat N] [--dump FILE]
//
// --dictionary is the compiled dictionary that tools/ja_from_ipadic.py and
// make_dictionary build from mecab-ipadic, --sentences the UTF-8 sentences
// one a line (tools/manpage_sentences.py over manpages-ja). Printed: the
// sentences and characters; characters per second of both sides, timed in
// turn in this thread's processor time over --repeat rounds (best and worst
// round, the ratio with its spread); boundary precision, recall and F1 of
// each side against the other and against ICU (character offsets of the
// original text, blanks left out), also counted inside runs of kana and
// kanji alone; the time and memory (heap growth and resident size) each
// side takes to open and to answer its first request, and after one pass
// over the text. --dump writes every text token of ours with its
// properties, a line each, for comparing two builds byte for byte.
#include <iconv.h>
#include <mecab.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"

namespace {

constexpr uint16_t kCodePage = 943;
constexpr size_t kOutputBytes = 65534;
// What the timed walks read ends here, so that no read is left out.
volatile uintptr_t sink = 0;

struct Sentence {
    std::string utf8;
    std::string ibm943;
    std::vector<uint32_t> codePoints;
    uint32_t nonBlank = 0;
};

bool IsUtf8Start(unsigned char c) { return (c & 0xC0) != 0x80; }
bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsBlank(uint32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Kana (hiragana, katakana and the prolonged sound mark) and kanji.
bool IsKanaKanji(uint32_t c) {
    return (c >= 0x3041 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           c == 0x3005;
}

std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t value = width == 1 ? c : c & (0xFF >> (width + 1));
        for (size_t k = 1; k < width && i + k < utf8.size(); ++k) {
            value = value << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(value);
        i += width;
    }
    return out;
}

// Boundaries as counts of the non-blank characters before them, ascending.
using Boundaries = std::vector<uint32_t>;

void AddBoundary(Boundaries& b, uint32_t at, uint32_t total) {
    if (at > 0 && at < total && (b.empty() || b.back() < at)) b.push_back(at);
}

// Whether boundary `at` (non-blank characters before it) falls between two
// kana or kanji of the sentence.
struct KanaKanjiInside {
    std::vector<bool> inside;  // by boundary position
    explicit KanaKanjiInside(const Sentence& s) : inside(s.nonBlank + 1, false) {
        std::vector<uint32_t> letters;
        for (uint32_t c : s.codePoints) {
            if (!IsBlank(c)) letters.push_back(c);
        }
        for (size_t k = 1; k < letters.size(); ++k) inside[k] = IsKanaKanji(letters[k - 1]) && IsKanaKanji(letters[k]);
    }
};

struct Score {
    uint64_t common = 0, ours = 0, theirs = 0;
    void Add(const Boundaries& a, const Boundaries& reference, const std::vector<bool>* only = nullptr) {
        size_t j = 0;
        for (uint32_t x : a) {
            if (only != nullptr && !(*only)[x]) continue;
            ++ours;
            while (j < reference.size() && reference[j] < x) ++j;
            if (j < reference.size() && reference[j] == x) ++common;
        }
        for (uint32_t x : reference) theirs += only == nullptr || (*only)[x] ? 1 : 0;
    }
    double Precision() const { return ours ? static_cast<double>(common) / static_cast<double>(ours) : 0; }
    double Recall() const { return theirs ? static_cast<double>(common) / static_cast<double>(theirs) : 0; }
    double F1() const {
        const double p = Precision(), r = Recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
};

// Non-blank characters of IBM-943 text.
uint32_t NonBlank943(const char* text, size_t length) {
    uint32_t n = 0;
    for (size_t i = 0; i < length;) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t width = IsLead(b) && i + 1 < length ? 2 : 1;
        const bool blank = width == 1 ? (b == ' ' || b == '\t')
                                      : (b == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40);
        if (!blank) ++n;
        i += width;
    }
    return n;
}

uint32_t NonBlankUtf8(const char* text, size_t length) {
    uint32_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsUtf8Start(c) && c != ' ' && c != '\t' &&
            !(c == 0xE3 && i + 2 < length && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
              static_cast<unsigned char>(text[i + 2]) == 0x80)) {
            ++n;
        }
    }
    return n;
}

// The resident size of the process (Linux /proc/self/statm), in bytes.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What a side costs: the time of its open and first request, and the heap
// and resident growth after them and after one pass over the text.
struct Cost {
    double openCpu = 0, openWall = 0;
    size_t heapFirst = 0, heapPass = 0;
    long residentFirst = 0, residentPass = 0;
};

class JaHost : public bench::BenchSession {
public:
    JaHost() : out_(kOutputBytes) {}

    uint16_t Tokenise(const std::string& text) {
        NlpWordRecord record;
        NlpRequest r = OneRecord(NLP_FN_TOKENIZE_FULL, text, record, NLP_FORM_TEXT, out_.data(),
                                 static_cast<uint32_t>(out_.size()));
        record.kind = 1;
        r.codePage = kCodePage;
        r.languageId = NLP_LANG_JAPANESE;
        NlpEntry(&r);
        chain_ = r.chainId;
        return r.status;
    }

    // Walks the tokens of the last request as a host does: each text
    // token's text and its word class (property 0x3044); `visit` gets them.
    template <typename Visit>
    uint32_t Walk(Visit visit) {
        uint32_t n = 0;
        char text[1024];
        for (uint16_t t = chain_; t != 0;) {
            uint16_t kind = 0, next = 0;
            NlpGetTokenType(session_, t, &kind);
            if (kind == NLP_TOK_KIND_TEXT) {
                NlpGetString(session_, t, text, sizeof text, NLP_KIND_FILTER_ALL);
                uint16_t property = 0, code = 0;
                uintptr_t number = 0;
                if (NlpGetFirstProperty(session_, t, NLP_TPROP_CLASS_FLAGS, &property) == NLP_RC_OK) {
                    NlpGetPval(session_, property, &code, &number);
                }
                visit(t, text, number);
                ++n;
            }
            if (NlpGetNextToken(session_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return n;
    }

    // Every property of token `t`, "code=value" (0x3045: its name).
    std::string Properties(uint16_t t) const {
        std::string line;
        uint16_t property = 0;
        for (uint16_t p = NlpGetFirstProperty(session_, t, 0, &property) == NLP_RC_OK ? property : 0; p != 0;) {
            uint16_t code = 0;
            uintptr_t value = 0;
            NlpGetPval(session_, p, &code, &value);
            char item[64];
            if (code == NLP_TPROP_OWNED_BLOCK) {
                std::snprintf(item, sizeof item, " %x=%s", code, reinterpret_cast<const char*>(value));
            } else {
                std::snprintf(item, sizeof item, " %x=%llu", code, static_cast<unsigned long long>(value));
            }
            line += item;
            uint16_t next = 0;
            p = NlpGetNextProperty(session_, p, 0, &next) == NLP_RC_OK ? next : 0;
        }
        return line;
    }

    uint16_t Session() const { return session_; }

private:
    std::vector<uint8_t> out_;
    uint16_t chain_ = 0;
};

// MeCab's boundaries of one sentence.
Boundaries MecabBoundaries(mecab_t* mecab, const Sentence& s) {
    Boundaries b;
    for (const mecab_node_t* node = mecab_sparse_tonode(mecab, s.utf8.c_str()); node != nullptr; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
        const size_t end = static_cast<size_t>(node->surface - s.utf8.c_str()) + node->length;
        AddBoundary(b, NonBlankUtf8(s.utf8.data(), end), s.nonBlank);
    }
    return b;
}

// ICU's word boundaries of one sentence.
Boundaries IcuBoundaries(icu::BreakIterator& words, const Sentence& s) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(s.utf8);
    // Non-blank characters before each UTF-16 offset.
    std::vector<uint32_t> before(static_cast<size_t>(text.length()) + 1, 0);
    uint32_t n = 0;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        const int32_t width = U16_LENGTH(c);
        for (int32_t k = 0; k < width; ++k) before[static_cast<size_t>(i + k)] = n;
        if (!IsBlank(static_cast<uint32_t>(c))) ++n;
        i += width;
    }
    before[static_cast<size_t>(text.length())] = n;
    words.setText(text);
    Boundaries b;
    for (int32_t p = words.next(); p != icu::BreakIterator::DONE; p = words.next()) {
        AddBoundary(b, before[static_cast<size_t>(p)], s.nonBlank);
    }
    return b;
}

void PrintScore(const char* what, const Score& all, const Score& inside) {
    std::printf("  %-18s P %.4f R %.4f F1 %.4f   inside kana/kanji runs F1 %.4f (%llu boundaries, reference %llu)\n",
                what, all.Precision(), all.Recall(), all.F1(), inside.F1(),
                static_cast<unsigned long long>(all.ours), static_cast<unsigned long long>(all.theirs));
}

void PrintCost(const char* who, const Cost& c) {
    std::printf("  %-6s open + first request %.3f s processor (%.3f s wall); heap %zu KB, resident %ld KB; after one "
                "pass heap %zu KB, resident %ld KB\n",
                who, c.openCpu, c.openWall, c.heapFirst / 1024, c.residentFirst / 1024, c.heapPass / 1024,
                c.residentPass / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dictionary, sentencesPath, dumpPath;
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dictionary" && i + 1 < argc) {
            dictionary = argv[++i];
        } else if (arg == "--sentences" && i + 1 < argc) {
            sentencesPath = argv[++i];
        } else if (arg == "--dump" && i + 1 < argc) {
            dumpPath = argv[++i];
        } else if (arg == "--repeat" && bench::NextNumber(argc, argv, i, repeat)) {
        } else {
            std::fprintf(stderr,
                         "usage: segment_ja --dictionary FILE --sentences FILE [--repeat N] [--dump FILE]\n");
            return 2;
        }
    }
    std::vector<Sentence> sentences;
    std::ifstream in(sentencesPath);
    uint64_t characters = 0;
    for (std::string line; std::getline(in, line);) {
        Sentence s;
        s.utf8 = line;
        if (!bench::Convert("IBM-943", "UTF-8", line, &s.ibm943) || s.ibm943.size() > 65535) continue;
        s.codePoints = CodePoints(line);
        s.nonBlank = NonBlankUtf8(line.data(), line.size());
        characters += s.codePoints.size();
        sentences.push_back(std::move(s));
    }
    if (sentences.empty()) {
        std::fprintf(stderr, "no sentences in %s\n", sentencesPath.c_str());
        return 1;
    }

    // Ours: open, the first request, one pass that scores.
    Cost ours, theirs;
    JaHost host;
    size_t heap = bench::HeapInUse();
    long resident = ResidentBytes();
    double cpu = bench::ThreadSeconds(), wall = WallSeconds();
    if (!host.Open(dictionary)) return 1;
    const uint16_t first = host.Tokenise(sentences[0].ibm943);
    ours.openCpu = bench::ThreadSeconds() - cpu;
    ours.openWall = WallSeconds() - wall;
    ours.heapFirst = bench::HeapGrowth(heap);
    ours.residentFirst = ResidentBytes() - resident;
    if (first != NLP_RC_END && first != NLP_RC_OK) {
        std::fprintf(stderr, "tokenise: status %u\n", first);
        return 1;
    }
    std::FILE* dump = dumpPath.empty() ? nullptr : std::fopen(dumpPath.c_str(), "wb");
    if (!dumpPath.empty() && dump == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", dumpPath.c_str());
        return 1;
    }
    std::vector<Boundaries> ourBoundaries(sentences.size());
    uint64_t refused = 0;
    for (size_t i = 0; i < sentences.size(); ++i) {
        const Sentence& s = sentences[i];
        const uint16_t status = host.Tokenise(s.ibm943);
        if (status != NLP_RC_END && status != NLP_RC_OK) ++refused;
        if (dump != nullptr) std::fprintf(dump, "# %zu status %u\n", i, status);
        uint32_t at = 0;
        host.Walk([&](uint16_t t, const char* text, uintptr_t) {
            at += NonBlank943(text, std::strlen(text));
            AddBoundary(ourBoundaries[i], at, s.nonBlank);
            if (dump != nullptr) std::fprintf(dump, "%s\t%s\n", text, host.Properties(t).c_str());
        });
    }
    if (dump != nullptr) std::fclose(dump);
    ours.heapPass = bench::HeapGrowth(heap);
    ours.residentPass = ResidentBytes() - resident;

    // MeCab: the same.
    heap = bench::HeapInUse();
    resident = ResidentBytes();
    cpu = bench::ThreadSeconds();
    wall = WallSeconds();
    mecab_t* mecab = mecab_new2("-d /var/lib/mecab/dic/ipadic-utf8");
    if (mecab == nullptr) {
        std::fprintf(stderr, "mecab: %s\n", mecab_strerror(nullptr));
        return 1;
    }
    std::vector<Boundaries> mecabBoundaries(sentences.size());
    mecabBoundaries[0] = MecabBoundaries(mecab, sentences[0]);
    theirs.openCpu = bench::ThreadSeconds() - cpu;
    theirs.openWall = WallSeconds() - wall;
    theirs.heapFirst = bench::HeapGrowth(heap);
    theirs.residentFirst = ResidentBytes() - resident;
    for (size_t i = 0; i < sentences.size(); ++i) mecabBoundaries[i] = MecabBoundaries(mecab, sentences[i]);
    theirs.heapPass = bench::HeapGrowth(heap);
    theirs.residentPass = ResidentBytes() - resident;

    // ICU, the reference.
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getJapanese(), error));
    if (U_FAILURE(error)) {
        std::fprintf(stderr, "ICU: %s\n", u_errorName(error));
        return 1;
    }
    Score oursMecab, oursIcu, mecabIcu, oursMecabIn, oursIcuIn, mecabIcuIn;
    for (size_t i = 0; i < sentences.size(); ++i) {
        const Boundaries icu = IcuBoundaries(*words, sentences[i]);
        const KanaKanjiInside inside(sentences[i]);
        oursMecab.Add(ourBoundaries[i], mecabBoundaries[i]);
        oursIcu.Add(ourBoundaries[i], icu);
        mecabIcu.Add(mecabBoundaries[i], icu);
        oursMecabIn.Add(ourBoundaries[i], mecabBoundaries[i], &inside.inside);
        oursIcuIn.Add(ourBoundaries[i], icu, &inside.inside);
        mecabIcuIn.Add(mecabBoundaries[i], icu, &inside.inside);
    }

    // Speed: the sides in turn, in this thread's processor time.
    uint64_t tokens = 0, nodes = 0;
    uintptr_t classes = 0;
    const std::vector<std::function<bool()>> runs = {
        [&] {
            tokens = 0;
            for (const Sentence& s : sentences) {
                host.Tokenise(s.ibm943);
                tokens += host.Walk([&](uint16_t, const char*, uintptr_t number) { classes += number; });
            }
            return true;
        },
        [&] {
            nodes = 0;
            for (const Sentence& s : sentences) {
                for (const mecab_node_t* node = mecab_sparse_tonode(mecab, s.utf8.c_str()); node != nullptr;
                     node = node->next) {
                    classes += node->posid + node->length + static_cast<unsigned char>(*node->surface);
                    ++nodes;
                }
            }
            return true;
        },
    };
    std::vector<bench::RoundTimes> times;
    bench::ThreadSecondsInTurn(repeat, runs, &times);
    mecab_destroy(mecab);

    const double c = static_cast<double>(characters);
    std::printf("sentences            %zu (%llu characters; %llu refused by NlpEntry)\n", sentences.size(),
                static_cast<unsigned long long>(characters), static_cast<unsigned long long>(refused));
    std::printf("NlpEntry 0x103 (943) %s, %llu text tokens\n", bench::RateLine(c, times[0], "characters").c_str(),
                static_cast<unsigned long long>(tokens));
    std::printf("MeCab parseToNode    %s, %llu nodes\n", bench::RateLine(c, times[1], "characters").c_str(),
                static_cast<unsigned long long>(nodes));
    std::printf("speed, ours to MeCab %s\n", bench::RatioLine(times[0], times[1]).c_str());
    sink = classes;
    std::printf("boundaries\n");
    PrintScore("ours vs MeCab", oursMecab, oursMecabIn);
    PrintScore("ours vs ICU", oursIcu, oursIcuIn);
    PrintScore("MeCab vs ICU", mecabIcu, mecabIcuIn);
    std::printf("cost (dictionary file %zu bytes; MeCab maps sys.dic %zu and matrix.bin %zu bytes)\n",
                bench::FileSize(dictionary), bench::FileSize("/var/lib/mecab/dic/ipadic-utf8/sys.dic"),
                bench::FileSize("/var/lib/mecab/dic/ipadic-utf8/matrix.bin"));
    PrintCost("ours", ours);
    PrintCost("MeCab", theirs);
    return 0;
}
