/*
 * Keeps windows within the screen they open on, from two sides. The scroll area caps the minimum
 * size its content demands, so a layout around it lets the window shrink. The free function then
 * resizes and moves the window, frame included, into the screen's available area.
 */
#include "screenfit.h"

#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace
{

class ScreenFittedArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override
    {
        const QSize content = widget() ? widget()->minimumSizeHint() : QScrollArea::minimumSizeHint();
        const QScreen* shown = screen();
        if (!shown)
            return content;
        // What the screen leaves once the window's frame, its button strip and some margin are taken.
        const QSize room = shown->availableGeometry().size() - QSize(60, 160);
        // With 1280×720 available the room is 1220×560, so content needing 900×700 asks for
        // 900×560 and scrolls vertically. The 200×150 floor keeps the bound positive on a tiny
        // screen.
        return content.boundedTo(room.expandedTo(QSize(200, 150)));
    }
    QSize sizeHint() const override
    {
        // QScrollArea caps its own hint at a font-based size, which would open the dialog smaller
        // than its content.
        return widget() ? widget()->sizeHint().expandedTo(minimumSizeHint()) : QScrollArea::sizeHint();
    }
};

} // namespace

void fitToScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame the window manager adds, as far as it is known before the first show.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize most = room.size() - frame.expandedTo(QSize(0, 0));
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most));
    QRect placed = window->frameGeometry();
    if (!room.contains(placed)) {
        // std::clamp needs its upper bound no lower than its lower one; std::max ensures that, and
        // a window too wide lines up with the left edge.
        placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
        placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
        window->move(placed.topLeft());
    }
}

QScrollArea* screenFittedArea(QWidget* content, const QString& objectName, QWidget* parent)
{
    auto* area = new ScreenFittedArea(parent);
    area->setObjectName(objectName);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}
