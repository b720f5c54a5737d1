/*
 * Builds a fixed-size dialog around an icon list and turns the user's choice into a document kind.
 * The constructor prepares the image table, Update makes list items from it, and each item carries
 * its extension, from which cmdOK_Click derives the kind. A mouse click runs the same path as OK,
 * and every way of cancelling passes through reject, which resets the kind.
 */
#include "frmNew.h"

#include "modLanguage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kTextRole = Qt::UserRole;         // text id of the name (the language layer's key)
constexpr int kKeyRole = Qt::UserRole + 1;      // the kind's extension
constexpr int kImageRole = Qt::UserRole + 2;    // the image's index, as decimal text

// Turns twips into pixels at 15 to the pixel (1440 per inch at 96 dpi), dropping any fraction:
// 4950 x 3645 becomes 330 x 243.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace

frmNew::frmNew(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNew"));
    setWindowTitle(QStringLiteral("New"));
    setProperty("tag", QStringLiteral("10020"));
    setModal(true);
    setFixedSize(6555 / 15, 3975 / 15);

    // The order counts, because Update picks the entries by their position in this table.
    static const struct {
        const char* key;
        const char* tag;
    } images[] = {{"rtf", "14139"}, {"dat", "14137"}, {"set", "14132"}, {"pkl", "14133"},
                  {"lim", "14134"}, {"tdf", "14135"}, {"tds", "14136"}, {"rtt", "14138"}};
    for (const auto& image : images) {
        QIcon icon;
        icon.addPixmap(modUtility::DocTypeIcon(QLatin1String(image.key), 1.0));
        // The pixmap of double density keeps the icon sharp on high-resolution screens.
        icon.addPixmap(modUtility::DocTypeIcon(QLatin1String(image.key), 2.0));
        m_images.push_back({QLatin1String(image.key), QLatin1String(image.tag), icon});
    }

    lvwNew = new QListWidget(this);
    lvwNew->setObjectName(QStringLiteral("lvwNew"));
    lvwNew->setGeometry(twips(150, 150, 4950, 3645));
    lvwNew->setViewMode(QListView::IconMode);
    lvwNew->setIconSize(QSize(32, 32));
    lvwNew->setGridSize(QSize(104, 72));
    lvwNew->setMovement(QListView::Static);
    lvwNew->setResizeMode(QListView::Adjust);
    lvwNew->setWordWrap(true);
    lvwNew->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwNew->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwNew->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setProperty("tag", QStringLiteral("14130"));
    cmdOK->setGeometry(twips(5250, 165, 1125, 345));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);

    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setProperty("tag", QStringLiteral("14131"));
    cmdCancel->setGeometry(twips(5250, 585, 1125, 345));
    // Keeps Cancel from taking over as the default button when it gets the focus.
    cmdCancel->setAutoDefault(false);

    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // A mouse click on an item chooses it at once; the keyboard only moves
    // the selection.
    QObject::connect(lvwNew, &QListWidget::itemClicked, this, [this] {
        // Must come first, because lvwNew_Click does nothing until the click is marked.
        lvwNew_ItemClick();
        lvwNew_Click();
    });

    m_itemClicked = false;
    modUtility::LoadFormTexts(this, false);
    // Centres on the whole screen. The size is already fixed, so on a screen 1920 wide the left
    // edge lies (1920 - 437) / 2 = 741 pixels in.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
}

void frmNew::Update()
{
    lvwNew->clear();
    // Entries count from 1 here: 2 is "dat", 3 is "set", and the last one taken, 8 - 1 = 7, is
    // "tds".
    const int first = m_includeMeasurement ? 2 : 3;
    const int last = static_cast<int>(m_images.size()) - 1;
    for (int i = first; i <= last; ++i) {
        const Image& image = m_images[static_cast<size_t>(i - 1)];
        const int32_t id = image.tag.toInt();
        auto* item = new QListWidgetItem(image.icon, modUtility::LoadResText(id, {}, false));
        item->setData(kTextRole, id);
        item->setData(kKeyRole, image.key);
        item->setData(kImageRole, QString::number(i));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        lvwNew->addItem(item);
    }
}

void frmNew::setSelectedItem(int32_t kind)
{
    // Kinds left out move the rest up: with both flags off, kind 3 gives 3 - 1 - 1 = 1, the first
    // item. The 64-bit type keeps the subtraction from overflowing at the lowest int32_t. Before
    // Update the list is empty, so nothing is selected.
    const int64_t position = int64_t(kind) - (m_includeReport ? 0 : 1) - (m_includeMeasurement ? 0 : 1);
    if (position < 1 || position > lvwNew->count())
        return;
    QListWidgetItem* item = lvwNew->item(static_cast<int>(position - 1));
    lvwNew->setCurrentItem(item);
    item->setSelected(true);
}

void frmNew::cmdOK_Click()
{
    const QList<QListWidgetItem*> selected = lvwNew->selectedItems();
    if (selected.isEmpty()) {
        // Nothing chosen: the same as Cancel.
        cmdCancel_Click();
        return;
    }
    m_selectedItem = modUtility::GetDocTypeFromExtension(selected.front()->data(kKeyRole).toString());
    accept();
}

void frmNew::cmdCancel_Click()
{
    reject();
}

// Qt also calls this for Escape and for closing the window, so the reset sits here and not in
// cmdCancel_Click; an earlier choice would otherwise survive those two.
void frmNew::reject()
{
    m_selectedItem = modUtility::dtNone;
    QDialog::reject();
}

void frmNew::lvwNew_Click()
{
    if (m_itemClicked)
        cmdOK_Click();
}

bool frmNew::eventFilter(QObject* watched, QEvent* event)
{
    // A key release withdraws the mark left by an earlier mouse click. The event still goes on to
    // the list, since the base class decides the result.
    if (watched == lvwNew && event->type() == QEvent::KeyRelease)
        m_itemClicked = false;
    return QDialog::eventFilter(watched, event);
}
