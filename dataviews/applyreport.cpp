/*
 * Applies a dataset's pending changes and turns refusals into one message for the user, with the
 * count of refused rows going back to the caller.
 */
#include "applyreport.h"

#include "dataset.h"
#include "messages.h"

int applyReported(Dataset& dataset, QWidget* parent)
{
    const int refused = dataset.applyUpdates();
    if (refused > 0) {
        QStringList errors = dataset.pendingErrors();
        // Rows refused for the same reason show it once, while the number in the message still
        // counts rows.
        errors.removeDuplicates();
        // Perhaps stored: the reason alone says what is known.
        Messages::error(parent, dataset.outcomeUnknown() ? errors.join(QLatin1Char('\n'))
                                                         : QStringLiteral("Nie zapisano zmian (%1): %2")
                                                               .arg(refused)
                                                               .arg(errors.join(QLatin1Char('\n'))));
    }
    return refused;
}

int removeApplied(Dataset& dataset, QWidget* parent)
{
    dataset.remove();
    return applyReported(dataset, parent);
}
