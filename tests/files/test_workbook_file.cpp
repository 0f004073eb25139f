// Excel workbooks through the catalogue import and export. The workbooks are made by openpyxl as
// spreadsheet programs write them (and, for what openpyxl never writes, part by part):
// tests/fixtures/workbooks/make_workbooks.py, run into a temporary folder. The export is read
// back by openpyxl, the oracle. Real files and real databases in temporary folders.
//
// A Windows build tested under Wine cannot hand its files to this machine's Python, which sees
// none of Windows' paths: there the build has made the workbooks beforehand, in the folder that
// LANZHOU_WORKBOOKS names (tests/finder/CMakeLists.txt), and the export is read back by the
// import alone.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "CatalogueRows.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "files/CatalogueFile.h"
#include "files/CatalogueFileTexts.h"
#include "files/Workbook.h"
#include "files/WorkbookExport.h"
#include "search/CatalogueSearch.h"
#include "text/PinyinKey.h"

using files::FileImportResult;
using Status = files::FileImportResult::Status;

namespace {

using Row = testsupport::CatalogueRow;

QString item(qint64 id) { return testsupport::itemLink(id); }

const QString kDone = QStringLiteral(
    "表格导入完成！\r\n\r\n新增商品数量：%1\r\n已有的商品（网址相同，未重复导入）：0");
const QString kFromIds =
    QStringLiteral("\r\n由商品ID生成网址的商品：%1（https://item.taobao.com/item.htm?id=商品ID）");

// Debian's Python, where openpyxl is (a Python of the user's own may come first on PATH).
QString python() {
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString fixtureScript(const char* name) {
    return QDir(qEnvironmentVariable("LANZHOU_FIXTURES"))
        .filePath(QStringLiteral("workbooks/") + QString::fromLatin1(name));
}

// Runs a Python script; its standard output, or nullopt (with the reason logged) if it failed.
std::optional<QByteArray> runPython(const QStringList& arguments) {
    QProcess process;
    process.start(python(), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s", process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

}  // namespace

class TestWorkbookFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString made_;  // the generated workbooks
    bool oracle_ = true;  // whether openpyxl can read the export back
    QString dbPath_;
    db::Database db_;
    int n_ = 0;

    QList<Row> rows() { return testsupport::catalogueRows(db_); }
    void addRow(const QString& name, const QString& link) {
        QVERIFY(db_.ExecuteSql(
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
            {name, text::PinyinKeyForName(name), link}));
    }
    FileImportResult import(const QString& path) {
        const std::atomic<bool> stop{false};
        return files::ImportCatalogueFile(path, dbPath_, stop);
    }
    QString made(const QString& name) const { return QDir(made_).filePath(name); }
    // The export as openpyxl reads it: the header, then the products' names, links and keys,
    // all of them text.
    void readBackByOpenpyxl(const QString& path, const std::vector<search::ProductRow>& products) {
        const std::optional<QByteArray> json = runPython({fixtureScript("read_workbook.py"), path});
        QVERIFY(json);
        const QJsonObject sheet = QJsonDocument::fromJson(*json).object();
        QCOMPARE(sheet[u"title"].toString(), QStringLiteral("商品列表"));
        const QJsonArray cells = sheet[u"rows"].toArray();
        QCOMPARE(cells.size(), static_cast<qsizetype>(products.size()) + 1);
        const auto text = [&](int r, int c) {
            const QJsonArray cell = cells[r].toArray()[c].toArray();
            if (!cell[0].isNull()) [&] { QCOMPARE(cell[1].toString(), QStringLiteral("s")); }();
            return cell[0].toString();
        };
        QCOMPARE(text(0, 0), QStringLiteral("商品名称"));
        QCOMPARE(text(0, 1), QStringLiteral("商品网址"));
        QCOMPARE(text(0, 2), QStringLiteral("拼音"));
        for (int r = 0; r < static_cast<int>(products.size()); ++r) {
            const search::ProductRow& p = products[static_cast<size_t>(r)];
            // Control characters and a text of the form _x0041_ go into the file escaped
            // (_x000D_, _x005F_x0041_), as the format has it and Excel reads it; openpyxl 3.0
            // reads back only some of those escapes. The import reads them all.
            const bool escaped =
                p.name.contains(u"_x") || std::any_of(p.name.begin(), p.name.end(), [](QChar c) {
                    return c < u' ' && c != u'\n' && c != u'\t';
                });
            if (!escaped) {
                QCOMPARE(text(r + 1, 0), p.name);
                QCOMPARE(text(r + 1, 2), p.key);
            }
            QCOMPARE(text(r + 1, 1), p.link);
        }
    }
    // A workbook of `count` products as the export writes it.
    QString exported(int count) {
        std::vector<search::ProductRow> products;
        for (int i = 0; i < count; ++i) {
            search::ProductRow p;
            p.name = QStringLiteral("宝贝%1 男士加绒衬衫 %2号").arg(i).arg(i * 7919 % 10007);
            p.link = item(600000000000LL + i);
            p.key = text::PinyinKeyForName(p.name);
            products.push_back(p);
        }
        QString error;
        const std::optional<QByteArray> bytes = files::CatalogueWorkbook(
            count, [&](int r) { return products[static_cast<size_t>(r)]; }, &error);
        if (!bytes) qFatal("%s", qPrintable(error));
        const QString path = dir_.filePath(QStringLiteral("导出%1.xlsx").arg(++n_));
        if (!files::WriteCatalogueFile(path, *bytes, &error)) qFatal("%s", qPrintable(error));
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!files::CanReadWorkbooks() || !files::CanWriteWorkbooks())
            QSKIP(
                "this build reads or writes no workbooks (built without minizip or libxlsxwriter)");
        made_ = qEnvironmentVariable("LANZHOU_WORKBOOKS");
        if (!made_.isEmpty()) {
            QVERIFY2(QFileInfo::exists(made(QStringLiteral("seller_centre.xlsx"))),
                     qPrintable(QStringLiteral("no workbooks made in ") + made_));
            oracle_ = false;
            return;
        }
#if defined(Q_OS_WIN)
        if (python().isEmpty()) QSKIP("no Python with openpyxl to make the workbooks");
#endif
        QVERIFY2(!python().isEmpty(), "python3 with openpyxl is needed: scripts/deps.sh --test");
        made_ = dir_.filePath(QStringLiteral("made"));
        QVERIFY(runPython({fixtureScript("make_workbooks.py"), made_}));
    }

    void init() {
        db_.CloseDatabase();
        dbPath_ = dir_.filePath(QStringLiteral("db%1.db").arg(++n_));
        QCOMPARE(db::createFromTemplate(dbPath_), db::TemplateResult::Created);
        QVERIFY(db_.OpenDatabase(dbPath_));
    }

    void workbooksAsTheyComeAreRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<Row>>("expected");
        QTest::addColumn<QString>("summary");
        QTest::newRow("a seller centre's export: numbers, dates, formulas, no links")
            << QStringLiteral("seller_centre.xlsx")
            << QList<Row>{{QStringLiteral("男士加绒衬衫"), item(666928944715)},
                          {QStringLiteral("中国结 大号"), item(666928944716)},
                          {QStringLiteral("3M 网卡"), item(702345678901234)}}
            << kDone.arg(3) + kFromIds.arg(3) + QStringLiteral("\r\n无法读取的行：第6行");
        QTest::newRow("the products on the third sheet, after an empty one and a note")
            << QStringLiteral("third_sheet.xlsx")
            << QList<Row>{{QStringLiteral("爱心抱枕"), item(1001)},
                          {QStringLiteral("中国结"), item(1002)}}
            << kDone.arg(2) + QStringLiteral("\r\n读取的工作表：“商品”");
        QTest::newRow("item numbers beside links: the links are kept")
            << QStringLiteral("id_and_link.xlsx")
            << QList<Row>{{QStringLiteral("爱心抱枕"),
                           QStringLiteral("http://shop.test/item?id=1001")},
                          {QStringLiteral("中国结"),
                           QStringLiteral("http://shop.test/item?id=1002")}}
            << kDone.arg(2);
        QTest::newRow("shared strings, runs, phonetic guides, escapes, exponents, a header below")
            << QStringLiteral("shared_strings.xlsx")
            << QList<Row>{{QStringLiteral("男士加绒衬衫"), item(666928944715)},
                          {QStringLiteral("日本語"), item(666928944716)},
                          {QStringLiteral("内联 文字"), item(666928944717)},
                          {QStringLiteral("下划线_x0041_与A"), item(666928944718)}}
            << kDone.arg(4) + QStringLiteral("\r\n表头在第3行，已跳过它前面的行：第1行") +
                   kFromIds.arg(4);
    }
    void workbooksAsTheyComeAreRead() {
        QFETCH(QString, file);
        QFETCH(QList<Row>, expected);
        QFETCH(QString, summary);
        const FileImportResult result = import(made(file));
        QCOMPARE(result.status, Status::Imported);
        QCOMPARE(rows(), expected);
        QCOMPARE(files::FileImportText(result), summary);
    }

