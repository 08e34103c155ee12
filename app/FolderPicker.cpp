#include "app/FolderPicker.h"

#include "app/Scan.h"
#include "platform/controls/WindowPlacement.h"
#include "platform/system/FileName.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Places the folder picker once it is about to appear, as its size is then known.
class TPickerPlacer : public QObject
{
public:
    explicit TPickerPlacer(QPoint centre)
        : FCentre(centre)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *picker = static_cast<QWidget *>(watched);
            const QScreen *screen = QGuiApplication::primaryScreen();
            const QRect workArea = screen ? screen->availableGeometry() : QRect();
            // Placed by its outer rectangle, with the frame it is about to get.
            const QMargins frame = FrameExtents(picker);
            const QSize outer = OuterRect(QRect(QPoint(), picker->size()), frame).size();
            picker->setGeometry(ClientRectAt(PickerPosition(FCentre, outer, workArea), picker->size(), frame));
            picker->update();
        }
        return false;
    }

private:
    QPoint FCentre;
};

} // namespace

bool PickFolder(QWidget *parent, const QString &title, const QRect &around, QString &folder)
{
    QFileDialog picker(parent, title);
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog, so that it can be placed.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setDirectory(QDir::homePath());
    picker.setLabelText(QFileDialog::LookIn, QStringLiteral("Regarder dans :"));
    picker.setLabelText(QFileDialog::FileName, QStringLiteral("Dossier :"));
    picker.setLabelText(QFileDialog::FileType, QStringLiteral("Type :"));
    picker.setLabelText(QFileDialog::Accept, QStringLiteral("&Choisir"));
    picker.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    TPickerPlacer placer(PickerCentre(around));
    // Placed by TPickerPlacer alone: no centring of the toolkit's own first.
    picker.setAttribute(Qt::WA_Moved);
    picker.installEventFilter(&placer);
    if (picker.exec() != QDialog::Accepted)
        return false;
    const QString chosen = picker.selectedFiles().value(0);
    if (!IsFolder(chosen))
        return false;
    folder = QDir::cleanPath(chosen);
    return true;
}
