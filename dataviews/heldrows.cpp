#include "heldrows.h"

#include "messages.h"

#include <QEvent>
#include <QWidget>

HeldRows::HeldRows(QWidget* dialog, const std::vector<Dataset*>& datasets) : QObject(dialog), m_dialog(dialog)
{
    for (Dataset* d : datasets)
        m_datasets.emplace_back(d);
    dialog->installEventFilter(this);
}

HeldRows::~HeldRows()
{
    if (!m_holding)
        return;
    for (const QPointer<Dataset>& d : m_datasets) {
        if (!d)
            continue;
        try {
            d->release();
        } catch (...) { // the window goes with the program: a failed re-read has nobody to be told to
        }
    }
}

bool HeldRows::eventFilter(QObject* watched, QEvent* event)
{
    // A minimised window hides and shows again by itself (spontaneously): the dialog is still open.
    if (watched == m_dialog && !event->spontaneous()) {
        if (event->type() == QEvent::Show && !m_holding) {
            m_holding = true;
            for (const QPointer<Dataset>& d : m_datasets)
                if (d)
                    d->hold();
        } else if (event->type() == QEvent::Hide && m_holding) {
            release();
        }
    }
    return QObject::eventFilter(watched, event);
}

void HeldRows::release()
{
    m_holding = false;
    // Another desk's change that waited is read now; a lost server is told as any failed read is.
    for (const QPointer<Dataset>& d : m_datasets)
        if (d)
            runGuarded(m_dialog, [&d] { d->release(); });
}
