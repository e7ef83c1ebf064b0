// The automaton section writer of automaton_writer.h.
#include "support/automaton_writer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>

#include "base/bytes.h"
#include "segment/automaton.h"

namespace nlp::test {

namespace {

// Turns descriptions of small automata into the big-endian bytes of an engine section, and builds
// such descriptions from word lists or by hand. The builders fill an AutSectionDesc with arcs,
// maps and per-symbol tables, and Write() appends the parts in one fixed order behind a header of
// counts. Arcs point at each other by index, so targets must be final before Write() runs. A value
// too large for a u16 field throws instead of being cut.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    put32be(b, v);
    out.insert(out.end(), b, b + 4);
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    if (v > 0xFFFF) throw std::invalid_argument("a u16 field of the automaton above 65535");
    uint8_t b[2];
    put16be(b, static_cast<uint16_t>(v));
    out.insert(out.end(), b, b + 2);
}

}  // namespace

// The label pool is built first because its size goes into the header and the arcs' offsets
// precede it. The register and constraint blocks appear only when registers is not zero or
// successors is not empty, so a default description gives 68 header bytes, 1280 map bytes and an
// 11-byte trailer.
std::vector<uint8_t> AutSectionDesc::Write() const {
    std::vector<uint8_t> pool;
    std::vector<uint32_t> labelAt;
    for (const AutArcDesc& arc : arcs) {
        labelAt.push_back(static_cast<uint32_t>(pool.size()));
        pool.insert(pool.end(), arc.input.begin(), arc.input.end());
        pool.push_back(0);
        if ((arc.flags & kAutArcWholeLabel) == 0) {
            pool.insert(pool.end(), arc.output.begin(), arc.output.end());
            pool.push_back(0);
        }
    }
    const uint32_t classCount = static_cast<uint32_t>(successors.size());
    const uint32_t header[kAutHeaderWords] = {
        symbols, static_cast<uint32_t>(arcs.size()), static_cast<uint32_t>(pool.size()), headerWords[0], start, end,
        static_cast<uint32_t>(rows.size()), headerWords[1], headerWords[2], outSize, registers, 0, 0, actColumns,
        0, 0, classCount};
    std::vector<uint8_t> out;
    for (uint32_t v : header) Put32(out, v);
    // Only 16 bits of a pool offset fit here; the flag byte marks offsets from 65536 on, so 70000
    // becomes 4464 plus kAutArcHighPool.
    for (size_t a = 0; a < arcs.size(); ++a) Put16(out, labelAt[a] & 0xFFFF);
    for (const AutArcDesc& arc : arcs) Put16(out, arc.target);
    for (size_t a = 0; a < arcs.size(); ++a) {
        out.push_back(static_cast<uint8_t>(arcs[a].flags | (labelAt[a] >= 65536 ? kAutArcHighPool : 0)));
    }
    out.insert(out.end(), pool.begin(), pool.end());
    for (uint32_t s = 0; s < symbols; ++s) {
        std::vector<uint8_t> string(outSize, 0);
        if (s < outputs.size()) std::copy_n(outputs[s].begin(), std::min<size_t>(outputs[s].size(), outSize), string.begin());
        out.insert(out.end(), string.begin(), string.end());
    }
    for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
    for (uint32_t s = 0; s < symbols; ++s) out.push_back(s < classes.size() ? classes[s] : 0);
    for (const auto& map : maps) out.insert(out.end(), map.begin(), map.end());
    for (uint32_t s = 0; s < symbols; ++s) Put32(out, s < features.size() ? features[s] : 0);
    for (uint32_t s = 0; s < symbols; ++s) Put32(out, s < tags.size() ? tags[s] : 0);
    if (registers != 0) {
        Put32(out, static_cast<uint32_t>(actionRows.size()));
        Put32(out, static_cast<uint32_t>(values.size()));
        Put32(out, epsilonColumn);
        out.insert(out.end(), values.begin(), values.end());
        const auto acceptedOf = [&](uint32_t k) { return k < accepted.size() ? accepted[k] : std::vector<uint8_t>{}; };
        for (uint32_t k = 0; k < registers; ++k) out.push_back(static_cast<uint8_t>(acceptedOf(k).size()));
        for (uint32_t k = 0; k < registers; ++k) out.push_back(0);
        for (uint32_t k = 0; k < registers; ++k) {
            // acceptedOf answers by value, so the copy is held here: begin() and end() of two
            // calls would belong to different vectors.
            const std::vector<uint8_t> string = acceptedOf(k);
            out.insert(out.end(), string.begin(), string.end());
        }
        for (size_t i = 0; i < size_t{symbols} * actColumns; ++i) Put16(out, i < actions.size() ? actions[i] : 0);
        for (const auto& row : actionRows) {
            for (uint32_t k = 0; k < registers; ++k) Put16(out, k < row.size() ? row[k] : 0);
        }
    }
    if (classCount != 0) {
        // The lists are split into parallel runs: all lengths, then all successor classes, then
        // all next classes. ClassAutomaton's {{}, {{2, 0}}, {}} gives the length bytes 0 1 0, the
        // u16 2 and the u16 0, followed by one class per arc.
        for (const auto& list : successors) out.push_back(static_cast<uint8_t>(list.size()));
        for (const auto& list : successors) {
            for (const auto& s : list) Put16(out, s.first);
        }
        for (const auto& list : successors) {
            for (const auto& s : list) Put16(out, s.second);
        }
        for (const AutArcDesc& arc : arcs) Put16(out, arc.wordClass);
    }
    out.insert(out.end(), trailer, trailer + std::strlen(trailer));
    out.push_back(trailerLast);
    return out;
}

