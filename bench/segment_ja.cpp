// The Japanese segmentation benchmark: how fast and how well Japanese
// sentences are cut into words by JaSegmentText alone and through NlpEntry
// (NLP_FN_TOKENIZE_FULL on IBM-943), next to MeCab's parseToNode on the same
// sentences in UTF-8 with the same IPADIC (mecab-ipadic-utf8). Built with
// -DNLP_BUILD_BENCH=ON and run by `scripts/run-bench.sh ja`; a measurement,
// not a test.
//
//   segment_ja --dictionary FILE --sentences FILE [--repeat N]
//
// --dictionary is the compiled dictionary that tools/ja_from_ipadic.py and
// make_dictionary build from mecab-ipadic, --sentences the UTF-8 sentences
// one a line (tools/manpage_sentences.py over manpages-ja). Printed: the
// sentences and characters, characters per second of each and the ratios,
// boundary precision, recall and F1 against MeCab's boundaries (character
// offsets of the original text, blanks left out), and the memory each takes
// when loaded.
#include <iconv.h>
#include <mecab.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/session.h"
#include "bench/bench_common.h"
#include "nlp.h"
#include "segment/japanese.h"

namespace {

struct Sentence {
    std::string utf8;
    std::string sjis;     // code page 932, for the engine alone
    std::string ibm943;   // for NlpEntry
    uint32_t characters = 0;
};

bool IsUtf8Start(unsigned char c) { return (c & 0xC0) != 0x80; }
bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Boundaries as counts of the non-blank characters before them.
using Boundaries = std::set<uint32_t>;

void AddBoundary(Boundaries& b, uint32_t at, uint32_t total) {
    if (at > 0 && at < total) b.insert(at);
}

struct Score {
    uint64_t common = 0, ours = 0, theirs = 0;
    void Add(const Boundaries& a, const Boundaries& reference) {
        ours += a.size();
        theirs += reference.size();
        for (uint32_t x : a) common += reference.count(x);
    }
};

uint32_t NonBlankSjis(const char* text, size_t length) {
    uint32_t n = 0;
    for (size_t i = 0; i < length;) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t width = IsLead(b) && i + 1 < length ? 2 : 1;
        if (!(width == 1 && (b == ' ' || b == '\t')) && !(width == 2 && b == 0x81 && text[i + 1] == 0x40)) ++n;
        i += width;
    }
    return n;
}

uint32_t NonBlankUtf8(const char* text, size_t length) {
    uint32_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsUtf8Start(c) && c != ' ' && c != '\t' && !(c == 0xE3 && i + 2 < length &&
                                                         static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                                                         static_cast<unsigned char>(text[i + 2]) == 0x80)) {
            ++n;
        }
    }
    return n;
}

class JaBench : public bench::BenchSession {
public:
    // Selects Japanese and code page 943 with one tokenisation.
    bool Prepare() {
        std::vector<uint8_t> out(4096);
        uint16_t status = Tokenise("\x82\xA0", 943, out);
        if (status != NLP_RC_END && status != NLP_RC_OK) {
            std::fprintf(stderr, "tokenise: status %u\n", status);
            return false;
        }
        nlp::NlpSession* s = nlp::SesLookup(session_);
        return s != nullptr && nlp::JaFindContext(*s, 1, &dict_, &context_) == NLP_RC_OK;
    }

    uint16_t Tokenise(const std::string& text, uint16_t codePage, std::vector<uint8_t>& out) {
        NlpWordRecord record;
        NlpRequest r = OneRecord(NLP_FN_TOKENIZE_FULL, text, record, NLP_FORM_TEXT, out.data(),
                                 static_cast<uint32_t>(out.size()));
        record.kind = 1;
        r.codePage = codePage;
        r.languageId = NLP_LANG_JAPANESE;
        NlpEntry(&r);
        lastChain_ = r.chainId;
        return r.status;
    }

    nlp::JaSegment* Segment(const std::string& sjis, uint16_t* status) {
        nlp::NlpSession* s = nlp::SesLookup(session_);
        return nlp::JaSegmentText(reinterpret_cast<const uint8_t*>(sjis.data()), static_cast<uint32_t>(sjis.size()),
                                  1, &dict_, *context_, *s, status);
    }

