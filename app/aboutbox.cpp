/*
 * Collects what "O programie" shows and lays it out in a dialog. programLibraries() and
 * registersPlace() produce plain values that the caller puts into AboutFacts; the constructor then
 * copies these into labels and a table and keeps no reference to them. The box therefore shows the
 * state at the moment it was made, and a later change of server or folder needs a new box.
 */
#include "aboutbox.h"

#include "appearance.h"
#include "serversettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
// The versions these headers name are those the program was built with; Debian keeps them to their releases.
#include <libical/ical.h>
#include <sodium/version.h>
#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zipconf.h>

// Qt and SQLite are asked for their version at run time, so an updated shared library shows its
// own number; the macros below are fixed when this file is compiled. The empty version of libpq is
// deliberate input for AboutBox, which shows a dash and a tooltip for it.
QList<AboutFacts::Library> programLibraries()
{
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL 3.0")},
        {QStringLiteral("Qt WebEngine (Chromium)"), QString::fromLatin1(qVersion()),
         QStringLiteral("LGPL 3.0; Chromium: BSD i inne licencje otwarte")},
        {QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion()), QStringLiteral("domena publiczna")},
        {QStringLiteral("libpq (PostgreSQL)"), QString(), QStringLiteral("licencja PostgreSQL")},
        {QStringLiteral("libsodium"), QStringLiteral(SODIUM_VERSION_STRING), QStringLiteral("ISC")},
        {QStringLiteral("libzip"), QStringLiteral(LIBZIP_VERSION), QStringLiteral("BSD (3 klauzule)")},
        {QStringLiteral("libxlsxwriter"), QStringLiteral(LXW_VERSION), QStringLiteral("BSD (2 klauzule)")},
        {QStringLiteral("libical"), QStringLiteral(ICAL_VERSION), QStringLiteral("LGPL 2.1 lub MPL 2.0")},
    };
}

namespace
{

// Trimmed before shown() gets it, so a value of nothing but blanks arrives there as an empty
// string.
QString param(const QStringList& params, const char* key)
{
    return ServerSettings::shown(ServerSettings::value(params, QLatin1String(key)).trimmed());
}

QLabel* selectable(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    // Folder, server and user names come from outside the program; with the default automatic
    // format a name that looks like markup would be rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The parameters are not looked at unless onServer is set, so a caller without a server may pass
// an empty list.
QString registersPlace(bool onServer, const QStringList& serverParams)
{
    if (!onServer)
        return QStringLiteral("w plikach SQLite w folderze danych (halvik.db, rendo.db, auta.db)");
    // A service name takes precedence: once it is set, server, port, database and user in the same
    // parameters are left out of the text.
    const QString service = param(serverParams, "Service");
    if (!service.isEmpty())
        return QStringLiteral("na serwerze PostgreSQL, usługa „%1” (plik usług biblioteki libpq); katalogi dokumentów "
                              "i deklaracji w plikach w folderze danych")
            .arg(service);
    const QString host = param(serverParams, "Server"), port = param(serverParams, "Port"),
                  user = param(serverParams, "User_Name");
    // An empty server or port falls back to localhost and 5432: port 5433 with database "biuro"
    // and no server reads "localhost:5433, baza „biuro”". The three values go into one arg() call,
    // which replaces in a single pass, so a "%2" inside a value is not filled in again.
    QString place = QStringLiteral("na serwerze PostgreSQL %1:%2, baza „%3”")
                        .arg(host.isEmpty() ? QStringLiteral("localhost") : host,
                             port.isEmpty() ? QStringLiteral("5432") : port, param(serverParams, "Database"));
    if (!user.isEmpty())
        place += QStringLiteral(", użytkownik „%1”").arg(user);
    return place + QStringLiteral("; katalogi dokumentów i deklaracji w plikach w folderze danych");
}

AboutBox::AboutBox(const AboutFacts& facts, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("O programie"));
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(facts.edition, this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);

    auto* form = new QFormLayout;
    // Returns the value label so that the members below can keep it. The accessible name and the
    // buddy tie the value to its caption for a screen reader, as the two are separate widgets.
    const auto row = [&](const QString& caption, const QString& text) {
        QLabel* value = selectable(text, this);
        value->setAccessibleName(caption);
        auto* label = new QLabel(caption + QLatin1Char(':'), this);
        label->setBuddy(value);
        form->addRow(label, value);
        return value;
    };
    editionLabel = row(QStringLiteral("Wydanie"), facts.edition);
    versionLabel = row(QStringLiteral("Wersja"), facts.version);
    folderLabel = row(QStringLiteral("Folder danych"), facts.dataFolder);
    registersLabel = row(QStringLiteral("Rejestry"), facts.registers);
    column->addLayout(form);

    auto* caption = new QLabel(QStringLiteral("Biblioteki:"), this);
    column->addWidget(caption);
    // The row and column counts are set here, because setItem() needs existing cells; the table
    // owns the items it is given.
    librariesTable = new QTableWidget(static_cast<int>(facts.libraries.size()), 3, this);
    librariesTable->setObjectName(QStringLiteral("librariesTable"));
    librariesTable->setAccessibleName(QStringLiteral("Biblioteki"));
    caption->setBuddy(librariesTable);
    librariesTable->setHorizontalHeaderLabels(
        {QStringLiteral("Biblioteka"), QStringLiteral("Wersja"), QStringLiteral("Licencja")});
    librariesTable->verticalHeader()->hide();
    librariesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    librariesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < facts.libraries.size(); ++r) {
        const AboutFacts::Library& library = facts.libraries[r];
        const QString version = library.version.isEmpty() ? QStringLiteral("—") : library.version;
        const QString cells[] = {library.name, version, library.licence};
        for (int c = 0; c < 3; ++c)
            librariesTable->setItem(r, c, new QTableWidgetItem(cells[c]));
        // Tests the library's own version, not the local one, which already holds the dash by now.
        if (library.version.isEmpty())
            librariesTable->item(r, 1)->setToolTip(QStringLiteral("wczytywana przy pierwszym połączeniu z serwerem"));
    }
    librariesTable->setFocusPolicy(Qt::TabFocus);
    // Wrapping works together with the header modes below: the licence column takes the width the
    // other two leave, and each row grows to the height of its wrapped text.
    librariesTable->setWordWrap(true);
    QHeaderView* header = librariesTable->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    librariesTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(librariesTable, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("AboutClose"));
    // Set by hand, since the standard button's own text would depend on a Qt translation being
    // loaded.
    close->setText(QStringLiteral("Zamknij"));
    close->setAccessibleName(QStringLiteral("Zamknij"));
    // The Close button has the reject role, so its click arrives as rejected() and not as
    // accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(620, 480);
}
