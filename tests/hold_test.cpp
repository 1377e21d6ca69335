// Runs the program on a pseudo-terminal, as a user at a console would.
#include "pty_console.hpp"
#include "repeated.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <sys/socket.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

// Terminals as an earlier program may leave them: canonical with VMIN 0; not canonical, VMIN 0
// and VTIME 0; no signal keys (stty -isig).
const termios CANONICAL_MIN_ZERO = new_terminal_settings([](termios& t) { t.c_cc[VMIN] = 0; });
const termios MIN_ZERO = new_terminal_settings([](termios& t) {
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
});
const termios WITHOUT_ISIG =
    new_terminal_settings([](termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ISIG); });

// The program ends normally, with `code`.
void exits_with(console& c, int code)
{
    int status = c.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), code);
}

// The program ends by `signal_number`.
void ends_by(console& c, int signal_number)
{
    int status = c.wait_status();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
}

// The main dialogue, up to the hold in key mode; `before`, the settings as found.
void reach_the_hold(console& c, settings& before)
{
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    before = c.terminal_settings();
    c.type(INPUT);
    ASSERT_EQ(c.screen_until(HOLD), PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD);
    ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0)) << "key mode";
}

// A key at the hold: the program ends normally and leaves the terminal as it was.
void press_key_and_expect_the_end(console& c, const settings& before)
{
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.terminal_settings(), before);
}

// The program ends by `signal_number`, with the terminal as it was and nothing typed left over.
void expect_the_end_by(console& c, int signal_number, const settings& before)
{
    ASSERT_NO_FATAL_FAILURE(ends_by(c, signal_number));
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0);
}

struct hold_end {
    const char* name;
    std::string keys;                  // typed at the hold; empty to send `signal_number` instead
    int signal_number;                 // 0 when a key ends the run normally
    bool nonblocking = false;          // the terminal left non-blocking by an earlier program
    const termios* found_as = nullptr; // the settings the terminal was left in
};

class hold : public testing::TestWithParam<hold_end>
{
};

TEST_P(hold, shows_everything_first_and_restores_the_terminal)
{
    const hold_end& end = GetParam();
#if defined(SIGRTMAX)
    if (*EMULATOR != '\0' && end.signal_number == SIGRTMAX) {
        GTEST_SKIP() << "qemu-user cannot pass on the last realtime signal of its guests";
    }
#endif
    console c(GBK_LOCALE, {.nonblocking = end.nonblocking, .found_as = end.found_as});
    ASSERT_TRUE(c.started());

    ASSERT_EQ(c.screen_until(PROMPT + "\r\n"), PROMPT + "\r\n") << "prompt before any input";
    settings before = c.terminal_settings();

    c.type(INPUT);
    ASSERT_EQ(c.screen_until(HOLD), PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD);
    settings key_mode = c.terminal_settings();
    EXPECT_EQ(key_mode.t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0U) << "waits for a bare key";
    // With VMIN 0 a shell that found key mode after an uncatchable stop would read an end.
    EXPECT_EQ(key_mode.t.c_cc[VMIN], 1);
    EXPECT_EQ(key_mode.t.c_cc[VTIME], 0);
    // Ctrl+Z is a key; Ctrl+C is still known as the interrupt key, for the signal it stands for.
    EXPECT_EQ(key_mode.t.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(key_mode.t.c_cc[VINTR], before.t.c_cc[VINTR]);

    if (end.keys.empty()) {
        c.send(end.signal_number);
    } else {
        c.type(end.keys);
    }
    if (end.signal_number == 0) {
        ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
        EXPECT_EQ(c.screen(), PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD + "\r\n");
    } else {
        ASSERT_NO_FATAL_FAILURE(ends_by(c, end.signal_number));
    }
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0) << "the whole key is taken";
}

const hold_end HOLD_ENDS[] = {
    {"key", "x", 0},
    {"arrow_key", "\x1b[A", 0},
    {"enter", "\r", 0},
    {"ctrl_z", "\x1a", 0},
    {"ctrl_s", "\x13", 0},
    {"ctrl_q", "\x11", 0},
    // Pasted: the key and all that follows it are taken, none left for the shell.
    {"paste", std::string(32, 'x') + "echo LEAK\r", 0},
    {"long_paste", std::string(1000, 'x') + "echo LEAK\r", 0},
    // A start mark but for its last byte is no paste: the hold ends at once, not at a paste's cap.
    {"not_quite_a_paste", "\x1b[200x", 0},
    {"ctrl_c", "\x03", SIGINT},
    {"ctrl_backslash", "\x1c", SIGQUIT},
    // Ctrl+C at once after the key, outside any paste, is still the interrupt key.
    {"key_then_ctrl_c", "x\x03", SIGINT},
    // On a terminal found without signal keys, Ctrl+C is a key like any other.
    {"ctrl_c_without_isig", "\x03", 0, false, &WITHOUT_ISIG},
    // Every signal whose default action ends the process, as the system defines them.
    {"sighup", "", SIGHUP},
    {"sigint", "", SIGINT},
    {"sigquit", "", SIGQUIT},
    {"sigill", "", SIGILL},
    {"sigabrt", "", SIGABRT},
    {"sigbus", "", SIGBUS},
    {"sigfpe", "", SIGFPE},
    {"sigusr1", "", SIGUSR1},
    {"sigsegv", "", SIGSEGV},
    {"sigusr2", "", SIGUSR2},
    {"sigpipe", "", SIGPIPE},
    {"sigalrm", "", SIGALRM},
    {"sigterm", "", SIGTERM},
#if defined(SIGTRAP)
    {"sigtrap", "", SIGTRAP},
#endif
#if defined(SIGEMT)
    {"sigemt", "", SIGEMT},
#endif
#if defined(SIGXCPU)
    {"sigxcpu", "", SIGXCPU},
#endif
#if defined(SIGXFSZ)
    {"sigxfsz", "", SIGXFSZ},
#endif
#if defined(SIGVTALRM)
    {"sigvtalrm", "", SIGVTALRM},
#endif
#if defined(SIGPROF)
    {"sigprof", "", SIGPROF},
#endif
#if defined(SIGPOLL)
    {"sigpoll", "", SIGPOLL},
#endif
#if defined(SIGSYS)
    {"sigsys", "", SIGSYS},
#endif
#if defined(SIGSTKFLT)
    {"sigstkflt", "", SIGSTKFLT},
#endif
#if defined(SIGPWR)
    {"sigpwr", "", SIGPWR},
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    {"realtime_signal", "", SIGRTMIN + 1},
    {"last_realtime_signal", "", SIGRTMAX},
#endif
};

INSTANTIATE_TEST_SUITE_P(ends, hold, testing::ValuesIn(HOLD_ENDS), case_name<hold_end>);

// The line for the `n`th score that is no whole number, in GBK: 第N门功课成绩不是整数:WORD.
std::string not_integer_line(int n, const std::string& word)
{
    return "\xB5\xDA" + std::to_string(n) +
           "\xC3\xC5\xB9\xA6\xBF\xCE\xB3\xC9\xBC\xA8\xB2\xBB\xCA\xC7\xD5\xFB\xCA\xFD:" + word;
}

TEST(hold, follows_an_input_error_so_that_it_can_be_read)
{
    const std::string error = not_integer_line(2, "x") + "\r\n";
    console c;
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    c.type("85 x\n");
    ASSERT_EQ(c.screen_until(HOLD), PROMPT + "\r\n85 x\r\n" + error + HOLD);
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
}

const std::string PLAIN_RESULTS = "\xD7\xEE\xB5\xCD\xB7\xD6\xCE\xAA"
                                  "60\n\xD7\xEE\xB8\xDF\xB7\xD6\xCE\xAA"
                                  "92\n";

struct end_case {
    const char* name;
    streams as; // how an earlier program left the terminal
};

class end_of_input : public testing::TestWithParam<end_case>
{
};

// Ctrl+D at the start of a line ends the input there, whatever VMIN an earlier program left.
TEST_P(end_of_input, is_ctrl_d_at_a_line_start)
{
    const std::string ended_after_two = "\xD6\xBB\xCA\xE4\xC8\xEB\xC1\xCB"
                                        "2\xC3\xC5\xB9\xA6\xBF\xCE\xB3\xC9\xBC\xA8,\xD0\xE8\xD2\xAA"
                                        "4\xC3\xC5\r\n";
    console c(GBK_LOCALE, GetParam().as);
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    c.type("1 2\n");
    c.screen_until("1 2\r\n");
    c.type("\x04");
    ASSERT_EQ(c.screen_until(HOLD), PROMPT + "\r\n1 2\r\n" + ended_after_two + HOLD);
    ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0));
    // Also from a terminal left at VMIN 0: a shell that found key mode would read an end.
    EXPECT_EQ(c.terminal_settings().t.c_cc[VMIN], 1);
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
}

