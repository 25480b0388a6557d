/* AbiProbeCall(routine, text, fastcall, report): cdecl.

   Saves the callee-saved registers, loads canaries into EBX, ESI, EDI and
   EBP, calls the routine on the text (in ECX, or pushed on the stack), then
   records those registers, how far ESP moved, EAX, EFLAGS and the x87
   environment into *report. ESP and the caller's registers are restored
   whatever the routine did to them, EMMS ends any MMX state it left and
   CLD clears a direction flag it left set. */

#include "platform/asm_entry.h"

#define REPORT_EBX 0
#define REPORT_ESI 4
#define REPORT_EDI 8
#define REPORT_EBP 12
#define REPORT_ESP_CHANGE 16
#define REPORT_RESULT 20
#define REPORT_FPU_ENVIRONMENT 24
#define REPORT_EFLAGS 52

	.data
	.p2align 2
L(esp_before): .long 0
L(report): .long 0

ENTRY_CDECL AbiProbeCall
	push ebp
	push ebx
	push esi
	push edi
	/* Arguments now start at [esp + 20]. */
	mov eax, [esp + 20]
	mov ecx, [esp + 24]
	mov edx, [esp + 32]
	mov [L(report)], edx
	mov edx, [esp + 28]
	mov [L(esp_before)], esp
	mov ebx, 0xB0B0B0B0
	mov esi, 0x51515151
	mov edi, 0xD1D1D1D1
	mov ebp, 0xBEBEBEBE
	cld
	test edx, edx
	jnz L(fastcall)
	push ecx
L(fastcall):
	call eax
	/* Statics, not the stack, hold what is needed now: ESP may be wrong,
	   but a word pushed and popped at once below it is safe. */
	pushfd
	pop ecx
	mov edx, [L(report)]
	mov [edx + REPORT_EFLAGS], ecx
	mov [edx + REPORT_EBX], ebx
	mov [edx + REPORT_ESI], esi
	mov [edx + REPORT_EDI], edi
	mov [edx + REPORT_EBP], ebp
	mov [edx + REPORT_RESULT], eax
	mov ecx, esp
	sub ecx, [L(esp_before)]
	mov [edx + REPORT_ESP_CHANGE], ecx
	fnstenv [edx + REPORT_FPU_ENVIRONMENT]
	emms
	cld
	mov esp, [L(esp_before)]
	pop edi
	pop esi
	pop ebx
	pop ebp
	ret
END AbiProbeCall
