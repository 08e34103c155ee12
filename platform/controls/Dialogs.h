// The standard message dialog.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// A message box centred, frame included, on its owner's window (or on the
// screen when it has none), placed once it has its final size.
class TMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    TMessageBox(Icon icon, const QString &caption, const QString &text, QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;
};

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// Builds the standard message dialog (icon and caption by kind: the
// confirmation kind shows the question mark and "Confirmation"; buttons
// "&Oui", "&Non", ...; Yes is the default and No the cancel button), centres it
// on owner, shows it modally and returns the modal result. Any way of closing
// it other than a button gives mrCancel (or mrNo where No is the cancel button).
int MessageDlg(QWidget *owner, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons);

// Seam for tests: when set, it is called with the built dialog in place of
// running it, and its answer is the modal result.
extern std::function<int(QMessageBox &)> MessageDlgResponder;
