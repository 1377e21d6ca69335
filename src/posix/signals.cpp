#include "signals.hpp"

#include "terminal.hpp"

#include <cerrno>
#include <cstddef>
#include <sys/select.h>
#include <unistd.h>

namespace
{

// Every signal whose default action ends the process: those that POSIX requires, then those that
// this system has besides.
constexpr int ENDING[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#if defined(SIGTRAP)
    SIGTRAP,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
#if defined(SIGXCPU)
    SIGXCPU,
#endif
#if defined(SIGXFSZ)
    SIGXFSZ,
#endif
#if defined(SIGVTALRM)
    SIGVTALRM,
#endif
#if defined(SIGPROF)
    SIGPROF,
#endif
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGSYS)
    SIGSYS,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};
constexpr int STOPPING[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The caught signals by position, however large their numbers: realtime ones reach past NSIG on
// some systems, and a sigset_t cannot be walked. The set beside them is for masks.
constexpr std::size_t MOST_CAUGHT = 256;
int caught_numbers[MOST_CAUGHT];
bool ignored_by_parent[MOST_CAUGHT];
std::size_t caught_count = 0;
sigset_t caught;
// The mask that whoever started us left: a signal blocked there stays blocked.
sigset_t blocked_by_parent;

sigset_t mask_before_deferring;
bool deferring = false;

void add_caught(int signal_number)
{
    if (caught_count < MOST_CAUGHT && sigaddset(&caught, signal_number) == 0) {
        struct sigaction previous = {};
        sigaction(signal_number, nullptr, &previous);
        ignored_by_parent[caught_count] = previous.sa_handler == SIG_IGN;
        caught_numbers[caught_count++] = signal_number;
    }
}

void collect_caught_signals()
{
    if (caught_count > 0) {
        return;
    }
    sigemptyset(&caught);
    sigprocmask(SIG_BLOCK, nullptr, &blocked_by_parent);
    for (int signal_number : ENDING) {
        add_caught(signal_number);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        add_caught(signal_number);
    }
#endif
    for (int signal_number : STOPPING) {
        add_caught(signal_number);
    }
    add_caught(SIGCONT);
}

bool is_stopping(int signal_number)
{
    for (int s : STOPPING) {
        if (s == signal_number) {
            return true;
        }
    }
    return false;
}

// The position of a caught signal, or caught_count when it is none; safe in a handler.
std::size_t position_of(int signal_number)
{
    std::size_t i = 0;
    while (i < caught_count && caught_numbers[i] != signal_number) {
        ++i;
    }
    return i;
}

// Blocks or unblocks one signal alone.
void mask_one(int how, int signal_number)
{
    sigset_t only_this;
    sigemptyset(&only_this);
    sigaddset(&only_this, signal_number);
    sigprocmask(how, &only_this, nullptr);
}

bool blocked_from_the_start(int signal_number)
{
    return sigismember(&blocked_by_parent, signal_number) == 1;
}

// Sends the signal to us, or with `whole_group` to every process of our group, as the terminal's
// own keys do.
void send_signal(int signal_number, bool whole_group)
{
    if (whole_group) {
        kill(0, signal_number);
    } else {
        raise(signal_number);
    }
}

// Raises the signal again with its default action, which ends or stops the process; with
// `whole_group`, for every process of our group. Raised while still blocked, then let in: copies
// that were already pending make one stop with it, not a second one after the continue.
void raise_by_default(int signal_number, bool whole_group = false)
{
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, nullptr);
    mask_one(SIG_BLOCK, signal_number);
    send_signal(signal_number, whole_group);
    mask_one(SIG_UNBLOCK, signal_number);
}

// Stops the process by `signal_number`'s default action, and catches it again once continued.
void stop_by_default(int signal_number)
{
    struct sigaction ours = {};
    sigaction(signal_number, nullptr, &ours);
    raise_by_default(signal_number);
    mask_one(SIG_BLOCK, signal_number);
    sigaction(signal_number, &ours, nullptr);
}

// Whoever started us ignored it: it stays ignored.
bool ignored_from_the_start(int signal_number)
{
    std::size_t i = position_of(signal_number);
    return i < caught_count && ignored_by_parent[i];
}

