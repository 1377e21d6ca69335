#pragma once
// The program on a pseudo-terminal, as a user at a console would run it: the harness of
// hold_test.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// Keeps a hung program from stalling the suite; never a measure of speed.
constexpr auto PATIENCE = std::chrono::seconds(20);

const std::string PROMPT = "\xCA\xE4\xC8\xEB\xB8\xC3\xD1\xA7\xC9\xFA\xB5\xC4\xCB\xC4\xC3\xC5\xB9"
                           "\xA6\xBF\xCE\xB3\xC9\xBC\xA8:";
const std::string RESULTS = "\xD7\xEE\xB5\xCD\xB7\xD6\xCE\xAA"
                            "60\r\n\xD7\xEE\xB8\xDF\xB7\xD6\xCE\xAA"
                            "92\r\n";
const std::string HOLD = "\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .";
const std::string INPUT = "85 92 78 60\n";

struct settings {
    termios t;
};

bool operator==(const settings& a, const settings& b)
{
    return a.t.c_iflag == b.t.c_iflag && a.t.c_oflag == b.t.c_oflag && a.t.c_cflag == b.t.c_cflag &&
           a.t.c_lflag == b.t.c_lflag && std::memcmp(a.t.c_cc, b.t.c_cc, sizeof a.t.c_cc) == 0 &&
           cfgetispeed(&a.t) == cfgetispeed(&b.t) && cfgetospeed(&a.t) == cfgetospeed(&b.t);
}

std::ostream& operator<<(std::ostream& out, const settings& s)
{
    out << std::hex << "iflag " << s.t.c_iflag << " oflag " << s.t.c_oflag << " cflag "
        << s.t.c_cflag << " lflag " << s.t.c_lflag << " cc";
    for (cc_t c : s.t.c_cc) {
        out << ' ' << static_cast<unsigned>(c);
    }
    return out << std::dec;
}

// Locale variables for the program; a null value leaves the variable unset.
struct locale_env {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    const char* locpath = nullptr;
};

// Every GBK expectation needs this: the test's own environment may well be UTF-8.
constexpr locale_env GBK_LOCALE{"zh_CN.GBK", nullptr, nullptr};

// The program itself, or through the emulator of a cross build; with `around`, a /bin/sh script
// that runs it as "$@".
void start_program(const char* around = nullptr)
{
    if (around != nullptr && *EMULATOR != '\0') {
        execl("/bin/sh", "sh", "-c", around, "sh", EMULATOR, PROGRAM, static_cast<char*>(nullptr));
    } else if (around != nullptr) {
        execl("/bin/sh", "sh", "-c", around, "sh", PROGRAM, static_cast<char*>(nullptr));
    } else if (*EMULATOR != '\0') {
        execlp(EMULATOR, EMULATOR, PROGRAM, static_cast<char*>(nullptr));
    } else {
        execl(PROGRAM, PROGRAM, static_cast<char*>(nullptr));
    }
}

void set_or_unset(const char* name, const char* value)
{
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// The settings of a new terminal, for a test to change as an earlier program would have left them.
inline termios new_terminal_settings()
{
    termios t{};
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
        int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave >= 0) {
            tcgetattr(slave, &t);
            close(slave);
        }
    }
    close(master);
    return t;
}

// A new terminal's settings as `change` leaves them.
template <typename Change> termios new_terminal_settings(Change change)
{
    termios t = new_terminal_settings();
    change(t);
    return t;
}

struct streams {
    int in = -1; // the terminal, unless a pipe end is given
    int out = -1;
    int err = -1;
    bool nonblocking = false;   // the terminal left non-blocking by an earlier program
    const char* term = nullptr; // TERM; unset, the hold leaves bracketed paste alone
    bool ignore_sigpipe = false;
    bool out_write_only = false;       // stdout the same terminal, opened write-only: > $(tty)
    const termios* found_as = nullptr; // the settings an earlier program left the terminal in
    bool in_dev_tty = false;           // stdin opened as /dev/tty: < /dev/tty
    bool out_dev_tty = false;          // stdout opened as /dev/tty: > /dev/tty
    const char* around = nullptr;      // a /bin/sh script that runs the program as "$@"
    int blocked_signal = 0;            // started with this signal blocked, as a parent may leave it
    int ignored_signal = 0;            // started with this signal ignored
};

