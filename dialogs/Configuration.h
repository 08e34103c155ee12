// The system information dialog: the user, the computer, the operating system
// and its folders, the display, disk space, the processor and memory.
#pragma once

#include "platform/system/SystemInfo.h"

#include "platform/controls/InfoDialog.h"
#include <QLocale>

#include <memory>
#include <utility>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TImage;
class TLabelBorder;
class TQProgressBar;

// Where the dialog takes its facts from; the machine's own unless a test
// hands in another.
class TSystemFacts
{
public:
    virtual ~TSystemFacts() = default;
    virtual QString UserName() { return GetUserNameStr(); }
    virtual QString ComputerName() { return GetComputerNameStr(); }
    // Empty when the platform is not one the dialog names.
    virtual QString PlatformName() { return GetPlatformName(); }
    virtual TScreenFacts Screen(const QWidget *shownOn) { return GetScreenFacts(shownOn); }
    virtual QString WindowsFolder() { return GetWindowsDirectoryStr(); }
    virtual QString SystemFolder() { return GetSystemDirectoryStr(); }
    virtual TOsVersion Version() { return GetOsVersion(); }
    virtual QString DriveOf(const QString &folder) { return DriveOfDirectory(folder); }
    virtual bool DriveSpace(const QString &drive, qint64 &freeBytes, qint64 &totalBytes)
    {
        return GetDriveSpace(drive, freeBytes, totalBytes);
    }
    virtual QString ProcessorIdentifier() { return GetProcessorIdentifier(); }
    virtual double CpuSpeed() { return MeasureCpuSpeed(); }
    virtual bool Mmx() { return HasMmx(); }
    virtual TMemoryStatus MemoryStatus() { return GetMemoryStatus(); }
};

// ------------------------------------------------------------------ texts of the value fields

// Bytes as kilobytes, the remainder dropped, plain decimal; -1 (unknown) stays -1.
QString KilobytesText(qint64 bytes);
// Bytes as whole megabytes, rounded, digits grouped by thousands.
QString MegabytesText(quint64 bytes, const QLocale &locale);
// Bytes as whole kilobytes, rounded, digits grouped by thousands.
QString GroupedKilobytesText(quint64 bytes, const QLocale &locale);
// "2793,52 MHz": two decimals, the locale's decimal separator, no grouping.
QString SpeedText(double mhz, const QLocale &locale);
// The free and used shares of a drive in percent, truncated. An unknown
// drive (-1 of -1) gives 100 free and 0 used; a total of 0 gives 0 and 0.
std::pair<int, int> DriveShares(qint64 freeBytes, qint64 totalBytes);

class TConfigureForm : public TInfoDialog
{
    Q_OBJECT
public:
    // The drive examined by the disk rows is the one holding the current
    // directory now, at creation.
    explicit TConfigureForm(QWidget *parent = nullptr, std::unique_ptr<TSystemFacts> facts = {});
    ~TConfigureForm() override;

    // Left column: value fields, top to bottom.
    TLabelBorder *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel10 = nullptr, *Panel9 = nullptr,
                 *Panel11 = nullptr, *LabelBorder1 = nullptr, *LabelBorder2 = nullptr, *Panel5 = nullptr,
                 *Panel13 = nullptr, *Panel12 = nullptr, *LabelBorder3 = nullptr, *Panel16 = nullptr,
                 *LabelBorder4 = nullptr, *Panel14 = nullptr, *Panel6 = nullptr, *Panel7 = nullptr, *Panel8 = nullptr;
    // Captions: Label1 to Label18 beside the value fields, Label19 over the
    // gauges, Label20 and Label21 beneath them.
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
           *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr,
           *Label16 = nullptr, *Label17 = nullptr, *Label18 = nullptr, *Label19 = nullptr, *Label20 = nullptr,
           *Label21 = nullptr;
    TQProgressBar *QProgressBar1 = nullptr; // free share
    TQProgressBar *QProgressBar2 = nullptr; // used share
    TImage *Image1 = nullptr;               // computer icon, closes the dialog
    TImage *Image2 = nullptr;               // the emblem, beneath the fields
    QPushButton *Button3 = nullptr;         // outside the client area: the initial focus
    QComboBox *DriveComboBox1 = nullptr;    // never shown: holds the drive examined
    QTimer *Timer1 = nullptr;
    QMenu *PopupMenu1 = nullptr;            // empty

    void FormActivate();
    void Timer1Timer();
    void Image1Click();
    void PopupMenu1Popup() override;

    TSystemFacts &Facts() { return *FFacts; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *Caption(const QString &text, int x, int y, int width);
    TLabelBorder *Field(int x, int y, int width);
    TQProgressBar *Gauge(int x, const QColor &finalColor);

    std::unique_ptr<TSystemFacts> FFacts;
};

extern TConfigureForm *ConfigureForm;
