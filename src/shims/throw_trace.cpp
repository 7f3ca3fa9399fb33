#include "shims/throw_trace.h"

#include "shims/shim_constants.h"

#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <dlfcn.h>

#include <array>
#include <string>
#include <typeinfo>
#include <utility>

namespace {

using shim_const::KEPT_THROW_RECORDS;
using shim_const::MAX_TRACE_FRAMES;

struct ThrowRecord {
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    std::size_t frameCount = 0;
    std::array<const void*, MAX_TRACE_FRAMES> frames{};
};

// A few of the latest throws: an error thrown and caught while another unwinds (in a destructor,
// say) does not push the one being reported out.
thread_local std::array<ThrowRecord, KEPT_THROW_RECORDS> t_records;
thread_local std::size_t t_nextRecord = 0;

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

QStringList formatted(const void* const* frames, std::size_t count) noexcept
{
    QStringList lines;
    try {
        for (std::size_t i = count; i-- > 0;) {
            if (!frames[i])
                continue;
            const boost::stacktrace::frame frame(frames[i]);
            std::string name = frame.name();
            if (!isGuardFrame(name))
                lines << frameLine(frame, std::move(name));
        }
    } catch (...) {
        // A partial trace is still worth showing.
    }
    return lines;
}

const void* objectAddress(const std::exception_ptr& error) noexcept
{
    try {
        std::rethrow_exception(error);  // not through the hook: records nothing
    } catch (const std::exception& e) {
        return dynamic_cast<const void*>(&e);
    } catch (...) {
    }
    return nullptr;
}

}  // namespace

namespace throw_trace {

// Kept out of line and called straight from the hook, so that the number of frames to skip is
// fixed.
[[gnu::noinline]] void record_throw(void* object, const std::type_info* type) noexcept
{
    ThrowRecord& r = t_records[t_nextRecord++ % t_records.size()];
    r.object = object;
    r.type = type;
    // Skips this function and the hook; the first frame kept is the one that threw.
    r.frameCount = boost::stacktrace::safe_dump_to(2, r.frames.data(), sizeof r.frames);
}

QStringList frames_of(const std::exception_ptr& error) noexcept
{
    if (!error)
        return {};
    const void* object = objectAddress(error);
    const std::type_info* type = error.__cxa_exception_type();
    for (std::size_t back = 1; back <= t_records.size() && back <= t_nextRecord; ++back) {
        const ThrowRecord& r = t_records[(t_nextRecord - back) % t_records.size()];
        const bool same = object ? r.object == object : (type && r.type && *r.type == *type);
        if (same)
            return formatted(r.frames.data(), r.frameCount);
    }
    return {};
}

QStringList current_frames() noexcept
{
    std::array<const void*, MAX_TRACE_FRAMES> frames{};
    const std::size_t count = boost::stacktrace::safe_dump_to(1, frames.data(), sizeof frames);
    return formatted(frames.data(), count);
}

}  // namespace throw_trace
