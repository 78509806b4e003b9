/*
 * Builds the window's ribbon: a caption bar that stands in for the title bar, a row of page tabs,
 * and a row showing one page, which scrolls sideways when it is too wide. Pages keep a fixed index
 * in two parallel lists, while tabs exist only for visible pages and carry that index as their
 * data. A tab change leads to setActivePage, which switches the stack and brings the tabs in line.
 * The hidden horizontal scroll bar holds the scroll position; arrows, wheel and keyboard focus all
 * move it. Window dragging and the wheel are handled in the event filter.
 */
#include "ribbon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace
{

// The selectors use the object names and class names set in this code, so renaming either there
// takes the styling away unless it is renamed here too.
const char* const ribbonStyle = R"(
Ribbon { background: #2b2b2b; }
#RibbonCaptionBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a4a4a, stop:1 #232323); }
#RibbonCaption { color: #f0f0f0; font-weight: bold; }
#RibbonCaptionButton { color: #e8e8e8; border: none; background: transparent; padding: 0 10px; }
#RibbonCaptionButton:hover { background: #5a5a5a; }
#RibbonCloseButton { color: #e8e8e8; border: none; background: transparent; padding: 0 12px; }
#RibbonCloseButton:hover { background: #c42b1c; }
QTabBar#RibbonTabs::tab { color: #e8e8e8; background: transparent; padding: 4px 14px; margin-top: 2px; border: none; }
QTabBar#RibbonTabs::tab:selected { color: #202020;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e4e7eb);
    border-top-left-radius: 3px; border-top-right-radius: 3px; }
QTabBar#RibbonTabs::tab:hover:!selected { background: #444; }
#RibbonPages { background: #c9ced6; border: none; border-bottom: 1px solid #8d939c; }
#RibbonPageStack { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e4e7eb, stop:1 #c9ced6); }
RibbonPage { background: transparent; }
#RibbonScrollArrow { color: #202020; background: rgba(228, 231, 235, 235); border: 1px solid #a8aeb7;
    border-radius: 2px; font-size: 14px; padding: 0 2px; }
#RibbonScrollArrow:hover { background: #ffe28a; }
RibbonToolBar { border-right: 1px solid #a8aeb7; }
#RibbonToolBarCaption { color: #3c3c3c; background: #cfd4dc; padding: 1px 4px; }
RibbonToolBar QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 2px;
    font-family: "Segoe UI"; font-size: 11px; color: black; }
RibbonToolBar QToolButton:hover { border-color: #e3c46e;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff9e0, stop:1 #ffe28a); }
RibbonToolBar QToolButton:pressed { background: #f4c14c; }
#RibbonCollapse { color: #e8e8e8; border: none; background: transparent; padding: 0 8px; }
)";

QToolButton* captionButton(const QString& name, const QString& text, const QString& accessible, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    // The visible text is a mere symbol, so the accessible name and the tooltip have to say what
    // the button does.
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    // A click on the ribbon's frame must not take the keyboard focus from the field the user is
    // in.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return b;
}

// A large button: never narrower than its caption, whatever font the style sheet gives it, nor than the ribbon's
// least width for a button.
class RibbonButton : public QToolButton
{
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override
    {
        // Each dimension is raised separately: a captioned button with a hint of 110 by 60 becomes
        // 110 by 79.
        const QSize least = text().isEmpty() ? QSize(48, 79) : QSize(80, 79);
        return QToolButton::sizeHint().expandedTo(least);
    }
    // The base class could allow a smaller minimum, and the layout would then squeeze the caption
    // before the row starts to scroll.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// The pages, sized by the one shown: a narrow page does not scroll because a hidden one is wide.
class PageStack : public QStackedWidget
{
public:
    using QStackedWidget::QStackedWidget;
    // The base class reports the largest of all its pages. Because this depends on the current
    // one, the layout must be told after each switch, which setActivePage does with
    // updateGeometry.
    QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return currentWidget() ? currentWidget()->minimumSizeHint() : QSize(); }
};

} // namespace

