// Loaded into a program by the start-up benchmark (LD_PRELOAD), so the program itself carries nothing of it:
// when the program's main window is painted for the first time in its working state, prints the monotonic
// clock in nanoseconds and ends the process.
//
// RENDO_FIRSTPAINT_READY names an item view of the window: the window counts as working once that view has
// rows. Unset, the first paint counts.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{

qint64 now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class Probe final : public QObject
{
public:
    explicit Probe(QObject* parent) : QObject(parent), m_ready(qgetenv("RENDO_FIRSTPAINT_READY")) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (qobject_cast<QDialog*>(window) || !window->isVisible())
            return false;
        if (m_first == 0)
            m_first = now();
        if (!m_ready.isEmpty()) {
            auto* view = window->findChild<QAbstractItemView*>(QString::fromLatin1(m_ready));
            if (!view || !view->model() || view->model()->rowCount() == 0)
                return false;
        }
        std::printf("%lld %lld\n", static_cast<long long>(m_first), static_cast<long long>(now()));
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    QByteArray m_ready;
    qint64 m_first = 0;
};

void install()
{
    QCoreApplication::instance()->installEventFilter(new Probe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
