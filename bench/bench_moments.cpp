// The moments a user with a large catalogue feels, on a shop-like catalogue (ShopCatalogue.h) of
// 10^6 products (LANZHOU_BENCH_ROWS to change): the first search after a one-row change made by
// another connection, and after a 40-item page is imported; opening the batch-edit window after
// a change; start to a search answered from the copy, with and without the copy's cache file;
// memory idle, at the peak of a build, and after 20 rebuilds; the real program's memory (lanzhou
// beside this benchmark, read from its /proc) idle after a start and during its rebuilds. Every
// timed search's rows are checked against SQLite's (both rules), and the window's against SQLite's
// order by name.
//
// Each figure is the median over repetitions (LANZHOU_BENCH_REPS, 7 by default) with its range;
// each start is a process of its own (LANZHOU_BENCH_START_ONLY=1: the starts alone). The finder
// page's moments (start to the first answer painted, a burst of keys, single keystrokes) run
// before them (LANZHOU_BENCH_PAGE_ONLY=1: those alone); the real program's memory at the end
// (LANZHOU_BENCH_PROGRAM_ONLY=1: that alone; under X, with DISPLAY set and xdotool, it searches).
// Memory is read from /proc in a child process of its own, so that nothing the timings left
// behind counts. Run it on two cores to match the targets: taskset -c 2,3 bench_moments.

#include <qpa/qwindowsysteminterface.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ShopCatalogue.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/Settings.h"
#include "finder/ui/FinderPage.h"
#include "finder/ui/ProductEditor.h"
#include "finder/ui/ProductGrid.h"
#include "search/CatalogueSearch.h"
#include "search/SearchSnapshot.h"

#ifdef __linux__
#include <sched.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    std::vector<double> ms;
    bool same = true;
    bool fromCopy = true;
    void add(double v) { ms.push_back(v); }
    double median() const {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    double lo() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double hi() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

QString cacheFileOf(const QString& databasePath) {
    return search::CatalogueSearch::cacheFilePath(databasePath);
}

void removeCache(const QString& databasePath) {
    const QString cache = cacheFileOf(databasePath);
    if (!cache.isEmpty()) QFile::remove(cache);
}

// Waits, with the event loop running, until the search answers from its copy (or 120 s).
bool waitUntilReady(search::CatalogueSearch& search) {
    QElapsedTimer waited;
    waited.start();
    while (!search.indexReady() && waited.elapsed() < 120000) {
        QEventLoop loop;
        QObject::connect(&search, &search::CatalogueSearch::indexLoaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return search.indexReady();
}

// Lets background work (a rebuild, folding the changes) run for `ms` with the loop running.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A build is over once its cache file is written and the copy from it has taken the built one's
// place (where the file can be written at all).
void waitUntilHeldByKey(const search::CatalogueSearch& search) {
    for (int waited = 0; !search.copyHeldByKey() && waited < 20000; waited += 50) settle(50);
}

bool sameIds(const search::SearchResult& got, const std::vector<search::ProductRow>& want) {
    if (got.size() != static_cast<int>(want.size())) return false;
    for (int i = 0; i < got.size(); ++i)
        if (got.id(i) != want[static_cast<std::size_t>(i)].id) return false;
    return true;
}

bool sameGrid(const finder::ProductGridModel& grid, const std::vector<search::ProductRow>& want) {
    if (grid.rowCount() != static_cast<int>(want.size())) return false;
    for (int i = 0; i < grid.rowCount(); ++i)
        if (grid.rowAt(i).id != want[static_cast<std::size_t>(i)].id ||
            grid.rowAt(i).name != want[static_cast<std::size_t>(i)].name)
            return false;
    return true;
}

// Changes made through a connection of their own, as another window or program makes them.
class OtherWriter {
public:
    explicit OtherWriter(const QString& path) : random_(777) {
        if (!db_.OpenDatabase(path)) qFatal("cannot open the catalogue");
        maxId_ = db_.OpenRecordSet(QStringLiteral("select max(ID) from 找链接"))
                     .ReadColumn(0)
                     .toLongLong();
    }
    // One product renamed, as the batch-edit window does it.
    void renameOne() {
        const qint64 id = 1 + static_cast<qint64>(random_() % static_cast<unsigned>(maxId_));
        const QString name = shopbench::productName(random_) + QStringLiteral(" 改");
        if (!db_.ExecuteSql(QStringLiteral("update 找链接 set 商品名称=?, 拼音=? where ID=?"),
                            {name, text::PinyinKeyForName(name), id}))
            qFatal("update failed");
    }
    // A shop page of 40 new products in one transaction, as the import stores it.
    void importPage() {
        db::Transaction tx(db_);
        for (int i = 0; i < 40; ++i) {
            const QString name = shopbench::productName(random_);
            db_.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {name, text::PinyinKeyForName(name),
                 QString::fromLatin1(shopbench::productLink(random_, i))});
        }
        if (!tx.commit()) qFatal("import failed");
    }
    // Every eighth product touched (in a small catalogue then every product, as often as it
    // takes): at least 100000 changed rows, a change large enough that any copy is built anew.
    void touchAnEighth(int round) {
        if (!db_.ExecuteSql(QStringLiteral("update 找链接 set 商品网址=商品网址 where ID % 8 = ?"),
                            {round % 8}))
            qFatal("update failed");
        for (int changed = db_.changes(); changed < 100000; changed += db_.changes())
            if (!db_.ExecuteSql(QStringLiteral("update 找链接 set 商品网址=商品网址")) ||
                db_.changes() == 0)
                qFatal("update failed");
    }

private:
    db::Database db_;
    std::mt19937 random_;
    qint64 maxId_ = 1;
};

struct Memory {
    double rssMiB = 0;
    double peakMiB = 0;
};

// Of this process, or of process `pid`.
Memory readMemory(qint64 pid = 0) {
    Memory m;
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) m.rssMiB = std::stod(line.substr(6)) / 1024.0;
        if (line.rfind("VmHWM:", 0) == 0) m.peakMiB = std::stod(line.substr(6)) / 1024.0;
    }
    return m;
}