RibbonToolBar::RibbonToolBar(const QString& objectName, const QString& caption, QWidget* parent) : QFrame(parent)
{
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 3, 4, 0);
    column->setSpacing(2);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(2);
    // The stretch gives the buttons the height that the caption below them leaves over.
    column->addLayout(m_buttons, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("RibbonToolBarCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setMinimumHeight(16);
    column->addWidget(m_caption);
    setAccessibleName(caption);
}

QString RibbonToolBar::caption() const
{
    return m_caption->text();
}

QToolButton* RibbonToolBar::addButton(const QString& objectName, const QString& caption, const QIcon& icon,
                                      const QString& accessibleName)
{
    auto* b = new RibbonButton(this);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setIcon(icon);
    // An empty caption makes a button of icon only, which gets the larger icon.
    b->setIconSize(caption.isEmpty() ? QSize(44, 44) : QSize(32, 32));
    b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    // Spaces around a caption stay out of the spoken name. An icon-only button needs
    // accessibleName from the caller, or it has neither a name nor a tooltip.
    b->setAccessibleName(accessibleName.isEmpty() ? caption.trimmed() : accessibleName);
    b->setToolTip(b->accessibleName());
    // Never narrower than its caption: the page row scrolls instead.
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    b->setFocusPolicy(Qt::TabFocus);
    m_buttons->addWidget(b);
    return b;
}

RibbonPage::RibbonPage(const QString& objectName, const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption)
{
    setObjectName(objectName);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(0);
    // This stretch stays the last item and holds the tool bars to the left.
    m_layout->addStretch(1);
}

RibbonToolBar* RibbonPage::addToolBar(const QString& objectName, const QString& caption)
{
    auto* bar = new RibbonToolBar(objectName, caption, this);
    // Inserts just before the closing stretch, so tool bars and inner pages stand in the order
    // they were added: the first at 0, the next at 1.
    m_layout->insertWidget(m_layout->count() - 1, bar);
    return bar;
}

RibbonPage* RibbonPage::addInnerPage(const QString& objectName, const QString& caption)
{
    // An inner page is an ordinary child of this page: the Ribbon does not list it, so it gets no
    // tab or index.
    auto* inner = new RibbonPage(objectName, caption, this);
    // The outer page already has margins; a second set would push the inner tool bars out of line
    // with their neighbours.
    inner->m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->insertWidget(m_layout->count() - 1, inner);
    return inner;
}

Ribbon::Ribbon(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvToolBarPager1"));
    // Without this attribute a QWidget subclass may not paint the background its style sheet
    // gives.
    setAttribute(Qt::WA_StyledBackground);
    // Read as Latin-1, so the style text must not contain characters beyond it.
    setStyleSheet(QString::fromLatin1(ribbonStyle));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_captionBar = new QWidget(this);
    m_captionBar->setObjectName(QStringLiteral("RibbonCaptionBar"));
    m_captionBar->setAttribute(Qt::WA_StyledBackground);
    m_captionBar->setFixedHeight(26);
    // The bar is a plain widget; its presses, moves and double clicks are handled in eventFilter.
    m_captionBar->installEventFilter(this);
    auto* captionRow = new QHBoxLayout(m_captionBar);
    // Leaves room for the round button, which reaches from x 4 to 49. The tab row below uses the
    // same margin.
    captionRow->setContentsMargins(52, 0, 0, 0);
    captionRow->setSpacing(0);
    m_caption = new QLabel(m_captionBar);
    m_caption->setObjectName(QStringLiteral("RibbonCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    // The label covers most of the bar; the mouse has to reach the bar beneath it for the window
    // to be dragged.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    captionRow->addWidget(m_caption, 1);
    m_minimize = captionButton(QStringLiteral("RibbonCaptionButton"), QStringLiteral("—"),
                               QStringLiteral("Minimalizuj"), m_captionBar);
    m_maximize = captionButton(QStringLiteral("RibbonCaptionButton"), QStringLiteral("❐"),
                               QStringLiteral("Maksymalizuj lub przywróć"), m_captionBar);
    m_close = captionButton(QStringLiteral("RibbonCloseButton"), QStringLiteral("✕"), QStringLiteral("Zamknij"),
                            m_captionBar);
    captionRow->addWidget(m_minimize);
    captionRow->addWidget(m_maximize);
    captionRow->addWidget(m_close);
    column->addWidget(m_captionBar);

    auto* tabRow = new QWidget(this);
    auto* tabLayout = new QHBoxLayout(tabRow);
    tabLayout->setContentsMargins(52, 0, 0, 0);
    tabLayout->setSpacing(0);
    m_tabs = new QTabBar(tabRow);
    m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Every page tab is shown whole; only where the window is too narrow for them all do arrows appear.
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setAccessibleName(QStringLiteral("Strony wstążki"));
    // The bar takes the whole row (its tabs stay on the left): a width from its size hint, taken before the
    // style sheet's padding applies, would cut the last tabs off.
    tabLayout->addWidget(m_tabs, 1);
    m_collapse = captionButton(QStringLiteral("RibbonCollapse"), QStringLiteral("⌃"),
                               QStringLiteral("Zwiń lub rozwiń wstążkę"), tabRow);
    tabLayout->addWidget(m_collapse);
    column->addWidget(tabRow);

    m_pageRow = new QScrollArea(this);
    m_pageRow->setObjectName(QStringLiteral("RibbonPages"));
    m_pageRow->setAttribute(Qt::WA_StyledBackground);
    m_pageRow->setFrameShape(QFrame::NoFrame);
    // Comes to 109 pixels; the first 26 is the fixed height of the caption bar.
    m_pageRow->setFixedHeight(161 - 26 - 26);
    // The page fills the row when there is room, but is not made narrower than its minimum; from
    // there on the row scrolls.
    m_pageRow->setWidgetResizable(true);
    // The bar is never seen but still keeps range and value, from which the arrows are placed and
    // the wheel and arrow clicks work.
    m_pageRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageRow->setFocusPolicy(Qt::NoFocus);
    m_pageRow->viewport()->setAutoFillBackground(false);
    m_pages = new PageStack;
    m_pages->setObjectName(QStringLiteral("RibbonPageStack"));
    m_pages->setAttribute(Qt::WA_StyledBackground);
    // The scroll area takes ownership, which is why the stack was made without a parent.
    m_pageRow->setWidget(m_pages);
    m_pageRow->viewport()->installEventFilter(this);
    column->addWidget(m_pageRow);
    const auto arrow = [this](const QString& text, const QString& name) {
        // A child of the scroll area and not of its viewport, so the arrow floats over the page
        // and does not scroll away with it.
        auto* b = new QToolButton(m_pageRow);
        b->setObjectName(QStringLiteral("RibbonScrollArrow"));
        b->setText(text);
        b->setAccessibleName(name);
        b->setToolTip(name);
        b->setFocusPolicy(Qt::NoFocus);
        // Holding the arrow down repeats the click and so keeps scrolling.
        b->setAutoRepeat(true);
        b->hide();
        return b;
    };
    m_scrollLeft = arrow(QStringLiteral("‹"), QStringLiteral("Przewiń wstążkę w lewo"));
    m_scrollRight = arrow(QStringLiteral("›"), QStringLiteral("Przewiń wstążkę w prawo"));
    connect(m_scrollLeft, &QToolButton::clicked, this, [this] { scrollPagesBy(-120); });
    connect(m_scrollRight, &QToolButton::clicked, this, [this] { scrollPagesBy(120); });
    // The range changes when the window or the page changes width, the value when the row scrolls;
    // either can make an arrow appear or go.
    connect(m_pageRow->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &Ribbon::placeScrollArrows);
    connect(m_pageRow->horizontalScrollBar(), &QScrollBar::valueChanged, this, &Ribbon::placeScrollArrows);
    // A button reached with Tab is scrolled into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The signal comes for the whole application, so widgets outside the pages are passed
        // over, as is the null sent when no widget has the focus.
        if (now && m_pages->isAncestorOf(now))
            m_pageRow->ensureWidgetVisible(now, 8, 0);
    });

    m_orb = new QToolButton(this);
    m_orb->setObjectName(QStringLiteral("AdvShapeButton1"));
    m_orb->setText(QStringLiteral("QZ"));
    m_orb->setAccessibleName(QStringLiteral("QZ"));
    m_orb->setFixedSize(45, 45);
    m_orb->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid #8a8a8a; border-radius: 22px; color: white; "
                                        "font-weight: bold; background: qradialgradient(cx:0.5, cy:0.3, radius:0.8, "
                                        "stop:0 #8fb8e8, stop:0.5 #2e66b0, stop:1 #14305e); }"
                                        "QToolButton:hover { border-color: #f0c060; }"));
    // Placed by hand and outside the layouts, because it overlaps both the caption bar and the tab
    // row: it ends at y 48 and the caption bar at 26.
    m_orb->move(4, 3);
    m_orb->raise();

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        // The tab's position is not the page's index once a page is hidden, so the index comes
        // from the tab's data. A value of -1 means no tab is left.
        if (tab >= 0 && !m_rebuilding)
            setActivePage(m_tabs->tabData(tab).toInt());
    });
    // A tab clicked on a collapsed ribbon opens it again, and the button says so.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int tab) {
        // Uses tabBarClicked because currentChanged stays silent when the tab clicked is already
        // the current one.
        if (tab >= 0 && m_collapsed)
            setCollapsed(false);
    });
    connect(m_collapse, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
    // The ribbon does not close the window itself; that is left to whoever listens to
    // closeClicked.
    connect(m_close, &QToolButton::clicked, this, &Ribbon::closeClicked);
    connect(m_minimize, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    connect(m_maximize, &QToolButton::clicked, this, &Ribbon::toggleMaximized);
}

void Ribbon::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    setAccessibleName(caption);
}