INSTANTIATE_TEST_SUITE_P(terminals, end_of_input,
                         testing::Values(end_case{"plain", {}},
                                         end_case{"canonical_min_zero",
                                                  {.found_as = &CANONICAL_MIN_ZERO}}),
                         case_name<end_case>);

TEST(no_hold, when_stdout_is_not_a_terminal)
{
    pipe_ends out;
    console c(GBK_LOCALE, {.out = out.write_end});
    ASSERT_TRUE(c.started());
    out.close_write();
    c.type(INPUT);
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(read_all(out.read_end), PROMPT + "\n" + PLAIN_RESULTS);
    EXPECT_EQ(c.screen(), "85 92 78 60\r\n") << "only the echo of the input";
}

// Without the hold, the unread rest of a bad line would go to the shell.
TEST(no_hold, leaves_nothing_of_a_long_line_for_the_shell)
{
    pipe_ends out;
    console c(GBK_LOCALE, {.out = out.write_end});
    ASSERT_TRUE(c.started());
    out.close_write();
    c.type(std::string(2048, 'x') + " ;touch LEAK\n");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
    EXPECT_EQ(c.unread_input(), 0);
}

TEST(no_hold, when_stdin_is_not_a_terminal)
{
    pipe_ends in;
    console c(GBK_LOCALE, {.in = in.read_end});
    ASSERT_TRUE(c.started());
    settings before = c.terminal_settings();
    ASSERT_EQ(write(in.write_end, INPUT.data(), INPUT.size()), static_cast<ssize_t>(INPUT.size()));
    in.close_write();
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.screen(), PROMPT + "\r\n" + RESULTS);
    EXPECT_EQ(c.terminal_settings(), before);
}

// A read error partway through the input: a socket whose peer went away with data unread.
struct read_error_case {
    const char* name;
    std::string sent; // before the error
};

class read_error : public testing::TestWithParam<read_error_case>
{
};

TEST_P(read_error, is_reported_as_such)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Not inherited: only the end handed to the program as stdin reaches it.
    fcntl(pair[0], F_SETFD, FD_CLOEXEC);
    fcntl(pair[1], F_SETFD, FD_CLOEXEC);
    const std::string& sent = GetParam().sent;
    ASSERT_EQ(write(pair[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    // Unread when the peer closes: the program's next read after `sent` fails with ECONNRESET.
    ASSERT_EQ(write(pair[0], "x", 1), 1);
    close(pair[1]);
    pipe_ends err;
    console c(GBK_LOCALE, {.in = pair[0], .err = err.write_end});
    close(pair[0]);
    ASSERT_TRUE(c.started());
    err.close_write();
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
    EXPECT_EQ(read_all(err.read_end), "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCA\xE4\xC8\xEB\n");
    EXPECT_EQ(c.screen(), PROMPT + "\r\n") << "no result lines";
}

INSTANTIATE_TEST_SUITE_P(partway, read_error,
                         testing::Values(read_error_case{"in_a_word", "85 ab"},
                                         read_error_case{"in_the_fourth_number", "85 92 78 6"}),
                         case_name<read_error_case>);

TEST(no_hold, reports_results_that_cannot_be_written)
{
    pipe_ends out;
    console c(GBK_LOCALE, {.out = out.write_end, .ignore_sigpipe = true});
    ASSERT_TRUE(c.started());
    out.close_write();
    char prompt[64];
    ASSERT_EQ(read(out.read_end, prompt, PROMPT.size() + 1),
              static_cast<ssize_t>(PROMPT.size() + 1));
    // The reader goes away after the prompt.
    close(out.read_end);
    out.read_end = -1;
    c.type(INPUT);
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
    EXPECT_EQ(c.screen(), "85 92 78 60\r\n\xCE\xDE\xB7\xA8\xD0\xB4\xB3\xF6\xBD\xE1\xB9\xFB\r\n");
}

// A paste that the terminal does not mark, coming for two seconds after the key, is dropped to
// its end, which comes a moment after the last byte.
struct coming_case {
    const char* name;
    bool stray_continue; // a SIGCONT that follows no stop, half a second in
};

class keeps_coming : public testing::TestWithParam<coming_case>
{
};

TEST_P(keeps_coming, is_dropped_after_the_key)
{
    console c;
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    auto start = std::chrono::steady_clock::now();
    bool ended_while_coming = false;
    bool continued = false;
    while (std::chrono::steady_clock::now() - start < 2s) {
        c.type("x");
        usleep(20000);
        if (GetParam().stray_continue && !continued &&
            std::chrono::steady_clock::now() - start > 500ms) {
            c.send(SIGCONT);
            continued = true;
        }
        if (c.has_ended()) {
            ended_while_coming = true;
            break;
        }
    }
    c.type("echo LEAK\r");
    EXPECT_FALSE(ended_while_coming) << "the drop ended with input still coming";
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0) << "the paste's end, left for the shell";
}

INSTANTIATE_TEST_SUITE_P(input, keeps_coming,
                         testing::Values(coming_case{"plain", false},
                                         coming_case{"with_a_stray_continue", true}),
                         case_name<coming_case>);

// However long input keeps coming, the drop ends a minute after the key.
TEST(hold, ends_the_drop_a_minute_after_the_key)
{
    console c;
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    auto start = std::chrono::steady_clock::now();
    while (!c.has_ended() && std::chrono::steady_clock::now() - start < 90s) {
        c.type("x");
        usleep(50000);
    }
    auto lasted = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(c.has_ended()) << "still dropping after 90 s";
    EXPECT_GE(lasted, 55s) << "the cap came early";
    EXPECT_LE(lasted, 75s) << "the cap came late";
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
}

struct after_drop {
    const char* name;
    std::string key;
    int gap_ms; // before a line for the shell
};

class after_the_drop : public testing::TestWithParam<after_drop>
{
};

// The drop ends a tenth of a second after the last byte, or a moment more after a lone Escape,
// which may start a sequence: a line typed later is for the shell.
TEST_P(after_the_drop, reaches_the_shell)
{
    const after_drop& ad = GetParam();
    console c;
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    c.type(ad.key);
    usleep(static_cast<useconds_t>(ad.gap_ms) * 1000);
    c.type("echo SHELL\r");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.read_line_as_the_shell(), "echo SHELL\n");
}

INSTANTIATE_TEST_SUITE_P(lines, after_the_drop,
                         testing::Values(after_drop{"250ms_after_the_key", "x", 250},
                                         after_drop{"400ms_after_a_lone_escape", "\x1b", 400}),
                         case_name<after_drop>);

