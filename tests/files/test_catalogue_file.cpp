// The catalogue through files: export then import gives the same rows, the files people and
// spreadsheets write are read, and bad files are refused whole with nothing stored. Real files
// and real databases in temporary folders.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CatalogueRows.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "files/CatalogueFile.h"
#include "files/CatalogueFileImport.h"
#include "files/CatalogueFileTexts.h"
#include "files/Workbook.h"
#include "search/CatalogueSearch.h"
#include "text/Encoding.h"
#include "text/PinyinKey.h"

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using files::FileImportResult;
using Status = files::FileImportResult::Status;

namespace {

using Row = testsupport::CatalogueRow;

// Builds the bytes a spreadsheet's "unicode text" has: the FF FE mark, then each 16-bit unit with
// its low byte first. 中 (U+4E2D) goes out as 2D 4E. The loop walks UTF-16 units, not characters,
// so a surrogate pair comes out as its two units in order.
QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// The UTF-8 byte-order mark. The export must begin with it, and the import must not take it for
// part of the first column's title.
const QByteArray kBom("\xEF\xBB\xBF");
// Shared by the two refusals with status NoLinkColumn: a header without a usable column, and plain
// lines without links.
const QString kNoLinks = QStringLiteral(
    "文件中找不到商品网址（以 http:// 或 https:// 开头的链接）或商品ID，未导入任何商品！");

// A link of the test's own, on another host than the links the import makes from item numbers. An
// expected row therefore shows whether the file's link was kept or one was generated.
QString link(int i) { return QStringLiteral("http://item.test/item.htm?id=%1").arg(i); }
// The link expected where a file gives only an item number.
QString item(qint64 id) { return testsupport::itemLink(id); }

// A seller tool's export: a version line, the header in English, the header again in Chinese.
const QString kSellerTool = QStringLiteral(
    "version 1.00\r\n"
    "title,cid,seller_cids,price,num,num_iid\r\n"
    "宝贝名称,宝贝类目,店铺类目,宝贝价格,宝贝数量,宝贝ID\r\n"
    "男士加绒衬衫,50000436,\"1,2\",59.90,12,666928944715\r\n"
    "中国结 大号,50000436,,19.00,3,666928944716\r\n");

}  // namespace

// Each test writes a file into dir_, imports it into the database at dbPath_ and reads the outcome
// back through db_. The import gets the path and not db_, so rows() shows what really reached the
// database file. Qt Test calls init() before each test function and each data row, so a run starts
// with an empty catalogue.
class TestCatalogueFile : public QObject {
    Q_OBJECT

private:
    // Declared before db_ and so destroyed after it: the folder is removed once the Database
    // object is gone.
    QTemporaryDir dir_;
    QString dbPath_;
    db::Database db_;
    // Numbers the files, databases and special paths. It goes up and is not reset between tests,
    // so a data row doesn't run into what an earlier one left in dir_.
    int n_ = 0;

    // Gives back the path of a complete file: f is closed when the function returns, which flushes
    // its buffer before the caller's import opens the file.
    QString writeFile(const QByteArray& bytes, const QString& suffix = QStringLiteral(".csv")) {
        const QString path = dir_.filePath(QStringLiteral("file%1").arg(++n_) + suffix);
        QFile f(path);
        // qFatal, because QVERIFY leaves a function with a plain return and this one has to return
        // a path. A short write counts as a failure too, or a test would run on a cut file.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("write");
        return path;
    }
    // The stored rows by ID, which is the order of insertion; comparing with a list therefore
    // checks the order as well as the content.
    QList<Row> rows() { return testsupport::catalogueRows(db_); }
    // Every row's key is the one a name gets.
    bool keysFromNames() {
        // Works the key out again from the stored name and stops at the first row that differs.
        for (db::RecordSet rs = db_.OpenRecordSet(QStringLiteral("select * from 找链接"));
             !rs.IsEof(); rs.MoveNext())
            if (rs.ReadText(QStringLiteral("拼音")) !=
                text::PinyinKeyForName(rs.ReadText(QStringLiteral("商品名称"))))
                return false;
        // An empty table gets here as well, so the tests that call this compare rows() too.
        return true;
    }
    // Puts a row straight into the table, past the import. The values are bound, so quotes in a
    // name need no escaping, and a null QVariant as key stores NULL. A failed QVERIFY marks the
    // test as failed but returns only from this helper; the test itself goes on.
    void addRow(const QString& name, const QVariant& key, const QString& link) {
        QVERIFY(db_.ExecuteSql(
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
            {name, key, link}));
    }
    // Runs the import to its end on the calling thread, with a stop flag that stays false and no
    // progress callback. Tests that stop the import or follow its progress call
    // ImportCatalogueFile themselves.
    FileImportResult import(const QString& path) {
        const std::atomic<bool> stop{false};
        return files::ImportCatalogueFile(path, dbPath_, stop);
    }

private Q_SLOTS:
    // Moves dbPath_ and db_ on to a new database made from the template. Tests also call it in the
    // middle of their work when they need an empty catalogue again.
    void init() {
        // db_ may still hold the database of the run before; it is closed before the path changes.
        db_.CloseDatabase();
        dbPath_ = dir_.filePath(QStringLiteral("db%1.db").arg(++n_));
        QCOMPARE(db::createFromTemplate(dbPath_), db::TemplateResult::Created);
        QVERIFY(db_.OpenDatabase(dbPath_));
    }

