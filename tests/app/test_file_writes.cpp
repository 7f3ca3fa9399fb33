// Every file the program writes against what can go wrong where it writes: a disk full before the
// write or part-way through it, a FIFO without a reader, a device, a folder, a read-only file,
// and for config.ini keys before the first section and a file of another user. Each case checks
// the file byte for byte (the old one untouched, or the new one whole), what the user is told
// with the system's reason, and that the write ends: it runs in a child run of this program that
// is ended after a generous limit, so a write that waits for good fails its case, not the run.
//
// As root (CI), where a mount namespace can be made, a case runs in one of its own and writes on
// a small tmpfs that it mounts there. Otherwise it writes in a temporary folder, where a
// file-size limit stands in for the full disk (its reason is "File too large").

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
#include "rerun_current_test.h"
#include "shims/ui_seam.h"
#include "test_db.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

enum class Writer { ConfigIni, ScreenCsv, Screenshot, ExportCsv, LogFile };

enum class Fault {
    FullBeforeTheWrite,
    FullPartWay,
    FifoWithoutReader,
    FifoWhereNoTemporaryFileCanBeMade,
    Device,
    Folder,
    ReadOnlyFile,
    KeysBeforeTheFirstSection,
    OwnedByAnotherUser,
};

struct WriteCase {
    std::string name;
    Writer writer;
    Fault fault;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

bool isFullDisk(Fault fault)
{
    return fault == Fault::FullBeforeTheWrite || fault == Fault::FullPartWay;
}

bool writeSucceeds(Fault fault)
{
    return fault == Fault::KeysBeforeTheFirstSection || fault == Fault::OwnedByAnotherUser;
}

// Root may write whatever the modes say; these cases need them to hold as for anyone else.
bool needsFileModes(Fault fault)
{
    return fault == Fault::ReadOnlyFile || fault == Fault::FifoWhereNoTemporaryFileCanBeMade;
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

// What the user is told about a failed write, in the system's words or ours for what a file is.
std::string expectedReason(Writer writer, Fault fault)
{
    switch (fault) {
    case Fault::FullBeforeTheWrite:
    case Fault::FullPartWay:
        return std::strerror(onOwnTmpfs() ? ENOSPC : EFBIG);
    case Fault::FifoWithoutReader:
    case Fault::FifoWhereNoTemporaryFileCanBeMade:
        return "not a regular file but a FIFO";
    case Fault::Device:
        return "not a regular file but a device";
    case Fault::Folder:
        return "not a regular file but a folder";
    case Fault::ReadOnlyFile:
        // config.ini's own rule, which holds for root too, comes before the system's.
        return writer == Writer::ConfigIni ? "the file is read-only" : std::strerror(EACCES);
    case Fault::KeysBeforeTheFirstSection:
    case Fault::OwnedByAnotherUser:
        break;
    }
    return {};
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
class CaseFolder {
public:
    CaseFolder()
    {
        EXPECT_TRUE(dir_.isValid());
        if (onOwnTmpfs()) {
            mounted_ = ::mount("tmpfs", nativePath(dir_.path()).constData(), "tmpfs", MS_NOSUID,
                               "size=1m,mode=0755") == 0;
            EXPECT_TRUE(mounted_) << "no tmpfs: " << std::strerror(errno);
        }
    }
    ~CaseFolder()
    {
        if (mounted_)
            ::umount2(nativePath(dir_.path()).constData(), MNT_DETACH);
    }
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    bool onTmpfs() const { return mounted_; }

    // Everything in the folder but the filler of a full disk.
    QStringList entries() const
    {
        QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::Hidden |
                                                   QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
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
        const int fd = ::open(nativePath(folder.filePath(QStringLiteral("filler"))).constData(),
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
    void prepare(const QString&) override { dialog_ = std::make_unique<TsdbConnectDialog>(); }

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
class ViewerTabWriter : public WriterUnderTest {
public:
    explicit ViewerTabWriter(Writer writer) : screenshot_(writer == Writer::Screenshot)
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
    }

    QString write(const QString& target, bool) override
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
        EXPECT_EQ(script.boxes().size(), 1u);
        if (script.boxes().empty())
            return {};
        EXPECT_EQ(script.boxes().front().title, "Unexpected Error");
        return script.boxes().front().text;
    }

private:
    bool screenshot_;
    std::unique_ptr<ViewerTabWidget> tab_;
};

// The export tab's CSV file: an hour of one tag (some 90 kB), written in place.
class ExportCsvWriter : public WriterUnderTest {
public:
    ExportCsvWriter()
    {
        TSDBConn::tsdb_cfg = db_.settings(false);
        TSDBConn::tag_list = {vontrel::TagInfo{1, QStringLiteral("FT101"), {}}};
    }

    QString fileName() const override { return QStringLiteral("export.csv"); }
    QByteArray oldBytes() const override { return "an earlier export\r\n"; }

    // The file a fault-free export writes, taken first, apart from the case's folder.
    void prepare(const QString&) override
    {
        tab_.load_screen_tags({1}, kStart, kStart + 3600);
        const QString whole = referenceDir_.filePath(QStringLiteral("whole.csv"));
        ui_seam::Script script;
        runExport(script, whole);
        wholeFile_ = readBytes(whole);
        ASSERT_GT(wholeFile_.size(), 50'000);
        ASSERT_EQ(tab_.progress_bar->value(), 100);
    }

    QString write(const QString& target, bool) override
    {
        LogCapture log;
        ui_seam::Script script;
        runExport(script, target);
        // The failure path: progress 0, the reason logged, the tab ready for the next export.
        EXPECT_EQ(tab_.progress_bar->value(), 0);
        EXPECT_TRUE(tab_.export_button->isEnabled());
        EXPECT_FALSE(tab_.cancel_button->isEnabled());
        EXPECT_EQ(script.boxes().size(), 1u) << "a box besides the confirmation";
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty())
            return {};
        EXPECT_EQ(lines[0].rfind("导出错误: ", 0), 0u) << lines[0];
        return QString::fromStdString(lines[0]);
    }

    // The export writes in place: the rows written before the disk filled stay.
    void expectFileAfterFullDisk(const QString& target) const override
    {
        const QByteArray written = readBytes(target);
        EXPECT_LT(written.size(), wholeFile_.size());
        EXPECT_TRUE(wholeFile_.startsWith(written)) << "not the start of the export";
    }

private:
    static constexpr qint64 kStart = 1'753'228'800;  // 2025-07-23 00:00:00 UTC

    void runExport(ui_seam::Script& script, const QString& path)
    {
        script.answerFileName(path);
        script.answerQuestion(QMessageBox::Yes);
        tab_.export_button->click();
        ASSERT_TRUE(tab_.worker_thread);
        tab_.worker_thread->wait();
        QCoreApplication::processEvents();
    }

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
    case Writer::Screenshot:
        return std::make_unique<ViewerTabWriter>(writer);
    case Writer::ExportCsv:
        return std::make_unique<ExportCsvWriter>();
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
    case Fault::FifoWhereNoTemporaryFileCanBeMade:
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
    case Fault::OwnedByAnotherUser:
        ASSERT_EQ(::chown(path.constData(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(path.constData(), 0640), 0);
        break;
    case Fault::FullBeforeTheWrite:
    case Fault::FullPartWay:
    case Fault::KeysBeforeTheFirstSection:
        break;
    }
    if (fault == Fault::FifoWhereNoTemporaryFileCanBeMade) {
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(target).path()).constData(), 0555), 0);
    }
}

// The special file stands as it stood.
void expectFaultUntouched(Fault fault, const QString& target)
{
    const struct stat info = statOf(target);
    switch (fault) {
    case Fault::FifoWithoutReader:
    case Fault::FifoWhereNoTemporaryFileCanBeMade:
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
// capabilities that let root pass them by.
void expectCaseEndsAndPassesInChild(bool fileModesHold)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_CHILD_RUN"), QStringLiteral("1"));
    const QString self = QCoreApplication::applicationFilePath();
    if (!asRoot())
        return expectCurrentTestPassesIn(self, {}, env, kLimitMs);
    QStringList command;
    if (mountNamespaceAvailable()) {
        env.insert(QString::fromLatin1(kOwnMountsVariable), QStringLiteral("1"));
        command << QStringLiteral("unshare") << QStringLiteral("--mount");
    }
    if (fileModesHold)
        command << QStringLiteral("setpriv") << QStringLiteral("--bounding-set")
                << QStringLiteral("-dac_override,-dac_read_search") << QStringLiteral("--");
    if (command.isEmpty())
        return expectCurrentTestPassesIn(self, {}, env, kLimitMs);
    const QString launcher = command.takeFirst();
    expectCurrentTestPassesIn(launcher, command << self, env, kLimitMs);
}

// Every writer with every fault that any file may meet, and the faults of one writer alone.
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
    // The screen CSV is written in place where no temporary file can be made beside it.
    cases.push_back({"screen_csv_fifo_where_no_temporary_file_can_be_made", Writer::ScreenCsv,
                     Fault::FifoWhereNoTemporaryFileCanBeMade});
    return cases;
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
        return expectCaseEndsAndPassesInChild(needsFileModes(c.fault));

    std::signal(SIGXFSZ, SIG_IGN);  // as the program's start-up does
    const CaseFolder folder;
    std::unique_ptr<WriterUnderTest> writer = writerFor(c.writer, folder, c.fault);
    QString target = folder.filePath(writer->fileName());
    if (c.fault == Fault::FifoWhereNoTemporaryFileCanBeMade) {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("locked")));
        target = folder.filePath(QStringLiteral("locked/") + writer->fileName());
    }
    const QByteArray old = writer->oldBytes();
    writeBytes(target, old);
    writer->prepare(target);
    makeFault(c.fault, target);
    std::optional<FullDisk> full;
    if (isFullDisk(c.fault))
        full.emplace(folder, c.fault == Fault::FullPartWay ? kPartWayFreeBytes : 0,
                     writer->appends() ? old.size() : 0);
    const QStringList entriesBefore = folder.entries();

