/*
 * Qvib32: GPIB-style C interface to instruments that speak QVIB over TCP.
 *
 * Usable from C and C++.  Every call but QVDLLSwapBytes stores the status
 * triple through its last three arguments (ibsta, iberr, ibcntl); all but
 * QVDLLibfind (which returns the device handle) and QVDLLSwapBytes also
 * return the ibsta they stored.
 *
 * ibsta is a 16-bit set of flags held in an int16_t: compare it as
 * (uint16_t)ibsta, or test bits with &, since 0x8000 is negative as int16_t.
 *
 * Threads: the session list is guarded and calls on one session are
 * serialised inside the library (data transfers against each other, control
 * exchanges against each other), so different threads may use different
 * handles, or one handle (e.g. an SRQ waiter beside the application).
 *
 * The Windows build exported these functions by ordinal; Linux has no
 * ordinals, so they are bound by name.  The historic table, for reference:
 *
 *    2 QVDLLibeot      7 QVDLLibtmo     12 QVDLLibrd      17 QVDLLibclr
 *    3 QVDLLibrdf      8 QVDLLWaitSrq   13 QVDLLibwrt     18 QVDLLSwapBytes
 *    4 QVDLLibwrtf     9 QVDLLTestSrq   14 QVDLLibfind
 *    5 QVDLLibloc     10 QVDLLilrd      15 QVDLLibrsp
 *    6 QVDLLibsre     11 QVDLLilwrt     16 QVDLLibonl
 *
 * Diagnostics: set the environment variable QVIB_DEBUG (or QVIB32_DEBUG) to
 * have the library's diagnostic lines written to stderr.
 */
#ifndef QVIB32_H
#define QVIB32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QVIB32_BUILDING)
#define QVIB32_API __attribute__((visibility("default")))
#else
#define QVIB32_API
#endif

/* QVDLLibrd lets the instrument write any number of bytes into the caller's
 * buffer.  Define QVIB32_ALLOW_UNSAFE to use it without a warning. */
#if defined(QVIB32_ALLOW_UNSAFE) || defined(QVIB32_BUILDING)
#define QVIB32_UNSAFE
#else
#define QVIB32_UNSAFE \
    __attribute__((deprecated("QVDLLibrd has no byte limit; use QVDLLilrd")))
#endif

/* ibsta flags */
#define QVIB_ERR  0x8000 /* the call failed */
#define QVIB_TIMO 0x4000 /* a wait ran out (always with QVIB_ERR) */
#define QVIB_CMPL 0x0100 /* transfer or device operation completed */

/* iberr values */
#define IBERR_CONNECT    2  /* instrument cannot be connected; connection error */
#define IBERR_NO_DEVICE  3  /* the handle names no open session */
#define IBERR_MEM        4  /* transfer buffer of a file transfer not allocated */
#define IBERR_TIMEOUT    5  /* the session timeout ran out (ibsta 0xC000) */
#define IBERR_BUSY       6  /* operation in progress */
#define IBERR_FILE       7  /* file of a file transfer cannot be opened */
#define IBERR_UNKNOWN   -1  /* any other failure */

/* Finds the open session for the host name, or opens one ("@local" in any
 * letter case means 127.0.0.1).  Returns its handle, -1 on failure. */
QVIB32_API int16_t QVDLLibfind(const char *host, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* v = 0 closes the session and frees its handle; any other v does nothing. */
QVIB32_API int16_t QVDLLibonl(int16_t ud, int16_t v, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Session timeout := v seconds (0: data transfers wait without limit;
 * negative: unchanged). */
QVIB32_API int16_t QVDLLibtmo(int16_t ud, int16_t v, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* END on the last message of a write: on when v is 1, off otherwise. */
QVIB32_API int16_t QVDLLibeot(int16_t ud, int16_t v, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Writes count bytes as one device message. */
QVIB32_API int16_t QVDLLilwrt(int16_t ud, const void *buffer, uint32_t count,
                              int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Writes a zero-terminated string (without its terminator). */
QVIB32_API int16_t QVDLLibwrt(int16_t ud, const char *text,
                              int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Sends the file as a device message, in messages of 1024 bytes. */
QVIB32_API int16_t QVDLLibwrtf(int16_t ud, const char *fileName,
                               int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Reads one device message, at most count bytes.  The safe read. */
QVIB32_API int16_t QVDLLilrd(int16_t ud, void *buffer, uint32_t count,
                             int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* UNSAFE: reads one device message with no byte limit; the buffer must hold
 * the instrument's whole reply, whatever the instrument sends.  Kept for
 * existing callers only: use QVDLLilrd. */
QVIB32_API QVIB32_UNSAFE int16_t QVDLLibrd(int16_t ud, void *buffer,
                                           int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Reads the instrument's reply into the file (created or truncated). */
QVIB32_API int16_t QVDLLibrdf(int16_t ud, const char *fileName,
                              int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Serial poll: stores the status byte. */
QVIB32_API int16_t QVDLLibrsp(int16_t ud, char *statusByte,
                              int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Remote (v = 1) or local (any other v). */
QVIB32_API int16_t QVDLLibsre(int16_t ud, int16_t v, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Go to local. */
QVIB32_API int16_t QVDLLibloc(int16_t ud, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Selected device clear. */
QVIB32_API int16_t QVDLLibclr(int16_t ud, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Asks whether the instrument requests service; stores 1 or 0. */
QVIB32_API int16_t QVDLLTestSrq(int16_t ud, int16_t *srq, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Waits (up to the session timeout) for a service request; stores 1 or 0. */
QVIB32_API int16_t QVDLLWaitSrq(int16_t ud, int16_t *srq, int16_t *ibsta, int16_t *iberr, int32_t *ibcntl);

/* Does nothing; kept for callers that bind it. */
QVIB32_API void QVDLLSwapBytes(void *buffer, int32_t a, int32_t b);

#ifdef __cplusplus
}
#endif

#endif /* QVIB32_H */
