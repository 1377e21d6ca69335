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
// dropped until this much quiet, a paste however long, and the repeats of a key held down that
// come within it.
constexpr int QUIET_MS = 100;
// A bracketed paste is waited for to its end mark, however it pauses; nothing is dropped for longer
// than this in all.
constexpr double MOST_SECONDS = 60.0;

constexpr unsigned char PASTE_START[] = {0x1b, '[', '2', '0', '0', '~'};
constexpr unsigned char PASTE_END[] = {0x1b, '[', '2', '0', '1', '~'};

double seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// How much of `mark` the bytes so far end with, once `c` follows the `matched` first bytes. Both
// marks begin with their only Escape, so a mismatch starts again at `c`.
template <std::size_t N>
std::size_t matched_after(const unsigned char (&mark)[N], std::size_t matched, int c)
{
    return c == mark[matched] ? matched + 1 : c == mark[0] ? 1 : 0;
}

// Whether `c` is the terminal's interrupt or quit key, which then acts as the terminal would have
// made it act; when it returns, whoever started us ignored or blocked that signal.
bool is_signal_key(int c)
{
    int signal_number = signal_of_key(static_cast<unsigned char>(c));
    if (signal_number != 0) {
        signal_by_key(signal_number);
    }
    return signal_number != 0;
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
        matched = matched_after(PASTE_END, matched, c);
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
    // In the background the read fails, SIGTTIN being held off: that is no end. The hold then
    // stops as any reader would.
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
        if (at_ < length_) {
            // An interrupt or quit key whose signal we go on after is the terminal's, no key.
            if (!is_signal_key(bytes_[at_])) {
                return true;
            }
            ++at_;
            continue;
        }
        if (!may_set_terminal()) {
            // Resumed in the background: stopped as any reader of the terminal is, until `fg`.
            // Where no stop can come, no key can either.
            if (!stop_for_terminal_input()) {
                return false;
            }
            // What came with the continue is acted on first: the hang-up of a shell that is gone
            // (the kernel's for an orphaned group that has a stopped process) ends us.
            if (wait_for_stdin(0) == wait_result::continued) {
                on_continue();
            }
            continue;
        }
        wait_result waited = wait_for_stdin(-1);
        if (waited == wait_result::readable) {
            read_some();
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

void drop_what_follows(key_input& from)
{
    double until = seconds_now() + MOST_SECONDS;
    // How much of a paste's start mark has come: a paste that starts anywhere here is followed to
    // its end mark, and the interrupt and quit keys inside it are pasted text.
    std::size_t matched = 0;
    for (;;) {
        double quiet = seconds_now() + QUIET_MS / 1000.0;
        int c = from.next_before(quiet < until ? quiet : until);
        if (c < 0 && matched == 0) {
            return;
        }
        if (c < 0) {
            // An Escape, alone or with a mark's first bytes, waits one moment more: over a slow
            // link the rest of its sequence comes later.
            matched = 0;
            continue;
        }
        matched = matched_after(PASTE_START, matched, c);
        if (matched == sizeof PASTE_START) {
            wait_for_paste_end(from, until);
            matched = 0;
        } else if (matched == 0) {
            static_cast<void>(is_signal_key(c));
        }
    }
}
