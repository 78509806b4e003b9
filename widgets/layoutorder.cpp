#include "layoutorder.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace
{

struct Walk {
    QWidget* root;
    QList<QWidget*> order;
    QSet<QWidget*> seen;

    void widget(QWidget* w);
    void layout(QLayout* l);
};

bool takesTab(const QWidget* w)
{
    // A widget that hands its focus on (a tab widget to its tabs, a spin box's own line edit to the box) is not
    // a stop of its own; the one it hands to is.
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

void Walk::layout(QLayout* l)
{
    struct Placed {
        int row;
        int column;
        QLayoutItem* item;
    };
    std::vector<Placed> items;
    const auto* box = qobject_cast<QBoxLayout*>(l);
    const bool backwards =
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop);
    for (int i = 0; i < l->count(); ++i) {
        Placed p{0, backwards ? -i : i, l->itemAt(i)};
        if (auto* grid = qobject_cast<QGridLayout*>(l)) {
            int rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &p.row, &p.column, &rowSpan, &columnSpan);
        } else if (auto* form = qobject_cast<QFormLayout*>(l)) {
            QFormLayout::ItemRole role{};
            form->getItemPosition(i, &p.row, &role);
            p.column = role == QFormLayout::FieldRole ? 1 : 0;
        }
        items.push_back(p);
    }
    std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
    for (const Placed& p : items) {
        if (QWidget* w = p.item->widget())
            widget(w);
        else if (QLayout* inner = p.item->layout())
            layout(inner);
    }
}

void Walk::widget(QWidget* w)
{
    if (seen.contains(w) || (w != root && w->isWindow()))
        return;
    seen.insert(w);
    if (takesTab(w))
        order << w;
    // A tab bar's scroll arrows are its own: the arrow keys move along its tabs.
    if (qobject_cast<QTabBar*>(w))
        return;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        // Its tabs first, then its pages in the order of the tabs; it has no layout to say so.
        widget(tabs->tabBar());
        for (int i = 0; i < tabs->count(); ++i)
            widget(tabs->widget(i));
    }
    if (QLayout* l = w->layout())
        layout(l);
    // What no layout places, by where it stands.
    QList<QWidget*> rest;
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !seen.contains(child) && !child->isWindow())
            rest << child;
    std::stable_sort(rest.begin(), rest.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QWidget* child : std::as_const(rest))
        widget(child);
}

} // namespace

QList<QWidget*> layoutOrder(QWidget* root)
{
    Walk walk{root, {}, {}};
    walk.widget(root);
    return walk.order;
}

void orderTabsByLayout(QWidget* root)
{
    const QList<QWidget*> order = layoutOrder(root);
    for (qsizetype i = 0; i < order.size(); ++i) {
        // A list is one stop: the arrows move in it, Tab goes on to the next input.
        if (auto* list = qobject_cast<QAbstractItemView*>(order[i]))
            list->setTabKeyNavigation(false);
        if (i > 0)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }
}
