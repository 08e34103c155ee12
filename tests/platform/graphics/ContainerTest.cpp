#include "platform/graphics/Graphics.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(PictureContainer, UnknownExtensionIsRefusedBeforeOpening)
{
    TPicture picture;
    try {
        picture.LoadFromFile(QStringLiteral("/nonexistent/x.Psp"));
        FAIL() << "no error";
    } catch (const EInvalidGraphic &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Extension de fichier image inconnue (.Psp)"));
    }
}

TEST(PictureContainer, MissingFileIsAnOpenError)
{
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(QStringLiteral("/nonexistent/x.png")), EFOpenError);
}
