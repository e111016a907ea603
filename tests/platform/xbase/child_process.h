#pragma once
// A forked child process for the sharing tests: it does its part, reports
// the result and holds on (with its files and locks) until released.

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xbase_test {
// A child process that does its part, signals, and waits to be released.
class Child {
public:
    // fn runs in the child; its result is the exit code (0 success). After
    // fn the child reports ready and holds on until release().
    explicit Child(const std::function<int()> &fn) : Child(fn, std::nullopt) {}
    // As above, for a child that stands for another program: it keeps of the
    // descriptors it inherits only those of keep (and the standard ones), so
    // the files and locks the test holds (a claim above all) stay the
    // test's alone.
    Child(const std::function<int()> &fn, std::optional<std::vector<int>> keep)
    {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (keep) {
                keep->insert(keep->end(), {ready_[1], release_[0]});
                std::sort(keep->begin(), keep->end());
                unsigned from = 3;
                for (int fd : *keep) {
                    if (fd >= int(from)) {
                        if (fd > int(from))
                            ::close_range(from, unsigned(fd) - 1, 0);
                        from = unsigned(fd) + 1;
                    }
                }
                ::close_range(from, ~0U, 0);
            }
            const int rc = fn();
            char c = char(rc);
            (void)!::write(ready_[1], &c, 1);
            (void)!::read(release_[0], &c, 1);
            ::_exit(rc);
        }
    }
    // A child not released (a test that stopped at a failed assertion) is
    // killed, so that it does not outlive the test.
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
                ::close(fd);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // The child's result of fn, once it is done with it.
    int waitReady()
    {
        char c = 99;
        if (::read(ready_[0], &c, 1) != 1)
            return 98;
        return c;
    }
    // Whether the child is done with fn (waitReady() then answers at once).
    bool isReady() const
    {
        pollfd p{ready_[0], POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    int release()
    {
        char c = 0;
        (void)!::write(release_[1], &c, 1);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
            ::close(fd);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 97;
    }

private:
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
};

inline int runInChild(const std::function<int()> &fn)
{
    Child c(fn);
    const int rc = c.waitReady();
    c.release();
    return rc;
}

}  // namespace xbase_test
