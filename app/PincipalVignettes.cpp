#include "app/Pincipal.h"

#include "app/Vignettes.h"

void TPrincipalForm::Image17Click() {}
void TPrincipalForm::Image3Click() {}
void TPrincipalForm::SuivantClick() {}
void TPrincipalForm::PrecedentClick() {}
void TPrincipalForm::FreeThumbnails()
{
    for (TThumbnail *thumbnail : Thumbnails)
        delete thumbnail;
    Thumbnails.clear();
}
bool TPrincipalForm::BrowseForFolder(const QString &, QString &, const QRect &) { return false; }
void TPrincipalForm::ScanFolder(const QString &, const QString &) {}
void TPrincipalForm::OpenFolder(const QString &) {}
