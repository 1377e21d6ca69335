#include "key_input.hpp"

#include "signals.hpp"
#include "terminal.hpp"

#include <cerrno>
#include <ctime>
#include <unistd.h>

double seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void key_input::read_some()
{
    ssize_t n = read(STDIN_FILENO, bytes_, sizeof bytes_);
    if (n > 0) {
        at_ = 0;
        length_ = static_cast<std::size_t>(n);
        return;
    }
    // In the background the read fails, SIGTTIN being held off: that is no end, and the hold
    // stops as any reader would.
    if (n < 0 && errno == EIO && !may_set_terminal()) {
        return;
    }
    // A read follows pselect's word that a byte is there, so one that gives nothing has hung up.
    if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        ended_ = true;
    }
}

key_event key_input::next_before(double until)
{
    for (bool waited = false;; waited = true) {
        if (int signal_number = next_arrived()) {
            return {key_event::signal, signal_number};
        }
        if (at_ < length_) {
            return {key_event::byte, bytes_[at_++]};
        }
        if (ended_) {
            return {key_event::ended, 0};
        }
        int ms = -1;
        if (until != NO_DEADLINE) {
            // Rounded up, so that a wait cut short by the fraction leaves no last wait of 0 ms.
            double left = (until - seconds_now()) * 1000.0;
            if (left <= 0 && waited) {
                return {key_event::quiet, 0};
            }
            ms = left <= 0 ? 0 : static_cast<int>(left) + 1;
        }
        switch (wait_for_stdin(ms)) {
        case wait_result::readable:
            read_some();
            break;
        case wait_result::timed_out:
            return {key_event::quiet, 0};
        case wait_result::failed:
            ended_ = true;
            break;
        case wait_result::signalled:
            break;
        }
    }
}
