/*
 * Drives the batch-edit window and its add-product window with mouse and key events, then compares
 * the grid, the status line and the messages with what SQLite holds. init() makes a new catalogue
 * of four products for each run of a test, and check_, a connection beside the window's own, seeds
 * it, changes it behind the window's back and reads the outcome. Grid rows and query rows are
 * turned into the same text, so one comparison covers content and order. Answers to questions must
 * be queued in the MessageLog before the click that asks them.
 */
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "db/Database.h"
#include "db/Schema.h"
#include "finder/ui/AddProductWindow.h"
#include "finder/ui/ProductEditor.h"
#include "finder/ui/ProductGrid.h"
#include "search/CatalogueSearch.h"
#include "support/MessageLog.h"
#include "text/PinyinKey.h"

using finder::ProductEditor;
using finder::ProductGridModel;
using platform::Answer;

// deleteOneRefusals and deleteAll keep an Answer in a test data column, which needs the type known
// to Qt's meta-type system. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(platform::Answer)

namespace {

// Quotes of both kinds in names and keys: every value must reach SQLite as a parameter.
struct Seed {
    const char16_t* name;
    const char16_t* key;
    const char16_t* link;
};
// Tests find these products by the id in their links, as the grid sorts by name. The last key
// keeps a Chinese character, so keys are not always plain letters.
constexpr Seed kCatalogue[] = {
    {u"3M网卡100兆", u"3Mwk100z", u"http://127.0.0.1/item?id=1"},
    {u"O'Brien \"特价\" 网线", u"O'Brien \"tj\" wx", u"http://127.0.0.1/item?id=2"},
    {u"中国结", u"zgj", u"http://127.0.0.1/item?id=3"},
    {u"爱心抱枕", u"爱xbz", u"http://127.0.0.1/item?id=4"},
};

// What the status line says when the window opens. A cancelled delete must leave it standing,
// while an edit that changes nothing ends with an empty line.
const QString kHint = QStringLiteral("这里把商品名称修改成容易记住的名称，方便查找。");

// Types text the way a keyboard does, one character at a time; Chinese included.
void typeText(QWidget* widget, const QString& text) {
    // The character travels as the event's text with an unknown key code, so a line edit inserts
    // it whatever the keyboard layout. An empty text sends nothing at all.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace

class TestProductEditor : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path_;
    // Opened by init() and closed by cleanup(). Some tests also lend it to a CatalogueSearch,
    // which therefore must not outlive the test.
    db::Database check_;  // a second connection, as the finder has

    // The key is a QVariant so that a product can be stored without one: an empty QVariant is
    // bound as null, where a QString would store text.
    qint64 addProduct(const QString& name, const QVariant& key, const QString& link) {
        check_.ExecuteSql(
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
            {name, key, link});
        return check_.lastInsertId();
    }
    void addHistory(const QString& name, const QString& link) {
        check_.ExecuteSql(
            QStringLiteral("insert into 找链接历史 (商品名称, 商品网址) values (?, ?)"),
            {name, link});
    }
    // "name|link" of every row of a table, in ID order.
    QStringList rowsOf(const QString& table) {
        // A table name cannot be bound as a parameter, so it is joined into the statement; the
        // callers pass fixed names only.
        QStringList out;
        db::RecordSet rs = check_.OpenRecordSet(QStringLiteral("select * from ") + table +
                                                QStringLiteral(" order by ID"));
        for (; !rs.IsEof(); rs.MoveNext())
            out << rs.ReadText(QStringLiteral("商品名称")) + u'|' +
                       rs.ReadText(QStringLiteral("商品网址"));
        return out;
    }
    // "ID|name|link" of every row, as the grid shows it and as a query returns it.
    static QStringList gridRows(ProductEditor& editor) {
        QStringList out;
        const ProductGridModel* model = editor.gridModel();
        // Reads through the model's roles and columns, as a view does. The ID comes from a role of
        // its own, because the first column shows a running number.
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data(ProductGridModel::IdRole).toString() + u'|' +
                       model->index(r, ProductGridModel::NameColumn).data().toString() + u'|' +
                       model->index(r, ProductGridModel::LinkColumn).data().toString();
        return out;
    }
    // Must build exactly the text that gridRows() builds, ID first; the tests compare the two
    // lists directly, so a change to one format has to be made in both.
    static QStringList rowsOf(const std::vector<search::ProductRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << QString::number(r.id) + u'|' + r.name + u'|' + r.link;
        return out;
    }
    // Asks first whether the index is there, since a signal sent before the spy existed would
    // never be seen and the wait would run its full 60 seconds. The state is asked again after the
    // signal.
    static bool waitForIndex(search::CatalogueSearch& search) {
        if (search.indexReady()) return true;
        QSignalSpy loaded(&search, &search::CatalogueSearch::indexLoaded);
        return loaded.wait(60000) && search.indexReady();
    }
    // Links tell products apart even when names are equal, so a row is found by its link. The
    // result is -1 when no row has it, which a test also uses to show that a product has gone.
    static int gridRowWithLink(ProductEditor& editor, const QString& link) {
        const ProductGridModel* model = editor.gridModel();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->rowAt(r).link == link) return r;
        return -1;
    }
    // Aborts the run when the unit is missing, so a call alone is already a check that the unit
    // exists under that name.
    template <typename T>
    static T* unit(QWidget& window, const char16_t* name) {
        T* w = window.findChild<T*>(QString::fromUtf16(name));
        if (!w) qFatal("unit missing");
        return w;
    }
    static QString status(ProductEditor& editor) {
        return unit<QLabel>(editor, u"透明标签1")->text();
    }
    // Cells are clicked at positions taken from the view's layout, so the window has to be on
    // screen first. A failed QVERIFY returns from this helper only.
    static void showAndWait(QWidget& window) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Double-clicks a cell as the owner does; returns the editor that opened, if any.
    static QLineEdit* doubleClickCell(ProductEditor& editor, int row, int column) {
        auto* grid = unit<QTableView>(editor, u"高级表格");
        const QModelIndex index = grid->model()->index(row, column);
        // Has to come before visualRect(): the rectangle of a row scrolled out of view lies
        // outside the viewport, and the click would miss it.
        grid->scrollTo(index);
        // The sequence a real double click delivers: the view edits only the cell it saw pressed.
        const QPoint at = grid->visualRect(index).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // An item view makes its cell editors children of the viewport. The result is null when
        // the cell did not open, which the link column test relies on.
        return grid->viewport()->findChild<QLineEdit*>();
    }
    // Enter lets the editor see the key first; the delegate commits on the next loop turn.
    static void commit(ProductEditor& editor, QLineEdit* cellEditor) {
        // The spy is in place before Enter is sent. Qt's delegate sends commitData before
        // closeEditor, so once the wait ends the new text has been handed to the model and callers
        // can check the outcome.
        QSignalSpy closed(unit<QTableView>(editor, u"高级表格")->itemDelegate(),
                          &QAbstractItemDelegate::closeEditor);
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QVERIFY(closed.wait(60000));
    }
    static void replaceAndCommit(ProductEditor& editor, QLineEdit* cellEditor,
                                 const QString& text) {
        // With everything selected, the first character typed replaces the old text. An empty text
        // types nothing and would leave the old value, hence the Delete key for that case.
        cellEditor->selectAll();
        if (text.isEmpty()) QTest::keyClick(cellEditor, Qt::Key_Delete);
        typeText(cellEditor, text);
        commit(editor, cellEditor);
    }
    // A single click on the name cell makes the row the chosen one without opening an editor, as
    // the delete button needs it.
    static void selectRow(ProductEditor& editor, int row) {
        auto* grid = unit<QTableView>(editor, u"高级表格");
        const QModelIndex index = grid->model()->index(row, ProductGridModel::NameColumn);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(index).center());
    }

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        // init() runs before each data row as well as each plain test, and all of them share dir_.
        // The counter gives each its own file: catalogue-1.db, catalogue-2.db and so on.
        static int run = 0;
        path_ = dir_.filePath(QStringLiteral("catalogue-%1.db").arg(++run));
        QCOMPARE(db::createFromTemplate(path_), db::TemplateResult::Created);
        QVERIFY(check_.OpenDatabase(path_));
        for (const Seed& s : kCatalogue)
            addProduct(QString::fromUtf16(s.name), QString::fromUtf16(s.key),
                       QString::fromUtf16(s.link));
    }
    // Qt Test calls this after a failed test too, so check_ never carries an open database into
    // the next init().
    void cleanup() { check_.CloseDatabase(); }

    void opensAsTheBatchEditWindow() {
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        QCOMPARE(editor.windowTitle(),
                 QStringLiteral("商品批量修改（仅修改本地数据库，不会修改网店数据）"));
        QCOMPARE(editor.size(), QSize(742, 550));
        QVERIFY(editor.isWindow());
        // focusWidget() names the child that has the focus within its window, so this works
        // although the window is never shown. Typing goes to the filter at once.
        QCOMPARE(editor.focusWidget(), unit<QLineEdit>(editor, u"模糊查找编辑框修改"));
        QCOMPARE(unit<QCheckBox>(editor, u"选择框是否修改网址")->isChecked(), false);
        QCOMPARE(status(editor), kHint);
        const ProductGridModel* model = editor.gridModel();
        QStringList headers;
        for (int c = 0; c < model->columnCount(); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"序号", "商品名称", "商品链接（商品网址）"}));
        // The number shown counts from 1 while the model's rows count from 0, so row 0 shows 1.
        QCOMPARE(model->index(0, ProductGridModel::NumberColumn).data().toInt(), 1);
        // The result is not used: unit() ends the run when a button is missing, so the call itself
        // is the check.
        for (const char16_t* name : {u"按钮添加商品", u"按钮删除商品", u"按钮删除全部"})
            unit<QPushButton>(editor, name);
        QVERIFY(log.shown().isEmpty());
    }

    void filtersLikeTheFinder_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("empty: every product by name") << QString();
        QTest::newRow("initials") << QStringLiteral("wk");
        QTest::newRow("initials in upper case") << QStringLiteral("WK");
        QTest::newRow("part of a name") << QStringLiteral("网");
        QTest::newRow("double quote") << QStringLiteral("\"tj\"");
        QTest::newRow("single quote") << QStringLiteral("O'B");
        QTest::newRow("nothing matches") << QStringLiteral("zzzz");
        // The one filter here with a percent sign. It is expected to be answered by SQL even when
        // the window has the finder's search.
        QTest::newRow("wildcard") << QStringLiteral("O%B");
    }
    void filtersLikeTheFinder() {
        QFETCH(QString, filter);
        testsupport::MessageLog log;
        // On its own, and with the finder's search, whose copy answers all but wildcards.
        search::CatalogueSearch search(path_, check_);
        search.startLoading();
        QVERIFY(waitForIndex(search));
        // The first round gives the window no search, so it has to ask the database; the second
        // gives it one whose index is ready. Both must show the same rows in the same order.
        for (search::CatalogueSearch* given :
             {static_cast<search::CatalogueSearch*>(nullptr), &search}) {
            ProductEditor editor(path_, given);
            auto* box = unit<QLineEdit>(editor, u"模糊查找编辑框修改");
            typeText(box, QStringLiteral("中"));  // a filter that is then replaced
            box->selectAll();
            if (filter.isEmpty())
                QTest::keyClick(box, Qt::Key_Backspace);
            else
                typeText(box, filter);
            // The expected rows are asked of the database each time instead of being written down,
            // so order and IDs are compared as well.
            const auto expected = filter.isEmpty() ? search::allProductsByName(check_)
                                                   : search::searchWithSql(check_, filter);
            QCOMPARE(gridRows(editor), rowsOf(expected));
            // Tells which way the rows came. "wk" with a search given expects true; "O%B" expects
            // false, and so does any filter in the round without a search.
            QCOMPARE(editor.gridModel()->filledFromSnapshot(),
                     given != nullptr && !filter.contains(u'%'));
            // The label counts the rows shown and not the whole catalogue: for "zzzz" it must say
            // 0.
            QCOMPARE(unit<QLabel>(editor, u"透明标签总数量")->text(),
                     QString::number(expected.size()));
        }
    }

    // The window writes through its own connection; the finder's search sees that at its next
    // call and answers from its copy at once, the changed rows read again by ID, and after it
    // has folded them in the background just the same.
    void editsShowInTheGridAndInTheNextFilter() {
        testsupport::MessageLog log;
        search::CatalogueSearch search(path_, check_);
        search.startLoading();
        QVERIFY(waitForIndex(search));
        ProductEditor editor(path_, &search);
        showAndWait(editor);
        QVERIFY(editor.gridModel()->filledFromSnapshot());
        const QString link = QStringLiteral("http://127.0.0.1/item?id=3");  // 中国结
        const int row = gridRowWithLink(editor, link);
        QLineEdit* cell = doubleClickCell(editor, row, ProductGridModel::NameColumn);
        QVERIFY(cell);
        // The quote in the new name has to get through the update, the status line and, as part of
        // the key, the later filter.
        const QString newName = QStringLiteral("罗技'鼠标");
        replaceAndCommit(editor, cell, newName);
        QCOMPARE(status(editor), QStringLiteral("商品修改成功！“") + newName + QStringLiteral("”"));
        // The new name is expected in the row that was edited, not at the place that name order
        // would give it; the order is looked at again with the next fill.
        QCOMPARE(editor.gridModel()->index(row, ProductGridModel::NameColumn).data().toString(),
                 newName);
        // The row is looked up by link at this moment, since a row number remembered from before
        // an edit need not belong to the same product.
        selectRow(editor, gridRowWithLink(editor, QStringLiteral("http://127.0.0.1/item?id=4")));
        log.answerNext(Answer::Ok);
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮删除商品"), Qt::LeftButton);
        QCOMPARE(status(editor), QStringLiteral("商品删除成功！“爱心抱枕”"));

        // The whole list first: it is the first look at the catalogue since the writes.
        const std::pair<QString, int> fills[] = {{QString(), 3},
                                                 {QStringLiteral("lj'sb"), 1},
                                                 {QStringLiteral("zgj"), 0},
                                                 {QStringLiteral("爱"), 0}};
        // The first round runs straight after the writes, the second once the search reports its
        // index ready again. The answers must be equal in both, and neither may go back to the
        // whole table.
        for (const bool folded : {false, true}) {
            if (folded) QTRY_VERIFY_WITH_TIMEOUT(search.indexReady(), 60000);
            for (const auto& [filter, rows] : fills) {
                editor.FillProductGrid(filter);
                const auto expected = filter.isEmpty() ? search::allProductsByName(check_)
                                                       : search::searchWithSql(check_, filter);
                QCOMPARE(gridRows(editor), rowsOf(expected));
                QCOMPARE(editor.gridModel()->rowCount(), rows);
                QVERIFY(editor.gridModel()->filledFromSnapshot());
            }
        }
    }

    // Another program (or window) changes the catalogue while the window is closed and while it
    // is open: the window opened after it, and each refill, show exactly SQLite's rows, read from
    // the finder's copy with the changed rows read again by ID, never the whole table.
    void theGridAfterAnOutsideChangeShowsTheRightRows() {
        testsupport::MessageLog log;
        search::CatalogueSearch search(path_, check_);
        search.startLoading();
        QVERIFY(waitForIndex(search));
        db::Database other;
        // A third connection to the same file plays the other program: neither the window nor
        // check_ makes these changes, so they have to be noticed from the database.
        QVERIFY(other.OpenDatabase(path_));
        const auto expect = [&](ProductEditor& editor, const QString& filter) {
            // baozhen is the full pinyin of 抱枕 and not its initials, so the expected rows come
            // from searchWithSqlAndReadings here and not from the plain query of the other tests.
            const auto expected = filter.isEmpty()
                                      ? search::allProductsByName(check_)
                                      : search::searchWithSqlAndReadings(check_, filter);
            QCOMPARE(gridRows(editor), rowsOf(expected));
            QVERIFY(editor.gridModel()->filledFromSnapshot());
            QCOMPARE(unit<QLabel>(editor, u"透明标签总数量")->text(),
                     QString::number(expected.size()));
        };
        QVERIFY(other.ExecuteSql(
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
            {QStringLiteral("外面添加的中国结"), QStringLiteral("wmtjdzgj"),
             QStringLiteral("http://127.0.0.1/item?id=outside")}));
        // Only the name changes and the stored key stays 爱xbz, so the filter 抱枕 has to find this
        // product by its new name.
        QVERIFY(
            other.ExecuteSql(QStringLiteral("update 找链接 set 商品名称='改名的抱枕' where"
                                            " 商品网址='http://127.0.0.1/item?id=4'")));
        ProductEditor editor(path_, &search);
        showAndWait(editor);
        expect(editor, QString());
        // Done while the window is open. The seeded 中国结 is gone, and zgj should now find the
        // product added from outside, whose key wmtjdzgj ends in it.
        QVERIFY(
            other.ExecuteSql(QStringLiteral("delete from 找链接 where 商品网址="
                                            "'http://127.0.0.1/item?id=3'")));
        for (const QString& filter : {QString(), QStringLiteral("zgj"), QStringLiteral("抱枕"),
                                      QStringLiteral("baozhen")}) {
            editor.FillProductGrid(filter);
            expect(editor, filter);
        }
    }

    // Escape closes the window; in an open cell it only takes the edit back.
    void escapeClosesTheWindow() {
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        showAndWait(editor);
        const QString name = editor.gridModel()->rowAt(0).name;
        QLineEdit* cell = doubleClickCell(editor, 0, ProductGridModel::NameColumn);
        QVERIFY(cell);
        cell->selectAll();
        typeText(cell, QStringLiteral("不要了"));
        // This Escape goes to the cell's line edit and must be used up there; if it reached the
        // window, the window would close along with the edit.
        QTest::keyClick(cell, Qt::Key_Escape);
        // Qt deletes a closed cell editor later, from the event loop, so the test waits until the
        // line edit has really gone from the viewport.
        QTRY_VERIFY_WITH_TIMEOUT(
            !unit<QTableView>(editor, u"高级表格")->viewport()->findChild<QLineEdit*>(), 60000);
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.gridModel()->rowAt(0).name, name);
        auto* filter = unit<QLineEdit>(editor, u"模糊查找编辑框修改");
        // The second Escape is sent with no cell open and the focus in the filter box; now it has
        // to close the window.
        filter->setFocus();
        QTest::keyClick(filter, Qt::Key_Escape);
        QVERIFY(!editor.isVisible());
        QVERIFY(log.shown().isEmpty());
    }

    // A long name in the status line is cut in its middle instead of widening the window, and
    // the link column ends where the grid's view does, its links cut in their middle so that the
    // item number shows.
    void longNamesKeepTheWindowsSize() {
        testsupport::MessageLog log;
        // Sixty more rows than the window can show bring up the vertical scroll bar, which narrows
        // the viewport that the link column has to fit.
        for (int i = 0; i < 60; ++i)
            addProduct(QStringLiteral("填满表格的商品%1").arg(i), QVariant(),
                       QStringLiteral("https://item.taobao.com/item.htm?id=%1&spm=a1z10.1-c.w4004")
                           .arg(600000000000 + i));
        ProductEditor editor(path_);
        showAndWait(editor);
        const QSize before = editor.size();
        const QString longName = QStringLiteral("超长的商品名称") + QString(120, QChar(u'长'));
        QLineEdit* cell = doubleClickCell(editor, 0, ProductGridModel::NameColumn);
        QVERIFY(cell);
        replaceAndCommit(editor, cell, longName);
        // text() still gives the whole name of 127 characters; only what is drawn is cut, so code
        // that reads the status line sees no shortened text.
        QCOMPARE(status(editor), QStringLiteral("商品修改成功！“") + longName + QStringLiteral("”"));
        // A longer label asks for a new layout through a posted event. Delivering it now makes
        // sure that a window about to grow has grown before its size is compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(editor.size(), before);
        QVERIFY(editor.minimumSizeHint().width() <= before.width());
        auto* status = unit<QLabel>(editor, u"透明标签1");
        // The label's rectangle is moved into the window's coordinates, to show that it lies
        // wholly inside and is not merely cut off at the edge.
        QVERIFY(editor.rect().contains(QRect(status->mapTo(&editor, QPoint()), status->size())));

        auto* grid = unit<QTableView>(editor, u"高级表格");
        // Without the scroll bar the next comparison would pass for a column fitted to the full
        // width, so its presence is checked first.
        QVERIFY(grid->verticalScrollBar()->isVisible());
        QHeaderView* header = grid->horizontalHeader();
        // Left edge plus width is the column's right edge. Being equal to the viewport's width, it
        // leaves neither a gap nor a part to scroll to.
        QCOMPARE(header->sectionViewportPosition(ProductGridModel::LinkColumn) +
                     header->sectionSize(ProductGridModel::LinkColumn),
                 grid->viewport()->width());
        auto* delegate = qobject_cast<finder::ProductGridDelegate*>(grid->itemDelegate());
        QVERIFY(delegate);
        // Lets the delegate fill in the options it would draw the cell with, so the way of cutting
        // can be checked without looking at pixels.
        QStyleOptionViewItem linkOption;
        delegate->initStyleOption(&linkOption,
                                  grid->model()->index(1, ProductGridModel::LinkColumn));
        QCOMPARE(linkOption.textElideMode, Qt::ElideMiddle);
    }

    void unchangedEditWritesNothing() {
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        showAndWait(editor);
        QSignalSpy changed(&editor, &ProductEditor::catalogueChanged);
        QLineEdit* cell = doubleClickCell(editor, 0, ProductGridModel::NameColumn);
        QVERIFY(cell);
        // The editor is committed with the text it opened with. Neither a success text nor a
        // signal may follow, so listeners do not reload for nothing.
        commit(editor, cell);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(status(editor), QString());
    }

    void linkCellEditableOnlyWhenAllowed_data() {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("check box clear") << false;
        QTest::newRow("check box checked") << true;
    }
    void linkCellEditableOnlyWhenAllowed() {
        QFETCH(bool, allowed);
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        showAndWait(editor);
        auto* allow = unit<QCheckBox>(editor, u"选择框是否修改网址");
        // The "not allowed" case clicks twice instead of not at all, so it also shows that taking
        // the permission back works.
        QTest::mouseClick(allow, Qt::LeftButton);  // on, then off again when not allowed
        if (!allowed) QTest::mouseClick(allow, Qt::LeftButton);
        QCOMPARE(allow->isChecked(), allowed);
        const QString before = rowsOf(QStringLiteral("找链接")).join(u'\n');

        QLineEdit* cell = doubleClickCell(editor, 0, ProductGridModel::LinkColumn);
        // The double click opens an editor exactly when the box is checked; with it clear the
        // pointer is null and the test ends after comparing the rows.
        QCOMPARE(cell != nullptr, allowed);
        if (!allowed) {
            QCOMPARE(rowsOf(QStringLiteral("找链接")).join(u'\n'), before);
            return;
        }
        const QString newLink = QStringLiteral("http://127.0.0.1/item?id='new'");
        replaceAndCommit(editor, cell, newLink);
        const search::ProductRow& row = editor.gridModel()->rowAt(0);
        QCOMPARE(row.link, newLink);
        // Read back by ID through the other connection, which proves that the link was stored in
        // this product's row and did not change in the grid only.
        db::RecordSet rs = check_.OpenRecordSet(
            QStringLiteral("select 商品网址 from 找链接 where ID=?"), {row.id});
        QCOMPARE(rs.ReadText(QStringLiteral("商品网址")), newLink);
    }

    void failedUpdateIsReported_data() {
        // Two different failures with one outcome: after the delete the update finds no row to
        // change, and with the trigger SQLite refuses the statement itself.
        QTest::addColumn<QString>("sabotage");
        QTest::newRow("product deleted elsewhere") << QStringLiteral("delete from 找链接");
        QTest::newRow("update refused") << QStringLiteral(
            "create trigger refuse before update on 找链接 begin select raise(abort, 'no'); end");
    }
    void failedUpdateIsReported() {
        QFETCH(QString, sabotage);
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        showAndWait(editor);
        QSignalSpy changed(&editor, &ProductEditor::catalogueChanged);
        const QString oldName = editor.gridModel()->rowAt(0).name;
        QLineEdit* cell = doubleClickCell(editor, 0, ProductGridModel::NameColumn);
        QVERIFY(cell);
        // Comes after the cell has opened and before Enter, so the window starts the edit on a
        // product that looks sound and learns of the trouble only when it writes.
        QVERIFY(check_.ExecuteSql(sabotage));
        replaceAndCommit(editor, cell, QStringLiteral("新名字"));

        QCOMPARE(status(editor), QStringLiteral("商品修改失败！"));
        QCOMPARE(changed.count(), 0);
        // The grid must go back to the stored name; a name kept here would show a change that the
        // database does not have.
        QCOMPARE(editor.gridModel()->rowAt(0).name, oldName);
        QVERIFY(search::searchWithSql(check_, QStringLiteral("新名字")).empty());
    }

    void deletesOnlyTheChosenOfTwoSameNamedProducts() {
        testsupport::MessageLog log;
        const QString twin = QStringLiteral("双\"胞'胎");
        const QString linkA = QStringLiteral("http://127.0.0.1/twin?a");
        const QString linkB = QStringLiteral("http://127.0.0.1/twin?b");
        // Name and key are equal and only the link differs, so a delete that went by name would
        // take both products, and both of their history rows.
        addProduct(twin, QStringLiteral("s\"b't"), linkA);
        addProduct(twin, QStringLiteral("s\"b't"), linkB);
        addHistory(twin, linkA);
        addHistory(twin, linkB);
        addHistory(QStringLiteral("中国结"), QStringLiteral("http://127.0.0.1/item?id=3"));
        const QStringList catalogueBefore = rowsOf(QStringLiteral("找链接"));

        ProductEditor editor(path_);
        showAndWait(editor);
        QSignalSpy changed(&editor, &ProductEditor::catalogueChanged);
        const int shownBefore = editor.gridModel()->rowCount();
        selectRow(editor, gridRowWithLink(editor, linkA));
        log.answerNext(Answer::Ok);
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮删除商品"), Qt::LeftButton);

        // A delete that succeeds asks its question and reports in the status line, with no second
        // message to click away.
        QCOMPARE(log.shown().size(), 1);
        // The question names the product it would delete; Enter keeps it.
        QCOMPARE(log.shown()[0].text,
                 QStringLiteral("确定删除此商品吗?\r\n\r\n“") + twin + QStringLiteral("”"));
        QCOMPARE(log.shown()[0].defaultAnswer, Answer::Cancel);
        QCOMPARE(log.shown()[0].caption, QStringLiteral("再次提醒"));
        QCOMPARE(log.shown()[0].icon, platform::Icon::Question);
        QCOMPARE(log.shown()[0].buttons, platform::Buttons::OkCancel);
        QCOMPARE(status(editor), QStringLiteral("商品删除成功！“") + twin + QStringLiteral("”"));
        QStringList catalogueAfter = catalogueBefore;
        // removeOne() takes out a single entry, and the link in the text makes that entry the
        // first twin. What is left must match the table exactly, the second twin included.
        catalogueAfter.removeOne(twin + u'|' + linkA);
        QCOMPARE(rowsOf(QStringLiteral("找链接")), catalogueAfter);
        // The history loses only the row with both the twin's name and its link; the other twin's
        // row and that of 中国结 stay.
        QCOMPARE(rowsOf(QStringLiteral("找链接历史")),
                 (QStringList{twin + u'|' + linkB,
                              QStringLiteral("中国结|http://127.0.0.1/item?id=3")}));
        QCOMPARE(editor.gridModel()->rowCount(), shownBefore - 1);
        QCOMPARE(gridRowWithLink(editor, linkA), -1);
        QVERIFY(gridRowWithLink(editor, linkB) >= 0);
        QCOMPARE(unit<QLabel>(editor, u"透明标签总数量")->text(), QString::number(shownBefore - 1));
        QCOMPARE(changed.count(), 1);
    }

    void deleteOneRefusals_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("deletedElsewhere");
        QTest::addColumn<QString>("expectedStatus");
        QTest::newRow("cancelled") << true << Answer::Cancel << false << kHint;
        QTest::newRow("nothing selected")
            << false << Answer::Ok << false << QStringLiteral("请先选择需要删除的商品！");
        // The user agrees, but the product has vanished since the window read it, so the delete
        // finds nothing and must not report success.
        QTest::newRow("already gone")
            << true << Answer::Ok << true << QStringLiteral("商品删除失败！");
    }
    void deleteOneRefusals() {
        QFETCH(bool, select);
        QFETCH(Answer, answer);
        QFETCH(bool, deletedElsewhere);
        QFETCH(QString, expectedStatus);
        testsupport::MessageLog log;
        // Queued in each case. With nothing selected no question comes and the answer is left
        // over, which the check for an empty log confirms.
        log.answerNext(answer);
        ProductEditor editor(path_);
        showAndWait(editor);
        QSignalSpy changed(&editor, &ProductEditor::catalogueChanged);
        if (select) selectRow(editor, 0);
        if (deletedElsewhere)
            check_.ExecuteSql(QStringLiteral("delete from 找链接 where ID=?"),
                              {editor.gridModel()->rowAt(0).id});
        // Taken after the deletion from outside, so the comparison further down looks only at what
        // the button did.
        const QStringList before = rowsOf(QStringLiteral("找链接"));
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮删除商品"), Qt::LeftButton);

        // Without a chosen product there is nothing to ask about.
        if (select)
            QVERIFY(log.texts().value(0).startsWith(QStringLiteral("确定删除此商品吗?")));
        else
            QVERIFY(log.texts().isEmpty());
        QCOMPARE(status(editor), expectedStatus);
        QCOMPARE(rowsOf(QStringLiteral("找链接")), before);
        QCOMPARE(changed.count(), 0);
    }

    void deleteAll_data() {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("OK") << Answer::Ok;
        QTest::newRow("Cancel") << Answer::Cancel;
    }
    void deleteAll() {
        QFETCH(Answer, answer);
        // One history row is enough to show that deleting all clears the copy history as well and
        // that Cancel keeps it.
        addHistory(QStringLiteral("中国结"), QStringLiteral("http://127.0.0.1/item?id=3"));
        const QStringList catalogue = rowsOf(QStringLiteral("找链接"));
        const QStringList history = rowsOf(QStringLiteral("找链接历史"));
        testsupport::MessageLog log;
        log.answerNext(answer);
        ProductEditor editor(path_);
        showAndWait(editor);
        QSignalSpy changed(&editor, &ProductEditor::catalogueChanged);
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮删除全部"), Qt::LeftButton);

        // The log keeps messages in the order they came, so index 0 is the question in both cases
        // and index 1, after OK, is the closing message.
        QCOMPARE(log.shown()[0].text,
                 QStringLiteral("确定删除数据库全部数据吗?\r\n\r\n全部商品和复制记录都将被删除。"
                                "删除之前会先自动备份数据库，需要时可以在“软件设置”页面点"
                                "“恢复备份…”恢复。"));
        QCOMPARE(log.shown()[0].caption, QStringLiteral("再次提醒"));
        QCOMPARE(log.shown()[0].icon, platform::Icon::Question);
        QCOMPARE(log.shown()[0].buttons, platform::Buttons::OkCancel);
        QCOMPARE(log.shown()[0].defaultAnswer, Answer::Cancel);
        auto* count = unit<QLabel>(editor, u"透明标签总数量");
        if (answer == Answer::Cancel) {
            QCOMPARE(log.shown().size(), 1);
            QCOMPARE(rowsOf(QStringLiteral("找链接")), catalogue);
            QCOMPARE(rowsOf(QStringLiteral("找链接历史")), history);
            QCOMPARE(count->text(), QString::number(catalogue.size()));
            QCOMPARE(changed.count(), 0);
            return;
        }
        const QString done = QStringLiteral("所有数据已被删除！");
        QCOMPARE(log.shown().size(), 2);
        // Only the beginning is compared, as the text goes on with the path of the backup file,
        // which differs from run to run.
        QVERIFY(log.shown()[1].text.startsWith(done + QStringLiteral("\r\n\r\n删除之前的数据已备份到：")));
        QCOMPARE(log.shown()[1].icon, platform::Icon::Information);
        QCOMPARE(status(editor), done);
        QVERIFY(rowsOf(QStringLiteral("找链接")).isEmpty());
        QVERIFY(rowsOf(QStringLiteral("找链接历史")).isEmpty());
        QCOMPARE(editor.gridModel()->rowCount(), 0);
        QCOMPARE(count->text(), QStringLiteral("0"));
        // Four products and a history row go, yet listeners hear of it once.
        QCOMPARE(changed.count(), 1);
    }

    void addProduct_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << QString() << QStringLiteral("http://127.0.0.1/x")
                                    << QStringLiteral("商品名称不能为空！");
        // Blanks alone count as no name and get the same message as an empty box.
        QTest::newRow("blank name") << QStringLiteral("  ") << QStringLiteral("http://127.0.0.1/x")
                                    << QStringLiteral("商品名称不能为空！");
        QTest::newRow("empty link")
            << QStringLiteral("新\"品'") << QString() << QStringLiteral("商品网址不能为空！");
        // With both boxes empty the name is complained about first, and only that one message
        // appears.
        QTest::newRow("both empty")
            << QString() << QString() << QStringLiteral("商品名称不能为空！");
        // What the imports refuse, the hand refuses too: no link twice, nothing that is no link.
        const QString notALink = QStringLiteral("不是商品网址：商品网址以 http:// 或 https:// 开头");
        QTest::newRow("not a link") << QStringLiteral("网卡") << QStringLiteral("01")
                                    << QStringLiteral("“01”") + notALink;
        QTest::newRow("no host") << QStringLiteral("网卡") << QStringLiteral("http://")
                                 << QStringLiteral("“http://”") + notALink;
        QTest::newRow("another scheme") << QStringLiteral("网卡") << QStringLiteral("ftp://h/x")
                                        << QStringLiteral("“ftp://h/x”") + notALink;
        QTest::newRow("blank inside") << QStringLiteral("网卡") << QStringLiteral("http://h/a b")
                                      << QStringLiteral("“http://h/a b”") + notALink;
        QTest::newRow("stored already")
            << QStringLiteral("另一个中国结") << QStringLiteral("http://127.0.0.1/item?id=3")
            << QStringLiteral("这个商品网址已经存在，属于商品“中国结”");
        // The blanks are dropped before the link is looked up, so they cannot be used to store the
        // same link a second time.
        QTest::newRow("stored already, blanks around")
            << QStringLiteral("另一个中国结") << QStringLiteral(" http://127.0.0.1/item?id=3 ")
            << QStringLiteral("这个商品网址已经存在，属于商品“中国结”");
        QTest::newRow("added") << QStringLiteral("新\"品'手套")
                               << QStringLiteral("http://127.0.0.1/'x'")
                               << QStringLiteral("添加商品名称及网址----添加成功！");
    }
    // Shares its name with the helper that takes three arguments. Qt Test calls only slots without
    // parameters, so it runs this one and pairs it with addProduct_data.
    void addProduct() {
        QFETCH(QString, name);
        QFETCH(QString, link);
        QFETCH(QString, message);
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        showAndWait(editor);
        QSignalSpy changed(&editor, &ProductEditor::catalogueChanged);
        const QStringList before = rowsOf(QStringLiteral("找链接"));
        const int shownBefore = editor.gridModel()->rowCount();
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮添加商品"), Qt::LeftButton);
        // The window is found as a child of the editor after the click has returned, so its being
        // modal does not hold up the test.
        auto* window = editor.findChild<finder::AddProductWindow*>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->windowModality() != Qt::NonModal);
        QCOMPARE(window->windowTitle(), QStringLiteral("添加商品名称及网址"));
        QCOMPARE(window->size(), QSize(429, 130));
        auto* nameBox = unit<QLineEdit>(*window, u"编辑框商品名称");
        auto* linkBox = unit<QLineEdit>(*window, u"编辑框商品网址");
        typeText(nameBox, name);
        typeText(linkBox, link);
        auto* add = unit<QPushButton>(*window, u"按钮确定添加");
        QCOMPARE(add->text(), QStringLiteral("添加"));
        QTest::mouseClick(add, Qt::LeftButton);

        QCOMPARE(log.texts().size(), 1);
        // Only the start is compared because some refusals say more after it; the count above
        // makes sure that a single message came.
        QVERIFY2(log.texts().first().startsWith(message), qPrintable(log.texts().first()));
        // The expected outcome is read from the message: only the "added" row ends in 添加成功！, and
        // the other rows must leave the table untouched.
        const bool added = message.endsWith(QStringLiteral("添加成功！"));
        if (!added) {
            QCOMPARE(rowsOf(QStringLiteral("找链接")), before);
            QCOMPARE(nameBox->text(), name);  // kept for a correction
            QCOMPARE(changed.count(), 0);
            return;
        }
        QCOMPARE(rowsOf(QStringLiteral("找链接")), before + QStringList{name + u'|' + link});
        QVERIFY(nameBox->text().isEmpty());
        QVERIFY(linkBox->text().isEmpty());
        QCOMPARE(changed.count(), 1);
        // In the grid with the ID the database gave it, so it can be edited and deleted there.
        QCOMPARE(editor.gridModel()->rowCount(), shownBefore + 1);
        // The new product is put at the end and not sorted in by name: with four products in rows
        // 0 to 3 it is row 4, which is the count from before.
        const search::ProductRow& shown = editor.gridModel()->rowAt(shownBefore);
        QCOMPARE(shown.name, name);
        QCOMPARE(shown.link, link);
        const auto found = search::searchWithSql(check_, name);
        QCOMPARE(found.size(), size_t{1});
        QCOMPARE(found[0].id, shown.id);
        // It has its key at once, as an imported product does: its initials find it.
        QCOMPARE(found[0].key, text::PinyinKeyForName(name));
        QCOMPARE(shown.key, found[0].key);
        // The initials of 手套 are "st", and no seeded name or key contains them, so the single hit
        // has to be the new product.
        const auto byInitials = search::searchWithSql(check_, QStringLiteral("st"));
        QCOMPARE(byInitials.size(), size_t{1});
        QCOMPARE(byInitials[0].id, shown.id);
    }

    // An edited link is held to the same rules; the product's own link stays its own.
    void editedLinkRefusals_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another product's")
            << QStringLiteral("http://127.0.0.1/item?id=3")
            << QStringLiteral("这个商品网址已经存在，属于商品“中国结”");
        QTest::newRow("not a link") << QStringLiteral("01") << QStringLiteral("“01”不是商品网址");
        QTest::newRow("empty") << QString() << QStringLiteral("商品网址不能为空！");
        // An empty reason marks the accepted case: without its blanks the link is the product's
        // own, so it is no duplicate and there is nothing to change.
        QTest::newRow("its own, blanks around")
            << QStringLiteral(" http://127.0.0.1/item?id=1 ") << QString();
    }
    void editedLinkRefusals() {
        QFETCH(QString, link);
        QFETCH(QString, reason);
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        showAndWait(editor);
        QSignalSpy changed(&editor, &ProductEditor::catalogueChanged);
        // The link column opens for editing only with this box checked, so without the click the
        // double click below would give no editor.
        QTest::mouseClick(unit<QCheckBox>(editor, u"选择框是否修改网址"), Qt::LeftButton);
        const int row = gridRowWithLink(editor, QStringLiteral("http://127.0.0.1/item?id=1"));
        const QStringList before = rowsOf(QStringLiteral("找链接"));
        QLineEdit* cell = doubleClickCell(editor, row, ProductGridModel::LinkColumn);
        QVERIFY(cell);
        replaceAndCommit(editor, cell, link);
        if (reason.isEmpty()) {
            // The grid must show the link without the blanks that were typed, and the table must
            // be just as it was, since that link was already stored.
            QCOMPARE(editor.gridModel()->rowAt(row).link, link.trimmed());
            QCOMPARE(rowsOf(QStringLiteral("找链接")), before);
            QVERIFY(log.shown().isEmpty());
            return;
        }
        QCOMPARE(status(editor), QStringLiteral("商品修改失败！"));
        // The status line is already set when the cell closes, but the message may come in a later
        // turn of the event loop, so it is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QVERIFY2(log.texts().first().startsWith(reason), qPrintable(log.texts().first()));
        QCOMPARE(log.shown().first().icon, platform::Icon::Warning);
        // A refused link must not stay visible: the grid goes back to the stored one, and no
        // signal tells others of a change.
        QCOMPARE(editor.gridModel()->rowAt(row).link, QStringLiteral("http://127.0.0.1/item?id=1"));
        QCOMPARE(rowsOf(QStringLiteral("找链接")), before);
        QCOMPARE(changed.count(), 0);
    }

    void unopenableFileIsReported() {
        const QString junk = dir_.filePath(QStringLiteral("not-a-database.db"));
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes("this is no database\n");
        file.write(bytes);
        // Closed so that the bytes are on disk before the window tries to open the file as a
        // database.
        file.close();
        testsupport::MessageLog log;
        {
            ProductEditor editor(junk);
            // The message has come by the time the constructor returns. The window still exists
            // afterwards, with an empty grid and its delete-all button switched off.
            QCOMPARE(log.texts(), QStringList{"数据库连接失败，请将程序和数据库放在同一目录！"});
            QCOMPARE(log.shown()[0].icon, platform::Icon::Warning);
            QCOMPARE(editor.gridModel()->rowCount(), 0);
            QVERIFY(!unit<QPushButton>(editor, u"按钮删除全部")->isEnabled());
        }
        // Read only after the window is gone, so the comparison covers its closing too: a file
        // that is no database keeps its content to the byte.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
};

// Supplies main() with a QApplication. The class with Q_OBJECT is defined in this source and not
// in a header, so its generated moc code has to be included after it.
QTEST_MAIN(TestProductEditor)
#include "test_product_editor.moc"
