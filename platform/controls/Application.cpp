/*
 * Delivers every event inside a try block, so that a std::exception thrown by a handler ends up as
 * text in the hook or a modal box.
 */
#include "platform/controls/Application.h"

#include "platform/controls/Dialogs.h"
#include "platform/system/Exception.h"

#include <QMessageBox>

std::function<void(const QString &)> TApplication::ExceptionHook;

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(error);
    }
    // Reached only after a caught error: the event counts as not handled.
    return false;
}

QString TApplication::ExceptionText(const std::exception &error)
{
    // Tested first, since its message needs no decoding from bytes as what() does below.
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}

void TApplication::ShowException(const std::exception &error)
{
    const QString text = ExceptionText(error);
    if (ExceptionHook) {
        ExceptionHook(text);
        return;
    }
    TMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QApplication::activeWindow());
    box.setStandardButtons(QMessageBox::Ok);
    // Runs a nested event loop, so notify is entered again while the box is open.
    box.exec();
}
