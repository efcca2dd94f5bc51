/* The one call into the game's database library, made so that it works whatever the
   library's calling convention.

   The library does not say whether its entries pop their own arguments (callee cleanup) or
   leave that to the caller (caller cleanup). This routine therefore pushes the argument
   slots itself, calls the entry, and then puts the stack pointer back from a saved
   register, which is right in both cases. The result is the signed 16-bit value in AX; the
   upper half of EAX is not part of it and is discarded.

   C prototype (caller cleanup):
     int32_t QrvCallLibraryEntry(FARPROC entry, const uint32_t* slots, uint32_t slot_count);
   slots[0] is the first argument: each slot is one 4-byte stack argument, 16-bit integers
   already widened, pointers as they are. 32-bit x86 only. */

        .text
        .globl  _QrvCallLibraryEntry
        .def    _QrvCallLibraryEntry; .scl 2; .type 32; .endef
_QrvCallLibraryEntry:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx                    /* ebx and esi belong to our caller: keep them */
        pushl   %esi
        movl    8(%ebp), %eax           /* entry */
        movl    12(%ebp), %esi          /* slots */
        movl    16(%ebp), %ecx          /* slot_count */
        movl    %esp, %ebx              /* the stack pointer to return to; the callee keeps ebx */
1:      testl   %ecx, %ecx
        jz      2f
        decl    %ecx
        pushl   (%esi,%ecx,4)           /* last slot first, so that slot 0 lies lowest */
        jmp     1b
2:      call    *%eax
        movl    %ebx, %esp              /* drop whatever arguments the callee left */
        movswl  %ax, %eax               /* the result: AX, sign-extended */
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
