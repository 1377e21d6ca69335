// The console on POSIX: a terminal's text form from the locale, and the hold in key mode.
#include "console.hpp"

#include "text_render.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// The locale that decides the terminal form: the first non-empty of LC_ALL, LC_CTYPE and LANG.
const char* locale_name()
{
    static const char* const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return nullptr;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(const char* a, std::size_t length, const char* b)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (b[i] == '\0' || lower(a[i]) != b[i]) {
            return false;
        }
    }
    return b[length] == '\0';
}

// Whether a locale's name says that its character set is UTF-8 (".UTF-8" or ".utf8", any case).
bool names_utf8(const char* name)
{
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) {
        return false;
    }
    const char* codeset = dot + 1;
    std::size_t length = std::strcspn(codeset, "@");
    return same_ignoring_case(codeset, length, "utf-8") ||
           same_ignoring_case(codeset, length, "utf8");
}

// Loads locale data only for a terminal, and leaves the process in the "C" locale.
bool locale_is_utf8()
{
    static int known = -1;
    if (known < 0) {
        const char* name = locale_name();
        if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
            known = 0;
        } else if (names_utf8(name)) {
            known = 1;
        } else {
            // A name that does not say, such as an alias: ask the installed locale.
            known = std::setlocale(LC_CTYPE, "") != nullptr &&
                    std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
            std::setlocale(LC_CTYPE, "C");
        }
    }
    return known == 1;
}

text_form decide(std::FILE* stream)
{
    return isatty(fileno(stream)) && locale_is_utf8() ? text_form::utf8 : text_form::gbk;
}

// Decided once for each stream, on first use.
text_form form_of(std::FILE* stream)
{
    static bool decided[2] = {};
    static text_form form[2] = {};
    std::size_t slot = stream == stderr ? 1 : 0;
    if (!decided[slot]) {
        form[slot] = decide(stream);
        decided[slot] = true;
    }
    return form[slot];
}

} // namespace

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    text_form form = form_of(stream);
    char line[LINE_SIZE];
    std::size_t length = render(form == text_form::utf8 ? m.utf8 : m.gbk, number, word, form, line);
    return std::fwrite(line, 1, length, stream) == length;
}

namespace
{

termios saved_settings;
termios key_settings;
volatile std::sig_atomic_t continued = 0;

constexpr int FATAL_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t FATAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];
struct sigaction previous_actions[FATAL_COUNT];
struct sigaction previous_stop_action;
struct sigaction stop_action;

// The disposition was reset on entry, so the re-raised signal ends the process as usual.
extern "C" void restore_and_reraise(int signal_number)
{
    int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    raise(signal_number);
    errno = saved_errno;
}

// A stopped job hands the terminal back as it found it, and takes key mode again on return.
extern "C" void restore_and_stop(int signal_number)
{
    int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    struct sigaction stop_by_default = {};
    stop_by_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_by_default.sa_mask);
    sigaction(signal_number, &stop_by_default, nullptr);
    sigset_t only_this;
    sigemptyset(&only_this);
    sigaddset(&only_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
    raise(signal_number);
    // Here only once continued.
    sigprocmask(SIG_BLOCK, &only_this, nullptr);
    sigaction(signal_number, &stop_action, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &key_settings);
    continued = 1;
    errno = saved_errno;
}

// A signal ignored by whoever started us stays ignored.
void catch_signal(int signal_number, const struct sigaction& action, struct sigaction& previous)
{
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) {
        sigaction(signal_number, &action, nullptr);
    }
}

void catch_signals()
{
    struct sigaction action = {};
    action.sa_handler = restore_and_reraise;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < FATAL_COUNT; ++i) {
        catch_signal(FATAL_SIGNALS[i], action, previous_actions[i]);
    }
    stop_action = {};
    stop_action.sa_handler = restore_and_stop;
    sigemptyset(&stop_action.sa_mask);
    catch_signal(SIGTSTP, stop_action, previous_stop_action);
}

void release_signals()
{
    sigaction(SIGTSTP, &previous_stop_action, nullptr);
    for (std::size_t i = 0; i < FATAL_COUNT; ++i) {
        sigaction(FATAL_SIGNALS[i], &previous_actions[i], nullptr);
    }
}

void show_hold_text()
{
    write_message(stdout, HOLD_TEXT);
    std::fflush(stdout);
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
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    // Ctrl+Z is a key here, as it is for the Windows pause.
    key_settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    catch_signals();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0) {
        // Shown only once a key can be taken, so no key is echoed or lost.
        show_hold_text();
        // One read takes a whole key, escape sequences included.
        unsigned char key[32];
        while (read(STDIN_FILENO, key, sizeof key) < 0 && errno == EINTR) {
            if (continued != 0) {
                continued = 0;
                std::fputs("\n", stdout);
                show_hold_text();
            }
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
        std::fputs("\n", stdout);
    }
    release_signals();
}
