/*
 * The VISA C interface of Corvana's VISA services (libcorvana_visa.so):
 * standard names, signatures, status codes and attribute constants, so that
 * VISA client software can use this library as its VISA library.
 */
#ifndef CORVANA_VISA_H
#define CORVANA_VISA_H

#include "visatype.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Events, find lists and sessions are all the same 32-bit ViObject, so the compiler does not
   notice when one kind of handle is passed where another is wanted. */
typedef ViObject ViEvent;
typedef ViEvent *ViPEvent;
typedef ViObject ViFindList;
typedef ViFindList *ViPFindList;
typedef ViUInt64 ViAttrState; /* 64-bit on 64-bit platforms */
typedef ViUInt32 ViEventType;
typedef ViEventType *ViPEventType;
typedef ViUInt32 ViEventFilter;
typedef ViUInt32 ViAccessMode;
typedef ViUInt32 ViJobId;
/* The userHandle given to viInstallHandler comes back as the last argument, which is how one
   handler function can serve several sessions or objects. */
typedef ViStatus (*ViHndlr)(ViSession vi, ViEventType eventType, ViEvent event, ViAddr userHandle);

/* Major and minor version take 12 bits each and the sub-minor the low 8: 0x002, 0x002 and 0x00
   make 2.2.0. */
#define VI_SPEC_VERSION 0x00200200UL

/* Resource manager */
ViStatus viOpenDefaultRM(ViPSession vi);
/* Puts the first match in desc and the number of matches in retCnt; viFindNext fetches the others
   from the list. desc carries no length, so the caller must supply VI_FIND_BUFLEN characters. */
ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]);
ViStatus viFindNext(ViFindList vi, ViChar desc[]);
ViStatus viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum);
ViStatus viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum,
                       ViChar rsrcClass[], ViChar expandedUnaliasedName[], ViChar aliasIfExists[]);
/* sesn is the resource manager session, so viOpenDefaultRM has to come first. */
ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi);

/* Resource template */
ViStatus viClose(ViObject vi);
ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue);
/* The untyped pointer must lead to storage of the attribute's own width: a ViUInt32 for
   VI_ATTR_TMO_VALUE, a character buffer for a name. */
ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void *attrValue);
ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar desc[]);
ViStatus viTerminate(ViObject vi, ViUInt16 degree, ViJobId jobId);
/* For VI_HNDLR a handler must be installed beforehand; otherwise the standard result is
   VI_ERROR_HNDLR_NINSTALLED. */
ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context);
ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
/* Takes events from the queue, so the type must have been enabled with VI_QUEUE. An event handed
   out through outContext belongs to the caller, who releases it with viClose. */
ViStatus viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout, ViPEventType outEventType,
                       ViPEvent outContext);
ViStatus viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle);
/* The pair of handler and userHandle names the installation to remove, so both must be the values
   given to viInstallHandler. */
ViStatus viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle);

/* Basic I/O */
ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol);
ViStatus viReadSTB(ViSession vi, ViPUInt16 status);
ViStatus viClear(ViSession vi);

/* Completion and warning codes */
#define VI_SUCCESS 0L
/* Completion codes other than VI_SUCCESS are positive, so callers test for status >= VI_SUCCESS;
   comparing with zero would take a viRead that ended on VI_SUCCESS_MAX_CNT for a failure. */
#define VI_SUCCESS_EVENT_EN 0x3FFF0002L
#define VI_SUCCESS_EVENT_DIS 0x3FFF0003L
#define VI_SUCCESS_QUEUE_EMPTY 0x3FFF0004L
#define VI_SUCCESS_TERM_CHAR 0x3FFF0005L
#define VI_SUCCESS_MAX_CNT 0x3FFF0006L
#define VI_WARN_QUEUE_OVERFLOW 0x3FFF000CL
#define VI_WARN_UNKNOWN_STATUS 0x3FFF0085L

/* Error codes (negative as ViStatus) */
#define VI_ERROR_SYSTEM_ERROR (_VI_ERROR + 0x3FFF0000L)
#define VI_ERROR_INV_OBJECT (_VI_ERROR + 0x3FFF000EL)
/* The same number as VI_ERROR_INV_OBJECT, so a switch cannot have a case for both. */
#define VI_ERROR_INV_SESSION (_VI_ERROR + 0x3FFF000EL)
#define VI_ERROR_RSRC_LOCKED (_VI_ERROR + 0x3FFF000FL)
#define VI_ERROR_INV_EXPR (_VI_ERROR + 0x3FFF0010L)
#define VI_ERROR_RSRC_NFOUND (_VI_ERROR + 0x3FFF0011L)
#define VI_ERROR_INV_RSRC_NAME (_VI_ERROR + 0x3FFF0012L)
/* Worked out, -2147483648 + 0x3FFF0015 is -1073807339, which is 0xBFFF0015 when seen as 32
   unsigned bits. */
