// Runs the program on a pseudo-terminal, as a user at a console would.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

// Keeps a hung program from stalling the suite; never a measure of speed.
constexpr auto PATIENCE = 20s;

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

class console
{
  public:
    // The child's stdin and stdout are the terminal, unless a pipe end is given for either.
    explicit console(int stdin_fd = -1, int stdout_fd = -1)
    {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            // As a login shell starts it, whatever this test was started with.
            for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
                signal(signal_number, SIG_DFL);
            }
            if (stdin_fd >= 0) {
                dup2(stdin_fd, STDIN_FILENO);
            }
            if (stdout_fd >= 0) {
                dup2(stdout_fd, STDOUT_FILENO);
            }
            execl(PROGRAM, PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        // Holding the terminal open keeps its settings readable after the program has ended.
        if (pid_ > 0) {
            terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        }
    }

    ~console()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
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

    // Everything the terminal has shown, once `text` is among it.
    std::string screen_until(const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (screen_.find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) == 1) {
                char buffer[256];
                ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) {
                    screen_.append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
        return screen_;
    }

    int wait_status()
    {
        auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                drain();
                return status;
            }
            drain();
            usleep(10000);
        }
        return -1;
    }

    settings terminal_settings() const
    {
        settings s{};
        tcgetattr(terminal_, &s.t);
        return s;
    }

    void send(int signal_number) const
    {
        kill(pid_, signal_number);
    }

    int unread_input() const
    {
        int pending = -1;
        ioctl(terminal_, FIONREAD, &pending);
        return pending;
    }

    const std::string& screen() const
    {
        return screen_;
    }

  private:
    void drain()
    {
        char buffer[256];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 0) == 1) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            screen_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int terminal_ = -1;
    bool ended_ = false;
    std::string screen_;
};

struct hold_end {
    const char* name;
    std::string keys;  // typed at the hold; empty to send `signal_number` instead
    int signal_number; // 0 when a key ends the run normally
};

void PrintTo(const hold_end& end, std::ostream* out)
{
    *out << end.name;
}

class hold : public testing::TestWithParam<hold_end>
{
};

TEST_P(hold, shows_everything_first_and_restores_the_terminal)
{
    const hold_end& end = GetParam();
    console c;
    ASSERT_TRUE(c.started());

    ASSERT_EQ(c.screen_until(PROMPT + "\r\n"), PROMPT + "\r\n") << "prompt before any input";
    settings before = c.terminal_settings();

    c.type(INPUT);
    ASSERT_EQ(c.screen_until(HOLD), PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD);
    EXPECT_EQ(c.terminal_settings().t.c_lflag & (ICANON | ECHO), 0U) << "waits for a bare key";

    if (end.keys.empty()) {
        c.send(end.signal_number);
    } else {
        c.type(end.keys);
    }
    int status = c.wait_status();
    if (end.signal_number == 0) {
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(c.screen(), PROMPT + "\r\n85 92 78 60\r\n" + RESULTS + HOLD + "\r\n");
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), end.signal_number);
    }
    EXPECT_EQ(c.terminal_settings(), before);
    EXPECT_EQ(c.unread_input(), 0) << "the whole key is taken";
}

INSTANTIATE_TEST_SUITE_P(
    ends, hold,
    testing::Values(hold_end{"key", "x", 0}, hold_end{"arrow_key", "\x1b[A", 0},
                    hold_end{"enter", "\r", 0}, hold_end{"ctrl_z", "\x1a", 0},
                    hold_end{"ctrl_c", "\x03", SIGINT}, hold_end{"sigterm", "", SIGTERM},
                    hold_end{"sighup", "", SIGHUP}),
    [](const testing::TestParamInfo<hold_end>& param) { return std::string(param.param.name); });

TEST(hold, follows_an_input_error_so_that_it_can_be_read)
{
    const std::string error = "\xB5\xDA"
                              "2\xC3\xC5\xB9\xA6\xBF\xCE\xB3\xC9\xBC\xA8\xB2\xBB\xCA\xC7\xD5\xFB"
                              "\xCA\xFD:x\r\n";
    console c;
    ASSERT_TRUE(c.started());
    c.screen_until(PROMPT + "\r\n");
    c.type("85 x\n");
    ASSERT_EQ(c.screen_until(HOLD), PROMPT + "\r\n85 x\r\n" + error + HOLD);
    c.type("x");
    int status = c.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

struct pipe_ends {
    int read_end = -1;
    int write_end = -1;

    pipe_ends()
    {
        int fds[2];
        if (pipe(fds) == 0) {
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

const std::string PLAIN_RESULTS = "\xD7\xEE\xB5\xCD\xB7\xD6\xCE\xAA"
                                  "60\n\xD7\xEE\xB8\xDF\xB7\xD6\xCE\xAA"
                                  "92\n";

TEST(no_hold, when_stdout_is_not_a_terminal)
{
    pipe_ends out;
    console c(-1, out.write_end);
    ASSERT_TRUE(c.started());
    out.close_write();
    c.type(INPUT);
    int status = c.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << "ends without a key; status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_all(out.read_end), PROMPT + "\n" + PLAIN_RESULTS);
    EXPECT_EQ(c.screen(), "85 92 78 60\r\n") << "only the echo of the input";
}

TEST(no_hold, when_stdin_is_not_a_terminal)
{
    pipe_ends in;
    console c(in.read_end, -1);
    ASSERT_TRUE(c.started());
    settings before = c.terminal_settings();
    ASSERT_EQ(write(in.write_end, INPUT.data(), INPUT.size()), static_cast<ssize_t>(INPUT.size()));
    in.close_write();
    int status = c.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << "ends without a key; status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(c.screen(), PROMPT + "\r\n" + RESULTS);
    EXPECT_EQ(c.terminal_settings(), before);
}

} // namespace
