// The hold on POSIX: one key at the terminal that both stdin and stdout are, and nothing typed
// left for the shell on any way out.
#include "hold.hpp"

#include "console.hpp"
#include "key_input.hpp"
#include "signals.hpp"
#include "terminal.hpp"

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

void show_hold_text_again()
{
    std::fputs("\n", stdout);
    show_hold_text();
}

} // namespace

// Only a terminal has typed input that a signal must not leave for the shell; caught before the
// first read, since a signal can come while the scores are typed.
void start_console()
{
    if (check_stdin_terminal()) {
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
        drop_typed_input();
        return;
    }
    key_input from;
    if (!key_here) {
        drop_what_follows(from);
        end_key_session();
        return;
    }
    // Shown only once a key can be taken, so no key is echoed or lost.
    show_hold_text();
    if (from.wait_for_key(show_hold_text_again)) {
        drop_what_follows(from);
    }
    end_key_session();
    std::fputs("\n", stdout);
}
