#pragma once

#include <QDialog>

class TInternetForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInternetForm(QWidget *parent = nullptr);
};

extern TInternetForm *InternetForm;
