// The slideshow window of a main window made for each test, on a folder of
// the test's own, with the errors it reports gathered.
#pragma once

#include "app/Pincipal.h"
#include "platform/controls/Application.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FileCtrl.h"
#include "platform/graphics/DevicePixels.h"
#include "slideshow/Diapositives.h"
#include "slideshow/ImageSlider.h"

#include "TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class DiapoFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FStartDir = QDir::currentPath();
        ASSERT_TRUE(FDir.isValid());
        FPrincipal = std::make_unique<TPrincipalForm>();
        PrincipalForm = FPrincipal.get();
        FForm = std::make_unique<TDiapoForm>(FPrincipal.get());
        DiapoForm = FForm.get();
        TApplication::ExceptionHook = [this](const QString &text) { FErrors.append(text); };
    }

    void TearDown() override
    {
        FForm->hide();
        FForm->WaitForPrefetch();
        FForm.reset();
        DiapoForm = nullptr;
        PrincipalForm = nullptr;
        FPrincipal.reset();
        MessageDlgResponder = nullptr;
        TApplication::ExceptionHook = nullptr;
        QDir::setCurrent(FStartDir);
    }

    QString Path(const QString &name) const { return FDir.filePath(name); }

    // count pictures p00.png ... whose widths (10 + position) tell them apart.
    void MakePictures(int count)
    {
        for (int i = 0; i < count; ++i)
            WritePicture(Path(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'))), 10 + i, 8,
                         QColor::fromHsv(i * 25 % 360, 200, 200));
    }

    // Shows the window on a folder as the main window does.
    void Show(const QString &folder)
    {
        FPrincipal->EditREPERTOIRE->setText(folder);
        FForm->show();
    }

    // Image1's slide: 1024 x 768 logical pixels, made in the screen's device
    // pixels (the image carries the ratio, which LogicalPixel reads by).
    QImage SlidePixels() const
    {
        const TPicture &slide = FForm->Image1->Picture();
        EXPECT_EQ(QSize(slide.Width(), slide.Height()), QSize(1024, 768));
        const qreal ratio = FForm->Image1->devicePixelRatio();
        const QImage pixels = slide.Empty() ? QImage() : slide.Graphic()->Image();
        EXPECT_EQ(pixels.size(), DeviceSize(QSize(1024, 768), ratio));
        EXPECT_EQ(pixels.devicePixelRatio(), ratio);
        return pixels;
    }

    int Position() const { return FForm->FileListBox1->ItemIndex(); }
    // The position of the picture shown, from its width; -1 for none.
    int Shown() const
    {
        const TPicture &p = FForm->ImageDUO->Picture();
        return p.Empty() ? -1 : p.Width() - 10;
    }
    void Select(int position)
    {
        FForm->FileListBox1->SetItemIndex(position);
        FForm->FileListBox1Click();
    }

    QString FStartDir;
    QTemporaryDir FDir;
    std::unique_ptr<TPrincipalForm> FPrincipal;
    std::unique_ptr<TDiapoForm> FForm;
    QStringList FErrors;
};
