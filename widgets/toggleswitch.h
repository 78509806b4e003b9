#pragma once

#include <QAbstractButton>

// A two-state slider with a caption on its knob track (the letter-size toggle).
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    ToggleSwitch(const QString& objectName, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
