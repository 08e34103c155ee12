/*
 * Checks what the program reports about its machine in two ways. The first group of tests asks the
 * running system and compares the answers with a second source, such as the password database, Qt
 * or /proc, or with wide bounds where the value varies. The second group gives the parsing and
 * arithmetic functions fixed texts and numbers, so that processors, kernels and memory sizes other
 * than the present ones are covered too. Where /proc lacks a field needed for a comparison, the
 * live tests fall back or skip it.
 */
#include "platform/system/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// A file that can't be opened reads as empty text, so lookups in it simply find nothing.
QString ProcText(const char *path)
{
    QFile file{QString::fromLatin1(path)};
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// The value of the first "key : value" line of /proc/cpuinfo.
QString CpuInfoValue(const QString &key)
{
    // The colon must follow the key directly, apart from blanks, so "model" does not pick up the
    // "model name" line. The lazy capture leaves trailing blanks to the last part of the pattern.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(key) +
                                         QStringLiteral("\\s*:\\s*(.*?)\\s*$"),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(ProcText("/proc/cpuinfo"));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// ------------------------------------------------------------------ this machine

TEST(SystemInfoHere, UserComputerAndSystem)
{
    // A user id may have no password entry, as happens in containers; the number itself is then
    // the expected name.
    const passwd *entry = getpwuid(getuid());
    const QString user = GetUserNameStr();
    EXPECT_EQ(user, entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(getuid()));
    EXPECT_FALSE(user.isEmpty());

    EXPECT_EQ(GetComputerNameStr(), QSysInfo::machineHostName());
    EXPECT_FALSE(GetComputerNameStr().isEmpty());

    EXPECT_EQ(GetPlatformName(), QStringLiteral("Linux"));
    const TOsVersion version = GetOsVersion();
    EXPECT_GE(version.Major, 2);
    EXPECT_TRUE(QSysInfo::kernelVersion().startsWith(QStringLiteral("%1.%2").arg(version.Major).arg(version.Minor)))
        << QSysInfo::kernelVersion().toStdString();

    EXPECT_EQ(GetWindowsDirectoryStr(), QStringLiteral("/usr"));
    const QString libraries = GetSystemDirectoryStr();
    EXPECT_TRUE(libraries.startsWith(QStringLiteral("/usr/lib"))) << libraries.toStdString();
    EXPECT_TRUE(QFileInfo::exists(libraries + QStringLiteral("/libc.so.6"))) << libraries.toStdString();
#if defined(__x86_64__)
    // Where this multiarch directory exists it must be the one chosen; on other layouts the check
    // for libc.so.6 above decides.
    if (QFileInfo(QStringLiteral("/usr/lib/x86_64-linux-gnu")).isDir()) {
        EXPECT_EQ(libraries, QStringLiteral("/usr/lib/x86_64-linux-gnu"));
    }
#endif
}

TEST(SystemInfoHere, ScreenOfAWidget)
{
    // Qt needs a running QApplication before any widget is made. The window is never shown or
    // moved, so the call without a widget below must give the same width.
    QWidget window;
    const TScreenFacts screen = GetScreenFacts(&window);
    EXPECT_GT(screen.Width, 0);
    EXPECT_GT(screen.Height, 0);
    EXPECT_GE(screen.BitsPerPixel, 8);
    const TScreenFacts primary = GetScreenFacts(nullptr);
    EXPECT_EQ(primary.Width, screen.Width);
}

TEST(SystemInfoHere, DriveOfAFolderAndItsSpace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString drive = DriveOfDirectory(dir.path());
    // Stops here on an empty answer, since every path starts with the empty string and the next
    // check would pass for nothing.
    ASSERT_FALSE(drive.isEmpty());
    EXPECT_TRUE(dir.path().startsWith(drive) || drive == QLatin1String("/")) << drive.toStdString();
    EXPECT_EQ(DriveOfDirectory(QStringLiteral("/")), QStringLiteral("/"));

    qint64 freeBytes = 0, totalBytes = 0;
    ASSERT_TRUE(GetDriveSpace(drive, freeBytes, totalBytes));
    EXPECT_GT(totalBytes, 0);
    EXPECT_GE(freeBytes, 0);
    EXPECT_LE(freeBytes, totalBytes);

    // Both counts still hold the figures of the successful call, so finding -1 shows that a
    // failure overwrites them.
    const QString gone = dir.path() + QStringLiteral("/absent");
    EXPECT_TRUE(DriveOfDirectory(gone).isEmpty());
    EXPECT_FALSE(GetDriveSpace(DriveOfDirectory(gone), freeBytes, totalBytes));
    EXPECT_EQ(freeBytes, -1);
    EXPECT_EQ(totalBytes, -1);
    EXPECT_FALSE(GetDriveSpace(gone, freeBytes, totalBytes));
    EXPECT_EQ(totalBytes, -1);
}

TEST(SystemInfoHere, ProcessorAgreesWithTheKernel)
{
    const QString identifier = GetProcessorIdentifier();
    ASSERT_FALSE(identifier.isEmpty());
    const QString vendor = CpuInfoValue(QStringLiteral("vendor_id"));
    if (vendor == QLatin1String("GenuineIntel") || vendor == QLatin1String("AuthenticAMD")) {
        // The kernel counts the extended family and model the same way.
        const QString expected = QStringLiteral("%1 Family %2 Model %3 Stepping %4")
                                     .arg(vendor == QLatin1String("GenuineIntel") ? "Intel64" : "AMD64")
                                     .arg(CpuInfoValue(QStringLiteral("cpu family")))
                                     .arg(CpuInfoValue(QStringLiteral("model")))
                                     .arg(CpuInfoValue(QStringLiteral("stepping")));
        EXPECT_EQ(identifier, expected);
        // The flags are compared as whole words, because "mmxext" also contains "mmx".
        const bool mmx = CpuInfoValue(QStringLiteral("flags")).split(QLatin1Char(' ')).contains(QStringLiteral("mmx"));
        EXPECT_EQ(HasMmx(), mmx);
    } else {
        // For other vendors the identifier is the kernel's model name.
        EXPECT_EQ(identifier, ModelNameFromCpuInfo(ProcText("/proc/cpuinfo")));
    }
}

TEST(SystemInfoHere, SpeedIsPlausible)
{
    // The clock differs between machines, so the bounds only catch a wrong scale: 3 GHz given as 3
    // or as 3000000000 would fail.
    const double mhz = MeasureCpuSpeed();
    EXPECT_GT(mhz, 100.0);
    EXPECT_LT(mhz, 20000.0);
}

TEST(SystemInfoHere, Memory)
{
    const TMemoryStatus memory = GetMemoryStatus();
    EXPECT_GT(memory.TotalPhys, quint64(64) << 20);
    EXPECT_GT(memory.AvailPhys, 0u);
    EXPECT_LE(memory.AvailPhys, memory.TotalPhys);
    EXPECT_GE(memory.MemoryLoad, 0);
    EXPECT_LE(memory.MemoryLoad, 100);
    if (sizeof(void *) == 8) {
        EXPECT_GT(memory.TotalVirtual, quint64(1) << 32); // beyond a 32-bit count
    }
    // The total is steady enough to compare exactly, with the kernel's kB counted as 1024 bytes.
    // The available amount shifts between two readings and is only bounded above.
    const QRegularExpression total(QStringLiteral("^MemTotal:\\s*(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(ProcText("/proc/meminfo"));
    if (match.hasMatch()) {
        EXPECT_EQ(memory.TotalPhys, match.captured(1).toULongLong() * 1024);
    }
}

// ------------------------------------------------------------------ reading the system's answers

TEST(SystemInfoParsing, ProcessorIdentifierFromTheSignature)
{
    // From the lowest bits up, a signature holds stepping, model and family in four bits each,
    // then from bit 16 the extended model and from bit 20 the extended family. In 0x00830F10 the
    // family is 15 + 8 = 23 and the model 0x31 = 49. An unknown vendor gives an empty text.
    const struct { const char *vendor; quint32 signature; const char *text; } cases[] = {
        {"AuthenticAMD", 0x00830F10, "AMD64 Family 23 Model 49 Stepping 0"},   // extended family and model
        {"GenuineIntel", 0x00050657, "Intel64 Family 6 Model 85 Stepping 7"},  // extended model for family 6
        {"GenuineIntel", 0x00000F27, "Intel64 Family 15 Model 2 Stepping 7"},
        {"AuthenticAMD", 0x00020F32, "AMD64 Family 15 Model 35 Stepping 2"},
        {"AuthenticAMD", 0x00010662, "AMD64 Family 6 Model 6 Stepping 2"},     // AMD: no extended model below 15
        {"GenuineIntel", 0x00010662, "Intel64 Family 6 Model 22 Stepping 2"},
        {"CentaurHauls", 0x000006F2, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProcessorIdentifierFromSignature(QLatin1String(c.vendor), c.signature), QLatin1String(c.text))
            << c.vendor << " " << std::hex << c.signature;
}

TEST(SystemInfoParsing, KernelTexts)
{
    // The first of several model names counts, without its trailing blanks.
    EXPECT_EQ(ModelNameFromCpuInfo(QStringLiteral("processor\t: 0\nvendor_id\t: X\nmodel name\t: Cortex Thing  \nmodel name\t: Other\n")),
              QStringLiteral("Cortex Thing"));
    EXPECT_TRUE(ModelNameFromCpuInfo(QStringLiteral("processor\t: 0\nBogoMIPS\t: 50.00\n")).isEmpty());

    const TOsVersion version = ParseKernelRelease(QStringLiteral("6.1.0-18-amd64"));
    EXPECT_EQ(version.Major, 6);
    EXPECT_EQ(version.Minor, 1);
    EXPECT_EQ(ParseKernelRelease(QStringLiteral("4.19")).Minor, 19);
    // A release with no leading number gives major 0 instead of failing.
    EXPECT_EQ(ParseKernelRelease(QStringLiteral("odd")).Major, 0);

    TMemoryStatus memory;
    ASSERT_TRUE(ParseMemInfo(QStringLiteral("MemTotal:       8000000 kB\nMemFree:  1000000 kB\n"
                                            "MemAvailable:   2000000 kB\nBuffers: 5 kB\n"),
                             memory));
    // 8000000 kB times 1024 no longer fits in 32 bits. The load is the share not available:
    // (8000000 - 2000000) / 8000000 = 75 %, with MemAvailable taken over MemFree.
    EXPECT_EQ(memory.TotalPhys, 8'192'000'000u);
    EXPECT_EQ(memory.AvailPhys, 2'048'000'000u);
    EXPECT_EQ(memory.MemoryLoad, 75);
    // Older kernels: free, buffers and cache stand in for the available count.
    ASSERT_TRUE(ParseMemInfo(QStringLiteral("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n"), memory));
    // 100 + 50 + 250 = 400 kB of 1000, hence a load of 60 %.
    EXPECT_EQ(memory.AvailPhys, 400u * 1024);
    EXPECT_EQ(memory.MemoryLoad, 60);
    EXPECT_FALSE(ParseMemInfo(QStringLiteral("nothing"), memory));

    const QString maps = QStringLiteral(
        "55d0c0a00000-55d0c0a21000 r--p 00000000 08:01 1 /usr/bin/x\n"
        "7ffd3c8f1000-7ffd3c912000 rw-p 00000000 00:00 0 [stack]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n");
    // The stack ends at 0x7ffd3c912000, just under 2^47, and the result is that power of two. The
    // vsyscall page lies in the kernel's half of the addresses and must not count.
    EXPECT_EQ(AddressSpaceFromMaps(maps), quint64(1) << 47);
    EXPECT_EQ(AddressSpaceFromMaps(QString()), 0u);
}

TEST(SystemInfoParsing, SpeedUsesTheWholeCounterAndTheRealTime)
{
    // Ticks per nanosecond times 1000 give MHz: 1396760000 / 500000000 = 2.79352, so 2793.52. Cut
    // to 32 bits, the 5000000000 ticks below would come out near 1410 instead of 10000.
    EXPECT_NEAR(CpuSpeedFromTicks(1'396'760'000u, 500'000'000), 2793.52, 1e-9);
    // A sleep that lasted 520 ms instead of 500.
    EXPECT_NEAR(CpuSpeedFromTicks(1'452'630'400u, 520'000'000), 2793.52, 1e-9);
    // More than 32 bits of ticks in half a second.
    EXPECT_NEAR(CpuSpeedFromTicks(5'000'000'000u, 500'000'000), 10000.0, 1e-9);
    // No elapsed time gives 0 rather than a division by zero.
    EXPECT_EQ(CpuSpeedFromTicks(1000, 0), 0.0);
}
