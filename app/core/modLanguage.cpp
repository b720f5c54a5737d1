/*
 * Loads language texts and puts them on windows. LoadFormTexts sets the title, then walks the tree
 * of child objects, where loadObjectTexts picks the treatment by class and decides whether to go
 * deeper. Lookups end in LoadResTextValues, which asks the shared clsNlsSupport binding and shapes
 * the result by the text display mode. That mode starts at 0, which yields no text, so
 * SetLanguageOptions or SetTextDisplayMode has to run before windows are filled.
 */
#include "modLanguage.h"

#include "CommonDialog.h"
#include "CorvanaError.h"
#include "Grid.h"
#include "ToolbarButtons.h"
#include "clsNlsSupport.h"
#include "modDocTypes.h"
#include "modRegistry.h"
#include "modUnits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolBar>
#include <QVariant>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace modUtility {

namespace {

int32_t g_textDisplayMode = 0;
std::unique_ptr<clsNlsSupport> g_nls;

// A decimal whole number in 32 bits, blanks around it allowed.
std::optional<int32_t> parseWhole(const QString& text)
{
    bool ok = false;
    // Parsed in 64 bits first, so 3000000000 is rejected by the range check below; an empty text
    // or "abc" fails here.
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// Raises error 13 for a tag that is no whole number. LoadFormTexts catches it and ends its walk,
// while a direct caller of LoadButtonTexts receives it.
int32_t tagNumber(const QVariant& tag)
{
    if (const auto v = parseWhole(tag.toString()))
        return *v;
    throw corvana::CorvanaError(13, QStringLiteral("Type mismatch"), QStringLiteral("modUtility.LoadFormTexts"));
}

// Only the upper limit needs a check, because k runs from 0 to 3.
int32_t addId(int32_t tag, int k)
{
    const int64_t sum = int64_t(tag) + k;
    if (sum > std::numeric_limits<int32_t>::max())
        throw corvana::CorvanaError(6, QStringLiteral("Overflow"), QStringLiteral("modUtility.LoadButtonTexts"));
    return static_cast<int32_t>(sum);
}

// A control without the property also counts as untagged and keeps its design-time text.
bool hasTag(const QObject* o)
{
    return !o->property("tag").toString().isEmpty();
}

const char* const kMissing = "Missing language file entry ( Resource ID:%1 )";

// Columns count from 1. A tag that is no number does not throw here: it leaves the caption empty.
void loadGridTexts(corvana::IGrid& grid)
{
    corvana::GridColumns& columns = grid.Columns();
    for (int c = 1; c <= columns.Count(); ++c) {
        corvana::GridColumn& column = columns.Item(c);
        QString caption;
        if (const auto id = parseWhole(column.Tag()))
            caption = LoadResText(*id, {}, false);
        // Keeps what stands before the first colon, so "Level: dB" becomes "Level". A colon in
        // first place cuts nothing.
        const int colon = caption.indexOf(QLatin1Char(':'));
        if (colon > 0)
            caption = caption.left(colon);
        column.setCaption(caption);
    }
    EqualizeGridColumns(grid);
}

// Sets the texts of one object; returns false when the walk must not go
// into its children (a separate window, a grid, a list).
bool loadObjectTexts(QObject* o)
{
    // Must come before the isWindow() test: a QMenu is a popup window, and that test would keep
    // the walk out of it.
    if (auto* menu = qobject_cast<QMenu*>(o)) {
        const qlonglong id = menu->property("helpContextId").toLongLong();
        if (id != 0 && menu->title() != QLatin1String("-"))
            menu->setTitle(LoadResText(static_cast<int32_t>(id), {}, true));
        return true;
    }
    if (auto* w = qobject_cast<QWidget*>(o)) {
        if (w->isWindow())
            return false;
        if (auto* grid = dynamic_cast<corvana::IGrid*>(w)) {
            loadGridTexts(*grid);
            return false;
        }
    }
    // Actions are reached through their parent object, not through the menu that shows them.
    // Toolbar buttons carry "tag" instead of "helpContextId", so this branch leaves them alone.
    if (auto* a = qobject_cast<QAction*>(o)) {
        const qlonglong id = a->property("helpContextId").toLongLong();
        if (id != 0 && !a->isSeparator() && a->text() != QLatin1String("-"))
            a->setText(LoadResText(static_cast<int32_t>(id), {}, true));
        return true;
    }
    if (qobject_cast<QLabel*>(o) || qobject_cast<QCheckBox*>(o) || qobject_cast<QRadioButton*>(o)
        || qobject_cast<QPushButton*>(o)) {
        if (hasTag(o)) {
            const QString text = LoadResText(tagNumber(o->property("tag")), {}, true);
            // The three classes other than QLabel derive from QAbstractButton, which makes the
            // static_cast below valid. Adding a class to the condition above must keep that true.
            if (auto* label = qobject_cast<QLabel*>(o))
                label->setText(text);
            else
                static_cast<QAbstractButton*>(o)->setText(text);
        }
        return true;
    }
    if (auto* frame = qobject_cast<QGroupBox*>(o)) {
        if (hasTag(o))
            frame->setTitle(LoadResText(tagNumber(o->property("tag")), {}, false));
        return true;
    }
    if (auto* dialog = dynamic_cast<CommonDialog*>(o)) {
        // GetDataFolder also stores the folder in the settings when the stored value differs, so
        // filling a window can write to disk.
        dialog->InitDir = modRegistry::GetDataFolder();
        return true;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(o)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (!tabs->tabData(i).toString().isEmpty())
                tabs->setTabText(i, LoadResText(tagNumber(tabs->tabData(i)), {}, true));
        return true;
    }
    // Buttons are filled here by their tags; the walk still enters the toolbar to reach widgets
    // placed on it.
    if (auto* toolbar = qobject_cast<QToolBar*>(o)) {
        for (QAction* button : toolbar->actions())
            LoadButtonTexts(button);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(o)) {
        // Entries added before LoadFormTexts are lost, so fill combo boxes after it. Returning
        // false keeps the walk out of the box's inner widgets.
        combo->clear();
        return false;
    }
    if (auto* list = qobject_cast<QListWidget*>(o)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            item->setText(LoadResText(static_cast<int32_t>(item->data(Qt::UserRole).toLongLong()), {}, true));
        }
        return false;
    }
    return true;
}

// Goes depth first. An exception from any object leaves all levels at once, so later siblings stay
// untouched as well.
void walk(QObject* parent)
{
    const QObjectList children = parent->children();  // a copy: texts may add children
    for (QObject* child : children)
        if (loadObjectTexts(child))
            walk(child);
}

} // namespace

