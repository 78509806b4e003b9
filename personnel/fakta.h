#pragma once

#include "checkedinput.h"
#include "firstuse.h"
#include "okcanceldialog.h"

#include <QDate>

#include <memory>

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
    void setEmploymentDialog(FirstUse<Tzatrud> zatrud) { m_zatrud = std::move(zatrud); }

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

    // The features beyond the edition's window: PESEL (also against the birth date), NIP and the identity card
    // checked as they are typed, and "Ok" asking before it stores a failing one.
    void setIdentifierChecks(bool on);
    InputChecks* identifierChecks() const { return m_checks.get(); }
    // The features beyond the edition's window: the page "Badania i uprawnienia" with the dates the person's
    // medical examination, health-and-safety training, driving licence and driver's qualification card are valid
    // until, which "Terminy" lists.
    void setDeadlinePage(bool on);
    QWidget* deadlinePage = nullptr;
    // The features beyond the edition's window: the page "Przechowywanie" with the employee the file is of (by key),
    // the first day of employment, the day it ended and the day of ZUS's report, the date the file is kept to, and
    // the information of art. 94⁶ k.p. printed to PDF.
    void setRetentionPage(bool on);
    QWidget* retentionPage = nullptr;
    class QComboBox* employeeChoice = nullptr;
    class QLabel* keptUntilLabel = nullptr;
    QPushButton* noticeButton = nullptr;
    // What the page computes for the current file.
    struct Keeping {
        QDate ended, keptUntil, pickUp;
        QString rule;
    };
    Keeping keeping() const;
    void noticeClick();
    // The features beyond the edition's window: "Czas nauki według programu (lata)" on the page "Wykształcenie",
    // which a basic or secondary vocational school counts for the leave instead of the most the Code allows.
    void setLeaveFields(bool on);
    // The features beyond the edition's window: "Kto przeglądał", who opened the person's personnel data, for a
    // login on a server the administrator lets read the access log.
    void setAccessLog(bool on);
    QPushButton* accessButton = nullptr;
    // Shows who opened the current file's person's data; the window is returned once closed.
    void showAccessLog();
    class DBEdit* editCzasNauki = nullptr;

    void AdvGlowButton2Click(); // Ok
    void AdvGlowButton1Click(); // Anuluj
    void AdvGlowButton15Click();
    void AdvGlowButton17Click();
    void AdvGlowButton16Click();

protected:
    void showEvent(QShowEvent* event) override;
    // "Akta osobowe – " and the person's name.
    QString titleInWords() const override;
    void ok() override { AdvGlowButton2Click(); }
    void cancel() override { AdvGlowButton1Click(); }

private:
    void showKeeping();
    void fillEmployees();
    Tfdb& m_fdb;
    FirstUse<Tzatrud> m_zatrud;
    std::unique_ptr<InputChecks> m_checks;
    class QLabel* m_programmeCaption = nullptr;
    bool m_accessLog = false;
};
