#include "platform/controls/FileCtrl.h"

#include "platform/system/FileName.h"
#include "platform/system/FolderEntry.h"

#include <QCollator>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>

#include <dirent.h>

TFileListBox::TFileListBox(QWidget *parent)
    : QListWidget(parent)
{
    // One line each, all of one height: a folder of thousands of files is
    // laid out without measuring every line.
    setUniformItemSizes(true);
}

void TFileListBox::SetMask(const QString &mask)
{
    if (mask == FMask)
        return;
    FMask = mask;
    Update();
}

bool TFileListBox::SetDirectory(const QString &directory)
{
    if (directory.isEmpty() || directory == FDirectory)
        return true;
    if (!SetCurrentFolder(directory)) {
        // Not taken as the list's folder, so that the next call on it tries
        // again instead of finding it already held.
        FDirectory.clear();
        Clear();
        return false;
    }
    FDirectory = directory;
    Update();
    return true;
}

void TFileListBox::Update()
{
    FItems = FDirectory.isEmpty() ? QStringList() : ListFiles(FDirectory, FMask);
    FItemIndex = -1;
    QListWidget::clear();
    QStringList shown;
    shown.reserve(FItems.size());
    for (const QString &item : std::as_const(FItems))
        shown.append(DisplayFileName(item));
    addItems(shown);
}

void TFileListBox::Clear()
{
    FItems.clear();
    FItemIndex = -1;
    QListWidget::clear();
}

void TFileListBox::SetItemIndex(int index)
{
    FItemIndex = (index >= 0 && index < FItems.size()) ? index : -1;
    setCurrentRow(FItemIndex);
}

QString TFileListBox::FileName() const
{
    if (FItemIndex < 0)
        return QString();
    return QDir(FDirectory).filePath(FItems.at(FItemIndex));
}

bool TFileListBox::MatchesMask(const QString &fileName, const QString &mask)
{
    // The patterns of the last mask stay compiled: a folder of thousands of
    // files is matched against the same mask name after name.
    thread_local QString compiledMask;
    thread_local QList<QRegularExpression> compiled;
    if (compiledMask != mask || compiled.isEmpty()) {
        compiled.clear();
        for (const QString &pattern : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            compiled.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                                               QRegularExpression::CaseInsensitiveOption));
        compiledMask = mask;
    }
    for (const QRegularExpression &re : std::as_const(compiled))
        if (re.match(fileName).hasMatch())
            return true;
    return false;
}

QStringList TFileListBox::ListFiles(const QString &directory, const QString &mask)
{
    // Read by the names' bytes, which are kept (see FileName.h): Qt's own
    // listing turns a name that is not valid UTF-8 into one that names no
    // file. No dot files, and regular files only (links followed): no
    // folders, devices, FIFOs, sockets or broken links.
    QStringList names;
    const QByteArray folder = EncodeFileName(directory) + '/';
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QString name = DecodeFileName(entry->d_name);
        // Matched as shown: the pattern matcher takes no lone surrogate.
        if (!MatchesMask(DisplayFileName(name), mask) || !IsRegularFileEntry(dir, entry))
            continue;
        names.append(name);
    }
    ::closedir(dir);
    // Alphabetical order of the user's language, letter case ignored ("Été"
    // before "zèbre"); names that compare equal keep a fixed order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        const int c = collator.compare(a, b);
        if (c != 0)
            return c < 0;
        const int d = QString::compare(a, b, Qt::CaseInsensitive);
        return d != 0 ? d < 0 : a < b;
    });
    return names;
}
