// quillmark-logger as it ships, against the module on a pseudo-terminal: the trigger with its
// pre-trigger rows, back-to-back sampling, a module that goes and comes back, the stop signals,
// a full disk and a bad command line.
#include "LoggerProgram.h"
#include "recording/RecordingReader.h"
#include "sim/CommandTable.h"
#include "sim/ModuleEngine.h"
#include "sim/PtyModule.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QSerialPort>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

using namespace quillmark;
using namespace quillmark::sim;
using namespace std::chrono_literals;

namespace {

// Engine speed bytes of a Corvane II VR, 40 rpm each: below and above a 1000 rpm trigger.
constexpr std::uint8_t kLowSpeed = 20;
constexpr std::uint8_t kHighSpeed = 50;
constexpr std::array<std::uint8_t, 9> kSampleCommands{0x2F, 0x22, 0x2B, 0x2C, 0x26,
                                                      0x27, 0x29, 0x2A, 0x2D};

struct LoggerRun {
    ModuleEngine engine;
    PtyModule module{engine, true};
    QTemporaryDir dir;
    QProcess logger;
    QByteArray errors;

    QString folder() const { return dir.filePath(QStringLiteral("rec")); }

    void start(const QStringList& options, const QString& device = {}) {
        module.start();
        engine.setFixedData(command::kSpeed, {kLowSpeed});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        logger.setProcessEnvironment(env);
        logger.start(
            loggerProgram(),
            QStringList{"--device",
                        device.isEmpty() ? QString::fromStdString(module.slavePath()) : device,
                        "--out", folder()} +
                options);
    }
    // The logger's lines, without the time each starts with.
    QStringList lines() const {
        QStringList all = QString::fromUtf8(errors).split('\n', Qt::SkipEmptyParts);
        for (QString& line : all) {
            line.remove(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )"));
        }
        return all;
    }
    // Waits until `times` lines on standard error have held `text`.
    bool waitFor(const QByteArray& text, int ms = 8000, qsizetype times = 1) {
        QElapsedTimer timer;
        timer.start();
        ms = waitMs(ms);
        while (errors.count(text) < times && timer.elapsed() < ms) {
            logger.waitForReadyRead(50);
            errors += logger.readAllStandardError();
        }
        return errors.count(text) >= times;
    }
    // Takes what the logger has said so far.
    void drain() {
        logger.waitForReadyRead(10);
        errors += logger.readAllStandardError();
    }
    void stop(int signal) {
        ::kill(static_cast<pid_t>(logger.processId()), signal);
        logger.waitForFinished(waitMs(10000));
        errors += logger.readAllStandardError();
    }
    QStringList files() const {
        QStringList paths;
        for (const QString& name : QDir(folder()).entryList({"*.csv"}, QDir::Files, QDir::Name)) {
            paths << QDir(folder()).filePath(name);
        }
        return paths;
    }
    long statusCommands() const {
        long n = 0;
        for (const auto& e : engine.log().entries()) {
            n += e.command == command::kStatus ? 1 : 0;
        }
        return n;
    }
};

// Processor seconds (user and system) a process has used, from /proc.
double cpuSecondsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(::sysconf(_SC_CLK_TCK));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

QDateTime rowClock(const RecordingRow& row) {
    return QDateTime::fromString(row.clock, Qt::ISODateWithMs);
}

// A recording the reader opens, with the rows it holds.
RecordingContents opened(const QString& path) {
    RecordingContents contents = readRecordingFile(path);
    if (!contents.ok()) {
        qWarning("%s: %s", qPrintable(path), qPrintable(recordingProblemText(path, contents)));
    }
    return contents;
}

}  // namespace