volatile unsigned benchTouched = 0;

// The copy a session searches after a build lives in a file of its own beside the database,
// without a name (the file system shows it as deleted), mapped and resident only where searches
// have read it; the copy a start reads from the cache file is in memory of its own, resident
// whole. One byte of every page of every file mapped from the database's folder is read, as a
// session of varied searches would in time, so that idle holds the whole copy and a rebuild's
// peak is taken beside all of the copy before it.
void touchCopy(const QString& databasePath) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const std::string folder = QFileInfo(databasePath).absolutePath().toStdString() + "/";
    const long page = sysconf(_SC_PAGESIZE);
    while (std::getline(maps, line)) {
        if (line.find(" " + folder) == std::string::npos) continue;
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2) continue;
        unsigned sum = 0;
        for (unsigned long at = from; at < to; at += static_cast<unsigned long>(page))
            sum += *reinterpret_cast<const volatile unsigned char*>(at);
        benchTouched = benchTouched + sum;
    }
}

// The copy a build or a swap leaves behind is freed when its job's last report has been taken,
// which on a busy machine can be a second later: idle is read once the figure holds still.
void settleMemory() {
    double last = readMemory().rssMiB;
    for (int still = 0, waited = 0; still < 3 && waited < 5000; waited += 100) {
        settle(100);
        const double now = readMemory().rssMiB;
        still = std::abs(now - last) < 1.0 ? still + 1 : 0;
        last = now;
    }
}

void resetPeak(qint64 pid = 0) {
    std::ofstream clear(pid ? "/proc/" + std::to_string(pid) + "/clear_refs"
                            : "/proc/self/clear_refs");
    clear << "5";
}

const char* const kQueries[] = {"lyej", "耳机", "zxqv"};  // initials, hanzi, no match at all

