// Runs the same job file twice against a local FTP server: once through the
// headless job dispatcher, once loaded into the real main window (offscreen)
// and started with "Start All". Each run downloads N files of 4 KiB on the
// same five job connections into a folder of its own. Prints each run's wall
// time and CPU time (user + system of this process), the event loop's
// wake-ups and the events it handed out per job, the window's ratios to the
// headless run, and how responsive the window stayed meanwhile: the longest
// gap between the ticks of a 10 ms timer of the event loop.
//
//   job_window [--jobs N]... [--pause S] [--only window|headless] [--shown]
//              [--server ftp://USER:PASSWORD@127.0.0.1:PORT --root FOLDER]
//
// Default: 1000 and 10000 jobs, 65 s pauses, both runs, a pyftpdlib server of
// its own. --server names a running server instead, --root the local folder
// it serves: the files are written there once (folder "job-bench-N") and kept
// for the next call, so a whole-process timing of one run pays for none of it.
// --shown has the window's local pane show the folder the files arrive in, as
// a user watching a download does.
//
// Before each run the bench waits S seconds: every transfer leaves a socket
// in TIME_WAIT for a minute, and tens of thousands of them slow the server's
// next binds, so a run right after another would pay for the one before.
//
// Exits 0 only when every job of the runs completed and every file is whole;
// the last line is a summary of all runs.
#include "FtpTask.h"
#include "FtpTaskCollection.h"
#include "HeadlessJobQueue.h"
#include "JobCommands.h"
#include "JobDispatcher.h"
#include "JobFile.h"
#include "JobListModel.h"
#include "JobQueuePane.h"
#include "LocalPane.h"
#include "PyFtpServer.h"
#include "RunCost.h"
#include "ScriptedPrompts.h"
#include "WindowBenchArgs.h"
#include "frmZAVUde.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

constexpr qint64 kFileSize = 4096;

struct RunFigures {
    double seconds = 0;
    double cpuSeconds = 0;
    qint64 wakeUps = 0;
    qint64 events = 0;
    bool whole = false;
    qint64 longestGapMs = 0; // between ticks of a 10 ms timer
    int gapsOver100Ms = 0;
    qint64 loadMs = 0;       // the window's LoadTasks of the file
};

// Runs the event loop until `ended` holds, ticking a 10 ms timer whose
// longest gap shows how long the loop was kept from answering input.
void RunUntil(const std::function<bool()> &ended, RunFigures &figures)
{
    QEventLoop loop;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(10);
    QElapsedTimer sinceTick;
    sinceTick.start();
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        const qint64 gap = sinceTick.restart();
        figures.longestGapMs = qMax(figures.longestGapMs, gap);
        figures.gapsOver100Ms += gap > 100 ? 1 : 0;
        if (ended())
            loop.quit();
    });
    ticks.start();
    if (!ended())
        loop.exec();
}

bool AllWhole(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        if (QFileInfo(QDir(folder).filePath(name)).size() != kFileSize)
            return false;
    }
    return true;
}

// The jobs that completed; the first that did not is told on the error stream.
int CountCompleted(const FtpTaskCollection &jobs)
{
    int done = 0;
    bool told = false;
    for (const auto &job : jobs) {
        done += job->Status() == 2 ? 1 : 0;
        if (job->Status() != 2 && !std::exchange(told, true))
            std::fprintf(stderr, "%s: %s\n", qPrintable(job->RemoteFileTitle()),
                         qPrintable(GetJobStatusText(*job, true)));
    }
    return done;
}

// The server the jobs download from and the local folder it serves.
struct Server {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString root;
};

// One download job of each name from `remoteFolder` into `localFolder`, locked as a saved pending job is.
QByteArray JobFileOf(const Server &server, const QString &remoteFolder, const QString &localFolder,
                     const QStringList &names)
{
    QByteArray bytes;
    for (const QString &name : names) {
        FtpTask job;
        job.setIsUpload(false);
        job.setLocalFileTitle(name);
        job.setRemoteFileTitle(name);
        job.setLocalPath(localFolder);
        job.setRemotePath(remoteFolder);
        job.setServerAddress(server.host);
        job.setServerPort(server.port);
        job.setUser(server.user);
        job.setPassword(server.password);
        job.setTransferMode(0);
        job.setSize(kFileSize);
        job.setLocked(true);
        bytes += JobFile::EncodeLine(job) + "\r\n";
    }
    return bytes;
}

