#include "app/Pages.h"

#include <QLabel>
#include <QVBoxLayout>

ClockSettingsPage::ClockSettingsPage(QWidget* parent) : QWidget(parent) {
    选择框是否随软件启动 = new QCheckBox(QStringLiteral("随软件启动"), this);
    选择框是否随软件启动->setObjectName(QStringLiteral("选择框是否随软件启动"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(选择框是否随软件启动);
    layout->addStretch(1);
}

AlarmPage::AlarmPage(QWidget* parent) : QWidget(parent) {
    选择框是否提醒 = new QCheckBox(QStringLiteral("整点报时"), this);
    选择框是否提醒->setObjectName(QStringLiteral("选择框是否提醒"));
    选择框是否声音 = new QCheckBox(QStringLiteral("声音"), this);
    选择框是否声音->setObjectName(QStringLiteral("选择框是否声音"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(选择框是否提醒);
    layout->addWidget(选择框是否声音);
    layout->addStretch(1);
}

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral(" 澜舟 3.2（正式版）"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addStretch(1);
}