QString Ribbon::caption() const
{
    return m_caption->text();
}

RibbonPage* Ribbon::addPage(const QString& objectName, const QString& caption)
{
    auto* page = new RibbonPage(objectName, caption, m_pages);
    m_pages->addWidget(page);
    // Both lists must grow before rebuildTabs, which reads them by the same index. The index of a
    // page is its place here and does not change when pages are hidden.
    m_pageList.append(page);
    m_pageShown.append(true);
    rebuildTabs();
    return page;
}

int Ribbon::pageCount() const
{
    return static_cast<int>(m_pageList.size());
}
RibbonPage* Ribbon::page(int index) const
{
    // An index out of range gives nullptr.
    return m_pageList.value(index);
}

void Ribbon::setPageCaption(int index, const QString& caption)
{
    // Unlike page(), this needs an index from 0 to pageCount() - 1.
    m_pageList.at(index)->m_caption = caption;
    rebuildTabs();
}

void Ribbon::setPageVisible(int index, bool visible)
{
    // The default passed to value() equals the argument, so an index out of range counts as
    // unchanged and returns here, before the unchecked write below.
    if (m_pageShown.value(index, visible) == visible)
        return;
    m_pageShown[index] = visible;
    rebuildTabs();
}
bool Ribbon::isPageVisible(int index) const
{
    return m_pageShown.value(index, false);
}

