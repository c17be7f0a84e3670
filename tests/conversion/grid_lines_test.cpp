#include <gtest/gtest.h>
#include "grid_lines.h"
TEST(x, y) { EXPECT_EQ(varnolt::SplitGridLines("a\nb").size(), 2u); }
