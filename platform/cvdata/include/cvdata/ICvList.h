#pragma once
#include "ICvListItem.h"

namespace cvdata {

// The keyed list: option lists of the component and the windows' toolbar
// button states.  Keys are compared exactly; a key stands in a list once.
class ICvList {
public:
    virtual ~ICvList() = default;
    // Appends; a non-empty key already in the list throws err::DuplicateKey (457).
    virtual CvPtr<ICvListItem> Add(const QVariant& value, const QString& key = {}) = 0;
    virtual int32_t Count() const = 0;
    // Position from 1 (err::IndexOutOfRange outside), or key (err::KeyNotFound).
    virtual CvPtr<ICvListItem> Item(int32_t index) const = 0;
    virtual CvPtr<ICvListItem> Item(const QString& key) const = 0;
    // Variant form: a number is a position, a text a key.
    CvPtr<ICvListItem> Item(const QVariant& indexOrKey) const {
        if (indexOrKey.typeId() == QMetaType::QString) return Item(indexOrKey.toString());
        return Item(indexOrKey.toInt());
    }
    CvPtr<ICvListItem> Item(int16_t index) const { return Item(int32_t(index)); }
    CvPtr<ICvListItem> Item(const char* key) const { return Item(QString::fromUtf8(key)); }
    virtual bool Exists(const QString& key) const = 0;
    virtual void Remove(int32_t index) = 0;
    virtual void Clear() = 0;
};

} // namespace cvdata
