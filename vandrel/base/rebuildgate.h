#pragma once
// A window's own modal question (a box, a prompt) runs an event loop, in
// which the window's timer ticks and bus peers' calls are served. The code
// that asked goes on afterwards with what it had read before: the items of a
// tree, the record the server stood on, the server itself. So a rebuild of
// that state which a timer or a notification asks for meanwhile waits at the
// window's gate until the question and the command that asked it are done.

#include <functional>

namespace vandrel {

class RebuildGate {
public:
    // rebuild: what a request runs; none for a gate that is only asked
    // whether it is held (a timer that ticks again needs no reminder).
    explicit RebuildGate(std::function<void()> rebuild = {}) : rebuild_(std::move(rebuild)) {}
    RebuildGate(const RebuildGate &) = delete;
    RebuildGate &operator=(const RebuildGate &) = delete;

    bool held() const { return holds_ > 0; }
    // Rebuilds now, or once the last hold has ended (once, however often
    // it was asked for meanwhile).
    void request();

    // Held over a command that asks a question and then goes on with what
    // it read before; holds nest.
    class Hold {
    public:
        explicit Hold(RebuildGate &gate) : gate_(gate) { ++gate_.holds_; }
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        RebuildGate &gate_;
    };

private:
    std::function<void()> rebuild_;
    int holds_ = 0;
    bool pending_ = false;
};

}  // namespace vandrel