// The child's part: one search's memory over its first build and 20 rebuilds.
int runMemory(const QString& path) {
    const Memory before = readMemory();
    db::Database db;
    if (!db.OpenDatabase(path)) return 1;
    search::CatalogueSearch search(path, db);
    resetPeak();
    search.startLoading();
    if (!waitUntilReady(search)) return 1;
    search::SearchResult shown = search.RunSearch(QStringLiteral("lyej"));
    waitUntilHeldByKey(search);  // the cache file written after the build is part of it
    shown = search.RunSearch(QStringLiteral("lyej"));
    settleMemory();
    const Memory readSoFar = readMemory();
    touchCopy(path);
    const Memory first = readMemory();
    OtherWriter writer(path);
    double rebuildPeak = 0;
    std::vector<double> idle;
    for (int round = 0; round < 20; ++round) {
        resetPeak();
        writer.touchAnEighth(round);
        shown = search.RunSearch(QStringLiteral("lyej"));  // sees the change
        QEventLoop loop;
        QObject::connect(&search, &search::CatalogueSearch::indexLoaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        shown = search.RunSearch(QStringLiteral("lyej"));
        waitUntilHeldByKey(search);
        shown = search.RunSearch(QStringLiteral("lyej"));
        settleMemory();
        touchCopy(path);
        const Memory m = readMemory();
        rebuildPeak = std::max(rebuildPeak, m.peakMiB);
        idle.push_back(m.rssMiB);
    }
    std::printf("MEMORY %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", before.rssMiB, first.peakMiB,
                first.rssMiB, rebuildPeak, idle.back(), *std::max_element(idle.begin(), idle.end()),
                readSoFar.rssMiB);
    return 0;
}

// The child's part of a start: from the top of main() (the application object made, as the
// program makes it) to the first search answered from the copy, printed in ms.
int runStart(const QString& path, Clock::time_point began) {
    db::Database db;
    if (!db.OpenDatabase(path)) return 1;
    search::CatalogueSearch search(path, db);
    search.startLoading();
    if (!waitUntilReady(search)) return 1;
    const search::SearchResult found = search.RunSearch(QStringLiteral("lyej"));
    const double ms = msSince(began);
    std::printf("START %.1f %d %d\n", ms, found.fromSnapshot() ? 1 : 0,
                search.copyFromCache() ? 1 : 0);
    std::fflush(stdout);
    // What the build leaves to do (the order by name, the cache file, the copy from it taking the
    // built one's place) is done before the next.
    waitUntilHeldByKey(search);
    settle(300);
    return 0;
}

// ---- The program's own memory: the real lanzhou, its figures read from its /proc ----

struct ProgramMemory {
    double firstIdle = 0;       // after a start without a cache file, its copy built
    double firstPeak = 0;       // during that start and build
    double idle = 0;            // after a start with a cache file, the copy read from it
    std::vector<double> peaks;  // during each rebuild, the first one first
    std::vector<double> idles;  // after each
    bool searched = false;      // the program searched (under X): its copy is resident
};

// Waits until the program's resident memory has held still for a second (or 60 s); false when it
// ended.
bool programSettles(const QProcess& program) {
    double last = -100;
    for (int still = 0, waited = 0; still < 10 && waited < 60000; waited += 100) {
        settle(100);
        if (program.state() != QProcess::Running) return false;
        const double now = readMemory(program.processId()).rssMiB;
        still = std::abs(now - last) < 1.0 ? still + 1 : 0;
        last = now;
    }
    return true;
}

// Types `text` into the program's search box as a user would, through xdotool on the X display
// it shows on: every search scans the whole copy, so that from then on the copy is resident, and
// the program searches the text again on every copy built anew. False without a display.
bool typeIntoProgram(qint64 pid, const QString& text) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    QProcess find;
    find.start(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), QString::number(pid)});
    if (!find.waitForFinished(30000)) return false;
    const QByteArray window = find.readAllStandardOutput().split('\n').value(0).trimmed();
    if (window.isEmpty()) return false;
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                              QString::fromLatin1(window), QStringLiteral("type"),
                              QStringLiteral("--delay"), QStringLiteral("50"), text}) == 0;
}

QDateTime cacheWritten(const QString& databasePath) {
    return QFileInfo(cacheFileOf(databasePath)).lastModified();
}

// Waits until the cache file beside `databasePath` was written after `than` (or 120 s).
bool cacheRewritten(const QString& databasePath, const QDateTime& than) {
    for (int waited = 0; waited < 120000; waited += 100) {
        const QDateTime now = cacheWritten(databasePath);
        if (now.isValid() && (!than.isValid() || now > than)) return true;
        settle(100);
    }
    return false;
}

