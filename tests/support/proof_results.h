// Proof-reading results as text, read through the token accessors as a
// host reads them, so that tests compare whole result chains in tables.
#ifndef NLP_TESTS_SUPPORT_PROOF_RESULTS_H
#define NLP_TESTS_SUPPORT_PROOF_RESULTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace nlp::test {

// One result token: "<kind>:<its span in the caller's text>", then each
// record in chain order:
//   W#n f.. c.. [x..] "t"   0x4005: word number, flags, class (and in
//   Wp.a.b.c.d ...           NLP_FN_PROOF_EXTENDED the extension byte), text;
//                            for a part or a decomposed word its part bytes
//   B c.. "t", R c.. "t"    0x4006, 0x400C: class and text
//   I "t", S "t"            0x4004, 0x403D: text
//   N<n>                    0x400B: the sentence number
// A record whose text does not lie right after it (so whose size is not
// that of its function code) fails the calling test.
std::string DescribeResult(uint16_t handle, uint16_t token, bool extended);

// An output buffer that holds about `results` word results of short words
// (in this build's sizes).
uint32_t ProofBufferFor(uint32_t results);

// Every result token of the chain from `first`.
std::vector<std::string> DescribeResults(uint16_t handle, uint16_t first, bool extended);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_PROOF_RESULTS_H