// How the program runs beside the process that open_pty_and_fork made, the terminal's session
// leader.
enum class job {
    none,              // it is that process, the session leader
    foreground,        // in a process group of its own, in the foreground, as a shell runs a job
    ignoring_stop,     // the same, with SIGTSTP ignored
    background,        // in a group of its own, not in the foreground, with SIGTTIN ignored
    background_reader, // the same with SIGTTIN at its default: its first read stops it
    own_session,       // in a session of its own: the terminal is not its controlling one
};

// Polls `condition` until it holds, or PATIENCE has passed; the one deadline loop of the tests.
template <typename Condition> bool comes_true(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        usleep(10000);
    }
    return true;
}

// Field `n` of /proc/PID/stat, numbered as proc(5) numbers them (3 is the state), or "" where it
// cannot be read: the one reader of that file.
std::string proc_stat_field(pid_t pid, int n)
{
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::string line;
    if (FILE* stat = std::fopen(path.c_str(), "r")) {
        char buffer[1024];
        std::size_t got = std::fread(buffer, 1, sizeof buffer, stat);
        line.assign(buffer, got);
        std::fclose(stat);
    }
    // The command name may hold spaces and parentheses: the fields go on after its last ')'.
    std::size_t at = line.rfind(')');
    if (at == std::string::npos) {
        static bool said = false;
        if (!said && access("/proc/self/stat", R_OK) != 0) {
            said = true;
            ADD_FAILURE() << "no /proc here: the job tests read process states from it";
        }
        return "";
    }
    at += 2;
    for (int field = 3; field < n && at < line.size(); ++field) {
        at = line.find(' ', at);
        at = at == std::string::npos ? line.size() : at + 1;
    }
    std::size_t end = line.find(' ', at);
    return at < line.size() ? line.substr(at, end == std::string::npos ? end : end - at) : "";
}

// Bytes from `fd` until `text` is among them; a failure of the test when it never comes.
std::string read_until(int fd, const std::string& text)
{
    std::string got;
    bool came = comes_true([&] {
        pollfd p{fd, POLLIN, 0};
        char buffer[256];
        ssize_t n = poll(&p, 1, 0) == 1 ? read(fd, buffer, sizeof buffer) : 0;
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got.find(text) != std::string::npos;
    });
    if (!came) {
        ADD_FAILURE() << "never read: " << testing::PrintToString(text)
                      << "\nread: " << testing::PrintToString(got);
    }
    return got;
}

