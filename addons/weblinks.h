#pragma once

#include <QString>
#include <QUrl>

// The addresses of the web-link actions; the build sets them, tests point them elsewhere.
struct WebLinks {
    QUrl translator, maps, legalActs, news, portal, cpvCodes, euProcurement, eAuctions, eBidding, polishProcurement;
    static WebLinks fromBuild();
};

// Where the add-on programs live, below the executable folder.
namespace AddOns
{
QString scheduler(const QString& executableFolder);    // Vestrio
QString estimating(const QString& executableFolder);   // Lumet QZ
QString calculations(const QString& executableFolder); // Brantel QZ
// The desktop's plain text editor: the first common graphical editor on the PATH; empty when none.
QString textEditor();
} // namespace AddOns
