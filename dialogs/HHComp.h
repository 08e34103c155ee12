// The help component: opens the program's help at its index, and closes the
// help window when it goes away.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;

// The help window: the pages of the program's help in a text browser, with a
// table of contents and a keyword index beside them. It belongs to no other
// window and does not keep the program running once the main window closes.
class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    // folder: where the help pages, their contents list (sommaire.txt) and
    // their keyword index (motscles.txt) lie.
    explicit THelpWindow(const QString &folder);

    QString Folder() const { return FFolder; }
    // Shows the keyword index tab with the keyword field ready for typing.
    void ShowIndexTab();
    // Shows a page, given relative to the folder ("page.html#anchor").
    void ShowTopic(const QString &target);

    QTabWidget *Tabs = nullptr;
    QListWidget *Contents = nullptr;
    QLineEdit *Keyword = nullptr;
    QListWidget *Keywords = nullptr;
    QTextBrowser *Browser = nullptr;

    static constexpr int ContentsTab = 0;
    static constexpr int IndexTab = 1;

private:
    void KeywordEdited(const QString &text);
    void KeywordChosen(QListWidgetItem *item);
    QString FFolder;
};

// The folder of help pages for a program in programDir: its own "help"
// folder when it holds the pages (a program run where it was built), else the
// data folder of its installation prefix (programDir/../share/vortane/help),
// else "vortane/help" in the first of dataDirs (the system's data folders)
// that holds them. When none does, the program's own "help" folder, where the
// help window then says the pages are missing.
QString FindHelpFolder(const QString &programDir, const QStringList &dataDirs);

class THHComp : public QObject
{
    Q_OBJECT
public:
    explicit THHComp(QObject *owner = nullptr);
    ~THHComp() override;

    QString HelpFile;

    // Forms the full path of the help file from the program's folder; called
    // once the owner window has finished loading.
    void Loaded();
    QString FullPath() const { return FFullPath; }

    // Opens the help at its keyword index (reusing the help window when it
    // is already open).
    void ShowIndex();

    // The folder of help pages that HelpFile stands for (see HHComp.cpp).
    QString HelpFolder() const;
    // The help window opened by ShowIndex, while it is open.
    THelpWindow *HelpWindow() const { return FWindow; }

private:
    QString FFullPath;
    QPointer<THelpWindow> FWindow;
};
