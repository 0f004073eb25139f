// The hot key through the GlobalShortcuts portal, against a stand-in for the desktop's portal on a
// private D-Bus daemon of the test's own: the session and bind calls the program makes, the
// portal's Activated signal toggling the real main window, a portal that says no, and one that is
// not there.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "app/AppFixture.h"
#include "db/Schema.h"
#include "platform/portal/PortalHotKey.h"
#include "settings/ui/SettingsPage.h"
#include "support/Fakes.h"
#include "support/MessageLog.h"
#include "support/PrivateBus.h"

using namespace Qt::StringLiterals;
using platform::FakeHotKey;
using platform::PortalHotKey;
using State = PortalHotKey::State;
using Shortcuts = QList<std::pair<QString, QVariantMap>>;

namespace {

const QString kService = QString::fromLatin1(platform::kPortalService);
const QString kPath = QString::fromLatin1(platform::kPortalPath);
const QString kIface = QString::fromLatin1(platform::kGlobalShortcutsInterface);

QString senderElement(const QString& uniqueName) {
    QString s = uniqueName;
    s.remove(0, 1);
    return s.replace(u'.', u'_');
}

// A session object the portal makes; the program closes it when it gives its shortcut back.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit FakeSession(QStringList& closed, QString path) : closed_(closed), path_(path) {}
public Q_SLOTS:
    void Close() { closed_ << path_; }

private:
    QStringList& closed_;
    QString path_;
};

template <typename T>
T argumentAs(const QVariant& value) {
    return value.userType() == qMetaTypeId<QDBusArgument>()
               ? qdbus_cast<T>(value.value<QDBusArgument>())
               : value.value<T>();
}

// The desktop's portal as far as GlobalShortcuts goes, at its object path. Each call answers at
// once with its request path and, a moment later, with the Response the test has chosen.
class FakeGlobalShortcuts : public QDBusVirtualObject {
public:
    struct Bind {
        QString session;
        Shortcuts shortcuts;
        QString parentWindow;
        QVariantMap options;
    };

    explicit FakeGlobalShortcuts(QDBusConnection bus) : bus_(bus) {}

    // What the next calls answer.
    uint createAnswer = 0;
    uint bindAnswer = 0;
    bool keepsShortcut = true;  // the bound list holds the shortcut asked for
    QString triggerDescription = u"`"_s;
    QString bindError;  // answer BindShortcuts with this D-Bus error instead

    QList<QVariantMap> creates;
    QList<Bind> binds;
    QStringList closedSessions;
    QString lastSession;