void Ribbon::rebuildTabs()
{
    // Hidden pages have no tab at all: a hidden tab would still be listed, and activatable, by screen readers.
    m_rebuilding = true;
    // QTabBar emits currentChanged while tabs come and go. m_rebuilding keeps those signals from
    // switching the page shown.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    int current = -1;
    for (int page = 0; page < m_pageList.size(); ++page) {
        if (!m_pageShown[page])
            continue;
        const int tab = m_tabs->addTab(m_pageList[page]->caption());
        // With pages 0, 1 and 2 and page 1 hidden, tabs 0 and 1 carry 0 and 2.
        m_tabs->setTabData(tab, page);
        if (page == m_pages->currentIndex())
            current = tab;
    }
    // Selected while m_rebuilding is still set, so restoring the tab does not run setActivePage
    // and throw the scroll position back to the left.
    if (current >= 0)
        m_tabs->setCurrentIndex(current);
    m_rebuilding = false;
}

void Ribbon::setActivePage(int index)
{
    // Called from code and from a tab change. From code, selecting the matching tab below emits
    // currentChanged and enters this method once more with the same index; that tab is current by
    // then, so it ends there.
    m_pages->setCurrentIndex(index);
    m_pages->updateGeometry(); // the row's extent is the page's
    // A new page starts at its left edge, not where the previous one was scrolled to.
    m_pageRow->horizontalScrollBar()->setValue(0);
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        if (m_tabs->tabData(tab).toInt() == index)
            m_tabs->setCurrentIndex(tab);
}

