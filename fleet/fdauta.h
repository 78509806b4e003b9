#pragma once

#include <QDialog>

class DBGrid;
class QPushButton;
class QTabWidget;
class Tfdb;

// The vehicle card: edits the current row of the vehicle register in place; "Ok" stores it, "Anuluj" drops it.
class Tdauta : public QDialog
{
    Q_OBJECT
public:
    explicit Tdauta(Tfdb& fdb, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QPushButton* AdvGlowButton25; // "Ok"
    QPushButton* AdvGlowButton26; // "Anuluj"
    DBGrid* ocList;
    DBGrid* acList;
    DBGrid* nwList;
    DBGrid* winetaList;

    void AdvGlowButton25Click();
    void AdvGlowButton26Click();

    void reject() override; // the window manager's close: as "Anuluj"

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override; // the focus goes to the first input of the page shown

private:
    Tfdb& m_fdb;
};
