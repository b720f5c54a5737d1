#pragma once
// What the table editors' tests share: the windows' test fixture, with the
// temporary folder's files and the demo tables at hand.
#include <WindowTestFixture.h>

#include <CvFactory.h>

#include <QDir>

namespace tables::testing {

class TablesTest : public docwindow::testing::WindowTest {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    static QString demo(const QString& name)
    {
        return QDir(QString::fromLocal8Bit(qgetenv("TABLES_DEMO_DIR"))).filePath(name);
    }
};

} // namespace tables::testing
