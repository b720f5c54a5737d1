/*
 * Builds toolbar buttons as actions and stores key, tag and style as dynamic properties, which the
 * getters read back later.
 */
#include "ToolbarButtons.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace modUtility {

QAction* AddToolbarButton(QToolBar* toolbar, const QString& key, const QString& tag, int style)
{
    QAction* a = style == tbrSeparator ? toolbar->addSeparator() : toolbar->addAction(key);
    a->setProperty("key", key);
    a->setProperty("tag", tag);
    a->setProperty("style", style);
    if (style == tbrCheck)
        a->setCheckable(true);
    if (style == tbrDropdown) {
        // The toolbar owns the menu, since setMenu does not take ownership.
        auto* menu = new QMenu(toolbar);
        a->setMenu(menu);
    }
    return a;
}

QAction* AddButtonMenu(QAction* button, const QString& key, const QString& tag)
{
    QMenu* menu = button->menu();
    // Only a button with a menu can take items; others give null.
    if (!menu)
        return nullptr;
    QAction* item = menu->addAction(key);
    item->setProperty("key", key);
    item->setProperty("tag", tag);
    return item;
}

int GetButtonStyle(const QAction* button)
{
    // Asking the action first also recognises separators added without the style property. A
    // missing property reads as 0, which is tbrDefault.
    if (button->isSeparator())
        return tbrSeparator;
    return button->property("style").toInt();
}

QString GetButtonKey(const QAction* button)
{
    return button->property("key").toString();
}

int GetButtonValue(const QAction* button)
{
    return button->isCheckable() && button->isChecked() ? 1 : 0;
}

void SetButtonValue(QAction* button, int value)
{
    if (button->isCheckable())
        button->setChecked(value != 0);
}

} // namespace modUtility
