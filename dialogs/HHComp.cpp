#include "dialogs/HHComp.h"

#include "platform/controls/Application.h"
#include "platform/controls/WindowPlacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// ---------------------------------------------------------------------------
// The help's files. HelpFile keeps the name the program has always given its
// help, "Vortane.chm", and FullPath() is that name in the program's folder.
// There is no viewer for compiled HTML help here, so the program ships its
// help as plain pages instead: the name stands for the folder "help" beside
// the program (the name's folder followed by "help") or, for an installed
// program, the data folder "vortane/help" of its prefix (see FindHelpFolder),
// which holds
//   index.html    the start page,
//   sommaire.txt  the table of contents, one "Title|page.html" a line,
//   motscles.txt  the keyword index, one "keyword|page.html#anchor" a line.
// Everything is found from the program's folder, never from the current
// directory, which opening a picture folder changes.

namespace {

const QString StartPage = QStringLiteral("index.html");

// Reads "text|target" lines; blank lines and lines starting with '#' are skipped.
QList<QPair<QString, QString>> ReadPairs(const QString &path)
{
    QList<QPair<QString, QString>> pairs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return pairs;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int bar = line.indexOf(QLatin1Char('|'));
        if (bar <= 0)
            continue;
        pairs.append({line.left(bar).trimmed(), line.mid(bar + 1).trimmed()});
    }
    return pairs;
}

} // namespace

// ---------------------------------------------------------------------------
// THelpWindow

THelpWindow::THelpWindow(const QString &folder)
    : QWidget(nullptr)
    , FFolder(folder)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Aide de VORTANE"));
    resize(860, 600);

    Tabs = new QTabWidget;
    Contents = new QListWidget;
    Tabs->addTab(Contents, QStringLiteral("Sommaire"));
    auto *indexPage = new QWidget;
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    Keyword = new QLineEdit;
    Keyword->setPlaceholderText(QStringLiteral("Tapez le mot clé à rechercher"));
    Keywords = new QListWidget;
    indexLayout->addWidget(Keyword);
    indexLayout->addWidget(Keywords);
    Tabs->addTab(indexPage, QStringLiteral("Index"));

    Browser = new QTextBrowser;
    Browser->setOpenExternalLinks(true);
    Browser->setSearchPaths({folder});

    auto *splitter = new QSplitter;
    splitter->addWidget(Tabs);
    splitter->addWidget(Browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 620});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    const QDir dir(folder);
    for (const auto &[title, target] : ReadPairs(dir.filePath(QStringLiteral("sommaire.txt")))) {
        auto *item = new QListWidgetItem(title, Contents);
        item->setData(Qt::UserRole, target);
    }
    auto keywords = ReadPairs(dir.filePath(QStringLiteral("motscles.txt")));
    std::stable_sort(keywords.begin(), keywords.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto &[keyword, target] : keywords) {
        auto *item = new QListWidgetItem(keyword, Keywords);
        item->setData(Qt::UserRole, target);
    }

    connect(Contents, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { Guarded([&] { KeywordChosen(item); }); });
    connect(Contents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Guarded([&] { KeywordChosen(item); }); });
    connect(Keywords, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { Guarded([&] { KeywordChosen(item); }); });
    connect(Keyword, &QLineEdit::textEdited, this,
            [this](const QString &text) { Guarded([&] { KeywordEdited(text); }); });
    connect(Keyword, &QLineEdit::returnPressed, this,
            [this] { Guarded([&] { KeywordChosen(Keywords->currentItem()); }); });

    if (QFileInfo::exists(dir.filePath(StartPage)))
        ShowTopic(StartPage);
    else
        Browser->setHtml(QStringLiteral("<h2>Aide introuvable</h2><p>Les pages d'aide sont absentes du "
                                        "dossier <tt>%1</tt>.</p>")
                             .arg(folder.toHtmlEscaped()));
}

void THelpWindow::ShowIndexTab()
{
    Tabs->setCurrentIndex(IndexTab);
    Keyword->setFocus();
    Keyword->selectAll();
}

void THelpWindow::ShowTopic(const QString &target)
{
    const int hash = target.indexOf(QLatin1Char('#'));
    QUrl url = QUrl::fromLocalFile(QDir(FFolder).filePath(hash < 0 ? target : target.left(hash)));
    if (hash >= 0)
        url.setFragment(target.mid(hash + 1));
    Browser->setSource(url);
}

// Typing a keyword selects the first entry that begins with it.
void THelpWindow::KeywordEdited(const QString &text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return;
    for (int i = 0; i < Keywords->count(); ++i) {
        if (Keywords->item(i)->text().startsWith(wanted, Qt::CaseInsensitive)) {
            Keywords->setCurrentRow(i);
            Keywords->scrollToItem(Keywords->item(i), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void THelpWindow::KeywordChosen(QListWidgetItem *item)
{
    if (item)
        ShowTopic(item->data(Qt::UserRole).toString());
}

// ---------------------------------------------------------------------------
// THHComp

THHComp::THHComp(QObject *owner)
    : QObject(owner)
{
}

// Closes the help window the program opened.
THHComp::~THHComp()
{
    delete FWindow.data();
}

void THHComp::Loaded()
{
    FFullPath = QDir(QCoreApplication::applicationDirPath()).filePath(HelpFile);
}

QString FindHelpFolder(const QString &programDir, const QStringList &dataDirs)
{
    const QDir program(programDir);
    QStringList candidates = {program.filePath(QStringLiteral("help")),
                              program.filePath(QStringLiteral("../share/vortane/help"))};
    for (const QString &dir : dataDirs)
        candidates.append(QDir(dir).filePath(QStringLiteral("vortane/help")));
    for (const QString &candidate : candidates) {
        if (QFileInfo(QDir(candidate).filePath(StartPage)).isFile())
            return QDir::cleanPath(candidate);
    }
    return candidates.first();
}

QString THHComp::HelpFolder() const
{
    const QString fullPath =
        FFullPath.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(HelpFile) : FFullPath;
    return FindHelpFolder(QFileInfo(fullPath).absolutePath(),
                          QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
}

void THHComp::ShowIndex()
{
    if (!FWindow) {
        FWindow = new THelpWindow(HelpFolder());
        // A new help window comes up over the main window, centred on it.
        CentreOnWindow(FWindow, qobject_cast<QWidget *>(parent()));
    }
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    FWindow->ShowIndexTab();
}
