#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QtTest>

#include "deskclock/ClockSync.h"
#include "platform/dbus/TimedateClockSetter.h"
#include "support/PrivateBus.h"

using namespace Qt::StringLiterals;
using Status = platform::ClockSetResult::Status;

namespace {

// timedated as far as SetTime goes: records each call and answers with the error it is given
// (none: success). Nothing here touches any clock.
class FakeTimedate : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.timedate1")
public:
    struct Call {
        qlonglong usec;
        bool relative;
        bool interactive;
        bool interactiveFlag;  // the message's allow-interactive-authorization header flag
    };
    QList<Call> calls;
    QString errorName, errorText;

public Q_SLOTS:
    void SetTime(qlonglong usec, bool relative, bool interactive) {
        calls.push_back(
            {usec, relative, interactive, message().isInteractiveAuthorizationAllowed()});
        if (!errorName.isEmpty()) sendErrorReply(errorName, errorText);
    }
};

}  // namespace

// The timedated clock setter on a private D-Bus daemon of its own, with a stand-in for
// timedated: the calls it makes and what each answer means for the user.
class TestTimedateSetter : public QObject {
    Q_OBJECT
private:
    testsupport::PrivateBus bus_;
    QString address_;
    FakeTimedate fake_;

    platform::ClockSetResult adjust(qint64 deltaMs) {
        auto setter =
            platform::createTimedateClockSetter([] { return QDBusConnection(u"client"_s); });
        QSignalSpy done(setter.get(), &platform::SystemClockSetter::finished);
        setter->adjustBy(deltaMs);
        if (!done.isEmpty()) qFatal("answered inside adjustBy()");
        if (!done.wait(60000)) qFatal("no answer from the clock setter");
        return done.takeFirst().at(0).value<platform::ClockSetResult>();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void errorNames_data();
    void errorNames();
    void movesTheClockRelativelyAndInteractively();
    void answersAndTheirTexts_data();
    void answersAndTheirTexts();
    void noTimedateIsUnavailable();
    void noBusIsUnavailable();
};

void TestTimedateSetter::initTestCase() {
    if (!testsupport::PrivateBus::installed()) QSKIP("dbus-daemon is not installed");
    address_ = bus_.start();
    QVERIFY(!address_.isEmpty());

    QDBusConnection service = QDBusConnection::connectToBus(address_, u"service"_s);
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(QString::fromLatin1(platform::kTimedatePath), &fake_,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QString::fromLatin1(platform::kTimedateService)));
    QVERIFY(QDBusConnection::connectToBus(address_, u"client"_s).isConnected());
}

void TestTimedateSetter::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

void TestTimedateSetter::init() {
    fake_.calls.clear();
    fake_.errorName.clear();
    fake_.errorText.clear();
}

void TestTimedateSetter::errorNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::newRow("automatic sync")
        << u"org.freedesktop.timedate1.AutomaticTimeSyncEnabled"_s << int(Status::AutomaticSync);
    QTest::newRow("access denied")
        << u"org.freedesktop.DBus.Error.AccessDenied"_s << int(Status::Refused);
    QTest::newRow("no interaction allowed")
        << u"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"_s << int(Status::Refused);
    QTest::newRow("polkit said no")
        << u"org.freedesktop.PolicyKit1.Error.NotAuthorized"_s << int(Status::Refused);
    QTest::newRow("no such service")
        << u"org.freedesktop.DBus.Error.ServiceUnknown"_s << int(Status::Unavailable);
    QTest::newRow("could not start")
        << u"org.freedesktop.DBus.Error.Spawn.ChildExited"_s << int(Status::Unavailable);
    QTest::newRow("masked unit") << u"org.freedesktop.systemd1.UnitMasked"_s
                                 << int(Status::Unavailable);
    QTest::newRow("no reply") << u"org.freedesktop.DBus.Error.NoReply"_s << int(Status::Failed);
    QTest::newRow("bad argument") << u"org.freedesktop.DBus.Error.InvalidArgs"_s
                                  << int(Status::Failed);
}

void TestTimedateSetter::errorNames() {
    QFETCH(QString, name);
    QFETCH(int, status);
    QCOMPARE(int(platform::TimedateErrorStatus(name)), status);
}

void TestTimedateSetter::movesTheClockRelativelyAndInteractively() {
    const platform::ClockSetResult r = adjust(-15650);
    QCOMPARE(int(r.status), int(Status::Done));
    QCOMPARE(fake_.calls.size(), 1);
    QCOMPARE(fake_.calls[0].usec, -15650000LL);
    QVERIFY(fake_.calls[0].relative);
    QVERIFY(fake_.calls[0].interactive);
    QVERIFY(fake_.calls[0].interactiveFlag);
}

void TestTimedateSetter::answersAndTheirTexts_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("automatic sync on")
        << u"org.freedesktop.timedate1.AutomaticTimeSyncEnabled"_s
        << u"Automatic time synchronization is enabled"_s << int(Status::AutomaticSync)
        << u"系统已开启自动同步时间，不接受手动修改，本机时间没有修改。"
           u"如要手动修改，请先在系统的日期和时间设置中关闭自动同步。"_s;
    QTest::newRow("refused") << u"org.freedesktop.DBus.Error.AccessDenied"_s
                             << u"Permission denied"_s << int(Status::Refused)
                             << u"系统没有允许修改本机时间，本机时间没有修改。"_s;
    QTest::newRow("something else")
        << u"org.freedesktop.DBus.Error.InvalidArgs"_s << u"Invalid time"_s << int(Status::Failed)
        << u"修改本机时间失败，本机时间没有修改。"_s;
}

void TestTimedateSetter::answersAndTheirTexts() {
    QFETCH(QString, error);
    QFETCH(QString, message);
    QFETCH(int, status);
    QFETCH(QString, text);
    fake_.errorName = error;
    fake_.errorText = message;
    const platform::ClockSetResult r = adjust(1000);
    QCOMPARE(int(r.status), status);
    // The system's own words are kept for the log, and never shown.
    QCOMPARE(r.detail, message);
    QCOMPARE(deskclock::ClockSetText(r), text);
    QCOMPARE(fake_.calls.size(), 1);
}

void TestTimedateSetter::noTimedateIsUnavailable() {
    QDBusConnection service(u"service"_s);
    QVERIFY(service.unregisterService(QString::fromLatin1(platform::kTimedateService)));
    const platform::ClockSetResult r = adjust(1000);
    QVERIFY(service.registerService(QString::fromLatin1(platform::kTimedateService)));
    QCOMPARE(int(r.status), int(Status::Unavailable));
    QVERIFY(deskclock::ClockSetText(r).startsWith(u"无法使用系统的时间服务"_s));
    QVERIFY(fake_.calls.isEmpty());
}

void TestTimedateSetter::noBusIsUnavailable() {
    auto setter = platform::createTimedateClockSetter(
        [] { return QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"none"_s); });
    QSignalSpy done(setter.get(), &platform::SystemClockSetter::finished);
    setter->adjustBy(1000);
    QVERIFY(done.isEmpty());
    QVERIFY(done.wait(60000));
    QCOMPARE(int(done.takeFirst().at(0).value<platform::ClockSetResult>().status),
             int(Status::Unavailable));
    QDBusConnection::disconnectFromBus(u"none"_s);
}

QTEST_GUILESS_MAIN(TestTimedateSetter)
#include "test_timedate_setter.moc"
