/*
 * An event filter, owned by the window it watches, writes that window's size or full geometry to
 * the user's settings as it changes. A size is read back inside the filter, on the first show,
 * whereas a geometry is read back by the registering call itself. Both ways share one key per
 * window, and without a settings store nothing is read or written.
 */
#include "windowmemory.h"

#include "screenfit.h"
#include "usersettings.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

namespace
{

QString entry(const QString& key, const char* what)
{
    return QStringLiteral("windows/%1/%2").arg(key, QLatin1String(what));
}

// Watches one window and writes down what the user did to it.
class Keeper : public QObject
{
public:
    Keeper(QWidget* window, const QString& key, bool geometry)
        : QObject(window), m_window(window), m_key(key), m_geometry(geometry)
    {
        window->installEventFilter(this);
    }

    void restoreSize()
    {
        QSettings* settings = UserSettings::store();
        if (!settings)
            return;
        const QSize kept = settings->value(entry(m_key, "size")).toSize();
        if (!kept.isValid())
            return;
        // Grows the kept size to both minimums, each dimension separately: 300x200 kept against a
        // 400x150 minimum gives 400x200.
        m_window->resize(kept.expandedTo(m_window->minimumSizeHint()).expandedTo(m_window->minimumSize()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!m_shown && !m_geometry) {
                restoreSize();
                fitToScreen(m_window); // a size kept on a larger screen, or the window's own
            }
            // Set only after the restore, so that resizes delivered during it are not written back
            // as the user's.
            m_shown = true;
            break;
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::WindowStateChange:
            if (m_shown && m_window->isVisible())
                keep();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void keep()
    {
        QSettings* settings = UserSettings::store();
        // A minimised window is skipped, leaving the last entry from before it was minimised.
        if (!settings || m_window->isMinimized())
            return;
        if (m_geometry)
            settings->setValue(entry(m_key, "geometry"), m_window->saveGeometry());
        else
            settings->setValue(entry(m_key, "size"), m_window->size());
    }

    QWidget* m_window;
    QString m_key;
    bool m_geometry;
    bool m_shown = false;
};

} // namespace

namespace WindowMemory
{

void rememberSize(QWidget* window, const QString& key)
{
    new Keeper(window, key, false);
}

bool rememberGeometry(QWidget* window, const QString& key)
{
    // The filter can go in before the restore because it writes nothing until the first show.
    new Keeper(window, key, true);
    QSettings* settings = UserSettings::store();
    const QByteArray kept = settings ? settings->value(entry(key, "geometry")).toByteArray() : QByteArray();
    // restoreGeometry brings a window left on a screen that is gone back onto one that is there.
    return !kept.isEmpty() && window->restoreGeometry(kept);
}

} // namespace WindowMemory
