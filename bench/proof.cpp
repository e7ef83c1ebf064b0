// The proof-reading benchmark: running English text checked three ways on
// the same lines, in the same run: (1) proof-reading (NLP_FN_PROOF,
// verification first, the word forms of Hunspell's en_US dictionary
// compiled into one of ours), (2) the text mode of verification
// (NLP_FN_VERIFY with input form 0) on the same dictionary, and (3) a plain
// tokeniser with Hunspell's spell() per word on hunspell-en-us. Built with
// -DNLP_BUILD_BENCH=ON and run by scripts/run-bench.sh proof; a
// measurement, not a test.
//
//   proof [text-file...] [--words N] [--forms FILE] [--repeat N] [--suggest N]
//         [--dump FILE] [--only proof|text|hunspell]
//
// The text (default: the licence texts of /usr/share/common-licenses) is
// repeated until it holds N words (default 1,000,000), one caller record
// per line with a line-end marker between lines. The forms (default: made
// by hunspell-tools' unmunch from /usr/share/hunspell/en_US.dic and .aff;
// /usr/share/dict/american-english when unmunch is missing) become the
// compiled dictionary. The program prints words per second of each (the
// three timed in turn, in the processor time of the measuring thread), the
// ratios to Hunspell, the words each flags and the first places where they
// disagree, a line comparing the suggestions for the flagged words (code 2
// against Hunspell's suggest()), and the memory of the loaded dictionaries.
//
// --dump FILE writes, from one untimed run of each, every answer a host
// sees: per proof-reading call its status, more-to-come, continuation point
// and every result token with each of its records; per text-mode call its
// status and counts and every word record. Addresses are written as offsets
// into the text (T) or the output buffer (O), so that the dumps of two
// builds compare byte for byte. --only runs the warm-up and then that one
// side once, in ProfiledRun, for a profiler (valgrind --tool=callgrind
// --toggle-collect='*ProfiledRun*'), and prints nothing more.
#include <malloc.h>
#include <stdlib.h>

#include <hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nlp.h"
#include "tools/dict_builder.h"
#include "tools/dict_layout.h"
#include "tools/word_file.h"

namespace {

using bench::BestSeconds;
using bench::FileSize;
using bench::HeapInUse;

constexpr const char* kLicences = "/usr/share/common-licenses";
constexpr const char* kHunspellDic = "/usr/share/hunspell/en_US.dic";
constexpr const char* kHunspellAff = "/usr/share/hunspell/en_US.aff";
using bench::kDefaultWordList;
constexpr uint16_t kEnglish = 6011;
constexpr uint16_t kLatin1 = 819;
constexpr size_t kLinesPerRequest = 1000;          // lines of a request: a record for each and for its line end
constexpr uint32_t kProofOutput = 65534;           // the largest token area
constexpr uint32_t kTextModeRecords = 20000;       // records of the text mode's output buffer
constexpr uint16_t kResultWord = 0x4005;
constexpr uint8_t kWholeOfParts = 0x30;            // NlpProofWord flags: a hyphenated word or slash compound

struct Options {
    std::vector<std::string> files;
    size_t words = 1000000;
    std::string forms;
    int repeat = 3;
    size_t suggest = 200;
    std::string dump;  // the answers' file; empty: none
    std::string only;  // proof, text or hunspell: that side alone, once
};

// ---- The text ----------------------------------------------------------------------

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A word of the plain tokeniser: letters and digits, with apostrophes and
// hyphens between them.
struct Word {
    size_t start{};
    size_t length{};
};

std::vector<Word> PlainWords(const std::string& text) {
    std::vector<Word> words;
    size_t i = 0;
    const size_t n = text.size();
    auto wordChar = [&](size_t k) { return IsLetter(text[k]) || IsDigit(text[k]); };
    while (i < n) {
        while (i < n && !wordChar(i)) ++i;
        if (i >= n) break;
        const size_t start = i;
        while (i < n) {
            if (wordChar(i)) {
                ++i;
            } else if ((text[i] == '\'' || text[i] == '-') && i + 1 < n && wordChar(i + 1)) {
                i += 2;
            } else {
                break;
            }
        }
        words.push_back(Word{start, i - start});
    }
    return words;
}

bool HasDigit(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (IsDigit(text[i])) return true;
    }
    return false;
}

