#pragma once
// Texts on windows: one text by id (with parameters, escapes, the text
// display mode and the missing-entry text), all texts of a window by its
// controls' tags, toolbar button texts, and the language set-up.
//
// Where a control carries its text id:
//   window, QLabel, QCheckBox, QRadioButton, QPushButton, QGroupBox,
//   toolbar button (QAction), button-menu item (QAction)  dynamic property "tag"
//   menu item (QAction) or menu (QMenu)                   dynamic property "helpContextId"
//   tab of a QTabBar                                      the tab's data (tabData)
//   item of a QListWidget                                 Qt::UserRole
//   grid column (corvana::Grid)                           the column's Tag
// QComboBox lists are emptied; a CommonDialog gets the data folder.
#include <QString>
#include <QStringList>
#include <array>
#include <concepts>
#include <cstdint>

class QAction;
class QWidget;
class clsNlsSupport;
namespace corvana {
class IGrid;
}

namespace modUtility {

// The text of an id.  `params` holds the values of %1%, %2% ... separated
// by "|".  "\c" becomes the copyright sign and "\n" a line break.  With
// showMissing an empty result becomes the missing-entry text.
QString LoadResText(int32_t id, const QString& params = {}, bool showMissing = false);
// The same with the values given one by one, so that a value holding "|"
// (a path, a caption, any outside text) stays whole.  Call it with a
// QStringList (`LoadResText(11058, QStringList{path})`); a template, so that
// `LoadResText(id, {}, ...)` keeps meaning the text form above.
QString LoadResTextValues(int32_t id, const QStringList& values, bool showMissing = false);
template <class List>
    requires std::same_as<List, QStringList>
QString LoadResText(int32_t id, const List& params, bool showMissing = false)
{
    return LoadResTextValues(id, params, showMissing);
}

// Sets the texts of a window and all its controls from their ids.  The first
// failure (a tag that is not a number) ends the walk silently.
void LoadFormTexts(QWidget* form, bool reserved = false);
// Caption, tooltip and button-menu texts of one toolbar button; throws
// CorvanaError when a tag is not a number.
void LoadButtonTexts(QAction* button);
// Gives every column the same width (the total shared out evenly).
void EqualizeGridColumns(corvana::IGrid& grid);

// Loads the language and applies "MIKROMODE" and "GUI Text"; 0 loaded,
// 2 not loaded (errText tells why).
int32_t SetLanguageOptions(int32_t lcid, const QString& folder, QString& errText);
// The six language ids of the options dialog, 0 where not available.
std::array<int32_t, 6> FillLanguageList();

// The text display mode: 1 text, 2 "(id)", 3 "(id)" and text, else nothing.
int32_t TextDisplayMode();
void SetTextDisplayMode(int32_t mode);

// The module-wide binding (made on first use) and its release at shut-down.
clsNlsSupport& NlsSupport();
void ReleaseNlsSupport();

} // namespace modUtility
