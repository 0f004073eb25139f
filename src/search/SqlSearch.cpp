// The search through SQLite: until the copy is there, for texts with LIKE's wildcards, and as
// the rule the copy's answers are checked against.
#include <sqlite3.h>

#include <QByteArray>
#include <optional>
#include <string>
#include <string_view>

#include "db/Database.h"
#include "db/Sqlite.h"
#include "search/CatalogueSearch.h"
#include "search/NaturalOrder.h"
#include "search/ReadingScan.h"

namespace search {

namespace {

using db::prepare;
using db::Statement;

// NULL reads as the empty text, like every text column the program reads.
QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

struct ColumnIndex {
    int id = -1, name = -1, key = -1, link = -1;
};

ProductRow readRow(sqlite3_stmt* stmt, ColumnIndex c) {
    auto text = [stmt](int column) { return column < 0 ? QString() : columnText(stmt, column); };
    ProductRow row;
    row.id = c.id < 0 ? 0 : sqlite3_column_int64(stmt, c.id);
    row.name = text(c.name);
    row.key = text(c.key);
    row.link = text(c.link);
    return row;
}

std::vector<ProductRow> readRows(sqlite3_stmt* stmt, ColumnIndex c) {
    std::vector<ProductRow> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back(readRow(stmt, c));
    // A failing step ends the walk: what was read so far is what the list shows.
    return rows;
}

bool bindPattern(sqlite3_stmt* stmt, int count, const QString& text, QByteArray& pattern) {
    pattern = '%' + text.toUtf8() + '%';
    for (int i = 1; i <= count; ++i)
        if (sqlite3_bind_text(stmt, i, pattern.constData(), static_cast<int>(pattern.size()),
                              SQLITE_STATIC) != SQLITE_OK)
            return false;
    return true;
}

}  // namespace

std::vector<ProductRow> searchWithSql(db::Database& db, const QString& text) {
    Statement stmt = prepare(db.handle(),
                             "select ID, 商品名称, 拼音, 商品网址 from 找链接"
                             " where 拼音 like ? or 商品名称 like ? order by 拼音 asc, ID asc");
    QByteArray pattern;
    if (!stmt || !bindPattern(stmt.get(), 2, text, pattern)) return {};
    return readRows(stmt.get(), {0, 1, 2, 3});
}

std::vector<ProductRow> searchWithSqlAndReadings(db::Database& db, const QString& text) {
    const ReadingNeedle readings(text);
    if (!readings.canMatch()) return searchWithSql(db, text);
    // One walk in the finder's order gives both: the rows of searchWithSql's condition, flagged,
    // and the others, whose names are read here.
    Statement stmt = prepare(db.handle(),
                             "select ID, 商品名称, 拼音, 商品网址,"
                             " (拼音 like ?1 or 商品名称 like ?1) is 1 from 找链接"
                             " order by 拼音 asc, ID asc");
    QByteArray pattern;
    if (!stmt || !bindPattern(stmt.get(), 1, text, pattern)) return {};
    std::vector<ProductRow> rows;
    std::vector<ProductRow> natural;  // the rows read naturally, then those read otherwise
    std::vector<ProductRow> other;
    sqlite3_stmt* st = stmt.get();
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_int(st, 4)) {
            rows.push_back(readRow(st, {0, 1, 2, 3}));
            continue;
        }
        const auto* name = static_cast<const unsigned char*>(sqlite3_column_text(st, 1));
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(st, 1));
        switch (readings.tierOfName(name, bytes)) {
            case text::ReadingTier::Natural:
                natural.push_back(readRow(st, {0, 1, 2, 3}));
                break;
            case text::ReadingTier::OtherReadings:
                other.push_back(readRow(st, {0, 1, 2, 3}));
                break;
            case text::ReadingTier::None:
                break;
        }
    }
    for (auto* tier : {&natural, &other})
        rows.insert(rows.end(), std::make_move_iterator(tier->begin()),
                    std::make_move_iterator(tier->end()));
    return rows;
}

std::vector<ProductRow> allProductsByName(db::Database& db) {
    Statement stmt = prepare(db.handle(), "select * from 找链接 order by 商品名称 asc, ID asc");
    if (!stmt) return {};
    ColumnIndex c;
    for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
        const QString column = QString::fromUtf8(sqlite3_column_name(stmt.get(), i));
        if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            c.id = i;
        else if (column == u"商品名称")
            c.name = i;
        else if (column == u"拼音")
            c.key = i;
        else if (column == u"商品网址")
            c.link = i;
    }
    // SQLite gives BINARY order; the natural order is made from the names' bytes as stored, as
    // the in-memory copy makes it. Only text names with a digit can change places (NULL, BLOB
    // and names without digits keep theirs), so only theirs are kept for it.
    std::vector<ProductRow> rows;
    std::string names;  // those names, one after another
    struct Span {
        std::size_t from = 0, length = 0;
        bool kept = false;
    };
    std::vector<Span> spans;
    sqlite3_stmt* st = stmt.get();
    while (sqlite3_step(st) == SQLITE_ROW) {
        Span span;
        if (c.name >= 0 && sqlite3_column_type(st, c.name) == SQLITE_TEXT) {
            const std::string_view text(
                reinterpret_cast<const char*>(sqlite3_column_text(st, c.name)),
                static_cast<std::size_t>(sqlite3_column_bytes(st, c.name)));
            if (TextBeforeDigits(text)) {
                span = {names.size(), text.size(), true};
                names += text;
            }
        }
        rows.push_back(readRow(st, c));
        spans.push_back(span);
    }
    std::vector<uint32_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    OrderNaturally(order, [&](uint32_t i) -> std::optional<std::string_view> {
        if (!spans[i].kept) return std::nullopt;
        return std::string_view(names).substr(spans[i].from, spans[i].length);
    });
    std::vector<ProductRow> ordered;
    ordered.reserve(rows.size());
    for (const uint32_t i : order) ordered.push_back(std::move(rows[i]));
    return ordered;
}

std::vector<ProductRow> allProductsByKey(db::Database& db) {
    Statement stmt = prepare(
        db.handle(), "select ID, 商品名称, 拼音, 商品网址 from 找链接 order by 拼音 asc, ID asc");
    if (!stmt) return {};
    return readRows(stmt.get(), {0, 1, 2, 3});
}

}  // namespace search