    // Rows go from the table through the CSV text and a real file into a second, empty database.
    // Names, links and order have to survive, and the keys must be right at the other end.
    void exportThenImportGivesTheSameRows() {
        // Names that CSV or a spreadsheet could damage: separators, quotes, both kinds of line
        // break, outer spaces, a tab, characters outside the 16-bit range, and a leading =, +, -
        // or @, which a spreadsheet takes as a formula. Two begin with an apostrophe of their own,
        // which must come back although the export puts one before formulas.
        const QStringList names = {
            QStringLiteral("3M 网卡"),
            QStringLiteral("男士\"加绒\"衬衫"),
            QStringLiteral("逗号,分号;都有"),
            QStringLiteral("两行\n的名称"),
            QStringLiteral("Windows\r\n换行"),
            QStringLiteral("  前后有空格  "),
            QStringLiteral("=HYPERLINK(\"http://evil\")"),
            QStringLiteral("+86 电话卡"),
            QStringLiteral("-20度羽绒服"),
            QStringLiteral("@官方"),
            QStringLiteral("'=本来就有撇号"),
            QStringLiteral("'普通撇号"),
            QStringLiteral("制表\t符"),
            QStringLiteral("表情😀𠀀"),
            QStringLiteral("（促销）Ｔ恤"),
        };
        for (int i = 0; i < names.size(); ++i)
            addRow(names[i], text::PinyinKeyForName(names[i]), link(i));
        addRow(QStringLiteral("手工添加的"), QVariant(), link(99));  // no key: added by hand
        const std::vector<search::ProductRow> all = search::allProductsByName(db_);
        // The export takes a row count and a function that supplies the row at an index, so it
        // needs no particular container.
        const QByteArray csv = files::CatalogueCsv(
            static_cast<int>(all.size()), [&](int r) { return all[static_cast<size_t>(r)]; });
        // The header fixes the column order as name, link, key.
        QVERIFY(csv.startsWith(
            QByteArray(kBom + QStringLiteral("商品名称,商品网址,拼音\r\n").toUtf8())));
        // A formula is text for a spreadsheet.
        QVERIFY(csv.contains(QStringLiteral("\r\n\"'=HYPERLINK(\"\"http://evil\"\")\",").toUtf8()));
        // The leading line break ties the match to the start of a record. This name gets the
        // apostrophe but no quotes, as nothing in it needs quoting; the HYPERLINK name above has
        // quotes inside, so it is wrapped and they are doubled.
        QVERIFY(csv.contains(QStringLiteral("\r\n'+86 电话卡,").toUtf8()));
        const QString path = dir_.filePath(QStringLiteral("导出.csv"));
        QString error;
        QVERIFY(files::WriteCatalogueFile(path, csv, &error));

        // Taken from the exported list and not from rows(): the file has the order of
        // allProductsByName, and the import stores rows in file order.
        QList<Row> before;
        for (const auto& r : all) before.push_back({r.name, r.link});
        // The exported file outlives this switch of databases, because dir_ stays the same.
        init();  // an empty catalogue
        const FileImportResult result = import(path);
        QCOMPARE(result.status, Status::Imported);
        QCOMPARE(result.added, static_cast<int>(all.size()));
        QCOMPARE(result.alreadyThere, 0);
        QVERIFY(result.unreadableLines.empty());
        QCOMPARE(rows(), before);
        // The row added by hand had no key in the table; after the import it must have one like
        // the others.
        QVERIFY(keysFromNames());
    }

