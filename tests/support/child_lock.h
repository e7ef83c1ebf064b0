// A forked child process that holds a named mutex, for tests of waits and
// of owners that die.
#ifndef NLP_TESTS_SUPPORT_CHILD_LOCK_H
#define NLP_TESTS_SUPPORT_CHILD_LOCK_H

#include <string>

#include <sys/types.h>

namespace nlp::test {

// Forks a child that takes the named mutex `name` and holds it until it is
// killed. Answers the child's pid once it holds the mutex, or -1.
pid_t HoldNamedMutexInChild(const std::string& name);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_CHILD_LOCK_H
