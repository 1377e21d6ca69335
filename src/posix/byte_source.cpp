// Standard input on POSIX: stdio's buffer, and a wait where a terminal or a non-blocking stdin
// has no byte yet.
#include "byte_source.hpp"

#include "signals.hpp"
#include "terminal.hpp"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace
{

// A terminal left in non-canonical mode with VMIN 0 by an earlier program answers a read at once,
// with nothing: that is no end of input.
bool answers_without_waiting()
{
    termios now{};
    return stdin_is_terminal() && tcgetattr(STDIN_FILENO, &now) == 0 &&
           (now.c_lflag & ICANON) == 0 && now.c_cc[VMIN] == 0;
}

// After getc's EOF: waits and reads again when stdin merely had no byte ready.
int retry_after_end(std::FILE* in)
{
    // Only stdin is waited on; any other stream is a file, whose end is its end.
    if (fileno(in) != STDIN_FILENO) {
        return EOF;
    }
    for (;;) {
        // A non-blocking stdin has no byte yet: wait for one rather than call it a read error.
        bool not_ready = std::ferror(in) != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        bool answered_nothing = std::feof(in) != 0 && answers_without_waiting();
        if (!not_ready && !answered_nothing) {
            return EOF;
        }
        std::clearerr(in);
        // A signal that we go on from, a stop and continue, leaves the wait as it was.
        wait_result waited = wait_result::signalled;
        while (waited == wait_result::signalled) {
            waited = wait_for_stdin(-1);
        }
        // Readable, yet nothing to read, is a hang-up: the same end or error as a plain read.
        int c = getc_unlocked(in);
        if (c != EOF || waited != wait_result::readable || answered_nothing) {
            return c;
        }
    }
}

} // namespace

// One thread, so no stream locking.
int next_byte(std::FILE* in)
{
    int c = getc_unlocked(in);
    return c != EOF ? c : retry_after_end(in);
}

bool input_failed(std::FILE* in)
{
    return std::ferror(in) != 0;
}

std::optional<encoding> input_encoding(std::FILE* in)
{
    if (fileno(in) == STDIN_FILENO && stdin_is_terminal()) {
        return terminal_encoding();
    }
    return std::nullopt;
}