// With '9' these are the bytes Write() gives for a default AutSectionDesc. The parameter is the
// tenth digit here, not the byte after the digits as in the description.
std::vector<uint8_t> MinimalAutomatonSection(uint8_t trailerLast) {
    std::vector<uint8_t> section(kAutHeaderWords * 4 + kAutMapCount * 256, 0);
    for (char digit = '0'; digit <= '8'; ++digit) section.push_back(static_cast<uint8_t>(digit));
    section.push_back(trailerLast);
    section.push_back(0);
    return section;
}

// Letters get symbols in sorted order, the words form a letter tree, and a breadth-first walk
// places each node's arcs. For {{1, 2}, {3}} with split, the root has arcs 0-1, the node of 1 arc
// 2, that of 3 arcs 3-4 and that of 1 2 arcs 5-6; end is 7, and arcs 0, 1 and 2 lead to 2, 3 and
// 5.
AutSectionDesc WordAutomaton(const std::vector<std::vector<uint8_t>>& words, bool split, uint32_t wide) {
    constexpr uint8_t kFirstLetter = 6;
    constexpr uint8_t kFirstCharacter = 0x40;
    std::vector<uint8_t> letters;
    for (const auto& word : words) letters.insert(letters.end(), word.begin(), word.end());
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
    // At 128 letters the last symbol is 133 and the last character 0xBF, so both still fit a byte.
    if (letters.size() > 128) throw std::invalid_argument("too many letters for the test automaton");

    AutSectionDesc desc;
    desc.symbols = kFirstLetter + static_cast<uint32_t>(letters.size());
    desc.outSize = 1;
    desc.outputs.assign(desc.symbols, {});
    desc.classes.assign(desc.symbols, 0);
    desc.classes[kAutSymbolWordEnd] = kAutClassMatched;
    std::map<uint8_t, uint8_t> symbolOf;
    for (size_t i = 0; i < letters.size(); ++i) {
        const uint8_t symbol = static_cast<uint8_t>(kFirstLetter + i);
        const uint8_t character = static_cast<uint8_t>(kFirstCharacter + i);
        symbolOf[letters[i]] = symbol;
        desc.classes[symbol] = kAutClassMatched | kAutClassSplitOutput | kAutClassAnalysisOutput | kAutClassLiteral;
        desc.outputs[symbol] = {character};
        // Maps 0 and 1 lead from character to symbol, 3 from letter code to character and 4 back:
        // among {1, 2, 3}, code 2 becomes 0x41 and then symbol 7.
        desc.maps[0][character] = symbol;
        desc.maps[1][character] = symbol;
        desc.maps[3][letters[i]] = character;
        desc.maps[4][character] = letters[i];
    }
    desc.maps[4][kAutBlank] = 191;
    desc.maps[4][kAutCarriageReturn] = 255;

    struct Node {
        std::map<uint8_t, size_t> next;
        bool final = false;
    };
    std::vector<Node> nodes(1);
    for (const auto& word : words) {
        size_t at = 0;
        for (uint8_t letter : word) {
            const uint8_t s = symbolOf[letter];
            // Nodes are linked by index because push_back may move them; nodes[at] is looked up
            // afresh afterwards.
            auto it = nodes[at].next.find(s);
            if (it == nodes[at].next.end()) {
                nodes.push_back(Node{});
                it = nodes[at].next.emplace(s, nodes.size() - 1).first;
            }
            at = it->second;
        }
        nodes[at].final = true;
    }

    // Stand for targets known only once the arcs are placed. Both lie far above the node numbers,
    // which is how addGroup tells them from children.
    constexpr uint32_t kToEnd = 0xFFFFFFFF;
    constexpr uint32_t kToStart = 0xFFFFFFFE;
    std::vector<uint32_t> firstArc(nodes.size(), 0);
    std::vector<std::pair<size_t, uint32_t>> fixups;  // arc -> node whose first arc it targets
    auto add = [&](std::vector<uint8_t> label, uint32_t target, uint8_t flags) {
        desc.arcs.push_back(AutArcDesc{std::move(label), {}, target, static_cast<uint8_t>(flags | kAutArcWholeLabel)});
    };
    // A child's first arc is not placed yet, so the arc gets target 0 and a fixup. Only the final
    // entry carries kAutArcLast, so the order of the entries decides which arc closes the group.
    auto addGroup = [&](const std::vector<std::pair<std::vector<uint8_t>, uint64_t>>& group) {
        for (size_t i = 0; i < group.size(); ++i) {
            const uint64_t target = group[i].second;
            if (target < nodes.size()) fixups.emplace_back(desc.arcs.size(), static_cast<uint32_t>(target));
            add(group[i].first, target < nodes.size() ? 0 : static_cast<uint32_t>(target),
                i + 1 == group.size() ? kAutArcLast : 0);
        }
    };
    std::deque<size_t> queue{0};
    std::vector<bool> seen(nodes.size(), false);
    seen[0] = true;
    while (!queue.empty()) {
        const size_t n = queue.front();
        queue.pop_front();
        firstArc[n] = static_cast<uint32_t>(desc.arcs.size());
        std::vector<std::pair<std::vector<uint8_t>, uint64_t>> ends;
        if (nodes[n].final) {
            if (split) ends.push_back({{kAutSymbolBoundary}, kToStart});
            ends.push_back({{kAutSymbolWordEnd}, kToEnd});
        }
        std::vector<std::pair<std::vector<uint8_t>, uint64_t>> lettersOut;
        for (const auto& [s, child] : nodes[n].next) {
            lettersOut.push_back({{s}, child});
            if (!seen[child]) {
                seen[child] = true;
                queue.push_back(child);
            }
        }
        // With wide 6, five letters still make one plain group of letters, boundary and end; six
        // make a dispatch. A wide of 0 makes every node dispatch.
        if (lettersOut.size() < wide) {
            auto group = lettersOut;
            group.insert(group.end(), ends.begin(), ends.end());
            addGroup(group);
            continue;
        }
        const size_t dispatch = desc.arcs.size();
        std::array<uint8_t, 256> row{};
        // The target of a dispatch arc is a row number, taken before the row is pushed below, so
        // nothing may add to rows in between.
        add({}, static_cast<uint32_t>(desc.rows.size()), kAutArcDispatch);
        std::vector<std::pair<std::vector<uint8_t>, uint64_t>> boundary;
        if (split && nodes[n].final) boundary.push_back({{kAutSymbolBoundary}, kToStart});
        for (const auto& letter : lettersOut) {
            // Entries count arcs from the dispatch arc, so a set entry is at least 1 and 0 means
            // unset. With split, a final node of six letters has its letter groups at 1, 3, 5, 7,
            // 9 and 11, the end arc at 13 and the last boundary arc at 14.
            row[letter.first[0]] = static_cast<uint8_t>(desc.arcs.size() - dispatch);
            auto group = boundary;
            group.insert(group.begin(), letter);
            addGroup(group);
        }
        if (!ends.empty()) {
            // The end of the input to the end arc, other symbols to the boundary arc.
            row[kAutSymbolEndOfInput] = static_cast<uint8_t>(desc.arcs.size() - dispatch);
            auto group = boundary;
            group.insert(group.begin(), ends.back());
            addGroup(group);
            // Fills only unset entries, with the boundary arc just added. Index 0 keeps 0, and
            // without split there is no boundary arc, so unset symbols stay 0.
            for (size_t c = 1; c < row.size() && !boundary.empty(); ++c) {
                if (row[c] == 0) row[c] = static_cast<uint8_t>(desc.arcs.size() - 1 - dispatch);
            }
        }
        desc.rows.push_back(row);
    }
    desc.start = 0;
    desc.end = static_cast<uint32_t>(desc.arcs.size());
    for (AutArcDesc& arc : desc.arcs) {
        // Its target is a row number, not an arc.
        if ((arc.flags & kAutArcDispatch) != 0) continue;
        if (arc.target == kToEnd) arc.target = desc.end;
        if (arc.target == kToStart) arc.target = desc.start;
    }
    for (const auto& [arc, node] : fixups) desc.arcs[arc].target = firstArc[node];
    return desc;
}

