/*
 * Builds the main toolbar from one fixed table and keeps the buttons' enabled and visible state in
 * lists keyed by button key. A window's states begin as an array by position, become a keyed list,
 * and are later applied to the toolbar's actions by key. The active window's list takes precedence
 * over the main window's, and clicks follow the same rule. The table's order ties all of this
 * together: it sets the button order, the key order and the meaning of each position.
 */
#include "MainToolbar.h"
#include "IDocumentWindow.h"
#include "IMainWindow.h"

#include <ToolbarButtons.h>

#include <QAction>
#include <QToolBar>

namespace docwindow {

namespace {

struct ButtonDef {
    const char* key;
    int tag;  // 0 for separators
    int style;
};

// Moving or inserting a row shifts the positions used by the state functions below and by every
// window that passes a ToolbarStates array.
constexpr std::array<ButtonDef, kToolbarButtonCount> kButtons{{
    {"New Measurement", 11000, modUtility::tbrDefault}, {"Sep1", 0, modUtility::tbrSeparator},
    {"New Report", 11002, modUtility::tbrDefault},      {"Sep2", 0, modUtility::tbrSeparator},
    {"New", 11004, modUtility::tbrDefault},             {"Open", 11006, modUtility::tbrDefault},
    {"Save", 11008, modUtility::tbrDefault},            {"Sep3", 0, modUtility::tbrSeparator},
    {"Print", 11010, modUtility::tbrDefault},           {"Print Preview", 11012, modUtility::tbrDefault},
    {"Sep4", 0, modUtility::tbrSeparator},              {"Start", 11014, modUtility::tbrDefault},
    {"Continue", 11016, modUtility::tbrDropdown},       {"Pause", 11022, modUtility::tbrDefault},
    {"End", 11024, modUtility::tbrDefault},             {"Sep5", 0, modUtility::tbrSeparator},
    {"Marker 1", 11026, modUtility::tbrCheck},          {"Marker 2", 11028, modUtility::tbrCheck},
    {"Marker 3", 11030, modUtility::tbrCheck},          {"Sep6", 0, modUtility::tbrSeparator},
    {"To Peak", 11032, modUtility::tbrDefault},         {"Next Peak", 11034, modUtility::tbrDefault},
    {"Sep7", 0, modUtility::tbrSeparator},              {"Zoom In", 11036, modUtility::tbrDefault},
    {"Zoom Out", 11038, modUtility::tbrDefault},        {"Sep8", 0, modUtility::tbrSeparator},
    {"Peak Search", 11040, modUtility::tbrDefault},     {"Sep9", 0, modUtility::tbrSeparator},
    {"Final Measurement", 11042, modUtility::tbrDefault},
}};

// Positions count from 1, so {7, 3} writes index 6, the "Save" row. Positions left out stay 0,
// which hides the button. There is no range check: a position must lie between 1 and
// kToolbarButtonCount.
ToolbarStates statesAt(std::initializer_list<std::pair<int, int32_t>> positions)
{
    ToolbarStates s{};
    for (auto [position, state] : positions)
        s[static_cast<size_t>(position - 1)] = state;
    return s;
}

} // namespace

const QStringList& ToolbarKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const ButtonDef& b : kButtons)
            k << QString::fromLatin1(b.key);
        return k;
    }();
    return keys;
}

void AddMainToolbarButtons(QToolBar* toolbar)
{
    for (const ButtonDef& b : kButtons) {
        QAction* a = modUtility::AddToolbarButton(toolbar, QString::fromLatin1(b.key),
                                                  b.tag ? QString::number(b.tag) : QString(), b.style);
        // Spaces are dropped from the object name, so "Zoom In" becomes tlbMenu_ZoomIn; the key
        // itself keeps its space.
        a->setObjectName(QStringLiteral("tlbMenu_") + QString::fromLatin1(b.key).remove(QLatin1Char(' ')));
        if (b.style == modUtility::tbrDropdown) {
            modUtility::AddButtonMenu(a, QStringLiteral("from Frequency"), QStringLiteral("11018"));
            modUtility::AddButtonMenu(a, QStringLiteral("from Pause"), QStringLiteral("11020"));
        }
    }
}

cvdata::CvPtr<cvdata::ICvList> NewToolbarStateList(const ToolbarStates& states)
{
    auto list = cvdata::NewList();
    const QStringList& keys = ToolbarKeys();
    for (int i = 0; i < kToolbarButtonCount; ++i)
        list->Add(QVariant(states[static_cast<size_t>(i)]), keys[i]);
    return list;
}

ToolbarStates MainWindowToolbarStates()
{
    // New Measurement, its separator, New and Open are usable; Save is visible but greyed (2), as
    // opposed to the 3 it gets for table editors.
    return statesAt({{1, 3}, {2, 3}, {5, 3}, {6, 3}, {7, 2}});
}

ToolbarStates TableEditorToolbarStates()
{
    return statesAt({{1, 3}, {2, 3}, {5, 3}, {6, 3}, {7, 3}});
}

bool ApplyToolbarStates(QToolBar& toolbar, const cvdata::ICvList& states, bool enabled)
{
    bool newHidden = false;
    for (QAction* button : toolbar.actions()) {
        const QString key = modUtility::GetButtonKey(button);
        // Actions without a key have no entry to look up and keep their state.
        if (key.isEmpty())
            continue;
        const int32_t state = states.Item(key)->Value().toInt();
        // With enabled false a button of state 3 stays visible but greyed, since visibility
        // depends on the state alone.
        button->setEnabled(enabled && (state & tbsEnabled));
        button->setVisible((state & tbsVisible) != 0);
        // This reads the action's own visible flag, so hiding the whole toolbar does not affect
        // the result.
        if (key == QLatin1String("New"))
            newHidden = !button->isVisible();
    }
    return newHidden;
}

cvdata::CvPtr<cvdata::ICvList> ActiveToolbarStates(IDocumentWindow* active,
                                                   const cvdata::CvPtr<cvdata::ICvList>& mainStates)
{
    cvdata::CvPtr<cvdata::ICvList> states;
    if (active) {
        try {
            states = active->ToolBarButtons();
        } catch (...) {
            states.reset();  // a window that cannot answer counts as one without a list
        }
    }
    // A window that has released its list on unload returns null here, so the toolbar falls back
    // to the main window's states.
    return states ? states : mainStates;
}

void ForwardToolbarClick(IMainWindow& main, QAction* button)
{
    if (!button)
        return;
    if (IDocumentWindow* active = main.ActiveForm()) {
        active->ToolBarButtonClick(button);
        // The active window has the click to itself, even if it does nothing with it; the keys
        // below are handled only when no window is active.
        return;
    }
    const QString key = modUtility::GetButtonKey(button);
    if (key == QLatin1String("New Measurement"))
        main.FileNewMeasurement(QString());
    else if (key == QLatin1String("New"))
        main.FileNew(false, true, 0);
    else if (key == QLatin1String("Open"))
        main.FileOpen(QVariant(), 0, false);
}

void ForwardToolbarMenuClick(IMainWindow& main, QAction* item)
{
    // Drop-down items have no fallback: without an active window the click is dropped.
    if (IDocumentWindow* active = main.ActiveForm(); active && item)
        active->ToolBarButtonMenuClick(item);
}

} // namespace docwindow
