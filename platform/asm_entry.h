/* clang-format off */
/* Entry and end macros for the assembly routines, for ELF (Linux) and
   PE/COFF (Windows) objects.

   ENTRY_STDCALL name, argbytes / ENTRY_FASTCALL name, argbytes /
   ENTRY_CDECL name open a global routine at a 64-byte boundary under the
   symbol the C++ compiler expects for that convention (_name@N, @name@N and
   _name on 32-bit Windows, plain name on ELF); END name closes it.
   L(label) names a label local to the object: both assemblers keep ".L"
   names out of the symbol table.

   Placements: assembled with STRLEN_PLACEMENT_SUFFIX (say _place3) and
   STRLEN_PLACEMENT_SHIFT (bytes, a multiple of 64 below 4096) defined, a
   file gives the same code under other symbols (name_place3, _name_place3@4
   ...), each routine in a section of its own that starts on a 4 KiB
   boundary and holds SHIFT bytes of INT3 before the routine: the same
   instructions at another address, on another page and at another place
   within it, keeping their 64-byte boundary. The sweep's loops that time a
   placement follow it in a section of their own (platform/placed_sections.h). */
#if !defined(__i386__)
#error "the routines are 32-bit x86 code: assemble with a 32-bit toolchain"
#endif

#include "platform/placed_sections.h"

#define L(label) .L##label

#if defined(STRLEN_PLACEMENT_SUFFIX)
#if !defined(STRLEN_PLACEMENT_SHIFT)
#error "a placement needs its shift: STRLEN_PLACEMENT_SHIFT"
#endif
/* A routine's own section, page-aligned, the shift's INT3s first. */
.macro ENTRY_SECTION symbol
	.section STRLEN_PLACED_SECTION(\symbol\(),routine), STRLEN_PLACED_SECTION_FLAGS
	.p2align 12
	.fill STRLEN_PLACEMENT_SHIFT, 1, 0xCC
.endm
#else
#define STRLEN_PLACEMENT_SUFFIX
.macro ENTRY_SECTION symbol
	.text
.endm
#endif

#if defined(__ELF__)
	.section .note.GNU-stack, "", @progbits
.macro ENTRY_SYMBOL symbol
	ENTRY_SECTION \symbol
	.globl \symbol
	.type \symbol, @function
	.p2align 6
\symbol\():
.endm
.macro ENTRY_STDCALL name, argbytes
	ENTRY_SYMBOL \name\()STRLEN_PLACEMENT_SUFFIX
.endm
.macro ENTRY_FASTCALL name, argbytes
	ENTRY_SYMBOL \name\()STRLEN_PLACEMENT_SUFFIX
.endm
.macro ENTRY_CDECL name
	ENTRY_SYMBOL \name\()STRLEN_PLACEMENT_SUFFIX
.endm
.macro END name
	.size \name\()STRLEN_PLACEMENT_SUFFIX, . - \name\()STRLEN_PLACEMENT_SUFFIX
.endm
#else
.macro ENTRY_SYMBOL symbol
	ENTRY_SECTION \symbol
	.globl \symbol
	.def \symbol; .scl 2; .type 32; .endef
	.p2align 6
\symbol\():
.endm
.macro ENTRY_STDCALL name, argbytes
	ENTRY_SYMBOL _\name\()STRLEN_PLACEMENT_SUFFIX\()@\argbytes
.endm
.macro ENTRY_FASTCALL name, argbytes
	ENTRY_SYMBOL @\name\()STRLEN_PLACEMENT_SUFFIX\()@\argbytes
.endm
.macro ENTRY_CDECL name
	ENTRY_SYMBOL _\name\()STRLEN_PLACEMENT_SUFFIX
.endm
.macro END name
.endm
#endif

	.intel_syntax noprefix
