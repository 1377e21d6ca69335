// The console on POSIX: a terminal's text form from the locale, and the hold in key mode.
#include "console.hpp"

#include "byte_source.hpp"
#include "locale_name.hpp"
#include "shown_word.hpp"
#include "text_render.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// A terminal's character set, from the locale. Locale data is loaded only for a terminal, and the
// process is left in the "C" locale.
charset terminal_charset()
{
    static charset known = charset::unknown;
    if (known != charset::unknown) {
        return known;
    }
    known = named_terminal_charset();
    if (known == charset::unknown) {
        // A name that does not say, such as an alias: ask the installed locale.
        known = charset::other;
        if (std::setlocale(LC_CTYPE, "") != nullptr) {
            const char* codeset = nl_langinfo(CODESET);
            charset installed = codeset_charset(codeset, std::strlen(codeset));
            known = installed == charset::unknown ? charset::other : installed;
        }
        std::setlocale(LC_CTYPE, "C");
    }
    return known;
}

text_form form_for(int fd)
{
    if (isatty(fd) == 0) {
        return text_form::gbk;
    }
    return terminal_form(terminal_charset());
}

// Decided once for each stream, on first use.
text_form form_of(std::FILE* stream)
{
    static bool decided[2] = {};
    static text_form form[2] = {};
    std::size_t slot = stream == stderr ? 1 : 0;
    if (!decided[slot]) {
        form[slot] = form_for(fileno(stream));
        decided[slot] = true;
    }
    return form[slot];
}

// A word typed at a terminal is in the terminal's encoding; one from a file says by its bytes.
char_decoder decoder_for(const word_bytes& word)
{
    if (isatty(STDIN_FILENO) == 0) {
        return decoder_for_piped(word);
    }
    return terminal_decoder(terminal_charset());
}

// Waits until `fd` can be read, for a stdin left non-blocking by an earlier program.
void wait_for_input(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, -1);
}

} // namespace

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    text_form form = form_of(stream);
    char shown[SHOWN_TEXT_SIZE];
    std::size_t shown_length = 0;
    if (word != nullptr) {
        shown_length = shown_text(decode_word(*word, decoder_for(*word)), form, shown);
    }
    char line[LINE_SIZE];
    std::size_t length =
        render(form == text_form::utf8 ? m.utf8 : m.gbk, number, shown, shown_length, line);
    return std::fwrite(line, 1, length, stream) == length;
}

int byte_after_end(std::FILE* in)
{
    // A non-blocking stdin has no byte yet: wait for one rather than call it a read error.
    while (std::ferror(in) != 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        std::clearerr(in);
        wait_for_input(fileno(in));
        int c = getc_unlocked(in);
        if (c != EOF) {
            return c;
        }
    }
    return EOF;
}

namespace
{

termios saved_settings;
termios key_settings;
// Handlers touch the terminal only while this is set.
volatile std::sig_atomic_t holding = 0;
volatile std::sig_atomic_t continued = 0;

// Every signal whose default action ends the process, and the two of job control.
sigset_t caught;
struct sigaction previous_actions[NSIG];

void collect_caught_signals()
{
    static const int ending[] = {
        SIGHUP,
        SIGINT,
        SIGQUIT,
        SIGILL,
        SIGTRAP,
        SIGABRT,
        SIGBUS,
        SIGFPE,
        SIGUSR1,
        SIGSEGV,
        SIGUSR2,
        SIGPIPE,
        SIGALRM,
        SIGTERM,
        SIGXCPU,
        SIGXFSZ,
        SIGVTALRM,
        SIGPROF,
        SIGPOLL,
        SIGSYS,
#if defined(SIGSTKFLT)
        SIGSTKFLT,
#endif
#if defined(SIGPWR)
        SIGPWR,
#endif
    };
    sigemptyset(&caught);
    for (int signal_number : ending) {
        sigaddset(&caught, signal_number);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        sigaddset(&caught, signal_number);
    }
    sigaddset(&caught, SIGTSTP);
    sigaddset(&caught, SIGCONT);
}

// The disposition was reset on entry, so the re-raised signal ends the process as usual.
extern "C" void restore_and_end(int signal_number)
{
    int saved_errno = errno;
    if (holding != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    }
    raise(signal_number);
    errno = saved_errno;
}

// A stopped job hands the terminal back as it found it; the SIGCONT handler takes key mode again.
extern "C" void restore_and_stop(int signal_number)
{
    int saved_errno = errno;
    if (holding != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    }
    struct sigaction by_default = {};
    struct sigaction ours = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, &ours);
    sigset_t only_this;
    sigemptyset(&only_this);
    sigaddset(&only_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
    raise(signal_number);
    // Here only once continued.
    sigprocmask(SIG_BLOCK, &only_this, nullptr);
    sigaction(signal_number, &ours, nullptr);
    errno = saved_errno;
}

// Whatever stopped us, the shell has put its own settings back by now.
extern "C" void take_key_mode_again(int)
{
    int saved_errno = errno;
    if (holding != 0) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &key_settings);
        continued = 1;
    }
    errno = saved_errno;
}

