#pragma once
#include "ICvFileItem.h"

namespace cvdata {

// Ordered file references keyed by file name: a file stands in the list once;
// adding a key already present throws err::DuplicateKey (457).  An empty key
// means "the file name".  The list may cap its length (MaxCount, err::ListFull).
class ICvFileList {
public:
    virtual ~ICvFileList() = default;
    virtual int32_t Count() const = 0;
    virtual int32_t MaxCount() const = 0;
    virtual CvPtr<ICvFileItem> Item(int32_t index) const = 0;
    virtual CvPtr<ICvFileItem> Add(const QString& fileName, const QString& key = {}) = 0;
    virtual CvPtr<ICvFileItem> Insert(const QString& fileName, int32_t index, const QString& key = {}) = 0;
    virtual void Remove(int32_t index) = 0;
    virtual void Clear() = 0;
};

} // namespace cvdata
