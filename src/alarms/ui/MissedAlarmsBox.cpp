#include "alarms/ui/MissedAlarmsBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "alarms/ui/NoticeLayout.h"
#include "platform/ui/Units.h"

namespace alarms {

MissedAlarmsBox::MissedAlarmsBox(const MissedNotice& notice, QWidget* parent)
    : QDialog(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("错过提醒信息框"));
    setWindowTitle(QStringLiteral("闹铃提醒。。。"));
    setModal(false);
    标签说明 = platform::unit<QLabel>(u"标签说明", this, notice.heading);
    列表错过提醒 = platform::unit<QPlainTextEdit>(u"列表错过提醒", this);
    列表错过提醒->setReadOnly(true);
    列表错过提醒->setLineWrapMode(QPlainTextEdit::NoWrap);
    列表错过提醒->setPlainText(notice.lines.join(u'\n'));
    标签结尾 = platform::unit<QLabel>(u"标签结尾", this, notice.footing);
    按钮确定 = platform::unit<QPushButton>(u"按钮确定", this, QStringLiteral("确定"));
    按钮确定->setDefault(true);

    图标 = LayOutNotice(*this, {标签说明, 列表错过提醒, 标签结尾}, {按钮确定}, 列表错过提醒);
    connect(按钮确定, &QPushButton::clicked, this, &QDialog::accept);

    // The list as tall as its lines, up to what leaves the box within the screen; wide enough
    // for its longest line, up to two thirds of the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics fm = 列表错过提醒->fontMetrics();
    int widest = fm.horizontalAdvance(notice.heading);
    for (const QString& line : notice.lines.mid(0, 200))
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int frame = 2 * 列表错过提醒->frameWidth() + 8;
    列表错过提醒->setMinimumWidth(std::min(widest + frame + 24, area.width() * 2 / 3));
    const int lines = std::max<qsizetype>(notice.lines.size(), 1);
    列表错过提醒->setMinimumHeight(std::min<qsizetype>(lines, 4) * fm.lineSpacing() + frame);
    const int wantedList = int(std::min<qsizetype>(lines, 10000)) * fm.lineSpacing() + frame;
    adjustSize();
    // What the box needs besides its list, and so the most the list may take.
    const int others = height() - 列表错过提醒->height();
    // Room for the window's title bar and frame, which the window manager adds.
    const int room = area.height() * 5 / 6;
    resize(width(), std::clamp(others + wantedList, minimumSizeHint().height(),
                               std::max(minimumSizeHint().height(), room)));
    setMaximumSize(area.size());
    move(area.center() - QPoint(width() / 2, height() / 2));
}

QString MissedAlarmsBox::text() const {
    QString lines = 列表错过提醒->toPlainText();
    lines.replace(u'\n', QStringLiteral("\r\n"));
    return 标签说明->text() + QStringLiteral("\r\n") + lines + QStringLiteral("\r\n") +
           标签结尾->text();
}

}  // namespace alarms
