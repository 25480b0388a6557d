# Shared compile settings for the project's own C++ targets.
#
# project_warnings: the warnings every target of ours is built with.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wconversion -Wshadow>)

# strlen_bench_settings: the warnings, and the code-generation choices the
# whole report program relies on: no exceptions, no RTTI, no unwind tables
# (the Windows program has no C runtime to unwind with), and no built-in
# string functions, so that a call of the system's length function on a
# constant text is a real call and never folded away at compile time.
add_library(strlen_bench_settings INTERFACE)
target_link_libraries(strlen_bench_settings INTERFACE project_warnings)
target_compile_options(strlen_bench_settings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-builtin>)
