// The tokenisation benchmark: how fast NLP_FN_TOKENIZE (0x101),
// NLP_FN_TOKENIZE_WORDS (0x102) and NLP_FN_TOKENIZE_FULL (0x103) cut real
// prose into tokens and sentences, with every token walked through the
// accessors as a host walks it, next to ICU's word and sentence
// BreakIterators on the same characters in UTF-16. Built with
// -DNLP_BUILD_BENCH=ON and run by scripts/run-bench.sh tokenise; a
// measurement, not a test.
//
//   tokenise [file...] [--megabytes N] [--repeat N] [--records N] [--no-scaling]
//            [--only FUNCTION:CODEPAGE]   (that alone, --repeat times, for a profiler: --only 0x102:819)
//            [--dump FILE]                (with --only: every request's answer and every token
//                                          as the accessors give it, one line each, to FILE)
//
// The corpus is the given text files, or else the licence texts, copyright
// files and READMEs that Debian installs under /usr/share (each text once,
// none over 256 KB: those are generated lists of file names), read as UTF-8
// in a fixed order until --megabytes (default 10) characters are collected
// (repeated when the files hold less). Characters that code page 850 or
// 819 cannot hold become '?', so every code page and ICU see the same
// characters. Each line becomes a text record followed by a line-end
// marker record (kind 2), so two line ends in a row end a sentence as a
// paragraph break ends one for ICU; requests carry up to --records (default
// 65,535) records, and a request continues while the output buffer
// (65,534 bytes, the most a token pool uses) fills.
//
// Speeds are MB/s of corpus characters (10^6 a MB, whatever the bytes per
// character) in the thread's CPU time, the best of --repeat rounds, each
// round running ICU and then every one of ours in turn. Printed: MB/s and
// tokens/s of each function code and code page and of ICU, the ratios (and
// the lowest and highest of the rounds against ICU word + sentence), a
// profile of where our time goes (the scan, the token nodes and sentences,
// post-processing, the accessor walk: the tokeniser's stage clock,
// tokenise/stage_clock.h, in one more run of each after the rounds),
// whether every input byte is accounted for by token texts, blanks and
// markers, how many words and sentence starts agree with ICU's, the cost
// per MB at 1, 4 and 16 MB (the first MB repeated) and at 1,000 and 65,535
// records a request, and the heap each side holds. Exits 1 when a request fails or a byte goes
// unaccounted.
#include <iconv.h>
#include <malloc.h>
#include <time.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/rbbi.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "tokenise/stage_clock.h"

namespace {

constexpr uint16_t kUcs2 = 13488;
constexpr uint16_t kUsEnglish = 6011;
constexpr uint32_t kOutputSize = 65534;
constexpr double kMega = 1e6;
constexpr uintmax_t kLargestFile = 256 * 1024;  // larger installed files are machine-made lists
constexpr uint16_t kKindText = 1;
constexpr uint16_t kKindLineEnd = 2;
constexpr uint16_t kKindSentence = 3;
constexpr uint16_t kCompoundFlag = 4;

struct Options {
    std::vector<std::string> files;
    double megabytes = 10;
    int repeat = 3;
    uint32_t records = 65535;
    bool scaling = true;
    std::string only;  // "0x102:819": run just that, once, for a profiler
    std::string dump;  // with only: the answers and tokens of one more run, written here
};

double CpuSeconds() { return bench::ThreadSeconds(); }

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// ---- The corpus ---------------------------------------------------------------

// The files Debian installs with prose in them, in a fixed order.
std::vector<std::string> DefaultFiles() {
    std::vector<std::string> files;
    namespace fs = std::filesystem;
    auto add = [&](const fs::path& dir, const std::function<bool(const fs::path&)>& wanted, bool recursive) {
        std::error_code ec;
        std::vector<std::string> found;
        if (recursive) {
            for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
                 !ec && it != end; it.increment(ec)) {
                if (it->is_regular_file(ec) && wanted(it->path())) found.push_back(it->path().string());
            }
        } else {
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->is_regular_file(ec) && wanted(it->path())) found.push_back(it->path().string());
            }
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    };
    add("/usr/share/common-licenses", [](const fs::path&) { return true; }, false);
    add("/usr/share/doc", [](const fs::path& p) {
        const std::string name = p.filename().string();
        return name == "copyright" || name.rfind("README", 0) == 0 ||
               (p.extension() == ".txt" && name.find(".gz") == std::string::npos);
    }, true);
    return files;
}

