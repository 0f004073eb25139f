#include <QDir>
#include <QImage>
#include <QTest>

#include "IconRender.h"

// The PNG icons are rendered from the SVG by hand and committed; an SVG changed without them
// would leave desktops showing the old icon in menus and docks.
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
        QImage png(path);
        QVERIFY2(!png.isNull(),
                 qPrintable(path + u" is missing: cmake --build build --target icons"));
        QCOMPARE(png.size(), QSize(size, size));
        png = png.convertToFormat(QImage::Format_ARGB32);
        const QImage svg = tools::RenderIcon(icons + QStringLiteral("/lanzhou.svg"), size);
        QVERIFY(!svg.isNull());
        // A renderer of another Qt version may round an edge pixel differently, nothing more.
        int worst = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = png.pixel(x, y), b = svg.pixel(x, y);
                worst =
                    std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        QVERIFY2(worst <= 24,
                 qPrintable(path + u" differs from the SVG: cmake --build build --target icons"));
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
