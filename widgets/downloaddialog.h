#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress dialog of a download: file, progress, rate and times, and at the end the ways to open the file.
class DownloadDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DownloadDialog(QWidget* owner);

    void start(const QString& fileName);
    void progress(qint64 done, qint64 total, double bytesPerSecond, qint64 elapsedMs);
    // Turns "Anuluj" into "Zamknij"; the open buttons work unless the transfer failed or was cancelled, in
    // which case the reason is shown.
    void finish(bool ok, const QString& reason = {});

    QLabel* fileLabel;
    QLabel* progressLabel;
    QLabel* rateLabel;
    QLabel* remainingLabel;
    QLabel* elapsedLabel;
    QProgressBar* bar;
    QLabel* reasonLabel; // why the transfer failed; hidden until then
    QPushButton* cancelButton;
    QPushButton* openFileButton;
    QPushButton* openFolderButton;

    static QString sizeText(qint64 bytes);
    static QString timeText(qint64 seconds);

    // Escape and the window's close button: while the transfer runs they cancel it, as "Anuluj" does, and
    // close the dialog; after it ended they close it, as "Zamknij" does.
    void reject() override;

signals:
    void cancelRequested();
    void openFileRequested();
    void openFolderRequested();

private:
    void requestCancel();

    bool m_finished = false;
    bool m_cancelRequested = false;
};
