#include "app/SettingsPage.h"

#include <QVBoxLayout>

namespace {
QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}
}  // namespace

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    选择框是否最前 = checkBox("选择框是否最前", QStringLiteral("是否最前"), this);
    选择框闹铃信息框 = checkBox("选择框闹铃信息框", QStringLiteral("是否显示"), this);
    是否选择商品名称 = checkBox("是否选择商品名称", QStringLiteral("商品名称（可选）"), this);
    复制商品网址 = checkBox("复制商品网址", QStringLiteral("商品网址（必须）"), this);
    复制商品网址->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {选择框是否最前, 选择框闹铃信息框, 是否选择商品名称, 复制商品网址})
        layout->addWidget(box);
    layout->addStretch(1);
}
