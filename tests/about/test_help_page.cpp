#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "about/HelpPage.h"
#include "about/ui/AboutPage.h"
#include "about/ui/HelpWindow.h"
#include "support/MessageLog.h"
#include "support/UrlRecorder.h"

using testsupport::UrlRecorder;

namespace {

bool writeFile(const QString& path) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("<html></html>") > 0;
}

// The folder the page's pictures come from, and each system's page as the build makes it.
QString helpSource() { return QStringLiteral(LANZHOU_SOURCE_DIR "/resources/help"); }
QString systemPage(const QString& system) {
    return QStringLiteral(LANZHOU_HELP_PAGES "/") + system + QStringLiteral("/index.html");
}
QString thisSystem() {
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows
               ? QStringLiteral("windows")
               : QStringLiteral("linux");
}

// This system's page where the build folder keeps it, beside its pictures, as the program
// built there finds it.
QString shippedHelp() { return QStringLiteral(LANZHOU_BUILD_HELP "/index.html"); }

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList pictures(const QString& html) {
    QStringList found;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\"")).globalMatch(html))
        found << m.captured(1);
    return found;
}

}  // namespace

class TestHelpPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        // The XDG data folders are the test's own, so only its files can be found.
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("home-data")).toUtf8());
        qputenv("XDG_DATA_DIRS", dir_.filePath(QStringLiteral("system-data")).toUtf8());
    }
    void cleanup() {
        QVERIFY(QDir(dir_.path()).removeRecursively());
        QVERIFY(QDir().mkpath(dir_.path()));
    }

    // Beside the program first (a Windows or portable copy), then the prefix's share folder
    // (an install under /usr, the build folder), then the XDG data folders.
    void foundWhereInstalled_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("found");
        const QString beside = QStringLiteral("prefix/bin/help/index.html");
        const QString share = QStringLiteral("prefix/share/lanzhou/help/index.html");
        const QString xdg = QStringLiteral("system-data/lanzhou/help/index.html");
        const QString home = QStringLiteral("home-data/lanzhou/help/index.html");
        // The Windows zip and installer keep it beside the program; the start command's and the
        // test command's build folders (bin/ beside share/), the .deb (/usr/bin, /usr/share) and
        // an install under any prefix below the prefix.
        QTest::newRow("beside: Windows") << QStringList{beside, share, xdg} << beside;
        QTest::newRow("prefix share: build folder, package") << QStringList{share, xdg} << share;
        // Windows' data folders are its own (AppData, ProgramData); no variable moves them.
        if (QOperatingSystemVersion::currentType() != QOperatingSystemVersion::Windows) {
            QTest::newRow("user data") << QStringList{home, xdg} << home;
            QTest::newRow("system data") << QStringList{xdg} << xdg;
        }
        QTest::newRow("nowhere") << QStringList{} << QString();
    }
    void foundWhereInstalled() {
        QFETCH(QStringList, present);
        QFETCH(QString, found);
        for (const QString& file : present) QVERIFY(writeFile(dir_.filePath(file)));
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("prefix/bin"))));
        QCOMPARE(about::FindHelpPage(dir_.filePath(QStringLiteral("prefix/bin"))),
                 found.isEmpty() ? QString() : dir_.filePath(found));
    }

    // A folder named like the page is no page.
    void folderIsNoPage() {
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("prefix/bin/help/index.html"))));
        QVERIFY(about::FindHelpPage(dir_.filePath(QStringLiteral("prefix/bin"))).isEmpty());
    }

    // The build folder holds this system's page, with its pictures, where an install would
    // (build/share beside build/bin).
    void theBuildFindsItsCopy() {
        qunsetenv("XDG_DATA_DIRS");
        const QString page = about::FindHelpPage(QCoreApplication::applicationDirPath());
        QVERIFY2(!page.isEmpty(), "no help page beside the build's programs");
        const QString html = readText(page);
        QCOMPARE(html, readText(systemPage(thisSystem())));
        for (const QString& src : pictures(html))
            QVERIFY2(QFileInfo(QFileInfo(page).dir().filePath(src)).isFile(), qPrintable(src));
    }

    // Each system's page works without a network: every picture ships with it, every link
    // inside it has its target, and it covers what a new user needs; it says what is true on
    // its system (where the data is, how to start and remove the program) and nothing of the
    // other's.
    void shippedPageIsWhole_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("neverSays");
        QTest::newRow("linux") << QStringLiteral("linux")
                               << QStringList{QStringLiteral("~/.local/share/lanzhou"),
                                              QStringLiteral("在终端中输入"),
                                              QStringLiteral("sudo apt-get remove lanzhou")}
                               << QStringList{QStringLiteral("APPDATA"),
                                              QStringLiteral("AppData"),
                                              QStringLiteral("“开始”菜单"),
                                              QStringLiteral("lanzhou.exe")};
        QTest::newRow("windows") << QStringLiteral("windows")
                                 << QStringList{QStringLiteral("%APPDATA%\\lanzhou"),
                                                QStringLiteral("“开始”菜单"),
                                                QStringLiteral("通知区域"),
                                                QStringLiteral("lanzhou.exe"),
                                                QStringLiteral("“设置”→“应用”"),
                                                QStringLiteral("以管理员身份运行")}
                                 << QStringList{QStringLiteral("~/.local"),
                                                QStringLiteral("终端"),
                                                QStringLiteral("apt-get"),
                                                QStringLiteral("系统会要求确认")};
    }
    void shippedPageIsWhole() {
        QFETCH(QString, system);
        QFETCH(QStringList, says);
        QFETCH(QStringList, neverSays);
        const QString html = readText(systemPage(system));
        QVERIFY(html.contains(u"<html lang=\"zh-CN\">"));
        QVERIFY2(!html.contains(u"<!--"), "a system's marker is left in the page");
        const QDir folder(helpSource());
        const QStringList srcs = pictures(html);
        for (const QString& src : srcs) {
            QVERIFY2(!src.contains(u':'), qPrintable(src));
            QVERIFY2(QFileInfo(folder.filePath(src)).isFile(), qPrintable(src));
        }
        QVERIFY(srcs.size() >= 6);
        for (const QString& text : says) QVERIFY2(html.contains(text), qPrintable(text));
        for (const QString& text : neverSays) QVERIFY2(!html.contains(text), qPrintable(text));
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html))
            QVERIFY2(html.contains(u"id=\"" + m.captured(1) + u'"'), qPrintable(m.captured(1)));
        for (const char16_t* topic : {u"导入网店商品", u"查找并复制商品链接", u"热键",
                                      u"批量修改商品", u"桌面时钟", u"闹钟", u"卸载"})
            QVERIFY2(html.contains(QString::fromUtf16(topic)),
                     qPrintable(QString::fromUtf16(topic)));
    }

    // The page as the program shows it itself, where no browser is needed: its text, every
    // picture, a link inside it followed in place; 在浏览器中打开 hands the file to the desktop,
    // and says so when nothing takes it. A second 使用方法介绍 raises the same window.
    void theHelpShowsInsideTheProgram() {
        UrlRecorder urls;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
        testsupport::MessageLog log;
        about::AboutOptions options;
        options.helpPage = shippedHelp();
        QWidget window;
        about::AboutPage page(options, &window);
        page.OpenHelpPage();
        auto* help = window.findChild<about::HelpWindow*>();
        QVERIFY(help && help->isVisible());
        QVERIFY(help->isWindow());
        QCOMPARE(help->windowTitle(), QStringLiteral("澜舟 使用方法介绍"));
        auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("文本框使用方法"));
        QVERIFY(browser);
        const QString text = browser->toPlainText();
        QVERIFY(text.contains(QStringLiteral("导入网店商品")));
        QVERIFY(!text.contains(u'<'));
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\""))
                 .globalMatch(readText(shippedHelp()))) {
            const QVariant picture =
                browser->loadResource(QTextDocument::ImageResource, QUrl(m.captured(1)));
            QVERIFY2(!picture.toByteArray().isEmpty(), qPrintable(m.captured(1)));
        }
        browser->setSource(QUrl(QStringLiteral("#edit")));
        QVERIFY(browser->verticalScrollBar()->value() > 0);

        page.OpenHelpPage();
        QCOMPARE(window.findChildren<about::HelpWindow*>().size(), 1);

        QTest::mouseClick(help->findChild<QPushButton*>(QStringLiteral("按钮浏览器打开")),
                          Qt::LeftButton);
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(shippedHelp())});
        QVERIFY(log.shown().isEmpty());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "noSuchMethod");
        QTest::mouseClick(help->findChild<QPushButton*>(QStringLiteral("按钮浏览器打开")),
                          Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(log.shown().size(), 1);
        QVERIFY(log.texts().first().startsWith(QStringLiteral("无法在浏览器中打开")));
        QTest::mouseClick(help->findChild<QPushButton*>(QStringLiteral("按钮关闭帮助")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<about::HelpWindow*>(), 60000);
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(TestHelpPage)
#include "test_help_page.moc"
