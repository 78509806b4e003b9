/*
 * Runs a caller's action on a left click or Enter in an item view, through an event filter that
 * lives as long as the view.
 */
#include "treeactivation.h"

#include "messages.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace
{

class Activation final : public QObject
{
public:
    Activation(QAbstractItemView* view, QWidget* errorParent, std::function<void()> action)
        : QObject(view), m_view(view), m_viewport(view->viewport()), m_errorParent(errorParent),
          m_action(std::move(action))
    {
        // Keys reach the view itself but mouse events reach its viewport, so both are watched.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compared by address only: events still arrive while the view is being destroyed.
        if (watched == m_viewport && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            runGuarded(m_errorParent, m_action);
        if (watched == m_view && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                runGuarded(m_errorParent, m_action);
                // Consumes the key, so the view does not handle Enter as well; a mouse release is
                // passed on.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* m_view;
    QWidget* m_viewport;
    QWidget* m_errorParent;
    std::function<void()> m_action;
};

} // namespace

void onClickOrEnter(QAbstractItemView* view, QWidget* errorParent, std::function<void()> action)
{
    // The view owns the filter as its parent. Call this once per view: with two filters a click
    // runs both actions, but Enter only the later one.
    new Activation(view, errorParent, std::move(action));
}