    void activate(const QString& session, const QString& id) {
        QDBusMessage s = QDBusMessage::createSignal(kPath, kIface, u"Activated"_s);
        s << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong{1234}
          << QVariantMap{};
        bus_.send(s);
    }
    void changeTrigger(const QString& session, const QString& description) {
        QDBusMessage s = QDBusMessage::createSignal(kPath, kIface, u"ShortcutsChanged"_s);
        s << QVariant::fromValue(QDBusObjectPath(session))
          << QVariant::fromValue(Shortcuts{{QString::fromLatin1(platform::kToggleShortcutId),
                                            {{u"trigger_description"_s, description}}}});
        bus_.send(s);
    }
    void closeSession(const QString& session) {
        bus_.send(
            QDBusMessage::createSignal(session, u"org.freedesktop.portal.Session"_s, u"Closed"_s)
            << QVariantMap{});
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        const QList<QVariant> args = m.arguments();
        if (m.interface() == u"org.freedesktop.DBus.Properties"_s && m.member() == u"Get"_s) {
            if (args.value(0).toString() == kIface && args.value(1).toString() == u"version"_s)
                bus_.send(m.createReply(QVariant::fromValue(QDBusVariant(uint{1}))));
            else
                bus_.send(m.createErrorReply(QDBusError::UnknownProperty, u"no such"_s));
            return true;
        }
        if (m.interface() != kIface) return false;
        if (m.member() == u"CreateSession"_s && args.size() == 1) {
            const auto options = argumentAs<QVariantMap>(args.at(0));
            creates << options;
            const QString session = kPath + u"/session/"_s + senderElement(m.service()) + u'/' +
                                    options.value(u"session_handle_token"_s).toString();
            auto* object = new FakeSession(closedSessions, session);
            sessions_.emplace_back(object);
            bus_.registerObject(session, object, QDBusConnection::ExportAllSlots);
            lastSession = session;
            const QString request = requestPath(m, options);
            bus_.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respondLater(request, createAnswer, {{u"session_handle"_s, session}});
            return true;
        }
        if (m.member() == u"BindShortcuts"_s && args.size() == 4) {
            const auto shortcuts = argumentAs<Shortcuts>(args.at(1));
            const auto options = argumentAs<QVariantMap>(args.at(3));
            binds << Bind{args.at(0).value<QDBusObjectPath>().path(), shortcuts,
                          args.at(2).toString(), options};
            if (!bindError.isEmpty()) {
                bus_.send(m.createErrorReply(bindError, u"not for you"_s));
                return true;
            }
            Shortcuts bound;
            if (keepsShortcut)
                for (const auto& sc : shortcuts)
                    bound.push_back({sc.first,
                                     {{u"description"_s, sc.second.value(u"description"_s)},
                                      {u"trigger_description"_s, triggerDescription}}});
            const QString request = requestPath(m, options);
            bus_.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respondLater(request, bindAnswer, {{u"shortcuts"_s, QVariant::fromValue(bound)}});
            return true;
        }
        return false;
    }

private:
    QString requestPath(const QDBusMessage& m, const QVariantMap& options) const {
        return kPath + u"/request/"_s + senderElement(m.service()) + u'/' +
               options.value(u"handle_token"_s).toString();
    }
    void respondLater(const QString& request, uint response, const QVariantMap& results) {
        QTimer::singleShot(0, this, [this, request, response, results] {
            QDBusMessage s = QDBusMessage::createSignal(
                request, QString::fromLatin1(platform::kPortalRequestInterface), u"Response"_s);
            s << response << results;
            bus_.send(s);
        });
    }

    QDBusConnection bus_;
    std::vector<std::unique_ptr<FakeSession>> sessions_;
};

// Another portal interface, on a portal that has no GlobalShortcuts (Debian 12's GNOME).
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public Q_SLOTS:
    QVariant Read(const QString&, const QString&) { return {}; }
};

}  // namespace

class TestPortalHotKey : public QObject {
    Q_OBJECT
private:
    testsupport::PrivateBus bus_;
    std::unique_ptr<FakeGlobalShortcuts> portal_;
    FakeSettingsPortal settingsPortal_;

    QDBusConnection service() { return QDBusConnection(u"service"_s); }
    QDBusConnection client() { return QDBusConnection(u"client"_s); }

