/* strlen64Tavex, StringLength_Mmx_Min, StrSizeA, _strlen: length of a
   zero-terminated 8-bit text by block compares.

   Each compares a block with zero in one step (PCMPEQB), turns the result
   into a bit mask with one bit per byte (PMOVMSKB), and takes the lowest
   set bit (BSF) as the terminator's place in the block that first has one.
   A compare result that found no zero is all-zero, so the loops reuse it as
   the zero operand of the next compare instead of clearing a register again.

   Conventions: strlen64Tavex is fastcall (text in ECX, nothing on the
   stack, plain `ret`); the others are stdcall (one stack argument, `ret 4`).
   All change only EAX, ECX, EDX, the flags and the vector registers they
   use. What each reads is given above its body. */

#include "platform/asm_entry.h"

/* strlen64Tavex: SSE2, 32 bytes per pass as two aligned 16-byte halves
   merged with one OR, so one branch serves the pair. The text must start
   on a 16-byte boundary; reads whole pairs, up to 31 bytes past the
   terminator. XMM0 holds the first half's compare (A), XMM1 the merged pair
   (A OR B); EAX is the pair's offset. */
ENTRY_FASTCALL strlen64Tavex, 4
	pxor xmm0, xmm0
	pxor xmm1, xmm1
	xor eax, eax
	pcmpeqb xmm0, xmmword ptr [ecx]
	pcmpeqb xmm1, xmmword ptr [ecx + 16]
	por xmm1, xmm0
	pmovmskb edx, xmm1
	test edx, edx
	jnz L(pair_has_zero)
	.p2align 4
L(pair_loop):
	add eax, 32
	pcmpeqb xmm0, xmmword ptr [ecx + eax]
	pcmpeqb xmm1, xmmword ptr [ecx + eax + 16]
	por xmm1, xmm0
	pmovmskb edx, xmm1
	test edx, edx
	jz L(pair_loop)
L(pair_has_zero):
	/* With the merged mask above the first half's mask, the lowest set bit
	   is the first half's zero if it has one, else 16 + the second half's. */
	pmovmskb ecx, xmm0
	shl edx, 16
	or edx, ecx
	bsf edx, edx
	add eax, edx
	ret
END strlen64Tavex

/* StringLength_Mmx_Min: MMX with the SSE form of PMOVMSKB, 8 bytes per
   pass from the text's start, any alignment (MMX memory operands need
   none); reads up to 7 bytes past the terminator. Ends without EMMS: the
   caller is left in MMX state. */
ENTRY_STDCALL StringLength_Mmx_Min, 4
	mov eax, [esp + 4]
	pxor mm0, mm0
L(mmx_loop):
	pcmpeqb mm0, qword ptr [eax]
	pmovmskb edx, mm0
	add eax, 8
	test edx, edx
	jz L(mmx_loop)
	bsf edx, edx
	sub eax, [esp + 4]
	lea eax, [eax + edx - 8]
	ret 4
END StringLength_Mmx_Min

/* StrSizeA: SSE2, 16 aligned bytes per pass. The text must start on a
   16-byte boundary; reads up to 15 bytes past the terminator. */
ENTRY_STDCALL StrSizeA, 4
	mov eax, [esp + 4]
	pxor xmm0, xmm0
	.p2align 4
L(block_loop):
	pcmpeqb xmm0, xmmword ptr [eax]
	pmovmskb edx, xmm0
	add eax, 16
	test edx, edx
	jz L(block_loop)
	bsf edx, edx
	sub eax, [esp + 4]
	lea eax, [eax + edx - 16]
	ret 4
END StrSizeA

/* _strlen: SSE2, aligned 16-byte blocks from the text's address rounded
   down, any alignment. In the first block the mask bits of the bytes before
   the text are cleared, so zeros there are ignored. Reads only the aligned
   blocks from the one holding the text's first byte to the one holding the
   terminator: up to 15 bytes before the text and 15 past the terminator. */
ENTRY_STDCALL _strlen, 4
	mov ecx, [esp + 4]
	mov eax, ecx
	and eax, -16			/* a: the first aligned block */
	and ecx, 15			/* the text's offset in it */
	pxor xmm0, xmm0
	pcmpeqb xmm0, xmmword ptr [eax]
	pmovmskb edx, xmm0
	shr edx, cl
	shl edx, cl
	test edx, edx
	jnz L(block_has_zero)
	pxor xmm0, xmm0			/* it may hold zeros from before the text */
L(aligned_loop):
	add eax, 16
	pcmpeqb xmm0, xmmword ptr [eax]
	pmovmskb edx, xmm0
	test edx, edx
	jz L(aligned_loop)
L(block_has_zero):
	bsf edx, edx
	sub eax, [esp + 4]		/* -offset in the first block */
	add eax, edx
	ret 4
END _strlen
