/*
 * Shows an update run as a dialog with one current step. Showing the dialog queues start(), which
 * asks WebUpdate to check; the answer reaches onChecked(), which ends the run, waits for the
 * licence or goes on to startDownload(). WebUpdate then reports through its progress and installed
 * signals, and the latter leads to Done or Failed. setStep() holds the rules for which buttons and
 * bars a step shows, so the handlers set their texts and then change the step.
 */
#include "updatewizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

// Only builds and connects the widgets; nothing is asked of the network here. The connections are
// made before the first setStep().
UpdateWizard::UpdateWizard(WebUpdate& update, QWidget* parent) : QDialog(parent), m_update(update)
{
    setObjectName(QStringLiteral("WebUpdateWizard1"));
    setWindowTitle(QStringLiteral("Aktualizator"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    font.setBold(true);
    setFont(font);
    resize(520, 360);

    auto* column = new QVBoxLayout(this);
    title = new QLabel(QStringLiteral("Naciśnij START aby sprawdzić dostępność uaktualnień"), this);
    title->setWordWrap(true);
    message = new QLabel(this);
    message->setWordWrap(true);
    details = new QPlainTextEdit(this);
    details->setReadOnly(true);
    details->setAccessibleName(QStringLiteral("Co nowego?"));
    details->hide();
    accept = new QRadioButton(QStringLiteral("Akceptujê licencjê"), this);
    refuse = new QRadioButton(QStringLiteral("Nie akceptujê licencji"), this);
    // Refusal is the starting choice, so the licence has to be accepted by hand. The two radio
    // buttons share a parent and therefore exclude each other.
    refuse->setChecked(true);
    accept->hide();
    refuse->hide();
    fileLabel = new QLabel(QStringLiteral("Postęp  pliku"), this);
    fileProgress = new QProgressBar(this);
    totalLabel = new QLabel(QStringLiteral("Łączny postęp"), this);
    totalProgress = new QProgressBar(this);
    fileLabel->setBuddy(fileProgress);
    totalLabel->setBuddy(totalProgress);
    fileProgress->setAccessibleName(fileLabel->text());
    totalProgress->setAccessibleName(totalLabel->text());
    for (QWidget* w : std::initializer_list<QWidget*>{fileLabel, fileProgress, totalLabel, totalProgress})
        w->hide();
    column->addWidget(title);
    column->addWidget(message);
    // The only item with a stretch factor above zero, so it takes the spare height when it is
    // shown.
    column->addWidget(details, 1);
    column->addWidget(accept);
    column->addWidget(refuse);
    column->addWidget(fileLabel);
    column->addWidget(fileProgress);
    column->addWidget(totalLabel);
    column->addWidget(totalProgress);
    column->addStretch(0);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Makes a button that stays hidden until setStep() shows it. With autoDefault off, Enter does
    // not press it. The text goes through fromUtf8() because labels such as "Wyjście" are not
    // plain ASCII.
    auto button = [&](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        b->hide();
        return b;
    };
    startButton = button("Start");
    nextButton = button("Dalej");
    getButton = button("Pobierz");
    cancelButton = button("Anuluj");
    exitButton = button("Wyjście");
    restartButton = button("Zakończ");
    column->addLayout(buttons);

    connect(startButton, &QPushButton::clicked, this, &UpdateWizard::start);
    connect(getButton, &QPushButton::clicked, this, &UpdateWizard::startDownload);
    connect(nextButton, &QPushButton::clicked, this, [this] {
        if (accept->isChecked())
            startDownload();
    });
    // Going back to refusal toggles accept off, which disables the button again.
    connect(accept, &QRadioButton::toggled, nextButton, &QPushButton::setEnabled);
    // The step is read only after cancel() returns, because the abort may by then have brought the
    // installed signal and set Failed; in that case the dialog closes here. While the step is
    // still Downloading it stays open and waits for that signal.
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        m_update.cancel();
        if (m_step != Step::Downloading)
            reject();
    });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(restartButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_update, &WebUpdate::checked, this, &UpdateWizard::onChecked);
    connect(&m_update, &WebUpdate::progress, this,
            [this](const QString& file, qint64 fileDone, qint64 fileTotal, qint64 totalDone, qint64 total) {
                message->setText(QStringLiteral("Pobieranie plików: %1").arg(file));
                // The bars keep their default range of 0 to 100: 150 of 600 bytes gives 25. An
                // empty file has no total to divide by and counts as complete. UpdateList::parse()
                // caps the sum of sizes at 2^50, so the product with 100 fits a qint64.
                fileProgress->setValue(fileTotal > 0 ? int(fileDone * 100 / fileTotal) : 100);
                totalProgress->setValue(total > 0 ? int(totalDone * 100 / total) : 100);
            });
    // On failure detail is the reason to show; on success it is the version and is not used. A
    // warning still means that the files are in place, so it ends in Done as well.
    connect(&m_update, &WebUpdate::installed, this, [this](bool ok, const QString& detail, const QString& warning) {
        if (ok) {
            const QString done = QStringLiteral("Naciśnij zakończ");
            title->setText(warning.isEmpty() ? QStringLiteral("Aktualizacja zakończona!")
                                             : QStringLiteral("Aktualizacja zakończona z ostrzeżeniem"));
            message->setText(warning.isEmpty() ? done : warning + QStringLiteral("\n\n") + done);
            fileProgress->setValue(100);
            totalProgress->setValue(100);
            setStep(Step::Done);
        } else {
            title->setText(QStringLiteral("Nie udało sie pobrać aktualizacji"));
            message->setText(detail);
            setStep(Step::Failed);
        }
    });
    setStep(Step::Welcome);
}

