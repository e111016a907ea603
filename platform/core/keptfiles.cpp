#include "keptfiles.h"

#include "filelocks.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {
std::mutex g_openElsewhereSeamMutex;
OpenElsewhereSeam g_openElsewhereSeam;

// The files erased or replaced under this program's exclusive marks, kept
// open with them while another open file has them (see keepGoneFile). A thread
// of their own, started with the first, gives them up once nobody else has
// them open; not sooner than kSettle after they went, as an open() under way
// in that moment counts for the lease only once the kernel is done with it,
// and a peer between its open() and its flock() is far past both calls by
// then. Of a file whose lease cannot be asked (one of another user on a
// shared folder) it cannot be told when nobody has it any more: such files
// are kept until more than kRoom wait, and then the oldest of them go first,
// before those known to be open elsewhere; never one younger than kSettle.
// A sweep at each file kept alone would hold the files (and the disk space of
// a replaced catalogue) of a program that then changes nothing for hours, so
// the thread stays.
class GoneFiles {
public:
    // Never destroyed: its thread may outlive the program's static objects.
    static GoneFiles &instance()
    {
        static GoneFiles *const gone = new GoneFiles;
        return *gone;
    }

    // Keeps fd, the descriptor of a file that has just gone and that holds
    // its marks. On a network file system nothing is kept: no flock() is
    // taken there.
    void keep(int fd)
    {
        if (onNetworkFileSystem(fd)) {
            ::close(fd);
            return;
        }
        const std::lock_guard lock(mutex_);
        files_.push_back({fd, std::chrono::steady_clock::now()});
        if (files_.size() > kRoom)
            sweep();
        if (sweeping_) {
            wake_.notify_one();
        } else {
            try {
                std::thread([this] { run(); }).detach();
                sweeping_ = true;
            } catch (const std::system_error &) {
                // Given up at the next file that goes.
            }
        }
    }

private:
    struct Gone {
        int fd;
        std::chrono::steady_clock::time_point since;
        std::optional<bool> openElsewhere = true;  // as last asked
    };
    static constexpr std::chrono::seconds kSettle{2};
    static constexpr size_t kRoom = 64;

    GoneFiles()
    {
        // A forked process has no sweeping thread; the lock is not held
        // across the fork.
        ::pthread_atfork([] { instance().mutex_.lock(); }, [] { instance().mutex_.unlock(); },
                         [] {
                             instance().sweeping_ = false;
                             instance().mutex_.unlock();
                         });
    }

    void sweep()
    {
        const auto now = std::chrono::steady_clock::now();
        const auto settled = [&now](const Gone &g) { return now - g.since >= kSettle; };
        for (Gone &g : files_)
            if (settled(g))
                g.openElsewhere = openElsewhere(g.fd);
        std::erase_if(files_, [&settled](const Gone &g) {
            if (!settled(g) || g.openElsewhere != std::optional<bool>(false))
                return false;
            ::close(g.fd);
            return true;
        });
        // Over the room, the oldest settled ones go: first those of which
        // nothing can be told, then those another open file still has.
        for (const bool told : {false, true}) {
            for (auto it = files_.begin(); it != files_.end() && files_.size() > kRoom;) {
                if (settled(*it) && it->openElsewhere.has_value() == told) {
                    ::close(it->fd);
                    it = files_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    // The thread stays for the rest of the run, waiting while nothing is
    // kept: one that ended while another forked could leave the child a
    // lock of the allocator held.
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Bounded: a forked child's copy of the condition may count a
            // waiter that is not there and lose a wake-up to it. With nothing
            // kept there is nothing to look at each second.
            wake_.wait_for(lock, files_.empty() ? std::chrono::seconds(60) : std::chrono::seconds(1));
            sweep();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Gone> files_;
    bool sweeping_ = false;
};
}  // namespace

// Whether another open file has the file of fd open (in this process or
// another): a write lease is granted only while none has. nullopt when that
// cannot be asked (a file system without leases, another user's file). An
// open in the moment the lease stands would signal its holder; SIGURG, which
// nothing here asks for, is ignored unless handled, where SIGIO would end
// the program.
std::optional<bool> openElsewhere(int fd)
{
    {
        std::unique_lock lock(g_openElsewhereSeamMutex);
        if (const OpenElsewhereSeam seam = g_openElsewhereSeam) {
            lock.unlock();
            return seam(fd);
        }
    }
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    if (errno == EAGAIN)
        return true;
    return std::nullopt;
}

void keepGoneFile(int fd)
{
    GoneFiles::instance().keep(fd);
}

void setOpenElsewhereSeam(OpenElsewhereSeam seam)
{
    const std::lock_guard lock(g_openElsewhereSeamMutex);
    g_openElsewhereSeam = std::move(seam);
}

}  // namespace platform
