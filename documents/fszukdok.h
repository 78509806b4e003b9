#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Tfdb;

// The document search dialog: one phrase, one "Ok"; the search runs whenever it closes.
class Tszukdok : public QDialog
{
    Q_OBJECT
public:
    explicit Tszukdok(Tfdb& fdb, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QWidget* Panel1;
    QPushButton* AdvGlowButton2;

    // The program's extended features: titled "Szukaj dokumentu" rather than "Szukaj".
    void setTitledInWords(bool on);

protected:
    void showEvent(QShowEvent* event) override;
};
