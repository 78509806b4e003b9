/*
 * Declares a modal dialog that follows a WebUpdate through check, licence, download and
 * installation and announces its steps through stepChanged.
 */
#pragma once

#include "webupdate.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The update wizard "Aktualizator": starts checking as soon as it shows and moves on by itself.
class UpdateWizard : public QDialog
{
    Q_OBJECT
public:
    // License is entered only when the list carries a licence text.
    enum class Step { Welcome, Checking, License, Downloading, Done, Failed, NothingNew };

    UpdateWizard(WebUpdate& update, QWidget* parent = nullptr);
    Step step() const { return m_step; }

    // The widgets are children of the dialog, so Qt deletes them with it.
    QLabel* title;
    QLabel* message;
    QPlainTextEdit* details;
    QLabel* fileLabel;
    QProgressBar* fileProgress;
    QLabel* totalLabel;
    QProgressBar* totalProgress;
    QRadioButton* accept;
    QRadioButton* refuse;
    QPushButton* startButton;
    QPushButton* nextButton;
    QPushButton* getButton;
    QPushButton* cancelButton;
    QPushButton* exitButton;
    QPushButton* restartButton;

signals:
    void stepChanged(UpdateWizard::Step step);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setStep(Step step);
    void start();
    void onChecked(WebUpdate::Check result, const QString& detail);
    void startDownload();

    // Not owned; it has to outlive the dialog.
    WebUpdate& m_update;
    Step m_step = Step::Welcome;
    // Never cleared, so showing the dialog again starts no second check.
    bool m_started = false;
};
