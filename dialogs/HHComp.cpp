#include "dialogs/HHComp.h"

#include <QCoreApplication>
#include <QDir>

THHComp::THHComp(QObject *owner)
    : QObject(owner)
{
}

THHComp::~THHComp() = default;

void THHComp::Loaded()
{
    FFullPath = QDir(QCoreApplication::applicationDirPath()).filePath(HelpFile);
}

void THHComp::ShowIndex() {}
