// The shops as an OGC GeoPackage 1.2 (an SQLite database), for GIS programs.
//
// The database holds the tables every GeoPackage has (gpkg_spatial_ref_sys with WGS 84
// and the two undefined systems, gpkg_contents, gpkg_geometry_columns) and one feature
// table, "shops", of points in WGS 84 (EPSG:4326):
//
//   fid      INTEGER PRIMARY KEY AUTOINCREMENT
//   geom     POINT: the shop's map point (shop_fields.h, the GeoJSON Point's rule) as a
//            GeoPackage geometry, longitude as x and latitude as y; NULL without one
//   <column> TEXT, one per column of the carrier, named as its header, holding the
//            field as the carrier sent it ('' when it is empty)
//   carrier  TEXT, the carrier's key, as in the GeoJSON file's "carrier" property
//
// gpkg_contents names the table by the carrier's shops (Collector::shopName) and gives
// the bounds of the points written (none when no shop has one).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "run/collector.h"
#include "run/shop_fields.h"

namespace corvane {

// Writes the shops that `nextShop` gives, in one pass and one transaction, into the
// GeoPackage `file`. A file at that path is replaced: it is removed first, together with
// the journal SQLite may have left beside it ("-journal", "-wal", "-shm"), so that
// nothing of an earlier database reaches the new one. When it returns true the file is
// a complete database and nothing is left beside it. False, with the reason in `error`,
// when the database could not be written (its folder is missing, a column name repeats
// "fid", "geom" or "carrier" or another column's in any case of ASCII letters); no
// file is then left at `file`.
bool WriteGeoPackage(const std::filesystem::path& file, const Collector& collector,
                     std::string_view carrierKey, const NextShop& nextShop, std::string& error);

}  // namespace corvane
