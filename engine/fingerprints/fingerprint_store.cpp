/*
 * Keeps what scans worked out about single files, videos and pairs of pictures in one SQLite file,
 * so that a later scan can reuse it. Opening creates or upgrades the tables and sets up two
 * connections: saves go through the writer, each batch in one transaction, and lookups go through
 * the reader under a mutex. A row is used only when its method is the current one and its checksum
 * fits its contents. The first failure turns off writing, and reading too if a read failed or the
 * file is damaged, and leaves one notice for the caller. Closing prunes old rows at most once a
 * day, releases statements before connections, and moves a damaged file away last.
 */
#include "fingerprints/fingerprint_store.h"

#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

namespace pairwick {

namespace {

// The layout of the store's tables, as PRAGMA user_version records it. 2 added each record's method,
// 3 the table of video prints, 4 a picture's format, camera and detail print and a media file's full
// digest, 5 the table of close looks and the fingerprints' table with rowids.
constexpr int SCHEMA_VERSION = 6;
// Another scan holds the write lock for one batch, a few milliseconds; a lock held longer belongs to
// something that is not a scan, and the scan goes on without the store rather than wait for it.
constexpr int BUSY_TIMEOUT_MS = 2000;
// The store counts time in whole days since the epoch, so a row's age is a plain subtraction of
// two day numbers.
constexpr std::int64_t SECONDS_PER_DAY = 86400;

// Paths are bytes, not always UTF-8, so they are kept as blobs. A record with its detail print is over a
// kilobyte, more than a row of a table without rowids keeps in its page: each would take an overflow
// page of its own, four times its size. In a table with rowids it stays in its page.
constexpr const char* FINGERPRINTS_TABLE = R"sql(
CREATE TABLE fingerprints (
    path BLOB UNIQUE NOT NULL,
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    size INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL,
    ctime_ns INTEGER NOT NULL,
    media INTEGER NOT NULL,
    pixels INTEGER NOT NULL,
    first INTEGER NOT NULL,
    second INTEGER NOT NULL,
    seen_day INTEGER NOT NULL,
    checksum INTEGER NOT NULL,
    method INTEGER NOT NULL DEFAULT 0,
    format INTEGER NOT NULL DEFAULT 0,
    camera INTEGER NOT NULL DEFAULT 0,
    detail BLOB,
    full_digest BLOB,
    content_digest BLOB
);
CREATE INDEX fingerprints_by_seen_day ON fingerprints (seen_day);
)sql";
// Made only for a brand-new store and never dropped by an upgrade, so the day of the last pruning
// survives a change of layout.
constexpr const char* STATE_TABLE =
    "CREATE TABLE store_state (name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;";
// The records of a store of an older layout were made by older methods and are never reused: the
// table is made anew in the current layout.
constexpr const char* DROP_FINGERPRINTS = "DROP TABLE fingerprints;";
// Layout 6 adds each file's content digest; the records of layout 5 stand, without one.
constexpr const char* ADD_CONTENT_DIGEST = "ALTER TABLE fingerprints ADD COLUMN content_digest BLOB;";

// The re-encoded-video search's prints, beside the digests: `frames` holds the six hashes, 8 bytes
// each, then each of the five motion prints' 32 bytes of cells and its energy byte, in the machine's
// byte order (the store is the user's own cache, never carried to another machine).
constexpr const char* VIDEO_SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS video_prints (
    path BLOB PRIMARY KEY NOT NULL,
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    size INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL,
    ctime_ns INTEGER NOT NULL,
    method INTEGER NOT NULL,
    duration REAL NOT NULL,
    aspect REAL NOT NULL,
    pixels INTEGER NOT NULL,
    valid INTEGER NOT NULL,
    frames BLOB NOT NULL,
    seen_day INTEGER NOT NULL,
    checksum INTEGER NOT NULL
) WITHOUT ROWID;
)sql";

// What the close look found of two pictures, as both files were when it looked: `identities` holds
// both files' device, inode, size and times, 8 bytes each, native order. `first` sorts before `second`.
constexpr const char* CLOSE_LOOK_SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS close_looks (
    first BLOB NOT NULL,
    second BLOB NOT NULL,
    identities BLOB NOT NULL,
    method INTEGER NOT NULL,
    copies INTEGER NOT NULL,
    seen_day INTEGER NOT NULL,
    checksum INTEGER NOT NULL,
    PRIMARY KEY (first, second)
) WITHOUT ROWID;
)sql";

// The method is written into the SQL text instead of being bound, so the 17 parameters are the
// record's own fields. Because path is unique, a new record replaces the old row for that path,
// whatever method made it. The static string is built once and shared by later calls.
const std::string& upsert_sql() {
    static const std::string sql =
        "INSERT OR REPLACE INTO fingerprints (path, device, inode, size, mtime_ns, ctime_ns, media, pixels, "
        "first, second, seen_day, checksum, format, camera, detail, full_digest, content_digest, method) VALUES "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, " +
        std::to_string(FINGERPRINT_METHOD) + ")";
    return sql;
}
// The test on seen_day leaves a row already marked today unwritten, so seeing a file twice in a
// day costs one write. The checksum leaves the day out, which is why this update need not compute
// it again.
constexpr const char* TOUCH_SQL = "UPDATE fingerprints SET seen_day = ?1 WHERE path = ?2 AND seen_day < ?1";

