// Preloaded into a child run of the file-write tests, this stands in for a disk that cannot
// store what it was given: fsync and fdatasync of a file whose name is KV_SYNC_FAILS_FOR fail
// with the errno in KV_SYNC_FAILS_WITH, having stored nothing. Every other file syncs as usual.
// The child sets both variables before the write it tests, while it runs on one thread only.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The errno a sync of `fd` fails with, 0 when it syncs as usual.
int failureFor(int fd)
{
    const char* name = std::getenv("KV_SYNC_FAILS_FOR");
    const char* error = std::getenv("KV_SYNC_FAILS_WITH");
    if (!name || !error)
        return 0;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    const char* slash = std::strrchr(target, '/');
    return std::strcmp(slash ? slash + 1 : target, name) == 0 ? std::atoi(error) : 0;
}

using Sync = int (*)(int);

int syncThrough(const char* symbol, int fd)
{
    if (const int error = failureFor(fd)) {
        errno = error;
        return -1;
    }
    static_assert(sizeof(Sync) == sizeof(void*));
    const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, symbol));
    return real(fd);
}

}  // namespace

extern "C" int fsync(int fd)
{
    return syncThrough("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    return syncThrough("fdatasync", fd);
}
