
/*
** Installer engine configuration (appended to the local configuration section).
** Numbers stay doubles; the integer type is 32-bit on both targets, and every
** number-to-integer conversion rounds to the nearest integer with ties to even
** (SSE2 cvtsd2si under the default rounding mode). Out of range and NaN give
** -2147483648 (the processor's "integer indefinite"), the same on win32 and win64.
** The unsigned conversion keeps the low 32 bits of the nearest 64-bit integer,
** so -1 gives 4294967295.
*/
#undef LUA_INTEGER
#define LUA_INTEGER	int

#if defined(LUA_CORE)
#undef LUA_IEEE754TRICK
#undef LUA_IEEELL
#include <emmintrin.h>
#include <math.h>
#define lua_number2int(i,n)	((i)=_mm_cvtsd_si32(_mm_set_sd(n)))
#define lua_number2integer(i,n)	((i)=(lua_Integer)_mm_cvtsd_si32(_mm_set_sd(n)))
#define lua_number2unsigned(i,n)	((i)=(lua_Unsigned)(unsigned long long)llrint(n))
#endif
