#include "platform/controls/EStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

TEStatusBar::TEStatusBar(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FText = new QLabel(QStringLiteral(" "), this);
    FText->setAlignment(Qt::AlignCenter);
    layout->addWidget(FText);
    setFocusPolicy(Qt::StrongFocus);
}

QString TEStatusBar::SimpleText() const
{
    return FText->text();
}

void TEStatusBar::SetSimpleText(const QString &text)
{
    FText->setText(text);
}
