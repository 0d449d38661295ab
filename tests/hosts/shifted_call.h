/* Calls into code the way a host that keeps only the 32-bit Windows ABI's
   4-byte stack alignment does: with the stack pointer at a chosen offset from
   a 16-byte boundary. i686 only. */
#ifndef RAVOFAX_SHIFTED_CALL_H
#define RAVOFAX_SHIFTED_CALL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The four offsets a 4-byte aligned caller can be at. */
#define SHIFTED_OFFSETS 4

/* Calls the cdecl function fn with nargs 32-bit arguments (args[0] first),
   the stack pointer at the call instruction being 4 * shift bytes below a
   16-byte boundary (shift 0 is the aligned case), and returns what it leaves
   in eax. The stack pointer is restored from the frame afterwards, so a
   callee that pops a hidden record address is fine too. */
uintptr_t ShiftedCall(unsigned shift, const void* fn, unsigned nargs, const uintptr_t* args);

/* The stack pointer's offset from a 16-byte boundary at a call made from
   the caller's frame (0 when the caller keeps 16-byte alignment). */
unsigned StackOffsetHere(void);

#ifdef __cplusplus
}
#endif

#endif
