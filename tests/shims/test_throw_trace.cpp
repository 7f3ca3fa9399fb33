// Frames named at their calls: a function whose last instruction is a call (of the throw, or of a
// function that never returns) has a return address that is already the first byte of whatever
// follows it.

#include "shims/throw_trace.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <exception>

#if defined(__x86_64__)

// Two functions that end in a call, each followed at once by another function, as a compiler lays
// out a function ending in a call that never returns when no padding comes between; written in
// assembly so that none does.
extern "C" {
// Throws the int 25; its call of the runtime's throw is its last instruction.
[[noreturn]] void kvtest_throw_int_at_its_end();
void kvtest_after_the_throw();
// Calls `noReturn` as its last instruction.
[[noreturn]] void kvtest_call_at_its_end(void (*noReturn)());
void kvtest_after_the_call();
}

asm(R"(
    .pushsection .text.kvtest_ends_in_calls, "ax", @progbits
    .globl kvtest_throw_int_at_its_end
    .type kvtest_throw_int_at_its_end, @function
kvtest_throw_int_at_its_end:
    .cfi_startproc
    subq $8, %rsp
    .cfi_def_cfa_offset 16
    movl $4, %edi
    call __cxa_allocate_exception@PLT
    movl $25, (%rax)
    movq %rax, %rdi
    movq _ZTIi@GOTPCREL(%rip), %rsi
    xorl %edx, %edx
    call __cxa_throw@PLT
    .cfi_endproc
    .size kvtest_throw_int_at_its_end, .-kvtest_throw_int_at_its_end

    .globl kvtest_after_the_throw
    .type kvtest_after_the_throw, @function
kvtest_after_the_throw:
    .cfi_startproc
    ret
    .cfi_endproc
    .size kvtest_after_the_throw, .-kvtest_after_the_throw

    .globl kvtest_call_at_its_end
    .type kvtest_call_at_its_end, @function
kvtest_call_at_its_end:
    .cfi_startproc
    subq $8, %rsp
    .cfi_def_cfa_offset 16
    call *%rdi
    .cfi_endproc
    .size kvtest_call_at_its_end, .-kvtest_call_at_its_end

    .globl kvtest_after_the_call
    .type kvtest_after_the_call, @function
kvtest_after_the_call:
    .cfi_startproc
    ret
    .cfi_endproc
    .size kvtest_after_the_call, .-kvtest_after_the_call
    .popsection
)");

namespace {

QStringList g_captured;

// Takes the stack as it is here, then leaves by a throw: the caller's call is its last act.
[[noreturn, gnu::noinline]] void captureThenThrow()
{
    g_captured = throw_trace::current_frames();
    throw 7;
}

QStringList framesOfThrow(void (*run)())
{
    try {
        run();
    } catch (...) {
        return throw_trace::frames_of(std::current_exception());
    }
    return {};
}

bool anyContains(const QStringList& frames, const char* text)
{
    for (const QString& frame : frames)
        if (frame.contains(text))
            return true;
    return false;
}

}  // namespace

TEST(ThrowTrace, TheInnermostFrameIsTheFunctionWhoseLastInstructionCallsTheThrow)
{
    const QStringList frames = framesOfThrow(kvtest_throw_int_at_its_end);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(frames.last().contains("kvtest_throw_int_at_its_end")) << frames.last().toStdString();
    EXPECT_FALSE(anyContains(frames, "kvtest_after_the_throw")) << frames.join('\n').toStdString();
}

TEST(ThrowTrace, ACallerWhoseLastInstructionIsTheCallKeepsItsName)
{
    const QStringList frames =
        framesOfThrow([] { kvtest_call_at_its_end(kvtest_throw_int_at_its_end); });
    ASSERT_GE(frames.size(), 2);
    EXPECT_TRUE(frames.last().contains("kvtest_throw_int_at_its_end"));
    EXPECT_TRUE(frames[frames.size() - 2].contains("kvtest_call_at_its_end"))
        << frames.join('\n').toStdString();
    EXPECT_FALSE(anyContains(frames, "kvtest_after_")) << frames.join('\n').toStdString();
}

TEST(ThrowTrace, TheCurrentStackNamesEachFrameAtItsCallAndShowsTheCallsLine)
{
    g_captured.clear();
    const int callLine = __LINE__ + 2;
    try {
        kvtest_call_at_its_end(captureThenThrow);
    } catch (int) {
    }
    ASSERT_GE(g_captured.size(), 3);
    const QString& inner = g_captured.last();
    EXPECT_TRUE(inner.contains("captureThenThrow()")) << inner.toStdString();
    EXPECT_TRUE(g_captured[g_captured.size() - 2].contains("kvtest_call_at_its_end"))
        << g_captured.join('\n').toStdString();
    EXPECT_FALSE(anyContains(g_captured, "kvtest_after_the_call"))
        << g_captured.join('\n').toStdString();
    // The test's own frame: the line of its call, not of what follows the call.
    EXPECT_TRUE(g_captured[g_captured.size() - 3].contains(
        QStringLiteral("test_throw_trace.cpp\", line %1,").arg(callLine)))
        << g_captured.join('\n').toStdString();
}

// Qt's own: its qBadAlloc ends in the throw of std::bad_alloc, and is followed in QtCore by
// another function.
TEST(ThrowTrace, QtsBadAllocIsNamedAsItself)
{
    const QStringList frames = framesOfThrow([] { qBadAlloc(); });
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(frames.last().contains("qBadAlloc()")) << frames.join('\n').toStdString();
}

#endif