// The program started as a user starts it, on a copy of `pristine` in a home folder of its own:
// once to build the copy and write its cache file, then again (from the cache file), idle, and
// through `rebuilds` changes each large enough that the copy is built anew.
ProgramMemory programMemory(const QString& program, const QString& pristine, int rebuilds) {
    ProgramMemory result;
    QTemporaryDir home;
    const QDir root(home.path());
    root.mkpath(QStringLiteral("data/lanzhou"));
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path =
        root.filePath(QStringLiteral("data/lanzhou/") + QString::fromUtf16(db::kDatabaseFileName));
    if (!QFile::copy(pristine, path)) return result;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    const auto start = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, {});
        return p.waitForStarted();
    };
    const auto stop = [](QProcess& p) {
        p.terminate();
        if (!p.waitForFinished(30000)) p.kill();
        p.waitForFinished(5000);
    };
    {
        QProcess first;
        if (!start(first)) return result;
        result.searched = typeIntoProgram(first.processId(), QStringLiteral("lyej"));
        if (!cacheRewritten(path, {}) || !programSettles(first)) return result;
        const Memory m = readMemory(first.processId());
        result.firstIdle = m.rssMiB;
        result.firstPeak = m.peakMiB;
        stop(first);
    }
    QProcess p;
    if (!start(p)) return result;
    result.searched = typeIntoProgram(p.processId(), QStringLiteral("lyej")) && result.searched;
    if (!programSettles(p)) return result;
    result.idle = readMemory(p.processId()).rssMiB;
    OtherWriter writer(path);
    for (int round = 0; round < rebuilds; ++round) {
        const QDateTime before = cacheWritten(path);
        resetPeak(p.processId());
        writer.touchAnEighth(round);
        if (!cacheRewritten(path, before) || !programSettles(p)) break;
        const Memory m = readMemory(p.processId());
        result.peaks.push_back(m.peakMiB);
        result.idles.push_back(m.rssMiB);
    }
    stop(p);
    return result;
}

void printProgramMemory(const ProgramMemory& m) {
    if (m.peaks.empty()) {
        std::printf("the program's memory: not measured (no lanzhou beside this benchmark?)\n");
        return;
    }
    std::printf(
        "the program's memory (from its /proc): a start without a cache file peaks at %.1f MiB "
        "while it builds its copy, %.2f x the %.1f MiB idle after it; ",
        m.firstPeak, m.firstPeak / m.firstIdle, m.firstIdle);
    std::printf(
        "idle after a start with a cache file "
        "%.1f MiB; peak during the first rebuild %.1f MiB (%.2f x idle, target <= 1.5 %s)",
        m.idle, m.peaks.front(), m.peaks.front() / m.idle,
        m.peaks.front() <= 1.5 * m.idle ? "met" : "NOT met");
    if (m.peaks.size() > 1) {
        const auto [lo, hi] = std::minmax_element(m.peaks.begin() + 1, m.peaks.end());
        std::printf("; during the %zu after it %.2f-%.2f x idle", m.peaks.size() - 1, *lo / m.idle,
                    *hi / m.idle);
    }
    std::printf("; idle after the last %.1f MiB; searched %s\n", m.idles.back(),
                m.searched ? "yes" : "no (no X display: the copy is resident only where read)");
}

// ---- The finder page, as the user meets it: its first answer after a start, a burst of keys,
// one key at a time ----

// Stamps the moment the list has painted an answer: a queued call after the viewport's paint
// event, so that the paint itself and its flush to the window are inside.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QTableView* list) : list_(list) {
        list->viewport()->installEventFilter(this);
    }
    // Counts the list's answers (each one a model reset) from now on and forgets the last paint.
    void arm() {
        painted_ = false;
        answers_ = 0;
    }
    bool painted() const { return painted_; }
    int answers() const { return answers_; }
    Clock::time_point paintedAt() const { return paintedAt_; }
    void countAnswer() { ++answers_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && list_->model()->rowCount() > 0)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (painted_) return;
                    painted_ = true;
                    paintedAt_ = Clock::now();
                },
                Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* list_;
    bool painted_ = false;
    int answers_ = 0;
    Clock::time_point paintedAt_;
};

// Runs the event loop until `done` (it changes only as events are handled), or 60 s.
bool waitFor(const std::function<bool()>& done) {
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&late] { late = true; });
    limit.start(60000);
    while (!done() && !late) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Queues the presses and releases of `text`'s keys at once, as the window system hands over keys
