// The operations the program takes from the operating system and its runtime
// library, under their Windows names. On 32-bit Windows they are the real
// kernel32 and msvcrt functions, reached through the import libraries; on
// Linux, platform_posix.cpp stands in for each with POSIX calls.
//
// Every caller relies on no more of an operation than its comment says, and
// no caller checks a result.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "strlen_bench is 32-bit x86 code: build with a 32-bit toolchain");

// How a routine takes its one argument, the text's address, and who removes it.
enum class CallConvention {
  Cdecl,     // on the stack, removed by the caller
  Stdcall,   // on the stack, removed by the routine (ret 4)
  Fastcall,  // in ECX, nothing on the stack
};

#define PLATFORM_API __attribute__((stdcall))

extern "C" {

using HANDLE = void*;

inline constexpr uint32_t STD_OUTPUT_HANDLE = static_cast<uint32_t>(-11);
inline constexpr uint32_t HIGH_PRIORITY_CLASS = 0x80;
inline constexpr uint32_t NORMAL_PRIORITY_CLASS = 0x20;

// The handle of standard output for STD_OUTPUT_HANDLE.
PLATFORM_API HANDLE GetStdHandle(uint32_t which);

// Writes `count` bytes to `file` synchronously, in call order, with no
// translation of line ends; stores the number written in `*written`.
PLATFORM_API int WriteFile(HANDLE file, const void* bytes, uint32_t count, uint32_t* written,
                           void* overlapped);

// A handle of the running process, only for passing to SetPriorityClass.
PLATFORM_API HANDLE GetCurrentProcess();

// The process runs in `priority_class` until the next call.
PLATFORM_API int SetPriorityClass(HANDLE process, uint32_t priority_class);

// Returns after `milliseconds` have passed.
PLATFORM_API void Sleep(uint32_t milliseconds);

// Ends the process with `exit_code`.
[[noreturn]] PLATFORM_API void ExitProcess(uint32_t exit_code);

}  // extern "C"

// _ultoa(value, buffer, radix): writes the digits of `value`, most
// significant first and zero-terminated, into `buffer` (at least 20 bytes
// for radix 10); "0" for zero. msvcrt's on Windows, where the runtime's own
// header declares it.
#if defined(_WIN32)
#include <stdlib.h>
#else
extern "C" char* _ultoa(unsigned long value, char* buffer, int radix);
#endif

// The system's own length function for zero-terminated 8-bit text: the
// baseline row of the report, called directly. On Windows it is kernel32's
// lstrlenA; elsewhere it is the C library's strlen under the same name.
// kSystemLengthFunctionName is the name of the function it really is.
#if defined(_WIN32)
extern "C" PLATFORM_API int lstrlenA(const char* text);
inline constexpr CallConvention kLstrlenAConvention = CallConvention::Stdcall;
inline constexpr char kSystemLengthFunctionName[] = "lstrlenA";
#else
#include <cstring>
inline constexpr auto* lstrlenA = &std::strlen;
inline constexpr CallConvention kLstrlenAConvention = CallConvention::Cdecl;
inline constexpr char kSystemLengthFunctionName[] = "strlen";
#endif