// UTF-8 to Latin-1 (characters outside it become '?').
std::string ToLatin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = utf8[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            out.push_back(code < 0x100 ? static_cast<char>(code) : '?');
            ++i;
        } else {
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
            out.push_back('?');
        }
    }
    return out;
}

std::string ToUtf8(const char* latin1, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = latin1[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *out = buffer.str();
    return true;
}

// The text: the files once each, repeated until it has `words` words.
bool MakeText(const Options& options, std::string* text) {
    std::vector<std::string> files = options.files;
    if (files.empty()) {
        std::set<std::filesystem::path> seen;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(kLicences, error)) {
            const auto real = std::filesystem::canonical(entry.path(), error);
            if (!error && std::filesystem::is_regular_file(real) && seen.insert(real).second) {
                files.push_back(real.string());
            }
        }
        std::sort(files.begin(), files.end());
    }
    std::string once;
    for (const std::string& file : files) {
        std::string content;
        if (!ReadFile(file, &content)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return false;
        }
        once += ToLatin1(content);
        if (!once.empty() && once.back() != '\n') once.push_back('\n');
    }
    const size_t perCopy = PlainWords(once).size();
    if (perCopy == 0) {
        std::fprintf(stderr, "the text has no words\n");
        return false;
    }
    text->clear();
    for (size_t words = 0; words < options.words; words += perCopy) *text += once;
    std::printf("text: %zu files, %zu words a copy, %zu copies: %zu bytes\n", files.size(), perCopy,
                (options.words + perCopy - 1) / perCopy, text->size());
    return true;
}

// The caller's records of the text: a text segment per non-empty line, a
// line-end marker after each line; cut into requests of whole lines.
struct Requests {
    std::vector<NlpWordRecord> records;
    std::vector<std::pair<size_t, size_t>> ranges;  // first record and count of each request
};

Requests MakeRecords(const std::string& text) {
    Requests r;
    size_t start = 0;
    size_t lines = 0;
    size_t first = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') continue;
        if (i > start) {
            NlpWordRecord record{};
            record.text = text.data() + start;
            record.length = static_cast<uint16_t>(std::min<size_t>(i - start, 0xFFFF));
            record.kind = 1;
            r.records.push_back(record);
        }
        if (i < text.size()) {
            NlpWordRecord marker{};
            marker.text = text.data() + i;
            marker.length = 1;
            marker.kind = 2;
            r.records.push_back(marker);
        }
        start = i + 1;
        if (++lines == kLinesPerRequest || i >= text.size()) {
            r.ranges.emplace_back(first, r.records.size() - first);
            first = r.records.size();
            lines = 0;
        }
    }
    return r;
}

// ---- The engines ---------------------------------------------------------------------

// What a checker flags at a place: the span of text it reports (a word, or
// the whole compound of an unknown part) and the word it names.
struct Flag {
    size_t length{};
    std::string word;
};
// The places a checker flags, by the byte offsets of their spans.
using Flags = std::map<size_t, Flag>;

class NlpChecker : public bench::BenchSession {
public:
    // Proof-reading, verification first; every problem a host shows (as
    // examples/host.c does) is flagged at its span.
    bool Proof(const std::string& text, Requests& requests, Flags* flags, std::string* dump = nullptr) {
        flags->clear();
        std::vector<uint8_t> output(kProofOutput);
        for (const auto& [first, count] : requests.ranges) {
            NlpRequest r = Request(NLP_FN_PROOF);
            r.codePage = kLatin1;
            r.languageId = kEnglish;
            r.inputForm = NLP_FORM_TEXT;
            r.words = requests.records.data() + first;
            r.wordCount = static_cast<uint16_t>(count);
            r.output = output.data();
            r.outputSize = static_cast<uint32_t>(output.size());
            r.proofSwitchD4 = 1;
            r.dictCount = 1;
            r.dicts[0] = dict_;
            r.dictCount2 = 1;
            r.dicts2[0] = dict_;
            for (;;) {
                NlpEntry(&r);
                if (r.status != NLP_RC_OK && r.status != NLP_RC_FULL) return Fail("proof", r);
                if (dump != nullptr) DumpProof(text, requests, output, r, dump);
                Collect(text, r.chainId, flags);
                if (r.moreToCome != 1) break;
                r.continuation = 1;
            }
        }
        return true;
    }

