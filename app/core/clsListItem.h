#pragma once
// One cached display text and the value (as decimal text) it belongs to.
#include <QString>

class clsListItem {
public:
    void setHiddenValue(const QString& value) { m_hidden = value; }
    QString HiddenValue() const { return m_hidden; }
    void setDisplayValue(const QString& value) { m_display = value; }
    QString DisplayValue() const { return m_display; }

private:
    QString m_hidden;
    QString m_display;
};
