/*
 * Shows help pages beside three lists that lead to them. HelpService holds the topics; setFolder()
 * loads them and fills contents and index, so it has to run before there is anything to show, and
 * RunSearch() fills the results. Topic rows carry a file name that showPage() turns into a path in
 * the help folder, while links inside a page go through linkClicked(). The Show functions choose
 * page or tab and use present() to bring the window to the front.
 */
#include "frmHelp.h"

#include <modLanguage.h>

#include <algorithm>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QScreen>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString text(int id)
{
    return modUtility::LoadResText(id, {}, false);
}

// A row without this data yields an empty name, which showPage() ignores; the row RunSearch() adds
// for an empty result relies on that.
constexpr int kFileRole = Qt::UserRole;

} // namespace

frmHelp::frmHelp(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(text(14760));
    tabHelp = new QTabWidget;
    tabHelp->setObjectName(QStringLiteral("tabHelp"));

    lstContents = new QListWidget;
    lstContents->setObjectName(QStringLiteral("lstContents"));
    tabHelp->addTab(lstContents, text(14761));

    auto* index = new QWidget;
    txtIndex = new QLineEdit(index);
    txtIndex->setObjectName(QStringLiteral("txtIndex"));
    txtIndex->setPlaceholderText(text(14764));
    lstIndex = new QListWidget(index);
    lstIndex->setObjectName(QStringLiteral("lstIndex"));
    auto* indexLayout = new QVBoxLayout(index);
    indexLayout->addWidget(txtIndex);
    indexLayout->addWidget(lstIndex, 1);
    tabHelp->addTab(index, text(14762));

    auto* search = new QWidget;
    txtSearch = new QLineEdit(search);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    cmdSearch = new QPushButton(text(14765), search);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    lstSearch = new QListWidget(search);
    lstSearch->setObjectName(QStringLiteral("lstSearch"));
    auto* row = new QHBoxLayout;
    row->addWidget(txtSearch, 1);
    row->addWidget(cmdSearch);
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->addLayout(row);
    searchLayout->addWidget(lstSearch, 1);
    tabHelp->addTab(search, text(14763));

    brwTopic = new QTextBrowser;
    brwTopic->setObjectName(QStringLiteral("brwTopic"));
    // Otherwise the browser would follow a clicked link itself, past the checks in linkClicked().
    brwTopic->setOpenLinks(false);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tabHelp);
    split->addWidget(brwTopic);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 560});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);
    resize(860, 600);

    openExternal = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Connected to click and activation, for mouse and keyboard. One gesture can raise both, which
    // just sets the same page twice.
    const auto open = [this](QListWidgetItem* item) {
        if (item)
            showPage(item->data(kFileRole).toString());
    };
    connect(lstContents, &QListWidget::itemClicked, this, open);
    connect(lstContents, &QListWidget::itemActivated, this, open);
    connect(lstIndex, &QListWidget::itemClicked, this, open);
    connect(lstIndex, &QListWidget::itemActivated, this, open);
    connect(lstSearch, &QListWidget::itemClicked, this, open);
    connect(lstSearch, &QListWidget::itemActivated, this, open);
    connect(txtIndex, &QLineEdit::textChanged, this, [this] { fillIndex(); });
    connect(txtSearch, &QLineEdit::returnPressed, this, [this] { RunSearch(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { RunSearch(); });
    connect(brwTopic, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { linkClicked(url); });
}

void frmHelp::setFolder(const QString& folder)
{
    m_help.Load(folder);
    brwTopic->setSearchPaths({folder});
    lstContents->clear();
    for (const HelpService::Topic& t : m_help.Contents()) {
        auto* item = new QListWidgetItem(t.title, lstContents);
        item->setData(kFileRole, t.file);
    }
    fillIndex();
}

void frmHelp::fillIndex()
{
    lstIndex->clear();
    const QString filter = txtIndex->text().trimmed();
    for (const auto& [word, topic] : m_help.Index()) {
        // Only the start of the word counts, in any case: "mar" finds "Marker" but not "Peak
        // marker". An empty filter lists everything.
        if (!filter.isEmpty() && !word.startsWith(filter, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(word + QStringLiteral(" - ") + topic->title, lstIndex);
        item->setData(kFileRole, topic->file);
    }
}

void frmHelp::present(int tab)
{
    tabHelp->setCurrentIndex(tab);
    // The move() below sets Qt::WA_Moved, so the window is placed once and keeps the position the
    // user gives it later.
    if (!isVisible() && !testAttribute(Qt::WA_Moved) && parentWidget()) {
        // Its first showing: over the window it helps with (a window manager
        // would otherwise put it wherever it puts new windows).
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        const QRect owner = parentWidget()->window()->frameGeometry();
        QRect place(QPoint(0, 0), size());
        place.moveCenter(owner.center());
        if (const QScreen* screen = parentWidget()->screen())
        {
            const QRect room = screen->availableGeometry();
            // The upper left corner has priority. Over an owner of 400 by 300 at (0, 0) a window
            // of 860 by 600 would start at (-230, -150); with a usable area from (0, 0) it starts
            // there instead. The right and bottom edges may still run over.
            place.moveTopLeft(QPoint(std::max(place.left(), room.left()), std::max(place.top(), room.top())));
        }
        move(place.topLeft());
    }
    show();
    raise();
    activateWindow();
}

void frmHelp::ShowContents()
{
    // The first topic is opened only while no page is loaded, so a later call keeps the reader's
    // page.
    if (brwTopic->source().isEmpty() && !m_help.Contents().isEmpty())
        showPage(m_help.Contents().first().file);
    present(0);
}

void frmHelp::ShowIndex()
{
    // The tab has to be in front before its field can take the focus, so present() comes first.
    present(1);
    txtIndex->setFocus();
}

void frmHelp::ShowSearch()
{
    present(2);
    txtSearch->setFocus();
}

// The texts for an unknown id are escaped because they go into HTML, and one arg() call puts in
// both, so a "%2" inside the first is not filled in again. The tab in front stays as it is.
void frmHelp::ShowTopic(int32_t id)
{
    if (const HelpService::Topic* topic = m_help.TopicById(id))
        showPage(topic->file);
    else
        brwTopic->setHtml(QStringLiteral("<h2>%1</h2><p>%2</p>")
                              .arg(text(14760).toHtmlEscaped(),
                                   modUtility::LoadResText(14766, QStringList{QString::number(id)}, false).toHtmlEscaped()));
    present(tabHelp->currentIndex());
}

void frmHelp::RunSearch()
{
    lstSearch->clear();
    const auto found = m_help.Search(txtSearch->text());
    for (const HelpService::Topic* t : found) {
        auto* item = new QListWidgetItem(t->title, lstSearch);
        item->setData(kFileRole, t->file);
    }
    // When a blank query finds nothing, the list stays empty without this row.
    if (found.isEmpty() && !txtSearch->text().trimmed().isEmpty())
        new QListWidgetItem(text(14767), lstSearch);
}

void frmHelp::showPage(const QString& file)
{
    if (file.isEmpty())
        return;
    brwTopic->setSource(QUrl::fromLocalFile(QDir(m_help.Folder()).filePath(file)));
}

void frmHelp::linkClicked(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        openExternal(url);
        return;
    }
    // Pages of the help folder open here; anything else opens nowhere.
    const QUrl target = brwTopic->source().resolved(url);
    // The link is taken relative to the page shown: from "/help/a.html", "b.html#x" gives
    // "/help/b.html#x". Other schemes, such as mailto, stop here.
    if (!target.isLocalFile())
        return;
    // Canonical paths have ".." and symbolic links resolved and are empty for a missing file, so
    // the comparison is between real places.
    const QString path = QFileInfo(target.toLocalFile()).canonicalFilePath();
    const QString folder = QFileInfo(m_help.Folder()).canonicalFilePath();
    // The added slash keeps a neighbour such as "/help2" from matching "/help". The page is set
    // from target, not path, because target still has the "#" part.
    if (!path.isEmpty() && !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/')))
        brwTopic->setSource(target);
}
