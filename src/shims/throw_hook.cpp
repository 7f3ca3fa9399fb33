// The hook on the C++ runtime's throw, linked into every program itself rather than into a
// library: the program is always the first object the dynamic linker searches, ahead of any
// preloaded library and of libstdc++ however the link line orders them, so every library's
// throw binds here.

#include "shims/throw_trace.h"

#include <dlfcn.h>

#include <cstdlib>
#include <typeinfo>

extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*))
{
    using RuntimeThrow = void (*)(void*, std::type_info*, void (*)(void*));
    // The next definition after the program: libstdc++'s, or a preloaded tool's that wraps it.
    static const auto runtimeThrow =
        reinterpret_cast<RuntimeThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (!runtimeThrow)
        std::abort();
    runtimeThrow(object, type, throw_trace::record_throw(object, destroy));
    __builtin_unreachable();
}