// Visibility is worked out afresh from the step alone, so it does not matter which step came
// before. The details box is not handled here: onChecked() shows it and it stays.
void UpdateWizard::setStep(Step step)
{
    m_step = step;
    startButton->setVisible(step == Step::Welcome);
    nextButton->setVisible(step == Step::License);
    nextButton->setEnabled(accept->isChecked());
    accept->setVisible(step == Step::License);
    refuse->setVisible(step == Step::License);
    cancelButton->setVisible(step == Step::Checking || step == Step::License || step == Step::Downloading);
    exitButton->setVisible(step == Step::Failed || step == Step::NothingNew || step == Step::Welcome);
    restartButton->setVisible(step == Step::Done);
    // The full bars remain after a success but disappear on a failure.
    const bool downloading = step == Step::Downloading || step == Step::Done;
    for (QWidget* w : std::initializer_list<QWidget*>{fileLabel, fileProgress, totalLabel, totalProgress})
        w->setVisible(downloading);
    // Sent last, so that a listener finds m_step and the widgets already in the new state.
    emit stepChanged(step);
}

// The zero timer lets the show event finish first and runs the check from the event loop.
void UpdateWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started) // starts checking as soon as it is on the screen
        QTimer::singleShot(0, this, &UpdateWizard::start);
}

void UpdateWizard::start()
{
    // Both the timer and the Start button lead here, and whichever comes second must not send
    // another request.
    if (m_started)
        return;
    m_started = true;
    title->setText(QStringLiteral("Aktualna wersja: %1").arg(m_update.installedVersion()));
    message->setText(QStringLiteral("Sprawdzanie dostępności uaktualnień..."));
    setStep(Step::Checking);
    m_update.check();
}

// Each result but NewVersion ends the run inside the switch; NewVersion breaks out and continues
// below.
void UpdateWizard::onChecked(WebUpdate::Check result, const QString& detail)
{
    switch (result) {
    case WebUpdate::Check::CannotConnect:
        title->setText(QStringLiteral("Brak połączenia z serwerem"));
        // What to do first; the network layer's own words (often English) follow as a detail.
        message->setText(QStringLiteral("Sprawdź połączenie z Internetem i spróbuj ponownie później.") +
                         (detail.isEmpty() ? QString() : QStringLiteral("\n\nSzczegóły: ") + detail));
        setStep(Step::Failed);
        return;
    // Here detail is an HTTP status, or the version of a list without files, and is not shown.
    case WebUpdate::Check::NoUpdateOnServer:
        title->setText(QStringLiteral("brak aktualizacji na serwerze!"));
        message->setText(QStringLiteral("Nie odnaleziono plików na serwerze"));
        setStep(Step::Failed);
        return;
    case WebUpdate::Check::Refused:
        title->setText(QStringLiteral("Nie udało sie pobrać aktualizacji"));
        message->setText(detail);
        setStep(Step::Failed);
        return;
    case WebUpdate::Check::NoNewVersion:
        title->setText(QStringLiteral("Nie znaleziono nowszej wersji"));
        message->setText(QStringLiteral("Aktualna wersja: %1").arg(m_update.installedVersion()));
        setStep(Step::NothingNew);
        return;
    case WebUpdate::Check::NewVersion:
        break;
    }
    const UpdateList& list = m_update.list();
    title->setText(QStringLiteral("Znaleziono nową wersję"));
    message->setText(QStringLiteral("Dostępna jest nowsza wersja\nAktualna wersja: %1\nNowa wersja: %2")
                         .arg(m_update.installedVersion(), list.version));
    details->setPlainText(QStringLiteral("Co nowego?\n") + list.whatsNew);
    details->show();
    // The licence replaces the news in the same box, and the run pauses until the user accepts and
    // goes on. Without a licence the download starts at once, with no question asked.
    if (!list.license.isEmpty()) {
        details->setPlainText(QStringLiteral("Licencja\n") + list.license);
        setStep(Step::License); // the one step that waits for the user
        return;
    }
    startDownload();
}

void UpdateWizard::startDownload()
{
    title->setText(QStringLiteral("Pobieranie plików"));
    // Has to come before download(): if the staging folder cannot be created, download() emits
    // installed(false) before it returns, and a later change to Downloading would overwrite
    // Failed.
    setStep(Step::Downloading);
    m_update.download();
}
