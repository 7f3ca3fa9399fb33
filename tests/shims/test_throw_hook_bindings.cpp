// Every program the build makes carries the throw hook, and every library's throw binds to it,
// even with a preloaded library in front of the program's own dependencies. The programs'
// directory holds the programs and the libraries they load, nothing else.

#include "preloaded_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The build's own list of its programs, and whatever else is a program in their directory.
QStringList programs()
{
    QStringList found;
    QFile listed(KV_PROGRAM_LIST);
    if (listed.open(QIODevice::ReadOnly))
        for (const QByteArray& line : listed.readAll().split('\n'))
            if (!line.isEmpty())
                found << QFileInfo(QString::fromUtf8(line)).canonicalFilePath();
    const QDir bin(KV_PROGRAM_DIR);
    for (const QFileInfo& file : bin.entryInfoList(QDir::Files | QDir::Executable)) {
        QFile elf(file.filePath());
        const bool isElf = elf.open(QIODevice::ReadOnly) && elf.read(4) == "\x7f" "ELF";
        if (isElf && !file.fileName().contains(".so") && !found.contains(file.canonicalFilePath()))
            found << file.canonicalFilePath();
    }
    return found;
}

struct Binding {
    QString from;  // as the dynamic linker names it
    QString to;    // canonical
};

struct ProgramLoad {
    QString program;  // canonical
    QString failure;  // why the load did not end as planned; empty when it did
    std::vector<Binding> throwBindings;
    QSet<QString> loaded;  // every file that bound a symbol, canonical; the preloaded one left out
};

// The dynamic linker's bindings when `program` is loaded with every symbol bound at once; a
// preloaded library ends the program before its own code runs.
ProgramLoad load(const QString& program)
{
    QProcessEnvironment env = withPreloadedLibrary(KV_END_AT_LOAD);
    env.insert("LD_BIND_NOW", "1");
    env.insert("LD_DEBUG", "bindings");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, QStringList());
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    const QString output = QString::fromUtf8(process.readAll());
    ProgramLoad result;
    result.program = program;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        result.failure = "did not end at load: " + output.right(2000);

    static const QRegularExpression line(
        R"(binding file (\S+) \[\d+\] to (\S+) \[\d+\]: normal symbol `([^']+)')");
    const QString preloaded = QFileInfo(KV_END_AT_LOAD).canonicalFilePath();
    // A program binds a hundred thousand symbols from a few dozen files: each file's path is
    // looked up on disk once.
    QHash<QString, QString> canonical;
    const auto canonicalOf = [&canonical](const QString& path) {
        auto known = canonical.find(path);
        if (known == canonical.end())
            known = canonical.insert(path, QFileInfo(path).canonicalFilePath());
        return *known;
    };
    for (auto m = line.globalMatch(output); m.hasNext();) {
        const auto match = m.next();
        const QString from = canonicalOf(match.captured(1));
        if (from != preloaded)
            result.loaded << from;
        if (match.captured(3) == "__cxa_throw")
            result.throwBindings.push_back({match.captured(1), canonicalOf(match.captured(2))});
    }
    return result;
}

// Every program loaded once, for all the tests here.
const std::vector<ProgramLoad>& loads()
{
    static const std::vector<ProgramLoad> all = [] {
        std::vector<ProgramLoad> found;
        for (const QString& program : programs())
            found.push_back(load(program));
        return found;
    }();
    return all;
}

bool isSanitizerRuntime(const QString& library)
{
    const QString name = QFileInfo(library).fileName();
    return name.startsWith("libasan.so") || name.startsWith("libubsan.so");
}

}  // namespace

TEST(ThrowHook, EveryLibrarysThrowInEveryProgramBindsToTheProgramsHook)
{
    QStringList all;
    for (const ProgramLoad& l : loads())
        all << l.program;
    const QString viewer = QFileInfo(QDir(KV_PROGRAM_DIR), "appFrame").canonicalFilePath();
    EXPECT_TRUE(all.contains(viewer)) << all.join(' ').toStdString();
    EXPECT_GE(all.size(), 50) << all.join(' ').toStdString();

    for (const ProgramLoad& l : loads()) {
        SCOPED_TRACE(l.program.toStdString());
        EXPECT_TRUE(l.failure.isEmpty()) << l.failure.toStdString();

        QSet<QString> bound;
        int fromProject = 0;
        for (const Binding& b : l.throwBindings) {
            // A sanitizer's runtime wraps the runtime's throw, and looks up the one it wraps:
            // the hook's call of the next throw reaches it first.
            if (isSanitizerRuntime(b.from))
                continue;
            EXPECT_EQ(b.to.toStdString(), l.program.toStdString())
                << b.from.toStdString() << " binds its throw elsewhere";
            const QFileInfo from(b.from);
            bound << from.fileName();
            fromProject += from.canonicalPath() == QFileInfo(l.program).canonicalPath();
        }
        EXPECT_TRUE(bound.contains("libQt5Core.so.5")) << "no binding from Qt seen";
        EXPECT_TRUE(bound.contains("libstdc++.so.6")) << "no binding from the runtime seen";
        if (l.program == viewer) {
            EXPECT_GE(fromProject, 10) << "bindings from the project's libraries";
        }
    }
}

// Whatever links or loads "the libraries beside the programs" gets only what the programs
// themselves load: the libraries that tests preload (which stand in for Qt's functions and click
// through dialogs) are built elsewhere.
TEST(ProgramDirectory, HoldsNoLibraryThatNoProgramLoads)
{
    QSet<QString> loaded;
    for (const ProgramLoad& l : loads())
        loaded += l.loaded;
    const QDir bin(KV_PROGRAM_DIR);
    for (const QFileInfo& file : bin.entryInfoList({"*.so", "*.so.*"}, QDir::Files))
        EXPECT_TRUE(loaded.contains(file.canonicalFilePath())) << file.fileName().toStdString();
}