    struct Held {
        std::unique_ptr<PortalHotKey> hotKey;
        FakeHotKey* grab;
    };
    Held makeHotKey() {
        auto grab = std::make_unique<FakeHotKey>();
        FakeHotKey* raw = grab.get();
        return {std::make_unique<PortalHotKey>(std::move(grab), client()), raw};
    }
    // The real main window over a fresh database (no first-run hint), shown and active, with the
    // portal's hot key.
    std::pair<PortalHotKey*, FakeHotKey*> startWindow(testsupport::AppFixture& app) {
        auto grab = std::make_unique<FakeHotKey>();
        FakeHotKey* front = grab.get();
        auto portalKey = std::make_unique<PortalHotKey>(std::move(grab), client());
        PortalHotKey* hotKey = portalKey.get();
        app.services.hotKey = std::move(portalKey);
        if (db::createFromTemplate(app.dbPath) != db::TemplateResult::Created || !app.start())
            qFatal("the main window did not start");
        app.window->show();
        if (!QTest::qWaitForWindowActive(app.window.get())) qFatal("the window is not active");
        return {hotKey, front};
    }
    void settles(PortalHotKey& hotKey, State state) {
        QTRY_COMPARE_WITH_TIMEOUT(hotKey.state(), state, 60000);
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void triggersAreWrittenAsThePortalWritesThem_data();
    void triggersAreWrittenAsThePortalWritesThem();
    void oneSessionAndOneShortcutWithTheChosenKey();
    void anotherKeyIsAskedForInASessionOfItsOwn();
    void activatedTogglesTheWindowAsTheKeyDoes();
    void aPortalThatRefusesLeavesTheGrabAndSaysSo_data();
    void aPortalThatRefusesLeavesTheGrabAndSaysSo();
    void aMissingPortalLeavesTheGrabAndSaysSo_data();
    void aMissingPortalLeavesTheGrabAndSaysSo();
    void aKeyTheUserGivesLaterInTheDesktopsSettingsIsTaken();
    void aDesktopWhosePortalBindsNothingIsNotAsked_data();
    void aDesktopWhosePortalBindsNothingIsNotAsked();
    void theDesktopsOwnChangesAreFollowed();
};

void TestPortalHotKey::initTestCase() {
    qDBusRegisterMetaType<std::pair<QString, QVariantMap>>();
    qDBusRegisterMetaType<Shortcuts>();
    if (!testsupport::PrivateBus::installed()) QSKIP("dbus-daemon is not installed");
    const QString address = bus_.start();
    QVERIFY(!address.isEmpty());
    QVERIFY(QDBusConnection::connectToBus(address, u"service"_s).isConnected());
    QVERIFY(QDBusConnection::connectToBus(address, u"client"_s).isConnected());
}

void TestPortalHotKey::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

void TestPortalHotKey::init() {
    // A fresh portal for each case, on the well-known name.
    QDBusConnection bus = service();
    bus.unregisterObject(kPath);
    bus.unregisterService(kService);
    portal_ = std::make_unique<FakeGlobalShortcuts>(bus);
    QVERIFY(bus.registerVirtualObject(kPath, portal_.get()));
    QVERIFY(bus.registerService(kService));
}

void TestPortalHotKey::triggersAreWrittenAsThePortalWritesThem_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("~") << 0 << 192 << u"grave"_s;
    QTest::newRow("Ctrl+Q") << 1 << int('Q') << u"CTRL+q"_s;
    QTest::newRow("Alt+1") << 4 << int('1') << u"ALT+1"_s;
    QTest::newRow("Ctrl+Shift+A") << 3 << int('A') << u"CTRL+SHIFT+a"_s;
    QTest::newRow("F2") << 0 << 0x71 << u"F2"_s;
    QTest::newRow("F12") << 0 << 0x7B << u"F12"_s;
    QTest::newRow("Ctrl+Space") << 1 << 0x20 << u"CTRL+space"_s;
    QTest::newRow("a key without a name") << 1 << 0x2E << QString();
}

void TestPortalHotKey::triggersAreWrittenAsThePortalWritesThem() {
    QFETCH(int, modifiers);
    QFETCH(int, key);
    QFETCH(QString, trigger);
    QCOMPARE(platform::PortalTrigger(modifiers, key), trigger);
}

void TestPortalHotKey::oneSessionAndOneShortcutWithTheChosenKey() {
    Held h = makeHotKey();
    QSignalSpy reach(h.hotKey.get(), &platform::HotKeyService::reachChanged);
    QVERIFY(h.hotKey->registerHotKey(0, 192));
    QVERIFY(h.hotKey->registerHotKey(1, 'Q'));  // chosen with 保存热键 in an earlier run
    // Nothing is asked inside the call.
    QCOMPARE(portal_->creates.size(), 0);
    settles(*h.hotKey, State::Bound);
    QCOMPARE(h.hotKey->portalVersion(), 1u);

    QCOMPARE(portal_->creates.size(), 1);
    const QVariantMap create = portal_->creates.first();
    QVERIFY(!create.value(u"handle_token"_s).toString().isEmpty());
    // The same session name at every start: a desktop that knows no id for a program started
    // from the host keys what the user chose on it.
    QCOMPARE(create.value(u"session_handle_token"_s).toString(), u"lanzhou"_s);
    QCOMPARE(portal_->binds.size(), 1);
    const FakeGlobalShortcuts::Bind bind = portal_->binds.first();
    QCOMPARE(bind.session, portal_->lastSession);
    QCOMPARE(bind.parentWindow, QString());
    QVERIFY(!bind.options.value(u"handle_token"_s).toString().isEmpty());
    QVERIFY(bind.options.value(u"handle_token"_s) != create.value(u"handle_token"_s));
    QCOMPARE(bind.shortcuts.size(), 1);
    QCOMPARE(bind.shortcuts.first().first, u"toggle-window"_s);
    const QVariantMap shortcut = bind.shortcuts.first().second;
    QCOMPARE(shortcut.value(u"description"_s).toString(), u"显示或隐藏澜舟"_s);
    // The key chosen, not the default beside it.
    QCOMPARE(shortcut.value(u"preferred_trigger"_s).toString(), u"CTRL+q"_s);

    QCOMPARE(h.hotKey->desktopTrigger(), u"`"_s);
    QCOMPARE(h.hotKey->frontOnlyReason(), QString());
    QVERIFY(h.hotKey->unavailableReason().isEmpty());
    QVERIFY(!reach.isEmpty());
    // The grab stays: in front of a 澜舟 window the key works as it did.
    QCOMPARE(h.grab->held, (std::vector<FakeHotKey::Registration>{{0, 192}, {1, 'Q'}}));
}