// Decodes UTF-8 (a bad sequence gives U+FFFD); false for a file with NUL
// bytes, which is no text.
bool DecodeUtf8(const std::string& bytes, std::u32string* out) {
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (b == 0) return false;
        uint32_t c;
        size_t n;
        if (b < 0x80) { c = b; n = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
        else { out->push_back(0xFFFD); ++i; continue; }
        bool good = i + n <= bytes.size();
        for (size_t k = 1; good && k < n; ++k) {
            const uint8_t t = static_cast<uint8_t>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) good = false;
            c = (c << 6) | (t & 0x3F);
        }
        if (!good) { out->push_back(0xFFFD); ++i; continue; }
        out->push_back(c);
        i += n;
    }
    return true;
}

// Latin-1 characters that code page 850 also holds, with their 850 bytes.
struct Cp850Map {
    bool held[256] = {};
    uint8_t byte[256] = {};
};

Cp850Map MakeCp850Map() {
    Cp850Map map;
    iconv_t cd = iconv_open("CP850", "ISO-8859-1");
    for (int c = 0; c < 256; ++c) {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            map.held[c] = c < 128;
            map.byte[c] = static_cast<uint8_t>(c);
            continue;
        }
        char in = static_cast<char>(c);
        char out[4];
        char* ip = &in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == sizeof out - 1) {
            map.held[c] = true;
            map.byte[c] = static_cast<uint8_t>(out[0]);
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return map;
}

// The corpus as lines of characters that 819 and 850 both hold: tabs and
// controls become blanks, CR LF a line end, anything else '?'.
std::u32string ReadCorpus(const std::vector<std::string>& files, size_t characters, const Cp850Map& map,
                          size_t* filesUsed) {
    std::u32string text;
    *filesUsed = 0;
    std::u32string all;
    all.reserve(characters + 65536);
    text.reserve(characters + 1);
    std::unordered_set<size_t> seen;
    for (const std::string& file : files) {
        if (all.size() >= characters) break;
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (ec || size > kLargestFile) continue;  // generated lists of file names, not prose
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::u32string decoded;
        if (!in.good() && !in.eof()) continue;
        if (!seen.insert(std::hash<std::string>()(buffer.str())).second) continue;  // the same text again
        if (!DecodeUtf8(buffer.str(), &decoded)) continue;
        ++*filesUsed;
        for (char32_t c : decoded) {
            if (c == '\r') continue;
            if (c == '\n') { all.push_back(c); continue; }
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = ' ';
            if (c >= 256 || !map.held[c]) c = '?';
            all.push_back(c);
        }
        if (!all.empty() && all.back() != '\n') all.push_back('\n');
    }
    if (all.empty()) return text;
    while (text.size() < characters) text += all.substr(0, characters - text.size());
    // End on a whole line.
    const size_t lastLine = text.rfind('\n');
    if (lastLine != std::u32string::npos && lastLine + 1 < text.size()) text.resize(lastLine + 1);
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    return text;
}

// One code page's form of the corpus and its records.
struct Encoded {
    uint16_t codePage{};
    const char* name{};
    uint32_t unit{};              // bytes per character
    std::vector<char> bytes;
    std::vector<NlpWordRecord> records;
};

Encoded Encode(const std::u32string& text, uint16_t codePage, const char* name, const Cp850Map& map) {
    Encoded e{codePage, name, codePage == kUcs2 ? 2u : 1u, {}, {}};
    e.bytes.reserve(text.size() * e.unit);
    for (char32_t c : text) {
        if (codePage == kUcs2) {
            e.bytes.push_back(static_cast<char>(c >> 8));
            e.bytes.push_back(static_cast<char>(c & 0xFF));
        } else if (codePage == 850) {
            e.bytes.push_back(static_cast<char>(map.byte[c]));
        } else {
            e.bytes.push_back(static_cast<char>(c));
        }
    }
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        if (i > lineStart) {
            NlpWordRecord r{};
            r.text = e.bytes.data() + lineStart * e.unit;
            r.length = static_cast<uint16_t>((i - lineStart) * e.unit);
            r.kind = kKindText;
            e.records.push_back(r);
        }
        NlpWordRecord marker{};
        marker.text = e.bytes.data() + i * e.unit;
        marker.length = static_cast<uint16_t>(e.unit);
        marker.kind = kKindLineEnd;
        e.records.push_back(marker);
        lineStart = i + 1;
    }
    return e;
}

// ---- Our side -------------------------------------------------------------------

