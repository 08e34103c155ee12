/*
 * Runs the full-screen slideshow window. Menu commands, the timer and clicks in the list set the
 * index of a file list, then call FileListBox1Click, which takes the slide from FAhead or decodes
 * it on the spot, shows it and asks FAhead for the positions reachable from there. ImageDUO holds
 * the picture itself, for copying and printing, while Image1 holds the slide composed for the
 * screen. Showing the window reloads the list from the main window's folder; hiding it stops the
 * timer and drops the slides prepared ahead.
 */
#include "slideshow/Diapositives.h"

#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/LazyIcon.h"
#include "platform/controls/FileCtrl.h"
#include "platform/controls/KeyRepeatGate.h"
#include "platform/controls/MenuCommands.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/system/FileName.h"
#include "platform/system/ReleaseInBackground.h"
#include "printing/ImpressionImage.h"
#include "slideshow/ImageSlider.h"
#include "slideshow/Slide.h"
#include "slideshow/SlideAhead.h"
#include "slideshow/SsCentre.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>

TDiapoForm *DiapoForm = nullptr;

namespace {

// The picture for other programs: Qt's own image format and PNG, encoded
// only when a program asks for it.
class TPictureMimeData : public QMimeData
{
public:
    explicit TPictureMimeData(const QImage &image)
        : FImage(image)
    {
        setImageData(FImage);
    }

    QStringList formats() const override
    {
        QStringList list = QMimeData::formats();
        if (!list.contains(Png()))
            list.append(Png());
        return list;
    }

    bool hasFormat(const QString &mimeType) const override
    {
        return mimeType == Png() || QMimeData::hasFormat(mimeType);
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        // Nothing is cached: each request for PNG encodes the image again.
        if (mimeType == Png()) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            FImage.save(&buffer, "PNG");
            return bytes;
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    static QString Png() { return QStringLiteral("image/png"); }
    QImage FImage;
};

// Empties a picture, its pixels released in the background.
// A picture's full size (its pixels may have been decoded smaller).
QSize FullSize(const TPicture &picture)
{
    return QSize(picture.Width(), picture.Height());
}

// What a slide is made from: the picture on white, or the pixels a slide
// made earlier kept of it.
QImage Source(const TDiapoForm::TDecoded &decoded)
{
    // Without a graphic, Flattened is returned as it is, which may be a null image.
    if (!decoded.Flattened.isNull() || !decoded.Picture.Graphic())
        return decoded.Flattened;
    return FlattenOnWhite(*decoded.Picture.Graphic());
}

void Empty(TPicture &picture)
{
    if (!picture.Empty()) {
        TPicture pixels(picture); // shares them; no change notifications
        ReleaseInBackground(pixels);
    }
    picture.Clear();
}

const char *const FlatMenuStyle = R"(
QMenu {
    font-family: Tahoma, "DejaVu Sans", sans-serif;
    font-size: 8pt;
    background: palette(base);
    color: palette(text);
    border: 1px solid palette(dark);
    padding: 1px;
}
QMenu::item {
    padding: 4px 20px 4px 8px;
    border: 1px solid transparent;
}
QMenu::item:selected {
    background: palette(highlight);
    color: palette(highlighted-text);
    border: 1px solid palette(dark);
}
QMenu::icon {
    padding-left: 4px;
}
QMenu::separator {
    height: 1px;
    background: palette(mid);
    margin: 2px 2px 2px 28px;
}
)";

} // namespace