void TestPortalHotKey::anotherKeyIsAskedForInASessionOfItsOwn() {
    Held h = makeHotKey();
    QVERIFY(h.hotKey->registerHotKey(0, 192));
    settles(*h.hotKey, State::Bound);
    const QString first = portal_->lastSession;

    // 保存热键: the new key taken, the old one given back; asked for once.
    QVERIFY(h.hotKey->registerHotKey(4, 'A'));
    QVERIFY(h.hotKey->registerHotKey(1, 'Q'));
    h.hotKey->unregisterHotKey(4, 'A');
    QTRY_COMPARE_WITH_TIMEOUT(portal_->binds.size(), 2, 60000);
    settles(*h.hotKey, State::Bound);
    QCOMPARE(portal_->closedSessions, QStringList{first});
    QVERIFY(portal_->lastSession != first);
    QCOMPARE(portal_->binds.last().session, portal_->lastSession);
    QCOMPARE(portal_->binds.last().shortcuts.first().second.value(u"preferred_trigger"_s),
             QVariant(u"CTRL+q"_s));
    QCOMPARE(h.hotKey->askedTrigger(), u"CTRL+q"_s);

    // Every key given back: the desktop's shortcut goes too.
    h.hotKey->unregisterHotKey(1, 'Q');
    h.hotKey->unregisterHotKey(0, 192);
    settles(*h.hotKey, State::Idle);
    QTRY_COMPARE_WITH_TIMEOUT(portal_->closedSessions.size(), 2, 60000);
    QCOMPARE(portal_->closedSessions.last(), portal_->lastSession);
    QVERIFY(h.grab->held.empty());
}

void TestPortalHotKey::activatedTogglesTheWindowAsTheKeyDoes() {
    testsupport::MessageLog log;
    testsupport::AppFixture app;
    auto [hotKey, front] = startWindow(app);
    app::MainWindow& w = *app.window;
    settles(*hotKey, State::Bound);
    QCOMPARE(portal_->binds.first().shortcuts.first().second.value(u"preferred_trigger"_s),
             QVariant(u"grave"_s));
    const QString session = portal_->lastSession;
    // The settings page names the key the desktop delivers.
    auto* note = testsupport::unitOf<QLabel>(w, u"标签热键说明");
    QCOMPARE(note->text(), u"桌面快捷键“`”显示或隐藏软件窗口！"_s);

    portal_->activate(session, u"toggle-window"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 60000);
    portal_->activate(session, u"toggle-window"_s);
    QTRY_VERIFY_WITH_TIMEOUT(w.isVisible(), 60000);
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // Another shortcut's or another session's activation is not ours. Ours comes after them
    // from the same sender: once it has arrived, so have they.
    QSignalSpy delivered(hotKey, &platform::HotKeyService::activated);
    portal_->activate(session, u"something-else"_s);
    portal_->activate(kPath + u"/session/other/x"_s, u"toggle-window"_s);
    portal_->activate(session, u"toggle-window"_s);
    QVERIFY(delivered.wait(60000));
    QCOMPARE(delivered.size(), 1);
    QVERIFY(!w.isVisible());
    // The grab's key, in front of a 澜舟 window, still works beside it.
    front->press();
    QVERIFY(w.isVisible());
    QVERIFY(log.shown().isEmpty());
}

