// A carrier's shop-search service as the sample service plays it. Each folder of
// carriers/ is one carrier, named by its key (corvane-cli's --carrier value): its
// <key>_service.h declares `const SampleCarrier kService` in namespace
// corvane::sample::<key>, and the build lists every folder for SampleCarriers().
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sample_server/shop_directory.h"
#include <httplib.h>

namespace corvane::sample {

// The shop's id in the sample service's directory, unchanged.
inline std::string DirectoryShopId(std::string_view id) { return std::string(id); }

struct SampleCarrier {
  std::string_view key;
  // Answers the carrier's paths from `directory`, which outlives `routes`.
  void (*addRoutes)(httplib::Server& routes, const ShopDirectory& directory);
  // A part of the target of every request for the list of the prefecture with `code`
  // (1 to 47), and of the request for the page of the shop `id`: tests pick a run's
  // requests out by them.
  std::string (*listTarget)(int code);
  std::string (*shopTarget)(std::string_view id);
  // The code the carrier's service knows the shop `id` by, which a run writes in the
  // shop's id column; most services use the directory's own.
  std::string (*serviceShopId)(std::string_view id) = DirectoryShopId;
};

// Every carrier the sample service plays, in the order of their keys.
std::span<const SampleCarrier* const> SampleCarriers();

// The carrier with this key; nothing when the sample service does not play it.
const SampleCarrier* FindSampleCarrier(std::string_view key);

}  // namespace corvane::sample