// The CPU time that the program has used, from /proc; a failure of the test where it cannot be
// read, so that no check passes without measuring.
double cpu_seconds(pid_t pid)
{
    // utime and stime.
    std::string user = proc_stat_field(pid, 14);
    std::string system = proc_stat_field(pid, 15);
    if (user.empty() || system.empty()) {
        ADD_FAILURE() << "cannot read the CPU time of process " << pid << " from /proc";
        return 0;
    }
    return static_cast<double>(std::stoul(user) + std::stoul(system)) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(hold, waits_on_a_non_blocking_terminal_without_spinning)
{
    console c(GBK_LOCALE, {.nonblocking = true}, job::foreground);
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    double before = cpu_seconds(c.job());
    usleep(1000000);
    double waiting = cpu_seconds(c.job()) - before;
    EXPECT_LT(waiting, 0.1) << "CPU seconds used in one second of waiting for input";
    c.type(INPUT);
    c.screen_until(HOLD);
    before = cpu_seconds(c.job());
    usleep(1000000);
    waiting = cpu_seconds(c.job()) - before;
    EXPECT_LT(waiting, 0.1) << "CPU seconds used in one second of waiting for the key";
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
}

const std::string READ_FAILED = "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCA\xE4\xC8\xEB";
const std::string PASTE_ON = "\x1b[?2004h";
const std::string PASTE_OFF = "\x1b[?2004l";

struct session_case {
    const char* name;
    bool holds;              // stdout the terminal too, or a pipe
    std::string key = "x";   // typed at the hold
    int signal_number = 0;   // that the key ends the run by
    bool in_dev_tty = false; // stdin opened as /dev/tty before the new session: < /dev/tty
};

class own_session : public testing::TestWithParam<session_case>
{
};

// A terminal that is not the controlling one, as under `setsid -w`: no job control applies, so
// the program sets it, and hands it back with nothing typed left over.
TEST_P(own_session, leaves_the_terminal_as_found)
{
    const session_case& sc = GetParam();
    if (sc.in_dev_tty && *EMULATOR != '\0') {
        // It answers ENOSYS, so the program cannot tell which terminal /dev/tty was.
        GTEST_SKIP() << "qemu-user passes no TIOCGDEV";
    }
    pipe_ends out;
    console c(GBK_LOCALE, {.out = sc.holds ? -1 : out.write_end, .in_dev_tty = sc.in_dev_tty},
              job::own_session);
    ASSERT_TRUE(c.started());
    ASSERT_GT(c.job(), 0);
    out.close_write();
    settings before = c.terminal_settings();
    c.type(INPUT + "touch LEAK\n");
    if (sc.holds) {
        c.screen_until(HOLD);
        ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0));
        c.type(sc.key);
    }
    if (sc.signal_number != 0) {
        // No SIGINT from the terminal reaches another session: the program raises it itself.
        ASSERT_NO_FATAL_FAILURE(ends_by(c, sc.signal_number));
    } else {
        ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    }
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0);
}

INSTANTIATE_TEST_SUITE_P(setsid, own_session,
                         testing::Values(session_case{"with_the_hold", true},
                                         session_case{"without_the_hold", false},
                                         session_case{"ctrl_c_at_the_hold", true, "\x03", SIGINT},
                                         // /dev/tty is a device of its own, and the terminal
                                         // behind it is no longer the controlling one.
                                         session_case{"stdin_dev_tty", true, "x", 0, true}),
                         case_name<session_case>);

// Started in the background, as `cmd &` from a script: its reads fail, and the foreground's
// terminal is not ours to set.
TEST(hold, leaves_the_terminal_alone_from_the_background)
{
    console c(GBK_LOCALE, {.term = "xterm-256color"}, job::background);
    ASSERT_TRUE(c.started());
    ASSERT_GT(c.job(), 0);
    settings before = c.terminal_settings();
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
    EXPECT_EQ(c.screen(), PROMPT + "\r\n" + READ_FAILED + "\r\n") << "no hold text, no switch";
    EXPECT_EQ(c.terminal_settings(), before);
}

// Started in the background as `cmd > file &`: its first read stops it, and the line typed
// meanwhile for the shell is the shell's.
TEST(hold, leaves_the_shells_line_alone_when_stopped_by_its_first_read)
{
    pipe_ends out;
    console c(GBK_LOCALE, {.out = out.write_end}, job::background_reader);
    ASSERT_TRUE(c.started());
    ASSERT_GT(c.job(), 0);
    out.close_write();
    c.type("ls\n");
    ASSERT_TRUE(c.job_becomes('T')) << "not stopped by its read";
    EXPECT_EQ(c.read_line_as_the_shell(), "ls\n");
}

// With stderr in a file, the paste switches go to the terminal that stdout is, never into the
// file.
TEST(hold, writes_the_paste_switches_to_the_terminal_alone)
{
    pipe_ends err;
    console c(GBK_LOCALE, {.err = err.write_end, .term = "xterm-256color"});
    ASSERT_TRUE(c.started());
    err.close_write();
    c.screen_until(PROMPT + "\r\n");
    c.type("85 x\n");
    c.screen_until(PASTE_ON + HOLD);
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
    EXPECT_EQ(c.screen(), PROMPT + "\r\n85 x\r\n" + PASTE_ON + HOLD + PASTE_OFF + "\r\n");
    std::string errors = read_all(err.read_end);
    EXPECT_EQ(errors.find("\x1b["), std::string::npos) << testing::PrintToString(errors);
}

// The session leader's group is orphaned, as under `xterm -e`: the kernel drops a stop sent to it.
TEST(hold, goes_on_when_the_kernel_discards_a_stop)
{
    console c(GBK_LOCALE, {.term = "xterm-256color"});
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    settings before = c.terminal_settings();
    c.type(INPUT);
    std::string shown = PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + PASTE_ON + HOLD;
    ASSERT_EQ(c.screen_until(shown), shown);
    c.send(SIGTSTP);
    shown += PASTE_OFF + PASTE_ON;
    EXPECT_EQ(c.screen_until(shown), shown) << "handed back for the stop, then key mode again";
    ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0));
    press_key_and_expect_the_end(c, before);
}

struct ending_case {
    const char* name;
    int signal_number;
};

class ending_while_typing : public testing::TestWithParam<ending_case>
{
};

// A line typed but not yet ended is dropped, not handed to the shell, when a signal ends us.
TEST_P(ending_while_typing, leaves_nothing_for_the_shell)
{
    console c;
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    settings before = c.terminal_settings();
    c.type("1 2 touch LEAK");
    c.screen_until(PROMPT + "\r\n1 2 touch LEAK");
    c.send(GetParam().signal_number);
    expect_the_end_by(c, GetParam().signal_number, before);
}

INSTANTIATE_TEST_SUITE_P(reading, ending_while_typing,
                         testing::Values(ending_case{"sigterm", SIGTERM},
                                         ending_case{"sighup", SIGHUP},
                                         ending_case{"sigusr2", SIGUSR2},
                                         ending_case{"sigalrm", SIGALRM}),
                         case_name<ending_case>);

struct typing_stop {
    const char* name;
    std::string keys;         // typed mid-line; empty to send `stop_signal` instead
    int stop_signal;          // that stops it
    bool nonblocking = false; // the terminal left non-blocking by an earlier program
};

class stop_while_typing : public testing::TestWithParam<typing_stop>
{
};

// A stop while a line is half typed drops it, as the kernel does on Ctrl+Z, so that the shell
// does not run it; after the continue the scores are read as before.
TEST_P(stop_while_typing, leaves_nothing_for_the_shell_and_reads_on)
{
    const typing_stop& stop = GetParam();
    console c(GBK_LOCALE, {.nonblocking = stop.nonblocking}, job::foreground);
    ASSERT_TRUE(c.started());
    ASSERT_GT(c.job(), 0);
    c.screen_until(PROMPT + "\r\n");
    c.type("1 2 3 touch LEAK");
    c.screen_until(PROMPT + "\r\n1 2 3 touch LEAK");
    if (stop.keys.empty()) {
        c.send_to_job(stop.stop_signal);
    } else {
        c.type(stop.keys);
    }
    ASSERT_TRUE(c.job_becomes('T')) << "stops";
    EXPECT_EQ(c.unread_input(), 0) << "the half-typed line, left for the shell";
    c.send_to_job(SIGCONT);
    ASSERT_TRUE(c.job_becomes('S'));
    c.type(INPUT);
    EXPECT_NE(c.screen_until(HOLD).find(RESULTS + HOLD), std::string::npos) << "reads on";
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
}

INSTANTIATE_TEST_SUITE_P(reading, stop_while_typing,
                         testing::Values(typing_stop{"sigtstp", "", SIGTSTP},
                                         typing_stop{"ctrl_z", "\x1a", SIGTSTP},
                                         typing_stop{"sigtstp_non_blocking", "", SIGTSTP, true}),
                         case_name<typing_stop>);

// `> /dev/pts/M` while a shell waits in M: the key would come from our own terminal, so no hold,
// and M's shell keeps its bracketed paste.
TEST(no_hold, when_stdout_is_another_terminal)
{
    int other_master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(other_master, 0);
    ASSERT_EQ(grantpt(other_master), 0);
    ASSERT_EQ(unlockpt(other_master), 0);
    int other = open(ptsname(other_master), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    console c(GBK_LOCALE, {.out = other, .term = "xterm-256color"});
    ASSERT_TRUE(c.started());
    settings before = c.terminal_settings();
    c.type(INPUT);
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    // After all that the program wrote there.
    ASSERT_EQ(write(other, "END", 3), 3);
    EXPECT_EQ(read_until(other_master, "END"), PROMPT + "\r\n" + RESULTS + "END");
    EXPECT_EQ(c.screen(), "85 92 78 60\r\n");
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0);
    close(other);
    close(other_master);
}

