/*
 * Checks the command line in two ways: by calling ParseCommandLine in this process and by running
 * the built program. Rows of arguments go through the parser one at a time, and each result is
 * compared with the row's expected decision to quit, status, path and messages. The fixed version
 * and usage texts are checked next. The last test starts the vortane executable from the build
 * folder, so that executable must be built first, and looks at its exit code and its two output
 * streams.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// The rows of the table are filled by position, so a member added or moved here shifts the meaning
// of every row below.
struct Case
{
    const char *name;
    QList<QByteArray> args;
    // When true, the row's path and pathGiven are not compared, since the program stops before it
    // would use them.
    bool quit;
    // 0 for help and version, 2 for an option that is refused.
    int status;
    bool printsUsage;
    QByteArray path; // "" with pathGiven false: none
    bool pathGiven;
    bool noCache;
    const char *errPart; // part of the error message, or nullptr
};

// The name with \xe9 is a lone Latin-1 byte, which is invalid UTF-8, so a parser that went through
// QString decoding would lose it. The dot after it also ends the hexadecimal escape.
const Case Cases[] = {
    {"nothing", {}, false, 0, false, "", false, false, nullptr},
    {"a folder", {"/home/a/Images"}, false, 0, false, "/home/a/Images", true, false, nullptr},
    {"a picture", {"photo.jpg"}, false, 0, false, "photo.jpg", true, false, nullptr},
    {"only the first name of several", {"a.jpg", "b.jpg"}, false, 0, false, "a.jpg", true, false, nullptr},
    {"a name that is not UTF-8 is kept byte for byte", {"caf\xe9.jpg"}, false, 0, false, "caf\xe9.jpg", true, false,
     nullptr},
    {"a lone dash is a name", {"-"}, false, 0, false, "-", true, false, nullptr},
    {"help", {"--help"}, true, 0, true, "", false, false, nullptr},
    {"short help", {"-h"}, true, 0, true, "", false, false, nullptr},
    {"help after a folder", {"/tmp", "--help"}, true, 0, true, "/tmp", true, false, nullptr},
    {"version", {"--version"}, true, 0, false, "", false, false, nullptr},
    {"the first of help and version wins", {"--version", "--help"}, true, 0, false, "", false, false, nullptr},
    {"no thumbnail cache", {"--no-thumbnail-cache", "/tmp"}, false, 0, false, "/tmp", true, true, nullptr},
    {"no thumbnail cache after the folder", {"/tmp", "--no-thumbnail-cache"}, false, 0, false, "/tmp", true, true,
     nullptr},
    {"unknown long option", {"--bogus"}, true, 2, false, "", false, false, "« --bogus »"},
    {"unknown short option", {"-x", "/tmp"}, true, 2, false, "", false, false, "« -x »"},
    {"an option given a value it does not take", {"--help=yes"}, true, 2, false, "", false, false, "« --help=yes »"},
    {"an unknown option stops before a later help", {"--bogus", "--help"}, true, 2, false, "", false, false,
     "« --bogus »"},
    {"after -- a name may start with a dash", {"--", "-dossier", "--help"}, false, 0, false, "-dossier", true, false,
     nullptr},
    // Qt's own options and their values are neither errors nor the folder.
    {"Qt option with its value", {"-style", "fusion", "/tmp"}, false, 0, false, "/tmp", true, false, nullptr},
    {"Qt option with two dashes", {"--platform", "offscreen", "/tmp"}, false, 0, false, "/tmp", true, false, nullptr},
    {"Qt option written with =", {"-style=fusion", "/tmp"}, false, 0, false, "/tmp", true, false, nullptr},
    {"Qt flag", {"-reverse", "/tmp"}, false, 0, false, "/tmp", true, false, nullptr},
};

} // namespace

TEST(CommandLine, TableOfCases)
{
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.name);
        const TCommandLine r = ParseCommandLine(c.args);
        EXPECT_EQ(r.Quit, c.quit);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.NoThumbnailCache, c.noCache);
        if (!c.quit) {
            EXPECT_EQ(r.PathGiven, c.pathGiven);
            EXPECT_EQ(r.Path, c.path);
        }
        // Compared as two truth values, so a version answer, which does fill Out, must also differ
        // from the usage text.
        EXPECT_EQ(r.Out == UsageText(), c.printsUsage);
        if (c.errPart) {
            // A short message on the error stream only, pointing at --help.
            EXPECT_TRUE(r.Out.isEmpty());
            // The expected part holds guillemets, which take several bytes in UTF-8, so it is
            // decoded before the search.
            EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.errPart))) << r.Err.toStdString();
            EXPECT_TRUE(r.Err.contains(QStringLiteral("vortane --help")));
            EXPECT_LE(r.Err.count(QLatin1Char('\n')), 2);
        } else {
            EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
        }
    }
}

TEST(CommandLine, VersionAndUsageTexts)
{
    // The whole answer is compared, with its line end, so a change of version number must be made
    // here and in the process test below.
    EXPECT_EQ(ParseCommandLine({"--version"}).Out, QStringLiteral("VORTANE 1.1\n"));
    const QString usage = UsageText();
    EXPECT_TRUE(usage.startsWith(QStringLiteral("Utilisation : vortane")));
    for (const char *option : {"--help", "--version", "--no-thumbnail-cache"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
    // Every line fits a terminal of 80 columns.
    for (const QString &line : usage.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

#include <QProcess>

#include <cstring>

// The program itself: answers go to the right stream with the right status,
// before any window or display is needed.
TEST(CommandLine, TheProgramAnswersOnItsStreams)
{
    struct Run
    {
        QStringList args;
        int status;
        // The start the stream must have; an empty string means that the stream must stay silent.
        const char *outStart;
        const char *errStart;
    };
    const Run runs[] = {
        {{"--help"}, 0, "Utilisation : vortane", ""},
        {{"--version"}, 0, "VORTANE 1.1\n", ""},
        {{"--bogus"}, 2, "", "vortane : option inconnue"},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.args.join(' ').toStdString());
        QProcess program;
        // The child would inherit the offscreen platform that the test main sets. With it and both
        // display variables removed, an answer that needed a window would fail here.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VORTANE_BINARY_DIR "/vortane"), run.args);
        // Also false when the program cannot be started; the assertion then ends the test before
        // the exit code is read.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), run.status);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // Each answer on its own stream, the other stream silent.
        EXPECT_EQ(out.left(int(strlen(run.outStart))), QString::fromUtf8(run.outStart)) << out.toStdString();
        // An empty prefix matches whatever was printed, so silence needs this check of its own.
        EXPECT_EQ(out.isEmpty(), *run.outStart == 0);
        EXPECT_EQ(err.left(int(strlen(run.errStart))), QString::fromUtf8(run.errStart)) << err.toStdString();
        EXPECT_EQ(err.isEmpty(), *run.errStart == 0);
    }
}