struct ConnectionCloser {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Connections are opened with extended result codes, which keep the primary code in the low 8
// bits. SQLITE_CORRUPT_INDEX, for example, is 779, and 779 & 255 is 11, SQLITE_CORRUPT. Comparing
// the whole code would miss such variants. Busy, full or permission errors are not damage and must
// not cause the file to be set aside.
bool is_damage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Always has STORE_LOOKUP_BATCH placeholders, so one prepared statement serves batches of any
// smaller size. Places left unbound are NULL, and a NULL in an IN list matches no path. Rows made
// by another method are filtered out here and stay in the table until they are replaced or pruned.
// The column order is the one read_row and store_lookup count on, with the key at 0 and the
// checksum at 11.
std::string lookup_sql() {
    std::string sql =
        "SELECT path, device, inode, size, mtime_ns, ctime_ns, media, pixels, first, second, seen_day, checksum, "
        "format, camera, detail, full_digest, content_digest FROM fingerprints WHERE method = " +
        std::to_string(FINGERPRINT_METHOD) + " AND path IN (";
    for (std::size_t i = 0; i < STORE_LOOKUP_BATCH; ++i) {
        sql += i == 0 ? "?" : ", ?";
    }
    return sql + ")";
}

// The first 8 bytes of the MD5 of a record's key and its fields.
std::int64_t key_and_fields_checksum(std::string_view key, const void* fields, std::size_t size) {
    GChecksum* md5 = g_checksum_new(G_CHECKSUM_MD5);
    g_checksum_update(md5, reinterpret_cast<const guchar*>(key.data()), static_cast<gssize>(key.size()));
    g_checksum_update(md5, static_cast<const guchar*>(fields), static_cast<gssize>(size));
    // Only 8 of the 16 digest bytes are kept, copied in the machine's byte order, so that the sum
    // fits an SQLite integer. This is a test for accidental damage, and a mismatch merely costs a
    // fresh reading of the file.
    std::array<guint8, 16> digest{};
    gsize length = digest.size();
    g_checksum_get_digest(md5, digest.data(), &length);
    g_checksum_free(md5);
    std::int64_t checksum = 0;
    std::memcpy(&checksum, digest.data(), sizeof checksum);
    return checksum;
}

// MD5 of the key and every field but the day seen: a record whose bytes were damaged in a way SQLite
// cannot notice fails it and is read again from its file.
std::int64_t record_checksum(std::string_view key, const StoredPrint& stored) {
    // Every number is widened to 8 bytes, so the array has no padding whose stray contents could
    // change the sum. Nine fields give 72 bytes; format and camera then add one byte each, for 74
    // before the optional parts.
    const std::array<std::uint64_t, 9> fields{stored.identity.device,
                                              stored.identity.inode,
                                              std::bit_cast<std::uint64_t>(stored.identity.size),
                                              std::bit_cast<std::uint64_t>(stored.identity.mtime_ns),
                                              std::bit_cast<std::uint64_t>(stored.identity.ctime_ns),
                                              stored.print.media ? 1U : 0U,
                                              std::bit_cast<std::uint64_t>(stored.pixels),
                                              stored.print.first,
                                              stored.print.second};
    std::string bytes(reinterpret_cast<const char*>(fields.data()), sizeof fields);
    bytes += static_cast<char>(stored.format);
    bytes += stored.camera ? '\1' : '\0';
    if (stored.detail) {
        bytes.append(reinterpret_cast<const char*>(&*stored.detail), sizeof *stored.detail);
    }
    if (stored.full_digest) {
        bytes.append(reinterpret_cast<const char*>(stored.full_digest->data()), stored.full_digest->size());
    }
    // A missing digest adds nothing at all, not even a marker. Rows from layout 5 have NULL in the
    // added column, so they give the same bytes as when they were written and still pass. Hashing
    // a "none" marker here would invalidate all of them.
    if (stored.content_digest) {
        bytes += 'c';  // never read as the end of a full digest
        bytes.append(reinterpret_cast<const char*>(stored.content_digest->data()), stored.content_digest->size());
    }
    return key_and_fields_checksum(key, bytes.data(), bytes.size());
}

// Runs several statements in one string and stops at the first that fails. A BEGIN that already
// succeeded therefore stays open after a failure, and the caller has to roll it back.
int execute(sqlite3* connection, const char* sql) {
    return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
}

// On failure the returned statement is null and `code` says why, so callers test `code` before
// they bind or step. The persistent flag tells SQLite that the statement will be kept for long
// use.
Statement prepare(sqlite3* connection, const std::string& sql, int& code) {
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v3(connection, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    return Statement(statement);
}

// One integer from a statement that gives one row; `code` tells how it went.
std::int64_t query_integer(sqlite3* connection, const char* sql, int& code) {
    Statement statement = prepare(connection, sql, code);
    if (code != SQLITE_OK) {
        return 0;
    }
    code = sqlite3_step(statement.get());
    if (code == SQLITE_ROW) {
        code = SQLITE_OK;
        return sqlite3_column_int64(statement.get(), 0);
    }
    if (code == SQLITE_DONE) {
        code = SQLITE_OK;  // no row: 0
    }
    return 0;
}

Connection open_connection(const Path& file, int& code) {
    sqlite3* connection = nullptr;
    code = sqlite3_open_v2(file.c_str(), &connection,
                           // A link in the store's place would make it write into whatever the link names, another
                           // program's database or a new file wherever a dangling link points.
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                               SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW,
                           nullptr);
    // SQLite usually hands back a connection even when opening fails, and it must be closed all
    // the same, so it gets its owner before the code is looked at. The connection has no mutex of
    // its own: two threads must not use it at the same time.
    Connection owned(connection);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(connection, BUSY_TIMEOUT_MS);
    }
    return owned;
}

// The key is not copied. The string must stay alive and unchanged until the statement has been
// stepped and reset, or bound anew.
void bind_key(sqlite3_stmt* statement, int position, const std::string& key) {
    sqlite3_bind_blob(statement, position, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

// The damaged file goes out of the way with its journal, so that a new store starts clean: a new
// database beside an old write-ahead log would replay the old log into itself.
bool set_aside(const Path& file) {
    if (std::rename(file.c_str(), (file + ".damaged").c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    std::remove((file + "-wal").c_str());
    std::remove((file + "-shm").c_str());
    return true;
}

void create_private_folder(const Path& file) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code ignored;
    // create_directories returns true only if it made a folder, so a folder that was there before
    // keeps the permissions its user gave it. Errors are dropped on purpose: if the folder cannot
    // be made, opening the database in it fails next and that failure is reported.
    if (!folder.empty() && std::filesystem::create_directories(folder, ignored)) {
        // Paths tell what a user keeps; the folder is the user's alone.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    }
}

// Either `store` is set and `failure` is empty, or the reverse. `code` can be SQLITE_OK beside a
// failure, as for a store with a newer layout, so success is judged by `store` and never by
// `code`.
struct OpenAttempt {
    FingerprintStoreHandle store;
    int code = SQLITE_OK;
    std::string failure;  // empty when opened
};

}  // namespace

// State of one open store. The connections are declared before the statements prepared on them, so
// even plain destruction, which runs in reverse order, finalizes the statements first. `today` is
// fixed at opening, so a scan that runs past midnight marks all its rows with one day.
struct FingerprintStore {
    Path file;
    StoreClock clock = system_clock_ns;
    std::int64_t today = 0;
    Connection writer;
    Connection reader;
    Statement upsert;
    Statement touch;
    Statement lookup;
    // Guards the reader connection and its shared lookup statement, so lookups may come from
    // several threads. The writer has no such lock: saves must come from one thread at a time.
    std::mutex reader_mutex;
    // The three flags change in one direction only, from their starting value, and are atomic so
    // that a lookup on one thread sees what a failed save on another has turned off.
    std::atomic<bool> reading{true};
    std::atomic<bool> writing{true};
    std::atomic<bool> damaged{false};
    std::mutex notice_mutex;
    std::optional<std::string> notice;
    // Stays true after the notice has been taken, so a later failure does not produce a second
    // one.
    bool told = false;
};

namespace {

// Records the first trouble for the notice and turns off what it makes unsafe.
void give_up(FingerprintStore& store, const std::string& what, int code, bool reads_too) {
    if (is_damage(code)) {
        store.damaged = true;
        reads_too = true;
    }
    store.writing = false;
    if (reads_too) {
        store.reading = false;
    }
    std::lock_guard lock(store.notice_mutex);
    if (!store.told) {
        store.told = true;
        store.notice = "Fingerprint store " + store.file + ": " + what + ": " + sqlite3_errstr(code) +
                       (reads_too ? "; scanning without it." : "; new fingerprints are not kept.");
    }
}

// Creates the tables when the store is new, or brings an older layout up to date; another scan may be
// doing the same at this moment.
int ensure_schema(sqlite3* connection) {
    // Takes the write lock before reading the version, not after: another scan may have finished
    // the upgrade while this one waited. The version is therefore read again here and not passed
    // in by attempt_open, and a store that is already current falls through to an empty commit.
    int code = execute(connection, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) {
        return code;
    }
    const std::int64_t version = query_integer(connection, "PRAGMA user_version", code);
    // Each step tests the version found at the start. Version 0 creates all the tables; version 2
    // drops and remakes the fingerprints, then adds the video prints and close looks; version 4
    // does the same but keeps its video prints; version 5 only gains the new column. One
    // transaction covers the steps and the new version number, so a failure leaves the old layout
    // whole.
    if (code == SQLITE_OK && version == 0) {
        code = execute(connection, STATE_TABLE);
    } else if (code == SQLITE_OK && version < 5) {
        code = execute(connection, DROP_FINGERPRINTS);
    }
    if (code == SQLITE_OK && version < 5) {
        code = execute(connection, FINGERPRINTS_TABLE);
    }
    if (code == SQLITE_OK && version < 3) {
        code = execute(connection, VIDEO_SCHEMA);
    }
    if (code == SQLITE_OK && version < 5) {
        code = execute(connection, CLOSE_LOOK_SCHEMA);
    }
    if (code == SQLITE_OK && version == 5) {
        code = execute(connection, ADD_CONTENT_DIGEST);
    }
    if (code == SQLITE_OK && version < SCHEMA_VERSION) {
        code = execute(connection, ("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION)).c_str());
    }
    if (code == SQLITE_OK) {
        return execute(connection, "COMMIT");
    }
    execute(connection, "ROLLBACK");
    return code;
}

// Opens the writer first, because it may have to create the file and its tables; the reader's
// lookup can only be prepared once these exist.
OpenAttempt attempt_open(const Path& file, StoreClock clock) {
    OpenAttempt attempt;
    attempt.store.reset(new FingerprintStore);
    FingerprintStore& store = *attempt.store;
    store.file = file;
    store.clock = clock;
    // Whole days since the epoch, by integer division. A clock at 200,000 seconds gives day 2,
    // since 2 days are 172,800 seconds and a third would need 259,200.
    store.today = clock() / (SECONDS_PER_DAY * 1'000'000'000);
    // Resetting the handle closes the connections before the caller sees the failure, which
    // open_fingerprint_store needs before it can rename the file. With SQLITE_OK the text stands
    // alone, as SQLite has no error to describe.
    auto fail = [&](const std::string& what, int code) {
        attempt.store.reset();
        attempt.code = code;
        attempt.failure = code == SQLITE_OK ? what : what + ": " + sqlite3_errstr(code);
        return std::move(attempt);
    };
    int code = SQLITE_OK;
    store.writer = open_connection(file, code);
    if (code != SQLITE_OK) {
        return fail("cannot open it", code);
    }
    const std::int64_t version = query_integer(store.writer.get(), "PRAGMA user_version", code);
    if (code != SQLITE_OK) {
        return fail("cannot read it", code);
    }
    if (version > SCHEMA_VERSION) {
        return fail("it was made by a newer version of Pairwick", SQLITE_OK);
    }
    // Write-ahead logging lets scans read while another scan writes. Switching a new store to it takes
    // the whole file for a moment, and SQLite answers a second scan doing the same at once with "locked"
    // without waiting; it is tried again for as long as a busy store is waited for.
    const auto prepare_store = [&] {
        return (code = execute(store.writer.get(), "PRAGMA journal_mode = WAL")) == SQLITE_OK &&
               (code = execute(store.writer.get(), "PRAGMA synchronous = NORMAL")) == SQLITE_OK &&
               (version >= SCHEMA_VERSION || (code = ensure_schema(store.writer.get())) == SQLITE_OK);
    };
    constexpr int RETRY_MS = 20;
    bool prepared = prepare_store();
    // At 20 ms a turn this makes at most 100 further attempts. Only the pauses are counted, so
    // time that SQLite itself spends waiting for a lock comes on top. An error other than busy
    // ends the loop at once, since waiting would not cure it.
    for (int waited = 0; !prepared && (code & 0xff) == SQLITE_BUSY && waited < BUSY_TIMEOUT_MS;
         waited += RETRY_MS) {
        std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_MS));
        prepared = prepare_store();
    }
    if (!prepared) {
        return fail("cannot prepare it", code);
    }
    store.upsert = prepare(store.writer.get(), upsert_sql(), code);
    if (code == SQLITE_OK) {
        store.touch = prepare(store.writer.get(), TOUCH_SQL, code);
    }
    if (code == SQLITE_OK) {
        store.reader = open_connection(file, code);
    }
    if (code == SQLITE_OK) {
        store.lookup = prepare(store.reader.get(), lookup_sql(), code);
    }
    if (code != SQLITE_OK) {
        return fail("cannot prepare it", code);
    }
    return attempt;
}

void prune_once_a_day(FingerprintStore& store) {
    int code = SQLITE_OK;
    const std::int64_t pruned_day =
        query_integer(store.writer.get(), "SELECT value FROM store_state WHERE name = 'pruned_day'", code);
    // A last pruning dated today or later means there is nothing to do; later can happen when the
    // clock was set back. A failed query also ends here, since pruning is only housekeeping and is
    // no reason for a notice.
    if (code != SQLITE_OK || pruned_day >= store.today) {
        return;
    }
    // The new day is stored in the same transaction as the deletions, so the day counts as pruned
    // only if the rows really went. A row seen exactly STORE_KEEP_DAYS ago is kept; one a day
    // older is deleted.
    const std::string sql =
        "BEGIN IMMEDIATE; DELETE FROM fingerprints WHERE seen_day < " +
        std::to_string(store.today - STORE_KEEP_DAYS) + "; DELETE FROM video_prints WHERE seen_day < " +
        std::to_string(store.today - STORE_KEEP_DAYS) + "; DELETE FROM close_looks WHERE seen_day < " +
        std::to_string(store.today - STORE_KEEP_DAYS) +
        "; INSERT OR REPLACE INTO store_state (name, value) VALUES ('pruned_day', " + std::to_string(store.today) +
        "); COMMIT;";
    if (execute(store.writer.get(), sql.c_str()) != SQLITE_OK) {
        execute(store.writer.get(), "ROLLBACK");  // tried again by a later scan
    }
}

// Reads a row in the column order of lookup_sql. Columns 0 and 11, the key and the checksum, are
// left to store_lookup, which must check the sum before it uses the result. A NULL blob has length
// 0, so an absent detail print or digest comes out as an empty optional.
StoredPrint read_row(sqlite3_stmt* row) {
    StoredPrint stored;
    stored.identity.device = std::bit_cast<std::uint64_t>(sqlite3_column_int64(row, 1));
    stored.identity.inode = std::bit_cast<std::uint64_t>(sqlite3_column_int64(row, 2));
    stored.identity.size = sqlite3_column_int64(row, 3);
    stored.identity.mtime_ns = sqlite3_column_int64(row, 4);
    stored.identity.ctime_ns = sqlite3_column_int64(row, 5);
    stored.print.media = sqlite3_column_int64(row, 6) != 0;
    stored.pixels = sqlite3_column_int64(row, 7);
    stored.print.first = std::bit_cast<std::uint64_t>(sqlite3_column_int64(row, 8));
    stored.print.second = std::bit_cast<std::uint64_t>(sqlite3_column_int64(row, 9));
    stored.seen_day = sqlite3_column_int64(row, 10);
    stored.format = static_cast<std::uint8_t>(sqlite3_column_int64(row, 12));
    stored.camera = sqlite3_column_int64(row, 13) != 0;
    // A blob of any other length is no print of ours: the record then fails its checksum.
    if (sqlite3_column_bytes(row, 14) == static_cast<int>(sizeof(DetailPrint))) {
        stored.detail.emplace();
        std::memcpy(&*stored.detail, sqlite3_column_blob(row, 14), sizeof(DetailPrint));
    }
    if (sqlite3_column_bytes(row, 15) == static_cast<int>(sizeof(FullDigest))) {
        stored.full_digest.emplace();
        std::memcpy(stored.full_digest->data(), sqlite3_column_blob(row, 15), sizeof(FullDigest));
    }
    if (sqlite3_column_bytes(row, 16) == static_cast<int>(sizeof(ContentDigest))) {
        stored.content_digest.emplace();
        std::memcpy(stored.content_digest->data(), sqlite3_column_blob(row, 16), sizeof(ContentDigest));
    }
    return stored;
}

int write_record(sqlite3_stmt* upsert, const StoreRecord& record, std::int64_t today) {
    const StoredPrint& stored = record.stored;
    bind_key(upsert, 1, record.key);
    // SQLite integers are signed, so unsigned values are stored by their bits and not by their
    // value. A hash with all 64 bits set is stored as -1, and read_row turns it back into the same
    // bits.
    sqlite3_bind_int64(upsert, 2, std::bit_cast<std::int64_t>(stored.identity.device));
    sqlite3_bind_int64(upsert, 3, std::bit_cast<std::int64_t>(stored.identity.inode));
    sqlite3_bind_int64(upsert, 4, stored.identity.size);
    sqlite3_bind_int64(upsert, 5, stored.identity.mtime_ns);
    sqlite3_bind_int64(upsert, 6, stored.identity.ctime_ns);
    sqlite3_bind_int64(upsert, 7, stored.print.media ? 1 : 0);
    sqlite3_bind_int64(upsert, 8, stored.pixels);
    sqlite3_bind_int64(upsert, 9, std::bit_cast<std::int64_t>(stored.print.first));
    sqlite3_bind_int64(upsert, 10, std::bit_cast<std::int64_t>(stored.print.second));
    sqlite3_bind_int64(upsert, 11, today);
    sqlite3_bind_int64(upsert, 12, record_checksum(record.key, stored));
    sqlite3_bind_int64(upsert, 13, stored.format);
    sqlite3_bind_int64(upsert, 14, stored.camera ? 1 : 0);
    if (stored.detail) {
        sqlite3_bind_blob(upsert, 15, &*stored.detail, sizeof *stored.detail, SQLITE_STATIC);
    } else {
        // Resetting a statement keeps its bindings. Without an explicit NULL, a record with no
        // detail print would be stored with that of the record written before it. The same holds
        // for the two digests below.
        sqlite3_bind_null(upsert, 15);
    }
    if (stored.full_digest) {
        sqlite3_bind_blob(upsert, 16, stored.full_digest->data(), sizeof(FullDigest), SQLITE_STATIC);
    } else {
        sqlite3_bind_null(upsert, 16);
    }
    if (stored.content_digest) {
        sqlite3_bind_blob(upsert, 17, stored.content_digest->data(), sizeof(ContentDigest), SQLITE_STATIC);
    } else {
        sqlite3_bind_null(upsert, 17);
    }
    const int code = sqlite3_step(upsert);
    // The reset comes before the result is judged, so the statement is ready for the next record
    // after a failure as well. The blobs bound above point into `record`, which outlives the step.
    sqlite3_reset(upsert);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

// A key with no row is no error: the update then changes nothing and still ends with SQLITE_DONE.
int write_seen(sqlite3_stmt* touch, const std::string& key, std::int64_t today) {
    sqlite3_bind_int64(touch, 1, today);
    bind_key(touch, 2, key);
    const int code = sqlite3_step(touch);
    sqlite3_reset(touch);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

}  // namespace

FileIdentity identity_of(const struct stat& info) {
    constexpr std::int64_t NANOSECONDS = 1'000'000'000;
    // Seconds are widened to 64 bits before the multiplication. A time of 5 seconds and 7
    // nanoseconds becomes 5,000,000,007, so two changes within the same second still give
    // different identities where the file system records them.
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * NANOSECONDS + info.st_mtim.tv_nsec,
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * NANOSECONDS + info.st_ctim.tv_nsec};
}

void FingerprintStoreCloser::operator()(FingerprintStore* store) const {
    // Pruning needs the writer and so comes before anything is released. It is skipped after a
    // failed write or damage, when the file should not be touched again.
    if (store->writer && store->writing && !store->damaged) {
        prune_once_a_day(*store);
    }
    // Statements go before their connections: sqlite3_close_v2 leaves a connection half alive
    // while a statement on it remains, and the file would then still be open when it is set aside.
    store->lookup.reset();
    store->upsert.reset();
    store->touch.reset();
    store->reader.reset();
    store->writer.reset();  // the last connection to close folds the write-ahead log into the file
    if (store->damaged) {
        set_aside(store->file);
    }
    delete store;
}

std::optional<Path> default_fingerprint_store_file() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute path is accepted. A relative one would put the store in a different place
    // for each folder the program is started from. With HOME as /home/a and no usable cache
    // variable, the result is /home/a/.cache/pairwick/fingerprints.sqlite; with neither variable
    // usable there is no default place.
    if (cache != nullptr && cache[0] == '/') {
        return join_path(join_path(cache, "pairwick"), "fingerprints.sqlite");
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return join_path(join_path(join_path(home, ".cache"), "pairwick"), "fingerprints.sqlite");
    }
    return std::nullopt;
}

std::int64_t system_clock_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// Damage gets exactly one second attempt, and only if the bad file could be moved away. Other
// failures leave the file alone, since it may be busy or belong to a newer layout. The caller has
// to check for an empty store, and may get a notice beside a working one when the store was
// started anew.
OpenedStore open_fingerprint_store(const Path& file, StoreClock clock) {
    create_private_folder(file);
    OpenAttempt attempt = attempt_open(file, clock);
    OpenedStore opened;
    if (!attempt.store && is_damage(attempt.code) && set_aside(file)) {
        opened.notice = "Fingerprint store " + file + " was damaged (" + attempt.failure + "); set aside as " +
                        file + ".damaged and started anew.";
        attempt = attempt_open(file, clock);
    }
    if (!attempt.store) {
        // Replaces a notice of damage: what counts is that this scan goes without the store.
        opened.notice = "Fingerprint store " + file + ": " + attempt.failure + "; scanning without it.";
    }
    opened.store = std::move(attempt.store);
    return opened;
}

std::int64_t store_today(const FingerprintStore& store) {
    return store.today;
}

// Asks the clock on each call, unlike store_today, which gives the day noted at opening.
std::int64_t store_now_ns(const FingerprintStore& store) {
    return store.clock();
}

void store_lookup(FingerprintStore& store, std::span<const std::string> keys,
                  std::vector<std::optional<StoredPrint>>& found) {
    // The result has one entry per key even when nothing is looked up, so callers can index it by
    // key position. A batch above STORE_LOOKUP_BATCH has no places for its extra keys and comes
    // back empty as a whole. Identities are returned but not compared: the caller must check that
    // the file is still the one recorded.
    found.assign(keys.size(), std::nullopt);
    if (!store.reading || keys.empty() || keys.size() > STORE_LOOKUP_BATCH) {
        return;
    }
    std::unordered_map<std::string_view, std::size_t> position;
    position.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Rows come back in no promised order, so each is matched to its place by key. The views
        // point into `keys` and copy nothing. If a key occurs twice, emplace keeps the first
        // position and only that entry is filled.
        position.emplace(keys[i], i);
    }
    std::lock_guard lock(store.reader_mutex);
    sqlite3_stmt* lookup = store.lookup.get();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        bind_key(lookup, static_cast<int>(i) + 1, keys[i]);
    }
    int code = SQLITE_OK;
    while ((code = sqlite3_step(lookup)) == SQLITE_ROW) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(lookup, 0));
        // A zero-length blob is given as a null pointer, hence the fallback. The view points into
        // SQLite's memory and holds only until the next step, so it is used within this turn and
        // never kept.
        const std::string_view key(bytes != nullptr ? bytes : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(lookup, 0)));
        auto at = position.find(key);
        StoredPrint stored = read_row(lookup);
        // A row that fails its checksum is passed over in silence. It looks like a file never
        // seen, and the store stays in use for the others.
        if (at != position.end() && record_checksum(key, stored) == sqlite3_column_int64(lookup, 11)) {
            found[at->second] = stored;
        }
    }
    sqlite3_reset(lookup);
    // The next batch may be shorter, and its unused places would otherwise still hold keys of this
    // one, pointing at strings that may be gone by then.
    sqlite3_clear_bindings(lookup);
    if (code != SQLITE_DONE) {
        // A lookup that broke off midway reports nothing at all, so the caller does not depend on
        // how far it got.
        found.assign(keys.size(), std::nullopt);
        give_up(store, "cannot read it", code, true);
    }
}