// ---- Hand-made automata ---------------------------------------------------------

// A register that counts: "a" takes it from 1 to 2, "b" from 2 to 3, and
// only 3 is accepted; "x" (no input taken) keeps 3 through the EPS column.
AutSectionDesc CountingAutomaton() {
    AutSectionDesc desc;
    desc.symbols = 9;  // a 6, b 7, x 8
    desc.classes.assign(9, kAutClassMatched);
    desc.maps[3][1] = 'a';
    desc.maps[3][2] = 'b';
    desc.maps[1]['a'] = 6;
    desc.maps[1]['b'] = 7;
    desc.registers = 1;
    desc.actColumns = 9;
    desc.epsilonColumn = 1;
    // An action picks a row of actionRows, whose number is an offset into values; the register's
    // value is added to it. For "ab" the register goes from 1 to values[0 + 1] = 2, then values[4
    // + 2] = 3, and x keeps values[8 + 3] = 3, where accepted[3] is 1. A second "a" would read
    // values[0 + 2] = 0.
    desc.values = {0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3};
    desc.accepted = {{0, 0, 0, 1}};
    desc.actions.assign(9 * 9, 0);
    desc.actions[6 * 9 + 6] = 1;  // a at input a
    desc.actions[7 * 9 + 7] = 2;  // b at input b
    desc.actions[8 * 9 + 1] = 3;  // x at EPS
    desc.actionRows = {{0}, {0}, {4}, {8}};
    // State 0: a -> state 0, b -> state 1; state 1: x, end -> END.
    desc.arcs = {{{6}, {}, 0, kAutArcWholeLabel},
                 {{7}, {}, 2, kAutArcWholeLabel | kAutArcLast},
                 {{8, kAutSymbolWordEnd}, {}, 3, kAutArcWholeLabel | kAutArcLast}};
    desc.end = 3;
    return desc;
}

