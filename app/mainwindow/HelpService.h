#pragma once
// The program's help: topic pages in HTML under the help folder of the
// language, and one map ("map.txt") that names each topic's context id,
// file, title and index words.  The service finds topics by context id,
// lists the contents and the index, and searches the pages' text.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class HelpService {
public:
    struct Topic {
        int32_t id = 0;
        QString file;   // relative to the help folder
        QString title;
        QStringList words;
    };

    // Reads `folder`/map.txt: one topic a line, "id<TAB>file<TAB>title<TAB>word; word";
    // blank lines and lines starting with "#" are skipped, as are lines that
    // do not have a number, a file and a title.
    bool Load(const QString& folder);
    QString Folder() const { return m_folder; }
    const QList<Topic>& Contents() const { return m_topics; }
    // The topic with that context id, or nullptr.
    const Topic* TopicById(int32_t id) const;
    // Index words with their topics, sorted without regard to case.
    QList<QPair<QString, const Topic*>> Index() const;
    // Topics whose page text holds every word of `query` (any case).
    QList<const Topic*> Search(const QString& query) const;
    // The full path of a topic's page.
    QString PagePath(const Topic& topic) const;

private:
    QString m_folder;
    QList<Topic> m_topics;
    QStringList m_texts;  // the plain text of each page, in topic order
};
