/*
 * Shows the state of one download and turns button presses into signals; it moves no data itself.
 * Whoever runs the transfer calls start, then progress as often as there is news, then finish, and
 * listens for cancelRequested, openFileRequested and openFolderRequested. The flag set by finish
 * decides what the cancel button does, and a second flag keeps the cancel signal to a single
 * emission. Closing the dialog deletes it.
 */
#include "downloaddialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
QLabel* valueLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(260);
    return l;
}
} // namespace

DownloadDialog::DownloadDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WebCopyDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    // A caller that may still report progress after the user closed the dialog has to hold it by a
    // guarded pointer such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Pobieranie ..."));

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    fileLabel = valueLabel(this);
    progressLabel = valueLabel(this);
    rateLabel = valueLabel(this);
    remainingLabel = valueLabel(this);
    elapsedLabel = valueLabel(this);
    form->addRow(QStringLiteral("Plik :"), fileLabel);
    form->addRow(QStringLiteral("Postęp :"), progressLabel);
    form->addRow(QStringLiteral("Szybkość :"), rateLabel);
    form->addRow(QStringLiteral("Czas do końca :"), remainingLabel);
    form->addRow(QStringLiteral("Czas  :"), elapsedLabel);
    // Needs the rows in place: each value takes the caption of its own form row as accessible
    // name, so a screen reader says what the number means.
    for (QLabel* value : {fileLabel, progressLabel, rateLabel, remainingLabel, elapsedLabel})
        value->setAccessibleName(static_cast<QLabel*>(form->labelForField(value))->text());
    column->addLayout(form);
    bar = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator, until progress learns a total or finish
    // sets a real range.
    bar->setRange(0, 0);
    bar->setAccessibleName(QStringLiteral("Postęp pobierania"));
    column->addWidget(bar);
    reasonLabel = new QLabel(this);
    reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    reasonLabel->setWordWrap(true);
    reasonLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    reasonLabel->setAccessibleName(QStringLiteral("Przyczyna"));
    reasonLabel->setStyleSheet(QStringLiteral("color: #a00000;"));
    reasonLabel->hide();
    column->addWidget(reasonLabel);

    auto* buttons = new QHBoxLayout;
    openFileButton = new QPushButton(QStringLiteral("Otwórz plik"), this);
    openFolderButton = new QPushButton(QStringLiteral("Otwórz folder"), this);
    cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
    openFileButton->setEnabled(false);
    openFolderButton->setEnabled(false);
    buttons->addWidget(openFileButton);
    buttons->addWidget(openFolderButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    column->addLayout(buttons);

    connect(cancelButton, &QPushButton::clicked, this, [this] {
        // The flag is read at the click, so one connection serves both roles. Before the end the
        // button only asks for the cancel and leaves the dialog open, waiting for finish.
        if (m_finished)
            close();
        else
            requestCancel();
    });
    connect(openFileButton, &QPushButton::clicked, this, [this] {
        // Emitted before close(), so directly connected receivers run while the dialog is still
        // there.
        emit openFileRequested();
        close();
    });
    connect(openFolderButton, &QPushButton::clicked, this, [this] {
        emit openFolderRequested();
        close();
    });
}

void DownloadDialog::requestCancel()
{
    // The button and reject() both lead here, so closing the dialog after "Anuluj" sends no second
    // signal, and closing it after finish sends none at all.
    if (m_finished || m_cancelRequested)
        return;
    m_cancelRequested = true;
    emit cancelRequested();
}

void DownloadDialog::reject()
{
    // A transfer left running behind a closed dialog would hold up every later download. The window's close
    // button comes here too, through QDialog::closeEvent.
    requestCancel();
    QDialog::reject();
}

QString DownloadDialog::sizeText(qint64 bytes)
{
    const QLocale pl(QLocale::Polish);
    // 1023 gives "1023 B", 1536 gives "1,5 KB" and 1572864 gives "1,5 MB"; MB is the largest unit.
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return pl.toString(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return pl.toString(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString DownloadDialog::timeText(qint64 seconds)
{
    // 59 gives "59 sek" and 125 gives "2 min 5 sek". There are no hours: 3725 gives "62 min 5
    // sek".
    if (seconds < 60)
        return QStringLiteral("%1 sek").arg(seconds);
    return QStringLiteral("%1 min %2 sek").arg(seconds / 60).arg(seconds % 60);
}

void DownloadDialog::start(const QString& fileName)
{
    fileLabel->setText(fileName);
    progressLabel->setText(sizeText(0));
    show();
    raise();
}

void DownloadDialog::progress(qint64 done, qint64 total, double bytesPerSecond, qint64 elapsedMs)
{
    // A total of 0 or less means the size is unknown. The division drops the fraction, so 2 of 3
    // bytes is 66% and 100% appears only once done reaches total.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    setWindowTitle(total > 0 ? QStringLiteral("Pobieranie %1% Zakończono").arg(percent) : QStringLiteral("Pobieranie"));
    progressLabel->setText(total > 0 ? QStringLiteral("%1 z %2").arg(sizeText(done), sizeText(total)) : sizeText(done));
    rateLabel->setText(sizeText(static_cast<qint64>(bytesPerSecond)) + QStringLiteral("/s"));
    elapsedLabel->setText(timeText(elapsedMs / 1000));
    // Without a total the bar stays as it is and no remaining time is worked out.
    if (total > 0) {
        bar->setRange(0, 100);
        bar->setValue(percent);
        // With 6 MB left at 2 MB/s this shows "3 sek"; a rate of 0 blanks the field instead of
        // dividing by it.
        remainingLabel->setText(
            bytesPerSecond > 0 ? timeText(static_cast<qint64>(double(total - done) / bytesPerSecond)) : QString());
    }
}

void DownloadDialog::finish(bool ok, const QString& reason)
{
    m_finished = true;
    cancelButton->setText(QStringLiteral("Zamknij"));
    openFileButton->setEnabled(ok);
    openFolderButton->setEnabled(ok);
    if (ok) {
        setWindowTitle(QStringLiteral("Pobieranie 100% Zakończono"));
        // Set here too, because a transfer of unknown size leaves the bar busy up to this point.
        bar->setRange(0, 100);
        bar->setValue(100);
        remainingLabel->setText(timeText(0));
    } else {
        setWindowTitle(QStringLiteral("Pobieranie nieudane"));
        // Ends the busy animation of a transfer that failed before its size was known.
        bar->setRange(0, 100);
        reasonLabel->setText(reason);
        reasonLabel->setVisible(!reason.isEmpty());
    }
}
