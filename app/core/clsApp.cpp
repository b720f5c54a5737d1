/*
 * Collects the program's names and version once in an AppIdentity and serves them as caption
 * texts. FromApplication fills the identity from Qt's application object, so the default
 * constructor needs those names set beforehand; later changes to them are not seen. Two switches
 * change the texts at the moment they are read.
 */
#include "clsApp.h"

#include "modLanguage.h"
#include "modStartup.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>

AppIdentity AppIdentity::FromApplication()
{
    AppIdentity id;
    id.productName = QCoreApplication::applicationName();
    if (id.productName.isEmpty())
        id.productName = QStringLiteral("Corvana");
    id.companyName = QCoreApplication::organizationName();
    if (id.companyName.isEmpty())
        id.companyName = QStringLiteral("Brenmark");
    id.title = modUtility::AppTitle();
    const QStringList v = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    // Missing or non-numeric parts read as 0, so "2.1" gives 2, 1, 0.
    id.major = v.value(0).toInt();
    id.minor = v.value(1).toInt();
    id.revision = v.value(2).toInt();
    id.currentYear = [] { return QDate::currentDate().year(); };
    return id;
}

clsApp::clsApp() : clsApp(AppIdentity::FromApplication()) {}

clsApp::clsApp(AppIdentity identity) : m_id(std::move(identity))
{
    // LegalCopyright calls the clock without a test, and calling an empty std::function throws.
    if (!m_id.currentYear)
        m_id.currentYear = [] { return QDate::currentDate().year(); };
}

QString clsApp::amp(const QString& text) const
{
    // Captions take a single ampersand as a shortcut mark; "A & B" becomes "A && B" to show one.
    if (!m_duplicateAmpersands)
        return text;
    QString out = text;
    return out.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString clsApp::ProductName() const
{
    return amp(m_id.productName);
}

QString clsApp::CompanyName() const
{
    return amp(m_id.companyName);
}

QString clsApp::title() const
{
    return amp(m_id.title);
}

QString clsApp::FileDescription() const
{
    return amp(modUtility::LoadResText(12432, {}, false));
}

QString clsApp::LegalCopyright() const
{
    const int year = m_id.currentYear();
    // The first year stands alone; 2010 would give "2007 - 2010".
    const QString years = year == 2007 ? QStringLiteral("2007") : QStringLiteral("2007 - %1").arg(year);
    QString line = modUtility::LoadResText(12431, years, false);
    if (m_duplicateAmpersands)
        line.replace(QLatin1Char('&'), QLatin1String("&&"));
    if (m_replaceCopyrightSymbol)
        line.replace(QChar(169), QLatin1String("(c)"));
    return line;
}

QString clsApp::Version() const
{
    return QStringLiteral("%1.%2%3").arg(m_id.major).arg(m_id.minor).arg(m_id.revision);
}
