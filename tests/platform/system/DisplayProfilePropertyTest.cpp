// Which X11 root window property holds a screen's colour profile.
#include "platform/graphics/DisplayProfile.h"

#include <gtest/gtest.h>

TEST(DisplayProfileProperty, OneNameAScreen)
{
    const struct
    {
        int screen;
        const char *name;
    } rows[] = {
        {0, "_ICC_PROFILE"}, {1, "_ICC_PROFILE_1"}, {2, "_ICC_PROFILE_2"}, {10, "_ICC_PROFILE_10"},
        {-1, "_ICC_PROFILE"}, // no screen known: the first's
    };
    for (const auto &r : rows)
        EXPECT_EQ(DisplayProfileProperty(r.screen), QByteArray(r.name)) << r.screen;
}
