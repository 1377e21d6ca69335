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

// Each failed read's message and the number that it names, the count of scores read plus
// `added_to_count`: the failed score's place, or how many were read. The formatter ignores what a
// message does not name.
struct read_error {
    read_status status;
    const message* text;
    std::int32_t added_to_count;
};

constexpr read_error READ_ERRORS[] = {
    {read_status::not_integer, &NOT_INTEGER_TEXT, 1},
    {read_status::out_of_range, &OUT_OF_RANGE_TEXT, 1},
    {read_status::ended_early, &ENDED_EARLY_TEXT, 0},
    {read_status::read_failed, &READ_FAILED_TEXT, 0},
};

void report_read_error(const read_result& read)
{
    for (const read_error& e : READ_ERRORS) {
        if (e.status == read.status) {
            static_cast<void>(
                write_message(stderr, *e.text, read.count + e.added_to_count, &read.word));
        }
    }
}

} // namespace

int main()
{
    std::int32_t scores[COURSE_COUNT] = {};
    int status = EXIT_SUCCESS;
    start_console();

    bool written = write_message(stdout, PROMPT_TEXT);
    // A reader of a pipe may wait for the prompt before it writes the scores.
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
        static_cast<void>(write_message(stderr, WRITE_FAILED_TEXT));
        status = EXIT_FAILURE;
    }

    hold_console();
    return status;
}
