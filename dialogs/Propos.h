#pragma once

#include <QDialog>

class TProposForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProposForm(QWidget *parent = nullptr);
};

extern TProposForm *ProposForm;