void TestPortalHotKey::aPortalThatRefusesLeavesTheGrabAndSaysSo_data() {
    QTest::addColumn<uint>("createAnswer");
    QTest::addColumn<uint>("bindAnswer");
    QTest::addColumn<bool>("keepsShortcut");
    QTest::addColumn<QString>("bindError");
    QTest::newRow("the user says no") << 0u << 1u << true << QString();
    QTest::newRow("the desktop says no") << 0u << 2u << true << QString();
    QTest::newRow("bound without the shortcut") << 0u << 0u << false << QString();
    QTest::newRow("no session") << 2u << 0u << true << QString();
    QTest::newRow("not allowed") << 0u << 0u << true
                                 << u"org.freedesktop.DBus.Error.AccessDenied"_s;
}

void TestPortalHotKey::aPortalThatRefusesLeavesTheGrabAndSaysSo() {
    QFETCH(uint, createAnswer);
    QFETCH(uint, bindAnswer);
    QFETCH(bool, keepsShortcut);
    QFETCH(QString, bindError);
    portal_->createAnswer = createAnswer;
    portal_->bindAnswer = bindAnswer;
    portal_->keepsShortcut = keepsShortcut;
    portal_->bindError = bindError;

    testsupport::MessageLog log;
    testsupport::AppFixture app;
    auto [hotKey, front] = startWindow(app);
    app::MainWindow& w = *app.window;
    settles(*hotKey, State::Refused);
    QCOMPARE(hotKey->desktopTrigger(), QString());

    // The grab is the way, and the page says where it reaches and how to do better.
    QCOMPARE(front->held, (std::vector<FakeHotKey::Registration>{{0, 192}}));
    const QString why = hotKey->frontOnlyReason();
    QVERIFY2(why.contains(u"快捷键只在澜舟的窗口位于最前面时有效"_s), qPrintable(why));
    QVERIFY2(why.contains(u" --toggle"_s), qPrintable(why));
    QVERIFY2(why.contains(u"GNOME"_s) && why.contains(u"KDE"_s), qPrintable(why));
    auto* note = testsupport::unitOf<QLabel>(w, u"标签热键说明");
    QVERIFY2(note->text().startsWith(u"快捷键仅当澜舟窗口在最前时有效"_s),
             qPrintable(note->text()));
    QCOMPARE(note->toolTip(), why);
    Q_EMIT note->linkActivated(u"#"_s);
    QCOMPARE(log.texts(), QStringList{why});
    // Not asked again in this run, even for another key (the asking would begin on the next
    // turn of the event loop).
    QVERIFY(hotKey->registerHotKey(1, 'Q'));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(hotKey->state(), State::Refused);
    QCOMPARE(hotKey->askedTrigger(), u"grave"_s);

    front->press();
    QVERIFY(!w.isVisible());
}

void TestPortalHotKey::aMissingPortalLeavesTheGrabAndSaysSo_data() {
    QTest::addColumn<bool>("otherPortal");
    QTest::newRow("no portal at all") << false;
    QTest::newRow("a portal without GlobalShortcuts") << true;
}

void TestPortalHotKey::aMissingPortalLeavesTheGrabAndSaysSo() {
    QFETCH(bool, otherPortal);
    QDBusConnection bus = service();
    bus.unregisterObject(kPath);
    if (otherPortal) {
        QVERIFY(bus.registerObject(kPath, &settingsPortal_, QDBusConnection::ExportAllSlots));
    } else {
        QVERIFY(bus.unregisterService(kService));
    }
    Held h = makeHotKey();
    QVERIFY(h.hotKey->registerHotKey(0, 192));
    settles(*h.hotKey, State::Absent);
    QVERIFY(portal_->creates.isEmpty());
    QCOMPARE(h.grab->held, (std::vector<FakeHotKey::Registration>{{0, 192}}));
    QVERIFY(h.hotKey->unavailableReason().isEmpty());
    const QString why = h.hotKey->frontOnlyReason();
    QVERIFY2(why.startsWith(u"这个桌面（Wayland）没有提供全局快捷键"_s), qPrintable(why));
    QVERIFY2(why.contains(u" --toggle"_s), qPrintable(why));
    bus.unregisterObject(kPath);
}

