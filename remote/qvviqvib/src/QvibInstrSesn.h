// One VISA session on a QVIB instrument: its connection through Qvib32, its
// identity, its attributes and operations, and its SRQ watcher.
#pragma once

#include "SrqWatcher.h"

#include "visa_passport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qvviqvib {

// Operations a session does not offer answer VI_ERROR_NSUP_OPER.
class VisaInstrSesnBase {
public:
    virtual ~VisaInstrSesnBase() = default;
    virtual ViStatus queryAttributeForFind(ViAttr, void*) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus close() { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus getAttribute(ViAttr, void*) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus setAttribute(ViAttr, ViAttrState) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus terminate(ViUInt16, ViJobId) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus write(ViConstBuf, ViUInt32, ViPUInt32) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus read(ViPBuf, ViUInt32, ViPUInt32) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus assertTrigger(ViUInt16) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus readSTB(ViPUInt16) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus clear() { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus enableEvent(ViEventType, ViUInt16, ViEventFilter) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus disableEvent(ViEventType, ViUInt16) { return VI_ERROR_NSUP_OPER; }
    virtual ViStatus open(ViConstRsrc) { return VI_ERROR_NSUP_OPER; }
};

class QvibInstrSesn : public VisaInstrSesnBase {
public:
    static constexpr ViAttr QVIB_ATTR_REMOTE = 0x3FFC0001u;
    static constexpr ViAttr QVIB_ATTR_GO_TO_LOCAL = 0x3FFC0002u;
    static constexpr ViAttr QVIB_ATTR_PASSPORT_VERSION = 0x3FFC0003u;
    static constexpr ViVersion kPassportVersion = 0x00100401u;

    explicit QvibInstrSesn(ViSvcSession* rec);
    ~QvibInstrSesn() override;

    ViStatus queryAttributeForFind(ViAttr attr, void* value) override;
    ViStatus close() override;
    ViStatus getAttribute(ViAttr attr, void* value) override;
    ViStatus setAttribute(ViAttr attr, ViAttrState value) override;
    ViStatus write(ViConstBuf buffer, ViUInt32 count, ViPUInt32 written) override;
    ViStatus read(ViPBuf buffer, ViUInt32 count, ViPUInt32 got) override;
    ViStatus assertTrigger(ViUInt16 protocol) override;
    ViStatus readSTB(ViPUInt16 status) override;
    ViStatus clear() override;
    ViStatus enableEvent(ViEventType type, ViUInt16 mechanism, ViEventFilter context) override;
    ViStatus disableEvent(ViEventType type, ViUInt16 mechanism) override;
    ViStatus open(ViConstRsrc name) override;

private:
    ViStatus mapped() const;

    std::int16_t iberr_ = 0, ibsta_ = 0;
    std::int32_t ibcntl_ = 0;
    std::int16_t ud_ = -1;
    bool holdsConnection_ = false;  // counted among the users of ud_
    std::int16_t timeout_ = 5;
    std::int16_t endFlag_ = 1;
    std::string manufacturer_, model_, serial_, firmware_;
    std::shared_ptr<SrqWatcher> watcher_;
    ViSvcSession* rec_ = nullptr;
    bool closed_ = false;
    bool inDestruction_ = false;
    char identityReply_[VI_SVC_BUFLEN] = {};
    char resourceName_[VI_SVC_BUFLEN] = {};
    char address_[VI_SVC_BUFLEN] = {};
    char hostName_[VI_SVC_BUFLEN] = {};
};

// The passport's lock and operation table, from its library entry.
ViSvcLock PassportLock();
ViSvcOpTable PassportTable();

// How many sessions use a connection: an open counts itself in after
// QVDLLibfind, a close counts itself out and closes the connection when it
// was the last.  Under the passport lock.
void RetainConnection(std::int16_t ud);
bool ReleaseConnection(std::int16_t ud);  // true: it was the last user

// Closes every session that is still open (the passport's detach at process
// exit: a client that ends without closing its sessions).
void CloseOpenSessions();

}  // namespace qvviqvib
