#pragma once

#include <QGridLayout>
#include <QLabel>

// Puts a caption above its input in a grid cell; the caption names the input for screen readers and
// its mnemonic-free text is the input's accessible name.
inline QLabel* captionAbove(QGridLayout* grid, int row, int column, const QString& caption, QWidget* input,
                            int columnSpan = 1)
{
    auto* label = new QLabel(caption, input->parentWidget());
    label->setBuddy(input);
    input->setAccessibleName(caption);
    grid->addWidget(label, row * 2, column, 1, columnSpan);
    grid->addWidget(input, row * 2 + 1, column, 1, columnSpan);
    return label;
}
