/*
 * Serializes a recipe into the big-endian bytes of an engine section: a header, class chains with
 * their transitions, states with their empty arcs, a trie, then the final and output bytes.
 * JaLayoutOf computes where each part begins, and WriteJaSection derives the size fields from
 * those positions while emitting the parts in the same order. A change to a record's width must
 * therefore be made both in the size formulas and in the writes.
 */
#include "support/ja_section_writer.h"

#include <stdexcept>
#include <utility>

namespace nlp::test {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

uint32_t EmptyCount(const JaSectionRecipe& r) {
    uint32_t n = 0;
    for (const auto& arcs : r.emptyArcs) n += static_cast<uint32_t>(arcs.size());
    return n;
}

// Offsets count from the start of the trie. A node takes 12 bytes plus 12 per arc and 8 per child,
// so after a first node with one arc and two children the second begins at 40.
std::vector<uint32_t> NodeOffsets(const JaSectionRecipe& r, uint32_t* size) {
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    for (const JaTrieNodeDesc& node : r.trie) {
        offsets.push_back(at);
        at += 12 + 12 * static_cast<uint32_t>(node.arcs.size()) + 8 * static_cast<uint32_t>(node.children.size());
    }
    *size = at;
    return offsets;
}

}  // namespace

// Spells each byte as two letters from a to p, high nibble first.
std::string NibbleKey(const std::string& bytes) {
    std::string key;
    for (unsigned char b : bytes) {
        key += static_cast<char>('a' + (b >> 4));
        key += static_cast<char>('a' + (b & 0x0F));
    }
    // Only the first byte's letters are exchanged: 93 FA gives jdpk, then djpk.
    if (key.size() >= 2) std::swap(key[0], key[1]);
    return key;
}

JaSectionLayout JaLayoutOf(const JaSectionRecipe& r) {
    JaSectionLayout l{};
    // Counted from byte 32, so the leading 4 covers the class count and its padding. With 51
    // classes and 6 transitions this is 4 + 102 + 96 = 202, which puts the state table at 238.
    const uint32_t s1 = 4 + 2 * r.classes + 16 * static_cast<uint32_t>(r.transitions.size());
    const uint32_t s2 = 4 + 4 * r.states + 12 * EmptyCount(r);
    uint32_t s3 = 0;
    NodeOffsets(r, &s3);
    l.classTable = 36;
    l.transitions = 36 + 2 * r.classes;
    l.stateTable = 36 + s1;
    l.emptyArcs = 36 + s1 + 4 * r.states;
    l.trieSizeField = 32 + s1 + s2;
    l.trie = 36 + s1 + s2;
    l.finals = l.trie + s3;
    l.outputs = l.finals + static_cast<uint32_t>(r.finals.size());
    return l;
}

std::vector<uint8_t> WriteJaSection(const JaSectionRecipe& r) {
    const JaSectionLayout l = JaLayoutOf(r);
    const uint32_t s1 = l.stateTable - 36, s2 = l.trieSizeField - 32 - s1;
    uint32_t s3 = 0;
    const std::vector<uint32_t> offsets = NodeOffsets(r, &s3);
    // Covers everything between the three leading size words, 12 bytes, and the finals.
    const uint32_t size0 = l.finals - 12;
    std::vector<uint8_t> out;
    Put32(out, size0);
    Put32(out, static_cast<uint32_t>(r.finals.size()));
    Put32(out, static_cast<uint32_t>(r.outputs.size()));
    Put16(out, r.initialState);
    Put16(out, r.finalState);
    Put32(out, r.states);
    Put32(out, s1);
    Put32(out, s2);
    Put32(out, r.maxWordLength);
    Put16(out, r.classes);
    Put16(out, 0);
    // Class chains in recipe order.
    std::vector<int> first(r.classes + 1, -1), next(r.transitions.size(), -1), lastOf(r.classes + 1, -1);
    for (size_t t = 0; t < r.transitions.size(); ++t) {
        const uint16_t c = r.transitions[t].wordClass;
        // Classes count from 1 and the table written below has no slot for 0.
        if (c == 0 || c > r.classes) throw std::invalid_argument("transition class outside the class table");
        // Links transitions of one class by index. If transitions 0 and 1 share a class, first
        // holds 0, next[0] holds 1, and next[1] stays -1, written as 0xFFFF to end the chain.
        if (lastOf[c] < 0) {
            first[c] = static_cast<int>(t);
        } else {
            next[lastOf[c]] = static_cast<int>(t);
        }
        lastOf[c] = static_cast<int>(t);
    }
    for (uint16_t c = 1; c <= r.classes; ++c) Put16(out, first[c] < 0 ? 0xFFFF : static_cast<uint32_t>(first[c]));
    for (size_t t = 0; t < r.transitions.size(); ++t) {
        const JaTransitionDesc& x = r.transitions[t];
        Put16(out, x.from);
        Put16(out, x.to);
        Put32(out, x.output);
        Put32(out, x.cost);
        Put16(out, next[t] < 0 ? 0xFFFF : static_cast<uint32_t>(next[t]));
        Put16(out, 0);
    }
    // This word is the leading 4 in the second size; the state table starts right after it.
    Put32(out, 0);
    uint32_t emptyIndex = 0;
    for (uint32_t s = 1; s <= r.states; ++s) {
        const uint32_t count = s <= r.emptyArcs.size() ? static_cast<uint32_t>(r.emptyArcs[s - 1].size()) : 0;
        // The index counts arcs, not bytes: states with 2, 0 and 1 arcs get 0, 2 and 2. States
        // beyond the recipe's lists get a count of zero.
        Put16(out, emptyIndex);
        Put16(out, count);
        emptyIndex += count;
    }
    for (const auto& arcs : r.emptyArcs) {
        for (const JaArcDesc& a : arcs) {
            Put16(out, a.to);
            Put16(out, 0);
            Put32(out, a.output);
            Put32(out, a.cost);
        }
    }
    Put32(out, s3);
    for (const JaTrieNodeDesc& node : r.trie) {
        Put16(out, static_cast<uint32_t>(node.arcs.size()));
        Put16(out, static_cast<uint32_t>(node.children.size()));
        Put16(out, node.depth);
        Put16(out, 0);
        // Failure and child links are node indexes in the recipe and byte offsets in the output.
        // They may point to later nodes, hence the offsets computed beforehand; an index outside
        // the trie throws.
        Put32(out, offsets.at(node.failure));
        for (const JaArcDesc& a : node.arcs) {
            Put16(out, a.from);
            Put16(out, a.to);
            Put32(out, a.output);
            Put32(out, a.cost);
        }
        for (const auto& [character, child] : node.children) {
            Put16(out, character);
            Put16(out, 0);
            Put32(out, offsets.at(child));
        }
    }
    out.insert(out.end(), r.finals.begin(), r.finals.end());
    out.insert(out.end(), r.outputs.begin(), r.outputs.end());
    return out;
}

}  // namespace nlp::test
