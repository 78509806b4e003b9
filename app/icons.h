#pragma once

#include <QIcon>

// The picture of a ribbon button: a theme icon by name, a drawn declaration sheet ("family:PIT"),
// a drawn car, or a drawn generic sheet when the theme lacks the name.
QIcon ribbonIcon(const QString& name);
