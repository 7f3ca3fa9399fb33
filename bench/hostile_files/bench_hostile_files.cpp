// bench_hostile_files: what odd and hostile files cost the viewer, each case in a process of its
// own that is killed after a limit.
//
// Screenshot files: this program loads the file through the viewer tab's load_screenshot,
// offscreen, and closes the "Fail to load file" box as soon as it shows; it prints when the box
// showed and how long its text was, then times repaints of the tab after the load beside
// repaints after loading the program's own file in the same process. Row OwnFile is the baseline.
// config.ini files: the viewer program appFrame starts in a folder holding the file, with a
// preloaded library that closes the first window it shows (the connection dialog, or the error
// box when the file counts as missing). Row OrdinaryConfig is the baseline.
// For each case: wall seconds to the end and the peak resident memory of the process.
// Figures are printed, never judged.
//
// Usage: bench_hostile_files [--smoke] [--limit SECONDS]
//   --smoke          only the inputs every test run makes, a limit of 60 s
//   --limit SECONDS  how long a case may run before it is killed (default 120)
// Internal: bench_hostile_files --load OWN_FILE FILE

#include "app/viewer_tab_widget.h"
#include "plot/graph_widget.h"
#include "hostile_inputs.h"
#include "preloaded_environment.h"
#include "shared/shared_state.h"
#include "support/float_matrix.h"
#include "support/text_format.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- The child that loads one screenshot file ------------------------------------------------

double medianRepaintMs(QWidget& tab)
{
    std::vector<double> ms;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QPixmap picture = tab.grab();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[1];
}

// One publication of ten seconds of data for the tag of row 0, as the display-data timer makes
// every second in live mode: the plot and its floating value window show the loaded row.
double publicationMs(ViewerTabWidget& tab)
{
    graph_data_global.time_array.clear();
    for (qint64 t = 1'700'000'000; t < 1'700'000'010; ++t)
        graph_data_global.time_array.push_back(t);
    graph_data_global.data_array = FloatMatrix(10, 1);
    for (std::size_t r = 0; r < 10; ++r)
        graph_data_global.data_array.at(r, 0) = float(r);
    graph_data_global.address = {{apptest::kHostileTag, 0}};
    QElapsedTimer timer;
    timer.start();
    tab.graph_widget->on_graph_data_ready();
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

int loadOneFile(int argc, char** argv, const QString& ownFile, const QString& file)
{
    QApplication app(argc, argv);
    TSDBConn::tsdb_cfg.host = QStringLiteral("/nonexistent/kv-bench");  // every connect fails at once
    ViewerTabWidget tab;
    tab.resize(1320, 800);
    tab.show();
    QApplication::processEvents();
    tab.load_screenshot(ownFile);
    const double ownPublicationMs = publicationMs(tab);
    const double ownRepaintMs = medianRepaintMs(tab);

    QElapsedTimer clock;
    double boxSeconds = -1;
    int boxChars = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxSeconds = double(clock.nsecsElapsed()) / 1e9;
            boxChars = box->text().size();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(5);
    clock.start();
    tab.load_screenshot(file);
    const double loadSeconds = double(clock.nsecsElapsed()) / 1e9;
    closer.stop();
    const double publishedMs = publicationMs(tab);
    const double repaintMs = medianRepaintMs(tab);

    const std::string outcome =
        boxSeconds >= 0 ? "box after " + textfmt::fixedText(boxSeconds, 2).toStdString() +
                              " s with " + std::to_string(boxChars) + " characters"
                        : "loaded in " + textfmt::fixedText(loadSeconds, 2).toStdString() + " s";
    std::printf("%s; data shown in %s ms, repaint %s ms (own file %s ms, %s ms)\n",
                outcome.c_str(), qPrintable(textfmt::fixedText(publishedMs, 0)),
                qPrintable(textfmt::fixedText(repaintMs, 0)),
                qPrintable(textfmt::fixedText(ownPublicationMs, 0)),
                qPrintable(textfmt::fixedText(ownRepaintMs, 0)));
    return 0;
}

// ---- Running a case -----------------------------------------------------------------------

struct CaseRun {
    bool killed = false;
    double seconds = 0;
    double peakMb = 0;
    std::string said;  // the last line the process printed
};

std::string lastLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return lines.last().toStdString();
}