// Without the hold a paste in parts is dropped to its end, as after the key.
TEST(no_hold, leaves_nothing_of_a_paste_in_parts_for_the_shell)
{
    pipe_ends out;
    console c(GBK_LOCALE, {.out = out.write_end});
    ASSERT_TRUE(c.started());
    out.close_write();
    char prompt[64];
    ASSERT_EQ(read(out.read_end, prompt, PROMPT.size() + 1),
              static_cast<ssize_t>(PROMPT.size() + 1));
    settings before = c.terminal_settings();
    c.type(INPUT + "abc\r");
    // The rest of the paste comes once the results are out, as the program is about to end.
    ASSERT_EQ(read_until(out.read_end, PLAIN_RESULTS), PLAIN_RESULTS);
    c.type("echo LEAK\r");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0);
}

} // namespace

namespace
{

const std::string UTF8_PROMPT = "输入该学生的四门功课成绩:";

const std::string UTF8_RESULTS = "最低分为60\r\n最高分为92\r\n";
const std::string UTF8_HOLD = "请按任意键继续. . .";

struct locale_case {
    const char* name;
    locale_env env;
    bool utf8;
};

// A locale folder with one locale, "plain": a C.UTF-8 in the target's byte order (PLAIN_LOCALE)
// under another name. Its full path is filled in before the first test.
char LOCALES[4096];

class terminal_form : public testing::TestWithParam<locale_case>
{
  protected:
    // One folder for each process, since ctest runs the cases side by side.
    static void SetUpTestSuite()
    {
        if (*PLAIN_LOCALE == '\0') {
            return;
        }
        ASSERT_NE(getcwd(LOCALES, sizeof LOCALES - 64), nullptr);
        std::strcat(LOCALES, "/hold_test_locales");
        mkdir(LOCALES, 0755);
        std::strcat(LOCALES, ("/" + std::to_string(getpid())).c_str());
        std::error_code error;
        std::filesystem::remove_all(LOCALES, error);
        mkdir(LOCALES, 0755);
        // A copy, not a link: an emulator may look for absolute paths in its own root first.
        std::filesystem::copy(PLAIN_LOCALE, std::filesystem::path(LOCALES) / "plain",
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        // Whether it loads, tried in a child: glibc keeps what LOCPATH made it allocate, which the
        // leak check would count.
        pid_t child = fork();
        if (child == 0) {
            setenv("LOCPATH", LOCALES, 1);
            _exit(newlocale(LC_CTYPE_MASK, "plain", nullptr) != nullptr ? 0 : 1);
        }
        int status = 1;
        plain_loads = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                      WEXITSTATUS(status) == 0;
    }

    static bool plain_loads;

    static void TearDownTestSuite()
    {
        std::error_code error;
        std::filesystem::remove_all(LOCALES, error);
    }
};

bool terminal_form::plain_loads = false;

TEST_P(terminal_form, follows_the_locale)
{
    const locale_case& lc = GetParam();
    if (lc.env.locpath != nullptr && *PLAIN_LOCALE == '\0') {
        GTEST_SKIP() << "no C.UTF-8 locale of glibc's to copy";
    }
    if (lc.env.locpath != nullptr && lc.utf8) {
        ASSERT_TRUE(plain_loads) << "the copied locale " << PLAIN_LOCALE << " does not load";
    }
    console c(lc.env);
    ASSERT_TRUE(c.started());
    const std::string& prompt = lc.utf8 ? UTF8_PROMPT : PROMPT;
    const std::string& hold_text = lc.utf8 ? UTF8_HOLD : HOLD;
    ASSERT_EQ(c.screen_until(prompt + "\r\n"), prompt + "\r\n");
    c.type(INPUT);
    EXPECT_EQ(c.screen_until(hold_text),
              prompt + "\r\n85 92 78 60\r\n" + (lc.utf8 ? UTF8_RESULTS : RESULTS) + hold_text);
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
}

INSTANTIATE_TEST_SUITE_P(
    locales, terminal_form,
    testing::Values(
        locale_case{"c_utf8", {nullptr, nullptr, "C.UTF-8"}, true},
        // Not installed here, and still a UTF-8 terminal: the usual ssh login.
        locale_case{"missing_zh_cn_utf8", {nullptr, nullptr, "zh_CN.utf8"}, true},
        locale_case{"lc_ctype_over_lang", {nullptr, "en_US.UTF-8", "C"}, true},
        locale_case{"empty_lc_all_skipped", {"", nullptr, "de_DE.Utf-8@euro"}, true},
        // The C locale is one that nobody configured, as for Python: UTF-8, however it is set.
        locale_case{"lc_all_c_over_lang", {"C", nullptr, "C.UTF-8"}, true},
        locale_case{"lc_all_posix_over_lang", {"POSIX", nullptr, "C.UTF-8"}, true},
        locale_case{"lc_all_over_lang", {"zh_CN.GBK", nullptr, "C.UTF-8"}, false},
        locale_case{"gbk", {nullptr, nullptr, "zh_CN.GBK"}, false},
        locale_case{"gb18030", {"zh_CN.GB18030", nullptr, nullptr}, false},
        // Nobody configured a locale, as in most containers: the terminal is taken as UTF-8.
        locale_case{"no_variables", {nullptr, nullptr, nullptr}, true},
        locale_case{"lang_c", {nullptr, nullptr, "C"}, true},
        locale_case{"lang_posix", {nullptr, nullptr, "POSIX"}, true},
        locale_case{"lc_ctype_c_over_lang", {nullptr, "C", "zh_CN.GBK"}, true},
        // A bare codeset, as macOS sends over ssh.
        locale_case{"lc_ctype_bare_codeset", {nullptr, "UTF-8", nullptr}, true},
        locale_case{"lang_bare_codeset", {nullptr, nullptr, "utf8"}, true},
        // An installed locale whose name does not say UTF-8, but whose character set is.
        locale_case{"installed_utf8_named_plainly", {nullptr, nullptr, "plain", LOCALES}, true},
        locale_case{"missing_named_plainly", {nullptr, nullptr, "missing", LOCALES}, false},
        // Every letter of the codeset counts, and all of it.
        locale_case{"codeset_cut_short", {nullptr, nullptr, "en_US.UTF"}, false},
        locale_case{"codeset_empty", {nullptr, nullptr, "en_US."}, false},
        locale_case{"codeset_one_letter_off", {nullptr, nullptr, "en_US.ATF-8"}, false}),
    case_name<locale_case>);

constexpr locale_env UTF8_LOCALE{nullptr, nullptr, "C.UTF-8"};

TEST(terminal_form, is_decided_for_each_stream)
{
    pipe_ends err;
    console c(UTF8_LOCALE, {.err = err.write_end});
    ASSERT_TRUE(c.started());
    err.close_write();
    c.screen_until(UTF8_PROMPT + "\r\n");
    c.type("85 x\n");
    c.screen_until(UTF8_HOLD);
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
    EXPECT_EQ(c.screen(), UTF8_PROMPT + "\r\n85 x\r\n" + UTF8_HOLD + "\r\n");
    EXPECT_EQ(read_all(err.read_end), not_integer_line(2, "x") + "\n") << "a pipe gets GBK";
}

TEST(terminal_form, shows_the_word_as_valid_text)
{
    console c(UTF8_LOCALE);
    ASSERT_TRUE(c.started());
    c.screen_until(UTF8_PROMPT + "\r\n");
    // A C1 control (C2 9B), an escape sequence, then a stray continuation byte.
    c.type("ab\xC2\x9B"
           "c\x1b[31m\x80 1 2 3\n");
    std::string line = "第1门功课成绩不是整数:ab?c?[31m?\r\n";
    std::string screen = c.screen_until(line + UTF8_HOLD);
    EXPECT_NE(screen.find(line), std::string::npos) << screen;
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
}

struct gbk_word_case {
    const char* name;
    locale_env env;
    const char* typed; // the first word, then " 1 2 3"
    const char* shown;
};

// Terminals that get the GBK messages: the word in printable ASCII, or in GBK.
class gbk_terminal_word : public testing::TestWithParam<gbk_word_case>
{
};

TEST_P(gbk_terminal_word, is_shown_as_typed)
{
    const gbk_word_case& w = GetParam();
    if (w.env.locpath != nullptr && *w.env.locpath == '\0') {
        GTEST_SKIP() << "no locale sources to build a GB2312 locale from (apt-get install locales)";
    }
    if (w.env.locpath != nullptr) {
        std::string folder = w.env.locpath;
        if (!std::filesystem::exists(folder + "/gbchinese/LC_CTYPE")) {
            std::string why;
            if (std::FILE* f = std::fopen((folder + "/why").c_str(), "r")) {
                char buffer[512];
                why.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
                std::fclose(f);
            }
            GTEST_SKIP() << (why.empty() ? "the GB2312 locale was not made" : why);
        }
    }
    console c(w.env);
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    c.type(std::string(w.typed) + " 1 2 3\n");
    const std::string line = not_integer_line(1, w.shown) + "\r\n";
    std::string screen = c.screen_until(line + HOLD);
    EXPECT_NE(screen.find(line + HOLD), std::string::npos) << testing::PrintToString(screen);
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
}

INSTANTIATE_TEST_SUITE_P(
    words, gbk_terminal_word,
    testing::Values(
        // OSC 2 (set the title) in C1 form, as an 8-bit xterm would obey it.
        gbk_word_case{"c1_in_latin9",
                      {nullptr, nullptr, "en_GB.ISO-8859-15"},
                      "\x9d"
                      "2;PWNED\x9c",
                      "?2;PWNED?"},
        // Each Latin-1 byte is one '?', and swallows no letter after it.
        gbk_word_case{"latin1", {nullptr, nullptr, "en_US.ISO-8859-1"}, "x\xE9t\xE9t", "x?t?t"},
        // A GBK codeset says GBK, installed or not.
        gbk_word_case{"gbk_by_name_alone", {nullptr, nullptr, "xx_XX.GBK"}, "\xB0\xCB", "\xB0\xCB"},
        // A name that says nothing of its codeset: the installed locale's own, GB2312, decides;
        // LANG, not installed, comes after LC_CTYPE.
        gbk_word_case{"gb2312_by_the_installed_locale",
                      {nullptr, "gbchinese", "xx_YY", GB2312_LOCALES},
                      "\xB0\xCB",
                      "\xB0\xCB"},
        // One GB18030 character that GBK lacks, not "?9?6".
        gbk_word_case{"gb18030",
                      {"zh_CN.GB18030", nullptr, nullptr},
                      "\x94\x39\xFC\x36"
                      "a",
                      "?a"}),
    case_name<gbk_word_case>);

class utf8_terminal : public testing::TestWithParam<locale_case>
{
};

TEST_P(utf8_terminal, writes_a_word_typed_in_utf8_to_a_file_as_gbk)
{
    pipe_ends err;
    console c(GetParam().env, {.err = err.write_end});
    ASSERT_TRUE(c.started());
    err.close_write();
    c.screen_until(UTF8_PROMPT + "\r\n");
    c.type("85 八十五分\n");
    c.screen_until(UTF8_HOLD);
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
    EXPECT_EQ(read_all(err.read_end),
              not_integer_line(2, "\xB0\xCB\xCA\xAE\xCE\xE5\xB7\xD6") + "\n");
}

INSTANTIATE_TEST_SUITE_P(locales, utf8_terminal,
                         testing::Values(locale_case{"c_utf8", UTF8_LOCALE, true},
                                         locale_case{"lc_all_c", {"C", nullptr, "C.UTF-8"}, true}),
                         case_name<locale_case>);

TEST(terminal_form, shows_a_gbk_word_from_a_file_as_chinese)
{
    pipe_ends in;
    console c(UTF8_LOCALE, {.in = in.read_end});
    ASSERT_TRUE(c.started());
    const std::string typed = "85 \xB0\xCB\xCA\xAE\n"; // 八十 in GBK
    ASSERT_EQ(write(in.write_end, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    in.close_write();
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 1));
    EXPECT_EQ(c.screen(), UTF8_PROMPT + "\r\n第2门功课成绩不是整数:八十\r\n");
}

struct stop_case {
    const char* name;
    int signal_number;
    int stops;                // in one hold
    bool typed_while;         // a key typed while stopped, which must not count
    bool nonblocking = false; // the terminal left non-blocking by an earlier program
    bool in_key_mode = false; // found already in key mode's settings
};

class stopped : public testing::TestWithParam<stop_case>
{
};

TEST_P(stopped, hands_the_terminal_back_and_takes_key_mode_again)
{
    const stop_case& sc = GetParam();
    // Key mode as the program itself sets it, at a first hold.
    settings key_mode{};
    if (sc.in_key_mode) {
        console first;
        settings as_found;
        ASSERT_NO_FATAL_FAILURE(reach_the_hold(first, as_found));
        key_mode = first.terminal_settings();
        press_key_and_expect_the_end(first, as_found);
    }
    console c(GBK_LOCALE,
              {.nonblocking = sc.nonblocking, .found_as = sc.in_key_mode ? &key_mode.t : nullptr},
              job::foreground);
    ASSERT_TRUE(c.started());
    ASSERT_GT(c.job(), 0);
    c.screen_until(PROMPT + "\r\n");
    settings before = c.terminal_settings();
    // A terminal without echo or line endings shows the line as the program reads it: not at all.
    c.type(sc.in_key_mode ? "85 92 78 60\r" : INPUT);
    std::string shown =
        PROMPT + "\r\n" + (sc.in_key_mode ? "" : "85 92 78 60\r\n") + RESULTS + HOLD;
    ASSERT_EQ(c.screen_until(HOLD), shown);
    ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0)) << "key mode";

