#pragma once
// Toolbar buttons are QActions that carry what the windows ask of a button:
// its key (property "key"), its text id (property "tag"; tag + 1 is the
// tooltip, a pressed check button uses tag + 2 and tag + 3), its style
// (property "style") and its value (pressed = 1).  A drop-down button's menu
// items are the actions of action->menu(), each with its own "tag".
#include <QString>

class QAction;
class QToolBar;

namespace modUtility {

enum ButtonStyle : int {
    tbrDefault = 0,
    tbrCheck = 1,
    tbrButtonGroup = 2,
    tbrSeparator = 3,
    tbrPlaceholder = 4,
    tbrDropdown = 5,
};

// Adds a button of the style to the toolbar (a separator for tbrSeparator;
// a check button is checkable; a drop-down button gets an empty menu).
QAction* AddToolbarButton(QToolBar* toolbar, const QString& key, const QString& tag, int style = tbrDefault);
// Adds an item with a text id to a drop-down button's menu.
QAction* AddButtonMenu(QAction* button, const QString& key, const QString& tag);

int GetButtonStyle(const QAction* button);
QString GetButtonKey(const QAction* button);
// 1 when a check button is pressed, else 0.
int GetButtonValue(const QAction* button);
void SetButtonValue(QAction* button, int value);

} // namespace modUtility
