#pragma once

#include <sys/stat.h>

#include <string>

// What a file that is not a regular one is, in the words of error texts ("a FIFO").
inline std::string fileKindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

// Why a file of this mode is neither read nor written: "not a regular file but a FIFO".
inline std::string notRegularFileText(mode_t mode)
{
    return "not a regular file but " + fileKindText(mode);
}