// The handler for an ending signal while the scores are read: the terminal as found, with nothing
// typed left over, then the signal's own end.
void restore_and_end(int signal_number)
{
    restore_for_the_end();
    raise_by_default(signal_number);
}

// While the scores are read: what was typed goes, as the kernel drops it on Ctrl+Z, so that a
// half-typed line never reaches the shell.
void on_stop_while_reading(int signal_number)
{
    int saved_errno = errno;
    flush_unread_input();
    stop_by_default(signal_number);
    errno = saved_errno;
}

// At the hold a handler only notes what came; next_arrived hands it on.
volatile std::sig_atomic_t arrived[MOST_CAUGHT];

void note_arrival(int signal_number)
{
    std::size_t i = position_of(signal_number);
    if (i < caught_count) {
        arrived[i] = 1;
    }
}

// A handler runs with every caught signal blocked, SIGTTOU among them, so that none interleaves
// with another and the terminal's settings are never changed from the background by a handler:
// may_set_terminal is asked first. A signal ignored by whoever started us stays ignored.
void catch_each(bool at_hold)
{
    collect_caught_signals();
    for (std::size_t i = 0; i < caught_count; ++i) {
        int signal_number = caught_numbers[i];
        bool stopping = is_stopping(signal_number);
        bool continuing = signal_number == SIGCONT;
        if (ignored_by_parent[i] || (!at_hold && continuing)) {
            continue;
        }
        struct sigaction action = {};
        action.sa_mask = caught;
        if (at_hold) {
            // No SA_RESTART: the wait ends with EINTR, and the hold acts at once.
            action.sa_handler = note_arrival;
        } else {
            // stdio's reads go on after a stop and continue.
            action.sa_flags = SA_RESTART;
            action.sa_handler = stopping ? on_stop_while_reading : restore_and_end;
        }
        sigaction(signal_number, &action, nullptr);
    }
}

} // namespace

void catch_while_reading()
{
    catch_each(false);
}

void defer_signals_to_waits()
{
    collect_caught_signals();
    sigprocmask(SIG_BLOCK, &caught, &mask_before_deferring);
    deferring = true;
    catch_each(true);
}

wait_result wait_for_stdin(int ms)
{
    // A constant descriptor, which FD_SET checks as it compiles.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    timespec limit{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // The mask from before the hold held the caught signals off: they land only in this wait.
    const sigset_t* mask = deferring ? &mask_before_deferring : nullptr;
    // pselect, not poll: it lets the held-off signals in and blocks them again in one step.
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
        return errno == EINTR ? wait_result::signalled : wait_result::failed;
    }
    return got == 0 ? wait_result::timed_out : wait_result::readable;
}

int next_arrived()
{
    // Endings come first in the list, then stops, then SIGCONT.
    for (std::size_t i = 0; i < caught_count; ++i) {
        if (arrived[i] != 0) {
            arrived[i] = 0;
            return caught_numbers[i];
        }
    }
    return 0;
}

signal_kind kind_of_signal(int signal_number)
{
    return signal_number == SIGCONT     ? signal_kind::continuing
           : is_stopping(signal_number) ? signal_kind::stopping
                                        : signal_kind::ending;
}

void end_by_signal(int signal_number, bool whole_group)
{
    if (ignored_from_the_start(signal_number) || blocked_from_the_start(signal_number)) {
        // Sent as the terminal would send it: ignored here, or pending from now on, which the
        // wait's mask keeps so, as for any reader of the terminal.
        send_signal(signal_number, whole_group);
    } else {
        restore_for_the_end();
        raise_by_default(signal_number, whole_group);
    }
}

bool stop_by_signal(int signal_number)
{
    // A reader that ignores or blocks SIGTTIN gets EIO instead of a stop (POSIX, General Terminal
    // Interface, "Terminal Access Control").
    if (ignored_from_the_start(signal_number) || blocked_from_the_start(signal_number)) {
        return false;
    }
    hand_back_while_stopped();
    stop_by_default(signal_number);
    // The kernel discards a stop in a group that no shell watches (an orphaned one, such as a
    // session leader's under `xterm -e`): no SIGCONT follows then. A stop discards a pending
    // SIGCONT (POSIX, signal.h), so one pending now came after it.
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}
