// The folder picker of the toolbar's open: Qt's own folder dialog (so that it
// can be placed), in French, centred on the main window's outer rectangle
// and kept inside the screen's work area by its outer rectangle, frame
// included (PickerPosition, Scan.h).
#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Runs the picker; true with the folder chosen (cleaned), false when the user
// cancels or the choice is not a folder.
bool PickFolder(QWidget *parent, const QString &title, const QRect &around, QString &folder);
