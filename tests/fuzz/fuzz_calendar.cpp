// The calendar writer: deadlines whose subjects are the bytes (U+0001 between them) are written, and the file
// must be valid iCalendar however they read: every line ends in CRLF, none is longer than 75 octets, no control
// character, UTF-8 whole; parsed back by libical, each summary is the subject with its control characters as
// spaces and its line breaks as one line feed.
#include "calendarexport.h"

#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>
#include <libical/ical.h>

QString Deadline::what() const
{
    return isEmployee() ? QStringLiteral("Koniec umowy") : QStringLiteral("Polisa OC");
}

QString Deadline::uid() const
{
    return QStringLiteral("termin-%1@rendo2").arg(id);
}

namespace
{

[[noreturn]] void fail(const char* what, const QByteArray& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.constData());
    std::abort();
}

QString expected(const QString& typed)
{
    QString out;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        if (c == u'\r' || c == u'\n') {
            out += u'\n';
            if (c == u'\r' && i + 1 < typed.size() && typed[i + 1] == u'\n')
                ++i;
        } else {
            out += c.category() == QChar::Other_Control ? QChar(u' ') : c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList subjects =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(QChar(1));
    std::vector<Deadline> deadlines;
    for (const QString& subject : subjects) {
        Deadline d;
        d.kind = deadlines.size() % 2 ? Deadline::Kind::ContractEnd : Deadline::Kind::Oc;
        d.id = static_cast<qint64>(deadlines.size());
        d.subject = subject;
        d.date = QDate(2026, 3, 10).addDays(static_cast<qint64>(deadlines.size()));
        deadlines.push_back(d);
    }
    const QByteArray text = CalendarExport::calendar(deadlines, QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC));
    if (!text.endsWith("\r\n"))
        fail("no CRLF at the end", text.right(80));
    for (const QByteArray& line : text.first(text.size() - 1).split('\n')) {
        if (!line.endsWith('\r'))
            fail("a line feed without a carriage return", line);
        if (line.size() - 1 > 75)
            fail("a line longer than 75 octets", line);
        for (qsizetype i = 0; i < line.size() - 1; ++i)
            if (static_cast<unsigned char>(line[i]) < 0x20 || line[i] == '\x7f')
                fail("a control character", line);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    utf8.decode(text);
    if (utf8.hasError())
        fail("not UTF-8", text.left(200));

    icalcomponent* calendar = icalparser_parse_string(text.constData());
    if (!calendar)
        fail("libical reads nothing", text.left(200));
    size_t n = 0;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT), ++n) {
        if (n >= deadlines.size())
            fail("more events than deadlines", text.left(200));
        const char* summary = icalcomponent_get_summary(event);
        QString want = deadlines[n].what() + QStringLiteral(": ") + expected(deadlines[n].subject);
        while (want.endsWith(u' ')) // libical's reader drops the spaces that end a line; Python's keeps them
            want.chop(1);
        if (!summary || QString::fromUtf8(summary) != want)
            fail("a summary read back otherwise", (want + QStringLiteral(" / ") + QString::fromUtf8(summary)).toUtf8());
    }
    icalcomponent_free(calendar);
    if (n != deadlines.size())
        fail("fewer events than deadlines", text.left(200));
    return 0;
}
