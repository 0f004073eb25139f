#pragma once

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

#include "platform/ui/MessageBox.h"

namespace testsupport {

// Records every message box the program shows and answers it from a queue (the box's default
// answer, as Enter gives, when the queue is empty), so no modal loop waits for a person.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    void answerNext(platform::Answer answer) { answers_.push_back(answer); }
    const QList<platform::MessageRecord>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }
    // Runs as each box comes up, before it is answered: what else is on screen then.
    std::function<void(const platform::MessageRecord&)> whenShown;

private:
    QList<platform::MessageRecord> shown_;
    std::deque<platform::Answer> answers_;
};

}  // namespace testsupport