    // The text mode: a word group is flagged when a record of it is not
    // known.
    bool TextMode(const std::string& text, Requests& requests, Flags* flags, std::string* dump = nullptr) {
        flags->clear();
        std::vector<uint8_t> output(kTextModeRecords * sizeof(NlpWordRecord));
        for (const auto& [first, count] : requests.ranges) {
            NlpRequest r = Request(NLP_FN_VERIFY);
            r.codePage = kLatin1;
            r.languageId = kEnglish;
            r.inputForm = NLP_FORM_TEXT;
            r.verifySwitch = 1;
            r.words = requests.records.data() + first;
            r.wordCount = static_cast<uint16_t>(count);
            r.output = output.data();
            r.outputSize = static_cast<uint32_t>(output.size());
            r.dictCount = 1;
            r.dicts[0] = dict_;
            for (;;) {
                NlpEntry(&r);
                if (r.status != NLP_RC_OK && r.status != NLP_RC_NOT_FOUND && r.status != NLP_RC_PARTIAL) {
                    return Fail("verify text", r);
                }
                const NlpWordRecord* w = reinterpret_cast<const NlpWordRecord*>(output.data());
                if (dump != nullptr) DumpTextMode(text, output, r, dump);
                for (uint32_t i = 0; i < r.count;) {
                    uint32_t end = i;
                    bool known = true;
                    bool digits = false;
                    for (;; ++end) {
                        known = known && w[end].status == NLP_RC_OK;
                        digits = digits || HasDigit(w[end].text, w[end].length);
                        if ((w[end].groupFlags & 0x80) == 0 || end + 1 == r.count) break;
                    }
                    if (!known && !digits) {
                        const size_t offset = static_cast<size_t>(w[i].text - text.data());
                        const size_t length = static_cast<size_t>(w[end].text + w[end].length - w[i].text);
                        (*flags)[offset] = Flag{length, std::string(w[i].text, length)};
                    }
                    i = end + 1;
                }
                if (r.moreToCome != 1) break;
                r.continuation = 1;
            }
        }
        return true;
    }

    // Corrections of one word (code 2): the first `most`.
    bool Suggest(const std::string& word, size_t most, std::vector<std::string>* out) {
        out->clear();
        uint8_t output[1024];
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        NlpRequest r = Request(NLP_FN_SUGGEST);
        r.codePage = kLatin1;
        r.inputForm = NLP_FORM_WORD_LIST;
        r.words = &record;
        r.wordCount = 1;
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.output = output;
        r.outputSize = sizeof output;
        NlpEntry(&r);
        if (r.status == NLP_RC_NO_ENTRY) return true;
        if (r.status != NLP_RC_OK) return Fail("suggest", r);
        // The word as given, then per dictionary {u8 handle; u16 0; u8 elided; u8 n} and n records.
        const size_t used = std::min<size_t>(r.outputUsed, sizeof output);
        size_t at = used > 0 ? 1u + output[0] : 0;
        while (at + 5 <= used) {
            const unsigned n = output[at + 4];
            at += 5;
            for (unsigned k = 0; k < n && at < used; ++k) {
                const size_t length = output[at];
                if (at + 1 + length > used) break;
                if (out->size() < most) out->emplace_back(reinterpret_cast<const char*>(output) + at + 1, length);
                at += 1 + length;
            }
        }
        return true;
    }

private:
    // Where an address lies: "T<offset>" in the text, "O<offset>" in the
    // output buffer, "R<index>" a caller's record, "-" null, "?" elsewhere.
    static std::string Where(const void* address, const std::string& text, const std::vector<uint8_t>& output,
                             const Requests* requests = nullptr) {
        const auto* p = static_cast<const uint8_t*>(address);
        const auto* t = reinterpret_cast<const uint8_t*>(text.data());
        if (p == nullptr) return "-";
        if (p >= t && p <= t + text.size()) return "T" + std::to_string(p - t);
        if (p >= output.data() && p <= output.data() + output.size()) return "O" + std::to_string(p - output.data());
        if (requests != nullptr && !requests->records.empty()) {
            const auto* r = reinterpret_cast<const uint8_t*>(requests->records.data());
            const size_t size = requests->records.size() * sizeof(NlpWordRecord);
            if (p >= r && p < r + size) return "R" + std::to_string((p - r) / sizeof(NlpWordRecord));
        }
        return "?";
    }

