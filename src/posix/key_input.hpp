#pragma once

#include <cstddef>

// What the terminal sends in key mode: the key, then whatever follows it.
class key_input
{
  public:
    // Waits for the key, however long; `on_continue` runs each time a continue took key mode
    // again. False at the end of input, and where no key can come.
    bool wait_for_key(void (*on_continue)());

    // The next byte before `until` (seconds on the monotonic clock), or -1 once it has passed and
    // at the end of input.
    int next_before(double until);

  private:
    bool read_some();

    unsigned char bytes_[256];
    std::size_t at_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
};

// Drops what follows the key, or what is being typed or pasted, once it has been quiet for a
// moment: the rest of an escape sequence or of a paste, so that none of it reaches whatever reads
// the terminal next.
void drop_what_follows(key_input& from);
