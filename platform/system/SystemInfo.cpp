/*
 * Gathers facts about the user, system, screen, disk, processor and memory from system calls, Qt,
 * the CPUID instruction and text files under /proc. The parsing and arithmetic are kept in
 * functions that take their input as arguments, and the functions that query the machine feed
 * them. Nothing is cached except compiled patterns, so each call asks again. Where a source fails,
 * the code falls back to a coarser one or returns an empty or zero value.
 */
#include "platform/system/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VORTANE_HAS_CPUID 1
#else
#define VORTANE_HAS_CPUID 0
#endif

namespace {

// Reads a file of /proc (their size is not known in advance).
QString ReadProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

#if VORTANE_HAS_CPUID
bool Cpuid(unsigned leaf, unsigned &a, unsigned &b, unsigned &c, unsigned &d)
{
    // __get_cpuid checks that the instruction exists and that the leaf is
    // within the processor's range.
    return __get_cpuid(leaf, &a, &b, &c, &d) != 0;
}
#endif

} // namespace

// ------------------------------------------------------------------ user, computer, system

QString GetUserNameStr()
{
    // The real user's name from the user database, or the numeric id as text when there is no
    // entry.
    const uid_t uid = getuid();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd *found = nullptr;
    // ERANGE means the entry did not fit: the buffer doubles and the call is repeated. Starting
    // from 16384 bytes it takes six doublings to reach 1 MiB, where the attempts end.
    while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString GetComputerNameStr()
{
    // The last byte is kept out of the call and stays zero, so the name is terminated even if the
    // system cuts it without a NUL.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name); // cut at the first NUL
}

QString GetPlatformName()
{
    return QStringLiteral("Linux");
}

TOsVersion ParseKernelRelease(const QString &release)
{
    // Only the two leading numbers count: "6.8.0-45-generic" gives 6 and 8. Text that does not
    // start with two numbers joined by a dot gives the default value.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(release);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

TOsVersion GetOsVersion()
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return ParseKernelRelease(QString::fromLocal8Bit(names.release));
}

QString GetWindowsDirectoryStr()
{
    return QStringLiteral("/usr");
}

QString GetSystemDirectoryStr()
{
    // The multiarch triplet this program was built for.
#if defined(__x86_64__) && defined(__ILP32__)
    const char *triplet = "x86_64-linux-gnux32";
#elif defined(__x86_64__)
    const char *triplet = "x86_64-linux-gnu";
#elif defined(__i386__)
    const char *triplet = "i386-linux-gnu";
#elif defined(__aarch64__)
    const char *triplet = "aarch64-linux-gnu";
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
    const char *triplet = "arm-linux-gnueabihf";
#elif defined(__arm__)
    const char *triplet = "arm-linux-gnueabi";
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const char *triplet = "powerpc64le-linux-gnu";
#elif defined(__s390x__)
    const char *triplet = "s390x-linux-gnu";
#elif defined(__riscv) && __riscv_xlen == 64
    const char *triplet = "riscv64-linux-gnu";
#else
    const char *triplet = nullptr;
#endif
    // The triplet folder exists only on systems with a multiarch layout, so it is checked before
    // use. Others fall through to /usr/lib64 in a 64-bit build, when that is a folder, and last to
    // /usr/lib, which is returned unchecked.
    if (triplet) {
        const QString multiarch = QStringLiteral("/usr/lib/") + QLatin1String(triplet);
        if (QFileInfo(multiarch).isDir())
            return multiarch;
    }
    if (sizeof(void *) == 8 && QFileInfo(QStringLiteral("/usr/lib64")).isDir())
        return QStringLiteral("/usr/lib64");
    return QStringLiteral("/usr/lib");
}

TScreenFacts GetScreenFacts(const QWidget *shownOn)
{
    QScreen *screen = shownOn ? shownOn->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Qt gives the geometry in device-independent pixels. A screen of 1920 x 1080 at a ratio of 2
    // is reported as 3840 x 2160.
    const QSize logical = screen->geometry().size();
    const qreal ratio = screen->devicePixelRatio();
    return {qRound(logical.width() * ratio), qRound(logical.height() * ratio), screen->depth()};
}

// ------------------------------------------------------------------ disk

QString DriveOfDirectory(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    // The path is made absolute and cleaned first because the climb below takes parents from the
    // text alone, and it needs to reach "/" to end.
    const QString start = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat info{};
    if (stat(QFile::encodeName(start).constData(), &info) != 0)
        return {};
    // Climb while the parent is still on the same file system.
    QString mount = start;
    // The device number tells file systems apart. With /home on its own partition, /home/a/b
    // climbs to /home and stops there, since "/" has another device number.
    while (mount != QLatin1String("/")) {
        QString parent = QFileInfo(mount).path();
        struct stat up{};
        if (stat(QFile::encodeName(parent).constData(), &up) != 0 || up.st_dev != info.st_dev)
            break;
        mount = parent;
    }
    return mount;
}

bool GetDriveSpace(const QString &drive, qint64 &freeBytes, qint64 &totalBytes)
{
    // Both results are -1 whenever the function returns false.
    freeBytes = totalBytes = -1;
    if (drive.isEmpty())
        return false;
    struct statvfs info{};
    if (statvfs(QFile::encodeName(drive).constData(), &info) != 0)
        return false;
    // The block counts are in units of f_frsize; f_bsize stands in only when that is zero.
    // f_bavail leaves out the blocks reserved for the superuser, so the free figure is what an
    // ordinary user can fill.
    const quint64 unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    freeBytes = static_cast<qint64>(static_cast<quint64>(info.f_bavail) * unit);
    totalBytes = static_cast<qint64>(static_cast<quint64>(info.f_blocks) * unit);
    return true;
}

// ------------------------------------------------------------------ processor

QString ProcessorIdentifierFromSignature(const QString &vendor, quint32 signature)
{
    const bool intel = vendor == QLatin1String("GenuineIntel");
    const bool amd = vendor == QLatin1String("AuthenticAMD");
    if (!intel && !amd)
        return {};
    // The signature is EAX of CPUID leaf 1. For Intel, 0x000906EA splits into stepping 10, base
    // model 14, base family 6 and extended model 9, which gives Family 6 Model 158 (9 * 16 + 14)
    // Stepping 10. For AMD, 0x00800F12 has base family 15 and extended family 8, which gives
    // Family 23 Model 1 Stepping 2.
    const int baseFamily = (signature >> 8) & 0xF;
    const int extendedFamily = (signature >> 20) & 0xFF;
    const int baseModel = (signature >> 4) & 0xF;
    const int extendedModel = (signature >> 16) & 0xF;
    const int stepping = signature & 0xF;
    // The extended fields count as the operating system's own identifier
    // counts them: the family's when the base family is 15, the model's then
    // too, and on Intel also for family 6.
    const int family = baseFamily == 0xF ? baseFamily + extendedFamily : baseFamily;
    const bool useExtendedModel = baseFamily == 0xF || (intel && baseFamily == 0x6);
    const int model = useExtendedModel ? (extendedModel << 4) + baseModel : baseModel;
#if defined(__i386__)
    const QString architecture = QStringLiteral("x86");
#else
    const QString architecture = intel ? QStringLiteral("Intel64") : QStringLiteral("AMD64");
#endif
    return QStringLiteral("%1 Family %2 Model %3 Stepping %4").arg(architecture).arg(family).arg(model).arg(stepping);
}

QString ModelNameFromCpuInfo(const QString &cpuinfo)
{
    // Multiline mode lets ^ and $ match at each line. The file repeats the name for every logical
    // processor, and the first match is taken. The lazy group leaves trailing blanks out.
    static const QRegularExpression pattern(QStringLiteral("^model name\\s*:\\s*(.*?)\\s*$"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(cpuinfo);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString GetProcessorIdentifier()
{
#if VORTANE_HAS_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 0 returns the highest supported leaf in EAX, so a >= 1 means that leaf 1 can be asked
    // for.
    if (Cpuid(0, a, b, c, d) && a >= 1) {
        char vendor[13] = {};
        // The twelve letters of the vendor come in the order EBX, EDX, ECX. The thirteenth byte
        // stays zero and ends the string.
        memcpy(vendor, &b, 4);
        memcpy(vendor + 4, &d, 4);
        memcpy(vendor + 8, &c, 4);
        unsigned signature = 0;
        if (Cpuid(1, signature, b, c, d)) {
            const QString identifier = ProcessorIdentifierFromSignature(QLatin1String(vendor), signature);
            // Vendors other than Intel and AMD get an empty identifier and go on to the model name
            // from /proc/cpuinfo.
            if (!identifier.isEmpty())
                return identifier;
        }
    }
#endif
    return ModelNameFromCpuInfo(ReadProcFile(QStringLiteral("/proc/cpuinfo")));
}

double CpuSpeedFromTicks(quint64 ticks, qint64 elapsedNs)
{
    if (elapsedNs <= 0)
        return 0.0;
    // Ticks per microsecond are megahertz: 1,500,000,000 ticks in 500,000,000 ns are 500,000
    // microseconds, hence 3000.
    return static_cast<double>(ticks) / (static_cast<double>(elapsedNs) / 1000.0);
}

double MeasureCpuSpeed()
{
    using namespace std::chrono;
    // The function blocks its caller for at least 510 ms in all, whichever branch is built.
    std::this_thread::sleep_for(milliseconds(10));
#if VORTANE_HAS_CPUID
    // The counter's difference over the time that really elapsed: a sleep
    // may last longer than asked, and no priority is needed for that.
    const auto start = steady_clock::now();
    // The counter is read inside the two clock readings, so the measured time covers the whole
    // span of the ticks. The result is the counter's rate, which need not be the core's clock at
    // that moment.
    const quint64 t0 = __rdtsc();
    std::this_thread::sleep_for(milliseconds(500));
    const quint64 t1 = __rdtsc();
    const auto stop = steady_clock::now();
    return CpuSpeedFromTicks(t1 - t0, duration_cast<nanoseconds>(stop - start).count());
#else
    // No time-stamp counter to read: the kernel's figure.
    std::this_thread::sleep_for(milliseconds(500));
    static const QRegularExpression pattern(QStringLiteral("^cpu MHz\\s*:\\s*([0-9.]+)"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(ReadProcFile(QStringLiteral("/proc/cpuinfo")));
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
#endif
}

bool HasMmx()
{
#if VORTANE_HAS_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!Cpuid(1, a, b, c, d))
        return false;
    // Bit 23 of EDX in leaf 1 is the MMX flag.
    return (d & 0x800000u) != 0;
#else
    return false;
#endif
}

// ------------------------------------------------------------------ memory

bool ParseMemInfo(const QString &meminfo, TMemoryStatus &status)
{
    // -1 marks a field that was not found. Buffers and cached start at 0 because they are only
    // ever added to the free figure.
    qint64 total = -1, available = -1, freeKb = -1, buffers = 0, cached = 0;
    const QStringList lines = meminfo.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString key = line.left(colon);
        bool ok = false;
        // From "MemTotal:  16318480 kB" this takes the first word after the colon, 16318480. Lines
        // whose value is not a number are skipped.
        const qint64 kb = line.mid(colon + 1).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
        if (!ok)
            continue;
        if (key == QLatin1String("MemTotal"))
            total = kb;
        else if (key == QLatin1String("MemAvailable"))
            available = kb;
        else if (key == QLatin1String("MemFree"))
            freeKb = kb;
        else if (key == QLatin1String("Buffers"))
            buffers = kb;
        else if (key == QLatin1String("Cached"))
            cached = kb;
    }
    // Without a total there is nothing to divide by. The status is left untouched on failure, so
    // that the caller can fill it from another source.
    if (total <= 0)
        return false;
    if (available < 0) // kernels before 3.14
        available = freeKb < 0 ? 0 : freeKb + buffers + cached;
    // Capping at the total keeps the load from going below zero. With 16,000,000 kB in total and
    // 4,000,000 available the load is 75 percent.
    available = std::min(available, total);
    status.TotalPhys = static_cast<quint64>(total) * 1024;
    status.AvailPhys = static_cast<quint64>(available) * 1024;
    status.MemoryLoad = static_cast<int>((total - available) * 100 / total);
    return true;
}

quint64 AddressSpaceFromMaps(const QString &maps)
{
    quint64 top = 0;
    const QStringList lines = maps.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype dash = line.indexOf(QLatin1Char('-'));
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        // A line must look like "start-end perms ...", with the dash before the first blank; the
        // end address is the hexadecimal text between the two.
        if (dash <= 0 || blank <= dash)
            continue;
        bool ok = false;
        const quint64 end = line.mid(dash + 1, blank - dash - 1).toULongLong(&ok, 16);
        // The upper half belongs to the kernel (vsyscall page).
        if (ok && end < (quint64(1) << 63))
            top = std::max(top, end);
    }
    if (top == 0)
        return 0;
    // The highest mapped end is rounded up to a power of two: 0x7ffffffff000 gives 1 << 47, or 128
    // TiB. As top is below 1 << 63, the shift cannot overflow.
    quint64 size = 1;
    while (size < top)
        size <<= 1;
    return size;
}

TMemoryStatus GetMemoryStatus()
{
    TMemoryStatus status;
    if (!ParseMemInfo(ReadProcFile(QStringLiteral("/proc/meminfo")), status)) {
        struct sysinfo info{};
        if (sysinfo(&info) == 0 && info.totalram > 0) {
            // sysinfo counts memory in units of mem_unit bytes, and zero is read as one byte. The
            // page cache is not in these figures, so the available memory comes out lower than
            // with /proc/meminfo. If this call fails as well, the physical fields keep their
            // defaults.
            const quint64 unit = info.mem_unit ? info.mem_unit : 1;
            status.TotalPhys = static_cast<quint64>(info.totalram) * unit;
            status.AvailPhys = (static_cast<quint64>(info.freeram) + info.bufferram) * unit;
            status.AvailPhys = std::min(status.AvailPhys, status.TotalPhys);
            status.MemoryLoad = static_cast<int>((status.TotalPhys - status.AvailPhys) * 100 / status.TotalPhys);
        }
    }
    quint64 space = AddressSpaceFromMaps(ReadProcFile(QStringLiteral("/proc/self/maps")));
    // When the maps cannot be read, the usual user space is assumed: 128 TiB for 64-bit pointers,
    // 3 GiB for 32-bit ones.
    if (space == 0)
        space = sizeof(void *) == 8 ? quint64(1) << 47 : quint64(3) << 30;
    // A soft limit on the address space lowers the figure but never raises it.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        space = std::min<quint64>(space, limit.rlim_cur);
    status.TotalVirtual = space;
    return status;
}
