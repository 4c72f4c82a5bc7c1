#include "test_functions.h"

#include <gtest/gtest.h>

namespace {

TEST(Pol, ExactAtSmallIntegers)
{
    EXPECT_EQ(pol(-2.0), -19.0);
    EXPECT_EQ(pol(-1.0), 2.0);
    EXPECT_EQ(pol(0.0), 1.0);
    EXPECT_EQ(pol(1.0), 8.0);
    EXPECT_EQ(pol(2.0), 53.0);
}

// Near the root the value is mostly rounding error, so it shows the order of
// the operations: a fused multiply-add in Horner's form changes these bits.
TEST(Pol, RoundsEveryStepOnItsOwn)
{
    EXPECT_EQ(pol(-1.2486314652487636), 0x1.0f0ad6p-28);
}

}  // namespace
