#pragma once

#include <QLabel>

namespace about {

// A label that acts as a link: the left button going down on it, or Space or Enter while it has
// the keyboard focus, emits activated(). The pointer shows a hand over it.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);
    explicit ClickLabel(QWidget* parent = nullptr) : ClickLabel(QString(), parent) {}

Q_SIGNALS:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace about