class console
{
  public:
    explicit console(const locale_env& locale = GBK_LOCALE, streams redirected = {},
                     job as = job::none)
    {
        bool as_job = as != job::none;
        int report[2] = {-1, -1};
        if (as_job && pipe(report) != 0) {
            return;
        }
        pid_ = open_pty_and_fork(&master_);
        if (pid_ == 0) {
            // As a login shell starts it, whatever this test was started with.
            for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE}) {
                signal(signal_number, SIG_DFL);
            }
            if (redirected.ignore_sigpipe) {
                signal(SIGPIPE, SIG_IGN);
            }
            if (redirected.blocked_signal != 0) {
                sigset_t blocked;
                sigemptyset(&blocked);
                sigaddset(&blocked, redirected.blocked_signal);
                sigprocmask(SIG_BLOCK, &blocked, nullptr);
            }
            if (redirected.ignored_signal != 0) {
                signal(redirected.ignored_signal, SIG_IGN);
            }
            // No core files from the ending signals that dump one, nor from an emulator.
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (redirected.out_write_only) {
                int out = open(ttyname(STDIN_FILENO), O_WRONLY);
                dup2(out, STDOUT_FILENO);
                close(out);
            }
            if (redirected.in_dev_tty) {
                int in = open("/dev/tty", O_RDONLY);
                dup2(in, STDIN_FILENO);
                close(in);
            }
            if (redirected.out_dev_tty) {
                int out = open("/dev/tty", O_WRONLY);
                dup2(out, STDOUT_FILENO);
                close(out);
            }
            set_or_unset("LC_ALL", locale.lc_all);
            set_or_unset("LC_CTYPE", locale.lc_ctype);
            set_or_unset("LANG", locale.lang);
            set_or_unset("LOCPATH", locale.locpath);
            set_or_unset("TERM", redirected.term);
            if (redirected.in >= 0) {
                dup2(redirected.in, STDIN_FILENO);
            }
            if (redirected.out >= 0) {
                dup2(redirected.out, STDOUT_FILENO);
            }
            if (redirected.err >= 0) {
                dup2(redirected.err, STDERR_FILENO);
            }
            if (redirected.nonblocking) {
                fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
            }
            if (redirected.found_as != nullptr) {
                tcsetattr(STDIN_FILENO, TCSANOW, redirected.found_as);
            }
            if (as_job) {
                run_as_job(report[1], as, redirected.around);
            }
            start_program(redirected.around);
            _exit(127);
        }
        if (as_job) {
            close(report[1]);
            if (read(report[0], &job_, sizeof job_) != sizeof job_) {
                job_ = -1;
            }
            close(report[0]);
        }
        // Holding the terminal open keeps its settings readable after the program has ended.
        if (pid_ > 0) {
            terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
            start_reading();
        }
    }

    ~console()
    {
        stop_reading();
        if (pid_ > 0 && !ended_) {
            send_to_job(SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        } else if (hung_up_ && !job_ended_) {
            send_to_job(SIGKILL);
        }
        close(terminal_);
        close(master_);
    }

    console(const console&) = delete;
    console& operator=(const console&) = delete;

    bool started() const
    {
        return pid_ > 0 && terminal_ >= 0;
    }

    void type(const std::string& keys)
    {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Everything the terminal has shown, once `text` is among it; a failure of the test when it
    // never comes.
    std::string screen_until(const std::string& text)
    {
        if (!comes_true([&] { return screen_now().find(text) != std::string::npos; })) {
            ADD_FAILURE() << "never shown: " << testing::PrintToString(text)
                          << "\nthe screen: " << testing::PrintToString(screen());
        }
        return screen_now();
    }

    // The exit status, or -1 when the program has not ended within PATIENCE.
    int wait_status()
    {
        bool ended = comes_true([&] {
            drain();
            return has_ended();
        });
        drain();
        return ended ? status_ : -1;
    }

    // Whether the program has ended, without waiting; its status is then kept.
    bool has_ended()
    {
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
        }
        return ended_;
    }

    int status() const
    {
        return status_;
    }

    void set_terminal_settings(const settings& s) const
    {
        tcsetattr(terminal_, TCSANOW, &s.t);
    }

    settings terminal_settings() const
    {
        settings s{};
        tcgetattr(terminal_, &s.t);
        return s;
    }

    // Never to an id of 0 or -1, which would reach every process.
    void send(int signal_number) const
    {
        if (pid_ > 0) {
            kill(pid_, signal_number);
        }
    }

    // As a shell does when a stopped job goes on with `bg`: the terminal is the shell's.
    void take_terminal_from_job() const
    {
        send(SIGUSR1);
    }

    // As `fg` does before the continue.
    void give_terminal_to_job() const
    {
        send(SIGUSR2);
    }

    // A line typed at the terminal, read as the shell in the foreground reads it; empty when
    // none comes within PATIENCE.
    std::string read_line_as_the_shell() const
    {
        std::string line;
        bool whole = comes_true([&] {
            // A byte at a time: what follows the line stays unread.
            pollfd p{terminal_, POLLIN, 0};
            char c = 0;
            while (poll(&p, 1, 0) == 1 && read(terminal_, &c, 1) == 1) {
                line += c;
                if (c == '\n') {
                    return true;
                }
            }
            return false;
        });
        return whole ? line : "";
    }

    // The terminal's foreground process group, as the job sees it in /proc (field 8, tpgid).
    pid_t foreground_group() const
    {
        std::string group = proc_stat_field(job_, 8);
        return group.empty() ? -1 : static_cast<pid_t>(std::stol(group));
    }

    // Waits until the terminal's foreground group is `group`.
    bool foreground_becomes(pid_t group) const
    {
        return comes_true([&] { return foreground_group() == group; });
    }

    // The process that started the job, the terminal's session leader.
    pid_t leader() const
    {
        return pid_;
    }

    void send_to_job(int signal_number) const
    {
        if (job_ > 0) {
            kill(job_, signal_number);
        }
    }

    // As when the shell exits and its terminal goes: the session leader ends, and the terminal's
    // master is closed. The job is then orphaned.
    void hang_up()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            ended_ = waitpid(pid_, &status_, 0) == pid_;
        }
        hung_up_ = true;
        stop_reading();
        close(master_);
        master_ = -1;
    }

    // The job's exit status once it has ended, or -1 when it has not within PATIENCE; for a job
    // whose shell is gone, in a test that is a subreaper.
    int job_end_status()
    {
        int status = -1;
        job_ended_ =
            job_ > 0 && comes_true([&] { return waitpid(job_, &status, WNOHANG) == job_; });
        return job_ended_ ? status : -1;
    }

    // The first child of the job, such as the program that a script around it runs; -1 when there
    // is none (proc(5): /proc/PID/task/PID/children).
    pid_t job_child() const
    {
        std::string path =
            "/proc/" + std::to_string(job_) + "/task/" + std::to_string(job_) + "/children";
        long child = -1;
        if (std::FILE* f = std::fopen(path.c_str(), "r")) {
            if (std::fscanf(f, "%ld", &child) != 1) {
                child = -1;
            }
            std::fclose(f);
        }
        return child > 0 ? static_cast<pid_t>(child) : -1;
    }

    // The program's own process, when it runs as a job.
    pid_t job() const
    {
        return job_;
    }

    // The state letter of the job in /proc, such as 'S' or 'T' (stopped).
    char job_state() const
    {
        std::string state = proc_stat_field(job_, 3);
        return state.empty() ? '?' : state[0];
    }

    // Waits until the job's state is `state`.
    bool job_becomes(char state) const
    {
        return comes_true([&] { return job_state() == state; });
    }

    // Waits until the terminal's settings are `want`.
    bool settings_become(const settings& want) const
    {
        return comes_true([&] { return terminal_settings() == want; });
    }

    // Waits until the terminal's local modes, masked, are `want`.
    bool lflag_becomes(tcflag_t mask, tcflag_t want) const
    {
        return comes_true([&] { return (terminal_settings().t.c_lflag & mask) == want; });
    }

    // Bytes queued for whatever reads the terminal next, a line not yet ended included. What was
    // just typed reaches the line discipline a moment later (the kernel pushes the master's bytes
    // to the slave from a work queue: tty_flip_buffer_push), so the count is taken once it holds
    // still for 20 ms.
    int unread_input() const
    {
        int last = queued_input();
        auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        for (;;) {
            usleep(20000);
            int now = queued_input();
            if (now == last || std::chrono::steady_clock::now() >= deadline) {
                return now;
            }
            last = now;
        }
    }

    // Everything the terminal has shown so far, as last read.
    std::string screen() const
    {
        std::lock_guard<std::mutex> hold(screen_lock_);
        return screen_;
    }

    // Everything the terminal has shown so far, with what is there now read first.
    std::string screen_now()
    {
        drain();
        return screen();
    }

  private:
    int queued_input() const
    {
        settings now = terminal_settings();
        settings raw = now;
        raw.t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        tcsetattr(terminal_, TCSANOW, &raw.t);
        int pending = -1;
        ioctl(terminal_, FIONREAD, &pending);
        tcsetattr(terminal_, TCSANOW, &now.t);
        return pending;
    }

    // As forkpty does, with POSIX's calls alone: a new pseudo-terminal, and a child that is the
    // leader of a new session with the terminal as its controlling one and as stdin, stdout and
    // stderr. The child's id, 0 in the child, or -1.
    static pid_t open_pty_and_fork(int* master)
    {
        *master = posix_openpt(O_RDWR | O_NOCTTY);
        if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) {
            return -1;
        }
        fcntl(*master, F_SETFD, FD_CLOEXEC);
        const char* name = ptsname(*master);
        if (name == nullptr) {
            return -1;
        }
        std::string slave_name = name;
        pid_t pid = fork();
        if (pid != 0) {
            return pid;
        }
        setsid();
        // The first terminal that a session leader opens becomes its controlling one on Linux;
        // the BSDs ask for it by TIOCSCTTY.
        int slave = open(slave_name.c_str(), O_RDWR);
        if (slave < 0) {
            _exit(127);
        }
