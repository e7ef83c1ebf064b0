// A forked child process that holds a named mutex. See child_lock.h.
#include "support/child_lock.h"

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

namespace nlp::test {

// Uses a pipe on which the forked child reports, in one byte, whether it took the mutex, so a pid
// is answered only after that; killing and reaping the child is then the caller's task.
pid_t HoldNamedMutexInChild(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        auto mutex = platform::NamedMutex::Create(name);
        char ok = (mutex != nullptr && mutex->Wait(0) == platform::WaitResult::kObtained) ? 1 : 0;
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        for (;;) pause();
    }
    // While this end stayed open, read would not see a child that died unreported.
    close(ready[1]);
    char ok = 0;
    if (child < 0 || read(ready[0], &ok, 1) != 1 || ok != 1) {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        child = -1;
    }
    close(ready[0]);
    return child;
}

}  // namespace nlp::test
