#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// An exception must not cross the boundary where Qt calls our code: it would unwind through the
// signal emission, so later receivers of the signal and the emitter's remaining code would never
// run. Every slot is therefore connected through slot_guard::connect, and every event handler
// (Qt calls those without a connection) runs its body through run_guarded. A failing slot or
// handler simply ends. What they catch goes to one sink: the application's unhandled-error hook
// once start-up has installed it; until then (and in a module's own tests) a log line
// "Error in a slot or event handler: <text>" with the stack where the error was thrown.
namespace slot_guard {

using ErrorSink = std::function<void(const std::exception_ptr& error)>;

// Returns the previous sink; an empty sink restores the log line.
ErrorSink set_error_sink(ErrorSink sink);

void report(const std::exception_ptr& error) noexcept;

template <typename F>
void run_guarded(F&& body) noexcept
{
    try {
        body();
    } catch (...) {
        report(std::current_exception());
    }
}

// For code of ours that Qt calls for a value while it paints or lays out (an item delegate's
// text or size): a failure is reported as a slot's is and Qt gets `fallback`, so that its own
// code, which is not built to be unwound, finishes its work.
template <typename T, typename F>
T value_guarded(const T& fallback, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        report(std::current_exception());
        return fallback;
    }
}

namespace detail {

template <typename Receiver, typename Slot, typename R, typename... Args>
auto guardedMember(Receiver* receiver, Slot slot, R (*)(Args...))
{
    return [receiver, slot](Args... args) {
        run_guarded([&] { (receiver->*slot)(std::forward<Args>(args)...); });
    };
}

template <typename F, typename R, typename... Args>
auto guardedFunctor(F body, R (*)(Args...))
{
    return [body = std::move(body)](Args... args) mutable {
        run_guarded([&] { body(std::forward<Args>(args)...); });
    };
}

// The parameter list of a member function or of a functor's call operator, as a function type.
template <typename T>
struct Params;
template <typename C, typename R, typename... Args>
struct Params<R (C::*)(Args...)> {
    using type = R (*)(Args...);
};
template <typename C, typename R, typename... Args>
struct Params<R (C::*)(Args...) const> {
    using type = R (*)(Args...);
};

}  // namespace detail

// The slot wrapped so that it runs under the guard; it takes the same arguments, so Qt passes it
// as many of the signal's arguments as the slot itself would take. For QTimer::singleShot and
// other calls that take a functor.
template <typename Receiver, typename Slot>
auto guarded(Receiver* receiver, Slot slot)
{
    static_assert(std::is_member_function_pointer_v<Slot>);
    return detail::guardedMember(receiver, slot, typename detail::Params<Slot>::type{});
}

template <typename F>
auto guarded(F body)
{
    using Call = decltype(&F::operator());
    return detail::guardedFunctor(std::move(body), typename detail::Params<Call>::type{});
}

// QObject::connect with the slot (a member function of `receiver`, or a functor that runs in
// `receiver`'s thread and lives as long as it) under the guard.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connect(const Sender* sender, Signal signal, Receiver* receiver, Slot slot,
                                Qt::ConnectionType type = Qt::AutoConnection)
{
    if constexpr (std::is_member_function_pointer_v<Slot>)
        return QObject::connect(sender, signal, receiver, guarded(receiver, slot), type);
    else
        return QObject::connect(sender, signal, receiver, guarded(std::move(slot)), type);
}

}  // namespace slot_guard
