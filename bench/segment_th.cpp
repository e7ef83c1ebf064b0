// The Thai splitting benchmark: how fast and how well Thai text is cut into
// words, through NlpEntry (NLP_FN_TOKENIZE_FULL on code page 874) and through
// ThSegmentText alone, next to libthai's th_brk_find_breaks on the same
// TIS-620 text. Built with -DNLP_BUILD_BENCH=ON and run by
// `scripts/run-bench.sh th`; a measurement, not a test.
//
//   segment_th --section FILE --words FILE [--catalogues DIR] [--synthetic N]
//              [--seed N] [--repeat N]
//
// --section is the automaton that tools/th_automaton.py writes from
// libthai-data's words, --words those words (one UTF-8 word a line). Two
// texts: the Thai strings of the message catalogues in DIR (LibreOffice's
// Thai localisation, libreoffice-l10n-th, read with msgunfmt), and lines of
// N words drawn from the list with a fixed seed and written without blanks
// (their boundaries are known). Printed: characters per second of each and
// the ratios, the agreement of our word boundaries with libthai's on the
// catalogue text (F1, libthai as the reference), each one's F1 against the
// known boundaries of the drawn text, how many runs the walk could split
// only in part (and how many of those ran out of its 4096 steps), and the
// memory each takes when loaded.
#include <malloc.h>
#include <stdlib.h>
#include <thai/thbrk.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "dict/dict_format.h"
#include "nlp.h"
#include "segment/automaton.h"
#include "segment/thai_split.h"
#include "tools/dict_builder.h"

namespace {

constexpr uint8_t kThaiIndex = 34;
constexpr uint16_t kThaiCodePage = 874;
constexpr uint32_t kAlternatives = 16;

struct Options {
    std::string section;
    std::string words;
    std::string catalogues = "/usr/lib/libreoffice/program/resource/th/LC_MESSAGES";
    size_t synthetic = 200000;
    uint64_t seed = 20240601;
    int repeat = 3;
};

// One line of TIS-620 text; `truth` holds the known word boundaries (byte
// offsets) of drawn lines.
struct Line {
    std::string text;
    std::vector<uint32_t> truth;
};

bool IsThaiByte(uint8_t b) { return b >= 0xA1 && b <= 0xFB; }

// UTF-8 to TIS-620: Thai code points to their bytes, ASCII kept, anything
// else '?'.
std::string ToTis620(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t c = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0) {
            n = 4;
        } else if (c >= 0xE0) {
            n = 3;
            if (i + 2 < utf8.size()) cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
        } else if (c >= 0xC0) {
            n = 2;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp >= 0x0E01 && cp <= 0x0E5B) {
            out += static_cast<char>(cp - 0x0E00 + 0xA0);
        } else {
            out += '?';
        }
        i += n;
    }
    return out;
}

// The internal letter code of a TIS-620 byte of a Thai character (the
// code page's own mapping, as tables/README.md gives it).
uint8_t ThaiLetterCode(uint8_t byte) {
    const uint32_t cp = 0x0E00 + byte - 0xA0;
    if (cp <= 0x0E1F) return static_cast<uint8_t>(81 + cp - 0x0E01);
    if (cp <= 0x0E25) return static_cast<uint8_t>(120 + cp - 0x0E20);
    if (cp <= 0x0E3A) return static_cast<uint8_t>(209 + cp - 0x0E26);
    if (cp >= 0x0E40 && cp <= 0x0E4C) return static_cast<uint8_t>(230 + cp - 0x0E40);
    if (cp >= 0x0E4D && cp <= 0x0E4F) return static_cast<uint8_t>(248 + cp - 0x0E4D);
    if (cp >= 0x0E50 && cp <= 0x0E59) return static_cast<uint8_t>(192 + cp - 0x0E50);
    if (cp == 0x0E5A || cp == 0x0E5B) return static_cast<uint8_t>(251 + cp - 0x0E5A);
    return 0;
}