RunFigures RunHeadless(const QString &jobFile, const QString &localFolder, const QStringList &names)
{
    RunFigures figures;
    qint64 serial = 0;
    const auto content = JobFile::Read(jobFile, serial);
    if (!content)
        return figures;
    HeadlessJobQueue queue;
    JobDispatcher dispatcher(queue, JobDataPorts{0, 0, 0});
    FtpTaskCollection jobs;
    for (const auto &job : content->jobs) {
        job->setLocalPath(localFolder);
        jobs.AddFtpTask(job);
    }
    QueueEndWatch watch(queue.jobs);
    QElapsedTimer clock;
    clock.start();
    RunCost cost;
    queue.AcceptJobs(jobs, false);
    dispatcher.RunQueuedJobs();
    RunUntil([&] { return watch.ended(); }, figures);
    figures.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    figures.cpuSeconds = cost.cpuSeconds();
    figures.wakeUps = cost.wakeUps();
    figures.events = cost.events();
    figures.whole = CountCompleted(queue.jobs) == names.size() && AllWhole(localFolder, names);
    return figures;
}

RunFigures RunWindow(const QString &jobFile, const QString &localFolder, const QStringList &names, bool shown)
{
    RunFigures figures;
    frmZAVUde window;
    window.show();
    QApplication::processEvents();
    JobQueuePane *pane = window.Jobs();
    if (shown && !window.Local()->LoadLocalFolders(localFolder))
        return figures;
    QElapsedTimer clock;
    clock.start();
    window.LoadTasks(jobFile);
    QApplication::processEvents();
    figures.loadMs = clock.elapsed();
    if (pane->Rows->rowCount() != names.size())
        return figures;
    QueueEndWatch watch(pane->JobQueue);
    clock.restart();
    RunCost cost;
    window.JobControl()->mnuJStartAll->trigger();
    RunUntil([&] { return watch.ended(); }, figures);
    figures.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    figures.cpuSeconds = cost.cpuSeconds();
    figures.wakeUps = cost.wakeUps();
    figures.events = cost.events();
    figures.whole = CountCompleted(pane->JobQueue) == names.size() && AllWhole(localFolder, names);
    return figures;
}

// Takes "--name value" out of the arguments: the value, or nothing when it is not there.
QString TakeOption(QStringList &args, QLatin1String name, bool &bad)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return {};
    if (at + 1 >= args.size()) {
        bad = true;
        return {};
    }
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

// Writes `content` into each named file of `folder` that does not hold it already.
bool WriteFiles(const QString &folder, const QStringList &names, const QByteArray &content)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).size() == content.size())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

void PrintRun(int count, const char *kind, const RunFigures &run)
{
    std::printf("jobs=%d %s seconds=%.3f cpu-seconds=%.3f wakeups-per-job=%.1f events-per-job=%.1f "
                "longest-gap-ms=%lld gaps-over-100ms=%d whole=%d\n",
                count, kind, run.seconds, run.cpuSeconds, Ratio(static_cast<double>(run.wakeUps), count),
                Ratio(static_cast<double>(run.events), count),
                static_cast<long long>(run.longestGapMs), run.gapsOver100Ms, run.whole ? 1 : 0);
}

} // namespace

