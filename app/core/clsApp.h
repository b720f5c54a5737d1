#pragma once
// The identity of the running program in the forms captions need: title,
// product and company names, copyright line, description and version.
#include <QString>
#include <functional>

struct AppIdentity {
    QString productName;
    QString companyName;
    QString title;
    int major = 0;
    int minor = 0;
    int revision = 0;
    std::function<int()> currentYear;  // the clock the copyright line reads

    // The running program: QCoreApplication's names and version
    // ("major.minor.revision"), the program title of modUtility::AppTitle.
    static AppIdentity FromApplication();
};

class clsApp {
public:
    clsApp();
    explicit clsApp(AppIdentity identity);

    QString ProductName() const;
    QString CompanyName() const;
    QString LegalCopyright() const;
    QString FileDescription() const;
    QString title() const;
    void setDuplicateAmpersands(bool on) { m_duplicateAmpersands = on; }
    bool DuplicateAmpersands() const { return m_duplicateAmpersands; }
    // "2.07" for 2, 0, 7: the revision follows the minor number directly.
    QString Version() const;
    void setReplaceCopyrightSymbol(bool on) { m_replaceCopyrightSymbol = on; }
    bool ReplaceCopyrightSymbol() const { return m_replaceCopyrightSymbol; }

    int Major() const { return m_id.major; }
    int Minor() const { return m_id.minor; }
    int Revision() const { return m_id.revision; }

private:
    QString amp(const QString& text) const;

    AppIdentity m_id;
    bool m_duplicateAmpersands = true;
    bool m_replaceCopyrightSymbol = false;
};
