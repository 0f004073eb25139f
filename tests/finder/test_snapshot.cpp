// The in-memory copy of the catalogue built from catalogues that products added by hand make:
// no keys at all, and names or links empty. The sanitizer build runs this too.
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sqlite.h"
#include "finder/CatalogueSearch.h"
#include "finder/SearchSnapshot.h"

// Tests the finder's copy of the catalogue on real database files made from the template. One test
// loads the copy directly from rows whose columns are null or empty, then compares a search with
// the plain SQL search. The other drives a CatalogueSearch while a second connection writes, and
// reads fromSnapshot to tell whether the copy gave the answer. Loading goes on while the event
// loop turns, so that test polls indexReady before it expects the copy to be used.
class TestSnapshot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsFromCataloguesWithoutKeysOrNames_data() {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QVariant>("link");
        QTest::newRow("added by hand: no key") << QVariant(QStringLiteral("手填")) << QVariant()
                                               << QVariant(QStringLiteral("http://a/1"));
        QTest::newRow("empty keys") << QVariant(QStringLiteral("手填")) << QVariant(QString(""))
                                    << QVariant(QStringLiteral("http://a/1"));
        // QVariant() holds no value at all, while QString("") in the next row is a text of length
        // zero. toString() turns both into an empty string, which is what the copy must give back
        // for each.
        QTest::newRow("nothing at all") << QVariant() << QVariant() << QVariant();
        QTest::newRow("empty texts")
            << QVariant(QString("")) << QVariant(QString("")) << QVariant(QString(""));
    }
    void buildsFromCataloguesWithoutKeysOrNames() {
        QFETCH(QVariant, name);
        QFETCH(QVariant, key);
        QFETCH(QVariant, link);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        for (int i = 0; i < 3; ++i)
            QVERIFY(db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {name, key, link}));

        const std::atomic<bool> cancel{false};
        const auto snapshot = finder::CatalogueSnapshot::load(db.handle(), cancel);
        QVERIFY(snapshot);
        // Rows without any text count like others: the three inserts must give rows 0 to 2, though
        // nothing tells them apart.
        QCOMPARE(snapshot->size(), 3u);
        for (uint32_t r = 0; r < 3; ++r) {
            QCOMPARE(snapshot->name(r), name.toString());
            QCOMPARE(snapshot->key(r), key.toString());
            QCOMPARE(snapshot->link(r), link.toString());
        }
        // And it answers like SQLite does.
        finder::CatalogueSearch search(path, db);
        // An empty name offers nothing to look for, so any letter will do; otherwise the query is
        // the first character of 手填. The expected count comes from SQL over the same rows.
        const QString query =
            name.toString().isEmpty() ? QStringLiteral("x") : QStringLiteral("手");
        QCOMPARE(search.RunSearch(query).size(),
                 static_cast<int>(finder::searchWithSql(db, query).size()));
    }

    // Only a change of the catalogue throws the copy away: a write to the settings through
    // another connection (the import's shop name, the clock window's place) keeps the fast path.
    void onlyCatalogueChangesRebuildTheCopy() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        db::Database finderConnection, other;
        QVERIFY(finderConnection.OpenDatabase(path) && other.OpenDatabase(path));
        const QString insert =
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)");
        QVERIFY(other.ExecuteSql(
            insert, {QStringLiteral("红茶"), QStringLiteral("hc"), QStringLiteral("http://t/1")}));
        finder::CatalogueSearch search(path, finderConnection);
        search.setSmartPinyin(false);  // the stored keys alone, so each change shows in the count
        search.startLoading();
        QTRY_VERIFY(search.indexReady());

        QVERIFY(other.ExecuteSql(QStringLiteral("update 设置 set 网店名称='myshop'")));
        QVERIFY(other.ExecuteSql(QStringLiteral("update 显示时间 set 当前横向位置=12")));
        // Both updates above were committed by the other connection, yet the copy must still
        // answer.
        QVERIFY(search.RunSearch(QStringLiteral("hc")).fromSnapshot());
        QVERIFY(search.indexReady());

        QVERIFY(other.ExecuteSql(
            insert, {QStringLiteral("花茶"), QStringLiteral("hc"), QStringLiteral("http://t/2")}));
        // The first search after the insert must already find both teas, though the copy knows
        // only one of them.
        const finder::SearchResult changed = search.RunSearch(QStringLiteral("hc"));
        QVERIFY(!changed.fromSnapshot());
        QCOMPARE(changed.size(), 2);
        // startLoading is not called again: the copy has to become ready anew without it.
        QTRY_VERIFY(search.indexReady());
        QCOMPARE(search.RunSearch(QStringLiteral("hc")).size(), 2);
        // After the update only the second tea still has the key hc, and after the delete none
        // has, hence the 0 at the end.
        for (const QString& change : {QStringLiteral("update 找链接 set 拼音='x' where ID=1"),
                                      QStringLiteral("delete from 找链接 where ID=2")}) {
            QVERIFY(other.ExecuteSql(change));
            QVERIFY(!search.RunSearch(QStringLiteral("hc")).fromSnapshot());
            QTRY_VERIFY(search.indexReady());
        }
        QCOMPARE(search.RunSearch(QStringLiteral("hc")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSnapshot)
#include "test_snapshot.moc"
