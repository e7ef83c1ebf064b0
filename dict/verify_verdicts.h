// The verdicts of one verification of running text (verify.cpp): each
// record verified so far, by its bytes and following character, with
// whether the verification accepted it. Where verify.cpp keeps verdicts
// (KeepsVerdicts) a record's verdict depends on these alone: the
// dictionary, the code page and the switches are the operation's, and no
// state of one word reaches the next. The store belongs to the session's
// word engine.
#pragma once

#include "dict/verdict_store.h"

namespace nlp {

struct WrdVerdicts : VerdictStore<bool> {};

}  // namespace nlp
