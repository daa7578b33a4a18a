// The processor count follows the affinity mask, so pools of a pinned process fit its cores.
#include <gtest/gtest.h>

#include <sched.h>

#include "support/platform.hpp"

namespace {

TEST(UsableProcessors, FollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(support::usable_processors(), static_cast<unsigned>(CPU_COUNT(&saved)));

    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = support::usable_processors();
    ::sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(pinned, 1u);
}

}  // namespace
