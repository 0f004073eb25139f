// Every example the program's texts give is tried where the user would try it: the about
// page's tip, the help page's searches, typed into the real finder over a catalogue that holds
// the products they name; the example link of a refusal is a link the program takes.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "about/HelpPage.h"
#include "app/AppFixture.h"
#include "db/Schema.h"
#include "files/CatalogueFile.h"
#include "finder/CatalogueEdits.h"
#include "finder/ui/FinderPage.h"
#include "support/MessageLog.h"
#include "text/PinyinKey.h"

using testsupport::AppFixture;
using testsupport::MessageLog;

namespace {

// The products the texts name, stored with the keys an import gives them, among others that
// share their characters.
const char16_t* const kCatalogue[] = {
    u"3M网卡100兆", u"银行卡套", u"无线网卡", u"中国结挂件", u"中国红茶",
    u"绿色抱枕",    u"网线",     u"3M胶带",   u"银色手套",   u"无线鼠标",
};

QString shippedHelp() {
    const QString page = about::FindHelpPage(QCoreApplication::applicationDirPath());
    if (page.isEmpty()) qFatal("no help page beside the build's programs");
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) qFatal("help page unreadable");
    return QString::fromUtf8(file.readAll());
}

// A part of the help page: from the heading with `id` to the next heading.
QString section(const QString& html, const QString& id) {
    const qsizetype from = html.indexOf(u"id=\"" + id + u'"');
    if (from < 0) return {};
    const qsizetype to = html.indexOf(QStringLiteral("<h2"), from);
    return html.mid(from, to < 0 ? -1 : to - from);
}

}  // namespace

class TextExamplesTest : public QObject {
    Q_OBJECT

private:
    // The names the finder lists for `typed`, as the user sees them after typing it.
    QStringList found(const QString& typed) {
        auto page = testsupport::finderOf(*app_->window);
        page->编辑框模糊查找->setText(typed);
        QStringList names;
        auto* model = page->超级列表框查找->model();
        for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
        return names;
    }

private Q_SLOTS:
    void initTestCase() {
        app_ = std::make_unique<AppFixture>();
        QList<QStringList> rows;
        int n = 0;
        for (const char16_t* name : kCatalogue) {
            const QString text = QString::fromUtf16(name);
            rows.push_back({text, text::PinyinKeyForName(text),
                            QStringLiteral("https://item.taobao.com/item.htm?id=%1").arg(++n)});
        }
        db::createFromTemplate(app_->dbPath);
        app_->addProducts(rows);
        QVERIFY(app_->start());
        // The finder answers from its copy of the catalogue, as it does a moment after start.
        search::CatalogueSearch& search = testsupport::finderOf(*app_->window).search();
        if (!search.indexReady()) {
            QSignalSpy loaded(&search, &search::CatalogueSearch::indexLoaded);
            QVERIFY(loaded.wait(60000));
        }
    }
    void cleanupTestCase() { app_.reset(); }

    // “Typing any run of characters of 3MWK100Z finds 3M网卡100兆”: every run of it does.
    void theAboutPageTip() {
        QString tip;
        for (const char16_t* unit : {u"透明标签39", u"透明标签53", u"透明标签54"})
            tip += testsupport::unitOf<QLabel>(*app_->window, unit)->text();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("搜索“([^”]+)”.*输入“([^”]+)”中任意连续"))
                .match(tip);
        QVERIFY2(m.hasMatch(), qPrintable(tip));
        const QString product = m.captured(1);
        const QString typed = m.captured(2);
        QVERIFY(!typed.isEmpty());
        for (qsizetype from = 0; from < typed.size(); ++from)
            for (qsizetype length = 1; from + length <= typed.size(); ++length) {
                const QString part = typed.mid(from, length);
                QVERIFY2(found(part).contains(product), qPrintable(part));
            }
    }

    // The searches of the help page's finder section: each “product” with the texts typed for
    // it (<code>…</code>, joined by 、 or 或者), and the figure's “zg finds the names that start
    // with 中国”. Every <code> of the section is one of them, the ü key excepted.
    void theHelpPageSearches() {
        const QString find = section(shippedHelp(), QStringLiteral("find"));
        QVERIFY2(!find.isEmpty(), "no finder section in the help page");
        QStringList tried;
        const QRegularExpression example(QStringLiteral(
            "“([^”]+)”[^“<]*?输入\\s*((?:<code>[^<]+</code>\\s*(?:、|或者|和)?\\s*)+)"));
        const QRegularExpression code(QStringLiteral("<code>([^<]+)</code>"));
        for (const QRegularExpressionMatch& m : example.globalMatch(find)) {
            const QString product = m.captured(1);
            for (const QRegularExpressionMatch& c : code.globalMatch(m.captured(2))) {
                const QString typed = c.captured(1);
                QVERIFY2(found(typed).contains(product), qPrintable(typed + u" → " + product));
                tried << typed;
            }
        }
        QVERIFY2(tried.size() >= 4, qPrintable(tried.join(u' ')));

        const QRegularExpressionMatch figure =
            QRegularExpression(QStringLiteral("输入 ([A-Za-z0-9]+) 找到名称以“([^”]+)”开头"))
                .match(find);
        QVERIFY(figure.hasMatch());
        const QStringList names = found(figure.captured(1));
        QVERIFY(!names.isEmpty());
        for (const QString& name : names)
            QVERIFY2(name.startsWith(figure.captured(2)), qPrintable(name));
        tried << figure.captured(1);

        for (const QRegularExpressionMatch& c : code.globalMatch(find)) {
            const QString text = c.captured(1);
            if (text == u"v") continue;  // the key for ü, no search of its own
            QVERIFY2(tried.contains(text), qPrintable(u"an example nobody tried: " + text));
        }
    }

    // The example link a refused link is told is one the program stores.
    void theExampleLinkIsALink() {
        db::Database db;
        QVERIFY(db.OpenDatabase(app_->dbPath));
        const std::optional<QString> refusal = finder::LinkRefusal(db, QStringLiteral("01"));
        QVERIFY(refusal);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("例如 (\\S+?)。")).match(*refusal);
        QVERIFY2(m.hasMatch(), qPrintable(*refusal));
        QVERIFY(files::IsProductLink(m.captured(1)));
        QVERIFY(!finder::LinkRefusal(db, m.captured(1)));
    }

private:
    MessageLog log_;
    std::unique_ptr<AppFixture> app_;
};

QTEST_MAIN(TextExamplesTest)
#include "test_text_examples.moc"
