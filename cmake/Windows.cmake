# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Windows build with mingw-w64 (see cmake/toolchain-mingw-w64-x86_64.cmake).

# SSE2 arithmetic rounds each double operation once, as on the other platforms.
target_compile_options(corvalith2_flags INTERFACE -msse2 -mfpmath=sse)

# Link the C++ runtime, libgcc and winpthread into every binary: a clean Windows has none of
# their DLLs, so the plug-in must import nothing but KERNEL32.dll and msvcrt.dll.
add_link_options(-static)
