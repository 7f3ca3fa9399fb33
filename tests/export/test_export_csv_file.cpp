// An export file that another viewer is exporting into: the lock is taken on the opened file,
// so another process's export is kept out as well as one of this program, and so is a save that
// would replace the file.

#include "export/export_csv_file.h"
#include "support/whole_file.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two ends of a pipe.
struct Pipe {
    int read = -1;
    int write = -1;
};

// Another viewer's export in a child process: it opens and locks the file as an export does,
// writes `rows`, says so on `ready` and holds the file until `release` is closed. System calls
// only, as the child of a threaded process must.
pid_t exportInAnotherProcess(const QByteArray& path, const char* rows, Pipe ready, Pipe release)
{
    const pid_t child = ::fork();
    if (child != 0) {
        ::close(ready.write);
        ::close(release.read);
        return child;
    }
    ::close(ready.read);
    ::close(release.write);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0666);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0 &&
                        ::ftruncate(fd, 0) == 0 &&
                        ::write(fd, rows, std::strlen(rows)) == ssize_t(std::strlen(rows));
    const char said = locked ? 'y' : 'n';
    if (::write(ready.write, &said, 1) != 1)
        ::_exit(2);
    char byte;
    while (::read(release.read, &byte, 1) > 0) {
    }
    ::_exit(locked ? 0 : 1);
}

}  // namespace

TEST(ExportCsvFile, AFileAnotherProcessIsExportingIsLeftAsItIs)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("export.csv");
    const char* theirs = "\xEF\xBB\xBFTimeStamp,T1\r\n2026-12-15 12:00:00,1.0\r\n";
    int ends[4];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::pipe(ends + 2), 0);
    const Pipe ready{ends[0], ends[1]};
    const Pipe release{ends[2], ends[3]};
    const pid_t other = exportInAnotherProcess(QFile::encodeName(path), theirs, ready, release);
    ASSERT_GT(other, 0);
    char said = 0;
    ASSERT_EQ(::read(ready.read, &said, 1), 1);
    ASSERT_EQ(said, 'y') << "the other export could not lock its file";

    const std::pair<std::function<void()>, std::string> intruders[] = {
        {[&] { ExportCsvFile mine(path, "TimeStamp,T1,T2,T3\r\n"); },
         "cannot write export file " + path.toStdString() + ": another export is writing it"},
        {[&] { write_whole_file(path, "Timestamp,T1\r\n", "screen CSV file"); },
         "cannot write screen CSV file " + path.toStdString() +
             ": the file is locked: an export or another program is writing it"},
    };
    for (const auto& [write, refusal] : intruders) {
        try {
            write();
            ADD_FAILURE() << "wrote into a file another export is writing";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
        EXPECT_EQ(readBytes(path), QByteArray(theirs)) << "the other export's file was touched";
    }

    ::close(release.write);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Once that export has ended, the file is free for the next.
    ExportCsvFile next(path, "TimeStamp,T1\r\n");
    next.close();
    EXPECT_EQ(readBytes(path), QByteArray("\xEF\xBB\xBFTimeStamp,T1\r\n"));
    ::close(ready.read);
}
