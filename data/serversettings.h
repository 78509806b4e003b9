#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>

// The setting file that sends the registers to a server ("serwer.conf"): lines "Name=value" as a person writes
// them in a text editor.
namespace ServerSettings
{

// A setting file is a few hundred bytes; a larger file is something else and is not read.
inline constexpr qsizetype maxBytes = 64 * 1024;

struct Read {
    QStringList params; // "Name=value", the name as written, the value without the spaces around it
    QString problem;    // what is wrong, naming the line; empty when nothing is
};

// UTF-8 with or without its mark, UTF-16 with its mark or without (as older Notepads wrote "Unicode"), else
// Windows-1250; any line ending; spaces around "="; comments after "#" or ";"; "[sections]" passed over.
Read parse(const QByteArray& bytes);

// The value of a "Name=value" parameter, the name in any case; empty when there is none.
inline QString value(const QStringList& params, const QString& name)
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : params)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return {};
}

// Half of a UTF-16 pair without its other half: no character, which written out becomes "?".
inline bool isLoneSurrogate(QStringView text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 == text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// A value from outside as a message may show it: control characters and halves of pairs made visible, at most
// `max` characters.
inline QString shown(QStringView value, qsizetype max = 60)
{
    QString out;
    const QStringView part = value.first(std::min(value.size(), max + 1));
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || isLoneSurrogate(value, i))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (out.size() > max) {
        out.truncate(max - 1);
        if (out.back().isHighSurrogate()) // never half a pair
            out.chop(1);
        out += QChar(0x2026);
    }
    return out;
}

} // namespace ServerSettings
