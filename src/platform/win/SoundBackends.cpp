// Windows: the built-in ring on the system's own MIDI synthesiser, through the MCI sequencer (it
// reads a MIDI file, so the tune is written to a temporary one); the chime and the ring files
// through Qt Multimedia's Media Foundation backend. Nothing to ship: every Windows has both.
#include "platform/SoundBackends.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <iterator>
#include <string>
#include <utility>

Q_LOGGING_CATEGORY(lcWinMidi, "lanzhou.sound.winmm", QtWarningMsg)

namespace platform {

namespace {

QString mciErrorText(MCIERROR error) {
    wchar_t text[256] = {};
    if (!mciGetErrorStringW(error, text, UINT(std::size(text))))
        return QStringLiteral("MCI error %1").arg(error);
    return QString::fromWCharArray(text);
}

// An open MCI device, closed (which also stops it) when this goes.
class MciDevice {
public:
    MciDevice() = default;
    explicit MciDevice(MCIDEVICEID id) : id_(id) {}
    MciDevice(MciDevice&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    MciDevice& operator=(MciDevice&& other) noexcept {
        if (this != &other) {
            close();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    MciDevice(const MciDevice&) = delete;
    MciDevice& operator=(const MciDevice&) = delete;
    ~MciDevice() { close(); }

    MCIDEVICEID id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void close() {
        if (id_) mciSendCommandW(id_, MCI_CLOSE, MCI_WAIT, 0);
        id_ = 0;
    }

private:
    MCIDEVICEID id_ = 0;
};

class MciMidiPlayer final : public MidiPlayer {
public:
    ~MciMidiPlayer() override { stop(); }

    bool start(const QByteArray& smf) override {
        stop();
        // The sequencer would open anything and only fail once playing.
        if (!smf.startsWith("MThd")) return false;
        // A file of its own in a folder of its own: the sequencer opens it by name and wants it
        // to itself, which a QTemporaryFile (its handle stays open until it goes) would not allow.
        auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                      QStringLiteral("/lanzhou-ring-XXXXXX"));
        if (!folder->isValid()) return false;
        QFile file(folder->filePath(QStringLiteral("ring.mid")));
        if (!file.open(QIODevice::WriteOnly) || file.write(smf) != smf.size()) return false;
        file.close();
        const std::wstring path = QDir::toNativeSeparators(file.fileName()).toStdWString();

        MCI_OPEN_PARMSW open{};
        open.lpstrDeviceType = L"sequencer";
        open.lpstrElementName = path.c_str();
        if (const MCIERROR error =
                mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                                reinterpret_cast<DWORD_PTR>(&open))) {
            qCWarning(lcWinMidi) << "cannot open the MIDI sequencer:" << mciErrorText(error);
            return false;
        }
        folder_ = std::move(folder);
        device_ = MciDevice(open.wDeviceID);
        // Without MCI_WAIT: the call returns at once and the tune plays on by itself.
        MCI_PLAY_PARMS play{};
        if (const MCIERROR error =
                mciSendCommandW(device_.id(), MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&play))) {
            qCWarning(lcWinMidi) << "cannot play the built-in ring:" << mciErrorText(error);
            stop();
            return false;
        }
        return true;
    }

    bool playing() const override {
        if (!device_) return false;
        MCI_STATUS_PARMS status{};
        status.dwItem = MCI_STATUS_MODE;
        if (mciSendCommandW(device_.id(), MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&status)))
            return false;
        return status.dwReturn == MCI_MODE_PLAY || status.dwReturn == MCI_MODE_SEEK;
    }

    void stop() override {
        device_.close();  // the sequencer lets go of the file
        folder_.reset();  // which goes with its folder
    }

private:
    // Declared folder first, so the device is closed before the file is removed.
    std::unique_ptr<QTemporaryDir> folder_;
    MciDevice device_;
};

}  // namespace

std::unique_ptr<MidiPlayer> createMidiPlayer(const SoundConfig&) {
    return std::make_unique<MciMidiPlayer>();
}

QStringList soundFontCandidates() { return {}; }

// Media Foundation is the only backend this build of Qt Multimedia has on Windows.
void chooseMediaBackend() {}

}  // namespace platform
