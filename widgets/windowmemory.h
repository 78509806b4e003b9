#pragma once

#include <QString>

class QWidget;

// Windows open as the user last left them: the size of a dialog, the place, size and maximised state of the main
// window, kept in the user's settings (nothing when none are kept) and bounded by the screen they open on.
namespace WindowMemory
{

// The window's size is restored on its first show and kept whenever it changes.
void rememberSize(QWidget* window, const QString& key);
// The main window's place, size and state are restored at once; returns whether anything was kept before. Every
// later move or resize is kept.
bool rememberGeometry(QWidget* window, const QString& key);

} // namespace WindowMemory