    const bool fails = !writeSucceeds(c.fault);
    const QString told = writer->write(target, fails);
    full.reset();

    if (fails) {
        const std::string reason = expectedReason(c.writer, c.fault);
        EXPECT_TRUE(told.contains(QString::fromStdString(reason)))
            << "without \"" << reason << "\":\n" << told.left(2000).toStdString();
        EXPECT_FALSE(told.contains("Unknown error")) << told.left(2000).toStdString();
    } else {
        EXPECT_TRUE(readBytes(target) == writer->newBytes()) << readBytes(target).toStdString();
    }
    if (isFullDisk(c.fault))
        writer->expectFileAfterFullDisk(target);
    else if (c.fault == Fault::ReadOnlyFile)
        EXPECT_TRUE(readBytes(target) == old) << "the read-only file has changed";
    else
        expectFaultUntouched(c.fault, target);
    EXPECT_EQ(folder.entries(), entriesBefore) << "a file was left behind or removed";

    if (c.fault == Fault::OwnedByAnotherUser) {
        const struct stat info = statOf(target);
        EXPECT_EQ(info.st_uid, kOtherUser);
        EXPECT_EQ(info.st_gid, kOtherGroup);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    if (c.fault == Fault::FifoWhereNoTemporaryFileCanBeMade)
        ::chmod(QFile::encodeName(QFileInfo(target).path()).constData(), 0755);
}

INSTANTIATE_TEST_SUITE_P(WritersAndFaults, FileWrites, ::testing::ValuesIn(everyCase()),
                         [](const auto& info) { return caseName(info.param.name.c_str()); });
