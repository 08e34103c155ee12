/*
 * Shows facts about the machine in a fixed grid of captions, value fields and two gauges. The
 * constructor builds the controls and leaves the values empty; they arrive by two routes. Each
 * opening goes through showEvent() to FormActivate(), which fills the rows for the user, system,
 * display, disk and processor, while a one-second timer calls Timer1Timer() for the four memory
 * rows. Both routes read from the FFacts object, and the free functions at the top turn raw
 * numbers into text or percentages.
 */
#include "dialogs/Configuration.h"

#include "platform/controls/Application.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/LabelBorder.h"
#include "platform/controls/QProgressBar.h"
#include "platform/controls/ResourcePicture.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

// Null until the code that creates the dialog assigns it; the constructor leaves it alone.
TConfigureForm *ConfigureForm = nullptr;

// ------------------------------------------------------------------ texts

QString KilobytesText(qint64 bytes)
{
    // Without this case the unknown marker would be lost: -1 / 1024 is 0 in integer arithmetic,
    // which would read as a full or empty drive.
    if (bytes == -1)
        return QStringLiteral("-1");
    // Integer division drops the remainder: 1023 gives 0 and 1536 gives 1.
    return QString::number(bytes / 1024);
}

namespace {

// Rounds to the nearest whole number, halves away from zero, and writes it with thousands
// separators. Shared by the two memory formatters, which differ only in their divisor.
QString Grouped(double value, const QLocale &locale)
{
    QLocale grouping = locale;
    // The caller's locale may have grouping switched off, so the flag is cleared on a copy; the
    // other number options are kept.
    grouping.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouping.toString(static_cast<qlonglong>(std::llround(value)));
}

} // namespace

QString MegabytesText(quint64 bytes, const QLocale &locale)
{
    // The division is done in floating point so that Grouped() has a fraction to round: 1572864
    // bytes are 1.5 megabytes and give 2, where integer division would give 1.
    return Grouped(static_cast<double>(bytes) / 1024.0 / 1024.0, locale);
}

QString GroupedKilobytesText(quint64 bytes, const QLocale &locale)
{
    // Unlike KilobytesText(), this rounds: 1536 bytes give 2 here and 1 there.
    return Grouped(static_cast<double>(bytes) / 1024.0, locale);
}

QString SpeedText(double mhz, const QLocale &locale)
{
    QLocale plain = locale;
    // The opposite of Grouped(): the separator is suppressed, so 2793.52 does not become
    // "2,793.52" in an English locale.
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(mhz, 'f', 2) + QStringLiteral(" MHz");
}

// Each share is computed and truncated on its own, so the two need not add up to 100: 100 free of
// 300 gives 33 and 66.
std::pair<int, int> DriveShares(qint64 freeBytes, qint64 totalBytes)
{
    // A zero total would make the divisions below yield NaN or infinity, and converting those to
    // int is undefined behaviour.
    if (totalBytes == 0) // nothing to share out
        return {0, 0};
    const double total = static_cast<double>(totalBytes);
    const double freeShare = static_cast<double>(freeBytes) / total * 100.0;
    const double usedShare = static_cast<double>(totalBytes - freeBytes) / total * 100.0;
    return {static_cast<int>(std::trunc(freeShare)), static_cast<int>(std::trunc(usedShare))};
}

// ------------------------------------------------------------------ the dialog