struct RunResult {
    bool ok = false;
    double seconds = 0;
    uint64_t textTokens = 0;       // kind-1 tokens
    uint64_t sentences = 0;
    uint64_t accountedBytes = 0;   // token texts, blanks and markers
    uint64_t requests = 0;         // NlpEntry calls
    double entrySeconds = 0;       // of `seconds`, inside NlpEntry
    double walkSeconds = 0;        // of `seconds`, walking the chains with the accessors
    size_t heapPeak = 0;           // heap in use at the returns of NlpEntry, most seen, from before the session
    std::vector<std::pair<uint32_t, uint32_t>> words;  // start and length (characters) of word tokens
    std::vector<uint32_t> sentenceStarts;              // character offset of each sentence's first text token
};

class TokenisingSession : public bench::BenchSession {
public:
    bool Open(uint16_t codePage) {
        NlpRequest r = Request(NLP_FN_OPEN_SESSION);
        NlpEntry(&r);
        if (r.status != NLP_RC_OK) return Fail("open session", r);
        session_ = r.handle;
        codePage_ = codePage;
        return true;
    }

    // Tokenises the whole corpus with `function`, `perRequest` records a
    // request; `collect` keeps the word spans and sentence starts; `dump`
    // (when given) receives every answer and token.
    RunResult Run(const Encoded& e, uint16_t function, uint32_t perRequest, bool collect, size_t heapBase,
                  std::FILE* dump = nullptr) {
        dump_ = dump;
        RunResult result;
        std::vector<uint8_t> output(kOutputSize);
        const char* base = e.bytes.data();
        size_ = e.bytes.size();
        const double start = CpuSeconds();
        for (size_t first = 0; first < e.records.size(); first += perRequest) {
            const size_t count = std::min<size_t>(perRequest, e.records.size() - first);
            NlpRequest r = ChunkRequest(function, e, first, count, output.data());
            for (;;) {
                const double called = CpuSeconds();
                NlpEntry(&r);
                const double returned = CpuSeconds();
                result.entrySeconds += returned - called;
                ++result.requests;
                if (collect) {
                    // Less what this program keeps of the results.
                    const size_t kept = result.words.capacity() * sizeof(result.words[0]) +
                                        result.sentenceStarts.capacity() * sizeof(uint32_t);
                    const size_t now = HeapInUse() - std::min(HeapInUse(), heapBase + kept);
                    result.heapPeak = std::max(result.heapPeak, now);
                }
                if (dump_ != nullptr) {
                    std::fprintf(dump_, "request %zu: status %u, more %u, chain %u\n", first,
                                 static_cast<unsigned>(r.status), static_cast<unsigned>(r.moreToCome),
                                 static_cast<unsigned>(r.chainId));
                }
                if (r.status != NLP_RC_END && r.status != NLP_RC_FULL) {
                    Fail("tokenise", r);
                    return result;
                }
                const double walking = CpuSeconds();
                if (!Walk(r.chainId, base, e.unit, collect, &result)) return result;
                result.walkSeconds += CpuSeconds() - walking;
                if (r.moreToCome == 0) break;
                r.continuation = 1;
            }
        }
        result.seconds = CpuSeconds() - start;
        result.ok = true;
        return result;
    }

private:
    // A request for `count` records of the corpus from `first`, in this
    // session's code page, into `output` (kOutputSize bytes).
    NlpRequest ChunkRequest(uint16_t function, const Encoded& e, size_t first, size_t count, uint8_t* output) const {
        NlpRequest r = Request(function);
        r.codePage = codePage_;
        r.languageId = kUsEnglish;
        r.words = const_cast<NlpWordRecord*>(&e.records[first]);
        r.wordCount = static_cast<uint16_t>(count);
        r.output = output;
        r.outputSize = kOutputSize;
        return r;
    }

