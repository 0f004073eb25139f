#pragma once

#include <QIcon>
#include <QPoint>
#include <QPushButton>
#include <QRegion>
#include <QString>
#include <QWidget>

class QPainter;

namespace app {

// The main window's own frame: sizes and bands, in logical pixels.
inline constexpr int kWindowWidth = 267;
inline constexpr int kWindowHeight = 390;
inline constexpr int kTitleBandHeight = 26;
inline constexpr int kNavTop = 28;
inline constexpr int kNavButtonWidth = 43;
inline constexpr int kNavButtonHeight = 48;
inline constexpr int kNavButtonStep = 44;
inline constexpr int kNavLeft = 2;
inline constexpr int kPagesTop = kNavTop + kNavButtonHeight + 3;

// A rounded rectangle from (0, 0) to (width, height + 10) with 12 × 12 corner ellipses: the
// region reaches 10 pixels below the window, so only the two top corners show as round.
QRegion roundedWindowRegion(QSize size);

// Paints the blue title and navigation bands and the light page area under them.
void paintFrameBackground(QPainter& painter, QSize size);

// The window icon of the frame: paints its icon at the device's resolution and reports a
// double click.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr) : QWidget(parent) {}
    void setIcon(const QIcon& icon) {
        icon_ = icon;
        update();
    }
    QIcon icon() const { return icon_; }

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QIcon icon_;
};

// A push button drawn from three SVG faces (normal, under the mouse, held down).
class ImageButton : public QPushButton {
    Q_OBJECT
public:
    ImageButton(QString normal, QString hover, QString pressed, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString normal_, hover_, pressed_;
};

// A navigation button: a glyph over a short caption on the blue band. Its text colour (the
// palette's ButtonText) is the navigation colour; the current button also stands on a light
// plate so that its red caption reads well.
class NavButton : public QPushButton {
    Q_OBJECT
public:
    NavButton(const QString& caption, QString glyph, QWidget* parent = nullptr);
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    QColor textColour() const { return palette().color(QPalette::ButtonText); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString glyph_;
    bool current_ = false;
};

// Moves a frameless window when the left button goes down on a watched widget: the window
// system runs the move as for a caption; where it cannot, the drag is followed here.
class WindowDragger : public QObject {
    Q_OBJECT
public:
    explicit WindowDragger(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool following_ = false;
    QPoint grabOffset_;
};

}  // namespace app
