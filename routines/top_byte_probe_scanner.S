/* quorv_szlen: length of a zero-terminated 8-bit text whose terminator is
   followed by at least three more zero bytes.

   Looks at the top byte of each 32-bit word only: a pass loads four words
   (16 bytes) before testing any, then tests their top bytes in address
   order. At the first zero top byte it steps back to that word's first
   byte; if that byte is zero it is the terminator, otherwise the window
   moves on to one byte past it and probing goes on.
   Why three zero bytes suffice: the first probed byte at or after the
   terminator lies in the four zero bytes that start there, and each failed
   step-back moves every probed position on by one, so the probes stay in
   those zeros until the step-back lands on the terminator itself. With
   fewer zeros the result can exceed the length.

   stdcall: one stack argument, removed by `ret 4`; changes EAX, ECX, EDX
   (EBX and ESI are saved: four words must be held at once). Any alignment;
   reads at most 15 bytes past the terminator. */

#include "platform/asm_entry.h"

#define TOP_BYTE 0xFF000000

ENTRY_STDCALL quorv_szlen, 4
	mov edx, [esp + 4]
	cmp dword ptr [edx], 0		/* an empty text with its three zeros */
	je L(empty)
	push ebx
	push esi
	/* EDX is the window s; the text's address stays at [esp + 12]. */
	.p2align 4
L(probe):
	mov eax, [edx]
	mov ecx, [edx + 4]
	mov ebx, [edx + 8]
	mov esi, [edx + 12]
	add edx, 16
	test eax, TOP_BYTE
	jz L(zero_in_word0)
	test ecx, TOP_BYTE
	jz L(zero_in_word1)
	test ebx, TOP_BYTE
	jz L(zero_in_word2)
	test esi, TOP_BYTE
	jnz L(probe)
	sub edx, 4			/* word 3 starts at s - 4 */
	jmp L(step_back)
L(zero_in_word2):
	sub edx, 8
	jmp L(step_back)
L(zero_in_word1):
	sub edx, 12
	jmp L(step_back)
L(zero_in_word0):
	sub edx, 16
L(step_back):
	/* EDX is q, the first byte of the word whose top byte is zero. */
	cmp byte ptr [edx], 0
	je L(found)
	inc edx
	jmp L(probe)
L(found):
	mov eax, edx
	sub eax, [esp + 12]
	pop esi
	pop ebx
	ret 4
L(empty):
	xor eax, eax
	ret 4
END quorv_szlen
