#include <gtest/gtest.h>

#include "screen/text_window.h"
TEST(P, P) {}
