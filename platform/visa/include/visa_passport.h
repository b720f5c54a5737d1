/*
 * What the VISA services offer the passports they load, and the session
 * record they pass to a passport's operations.
 *
 * A passport is a shared library in the passport folder.  Its constructor
 * creates an operation table (viSvcCreateOpTable) and registers its
 * operations by their VISA names; a library whose constructor created no
 * table is not a passport and is unloaded again.  Its destructor calls
 * viSvcUnregisterModule with its own module handle (the base address that
 * dladdr gives for any of its functions).
 *
 * The operations receive the services' session record of the session in
 * place of the VISA session handle.  Their signatures:
 *
 *   viFindRsrc      (rec, ViConstString expr, ViPFindList list, ViPUInt32 count, ViChar desc[])
 *   viParseRsrc     (rec, ViConstRsrc name, ViPUInt16 intfType, ViPUInt16 intfNum)
 *   viOpen          (rec, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViSvcSession **newSession)
 *   viClose         (rec)
 *   viGetAttribute  (rec, ViAttr attr, void *value)
 *   viSetAttribute  (rec, ViAttr attr, ViAttrState value)
 *   viTerminate     (rec, ViUInt16 degree, ViJobId job)
 *   viWrite         (rec, ViConstBuf buf, ViUInt32 count, ViPUInt32 written)
 *   viRead          (rec, ViPBuf buf, ViUInt32 count, ViPUInt32 read)
 *   viAssertTrigger (rec, ViUInt16 protocol)
 *   viReadSTB       (rec, ViPUInt16 status)
 *   viClear         (rec)
 *   viEnableEvent   (rec, ViEventType type, ViUInt16 mechanism, ViEventFilter context)
 *   viDisableEvent  (rec, ViEventType type, ViUInt16 mechanism)
 *
 * For viOpen, *newSession is the record the services prepared for the new
 * session; the passport keeps it and does not write the argument.
 */
#ifndef CORVANA_VISA_PASSPORT_H
#define CORVANA_VISA_PASSPORT_H

#include "visa.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The session record.  A passport relies on three fields at fixed offsets:
 * byte 8 (its own object for the session), byte 20 (interface type) and
 * byte 22 (interface number). */
typedef struct ViSvcSession {
    ViUInt32 magic;           /* 0: marks a live record */
    ViSession handle;         /* 4: the VISA handle of the session */
    void *passportObject;     /* 8: the passport's object, null while closed */
    ViUInt32 kind;            /* 16: resource manager or instrument session */
    ViUInt16 intfType;        /* 20 */
    ViUInt16 intfNum;         /* 22 */
    void *services;           /* 24: the services' own state of the session */
} ViSvcSession;

#ifdef __cplusplus
static_assert(offsetof(ViSvcSession, passportObject) == 8, "passport object slot at byte 8");
static_assert(offsetof(ViSvcSession, intfType) == 20, "interface type at byte 20");
static_assert(offsetof(ViSvcSession, intfNum) == 22, "interface number at byte 22");
#endif

typedef struct ViSvcLockImpl *ViSvcLock;
typedef struct ViSvcOpTableImpl *ViSvcOpTable;
typedef void (*ViSvcOperation)(void);
typedef ViStatus (*ViSvcAttrFunc)(ViSvcSession *rec, ViAttr attr, void *value);

#define VI_SVC_BUFLEN 256

/* Named locks: a counting lock with an initial and a maximum count.  The
 * same name gives the same lock (its counts are those of the first call). */
ViStatus viSvcCreateLock(ViConstString name, ViInt32 initial, ViInt32 maximum, ViSvcLock *lock);
/* Takes the lock; timeout in ms, -1 without limit.  VI_ERROR_TMO when the
 * time ran out. */
ViStatus viSvcAcquireLock(ViSvcLock lock, ViInt32 timeoutMs, ViInt32 reserved);
ViStatus viSvcReleaseLock(ViSvcLock lock, ViInt32 reserved);

/* Operation tables: created by name for a VISA version (0x00200200 = 2.2.0); entries
 * registered by operation name; attached to a session. */
ViStatus viSvcCreateOpTable(ViConstString name, ViVersion version, ViInt32 reserved, ViSvcOpTable *table);
ViStatus viSvcRegisterOperation(ViSvcOpTable table, ViConstString operation, ViSvcOperation entry);
ViStatus viSvcAttachOpTable(ViSvcSession *rec, ViSvcOpTable table, ViInt32 r1, ViInt32 r2, ViInt32 r3);
/* Forgets every table and lock the module (its base address) created. */
ViStatus viSvcUnregisterModule(void *module);

/* Reads key of section from an INI file into a 256-byte buffer: the value,
 * or def when the file or key is missing.  A value (or default) of more than
 * 255 characters is refused: the buffer gets an empty text and the result
 * is VI_ERROR_RSRC_NFOUND. */
ViStatus viSvcReadProfileString(ViConstString path, ViConstString section, ViConstString key,
                                ViConstString def, ViChar buffer[VI_SVC_BUFLEN]);
/* Writes the services' folder (no trailing separator); 0 on success. */
ViStatus viSvcServicesFolder(ViChar buffer[VI_SVC_BUFLEN]);
/* Non-zero when token is word, in any letter case. */
ViBoolean viSvcTokenIs(ViConstString token, ViConstString word);

/* Does the resource name match the expression's pattern?  VI_SUCCESS (and
 * *needAttrTest non-zero when the expression has an attribute part),
 * VI_ERROR_RSRC_NFOUND when not, VI_ERROR_INV_EXPR for a bad expression. */
ViStatus viSvcMatchRsrcExpr(ViSvcSession *rec, ViConstString expr, ViConstString name, ViInt16 *needAttrTest);
/* Tests the attribute part of the expression with attrFunc; VI_SUCCESS when
 * it holds, VI_ERROR_RSRC_NFOUND when not. */
ViStatus viSvcTestAttrExpr(ViSvcSession *rec, ViConstString expr, ViConstString name, ViSvcAttrFunc attrFunc,
                           ViInt32 reserved);
/* Adds a resource name to a find list under construction. */
ViStatus viSvcFindListAdd(ViFindList list, ViConstString name, ViInt32 reserved);

/* Events: the types a session can raise; a new event of a type (its two
 * values: the event's handle and its type); its delivery to the queue or
 * the handlers the application enabled. */
ViStatus viSvcDeclareEvents(ViSvcSession *rec, ViUInt32 count, const ViEventType *types, ViInt32 reserved);
ViStatus viSvcNewEvent(ViSvcSession *rec, ViEventType type, ViUInt32 *value1, ViUInt32 *value2);
ViStatus viSvcDeliverEvent(ViSvcSession *rec, ViUInt32 value1, ViUInt32 value2);

/* Gives up the processor for a short moment (units of 10 ms). */
void viSvcPause(ViUInt32 units);

#ifdef __cplusplus
}
#endif

#endif /* CORVANA_VISA_PASSPORT_H */
