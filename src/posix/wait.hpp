#pragma once

// `continued`: a continue took key mode again, and what was shown may be gone.
enum class wait_result { readable, timed_out, interrupted, continued, failed };

// Waits until stdin can be read (or has hung up), at most `ms` milliseconds, -1 for no limit. The
// signals held off outside waits land only here, so none slips between a check and the wait, and
// what they ask for is done here, outside any handler.
wait_result wait_for_stdin(int ms);
