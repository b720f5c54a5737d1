#pragma once
// The link between instances of the program for one user: the first
// instance listens on a user-private local socket; a later instance asks it
// to come to the front ("activate") and hands it its command line
// ("execute").  Both ends refuse a peer that runs as another user.
//
// Wire form of a request: a 4-byte big-endian length, then UTF-8 text:
// "activate\n<program title>" or "execute\n<command line>".  The server
// answers every well-formed request with one byte 0x06 (accepted).
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;
#include <QWidget>

class clsInstanceLink : public QObject {
public:
    explicit clsInstanceLink(QObject* parent = nullptr);
    ~clsInstanceLink() override;

    // The socket path: "Corvana-DDELink" in $XDG_RUNTIME_DIR, else in a
    // folder "corvana-<uid>" (mode 0700) in the temp folder.
    static QString ServerName();

    // Starts listening; false when another instance already listens.
    bool Listen();
    bool IsListening() const;
    // The window an "activate" request restores and raises.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }
    // Called (from the event loop, after the answer went out) with the
    // command line of every "execute" request.
    void SetExecuteHandler(std::function<void(const QString&)> handler) { m_execute = std::move(handler); }

    static bool OtherInstanceRuns();
    // The running instance raises its main window when its title is `title`.
    // A send gives up when the deadline passes, whatever it waits for.
    static bool SendActivate(const QString& title, const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    static bool SendExecute(const QString& commandLine, const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    static constexpr int kMaxRequest = 64 * 1024;

private:
    void onNewConnection();
    void onRequest(const QByteArray& request);

    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_mainWindow;
    std::function<void(const QString&)> m_execute;
};
