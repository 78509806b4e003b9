#pragma once

#include <QFrame>
#include <QIcon>
#include <QToolButton>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QHBoxLayout;

// A group of large buttons on a ribbon page, captioned at its foot.
class RibbonToolBar : public QFrame
{
    Q_OBJECT
public:
    RibbonToolBar(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
    QString caption() const;
    // A large picture button with its caption below; an empty caption leaves the picture alone,
    // and accessibleName then names the button.
    QToolButton* addButton(const QString& objectName, const QString& caption, const QIcon& icon,
                           const QString& accessibleName = {});

private:
    QLabel* m_caption;
    QHBoxLayout* m_buttons;
};

class RibbonPage : public QWidget
{
    Q_OBJECT
public:
    RibbonPage(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return m_caption; }
    RibbonToolBar* addToolBar(const QString& objectName, const QString& caption);
    // A content holder inside the page that carries its toolbars.
    RibbonPage* addInnerPage(const QString& objectName, const QString& caption);

private:
    friend class Ribbon;
    QString m_caption;
    QHBoxLayout* m_layout;
};

// The ribbon that stands in for the title bar: a caption line with the orb, the caption and the caption
// buttons (minimise, maximise/restore, close); a row of page tabs with the expand/collapse button; the pages.
// Dragging the caption line moves the window; a double-click maximises or restores it.
class Ribbon : public QWidget
{
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const;

    RibbonPage* addPage(const QString& objectName, const QString& caption);
    int pageCount() const;
    RibbonPage* page(int index) const;
    void setPageCaption(int index, const QString& caption);
    void setPageVisible(int index, bool visible);
    bool isPageVisible(int index) const;
    void setActivePage(int index);
    int activePage() const;

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }

    QToolButton* orbButton() const { return m_orb; }

signals:
    void closeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildTabs();
    void toggleMaximized();
    // The page row scrolls where the window is narrower than a page: arrows at its ends, the wheel, the focus.
    void placeScrollArrows();
    void scrollPagesBy(int pixels);

    QWidget* m_captionBar;
    QLabel* m_caption;
    QToolButton* m_orb;
    QToolButton* m_minimize;
    QToolButton* m_maximize;
    QToolButton* m_close;
    QToolButton* m_collapse;
    QTabBar* m_tabs;
    QScrollArea* m_pageRow = nullptr;
    QStackedWidget* m_pages = nullptr;
    QToolButton* m_scrollLeft = nullptr;
    QToolButton* m_scrollRight = nullptr;
    QList<RibbonPage*> m_pageList;
    QList<bool> m_pageShown;
    bool m_rebuilding = false;
    bool m_collapsed = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
