/*
 * Checks what it is given, then passes it to one of three replaceable functions; a false comes
 * from a check or from the desktop itself.
 */
#include "shell.h"

#include "desktopassociations.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

DesktopShell::DesktopShell()
    : m_desktop{
          [](const QUrl& url) { return QDesktopServices::openUrl(url); },
          [](const QString& program, const QString& folder) { return QProcess::startDetached(program, {}, folder); },
          &DesktopAssociations::hasHandler}
{
}

bool DesktopShell::open(const QString& target, Show, QWidget*)
{
    if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
        return m_desktop.openUrl(QUrl(target));

    const QFileInfo info(target);
    if (!info.exists())
        return false;
    // A file of a type nothing opens is not handed on: the desktop would say nothing at all.
    if (info.isFile() && !hasHandler(info.absoluteFilePath()))
        return false;
    // The path is made absolute first, since a file URL cannot say what a relative one is relative
    // to.
    return m_desktop.openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool DesktopShell::hasHandler(const QString& file) const
{
    // With no handles function set, every type counts as one the desktop can open.
    return !m_desktop.handles || m_desktop.handles(file);
}

bool DesktopShell::run(const QString& program, Show, QWidget*)
{
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return m_desktop.start(info.absoluteFilePath(), info.absolutePath());
}
