// The hold on POSIX: one key in key mode, the terminal handed back on every way out.
#include "console.hpp"

#include "byte_source.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{

termios saved_settings;
termios key_settings;
// Handlers touch the terminal only while this is set.
volatile std::sig_atomic_t holding = 0;
volatile std::sig_atomic_t continued = 0;
// Set when a stop handed the terminal back; the continue then takes key mode again.
volatile std::sig_atomic_t given_back = 0;
// Bracketed paste is on while holding; a dumb terminal would show its sequence as text.
bool brackets_pastes = false;

constexpr char PASTE_ON[] = "\x1b[?2004h";
constexpr char PASTE_OFF[] = "\x1b[?2004l";
constexpr unsigned char PASTE_START[] = {0x1b, '[', '2', '0', '0', '~'};
constexpr unsigned char PASTE_END[] = {0x1b, '[', '2', '0', '1', '~'};

// Every signal whose default action ends the process, and those of job control; only those that
// this system has beyond what POSIX requires.
constexpr int ENDING[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#if defined(SIGTRAP)
    SIGTRAP,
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

// The caught signals by number, however large their numbers; realtime ones reach past NSIG on
// some systems.
constexpr std::size_t MOST_CAUGHT = 256;
int caught_numbers[MOST_CAUGHT];
struct sigaction previous_actions[MOST_CAUGHT];
std::size_t caught_count = 0;
sigset_t caught;

void add_caught(int signal_number)
{
    if (caught_count < MOST_CAUGHT && sigaddset(&caught, signal_number) == 0) {
        caught_numbers[caught_count++] = signal_number;
    }
}

void collect_caught_signals()
{
    sigemptyset(&caught);
    caught_count = 0;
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

void write_all(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, text, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Only the foreground may set the terminal: a job in the background would change it under the
// shell's feet.
bool in_foreground()
{
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Key mode, with bracketed paste on; false when the terminal refused it.
bool take_key_mode()
{
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &key_settings) != 0) {
        return false;
    }
    if (brackets_pastes) {
        write_all(PASTE_ON);
    }
    return true;
}

// The terminal as it was found, bracketed paste off; false when in the background.
bool give_terminal_back(int when)
{
    if (!in_foreground()) {
        return false;
    }
    if (brackets_pastes) {
        write_all(PASTE_OFF);
    }
    tcsetattr(STDIN_FILENO, when, &saved_settings);
    return true;
}

// Raises the signal again with its default action, which ends or stops the process.
void raise_by_default(int signal_number)
{
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, nullptr);
    sigset_t only_this;
    sigemptyset(&only_this);
    sigaddset(&only_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
    raise(signal_number);
}

extern "C" void restore_and_end(int signal_number)
{
    if (holding != 0) {
        give_terminal_back(TCSANOW);
    }
    raise_by_default(signal_number);
}

// A stopped job hands the terminal back as it found it; the SIGCONT handler takes key mode again.
extern "C" void restore_and_stop(int signal_number)
{
    int saved_errno = errno;
    if (holding != 0 && give_terminal_back(TCSANOW)) {
        given_back = 1;
    }
    struct sigaction ours = {};
    sigaction(signal_number, nullptr, &ours);
    raise_by_default(signal_number);
    // Here only once continued.
    sigset_t only_this;
    sigemptyset(&only_this);
    sigaddset(&only_this, signal_number);
    sigprocmask(SIG_BLOCK, &only_this, nullptr);
    sigaction(signal_number, &ours, nullptr);
    errno = saved_errno;
}

bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// After a stop the terminal is out of key mode: handed back by us, or set by the shell. A SIGCONT
// that followed no stop finds key mode as it was, and changes nothing.
extern "C" void take_key_mode_again(int)
{
    int saved_errno = errno;
    termios now{};
    bool out_of_key_mode = given_back != 0 || (tcgetattr(STDIN_FILENO, &now) == 0 &&
                                               !same_settings(now, key_settings));
    if (holding != 0 && in_foreground() && out_of_key_mode) {
        given_back = 0;
        take_key_mode();
        continued = 1;
    }
    errno = saved_errno;
}

// A signal ignored by whoever started us stays ignored. Each handler runs with every caught
// signal blocked, so that none interleaves with another.
void catch_signals()
{
    for (std::size_t i = 0; i < caught_count; ++i) {
        int signal_number = caught_numbers[i];
        struct sigaction action = {};
        action.sa_mask = caught;
        if (is_stopping(signal_number)) {
            action.sa_handler = restore_and_stop;
        } else if (signal_number == SIGCONT) {
            action.sa_handler = take_key_mode_again;
        } else {
            action.sa_handler = restore_and_end;
        }
        struct sigaction& previous = previous_actions[i];
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}

void release_signals()
{
    for (std::size_t i = 0; i < caught_count; ++i) {
        sigaction(caught_numbers[i], &previous_actions[i], nullptr);
    }
}

void show_hold_text()
{
    write_message(stdout, HOLD_TEXT);
    std::fflush(stdout);
}

double seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What the terminal sends at the hold: the key first, then whatever follows it.
struct keys {
    unsigned char bytes[256];
    std::size_t at = 0;
    std::size_t length = 0;
    bool ended = false;

    // Waits for the key, however long.
    void wait_for_key()
    {
        for (;;) {
            if (continued != 0) {
                continued = 0;
                std::fputs("\n", stdout);
                show_hold_text();
            }
            ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n > 0) {
                length = static_cast<std::size_t>(n);
                return;
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ended = true;
                return;
            }
            if (errno != EINTR && !wait_for_input(STDIN_FILENO)) {
                ended = true;
                return;
            }
        }
    }

    // The next byte within `wait_ms`, or -1 after that much quiet and at the end of input.
    int next(int wait_ms)
    {
        while (at == length) {
            if (ended) {
                return -1;
            }
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            int got = poll(&ready, 1, wait_ms);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || (ready.revents & POLLIN) == 0) {
                return -1;
            }
            ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (n <= 0) {
                ended = true;
                return -1;
            }
            at = 0;
            length = static_cast<std::size_t>(n);
        }
        return bytes[at++];
    }
};

constexpr int QUIET_MS = 100;

// A paste that the key starts is dropped to its end mark, however it is split in time.
void discard_paste(keys& from)
{
    for (unsigned char want : PASTE_START) {
        if (from.next(QUIET_MS) != want) {
            return;
        }
    }
    double give_up = seconds_now() + 5.0;
    std::size_t matched = 0;
    while (matched < sizeof PASTE_END) {
        double left = give_up - seconds_now();
        if (left <= 0) {
            return;
        }
        int c = from.next(static_cast<int>(left * 1000) + 1);
        if (c < 0) {
            return;
        }
        matched = c == PASTE_END[matched] ? matched + 1 : c == PASTE_END[0] ? 1 : 0;
    }
}

// The rest of an escape sequence or of a paste follows the key within moments; none of it may
// reach whatever reads the terminal next. A key held down cannot keep us here for long.
void discard_what_follows(keys& from)
{
    double give_up = seconds_now() + 1.0;
    while (seconds_now() < give_up && from.next(QUIET_MS) >= 0) {
    }
}

bool wants_bracketed_paste()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

} // namespace

