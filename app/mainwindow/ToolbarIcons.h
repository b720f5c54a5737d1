#pragma once
// The pictures of the main toolbar's buttons, drawn for 1x and 2x screens.
#include <QIcon>
#include <QString>

// The icon of a button key; an empty icon for keys without a picture.
QIcon ToolbarIcon(const QString& key);

// The program's own icon (its windows, dialogs and About), drawn at the sizes
// window systems ask for.
QIcon ProgramIcon();
