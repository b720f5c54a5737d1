// The assistant pane: a stack of guide page elements beside the documents,
// one for the main window and one for each document window, with its small
// history toolbar; and the page commands its clicks run.
#include "AssistantBrowser.h"
#include "ToolbarIcons.h"
#include "mdiScan.h"

#include <IMeasurementWindow.h>
#include <ToolbarButtons.h>
#include <MessageBoxService.h>
#include <modDocTypes.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiArea>
#include <QToolBar>
#include <QUrl>

#include <map>

using assistant::AssistantBrowser;
using modUtility::LoadResText;

namespace {

// The guide page of each document kind, under Help\<language>\.
const char* const kAssistantPages[] = {
    "Assistant/Assistant.xml",        "Assistant/Report.htm",         "Assistant/Measurement.xml",
    "Assistant/ScanSetup.xml",        "Assistant/FrequencyList.xml",  "Assistant/LimitLine.xml",
    "Assistant/TransducerFactor.xml", "Assistant/TransducerSet.xml",
};

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

// Builds the history toolbar and the first page element only; the element's callbacks and its page
// come later, when SetAssistant takes it into use. It must run before layoutAssistant, which uses
// the toolbar unchecked, and before SetAssistant, which copies the geometry of element 0 to later
// ones.
void mdiScan::buildAssistant()
{
    m_tlbAssistant = new QToolBar(m_picAssistant);
    m_tlbAssistant->setObjectName(QStringLiteral("tlbAssistant"));
    m_tlbAssistant->setMovable(false);
    m_tlbAssistant->setFloatable(false);
    m_tlbAssistant->setIconSize(QSize(20, 20));
    const struct {
        const char* key;
        const char* tag;
    } buttons[] = {{"Back", "12010"}, {"Forward", "12012"}, {"Locate", "12014"}, {"Home", "12016"}};
    // The click handler captures its own copy of the key, as the loop's string is gone by the time
    // a button is pressed. The buttons start disabled, and RefreshAssistant enables them from the
    // history state of the page in front.
    for (const auto& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* button = modUtility::AddToolbarButton(m_tlbAssistant, key, QString::fromLatin1(b.tag));
        button->setIcon(ToolbarIcon(key));
        modUtility::LoadButtonTexts(button);
        button->setEnabled(false);
        connect(button, &QAction::triggered, this, [this, key] { tlbAssistant_ButtonClick(key); });
    }
    m_picAssistant->installEventFilter(this);

    // Element 0 exists from the start, free.
    auto* element = new AssistantBrowser(m_picAssistant);
    element->setObjectName(QStringLiteral("wbrAssistant0"));
    m_wbrAssistant << element;
}

// Gives all elements the same rectangle below the toolbar, so that switching pages needs only a
// change of stacking order. A minimised window keeps the former layout.
void mdiScan::layoutAssistant()
{
    if (isMinimized())
        return;
    const QRect inner = m_picAssistant->contentsRect();
    m_tlbAssistant->setGeometry(inner.left(), inner.top() + 2, inner.width(), m_tlbAssistant->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, hence the added 1 here and in the
    // height below. With an inner area of 200 by 400 at 0,0 and a toolbar 26 high, the toolbar
    // covers rows 2 to 27, b is 28, and each page starts at 4,30 with a size of 196 by 370.
    const int b = m_tlbAssistant->geometry().bottom() + 1;
    for (AssistantBrowser* element : m_wbrAssistant)
        element->setGeometry(inner.left() + 4, b + 2, inner.width() - 4, inner.bottom() + 1 - (b + 2));
}

// Takes the first free element or appends a new one, wires its callbacks, loads the page of the
// kind and returns the element's index. That index is what SelectAssistant, RefreshAssistant and
// ReleaseAssistant expect. The callbacks are set before Navigate, so that no notification of the
// new page is missed.
int16_t mdiScan::SetAssistant(int16_t kind)
{
    int index = -1;
    // State 0 marks a free element. Gaps can occur in the middle of the list, since
    // ReleaseAssistant removes elements from the end only; they are filled here before the list
    // grows.
    for (int i = 0; i < m_wbrAssistant.size(); ++i)
        if (m_wbrAssistant[i]->state == 0) {
            index = i;
            break;
        }
    if (index < 0) {
        auto* element = new AssistantBrowser(m_picAssistant);
        index = int(m_wbrAssistant.size());
        element->setObjectName(QStringLiteral("wbrAssistant%1").arg(index));
        m_wbrAssistant << element;
    }
    AssistantBrowser* element = m_wbrAssistant[index];
    // A plain assignment, not an added bit: it also clears the forward and back bits, so a reused
    // element starts without the history state of its former user.
    element->state = AssistantInUse;
    element->helpRoot = ProgramFolder() + QStringLiteral("/Help");
    // The member openExternal is looked at when an address is opened, not now, so a handler set or
    // replaced later still takes effect.
    element->openExternal = [this](const QUrl& url) {
        if (openExternal)
            openExternal(url);
        else
            QDesktopServices::openUrl(url);
    };
    // Keeps the history bits of the state word in step with the browser element; commands other
    // than 1 (forward) and 2 (back) are ignored. An element in use has state 1; command 2 enabled
    // makes it 1 | 4 = 5, and command 2 disabled takes it back to 1.
    element->commandStateChange = [element](int command, bool enabled) {
        const int32_t bit = command == 1 ? AssistantCanGoForward : command == 2 ? AssistantCanGoBack : 0;
        if (bit == 0)
            return;
        element->state = enabled ? (element->state | bit) : (element->state & ~bit);
    };
    element->documentComplete = [this, element] { assistantDocumentComplete(element); };
    element->onclick = [this, element](const std::vector<assistant::ChainLink>& chain) {
        // Only the current page's clicks are handled.
        if (element != m_mobjAssistant)
            return true;
        return mobjAssistant_onclick(chain);
    };
    // The range must match the eight entries of kAssistantPages. Kind 2 with language 2057 gives
    // Help/2057/Assistant/Measurement.xml under the program folder; a kind outside 0 to 7 leaves
    // the address empty, and the element is still taken into use.
    QUrl address;
    if (kind >= 0 && kind <= 7)
        address = QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("/Help/") + QString::number(m_languageId)
                                      + QLatin1Char('/') + QString::fromLatin1(kAssistantPages[kind]));
    // An element just appended has not been through layoutAssistant, so it takes the place of
    // element 0, which has the same rectangle as the others.
    if (index > 0)
        element->setGeometry(m_wbrAssistant[0]->geometry());
    element->setVisible(true);
    element->Navigate(address);
    // Pending events are handled before the index is returned, so assistantDocumentComplete and
    // other handlers can run inside this call, before the caller knows its index.
    QCoreApplication::processEvents();
    return int16_t(index);
}

// Makes an element's page the one whose clicks are handled, and brings it to the front. During
// start-up only element 0 can be chosen.
void mdiScan::SelectAssistant(int16_t index)
{
    if (m_startingUp && index != 0)
        return;
    // Cleared first, so an index out of range or an element without a document leaves no page to
    // take clicks. In that case m_currentAssistant keeps its former value.
    m_mobjAssistant = nullptr;
    AssistantBrowser* element = m_wbrAssistant.value(index);
    if (element && element->HasDocument())
        m_mobjAssistant = element;
    if (m_mobjAssistant) {
        // m_mobjAssistant must be set before this call, because RefreshAssistant works on it when
        // it adjusts the blocks of the main page.
        RefreshAssistant(index);
        m_currentAssistant = index;
    }
}

// Brings the element to the front, sets the four toolbar buttons from its history bits and, for
// element 0 on its first page, shows the blocks that fit the present state. It does not change
// which element is current.
void mdiScan::RefreshAssistant(int16_t index)
{
    if (m_startingUp && index != 0)
        return;
    int inUse = 0;
    for (int i = 0; i < m_wbrAssistant.size(); ++i) {
        AssistantBrowser* element = m_wbrAssistant[i];
        // All elements stay visible and are switched by stacking alone.
        element->setVisible(true);
        if (i == index)
            element->raise();
        else
            element->lower();
        // Counts elements in use, the main window's included, so a count above 1 with the main
        // page in front means that a document's page exists too.
        if (element->state > 0)
            ++inUse;
    }
    AssistantBrowser* element = m_wbrAssistant.value(index);
    if (!element)
        return;
    const bool back = element->state & AssistantCanGoBack;
    const bool forward = element->state & AssistantCanGoForward;
    const bool main = index == 0;
    const bool document = index > 0;
    // Locate and Home swap roles between the main page and a document's page. Element 2 with state
    // 5 (in use, can go back) gets Back, Locate and Home but not Forward; element 0 with state 1
    // and two elements in use gets Locate only.
    for (QAction* button : m_tlbAssistant->actions()) {
        const QString key = button->property("key").toString();
        if (key == QLatin1String("Locate"))
            button->setEnabled((back && document) || (inUse > 1 && main));
        else if (key == QLatin1String("Home"))
            button->setEnabled((back && main) || document);
        else if (key == QLatin1String("Back"))
            button->setEnabled(back);
        else if (key == QLatin1String("Forward"))
            button->setEnabled(forward);
    }
    // The blocks are adjusted only while element 0 shows the start of its history; after a step
    // forward from there, another page is loaded.
    if (!main || back || !m_mobjAssistant)
        return;
    // The main page's blocks: what to do with a measurement in front, and
    // whether there is one saved to reopen.  A step that fails ends here.
    AssistantBrowser* page = m_mobjAssistant;
    // Each block's sentence comes back before its partner is hidden: a
    // refresh hid it when the state was the other way, and the page is
    // cleared only when its element is released.
    const auto hide = [page](const char* shown, const char* hidden) {
        // Only the result of the script call is returned; whether the shown block could be set is
        // not tested.
        page->setDisplay(QString::fromLatin1(shown), QStringLiteral("block"));
        return page->execScript(QStringLiteral("hide('%1')").arg(QString::fromLatin1(hidden)));
    };
    const bool measurementActive = dynamic_cast<docwindow::IMeasurementWindow*>(ActiveForm()) != nullptr;
    // A measurement in front counts only if there is an element besides the main one; with a
    // single element the page is shown as if there were no measurement.
    if (!measurementActive || m_wbrAssistant.size() == 1) {
        if (!hide("text1", "text2") || !page->setDisplay(QStringLiteral("asid1"), QStringLiteral("none"))
            || !page->setDisplay(QStringLiteral("asid2"), QStringLiteral("block")))
            return;
    } else {
        if (!hide("text2", "text1") || !page->setDisplay(QStringLiteral("asid1"), QStringLiteral("block"))
            || !page->setDisplay(QStringLiteral("asid2"), QStringLiteral("none")))
            return;
    }
    QString saved;
    // A setting that cannot be read ends the refresh quietly: the first pair of blocks is already
    // set, and the saved-measurement pair stays as it was.
    try {
        saved = modRegistry::ReadSetting(QStringLiteral("MRUFiles"), QStringLiteral("Measurement"), QString());
    } catch (const std::exception&) {
        return;
    }
    if (saved.isEmpty()) {
        if (!hide("text3", "text4") || !page->setDisplay(QStringLiteral("asid3"), QStringLiteral("none")))
            return;
        page->setDisplay(QStringLiteral("asid4"), QStringLiteral("block"));
    } else {
        if (!hide("text4", "text3") || !page->setDisplay(QStringLiteral("asid3"), QStringLiteral("block")))
            return;
        page->setDisplay(QStringLiteral("asid4"), QStringLiteral("none"));
    }
}

// Frees an element for reuse by SetAssistant and shortens the list where the end has become free.
// Indexes held by other windows stay valid, because nothing in front of an element in use is
// removed.
void mdiScan::ReleaseAssistant(int16_t index)
{
    AssistantBrowser* element = m_wbrAssistant.value(index);
    if (!element)
        return;
    // A page without the function, or without a page, is still freed.
    element->execScript(QStringLiteral("ClearData()"));
    element->state = 0;
    int top = index;
    if (top > 0 && top == m_wbrAssistant.size() - 1) {
        // Elements freed earlier go along with the last one. With elements 0, 1 and 2, releasing 1
        // first only marks it free; releasing 2 then removes both 2 and 1. Element 0 is never
        // removed. The last index and top fall together, so takeLast removes the element just
        // tested.
        while (top > 0 && m_wbrAssistant[top]->state == 0) {
            AssistantBrowser* gone = m_wbrAssistant.takeLast();
            if (gone == m_mobjAssistant)
                m_mobjAssistant = nullptr;
            // Its posted completion may still be waiting.
            gone->documentComplete = nullptr;
            // deleteLater keeps the object alive until control returns to the event loop, so it is
            // hidden at once and its completion callback is cleared beforehand.
            gone->hide();
            gone->deleteLater();
            --top;
        }
    }
    if (m_wbrAssistant.size() == 1)
        SelectAssistant(0);
}

void mdiScan::assistantDocumentComplete(AssistantBrowser* element)
{
    // An element no longer in the list gives -1, and its late completion is ignored.
    const int index = int(m_wbrAssistant.indexOf(element));
    if (index < 0)
        return;
    m_mobjAssistant = element->HasDocument() ? element : nullptr;
    if (m_mobjAssistant)
        RefreshAssistant(int16_t(index));
    // Set even when the element ended up without a document: it tells that loading has finished,
    // not that a page is there.
    m_assistantPageLoaded = true;
}

// Returns the current element to the first page of its history. It works on m_currentAssistant, so
// callers select the element first. The loop ends when commandStateChange has cleared the back
// bit, or after 10000 steps if that bit stays set.
void mdiScan::goBackWhileCan()
{
    // At most as many steps as the history holds, whatever the notifications say.
    AssistantBrowser* element = m_wbrAssistant.value(m_currentAssistant);
    for (int guard = 0; element && (element->state & AssistantCanGoBack) && guard < 10000; ++guard)
        element->GoBack();
}

void mdiScan::tlbAssistant_ButtonClick(const QString& key)
{
    // The index may belong to an element that has since been removed; value() then gives nullptr
    // and the state counts as 0, so the branches that use current are not entered.
    AssistantBrowser* current = m_wbrAssistant.value(m_currentAssistant);
    const int32_t state = current ? current->state : 0;
    docwindow::IDocumentWindow* active = ActiveForm();
    if (key == QLatin1String("Back")) {
        if (state & AssistantCanGoBack) {
            current->GoBack();
        } else if (m_currentAssistant >= 1) {
            // A document's page with no history left leads back to the main page, at its start.
            SelectAssistant(0);
            goBackWhileCan();
        }
    } else if (key == QLatin1String("Forward")) {
        // The counterpart of Back: from the main page without forward history, the way leads to
        // the page of the active document.
        if (state & AssistantCanGoForward)
            current->GoForward();
        else if (m_currentAssistant == 0 && active)
            SelectAssistant(active->AssistantIndex());
    } else if (key == QLatin1String("Locate")) {
        if (active) {
            SelectAssistant(active->AssistantIndex());
            goBackWhileCan();
        }
    } else if (key == QLatin1String("Home")) {
        SelectAssistant(0);
        goBackWhileCan();
    }
}

// ---- page commands --------------------------------------------------------------

bool mdiScan::mobjAssistant_onclick(const std::vector<assistant::ChainLink>& chain)
{
    // Only the nearest DIV or SPAN counts.
    const assistant::ChainLink* owner = nullptr;
    // The chain runs from the innermost element outwards, so the first match is the nearest. The
    // search stops there even if its id is unknown: a DIV further out with a known id does not get
    // the click.
    for (const auto& link : chain)
        if (link.tag == QLatin1String("DIV") || link.tag == QLatin1String("SPAN")) {
            owner = &link;
            break;
        }
    if (!owner)
        return true;
    const QString& id = owner->id;

    static const std::map<QString, int32_t> topics{{"co21", 1100}, {"co31", 1200}, {"co41", 1300},
                                                   {"co51", 1400}, {"co61", 1600}, {"co71", 2140}};
    // Ids found in the table open their help topic, for example "co41" topic 1300; the others are
    // compared one by one, and the measurement commands come last.
    if (const auto topic = topics.find(id); topic != topics.end()) {
        ShowHelpTopic(topic->second);
    } else if (id == QLatin1String("hh1")) {
        mnuHelpContents_Click();
    } else if (id == QLatin1String("hh2")) {
        corvana::MsgBox(LoadResText(5000, {}, true), corvana::vbOKOnly, QString(), this);
    } else if (id == QLatin1String("as11")) {
        // Does the same as the Locate button. Without an active document nothing happens, but the
        // click still counts as handled.
        if (docwindow::IDocumentWindow* active = ActiveForm()) {
            SelectAssistant(active->AssistantIndex());
            goBackWhileCan();
        }
    } else if (id == QLatin1String("as31")) {
        // The measurement saved last: nothing when there is none, and a file
        // gone since is told without touching the recently used list.
        const QString file =
            modRegistry::ReadSetting(QStringLiteral("MRUFiles"), QStringLiteral("Measurement"), QString());
        if (file.isEmpty())
            return false;
        if (!modUtility::FileExists(file)) {
            corvana::MsgBox(LoadResText(11059, QStringList{file}, true), corvana::vbExclamation,
                            modUtility::ProgramErrorTitle(), this);
            return false;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
        // The file must enter the recently used list before the open, since FileOpen is given no
        // name here, only the index 0.
        AddMRUFile(file);
        FileOpen(QVariant(0), 0, false);
        QApplication::restoreOverrideCursor();
        QCoreApplication::processEvents();
    } else if (id == QLatin1String("as311") || id == QLatin1String("as42")) {
        // An empty QVariant passes no list index, unlike the 0 used for the measurement saved
        // last.
        FileOpen(QVariant(), modUtility::dtMeasurement, false);
    } else if (id == QLatin1String("as111") || id == QLatin1String("as21")) {
        FileNew(false, true, modUtility::dtMeasurement);
    } else if (id == QLatin1String("as51")) {
        FileOpen(QVariant(), 0, true);
    } else if (id == QLatin1String("as61")) {
        FileNew(false, false, 0);
    } else if (id == QLatin1String("md111") || id == QLatin1String("me211")) {
        ViewOptions();
    } else if (!runMeasurementCommand(id)) {
        return true;
    }
    return false;
}

// The result tells whether the id is a known command, not whether it ran. A known one without a
// measurement window in front, or with its menu item disabled, still returns true, so the click's
// own action is cancelled.
bool mdiScan::runMeasurementCommand(const QString& id)
{
    using Window = docwindow::IMeasurementWindow;
    struct Command {
        const char* menu;  // nullptr: runs without a menu test
        const char* item;
        void (*run)(Window&, mdiScan&);
    };
    // Built once, on the first call. The lambdas capture nothing, which lets them be stored as
    // plain function pointers; the window and the main window are passed in on each run.
    static const std::map<QString, Command> commands{
        {"me221", {nullptr, nullptr, [](Window& w, mdiScan&) { w.ShowAnalyseSettings(); }}},
        {"me441", {nullptr, nullptr, [](Window& w, mdiScan&) { w.ShowAnalyseSettings(); }}},
        {"me31", {"mnuScan", "mnuScanStart", [](Window& w, mdiScan&) { w.ScanStart(); }}},
        {"me32", {"mnuScan", "mnuScanPause", [](Window& w, mdiScan&) { w.ScanPause(); }}},
        {"me33", {"mnuScan", "mnuScanContinue", [](Window& w, mdiScan&) { w.ScanContinueFromPause(); }}},
        {"me34", {"mnuScan", "mnuScanContinue", [](Window& w, mdiScan&) { w.ScanContinueFrequency(); }}},
        {"me35", {"mnuScan", "mnuScanStop", [](Window& w, mdiScan&) { w.ScanStop(); }}},
        {"me411", {nullptr, nullptr, [](Window& w, mdiScan&) { w.ViewYAxisScale(); }}},
        {"me421", {"mnuAnalyse", "mnuAnalysePeakSearch", [](Window& w, mdiScan&) { w.AnalysePeakSearch(); }}},
        {"me431", {nullptr, nullptr, [](Window& w, mdiScan&) { w.MarkerSettings(); }}},
        {"me51", {nullptr, nullptr, [](Window& w, mdiScan&) { w.AnalyseImport(); }}},
        {"me61",
         {"mnuAnalyse", "mnuAnalyseFinalMeasurement", [](Window& w, mdiScan&) { w.AnalyseFinalMeasurement(); }}},
        {"me81", {nullptr, nullptr, [](Window& w, mdiScan&) { w.FilePageSetup(); }}},
        {"me82", {nullptr, nullptr, [](Window& w, mdiScan& m) { m.FileNewReport(&w, 0); }}},
    };
    const auto found = commands.find(id);
    if (found == commands.end())
        return false;
    // The window in front is looked at each time: it may have changed.
    auto* window = dynamic_cast<Window*>(ActiveForm());
    if (!window)
        return true;
    const Command& command = found->second;
    // A page command obeys the same limits as the menu: "me31" runs only if both mnuScan and
    // mnuScanStart exist and are enabled. Both are tested, as each action has its own enabled
    // flag.
    if (command.menu) {
        const QAction* menu = window->MenuItem(QString::fromLatin1(command.menu));
        const QAction* item = window->MenuItem(QString::fromLatin1(command.item));
        if (!menu || !item || !menu->isEnabled() || !item->isEnabled())
            return true;
    }
    command.run(*window, *this);
    return true;
}