    // One token as the accessors give it: id, kind, text place (bytes from
    // the corpus start, or "-" outside it), length, blanks, flags, content,
    // begin type, components and properties (values that look like
    // addresses as "@", a text block as its text).
    void Dump(uint16_t token, uint16_t kind, const char* base, size_t size) {
        bench::TokenFields fields;
        fields.Read(session_, token);
        uint32_t components = 0;
        NlpGetNumComponent(session_, token, &components);
        const auto* at = reinterpret_cast<const char*>(fields.address);
        std::fprintf(dump_, "%u k%u ", static_cast<unsigned>(token), static_cast<unsigned>(kind));
        if (at >= base && at <= base + size) {
            std::fprintf(dump_, "@%zu", static_cast<size_t>(at - base));
        } else {
            std::fprintf(dump_, "-");
        }
        fields.Print(dump_);
        for (uint32_t i = 1; i <= components; ++i) {
            uint16_t component = 0;
            NlpGetComponent(session_, token, i, &component);
            std::fprintf(dump_, " =%u", static_cast<unsigned>(component));
        }
        bench::ForEachProperty(session_, token, [&](uint16_t, uint16_t code, uintptr_t value) {
            if (code == NLP_TPROP_JOINED_TEXT || code == NLP_TPROP_LAST_PART) {
                // A text block: the text's address, then its length (u16,
                // little-endian); the text itself in hex, so that a spelling
                // put together differently shows.
                uintptr_t text = 0;
                const auto* block = reinterpret_cast<const unsigned char*>(value);
                std::memcpy(&text, block, sizeof text);
                const unsigned blockLength = block[sizeof text] | block[sizeof text + 1] << 8;
                std::fprintf(dump_, " p%x:'", static_cast<unsigned>(code));
                for (unsigned i = 0; i < blockLength; ++i) {
                    std::fprintf(dump_, "%02x", reinterpret_cast<const unsigned char*>(text)[i]);
                }
                std::fputc('\'', dump_);
            } else if (value > 0xFFFFFFu) {
                std::fprintf(dump_, " p%x:@", static_cast<unsigned>(code));
            } else {
                std::fprintf(dump_, " p%x:%lx", static_cast<unsigned>(code), static_cast<unsigned long>(value));
            }
        });
        std::fputc('\n', dump_);
    }

    bool Walk(uint16_t token, const char* base, uint32_t unit, bool collect, RunResult* result) {
        bool sentenceOpen = false;
        while (token != 0) {
            uint16_t kind = 0;
            NlpGetTokenType(session_, token, &kind);
            if (dump_ != nullptr) Dump(token, kind, base, size_);
            if (kind == kKindSentence) {
                ++result->sentences;
                sentenceOpen = true;
            } else {
                uint16_t length = 0, blanks = 0, flags = 0, content = 0;
                uintptr_t address = 0;
                NlpGetTokenLen(session_, token, 255, &length);
                NlpGetNumTrail(session_, token, &blanks);
                NlpGetStringFlag(session_, token, &flags);
                NlpGetContent(session_, token, &content);
                NlpGetStringAddr(session_, token, &address);
                result->accountedBytes += length + blanks;
                if (kind == kKindText) {
                    ++result->textTokens;
                    const uint32_t at = static_cast<uint32_t>((reinterpret_cast<const char*>(address) - base) / unit);
                    if (collect && (flags & kCompoundFlag) == 0 && (content & 7) != 0 && length != 0) {
                        result->words.emplace_back(at, length / unit);
                    }
                    if (collect && sentenceOpen && length != 0) result->sentenceStarts.push_back(at);
                    if (length != 0) sentenceOpen = false;
                }
            }
            uint16_t next = 0;
            const uint16_t status = NlpGetNextToken(session_, token, &next);
            if (status == NLP_RC_END) break;
            if (status != NLP_RC_OK) {
                std::fprintf(stderr, "walk: status %u\n", static_cast<unsigned>(status));
                return false;
            }
            token = next;
        }
        return true;
    }

    uint16_t codePage_ = 850;
    std::FILE* dump_ = nullptr;
    size_t size_ = 0;
};

// ---- ICU ------------------------------------------------------------------------

struct IcuResult {
    bool ok = false;
    double seconds = 0;
    uint64_t segments = 0;  // word-iterator segments that are not blanks
    uint64_t words = 0;     // of them, words and numbers (rule status 100 and up)
    uint64_t sentences = 0;
    size_t heap = 0;
    std::vector<std::pair<uint32_t, uint32_t>> wordSpans;
    std::vector<uint32_t> sentenceStarts;
};

