#pragma once
// The one shape of the tests that a record forgets a removed instance: each table of the record
// filled for two instances, one of them forgotten, the other's entries kept.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "display/display_list.h"

namespace velmora::test {

inline constexpr InstanceId GONE = 7;
inline constexpr InstanceId KEPT = 8;

// One table of a record: how it is filled for an id, and whether it still holds anything of it.
template <typename Record>
struct ForgetTable {
  std::string name;
  void (*fill)(Record&, InstanceId);
  bool (*holds)(const Record&, InstanceId);
};

// Fills the tables for GONE and KEPT, forgets GONE, and expects every table to hold KEPT only.
template <typename Record>
void expect_forgets_only_the_gone(Record& record, std::span<const ForgetTable<Record>> tables) {
  for (const ForgetTable<Record>& table : tables) {
    table.fill(record, GONE);
    table.fill(record, KEPT);
  }
  forget_instance(record, GONE);
  for (const ForgetTable<Record>& table : tables) {
    EXPECT_FALSE(table.holds(record, GONE)) << table.name;
    EXPECT_TRUE(table.holds(record, KEPT)) << table.name;
  }
}

// The same for each table alone, on a fresh record each time.
template <typename Record>
void expect_each_table_forgets_only_the_gone(std::span<const ForgetTable<Record>> tables) {
  for (const ForgetTable<Record>& table : tables) {
    Record record;
    expect_forgets_only_the_gone(record, std::span<const ForgetTable<Record>>(&table, 1));
  }
}

}  // namespace velmora::test
