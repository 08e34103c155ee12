// The help component: opens the program's help at its index.
#pragma once

#include <QObject>
#include <QString>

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

    void ShowIndex();

private:
    QString FFullPath;
};
