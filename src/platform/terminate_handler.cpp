// What an exception that nothing catches does in the engine's executables. libstdc++'s
// default handler writes the exception's demangled type to stderr, which a GUI program does
// not have, and brings the whole C++ demangler (about 45 KB) into every executable for it.
// This handler says the same on the debug channel, where a debugger or the tests see it,
// with the type's mangled name and the exception's what(), and then aborts as the default
// one does (exit code 3).
//
// It takes the default's place by defining the default handler's own name, so the library's
// definition (and with it the demangler) is never linked. The file is compiled into each
// executable's entry object: a definition in a static library would be linked too late to
// take the library's place.
#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "platform/debug_output.h"

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        // The exception lives while it is handled here, so its text is used inside the catch.
        try {
            throw;
        } catch (const std::exception& error) {
            platform::DebugLine(L"uncaught exception %hs: %hs", type->name(), error.what());
        } catch (...) {
            platform::DebugLine(L"uncaught exception %hs", type->name());
        }
    } else {
        platform::DebugLine(L"terminate called without an active exception");
    }
    std::abort();
}

}  // namespace __gnu_cxx
