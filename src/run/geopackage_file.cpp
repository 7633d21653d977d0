#include "run/geopackage_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_path.h"

namespace corvane {

namespace {

// The names a GIS program sees: the feature table, its key, its geometry column and the
// column of the carrier's key.
constexpr std::string_view kFeatureTable = "shops";
constexpr std::string_view kKeyColumn = "fid";
constexpr std::string_view kGeometryColumn = "geom";
constexpr std::string_view kCarrierColumn = "carrier";

// What marks the file as a GeoPackage 1.2: SQLite's application ID 'GPKG' and user
// version 10200.
constexpr std::int32_t kApplicationId = 0x47504B47;
constexpr int kUserVersion = 10200;

// WGS 84 as the EPSG registry defines it.
constexpr int kWgs84 = 4326;
constexpr const char* kWgs84Definition =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,)"
    R"(AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],)"
    R"(PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],)"
    R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],)"
    R"(AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]])";

// The tables every GeoPackage has, as the standard declares them, and its three
// coordinate reference systems.
constexpr const char* kRequiredTables = R"(
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL PRIMARY KEY,
  organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL,
  definition TEXT NOT NULL,
  description TEXT
);
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY,
  data_type TEXT NOT NULL,
  identifier TEXT UNIQUE,
  description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE,
  min_y DOUBLE,
  max_x DOUBLE,
  max_y DOUBLE,
  srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id)
);
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL,
  column_name TEXT NOT NULL,
  geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL,
  z TINYINT NOT NULL,
  m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id)
);
)";
constexpr const char* kInsertReferenceSystem =
    "INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, "
    "organization_coordsys_id, definition, description) VALUES (?, ?, ?, ?, ?, ?)";
struct ReferenceSystem {
  const char* name;
  int id;
  const char* organization;
  const char* definition;
  const char* description;
};
constexpr ReferenceSystem kReferenceSystems[] = {
    {"Undefined cartesian SRS", -1, "NONE", "undefined",
     "undefined cartesian coordinate reference system"},
    {"Undefined geographic SRS", 0, "NONE", "undefined",
     "undefined geographic coordinate reference system"},
    {"WGS 84 geodetic", kWgs84, "EPSG", kWgs84Definition,
     "longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid"},
};
constexpr const char* kInsertContents =
    "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
    "VALUES (?, 'features', ?, ?)";
constexpr const char* kSetBounds =
    "UPDATE gpkg_contents SET min_x = ?, min_y = ?, max_x = ?, max_y = ? WHERE table_name = ?";
constexpr const char* kInsertGeometryColumn =
    "INSERT INTO gpkg_geometry_columns (table_name, column_name, geometry_type_name, srs_id, "
    "z, m) VALUES (?, ?, 'POINT', ?, 0, 0)";

// A GeoPackage geometry: the header ("GP", version 0, flags: little-endian, no
// envelope, not empty, a standard geometry; the system's ID), then the point as
// little-endian well-known binary.
constexpr std::uint8_t kGeometryVersion = 0;
constexpr std::uint8_t kGeometryFlags = 0x01;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint32_t kWkbPoint = 1;