void store_save(FingerprintStore& store, std::span<const StoreRecord> records,
                std::span<const std::string> seen_keys) {
    if (!store.writing || (records.empty() && seen_keys.empty())) {
        return;
    }
    sqlite3* writer = store.writer.get();
    int code = execute(writer, "BEGIN IMMEDIATE");
    // `code` is part of both loop conditions, so the first failure skips all remaining work and
    // leads to the rollback. The batch is kept whole or not at all. If BEGIN itself failed, the
    // rollback has nothing to undo and its result is ignored.
    for (std::size_t i = 0; code == SQLITE_OK && i < records.size(); ++i) {
        code = write_record(store.upsert.get(), records[i], store.today);
    }
    for (std::size_t i = 0; code == SQLITE_OK && i < seen_keys.size(); ++i) {
        code = write_seen(store.touch.get(), seen_keys[i], store.today);
    }
    if (code == SQLITE_OK) {
        code = execute(writer, "COMMIT");
    }
    if (code != SQLITE_OK) {
        execute(writer, "ROLLBACK");
        give_up(store, "cannot write to it", code, false);
    }
}

namespace {

// The `valid` column holds the frames' bits and, above them, whether the container names its camera.
constexpr std::uint64_t CAMERA_BIT = 1U << 7U;
// Keeps the sample bits below bit 7. With six samples they take bits 0 to 5, so a value of 191
// means 128 for the camera plus 63 for six valid frames.
static_assert(VIDEO_SAMPLE_COUNT < 7);

// Counted from the fields and not from the size of MotionPrint, which could include padding. With
// 32 bytes of cells a motion print takes 33 bytes, and the whole blob 6 * 8 + 5 * 33 = 213.
constexpr std::size_t MOTION_BYTES = sizeof(MotionPrint::bits) + 1;
constexpr std::size_t VIDEO_BLOB_BYTES =
    sizeof(VideoPrint::frames) + std::tuple_size_v<decltype(VideoPrint::motion)> * MOTION_BYTES;
using VideoBlob = std::array<unsigned char, VIDEO_BLOB_BYTES>;

// Packs field by field, so no padding reaches the file or the checksum. read_video_blob walks the
// same order, and a change to one needs the same change in the other and a new VIDEO_PRINT_METHOD,
// since old blobs of equal length would be misread.
VideoBlob video_blob(const VideoPrint& print) {
    VideoBlob blob{};
    unsigned char* at = blob.data();
    std::memcpy(at, print.frames.data(), sizeof print.frames);
    at += sizeof print.frames;
    for (const MotionPrint& motion : print.motion) {
        std::memcpy(at, motion.bits.data(), sizeof motion.bits);
        at[sizeof motion.bits] = motion.energy;
        at += MOTION_BYTES;
    }
    return blob;
}

void read_video_blob(const unsigned char* blob, VideoPrint& print) {
    std::memcpy(print.frames.data(), blob, sizeof print.frames);
    blob += sizeof print.frames;
    for (MotionPrint& motion : print.motion) {
        std::memcpy(motion.bits.data(), blob, sizeof motion.bits);
        motion.energy = blob[sizeof motion.bits];
        blob += MOTION_BYTES;
    }
}

std::int64_t video_checksum(std::string_view key, const FileIdentity& identity, const VideoPrint& print) {
    // Ten numbers, then room for the blob rounded up to whole words. For 213 bytes that is 213 / 8
    // + 1 = 27 words, or 216 bytes. The three bytes left over are zero from the initialization, so
    // they do not disturb the sum.
    std::array<std::uint64_t, 10 + VIDEO_BLOB_BYTES / 8 + 1> fields{
        identity.device,
        identity.inode,
        std::bit_cast<std::uint64_t>(identity.size),
        std::bit_cast<std::uint64_t>(identity.mtime_ns),
        std::bit_cast<std::uint64_t>(identity.ctime_ns),
        static_cast<std::uint64_t>(VIDEO_PRINT_METHOD),
        std::bit_cast<std::uint64_t>(print.duration),
        std::bit_cast<std::uint64_t>(print.aspect),
        std::bit_cast<std::uint64_t>(print.pixels),
        print.valid | (print.camera ? CAMERA_BIT : 0U)};
    const VideoBlob blob = video_blob(print);
    std::memcpy(fields.data() + 10, blob.data(), blob.size());
    return key_and_fields_checksum(key, fields.data(), sizeof fields);
}

}  // namespace

