#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

class QLabel;

namespace alarms {

// Where balloons of `sizes` (oldest first) go for the screen point `at` within `area`. The first
// opens to the right of and below `at` where there is room, else to the left or above; each
// further one lies beside the one before it, away from that point, so that none covers another.
// Every balloon stays within `area` (one larger than it is cut to it).
std::vector<QRect> StackBalloons(const QRect& area, QPoint at, const std::vector<QSize>& sizes);

// A small balloon window at a point of the screen showing text in the balloons' markup
// (BalloonMarkup.h). It takes no focus, goes away on a click or after its time, and stays
// within the screen, never larger than it.
class BalloonTip : public QWidget {
    Q_OBJECT
public:
    // `withImage`: the information image beside the text.
    explicit BalloonTip(bool withImage, QWidget* parent = nullptr);

    // Shows `markup`, then `plainText` as plain text within what the markup left open, at the
    // screen point `at`, for `msecs` milliseconds (0: until it is hidden).
    void showBalloon(const QString& markup, const QString& plainText, QPoint at, int msecs);
    // What it shows now, markup and text as given.
    QString text() const { return text_; }
    QPoint anchor() const { return anchor_; }
    // How long it shows for; 0 until it is hidden.
    int timeoutMs() const { return msecs_; }

Q_SIGNALS:
    void hidden();

protected:
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class BalloonStack;
    // Takes the text and its size, without showing or placing it.
    void setBalloon(const QString& markup, const QString& plainText, QPoint at, int msecs);
    void showAt(const QRect& place);

    QLabel* image_ = nullptr;
    QLabel* label_;
    QTimer hideTimer_;
    QString text_;
    QPoint anchor_;
    int msecs_ = 0;
};

// Balloons that open at one point (the tray icon) lie one beside the other, the oldest nearest
// the point; when one goes, the others close up.
class BalloonStack : public QObject {
    Q_OBJECT
public:
    explicit BalloonStack(QObject* parent = nullptr) : QObject(parent) {}
    void show(BalloonTip& balloon, const QString& markup, const QString& plainText, QPoint at,
              int msecs);

private:
    void closeUp() { place(nullptr); }
    // Lays the balloons out again, `showing` (if any) shown anew among them.
    void place(BalloonTip* showing);

    std::vector<QPointer<BalloonTip>> shown_;  // oldest first
};

}  // namespace alarms
