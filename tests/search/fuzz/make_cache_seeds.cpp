// Writes the fuzz target's seeds into the folder it is given (emptied first): the cache files of
// a few small catalogues, as the program writes them. Made anew for every run, so that they are
// always of this build's format and nothing binary is kept in the sources.
// Usage: make_cache_seeds <folder>
#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdio>
#include <vector>

#include "CacheFuzzing.h"
#include "db/Sqlite.h"
#include "search/SearchSnapshot.h"
#include "search/SnapshotCache.h"

namespace {

// Name, key, link; a null QVariant is NULL, a QByteArray a BLOB.
using Row = std::vector<QVariant>;

bool bind(sqlite3_stmt* stmt, int at, const QVariant& value) {
    if (value.isNull()) return sqlite3_bind_null(stmt, at) == SQLITE_OK;
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(stmt, at, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    const QByteArray text = value.toString().toUtf8();
    return sqlite3_bind_text(stmt, at, text.constData(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool writeSeed(const QString& path, const std::vector<Row>& rows) {
    const db::Connection handle =
        db::openConnection(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE);
    if (!handle || sqlite3_exec(handle.get(),
                                "create table 找链接 (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " 商品名称 TEXT, 拼音 TEXT, 商品网址 TEXT)",
                                nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const db::Statement insert =
        db::prepare(handle.get(), "insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)");
    if (!insert) return false;
    for (const Row& row : rows) {
        for (int i = 0; i < 3; ++i)
            if (!bind(insert.get(), i + 1, row[static_cast<std::size_t>(i)])) return false;
        if (sqlite3_step(insert.get()) != SQLITE_DONE) return false;
        sqlite3_reset(insert.get());
    }
    const std::atomic<bool> never{false};
    const auto snapshot = search::CatalogueSnapshot::load(handle.get(), never);
    return snapshot && search::writeSnapshotCache(path, *snapshot, {cachefuzz::owner(), 0}, never,
                                                  [] { return true; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cache_seeds <folder>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.removeRecursively() || !QDir().mkpath(dir.path())) return 1;
    const QVariant none;
    std::vector<Row> plain = {
        {QStringLiteral("蓝牙耳机"), QStringLiteral("lyej"), QStringLiteral("http://t/1")},
        {QStringLiteral("手机壳"), QStringLiteral("sjk"), QStringLiteral("http://t/2")},
        {QStringLiteral("3M网卡"), QStringLiteral("3mwk"), QStringLiteral("http://t/3")},
    };
    // What hand-made rows hold: no key, no name, a NUL inside, a BLOB, ü, characters outside the
    // reading table and outside the BMP, a long name, both cases.
    std::vector<Row> odd = {
        {QStringLiteral("手填"), none, QStringLiteral("http://a/1")},
        {none, none, none},
        {QString(), QString(), QString()},
        {QString(QStringLiteral("网卡") + QChar(0) + QStringLiteral("xyz")), QStringLiteral("wk"),
         QStringLiteral("http://a/2")},
        {QStringLiteral("无线蓝牙").toUtf8(), QStringLiteral("wxly"), QStringLiteral("http://a/3")},
        {QStringLiteral("绿色 UGREEN 数据线"), QStringLiteral("lsUGREENsjx"),
         QStringLiteral("http://a/4")},
        {QStringLiteral("Café 😀 ü 银行卡套"), QStringLiteral("café😀yhkt"),
         QStringLiteral("http://a/5")},
        {QStringLiteral("无线网卡").repeated(40), QStringLiteral("wxwk").repeated(40),
         QStringLiteral("http://a/6")},
    };
    std::vector<Row> many;
    const char16_t* const words[] = {u"网卡", u"无线", u"蓝牙", u"耳机", u"充电宝", u"数据线"};
    for (int i = 0; i < 80; ++i)
        many.push_back({QString(QString::fromUtf16(words[i % 6]) +
                                QString::fromUtf16(words[(i / 6) % 6]) + QString::number(i)),
                        QStringLiteral("k%1").arg(i % 7), QStringLiteral("http://m/%1").arg(i)});
    const std::vector<Row> seeds[] = {{}, plain, odd, many};
    int k = 0;
    for (const std::vector<Row>& rows : seeds)
        if (!writeSeed(dir.filePath(QStringLiteral("seed-%1").arg(++k)), rows)) {
            std::fprintf(stderr, "could not write seed %d\n", k);
            return 1;
        }
    return 0;
}