    static void Hex(std::string* out, const uint8_t* bytes, size_t n) {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < n; ++i) {
            out->push_back(digits[bytes[i] >> 4]);
            out->push_back(digits[bytes[i] & 15]);
        }
    }

    // The record of a proof-reading property: the bytes after its address
    // (the sizes of nlp.h by code and function code) and its text.
    static void DumpRecord(uint16_t function, uint16_t code, uintptr_t value, const std::string& text,
                           const std::vector<uint8_t>& output, std::string* out) {
        const bool extended = function == NLP_FN_PROOF_EXTENDED;
        size_t after = 0;      // bytes after the address
        size_t lengthAt = 0;   // of the text length, from the record's start
        switch (code) {
            case 0x4005: after = extended ? 8 : 7; lengthAt = offsetof(NlpProofWord, length); break;
            case 0x4006: case 0x400C: after = extended ? 3 : 2; lengthAt = offsetof(NlpProofBaseForm, length); break;
            case 0x4004: case 0x403D: after = 2; lengthAt = offsetof(NlpProofText, length); break;
            case 0x400B: {
                const auto* record = reinterpret_cast<const uint8_t*>(value);
                *out += " " + Where(record, text, output) + " ";
                Hex(out, record, sizeof(NlpProofSentence));
                return;
            }
            default: *out += " value " + std::to_string(value); return;
        }
        const auto* record = reinterpret_cast<const uint8_t*>(value);
        const void* address = nullptr;
        std::memcpy(&address, record, sizeof address);
        *out += " " + Where(record, text, output) + " ";
        Hex(out, record + sizeof address, after);
        *out += " " + Where(address, text, output) + " \"";
        if (address != nullptr) out->append(static_cast<const char*>(address), record[lengthAt]);
        *out += "\"";
    }

    void DumpProof(const std::string& text, const Requests& requests, const std::vector<uint8_t>& output,
                   const NlpRequest& r, std::string* out) {
        *out += "proof status " + std::to_string(r.status) + " more " + std::to_string(r.moreToCome) + " chain " +
                std::to_string(r.chainId) + " stop " + Where(r.contRecord, text, output, &requests) + " " +
                Where(r.contText, text, output) + "\n";
        for (uint16_t token = r.chainId; token != 0;) {
            uint16_t kind = 0, length = 0, trailing = 0, flags = 0, content = 0;
            uintptr_t span = 0;
            NlpGetTokenType(session_, token, &kind);
            NlpGetTokenLen(session_, token, 255, &length);
            NlpGetNumTrail(session_, token, &trailing);
            NlpGetStringFlag(session_, token, &flags);
            NlpGetContent(session_, token, &content);
            NlpGetStringAddr(session_, token, &span);
            *out += " token " + std::to_string(token) + " kind " + std::to_string(kind) + " span " +
                    Where(reinterpret_cast<const void*>(span), text, output) + "+" + std::to_string(length) +
                    " trail " + std::to_string(trailing) + " flags " + std::to_string(flags) + " content " +
                    std::to_string(content) + "\n";
            bench::ForEachProperty(session_, token, [&](uint16_t property, uint16_t code, uintptr_t value) {
                char head[32];
                std::snprintf(head, sizeof head, "  %u %04x", property, code);
                *out += head;
                DumpRecord(r.function, code, value, text, output, out);
                *out += "\n";
            });
            uint16_t next = 0;
            if (NlpGetNextToken(session_, token, &next) != NLP_RC_OK) break;
            token = next;
        }
    }

    static void DumpTextMode(const std::string& text, const std::vector<uint8_t>& output, const NlpRequest& r,
                             std::string* out) {
        *out += "text status " + std::to_string(r.status) + " count " + std::to_string(r.count) + " used " +
                std::to_string(r.outputUsed) + " more " + std::to_string(r.moreToCome) + "\n";
        const auto* w = reinterpret_cast<const NlpWordRecord*>(output.data());
        for (uint32_t i = 0; i < r.count && (i + 1) * sizeof(NlpWordRecord) <= output.size(); ++i) {
            char line[96];
            std::snprintf(line, sizeof line, " %s %u %u %u %02x %02x %02x\n", Where(w[i].text, text, output).c_str(),
                          w[i].length, w[i].status, w[i].kind, w[i].groupFlags, w[i].following, w[i].reserved);
            *out += line;
        }
    }

    void Collect(const std::string& text, uint16_t first, Flags* flags) {
        for (uint16_t token = first; token != 0;) {
            uint16_t kind = 0;
            uint16_t property = 0;
            NlpGetTokenType(session_, token, &kind);
            if (kind == 9 && NlpGetFirstProperty(session_, token, kResultWord, &property) == NLP_RC_OK) {
                uint16_t code = 0;
                uintptr_t value = 0;
                uintptr_t span = 0;
                uint16_t spanLength = 0;
                NlpGetPval(session_, property, &code, &value);
                NlpGetStringAddr(session_, token, &span);
                NlpGetTokenLen(session_, token, 255, &spanLength);
                const uint8_t* record = reinterpret_cast<const uint8_t*>(value);
                const char* spanText = reinterpret_cast<const char*>(span);
                const uint8_t recordFlags = record[offsetof(NlpProofWord, flags)];
                uintptr_t wordAddress = 0;
                std::memcpy(&wordAddress, record + offsetof(NlpProofWord, text), sizeof wordAddress);
                const std::string word(reinterpret_cast<const char*>(wordAddress), record[offsetof(NlpProofWord, length)]);
                if ((recordFlags & kWholeOfParts) == 0 && !HasDigit(word.data(), word.size())) {
                    (*flags)[static_cast<size_t>(spanText - text.data())] = Flag{spanLength, word};
                }
            }
            uint16_t next = 0;
            if (NlpGetNextToken(session_, token, &next) != NLP_RC_OK) break;
            token = next;
        }
    }
};

