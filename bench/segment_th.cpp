// The Thai splitting benchmark: how fast and how well Thai text is cut into
// words through NlpEntry as hosts do (NLP_FN_TOKENIZE_FULL on code page 874,
// every token walked with the accessors), next to libthai's
// th_brk_find_breaks on the same TIS-620 text, with ICU's word
// BreakIterator as a reference independent of both (libthai-data is also
// our words' source). Built with -DNLP_BUILD_BENCH=ON and run by
// `scripts/run-bench.sh th`; a measurement, not a test.
//
//   segment_th --section FILE --words FILE [--catalogues DIR] [--synthetic N]
//              [--seed N] [--repeat N] [--dump FILE] [--compare FILE] [--tokens FILE]
//
// --section is the automaton that tools/th_automaton.py writes from
// libthai-data's words, --words those words (one UTF-8 word a line). Two
// texts: the Thai strings of the message catalogues in DIR (LibreOffice's
// Thai localisation, libreoffice-l10n-th, read with msgunfmt), the running
// text of the headline figures; and lines of N words drawn from the list
// with a fixed seed and written without blanks (their boundaries are known,
// but they are our data's own words). Printed for each: characters per
// second of each side, taken in turn in the processor time of this thread
// (best of --repeat rounds, with the worst), and the ratio; ThSegmentText
// alone for comparison; the boundaries inside Thai runs scored against
// libthai and against ICU (F1), and against the known ones of the drawn
// text; the cuts inside Thai character clusters (ThClusterStops) each side
// makes, and those before a combining mark or a following vowel; the runs
// the dictionary cannot cover whole; the memory each side takes (heap
// growth and resident size). --dump writes our cuts of every catalogue line
// and then of every drawn line (numbered on after the catalogue's), each
// line with flags from the walk without cluster limits (P: a run of it the
// walk cannot finish; M: a span of Thai and other characters; A: an
// alternative of a run that cuts inside a cluster); --compare reads such a
// dump of another build and sorts the lines whose cuts differ by those
// flags. --tokens writes every token of every line as the accessors give
// it (kind, place in the line, length, blanks, flags, content class, begin
// type, properties), for comparing two builds' answers whole.
#include <malloc.h>
#include <stdlib.h>
#include <thai/thbrk.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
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
#include "tables/th_cluster_tables.h"
#include "tools/dict_builder.h"

namespace {

constexpr uint8_t kThaiIndex = 34;
constexpr uint16_t kThaiCodePage = 874;
constexpr uint32_t kAlternatives = 16;  // what the tokeniser asks the splitter for

struct Options {
    std::string section;
    std::string words;
    std::string catalogues = "/usr/lib/libreoffice/program/resource/th/LC_MESSAGES";
    size_t synthetic = 200000;
    uint64_t seed = 20240601;
    size_t repeat = 5;
    std::string dump;
    std::string compare;
    std::string tokens;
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

// The letter codes of a line (0 for a byte that is no Thai character) and
// where its Thai character clusters begin.
struct Clusters {
    std::vector<uint8_t> letters, stops;
    void Of(const std::string& text) {
        letters.assign(text.size(), 0);
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t b = static_cast<uint8_t>(text[i]);
            letters[i] = IsThaiByte(b) ? ThaiLetterCode(b) : 0;
        }
        stops.assign(text.size() + 1, 0);
        nlp::ThClusterStops(letters.data(), static_cast<uint32_t>(letters.size()), stops.data());
    }
    bool Inside(uint32_t at) const { return stops[at] == 0; }
    bool BeforeMark(uint32_t at) const {
        return (nlp::kThClusterClassFlags[nlp::kThClusterClassOf[letters[at]]] & nlp::kThClusterNeverBegins) != 0;
    }
};

// Cuts inside clusters, and those of them before a combining mark or a
// following vowel, with a few examples.
struct ClusterCuts {
    size_t inside = 0, beforeMark = 0;
    std::vector<std::string> examples;
    void Add(const Line& line, const Clusters& c, const std::vector<uint32_t>& cuts) {
        bool shown = false;
        for (uint32_t at : cuts) {
            if (!c.Inside(at)) continue;
            ++inside;
            beforeMark += c.BeforeMark(at);
            if (!shown && examples.size() < 3) {
                shown = true;
                examples.push_back(Marked(line.text, cuts));
            }
        }
    }
    // The line in UTF-8 with a '|' at each cut.
    static std::string Marked(const std::string& text, const std::vector<uint32_t>& cuts) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (std::find(cuts.begin(), cuts.end(), i) != cuts.end()) out += '|';
            const uint8_t b = static_cast<uint8_t>(text[i]);
            if (!IsThaiByte(b)) {
                out += static_cast<char>(b);
                continue;
            }
            const uint32_t cp = 0x0E00 + b - 0xA0;
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return out;
    }
};

