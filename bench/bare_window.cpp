// The floor of the start-up benchmark: a plain toolkit main window of the
// program's size, with a menu bar of five text menus, a label and a status
// bar, linked to the widgets library alone. It shows what the toolkit itself
// takes to bring such a window to the screen (bench/startup.sh).
//
//   bench_bare_window
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char *title : {"Fichier", "Transition", "Couleurs", "Diaporama", "Aide"}) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QStringLiteral("Ouvrir"));
        menu->addAction(QStringLiteral("Fermer"));
    }
    auto *label = new QLabel(QStringLiteral("Vignettes"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(1008, 706);
    window.setCentralWidget(label);
    window.statusBar()->showMessage(QStringLiteral(" "));
    window.show();
    return app.exec();
}
