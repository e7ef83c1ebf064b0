// A structural checker for user-dictionary tree files (layout in
// addenda/add_format.h), for the tree tests: it flushes the open file, reads
// it from disk and walks the header chain, the tree, the overflow chains
// and the free list on its own.
#ifndef NLP_TESTS_SUPPORT_ADD_CHECKER_H
#define NLP_TESTS_SUPPORT_ADD_CHECKER_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nlp {
struct AddendaFileNode;
}

namespace nlp::test {

struct AddTreeReport {
    std::vector<std::string> keys;  // every record's key, in tree order
    unsigned height = 0;
    unsigned freePages = 0;
    unsigned pages = 0;             // pages of the file, header included
};

// Checks that the file of `node` is a well-formed tree: header fields and
// continuation chain; every node on its level, entries within their pages,
// keys in strictly ascending order under the file's own key order, each
// non-empty separator equal to the first key of its subtree and no key of a
// subtree below its separator or at or above the next one; overflow chains
// that hold exactly the data their records announce; a free list without
// cycles whose last page is the tail the open tree keeps; every link below
// the next page to allocate; and every page of the file either header, tree,
// overflow or free, never two of them.
::testing::AssertionResult CheckAddTree(AddendaFileNode& node, AddTreeReport* report = nullptr);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_ADD_CHECKER_H
