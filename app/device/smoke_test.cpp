/*
 * One trivial check per platform shows that the test program builds, starts and runs.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
TEST(Smoke, Win) { EXPECT_NE(GetCurrentProcessId(), 0u); }
#else
TEST(Smoke, Host) { EXPECT_TRUE(true); }
#endif
