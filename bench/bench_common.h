// What the benchmarks (verify.cpp, suggest.cpp, hyphenate.cpp, lookup.cpp,
// userdict.cpp, proof.cpp) share: the default word list, random edits of words, a host
// session with one open dictionary, the Hunspell files written from a word
// list, verification of word lists in batches, a scratch directory, timing
// and heap measures. Header only; each benchmark is one program.
#ifndef NLP_BENCH_BENCH_COMMON_H
#define NLP_BENCH_BENCH_COMMON_H

#include <iconv.h>
#include <malloc.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nlp.h"

namespace bench {

constexpr const char* kDefaultWordList = "/usr/share/dict/american-english";  // wamerican
constexpr size_t kMaxWordLength = 64;  // the longest word the engine builds
constexpr uint16_t kCodePage = 850;    // the code page of the benchmarks' sessions

inline uint64_t Below(std::mt19937_64& rng, uint64_t n) { return rng() % n; }

// One random edit: delete, insert, substitute or swap two neighbours; the
// result differs from the word and stays within the engine's length.
inline std::string OneEditAway(const std::string& word, std::mt19937_64& rng) {
    for (;;) {
        std::string edited = word;
        const char letter = static_cast<char>('a' + Below(rng, 26));
        switch (Below(rng, 4)) {
            case 0:
                if (edited.size() < 2) continue;
                edited.erase(Below(rng, edited.size()), 1);
                break;
            case 1:
                if (edited.size() >= kMaxWordLength) continue;
                edited.insert(edited.begin() + static_cast<long>(Below(rng, edited.size() + 1)), letter);
                break;
            case 2:
                edited[Below(rng, edited.size())] = letter;
                break;
            default: {
                if (edited.size() < 2) continue;
                const size_t at = Below(rng, edited.size() - 1);
                std::swap(edited[at], edited[at + 1]);
                break;
            }
        }
        if (edited != word) return edited;
    }
}

// `utf8` in code page 850, the code page the benchmarks' sessions use;
// false when it holds a character 850 does not have (or is not UTF-8).
// `in` converted through the iconv descriptor `cd` (reset first, its shift
// state closed at the end); false when a character cannot be converted.
inline bool Convert(iconv_t cd, const std::string& in, std::string* out) {
    std::string result(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = result.data();
    size_t dstLeft = result.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) return false;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    result.resize(result.size() - dstLeft);
    *out = std::move(result);
    return true;
}

// The same, empty when a character cannot be converted.
inline std::string Converted(iconv_t cd, const std::string& in) {
    std::string out;
    return Convert(cd, in, &out) ? out : std::string();
}

// `in` converted from `from` to `to` with a descriptor of its own; false when
// glibc lacks one of them or a character cannot be converted.
inline bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    const bool ok = Convert(cd, in, out);
    iconv_close(cd);
    return ok;
}

inline bool Utf8To850(const std::string& utf8, std::string* out) {
    bool ascii = true;
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        *out = utf8;
        return true;
    }
    static iconv_t cd = iconv_open("CP850", "UTF-8");
    return cd != reinterpret_cast<iconv_t>(-1) && Convert(cd, utf8, out);
}

// Reads the number after option argv[i] into `field` (i moves on to it);
// false when it is missing, not a whole positive number, or 0.
template <typename Field>
bool NextNumber(int argc, char** argv, int& i, Field& field) {
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(argv[++i], &end, 10);
    if (*end != '\0' || value == 0) return false;
    field = static_cast<Field>(value);
    return true;
}

