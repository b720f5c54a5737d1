/*
 * The basic types of the VISA C interface, with the widths that VISA
 * clients on 64-bit Linux expect.
 */
#ifndef CORVANA_VISATYPE_H
#define CORVANA_VISATYPE_H

#include <stdint.h>

#define _VI_FAR
#define _VI_FUNC
#define _VI_FUNCC
#define _VI_FUNCH
#define _VI_SIGNED signed
#define _VI_PTR *
/* The lowest 32-bit integer, written as a subtraction because 2147483648 does not fit a 32-bit
   long. Error codes add a positive offset to it and so stay negative. */
#define _VI_ERROR (-2147483647L - 1)

typedef uint32_t ViUInt32;
typedef ViUInt32 *ViPUInt32;
typedef int32_t ViInt32;
typedef ViInt32 *ViPInt32;
typedef uint64_t ViUInt64;
typedef ViUInt64 *ViPUInt64;
typedef int64_t ViInt64;
typedef uint16_t ViUInt16;
typedef ViUInt16 *ViPUInt16;
typedef int16_t ViInt16;
typedef ViInt16 *ViPInt16;
typedef unsigned char ViUInt8;
typedef ViUInt8 *ViPUInt8;
typedef signed char ViInt8;
typedef char ViChar;
typedef ViChar *ViPChar;
typedef unsigned char ViByte;
typedef ViByte *ViPByte;
typedef void *ViAddr;
typedef ViAddr *ViPAddr;
typedef float ViReal32;
typedef double ViReal64;
typedef ViPByte ViBuf;
typedef const ViByte *ViConstBuf;
typedef ViPByte ViPBuf;
typedef ViChar *ViString;
typedef const ViChar *ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
/* Sixteen bits wide, unlike a C++ bool, so a bool must not be passed by address as ViPBoolean. */
typedef ViUInt16 ViBoolean;
typedef ViBoolean *ViPBoolean;
/* Signed, because the sign separates errors from completion codes. */
typedef ViInt32 ViStatus;
typedef ViStatus *ViPStatus;
typedef ViUInt32 ViVersion;
typedef ViVersion *ViPVersion;
/* Handles are 32-bit numbers; a 64-bit pointer does not fit in one. */
typedef ViUInt32 ViObject;
typedef ViObject *ViPObject;
typedef ViObject ViSession;
typedef ViSession *ViPSession;
typedef ViUInt32 ViAttr;
typedef const ViChar *ViConstKeyId;

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0

#endif /* CORVANA_VISATYPE_H */
