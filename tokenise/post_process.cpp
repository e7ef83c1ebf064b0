// The default token post-processor TokPostProcess, which the tokenisation
// step calls on each finished sentence of a session whose language has no
// CJK post-processor, and TokSetClassProperties, its second pass. The
// language handlers it calls in its first pass are in the handler table
// (tokenise/language_handlers.h); the property codes in tokens/token_properties.h.
#include "tokenise/post_process.h"

#include <algorithm>

#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "tokenise/language_handlers.h"
#include "tokens/token_properties.h"

namespace nlp {

namespace {

constexpr uint8_t kVerifyOn = 1;

// More steps along a sentence than token nodes fit in a pool mean a cycle.
constexpr uint32_t kMaxWalkSteps = kTokPoolLimit / sizeof(TokenNodeLayout) + 1;

// Frees the context's result buffer when TokPostProcess ends.
struct ResultBufferOwner {
    TokHandlerContext& context;
    ~ResultBufferOwner() {
        MemFree(context.resultBuffer);
        context.resultBuffer = nullptr;
        context.resultCapacity = 0;
    }
};

// Calls visit(&slot, node, &untouched) for each text token from *first to
// *last, the slot holding the token and `node` its node where it lies;
// visit may put another token in the slot, from which the walk goes on, and
// clears `untouched` unless it changed nothing. A status other than
// NLP_RC_OK and NLP_RC_NO_MATCH ends the walk with it; past *last, or at the
// end of the chain, the walk answers the last status of visit
// (NLP_RC_NO_MATCH when it made none).
template <typename Visit>
uint16_t WalkSentence(const NlpSession& session, const TokenId* first, const TokenId* last, Visit visit) {
    uint16_t status = NLP_RC_NO_MATCH;
    TokenId current = *first;
    // Each token is resolved once: as the neighbour of the one before it, or
    // again after visit, which may have changed it or put another in its slot.
    const TokView view(session);
    TokenRef node = view.Token(current);
    if (!node) return NLP_RC_BAD_TOKEN;
    for (uint32_t steps = 0; steps < kMaxWalkSteps; ++steps) {
        if (node.kind() == NLP_TOK_KIND_TEXT) {
            bool untouched = true;
            status = visit(&current, node, &untouched);
            if (status != NLP_RC_OK && status != NLP_RC_NO_MATCH) return status;
            if (current == *last) return status;
            if (!untouched && !(node = view.Token(current))) return NLP_RC_BAD_TOKEN;
        } else if (current == *last) {
            return status;
        }
        const TokenId next = node.next();
        if (!(node = view.Token(next))) return NLP_RC_BAD_TOKEN;
        if (node.kind() == NLP_TOK_KIND_END) return status;
        current = next;
    }
    return NLP_RC_BAD_TOKEN;
}

// The class of a character: the class table's for a byte it classes, the
// code page's rule for every other character.
uint16_t CharClass(const NlpSession& session, const uint8_t* classTable, uint32_t code) {
    if (code < 256 && classTable[code] < kClassLeadByte) return classTable[code];
    return ChrClassOf(session, code);
}

uint16_t ReducedClass(uint16_t charClass) {
    return charClass == kClassLower || charClass == kClassUpper || charClass == kClassDigit ? charClass
                                                                                            : kClassOther;
}

// Calls visit(class) for each character of a text while visit answers
// true; false when visit stopped the walk. A character is two bytes in
// UCS-2, in two-byte text and after a lead byte.
template <typename Visit>
bool ForEachCharClassOf(const NlpSession& session, const uint8_t* classTable, bool ucs2, TokenRef piece,
                        Visit visit) {
    const uint8_t* text = piece.text();
    const uint32_t length = piece.length();
    if (text == nullptr) return true;
    const bool wide = ucs2 || (piece.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0;
    for (uint32_t i = 0; i < length;) {
        uint32_t code = text[i];
        const bool pair = i + 1 < length && (wide || IsLeadByteOf(classTable, code));
        if (pair) code = (code << 8) | text[i + 1];
        if (!visit(CharClass(session, classTable, code))) return false;
        i += pair ? 2 : 1;
    }
    return true;
}

// Calls visit(class) for each character of the token's text (a compound
// token: of its text components) in order, while visit answers true. False
// when a component cannot be read.
template <typename Visit>
bool ForEachCharClass(const NlpSession& session, TokenId token, TokenRef node, const uint8_t* classTable, Visit visit) {
    const CodePageSlot* page = session.currentCodePage;
    const bool ucs2 = page != nullptr && page->codePage == NLP_CCSID_UCS2;
    if (!node.compound()) {
        // No component links: the token's own text (a broken property chain
        // reads as no component).
        ForEachCharClassOf(session, classTable, ucs2, node, visit);
        return true;
    }
    const TokView view(session);
    const uint32_t components = TokCountComponents(session, token);
    for (uint32_t n = components == 0 ? 0 : 1; n <= components; ++n) {
        const TokenRef piece = view.Token(components == 0 ? token : TokGetComponent(session, token, n));
        if (!piece) return false;
        if (components != 0 && piece.kind() != NLP_TOK_KIND_TEXT) continue;
        if (!ForEachCharClassOf(session, classTable, ucs2, piece, visit)) return true;
    }
    return true;
}

// Whether every character after the first of a simple token's text is a
// lower-case letter, told from the bytes alone: true only for text of
// single bytes that the class table classes as lower case after a first
// byte that is no lead byte. Any other text (UCS-2, two-byte text, a lead
// byte, a byte of another class) answers false and is read character by
// character, which then decides.
bool OneByteLowerAfterFirst(const NlpSession& session, TokenRef node, const uint8_t* classTable) {
    const CodePageSlot* page = session.currentCodePage;
    if (node.compound() || (node.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0 ||
        (page != nullptr && page->codePage == NLP_CCSID_UCS2)) {
        return false;
    }
    const uint8_t* text = node.text();
    const uint32_t length = node.length();
    if (text == nullptr || length == 0 || IsLeadByteOf(classTable, text[0])) return false;
    for (uint32_t i = 1; i < length; ++i) {
        if (classTable[text[i]] != kClassLower) return false;
    }
    return true;
}

// A first property of the token at `node`, from the node in hand: as
// TokAddPropertyAt adds it, with the head of a token without properties
// (most are) taken in line.
[[gnu::always_inline]] inline uint16_t AddFirst(NlpSession& session, TokenId token, TokenRef node, uint16_t code,
                                                uintptr_t value) {
    if (node.firstProperty() != 0) return TokAddPropertyByWalk(session, token, code, value, kTokAddFirst);
    TokenId id = 0;
    const uint16_t status = TokMakePropertyInLine(session, code, value, &id);
    if (status == NLP_RC_OK) node.setFirstProperty(id);
    return status;
}

// NLP_TPROP_NON_WORD, and the token flag that goes with it.
uint16_t MarkNonWord(NlpSession& session, TokenId token, TokenRef node) {
    uint16_t status = AddFirst(session, token, node, NLP_TPROP_NON_WORD, kTPropFlag);
    if (status != NLP_RC_OK) return status;
    node.setFlags(node.flags() | NLP_TOK_FLAG_NON_WORD);
    return NLP_RC_OK;
}

// The properties of a token of digits: NLP_TPROP_NUMBER, NLP_TPROP_GROUPS and
// the non-word mark, as AddFirst and MarkNonWord add them in turn. A token
// without properties yet (most are) takes the three at its head in line,
// the nodes those calls would take, in the same order.
uint16_t MarkNumber(NlpSession& session, TokenId token, TokenRef node) {
    const TokPropertyValue properties[] = {{NLP_TPROP_NUMBER, kTPropFlag},
                                           {NLP_TPROP_GROUPS, kTPropPlainDigitGroups},
                                           {NLP_TPROP_NON_WORD, kTPropFlag}};
    if (node.firstProperty() != 0) {
        uint16_t status = AddFirst(session, token, node, properties[0].code, properties[0].value);
        if (status == NLP_RC_OK) status = AddFirst(session, token, node, properties[1].code, properties[1].value);
        if (status != NLP_RC_OK) return status;
        return MarkNonWord(session, token, node);
    }
    for (const TokPropertyValue& property : properties) {
        TokenId id = 0;
        const uint16_t status = TokMakePropertyInLine(session, property.code, property.value, &id, node.firstProperty());
        if (status != NLP_RC_OK) return status;
        node.setFirstProperty(id);
    }
    node.setFlags(node.flags() | NLP_TOK_FLAG_NON_WORD);
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokEnsureResultBuffer(TokHandlerContext& context) {
    if (context.resultBuffer != nullptr) return NLP_RC_OK;
    auto* buffer = static_cast<uint8_t*>(MemAlloc(kResultBufferInitial));
    if (buffer == nullptr) return NLP_RC_NO_MEMORY;
    context.resultBuffer = buffer;
    context.resultCapacity = kResultBufferInitial;
    return NLP_RC_OK;
}

uint16_t TokGrowResultBuffer(TokHandlerContext& context) {
    if (context.resultBuffer == nullptr) return TokEnsureResultBuffer(context);
    const uint32_t capacity = static_cast<uint32_t>(context.resultCapacity) + kResultBufferStep;
    if (capacity > kResultBufferLimit) return NLP_RC_BUFFER_TOO_SMALL;
    auto* buffer = static_cast<uint8_t*>(MemRealloc(context.resultBuffer, capacity));
    if (buffer == nullptr) return NLP_RC_NO_MEMORY;
    context.resultBuffer = buffer;
    context.resultCapacity = static_cast<uint16_t>(capacity);
    return NLP_RC_OK;
}

namespace {

// The content classes for which TokSetClassProperties may add properties;
// it answers NLP_RC_NO_MATCH for every other without changing anything.
bool TakesClassProperties(uint16_t contentClass) {
    switch (contentClass) {
        case kClassUpper:
        case kClassUpper | kClassLower:
        case kClassDigit:
        case kClassLower | kClassDigit:
        case kClassUpper | kClassDigit:
        case kClassLower | kClassUpper | kClassDigit:
        case kClassLower | kClassDigit | kClassOther:
        case kClassUpper | kClassDigit | kClassOther:
        case kClassLower | kClassUpper | kClassDigit | kClassOther:
        case kClassOther:
        case kClassDigit | kClassOther:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {

// TokSetClassProperties on the token at `node`, with the class table.
uint16_t SetClassProperties(NlpSession& session, TokenId token, TokenRef node, const uint8_t* classTable) {
    switch (node.contentClass()) {
        case kClassUpper:
            return AddFirst(session, token, node, NLP_TPROP_ALL_CAPITALS, kTPropFlag);

        case kClassUpper | kClassLower: {
            if (OneByteLowerAfterFirst(session, node, classTable)) {
                return AddFirst(session, token, node, NLP_TPROP_CAPITALISED, kTPropFlag);
            }
            bool atFirst = true;
            bool lowerAfterFirst = true;
            if (!ForEachCharClass(session, token, node, classTable, [&](uint16_t charClass) {
                    if (!atFirst && charClass != kClassLower) lowerAfterFirst = false;
                    atFirst = false;
                    return lowerAfterFirst;
                })) {
                return NLP_RC_BAD_TOKEN;
            }
            if (atFirst || !lowerAfterFirst) return NLP_RC_NO_MATCH;
            return AddFirst(session, token, node, NLP_TPROP_CAPITALISED, kTPropFlag);
        }

        case kClassDigit:
            return MarkNumber(session, token, node);

        // Letters with digits, with or without other characters: a non-word
        // only when it begins with a digit or another character.
        case kClassLower | kClassDigit:
        case kClassUpper | kClassDigit:
        case kClassLower | kClassUpper | kClassDigit:
        case kClassLower | kClassDigit | kClassOther:
        case kClassUpper | kClassDigit | kClassOther:
        case kClassLower | kClassUpper | kClassDigit | kClassOther: {
            uint16_t firstClass = 0;
            if (!ForEachCharClass(session, token, node, classTable, [&](uint16_t charClass) {
                    firstClass = ReducedClass(charClass);
                    return false;
                })) {
                return NLP_RC_BAD_TOKEN;
            }
            if (firstClass != kClassDigit && firstClass != kClassOther) return NLP_RC_NO_MATCH;
            return MarkNonWord(session, token, node);
        }

        case kClassOther:
        case kClassDigit | kClassOther:
            return MarkNonWord(session, token, node);

        default:
            return NLP_RC_NO_MATCH;
    }
}

// SetClassProperties, with the most frequent class of those it serves
// (punctuation: commas, full stops) answered in line.
[[gnu::always_inline]] inline uint16_t ClassProperties(NlpSession& session, TokenId token, TokenRef node,
                                                       const uint8_t* classTable) {
    if (node.contentClass() == kClassOther) return MarkNonWord(session, token, node);
    return SetClassProperties(session, token, node, classTable);
}

// The text tokens of a sentence that take class properties, noted in chain
// order by the handlers' walk, so that the walk of the class properties can
// be spared when that list is what it would find: when no handler call of
// the sentence could have changed the chain or a token's content class.
// A sentence of more such tokens than the list holds is walked again.
class ClassPropertyTokens {
public:
    void Note(TokenId token) {
        if (count_ == kCapacity) {
            kept_ = false;
            return;
        }
        ids_[count_++] = token;
    }
    void Drop() { kept_ = false; }
    bool kept() const { return kept_; }
    const TokenId* begin() const { return ids_; }
    const TokenId* end() const { return ids_ + count_; }

private:
    static constexpr uint32_t kCapacity = 256;
    TokenId ids_[kCapacity] = {};
    uint32_t count_ = 0;
    bool kept_ = true;
};

// What moves when a node is taken or freed in either token area.
uint64_t AreaGenerations(const NlpSession& session) { return session.areaA.generation + session.areaB.generation; }

// Whether a handler call left the chain and every content class as they
// were. A handler of the table that answered NLP_RC_NO_MATCH changed
// nothing, nor did the default handler's NLP_RC_NO_HANDLER, as long as no
// node was taken or freed meanwhile; a word of capitals only gets the
// property of a Roman numeral from a handler of the table, which leaves
// both alone. Of a handler a test put in, other than the default handler,
// nothing is taken as known.
bool CallKeptChain(uint16_t answer, bool noneHandler, bool byClass, uint16_t contentClass,
                   bool nodesKept) {
    if (!byClass && !noneHandler) return false;
    if (byClass && contentClass == kClassUpper) return answer == NLP_RC_OK || answer == NLP_RC_NO_MATCH;
    if (!nodesKept) return false;
    return answer == NLP_RC_NO_MATCH || (noneHandler && answer == NLP_RC_NO_HANDLER);
}

// The class properties of the tokens the handlers' walk noted, in order,
// as the walk of the class properties would add them to the same chain.
uint16_t SetNotedClassProperties(NlpSession& session, const ClassPropertyTokens& tokens, const uint8_t* classTable) {
    const TokView view(session);
    for (const TokenId token : tokens) {
        const TokenRef node = view.Token(token);
        if (!node) return NLP_RC_BAD_TOKEN;
        const uint16_t status = ClassProperties(session, token, node, classTable);
        if (status != NLP_RC_OK && status != NLP_RC_NO_MATCH) return status;
    }
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokSetClassProperties(NlpSession& session, TokenId token, const uint8_t* classTable) {
    const TokenRef node = TokView::TokenOf(session, token);
    if (!node) return NLP_RC_BAD_TOKEN;
    if (classTable == nullptr) {
        if (session.currentCodePage == nullptr || session.currentCodePage->classTable == nullptr) {
            return NLP_RC_NOT_AVAILABLE;
        }
        classTable = session.currentCodePage->classTable;
    }
    return SetClassProperties(session, token, node, classTable);
}

uint16_t TokPostProcess(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                        const uint8_t* dictIds) {
    if (first == nullptr || *first == 0) return NLP_RC_NO_FIRST_TOKEN;
    if (last == nullptr || *last == 0) return NLP_RC_NO_LAST_TOKEN;
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || page->classTable == nullptr || page->symbolTable == nullptr ||
        page->toInternal == nullptr || page->fromInternal == nullptr) {
        return NLP_RC_NOT_AVAILABLE;
    }

    TokHandlerContext context{};
    context.classTable = page->classTable;
    context.symbolTable = page->symbolTable;
    context.toInternal = page->toInternal;
    context.fromInternal = page->fromInternal;
    context.dictIds = dictIds;
    context.dictCount = dictIds != nullptr ? std::min<uint16_t>(dictCount, kMaxDicts) : 0;
    context.dictSlots = session.dicts;
    context.verifySwitch = kVerifyOn;
    context.session = &session;
    ResultBufferOwner owner{context};

    const uint32_t row = session.handlerIndex;
    const TokLanguageHandler handler = TokLanguageHandlerAt(row);
    bool defaultHandler = false;
    const bool byClass = TokHandlerDispatchesOnClass(row);
    const bool noneHandler = handler == TokHandleNone;
    ClassPropertyTokens noted;
    uint16_t status = WalkSentence(session, first, last, [&](TokenId* current, TokenRef node, bool* untouched) {
        const uint16_t contentClass = node.contentClass();
        if (TakesClassProperties(contentClass)) noted.Note(*current);
        // Most words are of a class the handler does nothing for: they are
        // answered without it.
        if (byClass && !TokIsHandledClass(contentClass)) return static_cast<uint16_t>(NLP_RC_NO_MATCH);
        // So are most punctuation tokens (commas, full stops), which none
        // of those handlers' joiners takes; the test runs under the guard
        // the handlers run it under.
        if (byClass && node.contentClass() == kClassOther) {
            bool mayJoin = true;
            const uint16_t tested = GuardCall([&]() -> uint16_t {
                mayJoin = TokPunctuationMayJoin(session, node, *current, *last);
                return NLP_RC_OK;
            });
            if (tested != NLP_RC_OK) return tested;
            if (!mayJoin) return static_cast<uint16_t>(NLP_RC_NO_MATCH);
        }
        *untouched = false;
        const uint64_t generations = AreaGenerations(session);
        uint16_t answer = handler(current, first, last, row, context, session);
        if (!CallKeptChain(answer, noneHandler, byClass, contentClass, AreaGenerations(session) == generations)) {
            noted.Drop();
        }
        if (answer != NLP_RC_NO_HANDLER) return answer;
        defaultHandler = true;
        return static_cast<uint16_t>(NLP_RC_OK);
    });
    if (status != NLP_RC_OK && status != NLP_RC_NO_MATCH) return status;

    if (noted.kept()) {
        status = SetNotedClassProperties(session, noted, context.classTable);
        if (status != NLP_RC_OK) return status;
        return defaultHandler ? NLP_RC_NO_HANDLER : NLP_RC_OK;
    }
    status = WalkSentence(session, first, last, [&](TokenId* current, TokenRef node, bool* untouched) {
        // Most words (lower-case letters) take no class property: they are
        // answered from the node the walk holds.
        if (!TakesClassProperties(node.contentClass())) return static_cast<uint16_t>(NLP_RC_NO_MATCH);
        *untouched = false;
        return ClassProperties(session, *current, node, context.classTable);
    });
    if (status != NLP_RC_OK && status != NLP_RC_NO_MATCH) return status;
    return defaultHandler ? NLP_RC_NO_HANDLER : NLP_RC_OK;
}

}  // namespace nlp