void TestPortalHotKey::aKeyTheUserGivesLaterInTheDesktopsSettingsIsTaken() {
    // Some desktops bind nothing at first and leave the shortcut to their own settings.
    portal_->keepsShortcut = false;
    Held h = makeHotKey();
    QVERIFY(h.hotKey->registerHotKey(0, 192));
    settles(*h.hotKey, State::Refused);
    QVERIFY(portal_->closedSessions.isEmpty());
    portal_->changeTrigger(portal_->lastSession, u"Ctrl+`"_s);
    settles(*h.hotKey, State::Bound);
    QCOMPARE(h.hotKey->desktopTrigger(), u"Ctrl+`"_s);
    QSignalSpy delivered(h.hotKey.get(), &platform::HotKeyService::activated);
    portal_->activate(portal_->lastSession, u"toggle-window"_s);
    QVERIFY(delivered.wait(60000));
}

void TestPortalHotKey::aDesktopWhosePortalBindsNothingIsNotAsked_data() {
    QTest::addColumn<QString>("plasma");
    QTest::addColumn<bool>("unusable");
    QTest::newRow("Plasma 5") << u"5"_s << true;
    QTest::newRow("Plasma 6") << u"6"_s << false;
    QTest::newRow("not KDE") << QString() << false;
}

void TestPortalHotKey::aDesktopWhosePortalBindsNothingIsNotAsked() {
    QFETCH(QString, plasma);
    QFETCH(bool, unusable);
    QProcessEnvironment environment;
    if (!plasma.isEmpty()) environment.insert(u"KDE_SESSION_VERSION"_s, plasma);
    const QString why = platform::KnownUnusablePortal(environment);
    QCOMPARE(!why.isEmpty(), unusable);
    if (!unusable) return;
    // Plasma 5's backend would open System Settings at every start and bind nothing.
    auto grab = std::make_unique<FakeHotKey>();
    FakeHotKey* front = grab.get();
    PortalHotKey hotKey(std::move(grab), client(), why);
    QVERIFY(hotKey.registerHotKey(0, 192));
    QCOMPARE(hotKey.state(), State::Absent);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(hotKey.askedTrigger(), QString());
    QCOMPARE(front->held, (std::vector<FakeHotKey::Registration>{{0, 192}}));
    QVERIFY(hotKey.frontOnlyReason().startsWith(why));
    QVERIFY(hotKey.frontOnlyReason().contains(u" --toggle"_s));
}

void TestPortalHotKey::theDesktopsOwnChangesAreFollowed() {
    Held h = makeHotKey();
    QVERIFY(h.hotKey->registerHotKey(0, 192));
    settles(*h.hotKey, State::Bound);
    QSignalSpy reach(h.hotKey.get(), &platform::HotKeyService::reachChanged);

    // The user gives the shortcut another key in the desktop's settings.
    portal_->changeTrigger(portal_->lastSession, u"Meta+Z"_s);
    QVERIFY(reach.wait(60000));
    QCOMPARE(h.hotKey->desktopTrigger(), u"Meta+Z"_s);
    // ... or takes its key away: the grab in front is all there is then.
    portal_->changeTrigger(portal_->lastSession, QString());
    QVERIFY(reach.wait(60000));
    QVERIFY(h.hotKey->frontOnlyReason().contains(u"还没有为它设置按键"_s));

    // The desktop ends the session.
    portal_->closeSession(portal_->lastSession);
    settles(*h.hotKey, State::Refused);
    QVERIFY(!h.hotKey->frontOnlyReason().isEmpty());
}

QTEST_MAIN(TestPortalHotKey)
#include "test_portal_hotkey.moc"
