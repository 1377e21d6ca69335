#include "byte_source.hpp"

#include "wait.hpp"

#include <cerrno>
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

int byte_after_end(std::FILE* in)
{
    int fd = fileno(in);
    if (fd != STDIN_FILENO) {
        return EOF;
    }
    for (;;) {
        // A non-blocking stdin has no byte yet: wait for one rather than call it a read error.
        bool not_ready = std::ferror(in) != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        bool answered_nothing = std::feof(in) != 0 && answers_without_waiting(fd);
        if (!not_ready && !answered_nothing) {
            return EOF;
        }
        std::clearerr(in);
        wait_result waited = wait_for_stdin(-1);
        if (waited == wait_result::interrupted) {
            continue;
        }
        // Readable, yet nothing to read, is a hang-up: the same end or error as a plain read.
        int c = getc_unlocked(in);
        if (c != EOF || waited != wait_result::readable || answered_nothing) {
            return c;
        }
    }
}