// typed faster than they are handled.
void queueKeys(QWindow* window, const QString& text) {
    for (const QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - u'a') : c.unicode();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, key, Qt::NoModifier, QString(c));
    }
}

// The child's part: from the top of main() to the window mapped and to the first answer painted
// (the user types `lyej` as soon as the window shows; with a cache file); then bursts of
// `lanyaerji` and single keystrokes, each timed from the keys queued to the list painted.
int runPage(const QString& path, Clock::time_point began, int reps) {
    db::Database db;
    if (!db.OpenDatabase(path)) return 1;
    db::GeneralSettings settings(db);
    QWidget window;
    window.resize(900, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* page = new finder::FinderPage(db, path, settings, &window);
    layout->addWidget(page);
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("编辑框模糊查找"));
    auto* list = window.findChild<QTableView*>(QStringLiteral("超级列表框查找"));
    if (!box || !list) return 1;
    PaintWatch watch(list);
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, &watch,
                     [&watch] { watch.countAnswer(); });
    const double builtMs = msSince(began);
    double readyMs = 0;
    QObject::connect(&page->search(), &search::CatalogueSearch::indexLoaded, &window,
                     [&readyMs, began] {
                         if (readyMs == 0) readyMs = msSince(began);
                     });
    page->LoadState();
    window.show();
    window.activateWindow();
    box->setFocus();
    if (!waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return 1;
    const double mappedMs = msSince(began);
    watch.arm();
    box->setText(QStringLiteral("lyej"));
    if (!waitFor([&] { return watch.painted(); })) return 1;
    const double paintedMs =
        std::chrono::duration<double, std::milli>(watch.paintedAt() - began).count();
    const bool fromCache = page->search().copyFromCache();
    waitUntilHeldByKey(page->search());
    settle(300);
    if (reps == 0) {
        std::printf("PAGE %.1f %.1f %d %.1f %.1f\n", mappedMs, paintedMs, fromCache ? 1 : 0,
                    builtMs, readyMs);
        std::fflush(stdout);
        return 0;
    }

    // A burst: the nine keys of `lanyaerji` queued at once into an empty box.
    std::vector<double> burst;
    int burstAnswers = 0;
    for (int i = 0; i < reps; ++i) {
        box->clear();
        settle(50);
        watch.arm();
        const auto start = Clock::now();
        queueKeys(window.windowHandle(), QStringLiteral("lanyaerji"));
        if (!waitFor([&] { return watch.painted() && box->text() == u"lanyaerji"; })) return 1;
        // The paint of the final answer: wait until no answer is left to come.
        settle(0);
        burst.push_back(
            std::chrono::duration<double, std::milli>(watch.paintedAt() - start).count());
        burstAnswers = std::max(burstAnswers, watch.answers());
    }

    // One key at a time, each after the last one's answer was painted: 120 keystrokes over
    // words typed as users type them.
    const QString words[] = {QStringLiteral("lanyaerji"), QStringLiteral("shoujike"),
                             QStringLiteral("xm"),        QStringLiteral("chongdianbao"),
                             QStringLiteral("lyej"),      QStringLiteral("ugreen"),
                             QStringLiteral("sj"),        QStringLiteral("yundongxie")};
    std::vector<double> keys;
    for (int w = 0; keys.size() < 120; ++w) {
        box->clear();
        settle(50);
        for (const QChar c : words[w % std::size(words)]) {
            if (keys.size() >= 120) break;
            watch.arm();
            const auto start = Clock::now();
            queueKeys(window.windowHandle(), QString(c));
            if (!waitFor([&] { return watch.painted(); })) return 1;
            keys.push_back(
                std::chrono::duration<double, std::milli>(watch.paintedAt() - start).count());
            settle(20);  // a pause between keys, as a quick typist leaves
        }
    }
    std::sort(keys.begin(), keys.end());
    const auto over = std::count_if(keys.begin(), keys.end(), [](double v) { return v > 16.0; });
    Figures b;
    for (const double v : burst) b.add(v);
    std::printf("PAGE %.1f %.1f %d %.2f %.2f %.2f %d %.2f %.2f %d %d\n", mappedMs, paintedMs,
                fromCache ? 1 : 0, b.median(), b.lo(), b.hi(), burstAnswers, keys[keys.size() / 2],
                keys[static_cast<std::size_t>(0.95 * double(keys.size()))], int(over),
                int(keys.size()));
    std::fflush(stdout);
    return 0;
}

