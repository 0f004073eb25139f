#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "about/AuthorStatus.h"
#include "about/Contact.h"

namespace about {

class ClickLabel;
class HelpWindow;
class StatusPicture;

struct AboutOptions {
    Contact contact = BuiltInContact();
    int statusTimeoutMs = kStatusTimeoutMs;
    // The help page to open; empty: looked for (FindHelpPage) each time it is asked for.
    QString helpPage;
};

// The 关于 page: the version note, the usage tip, the links and the author's status picture.
class AboutPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(AboutOptions options, QWidget* parent = nullptr);

    // The page has been shown: the focus goes to the version title and a status check starts.
    void ShowAboutTab();
    void CheckAuthorOnline();
    void OpenChatWithAuthor();
    void OpenHomePage();
    // Shows the help page in a window of the program's own (one at a time), or says where it
    // was looked for when it is missing.
    void OpenHelpPage();

private:
    AboutOptions options_;
    QPointer<HelpWindow> help_;
    AuthorStatus status_;

    QLabel* 透明标签6;
    QLabel* 透明标签40;
    QLabel* 透明标签11;
    QLabel* 透明标签52;
    QLabel* 透明标签20;
    QLabel* 透明标签39;
    QLabel* 透明标签53;
    QLabel* 透明标签54;
    QLabel* 透明标签16;
    ClickLabel* 透明标签检查新版本;
    QLabel* 透明标签19;
    ClickLabel* 透明标签使用方法;
    QLabel* 透明标签12;
    QLabel* 超级链接框1;
    QLabel* 透明标签41;
    StatusPicture* 图片框;
    ClickLabel* 透明标签机房重地;
    QLabel* 透明标签17;
    QLabel* 超级链接框2;
    // Kept from the page's design, where its tick did nothing; it is never started.
    QTimer* 时钟检测友情链接;
};

}  // namespace about
