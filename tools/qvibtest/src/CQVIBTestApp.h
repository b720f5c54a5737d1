#pragma once
// The application: the start-up (component runtime, profile, help file,
// document, frame) and the end.
#include "QvibTestCommon.h"

#include <QStringList>

#include <memory>

namespace qvibtest {

class CMainFrame;
class CQVIBTestDoc;

class CQVIBTestApp {
public:
    CQVIBTestApp();
    ~CQVIBTestApp();

    // Start-up; arguments are the command line without the program name.
    // False when the program must end (the reason was shown).
    bool InitInstance(const QStringList& arguments);
    // Destroys the frame (the view saves its histories), then the document,
    // then leaves the component runtime.
    void ExitInstance();

    CMainFrame* frame() const { return m_frame.get(); }
    CQVIBTestDoc* document() const { return m_doc.get(); }
    QString helpFile() const { return m_helpFile; }

private:
    std::unique_ptr<CQVIBTestDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    QString m_helpFile;
    bool m_comInitialized = false;
};

} // namespace qvibtest
