// The typed settings rows over real database files: template values, stored values read back,
// how numbers and flags kept as text are read, and writes that fail are never taken as saved.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Settings.h"

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;
    db::Database db_;

private Q_SLOTS:
    void init() {
        static int n = 0;
        path_ = dir_.filePath(QStringLiteral("%1.db").arg(++n));
        QCOMPARE(db::createFromTemplate(path_), db::TemplateResult::Created);
        QVERIFY(db_.OpenDatabase(path_));
    }
    void cleanup() { db_.CloseDatabase(); }

    void aNewDatabaseHoldsTheTemplateValues() {
        db::GeneralSettings general(db_);
        db::ClockSettings clock(db_);
        QVERIFY(general.load());
        QVERIFY(clock.load());
        QVERIFY(general.copyProductName() && general.chime() && general.chimeSound() &&
                general.alwaysOnTop() && general.autoHide() && general.alarmMessageBox());
        QCOMPARE(general.windowLeft(), QStringLiteral("220"));
        QCOMPARE(general.windowTop(), QStringLiteral("223"));
        QCOMPARE(general.shopName(), QString());
        QCOMPARE(general.ringFilePath(), QString());
        QCOMPARE(general.savedHotKey(), std::optional<db::HotKey>(db::HotKey{}));
        QVERIFY(!clock.startWithProgram());
        QCOMPARE(clock.position(), QPoint(300, 0));
        QVERIFY(clock.draggable());
        const db::ClockSettings::Look look = clock.look();
        QCOMPARE(look.timeBackground, 0x626262u);
        QCOMPARE(look.otherBackground, 0xC0C0C0u);
        QCOMPARE(look.timeColour, 0xECECECu);
        QCOMPARE(look.otherColour, 0xFF6262u);
        QCOMPARE(look.timeFont, QStringLiteral("华文中宋"));
        QCOMPARE(look.otherFont, QStringLiteral("新宋体"));
        QCOMPARE(look.timeEffect, 3);
        QCOMPARE(look.otherEffect, 0);
        QVERIFY(look.timeBold && !look.otherBold);
        QCOMPARE(look.timeSize, 24);
        QCOMPARE(look.otherSize, 9);

        // Before a row is read (or when it cannot be), the values are the template's too.
        db::Database none;
        QCOMPARE(db::ClockSettings(none).look(), look);
        QCOMPARE(db::GeneralSettings(none).windowLeft(), QStringLiteral("220"));
    }

    // Numbers and flags kept as text read as the program always read them.
    void storedTextsReadAsNumbersAndFlags_data() {
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<bool>("draggable");
        QTest::addColumn<bool>("timeBold");
        QTest::addColumn<int>("timeSize");
        QTest::newRow("fractions and signs")
            << QStringLiteral("当前横向位置=12.9, 当前竖向位置='-5', 大小时间='30.7'")
            << QPoint(12, -5) << true << true << 30;
        QTest::newRow("not numbers")
            << QStringLiteral("当前横向位置='左', 当前竖向位置='', 大小时间='大'") << QPoint(0, 0)
            << true << true << 0;
        QTest::newRow("真 needs to be exact") << QStringLiteral("随意移动='真 ', 加粗时间='1'")
                                              << QPoint(300, 0) << false << false << 24;
    }
    void storedTextsReadAsNumbersAndFlags() {
        QFETCH(QString, assignments);
        QFETCH(QPoint, position);
        QFETCH(bool, draggable);
        QFETCH(bool, timeBold);
        QFETCH(int, timeSize);
        QVERIFY(db_.ExecuteSql(QStringLiteral("update 显示时间 set ") + assignments));
        db::ClockSettings clock(db_);
        QVERIFY(clock.load());
        QCOMPARE(clock.position(), position);
        QCOMPARE(clock.draggable(), draggable);
        QCOMPARE(clock.look().timeBold, timeBold);
        QCOMPARE(clock.look().timeSize, timeSize);
    }

    void writesAreStoredBoundAndAnnounced() {
        db::GeneralSettings general(db_);
        QVERIFY(general.load());
        QSignalSpy changed(&general, &db::SettingsRow::changed);
        const QString shop = QStringLiteral("it's; drop table 设置;--");
        QVERIFY(general.setShopName(shop));
        QVERIFY(general.setAutoHide(false));
        QVERIFY(general.setSavedHotKey({1, 81}));
        QVERIFY(general.setWindowPosition(QStringLiteral("0"), QStringLiteral("37")));
        QCOMPARE(changed.count(), 1 + 1 + 2 + 2);
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("自动隐藏"));

        db::ClockSettings clock(db_);
        QVERIFY(clock.load());
        db::ClockSettings::Look look = clock.look();
        look.timeFont = QStringLiteral("O'Brien \"字体\"");
        look.otherBold = true;
        look.timeSize = 30;
        QVERIFY(clock.setLook(look));
        QVERIFY(clock.setDraggable(false));
        QVERIFY(clock.setPosition({-5, 12}));
        QVERIFY(clock.setStartWithProgram(true));

        // A fresh read over another connection sees it all.
        db::Database other;
        QVERIFY(other.OpenDatabase(path_));
        db::GeneralSettings again(other);
        db::ClockSettings clockAgain(other);
        QVERIFY(again.load() && clockAgain.load());
        QCOMPARE(again.shopName(), shop);
        QVERIFY(!again.autoHide());
        QCOMPARE(again.savedHotKey(), std::optional<db::HotKey>(db::HotKey{1, 81}));
        QCOMPARE(again.windowTop(), QStringLiteral("37"));
        QCOMPARE(clockAgain.look(), look);
        QVERIFY(!clockAgain.draggable());
        QCOMPARE(clockAgain.position(), QPoint(-5, 12));
        QVERIFY(clockAgain.startWithProgram());
        db::RecordSet rs = other.OpenRecordSet(
            QStringLiteral("select 随意移动, 加粗其他, 是否启动 from 显示时间"));
        QCOMPARE(rs.ReadText(QStringLiteral("随意移动")), QStringLiteral("假"));
        QCOMPARE(rs.ReadText(QStringLiteral("加粗其他")), QStringLiteral("真"));
        QCOMPARE(rs.ReadColumn(QStringLiteral("是否启动")).toLongLong(), 1);
    }

    // A write the database refuses, or one that finds no row, is not saved: the setter says so.
    // The choice holds for this run, as the user made it; the file keeps the old one.
    void aRefusedWriteIsNotSaved_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a trigger refuses it") << QStringLiteral(
            "create trigger refuse before update on 设置 begin select raise(abort, '磁盘已满'); "
            "end");
        QTest::newRow("the row is gone") << QStringLiteral("delete from 设置");
    }
    void aRefusedWriteIsNotSaved() {
        QFETCH(QString, fault);
        db::GeneralSettings general(db_);
        QVERIFY(general.load());
        QVERIFY(db_.ExecuteSql(fault));
        QVERIFY(!general.setAlwaysOnTop(false));
        QVERIFY(!general.lastError().isEmpty());
        QVERIFY(!general.alwaysOnTop());
        db::Database other;
        QVERIFY(other.OpenDatabase(path_));
        db::GeneralSettings stored(other);
        if (stored.load()) QVERIFY(stored.alwaysOnTop());
        QVERIFY(general.setAutoHide(true) == false);
        QVERIFY(general.autoHide());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
