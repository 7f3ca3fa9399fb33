// Cost of recording the call stack at every throw: a throw and catch through the hook against
// the same throw handed straight to the C++ runtime, side by side in one run, at a stack depth
// like that of a slot called from the event loop. Also the one-off cost of turning a recorded
// stack into text. Prints the figures and their ratio; never fails on a time.
//
//   bench_throw [--smoke]     (--smoke: 200 throws instead of 20000)

#include "shims/throw_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace {

struct Options {
    int throws = 20000;
    int depth = 30;  // about the stack of a slot that the event loop calls
};

using RuntimeThrow = void (*)(void*, std::type_info*, void (*)(void*));

// libstdc++'s own throw, which the program's calls do not reach: they end in the hook.
RuntimeThrow runtimeThrow()
{
    void* runtime = dlopen("libstdc++.so.6", RTLD_LAZY | RTLD_NOLOAD);
    auto* found = runtime ? reinterpret_cast<RuntimeThrow>(dlsym(runtime, "__cxa_throw")) : nullptr;
    if (!found) {
        std::cerr << "libstdc++'s __cxa_throw not found\n";
        std::exit(2);
    }
    return found;
}

RuntimeThrow g_plainThrow = nullptr;
volatile int g_keepFrames = 0;

void destroyError(void* error)
{
    static_cast<std::runtime_error*>(error)->~runtime_error();
}

[[gnu::noinline]] void throwAt(int depth, bool recorded)
{
    if (depth > 0) {
        throwAt(depth - 1, recorded);
        g_keepFrames = g_keepFrames + 1;  // no tail call: every level keeps its frame
        return;
    }
    if (recorded)
        throw std::runtime_error("bench");
    void* error = abi::__cxa_allocate_exception(sizeof(std::runtime_error));
    new (error) std::runtime_error("bench");
    g_plainThrow(error, const_cast<std::type_info*>(&typeid(std::runtime_error)), destroyError);
}

double microsecondsPerThrow(const Options& o, bool recorded)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < o.throws; ++i) {
        try {
            throwAt(o.depth, recorded);
        } catch (const std::runtime_error&) {
        }
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / o.throws;
}

double millisecondsToFormatOne(int depth, int* frames)
{
    try {
        throwAt(depth, true);
    } catch (const std::runtime_error&) {
        const auto start = std::chrono::steady_clock::now();
        *frames = throw_trace::frames_of(std::current_exception()).size();
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        return spent.count();
    }
    return 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (argc == 2 && std::string(argv[1]) == "--smoke") {
        o.throws = 200;
    } else if (argc != 1) {
        std::cerr << "usage: bench_throw [--smoke]\n";
        return 2;
    }
    g_plainThrow = runtimeThrow();
    // Warm both paths up once.
    microsecondsPerThrow({1, o.depth}, false);
    microsecondsPerThrow({1, o.depth}, true);
    const double plain = microsecondsPerThrow(o, false);
    const double recorded = microsecondsPerThrow(o, true);
    int frames = 0;
    const double firstText = millisecondsToFormatOne(o.depth, &frames);
    const double laterText = millisecondsToFormatOne(o.depth, &frames);

    std::printf("throw and catch, %d throws at depth %d\n", o.throws, o.depth);
    std::printf("  %-34s %10.2f us\n", "straight to the runtime", plain);
    std::printf("  %-34s %10.2f us\n", "through the hook (stack recorded)", recorded);
    std::printf("  %-34s %10.2f us   ratio %.2f\n", "recording adds", recorded - plain,
                recorded / plain);
    std::printf("trace text of one error (%d frames), made only when it is reported\n", frames);
    std::printf("  %-34s %10.2f ms\n", "first (reads the debug information)", firstText);
    std::printf("  %-34s %10.2f ms\n", "later", laterText);
    return 0;
}
