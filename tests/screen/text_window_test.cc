#include "screen/text_window.h"

#include <gtest/gtest.h>
TEST(P, P) {}
