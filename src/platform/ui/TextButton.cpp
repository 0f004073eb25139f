#include "platform/ui/TextButton.h"

#include <QStyle>
#include <algorithm>

namespace platform {

QSize TextButton::sizeHint() const {
    const QSize usual = QPushButton::sizeHint();
    const int textWidth = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                             style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this)) +
                        4;
    return {std::min(usual.width(), textWidth + margins), usual.height()};
}

}  // namespace platform
