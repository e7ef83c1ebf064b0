# Toolchain for the 32-bit x86 build on an x86-64 Debian host.
#
#   cmake -S . -B build/i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake
#
# Needs g++-multilib (the -m32 compiler and 32-bit C/C++ runtimes), qemu-user
# (qemu-i386, which runs every test program and the GoogleTest discovery step,
# so the build proves the same whether or not the kernel runs 32-bit programs
# natively) and googletest (its sources, built here with -m32).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

find_program(NLP_QEMU_I386 qemu-i386)
if(NOT NLP_QEMU_I386)
  message(FATAL_ERROR "qemu-i386 not found: install qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${NLP_QEMU_I386})

# The system libgtest is 64-bit: build GoogleTest from its sources instead.
set(NLP_GTEST_FROM_SOURCE ON)
