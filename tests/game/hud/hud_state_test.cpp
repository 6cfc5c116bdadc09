#include "game/hud/hud_state.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

constexpr InstanceId GONE = 7;
constexpr InstanceId KEPT = 8;

// One row per table of the record: how it is filled for an id, and whether it holds the id.
struct HudTable {
  std::string name;
  void (*fill)(HudState&, InstanceId);
  bool (*holds)(const HudState&, InstanceId);
};

const HudTable HUD_TABLES[] = {
    {"number_displays", [](HudState& h, InstanceId id) { h.number_displays[id].last = 1; },
     [](const HudState& h, InstanceId id) { return h.number_displays.contains(id); }},
    {"out_heights", [](HudState& h, InstanceId id) { h.out_heights[id] = 2; },
     [](const HudState& h, InstanceId id) { return h.out_heights.contains(id); }},
    {"score_texts", [](HudState& h, InstanceId id) { h.score_texts[id] = "3.00"; },
     [](const HudState& h, InstanceId id) { return h.score_texts.contains(id); }},
    {"menu_hover", [](HudState& h, InstanceId id) { h.menu_hover[id] = true; },
     [](const HudState& h, InstanceId id) { return h.menu_hover.contains(id); }},
};

TEST(HudStateForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  HudState hud;
  for (const HudTable& table : HUD_TABLES) {
    table.fill(hud, GONE);
    table.fill(hud, KEPT);
  }
  forget_instance(hud, GONE);
  for (const HudTable& table : HUD_TABLES) {
    EXPECT_FALSE(table.holds(hud, GONE)) << table.name;
    EXPECT_TRUE(table.holds(hud, KEPT)) << table.name;
  }
}

}  // namespace
}  // namespace velmora