// Words "ab" of class 1 and "c" of class 2, and only class 2 may follow 1.
AutSectionDesc ClassAutomaton() {
    AutSectionDesc desc = WordAutomaton({{1, 2}, {3}}, true);
    // The class sits on the arc that completes the word; the arc of a keeps class 0.
    for (AutArcDesc& arc : desc.arcs) {
        if (arc.input == std::vector<uint8_t>{7}) arc.wordClass = 1;  // b
        if (arc.input == std::vector<uint8_t>{8}) arc.wordClass = 2;  // c
    }
    desc.successors = {{}, {{2, 0}}, {}};
    return desc;
}

// "ab" has two analyses, tag N with feature 1 and tag V with feature 2;
// labels carry an input part and an output part.
AutSectionDesc AnalysisAutomaton() {
    // Arcs 0 and 1 both take a in one group, giving the paths 0-2-3 and 1-4-3, which share the
    // word-end arc to 5. Without kAutArcWholeLabel, Write() stores input and output as two
    // strings. On b the first path puts out 7 9 11, the second 7 11, the boundary, 10 12.
    AutSectionDesc desc;
    desc.symbols = 13;  // a 6, b 7, c 8, tags 9 10, features 11 12
    desc.outSize = 1;
    desc.outputs.assign(13, {});
    desc.outputs[6] = {'a'};
    desc.outputs[7] = {'b'};
    desc.outputs[8] = {'c'};
    desc.classes.assign(13, 0);
    desc.classes[kAutSymbolWordEnd] = kAutClassMatched;
    for (uint8_t s : {6, 7, 8}) desc.classes[s] = kAutClassMatched | kAutClassAnalysisOutput | kAutClassLiteral;
    desc.classes[9] = desc.classes[10] = kAutClassTag;
    desc.classes[11] = desc.classes[12] = kAutClassFeature;
    desc.tags.assign(13, 0);
    desc.tags[9] = 0x1D5;  // the low byte, 'N' in EBCDIC, is the tag
    desc.tags[10] = 0xE5;
    desc.features.assign(13, 0);
    desc.features[11] = 0x31;
    desc.features[12] = 0x32;
    for (uint8_t letter = 1; letter <= 3; ++letter) {
        desc.maps[3][letter] = static_cast<uint8_t>('a' + letter - 1);
        desc.maps[0]['a' + letter - 1] = static_cast<uint8_t>(5 + letter);
        desc.maps[4]['a' + letter - 1] = letter;
    }
    desc.arcs = {
        {{6}, {6}, 2, 0},
        {{6}, {6}, 4, kAutArcLast},
        {{7}, {7, 9, 11}, 3, kAutArcLast},
        {{kAutSymbolWordEnd}, {kAutSymbolWordEnd}, 5, kAutArcLast},
        {{7}, {7, 11, kAutSymbolBoundary, 10, 12}, 3, kAutArcLast},
    };
    desc.end = 5;
    return desc;
}

}  // namespace nlp::test
