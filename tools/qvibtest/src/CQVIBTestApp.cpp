/*
 * Starts the program and takes it down again. InitInstance enters COM first, then sets the
 * application's names, creates the document and last the frame, which gets a plain pointer to that
 * document. ExitInstance undoes this in reverse order.
 */
#include "CQVIBTestApp.h"

#include "CMainFrame.h"
#include "CQVIBTestDoc.h"
#include "MessageBoxService.h"
#include "QvibTestVersion.h"

#include <ComActivation.h>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

namespace qvibtest {


CQVIBTestApp::CQVIBTestApp() = default;

// Also cleans up after a start-up that returned false half way.
CQVIBTestApp::~CQVIBTestApp()
{
    ExitInstance();
}

bool CQVIBTestApp::InitInstance(const QStringList& arguments)
{
    const QString title = QString::fromLatin1(kAppName);
    if (FAILED(CoInitialize(nullptr))) {
        corvana::MsgBox(QStringLiteral("CoInitialize failed !"), corvana::vbOKOnly | corvana::vbExclamation, title);
        return false;
    }
    // Set only on success, as each successful CoInitialize needs one CoUninitialize; S_FALSE
    // counts as success too.
    m_comInitialized = true;
    QCoreApplication::setOrganizationName(QString::fromLatin1(kProfileKey));
    QCoreApplication::setApplicationName(title);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kFileVersion));
    QApplication::setWindowIcon(programIcon());
    m_helpFile = QString::fromLatin1(kHelpFile);

    m_doc = std::make_unique<CQVIBTestDoc>();
    if (!arguments.isEmpty()) {
        // A document named on the command line: nothing is read from it, its
        // name becomes the title; one that cannot be opened ends the program.
        const QFileInfo file(arguments.constFirst());
        if (!file.isFile() || !file.isReadable()) {
            corvana::MsgBox(QStringLiteral("Cannot open the document \"%1\".").arg(arguments.constFirst()),
                            corvana::vbOKOnly | corvana::vbExclamation, title);
            return false;
        }
        m_doc->setTitle(file.fileName());
    }
    m_frame = std::make_unique<CMainFrame>(m_doc.get());
    m_frame->show();
    m_frame->repaint();
    return true;
}

void CQVIBTestApp::ExitInstance()
{
    // The frame goes before the document it points to, and the document before CoUninitialize
    // because it holds a COM reference.
    m_frame.reset();
    m_doc.reset();
    if (m_comInitialized) {
        // Cleared so that a second call, from the destructor, does not leave COM twice.
        m_comInitialized = false;
        CoUninitialize();
    }
}

} // namespace qvibtest