    // What cannot be read is refused whole, with what to do, and the catalogue stays as it was.
    // A bomb is refused by the size its sheet says it unpacks to: nothing of it is unpacked (the
    // work never passes the reading of the file).
    void badWorkbooksAreRefusedWhole_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("a bomb: a sheet of millions of empty cells")
            << QStringLiteral("bomb.xlsx") << Status::WorkbookTooLarge
            << QStringLiteral(
                   "工作簿太大，无法导入！\r\n\r\n工作表“Sheet1”解压后有 275.0 MB，最大为 256 MB。"
                   "请删去不需要的行、列或工作表，或把商品所在的工作表另存为 CSV 格式后再导入。");
        QTest::newRow("an .xls") << QStringLiteral("old.xls") << Status::OldWorkbook
                                 << QStringLiteral(
                                        "这是旧版 Excel 工作簿（.xls），无法直接导入！\r\n\r\n"
                                        "请用 Excel 或 WPS 表格打开它，选“文件”→“另存为”，保存类型"
                                        "选“Excel 工作簿 (*.xlsx)”或“CSV (逗号分隔) (*.csv)”，"
                                        "再导入保存好的文件。");
        QTest::newRow("a workbook with a password")
            << QStringLiteral("password.xlsx") << Status::EncryptedWorkbook
            << QStringLiteral(
                   "这个工作簿设置了打开密码，无法导入！\r\n\r\n请在 Excel 或 WPS 表格中打开它，"
                   "取消密码后保存（或另存为 CSV 格式），再导入。");
        QTest::newRow("a zip that is no workbook")
            << QStringLiteral("archive.xlsx") << Status::NotWorkbook
            << QStringLiteral(
                   "这个文件是压缩包，但不是 Excel 工作簿（.xlsx），无法导入！\r\n\r\n如果它是其他"
                   "表格软件的文件（如 .ods、.xlsb），请在表格软件中把它另存为“Excel 工作簿 "
                   "(*.xlsx)”或 CSV 格式后再导入。");
        QTest::newRow("a workbook cut in half")
            << QStringLiteral("cut.xlsx") << Status::WorkbookDamaged
            << QStringLiteral(
                   "这个工作簿已损坏，无法读取，未导入任何商品！\r\n\r\n文件不是完整的压缩包（工作"
                   "簿"
                   "就是一个压缩包），可能没有下载或复制完整。");
        QTest::newRow("a sheet cut inside a row")
            << QStringLiteral("cut_sheet.xlsx") << Status::WorkbookDamaged
            << QStringLiteral(
                   "这个工作簿已损坏，无法读取，未导入任何商品！\r\n\r\n工作表“Sheet1”第2行之后的"
                   "内容已损坏，无法读取。");
        QTest::newRow("no sheet holds a cell")
            << QStringLiteral("empty.xlsx") << Status::EmptyWorkbook
            << QStringLiteral("工作簿中的工作表都是空的，没有可导入的商品。");
    }
    void badWorkbooksAreRefusedWhole() {
        QFETCH(QString, file);
        QFETCH(Status, status);
        QFETCH(QString, message);
        addRow(QStringLiteral("原有的"), item(1));
        int furthest = 0;
        const std::atomic<bool> stop{false};
        const FileImportResult result = files::ImportCatalogueFile(
            made(file), dbPath_, stop,
            [&](int permille) { furthest = std::max(furthest, permille); });
        QCOMPARE(result.status, status);
        QCOMPARE(files::FileImportText(result), message);
        QCOMPARE(rows(), (QList<Row>{{QStringLiteral("原有的"), item(1)}}));
        if (status == Status::WorkbookTooLarge) QVERIFY(furthest <= 100);
    }

    // A workbook damaged anywhere: a byte changed at every few places of the file. Whatever the
    // import makes of it, it ends, and what it does not store leaves the catalogue as it was.
    void aByteChangedAnywhereNeverBreaksTheImport() {
        QFile f(made(QStringLiteral("shared_strings.xlsx")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        addRow(QStringLiteral("原有的"), item(1));
        const QList<Row> before = rows();
        for (qsizetype at = 0; at < whole.size(); at += 7) {
            QByteArray bytes = whole;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
            const QString path = dir_.filePath(QStringLiteral("damaged.xlsx"));
            QString error;
            QVERIFY(files::WriteCatalogueFile(path, bytes, &error));
            const FileImportResult result = import(path);
            if (result.stored()) {
                QVERIFY(result.added > 0);
                init();
                addRow(QStringLiteral("原有的"), item(1));
            } else {
                QVERIFY2(!files::FileImportText(result).isEmpty(), qPrintable(QString::number(at)));
                QCOMPARE(rows(), before);
            }
        }
    }

    // Numbers as a cell shows them in Excel's General format.
    void numbersAsTheCellShowsThem_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* v, const char* shown) {
            QTest::newRow(v) << QString::fromLatin1(v) << QString::fromLatin1(shown);
        };
        row("666928944715", "666928944715");
        row("6.66928944715E+11", "666928944715");
        row("666928944715.0", "666928944715");
        row("12.50", "12.5");
        row("0.30000000000000004", "0.3");
        row("1E-3", "0.001");
        row("-2.5E2", "-250");
        row("9.99999999999999999", "10");
        row("1.2345678901234567E+19", "12345678901234600000");
        row("0.0", "0");
        row("007", "7");
        row("1e400", "1e400");
        row("45292.395833333336", "45292.3958333333");
        row("abc", "abc");
    }
    void numbersAsTheCellShowsThem() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(files::WorkbookNumberText(value), shown);
    }

    // The export, read back by openpyxl (where it can be run): the same names, links and keys,
    // all of them text; then read back by the import: the same rows.
    void theExportReadBackByOpenpyxl() {
        const QStringList names = {
            QStringLiteral("3M 网卡"),         QStringLiteral("=HYPERLINK(\"http://evil\")"),
            QStringLiteral("+86 电话卡"),      QStringLiteral("-20度羽绒服"),
            QStringLiteral("'=本来就有撇号"),  QStringLiteral("两行\n的名称"),
            QStringLiteral("Windows\r\n换行"), QStringLiteral("控制\x07字符"),
            QStringLiteral("  前后有空格  "),  QStringLiteral("逗号,引号\"都有"),
            QStringLiteral("表情😀𠀀"),         QStringLiteral("下划线_x0041_不是字母"),
            QStringLiteral("666928944715"),    QStringLiteral("（促销）Ｔ恤"),
        };
        std::vector<search::ProductRow> products;
        for (int i = 0; i < names.size(); ++i) {
            search::ProductRow p;
            p.name = names[i];
            p.link = item(666928944700LL + i);
            p.key = i == 0 ? QString() : text::PinyinKeyForName(names[i]);  // added by hand
            products.push_back(p);
        }
        QString error;
        const std::optional<QByteArray> bytes = files::CatalogueWorkbook(
            static_cast<int>(products.size()),
            [&](int r) { return products[static_cast<size_t>(r)]; }, &error);
        QVERIFY2(bytes, qPrintable(error));
        const QString path = dir_.filePath(QStringLiteral("导出的商品.xlsx"));
        QVERIFY(files::WriteCatalogueFile(path, *bytes, &error));

        if (oracle_) readBackByOpenpyxl(path, products);
        if (QTest::currentTestFailed()) return;

        const FileImportResult result = import(path);
        QCOMPARE(result.status, Status::Imported);
        QList<Row> expected;
        for (const auto& p : products) expected.push_back({p.name, p.link});
        QCOMPARE(rows(), expected);
    }

    // The import of a large workbook: whole, or after a stop nothing; and, read twice, a file
    // that another program rewrites meanwhile is refused.
    void aLargeWorkbookGoesInWholeOrNotAtAll() {
        const QString path = exported(60000);
        QVERIFY(QFileInfo(path).size() > 1024 * 1024);  // more than one chunk of the read
        const FileImportResult result = import(path);
        QCOMPARE(result.status, Status::Imported);
        QCOMPARE(result.added, 60000);
        QCOMPARE(rows().last(),
                 (Row{QStringLiteral("宝贝59999 男士加绒衬衫 %1号").arg(59999 * 7919 % 10007),
                      item(600000059999LL)}));

        init();
        std::atomic<bool> stop{false};
        QCOMPARE(files::ImportCatalogueFile(path, dbPath_, stop,
                                            [&](int permille) {
                                                if (permille >= 500) stop = true;
                                            })
                     .status,
                 Status::Stopped);
        QCOMPARE(rows(), QList<Row>{});

        bool changed = false;
        const std::atomic<bool> keepOn{false};
        const FileImportResult rewritten =
            files::ImportCatalogueFile(path, dbPath_, keepOn, [&](int permille) {
                if (changed || permille >= 100) return;
                changed = true;
                QFile f(path);
                if (!f.open(QIODevice::ReadWrite) || !f.seek(100) || f.write("x", 1) != 1)
                    qFatal("cannot change the file");
            });
        QVERIFY(changed);
        QCOMPARE(rewritten.status, Status::ChangedWhileRead);
        QCOMPARE(rows(), QList<Row>{});
    }
};

QTEST_GUILESS_MAIN(TestWorkbookFile)
#include "test_workbook_file.moc"
