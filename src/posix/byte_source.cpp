#include "byte_source.hpp"

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// A terminal left in non-canonical mode with VMIN 0 by an earlier program answers a read at once,
// with nothing: that is no end of input.
bool answers_without_waiting(int fd)
{
    termios now{};
    return isatty(fd) != 0 && tcgetattr(fd, &now) == 0 && (now.c_lflag & ICANON) == 0 &&
           now.c_cc[VMIN] == 0;
}

} // namespace

bool wait_for_input(int fd)
{
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        int got = poll(&ready, 1, -1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got > 0 && (ready.revents & POLLIN) != 0;
    }
}

int byte_after_end(std::FILE* in)
{
    int fd = fileno(in);
    for (;;) {
        // A non-blocking stdin has no byte yet: wait for one rather than call it a read error.
        bool not_ready = std::ferror(in) != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (!not_ready && !(std::feof(in) != 0 && answers_without_waiting(fd))) {
            return EOF;
        }
        std::clearerr(in);
        // At a hang-up the read meets the same end or error as a plain read would.
        bool ready = wait_for_input(fd);
        int c = getc_unlocked(in);
        if (c != EOF || !ready) {
            return c;
        }
    }
}
