/*
 * Writes the two inputs of the start-up benchmark: an SQLite catalogue of document names with
 * their folder paths, and a text file with a category tree indented by tabs. The two writers share
 * no state and can be called in either order. Each replaces what its file held before. Nothing
 * depends on the clock or on chance: the catalogue comes from a fixed seed, the tree from the line
 * numbers.
 */
#include "generator.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <sqlite3.h>

void writeCatalogue(const QString& file, int rows)
{
    QFile::remove(file);
    const QStringList top{"Umowy",     "Pisma",          "Kadry i płace",        "Księgowość",
                          "Podatki",   "Ochrona danych", "Zamówienia publiczne", "Nieruchomości",
                          "Transport", "Spółki",         "Windykacja",           "BHP"};
    const QStringList middle{"Wzory umów",       "Najem",     "Sprzedaż",   "Zlecenia",
                             "Pełnomocnictwa",   "Wezwania",  "Regulaminy", "Oświadczenia",
                             "Wnioski",          "Protokoły", "Aneksy",     "Umowy o dzieło",
                             "Świadectwa pracy", "Faktury",   "Reklamacje", "Ugody"};
    const QStringList leaf{"2023", "2024", "2025", "Łódź", "Gdańsk", "Kraków", "archiwum", "bieżące"};
    const QStringList words{"umowa",          "najmu",    "lokalu",       "użytkowego", "wezwanie",  "do",
                            "zapłaty",        "aneks",    "wniosek",      "o",          "urlop",     "wypowiedzenie",
                            "pełnomocnictwo", "ogólne",   "oświadczenie", "protokół",   "odbioru",   "regulamin",
                            "pracy",          "zlecenia", "dzieło",       "sprzedaży",  "samochodu", "darowizny",
                            "pożyczki",       "ugoda",    "reklamacja",   "towaru"};
    const QStringList extensions{".doc", ".docx", ".rtf", ".xls", ".pdf"};

    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // The file can be made again at will, so the rollback journal and the syncing are given up for
    // speed. The BEGIN left open here is closed by the COMMIT after the loop, so the rows share
    // one transaction.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE dokumenty (nazwa TEXT, patch TEXT);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO dokumenty VALUES (?, ?)", -1, &stmt, nullptr);
    // A fixed seed gives the same catalogue in each run. Adding or removing a draw in the loop
    // changes all rows after it.
    QRandomGenerator random(2015);
    for (int i = 0; i < rows; ++i) {
        QStringList name;
        // bounded(4) gives 0 to 3, so a name has two to five words.
        const int n = 2 + static_cast<int>(random.bounded(4));
        for (int w = 0; w < n; ++w)
            name << words[random.bounded(words.size())];
        name.first()[0] = name.first()[0].toUpper();
        // The row number keeps names distinct even when the same words are drawn, as in "Umowa
        // najmu 7.doc".
        const QString nazwa =
            name.join(QLatin1Char(' ')) + QStringLiteral(" %1").arg(i) + extensions[random.bounded(extensions.size())];
        // Two levels, with a third in about one row of three. The path ends in a backslash either
        // way.
        QString patch = top[random.bounded(top.size())] + QLatin1Char('\\') + middle[random.bounded(middle.size())] +
                        QLatin1Char('\\');
        if (random.bounded(3) == 0)
            patch += leaf[random.bounded(leaf.size())] + QLatin1Char('\\');
        const QByteArray a = nazwa.toUtf8(), b = patch.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes.
        sqlite3_bind_text(stmt, 1, a.constData(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    // Finalized before the close, which SQLite refuses while a statement is open.
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void writeCategoryTree(const QString& file, int lines)
{
    QByteArray text("\xEF\xBB\xBF");
    for (int i = 0; i < lines; ++i) {
        // Depths run 0, 1, 2, 0, so every third line starts a new top category.
        const int depth = i % 3;
        // The literal is split before the d, which would otherwise be read as another hex digit of
        // \xB3.
        text += QByteArray(depth, '\t') + "Kategoria " + QByteArray::number(i) +
                " \xC5\x82\xC3\xB3"
                "d\xC5\xBA\r\n";
    }
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}
