// The hand-tuned string-length routines under comparison. Each takes the
// address of a zero-terminated 8-bit text and returns its length, the index
// of the first zero byte. They are leaves: they call nothing, write no data,
// set up no stack frame, and change only EAX, ECX, EDX and the flags (and the
// vector registers the SIMD ones use); EBX, ESI, EDI and EBP survive.
//
// Each one reads whole words or blocks, so it may read past the terminator
// (and `_strlen` before the text) by the amount given below; the memory
// there must be readable.
#pragma once

#include <cstdint>

#define ROUTINE_STDCALL __attribute__((stdcall))
#define ROUTINE_FASTCALL __attribute__((fastcall))

extern "C" {

// Test every byte in address order, sixteen per pass, each with its own
// exit. They differ only in how the two lowest bytes of each word are tested
// (mask tests against the whole word, or tests of the byte register).
// Any alignment; read at most 3 bytes past the terminator.
ROUTINE_STDCALL uint32_t QorbStrLen1A(const char* text);
ROUTINE_STDCALL uint32_t QorbStrLen2A(const char* text);

// Probes only the top byte of each 32-bit word, stepping back one byte at a
// time when it meets a zero there. Any alignment; reads at most 15 bytes past
// the terminator. Its result is the length only when the terminator is
// followed by three more zero bytes; for other texts it can be larger.
ROUTINE_STDCALL uint32_t quorv_szlen(const char* text);

// SSE2, 32 bytes per pass in two aligned halves. The text must start on a
// 16-byte boundary; reads at most 31 bytes past the terminator. Takes its
// argument in ECX.
ROUTINE_FASTCALL uint32_t strlen64Tavex(const char* text);

// MMX, 8 bytes per pass from the text's start, any alignment; reads at most
// 7 bytes past the terminator. Returns with the processor in MMX state (no
// EMMS): run EMMS or FINIT before any x87 floating-point work.
ROUTINE_STDCALL uint32_t StringLength_Mmx_Min(const char* text);

// SSE2, 16 aligned bytes per pass. The text must start on a 16-byte
// boundary; reads at most 15 bytes past the terminator.
ROUTINE_STDCALL uint32_t StrSizeA(const char* text);

// SSE2, aligned 16-byte blocks from the one holding the text's first byte,
// any alignment: reads up to 15 bytes before the text and 15 past the
// terminator, never outside those aligned blocks.
ROUTINE_STDCALL uint32_t _strlen(const char* text);

}  // extern "C"
