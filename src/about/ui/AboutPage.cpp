#include "about/ui/AboutPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "about/ContactUrls.h"
#include "about/HelpPage.h"
#include "about/ui/ClickLabel.h"
#include "about/ui/HelpWindow.h"
#include "about/ui/StatusPicture.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"

namespace about {

namespace {

constexpr auto kLinkColour = "#1a5fb4";

void styleAsLink(ClickLabel* label) {
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1StringView(kLinkColour)));
}

// A hyperlink label's content: the link, or a note that the build has none.
void setLink(QLabel* label, const QString& href, const QString& text) {
    if (text.isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(QStringLiteral("（未设置）"));
        label->setStyleSheet(QStringLiteral("color: #7a7a7a;"));
        return;
    }
    label->setTextFormat(Qt::RichText);
    label->setText(
        QStringLiteral("<a href=\"%1\" style=\"color: %2;\">%3</a>")
            .arg(href.toHtmlEscaped(), QLatin1StringView(kLinkColour), text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(true);
}

QHBoxLayout* row(QWidget* first, QWidget* second) {
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(first);
    line->addWidget(second);
    line->addStretch(1);
    return line;
}

}  // namespace

AboutPage::AboutPage(AboutOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      status_(StatusQueryUrl(options_.contact), options_.statusTimeoutMs, this) {
    using platform::unit;
    透明标签6 = unit<QLabel>(u"透明标签6", this, QStringLiteral("版本说明"));
    QFont title = 透明标签6->font();
    title.setBold(true);
    透明标签6->setFont(title);
    // It takes the focus when the page shows, so no link is focused by accident.
    透明标签6->setFocusPolicy(Qt::StrongFocus);
    透明标签40 =
        unit<QLabel>(u"透明标签40", this, QStringLiteral("    欢迎使用澜舟（当前版本：3.2 正"));
    透明标签11 = unit<QLabel>(u"透明标签11", this,
                              QStringLiteral("式版），新版本直接替换旧版本即可，不会对"));
    透明标签52 = unit<QLabel>(u"透明标签52", this, QStringLiteral("数据库造成影响。"));

    透明标签20 = unit<QLabel>(u"透明标签20", this, QStringLiteral("使用技巧 ："));
    透明标签20->setFont(title);
    透明标签39 = unit<QLabel>(u"透明标签39", this,
                              QStringLiteral("    本软件支持模糊搜索，如想搜索“3M网卡"));
    透明标签53 =
        unit<QLabel>(u"透明标签53", this, QStringLiteral("100兆”，只需在搜索栏输入“3MWK100Z”中"));
    透明标签54 = unit<QLabel>(u"透明标签54", this, QStringLiteral("任意连续若干字符即可。"));

    透明标签16 = unit<QLabel>(u"透明标签16", this, QStringLiteral("点击："));
    透明标签检查新版本 =
        unit<ClickLabel>(u"透明标签检查新版本", this, QStringLiteral("检查新版本!"));
    透明标签19 = unit<QLabel>(u"透明标签19", this, QStringLiteral("点击："));
    透明标签使用方法 = unit<ClickLabel>(u"透明标签使用方法", this, QStringLiteral("使用方法介绍!"));
    透明标签12 = unit<QLabel>(u"透明标签12", this, QStringLiteral("邮箱："));
    超级链接框1 = unit<QLabel>(u"超级链接框1", this);
    透明标签41 = unit<QLabel>(u"透明标签41", this, QStringLiteral("旺旺："));
    图片框 = unit<StatusPicture>(u"图片框", this);
    透明标签17 = unit<QLabel>(u"透明标签17", this, QStringLiteral("软件主页："));
    超级链接框2 = unit<QLabel>(u"超级链接框2", this);
    透明标签机房重地 = unit<ClickLabel>(u"透明标签机房重地", this, QStringLiteral("墨笺 友情赠送"));
    时钟检测友情链接 = unit<QTimer>(u"时钟检测友情链接", this);
    时钟检测友情链接->setInterval(60000);

    for (ClickLabel* link : {透明标签检查新版本, 透明标签使用方法, 透明标签机房重地})
        styleAsLink(link);
    const Contact& contact = options_.contact;
    setLink(超级链接框1, QUrl(u"mailto:" + contact.authorEmail).toString(QUrl::FullyEncoded),
            contact.authorEmail);
    setLink(超级链接框2, contact.homePageUrl, contact.homePageUrl);
    // A long address is cut at the page's edge instead of widening the window.
    超级链接框2->setMinimumWidth(1);
    超级链接框1->setMinimumWidth(1);

    // The notes keep their lines as written; in a font wider than this system's a line that no
    // longer fits the page goes on below rather than widening the window or being cut.
    for (QLabel* line : {透明标签40, 透明标签11, 透明标签52, 透明标签39, 透明标签53, 透明标签54})
        line->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 4, 6);
    layout->setSpacing(1);
    for (QLabel* line : {透明标签6, 透明标签40, 透明标签11, 透明标签52}) layout->addWidget(line);
    layout->addSpacing(6);
    for (QLabel* line : {透明标签20, 透明标签39, 透明标签53, 透明标签54}) layout->addWidget(line);
    layout->addSpacing(6);
    layout->addLayout(row(透明标签16, 透明标签检查新版本));
    layout->addLayout(row(透明标签19, 透明标签使用方法));
    layout->addLayout(row(透明标签12, 超级链接框1));
    layout->addLayout(row(透明标签41, 图片框));
    layout->addLayout(row(透明标签17, 超级链接框2));
    layout->addStretch(1);
    layout->addWidget(透明标签机房重地, 0, Qt::AlignRight);

    connect(透明标签检查新版本, &ClickLabel::activated, this, &AboutPage::OpenHomePage);
    connect(透明标签机房重地, &ClickLabel::activated, this, &AboutPage::OpenHomePage);
    connect(透明标签使用方法, &ClickLabel::activated, this, &AboutPage::OpenHelpPage);
    connect(图片框, &ClickLabel::activated, this, &AboutPage::OpenChatWithAuthor);
    connect(&status_, &AuthorStatus::answered, 图片框, &StatusPicture::setOnline);
}

void AboutPage::ShowAboutTab() {
    透明标签6->setFocus(Qt::OtherFocusReason);
    CheckAuthorOnline();
}

void AboutPage::CheckAuthorOnline() { status_.CheckAuthorOnline(); }

void AboutPage::OpenChatWithAuthor() {
    if (options_.contact.authorImAccount.isEmpty()) {
        platform::MessageBox::information(QStringLiteral("本版本没有设置作者的旺旺账号。"));
        return;
    }
    OpenWithDesktop(QUrl(ChatUrl(options_.contact.authorImAccount)));
}

void AboutPage::OpenHomePage() {
    if (options_.contact.homePageUrl.isEmpty()) {
        platform::MessageBox::information(QStringLiteral("本版本没有设置软件主页。"));
        return;
    }
    OpenWithDesktop(QUrl(options_.contact.homePageUrl));
}

void AboutPage::OpenHelpPage() {
    const QStringList places = !options_.helpPage.isEmpty()
                                   ? QStringList{options_.helpPage}
                                   : HelpPageCandidates(QCoreApplication::applicationDirPath());
    const auto found = std::find_if(places.begin(), places.end(),
                                    [](const QString& p) { return QFileInfo(p).isFile(); });
    if (found == places.end()) {
        QStringList shown;
        for (const QString& p : places) shown << QDir::toNativeSeparators(p);
        platform::MessageBox::show(QStringLiteral("找不到使用方法介绍，程序可能没有完整安装。\r\n\r\n"
                                                  "查找过的位置：\r\n") +
                                       shown.join(QStringLiteral("\r\n")),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return;
    }
    if (!help_) {
        help_ = new HelpWindow(*found, window());
        // Over a main window kept in front, the help must not open behind it.
        help_->setWindowFlag(Qt::WindowStaysOnTopHint,
                             window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

}  // namespace about
