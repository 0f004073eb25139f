#pragma once

#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace about {

// 使用方法介绍 as the program shows it itself, rendered by Qt, so that the help is there on a
// machine without a web browser too. Links inside the page move within it; links to the web go
// to the desktop's browser. 在浏览器中打开 hands the whole page to the browser for those who have
// one, and says so when nothing takes it.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // `page`: the help page's file.
    explicit HelpWindow(const QString& page, QWidget* parent = nullptr);

    void OpenInBrowser();

private:
    // The page in the text, its pictures fitted to the window's width.
    void showPage();

    QString page_;
    QTextBrowser* 文本框使用方法;
    QPushButton* 按钮浏览器打开;
    QPushButton* 按钮关闭帮助;
};

// The help page's HTML as Qt's rich text renders it well (its figures as blocks); empty when the
// file cannot be read.
QString RenderableHelp(const QString& page);

// Opens `url` with the desktop's handler; says so when there is none.
void OpenWithDesktop(const QUrl& url);

}  // namespace about
