#pragma once

#include <initializer_list>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace alarms {

// The alarm windows' look, as a message box has it: the information image at the top left, the
// texts beside it one under the other (`grows`, if one, takes what height the window gains), the
// buttons at the bottom right. Makes the image, the unit 图标, and returns it.
QLabel* LayOutNotice(QDialog& box, std::initializer_list<QWidget*> texts,
                     std::initializer_list<QPushButton*> buttons, QWidget* grows = nullptr);

}  // namespace alarms
