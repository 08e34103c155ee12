/*
 * Tests the help component, its window, the search for the help folder and the help pages
 * themselves. A THHComp gets the name of its help file, may be told Loaded(), and opens its window
 * on ShowIndex(); HelpWindow() then gives access to that window. Some tests move to a temporary
 * current directory to show that paths are taken from the program's folder instead. The window
 * tests use the pages beside the program, whereas the last test reads the lists and pages in the
 * source tree.
 */
#include "dialogs/HHComp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Changes the current directory for the life of the object.
class CurrentDir
{
public:
    // The old directory is saved in the initializer, before the body changes it. The destructor
    // puts it back even when an ASSERT leaves the test early.
    explicit CurrentDir(const QString &path) : FSaved(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentDir() { QDir::setCurrent(FSaved); }

private:
    QString FSaved;
};

// Returns void because ASSERT_TRUE needs that. A failure leaves only this function; the calling
// test carries on.
void WriteFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
}

QString ProgramHelpFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

} // namespace

TEST(HHComp, FullPathIsInTheProgramFolder)
{
    QTemporaryDir elsewhere;
    // Declared after the temporary folder and so destroyed before it: the process has left the
    // folder by the time it is deleted.
    CurrentDir cd(elsewhere.path());
    THHComp help;
    help.HelpFile = QStringLiteral("Vortane.chm");
    help.Loaded();
    EXPECT_EQ(help.FullPath(), QDir(QCoreApplication::applicationDirPath()).filePath("Vortane.chm"));
    EXPECT_EQ(help.HelpFolder(), ProgramHelpFolder());
}

// Where the help is looked for: beside a program run where it was built, in
// its prefix's data folder once installed (/usr/bin -> /usr/share/vortane/help),
// in the system's data folders for a program elsewhere.
TEST(HHComp, FindHelpFolderInEachLayout)
{
    QTemporaryDir root;
    const QDir r(root.path());
    auto pages = [&](const QString &dir) {
        ASSERT_TRUE(r.mkpath(dir));
        WriteFile(r.filePath(dir + "/index.html"));
    };
    pages("build/help");
    r.mkpath("usr/bin");
    pages("usr/share/vortane/help");
    r.mkpath("opt/vortane/help"); // a "help" folder without the pages
    pages("xdg/second/vortane/help");
    r.mkpath("xdg/first");
    // The first folder exists but holds no vortane/help, so the search has to go on to the second.
    const QStringList dataDirs = {r.filePath("xdg/first"), r.filePath("xdg/second")};
    struct Case
    {
        const char *programDir;
        QStringList dataDirs;
        const char *expected;
    } cases[] = {
        {"build", dataDirs, "build/help"},
        {"usr/bin", dataDirs, "usr/share/vortane/help"},
        {"opt/vortane", dataDirs, "xdg/second/vortane/help"},
        {"opt/vortane", {}, "opt/vortane/help"},
    };
    // The data folders hold pages in the first two cases too, so the program's own layout must win
    // over them. For "opt/vortane" the help folder lacks index.html and is passed over for
    // xdg/second. With no data folders left to try, that same folder is the fallback, even without
    // pages.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.programDir);
        EXPECT_EQ(FindHelpFolder(r.filePath(c.programDir), c.dataDirs), r.filePath(c.expected));
    }
}

TEST(HHComp, ShowIndexOpensTheHelpAtItsIndexWhateverTheCurrentDirectory)
{
    ASSERT_TRUE(QFileInfo::exists(QDir(ProgramHelpFolder()).filePath("index.html")))
        << "the help pages are copied beside the program when it is built";
    QTemporaryDir elsewhere;
    // A decoy help folder in the current directory must not be the one used.
    QDir(elsewhere.path()).mkdir("help");
    // ShowIndex() has to give the same result whether or not Loaded() was called first.
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "after loading" : "before loading");
        CurrentDir cd(elsewhere.path());
        auto help = std::make_unique<THHComp>();
        help->HelpFile = QStringLiteral("Vortane.chm");
        if (loaded)
            help->Loaded();
        help->ShowIndex();
        THelpWindow *window = help->HelpWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Folder(), ProgramHelpFolder());
        EXPECT_EQ(window->Tabs->currentIndex(), THelpWindow::IndexTab);
        // A lower bound shows that the keyword list was read, and leaves room to add or drop
        // entries.
        EXPECT_GT(window->Keywords->count(), 20);
        EXPECT_EQ(window->Browser->source().toLocalFile(), QDir(ProgramHelpFolder()).filePath("index.html"));
        EXPECT_EQ(window->Browser->documentTitle(), QStringLiteral("Aide de VORTANE"));

        // A second call reuses the window, back at its index.
        window->Tabs->setCurrentIndex(THelpWindow::ContentsTab);
        // The other tab was chosen just before, so the return to the index can be seen.
        help->ShowIndex();
        EXPECT_EQ(help->HelpWindow(), window);
        EXPECT_EQ(window->Tabs->currentIndex(), THelpWindow::IndexTab);
    }
}

