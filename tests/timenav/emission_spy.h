#pragma once

// Sees signals that an object emits before anyone could connect to it (inside its own
// constructor), through the signal-spy hook that Qt's test library uses for its signal dump.

#include <QMetaMethod>
#include <QObject>

#include <functional>

struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signal_or_method_index, void** argv);
    using EndCallback = void (*)(QObject* caller, int signal_or_method_index);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
Q_CORE_EXPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

// While it exists, calls `seen(caller, signal, argv)` for every signal emitted anywhere.
class EmissionSpy {
public:
    using Seen = std::function<void(QObject*, const QMetaMethod&, void**)>;

    explicit EmissionSpy(Seen seen)
    {
        current() = std::move(seen);
        static QSignalSpyCallbackSet callbacks{&on_signal, nullptr, nullptr, nullptr};
        qt_register_signal_spy_callbacks(&callbacks);
    }
    ~EmissionSpy()
    {
        qt_register_signal_spy_callbacks(nullptr);
        current() = nullptr;
    }
    EmissionSpy(const EmissionSpy&) = delete;
    EmissionSpy& operator=(const EmissionSpy&) = delete;

private:
    static Seen& current()
    {
        static Seen seen;
        return seen;
    }

    // The hook numbers signals among signals only: count the signals of the base classes.
    static QMetaMethod signal_at(const QMetaObject* meta, int signal_index)
    {
        for (; meta; meta = meta->superClass()) {
            int base_signals = 0;
            for (const QMetaObject* base = meta->superClass(); base; base = base->superClass())
                for (int m = base->methodOffset(); m < base->methodCount(); ++m)
                    base_signals += base->method(m).methodType() == QMetaMethod::Signal;
            if (signal_index >= base_signals)
                return meta->method(meta->methodOffset() + signal_index - base_signals);
        }
        return {};
    }

    static void on_signal(QObject* caller, int signal_index, void** argv)
    {
        if (current())
            current()(caller, signal_at(caller->metaObject(), signal_index), argv);
    }
};
