// Every page of the main window and every window behind its buttons, laid out as the user sees
// them: at the default font and at a 1.25 times larger one, in the default family and in the
// CJK family that draws Latin text under a Chinese locale. No control is smaller than it asks
// to be (a check box cut at its top, a button whose text touches its edges), none reaches past
// the widget that holds it, and no two overlap. At the window's own font a page fits the
// window's own size as well, rather than passing only because the window grew for it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "app/AppFixture.h"
#include "app/FrameSkin.h"
#include "db/Schema.h"
#include "finder/ui/AddProductWindow.h"
#include "finder/ui/ProductEditor.h"
#include "settings/ui/SettingsPage.h"
#include "support/MessageLog.h"

using app::MainWindow;

using testsupport::AppFixture;
using testsupport::MessageLog;

namespace {

// The main window's own font size, and the family that draws Latin letters and digits when
// the desktop speaks Chinese (fontconfig's first choice for zh_CN).
constexpr int kWindowPixels = 12;
const QString kChineseLocaleFamily = QStringLiteral("Noto Sans CJK SC");

// What a window to be checked is: a page of the main window, or one of the windows that open
// from it.
enum class Target { Page, Editor, AddProduct, Restore };

QString nameOf(const QWidget* w) {
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                             : w->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) name += u" “" + b->text() + u'”';
    if (const auto* l = qobject_cast<const QLabel*>(w)) name += u" “" + l->text().left(16) + u'”';
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) name += u" “" + g->title() + u'”';
    return name;
}

// The widgets a user reads or handles. The parts of a combined widget (a combo box's edit line,
// a table's header and scroll bars) are that widget's own business.
bool isControl(const QWidget* w) {
    if (qobject_cast<const QLabel*>(w))
        return !static_cast<const QLabel*>(w)->text().isEmpty() ||
               !static_cast<const QLabel*>(w)->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w);
}

bool insideCombinedWidget(const QWidget* w, const QWidget* area) {
    for (const QWidget* p = w->parentWidget(); p && p != area; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// What is wrong with the layout of `area` (a page or a window) as it is shown in `window`.
QStringList layoutFaults(QWidget* window, QWidget* area) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    const QRect shown = QRect(area->mapTo(window, QPoint(0, 0)), area->size()) & window->rect();
    std::vector<QWidget*> controls;
    for (QWidget* w : area->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow() || !isControl(w) ||
            insideCombinedWidget(w, area))
            continue;
        controls.push_back(w);
        const QSize hint = w->sizeHint();
        const QSize least = w->minimumSizeHint().expandedTo(QSize(0, 0));
        const bool scrolls = qobject_cast<const QAbstractItemView*>(w) != nullptr;
        // A list scrolls: it needs room for its frame and a row or so, not for every row.
        const int needHeight = w->hasHeightForWidth() ? w->heightForWidth(w->width())
                               : scrolls              ? least.height()
                                                      : std::max(hint.height(), least.height());
        if (w->height() < needHeight)
            faults << QStringLiteral("%1 is %2 high, needs %3").arg(nameOf(w)).arg(w->height()).arg(needHeight);
        // A box that cuts its text on purpose (a long address, a status line that names a
        // product) says so with a smaller minimum width of its own.
        const bool maySqueeze = w->minimumWidth() > 0 && w->minimumWidth() < least.width();
        const int needWidth = scrolls ? least.width() : std::max(least.width(),
            qobject_cast<const QAbstractButton*>(w) ? hint.width() : 0);
        if (!maySqueeze && w->width() < needWidth)
            faults << QStringLiteral("%1 is %2 wide, needs %3").arg(nameOf(w)).arg(w->width()).arg(needWidth);
        const QWidget* parent = w->parentWidget();
        if (!parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 reaches past %2").arg(nameOf(w), nameOf(parent));
        // Below a scroll area's fold is not past the edge: the page scrolls to it.
        const QRect onWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!shown.contains(onWindow) && testsupport::seenPart(w, window) != w->rect())
            faults << QStringLiteral("%1 reaches past the window's edge").arg(nameOf(w));
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i];
            const QWidget* b = controls[j];
            if (a->parentWidget() != b->parentWidget()) continue;
            if (a->geometry().intersects(b->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(a), nameOf(b));
        }
    return faults;
}

}  // namespace

Q_DECLARE_METATYPE(Target)

class LayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { defaultFamily_ = QApplication::font().family(); }
    void cleanup() { QApplication::setFont(QFont(defaultFamily_)); }

    void nothingIsCutOrSqueezed_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("scale");
        QTest::addColumn<Target>("target");
        QTest::addColumn<int>("page");
        // At the window's own font a page fits the window's own size too: it never makes the
        // window grow. The settings page alone needs more (its rows at 12 pixels take 350 of
        // the 310 the window's own height leaves), and the window grows for it.
        QTest::addColumn<bool>("fitsOwnSize");
        const struct {
            const char* name;
            Target target;
            feature::Page page;
            bool fitsOwnSize;
        } targets[] = {
            {"寻找链接", Target::Page, feature::Page::Finder, true},
            {"添加链接", Target::Page, feature::Page::Import, true},
            {"显示时间", Target::Page, feature::Page::ClockSettings, true},
            {"软件设置", Target::Page, feature::Page::Settings, false},
            {"闹钟", Target::Page, feature::Page::Alarms, true},
            {"关于", Target::Page, feature::Page::About, true},
            {"商品批量修改", Target::Editor, feature::Page::Finder, false},
            {"添加商品", Target::AddProduct, feature::Page::Finder, false},
            {"恢复备份", Target::Restore, feature::Page::Settings, false},
        };
        for (const QString& family : {QString(), kChineseLocaleFamily})
            for (const double scale : {1.0, 1.25})
                for (const auto& t : targets)
                    QTest::addRow("%s %s %.2f", t.name, family.isEmpty() ? "default" : "CJK", scale)
                        << family << scale << t.target << static_cast<int>(t.page)
                        << (t.fitsOwnSize && scale == 1.0);
    }
    void nothingIsCutOrSqueezed() {
        QFETCH(QString, family);
        QFETCH(double, scale);
        QFETCH(Target, target);
        QFETCH(int, page);
        QFETCH(bool, fitsOwnSize);
        MessageLog log;
        // Windows of their own take the application's font, the main window its own size.
        QFont font(family.isEmpty() ? defaultFamily_ : family);
        font.setPixelSize(qRound(kWindowPixels * scale));
        QApplication::setFont(font);
        AppFixture app;
        db::createFromTemplate(app.dbPath);
        app.addProducts({{QStringLiteral("3M网卡100兆"), QStringLiteral("3Mwk100z"),
                          QStringLiteral("https://item.taobao.com/item.htm?id=1")}});
        // The font from the start: pages with a style sheet of their own keep the font they
        // were first shown with.
        MainWindow::Options options{app.dbPath, app.shopHostSuffix};
        options.fontPixels = font.pixelSize();
        app.window = std::make_unique<MainWindow>(app.services, options);
        QVERIFY(app.window->OnMainWindowCreated());
        MainWindow& w = *app.window;
        QCOMPARE(w.font().pixelSize(), font.pixelSize());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.showPage(static_cast<feature::Page>(page), feature::ShowReason::Program);

        QWidget* window = &w;
        auto* pages = w.findChild<QStackedWidget*>(QStringLiteral("选择夹"));
        QWidget* area = pages->currentWidget();
        if (target == Target::Editor || target == Target::AddProduct) {
            QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮修改"), Qt::LeftButton);
            QTest::mouseRelease(testsupport::unitOf<QPushButton>(w, u"按钮修改"), Qt::LeftButton);
            finder::ProductEditor* editor = testsupport::productEditorOf(w);
            QVERIFY(editor);
            window = area = editor;
            if (target == Target::AddProduct) window = area = editor->OpenAddProductWindow();
        } else if (target == Target::Restore) {
            testsupport::settingsOf(w)->page->OpenRestoreDialog();
            window = area = w.findChild<QDialog*>(QStringLiteral("恢复备份窗口"));
        }
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QStringList faults = layoutFaults(window, area);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        if (!fitsOwnSize) return;

        // The page in the room the window's own size leaves it.
        const QSize ownRoom(app::kWindowWidth - 2, app::kWindowHeight - app::kPagesTop - 1);
        QVERIFY2(area->minimumSizeHint().height() <= ownRoom.height() &&
                     area->minimumSizeHint().width() <= ownRoom.width(),
                 qPrintable(QStringLiteral("needs %1x%2")
                                .arg(area->minimumSizeHint().width())
                                .arg(area->minimumSizeHint().height())));
        if (QLayout* layout = area->layout(); layout && layout->hasHeightForWidth())
            QVERIFY(layout->totalMinimumHeightForWidth(ownRoom.width()) <= ownRoom.height());
        pages->resize(ownRoom);
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(area->size(), ownRoom);
        const QStringList ownFaults = layoutFaults(window, area);
        QVERIFY2(ownFaults.isEmpty(), qPrintable(ownFaults.join(u'\n')));
    }

private:
    QString defaultFamily_;
};

QTEST_MAIN(LayoutTest)
#include "test_layout.moc"
