#pragma once

#include <QDialog>

class QPushButton;

// Gives the keyboard focus to the first input below a widget in the order of its layouts (tab bars and buttons
// are not inputs, nor what is hidden or disabled); returns it, or nullptr when there is none.
QWidget* focusFirstInput(QWidget* within);

// A record dialog: its content above a bottom strip with "Ok" and, to its right, "Anuluj". Closing it by the
// window manager counts as "Anuluj". Errors raised by either button are shown and leave the dialog open.
// The keys are a keyboard user's: Enter is "Ok" (a multi-line input keeps its Enter for a new line, and Enter on
// a focused button presses that button), Escape is "Anuluj", and Tab walks the inputs as the layout shows them,
// top to bottom, left to right, then "Ok" and "Anuluj".
class OkCancelDialog : public QDialog
{
    Q_OBJECT
public:
    OkCancelDialog(QWidget* parent, const QString& okName, const QString& cancelName);

    QWidget* content() const { return m_content; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // A button of the dialog's own at the left end of the strip ("Historia zmian").
    void addStripButton(QPushButton* button);
    // A part of the dialog's own below its inputs, above the strip (the documents of a record in a dialog without
    // pages); the dialog grows by its height.
    void addBelowContent(QWidget* part);

    void reject() override;

    // The program's extended features: from the next opening on, the window is titled in words a person reads
    // (titleInWords); off, it keeps the caption it was made with.
    void setTitledInWords(bool on);
    bool isTitledInWords() const { return m_titledInWords; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab: the next or the previous of the inputs and buttons shown, in the order of the layout.
    bool focusNextPrevChild(bool next) override;
    // Opens with the focus in the first input, Tab in the order of the layout (also for inputs added since the
    // last opening), and the title the features ask for.
    void showEvent(QShowEvent* event) override;
    // The title in words for the record being opened; the caption the dialog was made with unless a dialog says
    // better.
    virtual QString titleInWords() const { return m_caption; }
    virtual void ok() = 0;
    virtual void cancel() = 0;
    // Ends the modal run after the work of a button.
    void closeWith(int result) { QDialog::done(result); }

private:
    QWidget* m_content;
    class QHBoxLayout* m_strip;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QString m_caption; // the title it was made with, kept while it is titled in words
    bool m_titledInWords = false;
};
