// Shared main of the test programs: Qt's offscreen platform unless another is
// asked for, and the program's own application object.
#include "platform/controls/Application.h"
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    PrepareDecoders();
    return RUN_ALL_TESTS();
}
