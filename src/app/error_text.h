#pragma once

// How an error is named in the boxes and log records of the application.

#include <QString>

#include <exception>
#include <typeinfo>

// The C++ name of a type, demangled ("std::runtime_error").
QString demangled_type_name(const std::type_info& type);

// The error's kind (its type without namespaces), a colon and its message:
// "PngFileError: cannot open 'x.png': No such file or directory".
QString error_description(const std::exception& error);
