/*
 * Makes each tab of a QTabBar visible to assistive technology as an object of its own. Qt asks the
 * factory for an interface to a widget; the bar's interface then creates tab objects on demand,
 * registers them with Qt and keeps their ids until it is destroyed. A tab object holds just the
 * bar and an index, so its answers are read from the bar at the moment of asking. When the current
 * tab changes, the bar's interface sends the state, selection and focus events for the tabs
 * concerned.
 */
#include "accessibletabs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <vector>

namespace
{

// Drops one "&" and searches on behind the character that followed it, so a doubled "&&" keeps its
// second half: "&File" becomes "File" and "A && B" becomes "A & B". An "&" at the very end has
// nothing to mark and stays.
QString withoutMnemonics(QString text)
{
    for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
         at = text.indexOf(QLatin1Char('&'), at + 1))
        text.remove(at, 1);
    return text;
}

// Stands for a position, not for a particular tab: after tabs are moved or removed, the same
// object describes whatever is at its index now.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AccessibleTab(QTabBar* bar, int index) : m_bar(bar), m_index(index) {}

    // The QPointer turns null when the bar is destroyed, and a removed tab can leave the index
    // past the end. Methods that read the bar's tabs check this first, since a screen reader may
    // still hold the object.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        // A name set for accessibility wins; otherwise the visible caption is read without its
        // shortcut marks.
        case QAccessible::Name: {
            const QString name = m_bar->accessibleTabName(m_index);
            return name.isEmpty() ? withoutMnemonics(m_bar->tabText(m_index)) : name;
        }
        case QAccessible::Description:
            return m_bar->tabToolTip(m_index);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid() || !m_bar->isTabVisible(m_index))
            return {};
        // tabRect() is in the bar's coordinates, while assistive technology expects screen ones;
        // only the corner needs mapping, the size stays.
        const QRect r = m_bar->tabRect(m_index);
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_index == m_bar->currentIndex();
        // The keyboard focus belongs to the bar as a whole, so the current tab reports it on the
        // bar's behalf.
        s.focused = s.selected && m_bar->hasFocus();
        s.disabled = !m_bar->isEnabled() || !m_bar->isTabEnabled(m_index);
        s.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
        s.offscreen = s.invisible;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the action part lies at another address than the
        // object, and a plain "this" turned into void* would be read as the wrong type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Goes through the bar, so currentChanged fires and announce() reports the change just as
        // after a click.
        if (isValid() && name == pressAction() && m_bar->isTabEnabled(m_index))
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const { return m_index; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

class AccessibleTabBar : public QAccessibleWidget
{
public:
    explicit AccessibleTabBar(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
        // Remembered because currentChanged carries only the new index, while announce() also
        // needs the tab that lost the selection.
        m_current = bar->currentIndex();
        QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int current) { announce(current); });
    }
    // Registering handed the tab objects to Qt's cache, so they are released by id. An id of 0
    // marks a tab nobody has asked for.
    ~AccessibleTabBar() override
    {
        for (QAccessible::Id id : m_tabs)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    QTabBar* bar() const { return static_cast<QTabBar*>(object()); }

    int childCount() const override { return bar()->count(); }
    // Creates the tab's object at the first request and returns the same one afterwards. Asking
    // for tab 4 first makes five slots, of which four stay 0. The slots are mutable because Qt
    // declares this method const.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        if (static_cast<size_t>(index) >= m_tabs.size())
            m_tabs.resize(index + 1, 0);
        if (!m_tabs[index])
            m_tabs[index] = QAccessible::registerAccessibleInterface(new AccessibleTab(bar(), index));
        return QAccessible::accessibleInterface(m_tabs[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < m_tabs.size(); ++i)
            if (m_tabs[i] && QAccessible::accessibleInterface(m_tabs[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        const int index = bar()->tabAt(at);
        return index >= 0 ? child(index) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // With no tabs the current index is -1, for which child() returns null.
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        QString name = QAccessibleWidget::text(t);
        // A tab widget's own bar is named after the tab widget.
        if (t == QAccessible::Name && name.isEmpty())
            if (auto* tabs = qobject_cast<QTabWidget*>(bar()->parentWidget()))
                name = tabs->accessibleName();
        return name;
    }

private:
    // Tells of the tab that was left and the one that was entered. An index of -1, or one past the
    // end after a removal, gives no child and is skipped.
    void announce(int current)
    {
        const int previous = m_current;
        m_current = current;
        // These flags name what changed, not the new value: both tabs get "selected changed", and
        // the reader then asks state() which of them is selected.
        QAccessible::State selected;
        selected.selected = true;
        for (int index : {previous, current}) {
            if (QAccessibleInterface* tab = child(index)) {
                QAccessibleStateChangeEvent changed(tab, selected);
                QAccessible::updateAccessibility(&changed);
            }
        }
        if (QAccessibleInterface* tab = child(current)) {
            QAccessibleEvent selection(tab, QAccessible::Selection);
            QAccessible::updateAccessibility(&selection);
            if (bar()->hasFocus()) {
                QAccessibleEvent focus(tab, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }

    mutable std::vector<QAccessible::Id> m_tabs;
    int m_current = -1;
};

QAccessibleInterface* tabBarFactory(const QString& className, QObject* object)
{
    // Qt tries an object's class name and then those of its base classes, so classes derived from
    // QTabBar get here too. A null result lets Qt go on to its other factories.
    if (className == QLatin1String("QTabBar") && object && object->isWidgetType())
        return new AccessibleTabBar(static_cast<QTabBar*>(object));
    return nullptr;
}

} // namespace

void installAccessibleTabs()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(tabBarFactory);
    installed = true;
}