bool HunspellCheck(Hunspell& hunspell, const std::string& text, const std::vector<Word>& words, Flags* flags) {
    flags->clear();
    for (const Word& w : words) {
        const char* p = text.data() + w.start;
        if (HasDigit(p, w.length)) continue;
        if (!hunspell.spell(ToUtf8(p, w.length))) (*flags)[w.start] = Flag{w.length, std::string(p, w.length)};
    }
    return true;
}

// Where two checkers disagree: places flagged by exactly one of them; two
// flags whose spans overlap agree (a compound one reports whole, the other
// by its part).
struct Comparison {
    size_t both = 0;
    std::vector<std::pair<size_t, std::string>> onlyFirst;
    std::vector<std::pair<size_t, std::string>> onlySecond;
};

bool Overlaps(const Flags& flags, size_t offset, size_t length) {
    auto it = flags.lower_bound(offset + length);
    if (it == flags.begin()) return false;
    --it;
    return it->first + it->second.length > offset;
}

Comparison Compare(const Flags& a, const Flags& b) {
    Comparison c;
    for (const auto& [offset, flag] : a) {
        if (Overlaps(b, offset, flag.length)) {
            ++c.both;
        } else {
            c.onlyFirst.emplace_back(offset, flag.word);
        }
    }
    for (const auto& [offset, flag] : b) {
        if (!Overlaps(a, offset, flag.length)) c.onlySecond.emplace_back(offset, flag.word);
    }
    return c;
}

