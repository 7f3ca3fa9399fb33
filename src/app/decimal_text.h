#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <charconv>

// An integer in decimal, independent of any locale.
inline QString decimal_text(qint64 value)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), static_cast<int>(result.ptr - buffer.data()));
}
