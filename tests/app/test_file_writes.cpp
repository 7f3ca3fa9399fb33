// Every file the program writes against what can go wrong where it writes: a disk full before the
// write or part-way through it, a disk that takes the write but cannot store it, a folder whose
// sync fails or is not supported, a FIFO without a reader, a device, a folder, a read-only file,
// an export into a file another export is writing, an export's file saved over (by another
// program, or by the viewer's screen CSV) or removed while it is written, names as long as the
// file system takes, and for config.ini keys before the first section and a file of another user;
// with controls where nothing is in the way, and a record of the syncs that store each kind of
// save with its folder. Each case checks the file byte for byte (the old one untouched, or the
// new one whole), what the user is told with the system's reason, and that the write ends: it
// runs in a child run of this program that is ended after a generous limit, so a write that
// waits for good fails its case, not the run.
//
// As root (CI), where a mount namespace can be made, a case runs in one of its own and writes on
// a small tmpfs that it mounts there; a disk that cannot store is an ext4 image on a loop device
// whose backing file fills that tmpfs. Otherwise it writes in a temporary folder, where a
// file-size limit stands in for the full disk (its reason is "File too large") and a preloaded
// failing sync for the disk that cannot store.

#include "acquisition/disp_data_timer.h"
#include "app/viewer_tab_widget.h"
#include "app_test_support.h"
#include "case_name.h"
#include "dialogs/db_name_combo.h"
#include "dialogs/tsdb_connect_dialog.h"
#include "export/csv_out_widget.h"
#include "file_size_limit.h"
#include "log_capture.h"
#include "log_config/log_config.h"
#include "plot/graph_widget.h"
#include "preloaded_environment.h"
#include "rerun_current_test.h"
#include "shims/ui_seam.h"
#include "test_db.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLimitMs = 60'000;
// Room left for a write that fails part-way: less than any writer's new file.
constexpr off_t kPartWayFreeBytes = 4096;
constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

// ScreenCsvInPlace: the screen CSV in a folder where no temporary file can be made beside it.
enum class Writer { ConfigIni, ScreenCsv, ScreenCsvInPlace, Screenshot, ExportCsv, LogFile };

enum class Fault {
    // Nothing in the way: the write completes.
    None,
    FullBeforeTheWrite,
    FullPartWay,
    // The disk takes the write but cannot store it: the sync fails.
    SyncFails,
    StoreFillsUnderneath,
    // The file is stored but its new name is not: the sync of its folder fails.
    FolderSyncFails,
    // A file system that cannot sync a folder (EINVAL), which is taken to store names itself.
    FolderSyncUnsupported,
    // Nothing in the way, and every sync and rename recorded: the folder is stored after the
    // file took its name. The export's file is a new one.
    SyncsRecorded,
    FifoWithoutReader,
    Device,
    Folder,
    ReadOnlyFile,
    SecondExportToTheFile,
    // While the export waits in its first read: the viewer saves its screen CSV over the file,
    // another program saves over it by rename, or removes it.
    ScreenCsvOverTheExportsFile,
    ExportsFileReplaced,
    ExportsFileRemoved,
    // The name is a symbolic link to the file.
    ThroughASymlink,
    KeysBeforeTheFirstSection,
    OwnedByAnotherUser,
    // A name of WriteCase::nameBytes bytes, for a new file or over an old one.
    LongNameNewFile,
    LongNameOverAnOldFile,
};

