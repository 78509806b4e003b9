#pragma once

#include "okcanceldialog.h"

class DBGrid;
class QPushButton;
class QTabWidget;
class Tfdb;
class Tzatrud;

// The personnel-file dialog: personal data, employment history, education, military status, others.
class Takta : public OkCancelDialog
{
    Q_OBJECT
public:
    Takta(Tfdb& fdb, QWidget* parent = nullptr);
    void setEmploymentDialog(Tzatrud* zatrud) { m_zatrud = zatrud; }

    QTabWidget* PageControl1;
    QTabWidget* educationPages;
    DBGrid* historyGrid;
    QPushButton* AdvGlowButton15; // "Dodaj " employment
    QPushButton* AdvGlowButton17; // "Edytuj"
    QPushButton* AdvGlowButton16; // "Usuń "

    // Narrows the employment history to the file whose identifier is current.
    void filterHistoryToCurrentFile();
    // Opens the dialog on "Dane podstawowe".
    int showOnFirstPage();

    void AdvGlowButton2Click(); // Ok
    void AdvGlowButton1Click(); // Anuluj
    void AdvGlowButton15Click();
    void AdvGlowButton17Click();
    void AdvGlowButton16Click();

protected:
    void ok() override { AdvGlowButton2Click(); }
    void cancel() override { AdvGlowButton1Click(); }

private:
    Tfdb& m_fdb;
    Tzatrud* m_zatrud = nullptr;
};
