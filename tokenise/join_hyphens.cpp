// The hyphen joiners of the language handlers (tokenise/language_handlers.cpp):
// a word, hyphens and words (across line ends) become one token. The
// dictionary joiner TokJoinHyphenated asks the listed dictionaries
// (verification, engine operation 8) whether a hyphen at a line end belongs
// to the word, and for some languages rebuilds the spelling of a word
// hyphenated at a line end (dehyphenation, engine operation 11); the plain
// joiner TokJoinHyphenatedPlain decides without dictionaries.
#include <algorithm>
#include <cstring>
#include <new>

#include "base/error.h"
#include "base/session.h"
#include "base/test_hooks.h"
#include "dict/word_engine.h"
#include "tokenise/language_handlers.h"
#include "tokenise/post_process.h"
#include "tokenise/recognisers.h"
#include "tokens/token_properties.h"

namespace nlp {

namespace {

constexpr TokWordOps kBuiltInOps{WrdOpVerify, WrdOpDehyphenate};
NLP_TEST_WRITABLE TokWordOps gOps = kBuiltInOps;

// Marks of TokCheckFinalMark (tokens/token_store.h).
constexpr uint8_t kMarkHyphen = '!';
constexpr uint8_t kMarkHyphenAtLineEnd = 17;

// Where a plain join finds the links it walked broken.
constexpr ErrorSite kPlainJoinBroken{1, "qomzx30a"};

// Languages whose line-end spellings the dictionaries rebuild.
constexpr uint16_t kDehyphenatingLanguages[] = {NLP_LANG_NORWEGIAN_BOKMAL, NLP_LANG_NORWEGIAN_NYNORSK,
                                                NLP_LANG_CATALAN,          NLP_LANG_GERMAN,
                                                NLP_LANG_SWISS_GERMAN,     NLP_LANG_SWEDISH};

bool Continues(uint16_t status) { return status == NLP_RC_OK || status == NLP_RC_NO_MATCH; }

uint8_t Mark(const NlpSession& session, TokenId token, TokenId end) {
    uint8_t mark = 0;
    TokCheckFinalMark(session, token, end, nullptr, &mark);
    return mark;
}

bool IsSoft(uint8_t mark) { return mark == kMarkHyphen || mark == kMarkHyphenAtLineEnd; }

uint16_t KindOf(const NlpSession& session, TokenId token) {
    TokenNode node;
    return TokLoad(session, token, &node) ? node.kind : 0;
}

// The scan both joiners make: visits the tokens from `from` on (at most
// 4096) until `visit` answers false or the token at *last was visited.
// `visit` gets each token and its node and may move the token on (a handler
// that split it) or move *last.
constexpr uint32_t kMaxScanSteps = 4096;
template <typename Visit>
void ScanJoin(const NlpSession& session, TokenId from, const TokenId* last, Visit visit) {
    TokenId token = from;
    for (uint32_t steps = 0; token != 0 && steps < kMaxScanSteps; ++steps) {
        TokenNode node;
        if (!TokLoad(session, token, &node)) break;
        if (!visit(token, node)) break;
        if (token == *last) break;
        token = TokChainNext(session, token);
    }
}

// One hyphen of a walk.
struct Hyphen {
    TokenId token = 0;
    bool soft = false;
    bool lineEnd = false;    // a hyphen-minus before a line end
    bool uncertain = false;  // one the dictionaries decide
};

// The request NlpEntry would hand the word operation for this list.
NlpRequest WordRequest(const TokHandlerContext& context, NlpSession& session, uint16_t function,
                       std::vector<NlpWordRecord>& records) {
    NlpRequest request{};
    request.handle = session.handle;
    request.function = function;
    request.inputForm = NLP_FORM_WORD_LIST;
    request.languageId = session.languageId;
    request.codePage = static_cast<uint16_t>(session.currentCodePage != nullptr ? session.currentCodePage->codePage : 0);
    request.dictCount = std::min<uint16_t>(context.dictCount, sizeof request.dicts);
    if (context.dictIds != nullptr && request.dictCount != 0) {
        std::memcpy(request.dicts, context.dictIds, request.dictCount);
    }
    request.wordCount = static_cast<uint16_t>(records.size());
    request.words = records.data();
    return request;
}

}  // namespace

#ifdef NLP_TEST_HOOKS
void TokSetWordOpsForTest(const TokWordOps& ops) { gOps = ops; }
void TokResetWordOpsForTest() { gOps = kBuiltInOps; }
#endif

uint16_t TokVerifyParts(TokHandlerContext& context, NlpSession& session, std::vector<NlpWordRecord>& records) {
    for (NlpWordRecord& record : records) record.status = 0;
    NlpRequest request = WordRequest(context, session, NLP_FN_VERIFY, records);
    request.verifySwitch = context.verifySwitch;
    uint16_t status = gOps.verify(session, request, NLP_FORM_WORD_LIST);
    return status == NLP_RC_NOT_FOUND || status == NLP_RC_PARTIAL ? static_cast<uint16_t>(NLP_RC_OK) : status;
}

uint16_t TokDehyphenateParts(TokHandlerContext& context, NlpSession& session, std::vector<NlpWordRecord>& records,
                             std::vector<uint8_t>* word) {
    word->clear();
    if (TokEnsureResultBuffer(context) != NLP_RC_OK) return NLP_RC_LOAD_NO_MEMORY;
    for (;;) {
        NlpRequest request = WordRequest(context, session, NLP_FN_DEHYPHENATE, records);
        request.output = context.resultBuffer;
        request.outputSize = context.resultCapacity;
        std::memset(context.resultBuffer, 0, context.resultCapacity);
        const uint16_t status = gOps.dehyphenate(session, request);
        if (status == NLP_RC_FULL) {
            const uint16_t grown = TokGrowResultBuffer(context);
            if (grown == NLP_RC_NO_MEMORY) return NLP_RC_LOAD_NO_MEMORY;
            if (grown != NLP_RC_OK) return NLP_RC_FULL;   // at its limit: the texts stand
            continue;
        }
        if (status != NLP_RC_SPELLING_CHANGED) return status;
        // The result record: a zero byte, the word's length, its text.
        const uint32_t length = context.resultBuffer[1];
        if (length + 2u > context.resultCapacity) return NLP_RC_NO_MATCH;
        word->assign(context.resultBuffer + 2, context.resultBuffer + 2 + length);
        return status;
    }
}

namespace {

// Sets the hyphen after a part kept (its own byte) or dropped (the soft hyphen).
void SetHyphen(NlpWordRecord& record, bool keep, uint8_t hyphenByte, uint8_t softByte) {
    record.groupFlags = keep ? kPartKeptHyphen : kPartDroppedHyphen;
    record.following = keep ? hyphenByte : softByte;
}

// One word record per word of a walk, with what stands after it: the
// hyphen's last byte where the hyphen is kept, the soft hyphen where it is
// dropped (soft and uncertain hyphens). *hyphenByte gets each hyphen's last
// byte, *hyphenBytes the text of the first hyphen that is not soft.
uint16_t WordRecords(NlpSession& session, const TokHandlerContext& context, const std::pmr::vector<TokenId>& words,
                     const std::pmr::vector<Hyphen>& hyphens, std::vector<NlpWordRecord>* records,
                     std::vector<uint8_t>* hyphenByte, std::vector<uint8_t>* hyphenBytes) {
    try {
        records->resize(words.size());
    } catch (const std::bad_alloc&) {
        return NLP_RC_LOAD_NO_MEMORY;
    }
    hyphenByte->assign(hyphens.size(), 0);
    const uint8_t softByte = context.fromInternal[kSymSoftHyphen];
    for (size_t i = 0; i < words.size(); ++i) {
        const uint8_t* text = nullptr;
        uint32_t length = 0;
        uint16_t status = TokGetText(session, words[i], &text, &length, 0);
        if (status != NLP_RC_OK) return status;
        NlpWordRecord& record = (*records)[i];
        record.text = reinterpret_cast<const char*>(text);
        record.length = static_cast<uint16_t>(length);
        record.kind = 1;
        if (i + 1 == words.size()) {
            record.groupFlags = kPartLast;
            record.following = context.fromInternal[kSymLetterZero];
            continue;
        }
        const Hyphen& hyphen = hyphens[i];
        TokText h;
        if (!TokReadChars(session, hyphen.token, &h) || h.bytes.empty()) return NLP_RC_BAD_TOKEN;
        (*hyphenByte)[i] = h.bytes.back();
        if (!hyphen.soft && hyphenBytes->empty()) hyphenBytes->assign(h.bytes.begin(), h.bytes.end());
        SetHyphen(record, !(hyphen.soft || hyphen.uncertain), (*hyphenByte)[i], softByte);
    }
    return NLP_RC_OK;
}

// The verification of the uncertain hyphens (those before a line end), each
// dropped at first: after each verification of the parts, the hyphens whose
// two neighbours are known words keep their setting; the others (at most
// kMaxTriedHyphens of them, those beyond are kept) go through the settings
// of a counter until none is open or every setting was tried, and those
// still open are kept. Answers NLP_RC_OK or the verification's failure.
uint16_t VerifyUncertainHyphens(TokHandlerContext& context, NlpSession& session, const std::pmr::vector<Hyphen>& hyphens,
                                const std::vector<uint8_t>& hyphenByte, uint8_t softByte,
                                std::vector<NlpWordRecord>& records) {
    auto set = [&](size_t i, bool keep) { SetHyphen(records[i], keep, hyphenByte[i], softByte); };
    std::vector<size_t> open;
    for (size_t i = 0; i < hyphens.size(); ++i) {
        if (hyphens[i].uncertain) open.push_back(i);
    }
    // Settles the open hyphens whose neighbours both are known words;
    // true when one was.
    auto settle = [&]() {
        const size_t before = open.size();
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](size_t i) {
                                      return records[i].status == NLP_RC_OK && records[i + 1].status == NLP_RC_OK;
                                  }),
                   open.end());
        return open.size() != before;
    };
    uint16_t status = TokVerifyParts(context, session, records);
    if (status != NLP_RC_OK) return status;
    settle();
    // Beyond the hyphens whose settings are tried, every one is kept.
    while (open.size() > kMaxTriedHyphens) {
        set(open.back(), true);
        open.pop_back();
    }
    uint32_t setting = 1;
    while (!open.empty() && setting < (1u << open.size()) - 1) {
        for (size_t j = 0; j < open.size(); ++j) set(open[j], (setting >> j) & 1u);
        status = TokVerifyParts(context, session, records);
        if (status != NLP_RC_OK) return status;
        const uint32_t tried = setting;
        setting = settle() ? (tried == 1 ? 2 : 1) : setting + 1;
    }
    for (size_t i : open) set(i, true);
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokJoinHyphenated(const TokHandlerCall& call, TokenId previous, TokenId next) {
    NlpSession& session = *call.session;
    TokHandlerContext& context = *call.context;
    const TokenId t = *call.current;
    TokenNode p;
    if (previous == 0 || next == 0 || !TokLoad(session, previous, &p)) return NLP_RC_NO_MATCH;
    if (p.trailingBlanks != 0 || p.contentClass == kChOther) return NLP_RC_NO_MATCH;
    // The walk's first hyphen is t: its mark is read once.
    const uint8_t firstMark = Mark(session, t, *call.last);
    if (firstMark == 0) return NLP_RC_NO_MATCH;
    if (TokHasProperty(session, previous, NLP_TPROP_CONTRACTION) || TokChainPrev(session, t) != previous) {
        return NLP_RC_NO_MATCH;
    }

    // The walk: hyphen, word, hyphen, word ... within the sentence.
    TokScratch<512> scratch;
    std::pmr::vector<TokenId> words({previous}, scratch.resource());
    std::pmr::vector<Hyphen> hyphens(scratch.resource());
    bool expectHyphen = true;
    bool stopped = false;  // the walk ends the joiner with stopStatus
    uint16_t stopStatus = NLP_RC_NO_MATCH;
    auto finish = [&](uint16_t status) {
        stopped = true;
        stopStatus = status;
        return false;
    };
    ScanJoin(session, t, call.last, [&](TokenId& token, TokenNode& node) {
        if (expectHyphen) {
            if (node.kind != NLP_TOK_KIND_TEXT || node.contentClass != kChOther) return false;
            const uint8_t mark = token == t && hyphens.empty() ? firstMark : Mark(session, token, *call.last);
            if (mark == 0) {
                TokText stop;
                if (TokReadChars(session, token, &stop) && stop.chars.size() == 1 && stop.Symbol(0) == kSymFullStop) {
                    TokFreeProperties(session, token, NLP_TPROP_ABBREVIATION, true);
                }
                return false;
            }
            const bool soft = IsSoft(mark);
            const bool lineEnd = !soft && token != *call.last && KindOf(session, TokChainNext(session, token)) == NLP_TOK_KIND_LINE_END;
            hyphens.push_back(Hyphen{token, soft, lineEnd, false});
            expectHyphen = false;
        } else if (node.kind == NLP_TOK_KIND_LINE_END) {
            Hyphen& hyphen = hyphens.back();
            if (!hyphen.soft) {
                hyphen.lineEnd = true;
                hyphen.uncertain = true;
            }
        } else if (node.kind == NLP_TOK_KIND_TEXT && node.contentClass != kChOther) {
            bool contractionSplit = false;
            if ((node.contentClass & kChOther) != 0) {
                const bool wasLast = token == *call.last;
                const TokenId before = token;
                uint16_t status = call.RunHandler(&token);
                if (!Continues(status)) return finish(status);
                if (wasLast) *call.last = token;
                // An elision split keeps the elided part in the old token;
                // a split contraction hands back its suffix, which stays a
                // token of its own after the word.
                if (TokHasProperty(session, before, NLP_TPROP_ELISION)) return finish(NLP_RC_NO_MATCH);
                if (token != before && TokHasProperty(session, token, NLP_TPROP_CONTRACTION)) {
                    token = before;
                    contractionSplit = true;
                }
                if (TokHasProperty(session, token, NLP_TPROP_NUMBER)) {
                    // Two numbers joined by a hyphen: a range.
                    TokStripProperties(session, token);
                    TokPropertyLog log(session, previous);
                    status = p.contentClass == kChDigit ? log.AddIfAbsent(NLP_TPROP_NUMBER, kTPropFlag) : NLP_RC_OK;
                    if (status == NLP_RC_OK) status = log.AddIfAbsent(NLP_TPROP_RANGE, kTPropFlag);
                    if (status != NLP_RC_OK) return finish(status);
                }
                if (!TokLoad(session, token, &node)) return false;
            }
            if (contractionSplit) {
                words.push_back(token);
                return false;
            }
            words.push_back(token);
            if (node.trailingBlanks != 0) return false;
            expectHyphen = true;
        } else {
            return false;
        }
        return true;
    });
    if (stopped) return stopStatus;
    if (!expectHyphen && hyphens.size() == words.size()) hyphens.pop_back();
    if (words.size() < 2) return NLP_RC_NO_MATCH;

    const bool withDictionaries = context.dictCount != 0 && context.dictIds != nullptr;
    bool anyUncertain = false, anySoft = false, anyLineEnd = false;
    for (Hyphen& hyphen : hyphens) {
        if (!withDictionaries) hyphen.uncertain = false;
        anyUncertain |= hyphen.uncertain;
        anySoft |= hyphen.soft;
        anyLineEnd |= hyphen.lineEnd;
    }

    TokenId joined = 0;
    if (!anyUncertain && !anySoft && !anyLineEnd) {
        uint16_t status = TokJoinRange(session, previous, words.back(), &joined, call.last);
        if (status != NLP_RC_OK) return status;
        *call.current = joined;
        status = TokSetLastPartAfterHyphen(session, joined);
        return status == NLP_RC_OK ? static_cast<uint16_t>(NLP_RC_OK) : status;
    }

    std::vector<NlpWordRecord> records;
    std::vector<uint8_t> hyphenByte;
    std::vector<uint8_t> hyphenBytes;
    const uint8_t softByte = context.fromInternal[kSymSoftHyphen];
    uint16_t status = WordRecords(session, context, words, hyphens, &records, &hyphenByte, &hyphenBytes);
    if (status != NLP_RC_OK) return status;
    if (anyUncertain) {
        status = VerifyUncertainHyphens(context, session, hyphens, hyphenByte, softByte, records);
        if (status != NLP_RC_OK) return status;
    }

    std::vector<TokPart> parts;
    bool anyDropped = false;
    for (const NlpWordRecord& record : records) {
        parts.push_back(TokPart{reinterpret_cast<const uint8_t*>(record.text), record.length, record.groupFlags,
                                record.following});
        anyDropped |= record.groupFlags == kPartDroppedHyphen;
    }
    status = TokJoinRange(session, previous, words.back(), &joined, call.last);
    if (status != NLP_RC_OK) return status;
    *call.current = joined;
    if (anyLineEnd || anyDropped) {
        const uint16_t language = TokLanguageIdAt(call.row);
        const bool rebuild = std::find(std::begin(kDehyphenatingLanguages), std::end(kDehyphenatingLanguages),
                                       language) != std::end(kDehyphenatingLanguages);
        status = rebuild ? TokSetDehyphenatedText(context, session, joined, parts, hyphenBytes)
                         : TokSetJoinedText(session, joined, parts, hyphenBytes);
    } else {
        status = TokSetLastPartAfterHyphen(session, joined);
    }
    return status;
}

