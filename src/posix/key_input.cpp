#include "key_input.hpp"

#include "signals.hpp"
#include "terminal.hpp"
#include "wait.hpp"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace
{

// Typed keys and the parts of one paste come closer together than this: what follows the key is
// dropped until this much quiet, a paste however long, and a key held down until it is let go.
constexpr int QUIET_MS = 100;
// A bracketed paste is waited for to its end mark, however it pauses; nothing is dropped for longer
// than this in all.
constexpr double MOST_SECONDS = 60.0;
// How often a job resumed in the background looks whether it is in the foreground again.
constexpr int BACKGROUND_LOOK_MS = 200;

constexpr unsigned char PASTE_START[] = {0x1b, '[', '2', '0', '0', '~'};
constexpr unsigned char PASTE_END[] = {0x1b, '[', '2', '0', '1', '~'};

double seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A byte outside a bracketed paste: the terminal's interrupt or quit key ends us by its signal,
// as it would have without key mode.
int next_outside_paste(key_input& from, double until)
{
    int c = from.next_before(until);
    if (c >= 0) {
        if (int signal_number = signal_of_key(static_cast<unsigned char>(c))) {
            end_by_key(signal_number);
        }
    }
    return c;
}

bool starts_paste(key_input& from)
{
    for (unsigned char want : PASTE_START) {
        if (next_outside_paste(from, seconds_now() + QUIET_MS / 1000.0) != want) {
            return false;
        }
    }
    return true;
}

// To the end mark, however the paste pauses, or until `until`. Every byte before it is paste.
void wait_for_paste_end(key_input& from, double until)
{
    std::size_t matched = 0;
    while (matched < sizeof PASTE_END) {
        int c = from.next_before(until);
        if (c < 0) {
            return;
        }
        matched = c == PASTE_END[matched] ? matched + 1 : c == PASTE_END[0] ? 1 : 0;
    }
}

void drop_until_quiet(key_input& from, double until)
{
    for (;;) {
        double quiet = seconds_now() + QUIET_MS / 1000.0;
        if (next_outside_paste(from, quiet < until ? quiet : until) < 0) {
            return;
        }
    }
}

} // namespace

bool key_input::read_some()
{
    ssize_t n = read(STDIN_FILENO, bytes_, sizeof bytes_);
    if (n > 0) {
        at_ = 0;
        length_ = static_cast<std::size_t>(n);
        return true;
    }
    // In the background, after a stop and `bg`, the read fails with SIGTTIN held off: that is no
    // end. The key is waited for once we are in the foreground again.
    if (n < 0 && errno == EIO && !may_set_terminal()) {
        return false;
    }
    // A read follows pselect's word that a byte is there, so one that gives nothing has hung up.
    if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        ended_ = true;
    }
    return false;
}

bool key_input::wait_for_key(void (*on_continue)())
{
    while (!ended_) {
        if (!may_set_terminal()) {
            // Resumed in the background: the terminal and what is typed are the shell's. bash's
            // `fg` gives a running job the terminal with no continue, so we look now and then.
            if (wait_for_signal(BACKGROUND_LOOK_MS) == wait_result::continued ||
                take_key_mode_again()) {
                on_continue();
            }
            continue;
        }
        wait_result waited = wait_for_stdin(-1);
        if (waited == wait_result::readable) {
            if (read_some()) {
                return true;
            }
        } else if (waited == wait_result::continued) {
            on_continue();
        } else if (waited != wait_result::interrupted) {
            ended_ = true;
        }
    }
    return false;
}

int key_input::next_before(double until)
{
    while (at_ == length_) {
        if (ended_) {
            return -1;
        }
        // Rounded up, so that a wait cut short by the fraction leaves no last wait of 0 ms.
        double left = (until - seconds_now()) * 1000.0;
        if (left <= 0) {
            return -1;
        }
        wait_result waited = wait_for_stdin(static_cast<int>(left) + 1);
        if (waited == wait_result::timed_out) {
            return -1;
        }
        if (waited == wait_result::failed) {
            ended_ = true;
        } else if (waited == wait_result::readable) {
            read_some();
        }
    }
    return bytes_[at_++];
}

void drop_what_follows_the_key(key_input& from)
{
    double until = seconds_now() + MOST_SECONDS;
    if (starts_paste(from)) {
        // A paste may carry an end mark of its own: what still comes after the mark is dropped
        // too, until it is quiet.
        wait_for_paste_end(from, until);
    }
    drop_until_quiet(from, until);
}

void drop_what_is_typed(key_input& from)
{
    drop_until_quiet(from, seconds_now() + MOST_SECONDS);
}