    // Each data row gives the bytes of a file, the rows expected in stored order, and the numbers
    // of the lines reported as unreadable. Those count from 1 and include header and blank lines.
    void filesAsTheyComeAreRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<Row>>("expected");
        QTest::addColumn<QList<int>>("unreadable");
        // The outcome shared by the layouts that differ only in encoding, separators or column
        // titles.
        const QList<Row> two = {{QStringLiteral("中国结"), link(1)},
                                {QStringLiteral("爱心抱枕"), link(2)}};
        // Nothing in these bytes names their encoding; the import has to tell GBK from UTF-8 by
        // the content.
        QTest::newRow("GBK with a Chinese header")
            << text::EncodeGbk(u"商品名称,商品网址\r\n中国结," % link(1) % u"\r\n爱心抱枕," %
                               link(2) % u"\r\n")
            << two << QList<int>{};
        // The price and stock columns must be passed over, and quoted and bare fields mixed in one
        // file must read alike.
        QTest::newRow("spreadsheet CSV with a byte-order mark and CRLF, extra columns")
            << kBom + (u"宝贝名称,价格,宝贝链接,库存\r\n中国结,9.90," % link(1) %
                       u",3\r\n\"爱心抱枕\",19.90,\"" % link(2) % u"\",5\r\n")
                          .toUtf8()
            << two << QList<int>{};
        QTest::newRow("English header, columns the other way round")
            << (u"URL,Name\n" % link(1) % u",中国结\n" % link(2) % u",爱心抱枕\n").toUtf8() << two
            << QList<int>{};
        QTest::newRow("header with 标题 and 链接")
            << (u"标题,链接\n中国结," % link(1) % u"\n爱心抱枕," % link(2)).toUtf8() << two
            << QList<int>{};
        QTest::newRow("header whose link column has another name")
            << (u"商品名称,地址\n中国结," % link(1) % u"\n爱心抱枕," % link(2)).toUtf8() << two
            << QList<int>{};
        // The blank second line is neither a product nor an unreadable line, and the spaces around
        // the separators are dropped.
        QTest::newRow("no header: name, link per line")
            << (u"中国结, " % link(1) % u"\n\n爱心抱枕 ,  " % link(2) % u"\n").toUtf8() << two
            << QList<int>{};
        // The line splits into three fields. The last is the link, and the ones before it are
        // trimmed and joined again with a bare comma, so "3M 网卡, 100兆" is stored as "3M 网卡,100兆".
        QTest::newRow("no header: an unquoted comma in the name")
            << (u"3M 网卡, 100兆, " % link(1) % u"\n").toUtf8()
            << QList<Row>{{QStringLiteral("3M 网卡,100兆"), link(1)}} << QList<int>{};
        // Without a name the link serves as the name too.
        QTest::newRow("one link per line")
            << (link(1) % u"\r\n" % link(2) % u"\r\n").toUtf8()
            << QList<Row>{{link(1), link(1)}, {link(2), link(2)}} << QList<int>{};
        // Once the tab is the separator, a comma is ordinary text and stays in the name.
        QTest::newRow("tab-separated with commas in names")
            << (u"商品名称\t商品网址\n中国结,红色\t" % link(1) % u"\n爱心抱枕\t" % link(2)).toUtf8()
            << QList<Row>{{QStringLiteral("中国结,红色"), link(1)},
                          {QStringLiteral("爱心抱枕"), link(2)}}
            << QList<int>{};
        QTest::newRow("spreadsheet unicode text (UTF-16 with a byte-order mark)")
            << utf16le(u"商品名称\t商品网址\r\n中国结\t" % link(1) % u"\r\n爱心抱枕\t" % link(2) %
                       u"\r\n")
            << two << QList<int>{};
        QTest::newRow("a quoted name over two lines; line numbers count physical lines")
            << (u"商品名称,商品网址\n\"两行\n的名称\"," % link(1) % u"\nx,ftp://no\n中国结," %
                link(2))
                   .toUtf8()
            << QList<Row>{{QStringLiteral("两行\n的名称"), link(1)},
                          {QStringLiteral("中国结"), link(2)}}
            << QList<int>{4};
        QTest::newRow("a quote that never closes costs its line only")
            << (u"商品名称,商品网址\n中国结," % link(1) % u"\n\"坏的," % link(5) % u"\n爱心抱枕," %
                link(2) % u"\n")
                   .toUtf8()
            << two << QList<int>{3};
        QTest::newRow("a closing quote followed by text")
            << (u"商品名称,商品网址\n\"男士\"加绒\"衬衫\"," % link(5) % u"\n中国结," % link(1) %
                u"\n男士\"加绒\"衬衫," % link(2))
                   .toUtf8()
            << QList<Row>{{QStringLiteral("中国结"), link(1)},
                          {QStringLiteral("男士\"加绒\"衬衫"), link(2)}}
            << QList<int>{2};
        QTest::newRow("a line of 100,000 characters")
            << (u"商品名称,商品网址\n中国结," % link(1) % u"\n" % QString(100000, u'长') % u"," %
                link(5) % u"\n爱心抱枕," % link(2) % u"\n" % QString(100000, u'x') % u"\n")
                   .toUtf8()
            << two << QList<int>{3, 5};
        QTest::newRow("lines without a link, links that are none")
            << (u"商品名称,商品网址\n中国结," % link(1) % u"\n没有链接\n不是," %
                u"ftp://item.test/1\n有空格,http://item.test/a b\n爱心抱枕," % link(2))
                   .toUtf8()
            << two << QList<int>{3, 4, 5};
        // The same two names as before, with links made from item numbers.
        const QList<Row> items = {{QStringLiteral("中国结"), item(666928944715)},
                                  {QStringLiteral("爱心抱枕"), item(666928944716)}};
        // The version line and both headers give neither products nor unreadable lines. The quoted
        // "1,2" must count as one field, or the columns after it would shift.
        QTest::newRow("a seller tool's three header lines")
            << kSellerTool.toUtf8()
            << QList<Row>{{QStringLiteral("男士加绒衬衫"), item(666928944715)},
                          {QStringLiteral("中国结 大号"), item(666928944716)}}
            << QList<int>{};
        // Works on a copy, as replace() changes the string in place. The quoted "1,2" is reduced
        // to 1 first, because the second replacement would turn its comma into a tab as well.
        QTest::newRow("a seller tool's export, tab-separated in UTF-16")
            << utf16le(QString(kSellerTool)
                           .replace(QStringLiteral("\"1,2\""), QStringLiteral("1"))
                           .replace(u',', u'\t'))
            << QList<Row>{{QStringLiteral("男士加绒衬衫"), item(666928944715)},
                          {QStringLiteral("中国结 大号"), item(666928944716)}}
            << QList<int>{};
        QTest::newRow("names and item numbers, no links")
            << QStringLiteral(
                   "商品名称,商品id\n中国结,666928944715\n爱心抱枕,666928944716\n"
                   "没有编号,\n")
                   .toUtf8()
            << items << QList<int>{4};
        // The two ways of keeping a long number as text, ="..." and a leading apostrophe, have to
        // be peeled off before the number goes into the link.
        QTest::newRow("item numbers kept as text by a spreadsheet")
            << QStringLiteral(
                   "宝贝名称,item_id\n中国结,=\"666928944715\"\n爱心抱枕,'666928944716\n")
                   .toUtf8()
            << items << QList<int>{};
        QTest::newRow("no header: a name and an item number per line")
            << QStringLiteral("中国结,666928944715\n爱心抱枕,666928944716\n").toUtf8() << items
            << QList<int>{};
        // The name becomes the generated link, not the bare number.
        QTest::newRow("one item number per line")
            << QStringLiteral("666928944715\r\n666928944716\r\n").toUtf8()
            << QList<Row>{{item(666928944715), item(666928944715)},
                          {item(666928944716), item(666928944716)}}
            << QList<int>{};
        // Two columns hold nothing but digits. 50000436 is the same on both lines, while the
        // values under 编号 differ, so the latter are taken as the item numbers.
        QTest::newRow("a column of numbers found by content; the category's repeats")
            << QStringLiteral(
                   "宝贝名称,类目,编号\n中国结,50000436,666928944715\n"
                   "爱心抱枕,50000436,666928944716\n")
                   .toUtf8()
            << items << QList<int>{};
        QTest::newRow("both an item number and a link: the link is kept")
            << (u"商品名称,商品ID,商品网址\n中国结,666928944715," % link(1) %
                u"\n爱心抱枕,666928944716,\n")
                   .toUtf8()
            << QList<Row>{{QStringLiteral("中国结"), link(1)},
                          {QStringLiteral("爱心抱枕"), item(666928944716)}}
            << QList<int>{};
        // The date line and the blank line above the header are skipped without being reported as
        // unreadable.
        QTest::newRow("a header on its own later line only names what it names")
            << (u"导出时间：2024-01-02\n\n商品名称,商品网址\n中国结," % link(1) % u"\n爱心抱枕," %
                link(2))
                   .toUtf8()
            << two << QList<int>{};
        QTest::newRow("an empty name takes the link")
            << (u"商品名称,商品网址\n," % link(1)).toUtf8() << QList<Row>{{link(1), link(1)}}
            << QList<int>{};
    }
    // The database is new for each data row, so the expected rows are the whole table and not just
    // an addition to it.
    void filesAsTheyComeAreRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<Row>, expected);
        QFETCH(QList<int>, unreadable);
        const FileImportResult result = import(writeFile(bytes));
        QCOMPARE(result.status, Status::Imported);
        QCOMPARE(rows(), expected);
        // Copied into a QList, the type of the data column, so that QCOMPARE can compare the two.
        QCOMPARE(QList<int>(result.unreadableLines.begin(), result.unreadableLines.end()),
                 unreadable);
        QCOMPARE(result.added, static_cast<int>(expected.size()));
        QVERIFY(keysFromNames());
    }

    // The first line repeats a link in the table, and the third repeats one stored two lines
    // earlier from the same file. Both count as already there, which gives 1 added and 2 present.
    // The name stored first is kept in both cases.
    void storedLinksAreSkipped() {
        addRow(QStringLiteral("旧名称"), QStringLiteral("jmc"), link(1));
        const FileImportResult result =
            import(writeFile((u"商品名称,商品网址\n新名称," % link(1) % u"\n中国结," % link(2) %
                              u"\n又一次," % link(2))
                                 .toUtf8()));
        QCOMPARE(result.status, Status::Imported);
        QCOMPARE(result.added, 1);
        QCOMPARE(result.alreadyThere, 2);
        QCOMPARE(rows(), (QList<Row>{{QStringLiteral("旧名称"), link(1)},
                                     {QStringLiteral("中国结"), link(2)}}));
        QCOMPARE(files::FileImportText(result),
                 QStringLiteral("表格导入完成！\r\n\r\n新增商品数量：1\r\n"
                                "已有的商品（网址相同，未重复导入）：2"));
    }

    // The summary says where the header was, what was skipped and which links were made.
    void theSummaryTellsWhatWasSkippedAndMade() {
        const FileImportResult result = import(writeFile(
            (kSellerTool + QStringLiteral("宝贝名称,宝贝类目,店铺类目,宝贝价格,宝贝数量,宝贝ID\r\n"
                                          "没有编号,1,,1,1,\r\n"))
                .toUtf8()));
        QCOMPARE(result.status, Status::Imported);
        QCOMPARE(
            files::FileImportText(result),
            QStringLiteral("表格导入完成！\r\n\r\n新增商品数量：2\r\n"
                           "已有的商品（网址相同，未重复导入）：0\r\n"
                           "表头在第2行，已跳过它前面的行：第1行\r\n"
                           "已跳过重复的表头行：第3、6行\r\n"
                           "由商品ID生成网址的商品：2（https://item.taobao.com/item.htm?id=商品ID）"
                           "\r\n无法读取的行：第7行"));
    }

    // A product the shop import stored from the shop's pages over http is the one its item
    // number names: it is there already.
    void anItemNumberFindsTheLinkTheShopImportStored() {
        // The generated link would begin with https, so a plain comparison of text would miss this
        // row and store the product twice. The row keeps its name and its http link.
        addRow(QStringLiteral("旧名称"), QStringLiteral("jmc"),
               QStringLiteral("http://item.taobao.com/item.htm?id=666928944715"));
        const FileImportResult result = import(writeFile(
            QStringLiteral("商品名称,商品ID\n中国结,666928944715\n爱心抱枕,666928944716\n")
                .toUtf8()));
        QCOMPARE(result.status, Status::Imported);
        QCOMPARE(result.added, 1);
        QCOMPARE(result.alreadyThere, 1);
        QCOMPARE(rows(),
                 (QList<Row>{{QStringLiteral("旧名称"),
                              QStringLiteral("http://item.taobao.com/item.htm?id=666928944715")},
                             {QStringLiteral("爱心抱枕"), item(666928944716)}}));
    }

    // Checks the wording alone, on a result filled in by hand. Its status is left at the default,
    // for which the text of a finished import is expected.
    void theSummaryNamesTheLinesLeftOut() {
        FileImportResult r;
        r.added = 2;
        r.unreadableLines = {3, 7};
        QCOMPARE(files::FileImportText(r),
                 QStringLiteral("表格导入完成！\r\n\r\n新增商品数量：2\r\n"
                                "已有的商品（网址相同，未重复导入）：0\r\n无法读取的行：第3、7行"));
        std::vector<int> many;
        // Gives the 25 numbers from 2 to 50. The text lists the first twenty, up to 40, and then
        // only the total.
        for (int i = 1; i <= 25; ++i) many.push_back(i * 2);
        QCOMPARE(files::LineNumbersText(many),
                 QStringLiteral("第2、4、6、8、10、12、14、16、18、20、22、24、26、28、30、32、34、"
                                "36、38、40行等，共25行"));
    }

    // Files that cannot be read are refused whole: a clear message, and the catalogue as it was.
    void badFilesAreRefusedWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << Status::Empty
                               << QStringLiteral("文件是空的，没有可导入的商品。");
        // A mark and white space alone count as an empty file, not as one without a link column.
        QTest::newRow("a byte-order mark and blanks")
            << kBom + QByteArray(" \r\n\t\r\n") << Status::Empty
            << QStringLiteral("文件是空的，没有可导入的商品。");
        // QByteArrayLiteral takes its length from the literal, so the zero bytes inside are kept;
        // a QByteArray made from a plain char pointer would end at the first of them.
        QTest::newRow("binary") << QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10")
                                << Status::Binary
                                << QStringLiteral(
                                       "这个文件不是文本格式的表格，无法导入！\r\n\r\n请选择 CSV "
                                       "表格文件、用制表符分隔的文本文件，或每行一个链接（或“名称, "
                                       "链接”）的文本文件。");
        // A workbook's zip that ends after its first bytes.
        QTest::newRow("a broken .xlsx")
            << QByteArrayLiteral("PK\x03\x04\x14\0\x06\0") + QByteArray(200, 'x')
            << (files::CanReadWorkbooks() ? Status::WorkbookDamaged : Status::WorkbookUnsupported)
            << (files::CanReadWorkbooks()
                    ? QStringLiteral("这个工作簿已损坏，无法读取，未导入任何商品！\r\n\r\n"
                                     "文件不是完整的压缩包（工作簿就是一个压缩包），可能没有下载或"
                                     "复制完整。")
                    : QStringLiteral("这是 Excel 工作簿（.xlsx），这个版本的程序不能直接读取！"
                                     "\r\n\r\n请在表格软件中把它“另存为”CSV 格式后再导入。"));
        // The prices 9.9 and 19 must not be taken for item numbers.
        QTest::newRow("no link column")
            << QStringLiteral("商品名称,价格\n中国结,9.9\n爱心抱枕,19\n").toUtf8()
            << Status::NoLinkColumn << kNoLinks;
        QTest::newRow("no header and no links")
            << QStringLiteral("中国结\n爱心抱枕\n").toUtf8() << Status::NoLinkColumn << kNoLinks;
        QTest::newRow("mixed encodings")
            << QStringLiteral("商品名称,商品网址\n中国结,%1\n").arg(link(1)).toUtf8() +
                   text::EncodeGbk(u"爱心抱枕," % link(2) % u"\n")
            << Status::MixedEncoding
            << QStringLiteral(
                   "文件中混用了不同的文字编码（第1行是 UTF-8 编码，第3行不是），"
                   "无法正确读取，未导入任何商品！\r\n\r\n请把文件另存为 UTF-8 "
                   "编码后再导入。");
        // 0x81 can't begin a character in UTF-8, and in GB18030 it needs a second byte that 0x20
        // can't be, so both readings fail.
        QTest::newRow("neither UTF-8 nor GB18030")
            << QByteArray("name,link\n\x81\x20,http://item.test/1\n") << Status::UnknownEncoding
            << QStringLiteral(
                   "无法识别文件的文字编码（既不是 UTF-8，也不是 GBK），"
                   "未导入任何商品！\r\n\r\n请把文件另存为 UTF-8 编码后再导入。");
        // Same status as the row below but another message: with no unreadable lines, the text
        // says that the file holds no products.
        QTest::newRow("a header alone")
            << QStringLiteral("商品名称,商品网址\r\n").toUtf8() << Status::NothingReadable
            << QStringLiteral("文件中没有商品，未导入任何商品。");
        QTest::newRow("every line broken")
            << (u"商品名称,商品网址\n\"a," % link(1) % u"\nb,ftp://x\n").toUtf8()
            << Status::NothingReadable
            << QStringLiteral(
                   "没有读到可以导入的商品，未导入任何商品！\r\n\r\n无法读取的行：第2、3行");
    }
    // The row stored beforehand must be the only one afterwards, unchanged.
    void badFilesAreRefusedWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(Status, status);
        QFETCH(QString, message);
        addRow(QStringLiteral("原有的"), QStringLiteral("yyd"), link(0));
        // The file is written with the .csv suffix for the picture and the workbook too, so their
        // kind has to be recognised from the bytes.
        const FileImportResult result = import(writeFile(bytes));
        QCOMPARE(result.status, status);
        QCOMPARE(files::FileImportText(result), message);
        QCOMPARE(rows(), (QList<Row>{{QStringLiteral("原有的"), link(0)}}));
    }

    void aFileTooLargeIsNotRead() {
        const QString path = dir_.filePath(QStringLiteral("巨大.csv"));
        {
            // The inner block closes the file before the import opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(200LL * 1024 * 1024));  // sparse: no time, no room
        }
        QElapsedTimer timer;
        timer.start();
        const FileImportResult result = import(path);
        // The resized file holds only zero bytes, which are no text. Getting TooLarge shows that
        // the size is judged before the content.
        QCOMPARE(result.status, Status::TooLarge);
        // Backs up the status: the refusal has to come quickly, without going through 200 MB
        // first.
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(files::FileImportText(result),
                 QStringLiteral("文件太大（200.0 MB），无法导入！表格文件最大为 64 MB。"));
        QCOMPARE(rows(), QList<Row>{});
    }

    // Another program cuts, extends or rewrites the file while it is read (a spreadsheet saving
    // over it, a copy or sync tool): the import refuses it whole instead of storing a cut link or
    // half of two versions. The change is made between two chunks of the read, when the first
    // progress of the reading is reported.
    void aFileChangedWhileItIsReadIsRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("cut inside a link") << QStringLiteral("cut");
        QTest::newRow("grown") << QStringLiteral("grow");
        // The hard case: the file's length stays the same, so comparing sizes alone would not
        // notice it.
        QTest::newRow("rewritten in place, same size") << QStringLiteral("rewrite");
    }
    void aFileChangedWhileItIsReadIsRefused() {
        QFETCH(QString, change);
        addRow(QStringLiteral("原有的"), QStringLiteral("yyd"), link(0));
        QString text = QStringLiteral("商品名称,商品网址\n");
        // About 1.86 million bytes in all, which clears the 1.5 MiB asked for below.
        for (int i = 1; i <= 40000; ++i) text += QStringLiteral("商品%1,").arg(i) + link(i) + u'\n';
        const QByteArray bytes = text.toUtf8();
        QVERIFY(bytes.size() > 3 * 1024 * 1024 / 2);  // more than one chunk
        const QString path = writeFile(bytes);
        // Past the first chunk, inside a link: what a cut there leaves still reads as one.
        const qsizetype cutAt = bytes.indexOf("item.htm?id=", 1200 * 1024) + 7;
        // Progress is reported many times; this flag makes the change happen once.
        bool changed = false;
        const std::atomic<bool> stop{false};
        const FileImportResult result =
            files::ImportCatalogueFile(path, dbPath_, stop, [&](int permille) {
                // The part below 100 thousandths is the reading. A change after it would come too
                // late to matter, so none is made then.
                if (changed || permille >= 100) return;
                changed = true;
                QFile f(path);
                // ReadWrite keeps the content. WriteOnly alone would empty the file on opening and
                // turn each of the three changes into another one. The file is closed when the
                // callback returns, so the change is on disk before the import reads on.
                if (!f.open(QIODevice::ReadWrite)) qFatal("cannot change the file");
                if (change == QLatin1String("cut")) {
                    f.resize(cutAt);
                } else if (change == QLatin1String("grow")) {
                    f.seek(f.size());
                    // The added line is well formed, so nothing in the text itself gives the
                    // change away.
                    f.write((u"新商品," % link(99999) % u'\n').toUtf8());
                } else {
                    // Line 2, in the chunk already read: 商品1 becomes 货品1.
                    f.seek(bytes.indexOf("商品1,"));
                    // 货品 takes six bytes in UTF-8, just like the 商品 it replaces, so the size stays
                    // the same and the text remains valid.
                    f.write(QStringLiteral("货品").toUtf8());
                }
            });
        // Without this the test could pass no judgement: it shows that a report did come during
        // the reading and that the file was changed.
        QVERIFY(changed);
        QCOMPARE(result.status, Status::ChangedWhileRead);
        QCOMPARE(
            files::FileImportText(result),
            QStringLiteral("文件在读取时被改动了（可能有其他程序正在保存、复制或同步这个文件），"
                           "未导入任何商品！\r\n\r\n请等那个程序写完这个文件后再导入。"));
        QCOMPARE(rows(), (QList<Row>{{QStringLiteral("原有的"), link(0)}}));
    }

    // What is not a regular file is not read: a pipe would hold the read (and the program's end)
    // for ever.
    void aPipeOrAFolderIsNotRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a pipe") << QStringLiteral("pipe")
                                << QStringLiteral("这不是普通文件，是设备、管道之类的特殊文件。");
        QTest::newRow("a folder") << QStringLiteral("folder")
                                  << QStringLiteral("这是一个文件夹，不是文件。");
    }
    // Both kinds get the status FileUnreadable; the reason in the second half of the message tells
    // them apart.
    void aPipeOrAFolderIsNotRead() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const QString path = dir_.filePath(QStringLiteral("特殊%1.csv").arg(++n_));
        if (kind == QLatin1String("pipe")) {
#if defined(Q_OS_UNIX)
            // Nobody writes to this pipe, so an ordinary open for reading would wait without end.
            // The import has to look at the kind of file before opening it that way.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
            QSKIP("no named pipes in the file system here");
#endif
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        const FileImportResult result = import(path);
        QCOMPARE(result.status, Status::FileUnreadable);
        QCOMPARE(files::FileImportText(result),
                 QStringLiteral("无法读取这个文件，未导入任何商品！\r\n\r\n") + why);
    }

    // The status is the same as for a pipe or a folder, and the reason line says that the file
    // doesn't exist.
    void aMissingFile() {
        const FileImportResult result = import(dir_.filePath(QStringLiteral("没有这个文件.csv")));
        QCOMPARE(result.status, Status::FileUnreadable);
        QCOMPARE(files::FileImportText(result),
                 QStringLiteral("无法读取这个文件，未导入任何商品！\r\n\r\n文件不存在。"));
    }

    // A write refused halfway takes back the rows before it: the whole file or nothing.
    void aRefusedWriteStoresNothing() {
        // The trigger lets 第一 and 第二 in and aborts the insert of 第三, so the failure comes when two
        // rows are already written. Its text 拒绝 must reach the user as the database's message.
        QVERIFY(db_.ExecuteSql(
            QStringLiteral("create trigger refuse before insert on 找链接 when new.商品名称='第三' "
                           "begin select raise(abort, '拒绝'); end")));
        const FileImportResult result = import(
            writeFile((u"第一," % link(1) % u"\n第二," % link(2) % u"\n第三," % link(3)).toUtf8()));
        QCOMPARE(result.status, Status::DatabaseFailed);
        QCOMPARE(files::FileImportText(result),
                 QStringLiteral("无法写入数据库，未导入任何商品！\r\n\r\n数据库信息：拒绝"));
        QCOMPARE(rows(), QList<Row>{});
    }

    // A stop at any moment of the work stores nothing.
    void aStopAtAnyMomentStoresNothing_data() {
        QTest::addColumn<int>("at");  // thousandths of the work; -1 before it starts
        QTest::newRow("before it starts") << -1;
        QTest::newRow("while reading") << 50;
        QTest::newRow("once decoded") << 150;
        QTest::newRow("while storing") << 500;
        QTest::newRow("at the last row") << 999;
    }
    // The callback sets the flag at the first report that reaches the chosen point. If the import
    // finished without getting there or without heeding the flag, the status would be Imported, so
    // the status check covers both.
    void aStopAtAnyMomentStoresNothing() {
        QFETCH(int, at);
        QString text = QStringLiteral("商品名称,商品网址\n");
        for (int i = 0; i < 60000; ++i) text += QStringLiteral("商品%1,").arg(i) + link(i) + u'\n';
        const QString path = writeFile(text.toUtf8());
        // For -1 the flag is already set when the import is called; for the other rows it starts
        // out false.
        std::atomic<bool> stop{at < 0};
        const FileImportResult result =
            files::ImportCatalogueFile(path, dbPath_, stop, [&](int permille) {
                if (permille >= at) stop = true;
            });
        QCOMPARE(result.status, Status::Stopped);
        QCOMPARE(files::FileImportText(result), QStringLiteral("已停止导入表格，未导入任何商品。"));
        QCOMPARE(rows(), QList<Row>{});
    }

    // The finder's in-memory copy takes the new rows in at its next search: they are read again
    // by ID from the change log, and the copy answers at once.
    void theFinderSeesTheRowsAtTheNextKeystroke() {
        addRow(QStringLiteral("爱心抱枕"), QStringLiteral("爱xbz"), link(1));
        search::CatalogueSearch search(dbPath_, db_);
        search.startLoading();
        QSignalSpy loaded(&search, &search::CatalogueSearch::indexLoaded);
        // The loading may have ended before the spy was attached, and a wait would then run into
        // its timeout. So indexReady() is asked first.
        QVERIFY(search.indexReady() || loaded.wait(60000));
        // The starting point: no name with these initials is there yet, so the later hit can only
        // come from the import.
        QCOMPARE(search.RunSearch(QStringLiteral("zgj")).size(), 0);
        // The import gets only the file and the database path. Nothing here tells the finder about
        // the new row; it has to notice by itself.
        QCOMPARE(import(writeFile((u"中国结," % link(2)).toUtf8())).status, Status::Imported);
        const search::SearchResult found = search.RunSearch(QStringLiteral("zgj"));
        // The answer must come from the copy in memory, so the new row was taken into it and not
        // merely found in the table.
        QVERIFY(found.fromSnapshot());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.name(0), QStringLiteral("中国结"));
        // The row loaded at the start must still be found after the copy was brought up to date.
        QCOMPARE(search.RunSearch(QStringLiteral("爱xbz")).size(), 1);
    }

    // The worker thread: progress and the end come back through the event loop, which keeps
    // turning all the while, and a stop ends the run without storing anything.
    void theWorkerKeepsTheLoopTurning() {
        // 100,000 lines make the run long enough for a blocked event loop to show.
        QString text = QStringLiteral("商品名称,商品网址\n");
        for (int i = 0; i < 100000; ++i) text += QStringLiteral("商品%1,").arg(i) + link(i) + u'\n';
        const QString path = writeFile(text.toUtf8());
        files::CatalogueFileImport job(dbPath_);
        QSignalSpy finished(&job, &files::CatalogueFileImport::finished);
        QSignalSpy progress(&job, &files::CatalogueFileImport::progressChanged);
        QElapsedTimer beat;
        qint64 longestGap = 0;
        QTimer pulse;
        // The timer fires every 10 ms while the loop turns, and restart() returns the milliseconds
        // since the last beat. If the import held this thread, the next beat would come late and
        // leave a large gap.
        connect(&pulse, &QTimer::timeout, &pulse,
                [&] { longestGap = std::max(longestGap, beat.restart()); });
        beat.start();
        pulse.start(10);
        QVERIFY(job.start(path));
        QVERIFY(!job.start(path));  // one at a time
        // Waits by running the event loop, which is what lets the pulse and the worker's signals
        // arrive.
        QVERIFY(finished.wait(120000));
        pulse.stop();
        QVERIFY(!job.isRunning());
        // The spy keeps signal arguments as QVariant, so the result is unpacked from the first
        // argument of the first signal.
        const auto result = finished.first().first().value<FileImportResult>();
        QCOMPARE(result.status, Status::Imported);
        QCOMPARE(result.added, 100000);
        QVERIFY(progress.size() > 10);
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));

        init();
        // Drops the first run's signal, or first() further down would return the old result.
        finished.clear();
        QObject context;
        // With context as the receiver the lambda runs on this thread, not on the worker's. The
        // connection ends with context, which is destroyed before job because it is declared after
        // it.
        connect(&job, &files::CatalogueFileImport::progressChanged, &context, [&](int permille) {
            // Past the reading and decoding, so the stop falls into the storing of rows.
            if (permille > 300) job.stop();
        });
        QVERIFY(job.start(path));
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.first().first().value<FileImportResult>().status, Status::Stopped);
        QCOMPARE(rows(), QList<Row>{});
    }
};

// Runs the tests under a QCoreApplication: no display is needed, yet there is an event loop for
// the signals, timers and waits above.
QTEST_GUILESS_MAIN(TestCatalogueFile)
#include "test_catalogue_file.moc"
