#include "console.hpp"
#include "hold.hpp"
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
        write_message(stderr, NOT_INTEGER_TEXT, course, &read.word);
        break;
    case read_status::out_of_range:
        write_message(stderr, OUT_OF_RANGE_TEXT, course, &read.word);
        break;
    case read_status::ended_early:
        write_message(stderr, ENDED_EARLY_TEXT, read.count);
        break;
    case read_status::read_failed:
        write_message(stderr, READ_FAILED_TEXT);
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
    start_console();

    bool written = write_message(stdout, PROMPT_TEXT);
    std::fflush(stdout);

    read_result read = read_scores(stdin, scores, COURSE_COUNT);
    if (read.status == read_status::ok) {
        sort_ascending(scores, COURSE_COUNT);
        written = write_message(stdout, LOWEST_TEXT, scores[0]) && written;
        written = write_message(stdout, HIGHEST_TEXT, scores[COURSE_COUNT - 1]) && written;
    } else {
        report_read_error(read);
        status = EXIT_FAILURE;
    }

    // The hold's text must follow ours, and lost output is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !written) {
        write_message(stderr, WRITE_FAILED_TEXT);
        status = EXIT_FAILURE;
    }

    hold_console();
    return status;
}
