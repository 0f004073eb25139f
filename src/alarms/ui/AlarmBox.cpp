#include "alarms/ui/AlarmBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ui/Units.h"

namespace alarms {

AlarmBox::AlarmBox(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("闹铃信息框"));
    setWindowTitle(QStringLiteral("闹铃提醒。。。"));
    setModal(false);
    图标 = ui::unit<QLabel>(u"图标", this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    图标->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
    标签提醒 = ui::unit<QLabel>(u"标签提醒", this, text);
    标签提醒->setTextFormat(Qt::PlainText);  // the user's own words, never markup
    标签提醒->setWordWrap(true);
    标签提醒->setMinimumWidth(220);
    按钮确定 = ui::unit<QPushButton>(u"按钮确定", this, QStringLiteral("确定"));
    按钮再提醒 = ui::unit<QPushButton>(u"按钮再提醒", this, QStringLiteral("5分钟后再提醒"));
    按钮确定->setDefault(true);

    auto* message = new QHBoxLayout;
    message->addWidget(图标, 0, Qt::AlignTop);
    message->addWidget(标签提醒, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(按钮确定);
    buttons->addWidget(按钮再提醒);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addLayout(buttons);

    connect(按钮确定, &QPushButton::clicked, this, &QDialog::accept);
    connect(按钮再提醒, &QPushButton::clicked, this, [this] {
        Q_EMIT repeatRequested();
        reject();
    });
}

QString AlarmBox::text() const { return 标签提醒->text(); }

}  // namespace alarms