    for (int stop = 0; stop < sc.stops; ++stop) {
        c.send_to_job(sc.signal_number);
        ASSERT_TRUE(c.job_becomes('T')) << "stops";
        EXPECT_EQ(c.terminal_settings(), before) << "the terminal as it was, while stopped";
        if (sc.typed_while) {
            c.type("x");
            // Echoed, so it is in the terminal's queue before the continue.
            ASSERT_EQ(c.screen_until(shown + "x"), shown + "x");
        }
        c.send_to_job(SIGCONT);
        ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0)) << "key mode again";
        shown += (sc.typed_while ? "x\r\n" : "\r\n") + HOLD;
        EXPECT_EQ(c.screen_until(shown), shown) << "the hold text again";
        EXPECT_NE(c.job_state(), 'T');
    }
    if (sc.nonblocking) {
        double before_waiting = cpu_seconds(c.job());
        EXPECT_TRUE(still_waits(c)) << "a continue is no key";
        EXPECT_LT(cpu_seconds(c.job()) - before_waiting, 0.1) << "CPU seconds while waiting";
    }
    if (sc.typed_while) {
        EXPECT_TRUE(still_waits(c)) << "a key typed while stopped does not count";
    }

    press_key_and_expect_the_end(c, before);
}

INSTANTIATE_TEST_SUITE_P(
    stops, stopped,
    testing::Values(stop_case{"tstp", SIGTSTP, 1, false}, stop_case{"ttin", SIGTTIN, 1, false},
                    stop_case{"ttou", SIGTTOU, 1, false}, stop_case{"two_stops", SIGTSTP, 2, false},
                    stop_case{"key_while_stopped", SIGTSTP, 1, true},
                    stop_case{"tstp_non_blocking", SIGTSTP, 1, false, true},
                    // Nothing differs from key mode there, yet the stop
                    // handed the terminal back: the text shows again.
                    stop_case{"tstp_found_in_key_mode", SIGTSTP, 1, false, false, true}),
    case_name<stop_case>);

// Stopped at the hold and resumed with `bg`: as any reader of the terminal in the background, the
// program is stopped by SIGTTIN, having set nothing and written nothing, so it uses no CPU. `fg`
// continues it; a shell that exits instead leaves it hung up and orphaned, and it ends.
struct background_case {
    const char* name;
    bool shell_gone; // the shell exits: its process ends and the terminal's master is closed
};

class resumed_in_the_background : public testing::TestWithParam<background_case>
{
};

