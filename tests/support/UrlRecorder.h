#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace testsupport {

// Stands in for the desktop's handlers (QDesktopServices::setUrlHandler(scheme, &recorder,
// "open")), so no test opens a browser or a messenger.
class UrlRecorder : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void open(const QUrl& url) { opened.push_back(url); }

public:
    QList<QUrl> opened;
};

}  // namespace testsupport
