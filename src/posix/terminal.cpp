#include "terminal.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace
{

// 0 until looked at, then 1 for a terminal and 2 for anything else; looking twice is harmless.
volatile std::sig_atomic_t stdin_kind = 0;
termios settings_as_found;
termios key_mode;
bool paste_switches_on = false;
volatile std::sig_atomic_t in_session = 0;
volatile std::sig_atomic_t handed_back = 0;

constexpr char PASTE_ON[] = "\x1b[?2004h";
constexpr char PASTE_OFF[] = "\x1b[?2004l";

// The switches go to stdout, which a session with them shares the terminal with.
void write_all(const char* text, std::size_t left)
{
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

bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// TCSAFLUSH drops what was typed, but first waits for the output to drain: never in a handler,
// where a terminal stopped by flow control would keep it.
bool set_key_mode()
{
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &key_mode) != 0) {
        return false;
    }
    if (paste_switches_on) {
        write_all(PASTE_ON, sizeof PASTE_ON - 1);
    }
    return true;
}

void set_as_found(int when)
{
    if (paste_switches_on) {
        write_all(PASTE_OFF, sizeof PASTE_OFF - 1);
    }
    tcsetattr(STDIN_FILENO, when, &settings_as_found);
}

void disable(cc_t& c)
{
    c = _POSIX_VDISABLE;
}

} // namespace

bool stdin_is_terminal()
{
    if (stdin_kind == 0) {
        int saved_errno = errno;
        stdin_kind = isatty(STDIN_FILENO) != 0 ? 1 : 2;
        errno = saved_errno;
    }
    return stdin_kind == 1;
}

// The terminal's foreground process group, or -1 with why in `error`; errno stays as it was, for
// the handlers. Only for a terminal.
pid_t foreground_group(int& error)
{
    int saved_errno = errno;
    pid_t group = tcgetpgrp(STDIN_FILENO);
    error = errno;
    errno = saved_errno;
    return group;
}

bool may_set_terminal()
{
    if (!stdin_is_terminal()) {
        return false;
    }
    int error = 0;
    pid_t group = foreground_group(error);
    return group == -1 ? error == ENOTTY : group == getpgrp();
}

bool in_terminal_foreground()
{
    int error = 0;
    return stdin_is_terminal() && foreground_group(error) == getpgrp();
}

void flush_unread_input()
{
    if (may_set_terminal()) {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
}

bool begin_key_session(bool paste_switches)
{
    if (!may_set_terminal() || tcgetattr(STDIN_FILENO, &settings_as_found) != 0) {
        return false;
    }
    key_mode = settings_as_found;
    // No ISIG: Ctrl+C inside a paste is paste, and outside one we raise its signal ourselves,
    // also where we are not in the terminal's session. No IEXTEN: BSD keeps Ctrl+V's literal
    // next and Ctrl+O's discard working in non-canonical mode with it.
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // Ctrl+S and Ctrl+Q are keys too.
    key_mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    // Reads follow pselect's word that a byte is there. VMIN 1, so that a shell that finds the
    // terminal in key mode after an uncatchable stop still blocks in its reads: with VMIN 0 dash
    // takes an empty read for the end of its input and exits (POSIX, General Terminal Interface,
    // "Non-Canonical Mode Input Processing", case B; hold_test's key-mode checks pin it).
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;
    // Ctrl+Z is a key here, as it is for the Windows pause; so are BSD's Ctrl+Y, Ctrl+T, Ctrl+O.
    disable(key_mode.c_cc[VSUSP]);
#if defined(VDSUSP)
    disable(key_mode.c_cc[VDSUSP]);
#endif
#if defined(VSTATUS)
    disable(key_mode.c_cc[VSTATUS]);
#endif
#if defined(VDISCARD)
    disable(key_mode.c_cc[VDISCARD]);
#endif
    paste_switches_on = paste_switches;
    handed_back = 0;
    in_session = 1;
    if (!set_key_mode()) {
        in_session = 0;
        return false;
    }
    return true;
}

void end_key_session()
{
    if (in_session == 0) {
        return;
    }
    in_session = 0;
    if (may_set_terminal()) {
        set_as_found(TCSAFLUSH);
    }
}

void hand_back_while_stopped()
{
    if (in_session == 0 || handed_back != 0 || !may_set_terminal()) {
        return;
    }
    set_as_found(TCSANOW);
    handed_back = 1;
}

bool take_key_mode_again()
{
    if (in_session == 0 || !may_set_terminal()) {
        return false;
    }
    int saved_errno = errno;
    termios now{};
    bool out_of_key_mode =
        handed_back != 0 || (tcgetattr(STDIN_FILENO, &now) == 0 && !same_settings(now, key_mode));
    bool taken = out_of_key_mode && set_key_mode();
    if (taken) {
        handed_back = 0;
    }
    errno = saved_errno;
    return taken;
}

int signal_of_key(unsigned char c)
{
    if ((settings_as_found.c_lflag & ISIG) == 0) {
        return 0;
    }
    if (settings_as_found.c_cc[VINTR] != _POSIX_VDISABLE && c == settings_as_found.c_cc[VINTR]) {
        return SIGINT;
    }
    if (settings_as_found.c_cc[VQUIT] != _POSIX_VDISABLE && c == settings_as_found.c_cc[VQUIT]) {
        return SIGQUIT;
    }
    return 0;
}

void restore_for_the_end()
{
    if (!may_set_terminal()) {
        return;
    }
    if (in_session != 0 && handed_back == 0) {
        set_as_found(TCSANOW);
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
}
