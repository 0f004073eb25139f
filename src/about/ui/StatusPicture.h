#pragma once

#include <QImage>

#include "about/ui/ClickLabel.h"

namespace about {

// The picture box that shows whether the author is on line; a click opens a chat.
class StatusPicture : public ClickLabel {
    Q_OBJECT
    Q_PROPERTY(bool online READ online)
public:
    explicit StatusPicture(QWidget* parent = nullptr);

    // Picture, tip and state change together, so whatever order answers come in, what shows is
    // one of the two pictures whole.
    void setOnline(bool online);
    bool online() const { return online_; }

    // The two pictures as the box draws them at `devicePixelRatio`.
    static QImage picture(bool online, qreal devicePixelRatio);
    static QSize pictureSize() { return {64, 20}; }

private:
    bool online_ = false;
};

}  // namespace about
