// Lattice segmentation of Japanese strings (japanese.h): word candidates
// from the listed dictionaries, the cheapest path over the automaton's
// class transitions, trie patterns and empty arcs, character-type runs when
// no path exists, and the result chain of segments. Module qomzcj0a.
#include <cstring>

#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_services.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "nlp.h"
#include "segment/japanese.h"
#include "text/lead_bytes.h"

namespace nlp {

namespace {

constexpr ErrorSite kStringTooLong{1821, "qomzcj0a"};
constexpr ErrorSite kLeadWithoutTrail{2118, "qomzcj0a"};
constexpr ErrorSite kPoolFull{2426, "qomzcj0a"};
constexpr ErrorSite kNodeTooLong{2433, "qomzcj0a"};

uint32_t Add(uint32_t a, uint64_t b) {
    const uint64_t sum = a + b;
    return sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
}

uint32_t* Column(JaContext& c, uint32_t position) {
    return c.columns + static_cast<size_t>(position % kJaColumns) * (c.stateCount + 1);
}

void ClearColumn(JaContext& c, uint32_t position) {
    std::memset(Column(c, position), 0xFF, sizeof(uint32_t) * (c.stateCount + 1));
}

uint32_t NodeCost(uint32_t length, uint8_t wordClass) {
    if (wordClass == kJaClassRun) return 2000 * length + (length == 1 ? 3000 : 0);
    if (length == 1 && (wordClass == kJaClassSymbol || wordClass == kJaClassAlphanumeric ||
                        (wordClass >= 34 && wordClass <= 39))) {
        return 1000;
    }
    return 0;
}

// The stem service's lattice: the node starts at the character being
// probed (its byte position is not a character position after one-byte
// characters).
struct Probe {
    JaContext* context = nullptr;
    uint32_t start = 0;
};

uint16_t AddStemNode(void* pool, uint32_t, uint32_t length, uint32_t category, NlpSession& session) {
    auto* probe = static_cast<Probe*>(pool);
    return JaAddNode(*probe->context, probe->start, length, category, session);
}

bool IsJapaneseWordList(const DictSlot& slot) {
    return (slot.open & kSlotOpen) != 0 && slot.languageId == NLP_LANG_JAPANESE &&
           (slot.kind == NLP_DICT_KIND_DIC || slot.kind == NLP_DICT_KIND_ADD || slot.kind == NLP_DICT_KIND_ADB);
}

uint16_t ProbePosition(JaContext& c, const uint8_t* text, const uint32_t* starts, uint32_t k, uint16_t dictCount,
                       const uint8_t* dictIds, NlpSession& session) {
    if (c.text[k] < 0x100) return NLP_RC_OK;
    // The run asked about ends where the stem service's key would end: a
    // longer run finds no word at all.
    constexpr uint32_t kKeyBytes = ((kNibbleKeyLimit - 1) / 2) & ~1u;
    constexpr uint32_t kRunBytes = kJaProbeBytes < kKeyBytes ? kJaProbeBytes : kKeyBytes;
    uint32_t end = k, bytes = 0;
    while (end < c.length && c.text[end] >= 0x100 && bytes < kRunBytes) {
        bytes += 2;
        ++end;
    }
    Probe probe{&c, k};
    for (uint16_t d = 0; d < dictCount; ++d) {
        const uint8_t handle = dictIds[d];
        if (handle == 0 || handle > kMaxDicts || !IsJapaneseWordList(session.dicts[handle - 1])) continue;
        const uint16_t status =
            AnaAddStemArcs(session, handle, text, starts[k], starts[k] + bytes, AnaLattice{AddStemNode, &probe});
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

uint16_t AddCharTypeRuns(JaContext& c, NlpSession& session) {
    for (uint32_t k = 0; k < c.length; ++k) {
        const uint8_t type = JaCharType(c.text[k]);
        uint16_t status;
        if (type != 6) {
            uint32_t run = 1;
            while (k + run < c.length && run < kJaColumns - 1 && JaCharType(c.text[k + run]) == type) ++run;
            const bool alphanumeric = type == 7 || type == 8 || type == 9 || type == 10;
            status = JaAddNode(c, k, run, alphanumeric ? kJaClassAlphanumeric : kJaClassRun, session);
        } else {
            status = JaAddNode(c, k, 1, kJaClassOther, session);
            if (status == NLP_RC_OK) status = JaAddNode(c, k, 1, kJaClassSymbol, session);
        }
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

// Keeps the cheapest way into (position, state); the first of equal costs
// stays.
uint16_t Relax(JaContext& c, uint32_t state, uint32_t position, uint32_t cost, uint32_t back, uint32_t output) {
    uint32_t* column = Column(c, position);
    const uint32_t existing = column[state];
    if (existing != kJaEnd) {
        JaCell& cell = c.cells[existing];
        if (cost < cell.cost) {
            cell.cost = cost;
            cell.back = back;
            cell.output = output;
        }
        return NLP_RC_OK;
    }
    if (c.cellCount == c.cellCapacity) {
        const uint32_t capacity = c.cellCapacity * 2;
        auto* cells = static_cast<JaCell*>(MemRealloc(c.cells, sizeof(JaCell) * capacity));
        if (cells == nullptr) return NLP_RC_NO_MEMORY;
        c.cells = cells;
        c.cellCapacity = capacity;
    }
    c.cells[c.cellCount] = JaCell{static_cast<uint16_t>(position), static_cast<uint16_t>(state), cost, back, output};
    column[state] = c.cellCount++;
    return NLP_RC_OK;
}

uint32_t FindChild(const JaContext& c, uint32_t node, uint16_t character) {
    const JaTrieNode& n = c.trieNodes[node];
    uint32_t low = 0, high = n.childCount;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const JaTrieChild& child = c.trieChildren[n.firstChild + mid];
        if (child.character == character) return child.node;
        if (child.character < character) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return kJaEnd;
}

uint16_t DictArcs(JaContext& c, uint32_t i) {
    for (uint32_t n = c.nodeHeads[i]; n != kJaEnd; n = c.nodes[n].next) {
        const JaLatticeNode node = c.nodes[n];
        if (node.wordClass == 0 || node.wordClass > c.classCount || node.length > i) continue;
        const uint32_t* from = Column(c, i - node.length);
        for (uint32_t t = c.classFirst[node.wordClass]; t != kJaEnd; t = c.transitions[t].next) {
            const JaTransition& x = c.transitions[t];
            const uint32_t cell = from[x.from];
            if (cell == kJaEnd) continue;
            const uint16_t status =
                Relax(c, x.to, i, Add(Add(x.cost, c.cells[cell].cost), node.cost), cell, x.output);
            if (status != NLP_RC_OK) return status;
        }
    }
    if (c.trieNodeCount == 0) return NLP_RC_OK;
    const uint16_t character = c.text[i - 1];
    uint32_t node = c.trieNode;
    for (;;) {
        const uint32_t child = FindChild(c, node, character);
        if (child != kJaEnd) {
            node = child;
            break;
        }
        if (node == 0) break;
        node = c.trieNodes[node].failure;
    }
    c.trieNode = node;
    for (uint32_t m = node; m != 0; m = c.trieNodes[m].failure) {
        const JaTrieNode& n = c.trieNodes[m];
        if (n.depth > i) continue;
        const uint32_t* from = Column(c, i - n.depth);
        for (uint32_t a = 0; a < n.arcCount; ++a) {
            const JaTrieArc& arc = c.trieArcs[n.firstArc + a];
            const uint32_t cell = from[arc.from];
            if (cell == kJaEnd) continue;
            const uint16_t status = Relax(c, arc.to, i, Add(arc.cost, c.cells[cell].cost), cell, arc.output);
            if (status != NLP_RC_OK) return status;
        }
    }
    return NLP_RC_OK;
}

uint16_t EmptyArcs(JaContext& c, uint32_t i) {
    for (uint32_t k = c.cellStart[i]; k < c.cellCount; ++k) {
        const JaStateArcs arcs = c.states[c.cells[k].state];
        for (uint32_t e = 0; e < arcs.count; ++e) {
            const JaEmptyArc& arc = c.emptyArcs[arcs.first + e];
            const uint16_t status = Relax(c, arc.to, i, Add(c.cells[k].cost, arc.cost), k, arc.output);
            if (status != NLP_RC_OK) return status;
        }
    }
    return NLP_RC_OK;
}

char* Copy(const char* text, size_t length) {
    auto* copy = static_cast<char*>(MemAlloc(length + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

uint16_t ReadNumber(const char* text) {
    uint32_t value = 0;
    for (; text != nullptr && *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint32_t>(*text - '0');
        if (value > UINT16_MAX) value = UINT16_MAX;
    }
    return static_cast<uint16_t>(value);
}

uint16_t Flush(JaContext& c) {
    c.finalSeen = false;
    if (c.pendingLength == 0 || c.pendingName == nullptr) return NLP_RC_OK;
    auto* segment = static_cast<JaSegment*>(MemCalloc(1, sizeof(JaSegment)));
    if (segment == nullptr) return NLP_RC_NO_MEMORY;
    segment->text = Copy(c.pendingText, c.pendingLength);
    segment->name = Copy(c.pendingName, std::strlen(c.pendingName));
    if (segment->text == nullptr || segment->name == nullptr) {
        JaFreeSegments(segment);
        return NLP_RC_NO_MEMORY;
    }
    segment->number = ReadNumber(c.pendingNumber);
    segment->flag = c.pendingFlag;
    if (c.tail != nullptr) {
        c.tail->next = segment;
    } else {
        c.head = segment;
    }
    c.tail = segment;
    c.pendingLength = 0;
    c.pendingName = nullptr;
    c.pendingNumber = nullptr;
    c.pendingFlag = 0;
    return NLP_RC_OK;
}

// Hands the characters from `from` to `to` (none: the text ".") with an
// output to the pending segment.
uint16_t Emit(JaContext& c, uint32_t from, uint32_t to, uint32_t output) {
    const char* name1 = output < kJaOutputCodes ? c.names1[output] : nullptr;
    const char* name2 = output < kJaOutputCodes ? c.names2[output] : nullptr;
    const uint8_t cls = output < kJaOutputCodes ? c.classChars[output] : 0;
    if (name1 != nullptr || cls == '*') {
        const uint16_t status = Flush(c);
        if (status != NLP_RC_OK) return status;
    }
    for (uint32_t k = from; k < to; ++k) {
        const uint16_t code = c.text[k];
        if (code >= 0x100 && c.pendingLength + 2 <= kJaMaxBytes) {
            c.pendingText[c.pendingLength++] = static_cast<char>(code >> 8);
            c.pendingText[c.pendingLength++] = static_cast<char>(code & 0xFF);
        } else if (code < 0x100 && c.pendingLength + 1 <= kJaMaxBytes) {
            c.pendingText[c.pendingLength++] = static_cast<char>(code);
        }
    }
    if (name1 != nullptr) c.pendingName = name1;
    if (name2 != nullptr) c.pendingNumber = name2;
    if (cls == '*') c.pendingFlag = 1;
    return NLP_RC_OK;
}

// Traces the path into `last` back to the initial cell, then emits its
// cells from the first to the last.
uint16_t Backtrack(JaContext& c, uint32_t last) {
    uint32_t* path = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * (c.cellCount + 1)));
    if (path == nullptr) return NLP_RC_NO_MEMORY;
    uint32_t count = 0;
    for (uint32_t k = last; k != kJaEnd && count <= c.cellCount; k = c.cells[k].back) path[count++] = k;
    uint16_t status = NLP_RC_OK;
    // path[count - 1] is the initial cell.
    for (uint32_t j = count - 1; j-- > 0 && status == NLP_RC_OK;) {
        const JaCell& cell = c.cells[path[j]];
        const JaCell& before = c.cells[path[j + 1]];
        status = Emit(c, before.position, cell.position, cell.output);
        if (status == NLP_RC_OK && c.finalFlags[cell.state] != 0) {
            c.finalSeen = true;
            status = Flush(c);
        }
        ++c.segmentCount;
    }
    MemFree(path);
    return status;
}

// The cheapest path over the lattice: true when one reaches the final
// state at the end.
bool BuildLattice(JaContext& c, uint16_t* status) {
    const uint32_t n = c.length;
    c.cellCount = 0;
    c.trieNode = 0;
    c.cellStart[0] = 0;
    ClearColumn(c, 0);
    *status = Relax(c, c.initialState, 0, 0, kJaEnd, 0);
    if (*status == NLP_RC_OK) *status = EmptyArcs(c, 0);
    for (uint32_t i = 1; i <= n && *status == NLP_RC_OK; ++i) {
        c.cellStart[i] = c.cellCount;
        ClearColumn(c, i);
        *status = DictArcs(c, i);
        if (*status == NLP_RC_OK) *status = EmptyArcs(c, i);
    }
    if (*status != NLP_RC_OK) return false;
    const uint32_t last = Column(c, n)[c.finalState];
    if (last == kJaEnd) return false;
    c.pendingLength = 0;
    c.pendingName = nullptr;
    c.pendingNumber = nullptr;
    c.pendingFlag = 0;
    *status = Backtrack(c, last);
    if (*status == NLP_RC_OK) *status = Flush(c);
    return *status == NLP_RC_OK;
}

JaSegment* TakeChain(JaContext& c) {
    JaSegment* chain = c.head;
    c.head = c.tail = nullptr;
    return chain;
}

}  // namespace

uint16_t JaAddNode(JaContext& c, uint32_t start, uint32_t length, uint32_t wordClass, NlpSession& session) {
    if (length >= kJaColumns) return ErrInternal(session, kNodeTooLong);
    if (c.nodeCount >= kJaMaxNodes) return ErrInternal(session, kPoolFull);
    const uint32_t end = start + length;
    if (length == 0 || end > c.length || wordClass > 255) return NLP_RC_OK;
    JaLatticeNode& node = c.nodes[c.nodeCount];
    node.length = static_cast<uint8_t>(length);
    node.wordClass = static_cast<uint8_t>(wordClass);
    node.cost = NodeCost(length, node.wordClass);
    node.next = c.nodeHeads[end];
    c.nodeHeads[end] = c.nodeCount++;
    return NLP_RC_OK;
}

uint8_t JaCharType(uint16_t code) {
    if (code >= 0x30 && code <= 0x39) return 8;
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return 7;
    if (code >= 0x829F && code <= 0x82F1) return 2;
    if (code >= 0xA1 && code <= 0xDF) return 10;
    if ((code >= 0x8340 && code <= 0x8396) || code == 0x815B) return 1;
    if (code >= 0x889F && code <= 0xFFFC) return 3;
    if ((code >= 0x8260 && code <= 0x8279) || (code >= 0x8281 && code <= 0x829A) || code == 0x8151) return 4;
    if ((code >= 0x824F && code <= 0x8258) || code == 0x815E) return 5;
    if (code < 128) return 9;
    return 6;
}

void JaFreeSegments(JaSegment* chain) {
    while (chain != nullptr) {
        JaSegment* next = chain->next;
        MemFree(chain->text);
        MemFree(chain->name);
        MemFree(chain);
        chain = next;
    }
}

JaSegment* JaSegmentString(const uint8_t* text, uint32_t length, uint16_t dictCount, const uint8_t* dictIds,
                           JaContext& c, NlpSession& session, uint16_t* status) {
    JaFreeSegments(TakeChain(c));
    if (length >= kJaMaxBytes) {
        *status = ErrInternal(session, kStringTooLong);
        return nullptr;
    }
    uint32_t starts[kJaMaxChars + 1];
    uint32_t n = 0;
    for (uint32_t i = 0; i < length;) {
        if (n >= kJaMaxChars) {
            *status = ErrInternal(session, kStringTooLong);
            return nullptr;
        }
        starts[n] = i;
        if (kShiftJis.IsLead(text[i])) {
            if (i + 1 >= length) {
                *status = ErrInternal(session, kLeadWithoutTrail);
                return nullptr;
            }
            c.text[n++] = static_cast<uint16_t>(text[i] << 8 | text[i + 1]);
            i += 2;
        } else {
            c.text[n++] = text[i++];
        }
    }
    c.length = n;
    c.nodeCount = 0;
    std::memset(c.nodeHeads, 0xFF, sizeof c.nodeHeads);
    c.segmentCount = 0;
    for (uint32_t k = 0; k < n; ++k) {
        *status = ProbePosition(c, text, starts, k, dictCount, dictIds, session);
        if (*status != NLP_RC_OK) return nullptr;
    }
    bool found = BuildLattice(c, status);
    if (!found && *status == NLP_RC_OK) {
        *status = AddCharTypeRuns(c, session);
        if (*status == NLP_RC_OK) found = BuildLattice(c, status);
    }
    JaSegment* chain = TakeChain(c);
    if (*status != NLP_RC_OK) {
        JaFreeSegments(chain);
        return nullptr;
    }
    return chain;
}

namespace {

uint32_t CharacterCount(const uint8_t* text, uint32_t length) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++n) i += kShiftJis.IsLead(text[i]) && i + 1 < length ? 2 : 1;
    return n;
}

// JaCutPiece; with `force` a text shorter than the limit is cut as well.
const uint8_t* CutPiece(const uint8_t* text, uint32_t length, uint8_t* piece, uint32_t limit, bool force,
                        uint32_t* pieceLength, uint32_t* restLength) {
    if (length < limit && !force) {
        std::memcpy(piece, text, length);
        piece[length] = 0;
        *pieceLength = length;
        *restLength = 0;
        return nullptr;
    }
    static constexpr uint16_t kMarks[] = {0x8141, 0xA4,   0x2C,   0x8143, 0xA3,   0x8176, 0x29,  0x816A,
                                          0x8178, 0x22,   0x8168, 0xFA57, 0x27,   0x8166, 0xFA56};
    const uint32_t startIndex = ((limit & ~1u) - 4) / 2;
    // The characters up to the start index, with where each ends.
    uint16_t codes[kJaPieceLimit];
    uint32_t ends[kJaPieceLimit];
    uint32_t count = 0;
    for (uint32_t i = 0; i < length && count <= startIndex && count < kJaPieceLimit;) {
        const uint32_t width = kShiftJis.IsLead(text[i]) && i + 1 < length ? 2 : 1;
        codes[count] = width == 2 ? static_cast<uint16_t>(text[i] << 8 | text[i + 1]) : text[i];
        i += width;
        ends[count++] = i;
    }
    uint32_t cut = count - 1;
    bool found = false;
    for (uint16_t mark : kMarks) {
        for (uint32_t k = count; k-- > 0;) {
            if (codes[k] == mark) {
                cut = k;
                found = true;
                break;
            }
        }
        if (found) break;
    }
    const uint32_t bytes = ends[cut];
    std::memcpy(piece, text, bytes);
    piece[bytes] = 0;
    *pieceLength = bytes;
    *restLength = length - bytes;
    return *restLength > 0 ? text + bytes : nullptr;
}

}  // namespace

const uint8_t* JaCutPiece(const uint8_t* text, uint32_t length, uint8_t* piece, uint32_t limit,
                          uint32_t* pieceLength, uint32_t* restLength) {
    return CutPiece(text, length, piece, limit, false, pieceLength, restLength);
}

JaSegment* JaSegmentText(const uint8_t* text, uint32_t length, uint16_t dictCount, const uint8_t* dictIds,
                         JaContext& c, NlpSession& session, uint16_t* status) {
    // A text of one-byte characters can hold more characters than a string
    // may: it is cut as a longer one is.
    if (length < kJaPieceLimit && CharacterCount(text, length) <= kJaMaxChars) {
        return JaSegmentString(text, length, dictCount, dictIds, c, session, status);
    }
    JaSegment* head = nullptr;
    JaSegment** tail = &head;
    uint8_t piece[kJaPieceLimit + 1];
    const uint8_t* rest = text;
    uint32_t restLength = length;
    while (rest != nullptr && restLength > 0) {
        uint32_t pieceLength = 0, left = 0;
        const bool force = CharacterCount(rest, restLength) > kJaMaxChars;
        const uint8_t* next = CutPiece(rest, restLength, piece, kJaPieceLimit, force, &pieceLength, &left);
        JaSegment* chain = JaSegmentString(piece, pieceLength, dictCount, dictIds, c, session, status);
        if (*status != NLP_RC_OK) {
            JaFreeSegments(head);
            return nullptr;
        }
        *tail = chain;
        while (*tail != nullptr) tail = &(*tail)->next;
        rest = next;
        restLength = left;
    }
    *status = NLP_RC_OK;
    return head;
}

void JaFoldFullWidth(uint8_t* text, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        if (kShiftJis.IsLead(text[i]) && i + 1 < length) {
            if (text[i] == 0x82 && text[i + 1] >= 0x81 && text[i + 1] <= 0x9A) text[i + 1] -= 33;
            i += 2;
        } else {
            ++i;
        }
    }
}

}  // namespace nlp