template <typename Unsigned>
void AppendLittleEndian(std::string& bytes, Unsigned value) {
  for (std::size_t i = 0; i < sizeof value; ++i) {
    bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

std::string PointGeometry(const MapPoint& point) {
  std::string bytes = "GP";
  bytes += static_cast<char>(kGeometryVersion);
  bytes += static_cast<char>(kGeometryFlags);
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(kWgs84));
  bytes += static_cast<char>(kLittleEndian);
  AppendLittleEndian(bytes, kWkbPoint);
  AppendLittleEndian(bytes, std::bit_cast<std::uint64_t>(point.longitude));
  AppendLittleEndian(bytes, std::bit_cast<std::uint64_t>(point.latitude));
  return bytes;
}

// An SQL identifier in double quotes, a double quote in it doubled.
std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// The feature table's columns after its key and geometry, in order.
std::vector<std::string> TextColumns(const Collector& collector) {
  std::vector<std::string> names;
  for (const Column& column : collector.columns) names.push_back(FieldText(column.name));
  names.emplace_back(kCarrierColumn);
  return names;
}

std::string CreateFeatureTable(const std::vector<std::string>& columns) {
  std::string sql = "CREATE TABLE " + Quoted(kFeatureTable) + " (" + Quoted(kKeyColumn) +
                    " INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, " + Quoted(kGeometryColumn) +
                    " POINT";
  for (const std::string& name : columns) sql += ", " + Quoted(name) + " TEXT";
  return sql + ")";
}

std::string InsertShop(const std::vector<std::string>& columns) {
  std::string names = Quoted(kGeometryColumn);
  std::string values = "?";
  for (const std::string& name : columns) {
    names += ", " + Quoted(name);
    values += ", ?";
  }
  return "INSERT INTO " + Quoted(kFeatureTable) + " (" + names + ") VALUES (" + values + ")";
}

// The smallest box around the points written.
struct Bounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  void Add(const MapPoint& point) {
    minX = any ? std::min(minX, point.longitude) : point.longitude;
    minY = any ? std::min(minY, point.latitude) : point.latitude;
    maxX = any ? std::max(maxX, point.longitude) : point.longitude;
    maxY = any ? std::max(maxY, point.latitude) : point.latitude;
    any = true;
  }
};

