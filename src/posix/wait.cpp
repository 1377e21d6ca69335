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
    int got = pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, ms < 0 ? nullptr : &limit,
                      signals_while_waiting());
    if (got < 0) {
        if (errno != EINTR) {
            return wait_result::failed;
        }
        return act_on_arrived_signals() ? wait_result::continued : wait_result::interrupted;
    }
    return got == 0 ? wait_result::timed_out : wait_result::readable;
}

wait_result wait_for_signal(int ms)
{
    timespec limit{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    if (pselect(0, nullptr, nullptr, nullptr, &limit, signals_while_waiting()) < 0 &&
        errno == EINTR) {
        return act_on_arrived_signals() ? wait_result::continued : wait_result::interrupted;
    }
    return wait_result::timed_out;
}
