// The control-block writer (inflection_writer.h); the layout it writes is
// described in morph/inf_data.h.
#include "tools/inflection_writer.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "text/char_class.h"

namespace nlp::tools {

namespace {

// The high byte goes first. Bits above the low 16 are dropped, which lets Put32 pass its upper
// half as a plain shift.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A paged byte section of n bytes takes 4 x (n div 4) + 4 bytes.
void PutPaged(std::vector<uint8_t>& out, std::vector<uint8_t> bytes) {
    // The formula leaves at least one zero after the data: 0 bytes become 4, 4 become 8 and 7
    // become 8. The vector is taken by value, so the caller's copy keeps its unpadded size, which
    // is the one the header records.
    bytes.resize(4 * (bytes.size() / 4) + 4, 0);
    PutBytes(out, bytes);
}

// One letter of the tree. The same type serves as the head of a class: such a root carries no
// letter and gets no number, and just its children are used.
struct Node {
    uint8_t letter = 0;
    bool classEnd = false;
    // Offset of the tail text within the tail section, set for class ends.
    uint32_t tail = 0;
    uint16_t next = 0;
    // Index into InfLexicon::glosses. A negative value makes the entry point straight at its tail.
    int gloss = -1;
    std::vector<std::unique_ptr<Node>> children;
    uint32_t number = 0;
};

// The letter tree of every class, its entries numbered level by level so
// that a child group always lies after its parent.
struct Tree {
    std::vector<std::unique_ptr<Node>> roots;  // one group per class
    // Non-owning pointers into the trees under roots, where position equals Node::number. The
    // nodes sit behind unique_ptr, so growing a children vector does not move them.
    std::vector<Node*> order;
};

// Adds one entry below a class root. Letters before the last share nodes with earlier entries of
// the class, while the last letter gets a node of its own, so a repeated entry such as the
// fixture's second "talo" stays a separate reading. The letters must not be empty, which the
// caller checks first.
void Insert(Node& group, const InfLexicon::Entry& e, uint32_t tail) {
    Node* at = &group;
    for (size_t i = 0; i + 1 < e.letters.size(); ++i) {
        Node* child = nullptr;
        for (auto& c : at->children) {
            // A class end is not reused as an inner node, because its value field holds a tail or
            // gloss reference and has no room for a child distance. "n" and "na" therefore give
            // two sibling nodes for the letter n.
            if (!c->classEnd && c->letter == e.letters[i]) child = c.get();
        }
        if (child == nullptr) {
            at->children.push_back(std::make_unique<Node>());
            child = at->children.back().get();
            child->letter = e.letters[i];
        }
        at = child;
    }
    auto end = std::make_unique<Node>();
    end->letter = e.letters.back();
    end->classEnd = true;
    end->tail = tail;
    end->next = e.next;
    end->gloss = e.gloss;
    at->children.push_back(std::move(end));
}

}  // namespace

std::vector<uint8_t> WriteInflectionBlock(const InfLexicon& x) {
    const uint32_t S = static_cast<uint32_t>(x.surface.size());
    const uint32_t L = x.lexicalCount;
    // Pair i uses column i + 1, which leaves column 0 to mean "no such pair", so the count is one
    // more than the pairs. It drops to 0 when there are neither pairs nor rules, and the tables
    // sized by it are then empty.
    const uint32_t P = static_cast<uint32_t>(x.pairs.size()) + (x.pairs.empty() && x.rules.empty() ? 0 : 1);
    const uint32_t R = static_cast<uint32_t>(x.rules.size());
    const uint32_t Y = static_cast<uint32_t>(x.classes.size());

    // Tails and glosses.
    std::vector<uint8_t> tails;
    // Identical tails are stored once. The key is the whole stored form: the tail symbols, the low
    // byte of the continuation class and a zero. In the fixture every stem that continues into
    // class 2 shares the bytes 2, 0 at offset 2.
    std::map<std::vector<uint8_t>, uint32_t> tailAt;
    auto tailOf = [&](const InfLexicon::Entry& e) {
        std::vector<uint8_t> t = e.tail;
        t.push_back(static_cast<uint8_t>(e.next & 0xFF));
        t.push_back(0);
        auto [it, added] = tailAt.emplace(t, static_cast<uint32_t>(tails.size()));
        if (added) tails.insert(tails.end(), t.begin(), t.end());
        return it->second;
    };
    std::vector<uint8_t> glossBytes;
    // Start of each gloss record, in the order of x.glosses. A record is the text length plus 1,
    // the code plus 1, the text, the features and a zero: "moon" with code 7 and features 1, 3, 40
    // gives 5, 8, the four letters, 1, 3, 40, 0, which is 10 bytes.
    std::vector<uint32_t> glossAt;
    for (const auto& g : x.glosses) {
        glossAt.push_back(static_cast<uint32_t>(glossBytes.size()));
        glossBytes.push_back(static_cast<uint8_t>(g.text.size() + 1));
        glossBytes.push_back(static_cast<uint8_t>(g.code + 1));
        glossBytes.insert(glossBytes.end(), g.text.begin(), g.text.end());
        PutBytes(glossBytes, g.features);
        glossBytes.push_back(0);
    }

    // The letter tree, level by level.
    Tree tree;
    for (const auto& c : x.classes) {
        tree.roots.push_back(std::make_unique<Node>());
        for (const auto& e : c.entries) {
            if (e.letters.empty()) throw std::invalid_argument("an entry needs a letter");
            Insert(*tree.roots.back(), e, tailOf(e));
        }
    }
    std::vector<uint32_t> classFirst(Y, 0);
    std::deque<Node*> groups;
    for (auto& r : tree.roots) groups.push_back(r.get());
    // Breadth-first numbering. A whole group is numbered before the next is taken from the queue,
    // so siblings get consecutive numbers and a child group starts after its parent. The forward
    // distances computed below depend on this.
    while (!groups.empty()) {
        Node* g = groups.front();
        groups.pop_front();
        for (auto& c : g->children) {
            c->number = static_cast<uint32_t>(tree.order.size());
            tree.order.push_back(c.get());
            if (!c->classEnd) groups.push_back(c.get());
        }
    }
    // A class without entries gets E, one past the last node. The fixture has 32 nodes, and its
    // six classes start at 0, 1, 4, 32, 8 and 10; the word-end class is the empty one.
    for (uint32_t c = 0; c < Y; ++c) {
        const auto& kids = tree.roots[c]->children;
        classFirst[c] = kids.empty() ? static_cast<uint32_t>(tree.order.size()) : kids.front()->number;
    }
    const uint32_t E = static_cast<uint32_t>(tree.order.size());
    std::vector<uint8_t> node(E), type(E), tre1(E), tre2(E);
    std::vector<uint16_t> indx, indp;
    // Each node becomes four parallel bytes: letter, type flags, and the high and low byte of a
    // value. The value is a tail offset, an index into the indirect tables or the distance to the
    // first child, depending on the flags.
    for (Node* n : tree.order) {
        uint8_t flags = 0;
        uint32_t value = 0;
        if (n->classEnd) {
            flags |= 0x02;
            // The tail holds just the low byte of the continuation class, so this flag marks a
            // class number of 256 or more.
            if (n->next >= 256) flags |= 0x10;
            value = n->tail;
            if (n->gloss >= 0) {
                // With a gloss the node has two things to refer to. Both offsets go into the
                // parallel tables indx (gloss) and indp (tail), and the node keeps their common
                // index.
                flags |= 0x04;
                indx.push_back(static_cast<uint16_t>(glossAt.at(static_cast<size_t>(n->gloss))));
                indp.push_back(static_cast<uint16_t>(value));
                value = static_cast<uint32_t>(indx.size() - 1);
            }
        } else {
            // Insert creates an inner node just on the way to a class end, so it has at least one
            // child. In the fixture the stem letter "k" is node 1 and its first child is node 12,
            // which gives 11.
            value = n->children.front()->number - n->number;
        }
        // Flag 0x08 stands for an added 65535. A value of 70000 is stored as 4465, that is 17 and
        // 113 in the two bytes, and the largest value that can be written is 131070.
        if (value > 0xFFFF) {
            flags |= 0x08;
            value -= 0xFFFF;
            if (value > 0xFFFF) throw std::length_error("a child lies too far from its parent");
        }
        node[n->number] = n->letter;
        type[n->number] = flags;
        tre1[n->number] = static_cast<uint8_t>(value >> 8);
        tre2[n->number] = static_cast<uint8_t>(value);
    }
    // The last entry of each group.
    std::deque<Node*> walk;
    for (auto& r : tree.roots) walk.push_back(r.get());
    while (!walk.empty()) {
        Node* g = walk.front();
        walk.pop_front();
        // Siblings are consecutive, so this bit is what ends a group. It is set in a second walk
        // over the tree because the flags written above replace the whole type byte.
        if (!g->children.empty()) type[g->children.back()->number] |= 0x01;
        for (auto& c : g->children) walk.push_back(c.get());
    }

    // Rules: per (column, rule) a block of the rule's states in table 19;
    // per rule a block of its states in table 20.
    std::vector<uint8_t> transitions, finals;
    // Indexed as column * R + rule. Column 0 belongs to no pair, so its offsets stay 0 and no
    // transitions are written for it.
    std::vector<uint16_t> columnOffsets(size_t{P} * R, 0), finalOffsets(R, 0);
    for (uint32_t r = 0; r < R; ++r) {
        const auto& rule = x.rules[r];
        // The length of final sets the number of states. Rows of next beyond it are ignored, and
        // missing rows or cells become state 1. The fixture's single rule has one state and an
        // empty row, so its 31 pairs give 31 transition bytes of 1.
        const size_t states = rule.final.size();
        finalOffsets[r] = static_cast<uint16_t>(finals.size());
        PutBytes(finals, rule.final);
        for (uint32_t c = 1; c < P; ++c) {
            columnOffsets[size_t{c} * R + r] = static_cast<uint16_t>(transitions.size());
            for (size_t s = 0; s < states; ++s) {
                const auto& row = s < rule.next.size() ? rule.next[s] : std::vector<uint8_t>{};
                transitions.push_back(c < row.size() ? row[c] : 1);
            }
        }
    }
    std::vector<uint16_t> pairColumns(size_t{S} * L, 0);
    for (size_t i = 0; i < x.pairs.size(); ++i) {
        // One row of S cells for each lexical symbol; a cell left at 0 means the pair is not
        // allowed. With S = 29 the fixture's pair (3, 3) puts column 1 in cell 90. If a pair is
        // listed twice the later column wins, and an index past the table throws
        // std::out_of_range.
        pairColumns.at(size_t{x.pairs[i].first} * S + x.pairs[i].second) = static_cast<uint16_t>(i + 1);
    }
    // The surface symbols of each lexical symbol, one zero-terminated list after another. The
    // fixture's symbol 29 gets 3, 7, 11, 17, 0 for a, e, i and o, and a symbol without pairs gets
    // just the zero.
    std::vector<uint8_t> partners;
    std::vector<uint16_t> partnerStart(L, 0);
    for (uint32_t l = 0; l < L; ++l) {
        partnerStart[l] = static_cast<uint16_t>(partners.size());
        for (const auto& p : x.pairs) {
            if (p.first == l) partners.push_back(p.second);
        }
        partners.push_back(0);
    }
    // The lists take L plus the number of pairs; this pads them to the L + P bytes that the header
    // counts imply.
    partners.resize(size_t{L} + P, 0);

    std::vector<uint8_t> symbolMap(256, 0);
    // Engine letters below firstLetter keep 0 in the map. In the fixture '!', '0' and '#' stay 0
    // while 'a' maps to 3.
    for (uint32_t s = x.firstLetter; s < S; ++s) symbolMap[x.surface[s]] = static_cast<uint8_t>(s);
    // Zero-terminated like the tails. An empty ending still takes one byte and has an offset,
    // which keeps it distinct from a class with no ending at all.
    std::vector<uint8_t> endings;
    std::vector<uint16_t> endingAt;
    for (const auto& e : x.endings) {
        endingAt.push_back(static_cast<uint16_t>(endings.size()));
        PutBytes(endings, e);
        endings.push_back(0);
    }
    std::vector<uint8_t> rewriteText;
    std::vector<uint16_t> rewriteAt;
    for (const auto& w : x.rewrites) {
        rewriteAt.push_back(static_cast<uint16_t>(rewriteText.size()));
        rewriteText.insert(rewriteText.end(), w.begin(), w.end());
        rewriteText.push_back(0);
    }

    const auto& q = x.kept;  // Q1 .. Q10
    std::vector<uint8_t> out(12, 0);
    // The name fills a fixed field of 12 bytes: a shorter one is padded with zeros, a longer one
    // is cut and then has no terminator. The version is treated the same way in 9 bytes.
    std::memcpy(out.data(), x.name.data(), std::min<size_t>(12, x.name.size()));
    std::vector<uint8_t> version(9, 0);
    std::memcpy(version.data(), x.version.data(), std::min<size_t>(9, x.version.size()));
    PutBytes(out, version);
    Put32(out, 0);
    Put32(out, E);
    Put32(out, x.auxSize);
    // The order is part of the format and must agree with the offsets in infhdr. Name, version and
    // three 32-bit fields take 33 bytes, so R lies at 33, Y at 49, Q9 at 77 and the indirect count
    // at 81. Sizes are those before paging.
    const uint32_t fields[] = {R, static_cast<uint32_t>(transitions.size()), static_cast<uint32_t>(finals.size()), P,
                               q[0], q[1], S, L, Y, q[2], static_cast<uint32_t>(endings.size()),
                               static_cast<uint32_t>(tails.size()), q[3], static_cast<uint32_t>(glossBytes.size()),
                               q[4], q[5], static_cast<uint32_t>(x.rewrites.size()),
                               static_cast<uint32_t>(rewriteText.size()), q[6], q[7], x.featureBound, 0, q[8], q[9],
                               static_cast<uint32_t>(indx.size()), x.rootClass, x.wordEndClass};
    for (uint32_t f : fields) Put16(out, f);
    const uint8_t symbols[] = {x.nullSymbol, x.silentSymbol, x.wordEndSurface, x.wordEndLexical,
                               x.boundary[0], x.boundary[1], x.boundary[2]};
    out.insert(out.end(), std::begin(symbols), std::end(symbols));

    // The tables follow the header in a fixed order with no padding between them, so one table of
    // the wrong length shifts all the later ones. Tables whose contents the lexicon does not model
    // are filled with as many zeros as their header count says.
    auto zeros16 = [&](uint32_t n) { for (uint32_t i = 0; i < n; ++i) Put16(out, 0); };
    auto zeros8 = [&](uint32_t n) { out.insert(out.end(), n, 0); };
    auto put16s = [&](const std::vector<uint16_t>& v) { for (uint16_t w : v) Put16(out, w); };
    zeros16(3 * R);                      // 1-3
    put16s(finalOffsets);                // 4
    put16s(pairColumns);                 // 5
    put16s(partnerStart);                // 6
    zeros16(q[0]);                       // 7
    zeros16(q[4]);                       // 8
    put16s(rewriteAt);                   // 9
    zeros16(q[7]);                       // 10
    put16s(indx);                        // 11
    put16s(indp);                        // 12
    zeros16(Y);                          // 13
    // 0xFFFF marks a class without a base form. An ending index that is not in x.endings throws
    // std::out_of_range.
    for (const auto& c : x.classes) Put16(out, c.ending < 0 ? 0xFFFF : endingAt.at(static_cast<size_t>(c.ending)));
    put16s(columnOffsets);               // 15
    zeros16(x.auxSize);                  // 16
    for (uint32_t f : classFirst) Put32(out, f);  // 17
    if (x.auxSize != 0) for (uint32_t c = 0; c < Y; ++c) Put32(out, 0);  // 18
    PutBytes(out, transitions);          // 19
    PutBytes(out, finals);               // 20
    for (const auto& r : x.rules) out.push_back(r.initial);  // 21
    PutBytes(out, partners);             // 22
    out.insert(out.end(), x.outputMap.begin(), x.outputMap.end());  // 23
    out.insert(out.end(), x.inputMap.begin(), x.inputMap.end());    // 24
    PutBytes(out, x.surface);            // 25
    zeros8(S);                           // 26
    zeros8(L);                           // 27
    zeros8(q[1]);                        // 28
    PutBytes(out, symbolMap);            // 29
    PutPaged(out, node);                 // 30-35
    PutPaged(out, type);
    PutPaged(out, tre1);
    PutPaged(out, tre2);
    PutPaged(out, tails);
    PutPaged(out, glossBytes);
    zeros8(q[3]);                        // 36
    // Unlike the paged sections above, which take 4 bytes even when empty, these two are left out
    // altogether when auxSize is 0. A size of 5 gives 8 bytes each.
    if (x.auxSize != 0) zeros8(2 * (4 * (x.auxSize / 4) + 4));  // 37, 38
    zeros8(q[5]);                        // 39
    PutBytes(out, rewriteText);          // 40
    zeros8(q[6]);                        // 41
    zeros8(q[8]);                        // 42
    zeros8(q[9]);                        // 43
    zeros8(q[2]);                        // 44
    for (const auto& c : x.classes) out.push_back(c.flags);  // 45
    for (const auto& c : x.classes) out.push_back(c.code);   // 46
    for (const auto& c : x.classes) out.push_back(c.strip);  // 47
    PutBytes(out, endings);              // 48
    const char trailer[] = "savecontrol";
    out.insert(out.end(), trailer, trailer + sizeof trailer);  // 49, its zero included
    return out;
}

// With no symbols, classes or rules the block is the 94-byte header, three 256-byte maps, six
// empty paged sections of 4 bytes and the 12-byte trailer: 94 + 768 + 24 + 12 = 898.
InfLexicon EmptyInflectionLexicon() { return InfLexicon{}; }

namespace {

constexpr uint8_t kFirstLetterSymbol = 3;
constexpr uint8_t kArchiphoneme = 29;
constexpr uint8_t kBoundary1 = 30;

// Takes 'a' to 'z' and gives 3 to 28, the same number for the lexical and the surface symbol.
// Other characters would land on unrelated symbols.
uint8_t Sym(char c) { return static_cast<uint8_t>(c - 'a' + kFirstLetterSymbol); }

std::vector<uint8_t> Lex(const std::string& s) {
    std::vector<uint8_t> out;
    for (char c : s) out.push_back(c == 'A' ? kArchiphoneme : Sym(c));
    return out;
}

}  // namespace

// Builds the lexicon by hand, so the numbers must agree with each other: an entry's next is a
// position in x.classes, a class's ending is a position in x.endings, and symbols must lie below
// lexicalCount or the size of surface.
InfLexicon InflectionFixture() {
    InfLexicon x;
    x.name = "fixinf";
    x.surface = {'!', '0', '#'};
    for (char c = 'a'; c <= 'z'; ++c) x.surface.push_back(static_cast<uint8_t>(c));
    x.firstLetter = kFirstLetterSymbol;
    // Symbols 0 to 2, the 26 letters, the symbol 29 and the three boundaries 30 to 32.
    x.lexicalCount = 33;
    x.nullSymbol = 1;
    x.silentSymbol = 1;
    x.wordEndSurface = 2;
    x.wordEndLexical = 2;
    x.boundary = {kBoundary1, 31, 32};
    for (char c = 'a'; c <= 'z'; ++c) x.pairs.emplace_back(Sym(c), Sym(c));
    for (char c : std::string("aeio")) x.pairs.emplace_back(kArchiphoneme, Sym(c));
    x.pairs.emplace_back(x.wordEndLexical, x.wordEndSurface);
    x.rules.push_back({1, {{}}, {1}});
    // An entry needs at least one letter, so an empty ending is written as this boundary symbol.
    // No pair is declared for it, and its partner list is empty.
    const std::vector<uint8_t> b1 = {kBoundary1};
    InfLexicon::Class root, stems, paradigm, wordEnd, noBase, other;
    root.entries = {{b1, {}, 1}};
    stems.flags = 0x01;
    // The repeated "talo", "kuu" and "tAtA" give separate class ends under shared inner nodes. The
    // fourth value of the second "kuu" attaches gloss 0.
    stems.entries = {{Lex("kala"), {}, 2}, {Lex("talo"), {}, 2}, {Lex("talo"), {}, 2}, {Lex("tAtA"), {}, 2},
                     {Lex("kuu"), {}, 2},  {Lex("kuu"), {}, 2, 0},  {Lex("tAtA"), {}, 5}, {Lex("ovi"), {}, 4}};
    paradigm.entries = {{b1, {}, 3}, {Lex("ssa"), {}, 3}, {Lex("n"), {}, 3}, {b1, {}, 1}};
    paradigm.ending = 0;
    paradigm.code = 21;
    wordEnd.ending = 0;
    noBase.entries = {{b1, {}, 3}, {Lex("ssa"), {}, 3}};
    other.entries = {{b1, {}, 3}, {Lex("t"), {}, 3}};
    other.ending = 1;
    other.code = 22;
    // The order here fixes the class numbers that the entries above already use.
    x.classes = {root, stems, paradigm, wordEnd, noBase, other};
    x.endings = {{}, Lex("n")};
    x.glosses = {{"moon", 7, {1, 3, 40}}};
    x.featureBound = 33;
    x.rewrites = {"ae=ss", "lx=lo"};
    x.rootClass = 0;
    x.wordEndClass = 3;
    // The two maps are inverses over the letters: code 1 goes to 'a' and 'a' back to 1, up to 26
    // and 'z'.
    for (int c = 0; c < 26; ++c) {
        x.inputMap[static_cast<size_t>(1 + c)] = static_cast<uint8_t>('a' + c);
        x.outputMap[static_cast<size_t>('a' + c)] = static_cast<uint8_t>(1 + c);
    }
    x.outputMap['+'] = kInternalSeparator;
    x.outputMap[' '] = kInternalBlank;
    return x;
}

// Puts the section header in one block and the engine data in the blocks after it, then enters the
// section's block number in the dictionary header.
void AppendInflectionSection(BuiltDictionary& built, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> section(32, 0);
    std::memcpy(section.data(), kEngineTag, sizeof kEngineTag);
    put16be(section.data() + 4, 1);   // the engine data follow in the next block
    put16be(section.data() + 24, 1);  // an engine is present
    const uint16_t at = built.AppendBlocks(section);
    // The block number is known just after the append, so the field is filled in the local copy
    // and the copy is written over the block already in the file. Pointing at the next block
    // relies on the 32 bytes fitting in one block and on the data being appended directly
    // afterwards.
    put16be(section.data() + 22, static_cast<uint16_t>(at + 1));
    std::copy(section.begin(), section.end(), built.bytes.begin() + size_t{at} * built.blockSize);
    // Rounds up to whole blocks: 898 bytes in blocks of 512 take 2.
    const uint16_t blocks = static_cast<uint16_t>((block.size() + built.blockSize - 1) / built.blockSize);
    built.AppendBlocks(block, blocks);
    built.Set16(hdr::kEngineSection, at);
}

// The word list holds the single word "sana", which is not a stem of InflectionFixture. The
// dictionary is built first because the engine section is appended behind its existing blocks.
BuiltDictionary InflectionDictionary(const std::vector<uint8_t>& block, uint8_t languageIndex) {
    DictRecipe recipe;
    recipe.languageIndex = languageIndex;
    recipe.marker = kDictMarkerEngineMarks;  // the engine marks morpheme boundaries for hyphenation
    recipe.words = {{"sana", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    AppendInflectionSection(built, block);
    return built;
}

}  // namespace nlp::tools