int main(int argc, char **argv)
{
    const OffscreenBenchHome home;
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool bad = false;
    const QUrl serverUrl(TakeOption(args, QLatin1String("--server"), bad));
    const QString root = TakeOption(args, QLatin1String("--root"), bad);
    const QString only = TakeOption(args, QLatin1String("--only"), bad);
    const bool shown = args.removeAll(QLatin1String("--shown")) > 0;
    const auto read = ReadBenchCounts(args, QLatin1String("--jobs"), {1000, 10000}, {QLatin1String("--pause")});
    const bool external = !serverUrl.isEmpty();
    if (bad || !read || external != !root.isEmpty() || (external && (!serverUrl.isValid() || serverUrl.port() < 1))
        || (!only.isEmpty() && only != QLatin1String("window") && only != QLatin1String("headless"))) {
        std::fprintf(stderr, "usage: job_window [--jobs N]... [--pause S] [--only window|headless] [--shown] "
                             "[--server ftp://USER:PASSWORD@HOST:PORT --root FOLDER]\n");
        return 2;
    }
    const QList<int> counts = read->counts;
    const int pauseSeconds = read->options[0] < 0 ? 65 : read->options[0];
    const auto pause = [pauseSeconds] { QThread::sleep(static_cast<unsigned long>(pauseSeconds)); };
    const bool runHeadless = only != QLatin1String("window");
    const bool runWindow = only != QLatin1String("headless");

    ScriptedPrompts prompts; // no question is expected; any is answered No or Cancel
    PyFtpServer ownServer;
    Server server;
    if (external) {
        server = {serverUrl.host(), serverUrl.port(), serverUrl.userName(), serverUrl.password(), root};
    } else {
        if (!ownServer.start()) {
            std::fprintf(stderr, "%s\n", qPrintable(ownServer.error()));
            return 1;
        }
        server = {ownServer.host(), ownServer.port(), QString::fromLatin1(PyFtpServer::kUser),
                  QString::fromLatin1(PyFtpServer::kPassword), ownServer.rootPath()};
    }
    QTemporaryDir scratch;
    const QByteArray content(kFileSize, 'x');
    bool allWhole = true;
    QStringList summary;
    for (qsizetype run = 0; run < counts.size(); ++run) {
        const int count = counts[run];
        // The server's own folder of each run: a count may be asked for more
        // than once. A running server's files are kept for the next call.
        const QString remoteFolder =
            external ? QStringLiteral("/job-bench-%1").arg(count) : QStringLiteral("/run%1").arg(run);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("file-%1.bin").arg(i, 5, 10, QLatin1Char('0'));
        if (!WriteFiles(server.root + remoteFolder, names, content)) {
            std::fprintf(stderr, "cannot write the files into %s\n", qPrintable(server.root + remoteFolder));
            return 1;
        }
        const QString windowFolder = scratch.filePath(QStringLiteral("window-%1").arg(run));
        const QString headlessFolder = scratch.filePath(QStringLiteral("headless-%1").arg(run));
        QDir().mkpath(windowFolder);
        QDir().mkpath(headlessFolder);
        const QString jobFile = scratch.filePath(QStringLiteral("jobs-%1.xqr").arg(run));
        QFile file(jobFile);
        const QByteArray jobs = JobFileOf(server, remoteFolder, windowFolder, names);
        if (!file.open(QIODevice::WriteOnly) || file.write(jobs) != jobs.size())
            return 1;
        file.close();

        RunFigures headless;
        RunFigures window;
        if (runHeadless) {
            pause();
            headless = RunHeadless(jobFile, headlessFolder, names);
            PrintRun(count, "headless", headless);
        }
        if (runWindow) {
            pause();
            window = RunWindow(jobFile, windowFolder, names, shown);
            std::printf("jobs=%d window load-ms=%lld\n", count, static_cast<long long>(window.loadMs));
            PrintRun(count, "window", window);
        }
        std::fflush(stdout);
        allWhole = allWhole && (!runHeadless || headless.whole) && (!runWindow || window.whole);
        if (!runHeadless || !runWindow) {
            const RunFigures &one = runWindow ? window : headless;
            summary << QStringLiteral("%1 jobs: %2 %3 s, cpu %4 s")
                           .arg(count)
                           .arg(only)
                           .arg(one.seconds, 0, 'f', 2)
                           .arg(one.cpuSeconds, 0, 'f', 2);
            continue;
        }
        const double ratio = Ratio(window.seconds, headless.seconds);
        const double cpuRatio = Ratio(window.cpuSeconds, headless.cpuSeconds);
        std::printf("jobs=%d window/headless seconds=%.2f cpu=%.2f\n", count, ratio, cpuRatio);
        std::fflush(stdout);
        summary << QStringLiteral("%1 jobs: window %2 s cpu %3 s, headless %4 s cpu %5 s, x%6 cpu x%7, "
                                  "longest gap %8 ms")
                       .arg(count)
                       .arg(window.seconds, 0, 'f', 2)
                       .arg(window.cpuSeconds, 0, 'f', 2)
                       .arg(headless.seconds, 0, 'f', 2)
                       .arg(headless.cpuSeconds, 0, 'f', 2)
                       .arg(ratio, 0, 'f', 2)
                       .arg(cpuRatio, 0, 'f', 2)
                       .arg(window.longestGapMs);
    }
    for (const QString &text : prompts.messageTexts())
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
    std::printf("summary: %s; all whole=%d\n", qPrintable(summary.join(QStringLiteral("; "))), allWhole ? 1 : 0);
    return allWhole ? 0 : 1;
}