// The database being written, closed when it goes. Every step records the first
// failure, after which the steps do nothing.
class Database {
 public:
  explicit Database(const std::filesystem::path& file) {
    const int opened = sqlite3_open_v2(Utf8FromPath(file).c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) Fail();
  }
  ~Database() { Close(); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Runs SQL of Corvane's own, without parameters.
  void Execute(const char* sql) {
    if (Ok() && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }

  // A statement with parameters, run once for each set of values bound to it.
  class Statement {
   public:
    Statement(Database& database, const std::string& sql) : database_(database) {
      if (database_.Ok() &&
          sqlite3_prepare_v2(database_.db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
        database_.Fail();
      }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values to the parameters from the first on, runs the statement and
    // resets it for the next values.
    template <typename... Values>
    void Run(const Values&... values) {
      if (!database_.Ok()) return;
      int parameter = 0;
      (Bind(++parameter, values), ...);
      Step();
    }
    // The same for a shop: its geometry, a blob or NULL, then its texts.
    void RunWith(const std::optional<std::string>& geometry,
                 const std::vector<std::string>& texts) {
      if (!database_.Ok()) return;
      Check(geometry ? sqlite3_bind_blob(statement_, 1, geometry->data(),
                                         static_cast<int>(geometry->size()), SQLITE_TRANSIENT)
                     : sqlite3_bind_null(statement_, 1));
      int parameter = 1;
      for (const std::string& text : texts) Bind(++parameter, text);
      Step();
    }

   private:
    void Bind(int parameter, int value) { Check(sqlite3_bind_int(statement_, parameter, value)); }
    void Bind(int parameter, double value) {
      Check(sqlite3_bind_double(statement_, parameter, value));
    }
    void Bind(int parameter, std::string_view value) {
      Check(sqlite3_bind_text(statement_, parameter, value.data(),
                              static_cast<int>(value.size()), SQLITE_TRANSIENT));
    }
    void Bind(int parameter, const std::string& value) { Bind(parameter, std::string_view(value)); }
    void Bind(int parameter, const char* value) { Bind(parameter, std::string_view(value)); }
    void Step() {
      if (database_.Ok() && sqlite3_step(statement_) != SQLITE_DONE) database_.Fail();
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
    void Check(int result) {
      if (result != SQLITE_OK && database_.Ok()) database_.Fail();
    }

    Database& database_;
    sqlite3_stmt* statement_ = nullptr;
  };

  // Closes the database; false, with the reason, when it could not be.
  bool Close() {
    if (db_ == nullptr) return Ok();
    if (sqlite3_close(db_) != SQLITE_OK) {
      Fail();
      sqlite3_close_v2(db_);
    }
    db_ = nullptr;
    return Ok();
  }

 private:
  void Fail() {
    if (Ok()) error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
  }

  sqlite3* db_ = nullptr;
  std::string error_;
};

// The database's file, then those SQLite may keep beside it, by what ends their names.
constexpr std::string_view kDatabaseFiles[] = {"", "-journal", "-wal", "-shm"};

// Removes the database and the files SQLite keeps beside it; false when one stays.
bool RemoveDatabase(const std::filesystem::path& file) {
  bool removed = true;
  for (const std::string_view suffix : kDatabaseFiles) {
    std::filesystem::path path = file;
    path += PathFromUtf8(suffix);
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
      removed = false;
      continue;
    }
    std::filesystem::remove(path, error);
    if (error) removed = false;
  }
  return removed;
}

std::string GeoPackageError(std::string_view what) {
  return "the GeoPackage could not be written: " + std::string(what);
}

// Writes the whole database into `database`, a new one.
void WriteContents(Database& database, const Collector& collector, std::string_view carrierKey,
                   const NextShop& nextShop) {
  const std::vector<std::string> columns = TextColumns(collector);
  const std::string table(kFeatureTable);
  database.Execute("BEGIN IMMEDIATE");
  database.Execute(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
  database.Execute(("PRAGMA user_version = " + std::to_string(kUserVersion)).c_str());
  database.Execute(kRequiredTables);
  {
    Database::Statement insert(database, kInsertReferenceSystem);
    for (const ReferenceSystem& system : kReferenceSystems) {
      insert.Run(system.name, system.id, system.organization, system.id, system.definition,
                 system.description);
    }
  }
  Database::Statement(database, kInsertContents)
      .Run(table, FieldText(collector.shopName), kWgs84);
  Database::Statement(database, kInsertGeometryColumn)
      .Run(table, std::string(kGeometryColumn), kWgs84);
  database.Execute(CreateFeatureTable(columns).c_str());

  Bounds bounds;
  {
    Database::Statement insert(database, InsertShop(columns));
    std::vector<std::string> texts(columns.size());
    texts.back() = FieldText(carrierKey);
    while (database.Ok()) {
      const auto fields = nextShop();
      if (!fields) break;
      const auto point = MapPointOf(collector, *fields);
      if (point) bounds.Add(*point);
      for (std::size_t column = 0; column < collector.columns.size(); ++column) {
        texts[column] = FieldText(FieldOf(*fields, column));
      }
      insert.RunWith(point ? std::optional(PointGeometry(*point)) : std::nullopt, texts);
    }
  }
  if (bounds.any) {
    Database::Statement(database, kSetBounds)
        .Run(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY, table);
  }
  database.Execute("COMMIT");
}

}  // namespace

bool WriteGeoPackage(const std::filesystem::path& file, const Collector& collector,
                     std::string_view carrierKey, const NextShop& nextShop, std::string& error) {
  error.clear();
  std::error_code ignored;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(file, ignored))) {
    error = GeoPackageError("a folder has its name");
    return false;
  }
  if (!RemoveDatabase(file)) {
    error = GeoPackageError("the file in its place could not be removed");
    return false;
  }
  // Whatever ends the writing early, a failure or an exception from `nextShop`, leaves
  // no file behind.
  struct RemovedUnlessWritten {
    const std::filesystem::path& file;
    bool written = false;
    ~RemovedUnlessWritten() {
      if (!written) RemoveDatabase(file);
    }
  } result{file};
  Database database(file);
  WriteContents(database, collector, carrierKey, nextShop);
  result.written = database.Close();
  if (!result.written) error = GeoPackageError(database.Error());
  return result.written;
}

}  // namespace corvane