// Prints where NlpEntry's verification answers (`ours`, statuses) and the
// peer's (`peer`, 1 = accepted) differ for `queries` (each with `fromList`:
// a word of the list, else one edit away from one; `describe(q)` names it
// in a sample), by kind, with the other statuses and up to `show` samples.
// `listed` names the list's words ("forms", "headwords").
template <typename Query, typename Describe>
void PrintDisagreements(const std::vector<Query>& queries, const std::vector<uint16_t>& ours,
                        const std::vector<uint8_t>& peer, const char* peerName, const char* listed, size_t show,
                        Describe describe) {
    size_t disagree[2][2] = {};  // [from the list][NlpEntry accepts]
    size_t other = 0;
    std::vector<std::string> shown;
    for (size_t i = 0; i < queries.size(); ++i) {
        if (ours[i] != NLP_RC_OK && ours[i] != NLP_RC_NOT_FOUND) ++other;
        const bool accepts = ours[i] == NLP_RC_OK;
        if (accepts == (peer[i] != 0)) continue;
        ++disagree[queries[i].fromList][accepts];
        if (shown.size() < show) {
            shown.push_back(describe(queries[i]) + (accepts ? "  NlpEntry accepts, " : "  NlpEntry refuses, ") +
                            peerName + (accepts ? " refuses" : " accepts") +
                            (queries[i].fromList ? " (of the list)" : " (one edit away)"));
        }
    }
    const size_t total = disagree[0][0] + disagree[0][1] + disagree[1][0] + disagree[1][1];
    std::printf("disagreements: %zu (%.2f%%): %s NlpEntry refuses %zu, accepts %zu; one edit away: NlpEntry "
                "accepts %zu, refuses %zu; other statuses %zu\n",
                total, 100.0 * static_cast<double>(total) / static_cast<double>(queries.size()), listed,
                disagree[1][0], disagree[1][1], disagree[0][1], disagree[0][0], other);
    for (const std::string& line : shown) std::printf("  %s\n", line.c_str());
}

// A "--name N" option of a benchmark and the field N goes into (at most
// `most`).
struct NumberOption {
    const char* name{};
    std::function<bool(int argc, char** argv, int& i)> read;
};
template <typename Field>
NumberOption Number(const char* name, Field& field, unsigned long long most = ~0ull) {
    return {name, [&field, most](int argc, char** argv, int& i) {
                return NextNumber(argc, argv, i, field) && static_cast<unsigned long long>(field) <= most;
            }};
}

// Reads argv[first..] as number options; false on any other argument or a
// bad number.
inline bool ReadNumberOptions(int argc, char** argv, int first, std::initializer_list<NumberOption> options) {
    for (int i = first; i < argc; ++i) {
        const NumberOption* option = nullptr;
        for (const NumberOption& o : options) {
            if (std::strcmp(argv[i], o.name) == 0) option = &o;
        }
        if (option == nullptr || !option->read(argc, argv, i)) return false;
    }
    return true;
}

// Heap bytes in use (small chunks and those malloc maps by themselves).
inline size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// How much the heap grew since `before` (0 when it shrank).
inline size_t HeapGrowth(size_t before) {
    const size_t now = HeapInUse();
    return now > before ? now - before : 0;
}

// Bytes of the process resident in memory (/proc/self/statm), 0 when it
// cannot be read.
inline size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

inline size_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<size_t>(size);
}

// The best of `repeat` timed runs, in seconds; -1 when a run fails.
inline double BestSeconds(int repeat, const std::function<bool()>& run) {
    double best = 0;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) return -1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (i == 0 || seconds < best) best = seconds;
    }
    return best;
}

// The processor time the calling thread has used, in seconds.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The best of `repeat` rounds of two runs taken in turn (a, b, a, b, ...)
// in the processor time of the calling thread, so that the two meet the
// same load; false when a run fails.
inline bool BestThreadSecondsInTurn(int repeat, const std::function<bool()>& a, const std::function<bool()>& b,
                                    double* aBest, double* bBest) {
    for (int i = 0; i < repeat; ++i) {
        double start = ThreadSeconds();
        if (!a()) return false;
        const double aSeconds = ThreadSeconds() - start;
        start = ThreadSeconds();
        if (!b()) return false;
        const double bSeconds = ThreadSeconds() - start;
        if (i == 0 || aSeconds < *aBest) *aBest = aSeconds;
        if (i == 0 || bSeconds < *bBest) *bBest = bSeconds;
    }
    return true;
}

// The best of `repeat` rounds in which every run is taken in turn, in the
// processor time of the calling thread, so that all meet the same load;
// (*best)[i] := the best time of runs[i]; false when a run fails.
inline bool BestThreadSecondsEachInTurn(int repeat, const std::vector<std::function<bool()>>& runs,
                                        std::vector<double>* best) {
    best->assign(runs.size(), 0);
    for (int i = 0; i < repeat; ++i) {
        for (size_t k = 0; k < runs.size(); ++k) {
            const double start = ThreadSeconds();
            if (!runs[k]()) return false;
            const double seconds = ThreadSeconds() - start;
            if (i == 0 || seconds < (*best)[k]) (*best)[k] = seconds;
        }
    }
    return true;
}

// Every round's time of one run of several taken in turn.
struct RoundTimes {
    std::vector<double> seconds;  // one a round, in order
    double Best() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
    double Worst() const { return seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end()); }
};

