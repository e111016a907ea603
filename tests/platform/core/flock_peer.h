#pragma once
// Another xBase program that has files open, as such programs mark an open
// table on Linux: each file held with flock(LOCK_SH) by a process of its
// own (util-linux's flock(1)), until the peer goes. A program of its own, not
// a fork of the test: a forked child would inherit the test's descriptors and
// file mappings and with them the test's own locks.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace test_support {

class FlockPeer {
public:
    // exclusive: LOCK_EX instead of LOCK_SH. holdFor (seconds, > 0): the peer
    // lets go by itself after that long, not only when left.
    explicit FlockPeer(const QStringList &paths, bool exclusive = false, double holdFor = 0)
    {
        // flock -s -n A flock -s -n B ... sh -c 'echo held; exec cat'
        std::vector<QByteArray> args;
        for (const QString &p : paths) {
            args.insert(args.end(), {"flock", exclusive ? "--exclusive" : "--shared", "--nonblock", p.toUtf8()});
        }
        args.insert(args.end(), {"sh", "-c",
                                 holdFor > 0 ? "echo held; exec sleep " + QByteArray::number(holdFor)
                                             : QByteArray("echo held; exec cat >/dev/null")});
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const bool spawned = ::posix_spawnp(&pid_, "flock", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        if (!spawned) {
            pid_ = -1;
            ::close(out[0]);
            return;
        }
        // "held" once every lock is taken; end of file when one was refused.
        char text[8] = {};
        size_t got = 0;
        while (got < 5) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                break;
            const ssize_t n = ::read(out[0], text + got, 5 - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        ::close(out[0]);
        holding_ = QByteArray(text, int(got)) == "held\n";
    }
    ~FlockPeer() { leave(); }
    FlockPeer(const FlockPeer &) = delete;
    FlockPeer &operator=(const FlockPeer &) = delete;

    // Whether the peer holds every file.
    bool holding() const { return holding_; }
    // The peer closes its files and ends.
    void leave()
    {
        if (stdin_ >= 0)
            ::close(stdin_);
        stdin_ = -1;
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    bool holding_ = false;
};

}  // namespace test_support
