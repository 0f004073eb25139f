/*
 * Drives the import page and its job against a local HTTP server that plays the shop, then checks
 * the message boxes, the stored rows, the requested paths and the page's units. The http_proxy
 * variable leads the job's requests to that server. An import test sets the server's answers and
 * any queued reply to a question first, then opens the page, starts the run and lets the event
 * loop turn until the message log fills. The same program is also the child process that is killed
 * in the middle of an import; main picks the role from its arguments.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <optional>

#include "db/Database.h"
#include "db/Schema.h"
#include "importer/ImportJob.h"
#include "importer/ImportTexts.h"
#include "importer/ShopPages.h"
#include "importer/ui/ImportPage.h"
#include "support/FakeShop.h"
#include "support/HttpServer.h"
#include "support/MessageLog.h"

using importer::ImportPage;
using platform::Answer;
using platform::Icon;
using testsupport::HttpServer;
using testsupport::MessageLog;

namespace {

const QByteArray& kFront = testsupport::kFakeShopFront;
// Seven stored; page 2 repeats a link of page 1.
const QString kSuccess = QStringLiteral("成功导入商品数量：7\r\n跳过重复链接的商品数量：1");
// Only the beginning of the box: stopAtAnyMoment appends the sentence with the number of products
// kept.
const QString kStopped = QStringLiteral("您已停止导入！");

QByteArray pagePath(int n) { return testsupport::fakeShopPagePath(n); }

QString suffix() { return testsupport::fakeShopSuffix(); }

// A catalogue row without its ID. The defaulted comparison covers all three texts, so a list
// comparison fails on a wrong key or link as well as on a wrong name.
struct Row {
    QString name;
    QString key;
    QString link;
    bool operator==(const Row&) const = default;
};

// The link in its stored form. The hrefs written out in pagesWithQuirksAreRead end in an
// ampersand, as in id=1006&, and the stored link must have lost it.
QString itemLink(int id) { return QStringLiteral("http://item.taobao.com/item.htm?id=%1").arg(id); }

// The fake shop's seven products, in the order its pages list them.
QList<Row> shopRows() {
    // A key has one letter for most hanzi and keeps Latin letters and digits, so "3M 网卡" gives
    // "3Mwk"; 儿 and 爱 stay as they are. Full-width forms become narrow in the key only: "（促销）Ｔ恤
    // it's ok" keeps its name and gets "(cx)Txit'sok".
    return {
        {QStringLiteral("3M 网卡"), QStringLiteral("3Mwk"), itemLink(1001)},
        {QStringLiteral("男士\"加绒\"衬衫"), QStringLiteral("ns\"jr\"cs"), itemLink(1002)},
        {QStringLiteral("（促销）Ｔ恤 it's ok"), QStringLiteral("(cx)Txit'sok"), itemLink(1003)},
        // Every blank goes before the key is made, the ideographic one too, as when the name is
        // edited by hand.
        {QStringLiteral("儿童　保温杯"), QStringLiteral("儿tbwb"), itemLink(1004)},
        {QStringLiteral("中国结 挂件"), QStringLiteral("zgjgj"), itemLink(1005)},
        {QStringLiteral("爱心抱枕"), QStringLiteral("爱xbz"), itemLink(1006)},
        {QStringLiteral("长款羽绒服"), QStringLiteral("ckyrf"), itemLink(1007)},
    };
}

// Reads through a connection of its own, as any other window would.
QList<Row> catalogue(const QString& path) {
    db::Database db;
    // A database that does not open gives an empty list. The tests compare with lists that hold at
    // least one row, so such a failure cannot pass for a match.
    if (!db.OpenDatabase(path)) return {};
    QList<Row> rows;
    // Ordering by ID makes the comparisons check the order in which products were stored, not just
    // which ones.
    for (db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select * from 找链接 order by ID"));
         !rs.IsEof(); rs.MoveNext())
        rows.push_back({rs.ReadText(QStringLiteral("商品名称")),
                        rs.ReadText(QStringLiteral("拼音")),
                        rs.ReadText(QStringLiteral("商品网址"))});
    return rows;
}

// Gives -1 when the database does not open or the query has no row, so that a failure is not taken
// for an empty table, which gives 0. The table's name is put into the SQL text because SQL cannot
// bind a name as a parameter.
qint64 rowCount(const QString& path, const QString& table) {
    db::Database db;
    if (!db.OpenDatabase(path)) return -1;
    db::RecordSet rs = db.OpenRecordSet(u"select count(ID) from " % table);
    return rs.IsEof() ? -1 : rs.ReadColumn(0).toLongLong();
}

// Uses a connection of its own, so it sees only what the job has committed.
QString storedShopName(const QString& path) {
    db::Database db;
    if (!db.OpenDatabase(path)) return {};
    db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select 网店名称 from 设置"));
    return rs.ReadText(QStringLiteral("网店名称"));
}

// killDuringImport expects exactly this many rows for each page it finds, so a smaller number
// there means that a page was stored in part.
constexpr int kKillPageItems = 500;

HttpServer::Response killShopAnswer(const HttpServer::Request& request) {
    // The front page announces 3000 products, which is six pages of 500. Later pages are answered
    // without products.
    if (request.path == kFront)
        return HttpServer::Response::html(
            "<title>宝贝列表页-大店 - 淘宝网</title>共搜索到<span> 3000 </span>",
            "text/html; charset=utf-8");
    // pagePath(0) ends in a single digit, so its length less one is where the page number starts,
    // and the rest of the path from there is the number, however many digits it has.
    const int n = request.path.mid(pagePath(0).size() - 1).toInt();
    // Page n starts at product n * 1000, page 3 at 3000 for example. With 500 products a page no
    // two pages share an id, and killDuringImport can tell the page from the link.
    return HttpServer::Response::html(
        testsupport::generatedShopPage(n * 1000, n <= 6 ? kKillPageItems : 0),
        "text/html; charset=utf-8");
}

// The child of killDuringImport: imports the big shop until it is killed.
int runImportChild(const QString& databasePath, const QString& proxy) {
    // main returns for the child before any test set-up runs, so the proxy is set here from the
    // argument, and before the job is made.
    qputenv("http_proxy", proxy.toLatin1());
    qunsetenv("no_proxy");
    importer::ImportJob job(databasePath, suffix());
    // No page is there to show the question, so the job gets its answer at once instead of waiting
    // for a click.
    QObject::connect(&job, &importer::ImportJob::askAppendOrFresh, &job,
                     [&job] { job.answerAppendOrFresh(false); });
    // An import that ends before the kill lets the child exit normally; the parent then fails on
    // its check for CrashExit rather than waiting until its time-out.
    QObject::connect(&job, &importer::ImportJob::finished, qApp, &QCoreApplication::quit);
    if (!job.start(QStringLiteral("bigshop"))) return 2;
    return QCoreApplication::exec();
}

// One product and one history row from before the run, that no failed run may lose.
const Row kOldRow{QStringLiteral("旧商品"), QStringLiteral("jsp"),
                  QStringLiteral("http://old.test/1")};
// The row in 找链接 is also what makes a run ask whether to append or start afresh: on an empty
// catalogue the tests see no question. The chain stops at the first statement that fails, and the
// caller's QVERIFY reports it.
bool addOldProduct(const QString& path) {
    db::Database db;
    return db.OpenDatabase(path) &&
           db.ExecuteSql(
               QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
               {kOldRow.name, kOldRow.key, kOldRow.link}) &&
           db.ExecuteSql(
               QStringLiteral("insert into 找链接历史 (商品名称, 商品网址) values (?, ?)"),
               {kOldRow.name, kOldRow.link});
}

}  // namespace

// One server and one temporary folder serve the whole run. Qt calls init before every test
// function and every data row, which gives each its own database and an empty list of requests, so
// a test must not count on rows left by an earlier one.
class TestImport : public QObject {
    Q_OBJECT

private:
    // Both arguments name fixtures. Tests that spoil a single page call this first and then set a
    // route for that one path; the other paths keep the answers of this handler.
    void serveShop(const QString& front = QStringLiteral("shop/front.html"),
                   const QString& pages = QString()) {
        server_.setHandler(testsupport::fakeShopHandler(front, pages));
    }

    // The page as the main window holds it: a child filling the 265 x 310 page area of the
    // window's own 267 x 390.
    // The page's units, found by their objectName.
    struct ImportUnits {
        QLineEdit* 编辑框网店网址 = nullptr;
        QPushButton* 按钮开始导入 = nullptr;
        QPushButton* 按钮停止导入 = nullptr;
        QProgressBar* 进度条 = nullptr;
        QLabel* 透明标签网店标题 = nullptr;
        QLabel* 透明标签商品总数量 = nullptr;
        QLabel* 透明标签正在导入 = nullptr;
        QLabel* 透明标签导入状态 = nullptr;
    };
    // The window owns the page as its child, and u points at widgets inside the page, so all of it
    // goes when this object does. It can be moved out of openPage but not copied, because of the
    // unique_ptr.
    struct OpenPage {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        ImportPage* page = nullptr;
        ImportUnits u;
        // Lets a test write page->job() for the ImportPage and page.u for its widgets on the same
        // object.
        ImportPage* operator->() const { return page; }
        ImportPage& operator*() const { return *page; }
        ImportPage* get() const { return page; }
    };
    OpenPage openPage() {
        OpenPage open;
        open.window->resize(265, 310);
        open.page = new ImportPage(dbPath_, suffix(), open.window.get());
        open.page->setGeometry(0, 0, 265, 310);
        // The widget type is taken from the pointer to be filled, so a unit with the right name
        // but another class is not found either. qFatal then ends the whole program, since the
        // tests use these pointers without checking them.
        const auto find = [&](auto*& unit, const char16_t* name) {
            unit = open.page->findChild<std::remove_reference_t<decltype(*unit)>*>(
                QString::fromUtf16(name));
            if (!unit) qFatal("no unit %s", qPrintable(QString::fromUtf16(name)));
        };
        find(open.u.编辑框网店网址, u"编辑框网店网址");
        find(open.u.按钮开始导入, u"按钮开始导入");
        find(open.u.按钮停止导入, u"按钮停止导入");
        find(open.u.进度条, u"进度条");
        find(open.u.透明标签网店标题, u"透明标签网店标题");
        find(open.u.透明标签商品总数量, u"透明标签商品总数量");
        find(open.u.透明标签正在导入, u"透明标签正在导入");
        find(open.u.透明标签导入状态, u"透明标签导入状态");
        open.window->show();
        return open;
    }

    // The click is handled before mouseClick returns. What the page does at once, such as refusing
    // a name or switching the buttons, can be checked straight after; what depends on the server
    // needs the event loop.
    static void startImport(const OpenPage& page, const QString& typed) {
        page.u.编辑框网店网址->setText(typed);
        QTest::mouseClick(page.u.按钮开始导入, Qt::LeftButton);
    }

    // The state before and after a run. A failed check returns from this helper only: the calling
    // test is marked as failed but goes on with its next line.
    static void verifyIdle(const OpenPage& page) {
        QVERIFY(page.u.按钮开始导入->isVisible());
        QVERIFY(!page.u.按钮停止导入->isVisible());
        QCOMPARE(page.u.按钮开始导入->text(), QStringLiteral("开始导入"));
        QCOMPARE(page.u.进度条->value(), 0);
        QVERIFY(!page->job().isRunning());
    }

    HttpServer server_;
    QTemporaryDir dir_;
    QString dbPath_;
    // Counts up over the whole run and is never set back, so the files are db1.db, db2.db and so
    // on, and no test opens the file of another.
    int dbNumber_ = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(server_.listen());
        QVERIFY(dir_.isValid());
        // Upper case first: where names are case-blind (Windows) HTTP_PROXY is http_proxy.
        qunsetenv("HTTP_PROXY");
        // An exception list taken over from the environment could send requests for the shop's
        // host past the test server.
        qunsetenv("NO_PROXY");
        qunsetenv("no_proxy");
        // A client that uses an HTTP proxy hands it the full address, so the server gets requests
        // for lanzhou.shop.test without that name having to exist.
        qputenv("http_proxy", server_.proxyUrl().toLatin1());
        // Without its fixtures the run stops here with one clear failure: Qt runs no test once
        // initTestCase has failed.
        QVERIFY(!HttpServer::fixture(QStringLiteral("shop/front.html")).isEmpty());
    }

    void init() {
        server_.clearRoutes();
        server_.clearRequests();
        dbPath_ = dir_.filePath(QStringLiteral("db%1.db").arg(++dbNumber_));
        QCOMPARE(db::createFromTemplate(dbPath_), db::TemplateResult::Created);
    }

    void freshImportThenAppendAddsNothing() {
        serveShop();
        MessageLog log;
        auto page = openPage();
        // An ideographic space in front and a plain one behind: both must be gone from the name
        // that is stored and shown.
        startImport(page, QStringLiteral("\u3000lanzhou "));
        QVERIFY(page.u.按钮停止导入->isVisible());
        QVERIFY(!page.u.按钮开始导入->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);

        const platform::MessageRecord box = log.shown().first();
        QCOMPARE(box.text, kSuccess);
        QCOMPARE(box.caption, QStringLiteral("恭喜，导入成功！"));
        QCOMPARE(box.icon, Icon::Information);
        QCOMPARE(catalogue(dbPath_), shopRows());
        QCOMPARE(storedShopName(dbPath_), QStringLiteral("lanzhou"));
        QCOMPARE(page->shopName(), QStringLiteral("lanzhou"));
        QCOMPARE(page.u.透明标签网店标题->text(), QStringLiteral("澜舟测试小店"));
        QCOMPARE(page.u.透明标签商品总数量->text(), QStringLiteral("7"));
        QCOMPARE(page.u.进度条->maximum(), 7);
        // Eight products seen: the repeated one counts, the echoed last page does not.
        QCOMPARE(page.u.透明标签正在导入->text(), QStringLiteral("8"));
        // Pages 1 to 3 list 3 + 3 + 2 = 8 products, of which one link is repeated, so 7 are
        // stored. Page 4 only brings the echo, and after it nothing more is asked for.
        QCOMPARE(server_.requestedPaths(),
                 (QList<QByteArray>{kFront, pagePath(1), pagePath(2), pagePath(3), pagePath(4)}));
        verifyIdle(page);

        server_.clearRequests();
        log.clear();
        // The address box still holds the name from the first run. The catalogue now has rows, so
        // this run shows two boxes: the question, then the result.
        QTest::mouseClick(page.u.按钮开始导入, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 2, 60000);
        const platform::MessageRecord question = log.shown().first();
        QCOMPARE(question.text,
                 QStringLiteral("选择“是”追加新记录（软件数据库数据不会被删除）\r\n\r\n"
                                "选择“否”全新导入（软件数据库数据将被全部删除）"));
        QCOMPARE(question.caption, QStringLiteral("信息："));
        QCOMPARE(question.icon, Icon::Question);
        QCOMPARE(question.buttons, platform::Buttons::YesNoCancel);
        // Nothing new: every link is stored already.
        QCOMPARE(log.shown().last().text,
                 QStringLiteral("成功导入商品数量：0\r\n跳过重复链接的商品数量：8"));
        QCOMPARE(catalogue(dbPath_), shopRows());
        QCOMPARE(page.u.透明标签正在导入->text(), QStringLiteral("8"));
    }

    void answerNoEmptiesCatalogueAndHistoryFirst() {
        {
            // This product has the link of the shop's first one. Were the table not emptied, that
            // link would be skipped as a repeat and the final box would say 6 instead of 7. The
            // block closes the connection before the import starts.
            db::Database db;
            QVERIFY(db.OpenDatabase(dbPath_));
            QVERIFY(db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {QStringLiteral("3M 网卡"), QStringLiteral("3Mwk"), itemLink(1001)}));
            QVERIFY(db.ExecuteSql(
                QStringLiteral("insert into 找链接历史 (商品名称, 商品网址) values (?, ?)"),
                {QStringLiteral("旧的"), QStringLiteral("http://old.test/")}));
        }
        serveShop();
        MessageLog log;
        // Queued before the run starts, because the question comes up in the middle of it.
        log.answerNext(Answer::No);
        std::optional<std::pair<qint64, qint64>> atFirstPage;
        QObject context;
        // Counts the rows at the moment page 1 is asked for, over separate connections. Zero in
        // both tables then means that the emptying was committed before any product was fetched;
        // looking only at the end could not show that.
        connect(&server_, &HttpServer::requestReceived, &context, [&](int index) {
            if (server_.requests()[index].path == pagePath(1) && !atFirstPage)
                atFirstPage = {rowCount(dbPath_, QStringLiteral("找链接")),
                               rowCount(dbPath_, QStringLiteral("找链接历史"))};
        });
        auto page = openPage();
        startImport(page, QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 2, 60000);
        QCOMPARE(log.shown().last().text, kSuccess);
        // The question's Enter answer is the one that deletes nothing.
        QCOMPARE(log.shown().first().buttons, platform::Buttons::YesNoCancel);
        QCOMPARE(log.shown().first().defaultAnswer, Answer::Yes);
        QCOMPARE(atFirstPage, (std::pair<qint64, qint64>(0, 0)));
        QCOMPARE(catalogue(dbPath_), shopRows());
        QCOMPARE(rowCount(dbPath_, QStringLiteral("找链接历史")), 0);
    }

    void stopAtAnyMoment_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<qint64>("rowsKept");
        QTest::addColumn<bool>("locked");  // page 2 waits for another connection's lock
        // The last number counts what is stored when the stop comes: 0 while the shop's front page
        // is awaited, 3 once page 1 is in and page 2 is held up.
        QTest::newRow("shop never answers") << kFront << true << qint64(0) << false;
        QTest::newRow("result page never answers") << pagePath(2) << true << qint64(3) << false;
        QTest::newRow("waiting to retry") << pagePath(2) << false << qint64(3) << false;
        QTest::newRow("waiting for the database lock")
            << QByteArray() << false << qint64(3) << true;
    }
    void stopAtAnyMoment() {
        QFETCH(QByteArray, path);
        QFETCH(bool, hangs);
        QFETCH(qint64, rowsKept);
        QFETCH(bool, locked);
        serveShop();
        if (!locked)
            server_.route(path, hangs ? HttpServer::Response::never()
                                      : HttpServer::Response::withStatus(503));
        MessageLog log;
        auto page = openPage();
        db::Database other;
        QVERIFY(other.OpenDatabase(dbPath_));
        QObject context;
        connect(&page->job(), &importer::ImportJob::progressChanged, &context, [&](int position) {
            // Position 3 means that page 1 is done. BEGIN IMMEDIATE takes the write lock without
            // changing anything, so the job cannot store page 2, while rowCount can still read.
            if (locked && position == 3) other.ExecuteSql(QStringLiteral("BEGIN IMMEDIATE"));
        });
        startImport(page, QStringLiteral("lanzhou"));
        // A request that hangs changes nothing on the status line, so the test watches for its
        // arrival at the server. In the other cases the job is pausing, and the status line says
        // so.
        if (hangs)
            QTRY_VERIFY_WITH_TIMEOUT(server_.requestedPaths().contains(path), 60000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!page.u.透明标签导入状态->text().isEmpty(), 60000);
        // Each page is committed on the job's own connection, so others see it at once.
        QCOMPARE(rowCount(dbPath_, QStringLiteral("找链接")), rowsKept);

        QTest::mouseClick(page.u.按钮停止导入, Qt::LeftButton);
        // The box says what stays.
        const QString stopped = kStopped + QStringLiteral(
                                               "\r\n\r\n已导入的商品都已保留，本次导入的商品数量：") +
                                QString::number(rowsKept);
        // Compared right after the click, without waiting: the stop has to take effect inside the
        // click itself.
        QCOMPARE(log.texts(), QStringList{stopped});
        QCOMPARE(log.shown().first().icon, Icon::Information);
        // Nothing is left to go on: the request is gone (the server sees its connection closed)
        // and the run is idle, which every pause and every answer looks at before it does
        // anything, however long it was still to wait.
        verifyIdle(page);
        QTRY_COMPARE_WITH_TIMEOUT(server_.openConnections(), 0, 60000);
        // Checked a second time after the connections have closed, since an aborted request must
        // not bring up another box, such as one about a failed page.
        QCOMPARE(log.texts(), QStringList{stopped});
        if (locked) {
            // A page that waited for the lock is not stored once the lock is gone.
            other.rollback();
            QVERIFY(!page->job().isRunning());
        }
        QCOMPARE(rowCount(dbPath_, QStringLiteral("找链接")), rowsKept);
    }

    // Cancel on the append-or-fresh question (Escape gives it too) imports nothing, deletes
    // nothing and asks for no result page.
    void cancelOnTheQuestionImportsNothing() {
        QVERIFY(addOldProduct(dbPath_));
        serveShop();
        MessageLog log;
        log.answerNext(Answer::Cancel);
        auto page = openPage();
        startImport(page, QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        // The box is logged before its answer has ended the run, so the end of the run is waited
        // for separately.
        QTRY_VERIFY_WITH_TIMEOUT(!page->job().isRunning(), 60000);
        verifyIdle(page);
        QCOMPARE(catalogue(dbPath_), QList<Row>{kOldRow});
        QCOMPARE(rowCount(dbPath_, QStringLiteral("找链接历史")), 1);
        // The question comes after the shop's front page and before the first result page, so
        // Cancel leaves a single request.
        QCOMPARE(server_.requestedPaths(), QList<QByteArray>{kFront});
        // Builds the real box from the logged record, because the record alone does not show which
        // button Escape or Enter would press.
        const auto box = platform::MessageBox::build(log.shown().first());
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
        QCOMPARE(log.shown().size(), 1);
    }

    // Enter in the address box starts the import, as the start button does; not while one runs.
    void enterInTheAddressBoxStarts() {
        serveShop();
        MessageLog log;
        auto page = openPage();
        page.u.编辑框网店网址->setText(QStringLiteral("lanzhou"));
        page.u.编辑框网店网址->setFocus();
        QTest::keyClick(page.u.编辑框网店网址, Qt::Key_Return);
        QVERIFY(page->job().isRunning());
        QVERIFY(page.u.按钮停止导入->isVisible());
        // The second Enter falls into the running import. The front page having been asked for
        // just once, checked below, shows that it started nothing.
        QTest::keyClick(page.u.编辑框网店网址, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts(), QStringList{kSuccess});
        QCOMPARE(server_.requestedPaths().count(kFront), 1);
    }

    // A shop that does not answer: after a few tries the status line says it cannot be reached
    // and what to check; the tries go on.
    void retryStatusTexts_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("text");
        using R = importer::ImportJob::RetryReason;
        QTest::newRow("no answer, first") << int(R::NoAnswer) << 1
                                          << QStringLiteral("网店无应答，正在重试（第1次）…");
        QTest::newRow("no answer, second") << int(R::NoAnswer) << 2
                                           << QStringLiteral("网店无应答，正在重试（第2次）…");
        // The wording changes with the third attempt and then stays, as the 40th shows; only the
        // number goes on counting.
        QTest::newRow("no answer, third")
            << int(R::NoAnswer) << 3
            << QStringLiteral("无法连接网店，请检查网络连接或代理设置。正在重试（第3次），"
                              "点“停止导入”可停止。");
        QTest::newRow("no answer, 40th")
            << int(R::NoAnswer) << 40
            << QStringLiteral("无法连接网店，请检查网络连接或代理设置。正在重试（第40次），"
                              "点“停止导入”可停止。");
        // An answer with an error status proves that the shop can be reached, so this text keeps
        // its short form even at the fifth attempt and names the status instead.
        QTest::newRow("server error, fifth")
            << int(R::ServerError) << 5 << QStringLiteral("网店服务器出错（503），正在重试（第5次）…");
    }
    void retryStatusTexts() {
        QFETCH(int, reason);
        QFETCH(int, attempt);
        // Every row passes 503, but only the text for a server error contains it.
        QTEST(importer::RetryStatusText(static_cast<importer::ImportJob::RetryReason>(reason),
                                        attempt, 503),
              "text");
    }

    void shopWithoutProducts() {
        serveShop(QStringLiteral("shop/front-empty.html"));
        MessageLog log;
        auto page = openPage();
        startImport(page, QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts(),
                 QStringList{QStringLiteral("无任何商品，请检查网店网址是否输入正确！")});
        QCOMPARE(log.shown().first().icon, Icon::Information);
        verifyIdle(page);
        // The run ends at the front page and asks for no result page. The shop's name is not
        // stored either, so a mistyped address does not become the remembered one.
        QCOMPARE(server_.requestedPaths(), QList<QByteArray>{kFront});
        QCOMPARE(storedShopName(dbPath_), QString());
    }

    void pagesInAnotherLayoutAreNoSuccess() {
        serveShop(QStringLiteral("shop/front-five.html"), QStringLiteral("shop/new-layout.html"));
        MessageLog log;
        auto page = openPage();
        startImport(page, QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts(), QStringList{QStringLiteral("网店页面无法读取，未导入任何商品！")});
        QCOMPARE(log.shown().first().icon, Icon::Warning);
        verifyIdle(page);
        // The front page is accepted, since page 1 is asked for, but page 1 gives no product. That
        // must end in a warning and not in a success with a count of 0, and no further page is
        // tried.
        QCOMPARE(server_.requestedPaths(), (QList<QByteArray>{kFront, pagePath(1)}));
        QCOMPARE(rowCount(dbPath_, QStringLiteral("找链接")), 0);
    }

    void hostilePageIsReportedUnreadable() {
        serveShop();
        server_.route(pagePath(2),
                      HttpServer::Response::html(testsupport::hostileShopPage(5 * 1024 * 1024)));
        MessageLog log;
        auto page = openPage();
        startImport(page, QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(
            log.texts(),
            QStringList{QStringLiteral("网店页面无法读取，导入已中止！\r\n\r\n已读取商品数量：3")});
        verifyIdle(page);
        // The three products of page 1 were stored before page 2 failed, and they stay. The number
        // in the message is that same 3.
        QCOMPARE(catalogue(dbPath_), shopRows().mid(0, 3));
        QCOMPARE(server_.requestedPaths().last(), pagePath(2));
    }

    void retriesWithGrowingPause_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");  // %1: the attempt
        QTest::newRow("shop breaks off its answer")
            << kFront << 2 << "cut" << QStringLiteral("网页传输中断，正在重试（第%1次）…");
        QTest::newRow("result page server error")
            << pagePath(2) << 3 << "503"
            << QStringLiteral("网店服务器出错（503），正在重试（第%1次）…");
        QTest::newRow("result page empty")
            << pagePath(1) << 1 << "empty"
            << QStringLiteral("网店返回了空白页面，正在重试（第%1次）…");
        // A byte every 100 ms keeps the transfer alive; only the fetch's own deadline ends it.
        QTest::newRow("result page trickles")
            << pagePath(2) << 1 << "trickle" << QStringLiteral("网店无应答，正在重试（第%1次）…");
    }
    void retriesWithGrowingPause() {
        QFETCH(QByteArray, path);
        QFETCH(int, failures);
        QFETCH(QString, how);
        QFETCH(QString, status);
        int failed = 0;
        // Spoils the first requests for one path, as many as the row says, and hands every other
        // request to the normal shop. The attempt after the last failure therefore succeeds, and
        // the import must end as if nothing had happened.
        server_.setHandler([&,
                            base = testsupport::fakeShopHandler()](const HttpServer::Request& r) {
            if (r.path == path && failed < failures) {
                ++failed;
                if (how == u"cut") {
                    HttpServer::Response cut = HttpServer::Response::html(QByteArray(200, 'x'));
                    // Far less than the 200 bytes of the body, so the connection ends before the
                    // answer is complete.
                    cut.cutAfter = 20;
                    return cut;
                }
                if (how == u"empty") return HttpServer::Response::html(QByteArray());
                if (how == u"trickle") {
                    // At one byte every 100 ms, 400 bytes would take about 40 seconds. The
                    // deadline of 5000 ms set below strikes long before that.
                    HttpServer::Response slow = HttpServer::Response::html(QByteArray(400, 'x'));
                    slow.trickleEveryMs = 100;
                    return slow;
                }
                return HttpServer::Response::withStatus(503);
            }
            return base(r);
        });
        MessageLog log;
        auto page = openPage();
        // Only the trickling page is to run into the fetch's deadline; every other page must come
        // well within it, on a busy machine too.
        if (how == u"trickle") page->job().setFetchTimeoutMs(5000);
        QStringList statuses;
        // Qt calls slots in the order in which they were connected. The page exists before this
        // connection is made, so its status line already shows the attempt when the text is read
        // here.
        connect(&page->job(), &importer::ImportJob::retrying, page.get(),
                [&] { statuses << page.u.透明标签导入状态->text(); });
        startImport(page, QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts(), QStringList{kSuccess});
        QStringList expected;
        for (int i = 1; i <= failures; ++i) expected << status.arg(i);
        QCOMPARE(statuses, expected);
        QVERIFY(page.u.透明标签导入状态->text().isEmpty());
        // With three failures on page 2, for example, the path is asked for four times and the
        // status line has counted from 1 to 3.
        QCOMPARE(server_.requestedPaths().count(path), failures + 1);
        QCOMPARE(catalogue(dbPath_), shopRows());
    }

    void retryPause_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("pauseMs");
        // The pause doubles with each failure: 60, 120, 240 and so on, up to 60 * 64 = 3840 ms at
        // the seventh.
        QTest::newRow("first") << 1 << 60;
        QTest::newRow("second") << 2 << 120;
        QTest::newRow("third") << 3 << 240;
        QTest::newRow("seventh") << 7 << 3840;
        // The pause stays at 3840 ms from then on. A count this high also shows that the doubling
        // is bounded and does not overflow the int.
        QTest::newRow("many") << 1000 << 3840;
    }
    void retryPause() {
        QFETCH(int, failures);
        QTEST(importer::RetryPauseMs(failures), "pauseMs");
    }

    void refusedShopNames_data() {
        const QString empty = QStringLiteral(" 请先输入您的网店网址！");
        const QString invalid =
            QStringLiteral("网店网址只能由英文字母、数字和连字符“-”组成，请重新输入！");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << "" << empty;
        // Blanks are taken off before the name is judged, so this counts as nothing typed and not
        // as an invalid name.
        QTest::newRow("only blanks") << " \u3000 " << empty;
        QTest::newRow("inner space") << "lan zhou" << invalid;
        // The name becomes the first part of the shop's host name. A dot, slash, question mark or
        // at sign left in it could make the address point to another host or path.
        QTest::newRow("another host") << "evil.test/x?" << invalid;
        QTest::newRow("user part") << "a@lanzhou" << invalid;
        QTest::newRow("path") << "lanzhou/../x" << invalid;
        QTest::newRow("hanzi") << "澜舟" << invalid;
        QTest::newRow("leading hyphen") << "-lanzhou" << invalid;
        // One letter more than the 63 that DNS allows for a single part of a host name.
        QTest::newRow("too long") << QString(64, u'a') << invalid;
    }
    void refusedShopNames() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        serveShop();
        MessageLog log;
        auto page = openPage();
        startImport(page, typed);
        // No wait is needed: the name is refused during the click, before any request is made.
        QCOMPARE(log.texts(), QStringList{message});
        QCOMPARE(log.shown().first().caption, QStringLiteral("提示"));
        // Never started: a started run would still wait for the shop's first answer.
        verifyIdle(page);
        QVERIFY(server_.requests().isEmpty());
    }

    void acceptedShopAddresses_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("name") << "lanzhou";
        QTest::newRow("host") << "lanzhou.shop.test";
        QTest::newRow("address") << " http://lanzhou.shop.test/ ";
        // Scheme and host are recognised in any letter case, and the path and query are dropped,
        // which leaves the same bare name as in the first row.
        QTest::newRow("secure address with a path") << "HTTPS://lanzhou.Shop.Test/?search=y&x=1";
        QTest::newRow("address without the suffix") << "http://lanzhou/";
    }
    void acceptedShopAddresses() {
        QFETCH(QString, typed);
        serveShop();
        MessageLog log;
        auto page = openPage();
        startImport(page, typed);
        // The box shows the bare name as soon as the click is handled, whatever form of address
        // was typed. The host that the server sees is made from that name and the suffix.
        QCOMPARE(page.u.编辑框网店网址->text(), QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts(), QStringList{kSuccess});
        QCOMPARE(server_.requests().first().host, QStringLiteral("lanzhou.shop.test"));
        QCOMPARE(storedShopName(dbPath_), QStringLiteral("lanzhou"));
    }

    void pageStartsWithTheLastShopName() {
        auto page = openPage();
        page->setShopName(QStringLiteral("lanzhou"));
        QCOMPARE(page.u.编辑框网店网址->text(), QStringLiteral("lanzhou"));
        QCOMPARE(page->shopName(), QStringLiteral("lanzhou"));
    }

    // Pages the marketplace really serves, read as the seven products they hold.
    void pagesWithQuirksAreRead_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        const QByteArray page2 = HttpServer::fixture(QStringLiteral("shop/page2.html"));
        QTest::newRow("5 MB after the last item")
            << pagePath(2) << testsupport::longTailShopPage(page2, 5 * 1024 * 1024)
            << QByteArray("text/html");
        // The header claims utf-8 while the bytes are GBK. Taking the header at its word would
        // garble the names, and the comparison with shopRows would fail.
        QTest::newRow("GBK page labelled utf-8")
            << pagePath(1) << HttpServer::fixture(QStringLiteral("shop/page1.html"))
            << QByteArray("text/html; charset=utf-8");
        // Characters outside the BMP take two UTF-16 units each. They must go from both ends as
        // whole pairs, so that "😀爱心抱枕😀" is stored as "爱心抱枕" with no stray half left.
        QTest::newRow("names padded outside the BMP")
            << pagePath(3)
            << QByteArray(
                   "<meta charset=\"utf-8\"><div class=\"list\">"
                   "<div class=\"pic\"></div><div class=\"desc\"><a target=\"_blank\" "
                   "href=\"http://item.taobao.com/item.htm?id=1006&\" class=\"permalink\">"
                   "😀爱心抱枕😀</a></div>"
                   "<div class=\"pic\"></div><div class=\"desc\"><a target=\"_blank\" "
                   "href=\"http://item.taobao.com/item.htm?id=1007&\" class=\"permalink\">"
                   "\xF0\x9F\x8C\xB8长款羽绒服 </a></div></div>")
            << QByteArray("text/html");
    }
    void pagesWithQuirksAreRead() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        serveShop();
        server_.route(path, HttpServer::Response::html(body, contentType));
        MessageLog log;
        auto page = openPage();
        startImport(page, QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts(), QStringList{kSuccess});
        QCOMPARE(catalogue(dbPath_), shopRows());
    }

    // Faults that no retry mends, each through the real job and a real database: the run ends
    // with a message naming the cause, and nothing stored before it is lost.
    void faultsEndWithTheirCause_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("fresh");  // an old product is there; asked, the answer is No
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<Row>>("rows");
        // History rows expected at the end: 1 where addOldProduct put one in and it must survive,
        // 0 where the test started with empty tables.
        QTest::addColumn<qint64>("history");
        const QList<Row> firstPage = shopRows().mid(0, 3);
        const QString stored3 = QStringLiteral("\r\n\r\n已存入数据库的商品数量：3");
        QTest::newRow("disk full on page 2")
            << "full" << false
            << u"磁盘或数据库已满，无法保存商品，导入已中止！" % stored3 %
                   u"\r\n数据库信息：database or disk is full"
            << firstPage << qint64(0);
        QTest::newRow("write lock held past the limit from page 2")
            << "lock" << false << u"数据库一直被其他程序占用，无法保存商品，导入已中止！" % stored3
            << firstPage << qint64(0);
        QTest::newRow("write lock held through the emptying")
            << "lock early" << true
            << QStringLiteral(
                   "数据库一直被其他程序占用，无法清空数据库，导入已中止，未导入任何商品！")
            << QList<Row>{kOldRow} << qint64(1);
        // The x at the end is the text that the trigger passes to raise, so the message is seen to
        // carry the database's own words.
        QTest::newRow("emptying refused")
            << "refuse delete" << true
            << QStringLiteral("清空数据库失败，导入已中止，未导入任何商品！\r\n\r\n数据库信息：x")
            << QList<Row>{kOldRow} << qint64(1);
        QTest::newRow("redirect to a file")
            << "file redirect" << false
            << u"网店页面转向了非网页地址，已拒绝转向，导入已中止！" % stored3 << firstPage
            << qint64(0);
        QTest::newRow("redirect loop")
            << "loop" << false
            << u"网店页面转向次数过多（循环转向），已拒绝转向，导入已中止！" % stored3 << firstPage
            << qint64(0);
        QTest::newRow("page too large")
            << "large" << false << u"网店页面过大（超过32MB），无法读取，导入已中止！" % stored3
            << firstPage << qint64(0);
        QTest::newRow("proxy wants a password")
            << "proxy" << true
            << QStringLiteral("代理服务器要求输入用户名和密码，无法读取网店页面，导入已中止！")
            << QList<Row>{kOldRow} << qint64(1);
    }
    void faultsEndWithTheirCause() {
        QFETCH(QString, fault);
        QFETCH(bool, fresh);
        QFETCH(QString, message);
        QFETCH(QList<Row>, rows);
        QFETCH(qint64, history);
        serveShop();
        if (fresh) QVERIFY(addOldProduct(dbPath_));
        MessageLog log;
        if (fresh) log.answerNext(Answer::No);
        auto page = openPage();
        importer::ImportJob& job = page->job();
        // Keeps the two lock faults short: the job gives up after 300 ms of waiting.
        job.setLockWaitLimitMs(300);

        db::Database other;  // another program's connection
        QVERIFY(other.OpenDatabase(dbPath_));
        QObject context;
        // Faults that strike once page 1 is stored.
        connect(&job, &importer::ImportJob::progressChanged, &context, [&](int position) {
            // Position 0 comes before any product is stored; a fault set off then would strike
            // page 1, and the expected three rows would be missing.
            if (position == 0) return;
            if (fault == u"full") {
                // No room for one more database page: page 2 is large enough to need some.
                db::RecordSet rs =
                    job.connection().OpenRecordSet(QStringLiteral("PRAGMA page_count"));
                // SQLite keeps this limit for each connection separately, so it has to be set on
                // the job's own one. With the limit at the present number of pages, the file
                // cannot grow any further.
                job.connection().ExecuteSql(u"PRAGMA max_page_count=" %
                                            rs.ReadColumn(0).toString());
            } else if (fault == u"lock") {
                other.ExecuteSql(QStringLiteral("BEGIN IMMEDIATE"));
            }
        });
        // A retry says so before its pause.
        int retries = 0;
        connect(&job, &importer::ImportJob::retrying, &context, [&] { ++retries; });
        QByteArray faultPath = pagePath(2);
        if (fault == u"full") {
            server_.route(pagePath(2),
                          HttpServer::Response::html(testsupport::generatedShopPage(2000, 300)));
        } else if (fault == u"lock early") {
            // Taken before the run starts and held until the end of the test, so it is already in
            // the way when the job wants to empty the tables.
            QVERIFY(other.ExecuteSql(QStringLiteral("BEGIN IMMEDIATE")));
        } else if (fault == u"refuse delete") {
            // The trigger runs once for each row deleted, so it needs the old product to be there.
            // raise(abort) undoes the delete statement and makes it fail with the given text.
            QVERIFY(
                other.ExecuteSql(QStringLiteral("create trigger refuse before delete on 找链接 "
                                                "begin select raise(abort, 'x'); end")));
        } else if (fault == u"file redirect") {
            server_.route(pagePath(2), HttpServer::Response::redirect("file:///etc/passwd"));
        } else if (fault == u"loop") {
            // The page redirects to itself, so only the limit on the number of redirects ends the
            // chain.
            server_.route(pagePath(2), HttpServer::Response::redirect(
                                           "http://lanzhou.shop.test" + pagePath(2), 307));
        } else if (fault == u"large") {
            // One byte more than the largest page allowed, the smallest size that has to be
            // refused.
            server_.route(pagePath(2),
                          HttpServer::Response::html(QByteArray(net::kMaxPageBytes + 1, 'x')));
        } else if (fault == u"proxy") {
            // Replaces the whole shop, so even the front page is answered with the demand for a
            // password. The address to count below is therefore the front page's.
            server_.setHandler([](const HttpServer::Request&) {
                return HttpServer::Response::proxyAuthenticationRequired();
            });
            faultPath = kFront;
        }

        startImport(page, QStringLiteral("lanzhou"));
        // The proxy refuses the shop's first page, before any question.
        const bool asked = fresh && fault != u"proxy";
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), asked ? 2 : 1, 60000);
        const platform::MessageRecord box = log.shown().last();
        QCOMPARE(box.text, message);
        QCOMPARE(box.icon, Icon::Warning);
        QCOMPARE(box.caption, QStringLiteral("信息："));
        verifyIdle(page);
        // Gives up the lock that the two lock faults still hold.
        other.rollback();
        QCOMPARE(catalogue(dbPath_), rows);
        QCOMPARE(rowCount(dbPath_, QStringLiteral("找链接历史")), history);
        // Ended, not retried: the faulty address was asked for once, no retry was set going,
        // and the run is idle (verifyIdle), so nothing comes after.
        if (!fault.startsWith(u"lock") && fault != u"refuse delete" && fault != u"full") {
            // The loop asks for the page once and then once more for each redirect that is
            // followed; every other fault here allows a single request.
            QCOMPARE(server_.requestedPaths().count(faultPath),
                     fault == u"loop" ? 1 + net::kMaxRedirects : 1);
            QCOMPARE(server_.requestedPaths().last(), faultPath);
        }
        // Waiting for a lock is announced by databaseBusy and not by retrying, so this holds for
        // the lock faults too.
        QCOMPARE(retries, 0);
    }

    // A lock that another connection gives up in time only delays the page, and the window
    // goes on all the while: no wait for the lock happens inside a statement.
    void writeLockReleasedInTime() {
        serveShop();
        MessageLog log;
        auto page = openPage();
        importer::ImportJob& job = page->job();
        db::Database other;
        QVERIFY(other.OpenDatabase(dbPath_));
        QStringList statuses;
        // The event loop's pulse while the lock is held: a wait inside SQLite would stop it
        // for as long as the connection's busy time-out.
        QElapsedTimer sinceBeat;
        qint64 longestGap = 0;
        QTimer pulse;
        // restart gives the milliseconds since the last beat and begins the next interval. A
        // blocked event loop delays the beat, so the longest gap shows the longest time the window
        // stood still.
        connect(&pulse, &QTimer::timeout, &pulse,
                [&] { longestGap = std::max(longestGap, sinceBeat.restart()); });
        QObject context;
        connect(&job, &importer::ImportJob::progressChanged, &context, [&](int position) {
            // Once page 1 is stored, so the lock meets the storing of page 2.
            if (position != 3) return;
            QVERIFY(other.ExecuteSql(QStringLiteral("BEGIN IMMEDIATE")));
            // Has to run before the first beat, because restart gives no defined result on a
            // QElapsedTimer that was never started.
            sinceBeat.start();
            pulse.start(20);
        });
        connect(&job, &importer::ImportJob::databaseBusy, &context, [&](int attempt) {
            statuses << page.u.透明标签导入状态->text();
            // The first two waits leave the lock in place and the third releases it, so exactly
            // three status texts are expected.
            if (attempt < 3) return;
            // Stopped before the lock is released, so that only the time under the lock is
            // measured.
            pulse.stop();
            other.rollback();
        });
        startImport(page, QStringLiteral("lanzhou"));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts(), QStringList{kSuccess});
        QStringList expected;
        for (int i = 1; i <= 3; ++i)
            expected << QStringLiteral("数据库正被其他程序使用，正在等待（第%1次）…").arg(i);
        QCOMPARE(statuses, expected);
        QVERIFY(page.u.透明标签导入状态->text().isEmpty());
        QCOMPARE(catalogue(dbPath_), shopRows());
        // Far above the job's short waits, far below a busy time-out of seconds.
        QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));
    }

    void killDuringImport_data() {
        QTest::addColumn<int>("delayMs");
        // Milliseconds between the answer to page 3 being written and the kill, spread so that the
        // kill falls at different moments of that page's handling.
        for (int delay : {0, 2, 3, 4, 5, 6, 8, 12, 20})
            QTest::newRow(qPrintable(QString::number(delay))) << delay;
    }
    void killDuringImport() {
        QFETCH(int, delayMs);
        server_.setHandler(killShopAnswer);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        bool killed = false;
        // Declared after child and killed, so it is destroyed before them. The connection and any
        // timer still pending, which refer to both, go with it.
        QObject context;
        connect(&server_, &HttpServer::responseWritten, &context, [&](int index) {
            if (server_.requests()[index].path != pagePath(3)) return;
            QTimer::singleShot(delayMs, &context, [&] {
                child.kill();
                killed = true;
            });
        });
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--import-child"), dbPath_, server_.proxyUrl()});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(killed, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 60000);
        // Shows that the child was really killed. Had it finished its import or failed to start
        // the job, it would have exited normally and the checks below would prove nothing.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        db::Database db;
        // Opening and reading the file lets SQLite roll back whatever the killed process had left
        // half written, so the checks see what any later program would see.
        QVERIFY(db.OpenDatabase(dbPath_));
        db::RecordSet check = db.OpenRecordSet(QStringLiteral("PRAGMA integrity_check"));
        QCOMPARE(check.ReadColumn(0).toString(), QStringLiteral("ok"));
        std::map<int, int> perPage;
        for (db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select 商品网址 from 找链接"));
             !rs.IsEof(); rs.MoveNext()) {
            const QString link = rs.ReadText(QStringLiteral("商品网址"));
            // Takes the number after the first equals sign and divides it by 1000: id 2137 belongs
            // to page 2.
            ++perPage[link.mid(link.indexOf(u'=') + 1).toInt() / 1000];
        }
        // Whole pages only, and every page before the one being read when the kill came.
        QVERIFY2(perPage.size() >= 2, qPrintable(QString::number(perPage.size())));
        // std::map goes through its keys in ascending order, so counting up from 1 notices a gap,
        // such as page 3 being stored without page 2.
        int expectedPage = 1;
        for (const auto& [pageNumber, rows] : perPage) {
            QCOMPARE(pageNumber, expectedPage++);
            QCOMPARE(rows, kKillPageItems);
        }
    }

    void unitsAndTheirTexts_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("48") << "透明标签48"
                            << "温馨提示：";
        QTest::newRow("51") << "透明标签51"
                            << "功能：一次性导入网店的全部商品名称及网址";
        QTest::newRow("45") << "透明标签45"
                            << "输入你的网店网址：";
        QTest::newRow("46") << "透明标签46"
                            << "http://";
        QTest::newRow("47 shows the host suffix") << "透明标签47"
                                                  << ".shop.test";
        QTest::newRow("49") << "透明标签49"
                            << "商品总数量：";
        QTest::newRow("50") << "透明标签50"
                            << "正在导入：";
        QTest::newRow("start") << "按钮开始导入"
                               << "开始导入";
        QTest::newRow("stop") << "按钮停止导入"
                              << "停止导入";
    }
    void unitsAndTheirTexts() {
        QFETCH(QString, unit);
        QFETCH(QString, text);
        auto page = openPage();
        // The units are looked up by object name, so a renamed widget fails here even if its text
        // is right.
        QWidget* w = page->findChild<QWidget*>(unit);
        QVERIFY(w);
        if (auto* label = qobject_cast<QLabel*>(w))
            QCOMPARE(label->text(), text);
        else
            QCOMPARE(qobject_cast<QPushButton*>(w)->text(), text);
    }

    void fitsTheWindowPage() {
        auto page = openPage();
        // The checks below measure geometry, which is settled only once the window is on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(page.window.get()));
        // The longest status line wraps within the page.
        page.u.透明标签导入状态->setText(
            importer::RetryStatusText(importer::ImportJob::RetryReason::NoAnswer, 40, 0));
        // Setting a text only posts a request for a new layout. Without handling it here, the old
        // geometry would be measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QLabel* status = page.u.透明标签导入状态;
        QVERIFY(page->rect().contains(status->geometry()));
        // A wrapped label needs more height the narrower it is. Less height than the text needs at
        // the label's present width would cut off its last line.
        QVERIFY2(status->height() >= status->heightForWidth(status->width()), qPrintable(QStringLiteral("%1 %2 %3").arg(status->height()).arg(status->heightForWidth(status->width())).arg(status->width())));
        // The layout's own minimum must not exceed the page area of 265 x 310, or the window could
        // not hold the page without clipping it.
        const QSize hint = page->minimumSizeHint();
        QVERIFY2(hint.width() <= 265 && hint.height() <= 310,
                 qPrintable(QStringLiteral("%1x%2").arg(hint.width()).arg(hint.height())));
        // Show the stop button too: it must sit exactly where the start button is.
        page.u.按钮停止导入->show();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(page.u.按钮停止导入->geometry(), page.u.按钮开始导入->geometry());
        const QList<QWidget*> units = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* a : units) {
            QVERIFY2(page->rect().contains(a->geometry()), qPrintable(a->objectName()));
            // A label on a single line has to be at least as wide as its text. Labels that wrap
            // are left out, because their text may take more lines instead of more width.
            if (auto* label = qobject_cast<QLabel*>(a); label && !label->wordWrap())
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(a->objectName()));
            // Each pair of units must be apart. The two buttons are the exception, as they share
            // one place and only one of them is shown at a time.
            for (QWidget* b : units) {
                if (a == b ||
                    (a->objectName().startsWith(u"按钮") && b->objectName().startsWith(u"按钮")))
                    continue;
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + u" / " + b->objectName()));
            }
        }
    }
};

int main(int argc, char** argv) {
    // Made before the branch because the child needs it as well: its job runs in the event loop,
    // and its finished signal is connected to qApp.
    QApplication app(argc, argv);
    // Four arguments in all: the program, the flag, the database path and the proxy address, in
    // the order in which killDuringImport passes them. Anything else goes to Qt Test as its usual
    // options.
    if (argc == 4 && qstrcmp(argv[1], "--import-child") == 0)
        return runImportChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestImport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_import.moc"
