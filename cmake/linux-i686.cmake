# Native 32-bit x86 Linux build with the multilib GNU toolchain.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)

# -fno-pic / -no-pie: the test texts get fixed link-time addresses, so each
# measured call pushes its text's address as a constant.
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686 -fno-pic")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686 -fno-pic")
set(CMAKE_ASM_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -no-pie")
