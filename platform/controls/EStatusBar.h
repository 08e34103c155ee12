// Status bar with a date section at the left, a time section at the right and
// the main text between them.
#pragma once

#include <QWidget>

class QLabel;

class TEStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TEStatusBar(QWidget *parent = nullptr);

    QString SimpleText() const;
    void SetSimpleText(const QString &text);

private:
    QLabel *FText = nullptr;
};
