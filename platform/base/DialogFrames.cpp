#include "DialogFrames.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>

#include "XcbReply.h"

namespace corvana {

namespace {

using xcb::atom;
using xcb::Reply;

// The name the running window manager gives itself on its check window.
QByteArray windowManagerName(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return {};
    const Reply<xcb_get_property_reply_t> check(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen->root, atom(connection, "_NET_SUPPORTING_WM_CHECK"),
                         XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) < 4)
        return {};
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
    const Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_NAME"),
                         atom(connection, "UTF8_STRING"), 0, 64),
        nullptr));
    if (!name || name->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(name.get())),
                      xcb_get_property_value_length(name.get()));
}

class DialogFrames : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window's show event comes after its native window exists and
        // before it is mapped, when the window manager reads its type.
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow()) {
                if (event->type() == QEvent::Show)
                    frame(*dialog);
                else
                    closePopupsLeftOpen();
            }
        }
        return false;
    }

private:
    // A dialog answered while a popup of it is open (Return in the file
    // dialog's name box while its completion list shows) hides before that
    // popup closes.  The focus the window manager hands back to the window
    // behind then arrives while the popup is still up, where Qt drops it,
    // and the window behind stays inactive though it has the focus: a new
    // window opened next comes up without the focus, and a click in it
    // focuses nothing.  The popup goes with its dialog, before any of that
    // arrives.
    static void closePopupsLeftOpen()
    {
        for (int guard = 0; guard < 10; ++guard) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                break;
            popup->close();
        }
    }

    static void frame(QDialog& dialog)
    {
        // Other platforms (offscreen among them) may answer for X too, with
        // no connection.
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection || QGuiApplication::platformName() != QLatin1String("xcb") || !dialog.internalWinId())
            return;
        // Asked at every show: the window manager may have changed since.
        if (windowManagerName(connection) != "Openbox")
            return;
        // Openbox frames a toolbar with a title and a close button only;
        // the dialog type stays in the list after it.
        const xcb_atom_t types[] = {atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                                    atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG")};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(dialog.internalWinId()),
                            atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
        xcb_flush(connection);
    }
};

} // namespace

void installDialogFrames(QApplication& app)
{
    const QString name = QStringLiteral("corvanaDialogFrames");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* frames = new DialogFrames(&app);
    frames->setObjectName(name);
    app.installEventFilter(frames);
}

} // namespace corvana
