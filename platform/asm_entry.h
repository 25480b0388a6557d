/* clang-format off */
/* Entry and end macros for the assembly routines, for ELF (Linux) and
   PE/COFF (Windows) objects.

   ENTRY_STDCALL name, argbytes / ENTRY_FASTCALL name, argbytes /
   ENTRY_CDECL name open a global routine at a 64-byte boundary under the
   symbol the C++ compiler expects for that convention (_name@N, @name@N and
   _name on 32-bit Windows, plain name on ELF); END name closes it.
   L(label) names a label local to the object: both assemblers keep ".L"
   names out of the symbol table. */
#if !defined(__i386__)
#error "the routines are 32-bit x86 code: assemble with a 32-bit toolchain"
#endif

#define L(label) .L##label

#if defined(__ELF__)
	.section .note.GNU-stack, "", @progbits
.macro ENTRY_SYMBOL symbol
	.text
	.globl \symbol
	.type \symbol, @function
	.p2align 6
\symbol\():
.endm
.macro ENTRY_STDCALL name, argbytes
	ENTRY_SYMBOL \name
.endm
.macro ENTRY_FASTCALL name, argbytes
	ENTRY_SYMBOL \name
.endm
.macro ENTRY_CDECL name
	ENTRY_SYMBOL \name
.endm
.macro END name
	.size \name, . - \name
.endm
#else
.macro ENTRY_SYMBOL symbol
	.text
	.globl \symbol
	.def \symbol; .scl 2; .type 32; .endef
	.p2align 6
\symbol\():
.endm
.macro ENTRY_STDCALL name, argbytes
	ENTRY_SYMBOL _\name\()@\argbytes
.endm
.macro ENTRY_FASTCALL name, argbytes
	ENTRY_SYMBOL @\name\()@\argbytes
.endm
.macro ENTRY_CDECL name
	ENTRY_SYMBOL _\name
.endm
.macro END name
.endm
#endif

	.intel_syntax noprefix
