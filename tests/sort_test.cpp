/*
 * Checks sort_ascending against a table of four-element arrays with known answers, against
 * std::sort on random arrays, and with counts too small to need sorting. The last two tests put
 * the values between guard elements. They compare whole vectors, so a changed guard fails them
 * just as a wrong order does.
 */
#include "sort_ascending.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace
{

using four = std::array<std::int32_t, 4>;

struct sort_case {
    four input;
    four sorted;
};

class sort_four : public testing::TestWithParam<sort_case>
{
};

TEST_P(sort_four, puts_values_in_ascending_order)
{
    four values = GetParam().input;
    sort_ascending(values.data(), 4);
    EXPECT_EQ(values, GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(
    cases, sort_four,
    testing::Values(sort_case{{4, 3, 2, 1}, {1, 2, 3, 4}}, sort_case{{1, 2, 3, 4}, {1, 2, 3, 4}},
                    sort_case{{5, -1, 0, -7}, {-7, -1, 0, 5}},
                    sort_case{{70, 70, 70, 70}, {70, 70, 70, 70}},
                    sort_case{{85, 92, 78, 60}, {60, 78, 85, 92}},
                    sort_case{{INT32_MAX, 0, INT32_MIN, -1}, {INT32_MIN, -1, 0, INT32_MAX}},
                    sort_case{{2, 1, 2, 1}, {1, 1, 2, 2}}));

constexpr std::int32_t GUARD = 0x5A5A5A5A;
constexpr std::size_t GUARDS = 4;

// The array sits between guard elements that the sort must never touch.
std::vector<std::int32_t> guarded(const std::vector<std::int32_t>& values)
{
    // For {9, 8, 7} this gives 11 elements with the 9 at index 4, hence the callers' data() +
    // GUARDS.
    std::vector<std::int32_t> all(GUARDS, GUARD);
    all.insert(all.end(), values.begin(), values.end());
    all.insert(all.end(), GUARDS, GUARD);
    return all;
}

TEST(sort_ascending, matches_std_sort_on_random_arrays)
{
    // The fixed seed repeats the same arrays on each run with the same library, so a reported
    // round can be replayed.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::int32_t> length(0, 40);
    std::uniform_int_distribution<std::int32_t> wide(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::int32_t> narrow(-3, 3);
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::int32_t> values(static_cast<std::size_t>(length(random)));
        for (auto& value : values) {
            // Odd rounds have only seven distinct values, so an array of eight or more must hold
            // duplicates.
            value = round % 2 == 0 ? wide(random) : narrow(random);
        }
        std::vector<std::int32_t> all = guarded(values);
        sort_ascending(all.data() + GUARDS, static_cast<std::int32_t>(values.size()));

        std::vector<std::int32_t> want = values;
        std::sort(want.begin(), want.end());
        ASSERT_EQ(guarded(want), all) << "round " << round;
    }
}

TEST(sort_ascending, touches_nothing_for_counts_below_two)
{
    for (std::int32_t count : {1, 0, -1, INT32_MIN}) {
        // The values descend, so sorting even two of them would show. For INT32_MIN, count - 1
        // would overflow.
        std::vector<std::int32_t> all = guarded({9, 8, 7});
        const std::vector<std::int32_t> before = all;
        sort_ascending(all.data() + GUARDS, count);
        EXPECT_EQ(before, all) << "count " << count;
    }
}

} // namespace
