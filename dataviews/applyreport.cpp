#include "applyreport.h"

#include "dataset.h"
#include "datasetmodel.h"
#include "messages.h"

int applyReported(Dataset& dataset, QWidget* parent)
{
    const int refused = dataset.applyUpdates();
    if (refused > 0) {
        QStringList errors = dataset.pendingErrors();
        errors.removeDuplicates();
        // Perhaps stored: the reason alone says what is known.
        Messages::error(
            parent,
            dataset.outcomeUnknown()
                ? errors.join(QLatin1Char('\n'))
                : QStringLiteral("Nie zapisano zmian (%1): %2").arg(refused).arg(errors.join(QLatin1Char('\n'))));
    }
    return refused;
}

int removeApplied(Dataset& dataset, QWidget* parent, const DatasetModel* shown)
{
    // The dataset moves on to its own neighbour; a sorted or searched grid shows another one next to the row.
    int successor = -1;
    const int at = dataset.currentRow();
    if (shown && shown->dataset() == &dataset && dataset.state() == Dataset::State::Browse) {
        if (const int place = shown->modelRow(at); place >= 0) {
            const int next = place + 1 < shown->rowCount() ? place + 1 : place - 1;
            successor = next >= 0 ? shown->datasetRow(next) : -1;
        }
    }
    dataset.remove();
    if (successor >= 0) {
        dataset.setCurrentRow(successor > at ? successor - 1 : successor);
    }
    return applyReported(dataset, parent);
}
