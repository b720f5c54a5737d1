#pragma once
// The help window: contents, index and full-text search beside the page
// shown.  The main window owns one and shows it for every help command.
#include "HelpService.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QUrl;

class frmHelp : public QWidget {
public:
    explicit frmHelp(QWidget* parent = nullptr);

    void setFolder(const QString& folder);
    const HelpService& Service() const { return m_help; }

    void ShowContents();
    void ShowIndex();
    void ShowSearch();
    // The topic of a context id; an unknown id shows a page saying so.
    void ShowTopic(int32_t id);
    void RunSearch();

    // Hands a web address to the system browser (tests record it instead).
    std::function<void(const QUrl&)> openExternal;

    QTabWidget* tabHelp = nullptr;
    QListWidget* lstContents = nullptr;
    QLineEdit* txtIndex = nullptr;
    QListWidget* lstIndex = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    QListWidget* lstSearch = nullptr;
    QTextBrowser* brwTopic = nullptr;

private:
    void showPage(const QString& file);
    void linkClicked(const QUrl& url);
    void present(int tab);
    void fillIndex();

    HelpService m_help;
};
