#include "attachmentmarks.h"

#include "attachments.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "dberror.h"
#include "dbgrid.h"
#include "ffdb.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

AttachmentMarks::AttachmentMarks(DBGrid* grid, Tfdb& fdb) : QObject(grid), m_grid(grid), m_fdb(fdb)
{
    DatasetModel* model = grid->datasetModel();
    model->setRowMark(
        [this, model](int row) {
            Dataset* d = model->dataset();
            return d && !m_records.isEmpty() && row >= 0 && row < d->recordCount() &&
                   m_records.contains(d->rowKey(row));
        },
        paperClip(), QStringLiteral("ma załączniki"));
    grid->installEventFilter(this);
    // The records read again (another desk, an undo) keep their keys; only new documents need asking.
    connect(model, &DatasetModel::valuesChanged, this, [this](int row) {
        if (row < 0 && m_read)
            reload();
    });
}

bool AttachmentMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::Show && !m_read)
        reload();
    return QObject::eventFilter(watched, event);
}

void AttachmentMarks::reload()
{
    Dataset* d = m_grid->datasetModel()->dataset();
    if (!d || !m_fdb.keepsAttachments() || !Attachments::attachable(d->tableName()))
        return;
    if (!d->isActive() || d->recordCount() == 0) {
        // Closed (as when it is read again) or empty: no record to mark, nothing to ask.
        m_records.clear();
        m_read = true; // asked again once it has rows
        m_grid->datasetModel()->marksChanged();
        return;
    }
    try {
        m_records = m_fdb.attachments(d->tableName()).recordsWith(d->tableName());
        m_read = true;
    } catch (const DbError&) {
        m_records.clear(); // a file that cannot be read shows no marks; the panel tells why
    }
    m_grid->datasetModel()->marksChanged();
}

QIcon AttachmentMarks::paperClip()
{
    static const QIcon icon = [] {
        QIcon made;
        // Dark on a plain row, white on a selected one (the selection's colour would swallow the dark wire).
        for (const auto& [mode, colour] :
             {std::pair{QIcon::Normal, QColor(0x4a, 0x55, 0x66)}, std::pair{QIcon::Selected, QColor(Qt::white)}})
            for (int size : {16, 32}) {
                QPixmap p(size, size);
                p.fill(Qt::transparent);
                QPainter g(&p);
                g.setRenderHint(QPainter::Antialiasing);
                g.scale(size / 16.0, size / 16.0);
                QPainterPath clip;
                // A wire bent twice: the outer loop, the inner loop and the free end.
                clip.moveTo(10.5, 5);
                clip.lineTo(10.5, 11.5);
                clip.arcTo(QRectF(6.5, 9.5, 4, 4), 0, -180);
                clip.lineTo(6.5, 3.5);
                clip.arcTo(QRectF(6.5, 1.5, 6, 4), 180, -180);
                clip.lineTo(12.5, 12);
                clip.arcTo(QRectF(4.5, 8, 8, 7), 0, -180);
                clip.lineTo(4.5, 5);
                g.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                g.drawPath(clip);
                g.end();
                made.addPixmap(p, mode);
            }
        return made;
    }();
    return icon;
}
