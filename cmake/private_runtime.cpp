// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Linked into each plug-in module that carries its own C++ runtime.
namespace __gnu_cxx {
void __freeres() noexcept;
}

// The private runtime's exception-handling pool is allocated when the module is loaded; give
// it back when the host unloads the module, so that hosts that scan or reload plug-ins
// repeatedly lose nothing.
__attribute__((destructor)) static void releasePrivateRuntime() {
    __gnu_cxx::__freeres();
}
