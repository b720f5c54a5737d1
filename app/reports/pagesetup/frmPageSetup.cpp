/*
 * The page setup dialog: it copies a measurement's report settings into controls, lets the user
 * edit them and writes them back on OK. Test rows live in m_rows and check marks in m_list; the
 * grid and the list display these and report changes through callbacks. The Special pop-up inserts
 * a field marker into the text field used last, so focusChanged records that field and its
 * selection before the focus moves on. An event filter on the application handles keys and mouse
 * events ahead of the controls. Pending grid edits must be committed with Update before Settings
 * is read.
 */
#include "frmPageSetup.h"

#include "PageLayoutPictures.h"

#include <Grid.h>
#include <GridWidget.h>
#include <MeasurementLibrary.h>
#include <MessageBoxService.h>
#include <UserServices.h>
#include <modLanguage.h>
#include <modUnits.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace pagesetup;

namespace {

QLabel* label(QWidget* parent, int id, const char* text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setProperty("tag", QString::number(id));
    // The label's access key moves the focus to its box.
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QLineEdit* textBox(QWidget* parent, const char* name)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

QPixmap arrowPicture()
{
    QPixmap pm(9, 6);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(9, 0), QPointF(4.5, 5.5)}));
    return pm;
}

} // namespace

frmPageSetup::frmPageSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPageSetup"));
    setProperty("tag", QStringLiteral("10035"));
    setWindowTitle(QStringLiteral("Page Setup"));
    setModal(true);
    m_units = modUtility::CreateUnitsFormatter();

    tabGroup = new QTabWidget(this);
    tabGroup->setObjectName(QStringLiteral("tabGroup"));
    const struct {
        int id;
        const char* caption;
        const char* tip;
    } tabs[] = {
        {15900, "&Titles", "Enter the report title and sub-title"},
        {15901, "Test &Information", "Enter descriptive information about the test"},
        {15902, "&Headers and Footers", "Define text that appears at the top and bottom of each page of the report"},
        {15903, "Report &Composition", "Decide which parts of the report you want to include"},
    };
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget(tabGroup);
        page->setObjectName(QStringLiteral("fraGroup%1").arg(i));
        // focusChanged and eventFilter recognise a page by this property, so a page without it
        // would no longer pass its focus to the tab strip.
        page->setProperty("key", QStringLiteral("Group%1").arg(i + 1));
        tabGroup->addTab(page, QString::fromUtf8(tabs[i].caption));
        tabGroup->setTabToolTip(i, QString::fromUtf8(tabs[i].tip));
        tabGroup->tabBar()->setTabData(i, QString::number(tabs[i].id));
    }
    buildTitles(tabGroup->widget(0));
    buildTestInformation(tabGroup->widget(1));
    buildHeadersFooters(tabGroup->widget(2));
    buildComposition(tabGroup->widget(3));

    cmdSpecial = new QPushButton(QStringLiteral("&Special"), this);
    cmdSpecial->setObjectName(QStringLiteral("cmdSpecial"));
    cmdSpecial->setProperty("tag", QStringLiteral("15917"));
    picArrow = new QLabel(cmdSpecial);
    picArrow->setObjectName(QStringLiteral("picArrow"));
    picArrow->setPixmap(arrowPicture());
    picArrow->setFixedSize(9, 6);
    // The label lies over the button and takes its clicks. With click focus, such a click reaches
    // focusChanged, which passes it on to the button.
    picArrow->setFocusPolicy(Qt::ClickFocus);
    cmdDefault = new QPushButton(QStringLiteral("Set &Default"), this);
    cmdDefault->setObjectName(QStringLiteral("cmdDefault"));
    cmdDefault->setProperty("tag", QStringLiteral("15918"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setProperty("tag", QStringLiteral("15919"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setProperty("tag", QStringLiteral("15920"));
    // Buttons in a dialog are auto-default, so a focused one would take Enter. Switching this off
    // leaves Enter to OK.
    for (QPushButton* b : {cmdSpecial, cmdDefault, cmdCancel})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSpecial);
    buttons->addWidget(cmdDefault);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabGroup);
    layout->addLayout(buttons);

    buildSpecial();

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // Calls the base class directly, so Cancel closes the dialog even while the pop-up is open,
    // whereas this class's reject would close the pop-up first.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    connect(cmdSpecial, &QPushButton::clicked, this, [this] { cmdSpecial_Click(); });
    // The arrow follows the pressed look by one pixel; released moves it back by the same amount.
    connect(cmdSpecial, &QPushButton::pressed, this, [this] { picArrow->move(picArrow->pos() + QPoint(1, 1)); });
    connect(cmdSpecial, &QPushButton::released, this, [this] { picArrow->move(picArrow->pos() - QPoint(1, 1)); });
    // The application outlives the dialog, so the connection is kept for the destructor to cut.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
    // The filter now sees events of all the program's widgets and reads the grid and both lists,
    // so it must be installed after the build methods have created them.
    qApp->installEventFilter(this);

    // Load: texts, room for the arrow, column widths, centred on the screen.
    modUtility::LoadFormTexts(this, false);
    // Added after the texts are loaded, as the load may replace the caption.
    cmdSpecial->setText(cmdSpecial->text() + QStringLiteral("      "));
    modUtility::LoadGridSettings(*gexTestInformation);
    // At least 480 by 350, and larger when the controls ask for it. The size must be settled
    // before the centring below uses it.
    resize(sizeHint().expandedTo(QSize(480, 350)));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    tabGroup->setCurrentIndex(0);
    // Special stays off until a field that can take a marker gets the focus.
    setSpecialEnabled(false);
}

frmPageSetup::~frmPageSetup()
{
    // Children are destroyed after this class: nothing of theirs may call back.
    disconnect(m_focusConnection);
    // The filter uses the grid and the lists, so it must be gone before they are destroyed.
    qApp->removeEventFilter(this);
    // The grid's callbacks are plain functions holding this, not Qt connections, so disconnect
    // would not reach them.
    gexTestInformation->Events() = corvana::GridEvents();
    // Covers lambdas connected to child signals; a late signal would otherwise run on members that
    // no longer exist.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void frmPageSetup::buildTitles(QWidget* page)
{
    txtMainHeading = textBox(page, "txtMainHeading");
    txtSubHeading = textBox(page, "txtSubHeading");
    auto* g = new QGridLayout(page);
    g->addWidget(label(page, 15904, "&Main Heading", txtMainHeading), 0, 0);
    g->addWidget(txtMainHeading, 1, 0);
    g->addWidget(label(page, 15905, "S&ub Heading", txtSubHeading), 2, 0);
    g->addWidget(txtSubHeading, 3, 0);
    g->setRowStretch(4, 1);
}

void frmPageSetup::buildTestInformation(QWidget* page)
{
    gexTestInformation = new corvana::Grid(page);
    gexTestInformation->setObjectName(QStringLiteral("gexTestInformation"));
    gexTestInformation->setName(QStringLiteral("gexTestInformation"));
    // The order of the two Add calls matters: wireGrid reads column 1 as the heading and column 2
    // as the text.
    auto& heading = gexTestInformation->Columns().Add(QStringLiteral("Heading"), corvana::jgexText,
                                                      corvana::jgexEditTextBox, QStringLiteral("Heading"));
    heading.setTag(QStringLiteral("15906"));
    heading.setWidth(2100);
    auto& value = gexTestInformation->Columns().Add(QStringLiteral("Information Text"), corvana::jgexText,
                                                    corvana::jgexEditTextBox, QStringLiteral("Value"));
    value.setTag(QStringLiteral("15907"));
    value.setWidth(3600);
    gexTestInformation->setRowHeaders(true);
    gexTestInformation->setAllowEdit(true);
    gexTestInformation->setAllowAddNew(true);
    gexTestInformation->setAllowDelete(true);
    auto* l = new QVBoxLayout(page);
    l->addWidget(gexTestInformation);

    mnuEdit = new QMenu(this);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEdit->setProperty("helpContextId", 2200);
    mnuEdit->setTitle(QStringLiteral("&Edit"));
    mnuEditInsertRow = mnuEdit->addAction(QStringLiteral("&Insert Row"));
    mnuEditInsertRow->setObjectName(QStringLiteral("mnuEditInsertRow"));
    mnuEditInsertRow->setProperty("helpContextId", 2210);
    mnuEditDeleteRow = mnuEdit->addAction(QStringLiteral("&Delete Row"));
    mnuEditDeleteRow->setObjectName(QStringLiteral("mnuEditDeleteRow"));
    mnuEditDeleteRow->setProperty("helpContextId", 2215);
    // The states are worked out each time the menu opens. Insert needs fewer than ten rows, Delete
    // at least two, so one row remains.
    connect(mnuEdit, &QMenu::aboutToShow, this, [this] {
        QWidget* active = focusWidget();
        if (!active)
            return; // no active control: both keep their state
        const bool grid = isGrid(active);
        const int n = int(m_rows.size());
        mnuEditInsertRow->setEnabled(grid && n < kMaxTestRows);
        mnuEditDeleteRow->setEnabled(grid && n >= 2);
    });
    connect(mnuEditInsertRow, &QAction::triggered, this, [this] { InsertRow(); });
    connect(mnuEditDeleteRow, &QAction::triggered, this, [this] { DeleteRow(); });
    wireGrid();
}

void frmPageSetup::buildHeadersFooters(QWidget* page)
{
    txtHeaderLeft = textBox(page, "txtHeaderLeft");
    txtHeaderRight = textBox(page, "txtHeaderRight");
    txtFooterLeft = textBox(page, "txtFooterLeft");
    txtFooterRight = textBox(page, "txtFooterRight");
    auto line = [page] {
        auto* f = new QFrame(page);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    };
    auto* g = new QGridLayout(page);
    g->addWidget(label(page, 15908, "Header &Left", txtHeaderLeft), 0, 0);
    g->addWidget(txtHeaderLeft, 0, 1);
    g->addWidget(label(page, 15909, "Header &Right", txtHeaderRight), 1, 0);
    g->addWidget(txtHeaderRight, 1, 1);
    g->addWidget(line(), 2, 0, 1, 2);
    g->addWidget(line(), 3, 0, 1, 2);
    g->addWidget(label(page, 15910, "&Footer Left", txtFooterLeft), 4, 0);
    g->addWidget(txtFooterLeft, 4, 1);
    g->addWidget(label(page, 15911, "F&ooter Right", txtFooterRight), 5, 0);
    g->addWidget(txtFooterRight, 5, 1);
    g->setRowStretch(6, 1);
}

void frmPageSetup::buildComposition(QWidget* page)
{
    // Controls on this page have fixed positions, because PicturePlacement gives page pixels. The
    // height group ends at 423 by 260, just inside this minimum.
    page->setMinimumSize(430, 270);
    auto* include = label(page, 15912, "Include the following parts:");
    include->setGeometry(8, 8, 285, 20);
    lstInclude = new QListWidget(page);
    lstInclude->setObjectName(QStringLiteral("lstInclude"));
    lstInclude->setGeometry(8, 30, 285, 160);
    // The page-break lines run to the edge rather than scroll.
    lstInclude->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstInclude->setTextElideMode(Qt::ElideNone);
    const QString dashes(30, u'-');
    const struct {
        int id;
        QString text;
    } items[] = {{15913, QStringLiteral("Titles and Test Information")},
                 {15938, dashes + QStringLiteral(" Page Break ") + dashes},
                 {15914, QStringLiteral("Scan Settings")},
                 {15939, dashes + QStringLiteral(" Page Break ") + dashes},
                 {15915, QStringLiteral("Scan Graph")},
                 {15940, dashes + QStringLiteral(" Page Break ") + dashes},
                 {15916, QStringLiteral("Peak Search or Final Measurement List")}};
    // The order fixes the item numbers used by ApplyInclusionRule and kIncludeIndexOfItem: parts
    // at even rows, breaks at odd ones.
    for (const auto& it : items) {
        auto* item = new QListWidgetItem(it.text, lstInclude);
        item->setData(Qt::UserRole, it.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected after the items are filled, so that creating them does not run the inclusion rule.
    connect(lstInclude, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { includeChanged(lstInclude->row(item)); });
    // The first picture is made here, as a report has at least one page; showLayout adds and
    // removes the others.
    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("imgLayout0"));
    picture->setScaledContents(true);
    imgLayout.push_back(picture);

    fraHeight = new QGroupBox(QStringLiteral("Scan Graph Height (cm)"), page);
    fraHeight->setObjectName(QStringLiteral("fraHeight"));
    fraHeight->setProperty("tag", QStringLiteral("15941"));
    fraHeight->setGeometry(8, 198, 415, 62);
    optAutomatic = new QRadioButton(QStringLiteral("&Automatic"), fraHeight);
    optAutomatic->setObjectName(QStringLiteral("optAutomatic"));
    optFixed = new QRadioButton(fraHeight);
    optFixed->setObjectName(QStringLiteral("optFixed"));
    txtHeight = textBox(fraHeight, "txtHeight");
    auto* h = new QHBoxLayout(fraHeight);
    h->addWidget(optAutomatic);
    h->addSpacing(24);
    h->addWidget(optFixed);
    h->addWidget(txtHeight);
    h->addStretch(1);
    txtHeight->setFixedWidth(90);
    // clicked comes from the user's click and not from setChecked, so filling the dialog or typing
    // a height does not move the focus.
    connect(optFixed, &QRadioButton::clicked, this, [this] { txtHeight->setFocus(Qt::OtherFocusReason); });
    connect(txtHeight, &QLineEdit::editingFinished, this, [this] { normaliseHeight(); });
}

void frmPageSetup::buildSpecial()
{
    picSpecial = new QFrame(this);
    picSpecial->setObjectName(QStringLiteral("picSpecial"));
    picSpecial->setFrameShape(QFrame::Box);
    picSpecial->setAutoFillBackground(true);
    // The frame accepts the focus but hands it to the strip in focusChanged, where the filter
    // handles the arrow keys.
    picSpecial->setFocusPolicy(Qt::StrongFocus);
    picSpecialStrip = new QFrame(picSpecial);
    picSpecialStrip->setObjectName(QStringLiteral("picSpecialStrip"));
    picSpecialStrip->setFocusPolicy(Qt::StrongFocus);
    picSpecialStrip->setFixedWidth(6);
    picSpecialStrip->setStyleSheet(QStringLiteral("background: palette(highlight);"));
    lstSpecial = new QListWidget(picSpecial);
    lstSpecial->setObjectName(QStringLiteral("lstSpecial"));
    // Moves must arrive without a pressed button, since the entry under the pointer is marked as
    // it passes.
    lstSpecial->setMouseTracking(true);
    lstSpecial->viewport()->setMouseTracking(true);
    // Row for row the same order as SpecialFieldMarkers: row 7, "Page", inserts "#PAGE". A new
    // entry needs a change in both tables and in the count of the loop.
    static const char* const captions[] = {
        "Measurement Date Long", "Measurement Date Medium", "Measurement Date Short", "Measurement File Name",
        "Measurement Time Long", "Measurement Time Medium", "Measurement Time Short", "Page",
        "Number of Pages",       "Report Date Long",        "Report Date Medium",     "Report Date Short",
        "Report Time Long",      "Report Time Medium",      "Report Time Short",      "Setup File Name",
        "Test Specification"};
    for (int i = 0; i < 17; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(captions[i]), lstSpecial);
        item->setData(Qt::UserRole, 15921 + i);
    }
    auto* h = new QHBoxLayout(picSpecial);
    h->setContentsMargins(1, 1, 1, 1);
    h->setSpacing(0);
    h->addWidget(picSpecialStrip);
    h->addWidget(lstSpecial);
    picSpecial->hide();
    // Hovering and arrow keys both change the row, so m_marker already holds the choice when Enter
    // or a mouse release confirms it.
    connect(lstSpecial, &QListWidget::currentRowChanged, this, [this](int) { chooseMarker(); });
}

// ---- the test-information grid -------------------------------------------------

void frmPageSetup::wireGrid()
{
    // The grid keeps no data of its own here; these callbacks copy cells to and from m_rows. Grid
    // rows and columns count from 1, m_rows from 0, and rows outside the table are skipped.
    auto& ev = gexTestInformation->Events();
    ev.UnboundReadData = [this](long r, corvana::GridRowData& values) {
        if (r >= 1 && r <= long(m_rows.size())) {
            values.setValue(1, m_rows[size_t(r - 1)].heading);
            values.setValue(2, m_rows[size_t(r - 1)].text);
        }
    };
    ev.UnboundUpdate = [this](long r, corvana::GridRowData& values) {
        if (r >= 1 && r <= long(m_rows.size()))
            m_rows[size_t(r - 1)] = {values.Value(1).toString(), values.Value(2).toString()};
    };
    ev.UnboundAddNew = [this](corvana::GridRowData& values) {
        // BeforeColUpdate has already appended a row for the first cell typed in the new line. It
        // is filled in here; adding another would store the line twice.
        if (m_rowAppended) {
            m_rowAppended = false;
            if (!m_rows.empty())
                m_rows.back() = {values.Value(1).toString(), values.Value(2).toString()};
            return;
        }
        // A full table takes no further row, and the values are dropped.
        if (int(m_rows.size()) < kMaxTestRows)
            m_rows.push_back({values.Value(1).toString(), values.Value(2).toString()});
    };
    ev.UnboundDelete = [this](long r) { DeleteTestRow(m_rows, int(r)); };
    ev.BeforeColEdit = [this](int, corvana::GridRetBoolean& cancel) {
        // With ten rows the grid's line for a new entry is row 11; editing there is refused with a
        // beep.
        if (gexTestInformation->Row() > kMaxTestRows) {
            corvana::Beep();
            cancel.Value = true;
        }
    };
    // Stores a cell as soon as its column is left, ahead of the commit of the whole row.
    ev.BeforeColUpdate = [this](long r, int col, const QString&, corvana::GridRetBoolean&) {
        const QString value = gexTestInformation->Value(col).toString();
        if (r >= 1 && r <= long(m_rows.size())) {
            (col == 1 ? m_rows[size_t(r - 1)].heading : m_rows[size_t(r - 1)].text) = value;
        } else if (int(m_rows.size()) < kMaxTestRows) {
            // Typing in the line for a new entry: the row is appended now, and the flag tells
            // UnboundAddNew not to append it again.
            m_rows.push_back({});
            (col == 1 ? m_rows.back().heading : m_rows.back().text) = value;
            m_rowAppended = true;
        }
    };
    // Commits the row after each cell, so m_rows does not lag behind until the row changes.
    ev.AfterColEdit = [this](int) { gexTestInformation->Update(); };
    ev.RowColChange = [this](long, int) { startCellEdit(); };
    // Setting the key to 0 swallows it. Inside a cell edit Delete still passes, where it removes
    // text.
    ev.KeyDown = [this](int& key, int) {
        // The grid never deletes the last row: grid and table stay alike.
        if (key == corvana::vbKeyDelete && gexTestInformation->EditMode() == 0 && m_rows.size() <= 1)
            key = 0;
    };
    ev.MouseDown = [this](int button, int, int, int) {
        if (button == corvana::vbRightButton)
            mnuEdit->popup(QCursor::pos());
    };
    ev.MouseMove = [this](int button, int, int, int) {
        // A move without a button means that the drag of a column edge is over, so the widths are
        // saved once and not at each step of the drag.
        if (button == 0 && m_widthsChanged) {
            modUtility::SaveGridSettings(*gexTestInformation);
            m_widthsChanged = false;
        }
    };
    ev.ColumnResized = [this](corvana::GridColumn&) { m_widthsChanged = true; };
}

// Opens the current cell for editing with its whole text selected. It does nothing when an edit is
// already open, which matters because RowColChange and focusChanged both call it, or when there is
// no current cell or the row lies beyond the tenth.
void frmPageSetup::startCellEdit()
{
    auto* g = gexTestInformation;
    if (g->EditMode() != 0 || g->Row() > kMaxTestRows || g->Col() < 1 || g->Row() < 1)
        return;
    g->setEditMode(1);
    g->setSelStart(0);
    // Col is a position on screen; it is translated to the column's index before the value is
    // read.
    g->setSelLength(int(g->Value(g->Columns().ItemByPosition(g->Col()).Index()).toString().size()));
}

// Makes the grid show m_rows: the row count first, then the cells anew through UnboundReadData.
void frmPageSetup::LoadData()
{
    try {
        gexTestInformation->setItemCount(long(m_rows.size()));
        gexTestInformation->Refetch();
    } catch (...) {
        // The grid keeps what it showed; the table is unchanged.
    }
}

void frmPageSetup::InsertRow()
{
    if (int(m_rows.size()) >= kMaxTestRows) {
        corvana::Beep();
        return;
    }
    auto* g = gexTestInformation;
    // A pending edit is committed first, because the rows below are about to shift and it would
    // land in the wrong one.
    g->Update();
    const long r = std::max<long>(1, g->Row());
    const int c = std::max(1, g->Col());
    g->setRowSelected(r, false);
    // The empty row takes place r and the old row r moves down; inserting at 3 of 5 makes the old
    // third row the fourth.
    InsertTestRow(m_rows, int(r));
    g->setItemCount(0);
    g->setItemCount(long(m_rows.size()));
    g->Refetch();
    g->setRow(r);
    g->setRowSelected(r, true);
    g->setCol(c);
    g->SetFocus();
}

void frmPageSetup::DeleteRow()
{
    auto* g = gexTestInformation;
    // The last row stays, in line with the menu state and the key handler.
    if (m_rows.size() <= 1)
        return;
    long r = g->Row();
    const int c = std::max(1, g->Col());
    if (r < 1 || r > long(m_rows.size()))
        return;
    g->setEditMode(0);
    g->setRowSelected(r, true);
    // The table is changed by the grid itself, through UnboundDelete; erasing from m_rows here as
    // well would lose a second row.
    g->Delete();
    // After the bottom row is deleted its number no longer exists, so the row above becomes
    // current.
    if (r > 1 && r > g->RowCount())
        r = r - 1;
    g->setRow(r);
    g->setRowSelected(r, true);
    g->setCol(c);
}

// ---- filling and writing back -----------------------------------------------------

void frmPageSetup::setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement)
{
    // A null measurement leaves the controls as they are, and OK then closes without writing.
    m_data = std::move(measurement);
    if (!m_data)
        return;
    auto& m = *m_data;
    txtMainHeading->setText(m.ReportText(2, 0));
    txtSubHeading->setText(m.ReportText(3, 0));
    txtHeaderLeft->setText(m.ReportText(0, 0));
    txtHeaderRight->setText(m.ReportText(1, 0));
    // At least one row is shown and at most ten are read: a count of 0 gives one empty row, and 12
    // gives ten. OK writes the count shown.
    const int n = ClampTestRows(m.ReportTestInfo());
    m_rows.assign(size_t(n), {});
    for (int i = 1; i <= n; ++i)
        m_rows[size_t(i - 1)] = {m.ReportText(6, i), m.ReportText(7, i)};
    txtFooterLeft->setText(m.ReportText(4, 0));
    txtFooterRight->setText(m.ReportText(5, 0));
    // Locks left from an earlier measurement would make items spring back while they are being
    // filled.
    m_list.enabled.fill(true);
    // Parts come before breaks. Each change runs the inclusion rule, which clears a break without
    // parts on both sides; in list order, break 1 would be lost because part 2 is not yet checked.
    for (int item : {0, 2, 4, 6, 1, 3, 5})
        lstInclude->item(item)->setCheckState(m.ReportInclude(kIncludeIndexOfItem[size_t(item)]) != 0 ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    const bool automatic = m.ReportGraphAutoSize();
    optAutomatic->setChecked(automatic);
    optFixed->setChecked(!automatic);
    txtHeight->setText(HeightText(m.ReportGraphHeight()));
    // Must follow the filling of m_rows, from which the grid reads its cells.
    LoadData();
}

// Reads the dialog's present state. An open cell edit is not in m_rows yet, so callers commit the
// grid first.
ReportSettings frmPageSetup::Settings() const
{
    ReportSettings s;
    // The order is that of the ReportText kinds 0 to 5: header left and right, main and sub
    // heading, footer left and right.
    s.texts = {txtHeaderLeft->text(), txtHeaderRight->text(), txtMainHeading->text(),
               txtSubHeading->text(), txtFooterLeft->text(),  txtFooterRight->text()};
    s.rows = m_rows;
    s.checked = m_list.checked;
    s.graphHeight = heightValue();
    s.automatic = optAutomatic->isChecked();
    return s;
}

double frmPageSetup::heightValue() const
{
    return m_units->ParseValue(txtHeight->text(), QStringLiteral("cm"));
}

// Rewrites the box in its standard form, so 12.34 becomes 12.3 with " cm". The height is later
// read back from this text, so further decimals are gone. Values not below the undefined value
// leave the text as typed.
void frmPageSetup::normaliseHeight()
{
    const double v = heightValue();
    if (v < m_units->UndefinedValue())
        txtHeight->setText(HeightText(v));
}

void frmPageSetup::cmdOK_Click()
{
    // Commits an open cell edit, which Settings would otherwise miss.
    gexTestInformation->Update();
    const bool automatic = optAutomatic->isChecked();
    const int32_t id = HeightCheck(heightValue(), automatic);
    // A refused height keeps the dialog open and writes nothing. The composition page and the box
    // are brought up first, so the user returns to the box after the message.
    if (id != 0) {
        const QString message = modUtility::LoadResText(
            id, QStringList{fraHeight->title(), id == 18034 ? QStringLiteral("24 cm") : QStringLiteral("8 cm")}, true);
        tabGroup->setCurrentIndex(3);
        txtHeight->setFocus(Qt::OtherFocusReason);
        corvana::MsgBox(message, corvana::vbOKOnly, QString(), this);
        return;
    }
    if (m_data)
        WriteToMeasurement(*m_data, Settings());
    accept();
}

// Stores the present entries as defaults; the measurement is not touched and the dialog stays
// open.
void frmPageSetup::cmdDefault_Click()
{
    gexTestInformation->Update();
    // The written values are passed on directly, so the running program and the stored section
    // agree.
    const QMap<QString, QString> written = WriteReportDefaults(Settings());
    // New measurements take these from now on.
    cvdata::setReportDefaults(cvdata::ReportDefaults::fromSettings(written));
}

void frmPageSetup::reject()
{
    if (picSpecial->isVisible()) {
        // Esc while the pop-up is open closes the pop-up only.
        hideSpecial();
        restoreButtons();
        // The field has the focus for a moment before the button gets it. This passes through
        // focusChanged, which enables Special and records the field again for the next marker.
        if (m_activeField)
            m_activeField->setFocus(Qt::OtherFocusReason);
        cmdSpecial->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::reject();
}

// ---- the inclusion list --------------------------------------------------------

void frmPageSetup::includeChanged(int item)
{
    // The changes to the items below raise itemChanged themselves; m_busy stops those calls here.
    if (m_busy || item < 0 || item > 6)
        return;
    m_busy = true;
    // m_list still holds the old mark while the widget shows the new one. The rule needs both to
    // undo a click on a locked item.
    const bool before = m_list.checked[size_t(item)];
    m_list.checked[size_t(item)] = lstInclude->item(item)->checkState() == Qt::Checked;
    ApplyInclusionRule(m_list, item, before);
    // All seven items are written back, since one click may clear breaks and lock or unlock other
    // parts.
    for (int i = 0; i < 7; ++i) {
        QListWidgetItem* it = lstInclude->item(i);
        it->setCheckState(m_list.checked[size_t(i)] ? Qt::Checked : Qt::Unchecked);
        // Locked items are shown greyed; a click cannot change them.
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (m_list.enabled[size_t(i)])
            flags |= Qt::ItemIsUserCheckable;
        it->setFlags(flags);
        it->setForeground(m_list.enabled[size_t(i)] ? palette().color(QPalette::Text)
                                                    : palette().color(QPalette::Disabled, QPalette::Text));
    }
    showLayout();
    m_busy = false;
}

// Brings the number of picture labels in line with the pages and draws each page's parts. PageKeys
// gives at least one key, so the first label stays.
void frmPageSetup::showLayout()
{
    const QStringList keys = PageKeys(m_list.checked);
    QWidget* page = tabGroup->widget(3);
    const int pages = int(keys.size());
    while (int(imgLayout.size()) > pages) {
        delete imgLayout.back();
        imgLayout.pop_back();
    }
    while (int(imgLayout.size()) < pages) {
        auto* picture = new QLabel(page);
        picture->setObjectName(QStringLiteral("imgLayout%1").arg(imgLayout.size()));
        picture->setScaledContents(true);
        // A child added to a page that is already on screen stays hidden until it is shown.
        picture->setVisible(true);
        imgLayout.push_back(picture);
    }
    m_layoutKeys.clear();
    for (int k = 0; k < pages; ++k) {
        const QRect at = PicturePlacement(pages, k);
        imgLayout[size_t(k)]->setGeometry(at);
        // Drawn at twice the label's size, 112 by 160 for a small page of 56 by 80, and scaled
        // down by the label.
        if (!keys[k].isEmpty()) // a page without parts leaves its picture as it was
            imgLayout[size_t(k)]->setPixmap(PageLayoutPicture(keys[k], at.size() * 2));
        m_layoutKeys << keys[k];
    }
}

// ---- focus and the special fields -------------------------------------------------

bool frmPageSetup::isGrid(const QWidget* w) const
{
    // The cell editor counts as the grid when it is a child of it.
    return w && (w == gexTestInformation || gexTestInformation->isAncestorOf(w));
}

// These six boxes can take a marker. txtHeight is left out, so Special is switched off there.
// Callers cast to QLineEdit on the strength of this test.
bool frmPageSetup::isTextBox(const QWidget* w) const
{
    for (const QLineEdit* t : {txtMainHeading, txtSubHeading, txtHeaderLeft, txtHeaderRight, txtFooterLeft, txtFooterRight})
        if (w == t)
            return true;
    return false;
}

void frmPageSetup::setSpecialEnabled(bool on)
{
    cmdSpecial->setEnabled(on);
    picArrow->setEnabled(on);
}

void frmPageSetup::hideSpecial()
{
    picSpecial->hide();
}

void frmPageSetup::restoreButtons()
{
    // Undoes what cmdSpecial_Click did to the default button while the pop-up was open.
    cmdOK->setDefault(true);
}

void frmPageSetup::focusChanged(QWidget* old, QWidget* now)
{
    // Focus that goes nowhere or to another window is ignored, so the active field and its saved
    // selection survive a message box or a switch of program.
    if (!isAncestorOf(now) && now != this)
        return;
    if (isTextBox(old)) {
        auto* t = static_cast<QLineEdit*>(old);
        // Without a selection the cursor position is kept with length 0, and a marker is then
        // inserted there without replacing anything.
        m_selStart = t->hasSelectedText() ? t->selectionStart() : t->cursorPosition();
        m_selLength = int(t->selectedText().size());
    } else if (isGrid(old) && !isGrid(now)) {
        auto* g = gexTestInformation;
        // Row and column are saved with the selection, as InsertSpecialField needs the cell after
        // the focus has gone to the pop-up.
        m_savedRow = g->Row();
        m_savedCol = g->Col();
        // The editor may be closed by now. The selection the filter kept before the focus moved
        // comes first, then that of an open editor, else 0.
        m_selStart = m_editorSelKept ? m_editorSelStart : g->EditMode() ? g->SelStart() : 0;
        m_selLength = m_editorSelKept ? m_editorSelLength : g->EditMode() ? g->SelLength() : 0;
        g->Update();
    }
    // The kept selection belongs to this one move and must not be used for a later one.
    if (isGrid(old))
        m_editorSelKept = false;
    if (isTextBox(now)) {
        hideSpecial();
        restoreButtons();
        // Special is enabled on entry, and m_activeField remembers where its marker goes. The
        // Special button has no branch of its own here, so both last when the focus moves to it.
        setSpecialEnabled(true);
        m_activeField = now;
        static_cast<QLineEdit*>(now)->selectAll();
    } else if (isGrid(now) && !isGrid(old)) {
        // Reached when the focus comes from outside the grid; moves between the grid and its
        // editor change nothing here.
        hideSpecial();
        restoreButtons();
        setSpecialEnabled(true);
        m_activeField = gexTestInformation;
        startCellEdit();
    } else if (now == cmdOK || now == cmdCancel || now == tabGroup->tabBar() || now == tabGroup) {
        hideSpecial();
        restoreButtons();
        setSpecialEnabled(false);
    } else if (now == lstInclude || now == txtHeight) {
        setSpecialEnabled(false);
        // Queued, because a mouse click that brings the focus would set the cursor afterwards and
        // drop the selection.
        if (now == txtHeight)
            QMetaObject::invokeMethod(txtHeight, [this] { txtHeight->selectAll(); }, Qt::QueuedConnection);
    } else if (now == this || (now && now->parentWidget() && now->parentWidget()->parentWidget() == tabGroup &&
                               now->property("key").isValid())) {
        // The dialog or a page itself: the tab strip takes the focus.
        tabGroup->tabBar()->setFocus(Qt::OtherFocusReason);
    } else if (now == picSpecial) {
        // The strip is where the filter handles Up, Down and Esc.
        picSpecialStrip->setFocus(Qt::OtherFocusReason);
    } else if (now == picArrow) {
        cmdSpecial->setFocus(Qt::OtherFocusReason);
        // Makes a click on the arrow act as a click on the button.
        cmdSpecial->click();
    }
}

void frmPageSetup::cmdSpecial_Click()
{
    // A second click closes the pop-up without inserting anything.
    if (picSpecial->isVisible()) {
        hideSpecial();
        restoreButtons();
        return;
    }
    // With no current row, choosing any entry, the former one included, is a change and sets
    // m_marker.
    lstSpecial->setCurrentRow(-1);
    lstSpecial->clearSelection();
    // While the pop-up is open, Enter confirms an entry and must not press OK.
    cmdOK->setDefault(false);
    const int rowHeight = std::max(1, lstSpecial->sizeHintForRow(0));
    // High enough to show all entries without scrolling: with rows of 16 and a frame of 1 pixel,
    // 17 * 16 + 2 + 8 = 282.
    const QSize size(std::max(230, lstSpecial->sizeHintForColumn(0) + 40),
                     rowHeight * lstSpecial->count() + 2 * lstSpecial->frameWidth() + 8);
    const QPoint at = cmdSpecial->mapTo(this, QPoint(0, 0));
    // Opens upwards from the button's top edge and stops at the top of the dialog.
    picSpecial->setGeometry(at.x(), std::max(0, at.y() - size.height()), size.width(), size.height());
    picSpecial->raise();
    picSpecial->show();
    picSpecialStrip->setFocus(Qt::OtherFocusReason);
}

void frmPageSetup::chooseMarker()
{
    const int row = lstSpecial->currentRow();
    // Row -1, set when the pop-up opens, leaves the former marker in place.
    if (row >= 0 && row < SpecialFieldMarkers().size())
        m_marker = SpecialFieldMarkers().at(row);
}

void frmPageSetup::InsertSpecialField()
{
    // Nothing happens before a field has had the focus or an entry has been chosen. m_activeField
    // is tested for null as well.
    if (!m_activeField || m_marker.isEmpty())
        return;
    if (isTextBox(m_activeField)) {
        auto* t = static_cast<QLineEdit*>(m_activeField.data());
        // Copied first, because the focus change and the events processed below can overwrite the
        // members.
        const int s = m_selStart, l = m_selLength;
        t->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        t->setText(SpliceMarker(t->text(), s, l, m_marker));
        // The marker ends up selected: inserted at 5, "#PAGE" is selected from 5 to 10.
        t->setSelection(s, int(m_marker.size()));
        return;
    }
    auto* g = gexTestInformation;
    long r = m_savedRow;
    // The saved column may be 0 when no cell was current; it is then taken as the heading.
    const int c = std::clamp(m_savedCol, 1, 2);
    // The saved row may be the line for a new entry. It is added to the table when there is room;
    // with ten rows nothing is inserted.
    if (r > long(m_rows.size()) || r < 1) {
        if (int(m_rows.size()) >= kMaxTestRows)
            return;
        m_rows.push_back({});
        r = long(m_rows.size());
    }
    QString& cell = c == 1 ? m_rows[size_t(r - 1)].heading : m_rows[size_t(r - 1)].text;
    // The table is changed directly and the grid reloaded from it, since the editor that held the
    // text may be closed.
    cell = SpliceMarker(cell, m_selStart, m_selLength, m_marker);
    g->setEditMode(0);
    // Going through 0 makes the next call a change of count even when the table has kept its
    // length.
    g->setItemCount(0);
    g->setItemCount(long(m_rows.size()));
    g->Refetch();
    g->setRow(r);
    g->setRowSelected(r, true);
    g->setCol(c);
    g->SetFocus();
    // Events run first, so that the focus has settled. Focus or cell changes may have opened the
    // editor with all its text selected; the lines below narrow that to the marker.
    QCoreApplication::processEvents();
    g->setEditMode(1);
    g->setSelStart(m_selStart);
    g->setSelLength(int(m_marker.size()));
}

// Returning true swallows the event and false lets it go on to its target. As the filter sits on
// the application, each branch must first check that the watched object belongs to this dialog.
bool frmPageSetup::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog sees key presses before its controls: Ctrl+Tab turns the pages.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // Needs Ctrl alone and a target in this dialog; keys typed in other windows pass. The
        // remainder below leads from the last page back to the first.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier && w && (w == this || isAncestorOf(w))) {
            tabGroup->setCurrentIndex((tabGroup->currentIndex() + 1) % tabGroup->count());
            tabGroup->tabBar()->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (watched == txtHeight) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter in the height box tidies the number and selects it; swallowing the key
                // keeps it from pressing OK.
                normaliseHeight();
                setSpecialEnabled(false);
                txtHeight->selectAll();
                return true;
            }
            const QString text = key->text();
            const bool editing = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                                 key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                                 key->key() == Qt::Key_Delete || key->key() == Qt::Key_Tab ||
                                 key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape;
            // Movement, deletion and leaving keys go through without the character test and
            // without switching to the fixed height.
            if (editing)
                return false;
            // Backspace is passed as character 8, the form HeightKeyAccepted expects. A key
            // without text becomes the null character, which is refused.
            const QChar c = key->key() == Qt::Key_Backspace ? QChar(8) : text.isEmpty() ? QChar() : text.at(0);
            const QChar sep = modUtility::GetDecimalSeparator().at(0);
            // selectionStart is negative without a selection; the cursor position takes its place.
            if (!HeightKeyAccepted(c, txtHeight->text(), txtHeight->selectionStart() < 0 ? txtHeight->cursorPosition()
                                                                                       : txtHeight->selectionStart(),
                                   int(txtHeight->selectedText().size()), sep))
                return true;
            // An accepted character means that the user wants a height of their own, so the option
            // changes from automatic to fixed.
            if (!optFixed->isChecked())
                optFixed->setChecked(true);
            return false;
        }
        if (watched == picSpecialStrip) {
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                lstSpecial->setFocus(Qt::OtherFocusReason);
                // Down enters the list at the first entry, Up at the last.
                lstSpecial->setCurrentRow(key->key() == Qt::Key_Down ? 0 : lstSpecial->count() - 1);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // With the pop-up visible, reject closes that and not the dialog.
                reject();
                return true;
            }
        }
        if (watched == lstSpecial) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The pop-up is closed before the insertion, which moves the focus back to the
                // field.
                hideSpecial();
                restoreButtons();
                InsertSpecialField();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                reject();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusAboutToChange && gexTestInformation->EditMode() &&
               isGrid(qobject_cast<QWidget*>(watched))) {
        // This event arrives while the editor still has the focus. Once the focus has moved, the
        // editor may be gone and its selection with it.
        m_editorSelStart = gexTestInformation->SelStart();
        m_editorSelLength = gexTestInformation->SelLength();
        m_editorSelKept = true;
    } else if (watched == cmdSpecial && event->type() == QEvent::Resize) {
        // The arrow sits on the button's right part, in the room of the blanks.
        picArrow->move(cmdSpecial->width() - picArrow->width() - 10, (cmdSpecial->height() - picArrow->height()) / 2);
    } else if (watched == lstSpecial->viewport() && event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        lstSpecial->setFocus(Qt::MouseFocusReason);
        // Pixels become twips at 15 each, for the height in the next line as well, which is the
        // unit SpecialEntryAt works in.
        const int y = int(mouse->position().y() * 15);
        lstSpecial->setCurrentRow(SpecialEntryAt(y, lstSpecial->viewport()->height() * 15, lstSpecial->count()));
    } else if (watched == lstSpecial->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The entry marked by the last move is taken. The release is swallowed, so the list does
        // not handle the click a second time.
        hideSpecial();
        restoreButtons();
        InsertSpecialField();
        return true;
    } else if (event->type() == QEvent::MouseButtonPress && (watched == this || (qobject_cast<QWidget*>(watched) &&
                                                           qobject_cast<QWidget*>(watched)->property("key").isValid() &&
                                                           tabGroup->isAncestorOf(qobject_cast<QWidget*>(watched))))) {
        // A click on the dialog's background or an empty spot of a page.
        tabGroup->tabBar()->setFocus(Qt::MouseFocusReason);
    } else if (watched == txtHeight && event->type() == QEvent::FocusOut) {
        // Leaving the box with the mouse or Tab tidies the number just as Enter does.
        normaliseHeight();
    }
    // Branches that did not return end here, so the target still gets events that were merely
    // observed, such as resize and focus changes.
    return QDialog::eventFilter(watched, event);
}
