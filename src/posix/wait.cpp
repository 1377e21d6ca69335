#include "wait.hpp"

#include "signals.hpp"

#include <cerrno>
#include <sys/select.h>
#include <unistd.h>

wait_result wait_for_stdin(int ms)
{
    // A constant descriptor, which FD_SET checks as it compiles.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    timespec limit{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // pselect, not poll: it lets the held-off signals in and blocks them again in one step.
    const sigset_t* mask = signals_while_waiting();
    int got =
        pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, ms < 0 ? nullptr : &limit, mask);
    if (got > 0 && mask != nullptr) {
        // A ready descriptor returns at once and lets no pending signal in; a hung-up terminal is
        // always ready, and the hang-up's SIGHUP would never land. A wait for nothing with no time
        // lets them in (EINTR), or returns 0.
        timespec none{0, 0};
        got = pselect(0, nullptr, nullptr, nullptr, &none, mask) < 0 ? -1 : got;
    }
    if (got < 0) {
        if (errno != EINTR) {
            return wait_result::failed;
        }
        return act_on_arrived_signals() ? wait_result::continued : wait_result::interrupted;
    }
    return got == 0 ? wait_result::timed_out : wait_result::readable;
}
