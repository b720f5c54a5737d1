#pragma once
// The program's application object.  Its one addition to Qt's: the last
// guard of the event dispatch.  An error that no handler of the program
// caught would otherwise leave Qt's event loop and end the program, with
// every unsaved document; here it is written to the event log and shown in
// the program's error box, and the program goes on.
#include <QApplication>

#include <functional>

class CorvanaApplication : public QApplication {
public:
    CorvanaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // What the guard caught since start, and the last description (tests
    // fail on an error that reached the dispatch unasked).
    static int CaughtErrors();
    static QString LastCaughtError();

private:
    void report(const QString& source, const QString& description, long number);
};