#if defined(TIOCSCTTY)
        ioctl(slave, TIOCSCTTY, 0);
#endif
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            dup2(slave, fd);
        }
        if (slave > STDERR_FILENO) {
            close(slave);
        }
        return 0;
    }

    // As a job-control shell would: the program in a process group of its own, so that a stop
    // signal stops it. This process waits and passes its end on.
    [[noreturn]] static void run_as_job(int report_fd, enum job as, const char* around)
    {
        pid_t program = fork();
        if (program == 0) {
            if (as == job::ignoring_stop) {
                signal(SIGTSTP, SIG_IGN);
            }
            if (as == job::own_session) {
                setsid();
            } else {
                setpgid(0, 0);
            }
            if (as == job::background) {
                // Its reads then fail at once, as in a group that no shell watches.
                signal(SIGTTIN, SIG_IGN);
            } else if (as != job::own_session && as != job::background_reader) {
                signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(STDIN_FILENO, getpid());
                signal(SIGTTOU, SIG_DFL);
            }
            close(report_fd);
            start_program(around);
            _exit(127);
        }
        if (as != job::own_session) {
            setpgid(program, program);
        }
        if (write(report_fd, &program, sizeof program) != sizeof program) {
            _exit(126);
        }
        close(report_fd);
        // As a shell's `bg` and `fg` do: SIGUSR1 takes the terminal back for this process's
        // group, SIGUSR2 gives it to the job's. tcsetpgrp is async-signal-safe.
        job_group = program;
        signal(SIGTTOU, SIG_IGN);
        signal(SIGUSR1, [](int) { tcsetpgrp(STDIN_FILENO, getpgrp()); });
        signal(SIGUSR2, [](int) { tcsetpgrp(STDIN_FILENO, job_group); });
        int status = 0;
        while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status)) {
            signal(WTERMSIG(status), SIG_DFL);
            raise(WTERMSIG(status));
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }

    inline static volatile pid_t job_group = 0;

    // Reads what the master holds now; each read and its append in one step, so that the reader
    // thread and a test that drains keep the screen in order.
    void drain()
    {
        std::lock_guard<std::mutex> hold(screen_lock_);
        char buffer[256];
        ssize_t n = 0;
        while (master_ >= 0 && (n = read(master_, buffer, sizeof buffer)) > 0) {
            screen_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // As a terminal emulator does, the screen is read all the time, while the test types, sleeps
    // or waits: output never piles up unread for the program to wait on.
    void start_reading()
    {
        if (pipe(stop_) != 0) {
            return;
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        reader_ = std::thread([this] {
            pollfd p[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            while (poll(p, 2, -1) >= 0 && (p[1].revents & POLLIN) == 0) {
                if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
                    (p[0].revents & POLLIN) == 0) {
                    // The other side is gone for now: look again shortly rather than spin.
                    usleep(10000);
                }
                drain();
            }
        });
    }

    void stop_reading()
    {
        if (reader_.joinable()) {
            char c = 0;
            static_cast<void>(write(stop_[1], &c, 1));
            reader_.join();
            close(stop_[0]);
            close(stop_[1]);
        }
    }

    pid_t pid_ = -1;
    pid_t job_ = -1;
    int master_ = -1;
    int terminal_ = -1;
    bool ended_ = false;
    bool hung_up_ = false;
    bool job_ended_ = false;
    int status_ = 0;
    std::string screen_;
    mutable std::mutex screen_lock_;
    std::thread reader_;
    int stop_[2] = {-1, -1};
};

// Each table row names its test, and is printed as that name.
template <typename Row> std::string case_name(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

template <typename Row>
requires requires(const Row& row)
{
    row.name;
}
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// Whether the program still waits, some time after it could have ended.
bool still_waits(console& c)
{
    usleep(300000);
    return !c.has_ended();
}

struct pipe_ends {
    int read_end = -1;
    int write_end = -1;

    pipe_ends()
    {
        int fds[2];
        // Not inherited: only the end handed to the program as a stream reaches it.
        if (pipe(fds) == 0) {
            fcntl(fds[0], F_SETFD, FD_CLOEXEC);
            fcntl(fds[1], F_SETFD, FD_CLOEXEC);
            read_end = fds[0];
            write_end = fds[1];
        }
    }
    ~pipe_ends()
    {
        close_write();
        close(read_end);
    }
    void close_write()
    {
        if (write_end >= 0) {
            close(write_end);
            write_end = -1;
        }
    }
};

std::string read_all(int fd)
{
    std::string all;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

} // namespace
