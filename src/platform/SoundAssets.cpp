#include "platform/SoundAssets.h"

#include <QFile>

// The resources sit in a static library, so nothing registers them until asked to.
static void initSoundResources() { Q_INIT_RESOURCE(sounds); }

namespace platform {

namespace {

QByteArray readResource(const QString& path) {
    static const bool registered = (initSoundResources(), true);
    Q_UNUSED(registered);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

QByteArray defaultRingMidi() {
    static const QByteArray data = readResource(QStringLiteral(":/sounds/molihua.mid"));
    return data;
}

QByteArray chimeWave() {
    static const QByteArray data = readResource(QStringLiteral(":/sounds/chime.wav"));
    return data;
}

QUrl chimeWaveUrl() {
    chimeWave();  // registers the resources
    return QUrl(QStringLiteral("qrc:/sounds/chime.wav"));
}

}  // namespace platform