TDiapoForm::TDiapoForm(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral(" Diapositives"));
    // The form is still hidden, so Qt holds the resize event back until it is shown. FormResize
    // relies on that: it uses ssCentreControl1, which is made further down.
    resize(995, 692);
    // Right-clicks outside the picture open nothing.
    setContextMenuPolicy(Qt::PreventContextMenu);

    Image1 = new TImageSlider(this);
    Image1->setFixedSize(SlideWidth, SlideHeight);
    Image1->SetCenter(true);
    Image1->SetProportional(true);
    Image1->SetInterval(5);
    Image1->SetSteps(30);
    Image1->SetTransformType(mtWipeLeft);
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position of the click is not passed on: the menu opens at the fixed PopupPoint.
    connect(Image1, &QWidget::customContextMenuRequested, this, [this] { Guarded([this] { Image1ContextPopup(); }); });

    ImageDUO = new TImage(this);
    ImageDUO->hide();

    FileListBox1 = new TFileListBox(this);
    FileListBox1->SetMask(QStringLiteral("*.BMP;*.GIF;*.JPG;*.PCD;*.PCX;*.PNG;*.PSD;*.PSP;*.TGA;*.TIF"));
    FileListBox1->setToolTip(QStringLiteral("Cliquez sur le nom du fichier pour afficher l'image"));
    FileListBox1->hide();
    connect(FileListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        Guarded([this, item] {
            // Setting the index is followed by an explicit FileListBox1Click, here as in the other
            // handlers, because that call does the loading.
            FileListBox1->SetItemIndex(FileListBox1->row(item));
            FileListBox1Click();
        });
    });

    // A navigation key held down moves as fast as the slides are ready.
    FRepeatGate = new TKeyRepeatGate(this);

    ssCentreControl1 = new TssCentreControl(this);
    ssCentreControl1->SetControl(Image1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setStyleSheet(QString::fromLatin1(FlatMenuStyle));
    WatchMenu(PopupMenu1);
    // Makes one menu entry: "first" as icon gives :/icons/slideshow/first.svg, and the text after
    // the tab is shown in the menu's shortcut column. A null shortcut, as for printing, leaves out
    // both the text and the key.
    auto item = [this](const char *caption, const char *shortcut, const char *icon, void (TDiapoForm::*handler)()) {
        QString text = QString::fromUtf8(caption);
        if (shortcut)
            text += QLatin1Char('\t') + QLatin1String(shortcut);
        auto *action = new QAction(LazyIcon(QStringLiteral(":/icons/slideshow/%1.svg").arg(QLatin1String(icon))), text, this);
        if (shortcut)
            action->setShortcut(QKeySequence(QLatin1String(shortcut)));
        // A menu choice and a shortcut both emit triggered, so both take this one path to the
        // handler.
        connect(action, &QAction::triggered, this, [this, handler] {
            RunMenuCommand(this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
        });
        PopupMenu1->addAction(action);
        // The shortcuts act while the slideshow is up, the menu closed.
        addAction(action);
        return action;
    };
    MenuItem3 = item(" Copier l' image", "Ctrl+C", "copy", &TDiapoForm::MenuItem3Click);
    PopupMenu1->addSeparator();
    Premier1 = item(" Premier", "F1", "first", &TDiapoForm::Premier1Click);
    Prcdent1 = item(" Précédent", "F2", "previous", &TDiapoForm::Prcdent1Click);
    Suivant1 = item(" Suivant", "F3", "next", &TDiapoForm::Suivant1Click);
    Dernier1 = item(" Dernier", "F4", "last", &TDiapoForm::Dernier1Click);
    PopupMenu1->addSeparator();
    Reculer1 = item(" Reculer ", "F5", "back", &TDiapoForm::Reculer1Click);
    Avancer1 = item(" Avancer", "F6", "forward", &TDiapoForm::Avancer1Click);
    PopupMenu1->addSeparator();
    MenuItem6 = item(" Débuter le diaporama                 ", "Ctrl+D", "start", &TDiapoForm::MenuItem6Click);
    Reprendrelediaporama1 = item(" Reprendre le diaporama", "Ctrl+R", "resume", &TDiapoForm::Reprendrelediaporama1Click);
    Arrterlediaporama1 = item(" Arrêter le diaporama", "Ctrl+A", "stop", &TDiapoForm::Arrterlediaporama1Click);
    PopupMenu1->addSeparator();
    Imprimerlimage1 = item(" Imprimer l' image", nullptr, "print", &TDiapoForm::Imprimerlimage1Click);
    PopupMenu1->addSeparator();
    MenuItem12 = item(" Quitter", "Alt+X", "quit", &TDiapoForm::MenuItem12Click);

    // Comes last because it loads a first picture, which needs the list, both image controls and
    // FRepeatGate to exist.
    Guarded([this] { FormCreate(); });
}

TDiapoForm::~TDiapoForm()
{
    // Lets FAhead's pending work end while the form and its members still exist.
    FAhead.Wait();
}

QColor TDiapoForm::Color() const
{
    // An invalid FColor means no colour of its own: the palette is then read at each call, so a
    // changed palette is followed.
    return FColor.isValid() ? FColor : QApplication::palette().color(QPalette::Button);
}

// Repaints the form, not the slide already composed. A slide prepared in another colour is
// composed again by ShowDecoded.
void TDiapoForm::SetColor(const QColor &color) { FColor = color; update(); }
void TDiapoForm::ResetColor() { FColor = QColor(); update(); }

int TDiapoForm::ConfirmDialog(const QString &message, TMsgDlgType kind, unsigned buttons)
{
    return MessageDlg(this, message, kind, buttons);
}

// --------------------------------------------------------------------------- window

void TDiapoForm::FormCreate()
{
    // Qt composes every repaint off-screen already: the window is double-buffered.
    // The list starts on the program's start directory.
    FileListBox1->SetDirectory(CurrentFolder());
    FileListBox1->SetItemIndex(0);
    // The form is not visible yet, so this loads the first picture but prepares none ahead.
    FileListBox1Click();
}

void TDiapoForm::FormShow()
{
    const QString folder = PrincipalForm ? PrincipalForm->EditREPERTOIRE->text() : QString();
    if (!FileListBox1->SetDirectory(folder)) {
        // Both are emptied before the throw, so that no picture of the earlier folder stays behind
        // the error.
        Image1->Picture().Clear();
        ImageDUO->Picture().Clear();
        throw EFOpenError(QStringLiteral("Impossible d'ouvrir le dossier %1").arg(folder));
    }
    if (!folder.isEmpty())
        FileListBox1->SetItemIndex(0);
    FileListBox1Click();
}

void TDiapoForm::FormActivate()
{
    QScreen *target = PrincipalForm ? PrincipalForm->screen() : screen();
    if (!target)
        return;
    // The whole screen, panels included, and the main window's screen rather than the form's own.
    // This runs at each activation, and the comparison avoids setting the same geometry again.
    const QRect whole = target->geometry();
    if (geometry() != whole)
        setGeometry(whole);
}

void TDiapoForm::FormResize()
{
    ssCentreControl1->Centre();
}

void TDiapoForm::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Color());
}

void TDiapoForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Going on would reload the folder and send the user back to the first file.
    if (event->spontaneous())
        return;
    // The move to the target screen comes first, since the slide that FormShow makes depends on
    // the pixel ratio, which can differ between screens.
    Guarded([this] { FormActivate(); });
    Guarded([this] { FormShow(); });
}

void TDiapoForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A hide by the window system, such as minimising, keeps the timer and the prepared slides.
    if (event->spontaneous())
        return;
    // Closed: no more advances behind the main window (every showing switches
    // the advance on again), and no picture kept in reserve.
    Timer1->stop();
    DropPrefetch();
}

void TDiapoForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Guarded([this] { FormResize(); });
}

void TDiapoForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The event also comes when activation is lost; only gaining it fits the window to the screen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { FormActivate(); });
}

// --------------------------------------------------------------------------- loading

TDiapoForm::TDecoded TDiapoForm::Decode(const QString &path, QSize slideSize, qreal ratio)
{
    return DecodeSlide(path, slideSize, ratio);
}

// Shows the file at the list's index. The old pictures are emptied first, so a file that fails to
// decode leaves the form's colour and not the previous slide. Only EInvalidGraphic is absorbed:
// other errors, EPNGError and EFOpenError among them, go on to the caller.
void TDiapoForm::FileListBox1Click()
{
    Empty(Image1->Picture());
    Empty(ImageDUO->Picture());
    // Whatever happens, the next picture is prepared for the advance.
    struct PrefetchNext
    {
        // Work in a destructor is done on each way out, exceptions included. Declared before path
        // and decoded, next is destroyed after them, so the local picture is gone when new
        // decoding is asked for.
        TDiapoForm *form;
        ~PrefetchNext()
        {
            form->SchedulePrefetch();
            form->FRepeatGate->Done();
        }
    } next{this};

    const QString path = FileListBox1->FileName();
    TDecoded decoded;
    if (FAhead.Take(path, decoded))
        ++FPrefetchHits;
    else {
        // Nothing was ready: decoding and composing run here, and the window waits for them. A
        // failed decode has nothing to compose.
        const qreal ratio = Image1->devicePixelRatio();
        decoded = Decode(path, Image1->size(), ratio);
        if (!decoded.Error)
            ComposeDecodedSlide(decoded, Image1->size(), Color(), ratio);
    }
    try {
        // A failure travels inside decoded and is raised only now, so a slide prepared ahead and
        // one decoded here report it in the same place.
        if (decoded.Error)
            std::rethrow_exception(decoded.Error);
        ShowDecoded(decoded);
    } catch (const EInvalidGraphic &) {
        // Not a picture, or nothing selected: the window shows its colour.
    }
    // The picture on white is not needed any more once the slide is made.
    if (!decoded.Flattened.isNull() && decoded.Flattened.constBits() != decoded.Picture.Graphic()->Image().constBits())
        ReleaseInBackground(decoded.Flattened);
}

