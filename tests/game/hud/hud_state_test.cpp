/*
 * Checks that forgetting an instance removes its entries from each of HudState's four per-instance
 * maps and keeps the entries of other instances. Each HUD_TABLES row names a map and gives one
 * lambda to insert an entry and one to test whether it is present.
 */
#include "game/hud/hud_state.h"

#include <gtest/gtest.h>

#include <string>

#include "support/forget_tables.h"

namespace velmora {
namespace {

using HudTable = test::ForgetTable<HudState>;

// A map added to HudState needs its own row here, or this test cannot cover it.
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
  test::expect_forgets_only_the_gone<HudState>(hud, HUD_TABLES);
}

}  // namespace
}  // namespace velmora
