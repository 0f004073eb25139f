#include "about/ui/HelpWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeySequence>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"
#include "platform/ui/WindowPlacement.h"

namespace about {

QString RenderableHelp(const QString& page) {
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString html = QString::fromUtf8(file.readAll());
    // Qt's rich text knows no figures: a picture and its caption each get a block of their own,
    // instead of the caption running on beside the picture.
    html.replace(QStringLiteral("<figure>"), QStringLiteral("<div>"));
    html.replace(QStringLiteral("</figure>"), QStringLiteral("</div>"));
    html.replace(QStringLiteral("<figcaption>"), QStringLiteral("<div style=\"color: #50637a;\">"));
    html.replace(QStringLiteral("</figcaption>"), QStringLiteral("</div>"));
    return html;
}

void OpenWithDesktop(const QUrl& url) {
    if (QDesktopServices::openUrl(url)) return;
    platform::MessageBox::show(u"无法打开：" % url.toDisplayString(),
                               platform::MessageBox::defaultCaption(), platform::Icon::Warning);
}

HelpWindow::HelpWindow(const QString& page, QWidget* parent)
    : QWidget(parent, Qt::Window), page_(page) {
    setAttribute(Qt::WA_DeleteOnClose);
    文本框使用方法 = platform::unit<QTextBrowser>(u"文本框使用方法", this);
    // Links to the web go to the browser; the page's own anchors are followed here.
    文本框使用方法->setOpenLinks(true);
    文本框使用方法->setOpenExternalLinks(false);
    connect(文本框使用方法, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == u"http" || url.scheme() == u"https") {
            // The page stays where it was; the link goes out.
            showPage();
            OpenWithDesktop(url);
        }
    });
    // The pictures are found beside the page.
    文本框使用方法->setSearchPaths({QFileInfo(page_).absolutePath()});

    按钮浏览器打开 =
        platform::unit<QPushButton>(u"按钮浏览器打开", this, QStringLiteral("在浏览器中打开"));
    按钮关闭帮助 = platform::unit<QPushButton>(u"按钮关闭帮助", this, QStringLiteral("关闭"));
    connect(按钮浏览器打开, &QPushButton::clicked, this, &HelpWindow::OpenInBrowser);
    connect(按钮关闭帮助, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(按钮浏览器打开);
    buttons->addWidget(按钮关闭帮助);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(文本框使用方法, 1);
    layout->addLayout(buttons);
    resize(760, 600);
    layout->activate();
    showPage();
    const QString title = 文本框使用方法->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("澜舟 使用方法介绍") : title);
    if (parent) platform::CentreOver(this, parent->window());
    文本框使用方法->setFocus();
}

void HelpWindow::showPage() {
    文本框使用方法->setHtml(RenderableHelp(page_));
    // Qt's rich text knows no max-width: a picture wider than its block's room (the text's width
    // less its frame, a vertical scroll bar, the document's and the block's margins, the
    // picture's border) is given that width, its height following, so the page never scrolls
    // sideways.
    QTextDocument* document = 文本框使用方法->document();
    const qreal text = 文本框使用方法->width() - 2 * 文本框使用方法->frameWidth() -
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent) -
                       2 * document->documentMargin() - 4;
    const QDir folder = QFileInfo(page_).absoluteDir();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        const qreal room = std::floor(text - f.leftMargin() - f.rightMargin() - f.textIndent());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat picture = fragment.charFormat().toImageFormat();
            if (!picture.isValid() || picture.width() > 0) continue;
            if (QImageReader(folder.filePath(picture.name())).size().width() <= room) continue;
            picture.setWidth(room);
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(picture);
        }
    }
}

void HelpWindow::OpenInBrowser() {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(page_))) return;
    platform::MessageBox::show(QStringLiteral("无法在浏览器中打开：本机没有找到可以打开网页的程序。"
                                              "\r\n使用方法介绍就在这个窗口中。"),
                               platform::MessageBox::defaultCaption(), platform::Icon::Warning);
}

}  // namespace about