TEST_P(resumed_in_the_background, is_stopped_as_a_reader_until_fg)
{
    if (GetParam().shell_gone) {
        // The job outlives the shell that started it: its end comes back here, not to init.
#if defined(PR_SET_CHILD_SUBREAPER)
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
            GTEST_SKIP() << "cannot be a subreaper (" << std::strerror(errno)
                         << "; qemu-user has no such prctl), to see an orphaned job end";
        }
#else
        GTEST_SKIP() << "no subreaper here, to see an orphaned job end";
#endif
    }
    console c(GBK_LOCALE, {}, job::foreground);
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    std::string shown = PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD;

    c.send_to_job(SIGTSTP);
    ASSERT_TRUE(c.job_becomes('T'));
    c.take_terminal_from_job();
    ASSERT_TRUE(c.foreground_becomes(c.leader()));
    // A continue makes it run at once; it is then stopped again, by its own read.
    c.send_to_job(SIGCONT);
    ASSERT_TRUE(c.job_becomes('T')) << "not stopped in the background";
    EXPECT_EQ(c.terminal_settings(), before) << "set from the background";
    EXPECT_EQ(c.screen_now(), shown) << "written from the background";
    c.type("ls\n");
    EXPECT_EQ(c.read_line_as_the_shell(), "ls\n");
    shown += "ls\r\n";
    EXPECT_EQ(c.job_state(), 'T') << "a line typed for the shell woke it";

    if (GetParam().shell_gone) {
        c.hang_up();
        int status = c.job_end_status();
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGHUP);
        return;
    }
    c.give_terminal_to_job();
    ASSERT_TRUE(c.foreground_becomes(c.job()));
    c.send_to_job(SIGCONT);
    ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0)) << "key mode again in the foreground";
    shown += "\r\n" + HOLD;
    EXPECT_EQ(c.screen_until(shown), shown) << "the hold text again";
    press_key_and_expect_the_end(c, before);
}

INSTANTIATE_TEST_SUITE_P(bg, resumed_in_the_background,
                         testing::Values(background_case{"then_fg", false},
                                         background_case{"then_the_shell_exits", true}),
                         case_name<background_case>);

// Ctrl+S pauses the output, so the results wait to be written; Ctrl+C still ends the program at
// once, by its signal, with the terminal as found.
TEST(hold, ends_by_ctrl_c_while_output_is_paused)
{
    console c;
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    settings before = c.terminal_settings();
    c.type("\x13");
    c.type(INPUT + "touch LEAK");
    EXPECT_TRUE(still_waits(c)) << "the results were written while the output was paused";
    EXPECT_EQ(c.screen_now(), PROMPT + "\r\n") << "the output was not paused";
    c.type("\x03");
    expect_the_end_by(c, SIGINT, before);
}

TEST(hold, changes_nothing_on_a_continue_that_follows_no_stop)
{
    console c;
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    std::string shown = c.screen_now();
    for (int i = 0; i < 3; ++i) {
        c.send(SIGCONT);
    }
    EXPECT_TRUE(still_waits(c));
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.screen(), shown + "\r\n") << "the hold text once";
}

// Once back in key mode after a stop, the hold is as it was before it: a stray continue shows
// nothing.
TEST(hold, changes_nothing_on_a_stray_continue_after_a_stop)
{
    console c(GBK_LOCALE, {}, job::foreground);
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    ASSERT_GT(c.job(), 0);
    std::string shown = PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD;
    c.send_to_job(SIGTSTP);
    ASSERT_TRUE(c.job_becomes('T'));
    c.send_to_job(SIGCONT);
    shown += "\r\n" + HOLD;
    ASSERT_EQ(c.screen_until(shown), shown);
    ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0));
    for (int i = 0; i < 3; ++i) {
        c.send_to_job(SIGCONT);
    }
    EXPECT_TRUE(still_waits(c));
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.screen(), shown + "\r\n") << "the hold text once more, for the stop alone";
}

// Stops that come faster than the program acts on them stop it once: one continue resumes it.
TEST(hold, stops_once_for_a_burst_of_stops)
{
    console c(GBK_LOCALE, {}, job::foreground);
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    // Back to back for a while, so that some land while the program acts on the first.
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 20ms) {
        c.send_to_job(SIGTSTP);
    }
    ASSERT_TRUE(c.job_becomes('T'));
    c.send_to_job(SIGCONT);
    ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0)) << "key mode again";
    EXPECT_TRUE(still_waits(c));
    EXPECT_NE(c.job_state(), 'T') << "stopped again after the continue";
    press_key_and_expect_the_end(c, before);
}

struct around_case {
    const char* name;
    std::string key;
    int signal_number;  // that ends the script, or 0
    int status;         // the script's own exit status, when no signal ends it
    const char* script; // runs the program as "$@"
    std::string shown;  // by the script after the program, "" for nothing
    job as = job::foreground;
    int sent = 0;        // sent to the program alone, by its id, in place of the key
    bool at_hold = true; // else while the scores are typed
};

class script_around : public testing::TestWithParam<around_case>
{
};

// The interrupt and quit keys at the hold reach the whole foreground job, as the terminal's own
// keys do: the script that runs the program ends too, or runs its trap.
TEST_P(script_around, ends_by_the_key_at_the_hold)
{
    const around_case& ac = GetParam();
    console c(GBK_LOCALE, {.around = ac.script}, ac.as);
    settings before;
    if (ac.at_hold) {
        ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    } else {
        ASSERT_TRUE(c.started());
        c.screen_until(PROMPT + "\r\n");
        before = c.terminal_settings();
        c.type("85 92");
        c.screen_until("85 92");
    }
    if (ac.sent != 0) {
        pid_t program = -1;
        ASSERT_TRUE(comes_true([&] { return (program = c.job_child()) > 0; }));
        kill(program, ac.sent);
    } else {
        c.type(ac.key);
    }
    if (ac.signal_number != 0) {
        ASSERT_NO_FATAL_FAILURE(ends_by(c, ac.signal_number));
    } else {
        ASSERT_NO_FATAL_FAILURE(exits_with(c, ac.status));
    }
    const std::string& screen = c.screen_now();
    EXPECT_EQ(screen.find("WENT_ON"), std::string::npos) << "the script went on";
    if (!ac.shown.empty()) {
        EXPECT_NE(screen.find(ac.shown), std::string::npos) << screen;
    }
    EXPECT_EQ(c.terminal_settings(), before);
}

INSTANTIATE_TEST_SUITE_P(
    keys, script_around,
    testing::Values(around_case{"ctrl_c", "\x03", SIGINT, 0, "\"$@\"; echo WENT_ON", ""},
                    around_case{"ctrl_backslash", "\x1c", SIGQUIT, 0, "\"$@\"; echo WENT_ON", ""},
                    around_case{"ctrl_c_trapped", "\x03", 0, 130,
                                "trap 'echo TRAPPED; exit 130' INT; \"$@\"; echo WENT_ON",
                                "TRAPPED"},
                    // Under setsid the program alone ends: its script goes on.
                    around_case{"ctrl_c_in_a_session_of_its_own", "\x03", 0, 0,
                                "\"$@\"; echo AFTER=$?", "AFTER=130", job::own_session},
                    // A signal sent to the program alone ends the program alone.
                    around_case{"sigterm_to_the_program_at_the_hold", "", 0, 0,
                                "\"$@\"; echo AFTER=$?", "AFTER=143", job::foreground, SIGTERM},
                    around_case{"sigterm_to_the_program_while_typing", "", 0, 0,
                                "\"$@\"; echo AFTER=$?", "AFTER=143", job::foreground, SIGTERM,
                                false}),
    case_name<around_case>);

TEST(hold, stays_running_when_stop_signals_were_ignored)
{
    console c(GBK_LOCALE, {}, job::ignoring_stop);
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    c.send_to_job(SIGTSTP);
    // A stopped program would not take this key, and the wait would run out.
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
}

struct left_over {
    const char* name;
    std::string typed; // with the scores, before the hold
    int status;
};

class unread_input : public testing::TestWithParam<left_over>
{
};

// What was typed before the hold is neither the key nor left for the shell.
TEST_P(unread_input, is_not_the_key_and_does_not_reach_the_shell)
{
    const left_over& lo = GetParam();
    console c;
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    settings before = c.terminal_settings();
    c.type(lo.typed);
    c.screen_until(HOLD);
    EXPECT_TRUE(still_waits(c)) << "the hold waits for a key pressed at it";
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, lo.status));
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    typed, unread_input,
    testing::Values(left_over{"type_ahead", INPUT + "abc", 0},
                    left_over{"type_ahead_lines", INPUT + "echo LEAK\nabc\n", 0},
                    // The reader stops early on a bad word; the rest of the line stays queued.
                    left_over{"long_bad_line", std::string(1100, 'x') + " ;echo LEAKED\n", 1}),
    case_name<left_over>);

