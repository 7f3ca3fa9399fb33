// Preloaded into a child run of the file-write tests, this stands in for a disk that cannot
// store what it was given: fsync and fdatasync of a file or folder whose name is
// KV_SYNC_FAILS_FOR fail with the errno in KV_SYNC_FAILS_WITH, having stored nothing. Every
// other file syncs as usual. While KV_SYNC_LOG names a file, every sync and rename is also
// recorded there in order, a line each: "sync PATH", "rename FROM TO". The child sets the
// variables before the write it tests, while no other thread reads them.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What `fd` names now.
std::string pathOf(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Appends `line` to the record, when one is kept; errno stays as it was.
void record(const std::string& line)
{
    const char* log = std::getenv("KV_SYNC_LOG");
    if (!log)
        return;
    const int saved = errno;
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string text = line + "\n";
        if (::write(fd, text.data(), text.size()) < 0) {
            // A record cut short fails the test that reads it.
        }
        ::close(fd);
    }
    errno = saved;
}

// The errno a sync of the file at `path` fails with, 0 when it syncs as usual.
int failureFor(const std::string& path)
{
    const char* name = std::getenv("KV_SYNC_FAILS_FOR");
    const char* error = std::getenv("KV_SYNC_FAILS_WITH");
    if (!name || !error || path.empty())
        return 0;
    const std::size_t slash = path.rfind('/');
    return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) == 0
               ? std::atoi(error)
               : 0;
}

template <typename Function>
Function real(const char* symbol)
{
    static_assert(sizeof(Function) == sizeof(void*));
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

using Sync = int (*)(int);

int syncThrough(const char* symbol, int fd)
{
    const std::string path = pathOf(fd);
    record("sync " + path);
    if (const int error = failureFor(path)) {
        errno = error;
        return -1;
    }
    return real<Sync>(symbol)(fd);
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

extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    const int result = real<Rename>("rename")(from, to);
    if (result == 0)
        record(std::string("rename ") + from + " " + to);
    return result;
}