IcuResult RunIcu(const icu::UnicodeString& text, bool sentences, bool collect) {
    IcuResult result;
    UErrorCode error = U_ZERO_ERROR;
    const size_t heapBefore = HeapInUse();
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getUS(), error));
    std::unique_ptr<icu::BreakIterator> stops;
    if (sentences) stops.reset(icu::BreakIterator::createSentenceInstance(icu::Locale::getUS(), error));
    if (U_FAILURE(error)) {
        std::fprintf(stderr, "ICU: %s\n", u_errorName(error));
        return result;
    }
    const char16_t* chars = text.getBuffer();
    const double start = CpuSeconds();
    words->setText(text);
    if (stops) stops->setText(text);
    result.heap = HeapInUse() > heapBefore ? HeapInUse() - heapBefore : 0;
    int32_t from = words->first();
    for (int32_t to = words->next(); to != icu::BreakIterator::DONE; from = to, to = words->next()) {
        const int32_t status = words->getRuleStatus();
        if (status >= UBRK_WORD_NONE_LIMIT) {
            ++result.words;
            ++result.segments;
            if (collect) result.wordSpans.emplace_back(from, to - from);
        } else if (!(to - from == 1 && (chars[from] == u' ' || chars[from] == u'\n'))) {
            if (chars[from] != u' ' && chars[from] != u'\n') ++result.segments;
        }
    }
    if (stops) {
        for (int32_t at = stops->first(); at != icu::BreakIterator::DONE; at = stops->next()) {
            if (at >= text.length()) break;
            ++result.sentences;
            if (collect) {
                int32_t first = at;
                while (first < text.length() && (chars[first] == u' ' || chars[first] == u'\n')) ++first;
                result.sentenceStarts.push_back(static_cast<uint32_t>(first));
            }
        }
    }
    result.seconds = CpuSeconds() - start;
    result.ok = true;
    return result;
}

// ---- Reporting ------------------------------------------------------------------

struct Config {
    uint16_t function{};
    const Encoded* e{};
};

const char* FunctionName(uint16_t function) {
    switch (function) {
        case NLP_FN_TOKENIZE: return "0x101";
        case NLP_FN_TOKENIZE_WORDS: return "0x102";
        default: return "0x103";
    }
}

// The best of `repeat` runs in a fresh session each.
RunResult Best(const Encoded& e, uint16_t function, uint32_t perRequest, int repeat, bool collect) {
    RunResult best;
    for (int i = 0; i < repeat; ++i) {
        const size_t heapBase = HeapInUse();
        TokenisingSession session;
        if (!session.Open(e.codePage)) return RunResult{};
        RunResult r = session.Run(e, function, perRequest, collect && i == 0, heapBase);
        if (!r.ok) return r;
        if (i == 0) {
            best = std::move(r);
        } else {
            best.seconds = std::min(best.seconds, r.seconds);
            best.entrySeconds = std::min(best.entrySeconds, r.entrySeconds);
            best.walkSeconds = std::min(best.walkSeconds, r.walkSeconds);
        }
    }
    return best;
}

// Where a run of `function` spends the time inside NlpEntry: one more run
// in a fresh session with the tokeniser's stage clock kept, as shares of the
// driver's cycles (tokenise/stage_clock.h).
struct StageShares {
    bool ok = false;
    double scan = 0;         // the scanner's cuts of text segments
    double postProcess = 0;  // the post-processor's
};

StageShares StageSplit(const Encoded& e, uint16_t function, uint32_t perRequest) {
    TokenisingSession session;
    if (!session.Open(e.codePage)) return {};
    nlp::TokStageTimes times;
    nlp::TokKeepStageTimes(&times);
    const RunResult r = session.Run(e, function, perRequest, false, 0);
    nlp::TokKeepStageTimes(nullptr);
    if (!r.ok || times.run == 0) return {};
    const double run = static_cast<double>(times.run);
    return StageShares{true, static_cast<double>(times.scan) / run, static_cast<double>(times.postProcess) / run};
}

// Share of `ours` found in `theirs`.
template <typename T, typename Hash>
double Agreement(const std::vector<T>& ours, const std::vector<T>& theirs, Hash hash) {
    std::unordered_set<T, Hash> set(theirs.begin(), theirs.end(), theirs.size() + 1, hash);
    size_t found = 0;
    for (const T& x : ours) found += set.count(x);
    return ours.empty() ? 0 : 100.0 * static_cast<double>(found) / static_cast<double>(ours.size());
}

