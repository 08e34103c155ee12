#pragma once

#include <QDialog>

class TConfigureForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfigureForm(QWidget *parent = nullptr);
};

extern TConfigureForm *ConfigureForm;
