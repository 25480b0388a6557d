/* QorbStrLen1A, QorbStrLen2A: length of a zero-terminated 8-bit text.

   Both test every byte in address order, sixteen bytes (four 32-bit words)
   per pass, and leave through one of sixteen exits, each returning its own
   offset. A word is loaded only after the previous one tested non-zero;
   loads are unaligned whenever the text is.
   The two differ only in how they test a word's two lowest bytes:
   QorbStrLen1A ANDs the whole word with a byte mask (TEST r32, imm32), except
   for byte 0 of a pass's fourth word; QorbStrLen2A tests the byte registers
   themselves (TEST DL, DL / TEST DH, DH). Bytes 2 and 3 take the mask test
   in both.

   stdcall: one stack argument, removed by `ret 4`; changes EAX, ECX, EDX.
   Reads only up to the end of the word that holds the terminator, at most 3
   bytes past it. */

#include "platform/asm_entry.h"

/* Register use: ECX the text, EAX the running block offset, already moved
   on by 16 when the block's bytes are tested, so the exit for byte b of the
   block returns EAX - (16 - b). */

/* One exit per byte position b of the block, each returning the length.
   (Labels made inside assembler macros spell the local prefix .L out.) */
.macro BYTE_EXITS routine
	.irp b, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
.L\routine\()_exit_\b:
	sub eax, 16 - \b
	ret 4
	.endr
.endm

/* Byte `position` of the block tested by ANDing the word in EDX with `mask`,
   or through its byte register `reg` (DL for byte 0 of a word, DH for byte 1). */
.macro MASK_TEST routine, position, mask
	test edx, \mask
	jz .L\routine\()_exit_\position
.endm
.macro BYTE_REG_TEST routine, position, reg
	test \reg, \reg
	jz .L\routine\()_exit_\position
.endm

ENTRY_STDCALL QorbStrLen1A, 4
	mov ecx, [esp + 4]
	xor eax, eax
L(QorbStrLen1A_block):
	mov edx, [ecx + eax]
	add eax, 16
	MASK_TEST QorbStrLen1A, 0, 0x000000FF
	MASK_TEST QorbStrLen1A, 1, 0x0000FF00
	MASK_TEST QorbStrLen1A, 2, 0x00FF0000
	MASK_TEST QorbStrLen1A, 3, 0xFF000000
	mov edx, [ecx + eax - 12]
	MASK_TEST QorbStrLen1A, 4, 0x000000FF
	MASK_TEST QorbStrLen1A, 5, 0x0000FF00
	MASK_TEST QorbStrLen1A, 6, 0x00FF0000
	MASK_TEST QorbStrLen1A, 7, 0xFF000000
	mov edx, [ecx + eax - 8]
	MASK_TEST QorbStrLen1A, 8, 0x000000FF
	MASK_TEST QorbStrLen1A, 9, 0x0000FF00
	MASK_TEST QorbStrLen1A, 10, 0x00FF0000
	MASK_TEST QorbStrLen1A, 11, 0xFF000000
	mov edx, [ecx + eax - 4]
	BYTE_REG_TEST QorbStrLen1A, 12, dl	/* the only byte-register test here */
	MASK_TEST QorbStrLen1A, 13, 0x0000FF00
	MASK_TEST QorbStrLen1A, 14, 0x00FF0000
	MASK_TEST QorbStrLen1A, 15, 0xFF000000
	jmp L(QorbStrLen1A_block)
	BYTE_EXITS QorbStrLen1A
END QorbStrLen1A

ENTRY_STDCALL QorbStrLen2A, 4
	mov ecx, [esp + 4]
	xor eax, eax
L(QorbStrLen2A_block):
	mov edx, [ecx + eax]
	add eax, 16
	BYTE_REG_TEST QorbStrLen2A, 0, dl
	BYTE_REG_TEST QorbStrLen2A, 1, dh
	MASK_TEST QorbStrLen2A, 2, 0x00FF0000
	MASK_TEST QorbStrLen2A, 3, 0xFF000000
	mov edx, [ecx + eax - 12]
	BYTE_REG_TEST QorbStrLen2A, 4, dl
	BYTE_REG_TEST QorbStrLen2A, 5, dh
	MASK_TEST QorbStrLen2A, 6, 0x00FF0000
	MASK_TEST QorbStrLen2A, 7, 0xFF000000
	mov edx, [ecx + eax - 8]
	BYTE_REG_TEST QorbStrLen2A, 8, dl
	BYTE_REG_TEST QorbStrLen2A, 9, dh
	MASK_TEST QorbStrLen2A, 10, 0x00FF0000
	MASK_TEST QorbStrLen2A, 11, 0xFF000000
	mov edx, [ecx + eax - 4]
	BYTE_REG_TEST QorbStrLen2A, 12, dl
	BYTE_REG_TEST QorbStrLen2A, 13, dh
	MASK_TEST QorbStrLen2A, 14, 0x00FF0000
	MASK_TEST QorbStrLen2A, 15, 0xFF000000
	jmp L(QorbStrLen2A_block)
	BYTE_EXITS QorbStrLen2A
END QorbStrLen2A
