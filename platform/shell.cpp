#include "shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

DesktopShell::DesktopShell()
    : m_desktop{
          [](const QUrl& url) { return QDesktopServices::openUrl(url); },
          [](const QString& program, const QString& folder) { return QProcess::startDetached(program, {}, folder); }}
{
}

bool DesktopShell::open(const QString& target, Show, QWidget*)
{
    if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
        return m_desktop.openUrl(QUrl(target));

    const QFileInfo info(target);
    if (!info.exists())
        return false;
    return m_desktop.openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool DesktopShell::run(const QString& program, Show, QWidget*)
{
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return m_desktop.start(info.absoluteFilePath(), info.absolutePath());
}