struct WriteCase {
    std::string name;
    Writer writer;
    Fault fault;
    int nameBytes = 0;  // 0: the writer's own name
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

bool isFullDisk(Fault fault)
{
    return fault == Fault::FullBeforeTheWrite || fault == Fault::FullPartWay;
}

bool isUnstored(Fault fault)
{
    return fault == Fault::SyncFails || fault == Fault::StoreFillsUnderneath ||
           fault == Fault::FolderSyncFails;
}


bool hasLongName(Fault fault)
{
    return fault == Fault::LongNameNewFile || fault == Fault::LongNameOverAnOldFile;
}

bool writeSucceeds(Fault fault)
{
    return fault == Fault::None || fault == Fault::SyncsRecorded ||
           fault == Fault::FolderSyncUnsupported ||
           fault == Fault::ThroughASymlink || fault == Fault::KeysBeforeTheFirstSection ||
           fault == Fault::OwnedByAnotherUser || hasLongName(fault);
}

// Whether the case writes where there was no file.
bool makesANewFile(const WriteCase& c)
{
    return c.fault == Fault::LongNameNewFile ||
           (c.writer == Writer::ExportCsv && (c.fault == Fault::SyncsRecorded ||
                                              c.fault == Fault::None));
}

bool writesInPlace(Writer writer)
{
    return writer == Writer::ScreenCsvInPlace;
}

// Root may write whatever the modes say; these cases need them to hold as for anyone else.
bool needsFileModes(const WriteCase& c)
{
    return c.fault == Fault::ReadOnlyFile || writesInPlace(c.writer);
}

bool asRoot()
{
    return ::geteuid() == 0;
}

// Set in a child run that has a mount namespace of its own, where it may mount a tmpfs.
constexpr char kOwnMountsVariable[] = "KV_CASE_OWN_MOUNTS";

bool onOwnTmpfs()
{
    return qEnvironmentVariableIsSet(kOwnMountsVariable);
}

// Whether root may make a mount namespace here: a container may withhold the right.
bool mountNamespaceAvailable()
{
    static const bool available =
        QProcess::execute(QStringLiteral("unshare"), {"--mount", "true"}) == 0;
    return available;
}

// What the user may be told about a failed write, in the system's words or ours for what a file
// is: one of these texts.
std::vector<std::string> expectedReasons(Writer writer, Fault fault)
{
    switch (fault) {
    case Fault::FullBeforeTheWrite:
    case Fault::FullPartWay:
        return {std::strerror(onOwnTmpfs() ? ENOSPC : EFBIG)};
    case Fault::SyncFails:
        return {std::strerror(EIO)};
    case Fault::StoreFillsUnderneath:
        // A loop device passes on its backing file's ENOSPC; older kernels made it EIO.
        return {std::strerror(ENOSPC), std::strerror(EIO)};
    case Fault::FolderSyncFails:
        return {std::string("its folder could not be synced (") + std::strerror(EIO) +
                "), so the file may not be stored"};
    case Fault::FifoWithoutReader:
        return {"not a regular file but a FIFO"};
    case Fault::Device:
        return {"not a regular file but a device"};
    case Fault::Folder:
        return {"not a regular file but a folder"};
    case Fault::ReadOnlyFile:
        // config.ini's own rule, which holds for root too, comes before the system's.
        return {writer == Writer::ConfigIni ? "the file is read-only" : std::strerror(EACCES)};
    case Fault::SecondExportToTheFile:
        return {"another export is writing it"};
    case Fault::ScreenCsvOverTheExportsFile:
        return {"the file is locked: an export or another program is writing it"};
    case Fault::ExportsFileReplaced:
        return {"the file was replaced while it was written"};
    case Fault::ExportsFileRemoved:
        return {"the file was removed while it was written"};
    case Fault::None:
    case Fault::SyncsRecorded:
    case Fault::FolderSyncUnsupported:
    case Fault::ThroughASymlink:
    case Fault::KeysBeforeTheFirstSection:
    case Fault::OwnedByAnotherUser:
    case Fault::LongNameNewFile:
    case Fault::LongNameOverAnOldFile:
        break;
    }
    return {};
}

// `name` made `bytes` long by repeating a letter before its extension.
QString longName(const QString& name, int bytes)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QString(bytes - name.size(), QLatin1Char('n')) + name.mid(dot);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(nativePath(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// The folder a case writes in. In a child with its own mount namespace, a tmpfs of its own
// mounted over a temporary folder (so it goes with the child, however that ends); devices work
// on it. Otherwise the temporary folder itself.
//
// With a store beneath, where loop devices can be had: an ext4 file system mounted from an image
// on that tmpfs. Filling the tmpfs (FullDisk) then leaves the file system room in its own eyes,
// so writes into it succeed, while the blocks behind them can no longer be stored.
class CaseFolder {
public:
    explicit CaseFolder(bool storeBeneath)
    {
        EXPECT_TRUE(dir_.isValid());
        if (onOwnTmpfs()) {
            mounted_ = ::mount("tmpfs", nativePath(dir_.path()).constData(), "tmpfs", MS_NOSUID,
                               "size=1m,mode=0755") == 0;
            EXPECT_TRUE(mounted_) << "no tmpfs: " << std::strerror(errno);
        }
        if (mounted_ && storeBeneath)
            storeMounted_ = mountStore();
    }
    ~CaseFolder()
    {
        if (storeMounted_)
            ::umount2(nativePath(storePath()).constData(), MNT_DETACH);
        if (mounted_)
            ::umount2(nativePath(dir_.path()).constData(), MNT_DETACH);
    }
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;

    QString path() const { return storeMounted_ ? storePath() : dir_.path(); }
    QString filePath(const QString& name) const { return QDir(path()).filePath(name); }
    bool onTmpfs() const { return mounted_; }
    bool onStoreBeneath() const { return storeMounted_; }
    // Where a full disk's filler goes: the tmpfs, beneath any store.
    QString fillerPath() const { return dir_.filePath(QStringLiteral("filler")); }

    // Everything in the folder but the filler of a full disk.
    QStringList entries() const
    {
        QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::Hidden |
                                                   QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QString storePath() const { return dir_.filePath(QStringLiteral("store")); }

    // An 8 MiB image, sparse: it takes a tenth of the tmpfs until written. No journal, which
    // would not fit.
    bool mountStore() const
    {
        const QString image = dir_.filePath(QStringLiteral("store.img"));
        QFile file(image);
        return file.open(QIODevice::WriteOnly) && file.resize(8 << 20) &&
               QDir(dir_.path()).mkdir(QStringLiteral("store")) &&
               QProcess::execute(QStringLiteral("mkfs.ext4"),
                                 {"-q", "-F", "-b", "1024", "-O", "^has_journal", "-E",
                                  "nodiscard,lazy_itable_init=0", image}) == 0 &&
               QProcess::execute(QStringLiteral("mount"), {"-o", "loop", image, storePath()}) == 0;
    }

    QTemporaryDir dir_;
    bool mounted_ = false;
    bool storeMounted_ = false;
};

// Leaves `freeBytes` for the write: the tmpfs filled up to that, or without one a limit on the
// size of every file this process writes, `grownFrom` (where an appending writer starts) plus
// `freeBytes`.
class FullDisk {
public:
    FullDisk(const CaseFolder& folder, off_t freeBytes, off_t grownFrom)
    {
        if (!folder.onTmpfs()) {
            limit_.emplace(static_cast<rlim_t>(grownFrom + freeBytes));
            return;
        }
        const int fd = ::open(nativePath(folder.fillerPath()).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        static const char zeros[65536] = {};
        off_t size = 0;
        for (ssize_t n; (n = ::write(fd, zeros, sizeof zeros)) > 0;)
            size += n;
        EXPECT_EQ(errno, ENOSPC);
        // tmpfs counts whole pages, and a page-sized free at the end gives back whole pages.
        EXPECT_EQ(::ftruncate(fd, size - freeBytes), 0);
        ::close(fd);
    }

private:
    std::optional<FileSizeLimit> limit_;
};

// What the process writes to its standard error while this lives, through a pipe: a file would
// be held to the case's file-size limit.
class StderrCapture {
public:
    StderrCapture()
    {
        EXPECT_EQ(::pipe2(pipe_, O_CLOEXEC), 0);
        ::fcntl(pipe_[0], F_SETPIPE_SZ, 1 << 20);
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(pipe_[1], STDERR_FILENO);
    }
    // Ends the capture and returns what came.
    QString text()
    {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(pipe_[1]);
        QByteArray bytes;
        char piece[65536];
        for (ssize_t n; (n = ::read(pipe_[0], piece, sizeof piece)) > 0;)
            bytes.append(piece, static_cast<int>(n));
        ::close(pipe_[0]);
        return QString::fromUtf8(bytes);
    }

private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
};

// While it lives, a sync of the file named `name` fails with `error`: the failing sync preloaded
// into this child run (failing_sync.cpp) reads these variables.
class SyncFailure {
public:
    SyncFailure(const QString& name, int error)
    {
        qputenv("KV_SYNC_FAILS_FOR", QFile::encodeName(name));
        qputenv("KV_SYNC_FAILS_WITH", QByteArray::number(error));
    }
    ~SyncFailure()
    {
        qunsetenv("KV_SYNC_FAILS_FOR");
        qunsetenv("KV_SYNC_FAILS_WITH");
    }
    SyncFailure(const SyncFailure&) = delete;
    SyncFailure& operator=(const SyncFailure&) = delete;
};

// While it lives, the library preloaded into this child run (failing_sync.cpp) records every sync
// and rename, in order: "sync PATH", "rename FROM TO".
class SyncRecord {
public:
    SyncRecord() { qputenv("KV_SYNC_LOG", QFile::encodeName(file())); }
    ~SyncRecord() { qunsetenv("KV_SYNC_LOG"); }
    SyncRecord(const SyncRecord&) = delete;
    SyncRecord& operator=(const SyncRecord&) = delete;

    QStringList calls() const
    {
        return QString::fromUtf8(readBytes(file())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString file() const { return dir_.filePath(QStringLiteral("calls")); }

    QTemporaryDir dir_;
};

// The folder holding `target` was stored after the file took its name there (rename) and was
// stored (sync): only then does the name outlast a power loss.
void expectFolderStoredAfterTheFile(const QStringList& calls, const QString& target)
{
    const QString file = QFileInfo(target).canonicalFilePath();
    int fileDone = -1;
    for (int i = 0; i < calls.size(); ++i) {
        if (calls[i] == "sync " + file ||
            (calls[i].startsWith("rename ") && calls[i].endsWith(" " + file)))
            fileDone = i;
    }
    const std::string recorded = calls.join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(fileDone, 0) << "the file was neither renamed nor synced:\n" << recorded;
    EXPECT_TRUE(calls.mid(fileDone + 1).contains("sync " + QFileInfo(file).path()))
        << "its folder was not synced afterwards:\n" << recorded;
}

// One of the program's writers, driven as a user drives it.
class WriterUnderTest {
public:
    virtual ~WriterUnderTest() = default;
    virtual QString fileName() const = 0;
    // What the target holds before the write.
    virtual QByteArray oldBytes() const = 0;
    // The whole new file, for a write that succeeds.
    virtual QByteArray newBytes() const { return {}; }
    // Whether the writer appends to the old file rather than making a new one.
    virtual bool appends() const { return false; }
    // What the write needs once the old file is there and before the fault comes.
    virtual void prepare(const QString& target) = 0;
    // Makes the write, checks that the writer ends as it should, and returns what the user was
    // told: a box's text, log or console lines.
    virtual QString write(const QString& target, bool expectFailure) = 0;
    // After a full disk: the old file untouched, unless the writer writes in place.
    virtual void expectFileAfterFullDisk(const QString& target) const
    {
        EXPECT_TRUE(readBytes(target) == oldBytes()) << "the old file has changed";
    }
    // After a write that should have put the whole new file there.
    virtual void expectNewFile(const QString& target) const
    {
        EXPECT_TRUE(readBytes(target) == newBytes()) << readBytes(target).left(2000).toStdString();
    }
};

// config.ini, written back by the connection dialog after a good connection test.
class ConfigIniWriter : public WriterUnderTest {
public:
    ConfigIniWriter(const CaseFolder& folder, Fault fault)
        : keysBeforeFirstSection_(fault == Fault::KeysBeforeTheFirstSection)
    {
        server_ = db_.settings(false);
        EXPECT_TRUE(QDir::setCurrent(folder.path()));
    }

    QString fileName() const override { return QStringLiteral("config.ini"); }
    QByteArray oldBytes() const override
    {
        const QByteArray before = keysBeforeFirstSection_ ? "Stray = 1\nanother = two\n" : "";
        return before + configText("wronghost", 1, "tsdb_nothing");
    }
    QByteArray newBytes() const override
    {
        const QByteArray before = keysBeforeFirstSection_ ? "stray = 1\nanother = two\n\n" : "";
        return before + configText(server_.host.toUtf8(), server_.port, server_.dbname.toUtf8());
    }
    // The program reads config.ini in its working folder: a file of another name is reached
    // through a link of that name.
    void prepare(const QString& target) override
    {
        if (QFileInfo(target).fileName() != fileName()) {
            ASSERT_TRUE(QFile::link(target, fileName()));
        }
        dialog_ = std::make_unique<TsdbConnectDialog>();
    }

    QString write(const QString&, bool expectFailure) override
    {
        ui_seam::Script script;
        dialog_->host_input->setText(server_.host);
        dialog_->port_input->setText(QString::number(server_.port));
        dialog_->dbname_combo->setEditText(server_.dbname);
        dialog_->accept();
        EXPECT_EQ(dialog_->result(), QDialog::Accepted);
        if (!expectFailure) {
            EXPECT_TRUE(script.boxes().empty()) << script.boxes().front().text.toStdString();
            return {};
        }
        EXPECT_EQ(script.boxes().size(), 1u);
        if (script.boxes().empty())
            return {};
        const ui_seam::BoxCall& box = script.boxes().front();
        EXPECT_EQ(box.title, "Config Save Warning");
        EXPECT_TRUE(box.text.startsWith("Connection successful but failed to save config:\n"))
            << box.text.toStdString();
        return box.text;
    }

private:
    // Normalised already, so that what the dialog writes back differs only where it should. Some
    // ten kilobytes: more than a part-way full disk takes.
    QByteArray configText(const QByteArray& host, int port, const QByteArray& dbname) const
    {
        QByteArray text = "[TSDBConnection]\nhost = " + host + "\nport = " +
                          QByteArray::number(port) + "\nuser = " + server_.user.toUtf8() +
                          "\npassword = \ndbname = " + dbname + "\nautocommit = false\n\n"
                          "[logging]\nlevel = info\n\n[plant]\n";
        for (int i = 0; i < 160; ++i)
            text += "unit_" + QByteArray::number(i) + " = " + QByteArray(60, 'u') + "\n";
        return text + "\n";
    }

    bool keysBeforeFirstSection_;
    testdb::ScratchDb db_;
    vontrel::ConnSettings server_;
    std::unique_ptr<TsdbConnectDialog> dialog_;
};

// The viewer tab with a plot of 300 seconds: its screen CSV (some 8 kB, less than Qt's file
// buffer) or its screenshot (some 30 kB). A failed write reaches the unhandled-error hook's box.
// The new file is the one the same tab writes first to a folder of its own.
class ViewerTabWriter : public WriterUnderTest {
public:
    explicit ViewerTabWriter(Writer writer)
        : screenshot_(writer == Writer::Screenshot), inPlace_(writesInPlace(writer))
    {
        apptest::useUnreachableDatabase();
    }
    ~ViewerTabWriter() override
    {
        if (tab_)
            tab_->disp_data_timer->cleanup();
    }

    QString fileName() const override
    {
        return screenshot_ ? QStringLiteral("shot.png") : QStringLiteral("screen.csv");
    }
    QByteArray oldBytes() const override { return "an earlier file\r\n"; }
    QByteArray newBytes() const override { return readBytes(reference()); }

    void prepare(const QString&) override
    {
        TableDatum& row = table_data_global.tableData[0];
        row.DBID = 7;
        row.TagName = QStringLiteral("FT101");
        tab_ = std::make_unique<ViewerTabWidget>();
        GraphData& graph = graph_data_global;
        graph.time_array.clear();
        for (qint64 t = 0; t < 300; ++t)
            graph.time_array.push_back(1'700'000'000 + t);
        graph.data_array = FloatMatrix(graph.time_array.size(), 1);
        for (std::size_t r = 0; r < graph.time_array.size(); ++r)
            graph.data_array.at(r, 0) = 0.25f * float(r);
        graph.address = {{7, 0}};
        // The table settles its column widths from the event loop once first drawn: both pictures
        // show them settled.
        tab_->grab();
        QCoreApplication::processEvents();
        write(reference(), false);
        ASSERT_FALSE(newBytes().isEmpty());
    }

    QString write(const QString& target, bool expectFailure) override
    {
        const apptest::InstalledErrorHook hook;
        ui_seam::Script script;
        if (screenshot_) {
            script.answerFileName(target);
            emit tab_->graph_widget->save_screenshot_signal();
        } else {
            script.chooseMenuEntry(QStringLiteral("Export Screen Data to CSV"));
            script.answerFileName(target);
            emit tab_->graph_widget->customContextMenuRequested(QPoint(10, 10));
        }
        apptest::showWaitingErrorBoxes();
        EXPECT_EQ(script.boxes().size(), expectFailure ? 1u : 0u);
        if (script.boxes().empty())
            return {};
        EXPECT_EQ(script.boxes().front().title, "Unexpected Error");
        return script.boxes().front().text;
    }

    // Written in place, the file loses its old content and keeps what fitted of the new one.
    void expectFileAfterFullDisk(const QString& target) const override
    {
        if (!inPlace_)
            return WriterUnderTest::expectFileAfterFullDisk(target);
        const QByteArray written = readBytes(target);
        EXPECT_LT(written.size(), newBytes().size());
        EXPECT_TRUE(newBytes().startsWith(written)) << "not the start of the new file";
    }

    // A screenshot holds the time it was taken: the same picture, whole, is what counts.
    void expectNewFile(const QString& target) const override
    {
        if (!screenshot_)
            return WriterUnderTest::expectNewFile(target);
        const QImage saved(target);
        EXPECT_FALSE(saved.isNull()) << "no whole PNG file";
        EXPECT_TRUE(saved == QImage(reference())) << "another picture";
    }

private:
    QString reference() const { return referenceDir_.filePath(fileName()); }

    bool screenshot_;
    bool inPlace_;
    QTemporaryDir referenceDir_;
    std::unique_ptr<ViewerTabWidget> tab_;
};

// What another program saves over the export's file by rename while the export writes it.
const QByteArray kSavedOverTheExport = "another program's file\r\n";

// The export tab's CSV file: an hour of one tag (some 90 kB), written in place. Where something
// happens to the file while it is exported, the tab's export waits in its first read while it
// happens: another export tab tries the same file (the write under test), the viewer saves its
// screen CSV over it (the write under test; the export then completes), or another program
// saves over it by rename or removes it (the export is the write under test).
class ExportCsvWriter : public WriterUnderTest {
public:
    explicit ExportCsvWriter(Fault fault) : fault_(fault)
    {
        TSDBConn::tsdb_cfg = db_.settings(false);
        TSDBConn::tag_list = {vontrel::TagInfo{1, QStringLiteral("FT101"), {}}};
    }

    QString fileName() const override { return QStringLiteral("export.csv"); }
    QByteArray oldBytes() const override { return "an earlier export\r\n"; }
    QByteArray newBytes() const override { return wholeFile_; }

    // The file a fault-free export writes, taken first, apart from the case's folder.
    void prepare(const QString&) override
    {
        tab_.load_screen_tags({1}, kStart, kStart + 3600);
        const QString whole = referenceDir_.filePath(QStringLiteral("whole.csv"));
        ui_seam::Script script;
        runExport(tab_, script, whole);
        wholeFile_ = readBytes(whole);
        ASSERT_GT(wholeFile_.size(), 50'000);
        ASSERT_EQ(tab_.progress_bar->value(), 100);
    }

    QString write(const QString& target, bool expectFailure) override
    {
        switch (fault_) {
        case Fault::SecondExportToTheFile:
            return whileExporting(target, [&] {
                CsvOutWidget other;
                other.load_screen_tags({1}, kStart, kStart + 3600);
                return failedExportLine(other, target);
            });
        case Fault::ScreenCsvOverTheExportsFile:
            return whileExporting(target, [&] {
                ViewerTabWriter screen(Writer::ScreenCsv);
                screen.prepare(target);
                return screen.write(target, true);
            });
        case Fault::ExportsFileReplaced:
            return losingTheFile(target, [&] {
                const QString saved = target + QStringLiteral(".new");
                writeBytes(saved, kSavedOverTheExport);
                EXPECT_EQ(::rename(nativePath(saved).constData(), nativePath(target).constData()),
                          0);
            });
        case Fault::ExportsFileRemoved:
            return losingTheFile(target,
                                 [&] { EXPECT_EQ(::unlink(nativePath(target).constData()), 0); });
        default:
            break;
        }
        if (expectFailure)
            return failedExportLine(tab_, target);
        ui_seam::Script script;
        runExport(tab_, script, target);
        expectCompleted(script);
        return {};
    }

    // The export writes in place: the header and the rows written before the disk filled stay,
    // none of them cut.
    void expectFileAfterFullDisk(const QString& target) const override
    {
        const QByteArray written = readBytes(target);
        EXPECT_LT(written.size(), wholeFile_.size());
        EXPECT_TRUE(wholeFile_.startsWith(written)) << "not the start of the export";
        EXPECT_TRUE(written.isEmpty() || written.endsWith("\r\n"))
            << "a line is cut: " << written.right(200).toStdString();
    }

private:
    static constexpr qint64 kStart = 1'753'228'800;  // 2025-07-23 00:00:00 UTC

    QByteArray headerBytes() const { return wholeFile_.left(wholeFile_.indexOf("\r\n") + 2); }

    static void runExport(CsvOutWidget& tab, ui_seam::Script& script, const QString& path)
    {
        startExport(tab, script, path);
        ASSERT_TRUE(tab.worker_thread);
        tab.worker_thread->wait();
        QCoreApplication::processEvents();
    }

    static void startExport(CsvOutWidget& tab, ui_seam::Script& script, const QString& path)
    {
        script.answerFileName(path);
        script.answerQuestion(QMessageBox::Yes);
        tab.export_button->click();
    }

    // The failure path: progress 0, the reason logged, the tab ready for the next export.
    // Returns the log line.
    static QString expectFailurePath(const CsvOutWidget& tab, const ui_seam::Script& script,
                                     const LogCapture& log)
    {
        EXPECT_EQ(tab.progress_bar->value(), 0);
        EXPECT_TRUE(tab.export_button->isEnabled());
        EXPECT_FALSE(tab.cancel_button->isEnabled());
        EXPECT_EQ(script.boxes().size(), 1u) << "a box besides the confirmation";
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty())
            return {};
        EXPECT_EQ(lines[0].rfind("导出错误: ", 0), 0u) << lines[0];
        return QString::fromStdString(lines[0]);
    }

    // Progress 100 and the box that says so, after the confirmation.
    void expectCompleted(const ui_seam::Script& script) const
    {
        EXPECT_EQ(tab_.progress_bar->value(), 100);
        EXPECT_EQ(script.boxes().size(), 2u);
        if (script.boxes().size() == 2) {
            EXPECT_EQ(script.boxes()[1].title, "Export Complete");
        }
    }

    // Runs an export on `tab` that should fail; returns its log line.
    static QString failedExportLine(CsvOutWidget& tab, const QString& target)
    {
        LogCapture log;
        ui_seam::Script script;
        runExport(tab, script, target);
        return expectFailurePath(tab, script, log);
    }

    // Starts the tab's export to `target`, runs `meanwhile` while it waits in its first read,
    // then lets it go on to its end.
    void exportAround(const QString& target, ui_seam::Script& script,
                      const std::function<void()>& meanwhile)
    {
        QSemaphore reading;
        QSemaphore goOn;
        const ExportServices::Fetch fetch = tab_.worker_services.fetch;
        bool firstRead = true;
        tab_.worker_services.fetch = [&, fetch](auto&... args) {
            if (std::exchange(firstRead, false)) {
                reading.release();
                goOn.acquire();
            }
            return fetch(args...);
        };
        startExport(tab_, script, target);
        reading.acquire();
        meanwhile();
        goOn.release();
        tab_.worker_thread->wait();
        tab_.worker_services.fetch = fetch;
        QCoreApplication::processEvents();
    }

    // `write` tries the export's file while it is exported, and is refused: the file stays as
    // the export has it, and the export completes. Returns what `write` was told.
    QString whileExporting(const QString& target, const std::function<QString()>& write)
    {
        ui_seam::Script script;
        QString told;
        exportAround(target, script, [&] {
            told = write();
            EXPECT_TRUE(readBytes(target) == headerBytes())
                << "the export's file has changed: " << readBytes(target).left(200).toStdString();
        });
        expectCompleted(script);
        return told;
    }

    // The export's file taken from it by `take` while it is exported: the export fails. Returns
    // its log line.
    QString losingTheFile(const QString& target, const std::function<void()>& take)
    {
        LogCapture log;
        ui_seam::Script script;
        exportAround(target, script, take);
        return expectFailurePath(tab_, script, log);
    }

    Fault fault_;
    testdb::ScratchDb db_;
    QTemporaryDir referenceDir_;
    QByteArray wholeFile_;
    CsvOutWidget tab_;
};

// The log file named in [logging] of config.ini, appended to by every line logged.
class LogFileWriter : public WriterUnderTest {
public:
    QString fileName() const override { return QStringLiteral("viewer.log"); }
    QByteArray oldBytes() const override
    {
        return "2026-01-01 00:00:00.000 [info] an earlier run\n";
    }
    bool appends() const override { return true; }

    // The settings stay apart from the case's folder, where they would meet its fault.
    void prepare(const QString& target) override
    {
        writeBytes(config(), "[logging]\nfile = " + nativePath(target) + "\n");
    }

    QString write(const QString&, bool) override
    {
        StderrCapture console;
        log_config::setup_logging_from_ini(config());
        // Longer than a part-way full disk takes.
        spdlog::info("after the set-up " + std::string(10'000, 'x'));
        const QString told = console.text();
        EXPECT_TRUE(told.contains("[info] after the set-up xxx")) << "nothing on the console";
        return told;
    }

    // The file is appended to: the old lines stay before whatever part of the new one fitted.
    void expectFileAfterFullDisk(const QString& target) const override
    {
        EXPECT_TRUE(readBytes(target).startsWith(oldBytes())) << "the old lines have changed";
    }

private:
    QString config() const { return settingsDir_.filePath(QStringLiteral("config.ini")); }

    QTemporaryDir settingsDir_;
};

std::unique_ptr<WriterUnderTest> writerFor(Writer writer, const CaseFolder& folder, Fault fault)
{
    switch (writer) {
    case Writer::ConfigIni:
        return std::make_unique<ConfigIniWriter>(folder, fault);
    case Writer::ScreenCsv:
    case Writer::ScreenCsvInPlace:
    case Writer::Screenshot:
        return std::make_unique<ViewerTabWriter>(writer);
    case Writer::ExportCsv:
        return std::make_unique<ExportCsvWriter>(fault);
    case Writer::LogFile:
        return std::make_unique<LogFileWriter>();
    }
    return nullptr;
}

// Puts the fault in place of (or around) the old file at `target`.
void makeFault(Fault fault, const QString& target)
{
    const QByteArray path = nativePath(target);
    const auto replaceBy = [&](const std::function<int()>& make) {
        ASSERT_EQ(::unlink(path.constData()), 0);
        ASSERT_EQ(make(), 0) << std::strerror(errno);
    };
    switch (fault) {
    case Fault::FifoWithoutReader:
        replaceBy([&] { return ::mkfifo(path.constData(), 0644); });
        break;
    case Fault::Device:
        // Our own null device on the tmpfs: a writer that replaced it replaces nothing of the
        // system's. Anyone but root links to the system's, which they cannot replace.
        replaceBy([&] {
            return asRoot() ? ::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3))
                            : ::symlink("/dev/null", path.constData());
        });
        break;
    case Fault::Folder:
        replaceBy([&] { return ::mkdir(path.constData(), 0755); });
        writeBytes(target + QStringLiteral("/kept"), "kept");
        break;
    case Fault::ReadOnlyFile:
        ASSERT_EQ(::chmod(path.constData(), 0444), 0);
        break;
    case Fault::ThroughASymlink: {
        const QByteArray linked = nativePath(QFileInfo(target).dir().filePath("linked.csv"));
        ASSERT_EQ(::rename(path.constData(), linked.constData()), 0);
        ASSERT_EQ(::symlink(linked.constData(), path.constData()), 0);
        break;
    }
    case Fault::OwnedByAnotherUser:
        ASSERT_EQ(::chown(path.constData(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(path.constData(), 0640), 0);
        break;
    default:
        break;
    }
}

// The special file stands as it stood.
void expectFaultUntouched(Fault fault, const QString& target)
{
    const struct stat info = statOf(target);
    switch (fault) {
    case Fault::FifoWithoutReader:
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
        break;
    case Fault::Device:
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
        break;
    case Fault::Folder:
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << "the folder was replaced";
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"kept"});
        break;
    default:
        break;
    }
}

// Runs the current case again in a child run ended after kLimitMs. Root's child runs in a mount
// namespace of its own where it can, for the tmpfs; where the file modes must hold, without the
// capabilities that let root pass them by. A disk that cannot store, and a record of the syncs,
// need the preloaded syncs.
void expectCaseEndsAndPassesInChild(const WriteCase& c)
{
    const bool syncsPreloaded = isUnstored(c.fault) || c.fault == Fault::SyncsRecorded ||
                                c.fault == Fault::FolderSyncUnsupported;
    QProcessEnvironment env = syncsPreloaded ? withPreloadedLibrary(KV_FAILING_SYNC)
                                             : QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_CHILD_RUN"), QStringLiteral("1"));
    const QString self = QCoreApplication::applicationFilePath();
    if (!asRoot())
        return expectCurrentTestPassesIn(self, {}, env, kLimitMs);
    QStringList command;
    if (mountNamespaceAvailable()) {
        env.insert(QString::fromLatin1(kOwnMountsVariable), QStringLiteral("1"));
        command << QStringLiteral("unshare") << QStringLiteral("--mount");
    }
    if (needsFileModes(c))
        command << QStringLiteral("setpriv") << QStringLiteral("--bounding-set")
                << QStringLiteral("-dac_override,-dac_read_search") << QStringLiteral("--");
    if (command.isEmpty())
        return expectCurrentTestPassesIn(self, {}, env, kLimitMs);
    const QString launcher = command.takeFirst();
    expectCurrentTestPassesIn(launcher, command << self, env, kLimitMs);
}

// Every writer with every fault that any file may meet, and the faults of some writers alone.
std::vector<WriteCase> everyCase()
{
    const std::pair<Writer, const char*> writers[] = {
        {Writer::ConfigIni, "config_ini"}, {Writer::ScreenCsv, "screen_csv"},
        {Writer::Screenshot, "screenshot"}, {Writer::ExportCsv, "export_csv"},
        {Writer::LogFile, "log_file"},
    };
    const std::pair<Fault, const char*> faults[] = {
        {Fault::FullBeforeTheWrite, "full_before_the_write"},
        {Fault::FullPartWay, "full_part_way"},
        {Fault::FifoWithoutReader, "fifo_without_reader"},
        {Fault::Device, "device"},
        {Fault::Folder, "folder"},
        {Fault::ReadOnlyFile, "read_only"},
    };
    std::vector<WriteCase> cases;
    for (const auto& [writer, writerName] : writers)
        for (const auto& [fault, faultName] : faults)
            cases.push_back({std::string(writerName) + "_" + faultName, writer, fault});
    cases.push_back({"config_ini_keys_before_the_first_section", Writer::ConfigIni,
                     Fault::KeysBeforeTheFirstSection});
    cases.push_back({"config_ini_owned_by_another_user", Writer::ConfigIni,
                     Fault::OwnedByAnotherUser});

    // The files written in place: the export, and the screen CSV where no temporary file can be
    // made beside it.
    cases.push_back({"screen_csv_fifo_where_no_temporary_file_can_be_made",
                     Writer::ScreenCsvInPlace, Fault::FifoWithoutReader});
    cases.push_back({"screen_csv_in_place_full_part_way", Writer::ScreenCsvInPlace,
                     Fault::FullPartWay});
    const std::pair<Writer, const char*> inPlace[] = {
        {Writer::ExportCsv, "export_csv"}, {Writer::ScreenCsvInPlace, "screen_csv_in_place"}};
    for (const auto& [writer, writerName] : inPlace) {
        cases.push_back({std::string(writerName) + "_sync_fails", writer, Fault::SyncFails});
        cases.push_back({std::string(writerName) + "_store_fills_underneath", writer,
                         Fault::StoreFillsUnderneath});
    }
    cases.push_back({"export_csv_second_export_to_the_file", Writer::ExportCsv,
                     Fault::SecondExportToTheFile});

    // An export and what may happen to its file meanwhile.
    cases.push_back({"export_csv_alone", Writer::ExportCsv, Fault::None});
    cases.push_back({"export_csv_through_a_symlink", Writer::ExportCsv, Fault::ThroughASymlink});
    cases.push_back({"export_csv_replaced_by_a_rename", Writer::ExportCsv,
                     Fault::ExportsFileReplaced});
    cases.push_back({"export_csv_removed", Writer::ExportCsv, Fault::ExportsFileRemoved});
    cases.push_back({"screen_csv_over_a_plain_file", Writer::ScreenCsv, Fault::None});
    cases.push_back({"screen_csv_over_a_file_being_exported", Writer::ExportCsv,
                     Fault::ScreenCsvOverTheExportsFile});

    // Every save's folder stored after it; a save whose folder cannot be stored, or whose file
    // system cannot sync a folder.
    for (const auto& [writer, writerName] : writers) {
        if (writer == Writer::LogFile)
            continue;
        const std::string stored = writer == Writer::ExportCsv ? "_new_file" : "";
        cases.push_back({writerName + stored + "_stores_its_folder", writer,
                         Fault::SyncsRecorded});
        cases.push_back({std::string(writerName) + "_folder_sync_fails", writer,
                         Fault::FolderSyncFails});
        cases.push_back({std::string(writerName) + "_folder_sync_unsupported", writer,
                         Fault::FolderSyncUnsupported});
    }

    // Names up to the file system's limit. config.ini's own name is fixed: a long one is reached
    // through a link named config.ini, to a file that is there.
    for (const int bytes : {246, 255}) {
        const std::string length = "_name_of_" + std::to_string(bytes) + "_bytes";
        for (const auto& [writer, writerName] : writers) {
            if (writer == Writer::ExportCsv || writer == Writer::LogFile)
                continue;
            if (writer != Writer::ConfigIni)
                cases.push_back({writerName + length + "_new", writer, Fault::LongNameNewFile,
                                 bytes});
            cases.push_back({writerName + length + "_over_an_old_file", writer,
                             Fault::LongNameOverAnOldFile, bytes});
        }
    }
    return cases;
}

// What the folder holds after a write that made `target` where there was none.
QStringList withNewFile(QStringList entries, const QString& target)
{
    entries << QFileInfo(target).fileName();
    std::sort(entries.begin(), entries.end());
    return entries;
}

class FileWrites : public ::testing::TestWithParam<WriteCase> {
protected:
    void SetUp() override { reset_shared_state_for_tests(); }
    void TearDown() override { reset_shared_state_for_tests(); }
};

}  // namespace

TEST_P(FileWrites, LeaveTheOldFileOrTheWholeNewOneAndEnd)
{
    const WriteCase& c = GetParam();
    if (c.fault == Fault::OwnedByAnotherUser && !asRoot())
        GTEST_SKIP() << "only root can give a file to another user";
    if (!inChildRun())
        return expectCaseEndsAndPassesInChild(c);

    std::signal(SIGXFSZ, SIG_IGN);  // as the program's start-up does
    const CaseFolder folder(c.fault == Fault::StoreFillsUnderneath);
    std::unique_ptr<WriterUnderTest> writer = writerFor(c.writer, folder, c.fault);
    const QString name =
        hasLongName(c.fault) ? longName(writer->fileName(), c.nameBytes) : writer->fileName();
    QString target = folder.filePath(name);
    const QString locked = folder.filePath(QStringLiteral("locked"));
    if (writesInPlace(c.writer)) {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("locked")));
        target = QDir(locked).filePath(name);
    }
    const QByteArray old = writer->oldBytes();
    if (!makesANewFile(c))
        writeBytes(target, old);
    writer->prepare(target);
    makeFault(c.fault, target);
    if (writesInPlace(c.writer)) {
        ASSERT_EQ(::chmod(nativePath(locked).constData(), 0555), 0);
    }
    // A file written in place gives its old page back when it is truncated.
    const off_t partWay = writesInPlace(c.writer) && folder.onTmpfs() ? 0 : kPartWayFreeBytes;
    std::optional<FullDisk> full;
    if (isFullDisk(c.fault))
        full.emplace(folder, c.fault == Fault::FullPartWay ? partWay : 0,
                     writer->appends() ? old.size() : 0);
    std::optional<SyncFailure> syncFailure;
    if (c.fault == Fault::StoreFillsUnderneath && folder.onStoreBeneath())
        full.emplace(folder, 0, 0);
    else if (c.fault == Fault::StoreFillsUnderneath)
        syncFailure.emplace(name, ENOSPC);
    else if (c.fault == Fault::SyncFails)
        syncFailure.emplace(name, EIO);
    else if (c.fault == Fault::FolderSyncFails || c.fault == Fault::FolderSyncUnsupported)
        syncFailure.emplace(QFileInfo(QFileInfo(target).path()).fileName(),
                            c.fault == Fault::FolderSyncFails ? EIO : EINVAL);
    std::optional<SyncRecord> syncs;
    if (c.fault == Fault::SyncsRecorded)
        syncs.emplace();
    const QStringList entriesBefore = folder.entries();

    const bool fails = !writeSucceeds(c.fault);
    const QString told = writer->write(target, fails);
    full.reset();
    syncFailure.reset();
    if (syncs)
        expectFolderStoredAfterTheFile(syncs->calls(), target);

    if (fails) {
        const std::vector<std::string> reasons = expectedReasons(c.writer, c.fault);
        EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const std::string& reason) {
            return told.contains(QString::fromStdString(reason));
        })) << "without \"" << reasons.front() << "\":\n" << told.left(2000).toStdString();
        EXPECT_TRUE(told.contains(name)) << "the file is not named:\n"
                                         << told.left(2000).toStdString();
        EXPECT_FALSE(told.contains("Unknown error")) << told.left(2000).toStdString();
    }
    if (isFullDisk(c.fault))
        writer->expectFileAfterFullDisk(target);
    else if (c.fault == Fault::ExportsFileReplaced)
        EXPECT_TRUE(readBytes(target) == kSavedOverTheExport) << "the saved file has changed";
    else if (c.fault == Fault::ExportsFileRemoved)
        EXPECT_FALSE(QFileInfo(target).exists()) << "a file is back at the name";
    else if (writeSucceeds(c.fault) || isUnstored(c.fault) ||
             c.fault == Fault::SecondExportToTheFile ||
             c.fault == Fault::ScreenCsvOverTheExportsFile)
        writer->expectNewFile(target);
    else if (c.fault == Fault::ReadOnlyFile)
        EXPECT_TRUE(readBytes(target) == old) << "the read-only file has changed";
    else
        expectFaultUntouched(c.fault, target);
    if (c.fault == Fault::ThroughASymlink) {
        EXPECT_TRUE(QFileInfo(target).isSymLink()) << "the link was replaced";
    }
    const QStringList entriesAfter = folder.entries();
    if (makesANewFile(c))
        EXPECT_EQ(entriesAfter, withNewFile(entriesBefore, target)) << "a file was left behind";
    else if (c.fault == Fault::ExportsFileRemoved)
        EXPECT_EQ(withNewFile(entriesAfter, target), entriesBefore) << "a file was left behind";
    else
        EXPECT_EQ(entriesAfter, entriesBefore) << "a file was left behind or removed";

    if (c.fault == Fault::OwnedByAnotherUser) {
        const struct stat info = statOf(target);
        EXPECT_EQ(info.st_uid, kOtherUser);
        EXPECT_EQ(info.st_gid, kOtherGroup);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    if (writesInPlace(c.writer))
        ::chmod(nativePath(locked).constData(), 0755);
}

INSTANTIATE_TEST_SUITE_P(WritersAndFaults, FileWrites, ::testing::ValuesIn(everyCase()),
                         [](const auto& info) { return caseName(info.param.name.c_str()); });
