#pragma once

#include <cstddef>

// What comes while the hold waits: a byte that the terminal sent in key mode, a signal that
// arrived, quiet until the deadline, or the end of input.
struct key_event {
    enum kind { byte, signal, quiet, ended };
    kind what;
    int value; // the byte, or the signal's number
};

// Seconds on the monotonic clock, for the deadlines below.
double seconds_now();
constexpr double NO_DEADLINE = -1.0;

// The terminal's bytes in key mode, one at a time.
class key_input
{
  public:
    // The next event before `until`, or NO_DEADLINE to wait however long. Signals that came
    // first; with `until` already past, one look that waits for nothing.
    key_event next_before(double until);

    // Whether a byte read earlier still waits to be taken.
    bool has_byte() const
    {
        return at_ < length_;
    }

    // The byte just taken, to be taken again.
    void put_back()
    {
        --at_;
    }

  private:
    void read_some();

    unsigned char bytes_[256];
    std::size_t at_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
};
