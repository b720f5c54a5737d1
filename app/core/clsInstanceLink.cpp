/*
 * Lets a later instance of the program pass a request to the first one over a local socket. The
 * sender writes one framed request and blocks until a single answer byte arrives; the listener
 * collects the bytes from its event loop, answers, closes the connection and then acts on the
 * request. Both sides get the path from ServerName and compare the peer's user id before
 * exchanging data.
 */
#include "clsInstanceLink.h"

#include "modStartup.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr char kAccepted = 0x06;

bool peerIsThisUser(const QLocalSocket* socket)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    // The kernel supplies the peer's user id, so it does not depend on anything the peer sends. A
    // socket without a descriptor or a failed query counts as a foreign peer.
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

QByteArray frame(const QByteArray& payload)
{
    QByteArray out(4, '\0');
    // "activate\nCorvana" is 16 bytes, so the header is 00 00 00 10 and the frame is 20 bytes
    // long.
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), out.data());
    return out + payload;
}

// Each wait keeps to its own bound and to what is left of the caller's.
bool send(const QByteArray& payload, const QDeadlineTimer& deadline)
{
    if (payload.size() > clsInstanceLink::kMaxRequest)
        return false;
    const auto within = [&](int ms) {
        // With 400 ms left, a 1000 ms wait shrinks to 400; a passed deadline gives 0. A deadline
        // without end is tested first because its remaining time is reported as -1, which would
        // clamp to 0.
        return deadline.isForever() ? ms : int(std::clamp<qint64>(deadline.remainingTime(), 0, ms));
    };
    QLocalSocket socket;
    socket.connectToServer(clsInstanceLink::ServerName());
    if (!socket.waitForConnected(within(1000)) || !peerIsThisUser(&socket))
        return false;
    socket.write(frame(payload));
    if (!socket.waitForBytesWritten(within(2000)))
        return false;
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() || !socket.waitForReadyRead(within(3000)))
            return false;
    return socket.read(1) == QByteArray(1, kAccepted);
}

} // namespace

clsInstanceLink::clsInstanceLink(QObject* parent) : QObject(parent) {}

clsInstanceLink::~clsInstanceLink()
{
    if (m_server)
        m_server->close();
}

QString clsInstanceLink::ServerName()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        // No runtime folder: a folder of our own in the temp folder, open to
        // this user only.
        dir = QDir(QDir::tempPath()).filePath(QStringLiteral("corvana-%1").arg(getuid()));
        const QByteArray path = QFile::encodeName(dir);
        struct stat st {};
        // mkdir also fails when the folder already exists. The mode is then reset only for a real
        // directory of this user; lstat looks at the entry itself, so a symbolic link does not
        // pass.
        if (::mkdir(path.constData(), 0700) != 0 && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == getuid())
            ::chmod(path.constData(), 0700);
    }
    return QDir(dir).filePath(QStringLiteral("Corvana-DDELink"));
}

bool clsInstanceLink::Listen()
{
    if (m_server && m_server->isListening())
        return true;
    // Listening replaces nothing: a live server of another instance wins.
    if (OtherInstanceRuns())
        return false;
    // The server object is kept after a failed attempt, so another call does not connect the
    // signal twice.
    if (!m_server) {
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, [this] { onNewConnection(); });
    }
    // The stale file may be removed only after the probe above got no answer; doing it earlier
    // would cut off a running instance.
    const QString name = ServerName();
    if (m_server->listen(name))
        return true;
    // A socket file left behind by an instance that ended abnormally.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

bool clsInstanceLink::IsListening() const
{
    return m_server && m_server->isListening();
}

bool clsInstanceLink::OtherInstanceRuns()
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    // This can block the caller for up to half a second.
    const bool up = socket.waitForConnected(500) && peerIsThisUser(&socket);
    socket.abort();
    return up;
}

bool clsInstanceLink::SendActivate(const QString& title, const QDeadlineTimer& deadline)
{
    return send("activate\n" + title.toUtf8(), deadline);
}

bool clsInstanceLink::SendExecute(const QString& commandLine, const QDeadlineTimer& deadline)
{
    return send("execute\n" + commandLine.toUtf8(), deadline);
}

void clsInstanceLink::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        // A peer that sends nothing useful is dropped after a while.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        // A request may arrive in pieces. The shared buffer lives as long as the connection's
        // handler and gathers them across calls.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() < 4)
                return;
            const quint32 length = qFromBigEndian<quint32>(buffer->constData());
            // Checked as soon as the header is there, so an oversized request is dropped without
            // waiting for its body.
            if (length > static_cast<quint32>(kMaxRequest)) {
                socket->abort();
                return;
            }
            if (static_cast<quint32>(buffer->size()) < 4 + length)
                return;
            const QByteArray request = buffer->mid(4, static_cast<int>(length));
            buffer->clear();
            // The answer goes out before the request is acted on, so the sender does not wait for
            // window work. It confirms receipt only: an unknown verb gets it as well.
            socket->write(QByteArray(1, kAccepted));
            socket->flush();
            socket->disconnectFromServer();
            onRequest(request);
        });
    }
}

void clsInstanceLink::onRequest(const QByteArray& request)
{
    // Only the first newline separates the verb; later ones stay part of the text.
    const int nl = request.indexOf('\n');
    const QByteArray verb = request.left(nl);
    const QString text = nl < 0 ? QString() : QString::fromUtf8(request.mid(nl + 1));
    if (verb == "activate") {
        QWidget* w = m_mainWindow;
        if (!w || text != modUtility::AppTitle())
            return;
        // Clears just the minimized flag, so a window that was maximized before comes back
        // maximized.
        if (w->isMinimized())
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        w->show();
        w->raise();
        w->activateWindow();
    } else if (verb == "execute" && m_execute) {
        QPointer<clsInstanceLink> self(this);
        // Runs the handler after the socket code has returned, so one that opens its own event
        // loop does not hold up the read handler. The handler is tested again because it may have
        // been replaced by then.
        QTimer::singleShot(0, this, [self, text] {
            if (self && self->m_execute)
                self->m_execute(text);
        });
    }
}
