#pragma once

#include <cctype>
#include <string>

// A parameterised case's readable name as a GoogleTest name (letters, digits, underscores),
// so that ctest's discovered names stay the same from run to run.
inline std::string caseName(const char* text)
{
    std::string name;
    for (const char* p = text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

template <typename Info>
std::string caseNameOf(const Info& info)
{
    return caseName(info.param.name);
}
