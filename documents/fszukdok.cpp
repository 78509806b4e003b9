/*
 * Builds a small dialog with one phrase field and one "Ok". It does no searching itself: "Ok" only
 * accepts the dialog, and the phrase stays in Edit1. The Tfdb reference passed to the constructor
 * is not used.
 */
#include "fszukdok.h"

#include "appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

Tszukdok::Tszukdok(Tfdb&, QWidget* parent) : QDialog(parent)
{
    setUpDialogFrame(this, QStringLiteral("szukdok"), QStringLiteral("Szukaj"), 407, 193);
    // Qt takes opacity as a fraction from 0 to 1; 235 of 255 is about 0.92, so the window is
    // slightly see-through.
    setWindowOpacity(235.0 / 255.0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget(PageControl1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(20, 16, 20, 8);
    Label1 = new QLabel(QStringLiteral("Wpisz szukana frazę"), page);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(361);
    Label1->setBuddy(Edit1);
    // Taken from the label, so that a screen reader announces the same words that are shown.
    Edit1->setAccessibleName(Label1->text());
    pageLayout->addWidget(Label1);
    pageLayout->addWidget(Edit1);
    pageLayout->addStretch(1);
    PageControl1->addTab(page, QStringLiteral("Wyszukiwarka dokumentów"));
    column->addWidget(PageControl1, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(64);
    auto* bottom = new QHBoxLayout(Panel1);
    // The stretch comes before the button and so pushes it to the right edge.
    bottom->addStretch(1);
    AdvGlowButton2 = new QPushButton(QStringLiteral("Ok"), Panel1);
    AdvGlowButton2->setObjectName(QStringLiteral("AdvGlowButton2"));
    AdvGlowButton2->setDefault(true); // Enter confirms
    AdvGlowButton2->setMinimumSize(100, 32);
    bottom->addWidget(AdvGlowButton2);
    column->addWidget(Panel1);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &QDialog::accept);
}

// Switching off restores the title the constructor gave, so this may be called again before each
// showing.
void Tszukdok::setTitledInWords(bool on)
{
    setWindowTitle(on ? QStringLiteral("Szukaj dokumentu") : QStringLiteral("Szukaj"));
}

// Focus is set at every showing, not just the first, so a reused dialog is ready for typing; a
// phrase left from before is not cleared.
void Tszukdok::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Edit1->setFocus();
}
