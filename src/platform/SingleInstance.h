#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// One copy of the program per desktop session. The copy that runs holds a lock file and
// listens on a local socket, both named after kName in the user's runtime folder. A later
// start asks over the socket; when a running copy answers, that copy is told to come forward
// and the later start ends. Whatever a lock file holds when nobody answers is stale (an
// empty file left by a crash while it was written, garbage, another host's name, a dead or
// reused process id) and is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kName = "jzyqfhdslinbc";

    enum class Outcome {
        // This process is the one copy; later starts reach it.
        First,
        // Another copy answered and has been asked to come forward: end this process.
        AnotherRuns,
        // No copy answered but the lock cannot be taken (a folder in its place, no permission).
        // The process may run; problem() says so for the user.
        Unguarded,
    };

    // What a later start asks of the copy that runs.
    enum class Request {
        Activate,  // come forward (a plain start)
        Toggle,    // show or hide, as the hot key does (lanzhou --toggle)
    };

    // `folder` holds the lock and the socket; by default the user's runtime folder.
    explicit SingleInstance(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Asks the copy that runs for `request`, or becomes the copy. Asked again, it answers as it
    // did the first time without asking anyone.
    Outcome claim();
    void setRequest(Request request) { request_ = request; }
    // The start-up check: false when another copy runs (it has been asked to come forward).
    bool acquire() { return claim() != Outcome::AnotherRuns; }
    // For Unguarded: the text that tells the user; empty otherwise.
    QString problem() const { return problem_; }

    static QString defaultFolder();
    static QString lockPath() { return lockPathIn(defaultFolder()); }
    static QString lockPathIn(const QString& folder);
    static QString serverNameIn(const QString& folder);
    QString lockFile() const { return lockPathIn(folder_); }
    QString serverName() const { return serverNameIn(folder_); }

Q_SIGNALS:
    // A later start asked this copy to come forward.
    void activationRequested();
    // A later start (lanzhou --toggle) asked this copy to show or hide its window.
    void toggleRequested();

private:
    Outcome claimOnce();
    bool askRunningCopy() const;
    bool takeLock();
    void listen();
    void onConnection();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    QString problem_;
    Request request_ = Request::Activate;
    std::optional<Outcome> outcome_;
};

}  // namespace platform