void TDiapoForm::ShowDecoded(const TDecoded &decoded)
{
    ImageDUO->Picture().Assign(decoded.Picture);
    FShownPath = decoded.Path;
    Image1->StartTransition();
    const QColor colour = Color();
    const qreal ratio = Image1->devicePixelRatio();
    // A slide made ahead is used only while it matches the present pixel ratio, size and colour.
    // If one of them has changed since, the slide is composed again from its source.
    const bool ready = !decoded.Slide.isNull() && decoded.Slide.devicePixelRatio() == ratio
                       && decoded.Slide.size() == DeviceSize(Image1->size(), ratio) && decoded.SlideColor == colour;
    // The full size is passed along because the source's pixels may be fewer than the picture's
    // own.
    Image1->Picture().SetGraphic(std::make_unique<TDeviceBitmap>(
        ready ? decoded.Slide : ComposeSlide(Source(decoded), Image1->size(), colour, ratio, FullSize(decoded.Picture)),
        Image1->size()));
}

// Remakes the slide from what Image1 holds now, not from ImageDUO. With no graphic there,
// ComposeSlide is given a null image.
void TDiapoForm::BuildSlide()
{
    const TGraphic *current = Image1->Picture().Graphic();
    const QImage flattened = current ? FlattenOnWhite(*current) : QImage();
    Image1->Picture().SetGraphic(std::make_unique<TDeviceBitmap>(
        ComposeSlide(flattened, Image1->size(), Color(), Image1->devicePixelRatio()), Image1->size()));
}

// --------------------------------------------------------------------------- prefetch

void TDiapoForm::SchedulePrefetch()
{
    if (!PrefetchEnabled || !isVisible()) {
        DropPrefetch();
        return;
    }
    QStringList paths;
    // FileListBox1Click later calls Take with FileListBox1->FileName(), so the paths built here
    // have to match that form.
    const QDir folder(FileListBox1->Directory());
    for (const int position : ReachablePositions(FileListBox1->ItemIndex(), FileListBox1->Count()))
        paths << folder.filePath(FileListBox1->Item(position));
    // ShowDecoded checks a ready slide against these same values, so they are read from the same
    // places.
    FAhead.Want(paths, Image1->size(), Image1->devicePixelRatio(), Color());
}

void TDiapoForm::DropPrefetch()
{
    FAhead.Clear();
}

void TDiapoForm::WaitForPrefetch()
{
    FAhead.Wait();
}

QStringList TDiapoForm::PrefetchPaths() const
{
    return FAhead.Paths();
}

// --------------------------------------------------------------------------- advance and navigation