// `repeat` rounds in which every run is taken in turn (a, b, a, b, ...), in
// the processor time of the calling thread; (*times)[k] holds every round's
// time of runs[k], so that a report gives the best and the spread; false
// when a run fails.
inline bool ThreadSecondsInTurn(int repeat, const std::vector<std::function<bool()>>& runs,
                                std::vector<RoundTimes>* times) {
    times->assign(runs.size(), RoundTimes{});
    for (int i = 0; i < repeat; ++i) {
        for (size_t k = 0; k < runs.size(); ++k) {
            const double start = ThreadSeconds();
            if (!runs[k]()) return false;
            (*times)[k].seconds.push_back(ThreadSeconds() - start);
        }
    }
    return true;
}

// "N items/s (worst round M, best of R: S s of processor time)" for `items`
// done in every round of `t`.
inline std::string RateLine(double items, const RoundTimes& t, const char* unit) {
    char line[160];
    const double best = t.Best();
    const double worst = t.Worst();
    std::snprintf(line, sizeof line, "%12.0f %s/s (worst round %.0f; best of %zu: %.3f s of processor time)",
                  best > 0 ? items / best : 0.0, unit, worst > 0 ? items / worst : 0.0, t.seconds.size(), best);
    return line;
}

// The ratio of the rates of `ours` and `peer` on the same work: best
// against best, and the lowest and highest of the rounds taken together.
inline std::string RatioLine(const RoundTimes& ours, const RoundTimes& peer) {
    char line[160];
    double low = 0, high = 0;
    for (size_t i = 0; i < ours.seconds.size() && i < peer.seconds.size(); ++i) {
        if (ours.seconds[i] <= 0) continue;
        const double r = peer.seconds[i] / ours.seconds[i];
        if (i == 0 || r < low) low = r;
        if (i == 0 || r > high) high = r;
    }
    std::snprintf(line, sizeof line, "%.2f (best against best; rounds %.2f-%.2f)",
                  ours.Best() > 0 ? peer.Best() / ours.Best() : 0.0, low, high);
    return line;
}