TEST(hold, takes_an_escape_sequence_that_arrives_in_parts)
{
    console c;
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    settings before = c.terminal_settings();
    c.type(INPUT);
    c.screen_until(HOLD);
    c.type("\x1b");
    usleep(50000);
    c.type("[A");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0) << "the end of the sequence is not left for the shell";
}

// A bracketed paste: its start and `head`, then `body` in pieces of `piece` bytes, then `tail` and
// its end mark.
std::vector<std::string> paste_in_pieces(const std::string& head, const std::string& body,
                                         std::size_t piece, const std::string& tail)
{
    std::vector<std::string> parts{"\x1b[200~" + head};
    for (std::size_t at = 0; at < body.size(); at += piece) {
        parts.push_back(body.substr(at, piece));
    }
    parts.push_back(tail + "\x1b[201~");
    return parts;
}

struct split_keys {
    const char* name;
    std::vector<std::string> parts; // typed at the hold, `gap_ms` apart
    int gap_ms;
    bool nonblocking = false; // the terminal left non-blocking by an earlier program
};

class split_in_time : public testing::TestWithParam<split_keys>
{
};

void type_in_parts(console& c, const split_keys& sk)
{
    for (const std::string& part : sk.parts) {
        c.type(part);
        usleep(static_cast<useconds_t>(sk.gap_ms) * 1000);
    }
}

// Over a slow link a paste or an escape sequence comes in parts; none of it reaches the shell.
TEST_P(split_in_time, leaves_nothing_for_the_shell)
{
    const split_keys& sk = GetParam();
    console c(GBK_LOCALE, {.nonblocking = sk.nonblocking, .term = "xterm-256color"});
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    settings before = c.terminal_settings();
    c.type(INPUT);
    EXPECT_EQ(c.screen_until(HOLD), PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + PASTE_ON + HOLD)
        << "bracketed paste on once the key can be taken";
    type_in_parts(c, sk);
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.screen(),
              PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + PASTE_ON + HOLD + PASTE_OFF + "\r\n");
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    keys, split_in_time,
    testing::Values(
        split_keys{"paste_150ms_apart", {"\x1b[200~echo one", "\rtouch LEAK\r\x1b[201~"}, 150},
        split_keys{"paste_600ms_apart", {"\x1b[200~echo one", "\rtouch LEAK\r\x1b[201~"}, 600},
        // Once its start mark has come, a paste is waited for to its end mark.
        split_keys{"paste_pausing_3s", {"\x1b[200~echo one", "\rtouch LEAK\r\x1b[201~"}, 3000},
        split_keys{"paste_with_nul_pausing",
                   {std::string("\x1b[200~echo\0one", 13), "\rtouch LEAK\r\x1b[201~"},
                   600},
        // Ctrl+C in a paste is paste: the rest of it does not reach the shell.
        split_keys{
            "paste_with_ctrl_c",
            paste_in_pieces("echo \x03one\r", repeated("echo LEAK\r", 200), 256, "touch LEAK\r"),
            20},
        split_keys{"paste_600ms_apart_non_blocking",
                   {"\x1b[200~echo one", "\rtouch LEAK\r\x1b[201~"},
                   600,
                   true},
        // Ctrl+Space sends a NUL: a byte like any other, not the end of what follows the key.
        split_keys{"key_then_nul", {std::string("x\0", 2), "echo LEAK\r"}, 50},
        split_keys{"paste_end_mark_split", {"\x1b[200~echo one\r\x1b[20", "1~"}, 300},
        split_keys{"escape_sequence_70ms_apart", {"\x1b", "[", "A"}, 70},
        // Over a slow link: 90 bytes, two at a time, for 7 s.
        split_keys{"paste_dripping_for_7s", paste_in_pieces("", repeated("echo LEAK\r", 9), 2, ""),
                   160},
        // A paste whose text begins with what an end mark ends in is still paste to its real end.
        split_keys{"paste_beginning_with_its_end", {"\x1b[200~[201~", "echo LEAK\r\x1b[201~"}, 400},
        // Escape alone: what comes a moment later is no escape sequence, and still no command.
        split_keys{"escape_then_a_line", {"\x1b", "echo LEAK\r"}, 150},
        // A paste that starts anywhere after the key is followed to its end mark: Ctrl+C in it
        // is paste, and so is what comes after a pause inside it.
        split_keys{"key_then_paste_with_ctrl_c", {"x\x1b[200~echo \x03one\r", "\x1b[201~"}, 50},
        split_keys{"second_paste_with_ctrl_c",
                   {"\x1b[200~one\x1b[201~", "\x1b[200~\x03"
                                             "echo LEAK\r\x1b[201~"},
                   50},
        split_keys{"second_paste_pausing",
                   {"\x1b[200~one\x1b[201~\x1b[200~echo", " LEAK\r\x1b[201~"},
                   300},
        // tmux passes an end mark inside the buffer through; the rest of the paste still comes.
        split_keys{"inner_end_mark_then_more",
                   paste_in_pieces("abc\x1b[201~", repeated("x", 34) + "\r", 1, "echo LEAK\r"),
                   50}),
    case_name<split_keys>);

struct term_case {
    const char* name;
    const char* term;
};

class without_paste_mode : public testing::TestWithParam<term_case>
{
};

// A terminal that may not know the mode would show its switch as text.
TEST_P(without_paste_mode, leaves_bracketed_paste_alone)
{
    console c(GBK_LOCALE, {.term = GetParam().term});
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    c.type(INPUT);
    c.screen_until(HOLD);
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.screen(), PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(terms, without_paste_mode,
                         testing::Values(term_case{"dumb", "dumb"}, term_case{"empty", ""},
                                         term_case{"unset", nullptr}),
                         case_name<term_case>);

class paste_end : public testing::TestWithParam<split_keys>
{
};

// After a paste's end mark the hold ends at the first quiet moment: keys typed now and then after
// it, as a person would, are not taken for more of the paste.
TEST_P(paste_end, ends_the_hold_at_the_first_quiet)
{
    const split_keys& sk = GetParam();
    console c(GBK_LOCALE, {.nonblocking = sk.nonblocking, .term = "xterm-256color"});
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    c.type(INPUT);
    c.screen_until(PASTE_ON + HOLD);
    type_in_parts(c, sk);
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!c.has_ended() && std::chrono::steady_clock::now() < deadline) {
        usleep(300000);
        c.type("z");
    }
    EXPECT_TRUE(c.has_ended()) << "still in the paste, with keys coming after its end mark";
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
}

INSTANTIATE_TEST_SUITE_P(
    pastes, paste_end,
    testing::Values(
        split_keys{"whole", {"\x1b[200~echo one\r\x1b[201~"}, 600},
        split_keys{"in_two_parts", {"\x1b[200~echo", " one\r\x1b[201~"}, 600},
        split_keys{"escape_before_end_mark", {"\x1b[200~echo one\x1b", "\x1b[201~"}, 600},
        split_keys{"in_two_parts_non_blocking", {"\x1b[200~echo", " one\r\x1b[201~"}, 600, true}),
    case_name<split_keys>);

struct uncaught_stop {
    const char* name;
    void (*change)(settings& s, const settings& before); // what was set while it was stopped
};

class stopped_uncaught : public testing::TestWithParam<uncaught_stop>
{
};

// SIGSTOP cannot be caught: whatever was set meanwhile, a continue finds the terminal out of key
// mode and takes it again, and the hold text shows again. Ctrl+S, a key only in key mode, ends it.
TEST_P(stopped_uncaught, takes_key_mode_again)
{
    console c(GBK_LOCALE, {}, job::foreground);
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    settings key_mode = c.terminal_settings();

    c.send_to_job(SIGSTOP);
    ASSERT_TRUE(c.job_becomes('T'));
    settings changed = key_mode;
    GetParam().change(changed, before);
    c.set_terminal_settings(changed);
    c.send_to_job(SIGCONT);
    ASSERT_TRUE(c.settings_become(key_mode)) << "key mode again";
    EXPECT_EQ(c.screen_until(HOLD + "\r\n" + HOLD),
              PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD + "\r\n" + HOLD);
    c.type("\x13");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.terminal_settings(), before);
}

