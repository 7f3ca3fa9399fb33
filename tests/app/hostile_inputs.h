#pragma once

// Odd and hostile inputs for config.ini, each made at a path as a file, a FIFO or a folder. The
// tests check what each does. Needs no test framework.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace apptest {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

inline bool makeFifo(const QString& path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

inline bool makeFolder(const QString& path)
{
    return QDir().mkdir(path);
}

struct HostileConfig {
    const char* name;
    std::function<bool(const QString& path)> make;
    bool dialogOpens;  // else it counts as missing
    bool large;
};

// The connection section with a host the dialog shows, then `keys` further keys.
inline QByteArray configWithKeys(int keys)
{
    QByteArray text("[TSDBConnection]\nhost = 127.0.0.9\nport = 5432\n");
    for (int i = 0; i < keys; ++i)
        text += "k" + QByteArray::number(i) + " = v" + QByteArray::number(i) + '\n';
    return text;
}

// The connection section, then `sections` sections of ten keys each.
inline QByteArray configWithSections(int sections)
{
    QByteArray text = configWithKeys(0);
    for (int s = 0; s < sections; ++s) {
        text += "[section" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 10; ++k)
            text += "key" + QByteArray::number(k) + " = value of section " +
                    QByteArray::number(s) + '\n';
    }
    return text;
}

inline std::vector<HostileConfig> hostileConfigs()
{
    const auto keys = [](int n) {
        return [n](const QString& p) { return writeBytes(p, configWithKeys(n)); };
    };
    return {
        {"OrdinaryConfig", keys(0), true, false},
        {"ConfigFifo", makeFifo, false, false},
        {"ConfigFolder", makeFolder, false, false},
        {"Config20000Keys", keys(20'000), true, true},
        {"Config40000Keys", keys(40'000), true, true},
        {"Config100000Keys", keys(100'000), true, false},
        {"Config200000Sections",
         [](const QString& p) { return writeBytes(p, configWithSections(200'000)); }, true, true},
    };
}

}  // namespace apptest
