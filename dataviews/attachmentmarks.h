#pragma once

#include <QObject>
#include <QSet>

class DBGrid;
class QIcon;
class Tfdb;

// The paper clip before the records of a register's grid that have documents: the records are asked once when the
// grid is first shown (one query, after the register opened), and again when its documents change.
class AttachmentMarks : public QObject
{
    Q_OBJECT
public:
    AttachmentMarks(DBGrid* grid, Tfdb& fdb);
    static AttachmentMarks* addTo(DBGrid* grid, Tfdb& fdb) { return new AttachmentMarks(grid, fdb); }

    // Reads again which records have documents.
    void reload();
    const QSet<qint64>& records() const { return m_records; }

    static QIcon paperClip();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DBGrid* m_grid;
    Tfdb& m_fdb;
    QSet<qint64> m_records;
    bool m_read = false;
};
