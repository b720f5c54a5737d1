#pragma once
// Shared ground of the QVIBTest window tests: a profile and a registration
// store of the test's own (QvibCom registered in it), recorded message boxes
// that the test answers, a recorded help viewer and file chooser, and an
// instrument simulator.
#include "CMainFrame.h"
#include "CQVIBTestDoc.h"
#include "CQVIBTestView.h"
#include "CQVIBTestViewMain.h"
#include "MessageBoxService.h"
#include "QvibSimulator.h"

#include <ComActivation.h>
#include <ComErrorInfo.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <deque>
#include <memory>
#include <vector>

namespace qvibtest::testing {

class QvibTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
        m_store = m_dir.filePath(QStringLiteral("Classes.reg")).toStdString();
        ::setenv("CORVANA_COM_REGISTRY", m_store.c_str(), 1);
        CoInitialize(nullptr);
        SetErrorInfo(0, nullptr);
        if (m_registerServer) {
            const char* lib = std::getenv("QVIBCOM_LIBRARY");
            ASSERT_TRUE(lib) << "QVIBCOM_LIBRARY is not set";
            ASSERT_EQ(corvana::com::registerServer(lib), S_OK);
            // Qvib32 keeps a little state after a failed connection that it
            // only frees while loaded; keep it resident across the tests so
            // the leak check sees our code and not the library's unloading.
            static void* const keep = ::dlopen(
                (std::filesystem::path(lib).parent_path() / "libqvib32.so").c_str(), RTLD_NOW | RTLD_NODELETE);
            ASSERT_TRUE(keep) << ::dlerror();
        }
        m_boxes = std::make_shared<corvana::RecordingMessageBoxService>();
        m_previousBoxes = corvana::setMessageBoxService(m_boxes);
        m_previousHelp = setHelpOpener([this](const QUrl& url) {
            m_helpOpened.push_back(url);
            return true;
        });
        m_previousChooser = setFileChooser([this](const QString& start) {
            m_chooserStarts.push_back(start);
            if (m_chooserAnswers.empty())
                return QString();
            QString a = m_chooserAnswers.front();
            m_chooserAnswers.pop_front();
            return a;
        });
    }

    void TearDown() override
    {
        closeInstrument();
        m_frame.reset();
        m_doc.reset();
        SetErrorInfo(0, nullptr);
        CoUninitialize();
        CoFreeUnusedLibraries();
        m_sim.stop();
        setFileChooser(m_previousChooser);
        setHelpOpener(m_previousHelp);
        corvana::setMessageBoxService(m_previousBoxes);
        ::unsetenv("CORVANA_COM_REGISTRY");
    }

    // Starts the program's document and frame (the Main view first).
    void startProgram()
    {
        m_doc = std::make_unique<CQVIBTestDoc>();
        m_frame = std::make_unique<CMainFrame>(m_doc.get());
        m_frame->show();
        QApplication::processEvents();
    }
    // Ends it: the view saves its histories.
    void endProgram()
    {
        m_frame.reset();
        m_doc.reset();
    }

    void startSimulator()
    {
        std::string error;
        ASSERT_TRUE(m_sim.startAnywhere(&error)) << error;
    }

    CQVIBTestViewMain* mainView() const { return qobject_cast<CQVIBTestViewMain*>(m_frame->GetActiveView()); }
    CQVIBTestView* functView() const { return qobject_cast<CQVIBTestView*>(m_frame->GetActiveView()); }

    QAbstractButton* button(int id) const { return m_frame->GetActiveView()->control<QAbstractButton>(id); }
    void click(int id)
    {
        QAbstractButton* b = button(id);
        ASSERT_TRUE(b) << "no button " << id;
        ASSERT_TRUE(b->isEnabled()) << "button " << id << " is disabled";
        b->click();
    }

    // Opens the simulator from the Main view.
    void openSimulator()
    {
        CQVIBTestViewMain* v = mainView();
        ASSERT_TRUE(v);
        v->m_ctrlServerName->lineEdit()->setText(QString::fromStdString(m_sim.address()));
        click(CQVIBTestViewMain::IDC_IBFIND);
        ASSERT_TRUE(m_boxes->shown.empty()) << m_boxes->shown.front().text.toStdString();
        ASSERT_GT(m_doc->m_hInstrument, 0);
    }

    // Takes the open instrument off line, as a user would before leaving.
    void closeInstrument()
    {
        if (m_doc && m_doc->m_hInstrument > 0 && m_doc->m_pControl)
            m_doc->m_pControl->ibonl(m_doc->m_hInstrument, 0);
    }

    QSettings settings() const { return QSettings(QStringLiteral("QVIB-Test"), QStringLiteral("QVIBTest")); }

    QTemporaryDir m_dir;
    std::string m_store;
    bool m_registerServer = true;
    qvibsim::Simulator m_sim;
    std::shared_ptr<corvana::RecordingMessageBoxService> m_boxes;
    std::shared_ptr<corvana::IMessageBoxService> m_previousBoxes;
    HelpOpener m_previousHelp;
    FileChooser m_previousChooser;
    std::vector<QUrl> m_helpOpened;
    std::vector<QString> m_chooserStarts;
    std::deque<QString> m_chooserAnswers;
    std::unique_ptr<CQVIBTestDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace qvibtest::testing
