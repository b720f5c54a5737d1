#pragma once
// The one error type of the project.  A procedure that "can fail" either
// returns what its design says (Boolean, status) or throws this, and the
// place that handles the failure catches it.  It never crosses a C interface.
#include <QString>
#include <exception>
#include <string>

namespace corvana {

class CorvanaError : public std::exception {
public:
    CorvanaError(long number, QString description, QString source = {})
        : m_number(number), m_description(std::move(description)), m_source(std::move(source)),
          m_what(m_description.toStdString()) {}

    long number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const QString& source() const noexcept { return m_source; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    long m_number;
    QString m_description;
    QString m_source;
    std::string m_what;
};

} // namespace corvana