std::optional<VideoPrint> store_lookup_video(FingerprintStore& store, const std::string& key,
                                             const FileIdentity& identity) {
    if (!store.reading) {
        return std::nullopt;
    }
    std::lock_guard lock(store.reader_mutex);
    int code = SQLITE_OK;
    // Declared after the lock, so it is finalized before the mutex is released and the reader is
    // never touched unguarded.
    const Statement lookup =
        prepare(store.reader.get(),
                "SELECT device, inode, size, mtime_ns, ctime_ns, duration, aspect, pixels, valid, "
                "frames, checksum FROM video_prints WHERE path = ?1 AND method = " +
                    std::to_string(VIDEO_PRINT_METHOD),
                code);
    if (code != SQLITE_OK) {
        give_up(store, "cannot read it", code, true);
        return std::nullopt;
    }
    bind_key(lookup.get(), 1, key);
    code = sqlite3_step(lookup.get());
    if (code != SQLITE_ROW) {
        if (code != SQLITE_DONE) {
            give_up(store, "cannot read it", code, true);
        }
        return std::nullopt;
    }
    sqlite3_stmt* row = lookup.get();
    FileIdentity stored{static_cast<std::uint64_t>(sqlite3_column_int64(row, 0)),
                        static_cast<std::uint64_t>(sqlite3_column_int64(row, 1)), sqlite3_column_int64(row, 2),
                        sqlite3_column_int64(row, 3), sqlite3_column_int64(row, 4)};
    VideoPrint print;
    print.duration = sqlite3_column_double(row, 5);
    print.aspect = sqlite3_column_double(row, 6);
    print.pixels = sqlite3_column_int64(row, 7);
    const auto valid_column = static_cast<std::uint64_t>(sqlite3_column_int64(row, 8));
    print.valid = static_cast<std::uint8_t>(valid_column & ((1U << VIDEO_SAMPLE_COUNT) - 1));
    print.camera = (valid_column & CAMERA_BIT) != 0;
    const int frame_bytes = sqlite3_column_bytes(row, 9);
    // The length is checked before the blob is unpacked, because read_video_blob reads a fixed
    // number of bytes. A changed file is an ordinary miss, and its row stays until a new print
    // replaces it or it is pruned.
    if (frame_bytes != static_cast<int>(VIDEO_BLOB_BYTES) || !(stored == identity)) {
        return std::nullopt;
    }
    read_video_blob(static_cast<const unsigned char*>(sqlite3_column_blob(row, 9)), print);
    if (video_checksum(key, stored, print) != sqlite3_column_int64(row, 10)) {
        return std::nullopt;
    }
    return print;
}