TConfigureForm::TConfigureForm(QWidget *parent, std::unique_ptr<TSystemFacts> facts)
    : TInfoDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FFacts(facts ? std::move(facts) : std::make_unique<TSystemFacts>())
{
    // FFacts is already set at this point, with a default TSystemFacts if the caller passed none,
    // so the rest of the class uses it without a null check.
    setWindowTitle(QStringLiteral(" Windows"));
    setFixedSize(572, 396);
    QFont font;
    // Qt tries the families in order, so the later names are fallbacks for systems without the
    // first. The size is in pixels because the control positions are too.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);
    QPalette colours = palette();
    // The window takes the button colour, the same one Gauge() reads for its background, so the
    // gauges blend into the dialog.
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);

    // The emblem first, so that it lies beneath everything else.
    Image2 = new TImage(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    // Centred in the 572 x 396 window: 158 + 128 = 286 and 70 + 128 = 198.
    Image2->setGeometry(158, 70, 256, 256);
    Image2->Transparent = true;
    LoadResourcePicture(Image2->Picture(), QStringLiteral(":/icons/emblem.svg"), QSize(256, 256));

    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 12, 32, 32);
    Image1->Transparent = true;
    LoadResourcePicture(Image1->Picture(), QStringLiteral(":/icons/computer.svg"), QSize(32, 32));
    Image1->OnClick = [this] { Image1Click(); };

    // Rows are 18 pixels apart within a group and 24 between groups. A caption and its field share
    // the same y, and the fields end at x 377: 206 + 171, or 168 + 209 for the wider processor
    // field.
    Label1 = Caption(QStringLiteral("Nom de l' utilisateur"), 64, 20, 128);
    Panel2 = Field(206, 20, 171);
    Label2 = Caption(QStringLiteral("Nom de l' ordinateur"), 64, 38, 128);
    Panel3 = Field(206, 38, 171);
    Label3 = Caption(QStringLiteral("Plateforme"), 64, 56, 128);
    Panel4 = Field(206, 56, 171);
    Label4 = Caption(QStringLiteral("Version de Windows"), 64, 74, 128);
    Panel10 = Field(206, 74, 171);
    Label5 = Caption(QStringLiteral("Répertoire de Windows"), 64, 92, 128);
    Panel9 = Field(206, 92, 171);
    Label6 = Caption(QStringLiteral("Répertoire Système"), 64, 110, 128);
    Panel11 = Field(206, 110, 171);
    Label7 = Caption(QStringLiteral("Résolution horizontale"), 64, 134, 128);
    LabelBorder1 = Field(206, 134, 171);
    Label8 = Caption(QStringLiteral("Résolution verticale"), 64, 152, 128);
    LabelBorder2 = Field(206, 152, 171);
    Label9 = Caption(QStringLiteral("Couleurs"), 64, 170, 128);
    Panel5 = Field(206, 170, 171);
    Label10 = Caption(QStringLiteral("Espace libre"), 64, 194, 128);
    Panel13 = Field(206, 194, 171);
    Label11 = Caption(QStringLiteral("Espace disque total"), 64, 212, 128);
    Panel12 = Field(206, 212, 171);
    Label12 = Caption(QStringLiteral("Processeur"), 64, 236, 89);
    LabelBorder3 = Field(168, 236, 209);
    Label13 = Caption(QStringLiteral("Vitesse du processeur"), 64, 254, 128);
    Panel16 = Field(206, 254, 171);
    Label14 = Caption(QStringLiteral("Support MMX"), 64, 272, 128);
    LabelBorder4 = Field(206, 272, 171);
    Label15 = Caption(QStringLiteral("Mémoire virtuelle"), 64, 296, 128);
    Panel14 = Field(206, 296, 171);
    Label16 = Caption(QStringLiteral("Mémoire physique totale"), 64, 314, 128);
    Panel6 = Field(206, 314, 171);
    Label17 = Caption(QStringLiteral("Mémoire disponible"), 64, 332, 128);
    Panel7 = Field(206, 332, 171);
    Label18 = Caption(QStringLiteral("Mémoire utilisée"), 64, 350, 128);
    Panel8 = Field(206, 350, 171);

    Label19 = Caption(QStringLiteral("Espace disque"), 410, 20, 145);
    Label19->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The numbering runs against the screen order: QProgressBar2, the used share, is on the left,
    // and QProgressBar1, the free share, on the right.
    QProgressBar2 = Gauge(410, Qt::red);
    QProgressBar2->setObjectName(QStringLiteral("QProgressBar2"));
    QProgressBar1 = Gauge(490, Qt::green);
    QProgressBar1->setObjectName(QStringLiteral("QProgressBar1"));
    Label20 = Caption(QStringLiteral("Occupé"), 410, 350, 63);
    Label20->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label21 = Caption(QStringLiteral("Libre"), 490, 350, 63);
    Label21->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    // Out of sight, it holds the focus: no visible control shows a focus
    // mark, and Enter presses a button that does nothing.
    Button3 = new QPushButton(this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(650, 20, 75, 25);
    Button3->setFocus();

    // The drive of the directory the program started in.
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    // The first item added to an empty combo box becomes the current one, which is why
    // FormActivate() can read the drive back with currentText().
    DriveComboBox1->addItem(FFacts->DriveOf(QDir::currentPath()));
    DriveComboBox1->hide();

    PopupMenu1 = new QMenu(this);
    // aboutToShow fires just before the menu would appear, so asking for the menu closes the
    // dialog.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { Guarded([this] { PopupMenu1Popup(); }); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    // Ticks start at creation and not at the first showing. The memory rows have no other source,
    // so they stay blank until the first tick, about a second later.
    Timer1->start();
}

// FFacts is destroyed before the base class deletes the timer and the other children. Ticks are
// delivered by the event loop, so none can come in between.
TConfigureForm::~TConfigureForm() = default;

QLabel *TConfigureForm::Caption(const QString &text, int x, int y, int width)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, width, 13);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

TLabelBorder *TConfigureForm::Field(int x, int y, int width)
{
    // The black text is set on a copy of the field's own palette, so its other colours stay as
    // inherited.
    auto *field = new TLabelBorder(this);
    field->SetShowBorder(false);
    field->setGeometry(x, y, width, 13);
    QPalette colours = field->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    field->setPalette(colours);
    return field;
}

