#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace alarms {

// A small balloon window at a point of the screen showing text in the balloons' markup
// (BalloonMarkup.h). It takes no focus, goes away on a click or after its time, and stays
// within the screen: it opens to the right of and below its point where there is room, else
// to the left or above.
class BalloonTip : public QWidget {
    Q_OBJECT
public:
    // `withImage`: the information image beside the text.
    explicit BalloonTip(bool withImage, QWidget* parent = nullptr);

    // Shows `markup`, then `plainText` as plain text within what the markup left open, at the
    // screen point `at`, for `msecs` milliseconds.
    void showBalloon(const QString& markup, const QString& plainText, QPoint at, int msecs);
    // What it shows now, markup and text as given.
    QString text() const { return text_; }
    QPoint anchor() const { return anchor_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* image_ = nullptr;
    QLabel* label_;
    QTimer hideTimer_;
    QString text_;
    QPoint anchor_;
};

}  // namespace alarms
