// quillmark-logger as it ships, against the module on a pseudo-terminal: the trigger with its
// pre-trigger rows, back-to-back sampling, a module that goes and comes back, the stop signals,
// a full disk and a bad command line.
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

#include <sys/mount.h>

#include <csignal>

using namespace quillmark;
using namespace quillmark::sim;
using namespace std::chrono_literals;

namespace {

// Engine speed bytes of a Corvane II VR, 40 rpm each: below and above a 1000 rpm trigger.
constexpr std::uint8_t kLowSpeed = 20;
constexpr std::uint8_t kHighSpeed = 50;
constexpr std::array<std::uint8_t, 9> kSampleCommands{0x2F, 0x22, 0x2B, 0x2C, 0x26,
                                                      0x27, 0x29, 0x2A, 0x2D};

// The logger under test: the build's own, or the one QUILLMARK_LOGGER_PROGRAM names (the arm64
// build run under qemu by scripts/test-arm64.sh).
QString loggerProgram() {
    const QString other = qEnvironmentVariable("QUILLMARK_LOGGER_PROGRAM");
    return other.isEmpty() ? qEnvironmentVariable("QUILLMARK_BUILD_BIN") + "/quillmark-logger"
                           : other;
}

// How long to wait for the logger to start, say something or end: QUILLMARK_TEST_TIME_FACTOR
// stretches it for an emulated logger. What the rows must show is not stretched.
int waitMs(int ms) {
    bool ok = false;
    const double factor = qEnvironmentVariable("QUILLMARK_TEST_TIME_FACTOR").toDouble(&ok);
    return ok && factor > 1.0 ? int(ms * factor) : ms;
}

struct LoggerRun {
    ModuleEngine engine;
    PtyModule module{engine, true};
    QTemporaryDir dir;
    QProcess logger;
    QByteArray errors;

    QString folder() const { return dir.filePath(QStringLiteral("rec")); }

    void start(const QStringList& options) {
        module.start();
        engine.setFixedData(command::kSpeed, {kLowSpeed});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        logger.setProcessEnvironment(env);
        logger.start(
            loggerProgram(),
            QStringList{"--device", QString::fromStdString(module.slavePath()), "--out", folder()} +
                options);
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
        QTest::newRow("unknown") << QStringList{"--colour"} << "--colour";
        QTest::newRow("interval text") << QStringList{"--interval", "often"} << "--interval";
        QTest::newRow("port zero") << QStringList{"--port=0"} << "--port";
        QTest::newRow("no value") << QStringList{"--stop-after"} << "--stop-after";
        QTest::newRow("alarm file missing")
            << QStringList{"--alarms", "/nonexistent/limits.ini"} << "--alarms";
        QTest::newRow("negative rpm") << QStringList{"--start-rpm", "-5"} << "--start-rpm";
        QTest::newRow("both ports")
            << QStringList{"--port", "2", "--device", "/dev/null"} << "--device";
        QTest::newRow("MQTT link unreadable") << QStringList{"--mqtt", "broker/fleet"} << "--mqtt";
        QTest::newRow("MQTT password in the link")
            << QStringList{"--mqtt", "mqtt://rider:s3cret@127.0.0.1/fleet"}
            << "--mqtt-password-file";
        QTest::newRow("MQTT password file missing")
            << QStringList{"--mqtt", "mqtt://rider@127.0.0.1/fleet", "--mqtt-password-file",
                           "/nonexistent/password"}
            << "/nonexistent/password";
        QTest::newRow("MQTT certificates without TLS")
            << QStringList{"--mqtt", "mqtt://127.0.0.1/fleet", "--mqtt-ca", "/dev/null"}
            << "--mqtt-ca";
        QTest::newRow("MQTT every zero")
            << QStringList{"--mqtt", "mqtt://127.0.0.1/fleet", "--mqtt-every", "0"}
            << "--mqtt-every";
        QTest::newRow("MQTT option alone") << QStringList{"--mqtt-every", "2"} << "--mqtt";
    }
    void badOptionExitsTwoNamingIt() {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        QProcess logger;
        logger.start(loggerProgram(), args);
        QVERIFY(logger.waitForFinished(waitMs(5000)));
        QCOMPARE(logger.exitCode(), 2);
        const QString error = QString::fromLocal8Bit(logger.readAllStandardError());
        QCOMPARE(error.count('\n'), 1);
        QVERIFY2(error.contains(named), qPrintable(error));
        QVERIFY(!error.contains("s3cret"));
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
        QVERIFY(QRegularExpression("\nAlarm: \\d\\d:\\d\\d:\\d\\d Engine speed 2000 rpm above "
                                   "1500 rpm\n")
                    .match(QString::fromUtf8(run.errors))
                    .hasMatch());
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
        QVERIFY(run.waitFor("Link to the module lost"));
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
        // The new file opens with the pre-trigger rows, so together they hold every sample.
        const RecordingContents first = opened(files[0]);
        const RecordingContents second = opened(files[1]);
        QVERIFY(first.ok() && second.ok());
        QVERIFY(second.rows.front().clock <= first.rows.back().clock);
        QCOMPARE(long(first.rows.size()) +
                     long(std::count_if(
                         second.rows.begin(), second.rows.end(),
                         [&](const RecordingRow& r) { return r.clock > first.rows.back().clock; })),
                 run.statusCommands());
    }

    // SIGUSR1 marks the sample after it; the markers count 1, 2, ... in each file. A new file
    // opens with the rows before it, markers and all.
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
        run.start({"--interval", "20"});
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
};

QTEST_GUILESS_MAIN(LoggerTest)
#include "LoggerTest.moc"
