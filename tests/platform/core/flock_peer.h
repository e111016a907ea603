#pragma once
// Another xBase program that has files open, as such programs mark an open
// table on Linux: each file opened and held with flock(LOCK_SH), by a forked
// child process, until the peer goes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

class FlockPeer {
public:
    explicit FlockPeer(const QStringList &paths)
    {
        std::vector<QByteArray> names;
        for (const QString &p : paths)
            names.push_back(p.toUtf8());
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            char ok = '1';
            for (const QByteArray &n : names) {
                const int fd = ::open(n.constData(), O_RDWR);
                if (fd < 0 || ::flock(fd, LOCK_SH | LOCK_NB) != 0)
                    ok = '0';
            }
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release_[0], &c, 1);
            ::_exit(0);
        }
        char ok = '0';
        holding_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~FlockPeer() { leave(); }
    FlockPeer(const FlockPeer &) = delete;
    FlockPeer &operator=(const FlockPeer &) = delete;

    // Whether the child opened and flock()ed every file.
    bool holding() const { return holding_; }
    // The peer closes its files and ends.
    void leave()
    {
        if (pid_ <= 0)
            return;
        (void)!::write(release_[1], "x", 1);
        ::waitpid(pid_, nullptr, 0);
        ::close(release_[0]);
        ::close(release_[1]);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool holding_ = false;
};

}  // namespace test_support
