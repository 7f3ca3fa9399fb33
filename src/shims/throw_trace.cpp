#include "shims/throw_trace.h"

#include "shims/shim_constants.h"

#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace {

using shim_const::KEPT_THROW_RECORDS;
using shim_const::MAX_TRACE_FRAMES;

using Frames = std::array<const void*, MAX_TRACE_FRAMES>;

struct ThrowRecord {
    const void* object = nullptr;  // none: the record is free
    throw_trace::Destructor destroy = nullptr;
    std::size_t frameCount = 0;
    Frames frames{};
};

// The throws of the errors alive in the process, whichever thread threw them: an error handed to
// another thread, or caught and kept while others are thrown, still finds its own. Fixed in size,
// so that recording a throw (std::bad_alloc's too) allocates nothing.
std::mutex g_recordsLock;
std::array<ThrowRecord, KEPT_THROW_RECORDS> g_records;

// The destructor the hook hands to the runtime: the runtime calls it when the error's last
// reference goes, and the record goes with the error.
void forgetThenDestroy(void* object)
{
    throw_trace::Destructor destroy = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_recordsLock);
        for (ThrowRecord& r : g_records)
            if (r.object == object) {
                destroy = r.destroy;
                r = ThrowRecord{};
                break;
            }
    }
    if (destroy)
        destroy(object);
}

// libstdc++'s exception_ptr holds one pointer: the object its throw began with, which the hook
// was given (the Itanium C++ ABI's primary exception, also behind a rethrown exception_ptr).
const void* thrownObject(const std::exception_ptr& error) noexcept
{
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* object = nullptr;
    std::memcpy(&object, static_cast<const void*>(&error), sizeof object);
    return object;
}

// The slot guard's own frames (its wrappers and Qt's call of them) say nothing about where an
// error arose, and their template names run to hundreds of characters.
bool isGuardFrame(const std::string& name)
{
    return name.find("slot_guard::") != std::string::npos;
}

QString frameLine(const boost::stacktrace::frame& frame, std::string name)
{
    if (name.empty())
        name = "??";
    const std::string file = frame.source_file();
    if (!file.empty())
        return QStringLiteral("  File \"%1\", line %2, in %3")
            .arg(QString::fromStdString(file))
            .arg(frame.source_line())
            .arg(QString::fromStdString(name));
    Dl_info info{};
    const char* binary =
        dladdr(frame.address(), &info) && info.dli_fname ? info.dli_fname : "??";
    return QStringLiteral("  File \"%1\", in %2")
        .arg(QString::fromLocal8Bit(binary), QString::fromStdString(name));
}

// A recorded address is where a call returns to. When the call is the last instruction of its
// function (a call of a function that never returns, the throw among them), that is already the
// first byte of the next function: the byte before it is the call itself, in its own function
// and on its own line.
boost::stacktrace::frame callOf(const void* returnAddress)
{
    return boost::stacktrace::frame(static_cast<const char*>(returnAddress) - 1);
}

QStringList formatted(const void* const* frames, std::size_t count) noexcept
{
    QStringList lines;
    try {
        for (std::size_t i = count; i-- > 0;) {
            if (!frames[i])
                continue;
            const boost::stacktrace::frame frame = callOf(frames[i]);
            std::string name = frame.name();
            if (!isGuardFrame(name))
                lines << frameLine(frame, std::move(name));
        }
    } catch (...) {
        // A partial trace is still worth showing.
    }
    return lines;
}

}  // namespace

namespace throw_trace {

// Kept out of line and called straight from the hook, so that the number of frames to skip is
// fixed.
[[gnu::noinline]] Destructor record_throw(void* object, Destructor destroy) noexcept
{
    Frames frames{};
    // Skips this function and the hook; the first frame kept is the one that threw.
    const std::size_t count = boost::stacktrace::safe_dump_to(2, frames.data(), sizeof frames);
    const std::lock_guard<std::mutex> lock(g_recordsLock);
    for (ThrowRecord& r : g_records)
        if (!r.object) {
            r.object = object;
            r.destroy = destroy;
            r.frameCount = count;
            r.frames = frames;
            return forgetThenDestroy;
        }
    // As many errors alive as there are records: this one's report says where it was caught.
    return destroy;
}

QStringList frames_of(const std::exception_ptr& error)
{
    const void* object = thrownObject(error);
    if (!object)
        return {};
    Frames frames{};
    std::size_t count = 0;
    {
        const std::lock_guard<std::mutex> lock(g_recordsLock);
        for (const ThrowRecord& r : g_records)
            if (r.object == object) {
                frames = r.frames;
                count = r.frameCount;
                break;
            }
    }
    return formatted(frames.data(), count);
}

QStringList current_frames()
{
    Frames frames{};
    const std::size_t count = boost::stacktrace::safe_dump_to(1, frames.data(), sizeof frames);
    return formatted(frames.data(), count);
}

}  // namespace throw_trace
