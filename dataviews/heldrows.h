#pragma once

#include "dataset.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

// Holds the rows of datasets while a dialog is shown (see Dataset::hold), from its opening to its closing; a
// window minimised and restored meanwhile keeps holding them.
class HeldRows final : public QObject
{
public:
    HeldRows(QWidget* dialog, const std::vector<Dataset*>& datasets);
    ~HeldRows() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    QWidget* m_dialog;
    std::vector<QPointer<Dataset>> m_datasets;
    bool m_holding = false;
};
