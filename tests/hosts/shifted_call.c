/* The trampoline of shifted_call.h, in assembly so that no compiler's
   prologue can realign what it sets up. The same text assembles for
   mingw-w64 and for clang's MSVC target (both prefix C names with "_"). */
#include "shifted_call.h"

__asm__(
    ".text\n"
    ".globl _ShiftedCall\n"
    "_ShiftedCall:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %esi\n"
    "    movl 16(%ebp), %ecx\n"          /* nargs */
    "    movl 20(%ebp), %esi\n"          /* args */
    "    leal 0(,%ecx,4), %edx\n"        /* bytes of arguments */
    "    movl %esp, %eax\n"
    "    subl %edx, %eax\n"
    "    andl $-16, %eax\n"              /* the call's stack pointer, aligned */
    "    movl 8(%ebp), %esi\n"
    "    andl $3, %esi\n"
    "    shll $2, %esi\n"
    "    subl %esi, %eax\n"              /* ... then shifted */
    "    addl %edx, %eax\n"              /* where the pushes begin */
    "    movl %eax, %esp\n"
    "    movl 20(%ebp), %esi\n"
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%esi,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  call *12(%ebp)\n"
    "    leal -4(%ebp), %esp\n"
    "    popl %esi\n"
    "    popl %ebp\n"
    "    ret\n"
    ".globl _StackOffsetHere\n"
    "_StackOffsetHere:\n"
    "    leal 4(%esp), %eax\n"           /* the caller's stack pointer at the call */
    "    andl $15, %eax\n"
    "    ret\n");