void TDiapoForm::SwitchTimerOn()
{
    // Already on: its current period runs on.
    if (!Timer1->isActive())
        Timer1->start();
}

void TDiapoForm::Timer1Timer()
{
    FileListBox1->SetItemIndex(FileListBox1->ItemIndex() + 1);
    FileListBox1Click();
    // With 10 files, the tick that goes from index 8 to 9 shows the last one, and 9 == 10 - 1 then
    // stops the timer: the show does not wrap round.
    if (FileListBox1->ItemIndex() == FileListBox1->Count() - 1)
        Timer1->stop();
}

QPoint TDiapoForm::PopupPoint() const
{
    return Image1->mapToGlobal(QPoint(512, 232));
}

void TDiapoForm::Image1ContextPopup()
{
    const QPoint at = PopupPoint();
    // Centres the menu on the point: one 240 wide starts 120 to its left. The size hint serves
    // because the menu may not have been laid out yet.
    PopupMenu1->popup(QPoint(at.x() - PopupMenu1->sizeHint().width() / 2, at.y()));
}

// The six navigation commands come through here. The timer is left alone, so a running show goes
// on from the new position.
void TDiapoForm::Move(TSlideKey key)
{
    FileListBox1->SetItemIndex(KeyTarget(key, FileListBox1->ItemIndex(), FileListBox1->Count()));
    FileListBox1Click();
}

void TDiapoForm::Premier1Click() { Move(TSlideKey::First); }
void TDiapoForm::Prcdent1Click() { Move(TSlideKey::Previous); }
void TDiapoForm::Suivant1Click() { Move(TSlideKey::Next); }
void TDiapoForm::Dernier1Click() { Move(TSlideKey::Last); }
void TDiapoForm::Reculer1Click() { Move(TSlideKey::Back); }
void TDiapoForm::Avancer1Click() { Move(TSlideKey::Forward); }

void TDiapoForm::MenuItem6Click()
{
    // The first slide is loaded before the timer is switched on, so if the timer was off, decoding
    // does not use up the slide's period.
    FileListBox1->SetItemIndex(0);
    FileListBox1Click();
    SwitchTimerOn();
}

// Goes on from the current file, where MenuItem6Click starts again from the first.
void TDiapoForm::Reprendrelediaporama1Click() { SwitchTimerOn(); }
void TDiapoForm::Arrterlediaporama1Click() { Timer1->stop(); }

// --------------------------------------------------------------------------- copy, print, quit

void TDiapoForm::MenuItem3Click()
{
    if (ImageDUO->Picture().Empty())
        return;
    const TPicture full = FullPicture();
    // The clipboard takes ownership of the new object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(new TPictureMimeData(full.Graphic()->Image()));
}

// A 6000 x 4000 photograph decoded at 1500 x 1000 still gives 6000 x 4000 as its full size; the
// difference makes the file at FShownPath be read again. A picture already at full size is
// returned without reading the disk. ImageDUO itself is not changed.
TPicture TDiapoForm::FullPicture() const
{
    TPicture full(ImageDUO->Picture());
    const TGraphic *shown = full.Graphic();
    if (shown && shown->Image().size() != FullSize(full))
        full.LoadFromFile(FShownPath);
    return full;
}

void TDiapoForm::Imprimerlimage1Click()
{
    // Stopped before the question, so the show cannot advance while the dialog is open and the
    // picture printed is the one asked about. It stays stopped whatever the answer.
    Timer1->stop();
    if (ImageDUO->Picture().Empty())
        return;
    if (ConfirmDialog(QStringLiteral("Voulez-vous vraiment imprimer cette image ?            "),
                      TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    const TPicture full = FullPicture();
    // A hook, when set, takes the place of the report; with neither, nothing is printed.
    if (PrintPictureHook)
        PrintPictureHook(full);
    else if (QuickReportImage)
        QuickReportImage->PrintPicture(full);
}

void TDiapoForm::MenuItem12Click()
{
    // Closing hides the form, and hideEvent then stops the timer and drops the prepared slides.
    close();
}