size_t Distinct(const Flags& flags) {
    std::set<std::string> words;
    for (const auto& [offset, flag] : flags) words.insert(flag.word);
    return words.size();
}

void PrintComparison(const char* first, const char* second, const Flags& a, const Flags& b, const std::string& text) {
    const Comparison c = Compare(a, b);
    std::printf("  %s vs %s: %zu places flagged by both, %zu by %s only, %zu by %s only\n", first, second, c.both,
                c.onlyFirst.size(), first, c.onlySecond.size(), second);
    auto show = [&](const char* who, const std::vector<std::pair<size_t, std::string>>& list) {
        std::set<std::string> shown;
        for (const auto& [offset, word] : list) {
            if (shown.size() == 8) break;
            if (!shown.insert(word).second) continue;
            const size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
            const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
            const size_t to = text.find('\n', offset);
            std::printf("    %s only: \"%s\" in \"%s\"\n", who, word.c_str(),
                        text.substr(from, std::min<size_t>(to - from, 72)).c_str());
        }
    };
    show(first, c.onlyFirst);
    show(second, c.onlySecond);
}

bool MakeForms(const std::string& directory, Options& options) {
    if (!options.forms.empty()) return true;
    const std::string forms = directory + "/en_US-forms.txt";
    const std::string command = std::string("unmunch ") + kHunspellDic + " " + kHunspellAff + " > " + forms +
                                " 2>/dev/null";
    if (std::system(command.c_str()) == 0 && FileSize(forms) > 0) {
        options.forms = forms;
        std::printf("dictionary: the en_US forms expanded by unmunch from %s\n", kHunspellDic);
        return true;
    }
    std::printf("note: unmunch (hunspell-tools) failed or is missing; using %s\n", kDefaultWordList);
    options.forms = kDefaultWordList;
    return true;
}

bool BuildCompiled(const std::string& path, const Options& options) {
    nlp::tools::WordFile file;
    if (!nlp::tools::ReadWordFile(options.forms, &file) || file.words.empty()) {
        std::fprintf(stderr, "cannot read the word forms %s\n", options.forms.c_str());
        return false;
    }
    nlp::tools::DictRecipe recipe;
    for (const std::string& word : file.words) recipe.words.push_back({word, {}});
    for (const nlp::tools::DictLayout& layout : nlp::tools::kDictLayouts) {
        nlp::tools::ApplyLayout(layout, recipe);
        try {
            const nlp::tools::BuiltDictionary built = nlp::tools::BuildDictionary(recipe);
            if (!built.Write(path)) return false;
            std::printf("compiled dictionary: %zu words (%zu lines skipped), %zu bytes; %s\n", file.words.size(),
                        file.skipped, built.bytes.size(), nlp::tools::DescribeLayout(layout).c_str());
            return true;
        } catch (const std::exception&) {
            continue;  // the keys do not fit: a layout with fewer blocks
        }
    }
    std::fprintf(stderr, "the word forms do not fit any dictionary layout\n");
    return false;
}

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--words") {
            if (!bench::NextNumber(argc, argv, i, options->words)) return false;
        } else if (arg == "--repeat") {
            if (!bench::NextNumber(argc, argv, i, options->repeat)) return false;
        } else if (arg == "--suggest") {
            if (!bench::NextNumber(argc, argv, i, options->suggest)) return false;
        } else if (arg == "--dump") {
            if (i + 1 >= argc) return false;
            options->dump = argv[++i];
        } else if (arg == "--only") {
            if (i + 1 >= argc) return false;
            options->only = argv[++i];
            if (options->only != "proof" && options->only != "text" && options->only != "hunspell") return false;
        } else if (arg == "--forms") {
            if (i + 1 >= argc) return false;
            options->forms = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            options->files.push_back(arg);
        }
    }
    return true;
}

