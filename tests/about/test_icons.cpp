#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include "IconRender.h"

namespace {

const QString kResources = QStringLiteral(LANZHOU_SOURCE_DIR "/resources");

// The largest difference of one channel of one pixel; -1 when the sizes differ.
int worstDifference(QImage a, QImage b) {
    if (a.size() != b.size()) return -1;
    a = a.convertToFormat(QImage::Format_ARGB32);
    b = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// A renderer of another Qt version may round an edge pixel differently, nothing more.
constexpr int kRounding = 24;

// The resource names a .qrc gives (prefix and alias, or file name), with the files behind them.
QHash<QString, QString> resourcesOf(const QString& qrc) {
    QHash<QString, QString> names;
    QFile file(qrc);
    if (!file.open(QIODevice::ReadOnly)) return names;
    QXmlStreamReader xml(&file);
    QString prefix;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"qresource") {
            prefix = xml.attributes().value(QLatin1StringView("prefix")).toString();
            if (!prefix.endsWith(u'/')) prefix += u'/';
        } else if (xml.name() == u"file") {
            const QString alias = xml.attributes().value(QLatin1StringView("alias")).toString();
            const QString path = xml.readElementText();
            names.insert(prefix + (alias.isEmpty() ? path : alias),
                         QFileInfo(qrc).dir().filePath(path));
        }
    }
    return names;
}

}  // namespace

// The PNG icons, and the pictures a Windows build carries in place of the SVGs (it has no Qt
// SVG), are rendered from the SVGs by hand and committed; an SVG changed without them would
// leave desktops showing the old icon in menus and docks, and Windows the old pictures.
class TestIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pngsMatchTheSvg_data() {
        QTest::addColumn<int>("size");
        for (const int size : tools::kIconSizes) QTest::addRow("%dx%d", size, size) << size;
    }
    void pngsMatchTheSvg() {
        QFETCH(int, size);
        const QString icons = QStringLiteral(LANZHOU_SOURCE_DIR "/resources/icons");
        const QString path = icons + QStringLiteral("/hicolor/%1x%1/apps/lanzhou.png").arg(size);
        const QImage png(path);
        QVERIFY2(!png.isNull(),
                 qPrintable(path + u" is missing: cmake --build build --target icons"));
        QCOMPARE(png.size(), QSize(size, size));
        const QImage svg = tools::RenderIcon(icons + QStringLiteral("/lanzhou.svg"), size);
        QVERIFY(!svg.isNull());
        const int worst = worstDifference(png, svg);
        QVERIFY2(worst >= 0 && worst <= kRounding,
                 qPrintable(path + u" differs from the SVG: cmake --build build --target icons"));
    }

    void windowsPicturesMatchTheSvgs_data() {
        QTest::addColumn<QString>("svg");
        QTest::addColumn<QString>("png");
        QTest::addColumn<QSize>("size");
        for (const tools::Picture& picture : tools::kPictures)
            for (const int scale : tools::kPictureScales)
                QTest::addRow("%s@%dx", picture.name, scale)
                    << kResources + u'/' + QString::fromLatin1(picture.name) + u".svg"
                    << kResources + u"/windows/" + tools::PicturePngName(picture.name, scale)
                    << QSize(picture.width, picture.height) * scale;
    }
    void windowsPicturesMatchTheSvgs() {
        QFETCH(QString, svg);
        QFETCH(QString, png);
        QFETCH(QSize, size);
        const QImage picture(png);
        QVERIFY2(!picture.isNull(),
                 qPrintable(png + u" is missing: cmake --build build --target windows_pictures"));
        QCOMPARE(picture.size(), size);
        const int worst = worstDifference(picture, tools::RenderSvg(svg, size));
        QVERIFY2(worst >= 0 && worst <= kRounding,
                 qPrintable(png + u" differs from " + svg +
                            u": cmake --build build --target windows_pictures"));
    }

    // The .ico holds the icon at every size the desktops' PNGs have (Windows picks among them
    // for the title bar, the taskbar and Explorer).
    void windowsIconHoldsEverySize() {
        QImageReader ico(kResources + u"/windows/lanzhou.ico", "ico");
        QList<int> sizes;
        for (int i = 0; i < ico.imageCount(); ++i) {
            QVERIFY(ico.jumpToImage(i));
            const QImage image = ico.read();
            QVERIFY(!image.isNull());
            QCOMPARE(image.width(), image.height());
            const int worst = worstDifference(
                image, tools::RenderIcon(kResources + u"/icons/lanzhou.svg", image.width()));
            QVERIFY2(worst >= 0 && worst <= kRounding,
                     "lanzhou.ico differs from the SVG: cmake --build build --target "
                     "windows_pictures");
            sizes.push_back(image.width());
        }
        QCOMPARE(sizes, QList<int>(std::begin(tools::kIconSizes), std::end(tools::kIconSizes)));
    }

    // Every picture the program names has its Windows rendering under the same name, at 1x and
    // 2x, and each file named is there.
    void windowsResourcesNameEveryPicture_data() {
        QTest::addColumn<QString>("qrc");
        QTest::newRow("resources") << QStringLiteral("resources.qrc");
        QTest::newRow("about") << QStringLiteral("about/about.qrc");
    }
    void windowsResourcesNameEveryPicture() {
        QFETCH(QString, qrc);
        const QHash<QString, QString> svgs = resourcesOf(kResources + u'/' + qrc);
        const QHash<QString, QString> windows = resourcesOf(kResources + u"/windows/" + qrc);
        QVERIFY(!svgs.isEmpty());
        QSet<QString> expected;
        for (auto it = svgs.begin(); it != svgs.end(); ++it) {
            expected << it.key();
            if (it.key() != u"/icons/lanzhou.svg")  // the .ico holds every size
                expected << QString(it.key()).replace(QStringLiteral(".svg"),
                                                      QStringLiteral("@2x.svg"));
        }
        QCOMPARE(QSet<QString>(windows.keyBegin(), windows.keyEnd()), expected);
        for (const QString& file : windows) QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        // And each is one of the pictures the renderer makes.
        for (auto it = svgs.begin(); it != svgs.end(); ++it) {
            if (it.key() == u"/icons/lanzhou.svg") continue;
            const QString name = QDir(kResources).relativeFilePath(it.value()).chopped(4);
            QVERIFY2(std::any_of(std::begin(tools::kPictures), std::end(tools::kPictures),
                                 [&](const tools::Picture& p) {
                                     return QString::fromLatin1(p.name) == name;
                                 }),
                     qPrintable(name + u" is not in tools::kPictures"));
        }
    }

    // Nothing under hicolor but the sizes the install names.
    void noStrayIcons() {
        QDir hicolor(QStringLiteral(LANZHOU_SOURCE_DIR "/resources/icons/hicolor"));
        QStringList expected;
        for (const int size : tools::kIconSizes) expected << QStringLiteral("%1x%1").arg(size);
        QStringList found = hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
    }
};

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
