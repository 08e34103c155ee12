// The application object: catches what an event handler lets through and shows
// it in the standard error box, so that the program goes on.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an uncaught error's text in the standard error box (or hands it
    // to ExceptionHook when that is set).
    static void ShowException(const std::exception &error);
    static QString ExceptionText(const std::exception &error);

    // Seam for tests: when set, receives the text instead of a message box.
    static std::function<void(const QString &)> ExceptionHook;
};

// Runs an event handler; an error it raises is shown by the standard error box
// instead of escaping into the toolkit. Every handler connected to a signal,
// a timer or an event goes through this.
template <class F>
void Guarded(F &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        TApplication::ShowException(error);
    }
}
