/*
 * Makes the notice about keeping a personnel file from facts already worked out, first as plain
 * Polish paragraphs and then as a PDF. The paragraphs carry no markup; the writer recognises them
 * by position, so the heading has to stay first and the two signature lines last. No date is
 * computed or checked here. A file that cannot be opened or fully written ends in an Error that
 * names its path.
 */
#include "retentionnotice.h"

#include "error.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace RetentionNotice
{

namespace
{
QString day(const QDate& d)
{
    // An invalid date becomes an empty string, not an error, so the caller has to supply valid
    // dates.
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}
} // namespace

QStringList paragraphs(const Facts& f)
{
    // Art. 94⁶ k.p.: with the certificate of employment the employer informs the person of (1) the period the
    // documentation is kept, (2) that it may be taken back until the end of the calendar month after that period,
    // (3) that documentation not taken back then is destroyed.
    return {
        QStringLiteral("Informacja o okresie przechowywania dokumentacji pracowniczej"),
        QStringLiteral("Pani/Pan: %1").arg(f.person),
        QStringLiteral("Data ustania stosunku pracy: %1").arg(day(f.ended)),
        QStringLiteral("Na podstawie art. 94⁶ Kodeksu pracy informuję, że:"),
        QStringLiteral("1) Pani/Pana dokumentacja pracownicza będzie przechowywana do dnia %1 (%2);")
            .arg(day(f.keptUntil), f.rule),
        QStringLiteral("2) może Pani/Pan odebrać swoją dokumentację pracowniczą do końca miesiąca kalendarzowego "
                       "następującego po upływie okresu jej przechowywania, tj. do dnia %1;")
            .arg(day(f.pickUp)),
        QStringLiteral("3) dokumentacja pracownicza nieodebrana w tym terminie zostanie zniszczona."),
        QStringLiteral("Data: %1").arg(day(f.written)),
        QStringLiteral("........................................................"),
        QStringLiteral("(podpis pracodawcy lub osoby działającej w jego imieniu)"),
    };
}

void write(const QString& path, const Facts& f)
{
    const QStringList p = paragraphs(f);
    // Escaping keeps a "<" or "&" in a person's name as text instead of markup.
    QString html = QStringLiteral("<h2 style=\"text-align:center\">%1</h2>").arg(p[0].toHtmlEscaped());
    // With ten paragraphs, indexes 8 and 9, the dotted line and its caption, go to the right.
    for (qsizetype i = 1; i < p.size(); ++i)
        html += QStringLiteral("<p style=\"%2\">%1</p>")
                    .arg(p[i].toHtmlEscaped(),
                         i >= p.size() - 2 ? QStringLiteral("text-align:right") : QStringLiteral("text-align:left"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(path, file.errorString()));
    {
        // The block ends the writer before the file it prints into is flushed and checked.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setTitle(p[0]);
        writer.setCreator(QStringLiteral("Rendo2"));
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 11));
        document.setHtml(html);
        document.print(&writer);
    }
    // Printing returns no result, and buffered data may fail only when flushed, as on a full disk.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(path, file.errorString()));
}

} // namespace RetentionNotice