void hold_console()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        // The unread rest of the line was typed for us, not for the shell.
        if (isatty(STDIN_FILENO) && in_foreground()) {
            tcflush(STDIN_FILENO, TCIFLUSH);
        }
        return;
    }
    if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
        return;
    }
    key_settings = saved_settings;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // Ctrl+S and Ctrl+Q are keys too.
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    // Ctrl+Z is a key here, as it is for the Windows pause.
    key_settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    brackets_pastes = wants_bracketed_paste();

    collect_caught_signals();
    sigset_t previous_mask;
    sigprocmask(SIG_BLOCK, &caught, &previous_mask);
    catch_signals();
    // Type-ahead and the unread rest of a line are dropped: only a key pressed at the hold counts.
    bool keyed = take_key_mode();
    holding = keyed ? 1 : 0;
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);

    if (keyed) {
        // Shown only once a key can be taken, so no key is echoed or lost.
        show_hold_text();
        keys from;
        from.wait_for_key();
        discard_paste(from);
        discard_what_follows(from);
    }

    // No handler may act between the restore and the release of the handlers.
    sigprocmask(SIG_BLOCK, &caught, nullptr);
    if (keyed) {
        holding = 0;
        give_terminal_back(TCSAFLUSH);
        std::fputs("\n", stdout);
    }
    release_signals();
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}