struct Score {
    size_t found = 0, reference = 0, both = 0;
    void Add(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs) {
        std::set<uint32_t> a(ours.begin(), ours.end()), b(theirs.begin(), theirs.end());
        found += a.size();
        reference += b.size();
        for (uint32_t x : a) both += b.count(x);
    }
    double Precision() const { return found == 0 ? 1 : static_cast<double>(both) / found; }
    double Recall() const { return reference == 0 ? 1 : static_cast<double>(both) / reference; }
    double F1() const {
        const double p = Precision(), r = Recall();
        return p + r == 0 ? 0 : 2 * p * r / (p + r);
    }
    std::string Line() const {
        char text[96];
        std::snprintf(text, sizeof text, "F1 %.4f (precision %.4f, recall %.4f)", F1(), Precision(), Recall());
        return text;
    }
};

// NlpEntry: a session with the Thai dictionary, tokenising one line per
// request as a host does and walking every token with the accessors.
class NlpTokeniser : public bench::BenchSession {
public:
    // The cuts inside Thai runs into *cuts; the start and length of every
    // text token into *spans, when given.
    bool Tokenise(const Line& line, std::vector<uint32_t>* cuts,
                  std::vector<std::pair<uint32_t, uint32_t>>* spans = nullptr) {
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
        if (cuts != nullptr) cuts->clear();
        if (spans != nullptr) spans->clear();
        for (uint16_t t = r.chainId; t != 0;) {
            uintptr_t address = 0;
            uint16_t kind = 0;
            NlpGetTokenType(session_, t, &kind);
            if (kind == NLP_TOK_KIND_TEXT && NlpGetStringAddr(session_, t, &address) == NLP_RC_OK && address != 0) {
                const uint32_t at = static_cast<uint32_t>(reinterpret_cast<const char*>(address) - line.text.data());
                checksum_ += at;
                if (cuts != nullptr && InsideRun(line.text, at)) cuts->push_back(at);
                uint16_t length = 0;
                if (spans != nullptr && NlpGetTokenLen(session_, t, 0, &length) == NLP_RC_OK) {
                    spans->emplace_back(at, length);
                }
            }
            if (tokens_ != nullptr) Write(t, kind, line);
            uint16_t next = 0;
            if (NlpGetNextToken(session_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return true;
    }
    uint16_t languageId_ = 0;
    uint64_t checksum_ = 0;
    std::FILE* tokens_ = nullptr;  // every token written here, when set

private:
    // One token as the accessors give it (its id first), on a line of its own.
    void Write(uint16_t t, uint16_t kind, const Line& line) {
        bench::TokenFields fields;
        fields.Read(session_, t);
        const auto* at = reinterpret_cast<const char*>(fields.address);
        const bool inside = at >= line.text.data() && at <= line.text.data() + line.text.size();
        std::fprintf(tokens_, "  %u k%u @%ld", static_cast<unsigned>(t), static_cast<unsigned>(kind),
                     inside ? static_cast<long>(at - line.text.data()) : -1L);
        fields.Print(tokens_);
        bench::ForEachProperty(session_, t, [&](uint16_t, uint16_t code, uintptr_t value) {
            std::fprintf(tokens_, " p%x:%lx", static_cast<unsigned>(code),
                         value > 0xFFFFFFu ? 0ul : static_cast<unsigned long>(value));
        });
        std::fputc('\n', tokens_);
    }

    std::vector<uint8_t> output_ = std::vector<uint8_t>(65536);
};

// ThSegmentText alone, with the tokeniser's choice of the alternative with
// the fewest words; also tells whether any alternative it gives cuts inside
// a cluster, and counts the runs the walk cannot finish without cluster
// limits.
class Splitter {
public:
    Splitter(const nlp::AutData& data, nlp::AutWorkArea& area) : data_(data), area_(area) {}

    // The cuts inside Thai runs; *flags (when given) gets 'A' and 'P' as the
    // dump has them.
    void Split(const Line& line, std::vector<uint32_t>* cuts, const Clusters* clusters = nullptr,
               std::string* flags = nullptr) {
        if (cuts != nullptr) cuts->clear();
        const std::string& t = line.text;
        for (size_t i = 0; i < t.size();) {
            if (!IsThaiByte(static_cast<uint8_t>(t[i]))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < t.size() && IsThaiByte(static_cast<uint8_t>(t[end]))) ++end;
            SplitRun(t, i, end, cuts, clusters, flags);
            i = end;
        }
    }

    size_t runs = 0, unfinished = 0;

private:
    void SplitRun(const std::string& t, size_t start, size_t end, std::vector<uint32_t>* cuts,
                  const Clusters* clusters, std::string* flags) {
        const size_t n = end - start;
        letters_.assign(n + 1, 0);
        for (size_t k = 0; k < n; ++k) letters_[k] = ThaiLetterCode(static_cast<uint8_t>(t[start + k]));
        out_.assign(kAlternatives * (2 * n + 1) + n + 2, 0);
        const uint32_t alternatives = nlp::ThSegmentText(data_, area_, letters_.data(), kAlternatives, out_.data(),
                                                         static_cast<uint32_t>(out_.size()));
        if (cuts == nullptr) return;
        // The fewest words, the first of equals.
        size_t best = 0, bestWords = SIZE_MAX, at = 0;
        bool alternativeInside = false;
        for (uint32_t a = 0; a < std::max<uint32_t>(alternatives, 1) && at < out_.size() && out_[at] != 0; ++a) {
            const size_t begin = at;
            size_t words = 1;
            uint32_t offset = static_cast<uint32_t>(start);
            while (at < out_.size() && out_[at] != 0 && out_[at] != 255) {
                if (out_[at++] == 191) {
                    ++words;
                    alternativeInside = alternativeInside || (clusters != nullptr && clusters->Inside(offset));
                } else {
                    ++offset;
                }
            }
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
        if (flags == nullptr) return;
        ++runs;
        area_.maxResults = kAlternatives;
        bool finished = nlp::AutMapInput(data_, area_, letters_.data(), static_cast<uint32_t>(n));
        if (finished) {
            nlp::AutWalk(data_, area_);
            finished = area_.resultCount != 0;
        }
        if (!finished) {
            ++unfinished;
            if (flags->find('P') == std::string::npos) *flags += 'P';
        }
        if (alternativeInside && flags->find('A') == std::string::npos) *flags += 'A';
    }

    const nlp::AutData& data_;
    nlp::AutWorkArea& area_;
    std::vector<uint8_t> letters_;
    std::vector<uint8_t> out_;
};

// libthai's breaker: the break positions inside Thai runs.
class Libthai {
public:
    bool Open() {
        brk_ = th_brk_new(nullptr);
        return brk_ != nullptr;
    }
    ~Libthai() {
        if (brk_ != nullptr) th_brk_delete(brk_);
    }
    void Breaks(const Line& line, std::vector<uint32_t>* cuts) {
        positions_.resize(line.text.size() + 1);
        const int n = th_brk_find_breaks(brk_, reinterpret_cast<const thchar_t*>(line.text.c_str()),
                                         positions_.data(), positions_.size());
        if (cuts != nullptr) cuts->clear();
        for (int i = 0; i < n; ++i) {
            const uint32_t at = static_cast<uint32_t>(positions_[i]);
            checksum_ += at;
            if (cuts != nullptr && InsideRun(line.text, at)) cuts->push_back(at);
        }
    }
    uint64_t checksum_ = 0;

private:
    ThBrk* brk_ = nullptr;
    std::vector<int> positions_;
};

// ICU's word BreakIterator for Thai: boundaries inside Thai runs, over the
// line in UTF-16 (one unit per TIS-620 byte).
class Icu {
public:
    bool Open() {
        UErrorCode error = U_ZERO_ERROR;
        words_.reset(icu::BreakIterator::createWordInstance(icu::Locale("th"), error));
        return U_SUCCESS(error) && words_ != nullptr;
    }
    void Breaks(const Line& line, std::vector<uint32_t>* cuts) {
        icu::UnicodeString text;
        for (unsigned char b : line.text) text.append(static_cast<UChar>(IsThaiByte(b) ? 0x0E00 + b - 0xA0 : b));
        words_->setText(text);
        cuts->clear();
        for (int32_t p = words_->next(); p != icu::BreakIterator::DONE; p = words_->next()) {
            if (InsideRun(line.text, static_cast<uint32_t>(p))) cuts->push_back(static_cast<uint32_t>(p));
        }
    }

private:
    std::unique_ptr<icu::BreakIterator> words_;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--section" && i + 1 < argc) {
            o.section = argv[++i];
        } else if (arg == "--words" && i + 1 < argc) {
            o.words = argv[++i];
        } else if (arg == "--catalogues" && i + 1 < argc) {
            o.catalogues = argv[++i];
        } else if (arg == "--dump" && i + 1 < argc) {
            o.dump = argv[++i];
        } else if (arg == "--compare" && i + 1 < argc) {
            o.compare = argv[++i];
        } else if (arg == "--tokens" && i + 1 < argc) {
            o.tokens = argv[++i];
        } else if (arg == "--synthetic") {
            if (!bench::NextNumber(argc, argv, i, o.synthetic)) return false;
        } else if (arg == "--seed") {
            if (!bench::NextNumber(argc, argv, i, o.seed)) return false;
        } else if (arg == "--repeat") {
            if (!bench::NextNumber(argc, argv, i, o.repeat) || o.repeat == 0) return false;
        } else {
            return false;
        }
    }
    return !o.section.empty() && !o.words.empty();
}

size_t Characters(const std::vector<Line>& lines) {
    size_t n = 0;
    for (const Line& l : lines) n += l.text.size();
    return n;
}

std::string CutsText(const std::vector<uint32_t>& cuts) {
    std::string text;
    for (uint32_t at : cuts) text += (text.empty() ? "" : " ") + std::to_string(at);
    return text;
}

// A dump: line number -> {flags, cuts}.
std::map<size_t, std::pair<std::string, std::string>> ReadDump(const std::string& path) {
    std::map<size_t, std::pair<std::string, std::string>> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        lines[std::stoul(line.substr(0, a))] = {line.substr(a + 1, b - a - 1), line.substr(b + 1)};
    }
    return lines;
}

// The lines of two dumps whose cuts differ, by the flags of the other
// build's line: a line whose runs the walk finishes and none of whose
// alternatives cut inside a cluster should not differ.
void Compare(const std::string& path, const std::map<size_t, std::pair<std::string, std::string>>& ours,
             size_t lines) {
    const auto theirs = ReadDump(path);
    size_t differ = 0, unfinished = 0, mixed = 0, clusters = 0, other = 0, shown = 0;
    for (const auto& [n, mine] : ours) {
        const auto it = theirs.find(n);
        if (it == theirs.end() || it->second.second == mine.second) continue;
        ++differ;
        const std::string& flags = it->second.first;
        if (flags.find('P') != std::string::npos) {
            ++unfinished;
        } else if (flags.find('M') != std::string::npos) {
            ++mixed;
        } else if (flags.find('A') != std::string::npos) {
            ++clusters;
        } else {
            ++other;
            if (shown++ < 5) std::printf("  differs without a flag: line %zu: %s | %s\n", n, it->second.second.c_str(),
                                         mine.second.c_str());
        }
    }
    std::printf("\ncompared with %s: %zu of %zu lines differ: %zu with a run the walk cannot finish, %zu with a "
                "span of Thai and other characters, %zu with an alternative that cut inside a cluster, %zu other\n",
                path.c_str(), differ, lines, unfinished, mixed, clusters, other);
}

// 'M' when a span the tokeniser hands to the splitter (a token of the
// session without a dictionary) holds Thai and other characters, which the
// splitter once left whole.
void FlagMixedSpans(const Line& line, const std::vector<std::pair<uint32_t, uint32_t>>& spans, std::string* flags) {
    for (const auto& [at, length] : spans) {
        bool thai = false, other = false;
        for (uint32_t i = at; i < at + length && i < line.text.size(); ++i) {
            (IsThaiByte(static_cast<uint8_t>(line.text[i])) ? thai : other) = true;
        }
        if (thai && other) {
            *flags += 'M';
            return;
        }
    }
}

struct Sides {
    NlpTokeniser& entry;
    NlpTokeniser& bare;
    Splitter& splitter;
    Libthai& libthai;
    Icu& icu;
};

void Measure(const char* name, const std::vector<Line>& lines, bool drawn, Sides sides, const Options& options,
             std::map<size_t, std::pair<std::string, std::string>>* dump, size_t dumpedBefore = 0) {
    if (lines.empty()) return;
    const double chars = static_cast<double>(Characters(lines));
    std::vector<bench::RoundTimes> times;
    bool ok = true;
    if (!bench::ThreadSecondsInTurn(
            static_cast<int>(options.repeat),
            {[&] {
                 for (const Line& l : lines) ok = ok && sides.entry.Tokenise(l, nullptr);
                 return ok;
             },
             [&] {
                 for (const Line& l : lines) sides.libthai.Breaks(l, nullptr);
                 return true;
             },
             [&] {
                 for (const Line& l : lines) sides.splitter.Split(l, nullptr);
                 return true;
             }},
            &times)) {
        std::exit(1);
    }
    std::printf("\n%s text: %zu lines, %.0f characters; characters per second of processor time, "
                "the sides in turn:\n", name, lines.size(), chars);
    std::printf("  NlpEntry 0x103 and the accessors: %s\n", bench::RateLine(chars, times[0], "chars").c_str());
    std::printf("  libthai th_brk_find_breaks:       %s\n", bench::RateLine(chars, times[1], "chars").c_str());
    std::printf("  ratio, NlpEntry to libthai:       %s\n", bench::RatioLine(times[0], times[1]).c_str());
    std::printf("  (ThSegmentText alone:             %s)\n", bench::RateLine(chars, times[2], "chars").c_str());

    Score oursLibthai, oursIcu, libthaiIcu, aloneLibthai, oursTruth, libthaiTruth, icuTruth;
    ClusterCuts oursInside, libthaiInside, icuInside;
    Clusters clusters;
    std::vector<uint32_t> ours, alone, theirs, icu;
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    sides.splitter.runs = sides.splitter.unfinished = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        clusters.Of(l.text);
        sides.entry.Tokenise(l, &ours);
        std::string flags;
        sides.splitter.Split(l, &alone, &clusters, &flags);
        if (dump != nullptr) {
            sides.bare.Tokenise(l, nullptr, &spans);
            FlagMixedSpans(l, spans, &flags);
        }
        sides.libthai.Breaks(l, &theirs);
        sides.icu.Breaks(l, &icu);
        oursLibthai.Add(ours, theirs);
        oursIcu.Add(ours, icu);
        libthaiIcu.Add(theirs, icu);
        aloneLibthai.Add(alone, theirs);
        oursInside.Add(l, clusters, ours);
        libthaiInside.Add(l, clusters, theirs);
        icuInside.Add(l, clusters, icu);
        if (drawn) {
            oursTruth.Add(ours, l.truth);
            libthaiTruth.Add(theirs, l.truth);
            icuTruth.Add(icu, l.truth);
        }
        if (dump != nullptr) (*dump)[dumpedBefore + i + 1] = {flags.empty() ? "-" : flags, CutsText(ours)};
    }
    std::printf("  boundaries inside Thai runs: ours %zu, libthai %zu, ICU %zu\n", oursLibthai.found,
                oursLibthai.reference, oursIcu.reference);
    std::printf("  against ICU:      NlpEntry %s\n", oursIcu.Line().c_str());
    std::printf("                    libthai  %s\n", libthaiIcu.Line().c_str());
    std::printf("  against libthai:  NlpEntry %s\n", oursLibthai.Line().c_str());
    std::printf("                    (ThSegmentText alone %s)\n", aloneLibthai.Line().c_str());
    if (drawn) {
        std::printf("  against the drawn boundaries: NlpEntry %s\n", oursTruth.Line().c_str());
        std::printf("                                libthai  %s\n", libthaiTruth.Line().c_str());
        std::printf("                                ICU      %s\n", icuTruth.Line().c_str());
    }
    std::printf("  cuts inside a character cluster: NlpEntry %zu (%zu before a combining mark or a following "
                "vowel), libthai %zu (%zu), ICU %zu (%zu)\n",
                oursInside.inside, oursInside.beforeMark, libthaiInside.inside, libthaiInside.beforeMark,
                icuInside.inside, icuInside.beforeMark);
    for (const std::string& e : oursInside.examples) {
        std::printf("    ours:    %s\n", e.c_str());
    }
    for (const std::string& e : libthaiInside.examples) {
        std::printf("    libthai: %s\n", e.c_str());
    }
    std::printf("  Thai runs: %zu, of which the dictionary's words cannot cover %zu whole (%.2f%%)\n",
                sides.splitter.runs, sides.splitter.unfinished,
                100.0 * sides.splitter.unfinished / std::max<size_t>(sides.splitter.runs, 1));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: segment_th --section FILE --words FILE [--catalogues DIR] [--synthetic N] [--seed N] "
                     "[--repeat N] [--dump FILE] [--compare FILE] [--tokens FILE]\n");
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
    std::printf("catalogue text: %zu lines, %zu characters (%s)\n", catalogue.size(), Characters(catalogue),
                options.catalogues.c_str());
    std::printf("drawn text: %zu lines of %zu words, %zu characters, seed %llu\n", drawn.size(), options.synthetic,
                Characters(drawn), static_cast<unsigned long long>(options.seed));

    bench::TempDirectory directory;
    if (!directory.Made()) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dictionary = directory.File("th.dic");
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

    // Memory: each side's open and first request.
    const Line first = catalogue.empty() ? drawn.front() : catalogue.front();
    size_t heap = bench::HeapInUse(), resident = bench::ResidentBytes();
    NlpTokeniser entry;
    if (!entry.Open(dictionary)) return 1;
    entry.languageId_ = nlp::DicLanguageId(kThaiIndex);
    if (!entry.Tokenise(first, nullptr)) return 1;
    const size_t entryHeap = bench::HeapGrowth(heap), entryResident = bench::ResidentBytes() - resident;

    heap = bench::HeapInUse();
    resident = bench::ResidentBytes();
    Libthai libthai;
    if (!libthai.Open()) {
        std::fprintf(stderr, "libthai: no dictionary\n");
        return 1;
    }
    libthai.Breaks(first, nullptr);
    const size_t libthaiHeap = bench::HeapGrowth(heap), libthaiResident = bench::ResidentBytes() - resident;

    nlp::AutData* data = nullptr;
    nlp::AutWorkArea* area = nullptr;
    if (nlp::AutOpenBytes("th", section.data(), section.size(), &data) != NLP_RC_OK ||
        nlp::AutCreateWorkArea(&area) != NLP_RC_OK) {
        std::fprintf(stderr, "cannot open the automaton\n");
        return 1;
    }
    Splitter splitter(*data, *area);
    NlpTokeniser bare;
    if (!bare.OpenSession()) return 1;
    bare.languageId_ = entry.languageId_;
    Icu icu;
    if (!icu.Open()) {
        std::fprintf(stderr, "ICU: no word BreakIterator for Thai\n");
        return 1;
    }

    std::map<size_t, std::pair<std::string, std::string>> dump;
    const bool dumping = !options.dump.empty() || !options.compare.empty();
    Measure("catalogue (running)", catalogue, false, Sides{entry, bare, splitter, libthai, icu}, options,
            dumping ? &dump : nullptr);
    Measure("drawn (the list's own words)", drawn, true, Sides{entry, bare, splitter, libthai, icu}, options,
            dumping ? &dump : nullptr, catalogue.size());

    std::printf("\nmemory of the open and the first request (heap growth, resident size growth):\n");
    std::printf("  NlpEntry session and dictionary: %9zu bytes, %9zu bytes (file %zu bytes)\n", entryHeap,
                entryResident, bench::FileSize(dictionary));
    std::printf("  libthai th_brk_new:              %9zu bytes, %9zu bytes\n", libthaiHeap, libthaiResident);
    std::printf("(checksums %llu %llu)\n", static_cast<unsigned long long>(entry.checksum_),
                static_cast<unsigned long long>(libthai.checksum_));

    if (!options.dump.empty()) {
        std::ofstream out(options.dump);
        for (const auto& [n, line] : dump) out << n << '\t' << line.first << '\t' << line.second << '\n';
    }
    if (!options.compare.empty()) Compare(options.compare, dump, catalogue.size() + drawn.size());
    if (!options.tokens.empty()) {
        std::FILE* out = std::fopen(options.tokens.c_str(), "w");
        if (out == nullptr) {
            std::perror(options.tokens.c_str());
            return 1;
        }
        entry.tokens_ = out;
        size_t n = 0;
        for (const std::vector<Line>* lines : {&catalogue, &drawn}) {
            for (const Line& l : *lines) {
                std::fprintf(out, "%zu\n", ++n);
                entry.Tokenise(l, nullptr);
            }
        }
        entry.tokens_ = nullptr;
        std::fclose(out);
    }
    nlp::AutClose(data);
    nlp::AutFreeWorkArea(area);
    return 0;
}
