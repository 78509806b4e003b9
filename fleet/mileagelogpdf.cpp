/*
 * Draws a vehicle's mileage log as an A4 landscape PDF. write() prints the identifying paragraphs,
 * then walks the calendar months from the log's start, giving each month's entries as table rows
 * followed by its closing figures or a note that it is still open, and ends with the state of the
 * log as a whole. The cells built for an entry must keep the order of the headings and the column
 * widths. Entries are printed as given and never summed; only distances since the log's start are
 * worked out, by subtraction.
 */
#include "mileagelogpdf.h"

#include "error.h"
#include "pdfpages.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <functional>

namespace MileageLogPdf
{

namespace
{

// An invalid date gives empty text, so a missing start day leaves a blank in the printout.
QString day(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Cuts by position, so the key must be "yyyy-MM": from "2026-01" it takes "01" and then "2026",
// which gives "01.2026".
QString shownMonth(const QString& month)
{
    return month.mid(5, 2) + QLatin1Char('.') + month.left(4);
}

// Relative widths, one for each heading and cell. They add up to 1.00, so widening one column
// means narrowing another.
const std::vector<double> columns{0.06, 0.08, 0.20, 0.27, 0.11, 0.18, 0.10};

QStringList headings()
{
    return {QStringLiteral("Nr wpisu"),
            QStringLiteral("Data wyjazdu"),
            QStringLiteral("Cel wyjazdu"),
            QStringLiteral("Opis trasy (skąd – dokąd)"),
            QStringLiteral("Liczba przejechanych kilometrów"),
            QStringLiteral("Imię i nazwisko osoby kierującej pojazdem"),
            QStringLiteral("Uwagi")};
}

// Both branches return seven cells in the order of headings(). A lent vehicle has no route, so its
// fourth cell holds the two odometer readings instead, and its driver cell says that the person is
// the borrower.
QStringList cells(const MileageLog::Entry& e)
{
    const QString note = e.corrects > 0 ? QStringLiteral("korekta wpisu nr %1").arg(e.corrects) : QString();
    if (e.lent)
        return {QString::number(e.number),
                day(e.date),
                QStringLiteral("Udostępnienie pojazdu, cel: %1").arg(e.purpose),
                QStringLiteral("Stan licznika na dzień udostępnienia: %1; stan licznika na dzień zwrotu: %2")
                    .arg(MileageLog::km(e.out), MileageLog::km(e.back)),
                QLocale(QLocale::Polish, QLocale::Poland).toString(e.km),
                QStringLiteral("%1 (osoba, której udostępniono pojazd)").arg(e.driver),
                note};
    return {QString::number(e.number),
            day(e.date),
            e.purpose,
            QStringLiteral("%1 – %2").arg(e.from, e.to),
            QLocale(QLocale::Polish, QLocale::Poland).toString(e.km),
            e.driver,
            note};
}

} // namespace

void write(const QString& path, const Document& d)
{
    // QSaveFile writes to a temporary file and puts it in the target's place in commit(); an
    // exception thrown before that leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(
            QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    {
        // The writer and the painter have a block of their own, so that both are finished with the
        // file before commit() is called.
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(12, 12, 12, 16), QPageLayout::Millimeter);
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Ewidencja przebiegu pojazdu %1").arg(d.header.plate));
        pdf.setCreator(QStringLiteral("Rendo2"));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw Error(QStringLiteral("Nie można zapisać pliku „%1”.").arg(QDir::toNativeSeparators(path)));
        PdfPages pages(pdf, painter);
        const MileageLog::Header& h = d.header;
        pages.paragraph(QStringLiteral("EWIDENCJA PRZEBIEGU POJAZDU"), pages.title(), 0.2);
        pages.paragraph(QStringLiteral("prowadzona dla celów podatku od towarów i usług (art. 86a ust. 7 i 8 ustawy z "
                                       "dnia 11 marca 2004 r. o podatku od towarów i usług)"),
                        pages.text());
        pages.paragraph(
            QStringLiteral("Numer rejestracyjny pojazdu samochodowego: %1        Pojazd: %2").arg(h.plate, d.vehicle),
            pages.bold());
        pages.paragraph(QStringLiteral("Dzień rozpoczęcia prowadzenia ewidencji: %1        Stan licznika na dzień "
                                       "rozpoczęcia prowadzenia ewidencji: %2")
                            .arg(day(h.start), h.startKm >= 0 ? MileageLog::km(h.startKm) : QString()),
                        pages.bold());
        pages.paragraph(
            QStringLiteral("Wpisy udostępnienia pojazdu osobie niebędącej pracownikiem podatnika (art. 86a "
                           "ust. 8) podają datę i cel udostępnienia, stan licznika na dzień udostępnienia i "
                           "na dzień zwrotu, liczbę przejechanych kilometrów oraz imię i nazwisko osoby, "
                           "której udostępniono pojazd. Korekta wpisu jest nowym wpisem i zastępuje wpis, "
                           "który koryguje."),
            pages.text(), 0.8);
        // The lambda refers to pages itself, so it must not be called after this block ends.
        pages.setHeader([&] { pages.row(headings(), columns, pages.bold(), true); });

        // Period by period, from the log's first month to the last that has an entry or was closed.
        QString last = MileageLog::monthOf(h.start);
        // Months compare as text: "2025-12" < "2026-01" holds because the year comes first and
        // both parts have a fixed width. Entries, closings and the end day can each move the last
        // month further.
        for (const MileageLog::Entry& e : d.entries)
            last = std::max(last, MileageLog::monthOf(e.date));
        for (const MileageLog::Period& p : d.periods)
            last = std::max(last, p.month);
        if (h.end.isValid())
            last = std::max(last, MileageLog::monthOf(h.end));
        std::vector<const MileageLog::Entry*> ordered;
        for (const MileageLog::Entry& e : d.entries)
            ordered.push_back(&e);
        // By period (a correction stands in its corrected entry's period), then by number.
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
            const QString ma = MileageLog::monthOf(a->date), mb = MileageLog::monthOf(b->date);
            return ma != mb ? ma < mb : a->number < b->number;
        });
        // One cursor runs through the sorted entries across all months, each month going on where
        // the one before stopped. This relies on the sort using the same month key as the loop.
        auto next = ordered.begin();
        const QDate first = QDate::fromString(MileageLog::monthOf(h.start) + QStringLiteral("-01"), Qt::ISODate);
        // A log started on 2026-01-15 whose last month is "2026-03" prints 01.2026, 02.2026 and
        // 03.2026, including a month without entries. If the start gives no valid date, no period
        // is printed.
        for (QDate month = first; month.isValid() && MileageLog::monthOf(month) <= last; month = month.addMonths(1)) {
            const QString m = MileageLog::monthOf(month);
            pages.ensure(pages.width() * 0.06);
            pages.paragraph(QStringLiteral("Okres rozliczeniowy %1").arg(shownMonth(m)), pages.bold(), 0.2);
            pages.row(headings(), columns, pages.bold(), true);
            for (; next != ordered.end() && MileageLog::monthOf((*next)->date) == m; ++next)
                pages.row(cells(**next), columns, pages.text());
            const auto closed = std::find_if(d.periods.begin(), d.periods.end(),
                                             [&](const MileageLog::Period& p) { return p.month == m; });
            if (closed != d.periods.end()) {
                pages.space(0.3);
                // The total since the start is a difference of odometer readings: 10 000 km at the
                // start and 11 250 km at the period's end print 1 250 km. The period's own figure
                // is the stored one.
                pages.paragraph(QStringLiteral("Stan licznika na koniec okresu rozliczeniowego %1: %2.   Liczba "
                                               "przejechanych kilometrów na koniec okresu: w okresie %3, od dnia "
                                               "rozpoczęcia ewidencji %4.")
                                    .arg(shownMonth(m), MileageLog::km(closed->endKm), MileageLog::km(closed->km),
                                         MileageLog::km(closed->endKm - h.startKm)),
                                pages.text(), 0.2);
                pages.paragraph(QStringLiteral("Potwierdzenie podatnika: wpisy osób kierujących pojazdem w okresie %1 "
                                               "potwierdzam zgodnie z prawdą. Potwierdził(a): %2, dnia %3.        "
                                               "Podpis: ....................................")
                                    .arg(shownMonth(m), closed->confirmedBy, day(closed->closed)),
                                pages.text(), 1.0);
            } else {
                pages.space(0.3);
                pages.paragraph(QStringLiteral("Okres %1 nie jest jeszcze zamknięty.").arg(shownMonth(m)), pages.text(),
                                1.0);
            }
        }
        if (h.end.isValid())
            pages.paragraph(QStringLiteral("Dzień zakończenia prowadzenia ewidencji: %1        Stan licznika na dzień "
                                           "zakończenia prowadzenia ewidencji: %2        Liczba przejechanych "
                                           "kilometrów na dzień zakończenia prowadzenia ewidencji: %3")
                                .arg(day(h.end), MileageLog::km(h.endKm), MileageLog::km(h.endKm - h.startKm)),
                            pages.bold());
        else
            pages.paragraph(QStringLiteral("Ewidencja jest prowadzona nadal (nie ma dnia zakończenia)."), pages.text());
        pages.footer();
        // Ended explicitly, because the painter's destructor could not report a failure.
        if (!painter.end())
            throw Error(QStringLiteral("Nie można zapisać pliku „%1”.").arg(QDir::toNativeSeparators(path)));
    }
    // commit() also fails when an earlier write to the file failed, so errors met while drawing
    // surface here.
    if (!file.commit())
        throw Error(
            QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace MileageLogPdf
