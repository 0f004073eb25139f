#pragma once

class QFileDialog;

namespace platform {

// Qt's file dialog shows the dates and sizes of its detail view in the system's locale, which a
// Chinese program on an English desktop (or one whose time format is English) does not speak:
// this shows them in their Chinese forms whatever the system's locale. For a dialog not yet
// shown; a native dialog of the desktop speaks the desktop's language anyway.
void ShowFileDetailsInChinese(QFileDialog* dialog);

}  // namespace platform
