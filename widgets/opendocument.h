#pragma once

#include "shell.h"

#include <QString>

class QWidget;

// Opens a saved document in the program the desktop has for its type. Where the desktop has none, or could not
// start it, says so in Polish with the folder the file is saved in, and offers to open that folder instead.
void openDocument(Shell& shell, const QString& file, Shell::Show show, QWidget* owner);