TEST(HHComp, TypingAKeywordAndEnterShowsItsTopic)
{
    THHComp help;
    help.HelpFile = QStringLiteral("Vortane.chm");
    help.Loaded();
    help.ShowIndex();
    THelpWindow *window = help.HelpWindow();
    ASSERT_NE(window, nullptr);
    // Typed in lower case although the entry starts with a capital, so the match must ignore case.
    // Typing alone moves the selection; the page changes on Enter.
    QTest::keyClicks(window->Keyword, QStringLiteral("planche"));
    ASSERT_NE(window->Keywords->currentItem(), nullptr);
    EXPECT_EQ(window->Keywords->currentItem()->text(), QStringLiteral("Planche de vignettes"));
    QTest::keyClick(window->Keyword, Qt::Key_Return);
    EXPECT_EQ(window->Browser->source().fileName(), QStringLiteral("impression.html"));
    EXPECT_EQ(window->Browser->source().fragment(), QStringLiteral("planche"));
}

TEST(HHComp, DestroyingTheComponentClosesTheHelpWindow)
{
    auto help = std::make_unique<THHComp>();
    help->HelpFile = QStringLiteral("Vortane.chm");
    help->ShowIndex();
    // A QPointer turns null when its object is destroyed, so the test can ask about the window
    // after it is gone.
    QPointer<THelpWindow> window = help->HelpWindow();
    ASSERT_TRUE(window);
    // With this attribute off, a help window left open doesn't stop the application from quitting
    // when its last main window closes.
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
    help.reset();
    EXPECT_TRUE(window.isNull());
}

TEST(HHComp, ClosedByTheUserThenOpenedAgain)
{
    THHComp help;
    help.HelpFile = QStringLiteral("Vortane.chm");
    help.ShowIndex();
    QPointer<THelpWindow> first = help.HelpWindow();
    first->close();
    // The closed window is deleted through a deferred event. No event loop runs here, so the event
    // is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    help.ShowIndex();
    EXPECT_NE(help.HelpWindow(), nullptr);
}

// Every entry of the contents and of the keyword index leads to a page, and
// to an anchor on it, that exists.
TEST(HelpPages, EveryContentsAndIndexEntryLeadsSomewhere)
{
    const QDir source(QStringLiteral(VORTANE_SOURCE_DIR "/resources/help"));
    for (const char *list : {"sommaire.txt", "motscles.txt"}) {
        QFile file(source.filePath(list));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << list;
        QTextStream in(&file);
        int entries = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            ++entries;
            SCOPED_TRACE(line.toStdString());
            // Everything after the first bar is the target. From a line ending in
            // "|impression.html#planche" the page is impression.html and the anchor planche;
            // without a # the anchor is empty and only the page is checked.
            const QString target = line.section('|', 1).trimmed();
            const QString page = target.section('#', 0, 0), anchor = target.section('#', 1);
            QFile html(source.filePath(page));
            ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << page.toStdString();
            const QString text = QString::fromUtf8(html.readAll());
            if (!anchor.isEmpty()) {
                // The anchor must be written in the page exactly as id="planche", with double
                // quotes.
                EXPECT_TRUE(text.contains(QStringLiteral("id=\"%1\"").arg(anchor)));
            }
        }
        // A list that came out empty would otherwise pass without a single check.
        EXPECT_GT(entries, 10) << list;
    }
    // The pages link only to pages that exist.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)"));
    // The capture stops at a quote, # or colon, so "page.html#top" yields page.html, and a link
    // that starts with # is not matched. A full web address would yield only its scheme, which is
    // no file here, so these pages can link to local pages only.
    for (const QString &name : source.entryList({"*.html"})) {
        QFile html(source.filePath(name));
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(html.readAll());
        for (auto match = link.globalMatch(text); match.hasNext();)
            EXPECT_TRUE(source.exists(match.next().captured(1))) << name.toStdString();
    }
}
