// The database layer on real files: the template, opening, bound values, record-set walks.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/Database.h"
#include "db/Schema.h"

// Runs the database layer against real SQLite files in temporary folders that vanish with the test
// that made them. The usual path is to create a file from the template, open it, change it through
// ExecuteSql and compare what record sets read back. No state passes between tests, so each can
// run alone. A test that opens a database declares its folder first, so that the connection is
// destroyed before the folder is removed.
class DatabaseTest : public QObject {
    Q_OBJECT

    static bool openFresh(const QTemporaryDir& dir, db::Database& db) {
        const QString path = dir.filePath(QStringLiteral("x.db"));
        // Anything but Created stops here without opening, so a second call on the same folder
        // returns false.
        return db::createFromTemplate(path) == db::TemplateResult::Created && db.OpenDatabase(path);
    }

    QStringList columns(db::Database& db, const QString& table) {
        QStringList out;
        for (db::RecordSet rs =
                 db.OpenRecordSet(QStringLiteral("select name from pragma_table_info(?)"), {table});
             !rs.IsEof(); rs.MoveNext())
            out << rs.ReadText(QStringLiteral("name"));
        return out;
    }

private Q_SLOTS:
    void theTemplateHoldsTheSchemaAndTheTwoSettingsRows() {
        QTemporaryDir dir;
        // A name outside ASCII also checks that the path survives both the creation and the
        // opening.
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        // Listed before the file is opened: a WAL connection may put its -wal and -shm files
        // beside it, and hidden files are included so that a leftover from the creation would
        // show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("岚铺数据库.db")});
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        // These lists are compared whole, so a column added, renamed or moved in the template has
        // to change here too.
        QCOMPARE(columns(db, QStringLiteral("设置")),
                 QStringList({"ID", "是否选择商品名称", "是否提醒", "是否声音", "网店名称",
                              "窗口横坐标", "窗口竖坐标", "铃声路径", "是否最前", "自动隐藏",
                              "闹铃信息框", "功能键", "主热键", "拼音智能匹配", "波浪键热键"}));
        QCOMPARE(columns(db, QStringLiteral("显示时间")),
                 QStringList({"ID", "是否启动", "当前横向位置", "当前竖向位置", "随意移动",
                              "背景时间", "背景其他", "颜色时间", "颜色其他", "字体时间",
                              "字体其他", "效果时间", "效果其他", "加粗时间", "加粗其他",
                              "大小时间", "大小其他", "时间服务器"}));
        QCOMPARE(columns(db, QStringLiteral("找链接")),
                 QStringList({"ID", "商品名称", "拼音", "商品网址", "是否修改"}));
        QCOMPARE(columns(db, QStringLiteral("找链接历史")),
                 QStringList({"ID", "商品名称", "商品网址"}));
        QCOMPARE(columns(db, QStringLiteral("闹钟")),
                 QStringList(
                     {"ID", "提醒类型", "提醒内容", "提醒日期", "提醒时间", "每月时间", "已告知"}));

        db::RecordSet s = db.OpenRecordSet(QStringLiteral("select * from 设置"));
        QCOMPARE(s.rowCount(), 1);
        QCOMPARE(s.ReadInt(QStringLiteral("ID")), 1);
        // An empty and a null QString compare equal, so either NULL or an empty text passes here.
        QCOMPARE(s.ReadText(QStringLiteral("网店名称")), QString());
        QVERIFY(s.ReadColumn(QStringLiteral("网店名称")).toString().isEmpty());
        QCOMPARE(s.ReadText(QStringLiteral("窗口横坐标")), QStringLiteral("220"));
        QCOMPARE(s.ReadText(QStringLiteral("窗口竖坐标")), QStringLiteral("223"));
        db::RecordSet c = db.OpenRecordSet(QStringLiteral("select * from 显示时间"));
        // A new record set already stands on its first row, so no move is needed before reading.
        QCOMPARE(c.ReadInt(QStringLiteral("ID")), 3);
        QCOMPARE(c.ReadInt(QStringLiteral("当前横向位置")), 300);
        QCOMPARE(c.ReadText(QStringLiteral("字体时间")), QStringLiteral("华文中宋"));
        QCOMPARE(c.ReadText(QStringLiteral("背景时间")), QStringLiteral("6447714"));
        QCOMPARE(db.OpenRecordSet(QStringLiteral("PRAGMA journal_mode"))
                     .ReadText(QStringLiteral("journal_mode")),
                 QStringLiteral("wal"));
        // Looks the object up by name alone, whatever its kind.
        QVERIFY(db.OpenRecordSet(
                      QStringLiteral("select * from sqlite_master where name='找链接_商品网址'"))
                    .rowCount() == 1);
    }

