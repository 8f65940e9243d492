// The broker link of --mqtt and the password file of --mqtt-password-file.
#include "network/MqttTarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmark;

class MqttTargetTest final : public QObject {
    Q_OBJECT
private slots:
    void goodLinkNamesBrokerPortAndPrefix_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "mqtt://127.0.0.1/fleet/bike7" << false << "" << "127.0.0.1"
                               << 1883 << "fleet/bike7" << "mqtt://127.0.0.1:1883/fleet/bike7";
        QTest::newRow("tls, user, port, trailing slash")
            << "mqtts://rider@broker.example:8884/bike7/" << true << "rider"
            << "broker.example" << 8884 << "bike7" << "mqtts://rider@broker.example:8884/bike7";
        QTest::newRow("tls default port") << "mqtts://broker/b" << true << "" << "broker" << 8883
                                          << "b" << "mqtts://broker:8883/b";
        QTest::newRow("IPv6") << "mqtt://[::1]:1884/a" << false << "" << "::1" << 1884 << "a"
                              << "mqtt://[::1]:1884/a";
        QTest::newRow("escaped prefix") << "mqtt://h/team%20a/bike" << false << "" << "h"
                                        << 1883 << "team a/bike" << "mqtt://h:1883/team a/bike";
    }
    void goodLinkNamesBrokerPortAndPrefix() {
        QFETCH(QString, link);
        const ParsedMqttTarget parsed = parseMqttTarget(link);
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        QTEST(parsed.target.tls, "tls");
        QTEST(parsed.target.user, "user");
        QTEST(parsed.target.host, "host");
        QTEST(int(parsed.target.port), "port");
        QTEST(parsed.target.prefix, "prefix");
        QTEST(parsed.target.link(), "shown");
        QCOMPARE(parsed.target.topic("live"), (parsed.target.prefix + "/live").toUtf8());
    }

    void badLinkSaysWhatIsWrongWithoutRepeatingIt_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("says");
        QTest::newRow("no scheme") << "broker/fleet" << "mqtt://";
        QTest::newRow("other scheme") << "http://broker/fleet" << "mqtt://";
        QTest::newRow("password") << "mqtt://rider:s3cret@broker/fleet" << "--mqtt-password-file";
        QTest::newRow("empty password") << "mqtt://rider:@broker/fleet" << "--mqtt-password-file";
        QTest::newRow("no prefix") << "mqtt://broker" << "prefix";
        QTest::newRow("only slashes") << "mqtt://broker//" << "prefix";
        QTest::newRow("wildcard") << "mqtt://broker/fleet/+/x" << "+ or #";
        QTest::newRow("escaped wildcard") << "mqtt://broker/fleet%23" << "+ or #";
        QTest::newRow("port too big") << "mqtt://broker:99999/fleet" << "mqtt://";
        QTest::newRow("port zero") << "mqtt://broker:0/fleet" << "port 0";
        QTest::newRow("query") << "mqtt://broker/fleet?qos=1" << "no ? or #";
        QTest::newRow("no host") << "mqtt:///fleet" << "no broker";
        QTest::newRow("blank") << "" << "mqtt://";
    }
    void badLinkSaysWhatIsWrongWithoutRepeatingIt() {
        QFETCH(QString, link);
        QFETCH(QString, says);
        const QString error = parseMqttTarget(link).error;
        QVERIFY2(error.contains(says), qPrintable(error));
        QVERIFY(!error.contains("s3cret"));
    }

    void passwordIsTheFirstLineOfItsFile_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("good");
        QTest::newRow("line") << QByteArray("s3cret\n") << QByteArray("s3cret") << true;
        QTest::newRow("CRLF and more") << QByteArray("s3cret\r\nnext") << QByteArray("s3cret")
                                       << true;
        QTest::newRow("no line end") << QByteArray("s3cret") << QByteArray("s3cret") << true;
        QTest::newRow("empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("longer than MQTT allows")
            << QByteArray(70000, 'x') << QByteArray() << false;
    }
    void passwordIsTheFirstLineOfItsFile() {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        QFile file(dir.filePath("password"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        file.close();
        const MqttPasswordFile read = readMqttPasswordFile(file.fileName());
        QTEST(read.error.isEmpty(), "good");
        QTEST(read.password, "password");
        const MqttPasswordFile missing = readMqttPasswordFile(dir.filePath("none"));
        QVERIFY(missing.error.contains(dir.filePath("none")));
    }
};

QTEST_GUILESS_MAIN(MqttTargetTest)
#include "MqttTargetTest.moc"
