/*
 * Turns the build's address macros into one WebLinks value and works out which add-on programs to
 * start. The three add-on paths are joined below the given folder without a look at the disk, so a
 * missing program shows up when it is launched. The text editor is searched for on the PATH
 * instead, and there the result can be empty.
 */
#include "weblinks.h"

#include <QDir>
#include <QStandardPaths>

WebLinks WebLinks::fromBuild()
{
    WebLinks l;
    l.translator = QUrl(QStringLiteral(RENDO_URL_TRANSLATOR));
    l.maps = QUrl(QStringLiteral(RENDO_URL_MAPS));
    l.legalActs = QUrl(QStringLiteral(RENDO_URL_LEGAL_ACTS));
    l.news = QUrl(QStringLiteral(RENDO_URL_NEWS));
    l.portal = QUrl(QStringLiteral(RENDO_URL_PORTAL));
    l.cpvCodes = QUrl(QStringLiteral(RENDO_URL_CPV));
    l.euProcurement = QUrl(QStringLiteral(RENDO_URL_EU_PROCUREMENT));
    l.eAuctions = QUrl(QStringLiteral(RENDO_URL_E_AUCTIONS));
    l.eBidding = QUrl(QStringLiteral(RENDO_URL_E_BIDDING));
    l.polishProcurement = QUrl(QStringLiteral(RENDO_URL_PL_PROCUREMENT));
    return l;
}

namespace AddOns
{

QString scheduler(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("dodatki/vestrio/vestrio.exe"));
}
QString estimating(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("dodatki/LUMETQZ/LUMETQZ.exe"));
}
QString calculations(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("dodatki/brantel/brantel.exe"));
}

QString textEditor()
{
    // The order is the preference: with both gedit and kate installed, gedit is returned.
    for (const char* editor : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "featherpad",
                               "leafpad", "geany"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(editor));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace AddOns