std::vector<Line> CatalogueLines(const std::string& directory) {
    std::vector<Line> lines;
    std::error_code error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.path().extension() == ".mo") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    const std::regex msgstr("^msgstr \"(.*)\"$");
    for (const std::string& file : files) {
        const std::string command = "msgunfmt '" + file + "' 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) continue;
        char buffer[8192];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            std::string text(buffer);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            std::smatch m;
            if (!std::regex_match(text, m, msgstr)) continue;
            const std::string tis = ToTis620(m[1].str());
            if (std::any_of(tis.begin(), tis.end(), [](char c) { return IsThaiByte(static_cast<uint8_t>(c)); })) {
                lines.push_back(Line{tis, {}});
            }
        }
        pclose(pipe);
    }
    return lines;
}

std::vector<Line> DrawnLines(const std::vector<std::string>& words, size_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<Line> lines;
    size_t drawn = 0;
    while (drawn < count) {
        Line line;
        const size_t n = 3 + bench::Below(rng, 12);
        for (size_t i = 0; i < n && drawn < count; ++i, ++drawn) {
            if (!line.text.empty()) line.truth.push_back(static_cast<uint32_t>(line.text.size()));
            line.text += words[bench::Below(rng, words.size())];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Boundaries inside Thai runs: positions with a Thai byte on each side.
bool InsideRun(const std::string& text, uint32_t at) {
    return at > 0 && at < text.size() && IsThaiByte(static_cast<uint8_t>(text[at - 1])) &&
           IsThaiByte(static_cast<uint8_t>(text[at]));
}

struct Score {
    size_t found = 0, reference = 0, both = 0;
    void Add(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs) {
        std::set<uint32_t> a(ours.begin(), ours.end()), b(theirs.begin(), theirs.end());
        found += a.size();
        reference += b.size();
        for (uint32_t x : a) both += b.count(x);
    }
    double F1() const {
        const double p = found == 0 ? 1 : static_cast<double>(both) / found;
        const double r = reference == 0 ? 1 : static_cast<double>(both) / reference;
        return p + r == 0 ? 0 : 2 * p * r / (p + r);
    }
};

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The best of `repeat` runs in CPU time of this thread (the machine may be
// busy with other work; wall time would count its waits).
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double BestSeconds(int repeat, const std::function<void()>& run) {
    double best = 0;
    for (int i = 0; i < repeat; ++i) {
        const double start = ThreadSeconds();
        run();
        const double seconds = ThreadSeconds() - start;
        if (i == 0 || seconds < best) best = seconds;
    }
    return best;
}

// NlpEntry: a session with the Thai dictionary, tokenising one line per
// request as a host does.
class NlpTokeniser : public bench::BenchSession {
public:
    // A session without a dictionary: the tokeniser alone.
    bool OpenWithoutDictionary() {
        NlpRequest r = Request(NLP_FN_OPEN_SESSION);
        NlpEntry(&r);
        if (r.status != NLP_RC_OK) return Fail("open session", r);
        session_ = r.handle;
        return true;
    }
    bool Tokenise(const Line& line, std::vector<uint32_t>* cuts) {
        NlpWordRecord record{};
        record.text = line.text.data();
        record.length = static_cast<uint16_t>(line.text.size());
        record.kind = 1;
        NlpRequest r = Request(NLP_FN_TOKENIZE_FULL);
        r.codePage = kThaiCodePage;
        r.languageId = languageId_;
        r.inputForm = NLP_FORM_TEXT;
        r.words = &record;
        r.wordCount = 1;
        r.output = output_.data();
        r.outputSize = static_cast<uint32_t>(output_.size());
        NlpEntry(&r);
        if (r.status != NLP_RC_END && r.status != NLP_RC_OK) return Fail("tokenise", r);
        if (cuts == nullptr) return true;
        cuts->clear();
        for (uint16_t t = r.chainId; t != 0;) {
            uintptr_t address = 0;
            uint16_t kind = 0;
            NlpGetTokenType(session_, t, &kind);
            if (kind == 1 && NlpGetStringAddr(session_, t, &address) == NLP_RC_OK && address != 0) {
                const uint32_t at = static_cast<uint32_t>(reinterpret_cast<const char*>(address) - line.text.data());
                if (InsideRun(line.text, at)) cuts->push_back(at);
            }
            uint16_t next = 0;
            if (NlpGetNextToken(session_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return true;
    }
    uint16_t languageId_ = 0;

private:
    std::vector<uint8_t> output_ = std::vector<uint8_t>(65536);
};

// ThSegmentText alone, with the tokeniser's choice of the alternative with
// the fewest words; counts the runs it could split only in part.
class Splitter {
public:
    Splitter(const nlp::AutData& data, nlp::AutWorkArea& area) : data_(data), area_(area) {}

    void Split(const Line& line, std::vector<uint32_t>* cuts) {
        if (cuts != nullptr) cuts->clear();
        const std::string& t = line.text;
        for (size_t i = 0; i < t.size();) {
            if (!IsThaiByte(static_cast<uint8_t>(t[i]))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < t.size() && IsThaiByte(static_cast<uint8_t>(t[end]))) ++end;
            SplitRun(t, i, end, cuts);
            i = end;
        }
    }

    size_t runs = 0, partial = 0, stopped = 0, unsplit = 0, steps = 0, chars = 0;

private:
    void SplitRun(const std::string& t, size_t start, size_t end, std::vector<uint32_t>* cuts) {
        const size_t n = end - start;
        letters_.assign(n + 1, 0);
        for (size_t k = 0; k < n; ++k) letters_[k] = ThaiLetterCode(static_cast<uint8_t>(t[start + k]));
        out_.assign(kAlternatives * (2 * n + 1) + n + 2, 0);
        const uint32_t alternatives = nlp::ThSegmentText(data_, area_, letters_.data(), kAlternatives, out_.data(),
                                                         static_cast<uint32_t>(out_.size()));
        if (cuts == nullptr) return;
        // The fewest words, the first of equals.
        size_t best = 0, bestWords = SIZE_MAX, at = 0;
        for (uint32_t a = 0; a < std::max<uint32_t>(alternatives, 1) && at < out_.size() && out_[at] != 0; ++a) {
            const size_t begin = at;
            size_t words = 1;
            while (at < out_.size() && out_[at] != 0 && out_[at] != 255) words += out_[at++] == 191 ? 1 : 0;
            if (words < bestWords) {
                bestWords = words;
                best = begin;
            }
            if (at < out_.size() && out_[at] == 255) ++at;
        }
        uint32_t offset = static_cast<uint32_t>(start);
        for (size_t k = best; k < out_.size() && out_[k] != 0 && out_[k] != 255; ++k) {
            if (out_[k] == 191) {
                cuts->push_back(offset);
            } else {
                ++offset;
            }
        }
    }

public:
    // Walks each run once more as the splitter does, to count the runs it
    // splits in part or not at all.
    void Count(const Line& line) {
        const std::string& t = line.text;
        for (size_t i = 0; i < t.size();) {
            if (!IsThaiByte(static_cast<uint8_t>(t[i]))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < t.size() && IsThaiByte(static_cast<uint8_t>(t[end]))) ++end;
            std::vector<uint8_t> letters;
            for (size_t k = i; k < end; ++k) letters.push_back(ThaiLetterCode(static_cast<uint8_t>(t[k])));
            ++runs;
            area_.maxResults = kAlternatives;
            if (!nlp::AutMapInput(data_, area_, letters.data(), static_cast<uint32_t>(letters.size()))) {
                ++unsplit;
            } else {
                nlp::AutWalk(data_, area_);
                steps += area_.steps;
                chars += letters.size();
                if (area_.resultCount == 0) {
                    if (area_.boundaryProgress == 0) {
                        ++unsplit;
                    } else {
                        ++partial;
                    }
                    if (area_.stopped) ++stopped;
                }
            }
            i = end;
        }
    }

private:
    const nlp::AutData& data_;
    nlp::AutWorkArea& area_;
    std::vector<uint8_t> letters_;
    std::vector<uint8_t> out_;
};

// libthai's breaker: the break positions inside Thai runs.
void LibthaiBreaks(ThBrk* brk, const Line& line, std::vector<int>& positions, std::vector<uint32_t>* cuts) {
    positions.resize(line.text.size() + 1);
    const int n = th_brk_find_breaks(brk, reinterpret_cast<const thchar_t*>(line.text.c_str()), positions.data(),
                                     positions.size());
    if (cuts == nullptr) return;
    cuts->clear();
    for (int i = 0; i < n; ++i) {
        if (InsideRun(line.text, static_cast<uint32_t>(positions[i]))) cuts->push_back(static_cast<uint32_t>(positions[i]));
    }
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--section" && i + 1 < argc) {
            o.section = argv[++i];
        } else if (arg == "--words" && i + 1 < argc) {
            o.words = argv[++i];
        } else if (arg == "--catalogues" && i + 1 < argc) {
            o.catalogues = argv[++i];
        } else if (arg == "--synthetic") {
            if (!bench::NextNumber(argc, argv, i, o.synthetic)) return false;
        } else if (arg == "--seed") {
            if (!bench::NextNumber(argc, argv, i, o.seed)) return false;
        } else if (arg == "--repeat") {
            if (!bench::NextNumber(argc, argv, i, o.repeat)) return false;
        } else {
            return false;
        }
    }
    return !o.section.empty() && !o.words.empty();
}

size_t ThaiCharacters(const std::vector<Line>& lines) {
    size_t n = 0;
    for (const Line& l : lines) n += l.text.size();
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: segment_th --section FILE --words FILE [--catalogues DIR] [--synthetic N] [--seed N] "
                     "[--repeat N]\n");
        return 2;
    }
    std::vector<uint8_t> section;
    {
        std::ifstream in(options.section, std::ios::binary);
        section.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> words;
    {
        std::ifstream in(options.words);
        for (std::string w; std::getline(in, w);) {
            if (!w.empty()) words.push_back(ToTis620(w));
        }
    }
    if (section.empty() || words.empty()) {
        std::fprintf(stderr, "cannot read %s or %s\n", options.section.c_str(), options.words.c_str());
        return 1;
    }

    const std::vector<Line> catalogue = CatalogueLines(options.catalogues);
    const std::vector<Line> drawn = DrawnLines(words, options.synthetic, options.seed);
    std::printf("automaton: %zu bytes from %zu words\n", section.size(), words.size());
    std::printf("catalogue text: %zu lines, %zu characters (%s)\n", catalogue.size(), ThaiCharacters(catalogue),
                options.catalogues.c_str());
    std::printf("drawn text: %zu lines of %zu words, %zu characters, seed %llu\n", drawn.size(), options.synthetic,
                ThaiCharacters(drawn), static_cast<unsigned long long>(options.seed));

    char directoryTemplate[] = "/tmp/nlp-bench-th-XXXXXX";
    if (mkdtemp(directoryTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dictionary = std::string(directoryTemplate) + "/th.dic";
    {
        nlp::tools::DictRecipe recipe;
        recipe.languageIndex = kThaiIndex;
        recipe.words = {{"thai", {}}};
        nlp::tools::BuiltDictionary built = nlp::tools::BuildDictionary(recipe);
        built.AppendEngineSection(section);
        if (!built.Write(dictionary)) {
            std::fprintf(stderr, "cannot write %s\n", dictionary.c_str());
            return 1;
        }
    }

    size_t heap = HeapInUse();
    NlpTokeniser entry;
    if (!entry.Open(dictionary)) return 1;
    entry.languageId_ = nlp::DicLanguageId(kThaiIndex);
    const size_t entryMemory = HeapInUse() - heap;

    NlpTokeniser bare;
    if (!bare.OpenWithoutDictionary()) return 1;
    bare.languageId_ = entry.languageId_;

    heap = HeapInUse();
    nlp::AutData* data = nullptr;
    nlp::AutWorkArea* area = nullptr;
    if (nlp::AutOpenBytes("th", section.data(), section.size(), &data) != NLP_RC_OK ||
        nlp::AutCreateWorkArea(&area) != NLP_RC_OK) {
        std::fprintf(stderr, "cannot open the automaton\n");
        return 1;
    }
    const size_t splitterMemory = HeapInUse() - heap;
    Splitter splitter(*data, *area);

    heap = HeapInUse();
    ThBrk* brk = th_brk_new(nullptr);
    if (brk == nullptr) {
        std::fprintf(stderr, "libthai: no dictionary\n");
        return 1;
    }
    const size_t libthaiMemory = HeapInUse() - heap;

    std::vector<int> positions;
    struct Texts {
        const char* name{};
        const std::vector<Line>& lines;
    } texts[] = {{"catalogue", catalogue}, {"drawn", drawn}};
    for (const Texts& text : texts) {
        if (text.lines.empty()) continue;
        bool ok = true;
        const double entrySeconds = BestSeconds(options.repeat, [&] {
            for (const Line& l : text.lines) ok = ok && entry.Tokenise(l, nullptr);
        });
        if (!ok) return 1;
        const double bareSeconds = BestSeconds(options.repeat, [&] {
            for (const Line& l : text.lines) ok = ok && bare.Tokenise(l, nullptr);
        });
        const double splitSeconds = BestSeconds(options.repeat, [&] {
            for (const Line& l : text.lines) splitter.Split(l, nullptr);
        });
        const double libthaiSeconds = BestSeconds(options.repeat, [&] {
            for (const Line& l : text.lines) LibthaiBreaks(brk, l, positions, nullptr);
        });
        const double chars = static_cast<double>(ThaiCharacters(text.lines));
        std::printf("\n%s text, characters per second of CPU time (best of %d):\n", text.name, options.repeat);
        std::printf("  NlpEntry 0x103, code page 874: %12.0f   ratio to libthai %.2f\n", chars / entrySeconds,
                    libthaiSeconds / entrySeconds);
        std::printf("  (NlpEntry 0x103 unsplit, no dictionary: %.0f)\n", chars / bareSeconds);
        std::printf("  ThSegmentText alone:           %12.0f   ratio to libthai %.2f\n", chars / splitSeconds,
                    libthaiSeconds / splitSeconds);
        std::printf("  libthai th_brk_find_breaks:    %12.0f\n", chars / libthaiSeconds);

        Score agreement, entryTruth, libthaiTruth, splitTruth;
        std::vector<uint32_t> ours, alone, theirs;
        for (const Line& l : text.lines) {
            entry.Tokenise(l, &ours);
            splitter.Split(l, &alone);
            LibthaiBreaks(brk, l, positions, &theirs);
            splitter.Count(l);
            agreement.Add(ours, theirs);
            if (text.lines.data() == drawn.data()) {
                entryTruth.Add(ours, l.truth);
                splitTruth.Add(alone, l.truth);
                libthaiTruth.Add(theirs, l.truth);
            }
        }
        std::printf("  boundaries: ours %zu, libthai %zu, both %zu; agreement F1 %.4f\n", agreement.found,
                    agreement.reference, agreement.both, agreement.F1());
        if (text.lines.data() == drawn.data()) {
            std::printf("  F1 against the drawn boundaries: NlpEntry %.4f, ThSegmentText %.4f, libthai %.4f\n",
                        entryTruth.F1(), splitTruth.F1(), libthaiTruth.F1());
        }
        std::printf("  Thai runs: %zu; split in part %zu (%.2f%%, %zu of them at the 4096-step limit), "
                    "not split %zu (%.2f%%)\n",
                    splitter.runs, splitter.partial, 100.0 * splitter.partial / std::max<size_t>(splitter.runs, 1),
                    splitter.stopped, splitter.unsplit, 100.0 * splitter.unsplit / std::max<size_t>(splitter.runs, 1));
        std::printf("  steps per character %.2f\n", double(splitter.steps) / splitter.chars);
        splitter.runs = splitter.partial = splitter.stopped = splitter.unsplit = 0;
    }

    std::printf("\nmemory when loaded (heap growth):\n");
    std::printf("  NlpEntry session and dictionary: %9zu bytes (file %zu bytes)\n", entryMemory,
                static_cast<size_t>(std::filesystem::file_size(dictionary)));
    std::printf("  automaton and work area alone:   %9zu bytes (section %zu bytes)\n", splitterMemory, section.size());
    std::printf("  libthai th_brk_new:              %9zu bytes\n", libthaiMemory);

    th_brk_delete(brk);
    nlp::AutClose(data);
    nlp::AutFreeWorkArea(area);
    std::filesystem::remove_all(directoryTemplate);
    return 0;
}
