/*
 * Builds a modal message box from a kind and a set of button flags, and translates the button
 * clicked into a modal result. MessageDlg adds the requested buttons in a fixed order, remembers
 * which result each stands for, then either hands the box to MessageDlgResponder or runs it.
 * TMessageBox takes over the placement, centring itself when shown.
 */
#include "platform/controls/Dialogs.h"

#include "platform/controls/WindowPlacement.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

std::function<int(QMessageBox &)> MessageDlgResponder;

TMessageBox::TMessageBox(Icon icon, const QString &caption, const QString &text, QWidget *owner)
    : QMessageBox(icon, caption, text, QMessageBox::NoButton, owner)
{
    // No centring of the toolkit's own first.
    setAttribute(Qt::WA_Moved);
}

void TMessageBox::showEvent(QShowEvent *event)
{
    // The dialog takes its final size as it is shown: it is placed then, by
    // its outer rectangle, before it appears.
    QMessageBox::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; centring again then would undo a move made by the user.
    if (!event->spontaneous())
        CentreOnWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
}

namespace {

QString Caption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning: return QStringLiteral("Avertissement");
    case TMsgDlgType::Error: return QStringLiteral("Erreur");
    case TMsgDlgType::Information: return QStringLiteral("Information");
    case TMsgDlgType::Confirmation: return QStringLiteral("Confirmation");
    case TMsgDlgType::Custom: break;
    }
    // Custom has no caption of its own and gives an empty one.
    return QString();
}

QMessageBox::Icon Icon(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning: return QMessageBox::Warning;
    case TMsgDlgType::Error: return QMessageBox::Critical;
    case TMsgDlgType::Information: return QMessageBox::Information;
    case TMsgDlgType::Confirmation: return QMessageBox::Question;
    case TMsgDlgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int MessageDlg(QWidget *owner, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TMessageBox box(Icon(type), Caption(type), text, owner);
    struct Row { TMsgDlgBtn flag; const char *caption; QMessageBox::ButtonRole role; int result; };
    // The order of the rows matters: the first one requested becomes the default button. With mbNo
    // | mbCancel that is No.
    static const Row rows[] = {
        {mbYes, "&Oui", QMessageBox::YesRole, mrYes},
        {mbNo, "&Non", QMessageBox::NoRole, mrNo},
        {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
        {mbCancel, "Annuler", QMessageBox::RejectRole, mrCancel},
    };
    // Pairs each button added with its result, in row order; the box owns the buttons.
    std::vector<std::pair<QAbstractButton *, int>> results;
    for (const Row &row : rows) {
        if (!(buttons & row.flag))
            continue;
        QPushButton *button = box.addButton(QString::fromUtf8(row.caption), row.role);
        results.emplace_back(button, row.result);
    }
    if (!results.empty())
        box.setDefaultButton(static_cast<QPushButton *>(results.front().first));
    // Escape answers No when there is one, else Cancel.
    for (const auto &[button, result] : results)
        if (result == mrNo || (result == mrCancel && !(buttons & mbNo)))
            box.setEscapeButton(button);

    // The responder gets the box complete with its default and escape buttons, but not yet shown.
    if (MessageDlgResponder)
        return MessageDlgResponder(box);

    box.exec();
    // For buttons added with their own text, exec() returns an opaque value, so the answer is
    // found by comparing button pointers.
    for (const auto &[button, result] : results)
        if (box.clickedButton() == button)
            return result;
    // Reached when the clicked button is none of those recorded in results.
    return mrCancel;
}
