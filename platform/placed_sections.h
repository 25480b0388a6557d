/* Where the placements of a routine and the loops that time them lie: in
   sections the linker orders by name (ELF's .text.sorted.*, PE's grouped
   .text$*), one pair per placed symbol, the routine's first and its timing
   loops' right after it. On ELF the loops start at the next 64-byte
   boundary after the routine's last instruction; on PE, whose assembler
   pads a section to its alignment, at the start of the page after the
   routine's. Either way a placement's loops stand in one relation to it
   in every build, the same for any two routines of the same size, and the
   block of placements moves with the rest of the program's code only by
   whole pages.

   For assembler sources: STRLEN_PLACED_SECTION(symbol, part), the name of
   the section of `part` (routine or timing) of a symbol as the assembler
   writes it (_name@4 on Windows, name on ELF), and its flags.

   For C++ inline assembly: STRLEN_ENTER_PLACED_TIMING(symbol), the
   directive that opens the timing section of `symbol` (an operand such as
   %c[routine]), and STRLEN_LEAVE_PLACED_TIMING, the one that returns to the
   code before it. PE's assembler keeps no stack of sections: there it
   returns to .text, where the compiler puts functions of internal linkage,
   so only such a function may open the section (were it elsewhere, the
   rest of it would follow in .text, and its unwind records would not
   assemble). */
#pragma once

#if defined(__ELF__)
#define STRLEN_PLACED_SECTION(symbol, part) .text.sorted.placed.symbol.part
#define STRLEN_PLACED_SECTION_FLAGS "ax", @progbits
#else
#define STRLEN_PLACED_SECTION(symbol, part) .text$placed.symbol.part
#define STRLEN_PLACED_SECTION_FLAGS "xr"
#endif

#if !defined(__ASSEMBLER__)
#define STRLEN_PLACED_STRING(...) #__VA_ARGS__
#define STRLEN_PLACED_EXPANDED_STRING(...) STRLEN_PLACED_STRING(__VA_ARGS__)
#define STRLEN_PLACED_TIMING_SECTION(symbol)                           \
  STRLEN_PLACED_EXPANDED_STRING(STRLEN_PLACED_SECTION(symbol, timing)) \
  ", " STRLEN_PLACED_EXPANDED_STRING(STRLEN_PLACED_SECTION_FLAGS) "\n"
#if defined(__ELF__)
#define STRLEN_ENTER_PLACED_TIMING(symbol) ".pushsection " STRLEN_PLACED_TIMING_SECTION(symbol)
#define STRLEN_LEAVE_PLACED_TIMING ".popsection\n"
#else
#define STRLEN_ENTER_PLACED_TIMING(symbol) ".section " STRLEN_PLACED_TIMING_SECTION(symbol)
#define STRLEN_LEAVE_PLACED_TIMING ".text\n"
#endif
#endif