// One run of one side, under its own name for a profiler's filter.
[[gnu::noinline]] bool ProfiledRun(const std::string& side, const std::function<bool()>& run) {
    const bool ok = run();
    std::printf("%s: one run %s\n", side.c_str(), ok ? "done" : "failed");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: proof [text-file...] [--words N] [--forms FILE] [--repeat N] [--suggest N]\n"
                             "             [--dump FILE] [--only proof|text|hunspell]\n");
        return 2;
    }
    char pattern[] = "/tmp/nlp-bench-proof-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string directory = pattern;
    const std::string compiled = directory + "/en_US.dic";
    std::string text;
    if (!MakeText(options, &text) || !MakeForms(directory, options) || !BuildCompiled(compiled, options)) return 1;
    Requests requests = MakeRecords(text);
    const std::vector<Word> words = PlainWords(text);
    std::printf("words (plain tokeniser): %zu; %zu records in %zu requests\n", words.size(), requests.records.size(),
                requests.ranges.size());

    size_t heap = HeapInUse();
    NlpChecker nlpChecker;
    if (!nlpChecker.Open(compiled)) return 1;
    const size_t nlpMemory = HeapInUse() > heap ? HeapInUse() - heap : 0;
    heap = HeapInUse();
    auto hunspell = std::make_unique<Hunspell>(kHunspellAff, kHunspellDic);
    const size_t hunMemory = HeapInUse() > heap ? HeapInUse() - heap : 0;

    Flags proofFlags;
    Flags textFlags;
    Flags hunFlags;
    // The first run builds what the engine keeps for later requests (the
    // exact-lookup index) and is not timed; then the three take turns, in
    // the processor time of this thread, so that a loaded machine slows
    // them alike.
    heap = HeapInUse();
    if (!nlpChecker.Proof(text, requests, &proofFlags)) return 1;
    const size_t nlpIndexMemory = HeapInUse() > heap ? HeapInUse() - heap : 0;
    if (!options.only.empty()) {
        const bool ok = ProfiledRun(options.only, [&] {
            if (options.only == "proof") return nlpChecker.Proof(text, requests, &proofFlags);
            if (options.only == "text") return nlpChecker.TextMode(text, requests, &textFlags);
            return HunspellCheck(*hunspell, text, PlainWords(text), &hunFlags);
        });
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        return ok ? 0 : 1;
    }
    if (!options.dump.empty()) {
        std::string dump;
        if (!nlpChecker.Proof(text, requests, &proofFlags, &dump) ||
            !nlpChecker.TextMode(text, requests, &textFlags, &dump)) {
            return 1;
        }
        std::ofstream out(options.dump, std::ios::binary);
        out << dump;
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", options.dump.c_str());
            return 1;
        }
        std::printf("answers written to %s (%zu bytes)\n", options.dump.c_str(), dump.size());
    }
    std::vector<double> best;
    const bool timed = bench::BestThreadSecondsEachInTurn(
        options.repeat,
        {[&] { return nlpChecker.Proof(text, requests, &proofFlags); },
         [&] { return nlpChecker.TextMode(text, requests, &textFlags); },
         // The plain tokeniser's time counts with Hunspell's.
         [&] { return HunspellCheck(*hunspell, text, PlainWords(text), &hunFlags); }},
        &best);
    if (!timed) return 1;
    const double proofSeconds = best[0];
    const double textSeconds = best[1];
    const double hunSeconds = best[2];

    const double n = static_cast<double>(words.size());
    std::printf("\nwords/s (best of %d, in the processor time of the measuring thread), the same %zu words:\n",
                options.repeat, words.size());
    std::printf("  proof-reading (0x300, 0xd4 = 1):    %10.0f  (%.3f s)  ratio to Hunspell %.2f\n", n / proofSeconds,
                proofSeconds, hunSeconds / proofSeconds);
    std::printf("  text mode (code 1, input form 0):   %10.0f  (%.3f s)  ratio to Hunspell %.2f\n", n / textSeconds,
                textSeconds, hunSeconds / textSeconds);
    std::printf("  plain tokeniser + Hunspell spell(): %10.0f  (%.3f s)\n", n / hunSeconds, hunSeconds);

    std::printf("\nflagged (places, distinct words):\n");
    std::printf("  proof-reading %zu, %zu;  text mode %zu, %zu;  Hunspell %zu, %zu\n", proofFlags.size(),
                Distinct(proofFlags), textFlags.size(), Distinct(textFlags), hunFlags.size(), Distinct(hunFlags));
    PrintComparison("proof", "Hunspell", proofFlags, hunFlags, text);
    PrintComparison("text mode", "Hunspell", textFlags, hunFlags, text);

    // Corrections of the distinct flagged words.
    std::vector<std::string> flagged;
    {
        std::set<std::string> seen;
        for (const auto& [offset, flag] : proofFlags) {
            if (flagged.size() < options.suggest && seen.insert(flag.word).second) flagged.push_back(flag.word);
        }
    }
    std::vector<std::vector<std::string>> ours(flagged.size());
    std::vector<std::vector<std::string>> theirs(flagged.size());
    const double suggestSeconds = BestSeconds(1, [&] {
        for (size_t i = 0; i < flagged.size(); ++i) {
            if (!nlpChecker.Suggest(flagged[i], 5, &ours[i])) return false;
        }
        return true;
    });
    const double hunSuggestSeconds = BestSeconds(1, [&] {
        for (size_t i = 0; i < flagged.size(); ++i) {
            std::vector<std::string> all = hunspell->suggest(ToUtf8(flagged[i].data(), flagged[i].size()));
            if (all.size() > 5) all.resize(5);
            theirs[i] = all;
        }
        return true;
    });
    size_t sameFirst = 0;
    size_t theirFirstInOurs = 0;
    for (size_t i = 0; i < flagged.size(); ++i) {
        if (theirs[i].empty()) continue;
        const std::string first = ToLatin1(theirs[i][0]);
        if (!ours[i].empty() && ours[i][0] == first) ++sameFirst;
        if (std::find(ours[i].begin(), ours[i].end(), first) != ours[i].end()) ++theirFirstInOurs;
    }
    if (suggestSeconds >= 0 && !flagged.empty()) {
        std::printf("\nsuggestions for %zu flagged words: code 2 %.0f words/s, Hunspell suggest() %.0f words/s "
                    "(ratio %.1f); the same first correction for %zu, Hunspell's first among our first five "
                    "for %zu\n",
                    flagged.size(), flagged.size() / suggestSeconds, flagged.size() / hunSuggestSeconds,
                    hunSuggestSeconds / suggestSeconds, sameFirst, theirFirstInOurs);
        for (size_t i = 0; i < std::min<size_t>(flagged.size(), 6); ++i) {
            std::string a, b;
            for (const std::string& s : ours[i]) a += (a.empty() ? "" : ", ") + s;
            for (const std::string& s : theirs[i]) b += (b.empty() ? "" : ", ") + ToLatin1(s);
            std::printf("  %-16s ours: %s | Hunspell: %s\n", flagged[i].c_str(), a.c_str(), b.c_str());
        }
    }

    std::printf("\nmemory of the loaded dictionaries (heap growth):\n");
    if (nlpMemory == 0 && hunMemory == 0) {
        std::printf("  not measurable: the allocator does not report to mallinfo2 (a sanitizer build?)\n");
    } else {
        std::printf("  compiled:  %9zu bytes at open for a file of %zu bytes, %zu more during the first run "
                    "(the exact-lookup index and the proof-reading buffers)\n",
                    nlpMemory, FileSize(compiled), nlpIndexMemory);
        std::printf("  Hunspell:  %9zu bytes for files of %zu bytes\n", hunMemory,
                    FileSize(kHunspellDic) + FileSize(kHunspellAff));
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
