/*
 * Keeps an application title and version as two independent strings, empty until set, and hands
 * the object out through its interface, so callers do not depend on the class.
 */
#include "CvInternal.h"

namespace cvdata::detail {
namespace {
class CvApplication final : public ICvApplication {
public:
    QString AppTitle() const override { return m_title; }
    void setAppTitle(const QString& t) override { m_title = t; }
    QString AppVersion() const override { return m_version; }
    void setAppVersion(const QString& v) override { m_version = v; }

private:
    QString m_title, m_version;
};
} // namespace
CvPtr<ICvApplication> makeApplication() { return std::make_shared<CvApplication>(); }
} // namespace cvdata::detail
