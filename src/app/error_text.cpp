/*
 * Names errors for display with the Itanium ABI demangler.
 */
#include "app/error_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

QString demangled_type_name(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates its buffer with malloc, hence std::free; a nonzero status falls
    // back to the mangled name.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

QString error_description(const std::exception& error)
{
    QString kind = demangled_type_name(typeid(error));
    // Only the part after the last "::" remains: std::runtime_error becomes runtime_error.
    const int scope = kind.lastIndexOf(QLatin1String("::"));
    if (scope >= 0)
        kind = kind.mid(scope + 2);
    return kind + QStringLiteral(": ") + QString::fromUtf8(error.what());
}
