#pragma once

#include "deadlines.h"

#include <QDialog>
#include <functional>
#include <future>

class QLabel;
class QPushButton;
class QTableView;
class ReportPreview;
class Tfdb;

// The deadlines window: every deadline overdue or within the next 60 days, soonest first, overdue ones in red.
// It does not block the main window. A double-click (or Enter) opens the record a deadline belongs to; "Drukuj"
// opens the report preview; "Eksportuj do kalendarza (.ics)…" writes every known deadline as a calendar file.
class Tterminy : public QDialog
{
    Q_OBJECT
public:
    Tterminy(Tfdb& fdb, QWidget* parent);
    ~Tterminy() override;

    QLabel* LabelOpis;
    QTableView* GridTerminy;
    QLabel* LabelNieprzypisane;
    QPushButton* ButtonDrukuj;
    QPushButton* ButtonKalendarz;
    QPushButton* ButtonZamknij;
    QPushButton* ButtonWykonano; // "Wykonano", on a due service

    // Reads the deadlines from the registers again; the selected deadline stays selected.
    void refresh();
    // The same on another thread, the registers as they are now: the window goes on meanwhile, and the list follows
    // once they are counted (refreshed()). Asked again while counting, it counts once more after that.
    void refreshInBackground();
    bool isRefreshing() const { return m_pending.valid(); }
    // Waits for a count under way and shows it at once (refreshed() is emitted); nothing when none is.
    void finishRefresh();
    const std::vector<Deadline>& listed() const { return m_listed; }
    bool anyUrgent() const;
    // What a double-click on a deadline does; the list is read again afterwards.
    void setOpener(std::function<void(const Deadline&)> opener) { m_opener = std::move(opener); }
    void openDeadline(int row);
    // What "Wykonano" on a due service does (a new cost entry of that service); the list is read again afterwards.
    void setDoneOpener(std::function<void(const Deadline&)> opener) { m_doneOpener = std::move(opener); }
    void ButtonWykonanoClick();

    ReportPreview* ButtonDrukujClick();
    void ButtonKalendarzClick();

signals:
    // The list shows what was counted last.
    void refreshed();

protected:
    bool event(QEvent* event) override; // read again whenever the window comes back to the front

private:
    Tfdb& m_fdb;
    class Model;
    Model* m_model;
    Deadlines::Found m_found;
    std::vector<Deadline> m_listed;
    QDate m_today;
    std::function<void(const Deadline&)> m_opener;
    std::function<void(const Deadline&)> m_doneOpener;
    void updateDone();
    void showFound(Deadlines::Found found, const QDate& today);
    void startCounting();
    std::future<Deadlines::Found> m_pending;
    QDate m_pendingDay;
    bool m_countAgain = false;
};
