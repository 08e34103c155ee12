#pragma once

#include <QDialog>

class TCommandForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCommandForm(QWidget *parent = nullptr);
};

extern TCommandForm *CommandForm;
