/*
 * Passes exceptions that escape Qt's event delivery to report(), which counts, logs and shows
 * them. The count, last description and open-box flag are shared by the whole process, so the
 * static accessors need no object.
 */
#include "CorvanaApplication.h"

#include <CorvanaError.h>
#include <EventLogWriter.h>
#include <MessageBoxService.h>
#include <modUtilityHelpers.h>

#include <QScopedValueRollback>

namespace {

int g_caught = 0;
QString g_lastCaught;
// A box is open for an earlier error: a further one is only logged, so a
// handler that fails on every event cannot stack boxes without end.
bool g_reporting = false;

} // namespace

CorvanaApplication::CorvanaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

int CorvanaApplication::CaughtErrors()
{
    return g_caught;
}

QString CorvanaApplication::LastCaughtError()
{
    return g_lastCaught;
}

bool CorvanaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const corvana::CorvanaError& e) {
        report(e.source(), e.description(), e.number());
    } catch (const std::exception& e) {
        // An empty source is logged as "XCvGui", and number 0 means that no value is logged.
        report(QString(), QString::fromLocal8Bit(e.what()), 0);
    } catch (...) {
        report(QString(), QStringLiteral("Unknown error"), 0);
    }
    // Reached only after an exception: the event counts as not handled.
    return false;
}

void CorvanaApplication::report(const QString& source, const QString& description, long number)
{
    ++g_caught;
    g_lastCaught = description;
    const QString where = source.isEmpty() ? QStringLiteral("XCvGui") : source;
    docwindow::eventLog().Append(docwindow::etError, where, description,
                                 number != 0 ? std::optional<QVariant>(QVariant(qlonglong(number))) : std::nullopt);
    if (g_reporting)
        return;
    // Restores the flag however this function is left, even by an exception; otherwise later
    // errors would get no box.
    QScopedValueRollback<bool> reporting(g_reporting, true);
    corvana::MsgBox(description, corvana::vbCritical, modUtility::ProgramErrorTitle(), QApplication::activeWindow());
}
