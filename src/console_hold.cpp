#include "console_hold.hpp"

#include "messages.hpp"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)

void hold_console()
{
    std::fflush(stdout);
    std::fflush(stderr);
    static_cast<void>(std::system("pause"));
}

#else

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace
{

termios saved_settings;

constexpr int FATAL_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction previous_actions[sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]];

// The disposition was reset on entry, so the re-raised signal ends the process as usual.
extern "C" void restore_and_reraise(int signal_number)
{
    int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    raise(signal_number);
    errno = saved_errno;
}

void catch_fatal_signals()
{
    struct sigaction action = {};
    action.sa_handler = restore_and_reraise;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    std::size_t i = 0;
    for (int signal_number : FATAL_SIGNALS) {
        sigaction(signal_number, nullptr, &previous_actions[i]);
        // A signal ignored by whoever started us stays ignored.
        if (previous_actions[i].sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
        ++i;
    }
}

void release_fatal_signals()
{
    std::size_t i = 0;
    for (int signal_number : FATAL_SIGNALS) {
        sigaction(signal_number, &previous_actions[i++], nullptr);
    }
}

} // namespace

void hold_console()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return;
    }
    if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
        return;
    }
    catch_fatal_signals();
    termios key_settings = saved_settings;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    // Ctrl+Z is a key here; stopping with the terminal in this state would leave it so.
    key_settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0) {
        // Shown only once a key can be taken, so no key is echoed or lost.
        std::fputs(HOLD_TEXT, stdout);
        std::fflush(stdout);
        // One read takes a whole key, escape sequences included.
        unsigned char key[32];
        while (read(STDIN_FILENO, key, sizeof key) < 0 && errno == EINTR) {
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
        std::fputs("\n", stdout);
    }
    release_fatal_signals();
}

#endif
