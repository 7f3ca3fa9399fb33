#pragma once

// The environment of a program a test starts with a library of the test's preloaded into it.

#include <QProcessEnvironment>
#include <QString>

inline QProcessEnvironment withPreloadedLibrary(const QString& library)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", library);
    // The preloaded library comes before a sanitizer's runtime, which would refuse to start.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    return env;
}