int Ribbon::activePage() const
{
    return m_pages->currentIndex();
}

void Ribbon::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    // Only the page row goes; the tabs stay, so a click on one can open the ribbon again. The
    // active page is kept.
    m_pageRow->setVisible(!collapsed);
    m_collapse->setText(collapsed ? QStringLiteral("⌄") : QStringLiteral("⌃"));
}

void Ribbon::toggleMaximized()
{
    QWidget* w = window();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
}

void Ribbon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeScrollArrows();
}

void Ribbon::placeScrollArrows()
{
    // One test covers both arrows, since the right one is created after the left.
    if (!m_scrollRight)
        return;
    const QScrollBar* bar = m_pageRow->horizontalScrollBar();
    const int height = m_pageRow->height() - 24;
    // The arrows lie outside any layout, so they are placed again at each resize. At the row's
    // height of 109 they are 85 high.
    m_scrollLeft->setGeometry(0, 4, 18, height);
    m_scrollRight->setGeometry(m_pageRow->width() - 18, 4, 18, height);
    // An arrow shows only if there is something left on its side: in a range of 0 to 200, value 0
    // shows the right one, 200 the left one and 90 both. A page that fits has an empty range and
    // shows neither.
    m_scrollLeft->setVisible(bar->value() > bar->minimum());
    m_scrollRight->setVisible(bar->value() < bar->maximum());
    // Keeps the arrows above the viewport, which would otherwise cover them.
    m_scrollLeft->raise();
    m_scrollRight->raise();
}

void Ribbon::scrollPagesBy(int pixels)
{
    QScrollBar* bar = m_pageRow->horizontalScrollBar();
    // The scroll bar keeps the value in range: 50 moved by -120 ends at 0. A changed value also
    // updates the arrows through valueChanged.
    bar->setValue(bar->value() + pixels);
}

bool Ribbon::eventFilter(QObject* watched, QEvent* event)
{
    // The caption bar is watched before the page row exists, hence the null test.
    if (m_pageRow && watched == m_pageRow->viewport() && event->type() == QEvent::Wheel) {
        // Either wheel direction moves a row that only scrolls sideways.
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        // Sideways movement wins if there is some. A usual wheel notch of 120 moves the row 60
        // pixels, and turning the wheel up, which is positive, moves towards the left edge.
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        if (m_pageRow->horizontalScrollBar()->maximum() > 0 && steps != 0) {
            scrollPagesBy(-steps / 2);
            // Taken here, so the scroll area does not handle the same wheel event again. A page
            // that fits lets the event pass.
            return true;
        }
        return false;
    }
    if (watched != m_captionBar)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        toggleMaximized();
        return true;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // The window manager moves the window where it can; otherwise we follow the mouse.
        if (window()->windowHandle() && window()->windowHandle()->startSystemMove())
            return true;
        // Reached only when the system move could not start; otherwise the flag stays false and
        // the moves below are ignored.
        m_dragging = true;
        // The grip point relative to the frame: a press at (500, 310) on a window at (400, 300)
        // keeps (100, 10), so a pointer at (520, 330) puts the window at (420, 320).
        m_dragOffset = e->globalPosition().toPoint() - window()->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto* e = static_cast<QMouseEvent*>(event);
            // A maximized window is restored before it is moved.
            if (window()->isMaximized())
                window()->showNormal();
            window()->move(e->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Ends the drag but does not consume the release, which goes on to the base class.
        m_dragging = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
