#include "wait.hpp"

#include "signals.hpp"

#include <cerrno>
#include <sys/select.h>
#include <unistd.h>

namespace
{

// Waits for stdin, or with `for_stdin` false for a signal alone, at most `ms` milliseconds, -1
// for no limit.
wait_result wait_for(bool for_stdin, int ms)
{
    // A constant descriptor, which FD_SET checks as it compiles.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    timespec limit{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // pselect, not poll: it lets the held-off signals in and blocks them again in one step.
    int got = pselect(for_stdin ? STDIN_FILENO + 1 : 0, for_stdin ? &readable : nullptr, nullptr,
                      nullptr, ms < 0 ? nullptr : &limit, signals_while_waiting());
    if (got < 0) {
        if (errno != EINTR) {
            return wait_result::failed;
        }
        return act_on_arrived_signals() ? wait_result::continued : wait_result::interrupted;
    }
    return got == 0 ? wait_result::timed_out : wait_result::readable;
}

} // namespace

wait_result wait_for_stdin(int ms)
{
    return wait_for(true, ms);
}

wait_result wait_for_signal(int ms)
{
    return wait_for(false, ms);
}
