// The finder's views of the search: the result list shows a search's rows in one reset, and the
// batch-edit window's filter finds the rows RunSearch finds, before and after the copy is there.

#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "db/Database.h"
#include "db/Schema.h"
#include "finder/ui/ProductEditor.h"
#include "finder/ui/ProductGrid.h"
#include "finder/ui/ResultModel.h"
#include "search/CatalogueSearch.h"
#include "support/MessageLog.h"
#include "support/SearchFixtures.h"

using search::CatalogueSearch;
using search::SearchResult;
using testsupport::waitForIndex;

// Each test writes its own catalogue file, opens it, builds a CatalogueSearch on the same path and
// database, and compares what a model holds with a SearchResult from that search. Calling
// startLoading and then waitForIndex moves the search to its loaded state. One test does this up
// front, while the other also checks the state before it.
class TestSearchViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modelShowsResultInOneReset();
    void batchEditFilterUsesTheSameSearch();

private:
    // A fresh catalogue file with the given rows; returns its path.
    QString makeCatalogue(const std::vector<std::pair<QString, QVariant>>& rows) {
        // The counter is raised before use, giving c1.db, then c2.db, so catalogues in the shared
        // directory never overwrite each other.
        const QString path = dir_.filePath(QStringLiteral("c%1.db").arg(++files_));
        // An empty path signals a failed write, so callers check it before opening the database.
        return testsupport::writeCatalogue(path, rows) ? path : QString();
    }

    QTemporaryDir dir_;
    int files_ = 0;
};

void TestSearchViews::modelShowsResultInOneReset() {
    std::vector<std::pair<QString, QVariant>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({QStringLiteral("无线网卡%1").arg(i), QStringLiteral("wxwk%1").arg(i)});
    const QString path = makeCatalogue(rows);
    QVERIFY(!path.isEmpty());
    db::Database db;
    QVERIFY(db.OpenDatabase(path));
    CatalogueSearch search(path, db);
    search.startLoading();
    QVERIFY(waitForIndex(search));
    finder::ResultModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();

    // The spies are attached after the view is set up, so they count only what setResult emits.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.setResult(search.RunSearch(QStringLiteral("w")));
    QCOMPARE(resets.size(), 1);
    QCOMPARE(inserts.size(), 0);
    const SearchResult& result = model.result();
    QVERIFY(result.size() > 100);
    QCOMPARE(model.rowCount(), result.size());
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("商品名称"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("商品链接"));
    // The size check above keeps this index valid; the last row shows that the model reaches the
    // end of the result.
    const int last = result.size() - 1;
    QCOMPARE(model.index(last, 0).data().toString(), result.name(last));
    QCOMPARE(model.index(last, 1).data().toString(), result.link(last));
    QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid());
    view.grab();  // paints the visible rows
}

void TestSearchViews::batchEditFilterUsesTheSameSearch() {
    testsupport::MessageLog log;
    // The first row stores yxkt, yet the filter yhkt below must find something: 行 can be read hang
    // or xing. The second row has a null code.
    const QString path = makeCatalogue({{QStringLiteral("银行卡套"), QStringLiteral("yxkt")},
                                        {QStringLiteral("手填的网卡"), QVariant()},
                                        {QStringLiteral("一线网卡"), QStringLiteral("yxwk")}});
    QVERIFY(!path.isEmpty());
    db::Database db;
    QVERIFY(db.OpenDatabase(path));
    CatalogueSearch search(path, db);
    // The unloaded pass must come first, because both passes share one search and nothing here
    // unloads it.
    for (const bool loaded : {false, true}) {
        if (loaded) {
            search.startLoading();
            QVERIFY(waitForIndex(search));
        }
        finder::ProductEditor editor(path, &search);
        auto* box = editor.findChild<QLineEdit*>(QStringLiteral("模糊查找编辑框修改"));
        QVERIFY(box);
        for (const QString& filter : {QStringLiteral("yhkt"), QStringLiteral("wk"),
                                      QStringLiteral("yx"), QStringLiteral("wangka")}) {
            // The grid is read straight after setText without running the event loop, so a delayed
            // filter would fail here.
            box->setText(filter);
            const SearchResult want = search.RunSearch(filter);
            // Without this, two empty results would count as agreement.
            QVERIFY(want.size() > 0);
            QCOMPARE(editor.gridModel()->rowCount(), want.size());
            // Rows are compared by position, so order matters as well as membership.
            for (int r = 0; r < want.size(); ++r)
                QCOMPARE(editor.gridModel()->rowAt(r).id, want.id(r));
            // Equal rows alone would not show which source filled the grid: false is expected
            // before loading, true after.
            QCOMPARE(editor.gridModel()->filledFromSnapshot(), loaded);
        }
    }
}

QTEST_MAIN(TestSearchViews)
#include "test_search_views.moc"