    void anExistingFileIsNeverReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mine");
        // Closing flushes the bytes to disk and lets the same QFile be opened again for reading.
        f.close();
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::AlreadyThere);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("mine"));
    }

    void valuesAreBoundNeverPasted() {
        QTemporaryDir dir;
        db::Database db;
        QVERIFY(openFresh(dir, db));
        // Pasted into the insert, this would close the literal and run the delete. It also carries
        // a double quote, both LIKE wildcards, a character outside the BMP and enough length to
        // show any truncation.
        const QString hostile =
            QStringLiteral("a'); delete from 设置; --\"%_😀") + QString(10000, u'长');
        QVERIFY(
            db.ExecuteSql(QStringLiteral("insert into 找链接 (商品名称, 商品网址) values (?, ?)"),
                          {hostile, hostile}));
        // The settings row is still there, so the delete stayed plain text.
        QCOMPARE(db.OpenRecordSet(QStringLiteral("select * from 设置")).rowCount(), 1);
        db::RecordSet rs =
            db.OpenRecordSet(QStringLiteral("select * from 找链接 where 商品名称=?"), {hostile});
        QCOMPARE(rs.ReadText(QStringLiteral("商品网址")), hostile);
        // A count gives one row even when nothing matches, so column 0 holds 0.
        QCOMPARE(db.OpenRecordSet(QStringLiteral("select count(ID) from 找链接 where 商品网址=?"),
                                  {QStringLiteral("http://not/stored")})
                     .ReadColumn(0)
                     .toLongLong(),
                 0);
        QVERIFY(db.ExecuteSql(QStringLiteral("delete from 找链接")));
        QVERIFY(db.ExecuteSql(
            QStringLiteral("delete from 找链接")));  // empty table: fine, nothing changes
        // Bad SQL is reported through the return value here, and through ok() for a record set.
        QVERIFY(!db.ExecuteSql(QStringLiteral("this is not sql")));
        QVERIFY(!db.OpenRecordSet(QStringLiteral("select * from 没有这个表")).ok());
    }

    void recordSetsWalkBothWays() {
        QTemporaryDir dir;
        db::Database db;
        QVERIFY(openFresh(dir, db));
        for (const char* n : {"一", "二", "三"})
            db.ExecuteSql(QStringLiteral("insert into 找链接历史 (商品名称) values (?)"),
                          {QString::fromUtf8(n)});
        QStringList forward, backward;
        // There is no order by, so the lists below expect the rows in the order they were
        // inserted.
        db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select * from 找链接历史"));
        for (; !rs.IsEof(); rs.MoveNext()) forward << rs.ReadText(QStringLiteral("商品名称"));
        // The forward loop ended past the last row; MoveLast steps back onto it, and MovePrevious
        // from the first row reaches the beginning.
        for (rs.MoveLast(); !rs.IsBof(); rs.MovePrevious())
            backward << rs.ReadText(QStringLiteral("商品名称"));
        QCOMPARE(forward, QStringList({"一", "二", "三"}));
        QCOMPARE(backward, QStringList({"三", "二", "一"}));
        QCOMPARE(rs.ReadText(QStringLiteral("商品网址")), QString());  // before the start: nothing

        db::RecordSet empty = db.OpenRecordSet(QStringLiteral("select * from 闹钟"));
        QVERIFY(empty.IsEof());
        // With no rows MoveLast has nowhere to land, so a backward loop like the one above would
        // run zero times.
        empty.MoveLast();
        QVERIFY(empty.IsBof());
    }

    void numbersInTextReadAsTheirLeadingDigits_data() {
        QTest::addColumn<QString>("text");
        // QFETCH needs the exact column type, hence the qint64 casts in the rows.
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "223" << qint64(223);
        QTest::newRow("unit") << "37px" << qint64(37);
        QTest::newRow("none") << "left" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("negative") << "-12" << qint64(-12);
        QTest::newRow("blank first") << "  8" << qint64(8);
        QTest::newRow("decimal truncates") << "3.9" << qint64(3);
    }
    // Leading blanks are skipped, a minus sign counts, and reading stops at the first other
    // character: "37px" gives 37, "3.9" gives 3, and text with no leading digits gives 0.
    void numbersInTextReadAsTheirLeadingDigits() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(db::leadingNumber(text), value);
    }
};

QTEST_GUILESS_MAIN(DatabaseTest)
#include "test_database.moc"