INSTANTIATE_TEST_SUITE_P(
    stops, stopped_uncaught,
    testing::Values(
        // As a shell puts its own settings back when its job stops.
        uncaught_stop{"shell_settings", [](settings& s, const settings& before) { s = before; }},
        uncaught_stop{"flow_control_on", [](settings& s, const settings&) { s.t.c_iflag |= IXON; }},
        uncaught_stop{"vmin_zero", [](settings& s, const settings&) { s.t.c_cc[VMIN] = 0; }}),
    case_name<uncaught_stop>);

// Stopped while what follows the key is dropped: what is typed while it is stopped goes too.
TEST(hold, drops_what_is_typed_while_stopped_in_the_drop)
{
    console c(GBK_LOCALE, {}, job::foreground);
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    c.type("x");
    c.send_to_job(SIGSTOP);
    // Keys keep the drop going until the stop lands.
    ASSERT_TRUE(comes_true([&] {
        c.type("y");
        return c.job_state() == 'T';
    }));
    c.type("echo LEAK\r");
    c.send_to_job(SIGCONT);
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0) << "typed while stopped, left for the shell";
}

// A signal that the parent blocked stays blocked while the scores are read, also where the
// program waits for a non-blocking terminal: it reads on, and holds.
TEST(hold, leaves_a_signal_its_parent_blocked_pending)
{
    console c(GBK_LOCALE, {.nonblocking = true, .blocked_signal = SIGTERM});
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    settings before = c.terminal_settings();
    c.type("85 92");
    c.screen_until(PROMPT + "\r\n85 92");
    c.send(SIGTERM);
    EXPECT_TRUE(still_waits(c)) << "the blocked SIGTERM ended the program";
    c.type(" 78 60\n");
    EXPECT_EQ(c.screen_until(HOLD), PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD);
    press_key_and_expect_the_end(c, before);
}

// Whether `signal_number` is pending for process `pid`, as /proc/PID/status shows it (ShdPnd,
// for the whole process, in hexadecimal with bit 0 for signal 1).
bool pending_for(pid_t pid, int signal_number)
{
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (status == nullptr) {
        ADD_FAILURE() << "cannot read /proc/" << pid << "/status";
        return false;
    }
    char line[256];
    unsigned long long mask = 0;
    while (std::fgets(line, sizeof line, status) != nullptr &&
           std::sscanf(line, "ShdPnd: %llx", &mask) != 1) {
    }
    std::fclose(status);
    return ((mask >> (signal_number - 1)) & 1U) != 0;
}

struct parent_choice {
    const char* name;
    streams as_started; // SIGINT blocked or ignored by the parent
    bool pending;       // SIGINT pending after the key
};

class left_by_the_parent : public testing::TestWithParam<parent_choice>
{
};

// A signal that the parent blocked or ignored stays so at the hold: Ctrl+C is the terminal's
// interrupt, no key, and the program goes on waiting, with the signal pending where it was
// blocked, as `cat` would.
TEST_P(left_by_the_parent, keeps_ctrl_c_from_ending_the_hold)
{
    const parent_choice& pc = GetParam();
    console c(GBK_LOCALE, pc.as_started, job::foreground);
    settings before;
    ASSERT_NO_FATAL_FAILURE(reach_the_hold(c, before));
    c.type("\x03");
    EXPECT_TRUE(still_waits(c)) << "Ctrl+C ended the hold";
    EXPECT_EQ(pending_for(c.job(), SIGINT), pc.pending);
    press_key_and_expect_the_end(c, before);
}

INSTANTIATE_TEST_SUITE_P(sigint, left_by_the_parent,
                         testing::Values(parent_choice{"blocked", {.blocked_signal = SIGINT}, true},
                                         parent_choice{
                                             "ignored", {.ignored_signal = SIGINT}, false}),
                         case_name<parent_choice>);

struct left_terminal {
    const char* name;
    streams as;       // how an earlier program left the terminal, or how stdout reaches it
    const char* echo; // of the line typed, as that mode echoes it
};

class left_by_another : public testing::TestWithParam<left_terminal>
{
};

TEST_P(left_by_another, is_waited_on_and_left_as_found)
{
    const left_terminal& lt = GetParam();
    console c(GBK_LOCALE, lt.as);
    ASSERT_TRUE(c.started());
    ASSERT_EQ(c.screen_until(PROMPT + "\r\n"), PROMPT + "\r\n");
    settings before = c.terminal_settings();
    EXPECT_TRUE(still_waits(c)) << "no input yet is neither a read error nor the end";
    c.type(INPUT);
    EXPECT_EQ(c.screen_until(HOLD), PROMPT + "\r\n85 92 78 60" + lt.echo + RESULTS + HOLD);
    EXPECT_TRUE(still_waits(c)) << "the hold waits for a key, read from stdin";
    c.type("x");
    ASSERT_NO_FATAL_FAILURE(exits_with(c, 0));
    EXPECT_EQ(c.screen(), PROMPT + "\r\n85 92 78 60" + lt.echo + RESULTS + HOLD + "\r\n");
    EXPECT_EQ(c.terminal_settings(), before) << "settings back exactly as found";
}

INSTANTIATE_TEST_SUITE_P(
    terminals, left_by_another,
    testing::Values(left_terminal{"non_blocking", {.nonblocking = true}, "\r\n"},
                    left_terminal{"min_zero", {.found_as = &MIN_ZERO}, "^J"},
                    left_terminal{"stdout_write_only", {.out_write_only = true}, "\r\n"},
                    // As scripts run programs: /dev/tty stands for the same terminal.
                    left_terminal{"stdin_dev_tty", {.in_dev_tty = true}, "\r\n"},
                    left_terminal{"stdout_dev_tty", {.out_dev_tty = true}, "\r\n"}),
    case_name<left_terminal>);

// LeakSanitizer's check at exit stops every thread under ptrace, and a stop signal that lands
// just then leaves that check waiting for good. The other cases still check for leaks.
class without_leak_check
{
  public:
    without_leak_check()
    {
        const char* options = std::getenv("ASAN_OPTIONS");
        had_options_ = options != nullptr;
        if (had_options_) {
            saved_ = options;
        }
        std::string changed = had_options_ ? saved_ + ":detect_leaks=0" : "detect_leaks=0";
        setenv("ASAN_OPTIONS", changed.c_str(), 1);
    }

    ~without_leak_check()
    {
        set_or_unset("ASAN_OPTIONS", had_options_ ? saved_.c_str() : nullptr);
    }

    without_leak_check(const without_leak_check&) = delete;
    without_leak_check& operator=(const without_leak_check&) = delete;

  private:
    bool had_options_ = false;
    std::string saved_;
};

// A stop that lands around the final restore: whatever the moment, the terminal ends as it was.
// Bounded; the delays only spread the moments, nothing is timed.
TEST(hold, leaves_the_terminal_as_it_was_whenever_a_stop_lands)
{
    without_leak_check sanitizer_safe;
    constexpr int RUNS = 200;
    for (int run = 0; run < RUNS; ++run) {
        console c(GBK_LOCALE, {}, job::foreground);
        ASSERT_TRUE(c.started());
        ASSERT_GT(c.job(), 0);
        c.screen_until(PROMPT + "\r\n");
        settings before = c.terminal_settings();
        c.type(INPUT);
        c.screen_until(HOLD);
        ASSERT_TRUE(c.lflag_becomes(ICANON | ECHO, 0));
        c.type("x");
        // Just after the key, or near the end of the hold, about 0.1 s after the key once
        // nothing more follows it.
        int delay_us = run % 2 == 0 ? run % 5 * 100 : 95000 + run / 2 % 100 * 100;
        usleep(static_cast<useconds_t>(delay_us));
        c.send_to_job(SIGTSTP);
        bool key_owed = false;
        auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (!c.has_ended() && std::chrono::steady_clock::now() < deadline) {
            if (c.job_state() == 'T') {
                c.send_to_job(SIGCONT);
                key_owed = true;
            } else if (key_owed && (c.terminal_settings().t.c_lflag & ICANON) == 0) {
                // Back at the hold, which dropped the first key: press another.
                c.type("x");
                key_owed = false;
            }
            usleep(20000);
        }
        ASSERT_TRUE(c.has_ended()) << "run " << run;
        EXPECT_EQ(c.terminal_settings(), before) << "run " << run;
    }
}

} // namespace
