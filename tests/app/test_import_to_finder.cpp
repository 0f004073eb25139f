// The whole way through the real window: import the fake shop from page 1, then find its
// products on page 0 by their pinyin initials and copy one.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "app/AppFixture.h"
#include "importer/ui/ImportPage.h"
#include "support/FakeShop.h"
#include "support/HttpServer.h"
#include "support/MessageLog.h"

using app::MainWindow;

using testsupport::AppFixture;
using testsupport::HttpServer;
using testsupport::MessageLog;

class ImportToFinderTest : public QObject {
    Q_OBJECT

    HttpServer server_;

    static QStringList names(testsupport::FinderView& page) {
        QStringList out;
        auto* model = page->超级列表框查找->model();
        for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data().toString();
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(server_.listen());
        server_.setHandler(testsupport::fakeShopHandler());
        server_.proxyEverything();
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
    }

    void importedProductsAreFoundByTheirInitials() {
        MessageLog log;
        AppFixture app;
        app.shopHostSuffix = testsupport::fakeShopSuffix();
        QVERIFY(app.start());
        MainWindow& w = *app.window;
        QCOMPARE(log.texts(),
                 QStringList{QStringLiteral("您是第一次使用本软件，建议先导入网店数据！")});
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(),
                 1);  // the first run opens the import page
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Something to search while the import runs: the finder must see the import's pages
        // as they are committed through the import's own connection.
        auto page = testsupport::finderOf(w);
        page->编辑框模糊查找->setText(QStringLiteral("zgj"));
        QCOMPARE(names(page), QStringList());

        auto* import = w.findChild<importer::ImportPage*>();
        QVERIFY(import);
        testsupport::unitOf<QLineEdit>(w, u"编辑框网店网址")->setText(QStringLiteral("lanzhou"));
        QTest::mouseClick(import->findChild<QPushButton*>(QStringLiteral("按钮开始导入")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 2, 60000);
        QCOMPARE(log.shown().last().text,
                 QStringLiteral("成功导入商品数量：7\r\n跳过重复链接的商品数量：1"));

        page->编辑框模糊查找->setText(QStringLiteral("zg"));
        QCOMPARE(names(page), QStringList{QStringLiteral("中国结 挂件")});
        page->编辑框模糊查找->setText(QStringLiteral("zgj"));
        QCOMPARE(names(page), QStringList{QStringLiteral("中国结 挂件")});
        page->编辑框模糊查找->setText(QStringLiteral("CKYRF"));
        QCOMPARE(names(page), QStringList{QStringLiteral("长款羽绒服")});
        page->编辑框模糊查找->setText(QStringLiteral("\"jr\""));
        QCOMPARE(names(page), QStringList{QStringLiteral("男士\"加绒\"衬衫")});

        // And the fast path, once built, answers the same.
        QTRY_VERIFY_WITH_TIMEOUT(page->search().indexReady(), 60000);
        page->编辑框模糊查找->setText(QStringLiteral("ZGJ"));
        QCOMPARE(names(page), QStringList{QStringLiteral("中国结 挂件")});

        testsupport::settingsOf(w)->是否选择商品名称->click();  // as the user unticks it
        page->超级列表框查找->selectRow(0);
        page->CopySelectedProduct();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("http://item.taobao.com/item.htm?id=1005"));

        // The next start offers the shop just imported again.
        app.window.reset();
        QVERIFY(app.start());
        QCOMPARE(testsupport::unitOf<QLineEdit>(*app.window, u"编辑框网店网址")->text(), QStringLiteral("lanzhou"));
    }
};

QTEST_MAIN(ImportToFinderTest)
#include "test_import_to_finder.moc"
