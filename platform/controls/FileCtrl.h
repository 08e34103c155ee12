// A file list control: the names of one folder's files that match a mask.
#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

#include <functional>

class TFileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TFileListBox(QWidget *parent = nullptr);

    // Patterns separated by ';', such as "*.BMP;*.GIF"; letter case ignored.
    QString Mask() const { return FMask; }
    void SetMask(const QString &mask);

    QString Directory() const { return FDirectory; }
    // Points the list at a folder and makes it the process's current
    // directory. A folder other than the one held is read anew; the same
    // folder, or an empty text, leaves the list as it is. Returns false when
    // the folder could not be entered (the list is then empty and holds no
    // folder, so that the next call on that folder tries it again).
    bool SetDirectory(const QString &directory);
    // Reads the folder again.
    void Update();
    void Clear();

    int Count() const { return FItems.size(); }
    const QStringList &Items() const { return FItems; }
    QString Item(int index) const { return FItems.value(index); }

    // The selected position, or -1; selecting outside 0..Count()-1 selects nothing.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    // The selected file joined to the folder; empty when nothing is selected.
    QString FileName() const;

    // The rule: normal files only (not hidden, not folders, not devices),
    // matching one of the patterns, sorted by name without regard to case.
    static QStringList ListFiles(const QString &directory, const QString &mask);
    static bool MatchesMask(const QString &fileName, const QString &mask);

private:
    QString FMask = QStringLiteral("*.*");
    QString FDirectory;
    QStringList FItems;
    int FItemIndex = -1;
};
