// Test hooks: the tables and switches that tests replace to reach paths
// that real input cannot (a worker that fails, an allocation that fails, a
// page write that fails). They exist only in the library's test build
// (NLP_TEST_HOOKS, the archive the tests link); in libnlp.so every such
// table is read-only and the *ForTest functions are absent.
#ifndef NLP_BASE_TEST_HOOKS_H
#define NLP_BASE_TEST_HOOKS_H

// Qualifies the object a test may change: read-only as shipped.
#ifdef NLP_TEST_HOOKS
#define NLP_TEST_WRITABLE
#else
#define NLP_TEST_WRITABLE const
#endif

#endif  // NLP_BASE_TEST_HOOKS_H
