#include "console_hold.hpp"
#include "messages.hpp"
#include "score_reader.hpp"
#include "sort_ascending.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

void report_read_error(const read_result& read)
{
    std::int32_t course = read.count + 1;
    switch (read.status) {
    case read_status::not_integer:
        std::fprintf(stderr, NOT_INTEGER_FORMAT, course, read.shown);
        break;
    case read_status::out_of_range:
        std::fprintf(stderr, OUT_OF_RANGE_FORMAT, course, read.shown);
        break;
    case read_status::ended_early:
        std::fprintf(stderr, ENDED_EARLY_FORMAT, read.count);
        break;
    case read_status::ok:
        break;
    }
}

} // namespace

int main()
{
    std::int32_t scores[COURSE_COUNT] = {};
    int status = EXIT_SUCCESS;

    std::fputs(PROMPT_TEXT, stdout);
    std::fflush(stdout);

    read_result read = read_scores(stdin, scores, COURSE_COUNT);
    if (read.status == read_status::ok) {
        sort_ascending(scores, COURSE_COUNT);
        std::printf(LOWEST_FORMAT, scores[0]);
        std::printf(HIGHEST_FORMAT, scores[COURSE_COUNT - 1]);
    } else {
        report_read_error(read);
        status = EXIT_FAILURE;
    }

    // The hold's text must follow ours, and lost output is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs(WRITE_FAILED_TEXT, stderr);
        status = EXIT_FAILURE;
    }

    hold_console();
    return status;
}
