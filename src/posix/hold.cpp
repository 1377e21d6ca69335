// The hold on POSIX: one key at the terminal that both stdin and stdout are, and nothing typed
// left for the shell on any way out.
#include "hold.hpp"

#include "console.hpp"
#include "key_input.hpp"
#include "signals.hpp"
#include "terminal.hpp"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#if defined(TIOCGDEV)
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

namespace
{

// The device of the terminal behind `fd`, also where it was opened as /dev/tty, a device of its
// own, where the system can tell.
dev_t terminal_device(int fd, const struct stat& st)
{
#if defined(TIOCGDEV)
    // Linux's tty_ioctl(4): the terminal's own device, encoded as the kernel's new_encode_dev.
    unsigned int encoded = 0;
    if (ioctl(fd, TIOCGDEV, &encoded) == 0) {
        return makedev((encoded & 0xfff00U) >> 8, (encoded & 0xffU) | ((encoded >> 12) & 0xfff00U));
    }
#endif
    static_cast<void>(fd);
    return st.st_rdev;
}

// The hold text and the paste switches belong only on the terminal that the key comes from.
// /dev/tty is a device of its own that stands for our controlling terminal, so two streams that
// are both our controlling terminal are the same one too.
bool same_terminal(int in, int out)
{
    struct stat a = {};
    struct stat b = {};
    if (isatty(out) == 0 || fstat(in, &a) != 0 || fstat(out, &b) != 0 || !S_ISCHR(a.st_mode) ||
        !S_ISCHR(b.st_mode)) {
        return false;
    }
    // tcgetpgrp answers only on our controlling terminal, and through /dev/tty.
    return terminal_device(in, a) == terminal_device(out, b) ||
           (tcgetpgrp(in) != -1 && tcgetpgrp(out) != -1);
}

// A dumb terminal would show the switch as text.
bool wants_bracketed_paste()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void show_hold_text()
{
    write_message(stdout, HOLD_TEXT);
    std::fflush(stdout);
}

// Typed keys and the parts of one paste come closer together than this: what follows the key is
// dropped until this much quiet, a paste however long, and the repeats of a key held down that
// come within it.
constexpr double QUIET_SECONDS = 0.1;
// A bracketed paste is waited for to its end mark, however it pauses; nothing is dropped for longer
// than this in all.
constexpr double MOST_SECONDS = 60.0;

constexpr unsigned char PASTE_START[] = {0x1b, '[', '2', '0', '0', '~'};
constexpr unsigned char PASTE_END[] = {0x1b, '[', '2', '0', '1', '~'};

// How much of `mark` the bytes so far end with, once `c` follows the `matched` first bytes. Both
// marks begin with their only Escape, so a mismatch starts again at `c`.
template <std::size_t N>
std::size_t matched_after(const unsigned char (&mark)[N], std::size_t matched, int c)
{
    return c == mark[matched] ? matched + 1 : c == mark[0] ? 1 : 0;
}

// What a signal that came at the hold asks for; true when it took key mode again, so that what
// was shown may be gone.
bool act_on_signal(int signal_number)
{
    switch (kind_of_signal(signal_number)) {
    case signal_kind::continuing:
        return take_key_mode_again();
    case signal_kind::stopping:
        // Continued, a SIGCONT follows; a stop that the kernel discarded goes on at once.
        if (!stop_by_signal(signal_number)) {
            take_key_mode_again();
        }
        return false;
    case signal_kind::ending:
        end_by_signal(signal_number);
        break;
    }
    return false;
}

// The terminal's interrupt or quit key outside a paste, as the terminal would have taken it: the
// signal for the whole foreground group. True when it was one; then it ended us, unless whoever
// started us ignored or blocked the signal, and it is no key.
bool acts_as_signal_key(int c)
{
    int signal_number = signal_of_key(static_cast<unsigned char>(c));
    if (signal_number != 0) {
        // A shell or make that waits for us ends only when it gets the signal itself.
        end_by_signal(signal_number, in_terminal_foreground());
    }
    return signal_number != 0;
}

// The next byte before `until`, with the signals that come meanwhile acted on; -1 once it has
// passed and at the end of input.
int next_byte_before(key_input& keys, double until)
{
    for (;;) {
        key_event e = keys.next_before(until);
        if (e.what == key_event::byte) {
            return e.value;
        }
        if (e.what != key_event::signal) {
            return -1;
        }
        static_cast<void>(act_on_signal(e.value));
    }
}

// Waits for the key, however long, and leaves it to be read again. False at the end of input,
// and where no key can come.
bool wait_for_key(key_input& keys)
{
    for (;;) {
        // In the background a wait would read nothing: one look for what came, such as the
        // hang-up of a shell that is gone.
        bool background = !keys.has_byte() && !may_set_terminal();
        key_event e = keys.next_before(background ? seconds_now() : NO_DEADLINE);
        switch (e.what) {
        case key_event::signal:
            if (act_on_signal(e.value)) {
                std::fputs("\n", stdout);
                show_hold_text();
            }
            break;
        case key_event::byte:
            if (!acts_as_signal_key(e.value)) {
                keys.put_back();
                return true;
            }
            break;
        case key_event::quiet:
            // Resumed in the background: stopped as any reader of the terminal is, until `fg`.
            // Where no stop can come, no key can either.
            if (!background || !stop_by_signal(SIGTTIN)) {
                return false;
            }
            break;
        case key_event::ended:
            return false;
        }
    }
}

// Drops what follows the key, or what is being typed or pasted, until it has been quiet for a
// moment: the rest of an escape sequence or of a paste, so that none of it reaches whatever reads
// the terminal next.
void drop_until_quiet(key_input& keys)
{
    double until = seconds_now() + MOST_SECONDS;
    // How much of a paste's start mark has come: a paste that starts anywhere here is followed to
    // its end mark, and the interrupt and quit keys inside it are pasted text.
    std::size_t start = 0;
    std::size_t end = 0;
    bool in_paste = false;
    for (;;) {
        double quiet = seconds_now() + QUIET_SECONDS;
        int c = next_byte_before(keys, in_paste || quiet > until ? until : quiet);
        if (c < 0 && (in_paste || start == 0)) {
            return;
        }
        if (c < 0) {
            // An Escape, alone or with a mark's first bytes, waits one moment more: over a slow
            // link the rest of its sequence comes later.
            start = 0;
        } else if (in_paste) {
            end = matched_after(PASTE_END, end, c);
            in_paste = end < sizeof PASTE_END;
        } else {
            start = matched_after(PASTE_START, start, c);
            if (start == sizeof PASTE_START) {
                in_paste = true;
                start = 0;
                end = 0;
            } else if (start == 0) {
                static_cast<void>(acts_as_signal_key(c));
            }
        }
    }
}

} // namespace

// Only a terminal has typed input that a signal must not leave for the shell; caught before the
// first read, since a signal can come while the scores are typed.
void start_console()
{
    if (stdin_is_terminal()) {
        catch_while_reading();
    }
}

void hold_console()
{
    if (!stdin_is_terminal()) {
        return;
    }
    bool key_here = same_terminal(STDIN_FILENO, STDOUT_FILENO);
    defer_signals_to_waits();
    // Type-ahead and the unread rest of a line are dropped: only a key pressed at the hold counts.
    if (!begin_key_session(key_here && wants_bracketed_paste())) {
        flush_unread_input();
        return;
    }
    key_input keys;
    if (!key_here) {
        drop_until_quiet(keys);
        end_key_session();
        return;
    }
    // Shown only once a key can be taken, so no key is echoed or lost.
    show_hold_text();
    if (wait_for_key(keys)) {
        drop_until_quiet(keys);
    }
    end_key_session();
    std::fputs("\n", stdout);
}