TQProgressBar *TConfigureForm::Gauge(int x, const QColor &finalColor)
{
    auto *gauge = new TQProgressBar(this);
    gauge->setGeometry(x, 48, 63, 297);
    gauge->SetOrientation(Qt::Vertical);
    gauge->SetBarKind(TQBarKind::bkCylinder);
    gauge->SetBarLook(TQBarLook::blGlass);
    gauge->SetRoundCorner(true);
    // Reads the dialog's palette, so the constructor must set that palette before it calls
    // Gauge().
    const QColor face = palette().color(QPalette::Button);
    gauge->SetShapeColor(face);
    gauge->SetBackgroundColor(face);
    gauge->SetBlockSize(15);
    gauge->SetSpaceSize(4);
    gauge->SetShowFullBlock(true);
    gauge->SetShowInactivePos(false);
    // Positions are percentages, as DriveShares() returns them.
    gauge->SetMaximum(100);
    gauge->SetBarColor(Qt::red);
    gauge->SetStartColor(Qt::red);
    gauge->SetFinalColor(finalColor);
    // A starting value only; FormActivate() replaces it at each opening.
    gauge->SetPosition(20);
    return gauge;
}

// Runs again at each opening, so the values are as fresh as the last time the dialog was shown. It
// leaves the memory rows to Timer1Timer().
void TConfigureForm::FormActivate()
{
    TSystemFacts &facts = *FFacts;
    Panel2->setText(QStringLiteral(" ") + facts.UserName());
    Panel3->setText(QStringLiteral(" ") + facts.ComputerName());
    const QString platform = facts.PlatformName();
    // With no platform name, the field keeps whatever text it had.
    if (!platform.isEmpty())
        Panel4->setText(QStringLiteral(" ") + platform);

    // Prefers the parent, so the figures describe the screen the parent window is on; without a
    // parent the dialog itself is used.
    const TScreenFacts screen = facts.Screen(parentWidget() ? parentWidget() : this);
    Panel5->setText(QStringLiteral(" %1 bits").arg(screen.BitsPerPixel));
    LabelBorder1->setText(QStringLiteral("%1 pixels").arg(screen.Width));
    LabelBorder2->setText(QStringLiteral("%1 pixels").arg(screen.Height));

    const QString windowsFolder = facts.WindowsFolder();
    const QString systemFolder = facts.SystemFolder();
    Panel9->setText(QStringLiteral(" ") + windowsFolder);
    Panel11->setText(QStringLiteral(" ") + systemFolder);

    const TOsVersion version = facts.Version();
    Panel10->setText(QStringLiteral(" Version n° %1.%2").arg(version.Major).arg(version.Minor));

    qint64 freeBytes = -1, totalBytes = -1;
    // On failure both values go back to -1, discarding anything the call may have stored in them.
    // The two text fields then show -1, and the same pair goes to DriveShares() below.
    if (!facts.DriveSpace(DriveComboBox1->currentText(), freeBytes, totalBytes))
        freeBytes = totalBytes = -1;
    Panel13->setText(QStringLiteral(" ") + KilobytesText(freeBytes) + QStringLiteral(" kilooctets"));
    Panel12->setText(QStringLiteral(" ") + KilobytesText(totalBytes) + QStringLiteral(" kilooctets"));

    LabelBorder3->setText(facts.ProcessorIdentifier());

    Panel16->setText(QStringLiteral(" ") + SpeedText(facts.CpuSpeed(), QLocale::system()));

    LabelBorder4->setText(facts.Mmx() ? QStringLiteral("Oui") : QStringLiteral("Non"));

    const auto [freeShare, usedShare] = DriveShares(freeBytes, totalBytes);
    QProgressBar1->SetPosition(freeShare);
    QProgressBar2->SetPosition(usedShare);
}

// Total and virtual memory are shown in megabytes, but available memory in kilobytes, where small
// changes from one second to the next remain visible.
void TConfigureForm::Timer1Timer()
{
    const TMemoryStatus memory = FFacts->MemoryStatus();
    const QLocale locale = QLocale::system();
    Panel6->setText(QStringLiteral(" ") + MegabytesText(memory.TotalPhys, locale) + QStringLiteral(" mégaoctets"));
    Panel7->setText(QStringLiteral(" ") + GroupedKilobytesText(memory.AvailPhys, locale) +
                    QStringLiteral(" kilooctets"));
    // Only %1 is a placeholder; the lone % after it is left as the percent sign.
    Panel8->setText(QStringLiteral(" %1 %").arg(memory.MemoryLoad));
    Panel14->setText(QStringLiteral(" ") + MegabytesText(memory.TotalVirtual, locale) +
                     QStringLiteral(" mégaoctets"));
}

void TConfigureForm::Image1Click()
{
    // The qualified name calls QDialog's version directly and bypasses any override of reject(),
    // so closing this way just hides the dialog with the Rejected result.
    QDialog::reject();
}

void TConfigureForm::PopupMenu1Popup()
{
    QDialog::reject();
}

// Qt sends a non-spontaneous show event just before the widget appears, so the values are in place
// for the first painting.
void TConfigureForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per opening: the window system's own show events (a restore
    // after minimising) are not openings.
    if (event->spontaneous())
        return;
    // Repeated at each opening because the focus may have moved to another control while the
    // dialog was last up.
    Button3->setFocus();
    Guarded([this] { FormActivate(); });
}


