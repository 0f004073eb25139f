#include "alarms/ui/NoticeLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ui/Units.h"

namespace alarms {

QLabel* LayOutNotice(QDialog& box, std::initializer_list<QWidget*> texts,
                     std::initializer_list<QPushButton*> buttons, QWidget* grows) {
    auto* image = platform::unit<QLabel>(u"图标", &box);
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    image->setPixmap(
        box.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
    auto* column = new QVBoxLayout;
    for (QWidget* text : texts) column->addWidget(text, text == grows ? 1 : 0);
    auto* message = new QHBoxLayout;
    message->addWidget(image, 0, Qt::AlignTop);
    message->addLayout(column, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons) row->addWidget(button);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(message, grows ? 1 : 0);
    layout->addLayout(row);
    return image;
}

}  // namespace alarms