// Runs `argv` in `workDir` with `preload` (if any) until it ends or `limitSeconds` pass.
CaseRun runCase(const std::vector<std::string>& argv, const QString& workDir,
                const std::string& preload, double limitSeconds)
{
    const QString outPath = QDir(workDir).filePath(QStringLiteral("out.txt"));
    const std::string out = QFile::encodeName(outPath).toStdString();
    const std::string dir = QFile::encodeName(workDir).toStdString();
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    QProcessEnvironment environment = preload.empty()
                                          ? QProcessEnvironment::systemEnvironment()
                                          : withPreloadedLibrary(QString::fromStdString(preload));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<std::string> variables;
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toStdString());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nullFd = open("/dev/null", O_WRONLY);
        dup2(outFd, STDOUT_FILENO);
        dup2(nullFd, STDERR_FILENO);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    CaseRun run;
    rusage usage{};
    int status = 0;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (spent.count() > limitSeconds) {
            kill(-pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            run.killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    run.said = lastLine(outPath);
    return run;
}

void printRow(const char* name, const CaseRun& run, double baselineMb)
{
    const std::string what = run.killed ? "killed: still running at the limit" : run.said;
    const double above = run.peakMb - baselineMb;
    const QString aboveText = (above >= 0 ? QStringLiteral("+") : QString()) +
                              textfmt::fixedText(above, 0);
    std::printf("%-32s %8s s %8s MB %8s MB  %s\n", name,
                qPrintable(textfmt::fixedText(run.seconds, 2)),
                qPrintable(textfmt::fixedText(run.peakMb, 0)), qPrintable(aboveText),
                what.c_str());
    std::fflush(stdout);
}

struct Options {
    bool smoke = false;
    double limitSeconds = 120;
};

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--smoke") {
            o.smoke = true;
            o.limitSeconds = 60;
        } else if (a == "--limit" && i + 1 < argc) {
            const auto n = textfmt::parseInteger(QString::fromUtf8(argv[++i]));
            if (!n || *n < 1 || *n > 3600)
                throw std::invalid_argument("--limit takes seconds from 1 to 3600");
            o.limitSeconds = double(*n);
        } else {
            throw std::invalid_argument("usage: bench_hostile_files [--smoke] [--limit SECONDS]");
        }
    }
    return o;
}

int runAll(const Options& options, const std::string& self)
{
    QTemporaryDir root;
    if (!root.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    const auto caseDir = [&](const char* name) {
        const QString dir = root.filePath(QString::fromLatin1(name));
        if (!QDir().mkpath(dir))
            throw std::runtime_error(std::string("cannot make the folder of ") + name);
        return dir;
    };
    const QString ownFile = root.filePath(QStringLiteral("own.png"));
    if (!apptest::writeBytes(ownFile, apptest::ownScreenshot()))
        throw std::runtime_error("cannot write the own file");

    std::printf("%-32s %10s %11s %11s  %s\n", "screenshot file", "seconds", "peak", "above own",
                "what happened");
    double baselineMb = 0;
    for (const apptest::HostileInput& input : apptest::hostileScreenshots()) {
        if (options.smoke && input.large)
            continue;
        const QString dir = caseDir(input.name);
        const QString file = QDir(dir).filePath(QStringLiteral("x.png"));
        if (!input.make(file))
            throw std::runtime_error(std::string("cannot make ") + input.name);
        const CaseRun run =
            runCase({self, "--load", QFile::encodeName(ownFile).toStdString(),
                     QFile::encodeName(file).toStdString()},
                    dir, std::string(), options.limitSeconds);
        if (std::string(input.name) == "OwnFile")
            baselineMb = run.peakMb;
        printRow(input.name, run, baselineMb);
        QFile::remove(file);  // the large ones take disk space
    }

    std::printf("\n%-32s %10s %11s %11s  %s\n", "config.ini", "seconds", "peak",
                "above ordinary", "first window");
    baselineMb = 0;
    for (const apptest::HostileConfig& input : apptest::hostileConfigs()) {
        if (options.smoke && input.large)
            continue;
        const QString dir = caseDir(input.name);
        if (!input.make(QDir(dir).filePath(QStringLiteral("config.ini"))))
            throw std::runtime_error(std::string("cannot make ") + input.name);
        const CaseRun run = runCase({KV_VIEWER_PROGRAM}, dir, KV_WINDOW_CLOSER,
                                    options.limitSeconds);
        if (std::string(input.name) == "OrdinaryConfig")
            baselineMb = run.peakMb;
        printRow(input.name, run, baselineMb);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::string(argv[1]) == "--load")
            return loadOneFile(argc, argv, QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
        const Options options = parseOptions(argc, argv);
        const std::string self = QFile::encodeName(
            QFileInfo(QFile::decodeName(argv[0])).absoluteFilePath()).toStdString();
        return runAll(options, self);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_hostile_files: %s\n", e.what());
        return 1;
    }
}