// The running words of `text`: runs of ASCII letters, with an apostrophe or
// hyphen kept between two letters, in text order.
inline std::vector<std::string> AsciiRunningWords(const std::string& text) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (!letter(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() &&
               (letter(text[i]) || ((text[i] == '\'' || text[i] == '-') && i + 1 < text.size() && letter(text[i + 1])))) {
            ++i;
        }
        // A run glued to other bytes (a UTF-8 letter) is no English word.
        const bool glued = (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0x80) ||
                           (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80);
        if (!glued && i - start <= kMaxWordLength) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The files of `directory` (regular files and links to them, each once),
// sorted; none when it cannot be read.
inline std::vector<std::string> FilesOf(const std::string& directory) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const auto real = std::filesystem::canonical(entry.path(), error);
        if (!error && std::filesystem::is_regular_file(real)) files.push_back(real.string());
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// The whole of a file; false when it cannot be read.
inline bool ReadWhole(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The `show` most frequent of the words `counts` names for which `pick`
// holds, "word (count)" each, most frequent first.
template <typename Map, typename Pick>
std::string Commonest(const Map& counts, size_t show, Pick pick) {
    std::vector<std::pair<size_t, std::string>> chosen;
    for (const auto& [word, count] : counts) {
        if (pick(word)) chosen.emplace_back(count, word);
    }
    std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::string line;
    for (size_t i = 0; i < chosen.size() && i < show; ++i) {
        line += " " + chosen[i].second + " (" + std::to_string(chosen[i].first) + ")";
    }
    return line;
}

// A scratch directory under /tmp, removed with everything in it.
class TempDirectory {
public:
    TempDirectory() {
        char name[] = "/tmp/nlp-bench-XXXXXX";
        if (mkdtemp(name) != nullptr) path_ = name;
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Made() const { return !path_.empty(); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The first form of each record of a code 17 answer in `output` (`used`
// bytes): the word, the record count, then per record a 7-byte tag, the
// class, two u16, the form count, the forms (each counted), the value count
// and 4 bytes a value.
inline void FirstFormOfEachRecord(const uint8_t* output, uint32_t used, std::vector<std::string>* out) {
    out->clear();
    if (used == 0) return;
    size_t at = 1u + output[0];
    if (at >= used) return;
    const unsigned records = output[at++];
    for (unsigned k = 0; k < records && at + 13 <= used; ++k) {
        const unsigned forms = output[at + 12];
        at += 13;
        for (unsigned f = 0; f < forms && at < used; ++f) {
            if (f == 0) out->emplace_back(reinterpret_cast<const char*>(output + at + 1), output[at]);
            at += 1u + output[at];
        }
        if (at < used) at += 1u + 4u * output[at];
    }
}

// What the accessors tell of one token of the session's last chain.
struct TokenFields {
    uint16_t length = 0, blanks = 0, flags = 0, content = 0;
    uintptr_t address = 0;
    uint32_t begin = 0;
    void Read(uint16_t session, uint16_t token) {
        NlpGetTokenLen(session, token, 255, &length);
        NlpGetNumTrail(session, token, &blanks);
        NlpGetStringFlag(session, token, &flags);
        NlpGetContent(session, token, &content);
        NlpGetStringAddr(session, token, &address);
        NlpGetBeginType(session, token, &begin);
    }
    // " lLENGTH bBLANKS fFLAGS cCONTENT tBEGIN", the numbers after their letters.
    void Print(std::FILE* out) const {
        std::fprintf(out, " l%u b%u f%x c%x t%x", static_cast<unsigned>(length), static_cast<unsigned>(blanks),
                     static_cast<unsigned>(flags), static_cast<unsigned>(content), static_cast<unsigned>(begin));
    }
};

// Calls visit(property, code, value) for each property of a token of the
// session's last chain, in chain order.
template <typename Visit>
void ForEachProperty(uint16_t session, uint16_t token, Visit visit) {
    uint16_t property = 0;
    for (uint16_t status = NlpGetFirstProperty(session, token, 0, &property); status == NLP_RC_OK && property != 0;
         status = NlpGetNextProperty(session, property, 0, &property)) {
        uint16_t code = 0;
        uintptr_t value = 0;
        NlpGetPval(session, property, &code, &value);
        visit(property, code, value);
    }
}

// A session of this library with one open dictionary, as a host has it.
class BenchSession {
public:
    BenchSession() = default;
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;
    ~BenchSession() {
        if (dict_ != 0) {
            NlpRequest r = Request(NLP_FN_CLOSE_DICT);
            r.dictCount = 1;
            r.dicts[0] = dict_;
            NlpEntry(&r);
        }
        if (session_ != 0) {
            NlpRequest r = Request(NLP_FN_CLOSE_SESSION);
            NlpEntry(&r);
        }
    }

    bool OpenSession() {
        NlpRequest r = Request(NLP_FN_OPEN_SESSION);
        NlpEntry(&r);
        if (r.status != NLP_RC_OK) return Fail("open session", r);
        session_ = r.handle;
        return true;
    }

    bool Open(const std::string& path) {
        if (!OpenSession()) return false;
        uint8_t record[NLP_OPEN_RECORD_SIZE] = {};
        NlpRequest r = Request(NLP_FN_OPEN_DICT);
        r.fileName = path.c_str();
        r.output = record;
        r.outputSize = sizeof record;
        NlpEntry(&r);
        if (r.status != NLP_RC_OK || r.outputUsed < NLP_OPEN_RECORD_SIZE) return Fail("open dictionary", r);
        dict_ = record[0];
        return true;
    }

    // The first form of each record NLP_FN_LOOKUP (code 17) gives the one
    // word `text` (in code page `codePage`, language `languageId`): none when
    // the word has no analysis; false when the request failed.
    bool FirstBaseForms(const std::string& text, uint16_t codePage, uint16_t languageId,
                        std::vector<std::string>* out) {
        out->clear();
        NlpWordRecord record;
        NlpRequest r = OneRecord(NLP_FN_LOOKUP, text, record, NLP_FORM_WORD_LIST, lookup_, sizeof lookup_);
        record.following = ' ';
        r.codePage = codePage;
        r.languageId = languageId;
        NlpEntry(&r);
        if (r.status == NLP_RC_NOT_FOUND || r.status == NLP_RC_NO_ENTRY) return true;
        if (r.status != NLP_RC_OK) return Fail("lookup", r);
        FirstFormOfEachRecord(lookup_, r.outputUsed, out);
        return true;
    }

    // The candidates of the first group NLP_FN_SUGGEST gives the one word
    // `text` (in code page `codePage`, language `languageId`, 0: the
    // dictionary's), in rank order: none when the dictionary has no
    // suggestion data or does not know the word's language; false when the
    // request failed.
    bool SuggestFirstGroup(const std::string& text, uint16_t codePage, std::vector<std::string>& out,
                           uint16_t languageId = 0) {
        constexpr size_t kGroupHeader = 5;  // a group's header; its candidate count is byte 4
        out.clear();
        NlpWordRecord record;
        NlpRequest r = OneRecord(NLP_FN_SUGGEST, text, record, NLP_FORM_WORD_LIST, suggestions_, sizeof suggestions_);
        record.following = ' ';
        r.codePage = codePage;
        r.languageId = languageId;
        NlpEntry(&r);
        if (r.status == NLP_RC_NO_ENTRY || r.status == NLP_RC_NOT_FOUND) return true;
        if (r.status != NLP_RC_OK) return Fail("suggest", r);
        const uint8_t* p = suggestions_;
        const uint8_t* end = suggestions_ + r.outputUsed;
        p += 1 + p[0];  // the word itself
        if (p + kGroupHeader > end) return true;
        const uint8_t n = p[4];
        p += kGroupHeader;
        for (uint8_t k = 0; k < n && p < end; ++k) {
            out.emplace_back(reinterpret_cast<const char*>(p + 1), p[0]);
            p += 1 + p[0];
        }
        return true;
    }

protected:
    // Submits `function` for the one word `text` (input form 1, the open
    // dictionary, `output` of `size` bytes); `record` must outlive the call.
    NlpRequest SubmitWord(uint16_t function, const std::string& text, NlpWordRecord& record, uint8_t* output,
                          uint32_t size) const {
        NlpRequest r = OneRecord(function, text, record, NLP_FORM_WORD_LIST, output, size);
        record.following = ' ';
        r.verifySwitch = 1;
        NlpEntry(&r);
        return r;
    }

    // Submits `function` on the open dictionary with one UTF-16 big-endian
    // record `be` in input form `form` (code page 13488); `record` must
    // outlive the call.
    NlpRequest SubmitUtf16(uint16_t function, const std::string& be, NlpWordRecord& record, uint8_t form,
                           uint8_t* output = nullptr, uint32_t size = 0) const {
        NlpRequest r = OneRecord(function, be, record, form, output, size);
        r.codePage = NLP_CCSID_UCS2;
        NlpEntry(&r);
        return r;
    }

    // A request of `function` on the open dictionary with the one record
    // `text` in input form `form`, not yet submitted.
    NlpRequest OneRecord(uint16_t function, const std::string& text, NlpWordRecord& record, uint8_t form,
                         uint8_t* output, uint32_t size) const {
        record = NlpWordRecord{};
        record.text = text.data();
        record.length = static_cast<uint16_t>(text.size());
        NlpRequest r = Request(function);
        r.inputForm = form;
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.words = &record;
        r.wordCount = 1;
        r.output = output;
        r.outputSize = size;
        return r;
    }

    // Verifies `count` texts (text(i) the i-th, in code page `codePage`)
    // against the open dictionary, `batch` word records a request, as a
    // host checks a word list (in language `languageId`, 0: the
    // dictionary's); answers[i] := the status of text i.
    template <typename TextOf>
    bool VerifyInBatches(size_t count, size_t batch, uint16_t codePage, TextOf text, std::vector<uint16_t>& answers,
                         uint16_t languageId = 0) const {
        answers.resize(count);
        std::vector<NlpWordRecord> records(batch);
        for (size_t first = 0; first < count; first += batch) {
            const size_t n = std::min(batch, count - first);
            for (size_t i = 0; i < n; ++i) {
                const std::string& t = text(first + i);
                records[i] = NlpWordRecord{};
                records[i].text = t.data();
                records[i].length = static_cast<uint16_t>(t.size());
                records[i].following = ' ';
            }
            NlpRequest r = Request(NLP_FN_VERIFY);
            r.codePage = codePage;
            r.languageId = languageId;
            r.inputForm = NLP_FORM_WORD_LIST;
            r.verifySwitch = 1;
            r.dictCount = 1;
            r.dicts[0] = dict_;
            r.words = records.data();
            r.wordCount = static_cast<uint16_t>(n);
            NlpEntry(&r);
            if (r.status != NLP_RC_OK && r.status != NLP_RC_NOT_FOUND && r.status != NLP_RC_PARTIAL) {
                return Fail("verify", r);
            }
            for (size_t i = 0; i < n; ++i) answers[first + i] = records[i].status;
        }
        return true;
    }

    NlpRequest Request(uint16_t function) const {
        NlpRequest r;
        std::memset(&r, 0, sizeof r);
        r.function = function;
        r.handle = session_;
        r.codePage = kCodePage;
        return r;
    }

    static bool Fail(const char* what, const NlpRequest& r) {
        std::fprintf(stderr, "%s: status %u", what, static_cast<unsigned>(r.status));
        if (r.status == NLP_RC_INTERNAL) {
            std::fprintf(stderr, " at %s line %u", r.errorModule, static_cast<unsigned>(r.errorLine));
        }
        std::fprintf(stderr, "\n");
        return false;
    }

    uint16_t session_ = 0;
    uint8_t dict_ = 0;

private:
    uint8_t suggestions_[2048] = {};
    uint8_t lookup_[8192] = {};
};

// Whether `word` is among the first `n` entries of `list`.
inline bool InTop(const std::vector<std::string>& list, const std::string& word, size_t n = 5) {
    for (size_t i = 0; i < list.size() && i < n; ++i) {
        if (list[i] == word) return true;
    }
    return false;
}

// A Hunspell dictionary of `words` with the affix file `affixText`.
inline bool WriteHunspell(const std::vector<std::string>& words, const std::string& aff, const std::string& dic,
                          const char* affixText) {
    std::ofstream affix(aff);
    affix << affixText;
    std::ofstream list(dic);
    list << words.size() << '\n';
    for (const std::string& word : words) list << word << '\n';
    return affix.good() && list.good();
}

// The share `part` is of `whole`, in per cent (0 for an empty whole).
inline double Share(size_t part, size_t whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// A distinct word of a running text, how often it runs, and whether each
// side accepts it.
struct RunningWord {
    std::string utf8;
    size_t count{};
    bool ours{};
    bool peer{};
};

// The distinct words of `path` (one running word a line, UTF-8), the most
// frequent first (then in byte order); *running := the running words.
inline std::vector<RunningWord> ReadRunningWords(const char* path, size_t* running) {
    std::unordered_map<std::string, size_t> counts;
    *running = 0;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        ++counts[line];
        ++*running;
    }
    std::vector<RunningWord> words;
    for (const auto& [text, n] : counts) words.push_back({text, n, false, false});
    std::sort(words.begin(), words.end(), [](const RunningWord& a, const RunningWord& b) {
        return a.count != b.count ? a.count > b.count : a.utf8 < b.utf8;
    });
    return words;
}

// Running and distinct words that both sides, ours alone and the peer alone
// accept.
struct CoverageTally {
    size_t both{}, oursOnly{}, peerOnly{};
    size_t distinctBoth{}, distinctOurs{}, distinctPeer{};

    explicit CoverageTally(const std::vector<RunningWord>& words) {
        for (const RunningWord& w : words) {
            if (w.ours && w.peer) both += w.count;
            if (w.ours && !w.peer) oursOnly += w.count;
            if (!w.ours && w.peer) peerOnly += w.count;
            distinctBoth += w.ours && w.peer ? 1 : 0;
            distinctOurs += w.ours ? 1 : 0;
            distinctPeer += w.peer ? 1 : 0;
        }
    }
    // The lines of a report: what each side accepts, and the share of each
    // side's running words that the other accepts.
    void Print(const char* peerName) const {
        std::printf("  %s accepts %zu running words (%zu distinct), NlpEntry %zu (%zu distinct)\n", peerName,
                    both + peerOnly, distinctPeer, both + oursOnly, distinctOurs);
        std::printf("  of the running words %s accepts, NlpEntry accepts %.1f%% (distinct words: %.1f%%)\n",
                    peerName, Share(both, both + peerOnly), Share(distinctBoth, distinctPeer));
        std::printf("  of the running words NlpEntry accepts, %s accepts %.1f%% (distinct words: %.1f%%)\n",
                    peerName, Share(both, both + oursOnly), Share(distinctBoth, distinctOurs));
    }
};

// The `show` most frequent words of `words` that `pick` selects, on one line.
template <typename Pick>
void PrintCommonest(const char* title, const std::vector<RunningWord>& words, size_t show, Pick pick) {
    std::printf("  %s:", title);
    size_t shown = 0;
    for (const RunningWord& w : words) {
        if (shown == show) break;
        if (!pick(w)) continue;
        std::printf(" %s (%zu)", w.utf8.c_str(), w.count);
        ++shown;
    }
    std::printf("\n");
}

}  // namespace bench

#endif  // NLP_BENCH_BENCH_COMMON_H