// A signal ignored by whoever started us stays ignored. Each handler runs with every caught
// signal blocked, so that none interleaves with another.
void catch_signals()
{
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&caught, signal_number) != 1) {
            continue;
        }
        struct sigaction action = {};
        action.sa_mask = caught;
        if (signal_number == SIGTSTP) {
            action.sa_handler = restore_and_stop;
        } else if (signal_number == SIGCONT) {
            action.sa_handler = take_key_mode_again;
        } else {
            action.sa_handler = restore_and_end;
            action.sa_flags = static_cast<int>(SA_RESETHAND);
        }
        struct sigaction& previous = previous_actions[signal_number];
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}

void release_signals()
{
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&caught, signal_number) == 1) {
            sigaction(signal_number, &previous_actions[signal_number], nullptr);
        }
    }
}

void show_hold_text()
{
    write_message(stdout, HOLD_TEXT);
    std::fflush(stdout);
}

void wait_for_key()
{
    unsigned char key[64];
    for (;;) {
        if (continued != 0) {
            continued = 0;
            std::fputs("\n", stdout);
            show_hold_text();
        }
        ssize_t n = read(STDIN_FILENO, key, sizeof key);
        if (n >= 0) {
            return;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_for_input(STDIN_FILENO);
        } else if (errno != EINTR) {
            return;
        }
    }
}

double seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The rest of an escape sequence or of a paste follows the key within moments; none of it may
// reach whatever reads the terminal next. A key held down cannot keep us here for long.
void discard_what_follows()
{
    constexpr int QUIET_MS = 100;
    double give_up = seconds_now() + 1.0;
    unsigned char rest[256];
    while (seconds_now() < give_up) {
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        int got = poll(&ready, 1, QUIET_MS);
        if (got == 0) {
            return;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((ready.revents & POLLIN) == 0) {
            return;
        }
        // At the end of input errno says nothing.
        ssize_t n = read(STDIN_FILENO, rest, sizeof rest);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            return;
        }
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
    key_settings = saved_settings;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // Ctrl+S and Ctrl+Q are keys too.
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    // Ctrl+Z is a key here, as it is for the Windows pause.
    key_settings.c_cc[VSUSP] = _POSIX_VDISABLE;

    collect_caught_signals();
    sigset_t previous_mask;
    sigprocmask(SIG_BLOCK, &caught, &previous_mask);
    catch_signals();
    // Type-ahead and the unread rest of a line are dropped: only a key pressed at the hold counts.
    bool keyed = tcsetattr(STDIN_FILENO, TCSAFLUSH, &key_settings) == 0;
    holding = keyed ? 1 : 0;
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);

    if (keyed) {
        // Shown only once a key can be taken, so no key is echoed or lost.
        show_hold_text();
        wait_for_key();
        discard_what_follows();
    }

    // No handler may act between the restore and the release of the handlers.
    sigprocmask(SIG_BLOCK, &caught, nullptr);
    if (keyed) {
        holding = 0;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_settings);
        std::fputs("\n", stdout);
    }
    release_signals();
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}
