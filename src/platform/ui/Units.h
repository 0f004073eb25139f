#pragma once

#include <QString>
#include <QWidget>
#include <utility>

namespace platform {

// Makes a unit (a widget of a page) whose objectName is its unit name, so that the member that
// holds it, the name tests find it by and the name in the page's design can never differ:
//     编辑框模糊查找 = platform::unit<SearchBox>(u"编辑框模糊查找", this);
//     透明标签3 = platform::unit<QLabel>(u"透明标签3", this, QStringLiteral("模糊查找："));
template <typename T, typename... Args>
T* unit(const char16_t* name, QWidget* parent, Args&&... args) {
    auto* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromUtf16(name));
    return w;
}

}  // namespace platform
