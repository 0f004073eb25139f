/*
 * Builds an alarm's box: its text, a hidden line for a later note, and two buttons that both close
 * it. The owner learns of a wish to be reminded again through `repeatRequested` and of the closing
 * through `finished`.
 */
#include "alarms/ui/AlarmBox.h"

#include <QLabel>
#include <QPushButton>

#include "alarms/ui/NoticeLayout.h"
#include "platform/ui/Units.h"

namespace alarms {

AlarmBox::AlarmBox(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("闹铃信息框"));
    setWindowTitle(QStringLiteral("闹铃提醒。。。"));
    setModal(false);
    标签提醒 = platform::unit<QLabel>(u"标签提醒", this, text);
    标签提醒->setTextFormat(Qt::PlainText);  // the user's own words, never markup
    标签提醒->setWordWrap(true);
    标签提醒->setMinimumWidth(220);
    标签提醒->setMaximumWidth(420);
    标签铃声 = platform::unit<QLabel>(u"标签铃声", this);
    标签铃声->setTextFormat(Qt::PlainText);
    标签铃声->setWordWrap(true);
    标签铃声->setMaximumWidth(420);
    标签铃声->hide();
    按钮确定 = platform::unit<QPushButton>(u"按钮确定", this, QStringLiteral("确定"));
    按钮再提醒 = platform::unit<QPushButton>(u"按钮再提醒", this, QStringLiteral("5分钟后再提醒"));
    按钮确定->setDefault(true);

    图标 = LayOutNotice(*this, {标签提醒, 标签铃声}, {按钮确定, 按钮再提醒});

    connect(按钮确定, &QPushButton::clicked, this, &QDialog::accept);
    connect(按钮再提醒, &QPushButton::clicked, this, [this] {
        // Sent before closing, so the repeat is arranged before `finished` lets the owner drop the
        // box.
        Q_EMIT repeatRequested();
        reject();
    });
}

QString AlarmBox::text() const { return 标签提醒->text(); }

// An empty note hides the line again; the box is resized either way to fit what is left.
void AlarmBox::setNote(const QString& note) {
    标签铃声->setText(note);
    标签铃声->setVisible(!note.isEmpty());
    adjustSize();
}

QString AlarmBox::note() const { return 标签铃声->text(); }

}  // namespace alarms