void store_save_videos(FingerprintStore& store, std::span<const StoredVideo> videos) {
    if (!store.writing || videos.empty()) {
        return;
    }
    sqlite3* writer = store.writer.get();
    int code = SQLITE_OK;
    const Statement upsert =
        prepare(writer,
                "INSERT OR REPLACE INTO video_prints (path, device, inode, size, mtime_ns, "
                "ctime_ns, method, duration, aspect, pixels, valid, frames, seen_day, checksum) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, " +
                    std::to_string(VIDEO_PRINT_METHOD) + ", ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                code);
    if (code == SQLITE_OK) {
        code = execute(writer, "BEGIN IMMEDIATE");
    }
    for (std::size_t i = 0; code == SQLITE_OK && i < videos.size(); ++i) {
        const StoredVideo& video = videos[i];
        sqlite3_stmt* statement = upsert.get();
        bind_key(statement, 1, video.key);
        sqlite3_bind_int64(statement, 2, static_cast<sqlite3_int64>(video.identity.device));
        sqlite3_bind_int64(statement, 3, static_cast<sqlite3_int64>(video.identity.inode));
        sqlite3_bind_int64(statement, 4, video.identity.size);
        sqlite3_bind_int64(statement, 5, video.identity.mtime_ns);
        sqlite3_bind_int64(statement, 6, video.identity.ctime_ns);
        sqlite3_bind_double(statement, 7, video.print.duration);
        sqlite3_bind_double(statement, 8, video.print.aspect);
        sqlite3_bind_int64(statement, 9, video.print.pixels);
        sqlite3_bind_int64(statement, 10,
                           static_cast<sqlite3_int64>(video.print.valid | (video.print.camera ? CAMERA_BIT : 0U)));
        const VideoBlob blob = video_blob(video.print);
        // SQLite takes its own copy here, as `blob` lives for only one turn of the loop while the
        // binding stays on the statement.
        sqlite3_bind_blob(statement, 11, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 12, store.today);
        sqlite3_bind_int64(statement, 13, video_checksum(video.key, video.identity, video.print));
        code = sqlite3_step(statement);
        code = code == SQLITE_DONE ? SQLITE_OK : code;
        sqlite3_reset(statement);
    }
    if (code == SQLITE_OK) {
        code = execute(writer, "COMMIT");
    }
    if (code != SQLITE_OK) {
        execute(writer, "ROLLBACK");
        give_up(store, "cannot write to it", code, false);
    }
}

std::optional<std::string> take_store_notice(FingerprintStore& store) {
    // Gives the notice once and leaves none behind. The lock is needed because a lookup on another
    // thread may be writing it in give_up.
    std::lock_guard lock(store.notice_mutex);
    return std::exchange(store.notice, std::nullopt);
}

// Adds the digest by reading the whole record and writing it back, because the checksum covers all
// its fields. Nothing is stored if the record is missing, is not a media record, or describes the
// file in another state than `identity`: the digest would then be attached to the wrong contents.
// The lookup has released the reader's lock before the save begins.
void store_save_full_digest(FingerprintStore& store, const std::string& key, const FileIdentity& identity,
                            const FullDigest& digest) {
    std::vector<std::optional<StoredPrint>> found;
    const std::array<std::string, 1> keys{key};
    store_lookup(store, keys, found);
    if (found.empty() || !found[0] || found[0]->identity != identity || !found[0]->print.media) {
        return;
    }
    std::array<StoreRecord, 1> records{StoreRecord{key, *found[0]}};
    records[0].stored.full_digest = digest;
    store_save(store, records, {});
}

namespace {

// Both files' identities, in the pair's order, as the table keeps them.
std::array<std::int64_t, 10> identity_fields(const ClosePair& pair) {
    const auto fields = [](const FileIdentity& identity) {
        return std::array<std::int64_t, 5>{std::bit_cast<std::int64_t>(identity.device),
                                           std::bit_cast<std::int64_t>(identity.inode), identity.size,
                                           identity.mtime_ns, identity.ctime_ns};
    };
    std::array<std::int64_t, 10> both{};
    const auto first = fields(pair.first_identity);
    const auto second = fields(pair.second_identity);
    std::copy(first.begin(), first.end(), both.begin());
    std::copy(second.begin(), second.end(), both.begin() + 5);
    return both;
}

std::int64_t close_look_checksum(const ClosePair& pair, bool copies) {
    const std::array<std::int64_t, 10> identities = identity_fields(pair);
    std::string fields(reinterpret_cast<const char*>(identities.data()), sizeof identities);
    fields += pair.second;
    fields += static_cast<char>(CLOSE_LOOK_METHOD);
    fields += copies ? '\1' : '\0';
    // The first key's length too, so that moving bytes from one key to the other changes the sum.
    fields += std::to_string(pair.first.size());
    return key_and_fields_checksum(pair.first, fields.data(), fields.size());
}

}  // namespace

// No value means the answer is not known, while false means the pair was looked at and found not
// to be copies. Callers must keep the two apart. The keys are not swapped here, so a pair given in
// the opposite order to the one it was saved in is not found.
std::optional<bool> store_lookup_close_look(FingerprintStore& store, const ClosePair& pair) {
    if (!store.reading) {
        return std::nullopt;
    }
    std::lock_guard lock(store.reader_mutex);
    int code = SQLITE_OK;
    const Statement lookup = prepare(store.reader.get(),
                                     "SELECT identities, copies, checksum FROM close_looks WHERE first = ?1 AND "
                                     "second = ?2 AND method = " +
                                         std::to_string(CLOSE_LOOK_METHOD),
                                     code);
    if (code != SQLITE_OK) {
        give_up(store, "cannot read it", code, true);
        return std::nullopt;
    }
    bind_key(lookup.get(), 1, pair.first);
    bind_key(lookup.get(), 2, pair.second);
    code = sqlite3_step(lookup.get());
    if (code != SQLITE_ROW) {
        if (code != SQLITE_DONE) {
            give_up(store, "cannot read it", code, true);
        }
        return std::nullopt;
    }
    sqlite3_stmt* row = lookup.get();
    const std::array<std::int64_t, 10> expected = identity_fields(pair);
    const bool copies = sqlite3_column_int64(row, 1) != 0;
    // A look at files that changed since, or a damaged row, says nothing.
    if (sqlite3_column_bytes(row, 0) != static_cast<int>(sizeof expected) ||
        std::memcmp(sqlite3_column_blob(row, 0), expected.data(), sizeof expected) != 0 ||
        sqlite3_column_int64(row, 2) != close_look_checksum(pair, copies)) {
        return std::nullopt;
    }
    return copies;
}

void store_save_close_looks(FingerprintStore& store, std::span<const std::pair<ClosePair, bool>> looks) {
    if (!store.writing || looks.empty()) {
        return;
    }
    sqlite3* writer = store.writer.get();
    int code = SQLITE_OK;
    const Statement upsert =
        prepare(writer,
                "INSERT OR REPLACE INTO close_looks (first, second, identities, method, copies, seen_day, "
                "checksum) VALUES (?1, ?2, ?3, " +
                    std::to_string(CLOSE_LOOK_METHOD) + ", ?4, ?5, ?6)",
                code);
    if (code == SQLITE_OK) {
        code = execute(writer, "BEGIN IMMEDIATE");
    }
    for (std::size_t i = 0; code == SQLITE_OK && i < looks.size(); ++i) {
        const auto& [pair, copies] = looks[i];
        const std::array<std::int64_t, 10> identities = identity_fields(pair);
        sqlite3_stmt* row = upsert.get();
        bind_key(row, 1, pair.first);
        bind_key(row, 2, pair.second);
        // Not copied: the array outlives this turn's step, and the next turn binds its own before
        // stepping again.
        sqlite3_bind_blob(row, 3, identities.data(), sizeof identities, SQLITE_STATIC);
        sqlite3_bind_int64(row, 4, copies ? 1 : 0);
        sqlite3_bind_int64(row, 5, store.today);
        sqlite3_bind_int64(row, 6, close_look_checksum(pair, copies));
        code = sqlite3_step(row);
        code = code == SQLITE_DONE ? SQLITE_OK : code;
        sqlite3_reset(row);
    }
    if (code == SQLITE_OK) {
        code = execute(writer, "COMMIT");
    }
    // As in the other saves, one failed look drops the whole batch and ends writing for this
    // store. The lost looks are merely made again by a later scan.
    if (code != SQLITE_OK) {
        execute(writer, "ROLLBACK");
        give_up(store, "cannot write to it", code, false);
    }
}

}  // namespace pairwick
