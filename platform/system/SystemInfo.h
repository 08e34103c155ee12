// Facts about the machine the program runs on: the user, the computer, the
// operating system and its folders, the screen, disk space, the processor and
// memory. Everything here only reads the system.
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

struct TScreenFacts
{
    int Width = 0;        // in device pixels
    int Height = 0;
    int BitsPerPixel = 0;
};

struct TOsVersion
{
    int Major = 0;
    int Minor = 0;
};

// Memory counts in bytes; MemoryLoad is the share of physical memory in use,
// in percent.
struct TMemoryStatus
{
    quint64 TotalPhys = 0;
    quint64 AvailPhys = 0;
    quint64 TotalVirtual = 0;
    int MemoryLoad = 0;
};

// ------------------------------------------------------------------ the machine

// The account name of the real user id (the uid as a number when the account
// has no entry).
QString GetUserNameStr();
// The host name.
QString GetComputerNameStr();
// The operating system's name: "Linux".
QString GetPlatformName();
// The kernel's major and minor version.
TOsVersion GetOsVersion();
// The system's root folder ("/usr") and its library folder (the multiarch
// folder such as /usr/lib/x86_64-linux-gnu when there is one).
QString GetWindowsDirectoryStr();
QString GetSystemDirectoryStr();
// Size and colour depth of the screen that shows the widget (the primary
// screen without a widget).
TScreenFacts GetScreenFacts(const QWidget *shownOn);

// The mount point of the file system holding the folder; empty when the
// folder cannot be examined.
QString DriveOfDirectory(const QString &folder);
// Free bytes available to the user and total bytes of the file system at
// drive. False, with both counts -1, when that is unknown.
bool GetDriveSpace(const QString &drive, qint64 &freeBytes, qint64 &totalBytes);

// "AMD64 Family 23 Model 49 Stepping 0" and the like, from the processor's
// identification; on processors without it, the model name the kernel
// reports; empty when neither is known.
QString GetProcessorIdentifier();
// The time-stamp counter's rate over a 500 ms sleep, in MHz.
double MeasureCpuSpeed();
// True when the processor supports MMX.
bool HasMmx();

// Physical memory and the process's address space.
TMemoryStatus GetMemoryStatus();

// ------------------------------------------------------------------ parsing, exposed for tests

// The identifier for a vendor string ("GenuineIntel", "AuthenticAMD") and
// the signature (EAX of identification leaf 1); empty for other vendors.
QString ProcessorIdentifierFromSignature(const QString &vendor, quint32 signature);
// The first "model name" of /proc/cpuinfo's text; empty when absent.
QString ModelNameFromCpuInfo(const QString &cpuinfo);
// Major and minor of a kernel release such as "6.1.0-18-amd64".
TOsVersion ParseKernelRelease(const QString &release);
// Counts of /proc/meminfo's text (TotalVirtual is left 0). False when the
// total is missing.
bool ParseMemInfo(const QString &meminfo, TMemoryStatus &status);
// The size of the user address space from /proc/self/maps' text: the end of
// the highest user mapping rounded up to a power of two; 0 when none.
quint64 AddressSpaceFromMaps(const QString &maps);
// Counter ticks over elapsed nanoseconds, as MHz; 0 when nothing elapsed.
double CpuSpeedFromTicks(quint64 ticks, qint64 elapsedNs);
