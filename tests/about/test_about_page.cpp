#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

#include "about/AuthorStatus.h"
#include "about/ContactUrls.h"
#include "about/ui/AboutFeature.h"
#include "about/ui/HelpWindow.h"
#include "about/ui/StatusPicture.h"
#include "support/FeatureFixture.h"
#include "support/HttpServer.h"
#include "support/MessageLog.h"
#include "support/UrlRecorder.h"

using about::StatusPicture;
using testsupport::HttpServer;

using testsupport::UrlRecorder;

namespace {

constexpr int kTimeoutMs = 300;
const QByteArray kOnline = "var online=new Array();online[0]=1;";
const QByteArray kOffline = "var online=new Array();online[0]=0;";

about::Contact testContact() {
    about::Contact contact;
    contact.homePageUrl = QStringLiteral("http://home.test/lanzhou/");
    contact.authorEmail = QStringLiteral("author@mail.test");
    contact.authorImAccount = QStringLiteral("lan_zhou澜舟");
    contact.imStatusUrl = QStringLiteral("http://im.test/online?uid=");
    return contact;
}

// The about feature on a page of its own, in a window, as the main window would host it.
struct AboutFixture {
    explicit AboutFixture(about::Contact contact = testContact(), QString helpPage = {}) {
        about::AboutOptions options;
        options.contact = std::move(contact);
        options.statusTimeoutMs = kTimeoutMs;
        options.helpPage = std::move(helpPage);
        feature = about::createFeature(fx.context(), options);
        page = feature->createPage(&fx.shell.window);
        page->resize(265, 310);
        fx.shell.window.resize(265, 310);
    }
    template <typename T = QLabel>
    T* unit(const char16_t* name) const {
        T* found = page->findChild<T*>(QString::fromUtf16(name));
        if (!found) qFatal("no unit %s", qPrintable(QString::fromUtf16(name)));
        return found;
    }
    StatusPicture* picture() const { return unit<StatusPicture>(u"图片框"); }
    about::AuthorStatus* status() const { return page->findChild<about::AuthorStatus*>(); }
    void visit() { feature->shown(feature::ShowReason::Navigation); }

    testsupport::FeatureFixture fx;
    std::unique_ptr<feature::Feature> feature;
    QWidget* page = nullptr;
};

// The box shows one picture whole: its state, its image and its tip agree.
void verifyPicture(const StatusPicture* box, bool online) {
    QCOMPARE(box->online(), online);
    QCOMPARE(box->pixmap().toImage(), StatusPicture::picture(online, box->devicePixelRatioF()));
    QCOMPARE(box->toolTip(), online ? QStringLiteral("作者在线，点击与作者交谈")
                                    : QStringLiteral("作者不在线，点击给作者留言"));
}

}  // namespace

class TestAboutPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(server_.listen());
        // Every host goes to the server on 127.0.0.1; .test names never resolve anyway.
        server_.proxyEverything();
        for (const char* scheme : {"http", "https", "file", "mailto", "aliim"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls_, "open");
        QVERIFY(StatusPicture::picture(true, 1) != StatusPicture::picture(false, 1));
    }
    void cleanupTestCase() {
        for (const char* scheme : {"http", "https", "file", "mailto", "aliim"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    void init() {
        server_.clearRoutes();
        server_.clearRequests();
        server_.setHandler({});
        urls_.opened.clear();
    }

    void navigationEntry() {
        AboutFixture about;
        const std::optional<feature::Navigation> nav = about.feature->navigation();
        QVERIFY(nav);
        QCOMPARE(nav->unitName, QStringLiteral("按钮关于"));
        QCOMPARE(nav->caption, QStringLiteral("关于"));
        QCOMPARE(nav->tooltip, QStringLiteral("关于"));
        QCOMPARE(nav->glyph, QStringLiteral(":/skin/nav_about.svg"));
        QCOMPARE(about.feature->page(), feature::Page::About);
    }

    void unitTexts_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        const char16_t* rows[][2] = {
            {u"透明标签6", u"版本说明"},
            {u"透明标签40", u"    欢迎使用澜舟（当前版本：3.2 正"},
            {u"透明标签11", u"式版），新版本直接替换旧版本即可，不会对"},
            {u"透明标签52", u"数据库造成影响。"},
            {u"透明标签20", u"使用技巧 ："},
            {u"透明标签39", u"    本软件支持模糊搜索，如想搜索“3M网卡"},
            {u"透明标签53", u"100兆”，只需在搜索栏输入“3MWK100Z”中"},
            {u"透明标签54", u"任意连续若干字符即可。"},
            {u"透明标签16", u"点击："},
            {u"透明标签检查新版本", u"检查新版本!"},
            {u"透明标签19", u"点击："},
            {u"透明标签使用方法", u"使用方法介绍!"},
            {u"透明标签12", u"邮箱："},
            {u"透明标签41", u"旺旺："},
            {u"透明标签机房重地", u"墨笺 友情赠送"},
            {u"透明标签17", u"软件主页："},
        };
        for (const auto& [unit, text] : rows)
            QTest::newRow(QString::fromUtf16(unit).toUtf8())
                << QString::fromUtf16(unit) << QString::fromUtf16(text);
    }
    void unitTexts() {
        QFETCH(QString, unit);
        QFETCH(QString, text);
        AboutFixture about;
        auto* label = about.page->findChild<QLabel*>(unit);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QVERIFY(label->isVisibleTo(about.page));
    }

    void linksAndPictureUnits() {
        AboutFixture about;
        QVERIFY(about.unit(u"超级链接框1")->text().contains(u"mailto:author@mail.test"));
        QVERIFY(about.unit(u"超级链接框1")->text().contains(u">author@mail.test<"));
        QVERIFY(about.unit(u"超级链接框2")->text().contains(u"href=\"http://home.test/lanzhou/\""));
        // Nothing is known before the first check.
        verifyPicture(about.picture(), false);
        auto* timer = about.page->findChild<QTimer*>(QStringLiteral("时钟检测友情链接"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 60000);
        QVERIFY(!timer->isActive());
    }

    // Links the build left out say so instead of doing nothing.
    void unsetLinks() {
        testsupport::MessageLog log;
        AboutFixture about(about::Contact{});
        QCOMPARE(about.unit(u"超级链接框1")->text(), QStringLiteral("（未设置）"));
        QCOMPARE(about.unit(u"超级链接框2")->text(), QStringLiteral("（未设置）"));
        QTest::mousePress(about.unit(u"透明标签检查新版本"), Qt::LeftButton);
        QTest::mousePress(about.picture(), Qt::LeftButton);
        QCOMPARE(log.texts(), QStringList({QStringLiteral("本版本没有设置软件主页。"),
                                           QStringLiteral("本版本没有设置作者的旺旺账号。")}));
        QVERIFY(urls_.opened.isEmpty());
    }

    void showingFocusesTheVersionTitle() {
        AboutFixture about;
        about.fx.shell.window.show();
        about.fx.shell.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&about.fx.shell.window));
        about.unit(u"透明标签使用方法")->setFocus();
        about.visit();
        QCOMPARE(QApplication::focusWidget(), about.unit(u"透明标签6"));
    }

    void statusFromServer_data() {
        QTest::addColumn<bool>("answered");  // false: the server never answers
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("online");
        QTest::newRow("on line") << true << 200 << kOnline << true;
        QTest::newRow("off line") << true << 200 << kOffline << false;
        QTest::newRow("error page") << true << 500 << kOnline << false;
        QTest::newRow("never") << false << 0 << QByteArray() << false;
    }
    void statusFromServer() {
        QFETCH(bool, answered);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, online);
        HttpServer::Response response = HttpServer::Response::html(body, "text/javascript");
        response.status = status;
        server_.setHandler([&](const HttpServer::Request&) {
            return answered ? response : HttpServer::Response::never();
        });
        AboutFixture about;
        // The opposite picture first, so that only the answer can bring the expected one.
        about.picture()->setOnline(!online);
        about.visit();
        QTRY_VERIFY_WITH_TIMEOUT(!about.status()->checking(), 60000);
        verifyPicture(about.picture(), online);
        QCOMPARE(server_.requests().size(), 1);
        const HttpServer::Request& request = server_.requests().first();
        QCOMPARE(request.host, QStringLiteral("im.test"));
        // The account's GBK bytes, percent-encoded. Qt's address parsing sends an escaped
        // unreserved character (%5F) as the character itself, the same address by RFC 3986.
        QCOMPARE(request.path, QByteArray("/online?uid=lan_zhou%C0%BD%D6%DB"));
    }

    // A visit while a check still runs gives that check up: whatever order answers would come
    // in, only the latest visit's answer reaches the picture.
    void quickVisitsLeaveTheLatestAnswer() {
        bool hang = false;
        server_.setHandler([&](const HttpServer::Request&) {
            return hang ? HttpServer::Response::never()
                        : HttpServer::Response::html(kOnline, "text/javascript");
        });
        AboutFixture about;
        QSignalSpy answers(about.status(), &about::AuthorStatus::answered);

        // Two visits in a row: the first request never leaves, one answer comes.
        about.visit();
        about.visit();
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 60000);
        verifyPicture(about.picture(), true);

        // The first check is stuck on the server when the second starts.
        about.picture()->setOnline(false);
        hang = true;
        about.visit();
        QTRY_COMPARE_WITH_TIMEOUT(server_.requests().size(), 2, 60000);
        hang = false;
        about.visit();
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 60000);
        verifyPicture(about.picture(), true);
        // The stuck request was dropped by the program, not left to time out.
        QTRY_COMPARE_WITH_TIMEOUT(server_.openConnections(), 0, 60000);

        // A last check that times out. Had any earlier check kept its timer, it would have
        // answered before this one, which started last.
        hang = true;
        about.visit();
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 3, 60000);
        QVERIFY(!about.status()->checking());
        QCOMPARE(answers.at(2).at(0).toBool(), false);
        QCOMPARE(answers.at(1).at(0).toBool(), true);
        verifyPicture(about.picture(), false);
    }

    void noQueryWithoutStatusAddressOrAccount_data() {
        QTest::addColumn<QString>("statusUrl");
        QTest::addColumn<QString>("account");
        QTest::newRow("no status address") << QString() << QStringLiteral("lanzhou");
        QTest::newRow("no account") << QStringLiteral("http://im.test/online?uid=") << QString();
    }
    void noQueryWithoutStatusAddressOrAccount() {
        QFETCH(QString, statusUrl);
        QFETCH(QString, account);
        // The check an earlier test let time out has closed its connection first: the server
        // hears of that a moment after the test has ended, later still under Wine.
        QTRY_COMPARE_WITH_TIMEOUT(server_.openConnections(), 0, 60000);
        server_.setHandler(
            [](const HttpServer::Request&) { return HttpServer::Response::html(kOnline); });
        about::Contact contact = testContact();
        contact.imStatusUrl = statusUrl;
        contact.authorImAccount = account;
        AboutFixture about(contact);
        about.picture()->setOnline(true);
        about.visit();
        // Answered at once, with nothing in flight.
        verifyPicture(about.picture(), false);
        QVERIFY(!about.status()->checking());
        QVERIFY(server_.requests().isEmpty());
        QCOMPARE(server_.openConnections(), 0);
    }

    // A picture wider than the help window is shown as wide as the window's text: the page
    // never scrolls sideways at the window's own size.
    void theHelpNeverScrollsSideways() {
        QTemporaryDir dir;
        QImage wide(1400, 300, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        QVERIFY(wide.save(dir.filePath(QStringLiteral("wide.png"))));
        const QString help = dir.filePath(QStringLiteral("index.html"));
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Margins about the body, as the help page's style gives them.
        file.write(u"<html><head><style>body { margin: 1.5em auto; padding: 0 1em; } figure img "
                   u"{ border: 1px solid #b4c9e4; }</style></head><body><p>宽</p><figure><img "
                   u"src=\"wide.png\" alt=\"宽\"><figcaption>图</figcaption></figure></body>"
                   u"</html>"_qs.toUtf8());
        file.close();
        about::HelpWindow window(help);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* text = window.findChild<QTextBrowser*>(QStringLiteral("文本框使用方法"));
        QVERIFY(text);
        QVERIFY(text->document()->size().height() > 100);  // the picture is there
        QCOMPARE(text->horizontalScrollBar()->maximum(), 0);
    }

    void linksOpen() {
        QTemporaryDir dir;
        const QString help = dir.filePath(QStringLiteral("index.html"));
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
        file.close();
        AboutFixture about(testContact(), help);
        const QUrl home(QStringLiteral("http://home.test/lanzhou/"));

        QTest::mousePress(about.unit(u"透明标签检查新版本"), Qt::LeftButton);
        QTest::mousePress(about.unit(u"透明标签机房重地"), Qt::LeftButton);
        // The help shows in a window of the program's own.
        QTest::mousePress(about.unit(u"透明标签使用方法"), Qt::LeftButton);
        // The right button is not a click on a link.
        QTest::mousePress(about.unit(u"透明标签检查新版本"), Qt::RightButton);
        QCOMPARE(urls_.opened, QList<QUrl>({home, home}));
        QWidget* helpWindow = about.fx.shell.window.findChild<about::HelpWindow*>();
        QVERIFY(helpWindow && helpWindow->isVisible());
        helpWindow->close();
        QTRY_VERIFY_WITH_TIMEOUT(!about.fx.shell.window.findChild<about::HelpWindow*>(), 60000);

        // From the keyboard too.
        about.fx.shell.window.show();
        about.fx.shell.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&about.fx.shell.window));
        about.unit(u"透明标签使用方法")->setFocus();
        QTest::keyClick(about.unit(u"透明标签使用方法"), Qt::Key_Space);
        helpWindow = about.fx.shell.window.findChild<about::HelpWindow*>();
        QVERIFY(helpWindow && helpWindow->isVisible());
        helpWindow->close();

        // The picture opens a chat with the author.
        urls_.opened.clear();
        QTest::mousePress(about.picture(), Qt::LeftButton);
        QCOMPARE(urls_.opened.size(), 1);
        const QUrl chat = urls_.opened.first();
        QCOMPARE(chat.scheme(), QStringLiteral("aliim"));
        QCOMPARE(chat.host(), QStringLiteral("sendmsg"));
        const QUrlQuery query(chat);
        QCOMPARE(query.queryItemValue(QStringLiteral("touid"), QUrl::FullyDecoded),
                 QStringLiteral("cntaobaolan_zhou澜舟"));
        QCOMPARE(query.queryItemValue(QStringLiteral("siteid")), QStringLiteral("cntaobao"));
        QCOMPARE(query.queryItemValue(QStringLiteral("status")), QStringLiteral("2"));
        QCOMPARE(chat, QUrl(about::ChatUrl(QStringLiteral("lan_zhou澜舟"))));

        // The mail and home-page links open their own targets.
        urls_.opened.clear();
        for (const char16_t* name : {u"超级链接框1", u"超级链接框2"}) {
            QLabel* link = about.unit(name);
            QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
        }
        QCOMPARE(urls_.opened,
                 QList<QUrl>({QUrl(QStringLiteral("mailto:author@mail.test")), home}));
    }

    void missingHelpPageIsTold() {
        testsupport::MessageLog log;
        AboutFixture about(testContact(), QStringLiteral("/nonexistent/help/index.html"));
        QTest::mousePress(about.unit(u"透明标签使用方法"), Qt::LeftButton);
        QCOMPARE(log.texts(),
                 QStringList(QStringLiteral("找不到使用方法介绍，程序可能没有完整安装。\r\n\r\n"
                                            "查找过的位置：\r\n") +
                             QDir::toNativeSeparators(QStringLiteral("/nonexistent/help/index.html"))));
        QVERIFY(urls_.opened.isEmpty());
        QVERIFY(!about.fx.shell.window.findChild<about::HelpWindow*>());
    }

    // No program takes aliim addresses (the handler is gone): the user is told.
    void noHandlerIsTold() {
        testsupport::MessageLog log;
        QDesktopServices::setUrlHandler(QStringLiteral("aliim"), &urls_, "noSuchMethod");
        AboutFixture about;
        QTest::mousePress(about.picture(), Qt::LeftButton);
        QDesktopServices::setUrlHandler(QStringLiteral("aliim"), &urls_, "open");
        QCOMPARE(log.texts().size(), 1);
        QVERIFY(log.texts().first().startsWith(u"无法打开：aliim://sendmsg?"));
    }

private:
    HttpServer server_;
    UrlRecorder urls_;
};

QTEST_MAIN(TestAboutPage)
#include "test_about_page.moc"
