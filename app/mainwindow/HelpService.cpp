/*
 * Load reads the map once into m_topics and puts each page's plain text at the same index in
 * m_texts; lookups, index and search then work from memory without touching the disk. The topic
 * pointers they return point into m_topics, so they must not be kept across another Load or beyond
 * the life of the service.
 */
#include "HelpService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

bool HelpService::Load(const QString& folder)
{
    m_folder = folder;
    // Both lists are emptied before the map is opened, so a failed Load leaves no topics from the
    // previous folder.
    m_topics.clear();
    m_texts.clear();
    QFile map(QDir(folder).filePath(QStringLiteral("map.txt")));
    if (!map.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(map.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        bool ok = false;
        Topic t;
        // value() gives an empty string for a missing column, so a short line fails the test below
        // instead of indexing past the end.
        t.id = parts.value(0).toInt(&ok);
        t.file = parts.value(1).trimmed();
        t.title = parts.value(2).trimmed();
        // A file name that leaves the help folder is not a topic.
        if (!ok || t.file.isEmpty() || t.title.isEmpty() || t.file.contains(QLatin1String("..")) || QDir::isAbsolutePath(t.file))
            continue;
        for (const QString& w : parts.value(3).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!w.trimmed().isEmpty())
                t.words << w.trimmed();
        m_topics << t;
        // Appended together with the topic, after all checks, because Search pairs the two lists
        // by index. An unreadable page adds an empty text, which leaves the topic findable by its
        // title.
        m_texts << QTextDocumentFragment::fromHtml(readText(PagePath(t))).toPlainText();
    }
    return true;
}

const HelpService::Topic* HelpService::TopicById(int32_t id) const
{
    // With duplicate ids the first topic in the map wins.
    for (const Topic& t : m_topics)
        if (t.id == id)
            return &t;
    return nullptr;
}

QList<QPair<QString, const HelpService::Topic*>> HelpService::Index() const
{
    QList<QPair<QString, const Topic*>> index;
    for (const Topic& t : m_topics)
        for (const QString& w : t.words)
            index.append({w, &t});
    // The stable sort keeps topics that share a word in map order.
    std::stable_sort(index.begin(), index.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    return index;
}

QList<const HelpService::Topic*> HelpService::Search(const QString& query) const
{
    QList<const Topic*> found;
    const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Without this return an empty query would match every topic, since `all` starts as true.
    if (words.isEmpty())
        return found;
    for (int i = 0; i < m_topics.size(); ++i) {
        // The title is searched too, and the space keeps its last word from running into the
        // page's first. Words match as substrings, so "scan" also finds "scanner".
        const QString text = m_topics[i].title + QLatin1Char(' ') + m_texts.value(i);
        bool all = true;
        for (const QString& w : words)
            all = all && text.contains(w, Qt::CaseInsensitive);
        if (all)
            found << &m_topics[i];
    }
    return found;
}

QString HelpService::PagePath(const Topic& topic) const
{
    return QDir(m_folder).filePath(topic.file);
}
