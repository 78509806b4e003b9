#pragma once

#include <QDialog>

class QPushButton;
class QTabWidget;
class QTextBrowser;
class Shell;

// Instructions for filing the declaration forms electronically: three pages chosen by three page buttons.
class Tinstr : public QDialog
{
    Q_OBJECT
public:
    Tinstr(Shell& shell, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QPushButton* AdvGlowButton3; // the application page
    QPushButton* AdvGlowButton1; // interactive forms
    QPushButton* AdvGlowButton4; // the plug-in
    QTextBrowser* HTMLaplik;
    QTextBrowser* HTMlform;
    QTextBrowser* HTMLwtyczka;
    QPushButton* AdvGlowButton2; // "Ok"

    // "Pomoc": always starts on the application page.
    void showHelp();
    void showPage(QPushButton* button);
    // Opens a link of a page in the desktop's browser; only web and e-mail addresses are followed.
    void followLink(const QUrl& url);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Shell& m_shell;
};