int32_t TextDisplayMode()
{
    return g_textDisplayMode;
}

void SetTextDisplayMode(int32_t mode)
{
    g_textDisplayMode = mode;
}

// A reference obtained here dangles after ReleaseNlsSupport; the next call makes a new object.
clsNlsSupport& NlsSupport()
{
    if (!g_nls)
        g_nls = std::make_unique<clsNlsSupport>();
    return *g_nls;
}

void ReleaseNlsSupport()
{
    g_nls.reset();
}

QString LoadResText(int32_t id, const QString& params, bool showMissing)
{
    // Splitting an empty text would give one empty value and blank out %1%. With the empty list
    // the placeholder stays visible.
    return LoadResTextValues(id, params.isEmpty() ? QStringList() : params.split(QLatin1Char('|')), showMissing);
}

// Bit 1 of the mode fetches the text and bit 2 the id, but the result is chosen by the whole
// number: modes other than 1, 2 and 3 give an empty result.
QString LoadResTextValues(int32_t id, const QStringList& values, bool showMissing)
{
    const int32_t m = g_textDisplayMode;
    QString idText;
    QString text;
    if (m & 2)
        idText = QStringLiteral("(%1)").arg(id);
    if (m & 1) {
        text = NlsSupport().nlsLoadResString(id);
        // Escapes are replaced before the values go in, so a value such as "C:\new" keeps its
        // backslash and n.
        text.replace(QLatin1String("\\c"), QString(QChar(169)));
        // A line break on this system is LF alone.
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        for (int k = 1; k <= values.size(); ++k) {
            // For k = 1 this builds "%1%". Only its first occurrence is filled, and a value
            // without a placeholder is dropped.
            const QString placeholder = QStringLiteral("%%1%").arg(k);
            const int at = text.indexOf(placeholder);
            if (at >= 0)
                text.replace(at, placeholder.size(), values[k - 1]);
        }
    }
    QString result;
    if (m == 1)
        result = text;
    else if (m == 2)
        result = idText;
    else if (m == 3)
        result = idText + text;
    // Also applies when the display mode itself yields nothing, not just when the language lacks
    // the id.
    if (result.isEmpty() && showMissing)
        result = QString::fromLatin1(kMissing).arg(id);
    return result;
}