class LoggerTest final : public QObject {
    Q_OBJECT
private slots:
    void badOptionExitsTwoNamingIt_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QByteArray>("alarmFile");  // given as --alarms when not empty
        QTest::newRow("unknown") << QStringList{"--colour"} << "--colour" << QByteArray();
        QTest::newRow("interval text")
            << QStringList{"--interval", "often"} << "--interval" << QByteArray();
        QTest::newRow("port zero") << QStringList{"--port=0"} << "--port" << QByteArray();
        QTest::newRow("no value") << QStringList{"--stop-after"} << "--stop-after" << QByteArray();
        QTest::newRow("alarm file missing")
            << QStringList{"--alarms", "/nonexistent/limits.ini"} << "--alarms" << QByteArray();
        QTest::newRow("negative rpm")
            << QStringList{"--start-rpm", "-5"} << "--start-rpm" << QByteArray();
        QTest::newRow("both ports")
            << QStringList{"--port", "2", "--device", "/dev/null"} << "--device" << QByteArray();
        QTest::newRow("stop value above the start value")
            << QStringList{"--stop-rpm", "1500"} << "--stop-rpm" << QByteArray();
        QTest::newRow("pre-trigger beyond its bound")
            << QStringList{"--pre-trigger", "86400"} << "--pre-trigger" << QByteArray();
        QTest::newRow("an option for a folder")
            << QStringList{"--out", "--device", "/dev/null"} << "--out" << QByteArray();
        QTest::newRow("misspelt alarm key")
            << QStringList{} << "Engine speed Hi" << QByteArray("Engine speed Hi=1500\n");
        QTest::newRow("alarm low above high") << QStringList{} << "low limit must be below"
                                              << QByteArray("Battery Low=15\nBattery High=12\n");
        QTest::newRow("MQTT link unreadable")
            << QStringList{"--mqtt", "broker/fleet"} << "--mqtt" << QByteArray();
        QTest::newRow("MQTT password in the link")
            << QStringList{"--mqtt", "mqtt://rider:s3cret@127.0.0.1/fleet"}
            << "--mqtt-password-file" << QByteArray();
        QTest::newRow("MQTT password file missing")
            << QStringList{"--mqtt", "mqtt://rider@127.0.0.1/fleet", "--mqtt-password-file",
                           "/nonexistent/password"}
            << "/nonexistent/password" << QByteArray();
        QTest::newRow("MQTT certificates without TLS")
            << QStringList{"--mqtt", "mqtt://127.0.0.1/fleet", "--mqtt-ca", "/dev/null"}
            << "--mqtt-ca" << QByteArray();
        QTest::newRow("MQTT every zero")
            << QStringList{"--mqtt", "mqtt://127.0.0.1/fleet", "--mqtt-every", "0"}
            << "--mqtt-every" << QByteArray();
        QTest::newRow("MQTT option alone")
            << QStringList{"--mqtt-every", "2"} << "--mqtt" << QByteArray();
    }
    void badOptionExitsTwoNamingIt() {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        QFETCH(QByteArray, alarmFile);
        QTemporaryDir dir;
        if (!alarmFile.isEmpty()) {
            writeFile(dir.filePath("limits.ini"), alarmFile);
            args << "--alarms" << dir.filePath("limits.ini");
        }
        QProcess logger;
        logger.start(loggerProgram(), args);
        QVERIFY(logger.waitForFinished(waitMs(5000)));
        QCOMPARE(logger.exitCode(), 2);
        const QString error = QString::fromLocal8Bit(logger.readAllStandardError());
        QCOMPARE(error.count('\n'), 1);
        QVERIFY2(error.contains(named), qPrintable(error));
        QVERIFY(!error.contains("s3cret"));
    }

    // A device that is not there, is held by another program or may not be opened: the logger
    // waits for it asleep, says why once, and says so once more when the module is back.
    void unopenableDeviceWaitsQuietly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("absent") << "absent" << QByteArray("No device");
        QTest::newRow("busy") << "busy" << QByteArray("is in use by another program");
        QTest::newRow("forbidden") << "forbidden" << QByteArray("permission denied");
    }
    void unopenableDeviceWaitsQuietly() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, reason);
        LoggerRun run;
        run.module.start();
        const QString pty = QString::fromStdString(run.module.slavePath());
        const QByteArray ptyPath = QFile::encodeName(pty);
        const QString link = run.dir.filePath("ttyUSB0");
        QSerialPort holder(pty);
        struct stat before {};
        QCOMPARE(::stat(ptyPath.constData(), &before), 0);
        if (kind == "absent") {
            // Plugged in later, under the stable name the logger was given.
        } else if (kind == "busy") {
            QVERIFY(QFile::link(pty, link));
            QVERIFY(holder.open(QIODevice::ReadWrite));
        } else {
            QVERIFY(QFile::link(pty, link));
            if (::geteuid() == 0) {
                // Root opens anything: the logger runs as nobody, and the folders are its own.
                run.logger.setChildProcessModifier([] {
                    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                        ::_exit(3);
                    }
                });
                const QByteArray home = QFile::encodeName(run.dir.path());
                QVERIFY(::chown(home.constData(), 65534, 65534) == 0);
                QVERIFY(QDir().mkpath(run.folder()));
                QVERIFY(::chown(QFile::encodeName(run.folder()).constData(), 65534, 65534) == 0);
                QVERIFY(::chmod(ptyPath.constData(), 0600) == 0);
            } else {
                QVERIFY(::chmod(ptyPath.constData(), 0) == 0);
            }
        }
        run.start({"--interval", "100"}, link);
        QVERIFY(run.waitFor(reason));
        const double cpuBefore = cpuSecondsOf(run.logger.processId());
        QElapsedTimer waited;
        waited.start();
        QTest::qWait(3000);
        run.drain();
        const double cpu = cpuSecondsOf(run.logger.processId()) - cpuBefore;
        qInfo("%s: %.0f ms of processor time in %lld ms; %lld lines", qPrintable(kind),
              cpu * 1000.0, waited.elapsed(), qlonglong(run.lines().size()));
        QVERIFY2(cpu < 0.15, qPrintable(QString::number(cpu)));
        // Where recordings go, the limits, the room, and the reason: once.
        QVERIFY2(run.lines().size() <= 5, run.errors.constData());
        QCOMPARE(run.errors.count(reason), 1);
        QVERIFY(!run.errors.contains("Com1"));

        if (kind == "absent") {
            QVERIFY(QFile::link(pty, link));
        } else if (kind == "busy") {
            holder.close();
        } else {
            const mode_t usable = ::geteuid() == 0 ? 0666 : before.st_mode & 07777;
            QVERIFY(::chmod(ptyPath.constData(), usable) == 0);
        }
        QVERIFY(run.waitFor("Connected to the module", 8000));
        QVERIFY(run.waitFor("Recording to"));
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);
        QCOMPARE(run.errors.count(reason), 1);
    }

    void stopWhileTheDeviceIsAwayIsPrompt() {
        LoggerRun run;
        run.start({}, run.dir.filePath("ttyGone"));
        QVERIFY(run.waitFor("No device"));
        QTest::qWait(300);
        QElapsedTimer stopping;
        stopping.start();
        ::kill(static_cast<pid_t>(run.logger.processId()), SIGTERM);
        QVERIFY(run.logger.waitForFinished(waitMs(5000)));
        qInfo("ended %lld ms after SIGTERM", stopping.elapsed());
        QVERIFY(stopping.elapsed() < waitMs(1000));
        QCOMPARE(run.logger.exitCode(), 0);
        QVERIFY(run.files().isEmpty());
    }

    void triggerOpensWithPreTriggerRowsAndStops() {
        LoggerRun run;
        run.start(
            {"--start-rpm", "1000", "--pre-trigger", "1", "--stop-after", "1", "--interval", "50"});
        QVERIFY(run.waitFor("Connected to the module"));
        QTest::qWait(1500);
        const QDateTime crossing = QDateTime::currentDateTime();
        run.engine.setFixedData(command::kSpeed, {kHighSpeed});
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(500);
        run.engine.setFixedData(command::kSpeed, {kLowSpeed});
        QVERIFY(run.waitFor("Finished"));
        run.engine.setFixedData(command::kSpeed, {kHighSpeed});
        QVERIFY(run.waitFor("Recording to", 3000, 2));
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);

        const QStringList files = run.files();
        QCOMPARE(files.size(), 2);
        const RecordingContents first = opened(files[0]);
        QVERIFY(first.ok());
        const auto& rows = first.rows;
        const auto high = std::find_if(rows.begin(), rows.end(), [](const RecordingRow& r) {
            return r.value(Quantity::EngineSpeed) >= 1000.0f;
        });
        QVERIFY(high != rows.end() && high != rows.begin());
        // The first row after the crossing comes within one sample (50 ms apart) of it; a row's
        // clock is its status read, which comes before its speed read in the same sample.
        const qint64 lateMs = crossing.msecsTo(rowClock(*high));
        qInfo("first row %lld ms after the crossing; pre-trigger rows cover %.3f s", lateMs,
              high->seconds - rows.front().seconds);
        QVERIFY2(lateMs >= -50 && lateMs <= 150, qPrintable(QString::number(lateMs)));
        // The rows before it cover the asked second, within one sample.
        QVERIFY(std::abs(high->seconds - rows.front().seconds - 1.0) <= 0.1);
        // The file ends after a second below the stop value, not before.
        QVERIFY(rows.back().value(Quantity::EngineSpeed) < 1000.0f);
        const auto lastHigh = std::find_if(rows.rbegin(), rows.rend(), [](const RecordingRow& r) {
            return r.value(Quantity::EngineSpeed) >= 1000.0f;
        });
        QVERIFY(rows.back().seconds - lastHigh->seconds >= 0.95);
        QVERIFY(opened(files[1]).ok());
    }

    void alarmWritesOneLineFromTheSettingsOrAFile_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("the window's settings") << false;
        QTest::newRow("--alarms FILE") << true;
    }
    void alarmWritesOneLineFromTheSettingsOrAFile() {
        QFETCH(bool, fromFile);
        LoggerRun run;
        // The file of --alarms may leave out the section line.
        const QByteArray limits =
            fromFile ? "Engine speed High=1500\n" : "[Alarms]\nEngine speed High=1500\n";
        const QString file = run.dir.filePath(fromFile ? "limits.ini" : "Quillmark/Quillmark.conf");
        QVERIFY(QDir(run.dir.path()).mkpath("Quillmark"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(limits) == limits.size());
        out.close();
        run.start(fromFile ? QStringList{"--interval", "50", "--alarms", file}
                           : QStringList{"--interval", "50"});
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(300);
        // 50 x 40 rpm: past the limit for many samples, then back and past again.
        run.engine.setFixedData(command::kSpeed, {kHighSpeed});
        QVERIFY(run.waitFor("Engine speed 2000 rpm above 1500 rpm"));
        QTest::qWait(500);
        run.engine.setFixedData(command::kSpeed, {kLowSpeed});
        QTest::qWait(300);
        run.engine.setFixedData(command::kSpeed, {kHighSpeed});
        QVERIFY(run.waitFor("Engine speed 2000 rpm above 1500 rpm", 3000, 2));
        QTest::qWait(300);
        run.stop(SIGTERM);
        QCOMPARE(run.errors.count("Alarm: "), 2);
        // The line starts with the date and time, the alarm's text with the time again.
        QVERIFY(QRegularExpression("\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Alarm: "
                                   "\\d\\d:\\d\\d:\\d\\d Engine speed 2000 rpm above 1500 rpm\n")
                    .match(QString::fromUtf8(run.errors))
                    .hasMatch());
        QVERIFY(run.errors.contains("Alarm limits: Engine speed above 1500 rpm\n"));
        // Each alarm is a marker on the sample that crossed the limit, numbered apart.
        QStringList marks;
        for (const QString& path : run.files()) {
            const std::vector<RecordingRow> rows = opened(path).rows;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                for (const RecordingMarker& marker : rows[i].markers) {
                    marks << markerCellText(marker);
                    QCOMPARE(rows[i].value(Quantity::EngineSpeed), std::optional(2000.0f));
                    QVERIFY(i == 0 || rows[i - 1].value(Quantity::EngineSpeed) != 2000.0f);
                }
            }
        }
        QCOMPARE(marks, QStringList({"A1 Engine speed 2000 rpm above 1500 rpm",
                                     "A2 Engine speed 2000 rpm above 1500 rpm"}));
    }

    void fastSamplesKeepEveryTransactionWhole() {
        LoggerRun run;
        run.start({"--interval", "fast"});
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(3000);
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);
        QCOMPARE(run.files().size(), 1);
        const RecordingContents contents = opened(run.files().front());
        QVERIFY(contents.ok());
        // No sample lost: every status the module answered is a row.
        QCOMPARE(long(contents.rows.size()), run.statusCommands());
        for (const RecordingRow& row : contents.rows) {
            QCOMPARE(row.answers.size(), kSampleCommands.size());
            for (std::size_t i = 0; i < kSampleCommands.size(); ++i) {
                QCOMPARE(row.answers[i].command, kSampleCommands[i]);
            }
        }
        const double seconds = contents.rows.back().seconds - contents.rows.front().seconds;
        qInfo("%zu rows, %.1f samples/s", contents.rows.size(),
              (contents.rows.size() - 1) / seconds);
    }

    void failedValueReadLeavesItsCellEmptyAndTheSampleGoesOn() {
        LoggerRun run;
        run.start({"--interval", "50"});
        QVERIFY(run.waitFor("Recording to"));
        run.engine.setFault(command::kSpeed, FaultMode::Silent);
        QVERIFY(run.waitFor("RS-232 timeout. Check cable and click Abort.\n"));
        run.engine.clearFaults();
        // The next sample's speed command may have gone out before the fault was cleared; that
        // read runs out its 1 s deadline before the samples are whole again.
        QTest::qWait(1500);
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);
        QVERIFY(!run.errors.contains("Link to the module lost"));
        const RecordingContents contents = opened(run.files().front());
        QVERIFY(contents.ok());
        const auto gap =
            std::find_if(contents.rows.begin(), contents.rows.end(),
                         [](const RecordingRow& r) { return !r.value(Quantity::EngineSpeed); });
        QVERIFY(gap != contents.rows.end());
        QVERIFY(gap->value(Quantity::Injector1) && gap->value(Quantity::Retard));
        QVERIFY(contents.rows.back().value(Quantity::EngineSpeed));
    }

    void moduleGoneAndBackGoesOnInTheSameFile() {
        LoggerRun run;
        run.start({"--interval", "50"});
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(500);
        run.engine.setFault(FaultMode::Silent);
        QVERIFY(run.waitFor("Link to the module lost", 12000));
        // The status read's box, as one line; the retries while it is gone add none.
        QVERIFY(run.errors.contains("RS-232 timeout. Check cable and click Abort or Retry.\n"));
        QTest::qWait(3000);
        // A value read cut off as the module went quiet may add its own line before it.
        QCOMPARE(run.errors.count("click Abort or Retry."), 1);
        QVERIFY(!run.errors.contains("Cannot establish RS-232 link"));
        run.engine.clearFaults();
        QVERIFY(run.waitFor("Link back to the module", 10000));
        QTest::qWait(500);
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);
        QCOMPARE(run.files().size(), 1);
        const RecordingContents contents = opened(run.files().front());
        QVERIFY(contents.ok());
        double gap = 0;
        for (std::size_t i = 1; i < contents.rows.size(); ++i) {
            gap = std::max(gap, contents.rows[i].seconds - contents.rows[i - 1].seconds);
        }
        QVERIFY2(gap > 1.0, "the rows after the module came back are in the same file");
        QVERIFY(contents.rows.back().seconds - contents.rows.front().seconds > gap + 0.3);
    }

    void hangUpSignalStartsANewFileWithoutLosingARow() {
        LoggerRun run;
        run.start({"--interval", "20"});
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(500);
        ::kill(static_cast<pid_t>(run.logger.processId()), SIGHUP);
        QVERIFY(run.waitFor("Recording to", 3000, 2));
        QTest::qWait(300);
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);
        const QStringList files = run.files();
        QCOMPARE(files.size(), 2);
        // The new file starts with the next sample: no row twice, none lost.
        const RecordingContents first = opened(files[0]);
        const RecordingContents second = opened(files[1]);
        QVERIFY(first.ok() && second.ok());
        QVERIFY(second.rows.front().clock > first.rows.back().clock);
        QCOMPARE(long(first.rows.size() + second.rows.size()), run.statusCommands());
    }

    // SIGUSR1 marks the sample after it; the markers count 1, 2, ... in each file.
    void userSignalMarksTheNextSampleNumberedPerFile() {
        LoggerRun run;
        run.start({"--interval", "20", "--pre-trigger", "0"});
        QVERIFY(run.waitFor("Recording to"));
        std::vector<QDateTime> signalled;
        const auto mark = [&](const QByteArray& line, qsizetype times) {
            QTest::qWait(300);
            signalled.push_back(QDateTime::currentDateTime());
            ::kill(static_cast<pid_t>(run.logger.processId()), SIGUSR1);
            return run.waitFor(line, 3000, times);
        };
        QVERIFY(mark("Marker 1 at", 1));
        QVERIFY(mark("Marker 2 at", 1));
        ::kill(static_cast<pid_t>(run.logger.processId()), SIGHUP);
        QVERIFY(run.waitFor("Recording to", 3000, 2));
        QVERIFY(mark("Marker 1 at", 2));
        QTest::qWait(200);
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);
        std::vector<std::pair<int, QDateTime>> found;
        const QStringList files = run.files();
        QCOMPARE(files.size(), 2);
        for (const QString& path : files) {
            for (const RecordingRow& row : opened(path).rows) {
                for (const RecordingMarker& marker : row.markers) {
                    found.emplace_back(marker.number, rowClock(row));
                }
            }
        }
        QCOMPARE(found.size(), std::size_t{3});
        for (std::size_t i = 0; i < found.size(); ++i) {
            QCOMPARE(found[i].first, i == 2 ? 1 : int(i) + 1);
            // The sample under way or the next one: well within 0.25 s at this rate.
            const qint64 off = signalled[i].msecsTo(found[i].second);
            QVERIFY2(std::abs(off) < 250, qPrintable(QString::number(off)));
        }
    }

    // A marker is never lost: waiting for the start speed it starts a file with the rows before
    // it; while the link is lost it is a row of its own, at the moment it came.
    void markerIsNeverLost_data() {
        QTest::addColumn<bool>("linkLost");
        QTest::newRow("waiting for the start speed") << false;
        QTest::newRow("while the link is lost") << true;
    }
    void markerIsNeverLost() {
        QFETCH(bool, linkLost);
        LoggerRun run;
        run.start(
            {"--interval", "50", "--start-rpm", linkLost ? "0" : "1000", "--pre-trigger", "1"});
        QVERIFY(run.waitFor("Connected to the module"));
        QTest::qWait(1500);
        if (linkLost) {
            run.engine.setFault(FaultMode::Silent);
            QVERIFY(run.waitFor("Link to the module lost", 12000));
            QTest::qWait(1000);
        }
        const QDateTime signalled = QDateTime::currentDateTime();
        ::kill(static_cast<pid_t>(run.logger.processId()), SIGUSR1);
        QVERIFY(run.waitFor("Marker 1 at", 3000));
        run.engine.clearFaults();
        if (linkLost) {
            QVERIFY(run.waitFor("Link back to the module", 10000));
        }
        QTest::qWait(300);
        run.stop(SIGTERM);
        QCOMPARE(run.files().size(), 1);
        const RecordingContents contents = opened(run.files().front());
        QVERIFY(contents.ok());
        const auto marked = std::find_if(contents.rows.begin(), contents.rows.end(),
                                         [](const RecordingRow& r) { return !r.markers.empty(); });
        QVERIFY(marked != contents.rows.end());
        const qint64 off = signalled.msecsTo(rowClock(*marked));
        QVERIFY2(std::abs(off) < 300, qPrintable(QString::number(off)));
        if (linkLost) {
            QVERIFY(marked->status.contains("lost"));
            QVERIFY(!marked->value(Quantity::EngineSpeed) && !marked->statusRaw);
            QVERIFY(marked + 1 != contents.rows.end());  // the rows after the return follow
        } else {
            // The second of rows before it opens the file.
            QVERIFY(std::abs(marked->seconds - contents.rows.front().seconds - 1.0) <= 0.1);
        }
    }

    // With the module gone (a key-off, the board still powered) the time counts as time below
    // the stop value: the file ends, and the next ride goes into a new one.
    void silenceEndsTheFile() {
        LoggerRun run;
        run.start({"--interval", "50", "--start-rpm", "1000", "--stop-after", "2"});
        run.engine.setFixedData(command::kSpeed, {kHighSpeed});
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(300);
        run.engine.setFault(FaultMode::Silent);
        QVERIFY(run.waitFor("Link to the module lost", 12000));
        QVERIFY(run.waitFor("Finished", 5000));
        run.engine.clearFaults();
        QVERIFY(run.waitFor("Recording to", 10000, 2));
        run.stop(SIGTERM);
        QCOMPARE(run.files().size(), 2);
    }

    // Two alarms of one sample each put a marker on that sample.
    void alarmsOfOneSampleMarkThatSample() {
        LoggerRun run;
        QVERIFY(QDir(run.dir.path()).mkpath("Quillmark"));
        writeFile(run.dir.filePath("limits.ini"), "Engine speed High=1500\nBattery High=1\n");
        run.start({"--interval", "50", "--alarms", run.dir.filePath("limits.ini")});
        run.engine.setFixedData(command::kSpeed, {kHighSpeed});
        QVERIFY(run.waitFor("Alarm: ", 5000, 2));
        QVERIFY(run.waitFor("Marker A2 "));
        QTest::qWait(300);
        run.stop(SIGTERM);
        const RecordingContents contents = opened(run.files().front());
        QVERIFY(contents.ok());
        const std::vector<RecordingMarker>& markers = contents.rows.front().markers;
        QCOMPARE(markers.size(), std::size_t(2));
        QVERIFY(markers[0].text.startsWith("Engine speed 2000 rpm above"));
        QVERIFY(markers[1].text.startsWith("Battery"));
        QCOMPARE(std::count_if(contents.rows.begin(), contents.rows.end(),
                               [](const RecordingRow& r) { return !r.markers.empty(); }),
                 1);
    }

    void removedFileGoesOnInANewFile() {
        LoggerRun run;
        run.start({"--interval", "50"});
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(500);
        QVERIFY(QDir(run.folder()).removeRecursively());
        QVERIFY(run.waitFor("was removed", 3000));
        QVERIFY(run.waitFor("Recording to", 3000, 2));
        QTest::qWait(500);
        run.stop(SIGTERM);
        QCOMPARE(run.files().size(), 1);
        QVERIFY(opened(run.files().front()).rows.size() >= 5);
    }

    void oldestRecordingsMakeRoom() {
        LoggerRun run;
        QVERIFY(QDir().mkpath(run.folder()));
        for (int i = 1; i <= 3; ++i) {
            const QString path = run.folder() + QStringLiteral("/quillmark_Corvane_%1.csv").arg(i);
            writeFile(path, QByteArray(100 * 1024, 'x'));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-4 + i),
                                     QFileDevice::FileModificationTime));
        }
        run.start({"--interval", "50", "--max-total", "150K"});
        QVERIFY(run.waitFor("Room for about"));
        QVERIFY(run.waitFor("Recording to"));
        QVERIFY(run.waitFor("Removed the oldest recording", 3000, 2));
        QTest::qWait(300);
        run.stop(SIGTERM);
        QVERIFY(run.errors.contains("quillmark_Corvane_1.csv"));
        QVERIFY(run.errors.contains("quillmark_Corvane_2.csv"));
        QCOMPARE(run.files().size(), 2);  // the newest old one and the one written
    }

    // Under systemd: ready once connected to nothing yet, the state as its status line, and the
    // watchdog kept alive.
    void serviceManagerHearsReadyStatusAndWatchdog() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("notify"));
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        LoggerRun run;
        qputenv("NOTIFY_SOCKET", path);
        qputenv("WATCHDOG_USEC", "400000");
        run.start({"--interval", "50"});
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(1000);
        run.stop(SIGTERM);
        QByteArray heard;
        std::array<char, 512> buffer{};
        for (ssize_t n = 0; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) {
            heard += QByteArray(buffer.data(), n) + '|';
        }
        ::close(fd);
        QVERIFY2(heard.startsWith("READY=1\nSTATUS="), heard.constData());
        QVERIFY(heard.contains("STATUS=recording"));
        QVERIFY(heard.count("WATCHDOG=1") >= 3);
        QVERIFY(heard.contains("STOPPING=1"));
    }

    void stopSignalLeavesWholeRows_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void stopSignalLeavesWholeRows() {
        QFETCH(int, signal);
        LoggerRun run;
        run.start({"--interval", "20", "--sync-every", "0.5"});
        QVERIFY(run.waitFor("Recording to"));
        QTest::qWait(1500);
        const QDateTime stopped = QDateTime::currentDateTime();
        run.stop(signal);
        if (signal == SIGTERM) {
            QCOMPARE(run.logger.exitCode(), 0);
            QVERIFY(run.errors.contains("Finished"));
        }
        const RecordingContents contents = opened(run.files().front());
        QVERIFY(contents.ok());
        // Every row older than the sync period (and one sample) is in the file.
        const qint64 missingMs = rowClock(contents.rows.back()).msecsTo(stopped);
        QVERIFY2(missingMs <= 500 + 100, qPrintable(QString::number(missingMs)));
    }

    void fullDiskGoesOnInANewFile() {
        LoggerRun run;
        QVERIFY(QDir().mkpath(run.folder()));
        const QByteArray target = run.folder().toLocal8Bit();
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0) {
            QSKIP("mounting a small file system needs root");
        }
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{target};
        // Leaves a few kilobytes, a second or two of rows.
        QFile filler(run.folder() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(56 * 1024, 'x'));
        filler.close();
        // Nothing is removed to make room: every row must be found again.
        run.start({"--interval", "20", "--keep-free", "0"});
        QVERIFY(run.waitFor("Cannot write the recording"));
        QTest::qWait(500);
        QVERIFY(filler.remove());
        QVERIFY(run.waitFor("Writing works again", 5000));
        QTest::qWait(300);
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);
        const QStringList files = run.files();
        QVERIFY(files.size() >= 2);
        long rows = 0;
        for (const QString& path : files) {
            const RecordingContents contents = opened(path);
            QVERIFY(contents.ok());
            rows += long(contents.rows.size());
        }
        // The rows the full disk held back reached the new file: none lost.
        QCOMPARE(rows, run.statusCommands());
    }

    // Not even the header fits: no empty file is left, and the rows that never reached a file
    // are counted with their span.
    void fullDiskFromTheStartLeavesNoEmptyFile() {
        LoggerRun run;
        QVERIFY(QDir().mkpath(run.folder()));
        const QByteArray target = run.folder().toLocal8Bit();
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=16k") != 0) {
            QSKIP("mounting a small file system needs root");
        }
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{target};
        QFile filler(run.folder() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (int i = 0; i < 64 && filler.write(QByteArray(1024, 'x')) == 1024; ++i) {
        }
        filler.close();
        run.start({"--interval", "20", "--keep-free", "0"});
        QVERIFY(run.waitFor("Cannot write the recording"));
        QTest::qWait(1000);
        run.stop(SIGTERM);
        QCOMPARE(run.logger.exitCode(), 0);
        QVERIFY(run.files().isEmpty());
        QVERIFY2(QRegularExpression(R"(\d+ rows, from \S+ to \S+, could not be written)")
                     .match(QString::fromUtf8(run.errors))
                     .hasMatch(),
                 run.errors.constData());
    }
};

QTEST_GUILESS_MAIN(LoggerTest)
#include "LoggerTest.moc"