struct SpanHash {
    size_t operator()(const std::pair<uint32_t, uint32_t>& p) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(p.first) << 32 | p.second);
    }
};

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--megabytes") {
            if (!bench::NextNumber(argc, argv, i, options->megabytes)) return false;
        } else if (arg == "--repeat") {
            if (!bench::NextNumber(argc, argv, i, options->repeat)) return false;
        } else if (arg == "--records") {
            if (!bench::NextNumber(argc, argv, i, options->records) || options->records > 65535) return false;
        } else if (arg == "--only") {
            if (i + 1 >= argc) return false;
            options->only = argv[++i];
        } else if (arg == "--dump") {
            if (i + 1 >= argc) return false;
            options->dump = argv[++i];
        } else if (arg == "--no-scaling") {
            options->scaling = false;
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            options->files.push_back(arg);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: tokenise [file...] [--megabytes N] [--repeat N] [--records N] [--no-scaling] [--only F:CP [--dump FILE]]\n");
        return 2;
    }
    const bool defaultFiles = options.files.empty();
    const std::vector<std::string> files = defaultFiles ? DefaultFiles() : options.files;
    const Cp850Map map = MakeCp850Map();
    const size_t wanted = static_cast<size_t>(options.megabytes * kMega);
    size_t used = 0;
    const size_t reading = options.scaling && options.only.empty() ? std::max<size_t>(wanted, 16 * kMega) : wanted;
    const std::u32string text = ReadCorpus(files, reading, map, &used);
    if (text.empty()) {
        std::fprintf(stderr, "no text in the corpus files\n");
        return 1;
    }
    const std::u32string corpus = text.substr(0, std::min(text.size(), text.rfind('\n', wanted) + 1));
    std::printf("corpus: %.2f MB of characters from %zu %s files, %zu lines\n",
                static_cast<double>(corpus.size()) / kMega, used, defaultFiles ? "installed" : "given",
                static_cast<size_t>(std::count(corpus.begin(), corpus.end(), U'\n')));

    Encoded latin1 = Encode(corpus, 819, "819", map);
    Encoded pc = Encode(corpus, 850, "850", map);
    Encoded ucs2 = Encode(corpus, kUcs2, "UCS-2", map);
    std::printf("records: %zu (a text record and a line-end marker a line), up to %u a request\n\n",
                latin1.records.size(), options.records);

    if (!options.only.empty()) {
        for (const Encoded* e : {&latin1, &pc, &ucs2}) {
            for (uint16_t function : {NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS, NLP_FN_TOKENIZE_FULL}) {
                if (options.only != std::string(FunctionName(function)) + ":" + e->name) continue;
                const RunResult r = Best(*e, function, options.records, options.repeat, false);
                if (!r.ok) return 1;
                // The run's stages in CPU ms per MB (thread CPU time, the
                // best of the repeats each): inside NlpEntry, and the walk
                // of the chains with the accessors.
                const double mb = static_cast<double>(corpus.size()) / kMega;
                std::printf("%s: %.1f MB/s (CPU ms per MB: NlpEntry %.1f, walk %.1f)\n", options.only.c_str(),
                            mb / r.seconds, 1000 * r.entrySeconds / mb, 1000 * r.walkSeconds / mb);
                if (!options.dump.empty()) {
                    std::FILE* out = std::fopen(options.dump.c_str(), "w");
                    if (out == nullptr) {
                        std::perror(options.dump.c_str());
                        return 1;
                    }
                    TokenisingSession session;
                    const bool ok = session.Open(e->codePage) && session.Run(*e, function, options.records, false, 0, out).ok;
                    std::fclose(out);
                    if (!ok) return 1;
                }
                return 0;
            }
        }
        std::fprintf(stderr, "--only: no such run (0x101..0x103 : 819, 850, UCS-2)\n");
        return 2;
    }

    icu::UnicodeString utf16;
    for (char32_t c : corpus) utf16.append(static_cast<char16_t>(c));
    const double mb = static_cast<double>(corpus.size()) / kMega;

    // The sides in turn: each round runs ICU (word, then word + sentence)
    // and every function code in each code page, each of ours in a fresh
    // session. The best of the rounds
    // counts; the spread is that of the rounds' own ratios to ICU.
    const Config configs[] = {
        {NLP_FN_TOKENIZE, &latin1},       {NLP_FN_TOKENIZE, &pc},           {NLP_FN_TOKENIZE, &ucs2},
        {NLP_FN_TOKENIZE_WORDS, &latin1}, {NLP_FN_TOKENIZE_WORDS, &pc},     {NLP_FN_TOKENIZE_WORDS, &ucs2},
        {NLP_FN_TOKENIZE_FULL, &latin1},  {NLP_FN_TOKENIZE_FULL, &pc},      {NLP_FN_TOKENIZE_FULL, &ucs2},
    };
    constexpr size_t kConfigs = sizeof configs / sizeof configs[0];
    const Encoded* const pages[3] = {&latin1, &pc, &ucs2};
    IcuResult icuWord;
    IcuResult icuBoth;
    RunResult best[kConfigs];
    double lowRatio[kConfigs] = {};   // against ICU w+s, the worst and best round
    double highRatio[kConfigs] = {};
    for (int round = 0; round < options.repeat; ++round) {
        const bool first = round == 0;
        IcuResult w = RunIcu(utf16, false, first);
        IcuResult b = RunIcu(utf16, true, first);
        if (!w.ok || !b.ok) return 1;
        if (first) {
            icuWord = std::move(w);
            icuBoth = std::move(b);
        } else {
            icuWord.seconds = std::min(icuWord.seconds, w.seconds);
            icuBoth.seconds = std::min(icuBoth.seconds, b.seconds);
        }
        for (size_t i = 0; i < kConfigs; ++i) {
            const size_t heapBase = HeapInUse();
            TokenisingSession session;
            if (!session.Open(configs[i].e->codePage)) return 1;
            RunResult r = session.Run(*configs[i].e, configs[i].function, options.records, first, heapBase);
            if (!r.ok) return 1;
            const double ratio = b.seconds / r.seconds;
            lowRatio[i] = first ? ratio : std::min(lowRatio[i], ratio);
            highRatio[i] = first ? ratio : std::max(highRatio[i], ratio);
            if (first) {
                best[i] = std::move(r);
            } else {
                best[i].seconds = std::min(best[i].seconds, r.seconds);
                best[i].entrySeconds = std::min(best[i].entrySeconds, r.entrySeconds);
                best[i].walkSeconds = std::min(best[i].walkSeconds, r.walkSeconds);
            }
        }
    }

    std::printf("%-26s %8s %12s %10s %10s %9s %9s %s\n", "", "MB/s", "tokens/s", "vs ICU w", "vs ICU w+s",
                "words =", "starts =", "  rounds vs w+s");
    std::printf("%-26s %8.1f %12.0f %10s %10s %9s %9s\n", "ICU word iterator", mb / icuWord.seconds,
                static_cast<double>(icuWord.segments) / icuWord.seconds, "1.00", "", "", "");
    std::printf("%-26s %8.1f %12.0f %10s %10s %9s %9s\n", "ICU word + sentence", mb / icuBoth.seconds,
                static_cast<double>(icuBoth.segments) / icuBoth.seconds, "", "1.00", "", "");

    bool failed = false;
    double singleByte[4] = {};
    double wide[4] = {};
    size_t heapPeak = 0;
    for (size_t i = 0; i < kConfigs; ++i) {
        const Config& c = configs[i];
        const RunResult& r = best[i];
        const uint64_t bytes = c.e->bytes.size();
        if (r.accountedBytes != bytes) failed = true;
        heapPeak = std::max(heapPeak, r.heapPeak);
        const double speed = mb / r.seconds;
        const int slot = c.function - NLP_FN_TOKENIZE;
        if (c.e->codePage == 819) singleByte[slot] = speed;
        if (c.e->codePage == kUcs2) wide[slot] = speed;
        char name[64];
        std::snprintf(name, sizeof name, "%s, code page %s", FunctionName(c.function), c.e->name);
        char words[16];
        char starts[16] = "";
        std::snprintf(words, sizeof words, "%.1f%%",
                      Agreement(r.words, icuWord.wordSpans, SpanHash{}));
        if (c.function != NLP_FN_TOKENIZE) {
            std::snprintf(starts, sizeof starts, "%.1f%%",
                          Agreement(r.sentenceStarts, icuBoth.sentenceStarts, std::hash<uint32_t>()));
        }
        std::printf("%-26s %8.1f %12.0f %10.2f %10.2f %9s %9s   %.2f-%.2f%s\n", name, speed,
                    static_cast<double>(r.textTokens) / r.seconds, icuWord.seconds / r.seconds,
                    icuBoth.seconds / r.seconds, words, starts, lowRatio[i], highRatio[i],
                    r.accountedBytes == bytes ? "" : "  BYTES UNACCOUNTED");
        if (c.e == &latin1) {
            std::printf("%-26s %8s %12s   %llu tokens, %llu sentences, %llu calls\n", "", "", "",
                        static_cast<unsigned long long>(r.textTokens), static_cast<unsigned long long>(r.sentences),
                        static_cast<unsigned long long>(r.requests));
        }
    }

    // Where the time goes, in CPU ms per MB of characters (the best round of
    // each): the scan and the rest of 0x102 inside NlpEntry (the token nodes
    // and sentences) as the stage clock shares them out, post-processing as
    // its share of 0x103's, and the host's accessor calls over the chains of
    // 0x102 and of 0x103.
    std::printf("\nprofile, CPU ms per MB (best round each; inside NlpEntry shared out by the stage clock):\n");
    std::printf("%-12s %8s %18s %16s %13s %13s %10s\n", "code page", "scan", "tokens+sentences", "post-processing",
                "walk 0x102", "walk 0x103", "ICU w+s");
    for (int p = 0; p < 3; ++p) {
        const RunResult& words = best[3 + p];
        const RunResult& full = best[6 + p];
        const StageShares wordStages = StageSplit(*pages[p], NLP_FN_TOKENIZE_WORDS, options.records);
        const StageShares fullStages = StageSplit(*pages[p], NLP_FN_TOKENIZE_FULL, options.records);
        if (!wordStages.ok || !fullStages.ok) {
            std::fprintf(stderr, "tokenise: no stage split (a run failed, or this machine has no time-stamp counter)\n");
            return 1;
        }
        auto ms = [&](double seconds) { return 1000 * seconds / mb; };
        const double scan = words.entrySeconds * wordStages.scan;
        std::printf("%-12s %8.1f %18.1f %16.1f %13.1f %13.1f %10.1f\n", pages[p]->name, ms(scan),
                    ms(words.entrySeconds - scan), ms(full.entrySeconds * fullStages.postProcess),
                    ms(words.walkSeconds), ms(full.walkSeconds), ms(icuBoth.seconds));
    }
    std::printf("\nICU: %llu word segments (%llu words), %llu sentences\n",
                static_cast<unsigned long long>(icuWord.segments), static_cast<unsigned long long>(icuWord.words),
                static_cast<unsigned long long>(icuBoth.sentences));
    std::printf("words =: our word tokens (letters or digits) that are ICU words too; starts =: our sentence\n"
                "starts that are ICU sentence starts (both after blanks)\n");
    std::printf("UCS-2 against 819: 0x101 %.2f, 0x102 %.2f, 0x103 %.2f (target at least 0.67)\n",
                wide[0] / singleByte[0], wide[1] / singleByte[1], wide[2] / singleByte[2]);
    std::printf("targets: 0x102/ICU w+s %.2f (>= 1.5), 0x103/ICU w+s %.2f (>= 1)\n",
                singleByte[1] / (mb / icuBoth.seconds), singleByte[2] / (mb / icuBoth.seconds));
    std::printf("heap: NlpEntry holds %zu bytes at its returns (at most; with the session) besides the %u-byte output "
                "buffer; ICU's word and sentence iterators %zu bytes (its rule data are mapped from libicudata)\n",
                heapPeak, kOutputSize, icuBoth.heap);

    if (options.scaling) {
        std::printf("\ncost per MB (CPU ms), 0x102 and 0x103 in code page 819, the corpus's first MB repeated:\n");
        std::printf("%-28s %10s %10s\n", "", "0x102", "0x103");
        auto line = [&](const char* label, const std::u32string& part, uint32_t perRequest) {
            Encoded e = Encode(part, 819, "819", map);
            const double size = static_cast<double>(part.size()) / kMega;
            const RunResult words = Best(e, NLP_FN_TOKENIZE_WORDS, perRequest, options.repeat, false);
            const RunResult full = Best(e, NLP_FN_TOKENIZE_FULL, perRequest, options.repeat, false);
            if (!words.ok || !full.ok) return false;
            std::printf("%-28s %10.1f %10.1f\n", label, 1000 * words.seconds / size, 1000 * full.seconds / size);
            return true;
        };
        // The same text again and again, so that only the size changes.
        const std::u32string first = text.substr(0, text.rfind('\n', static_cast<size_t>(kMega)) + 1);
        auto prefix = [&](double megabytes) {
            std::u32string part;
            while (static_cast<double>(part.size()) < megabytes * kMega) part += first;
            return part;
        };
        char label[64];
        for (double size : {1.0, 4.0, 16.0}) {
            std::snprintf(label, sizeof label, "%.0f MB, %u records", size, options.records);
            if (!line(label, prefix(size), options.records)) return 1;
        }
        for (uint32_t perRequest : {1000u, 65535u}) {
            std::snprintf(label, sizeof label, "4 MB, %u records", perRequest);
            if (!line(label, prefix(4), perRequest)) return 1;
        }
    }
    if (failed) {
        std::fprintf(stderr, "some input bytes were not accounted for by token texts, blanks and markers\n");
        return 1;
    }
    return 0;
}