void LoadFormTexts(QWidget* form, bool /*reserved*/)
{
    if (!form)
        return;
    try {
        const QString tag = form->property("tag").toString();
        if (!tag.isEmpty()) {
            const DocType kind = GetDocTypeFromFormTag(tag);
            // The counter of the window's document kind fills %1%, so IncrementDocCounter must run
            // before this for a new number to show. A tag that is no number throws here, before
            // any control is reached.
            form->setWindowTitle(LoadResText(tagNumber(tag), QString::number(GetDocCounter(kind)), false));
        }
        walk(form);
    } catch (const std::exception&) {
        // The controls not reached keep their design-time texts.
    }
}

void LoadButtonTexts(QAction* button)
{
    const int style = GetButtonStyle(button);
    // Left before the tag is read, so separators and placeholders need none.
    if (style == tbrSeparator || style == tbrPlaceholder)
        return;
    // A button owns consecutive ids: caption and tooltip, then for check buttons the same pair for
    // the pressed state. Tag 100 uses 100 and 101, or 102 and 103 when pressed, so call this again
    // after the state changes.
    const int k = style == tbrCheck && GetButtonValue(button) == 1 ? 2 : 0;
    const int32_t tag = tagNumber(button->property("tag"));
    button->setText(LoadResText(addId(tag, k), {}, false));
    button->setToolTip(LoadResText(addId(tag, k + 1), {}, false));
    if (style == tbrDropdown && button->menu()) {
        for (QAction* item : button->menu()->actions())
            if (!item->isSeparator())
                item->setText(LoadResText(tagNumber(item->property("tag")), {}, false));
    }
}

void EqualizeGridColumns(corvana::IGrid& grid)
{
    corvana::GridColumns& columns = grid.Columns();
    const int n = columns.Count();
    // Guards the division by n below.
    if (n <= 0)
        return;
    int64_t total = 0;
    for (int c = 1; c <= n; ++c)
        total += columns.Item(c).Width();  // hidden columns too
    // Rounding can change the total slightly: widths adding up to 301 in three columns become 100
    // each.
    const int width = static_cast<int>(std::nearbyint(static_cast<double>(total) / n));  // halves to even
    for (int c = 1; c <= n; ++c)
        columns.Item(c).setWidth(width);
}

int32_t SetLanguageOptions(int32_t lcid, const QString& folder, QString& errText)
{
    QString languageFolder = folder;
    // A failed load does not stop the method: the options below are applied anyway and the code is
    // returned at the end.
    const int32_t result = NlsSupport().nlsLoadLanguage(lcid, languageFolder, errText);
    // One setting drives both the texts and the units formatter.
    const bool mikro = modRegistry::ReadSetting(QStringLiteral("Options"), QStringLiteral("MIKROMODE"), QStringLiteral("0"))
                       == QLatin1String("1");
    NlsSupport().setNlsMikroMode(mikro);
    ModuleUnitsFormatter();
    SetUnitsMicroMode(mikro);
    // The number at the start of the setting ("3 (debug)" reads as 3).
    const QString gui = modRegistry::ReadSetting(QStringLiteral("Options"), QStringLiteral("GUI Text"), QStringLiteral("1"));
    int i = 0;
    while (i < gui.size() && gui[i].isSpace())
        ++i;
    int start = i;
    if (i < gui.size() && (gui[i] == QLatin1Char('-') || gui[i] == QLatin1Char('+')))
        ++i;
    // Takes at most 11 characters, sign included, enough for any 32-bit number.
    while (i < gui.size() && gui[i].isDigit() && i - start < 11)
        ++i;
    // Without a leading number, or with one beyond 32 bits, the mode becomes 0 and texts come out
    // empty. A setting that is absent reads as "1", plain text.
    g_textDisplayMode = parseWhole(gui.mid(start, i - start)).value_or(0);
    return result;
}

std::array<int32_t, 6> FillLanguageList()
{
    return NlsSupport().nlsGetAvailLanguages();
}

} // namespace modUtility