    // Walks the chain of the last tokenisation; answers the text tokens.
    uint32_t WalkTokens() const {
        uint32_t n = 0;
        for (uint16_t t = lastChain_; t != 0;) {
            uint16_t kind = 0, next = 0;
            NlpGetTokenType(session_, t, &kind);
            if (kind == NLP_TOK_KIND_TEXT) ++n;
            if (NlpGetNextToken(session_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return n;
    }

private:
    nlp::JaContext* context_ = nullptr;
    uint16_t lastChain_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string dictionary, sentencesPath;
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dictionary" && i + 1 < argc) {
            dictionary = argv[++i];
        } else if (arg == "--sentences" && i + 1 < argc) {
            sentencesPath = argv[++i];
        } else if (arg == "--repeat" && bench::NextNumber(argc, argv, i, repeat)) {
        } else {
            std::fprintf(stderr, "usage: segment_ja --dictionary FILE --sentences FILE [--repeat N]\n");
            return 2;
        }
    }
    std::vector<Sentence> sentences;
    std::ifstream in(sentencesPath);
    uint64_t characters = 0;
    for (std::string line; std::getline(in, line);) {
        Sentence s;
        s.utf8 = line;
        if (!bench::Convert("CP932", "UTF-8", line, &s.sjis) || !bench::Convert("IBM-943", "UTF-8", line, &s.ibm943)) continue;
        if (s.ibm943.size() > 65535) continue;
        for (unsigned char c : line) s.characters += IsUtf8Start(c) ? 1 : 0;
        characters += s.characters;
        sentences.push_back(std::move(s));
    }
    if (sentences.empty()) {
        std::fprintf(stderr, "no sentences in %s\n", sentencesPath.c_str());
        return 1;
    }

    const size_t heapBefore = bench::HeapInUse();
    JaBench engine;
    if (!engine.Open(dictionary) || !engine.Prepare()) return 1;
    const size_t ourMemory = bench::HeapInUse() - heapBefore;

    const size_t mecabBefore = bench::HeapInUse();
    mecab_t* mecab = mecab_new2("-d /var/lib/mecab/dic/ipadic-utf8");
    if (mecab == nullptr) {
        std::fprintf(stderr, "mecab: %s\n", mecab_strerror(nullptr));
        return 1;
    }
    const size_t mecabMemory = bench::HeapInUse() - mecabBefore;

    // Boundaries and agreement, from one pass of each.
    Score score;
    uint64_t failures = 0;
    for (const Sentence& s : sentences) {
        uint16_t status = 0;
        nlp::JaSegment* chain = engine.Segment(s.sjis, &status);
        if (status != NLP_RC_OK) ++failures;
        const uint32_t total = NonBlankUtf8(s.utf8.data(), s.utf8.size());
        Boundaries ours, theirs;
        uint32_t at = 0;
        for (nlp::JaSegment* g = chain; g != nullptr; g = g->next) {
            at += NonBlankSjis(g->text, std::strlen(g->text));
            AddBoundary(ours, at, total);
        }
        nlp::JaFreeSegments(chain);
        for (const mecab_node_t* node = mecab_sparse_tonode(mecab, s.utf8.c_str()); node != nullptr;
             node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
            const size_t end = static_cast<size_t>(node->surface - s.utf8.c_str()) + node->length;
            AddBoundary(theirs, NonBlankUtf8(s.utf8.data(), end), total);
        }
        score.Add(ours, theirs);
    }

    uint64_t segments = 0;
    const double engineSeconds = bench::BestSeconds(repeat, [&] {
        segments = 0;
        for (const Sentence& s : sentences) {
            uint16_t status = 0;
            nlp::JaSegment* chain = engine.Segment(s.sjis, &status);
            for (nlp::JaSegment* g = chain; g != nullptr; g = g->next) ++segments;
            nlp::JaFreeSegments(chain);
        }
        return true;
    });
    std::vector<uint8_t> out(65534);
    uint64_t tokens = 0, refused = 0;
    const double entrySeconds = bench::BestSeconds(repeat, [&] {
        tokens = refused = 0;
        for (const Sentence& s : sentences) {
            const uint16_t status = engine.Tokenise(s.ibm943, 943, out);
            if (status != NLP_RC_END && status != NLP_RC_OK) ++refused;
            tokens += engine.WalkTokens();
        }
        return true;
    });
    uint64_t nodes = 0;
    const double mecabSeconds = bench::BestSeconds(repeat, [&] {
        nodes = 0;
        for (const Sentence& s : sentences) {
            for (const mecab_node_t* node = mecab_sparse_tonode(mecab, s.utf8.c_str()); node != nullptr;
                 node = node->next) {
                ++nodes;
            }
        }
        return true;
    });
    mecab_destroy(mecab);

    const double engineRate = characters / engineSeconds, entryRate = characters / entrySeconds;
    const double mecabRate = characters / mecabSeconds;
    const double precision = score.ours ? static_cast<double>(score.common) / score.ours : 0;
    const double recall = score.theirs ? static_cast<double>(score.common) / score.theirs : 0;
    const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
    std::printf("sentences            %zu (%llu characters)\n", sentences.size(),
                static_cast<unsigned long long>(characters));
    std::printf("JaSegmentText        %12.0f characters/s  (%llu segments; %llu failed)\n", engineRate,
                static_cast<unsigned long long>(segments), static_cast<unsigned long long>(failures));
    std::printf("NlpEntry 0x103 (943) %12.0f characters/s  (%llu text tokens; %llu refused)\n", entryRate,
                static_cast<unsigned long long>(tokens), static_cast<unsigned long long>(refused));
    std::printf("MeCab parseToNode    %12.0f characters/s  (%llu nodes)\n", mecabRate,
                static_cast<unsigned long long>(nodes));
    std::printf("ratios               engine %.2fx, code 0x103 %.2fx of MeCab\n", engineRate / mecabRate,
                entryRate / mecabRate);
    std::printf("boundaries vs MeCab  precision %.4f recall %.4f F1 %.4f (%llu ours, %llu MeCab's)\n", precision,
                recall, f1, static_cast<unsigned long long>(score.ours),
                static_cast<unsigned long long>(score.theirs));
    std::printf("memory               ours %zu heap bytes (dictionary file %zu), MeCab %zu heap bytes (sys.dic %zu, "
                "matrix.bin %zu, mapped)\n",
                ourMemory, bench::FileSize(dictionary), mecabMemory,
                bench::FileSize("/var/lib/mecab/dic/ipadic-utf8/sys.dic"),
                bench::FileSize("/var/lib/mecab/dic/ipadic-utf8/matrix.bin"));
    return 0;
}