uint16_t TokJoinHyphenatedPlain(const TokHandlerCall& call, TokenId previous) {
    NlpSession& session = *call.session;
    const TokenId t = *call.current;
    if (Mark(session, t, *call.last) == 0) return NLP_RC_NO_MATCH;
    TokenNode p;
    if (previous == 0 || !TokLoad(session, previous, &p) || p.contentClass == kChOther) return NLP_RC_NO_MATCH;

    // What joins word i to word i + 1.
    struct Link {
        TokenId hyphen = 0;
        bool lineEnd = false;
        bool repeated = false;
    };
    enum class Item { Word, Hyphen, LineEnd };
    std::vector<TokenId> words{previous};
    std::vector<Link> links;
    Link pending;
    Item last = Item::Word;
    if (p.trailingBlanks == 0 && previous != *call.last) {
        ScanJoin(session, TokChainNext(session, previous), call.last, [&](TokenId& token, const TokenNode& node) {
            const bool text = node.kind == NLP_TOK_KIND_TEXT;
            if (text && node.contentClass == kChOther) {
                const uint8_t mark = Mark(session, token, *call.last);
                if (mark == 0) return false;
                if (last == Item::Word) {
                    pending = Link{token, false, false};
                } else if (last == Item::LineEnd && pending.hyphen != 0 && !pending.repeated && !IsSoft(mark)) {
                    pending.repeated = true;
                } else {
                    return false;
                }
                last = Item::Hyphen;
            } else if (node.kind == NLP_TOK_KIND_LINE_END) {
                if (last == Item::Word) return false;
                pending.lineEnd = true;
                last = Item::LineEnd;
            } else if (text) {
                if (last == Item::Word) return false;
                words.push_back(token);
                links.push_back(pending);
                pending = Link{};
                last = Item::Word;
                if (node.trailingBlanks != 0) return false;
            } else {
                return false;
            }
            return true;
        });
    }
    if (words.size() < 2) return NLP_RC_NO_MATCH;

    // Two numbers make the first word a range.
    std::vector<TokenNode> nodes(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        if (!TokLoad(session, words[i], &nodes[i])) return NLP_RC_BAD_TOKEN;
    }
    constexpr uint16_t kDigitsWithOther = kChDigit | kChOther;
    for (size_t i = 1; i < words.size(); ++i) {
        const uint16_t before = nodes[i - 1].contentClass;
        if (nodes[i].contentClass == kDigitsWithOther && (before == kChDigit || before == kDigitsWithOther)) {
            TokPropertyLog log(session, previous);
            uint16_t status = log.AddIfAbsent(NLP_TPROP_NUMBER, kTPropFlag);
            if (status == NLP_RC_OK) status = log.AddIfAbsent(NLP_TPROP_RANGE, kTPropFlag);
            if (status != NLP_RC_OK) return status;
            break;
        }
    }

    // The spelling: a hyphen on the same line stays; one at a line end goes,
    // unless it is repeated at the start of the next line.
    std::vector<TokPart> parts;
    std::vector<uint8_t> hyphenBytes;
    bool crossed = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const uint8_t* text = nullptr;
        uint32_t length = 0;
        uint16_t status = TokGetText(session, words[i], &text, &length, 0);
        if (status != NLP_RC_OK) return status;
        uint8_t flags = kPartLast;
        if (i < links.size()) {
            const Link& link = links[i];
            crossed |= link.lineEnd;
            flags = !link.lineEnd || link.repeated ? kPartKeptHyphen : kPartDroppedHyphen;
            TokText h;
            if (hyphenBytes.empty() && TokReadChars(session, link.hyphen, &h)) hyphenBytes.assign(h.bytes.begin(), h.bytes.end());
        }
        parts.push_back(TokPart{text, static_cast<uint16_t>(length), flags, 0});
    }
    TokenId joined = 0;
    uint16_t status = TokJoinRange(session, previous, words.back(), &joined, call.last);
    if (status == NLP_RC_FULL) return status;
    if (status != NLP_RC_OK) return ErrInternal(session, kPlainJoinBroken);   // the walk's links did not hold
    *call.current = joined;
    return TokSetJoinedText(session, joined, parts, hyphenBytes, crossed);
}

}  // namespace nlp