#define VI_ERROR_TMO (_VI_ERROR + 0x3FFF0015L)
#define VI_ERROR_NSUP_ATTR (_VI_ERROR + 0x3FFF001DL)
#define VI_ERROR_NSUP_ATTR_STATE (_VI_ERROR + 0x3FFF001EL)
#define VI_ERROR_ATTR_READONLY (_VI_ERROR + 0x3FFF001FL)
#define VI_ERROR_INV_EVENT (_VI_ERROR + 0x3FFF0026L)
#define VI_ERROR_INV_MECH (_VI_ERROR + 0x3FFF0027L)
#define VI_ERROR_HNDLR_NINSTALLED (_VI_ERROR + 0x3FFF0028L)
#define VI_ERROR_INV_HNDLR_REF (_VI_ERROR + 0x3FFF0029L)
#define VI_ERROR_INV_CONTEXT (_VI_ERROR + 0x3FFF002AL)
#define VI_ERROR_NENABLED (_VI_ERROR + 0x3FFF002FL)
#define VI_ERROR_ALLOC (_VI_ERROR + 0x3FFF003CL)
#define VI_ERROR_NSUP_OPER (_VI_ERROR + 0x3FFF0067L)
#define VI_ERROR_RSRC_BUSY (_VI_ERROR + 0x3FFF0072L)
#define VI_ERROR_INV_PARAMETER (_VI_ERROR + 0x3FFF0078L)
#define VI_ERROR_LIBRARY_NFOUND (_VI_ERROR + 0x3FFF009EL)

/* Attributes */
#define VI_ATTR_RSRC_CLASS (0xBFFF0001UL)
/* Attributes whose value is text have the top bit set (0xBFFF....), the numeric ones here do not
   (0x3FFF....). */
#define VI_ATTR_RSRC_NAME (0xBFFF0002UL)
#define VI_ATTR_RSRC_IMPL_VERSION (0x3FFF0003UL)
#define VI_ATTR_MAX_QUEUE_LENGTH (0x3FFF0005UL)
#define VI_ATTR_SEND_END_EN (0x3FFF0016UL)
#define VI_ATTR_TMO_VALUE (0x3FFF001AUL)
#define VI_ATTR_MANF_NAME (0xBFFF0072UL)
#define VI_ATTR_MANF_ID (0x3FFF00D9UL)
#define VI_ATTR_INTF_INST_NAME (0xBFFF00E9UL)
#define VI_ATTR_RSRC_SPEC_VERSION (0x3FFF0170UL)
#define VI_ATTR_INTF_TYPE (0x3FFF0171UL)
#define VI_ATTR_RSRC_MANF_NAME (0xBFFF0174UL)
#define VI_ATTR_RSRC_MANF_ID (0x3FFF0175UL)
#define VI_ATTR_INTF_NUM (0x3FFF0176UL)
#define VI_ATTR_TCPIP_ADDR (0xBFFF0195UL)
#define VI_ATTR_TCPIP_HOSTNAME (0xBFFF0196UL)
#define VI_ATTR_TCPIP_PORT (0x3FFF0197UL)
#define VI_ATTR_EVENT_TYPE (0x3FFF4010UL)
#define VI_ATTR_STATUS (0x3FFF4025UL)

/* Events */
#define VI_EVENT_IO_COMPLETION (0x3FFF2009UL)
#define VI_EVENT_SERVICE_REQ (0x3FFF200BUL)
#define VI_ALL_ENABLED_EVENTS (0x3FFF7FFFUL)

/* Other values */
#define VI_FIND_BUFLEN 256
#define VI_NO_LOCK 0
#define VI_TMO_IMMEDIATE 0L
/* The largest ViUInt32, so the longest finite timeout is one millisecond less than this number. */
#define VI_TMO_INFINITE 0xFFFFFFFFUL
#define VI_INTF_GPIB 1
#define VI_INTF_VXI 2
#define VI_INTF_GPIB_VXI 3
#define VI_INTF_ASRL 4
#define VI_INTF_TCPIP 6
/* The mechanisms are single bits and can be joined: VI_QUEUE | VI_HNDLR is 3. */
#define VI_QUEUE 1
#define VI_HNDLR 2
#define VI_SUSPEND_HNDLR 4
/* Sets all 16 bits of the ViUInt16 mechanism argument and so covers each mechanism above. */
#define VI_ALL_MECH 0xFFFF
#define VI_ANY_HNDLR 0
#define VI_TRIG_PROT_DEFAULT 0

#ifdef __cplusplus
}
#endif

#endif /* CORVANA_VISA_H */