// A start in a process of its own, as a user's start is: nothing a run before left in memory
// (tables built on first use, warm allocator) counts.
bool startInChild(const QString& path, Figures& f, bool expectCache) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), path});
    if (!child.waitForFinished(180000)) return false;
    const QByteArray out = child.readAllStandardOutput();
    double ms = 0;
    int fromCopy = 0;
    int fromCache = 0;
    if (std::sscanf(out.constData() + std::max<qsizetype>(0, out.indexOf("START")),
                    "START %lf %d %d", &ms, &fromCopy, &fromCache) != 3)
        return false;
    f.add(ms);
    f.fromCopy = f.fromCopy && fromCopy == 1 && (fromCache == 1) == expectCache;
    return true;
}

struct PageTyping {
    double burstMs = 0;
    double burstLo = 0;
    double burstHi = 0;
    int burstAnswers = 0;
    double keyP50 = 0;
    double keyP95 = 0;
    int keysOver = 0;
    int keys = 0;
};

// The page in a process of its own (a start, then `reps` bursts and the keystrokes); its output.
QByteArray pageInChild(const QString& path, int reps) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--page"), path, QString::number(reps)});
    if (!child.waitForFinished(300000)) return {};
    return child.readAllStandardOutput();
}

}  // namespace

int main(int argc, char** argv) {
    const auto began = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--start")
        return runStart(QString::fromLocal8Bit(argv[2]), began);
    const int rows = envInt("LANZHOU_BENCH_ROWS", 1000000);
    const int reps = envInt("LANZHOU_BENCH_REPS", 7);
    if (argc == 4 && std::string(argv[1]) == "--page")
        return runPage(QString::fromLocal8Bit(argv[2]), began, std::atoi(argv[3]));
    if (argc == 3 && std::string(argv[1]) == "--memory")
        return runMemory(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && std::string(argv[1]) == "--names") {
        const shopbench::NameStats names = shopbench::nameStats();
        std::printf("names %d-%d characters, mean %.1f, %.0f%% hanzi\n", names.minChars,
                    names.maxChars, names.meanChars, 100 * names.hanziShare);
        return 0;
    }

    QTemporaryDir temp;
    const QString kept = qEnvironmentVariable("LANZHOU_BENCH_DIR");
    const QString dir = kept.isEmpty() ? temp.path() : kept;
    const QString pristine = QDir(dir).filePath(QStringLiteral("moments-%1.db").arg(rows));
    if (!QFileInfo::exists(pristine)) {
        const auto start = Clock::now();
        if (!shopbench::writeCatalogue(pristine, rows)) qFatal("could not write the catalogue");
        std::fprintf(stderr, "catalogue of %d rows written in %.0f ms\n", rows, msSince(start));
    }
    // Every run starts from the same file; the run's changes go into a copy.
    const QString path = QDir(temp.path()).filePath(QStringLiteral("work.db"));
    QFile::remove(path);
    if (!QFile::copy(pristine, path)) qFatal("could not copy the catalogue");
    int cpus = static_cast<int>(std::thread::hardware_concurrency());
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
#endif
    std::fprintf(stderr, "%d products, %d repetitions, %d cores\n", rows, reps, cpus);

    // The real program beside this benchmark (or LANZHOU_BENCH_PROGRAM), through 5 rebuilds.
    const QString program =
        qEnvironmentVariableIsSet("LANZHOU_BENCH_PROGRAM")
            ? qEnvironmentVariable("LANZHOU_BENCH_PROGRAM")
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lanzhou"));
    constexpr int kProgramRebuilds = 5;
    if (qEnvironmentVariableIsSet("LANZHOU_BENCH_PROGRAM_ONLY")) {
        printProgramMemory(programMemory(program, pristine, kProgramRebuilds));
        return 0;
    }

    // ---- The finder page: its first answer after a start with a cache file, bursts of keys,
    // single keystrokes ----
    removeCache(path);
    // The first start builds the copy and writes the cache file the others read.
    if (!pageInChild(path, 0).contains("PAGE")) qFatal("a start of the page failed");
    Figures pageBuilt;
    Figures copyReady;
    Figures mapped;
    Figures firstPainted;
    bool pageFromCache = true;
    for (int i = 0; i < reps; ++i) {
        const QByteArray out = pageInChild(path, 0);
        double m = 0;
        double p = 0;
        int cached = 0;
        double b = 0;
        double r = 0;
        if (std::sscanf(out.constData() + std::max<qsizetype>(0, out.indexOf("PAGE")),
                        "PAGE %lf %lf %d %lf %lf", &m, &p, &cached, &b, &r) != 5)
            qFatal("a start of the page failed");
        pageBuilt.add(b);
        copyReady.add(r);
        mapped.add(m);
        firstPainted.add(p);
        pageFromCache = pageFromCache && cached == 1;
    }
    PageTyping typing;
    {
        const QByteArray out = pageInChild(path, reps);
        if (std::sscanf(out.constData() + std::max<qsizetype>(0, out.indexOf("PAGE")),
                        "PAGE %*f %*f %*d %lf %lf %lf %d %lf %lf %d %d", &typing.burstMs,
                        &typing.burstLo, &typing.burstHi, &typing.burstAnswers, &typing.keyP50,
                        &typing.keyP95, &typing.keysOver, &typing.keys) != 8)
            qFatal("the typing child failed");
    }
    const auto printPage = [&] {
        std::printf(
            "start with a cache file to the first answer painted: %.1f ms [%.1f-%.1f] "
            "(page made at %.1f ms, window mapped at %.1f ms, copy ready at %.1f ms; target 80 "
            "%s; from the cache %s)\n",
            firstPainted.median(), firstPainted.lo(), firstPainted.hi(), pageBuilt.median(),
            mapped.median(), copyReady.median(), firstPainted.median() <= 80 ? "met" : "NOT met",
            pageFromCache ? "yes" : "NO");
        std::printf(
            "typing lanyaerji in one burst (9 keys queued at once) to its answer painted: %.1f ms "
            "[%.1f-%.1f], %d answer(s)\n",
            typing.burstMs, typing.burstLo, typing.burstHi, typing.burstAnswers);
        std::printf("keystroke to paint: p50 %.1f ms, p95 %.1f ms, %d of %d over 16 ms\n",
                    typing.keyP50, typing.keyP95, typing.keysOver, typing.keys);
    };
    if (qEnvironmentVariableIsSet("LANZHOU_BENCH_PAGE_ONLY")) {
        printPage();
        return 0;
    }

    // ---- Start to a search answered from the copy ----
    Figures coldStart;
    Figures cachedStart;
    for (const bool withCache : {false, true}) {
        for (int i = 0; i < reps; ++i) {
            if (!withCache) removeCache(path);
            if (!startInChild(path, withCache ? cachedStart : coldStart, withCache))
                qFatal("a start failed");
        }
    }
    if (qEnvironmentVariableIsSet("LANZHOU_BENCH_START_ONLY")) {
        std::printf(
            "start with a cache file: %.1f ms [%.1f-%.1f]; without one: %.1f ms "
            "[%.1f-%.1f]; from copy %s\n",
            cachedStart.median(), cachedStart.lo(), cachedStart.hi(), coldStart.median(),
            coldStart.lo(), coldStart.hi(),
            cachedStart.fromCopy && coldStart.fromCopy ? "yes" : "no");
        return 0;
    }

    // ---- First search after a change, and opening the batch-edit window after one ----
    db::Database db;
    if (!db.OpenDatabase(path)) qFatal("cannot open");
    search::CatalogueSearch search(path, db);
    search.startLoading();
    if (!waitUntilReady(search)) qFatal("the copy never came");
    OtherWriter writer(path);
    Figures afterOne[std::size(kQueries)];
    Figures afterPage[std::size(kQueries)];
    Figures gridOpen;
    const auto settleCopy = [&] {
        // Whatever the copy does after a change (rebuild or fold) is over before the next one.
        waitUntilReady(search);
        settle(1500);
        waitUntilReady(search);
    };
    for (int i = 0; i < reps; ++i) {
        for (std::size_t q = 0; q < std::size(kQueries); ++q) {
            const QString text = QString::fromUtf8(kQueries[q]);
            for (const bool page : {false, true}) {
                settleCopy();
                if (page)
                    writer.importPage();
                else
                    writer.renameOne();
                const auto start = Clock::now();
                const search::SearchResult found = search.RunSearch(text);
                const double ms = msSince(start);
                Figures& f = page ? afterPage[q] : afterOne[q];
                f.add(ms);
                f.fromCopy = f.fromCopy && found.fromSnapshot();
                if (i == 0 || i == reps - 1)
                    f.same = f.same && sameIds(found, search::searchWithSqlAndReadings(db, text));
            }
        }
        settleCopy();
        writer.renameOne();
        const auto start = Clock::now();
        {
            finder::ProductEditor editor(path, &search);
            editor.show();
            const QPixmap painted = editor.grab();
            gridOpen.add(msSince(start));
            gridOpen.fromCopy = gridOpen.fromCopy && editor.gridModel()->filledFromSnapshot();
            if (i == 0 || i == reps - 1)
                gridOpen.same =
                    gridOpen.same && sameGrid(*editor.gridModel(), search::allProductsByName(db));
        }
    }

    // ---- Memory, in a process of its own ----
    double copyMiB = 0;
    {
        std::atomic<bool> never{false};
        const auto snapshot = search::CatalogueSnapshot::load(
            db::openConnection(path, SQLITE_OPEN_READONLY).get(), never);
        if (snapshot) copyMiB = static_cast<double>(snapshot->memoryBytes()) / 1048576.0;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    removeCache(path);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), path});
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    double mem[7] = {};
    std::sscanf(out.constData() + std::max<qsizetype>(0, out.indexOf("MEMORY")),
                "MEMORY %lf %lf %lf %lf %lf %lf %lf", &mem[0], &mem[1], &mem[2], &mem[3], &mem[4],
                &mem[5], &mem[6]);

    const ProgramMemory programFigures = programMemory(program, pristine, kProgramRebuilds);

    // ---- Summary ----
    // The names of the file measured, which need not be this generator's (LANZHOU_BENCH_DIR).
    const shopbench::NameStats names = shopbench::fileNameStats(pristine);
    std::printf(
        "\n%d products (names %d-%d characters, mean %.1f, %.0f%% hanzi), %d cores, "
        "medians over %d repetitions [range]\n",
        rows, names.minChars, names.maxChars, names.meanChars, 100 * names.hanziShare, cpus, reps);
    const auto line = [](const char* what, const Figures& f, double target) {
        if (f.ms.empty()) {
            std::printf("%-52s %10s\n", what, "-");
            return;
        }
        std::printf("%-52s %9.1f ms [%.1f-%.1f]  target %5.0f %s  from copy %s  rows equal %s\n",
                    what, f.median(), f.lo(), f.hi(), target,
                    f.median() <= target ? "met" : "NOT met", f.fromCopy ? "yes" : "no",
                    f.same ? "yes" : "NO");
    };
    for (std::size_t q = 0; q < std::size(kQueries); ++q) {
        const std::string label =
            std::string("first search after a one-row change, ") + kQueries[q];
        line(label.c_str(), afterOne[q], 15);
    }
    for (std::size_t q = 0; q < std::size(kQueries); ++q) {
        const std::string label =
            std::string("first search after a 40-item import, ") + kQueries[q];
        line(label.c_str(), afterPage[q], 15);
    }
    line("opening the batch-edit window after a change", gridOpen, 50);
    printPage();
    line("start to a search from the copy, with a cache file", cachedStart, 300);
    line("start to a search from the copy, without one", coldStart, 700);
    const double idle = mem[2] - mem[0];
    std::printf(
        "memory: the copy %.1f MiB; process before %.1f MiB; idle after the first build "
        "%.1f MiB (%.1f above the start; target <= %.1f); peak during it %.1f MiB (%.2f x "
        "idle, target <= 1.5); peak during 20 rebuilds %.1f MiB (%.2f x idle); idle after "
        "them %.1f MiB (%+.1f%%, highest %.1f)\n",
        copyMiB, mem[0], mem[2], idle, 1.2 * copyMiB + 60, mem[1], mem[1] / mem[2], mem[3],
        mem[3] / mem[2], mem[4], 100 * (mem[4] - mem[2]) / mem[2], mem[5]);
    std::printf("memory: idle before the copy's file was read through %.1f MiB\n", mem[6]);
    printProgramMemory(programFigures);
    return 0;
}
