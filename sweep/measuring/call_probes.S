/* The sweep's call probes: 0, the length of the empty text, without reading
   it, in each of the three conventions a routine may take its argument in.

   They do nothing but return: a probe's cost per call is the cost of the
   call itself (passing the argument, the call, the return, and where the
   routine removes it, that), which no routine of the same convention can
   undercut. The sweep measures them beside its cells, so that a
   measurement far below what a call costs is known for what it is.

   SweepProbeStdcall: one stack argument, removed by `ret 4`.
   SweepProbeCdecl: one stack argument, removed by the caller.
   SweepProbeFastcall: the argument in ECX, nothing on the stack.
   Each changes EAX alone and reads nothing. */

#include "platform/asm_entry.h"

ENTRY_STDCALL SweepProbeStdcall, 4
	xor eax, eax		/* a zero idiom: no work for the core's units */
	ret 4
END SweepProbeStdcall

ENTRY_CDECL SweepProbeCdecl
	xor eax, eax
	ret
END SweepProbeCdecl

ENTRY_FASTCALL SweepProbeFastcall, 4
	xor eax, eax
	ret
END SweepProbeFastcall
