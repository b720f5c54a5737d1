#pragma once
#include "ICvDevice.h"
#include "ICvErrors.h"

namespace cvdata {

// Document kinds; the numbers match the application's document kinds.
enum class CvDocumentKind : int32_t {
    Measurement = 2,
    ScanSetup = 3,
    FrequencyList = 4,
    LimitLine = 5,
    TransducerFactor = 6,
    TransducerSet = 7,
};

// What every document object also offers.  Each document interface derives
// from it, so `doc->Attach()` works on any of them.
//
// Load: reads a whole file or nothing.  A file that is missing, does not parse,
// holds a newer version or a value out of range leaves the document unchanged,
// adds an item naming the file and line to Errors and returns false; it never
// throws for the file's content.
// Save: writes a temporary file beside the target and renames it over the old
// one; false (with an item in Errors) when that fails.
// Validate: the three call forms of the callers are served: `Validate()` and
// `Validate(flag)` return the verdict; `Validate(flag, ok)` writes it.  On
// false the reasons are in Errors.  The point tables (frequency list, limit
// line, transducer factor) check with flag False only their frequencies
// (present, in range, ascending), as an editor does for a typed frequency
// whose point has no value yet; flag True checks the values as well.  A
// frequency-list point without detector (the no-value mark) is valid either
// way.  The other documents run their one full check whatever the flag.
class ICvDocument {
public:
    virtual ~ICvDocument() = default;

    virtual CvDocumentKind DocumentKind() const = 0;

    // A window binds the document (Attach) and lets it go (Detach).  Events
    // are delivered to sinks registered with Advise, whether attached or not;
    // AttachCount tells how many windows hold the document.
    virtual void Attach() = 0;
    virtual void Detach() = 0;
    virtual int32_t AttachCount() const = 0;

    // Every new or opened document is given the receiver's device first.
    virtual CvPtr<ICvDevice> Device() const = 0;
    virtual void setDevice(CvPtr<ICvDevice> device) = 0;

    virtual QString FileName() const = 0;        // "" for a document never saved
    virtual bool Modified() const = 0;
    virtual void DiscardChanges() = 0;           // back to the last loaded or saved state
    virtual CvPtr<ICvErrors> Errors() const = 0;

    virtual bool Load(const QString& fileName) = 0;
    virtual bool Save(const QString& fileName) = 0;
    // The optional second argument some callers pass (0 or False) selects nothing.
    bool Save(const QString& fileName, const QVariant& /*option*/) { return Save(fileName); }

    virtual bool Validate(bool flag = false) = 0;
    void Validate(bool flag, bool& ok) { ok = Validate(flag); }
};

} // namespace cvdata
