/* Where the placements of a routine and the loops that time them lie: in
   sections the linker orders by name (ELF's .text.sorted.*, PE's grouped
   .text$*), one pair per placed symbol, the routine's first and its timing
   loops' right after it. So a placement's loops lie at one distance from
   its routine and at one place within their page in every build, and for
   any two routines of the same size; and the block of placements does not
   move with the rest of the program's code.

   For assembler sources: STRLEN_PLACED_SECTION(symbol, part), the name of
   the section of `part` (routine or timing) of a symbol as the assembler
   writes it (_name@4 on Windows, name on ELF), and its flags.

   For C++ inline assembly: STRLEN_ENTER_PLACED_TIMING(symbol), the
   directive that opens the timing section of `symbol` (an operand such as
   %c[routine]), and STRLEN_LEAVE_PLACED_TIMING, the one that returns to the
   code before it. PE's assembler keeps no stack of sections: there it
   returns to .text, where the compiler puts functions of internal linkage,
   so only such a function may open the section. */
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
