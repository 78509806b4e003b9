#pragma once

#include <QDialog>

class QPushButton;

// Gives the keyboard focus to the first input in the focus order below a widget (tab bars and buttons are not
// inputs); returns it, or nullptr when there is none.
QWidget* focusFirstInput(QWidget* within);

// A record dialog: its content above a bottom strip with "Ok" and, to its right, "Anuluj". Closing it by the
// window manager counts as "Anuluj". Errors raised by either button are shown and leave the dialog open.
class OkCancelDialog : public QDialog
{
    Q_OBJECT
public:
    OkCancelDialog(QWidget* parent, const QString& okName, const QString& cancelName);

    QWidget* content() const { return m_content; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void reject() override;

    // Neither button is the default or the cancel button: Enter and Escape do nothing of their own.
    void setKeysInert(bool inert) { m_keysInert = inert; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Opens with the focus in the first input and the two buttons last in the focus order, so typing goes into
    // the record and a space never presses "Ok".
    void showEvent(QShowEvent* event) override;
    virtual void ok() = 0;
    virtual void cancel() = 0;
    // Ends the modal run after the work of a button.
    void closeWith(int result) { QDialog::done(result); }

private:
    QWidget* m_content;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_keysInert = false;
    bool m_buttonsOrdered = false;
};
