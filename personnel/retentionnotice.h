#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// "Informacja o okresie przechowywania dokumentacji pracowniczej": what art. 94⁶ k.p. has the employer give the
// person together with the certificate of employment, printed to PDF with the dates computed by Retention.
namespace RetentionNotice
{

struct Facts {
    QString person;
    QDate ended;     // the day the employment ended
    QDate keptUntil; // Retention::keptUntil
    QDate pickUp;    // Retention::pickUpUntil
    QString rule;    // Retention::ruleInWords
    QDate written;   // the day of the information
};

// Its paragraphs, as printed.
QStringList paragraphs(const Facts& facts);
// Writes it to a PDF file; raises Error with a Polish text.
void write(const QString& path, const Facts& facts);

} // namespace RetentionNotice
