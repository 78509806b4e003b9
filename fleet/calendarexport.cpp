#include "calendarexport.h"

#include "error.h"
#include "privatefiles.h"

#include <QDir>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libical/ical.h>
#include <memory>

namespace
{

// Frees the calendar component and, with it, every property and component added to it, so only the
// root needs a smart pointer.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// Starts from libical's null date, which is marked as a date without a time, so the value is
// written as a whole day and no time zone can shift it.
icaltimetype day(const QDate& date)
{
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

// Goes through seconds since the epoch, so the result is the same instant whatever time zone the
// QDateTime is expressed in.
icaltimetype utc(const QDateTime& moment)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(moment.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

void add(icalcomponent* to, icalproperty* property)
{
    icalcomponent_add_property(to, property);
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// A text typed by users as iCalendar's TEXT may hold it: line breaks kept (libical writes them "\n"), every other
// control character, which RFC 5545 forbids and a NUL of which would end the C string, a space.
QByteArray text(const QString& typed)
{
    QString out;
    out.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            // CRLF counts as one line break, so its LF is skipped; a lone CR becomes a break too.
            // For example, "a", CR, LF, "b", tab, "c" comes out as "a", LF, "b c".
            if (i + 1 < typed.size() && typed.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += c;
        } else if (c.category() == QChar::Other_Control) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

// Every line ending CRLF and every line at most 75 octets, a longer one folded (CRLF and a space) between two
// characters, never inside a character's UTF-8 bytes: what libical folded is unfolded and folded again so.
QByteArray folded(const QByteArray& ical)
{
    QByteArray flat = ical;
    flat.replace("\r\n ", "");
    flat.replace("\r\n\t", "");
    QByteArray out;
    out.reserve(flat.size() + flat.size() / 32);
    for (QByteArray line : flat.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Splitting after the final line break leaves an empty last piece, which must not become a
        // blank line.
        if (line.isEmpty())
            continue;
        qsizetype at = 0;
        bool first = true;
        while (at < line.size()) {
            // A continuation line spends one of its 75 octets on the leading space, so it has room
            // for 74. A line of 160 ASCII characters is cut into 75, 74 and 11.
            const qsizetype room = first ? 75 : 74;
            qsizetype end = std::min(line.size(), at + room);
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back until
            // it stands before a first byte. Stopping at at + 1 makes each pass take at least one
            // byte, so the loop ends on malformed input too.
            while (end < line.size() && end > at + 1 && (static_cast<unsigned char>(line.at(end)) & 0xC0) == 0x80)
                --end;
            if (!first)
                out += ' ';
            out += QByteArrayView(line).sliced(at, end - at);
            out += "\r\n";
            at = end;
            first = false;
        }
    }
    return out;
}

} // namespace

namespace CalendarExport
{

QByteArray calendar(const std::vector<Deadline>& deadlines, const QDateTime& stamp)
{
    std::unique_ptr<icalcomponent, ComponentFree> cal(icalcomponent_new_vcalendar());
    add(cal.get(), icalproperty_new_version("2.0"));
    add(cal.get(), icalproperty_new_prodid("-//Rendo2//Terminy//PL"));
    add(cal.get(), icalproperty_new_calscale("GREGORIAN"));
    add(cal.get(), icalproperty_new_method(ICAL_METHOD_PUBLISH));
    icalproperty* name = icalproperty_new_x("Terminy");
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    add(cal.get(), name);

    // A later export is a later revision of every event: calendars that compare revisions take its dates.
    const int sequence = static_cast<int>(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).secsTo(stamp) / 60);
    for (const Deadline& d : deadlines) {
        icalcomponent* event = icalcomponent_new_vevent();
        const QString summary = QStringLiteral("%1: %2").arg(d.what(), d.subject);
        add(event, icalproperty_new_uid(utf8(d.uid()).constData()));
        add(event, icalproperty_new_dtstamp(utc(stamp)));
        add(event, icalproperty_new_lastmodified(utc(stamp)));
        add(event, icalproperty_new_sequence(qMax(0, sequence)));
        add(event, icalproperty_new_dtstart(day(d.date)));
        add(event, icalproperty_new_dtend(day(d.date.addDays(1))));
        add(event, icalproperty_new_summary(text(summary).constData()));
        add(event, icalproperty_new_description(
                       text(QStringLiteral("%1 – %2, termin %3.%4")
                                .arg(d.what(), d.subject, d.date.toString(QStringLiteral("dd.MM.yyyy")),
                                     d.note.isEmpty() ? QString() : QStringLiteral(" ") + d.note + QLatin1Char('.')))
                           .constData()));
        add(event, icalproperty_new_categories(d.isVehicle() ? "Flota" : "Kadry"));
        add(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));

        icalcomponent* alarm = icalcomponent_new_valarm();
        add(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        trigger.duration.is_neg = 1;
        trigger.duration.days = alarmDaysBefore; // "-P7D", before the start of the day
        add(alarm, icalproperty_new_trigger(trigger));
        add(alarm, icalproperty_new_description(text(summary).constData()));
        icalcomponent_add_component(event, alarm);
        icalcomponent_add_component(cal.get(), event);
    }
    char* written = icalcomponent_as_ical_string_r(cal.get());
    const QByteArray out = folded(QByteArray(written));
    icalmemory_free_buffer(written);
    return out;
}

void write(const QString& path, const std::vector<Deadline>& deadlines, const QDateTime& stamp)
{
    const QByteArray text = calendar(deadlines, stamp);
    QSaveFile file(path);
    const auto refused = [&](const QString& why) {
        return Error(QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(QDir::toNativeSeparators(path), why));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw refused(file.errorString());
    // The deadlines name people and their cars: the file is its owner's alone.
    if (!PrivateFiles::ownerOnly(file))
        throw refused(QString::fromLocal8Bit(strerror(errno)));
    if (file.write(text) != text.size() || !file.commit())
        throw refused(file.errorString());
}

} // namespace CalendarExport
